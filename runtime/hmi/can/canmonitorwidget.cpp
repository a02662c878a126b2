/*
 * Shows CAN traffic in a filterable table, either as one summary row per identifier or as a
 * scrolling log, and passes the same frames to a recorder. Frames from the hub are collected in
 * m_live, a timer hands them to the view in batches, and layout work is postponed and merged by
 * scheduleRefresh. When the operator reads old log rows that are about to be dropped, the model on
 * screen is kept as m_frozen while a successor in m_live goes on collecting. m_programmatic and
 * m_applyingWidths mark changes made by the code, so the handlers do not take them for the
 * operator's.
 */
#include "runtime/hmi/can/canmonitorwidget.h"

#include "comm/can/canlink.h"
#include "core/can/canchanneltarget.h"
#include "core/catalog/widgetmeta.h"
#include "core/common/sourcefilter.h"
#include "gui/dialoghelpers.h"
#include "gui/fieldhelp.h"
#include "gui/preview/canpacketpreview.h"
#include "gui/tablelook.h"
#include "kit/common/sableicon.h"
#include "kit/common/theme.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/layout/flowlayout.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/view/itemviews.h"
#include "runtime/canrecorder.h"
#include "runtime/commhub.h"
#include "runtime/hmi/can/canmonitormodel.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace vtl {

namespace {

// Ten hand-overs a second, however many frames arrive in between.
constexpr int kMonitorRefreshMs = 100;
// Up to this many rows each height is measured; above it just the rows near the viewport, which
// makes scrolling trigger new measuring.
constexpr int kAllRowsHeightLimit = 256;
constexpr int kKitFontPixels = 13;

QWidget *captionBox(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SableQt::CaptionLabel(caption, box));
    // The control moves into the box, so showing or hiding the box covers caption and control
    // together, as done with m_fileRowsBox.
    control->setParent(box);
    layout->addWidget(control);
    return box;
}

SableQt::ToolButton *toolButton(SableQt::SableIcon icon, const QString &name, const QString &tip,
                                QWidget *parent)
{
    auto *button = new SableQt::ToolButton(SableQt::sableIconToIcon(icon), parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}

// Width samples of the twelve columns.
const char *const kWidthSamples[12] = {
    "99999999", "00:00:00.000", "0x1DDDDDDD", "00", "TP (255)", "00000",
    "DD DD DD DD DD DD DD DD", "0000.0", "0,000,000", "MessageName_00", "#0 CAN0",
    "Signal_A=100.0 V, Signal_B=200.0 A",
};

} // namespace

