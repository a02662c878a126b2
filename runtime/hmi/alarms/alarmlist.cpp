/*
 * Lists current alarms or the alarm history in a five-column table, with filters, acknowledgement
 * and export buttons. Signals, the timer, the mode box and the filter controls all lead to
 * refresh, which first works out the wanted rows and then changes the table only where it differs.
 * Each row carries an alarm id for acknowledging and a key by which refresh finds the selected row
 * again. The filter panel is built on first use, and until then each row passes the filter. A
 * visible list that is scrolled out of its window puts its refresh off until its turn comes or it
 * is painted.
 */
#include "runtime/hmi/alarms/alarmlist.h"

#include "gui/dialoghelpers.h"
#include "gui/fieldhelp.h"
#include "gui/tablelook.h"
#include "gui/turnpacer.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/layout/flowlayout.h"
#include "kit/components/view/itemviews.h"
#include "runtime/alarmstate.h"
#include "runtime/hmi/alarms/alarmbanner.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/datetimeinput.h"
#include "runtime/projectdata.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Positions in the mode box and the time range box: they must follow the order in which the
// constructor and buildFilterPanel add the entries.
constexpr int kHistoryMode = 1;
constexpr int kCustomRange = 4;
// The name cell also stores the row's id and key, so code that looks for the selected alarm reads
// this column.
constexpr int kNameColumn = 2;
constexpr int kStateColumn = 3;
// Upper limits in pixels for the widths refresh chooses by itself; a column the user has dragged
// is not bound by them.
constexpr int kMaxNameWidth = 280;
constexpr int kMaxStateWidth = 260;

QString listText(const char *source)
{
    return QCoreApplication::translate("HmiWidget", source);
}

QFont smallKitFont()
{
    QFont font;
    const QStringList families = SableQt::SableConfig::instance()->fontFamilies();
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(13);
    return font;
}

// The larger of the two advances, so a column measured this way fits its text in either font.
int widerAdvance(const QFontMetrics &first, const QFontMetrics &second, const QString &text)
{
    return qMax(first.horizontalAdvance(text), second.horizontalAdvance(text));
}

// Depends on the theme at the time of the call. After a theme switch tableShows therefore finds
// the old colours different, and the next refresh rewrites them.
QColor levelColour(int level)
{
    QColor colour(level >= 3 ? QStringLiteral("#d13438")
                  : level == 2 ? QStringLiteral("#b96a00")
                               : QStringLiteral("#0078d4"));
    if (SableQt::ThemeManager::instance()->effectiveTheme() == SableQt::Theme::Dark)
        colour = colour.lighter(150);
    return colour;
}

// One row of the table, as the refresh works it out before it touches the table.
struct ListedAlarm
{
    QDateTime time;
    int level = 0;
    QString id;
    QString stateText;
    QString text;
    // Identifies the row across refreshes, where its row number may change: "current:" plus the id
    // for a current alarm, the entry's own id or its whole JSON for a history entry.
    QString key;
};

QString listedTime(const QDateTime &time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("\u2014");
}

// The texts of a row's cells, in column order.
QStringList rowTexts(const QDateTime &time, int level, const QString &id, const QString &stateText,
                     const QString &text)
{
    // Used for writing cells as well as for comparing them; if the two built their texts apart,
    // tableShows could miss a change or never find a match.
    return {listedTime(time), listText("%1 级").arg(QString::number(level)), id, stateText, text};
}

// The table holds these rows already, texts, level colours and keys alike.
bool tableShows(const QTableWidget *table, const QList<ListedAlarm> &rows)
{
    if (table->rowCount() != rows.size())
        return false;
    for (int row = 0; row < rows.size(); ++row) {
        const ListedAlarm &listed = rows.at(row);
        const QStringList texts = rowTexts(listed.time, listed.level, listed.id, listed.stateText, listed.text);
        for (int column = 0; column < texts.size(); ++column) {
            // A missing item counts as a difference. As this loop covers all columns, the item
            // calls after it can be dereferenced without a test.
            const QTableWidgetItem *item = table->item(row, column);
            if (!item || item->text() != texts.at(column))
                return false;
        }
        if (table->item(row, 1)->foreground() != QBrush(levelColour(listed.level))
            || table->item(row, kNameColumn)->data(Qt::UserRole + 1).toString() != listed.key)
            return false;
    }
    return true;
}

} // namespace

