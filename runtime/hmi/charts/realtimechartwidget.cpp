/*
 * Builds the realtime chart's widgets and turns the curves' histories into what the plot, legend
 * and status label show. New samples call scheduleRefresh, which queues the chart once with a
 * pacer shared by all charts; refresh() then cuts the latest window from each history, lines up
 * the comparison curves with it and updates the legend. User actions change the state and mostly
 * call refresh() directly. Curves, histories, plot series and legend entries are matched by index,
 * with comparison curves after the live ones, so they have to be rebuilt together.
 */
#include "runtime/hmi/charts/realtimechartwidget.h"

#include "core/binding/bindingobject.h"
#include "core/common/atomicfile.h"
#include "core/common/regularfile.h"
#include "core/common/spendcpu.h"
#include "core/project/widgetsettingchecks.h"
#include "gui/dialoghelpers.h"
#include "gui/savetarget.h"
#include "gui/turnpacer.h"
#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/kitpaint.h"
#include "runtime/charts/chartdatatext.h"
#include "runtime/charts/charthistory.h"
#include "runtime/charts/curvefile.h"
#include "runtime/hmi/charts/chartheader.h"
#include "runtime/hmi/charts/chartplot.h"
#include "runtime/hmi/runtimecontext.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace vtl {

namespace {

constexpr int kMinDisplayPoints = 10;
constexpr int kMaxDisplayPoints = 10000;
// Given to every ChartHistory; equal to kMaxDisplayPoints, so the widest window asks for no more
// than this.
constexpr int kHistoryMemory = 10000;

// Shared by the save and load dialogs. saveFullData searches the chosen filter for "*.json", so
// that pattern has to stay in the text.
QString chartFileFilter()
{
    return HmiWidget::tr("CSV文件 (*.csv);;JSON文件 (*.json)");
}

} // namespace

// Four significant digits: 1234.56 gives "1235", 123456 gives "1.235e+05" and negative zero "-0".
// The longest results are far below the 32 bytes of the buffer.
QString formatChartNumber(double value)
{
    // The C library's own %.4g: Qt's formatter drops the sign of negative zero.
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return QString::fromLatin1(text);
}