CanMonitorWidget::CanMonitorWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    m_live = new CanMonitorModel(this);
    m_proxy = new CanMonitorProxy(this);
    m_proxy->setSourceModel(m_live);
    m_proxy->setSortRole(CanMonitorModel::SortRole);
    // Rows are filtered and sorted again as the model's data changes, without an explicit call
    // after each batch.
    m_proxy->setDynamicSortFilter(true);
    m_recorder = new CanRecorder(this);
    m_timer = new QTimer(this);
    // Only configured here; it runs between attaching to and detaching from the runtime.
    m_timer->setInterval(kMonitorRefreshMs);

    // Filter bar.
    m_filterBar = new QWidget(this);
    auto *filterLayout = new QHBoxLayout(m_filterBar);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    m_idFilter = new SableQt::LineEdit(m_filterBar);
    m_idFilter->setObjectName(QStringLiteral("canIdFilter"));
    m_idFilter->setPlaceholderText(tr("筛选 ID / 范围 / 名称，如 18FF, 100-1FF, Motor"));
    m_idFilter->setClearButtonEnabled(true);
    setHintToolTip(m_idFilter, QString());
    filterLayout->addWidget(m_idFilter, 1);
    m_typeFilter = new SableQt::ComboBox(m_filterBar);
    m_typeFilter->setObjectName(QStringLiteral("canTypeFilter"));
    // The position is passed on as CanMonitorProxy::TypeFilter, so the order must follow that
    // enum: index 3, "FD", is FdFrames.
    m_typeFilter->addItems({tr("全部类型"), QStringLiteral("Data"), QStringLiteral("RTR"), QStringLiteral("FD"),
                            QStringLiteral("TP")});
    filterLayout->addWidget(m_typeFilter);

    // Table.
    m_table = new SableQt::TableView(this);
    m_table->setObjectName(QStringLiteral("canMessages"));
    m_table->setModel(m_proxy);
    // The common border and selection look, but row heights are the monitor's own (set per
    // refresh), so no word-wrap watcher measures them behind its back.
    m_table->setBorderVisible(true);
    m_table->setBorderRadius(6);
    m_table->setShowGrid(false);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->verticalHeader()->hide();
    // Fixed stops dragging by the operator, while resizeSection in fitRowHeights still works.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(1);
    installWrapDelegate(m_table);
    enableHorizontalWheel(m_table);
    // Set before sorting is enabled, because enabling sorts at once by whatever the indicator
    // says.
    m_table->horizontalHeader()->setSortIndicator(CanMonitorModel::IdColumn, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    // Toolbar.
    m_displayMode = new SableQt::ComboBox(this);
    m_displayMode->setObjectName(QStringLiteral("canDisplayMode"));
    // isScrollingLogChosen relies on the position in this list, so the order of the property's
    // options matters.
    if (const PropDef *mode = meta.findProp(QStringLiteral("displayMode")))
        addTranslatedComboItems(m_displayMode, mode->options);
    QAbstractButton *help = addFieldHelpButton(HelpTopic::CanMonitorModes, this);
    help->setObjectName(QStringLiteral("canMonitorHelp"));
    m_maxMessages = new SableQt::SpinBox(this);
    m_maxMessages->setObjectName(QStringLiteral("canMaxMessages"));
    m_maxMessages->setRange(1, CanMonitorModel::MaxRowLimit);
    m_maxMessages->setValue(CanMonitorModel::DefaultRowLimit);
    // The value is reported when editing ends. Otherwise typing 500 would pass through 5 and 50,
    // and the model would be cut to five rows on the way.
    m_maxMessages->setKeyboardTracking(false);
    m_maxMessages->setFixedWidth(160);
    QWidget *rowsBox = captionBox(tr("显示行数"), m_maxMessages, this);
    m_autoScroll = new SableQt::CheckBox(tr("自动滚动"), this);
    m_autoScroll->setObjectName(QStringLiteral("canAutoScroll"));
    m_autoScroll->setChecked(true);
    // Offered in the scrolling log only; applyDisplayMode shows it and also reads its hidden state
    // to learn which mode was active before.
    m_autoScroll->setVisible(false);
    m_autoScroll->setEnabled(false);
    m_pause = toolButton(SableQt::SableIcon::Pause, QStringLiteral("canPause"), tr("暂停显示"), this);
    m_pause->setCheckable(true);
    m_clear = toolButton(SableQt::SableIcon::Delete, QStringLiteral("canClear"), tr("清空报文"), this);
    m_inspect = toolButton(SableQt::SableIcon::Search, QStringLiteral("inspectCanPacket"), tr("试解析所选"), this);
    m_inspect->setEnabled(false);
    m_export = toolButton(SableQt::SableIcon::Save, QStringLiteral("canExportCsv"),
                          tr("导出当前筛选后的报文 (CSV)"), this);
    m_autoSave = new SableQt::CheckBox(tr("自动保存"), this);
    m_autoSave->setObjectName(QStringLiteral("canAutoSave"));
    m_folderButton = toolButton(SableQt::SableIcon::Folder, QStringLiteral("canCaptureFolder"), QString(), this);
    m_folderButton->setAccessibleName(tr("自动保存目录"));
    m_autoSaveRows = new SableQt::SpinBox(this);
    m_autoSaveRows->setObjectName(QStringLiteral("canAutoSaveRows"));
    m_autoSaveRows->setRange(1, 1000000);
    m_autoSaveRows->setValue(100000);
    // Here too, intermediate values while typing would restart a running recording.
    m_autoSaveRows->setKeyboardTracking(false);
    m_autoSaveRows->setFixedWidth(160);
    m_fileRowsBox = captionBox(tr("每文件行数"), m_autoSaveRows, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_table, 1);
    auto *toolbar = new SableQt::FlowLayout(0, 6, 4);
    toolbar->setVerticalAlignment(Qt::AlignVCenter);
    // The casts give the list a single element type, which the compiler cannot deduce from the
    // different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(m_displayMode), static_cast<QWidget *>(help), rowsBox,
                       static_cast<QWidget *>(m_autoScroll), static_cast<QWidget *>(m_pause),
                       static_cast<QWidget *>(m_clear), static_cast<QWidget *>(m_inspect),
                       static_cast<QWidget *>(m_export), static_cast<QWidget *>(m_autoSave),
                       static_cast<QWidget *>(m_folderButton), m_fileRowsBox})
        toolbar->addWidget(w);
    layout->addLayout(toolbar);
    updateAutoSaveControls();

    // Connections.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int) {
        // Widths set by fitColumnWidths or by hiding columns must not be remembered as chosen by
        // hand.
        if (m_applyingWidths)
            return;
        if (index >= 0 && index < int(m_resizedByOperator.size()))
            m_resizedByOperator[size_t(index)] = true;
        // A new width changes where text wraps, and with it the row heights.
        scheduleRefresh();
    });
    connect(m_pause, &QAbstractButton::toggled, this, [this](bool checked) { setPaused(checked); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { clearMessages(); });
    connect(m_inspect, &QAbstractButton::clicked, this, [this] { inspectRow(m_table->currentIndex()); });
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { inspectRow(i); });
    // Connected after setModel, which gives the table a new selection model; an earlier connection
    // would hang on the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_inspect->setEnabled(current.isValid()); });
    connect(m_export, &QAbstractButton::clicked, this, [this] { exportCsv(); });
    connect(m_autoSave, &QAbstractButton::toggled, this, [this](bool checked) {
        updateAutoSaveControls();
        // Does not wait for the answer. With no folder yet, restartRecorder below just stops the
        // recorder, and accepting the dialog starts it later.
        if (checked)
            chooseAutoSaveDirectory(false);
        restartRecorder();
    });
    connect(m_autoSaveRows, &QSpinBox::valueChanged, this, [this] {
        // When idle nothing needs doing, as the next start reads the box anyway.
        if (m_recorder->isRecording())
            restartRecorder();
    });
    connect(m_folderButton, &QAbstractButton::clicked, this, [this] { showFolderMenu(); });
    connect(m_recorder, &CanRecorder::failed, this,
            [this](const QString &message, quint64 unsaved, bool stopped) { reportAutoSave(message, unsaved, stopped); });
    connect(m_displayMode, &SableQt::ComboBox::currentIndexChanged, this, [this] { applyDisplayMode(); });
    connect(m_maxMessages, &QSpinBox::valueChanged, this, [this](int n) {
        // Swapping the model and trimming rows move the scroll bar, which must not count as the
        // operator scrolling.
        QScopedValueRollback<bool> guard(m_programmatic, true);
        unfreeze();
        m_live->setRowLimit(n);
    });
    connect(m_autoScroll, &QAbstractButton::toggled, this, [this](bool checked) {
        // Ticking the box jumps back to the newest frames even if the operator had scrolled up
        // before.
        if (checked)
            m_followPosition = true;
        scheduleRefresh();
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { showContextMenu(pos); });
    connect(m_idFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_typeFilter, &SableQt::ComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(m_timer, &QTimer::timeout, this, [this] { refreshRows(); });
    QScrollBar *bar = m_table->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
        if (!m_programmatic) {
            // Scrolling away from the end suspends following, and reaching the end resumes it,
            // without touching the checkbox.
            m_followPosition = v == bar->maximum();
            // Back at the end of a frozen view, the scheduled refreshLayout returns to the live
            // model.
            if (m_frozen && m_followPosition && m_autoScroll->isChecked())
                scheduleRefresh();
        }
        // Beyond the limit, rows that scroll into view may not have been measured yet.
        if (m_proxy->rowCount() > kAllRowsHeightLimit)
            scheduleRefresh();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { scheduleRefresh(); });
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, [this] { scheduleRefresh(); });
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, [this] { scheduleRefresh(); });
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, [this] { scheduleRefresh(); });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] { scheduleRefresh(); });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        // A reset clears the current row without telling: the inspect button follows here.
        m_inspect->setEnabled(m_table->currentIndex().isValid());
        scheduleRefresh();
    });
}