QString alarmEventText(const QString &event)
{
    if (event == QLatin1String("raised"))
        return QCoreApplication::translate("vtl", "触发");
    if (event == QLatin1String("cleared"))
        return QCoreApplication::translate("vtl", "恢复");
    if (event == QLatin1String("acknowledged"))
        return QCoreApplication::translate("vtl", "确认");
    if (event == QLatin1String("silenced"))
        return QCoreApplication::translate("vtl", "消音");
    // An unknown event word is shown as it is rather than dropped.
    return event;
}

AlarmListWidget::AlarmListWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(6, 6, 6, 6);
    // Keeps the layout from forcing a minimum size on the widget, so the list can be made smaller
    // than its toolbar and table ask for.
    m_root->setSizeConstraint(QLayout::SetNoConstraint);

    m_toolbar = new SableQt::FlowLayout(0, 6, 4);
    m_mode = new SableQt::ComboBox(this);
    m_mode->setObjectName(QStringLiteral("alarmMode"));
    m_mode->addItem(listText("当前报警"), QIcon(), QStringLiteral("current"));
    m_mode->addItem(listText("历史记录"), QIcon(), QStringLiteral("history"));
    // Set before the signal is connected further down: the handler uses the table, which does not
    // exist yet.
    m_mode->setCurrentIndex(0);
    m_acknowledgeSelected = new SableQt::PushButton(listText("确认所选"), this);
    m_acknowledgeSelected->setObjectName(QStringLiteral("alarmAcknowledgeSelected"));
    m_toolbar->addWidget(m_mode);
    m_toolbar->addWidget(m_acknowledgeSelected);
    // Kept so that updateModeControls can hide the two buttons in history mode.
    m_actionButtons = addAlarmActionButtons(this, m_toolbar);
    m_filterToggle = new SableQt::PushButton(listText("筛选"), this);
    m_filterToggle->setObjectName(QStringLiteral("alarmFilterToggle"));
    m_filterToggle->setCheckable(true);
    m_exportFiltered = new SableQt::PushButton(listText("导出筛选结果"), this);
    m_exportFiltered->setObjectName(QStringLiteral("alarmExportFiltered"));
    m_exportAll = new SableQt::PushButton(listText("导出全部历史"), this);
    m_exportAll->setObjectName(QStringLiteral("alarmExportAllHistory"));
    setHintToolTip(m_exportAll, listText("忽略当前筛选，导出全部历史记录。"));
    m_toolbar->addWidget(m_filterToggle);
    m_toolbar->addWidget(m_exportFiltered);
    m_toolbar->addWidget(m_exportAll);
    m_root->addLayout(m_toolbar);

    m_table = new SableQt::TableWidget(this);
    m_table->setObjectName(QStringLiteral("alarmTable"));
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels(
        {listText("时间"), listText("级别"), listText("名称"), listText("状态"), listText("报警文字")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    enableHorizontalWheel(m_table);
    enableTableWordWrap(m_table, 36);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(48);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_root->addWidget(m_table, 1);

    m_refreshTimer = new QTimer(this);
    // One minute, in milliseconds. While the timer runs, rows drop out of a moving range such as
    // the last hour even if no alarm changes.
    m_refreshTimer->setInterval(60000);

    fitInitialColumns();

    // Marks a column as sized by the user, after which refresh leaves its width alone. The code's
    // own width changes raise m_sizingColumns around them; blocking the table's signals would not
    // do, because this signal comes from the header.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_sizingColumns && column >= 0 && column < 5)
            m_userSized[column] = true;
    });
    connect(m_refreshTimer, &QTimer::timeout, this, &AlarmListWidget::refresh);
    connect(m_filterToggle, &QAbstractButton::toggled, this, &AlarmListWidget::onFilterToggled);
    connect(m_mode, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        // Dropped before the refresh, so that no key of the old mode is looked for among the rows
        // of the new one.
        m_table->setCurrentCell(-1, -1);
        m_table->clearSelection();
        updateModeControls();
        applyFilter();
        refresh();
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &AlarmListWidget::updateAcknowledgeButton);
    connect(m_acknowledgeSelected, &QAbstractButton::clicked, this, &AlarmListWidget::acknowledgeSelected);
    connect(m_exportFiltered, &QAbstractButton::clicked, this, [this] { exportHistory(true); });
    connect(m_exportAll, &QAbstractButton::clicked, this, [this] { exportHistory(false); });

    updateModeControls();
    applyFilter();
    updateAcknowledgeButton();
}

