/*
 * Checks a sample message against a receive format and lists the resulting fields in a table, with
 * a frame diagram and byte view added in HEX mode. Any change to the settings or the text leads to
 * recheck, which hands the widget to the HEX or text checker and then announces the selection.
 * Table rows carry their field key, index and part key in item roles, and the selection methods
 * work from those roles. One flag separates a generated sample from the user's own: only a
 * generated one is replaced when the format changes.
 */
#include "gui/preview/receivepreview.h"

#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hextext.h"
#include "gui/frame/framebytesview.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "gui/preview/receivesamplecheck.h"
#include "gui/tablelook.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/view/itemviews.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kFieldTableRowHeight = 28;

} // namespace

ReceiveSampleEdit::ReceiveSampleEdit(ReceivePreview *preview, QWidget *parent)
    : SableQt::PlainTextEdit(parent)
    , m_preview(preview)
{
}

// Comes with the text of a paste or drop, read once from its data.
void ReceiveSampleEdit::insertPastedText(const QString &text)
{
    // Read before the insertion, which fires textChanged and so marks the sample as the user's
    // own. A generated sample is reported as an empty previous text.
    const QString previous = m_preview->sampleText();
    SableQt::PlainTextEdit::insertPastedText(text);
    Q_EMIT m_preview->samplePasted(previous);
}