CanMonitorWidget::~CanMonitorWidget()
{
    // The table and models outlive this part of the object (they go with the QObject base):
    // what they announce while going must not reach the monitor's handlers.
    m_table->verticalScrollBar()->disconnect(this);
    m_proxy->disconnect(this);
    m_live->disconnect(this);
    // Its parent is the surrounding window, not the monitor, so it would outlive the monitor if
    // not deleted here.
    delete m_folderDialog.data();
    m_recorder->stop();
}

bool CanMonitorWidget::isScrollingLogChosen() const
{
    // Index 0 or an empty selection (-1) counts as summary.
    return m_displayMode->currentIndex() == 1;
}

void CanMonitorWidget::setPaused(bool paused)
{
    // Affects new frames for the table only, as read in onCanFrames; recording goes on, and what
    // arrives meanwhile is not shown later.
    m_paused = paused;
    m_pause->setIcon(SableQt::sableIconToIcon(paused ? SableQt::SableIcon::Play : SableQt::SableIcon::Pause));
    m_pause->setToolTip(paused ? tr("恢复显示") : tr("暂停显示"));
}

// ---- properties ----

void CanMonitorWidget::applyProperties()
{
    // Blocked so that loading the values neither runs the handlers nor writes them back as
    // operator changes. What the handlers would do is therefore called explicitly below. The two
    // filter controls are not in the list, so clearing them still runs applyFilter.
    QWidget *blocked[] = {m_displayMode, m_maxMessages, m_autoScroll, m_autoSave, m_autoSaveRows};
    // The previous states are restored rather than simply unblocked, in case a caller had blocked
    // a control already.
    bool wasBlocked[std::size(blocked)];
    for (size_t i = 0; i < std::size(blocked); ++i)
        wasBlocked[i] = blocked[i]->blockSignals(true);

    unfreeze();
    m_folderText = stringProperty(QStringLiteral("autoSaveDirectory")).trimmed();
    m_autoSave->setChecked(boolProperty(QStringLiteral("autoSave")));
    m_autoSaveRows->setValue(intProperty(QStringLiteral("autoSaveRows")));
    updateAutoSaveControls();
    selectComboValue(m_displayMode, stringProperty(QStringLiteral("displayMode")));
    // A stored 0 becomes 1 and 80000 becomes 50000.
    m_maxMessages->setValue(std::clamp(intProperty(QStringLiteral("maxMessages")), 1, CanMonitorModel::MaxRowLimit));
    m_autoScroll->setChecked(boolProperty(QStringLiteral("autoScroll")));
    // The spin box is silent here, so the model has to be told.
    m_live->setRowLimit(m_maxMessages->value());
    applyDisplayMode();
    m_live->setShowSignals(boolProperty(QStringLiteral("showSignals")));
    const bool showFilter = boolProperty(QStringLiteral("showFilter"));
    m_filterBar->setVisible(showFilter);
    // A hidden filter bar must not go on hiding rows for a reason the operator cannot see.
    if (!showFilter) {
        m_idFilter->clear();
        m_typeFilter->setCurrentIndex(0);
    }
    m_table->horizontalHeader()->setStretchLastSection(true);
    fitColumnWidths();
    scheduleRefresh();

    for (size_t i = 0; i < std::size(blocked); ++i)
        blocked[i]->blockSignals(wasBlocked[i]);
}