// Builds the panel at the first call and returns the same one afterwards. Code that must not build
// it tests m_filterPanel instead.
QWidget *AlarmListWidget::filterPanel()
{
    if (!m_filterPanel)
        buildFilterPanel();
    return m_filterPanel;
}

void AlarmListWidget::buildFilterPanel()
{
    // Hidden until the filter toggle shows it, and then kept: a page of many lists no longer
    // builds, styles and lays out dozens of hidden controls per list that nobody opens.
    m_filterPanel = new QWidget(this);
    m_filterPanel->setObjectName(QStringLiteral("alarmFilterPanel"));
    auto *panelLayout = new QVBoxLayout(m_filterPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(4);
    m_filterRow = new SableQt::FlowLayout(0, 6, 4);
    m_keyword = new SableQt::SearchLineEdit(m_filterPanel);
    m_keyword->setObjectName(QStringLiteral("alarmFilterKeyword"));
    m_keyword->setPlaceholderText(listText("名称或报警文字"));
    m_keyword->setFixedWidth(190);
    // These boxes carry no item data, so their entries are known by position alone; the one at 0
    // sets no limit.
    const auto makeCombo = [this](const char *name, const QStringList &texts) {
        auto *combo = new SableQt::ComboBox(m_filterPanel);
        combo->setObjectName(QLatin1String(name));
        for (const QString &text : texts)
            combo->addItem(text);
        combo->setCurrentIndex(0);
        return combo;
    };
    // The position is the level itself: matchesFilter compares the two directly, so a new entry
    // must keep them equal.
    m_level = makeCombo("alarmFilterLevel", {listText("全部级别"), listText("1 级"), listText("2 级"), listText("3 级")});
    // The order is that of the cases in matchesFilter; moving an entry here means moving its case
    // there.
    m_state = makeCombo("alarmFilterState", {listText("全部状态"), listText("活动"), listText("未确认"),
                                             listText("已恢复待确认"), listText("数据未知"), listText("已消音"),
                                             listText("已确认")});
    m_event = new SableQt::ComboBox(m_filterPanel);
    m_event->setObjectName(QStringLiteral("alarmFilterEvent"));
    // The item data is the untranslated event word, which is what history entries hold; the shown
    // text depends on the language.
    m_event->addItem(listText("全部事件"), QIcon(), QString());
    for (const char *word : {"raised", "cleared", "acknowledged", "silenced"})
        m_event->addItem(alarmEventText(QLatin1String(word)), QIcon(), QString::fromLatin1(word));
    m_event->setCurrentIndex(0);
    // Entries 1 to 3 index the spans in filterTimeRange, and the last one is kCustomRange.
    m_timeRange = makeCombo("alarmFilterTimeRange", {listText("不限时间"), listText("最近 1 小时"),
                                                     listText("最近 24 小时"), listText("最近 7 天"),
                                                     listText("自定义时间")});
    auto *reset = new SableQt::PushButton(listText("重置筛选"), m_filterPanel);
    reset->setObjectName(QStringLiteral("alarmFilterReset"));
    for (QWidget *widget : std::initializer_list<QWidget *>{m_keyword, m_level, m_state, m_event, m_timeRange, reset})
        m_filterRow->addWidget(widget);
    QAbstractButton *help = addFieldHelpButton(HelpTopic::AlarmFilters, m_filterPanel);
    m_filterRow->addWidget(help);
    panelLayout->addLayout(m_filterRow);

    m_customTimeRow = new QWidget(m_filterPanel);
    auto *timeLayout = new SableQt::FlowLayout(0, 6, 4, m_customTimeRow);
    const QDateTime now = QDateTime::currentDateTime();
    timeLayout->addWidget(addDateTimeField(listText("起始"), QStringLiteral("alarmFilterFrom"), now.addDays(-1)));
    timeLayout->addWidget(addDateTimeField(listText("结束"), QStringLiteral("alarmFilterTo"), now));
    panelLayout->addWidget(m_customTimeRow);

    m_timeProblem = new SableQt::BodyLabel(listText("起始时间不能晚于结束时间"), m_filterPanel);
    m_timeProblem->setObjectName(QStringLiteral("alarmFilterTimeProblem"));
    m_timeProblem->setWordWrap(true);
    m_timeProblem->setTextColor(QColor(QStringLiteral("#d13438")), QColor(QStringLiteral("#ff99a4")));
    panelLayout->addWidget(m_timeProblem);
    m_filterPanel->hide();
    // Position 1 puts the panel between the toolbar at 0 and the table.
    m_root->insertWidget(1, m_filterPanel);

    // Connected last on purpose. m_filterPanel is already set while the controls are being made,
    // so a refresh started halfway would let matchesFilter use controls that are still null.
    const auto filterChanged = [this] {
        applyFilter();
        refresh();
    };
    connect(m_keyword, &QLineEdit::textChanged, this, filterChanged);
    for (SableQt::ComboBox *combo : {m_level, m_state, m_event, m_timeRange})
        connect(combo, &SableQt::ComboBox::currentIndexChanged, this, filterChanged);
    connect(m_from, &DateTimeInput::dateTimeChanged, this, filterChanged);
    connect(m_to, &DateTimeInput::dateTimeChanged, this, filterChanged);
    connect(reset, &QAbstractButton::clicked, this, &AlarmListWidget::resetFilters);

    applyFilter();
}

AlarmListWidget::~AlarmListWidget()
{
    // The panel may sit in the dialog's scroll area; the dialog goes with it.
    delete m_filterDialog.data();
}

QWidget *AlarmListWidget::addDateTimeField(const QString &label, const QString &key, const QDateTime &initial)
{
    auto *field = new QWidget(m_customTimeRow);
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new SableQt::BodyLabel(label, field));
    auto *input = new DateTimeInput(field);
    input->setObjectName(key);
    input->setAccessibleName(label);
    input->setDateTime(initial);
    layout->addWidget(input);
    // Besides returning the field, the method stores its input in a member: this key selects
    // m_from, and any other key sets m_to.
    if (key == QLatin1String("alarmFilterFrom"))
        m_from = input;
    else
        m_to = input;
    return field;
}