ReceivePreview::ReceivePreview(bool hexFrame, QWidget *parent)
    : QWidget(parent)
    , m_hexFrame(hexFrame)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_headerRow = new QHBoxLayout;
    m_headerRow->setContentsMargins(0, 0, 0, 0);
    auto *header = new SableQt::BodyLabel(hexFrame ? translateText("示例报文（HEX）") : translateText("示例报文"), this);
    m_headerRow->addWidget(header);
    m_headerRow->addStretch(1);
    layout->addLayout(m_headerRow);

    m_sampleEdit = new ReceiveSampleEdit(this, this);
    m_sampleEdit->setObjectName(hexFrame ? QStringLiteral("receiveFrameSample")
                                         : QStringLiteral("receiveTextSample"));
    m_sampleEdit->setAccessibleName(header->text());
    m_sampleEdit->setPlaceholderText(hexFrame ? translateText("粘贴一帧 HEX 报文") : translateText("粘贴文本或 JSON 样例"));
    m_sampleEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_sampleEdit->setFixedHeight(hexFrame ? 38 : 78);
    layout->addWidget(m_sampleEdit);

    m_status = new SableQt::BodyLabel(this);
    m_status->setObjectName(QStringLiteral("receiveFrameSampleStatus"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    if (hexFrame) {
        auto *statusRow = new QHBoxLayout;
        statusRow->setContentsMargins(0, 0, 0, 0);
        statusRow->addWidget(m_status, 1);
        layout->addLayout(statusRow);
        m_diagram = new FrameDiagram(this, statusRow);
        layout->addWidget(m_diagram);
        m_coverage = new FrameCoveragePreview(this);
        layout->addWidget(m_coverage);
    } else {
        layout->addWidget(m_status);
    }

    m_valueLabel = new SableQt::BodyLabel(this);
    m_valueLabel->setObjectName(QStringLiteral("receiveBindingSampleValue"));
    m_valueLabel->setTextFormat(Qt::PlainText);
    m_valueLabel->setWordWrap(true);
    m_valueLabel->hide();
    layout->addWidget(m_valueLabel);

    auto *table = new SableQt::TableWidget(this);
    m_table = table;
    setupTableView(table, kFieldTableRowHeight);
    table->setObjectName(hexFrame ? QStringLiteral("receiveFrameFields") : QStringLiteral("receiveTextFields"));
    if (hexFrame) {
        table->setColumnCount(5);
        table->setHorizontalHeaderLabels({translateText("字段"), translateText("类型"), translateText("整帧偏移"),
                                          QStringLiteral("HEX"), translateText("解析值")});
        // Four widths for five columns: the last section stretches to fill what is left.
        const int widths[] = {150, 86, 88, 148};
        for (int i = 0; i < 4; ++i)
            table->setColumnWidth(i, widths[i]);
    } else {
        table->setColumnCount(2);
        table->setHorizontalHeaderLabels({translateText("字段或 JSON 路径"), translateText("解析值")});
        table->setColumnWidth(0, 240);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setMinimumSectionSize(52);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMinimumHeight(116);
    layout->addWidget(table, 1);
    layout->addStretch();

    connect(table, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { onCurrentRowChanged(row); });
    connect(m_sampleEdit, &QPlainTextEdit::textChanged, this, &ReceivePreview::onSampleChanged);
    if (FrameBytesView *bytes = bytesView()) {
        connect(bytes, &FrameBytesView::byteClicked, this, &ReceivePreview::onByteClicked);
        connect(bytes, &FrameBytesView::partClicked, this, &ReceivePreview::onPartClicked);
        // The HEX cells wear the byte view's part colours, which differ per theme.
        connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this, [this] {
            // The role holds a QPoint whose x and y are the two arguments of framePartColor, so
            // the colour can be worked out again without another check of the sample.
            for (int row = 0; row < m_table->rowCount(); ++row) {
                QTableWidgetItem *item = m_table->item(row, 3);
                const QVariant colour = item ? item->data(PartColourRole) : QVariant();
                if (colour.isValid())
                    item->setBackground(framePartColor(colour.toPoint().x(), colour.toPoint().y()));
            }
        });
    }
}

ReceivePreview::~ReceivePreview() = default;

SableQt::PlainTextEdit *ReceivePreview::sampleEdit() const
{
    return m_sampleEdit;
}

// Null in text mode, where no diagram is built; callers have to test for it.
FrameBytesView *ReceivePreview::bytesView() const
{
    return m_diagram ? m_diagram->bytesView() : nullptr;
}

void ReceivePreview::setTemplateMode(bool on)
{
    m_templateMode = on;
}

void ReceivePreview::addHeaderWidget(QWidget *widget)
{
    m_headerRow->addWidget(widget);
}

// Keeps a sample the user entered and only checks it again. A generated one is rebuilt if the
// parser config differs, as it was made for the old format.
void ReceivePreview::setSettings(const QJsonObject &parserConfig, std::optional<BindingSpec> valueBinding,
                                 bool strictConversion, bool rawBytes)
{
    // Compared before m_parserConfig is overwritten below; afterwards the two would be equal every
    // time.
    const bool sameConfig = parserConfig == m_parserConfig;
    m_valueBinding = std::move(valueBinding);
    m_strictConversion = strictConversion;
    m_rawBytes = rawBytes;
    m_parserConfig = parserConfig;
    if (!m_sampleGenerated || sameConfig)
        recheck();
    else
        regenerateSample();
}

// The text change runs onSampleChanged, so the caller gets a recheck and a sampleEdited signal
// just as with typing.
void ReceivePreview::setSampleText(const QString &text)
{
    m_sampleGenerated = false;
    m_sampleEdit->setPlainText(text);
}

QString ReceivePreview::sampleText() const
{
    return m_sampleGenerated ? QString() : m_sampleEdit->toPlainText();
}

// Does nothing in text mode. If the format cannot be read, the old text stays, but the recheck
// still runs against the new settings.
void ReceivePreview::regenerateSample()
{
    if (!m_hexFrame)
        return;
    const std::optional<HexFrameFormat> format = readHexFrameFormat(m_parserConfig);
    if (format) {
        // Without the blocker, textChanged would reach onSampleChanged, which clears
        // m_sampleGenerated and reports the generated text as a user edit.
        const QSignalBlocker blocker(m_sampleEdit);
        m_sampleGenerated = true;
        m_sampleEdit->setPlainText(bytesToHex(templateSampleFrame(*format, m_parserConfig), true));
    }
    recheck();
}

void ReceivePreview::recheck()
{
    // The row found by the previous check may no longer exist, so it is forgotten before the
    // checker runs.
    m_valueRow = -1;
    if (m_hexFrame)
        checkHexSample(*this);
    else
        checkTextSample(*this);
    Q_EMIT selectionChanged();
}

// Without a value row there is no table cell to go to, so HEX mode drops the selected part and
// scrolls the byte view to its highlight instead.
void ReceivePreview::revealSelection()
{
    if (m_valueRow < 0) {
        if (FrameBytesView *bytes = bytesView()) {
            bytes->selectPart(QString());
            bytes->scrollToHighlight();
        }
        return;
    }
    m_table->setCurrentCell(m_valueRow, 0);
    if (QTableWidgetItem *item = m_table->item(m_valueRow, 0))
        m_table->scrollToItem(item);
}

void ReceivePreview::selectFieldIndex(int index)
{
    if (index < 0)
        return;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        // The isValid test matters for index 0: an item without this role also converts to 0 and
        // would be taken for the first field.
        if (item && item->data(FieldIndexRole).toInt() == index && item->data(FieldIndexRole).isValid()) {
            m_table->setCurrentCell(row, 0);
            m_table->scrollToItem(item);
            return;
        }
    }
}