void CanMonitorWidget::fitColumnWidths()
{
    const QFont kitFont = SableQt::getFont(kKitFontPixels);
    const QFontMetrics kit(kitFont);
    const QFontMetrics table(m_table->font());
    const QFontMetrics header(m_table->horizontalHeader()->font());
    // The sample table has twelve entries, so further columns would read past its end.
    const int columns = std::min(12, m_live->columnCount());
    m_applyingWidths = true;
    for (int i = 0; i < columns; ++i) {
        const QString sample = QString::fromLatin1(kWidthSamples[i]);
        const QString title = m_live->headerData(i, Qt::Horizontal).toString();
        // Wide enough for both the sample and the title in either font, plus padding. With a
        // sample of 60 px and a title of 40 px this is max(104, 76) = 104.
        const int width = std::max(std::max(table.horizontalAdvance(sample), kit.horizontalAdvance(sample)) + 44,
                                   std::max(kit.horizontalAdvance(title), header.horizontalAdvance(title)) + 36);
        m_table->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Interactive);
        // A column the operator has dragged keeps its width for the life of the widget.
        if (!m_resizedByOperator[size_t(i)])
            m_table->setColumnWidth(i, width);
    }
    m_applyingWidths = false;
    scheduleRefresh();
}

// ---- run time ----