bool AlarmListWidget::isHistoryMode() const
{
    return m_mode->currentIndex() == kHistoryMode;
}

void AlarmListWidget::applyProperties()
{
    // Also valid while detached: refresh then finds no project data and empties the table.
    refresh();
}

void AlarmListWidget::onRuntimeAttached()
{
    persistComboBox(m_mode, QStringLiteral("mode"));
    // Alarm changes go through alarmsChanged, which may put the work off, whereas a history change
    // refreshes at once and only in history mode. runtime() is used without a test, so this must
    // run with a runtime attached.
    if (ProjectData *data = runtime()->projectData()) {
        trackConnection(connect(data, &ProjectData::alarmsChanged, this, &AlarmListWidget::alarmsChanged));
        trackConnection(connect(data, &ProjectData::historyChanged, this, [this] {
            if (isHistoryMode())
                refresh();
        }));
    }
    applyFilter();
    refresh();
}

void AlarmListWidget::onRuntimeDetached()
{
    m_refreshTimer->stop();
    // If the toggle was checked, this also runs onFilterToggled through its signal.
    m_filterToggle->setChecked(false);
}

int AlarmListWidget::columnWidthFor(int column, int contentWidth) const
{
    const QFontMetrics headerMetrics(m_table->horizontalHeader()->font());
    const QFontMetrics small(smallKitFont());
    const QTableWidgetItem *item = m_table->horizontalHeaderItem(column);
    const QString title = item ? item->text() : QString();
    // Wide enough for content and title, each with its own padding. Content of 100 and a title of
    // 60 give max(148, 94), so 148 pixels.
    return qMax(contentWidth + 48, widerAdvance(headerMetrics, small, title) + 34);
}