// Creates the controls and their connections only. The series, histories and texts that depend on
// the settings come with applyProperties.
RealtimeChartWidget::RealtimeChartWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_header = new ChartHeader(this);
    // The entry number counts the live curves first and the comparison curves after them, as
    // updateLegend lists them.
    m_header->entryClicked = [this](int entry) { toggleCurveVisibility(entry); };
    layout->addWidget(m_header, 0);

    m_plot = new ChartPlot(this);
    m_plot->cursorMoved = [this](double x) { onCursorMoved(x); };
    m_plot->cursorCleared = [this] { onCursorCleared(); };
    layout->addWidget(m_plot, 1);

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(4, 2, 4, 0);
    tools->setSpacing(6);
    tools->addWidget(new SableQt::BodyLabel(tr("显示点数"), this));
    m_displayPointsEdit = new SableQt::LineEdit(this);
    m_displayPointsEdit->setObjectName(QStringLiteral("chartDisplayPoints"));
    m_displayPointsEdit->setAccessibleName(tr("显示点数"));
    m_displayPointsEdit->setFixedWidth(80);
    tools->addWidget(m_displayPointsEdit);
    m_statusLabel = new SableQt::CaptionLabel(tr("实时"), this);
    m_statusLabel->setTextColor(QColor(QStringLiteral("#0078d4")), QColor(QStringLiteral("#4aa3df")));
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Error texts and file names are shown here; as plain text, a "<" in one is not taken for
    // markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    // Lets the label shrink below its text, so a long error message does not force the whole chart
    // wider.
    m_statusLabel->setMinimumWidth(1);
    tools->addWidget(m_statusLabel);
    tools->addStretch();

    auto makeButton = [this, tools](SableQt::SableIcon icon, const char *name, const QString &tip) {
        auto *button = new SableQt::ToolButton(SableQt::sableIconToIcon(icon, SableQt::Theme::Auto), this);
        if (name)
            button->setObjectName(QString::fromLatin1(name));
        setHintToolTip(button, tip);
        tools->addWidget(button);
        return button;
    };
    m_pauseButton = makeButton(SableQt::SableIcon::Pause, "chartPause", tr("暂停刷新"));
    m_pauseButton->setCheckable(true);
    connect(m_pauseButton, &QAbstractButton::toggled, this, [this](bool on) { setPaused(on); });
    auto *clear = makeButton(SableQt::SableIcon::Delete, "chartClear", tr("清空曲线"));
    connect(clear, &QAbstractButton::clicked, this, [this] { clearChart(); });
    auto *save = makeButton(SableQt::SableIcon::Save, nullptr, tr("保存完整曲线数据"));
    connect(save, &QAbstractButton::clicked, this, [this] { saveFullData(); });
    auto *load = makeButton(SableQt::SableIcon::Folder, nullptr, tr("加载对比曲线"));
    connect(load, &QAbstractButton::clicked, this, [this] { chooseCompareFile(); });
    m_clearCompareButton = makeButton(SableQt::SableIcon::Broom, nullptr, tr("清除对比"));
    m_clearCompareButton->hide();
    // clearCompare does not redraw, since its other callers go on to a refresh of their own.
    connect(m_clearCompareButton, &QAbstractButton::clicked, this, [this] {
        clearCompare();
        refresh();
    });
    layout->addLayout(tools);

    // Applied on Enter or when the field loses focus, not on each key, so a half-typed number is
    // never clamped.
    connect(m_displayPointsEdit, &QLineEdit::editingFinished, this, [this] { applyDisplayPointsEdit(); });
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            [this] { applyThemeColors(); });
}

RealtimeChartWidget::~RealtimeChartWidget()
{
    // Deleted while attached: the page would otherwise go on polling this chart's registers.
    if (RuntimeContext *context = runtime()) {
        context->registerModbusReads(this, {});
        context->registerS7Reads(this, {});
    }
}

QString RealtimeChartWidget::statusText() const
{
    return m_statusLabel->text();
}

// Null for an index out of range. The chart keeps ownership, and the pointer dies when
// rebuildSeries drops that curve.
const ChartHistory *RealtimeChartWidget::history(int index) const
{
    return index >= 0 && size_t(index) < m_histories.size() ? m_histories[size_t(index)].get() : nullptr;
}

// The curves are rebuilt before rebuildSeries, which sizes the histories and the plot to them. The
// display points set here hold until attaching loads the user's stored number.
void RealtimeChartWidget::applyProperties()
{
    m_header->setTitle(shownStringProperty(QStringLiteral("title")));
    m_header->updateGeometry();
    m_header->update();
    setDisplayPoints(intProperty(QStringLiteral("displayPoints")));
    m_curves = buildCurves();
    rebuildSeries();
}

// Returns one to eight curves with binding and name only; quality and source state start afresh,
// so assigning the result to m_curves forgets the old ones.
std::vector<ChartCurve> RealtimeChartWidget::buildCurves() const
{
    const QJsonObject props = properties();
    const int n = std::clamp(vtl::curveCount(QStringLiteral("RealtimeChart"), props), 1, 8);
    std::vector<ChartCurve> curves(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Each curve's binding is wrapped as if it were the single binding of a widget, the shape
        // readBindingSpec takes.
        QJsonObject widget;
        widget.insert(QStringLiteral("type"), QStringLiteral("RealtimeChart"));
        widget.insert(QStringLiteral("binding"), readBindingObject(props, i));
        curves[size_t(i)].binding = readBindingSpec(widget);
        curves[size_t(i)].name = channelDisplayName(props, i);
    }
    return curves;
}