void CanMonitorWidget::onRuntimeAttached()
{
    persistComboBox(m_displayMode, QStringLiteral("displayMode"));
    persistSpinBox(m_maxMessages, QStringLiteral("maxMessages"));
    persistCheckable(m_autoScroll, QStringLiteral("autoScroll"));
    CommHub *hub = runtime()->commHub();
    trackConnection(connect(hub, &CommHub::canLinkConnected, this,
                            [this](CanLink *link) { onCanLinkConnected(link); }));
    trackConnection(connect(hub, &CommHub::canFrames, this,
                            [this](CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source) {
                                onCanFrames(link, frames, sent, source);
                            }));
    trackConnection(connect(hub, &CommHub::linkDisconnected, this, [this] { onLinkDisconnected(); }));
    // Asks for a folder if saving is on without one; restartRecorder then starts right away when a
    // folder is already known.
    chooseAutoSaveDirectory(false);
    restartRecorder();
    m_timer->start();
}

void CanMonitorWidget::onRuntimeDetached()
{
    // A chooser left open would otherwise act on a monitor that is no longer running.
    delete m_folderDialog.data();
    m_recorder->stop();
    m_timer->stop();
    // Comes after the timer has stopped, so the table stays empty until the next attach.
    clearMessages();
}

bool CanMonitorWidget::belongsHere(const DataSource &source) const
{
    return matchesSource(SourceFilter{stringProperty(QStringLiteral("sourceCardId")),
                                      stringProperty(QStringLiteral("sourceEndpoint"))},
                         source);
}

QList<CanLink *> CanMonitorWidget::monitoredLinks() const
{
    RuntimeContext *context = runtime();
    // An empty list also stands for "no runtime", so callers need no check of their own.
    if (!context || !context->commHub())
        return {};
    return context->commHub()->canLinks(CanChannelTarget{stringProperty(QStringLiteral("sourceCardId")),
                                                         stringProperty(QStringLiteral("sourceEndpoint"))});
}

void CanMonitorWidget::onCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent,
                                   const DataSource &source)
{
    if (!belongsHere(source))
        return;
    // Recorded before the pause check, so pausing the display leaves no gap in the files. A null
    // link gives an empty description and no signal set.
    m_recorder->record(frames, sent, source, link ? link->description() : QString(),
                       link ? link->signalSet() : nullptr);
    if (!m_paused)
        m_live->addFrames(link, frames, sent, source);
}

void CanMonitorWidget::onCanLinkConnected(CanLink *link)
{
    if (!link || !belongsHere(link->sourceFor(nullptr)))
        return;
    const QList<CanLink *> links = monitoredLinks();
    // The list may already contain the link that just connected, hence the comparison instead of a
    // test for an empty list.
    const bool another = std::any_of(links.cbegin(), links.cend(), [link](CanLink *l) { return l != link; });
    // The first link starts a fresh view; with another link present its rows are kept.
    if (!another)
        clearMessages();
    // Resumes after onLinkDisconnected stopped the recorder; a recording already running for
    // another link is not split.
    if (!m_recorder->isRecording())
        restartRecorder();
}

void CanMonitorWidget::onLinkDisconnected()
{
    // Another monitored link may still deliver frames, so recording ends with the last one.
    if (monitoredLinks().isEmpty())
        m_recorder->stop();
}

// ---- table ----

void CanMonitorWidget::clearMessages()
{
    QScopedValueRollback<bool> guard(m_programmatic, true);
    m_followPosition = true;
    // Emptied before unfreezing, so the proxy switches to a model without rows instead of showing
    // the old ones once more.
    m_live->clear();
    unfreeze();
}