void AlarmListWidget::fitInitialColumns()
{
    const QFontMetrics tableMetrics(m_table->font());
    const QFontMetrics small(smallKitFont());
    // One sample per column, in column order, so that an empty table already has usable widths.
    // refresh later widens the name and state columns from here if their texts need it.
    const QStringList samples{QStringLiteral("2026-12-30 23:59:59.999"), listText("3 级"),
                              QStringLiteral("bms_alarm_00"), listText("活动") + listText(" · 未确认"),
                              listText("报警文字")};
    m_sizingColumns = true;
    for (int column = 0; column < samples.size(); ++column)
        m_table->setColumnWidth(column, columnWidthFor(column, widerAdvance(tableMetrics, small, samples.at(column))));
    m_sizingColumns = false;
}

void AlarmListWidget::addRow(const QDateTime &time, int level, const QString &id, const QString &stateText,
                             const QString &text, const QString &key)
{
    // The new row goes to the end and has no items yet; writeRow creates them.
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    writeRow(row, time, level, id, stateText, text, key);
}

namespace {

// Whether any of the widget lies within its window, through every parent's bounds (a scroll
// area's viewport among them): a list scrolled away shows nothing of a change until it is back.
bool inItsWindow(const QWidget *widget)
{
    // The area is moved into each parent's coordinates and cut to that parent's bounds. A list 200
    // high at y 900 in a page scrolled by 500 lies at 400 in the viewport; with a viewport 600
    // high it is in view, but without the scrolling it starts at 900 and nothing is left.
    QRect area = widget->rect();
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        area = area.translated(w->pos()) & w->parentWidget()->rect();
        if (area.isEmpty())
            return false;
    }
    return true;
}

// The lists out of view a change reached, refreshed in the order it reached them, a few
// milliseconds of them a turn: a page of hundreds laid them all out in the change's turn.
void paceListRefresh(AlarmListWidget *list)
{
    // One pacer serves all lists. A list may have been refreshed by a paint or another signal
    // while it waited, hence the test of refreshDue before the work is done.
    static auto *pacer = makeTurnPacer<AlarmListWidget>(0, 8, [](AlarmListWidget *due) {
        if (due->refreshDue())
            due->refresh();
    });
    pacer->add(list);
}

} // namespace

void AlarmListWidget::alarmsChanged()
{
    // Already queued: the pending refresh reads the alarms when it runs, so it covers this change
    // as well.
    if (m_refreshDue)
        return;
    // Only a visible list outside its window waits; one that is hidden, or at least partly in
    // view, is refreshed right away.
    if (isVisible() && !inItsWindow(this)) {
        m_refreshDue = true;
        paceListRefresh(this);
        return;
    }
    refresh();
}

void AlarmListWidget::paintEvent(QPaintEvent *event)
{
    // Scrolled back into view before its turn: its rows are brought up to date before they show.
    if (m_refreshDue)
        refresh();
    HmiWidget::paintEvent(event);
}