// Clamps to 10 to 10000 and writes the result back to the field, so an entry of 5 turns into 10.
// setText does not emit editingFinished, so this does not call itself. The caller has to refresh.
void RealtimeChartWidget::setDisplayPoints(int points)
{
    m_displayPoints = std::clamp(points, kMinDisplayPoints, kMaxDisplayPoints);
    m_displayPointsEdit->setText(QString::number(m_displayPoints));
    m_plot->setCapacity(m_displayPoints);
}

void RealtimeChartWidget::rebuildSeries()
{
    clearCompare();
    // Histories are dropped or added at the end only. Going from three curves to two discards the
    // third's samples, while the first two keep theirs across a change of properties.
    while (m_histories.size() > m_curves.size())
        m_histories.pop_back();
    while (m_histories.size() < m_curves.size())
        m_histories.push_back(std::make_unique<ChartHistory>(kHistoryMemory));
    m_plot->clearSeries();
    for (size_t i = 0; i < m_curves.size(); ++i)
        m_plot->addSeries(m_curves[i].name, chartPaletteColor(int(i)));
    m_header->resetColumnWidths(0);
    m_cursorActive = false;
    m_plot->clearCursor();
    showRunState();
    // Ends in refresh(), which puts the kept samples into the newly created series.
    applyThemeColors();
}

// Also replaces an error or cursor text, so callers use it only where that may go.
void RealtimeChartWidget::showRunState()
{
    m_statusLabel->setText(m_paused ? tr("已暂停") : tr("实时"));
}

// Sets the live curves' colors itself; those of the comparison curves are worked out again in the
// refresh() at the end.
void RealtimeChartWidget::applyThemeColors()
{
    m_header->setTextColor(SableQt::isDarkTheme() ? QColor(QStringLiteral("#e5e5e5"))
                                                  : QColor(QStringLiteral("#202020")));
    m_header->update();
    for (int i = 0; i < m_plot->seriesCount(); ++i)
        m_plot->setSeriesColor(i, chartPaletteColor(i));
    refresh();
}

// The longest history's count, not the sum: curves with 120 and 80 samples give 120. It sets the
// position of the window against the comparison curves.
qint64 RealtimeChartWidget::totalCount() const
{
    qint64 total = 0;
    for (const auto &history : m_histories)
        total = std::max(total, history->count());
    return total;
}

namespace {

// CPU time in microseconds that each refresh spends in addition; zero unless a test sets it.
int s_refreshCostUs = 0;

// The charts due a refresh, in the order they came due: refreshed 33 ms after the first, and
// no more of them in one turn than a few milliseconds hold.
void paceRefresh(RealtimeChartWidget *chart)
{
    // One pacer for all charts, created at the first request. A chart refreshed directly while it
    // waited is no longer due, and its turn is skipped.
    static auto *pacer = makeTurnPacer<RealtimeChartWidget>(33, 8, [](RealtimeChartWidget *due) {
        if (due->refreshDue())
            due->refresh();
    });
    pacer->add(chart);
}

} // namespace

void RealtimeChartWidget::setRefreshCostForTests(int refreshUs)
{
    s_refreshCostUs = refreshUs;
}

// However many samples arrive before the chart's turn, it is queued once. refresh() clears the
// flag, and the next sample queues it again.
void RealtimeChartWidget::scheduleRefresh()
{
    if (m_refreshDue)
        return;
    m_refreshDue = true;
    paceRefresh(this);
}