// A row with an empty key, such as one that only describes part of the frame, yields nothing,
// which keeps the save button disabled.
std::optional<ReceiveFieldChoice> ReceivePreview::currentField() const
{
    const int row = m_table->currentRow();
    QTableWidgetItem *item = row >= 0 ? m_table->item(row, 0) : nullptr;
    if (!item)
        return std::nullopt;
    const QString key = item->data(FieldKeyRole).toString();
    if (key.isEmpty())
        return std::nullopt;
    return ReceiveFieldChoice{key, item->data(IsPathRole).toBool()};
}

int ReceivePreview::currentFieldIndex() const
{
    if (!m_hexFrame)
        return -1;
    const int row = m_table->currentRow();
    QTableWidgetItem *item = row >= 0 ? m_table->item(row, 0) : nullptr;
    return item ? item->data(FieldIndexRole).toInt() : -1;
}

// Empty for a generated sample, whose bytes nobody received, and before any click. An index past
// the end of the bytes also gives an empty array.
QByteArray ReceivePreview::clickedByte() const
{
    const FrameBytesView *bytes = bytesView();
    if (!bytes || m_sampleGenerated || m_clickedByteIndex < 0)
        return QByteArray();
    return bytes->bytes().mid(m_clickedByteIndex, 1);
}

// Selects a row only when exactly one carries a key. A second candidate ends the search with the
// selection untouched, leaving the choice to the user.
void ReceivePreview::selectSingleCandidate()
{
    int candidate = -1;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        if (item && !item->data(FieldKeyRole).toString().isEmpty()) {
            if (candidate >= 0)
                return;
            candidate = row;
        }
    }
    if (candidate >= 0)
        m_table->setCurrentCell(candidate, 0);
}

void ReceivePreview::markValueRow(int row)
{
    m_valueRow = row;
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item)
        return;
    QFont font = item->font();
    font.setWeight(QFont::Bold);
    item->setFont(font);
    // Bold type alone says nothing to a screen reader, so the mark is also given as a description.
    item->setData(Qt::AccessibleDescriptionRole, translateText("当前取值字段"));
}

// Mouse, keyboard and code selections all arrive here. A missing item or part key selects an empty
// key in the byte view.
void ReceivePreview::onCurrentRowChanged(int row)
{
    if (FrameBytesView *bytes = bytesView()) {
        const QTableWidgetItem *item = row >= 0 ? m_table->item(row, 0) : nullptr;
        bytes->selectPart(item ? item->data(PartKeyRole).toString() : QString());
    }
    Q_EMIT selectionChanged();
}

void ReceivePreview::onByteClicked(int index)
{
    m_clickedByteIndex = index;
    // Only in template mode without a value binding does the clicked byte itself get the
    // highlight. bytesView() exists here because the signal comes from it.
    if (m_templateMode && !m_valueBinding)
        bytesView()->setHighlight(index, 1);
    Q_EMIT selectionChanged();
}

void ReceivePreview::onPartClicked(const QString &key)
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        if (!item || item->data(PartKeyRole).toString() != key)
            continue;
        m_table->setCurrentCell(row, 0);
        m_table->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        // scrollToItem moves only the table's own viewport. The nearest scroll area around this
        // widget may still hide the row, so it is scrolled as well.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                const QRect rect = m_table->visualItemRect(item);
                // The cell's centre is mapped to the scrolled widget, whose coordinates
                // ensureVisible expects. A 28-pixel cell gets a vertical margin of 14 + 2 = 16,
                // enough to show it whole.
                const QPoint centre = m_table->viewport()->mapTo(area->widget(), rect.center());
                area->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 2);
                break;
            }
        }
        return;
    }
}

void ReceivePreview::onSampleChanged()
{
    // Cleared first, so that the checker and the receivers of both signals already see the text as
    // the user's own through sampleText.
    m_sampleGenerated = false;
    recheck();
    Q_EMIT sampleEdited();
}

} // namespace vtl