void AlarmListWidget::refresh()
{
    // Cleared first, whichever way the refresh was started, so the pacer skips a list that has
    // been served and the next change can queue it again.
    m_refreshDue = false;
    QString selectedKey;
    if (const QTableWidgetItem *current = m_table->item(m_table->currentRow(), kNameColumn);
        current && current->isSelected())
        selectedKey = current->data(Qt::UserRole + 1).toString();

    // Keeps itemSelectionChanged from firing on half-written rows. Since updateAcknowledgeButton
    // hangs on that signal, both ways out of this method call it directly, and both restore the
    // earlier block state.
    const bool wasBlocked = m_table->blockSignals(true);
    QList<ListedAlarm> rows;
    RuntimeContext *context = runtime();
    ProjectData *data = context ? context->projectData() : nullptr;
    if (data && isHistoryMode()) {
        const QJsonArray entries = historyEntries(true);
        // Walked backwards, so the last entry of the history becomes the first row.
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            const QJsonObject entry = entries.at(i).toObject();
            const QDateTime time =
                QDateTime::fromString(entry.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
            const int level = entry.value(QLatin1String("level")).toInt(0);
            const QString id = entry.value(QLatin1String("id")).toString();
            const QString eventText = alarmEventText(entry.value(QLatin1String("event")).toString());
            const QString entryId = entry.value(QLatin1String("entryId")).toString();
            // An entry without an id of its own is known by its full content. Two identical
            // entries then share a key, and the selection goes to the lower of the two rows.
            const QString key = !entryId.isEmpty()
                                    ? entryId
                                    : QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
            rows.append({time, level, id, eventText, entry.value(QLatin1String("text")).toString(), key});
        }
    } else if (data) {
        const QPair<QDateTime, QDateTime> range = filterTimeRange();
        const QList<AlarmState> states = data->alarms();
        for (const AlarmState &state : states) {
            // An alarm that is inactive and acknowledged is done with and left out, unless its
            // condition is unknown.
            const bool pending = state.active || !state.acknowledged;
            if (!pending && state.conditionKnown)
                continue;
            // The time raised for a pending alarm, otherwise the time its condition became
            // unknown. If that is invalid too, the cell shows a dash and a time filter rejects the
            // row.
            const QDateTime time = pending && state.raisedAt.isValid() ? state.raisedAt : state.unknownSince;
            if (!matchesFilter(state.id, state.text, state.level, time, range.first, range.second, &state, QString()))
                continue;
            // Unknown takes precedence over active, then the parts are added in turn: an active,
            // unacknowledged and silenced alarm reads "活动 · 未确认 · 已消音", while an unknown one that
            // is not pending reads just "数据未知".
            QString stateText = !state.conditionKnown ? listText("数据未知")
                                : state.active        ? listText("活动")
                                                      : listText("已恢复");
            if (pending)
                stateText += state.acknowledged ? listText(" · 已确认") : listText(" · 未确认");
            if (state.silenced)
                stateText += listText(" · 已消音");
            rows.append({time, state.level, state.id, stateText, state.text, QStringLiteral("current:") + state.id});
        }
    }

    // The rows the table shows already (an alarm it does not list changed, or a timer's
    // refresh found nothing new): the table, its selection and its widths stay as they are.
    if (tableShows(m_table, rows)) {
        updateAcknowledgeButton();
        m_table->blockSignals(wasBlocked);
        return;
    }

    // The rows are written where they differ, in the rows the table has: a change of one alarm
    // rewrites its cells, not the model (which lays out, measures and repaints the whole table
    // again, in every list of a page).
    const int kept = qMin(m_table->rowCount(), int(rows.size()));
    // With 5 rows in the table and 3 wanted, 3 are rewritten and 2 removed; with 3 there and 5
    // wanted, 3 are rewritten and 2 added.
    if (m_table->rowCount() > rows.size())
        m_table->setRowCount(int(rows.size()));
    int rowToSelect = -1;
    int widestName = 0;
    int widestState = 0;
    for (int row = 0; row < rows.size(); ++row) {
        const ListedAlarm &listed = rows.at(row);
        if (row < kept)
            writeRow(row, listed.time, listed.level, listed.id, listed.stateText, listed.text, listed.key);
        else
            addRow(listed.time, listed.level, listed.id, listed.stateText, listed.text, listed.key);
        widestName = qMax(widestName, textAdvance(listed.id));
        widestState = qMax(widestState, textAdvance(listed.stateText));
        if (!selectedKey.isEmpty() && listed.key == selectedKey)
            rowToSelect = row;
    }

    if (m_table->rowCount() > 0) {
        m_sizingColumns = true;
        // The column only grows here, up to the limit. A widest name of 300 asks for 348 and gets
        // 280; a later list of short names leaves it at 280, so widths do not jump with each
        // change.
        if (!m_userSized[kNameColumn])
            m_table->setColumnWidth(kNameColumn, qMax(m_table->columnWidth(kNameColumn),
                                                      qMin(widestName + 48, kMaxNameWidth)));
        if (!m_userSized[kStateColumn])
            m_table->setColumnWidth(kStateColumn, qMax(m_table->columnWidth(kStateColumn),
                                                       qMin(widestState + 48, kMaxStateWidth)));
        m_sizingColumns = false;
    }
    // The selection belongs to a row number, while rows are overwritten in place. It may stay only
    // if the selected alarm is still in the current row and exactly that row's cells, one per
    // column, are selected.
    const bool stays = rowToSelect >= 0 && m_table->currentRow() == rowToSelect
                       && m_table->selectionModel()->selectedIndexes().size() == m_table->columnCount()
                       && m_table->item(rowToSelect, kNameColumn)->isSelected();
    // Also clears when the selected alarm is no longer listed. Otherwise another alarm written
    // into that row would appear selected, and the acknowledge button would act on it.
    if (!stays) {
        m_table->clearSelection();
        m_table->setCurrentCell(-1, -1);
        if (rowToSelect >= 0) {
            m_table->setCurrentCell(rowToSelect, kNameColumn);
            m_table->selectRow(rowToSelect);
        }
    }
    updateAcknowledgeButton();
    m_table->blockSignals(wasBlocked);
}