// Draws the current state at once, whether it was queued or not. The plot is touched only if its
// data changed, but the legend is always written, because a quality, a visibility or the cursor
// may have changed while the samples stayed the same.
void RealtimeChartWidget::refresh()
{
    m_refreshDue = false;
    spendCpuUs(s_refreshCostUs);
    QList<QList<double>> windows;
    windows.reserve(qsizetype(m_histories.size()));
    for (const auto &history : m_histories)
        windows.append(history->recent(m_displayPoints));
    // The number of the window's first sample: with 250 samples and 100 displayed it is 150, and
    // with 60 samples it is 0.
    const qint64 start = std::max<qint64>(totalCount() - m_displayPoints, 0);

    QList<QList<double>> compareWindows;
    QList<QColor> compareColors;
    for (int j = 0; j < m_comparisons.size(); ++j) {
        const QList<double> &values = m_comparisons[j].values;
        // A comparison curve scrolls along with the live ones by sample number. With start at 150,
        // a recording of 200 values contributes its last 50, and one of 120 values nothing more.
        compareWindows.append(start < values.size() ? values.mid(qsizetype(start), m_displayPoints)
                                                    : QList<double>());
        compareColors.append(chartPaletteColor(int(m_curves.size()) + j));
    }
    // The same windows as shown (a full window of values that stay as they are, its x axis
    // the sample's place in it): nothing on the plot moves, and it is not painted again.
    const bool shown = windows == m_plot->curveSamples && compareWindows == m_plot->compareCurves
                       && compareColors == m_plot->compareColors;
    if (!shown) {
        m_plot->curveSamples = windows;
        m_plot->compareCurves = compareWindows;
        m_plot->compareColors = compareColors;
        // Guards against a plot and a history list of different lengths.
        const int series = std::min(m_plot->seriesCount(), int(windows.size()));
        for (int i = 0; i < series; ++i)
            m_plot->setSamples(i, windows[i]);
        m_plot->fitToData();
    }
    if (m_cursorActive)
        showCursorValues();
    else
        showLiveValues();
}

// Fills the legend with the newest value of each curve, or with the quality's text where the value
// should not be shown as current.
void RealtimeChartWidget::showLiveValues()
{
    QStringList texts;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const int q = m_curves[i].quality;
        // Qualities 0 and 1 show the number; for the others the text takes its place, even though
        // the history still has a last value.
        if (q != 0 && q != 1) {
            texts << qualityText(q);
            continue;
        }
        const std::optional<double> last = i < m_histories.size() ? m_histories[i]->last() : std::nullopt;
        texts << (last ? formatChartNumber(*last) : QStringLiteral("--"));
    }
    // The newest sample's number is the column at which comparison curves are read. With no
    // samples it is -1, and they show "--".
    updateLegend(texts, totalCount() - 1);
}

void RealtimeChartWidget::showCursorValues()
{
    // The cursor's x is a place within the window, not a sample number since the start: 2.5
    // becomes 2 and 3.5 becomes 4.
    const qint64 index = qint64(std::nearbyint(m_cursorX)); // halves to even
    m_statusLabel->setText(tr("游标: x=%1").arg(index));
    QStringList texts;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const QList<double> window =
            i < m_histories.size() ? m_histories[i]->recent(m_displayPoints) : QList<double>();
        texts << (index >= 0 && index < window.size() ? formatChartNumber(window[qsizetype(index)])
                                                      : QStringLiteral("--"));
    }
    // Turns the place in the window into a sample number for the comparison curves, which are held
    // whole: with 250 samples and 100 displayed, cursor position 20 reads their value 170.
    const qint64 offset = totalCount() - m_displayPoints;
    updateLegend(texts, offset <= 0 ? index : index + offset);
}

