/*
 * Turns a target bit rate, sample point, SJW and error limit into a table of bit timing candidates
 * and offers the chosen one as a two-byte register text. The inputs are first filled from the
 * given settings, and after that a change to one of them runs search(), which rebuilds
 * m_candidates and the table together. Table row and list index are the same number, and
 * selectedParameter() relies on this to turn the current row into text. That text decides whether
 * the copy and apply buttons are enabled and is what gets copied. The settings are only read here,
 * so the selected text is the dialog's result.
 */
#include "runtime/hmi/can/cantimingdialog.h"

#include "comm/can/cansettings.h"
#include "core/can/canadaptercaps.h"
#include "core/can/zlgmodel.h"
#include "gui/tablelook.h"
#include "kit/common/theme.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/view/itemviews.h"

#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace vtl {

namespace {

constexpr int kRowHeight = 38;
// Bit 7 of the low register byte. Candidates are combined with it only when they are shown or
// returned, so the table and selectedParameter() must both add it to agree.
constexpr quint16 kTripleSamplingBit = 0x80;

SableQt::BodyLabel *bodyLabel(const QString &text, QWidget *parent)
{
    auto *label = new SableQt::BodyLabel(parent);
    label->setText(text);
    return label;
}

// Clears only the editable flag, so the cell can still be selected. The caller hands the item to
// the table, which then owns it.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The rate typed by the operator in bps; 0 when it is not a rate the search takes.
double parseTargetRate(const QString &text)
{
    // Anchored at both ends, so signs, exponents and trailing units such as "bps" are refused,
    // while a space before the suffix is accepted.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)\\s*([kKmM]?)$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    const QString suffix = m.captured(2).toLower();
    // The suffix was lowercased, so "m" and "M" both mean mega: "500k" gives 500 * 1e3 = 500000.
    const double multiplier = suffix == QLatin1String("k") ? 1e3 : suffix == QLatin1String("m") ? 1e6 : 1;
    const double rate = m.captured(1).toDouble() * multiplier;
    // Both limits are inclusive: "1M" passes, while "1.5M" and "0" give 0, which search() treats
    // as invalid input.
    return std::isfinite(rate) && rate >= 1 && rate <= 1000000 ? rate : 0;
}

} // namespace