int AlarmListWidget::textAdvance(const QString &text)
{
    // Both fonts of the table, measured once per text while they stay: a page of many lists
    // shows the same few alarms in each.
    const QFont tableFont = m_table->font();
    const QFont small = smallKitFont();
    // Cached widths hold for one pair of fonts, so a change of either empties the cache.
    if (tableFont != m_advanceFonts.first || small != m_advanceFonts.second) {
        m_advances.clear();
        m_advanceFonts = {tableFont, small};
    }
    const auto found = m_advances.constFind(text);
    if (found != m_advances.cend())
        return *found;
    // Emptied as a whole once it holds 256 texts. History texts could otherwise make it grow
    // without end.
    if (m_advances.size() >= 256)
        m_advances.clear();
    const int advance = widerAdvance(QFontMetrics(tableFont), QFontMetrics(small), text);
    m_advances.insert(text, advance);
    return advance;
}

void AlarmListWidget::writeRow(int row, const QDateTime &time, int level, const QString &id, const QString &stateText,
                               const QString &text, const QString &key)
{
    const QStringList texts = rowTexts(time, level, id, stateText, text);
    for (int column = 0; column < texts.size(); ++column) {
        QTableWidgetItem *item = m_table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            m_table->setItem(row, column, item);
        }
        // Text and tooltip are set together, so an equal text means that the tooltip is right as
        // well.
        if (item->text() != texts.at(column)) {
            item->setText(texts.at(column));
            item->setToolTip(texts.at(column));
        }
    }
    // Comes after the loop, which has made sure that the row has all its items.
    const QBrush colour(levelColour(level));
    if (m_table->item(row, 1)->foreground() != colour)
        m_table->item(row, 1)->setForeground(colour);
    // Two values on one cell: the plain id, which acknowledgeSelected sends, and the key, which
    // refresh compares. For a current alarm they differ by the "current:" prefix.
    QTableWidgetItem *name = m_table->item(row, kNameColumn);
    if (name->data(Qt::UserRole).toString() != id)
        name->setData(Qt::UserRole, id);
    if (name->data(Qt::UserRole + 1).toString() != key)
        name->setData(Qt::UserRole + 1, key);
}

bool AlarmListWidget::matchesFilter(const QString &id, const QString &text, int level, const QDateTime &time,
                                    const QDateTime &rangeStart, const QDateTime &rangeEnd,
                                    const AlarmState *state, const QString &event) const
{
    // Before the panel is first built every criterion is at its default and passes.
    if (!m_filterPanel)
        return true;
    // Spaces around the keyword do not count, and a match in either the id or the text is enough.
    const QString keyword = m_keyword->text().trimmed();
    if (!keyword.isEmpty() && !id.contains(keyword, Qt::CaseInsensitive)
        && !text.contains(keyword, Qt::CaseInsensitive))
        return false;
    // An exact match, not a minimum: an alarm of level 4 is listed under "all levels" alone.
    if (m_level->currentIndex() != 0 && level != m_level->currentIndex())
        return false;
    // A current alarm comes with its state and is tested against the state box; a history entry
    // comes with null and is tested against the event box. The box that does not apply is ignored.
    if (state) {
        bool passes = true;
        switch (m_state->currentIndex()) {
        case 1: passes = state->conditionKnown && state->active; break;
        case 2: passes = !state->acknowledged; break;
        case 3: passes = state->conditionKnown && !state->active && !state->acknowledged; break;
        case 4: passes = !state->conditionKnown; break;
        case 5: passes = state->silenced; break;
        case 6: passes = state->active && state->acknowledged; break;
        default: break;
        }
        if (!passes)
            return false;
    } else if (m_event->currentIndex() > 0 && m_event->currentData().toString() != event) {
        return false;
    }
    if (m_timeRange->currentIndex() != 0) {
        // With a time range chosen, a row without a valid time fails. So does every row if the
        // range itself is invalid, as with a custom start after its end: the list is then empty,
        // not unfiltered.
        if (!time.isValid() || !rangeStart.isValid() || !rangeEnd.isValid())
            return false;
        // The start belongs to the range, the end does not; filterTimeRange moves its ends forward
        // to suit.
        if (time < rangeStart || time >= rangeEnd)
            return false;
    }
    return true;
}