void CanMonitorWidget::unfreeze()
{
    if (!m_frozen)
        return;
    // The proxy must leave the frozen model before it is deleted. The switch resets the proxy, so
    // the current row is lost.
    m_proxy->setSourceModel(m_live);
    // The member is already null when the destructor runs, so nothing called from there finds a
    // dying model.
    delete std::exchange(m_frozen, nullptr);
}

void CanMonitorWidget::applyDisplayMode()
{
    QScopedValueRollback<bool> guard(m_programmatic, true);
    const bool scrolling = isScrollingLogChosen();
    // Must be read before the box is shown further down. isHidden is used because isVisible is
    // also false while the whole monitor is not on screen.
    const bool enteringLog = scrolling && m_autoScroll->isHidden();
    unfreeze();
    m_live->setScrollingLog(scrolling);
    // Hiding a column resizes it; that is no width the operator chose.
    m_applyingWidths = true;
    m_table->setColumnHidden(CanMonitorModel::PeriodColumn, scrolling);
    m_table->setColumnHidden(CanMonitorModel::CountColumn, scrolling);
    m_applyingWidths = false;
    if (scrolling) {
        m_table->setSortingEnabled(false);
        // Column -1 returns the proxy to source order, so the log reads in the order the model
        // keeps it.
        m_proxy->sort(-1);
    } else {
        m_table->horizontalHeader()->setSortIndicator(CanMonitorModel::IdColumn, Qt::AscendingOrder);
        m_table->setSortingEnabled(true);
        m_proxy->sort(CanMonitorModel::IdColumn, Qt::AscendingOrder);
    }
    m_autoScroll->setEnabled(scrolling);
    m_autoScroll->setVisible(scrolling);
    // Only on the change into the log: applying the properties again while reading it does not
    // pull the operator to the end.
    if (enteringLog)
        m_followPosition = true;
    scheduleRefresh();
}

void CanMonitorWidget::applyFilter()
{
    QScopedValueRollback<bool> guard(m_programmatic, true);
    QString error;
    const QList<CanMonitorFilterTerm> terms = parseCanIdFilter(m_idFilter->text(), &error);
    // A faulty text is marked but still applied; a range that failed matches nothing, while the
    // other terms keep working.
    m_idFilter->setError(!error.isEmpty());
    m_idFilter->setToolTip(error);
    // The filter is meant for current rows, so a frozen view is given up first.
    unfreeze();
    m_proxy->setFilter(terms, m_typeFilter->currentIndex());
}