// Writes the high byte first, each byte padded to two uppercase hex digits: 0x001C becomes
// "00,1C".
QString btrText(quint16 word)
{
    return QStringLiteral("%1,%2")
        .arg(word >> 8, 2, 16, QLatin1Char('0'))
        .arg(word & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

CanTimingDialog::CanTimingDialog(const CanSettings &settings, QWidget *parent)
    : AppDialog(tr("CAN 位时序计算器"), parent)
{
    setObjectName(QStringLiteral("canTimingCalculator"));
    setContentSize(QSize(840, 600));
    QWidget *view = widget();

    viewLayout()->addWidget(bodyLabel(tr("USBCAN-I/II · 晶振 16 MHz（位时序时钟 8 MHz）"), view));

    m_rate = new SableQt::LineEdit(view);
    m_rate->setObjectName(QStringLiteral("timingCalculatorRate"));
    m_rate->setMaxLength(32);
    m_rate->setPlaceholderText(QStringLiteral("500k / 125000 / 1M"));

    m_samplePoint = new SableQt::DoubleSpinBox(view);
    m_samplePoint->setObjectName(QStringLiteral("timingCalculatorSample"));
    m_samplePoint->setRange(1, 99);
    m_samplePoint->setDecimals(2);
    m_samplePoint->setSuffix(QStringLiteral("%"));

    m_sjw = new SableQt::SpinBox(view);
    m_sjw->setObjectName(QStringLiteral("timingCalculatorSjw"));
    m_sjw->setRange(1, 4);
    m_sjw->setValue(1);

    m_maxError = new SableQt::DoubleSpinBox(view);
    m_maxError->setObjectName(QStringLiteral("timingCalculatorError"));
    m_maxError->setRange(0, 1);
    m_maxError->setDecimals(3);
    m_maxError->setSingleStep(0.05);
    m_maxError->setSuffix(QStringLiteral("%"));
    m_maxError->setValue(0.1);

    m_triple = new SableQt::CheckBox(tr("三次采样"), view);
    m_triple->setObjectName(QStringLiteral("timingCalculatorTriple"));

    auto *grid = new QGridLayout;
    grid->addWidget(bodyLabel(tr("目标波特率"), view), 0, 0);
    grid->addWidget(m_rate, 0, 1);
    grid->addWidget(bodyLabel(tr("目标采样点"), view), 0, 2);
    grid->addWidget(m_samplePoint, 0, 3);
    grid->addWidget(bodyLabel(QStringLiteral("SJW"), view), 1, 0);
    grid->addWidget(m_sjw, 1, 1);
    grid->addWidget(bodyLabel(tr("最大速率误差"), view), 1, 2);
    grid->addWidget(m_maxError, 1, 3);
    grid->addWidget(m_triple, 1, 4);
    viewLayout()->addLayout(grid);

    m_table = new SableQt::TableWidget(view);
    m_table->setObjectName(QStringLiteral("timingCalculatorResults"));
    setupTableView(m_table, kRowHeight);
    const QStringList columns = {tr("实际速率(kbps)"), tr("采样点"),         tr("速率误差"),
                                 QStringLiteral("BRP"), QStringLiteral("TSEG1"), QStringLiteral("TSEG2"),
                                 QStringLiteral("SJW"), QStringLiteral("BTR0,BTR1")};
    m_table->setColumnCount(int(columns.size()));
    m_table->setHorizontalHeaderLabels(columns);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The kit's sheet paints section titles at 13 px with padding the size hints leave out;
    // measuring in that font and a floor for the short register titles keeps them whole.
    QHeaderView *header = m_table->horizontalHeader();
    // The font has to be set before the next line, which measures the title with the header's own
    // font metrics.
    header->setFont(SableQt::getFont(13));
    header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("TSEG1")) + 40);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    viewLayout()->addWidget(m_table, 1);

    m_status = new SableQt::CaptionLabel(view);
    m_status->setObjectName(QStringLiteral("timingCalculatorStatus"));
    m_status->setWordWrap(true);
    viewLayout()->addWidget(m_status);

    m_copy = new SableQt::PushButton(tr("复制参数"), buttonGroup());
    m_copy->setObjectName(QStringLiteral("timingCalculatorCopy"));
    // Without this the copy button could become the dialog's default on focus and take the Enter
    // key from the apply button.
    m_copy->setAutoDefault(false);
    buttonLayout()->insertWidget(0, m_copy, 0, Qt::AlignVCenter);
    yesButton()->setObjectName(QStringLiteral("timingCalculatorApply"));
    yesButton()->setText(tr("应用到卡片"));
    yesButton()->setDefault(true);
    // Tests the same condition that updateButtons() uses to enable the apply button.
    setAcceptCheck([this] { return !selectedParameter().isEmpty(); });

    // Runs before the signals are connected, so filling several inputs does not start a search for
    // each one; the single search() at the end of the constructor covers them all.
    presetInputs(settings);

    connect(m_rate, &QLineEdit::textChanged, this, &CanTimingDialog::search);
    connect(m_samplePoint, &QDoubleSpinBox::valueChanged, this, &CanTimingDialog::search);
    connect(m_sjw, &QSpinBox::valueChanged, this, &CanTimingDialog::search);
    connect(m_maxError, &QDoubleSpinBox::valueChanged, this, &CanTimingDialog::search);
    connect(m_triple, &QCheckBox::toggled, this, &CanTimingDialog::search);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CanTimingDialog::updateButtons);
    connect(m_table, &QTableWidget::currentCellChanged, this, &CanTimingDialog::updateButtons);
    // A double click goes through the apply button, so it does nothing while that button is
    // disabled.
    connect(m_table, &QTableWidget::cellDoubleClicked, yesButton(), &QAbstractButton::click);
    connect(m_copy, &QAbstractButton::clicked, this, &CanTimingDialog::copyParameter);

    search();
}

CanTimingDialog::~CanTimingDialog() = default;

// Starts from the nominal rate and sample point, then replaces them with the values encoded in the
// custom timing if that resolves to a register word. On an early return the nominal values stay,
// with SJW and triple sampling as the constructor left them.
void CanTimingDialog::presetInputs(const CanSettings &settings)
{
    m_rate->setText(bitrateText(settings.bitrate));
    m_samplePoint->setValue(settings.samplePoint * 100);

    // Only the model, the nominal rate and sample point and the custom text count here.
    const ZlgModel *model = findZlgModel(settings.model);
    if (!model || settings.customTiming.isEmpty())
        return;
    CanSettings timing;
    timing.model = settings.model;
    timing.bitrate = settings.bitrate;
    timing.samplePoint = settings.samplePoint;
    timing.customTiming = settings.customTiming;
    const ZlgTimingResult resolved = ZlgTiming::resolve(*model, timing, nullptr);
    if (!resolved.ok || !resolved.hasBtr)
        return;
    // The register fields store each value minus one, hence the + 1 on each. For 0x001C: tseg1 =
    // 12 + 1 = 13, tseg2 = 1 + 1 = 2, brp = 0 + 1 = 1.
    const quint16 word = resolved.btr;
    const int tseg1 = (word & 0x0F) + 1;
    const int tseg2 = ((word >> 4) & 0x07) + 1;
    const int brp = ((word >> 8) & 0x3F) + 1;
    // The leading 1 is the fixed synchronisation segment. With tseg1 = 13 and tseg2 = 2 a bit has
    // 16 quanta, so an 8 MHz clock and brp 1 give 500000 bps, sampled at 14 / 16 = 87.5 %.
    const int quanta = 1 + tseg1 + tseg2;
    m_rate->setText(QString::number(double(kZlgBtrClockHz) / (brp * quanta), 'f', 3));
    m_samplePoint->setValue((1 + tseg1) * 100.0 / quanta);
    // SJW sits in the top two bits, so the result is 1 to 4 and fits the spin box range.
    m_sjw->setValue((word >> 14) + 1);
    m_triple->setChecked((word & kTripleSamplingBit) != 0);
}