QPair<QDateTime, QDateTime> AlarmListWidget::filterTimeRange() const
{
    // Null until the panel is built, which counts as no limit.
    const int index = m_timeRange ? m_timeRange->currentIndex() : 0;
    if (index >= 1 && index <= 3) {
        // Seconds in an hour, a day and seven days, for box positions 1 to 3.
        static constexpr qint64 spans[] = {3600, 86400, 604800};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // One millisecond past now, because the end is exclusive: an alarm raised in this very
        // millisecond is still listed.
        return {now.addSecs(-spans[index - 1]), now.addMSecs(1)};
    }
    if (index == kCustomRange) {
        const QDateTime start = m_from->dateTime();
        const QDateTime end = m_to->dateTime();
        // Equal start and end are allowed and cover one second: with both at 10:00:00 the range
        // ends before 10:00:01, so an entry at 10:00:00.750 is in it.
        if (start.isValid() && end.isValid() && start <= end) {
            // The end second is included; a repeated hour counts to its later occurrence.
            return {start, m_to->resolvedDateTime(LocalTimeResolution::PreferAfter).addSecs(1)};
        }
    }
    // Two invalid times, returned for "no limit" as well as for an unusable custom range.
    // matchesFilter tells them apart by the box position: it does not look at the range in the
    // first case and rejects the row in the second.
    return {};
}

// Returns the entries in the order of the project's history; refresh turns them round for display.
// Without a runtime or project data the result is empty.
QJsonArray AlarmListWidget::historyEntries(bool filtered) const
{
    RuntimeContext *context = runtime();
    ProjectData *data = context ? context->projectData() : nullptr;
    if (!data)
        return {};
    const QJsonArray all = data->history();
    if (!filtered)
        return all;
    // Taken once before the loop, so all entries are measured against the same moment.
    const QPair<QDateTime, QDateTime> range = filterTimeRange();
    QJsonArray kept;
    for (const QJsonValue &value : all) {
        const QJsonObject entry = value.toObject();
        // An unreadable time gives an invalid QDateTime, and such an entry is kept only while no
        // time range is chosen.
        const QDateTime time = QDateTime::fromString(entry.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
        if (matchesFilter(entry.value(QLatin1String("id")).toString(), entry.value(QLatin1String("text")).toString(),
                          entry.value(QLatin1String("level")).toInt(0), time, range.first, range.second, nullptr,
                          entry.value(QLatin1String("event")).toString()))
            kept.append(entry);
    }
    return kept;
}

void AlarmListWidget::updateModeControls()
{
    const bool history = isHistoryMode();
    // The two buttons act on current alarms, so history mode both hides and disables them. The
    // button for the selected alarm stays visible and is disabled by updateAcknowledgeButton.
    for (QWidget *button : std::as_const(m_actionButtons)) {
        button->setVisible(!history);
        button->setEnabled(!history);
    }
    m_exportFiltered->setVisible(history);
    m_exportAll->setVisible(history);
    if (QTableWidgetItem *header = m_table->horizontalHeaderItem(kStateColumn))
        header->setText(history ? listText("事件") : listText("状态"));
}

void AlarmListWidget::updateAcknowledgeButton()
{
    // Without a current row the row number is -1 and item returns null, which the test below
    // relies on. A cell can be current without being selected, so both are required.
    const QTableWidgetItem *current = m_table->item(m_table->currentRow(), kNameColumn);
    m_acknowledgeSelected->setEnabled(isAttached() && !isHistoryMode() && current && current->isSelected());
}

void AlarmListWidget::acknowledgeSelected()
{
    const QTableWidgetItem *current = m_table->item(m_table->currentRow(), kNameColumn);
    // The same conditions as for enabling the button, tested again at the click. isAttached comes
    // first because runtime() is used below without a null test.
    if (!isAttached() || isHistoryMode() || !current || !current->isSelected())
        return;
    if (ProjectData *data = runtime()->projectData())
        data->acknowledge(current->data(Qt::UserRole).toString());
}

} // namespace vtl