void CanMonitorWidget::scheduleRefresh()
{
    // Nothing is queued while hidden, since showEvent asks again. Further requests before the pass
    // has run are merged: a burst of row insertions costs one layout pass.
    if (!isVisible() || m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Deferred to the event loop, so the models have finished their change before rows are
    // measured.
    QTimer::singleShot(0, this, [this] { refreshLayout(); });
}

void CanMonitorWidget::refreshLayout()
{
    if (m_table->isVisible()) {
        QScopedValueRollback<bool> guard(m_programmatic, true);
        const bool follow = isScrollingLogChosen() && m_autoScroll->isChecked() && m_followPosition;
        QModelIndex anchor;
        int offset = 0;
        // When the log is being read, the top row and its hidden part are remembered, because
        // changing heights would shift the text. In summary mode the anchor stays invalid and
        // nothing is restored.
        if (!follow && isScrollingLogChosen()) {
            const QModelIndex top = m_table->indexAt(QPoint(0, 0));
            anchor = top.isValid() ? top.siblingAtColumn(0) : QModelIndex();
            offset = rowTopOffset(anchor);
        }
        if (follow) {
            // The newest rows are in m_live, so the end of a frozen model would be the wrong place
            // to scroll to.
            unfreeze();
            // Scrolled before measuring, because in a long table only rows near the viewport are
            // measured. Once the heights have changed, the end lies elsewhere and a second scroll
            // is needed.
            m_table->scrollToBottom();
        }
        if (fitRowHeights()) {
            if (follow)
                m_table->scrollToBottom();
            else
                restoreReadingPosition(anchor, offset);
        }
    }
    // Reset last, so the range and scroll signals caused by this pass do not queue another one.
    // Also done when the table was not visible, or no later request would get through.
    m_refreshScheduled = false;
}

bool CanMonitorWidget::fitRowHeights()
{
    QHeaderView *rows = m_table->verticalHeader();
    const int base = rows->defaultSectionSize();
    const QFont kitFont = SableQt::getFont(kKitFontPixels);
    const QFontMetrics kit(kitFont);
    const int line = kit.lineSpacing();
    // Twelve lines at most, the same upper bound as the line count of the data cell.
    const int cap = base + 11 * line;
    const int count = m_proxy->rowCount();
    if (count == 0)
        return false;
    int first = 0;
    int last = count - 1;
    if (count > kAllRowsHeightLimit) {
        const int top = m_table->rowAt(0);
        // rowAt gives -1 when no row is at that point.
        first = std::max(0, top);
        int bottom = m_table->rowAt(m_table->viewport()->height() - 1);
        // The rows end above the lower edge, so the count is estimated: a 400 px viewport with a
        // base of 30 px gives first + 13 + 1.
        if (bottom < 0)
            bottom = first + m_table->viewport()->height() / std::max(base, 1) + 1;
        // Twelve rows of reserve below the viewport, for rows that move up when those above get
        // shorter.
        last = std::min(count - 1, bottom + 12);
    }
    QAbstractItemDelegate *delegate = static_cast<QAbstractItemView *>(m_table)->itemDelegate();
    bool changed = false;
    for (int r = first; r <= last; ++r) {
        const int hint = m_proxy->data(m_proxy->index(r, 0), CanMonitorModel::LineCountRole).toInt();
        // With a base of 30 px and lines of 17 px, three lines give 30 + 17 * 2 = 64 px.
        int h = hint < 2 ? base : base + line * (hint - 1);
        for (int column : {int(CanMonitorModel::DataColumn), int(CanMonitorModel::NameColumn),
                           int(CanMonitorModel::ChannelColumn), int(CanMonitorModel::SignalsColumn)}) {
            // A hidden column must not make rows taller than the visible text needs.
            if (column >= m_proxy->columnCount() || m_table->isColumnHidden(column))
                continue;
            const int w = m_table->columnWidth(column);
            const QModelIndex index = m_proxy->index(r, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (w <= 0 || text.isEmpty())
                continue;
            QStyleOptionViewItem option;
            option.initFrom(m_table);
            option.rect = QRect(0, 0, w, base);
            // Lets the size hint account for wrapping within the column's real width.
            option.features |= QStyleOptionViewItem::WrapText;
            if (delegate)
                h = std::max(h, delegate->sizeHint(option, index).height());
            // Measured a second time in the kit font, in case that needs more room than the
            // delegate reports. 36 px go to side padding, at least 20 px remain for text, and the
            // height is practically unlimited.
            const QRect bounds = kit.boundingRect(QRect(0, 0, std::max(w - 36, 20), 1 << 20),
                                                  Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
            h = std::max(h, bounds.height() + 18);
        }
        h = std::min(cap, h);
        // Untouched rows cause no signals, and the result false tells refreshLayout that the
        // position needs no repair.
        if (m_table->rowHeight(r) != h) {
            rows->resizeSection(r, h);
            changed = true;
        }
    }
    return changed;
}

int CanMonitorWidget::rowTopOffset(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || m_table->verticalScrollMode() != QAbstractItemView::ScrollPerPixel)
        return 0;
    // The number of pixels of the row above the viewport: a top of -12 gives 12. Scrolling by
    // whole rows has no such part, hence 0 above.
    return -m_table->visualRect(proxyIndex).top();
}

void CanMonitorWidget::restoreReadingPosition(const QModelIndex &proxyIndex, int offset)
{
    if (!proxyIndex.isValid())
        return;
    const QModelIndex top = m_table->indexAt(QPoint(0, 0));
    // Already in place, so the scroll bar is not moved for nothing.
    if (top.isValid() && top.row() == proxyIndex.row() && rowTopOffset(top) == offset)
        return;
    m_table->scrollTo(proxyIndex, QAbstractItemView::PositionAtTop);
    if (offset > 0) {
        QScrollBar *bar = m_table->verticalScrollBar();
        // Limited to the row's height less one, so the same row stays on top even if it shrank: an
        // offset of 40 in a row now 30 px high becomes 29.
        bar->setValue(bar->value() + std::min(offset, m_table->rowHeight(proxyIndex.row()) - 1));
    }
}

void CanMonitorWidget::refreshRows()
{
    // Persistent, because the refresh below inserts and removes rows and a plain index would then
    // point to another row or none.
    QPersistentModelIndex anchor;
    int offset = 0;
    // An anchor is needed only when a log is read away from the end. A view already frozen does
    // not change at all.
    if (!m_frozen && m_table->isVisible() && isScrollingLogChosen()
        && !(m_autoScroll->isChecked() && m_followPosition)) {
        const QModelIndex top = m_table->indexAt(QPoint(0, 0));
        if (top.isValid()) {
            anchor = top.siblingAtColumn(0);
            offset = rowTopOffset(anchor);
        }
    }
    QScopedValueRollback<bool> guard(m_programmatic, true);
    if (anchor.isValid()) {
        const int sourceRow = m_proxy->mapToSource(anchor).row();
        // The number of oldest rows the refresh will push out: 990 shown, 50 pending and a limit
        // of 1000 make 40.
        const int dropped = std::max(0, m_live->shownRowCount() + m_live->pendingFrameCount() - m_live->rowLimit());
        // With 40 rows going, a top row at position 25 would vanish under the reader, so the view
        // is frozen; at position 60 it merely moves up and is restored below.
        if (sourceRow >= 0 && sourceRow < dropped) {
            m_frozen = m_live;
            // The proxy keeps m_frozen as its source, so the screen stays as it is while the
            // successor takes over the pending frames.
            m_live = m_frozen->detachCopy(this);
        }
    }
    const bool changed = m_live->refresh();
    // With a frozen view the live model changes out of sight, so there is no position to restore
    // and nothing to lay out.
    if (changed && !m_frozen) {
        restoreReadingPosition(anchor, offset);
        scheduleRefresh();
    }
}

void CanMonitorWidget::inspectRow(const QModelIndex &proxyIndex)
{
    // Asks the proxy for its model instead of using m_live, since the row clicked may belong to
    // the frozen one.
    const auto *model = dynamic_cast<const CanMonitorModel *>(m_proxy->sourceModel());
    // Also covers the inspect button with no current row, and an index that comes from another
    // model.
    if (!model || !proxyIndex.isValid() || proxyIndex.model() != m_proxy)
        return;
    const int row = m_proxy->mapToSource(proxyIndex).row();
    if (row < 0 || row >= model->shownRowCount())
        return;
    const CanMonitorRow &r = model->row(row);
    // Stays empty when there is no runtime context.
    RuntimeContext::ReceivePointAction action;
    if (RuntimeContext *context = runtime())
        action = context->receivePointAction();
    showCanPacketPreview(r.frame, r.signalSet, r.source, dialogParentWindow(this), action);
}

void CanMonitorWidget::showContextMenu(const QPoint &pos)
{
    auto *menu = new SableQt::RoundMenu(QString(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *clear = menu->addAction(tr("清空"));
    clear->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Delete));
    connect(clear, &QAction::triggered, this, [this] { clearMessages(); });
    QAction *exportAction = menu->addAction(tr("导出报文"));
    exportAction->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Save));
    connect(exportAction, &QAction::triggered, this, [this] { exportCsv(); });
    // The position arrives in viewport coordinates, so it is the viewport that must map it to the
    // screen.
    menu->exec(m_table->viewport()->mapToGlobal(pos), true, SableQt::MenuAnimationType::DropDown);
}

void CanMonitorWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    // A new size changes both the wrapping in the stretched last column and the range of rows in
    // view.
    scheduleRefresh();
}

void CanMonitorWidget::showEvent(QShowEvent *event)
{
    HmiWidget::showEvent(event);
    // Catches up on the requests that scheduleRefresh ignored while the monitor was hidden.
    scheduleRefresh();
}

} // namespace vtl