void CanTimingDialog::search()
{
    const double rate = parseTargetRate(m_rate->text());
    // Percent to ppm: 0.1 % becomes 1000. Rounding keeps a value stored just below a whole number
    // from losing one ppm.
    const int maxErrorPpm = int(std::lround(m_maxError->value() * 10000));
    // Replaced before the table is touched, since selection signals raised during the rebuild call
    // updateButtons(), which reads this list through selectedParameter().
    m_candidates = rate > 0 ? canTimingCandidates(rate, m_samplePoint->value() / 100, m_sjw->value(), maxErrorPpm)
                            : QList<CanTimingCandidate>();

    const quint16 tripleBit = m_triple->isChecked() ? kTripleSamplingBit : 0;
    m_table->setUpdatesEnabled(false);
    // Dropping to zero rows first deletes the old items and clears the current cell, so a
    // selection does not survive a new search.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_candidates.size()));
    for (int row = 0; row < m_candidates.size(); ++row) {
        const CanTimingCandidate &c = m_candidates.at(row);
        const int quanta = 1 + c.tseg1 + c.tseg2;
        m_table->setItem(row, 0, cell(QString::number(c.bitrate / 1000, 'f', 6)));
        // The sample point lies after the synchronisation segment and tseg1, the same formula as
        // in presetInputs().
        m_table->setItem(row, 1, cell(QString::number((c.tseg1 + 1) * 100.0 / quanta, 'f', 2) + QLatin1Char('%')));
        // Ppm to percent: 1600 ppm is shown as 0.160000%.
        m_table->setItem(row, 2, cell(QString::number(c.errorPpm / 10000, 'f', 6) + QLatin1Char('%')));
        m_table->setItem(row, 3, cell(QString::number(c.brp)));
        m_table->setItem(row, 4, cell(QString::number(c.tseg1)));
        m_table->setItem(row, 5, cell(QString::number(c.tseg2)));
        m_table->setItem(row, 6, cell(QString::number(c.sjw)));
        m_table->setItem(row, 7, cell(btrText(c.btr | tripleBit)));
    }
    m_table->setUpdatesEnabled(true);
    if (!m_candidates.isEmpty())
        m_table->setCurrentCell(0, 0);

    // The rate is tested first because an invalid one also leaves the list empty and would
    // otherwise be reported as having no matching timing.
    if (rate <= 0)
        m_status->setText(tr("请输入 1–1000000 bps 的波特率，例如 500k 或 1M"));
    else if (!m_candidates.isEmpty())
        m_status->setText(tr("共 %1 个结果，按速率和采样点误差排序；应用后点击连接才会生效").arg(m_candidates.size()));
    else
        m_status->setText(tr("没有满足误差要求的时序，请调整速率或最大速率误差"));
    // Called explicitly because an empty result selects no cell, so the selection signals alone
    // cannot be relied on to disable the buttons.
    updateButtons();
}

// Returns an empty string when no row is current or the row lies outside m_candidates, as can
// happen while search() is rebuilding the table. Callers use emptiness as the sign that nothing is
// selected.
QString CanTimingDialog::selectedParameter() const
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_candidates.size())
        return QString();
    const quint16 tripleBit = m_triple->isChecked() ? kTripleSamplingBit : 0;
    return btrText(m_candidates.at(row).btr | tripleBit);
}

void CanTimingDialog::updateButtons()
{
    const bool enabled = !selectedParameter().isEmpty();
    m_copy->setEnabled(enabled);
    yesButton()->setEnabled(enabled);
}

void CanTimingDialog::copyParameter()
{
    const QString parameter = selectedParameter();
    if (parameter.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(parameter);
}

} // namespace vtl