// Lists the live curves and then the comparison curves; toggleCurveVisibility depends on this
// order. The column is a sample number from the start of a recording, and outside its range the
// value is "--".
void RealtimeChartWidget::updateLegend(const QStringList &texts, qint64 column)
{
    QList<ChartLegendEntry> entries;
    for (int i = 0; i < texts.size(); ++i) {
        ChartLegendEntry entry;
        entry.name = size_t(i) < m_curves.size() ? m_curves[size_t(i)].name : QString();
        entry.value = texts[i];
        entry.color = chartPaletteColor(i);
        entry.visible = m_plot->isSeriesVisible(i);
        entries.append(entry);
    }
    for (int j = 0; j < m_comparisons.size(); ++j) {
        const CompareCurve &curve = m_comparisons[j];
        ChartLegendEntry entry;
        entry.name = curve.name;
        entry.value = column >= 0 && column < curve.values.size()
                          ? formatChartNumber(curve.values[qsizetype(column)])
                          : QStringLiteral("--");
        entry.color = chartPaletteColor(int(m_curves.size()) + j);
        entry.compare = true;
        // compareHidden grows only when an entry is clicked, so a missing element means visible.
        entry.visible = !(j < m_plot->compareHidden.size() && m_plot->compareHidden[j]);
        entries.append(entry);
    }
    m_header->setEntries(entries);
}

void RealtimeChartWidget::onCursorMoved(double x)
{
    m_cursorActive = true;
    m_cursorX = x;
    showCursorValues();
}

// The status text was the cursor's, so the run state is put back along with the live values.
void RealtimeChartWidget::onCursorCleared()
{
    m_cursorActive = false;
    showRunState();
    showLiveValues();
}

// Reached from the button and usable from code. A pause stops new samples from being recorded; the
// chart can still be redrawn, and the cursor and visibility still work.
void RealtimeChartWidget::setPaused(bool paused)
{
    m_paused = paused;
    if (m_pauseButton->isChecked() != paused) {
        // Without the blocker, setChecked would emit toggled and enter this method a second time.
        const QSignalBlocker blocker(m_pauseButton);
        m_pauseButton->setChecked(paused);
    }
    m_pauseButton->setIcon(
        SableQt::sableIconToIcon(paused ? SableQt::SableIcon::Play : SableQt::SableIcon::Pause, SableQt::Theme::Auto));
    setHintToolTip(m_pauseButton, paused ? tr("恢复实时") : tr("暂停刷新"));
    // With a cursor placed the label belongs to it; onCursorCleared shows the run state later.
    if (!m_cursorActive)
        showRunState();
}

// Empties the live histories only. The comparison curves and the pause stay, and as the sample
// count returns to zero the comparison is shown from its first value again.
void RealtimeChartWidget::clearChart()
{
    for (const auto &history : m_histories)
        history->clear();
    m_cursorActive = false;
    m_plot->clearCursor();
    showRunState();
    refresh();
}

void RealtimeChartWidget::applyDisplayPointsEdit()
{
    bool ok = false;
    const int value = m_displayPointsEdit->text().trimmed().toInt(&ok, 10);
    if (!ok) {
        // Text that is no whole number changes nothing; the call only puts the valid number back
        // into the field.
        setDisplayPoints(m_displayPoints);
    } else {
        setDisplayPoints(value);
        // Stores the clamped number, not the one typed.
        saveUiState(QStringLiteral("displayPoints"), m_displayPoints);
    }
    refresh();
}

// Entries below the series count are live curves, the rest comparison curves: with three live
// curves, entry 4 is comparison 1. Only the live curves' visibility is stored for the next attach.
void RealtimeChartWidget::toggleCurveVisibility(int entry)
{
    const int series = m_plot->seriesCount();
    if (entry < 0)
        return;
    if (entry < series) {
        const bool visible = !m_plot->isSeriesVisible(entry);
        m_plot->setSeriesVisible(entry, visible);
        saveUiState(QStringLiteral("visibleCurve%1").arg(entry), visible);
    } else {
        const int j = entry - series;
        // Fills the list up to the clicked entry: a first click on comparison 2 appends three
        // false values, and then the third is flipped.
        while (m_plot->compareHidden.size() < j + 1)
            m_plot->compareHidden.append(false);
        m_plot->compareHidden[j] = !m_plot->compareHidden[j];
        // Called here because the refresh() below sees unchanged windows and would not fit the
        // plot again.
        m_plot->fitToData();
    }
    refresh();
}

void RealtimeChartWidget::clearCompare()
{
    m_comparisons.clear();
    m_plot->compareHidden.clear();
    // Resets the legend columns from the first comparison curve on, so the live curves' columns
    // keep their widths.
    m_header->resetColumnWidths(int(m_curves.size()));
    m_clearCompareButton->hide();
}

void RealtimeChartWidget::saveFullData()
{
    QString filter;
    const QString chosen = QFileDialog::getSaveFileName(dialogParentWindow(this), tr("保存完整曲线数据"), QString(),
                                                        chartFileFilter(), &filter);
    if (chosen.isEmpty())
        return;
    QString path = chosen;
    // A name typed without an extension gets that of the chosen filter, CSV unless it is the JSON
    // one. The extension matters beyond the name, as saveCurves picks the format from it.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(QLatin1String("*.json")) ? QStringLiteral(".json") : QStringLiteral(".csv");
    // The question waits in its own loop, during which the page may drop the chart.
    const QPointer<RealtimeChartWidget> self(this);
    // The question is asked first and the pointer tested after it, since the chart may vanish
    // while it is open.
    if (confirmFinalSaveTarget(chosen, path, this) && self)
        saveCurves(path);
}

void RealtimeChartWidget::saveCurves(const QString &path)
{
    QStringList names;
    for (const ChartCurve &curve : m_curves)
        names << curve.name;
    // Shared by all the readers, which set it when a history cannot be read while the writing is
    // under way.
    bool failed = false;
    QList<ChartSampleReader> readers;
    for (const auto &history : m_histories)
        readers.append(history->samples(&failed));

    // The writer's messages name the file and say what failed; the content's own get the prefix.
    QString error;
    QString ownError;
    const bool saved = writeFileAtomicallyWith(path, [&](QIODevice &file, QString *reason) {
        // Only the file can fail the writing itself.
        if (!writeCurves(&file, isJsonPath(path), names, readers, nullptr))
            return false;
        // Can be tested only after the writing, because the readers run during it. Returning false
        // makes the save fail, so a file with incomplete curves is not reported as saved.
        if (failed) {
            ownError = tr("无法读取曲线历史");
            *reason = ownError;
            return false;
        }
        return true;
    }, &error);
    // ownError is filled only by an unreadable history and tells the two kinds of message apart. A
    // successful save leaves the label as it is.
    if (!saved)
        m_statusLabel->setText(ownError.isEmpty() ? error : tr("保存失败: %1").arg(ownError));
}

void RealtimeChartWidget::chooseCompareFile()
{
    const QString path =
        QFileDialog::getOpenFileName(dialogParentWindow(this), tr("加载对比曲线"), QString(), chartFileFilter());
    if (!path.isEmpty())
        loadCompareCurve(path);
}

void RealtimeChartWidget::loadCompareCurve(const QString &path)
{
    QString error;
    QStringList names;
    QList<QList<double>> series;
    // A FIFO or a link to a device picked by mistake never holds the page.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxAssetFileBytes, &error);
    // From here on a non-empty error is the only sign of failure, so a reader that failed without
    // a reason is given one.
    if (bytes && !readCurveFile(*bytes, isJsonPath(path), &names, &series, &error) && error.isEmpty())
        error = tr("无法读取");
    if (!error.isEmpty()) {
        m_statusLabel->setText(tr("加载失败: %1").arg(error));
        return;
    }
    // Only now is the former comparison dropped; a file that could not be read leaves it on the
    // plot.
    clearCompare();
    const QString base = QFileInfo(path).completeBaseName();
    // A name without a matching series still gets an entry, with no values, and its legend shows
    // "--".
    for (int k = 0; k < names.size(); ++k)
        m_comparisons.append(CompareCurve{tr("%1（%2）").arg(names[k], base),
                                          k < series.size() ? series[k] : QList<double>()});
    m_clearCompareButton->show();
    // Its closing refresh() brings the new curves onto the plot and into the legend.
    applyThemeColors();
}

} // namespace vtl
