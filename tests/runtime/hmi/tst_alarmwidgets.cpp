/*
 * Checks the alarm banner, the alarm list and the CSV text of the alarm history against a real
 * ProjectData. Run, or HistoryRun with a history read from a file, owns the RuntimeContext; a test
 * changes points or acknowledges through its data, then reads labels, cells and buttons found by
 * object name. The widgets follow the data between attachRuntime and detachRuntime. The filter
 * controls are built on first need, so tests that look them up call filterPanel() beforehand.
 */
#include "hmitestkit.h"
#include "runtime/hmi/displaytestkit.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/alarms/alarmbanner.h"
#include "runtime/hmi/alarms/alarmlist.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/datetimeinput.h"
#include "runtime/projectdata.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QProcess>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace vtl;
using hmitest::column;
using hmitest::jsonObject;

namespace {

// A run with points a, b, c, u and one alarm per point, the condition "> 5" on it.
struct Run
{
    // Has to outlive a widget attached to it. The tests declare the run before the widget, so the
    // widget is destroyed first, or detach the widget before the run ends.
    RuntimeContext context;

    // Without an argument the four-alarm logic is loaded. The recalculation at the end runs while
    // no point has a value, so a fresh run starts with every alarm unknown, not quiet.
    explicit Run(const char *logic = nullptr)
    {
        context.projectData()->load(logic ? jsonObject(logic) : jsonObject(R"({"points":[{"name":"a"},{"name":"b"},{"name":"c"},{"name":"u"}],
            "alarms":[{"id":"hot","text":"Too hot","level":3,"condition":"T['a'] > 5"},
                      {"id":"warm","text":"Warm","level":2,"condition":"T['b'] > 5"},
                      {"id":"low","text":"Low","level":1,"condition":"T['c'] > 5"},
                      {"id":"blind","text":"No reading","level":2,"condition":"T['u'] > 5"}]})"),
                                    QString());
        context.projectData()->recalculate();
    }
    ProjectData *data() const { return context.projectData(); }
    // One call is one evaluation of the alarms, so two calls raise two alarms one after the other.
    // To raise several in the same pass, call setPointValue() for each and recalculate() once.
    void set(const QString &point, double value)
    {
        data()->setPointValue(point, value, DataSource(), ProjectData::Valid, QDateTime::currentDateTimeUtc(),
                              QString());
        data()->recalculate();
    }
    // Known and quiet: every condition false.
    void allQuiet()
    {
        // 0 is a known value and not above 5, so each alarm goes from unknown to quiet without
        // being raised, and the history gets no entry.
        for (const char *point : {"a", "b", "c", "u"})
            set(QLatin1String(point), 0);
    }
    // Quiet but for "warm" and "low", raised in that order.
    void warmAndLow()
    {
        // Without this, "hot" and "blind" would still be unknown and would be listed too.
        allQuiet();
        set(QStringLiteral("b"), 9);
        set(QStringLiteral("c"), 9);
    }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. No state is kept between tests: each
// builds its own run and widgets.
class TstAlarmWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bannerShowsDesignerSentenceWhileDetached();
    void bannerTextAndColour_data();
    void bannerTextAndColour();
    void bannerNamesTheLatestOfTheHighestLevel();
    void aLevelChangeRestylesNoBanner_data();
    void aLevelChangeRestylesNoBanner();
    void actionButtonsActOnlyWhenAttached();

    void listIsEmptyAndInertWhileDetached();
    void currentRowsFollowTheCandidateAndStateRules();
    void selectionFollowsTheRowKey();
    void historyListsNewestFirstColouredByLevel();
    void nameAndStateColumnsAreCappedAndUserWidthsKept();
    void historyFromFileKeepsKeysAndBadTimes();
    void relativeWindowMovesOnWithTheTimer();
    void refreshWithTheSameRowsLeavesTheTable_data();
    void refreshWithTheSameRowsLeavesTheTable();
    void aChangeRewritesOnlyWhatDiffers_data();
    void aChangeRewritesOnlyWhatDiffers();
    void listsOutOfViewTakeAChangeOverTurns();

    void filterSummaryCountsActiveCriteria();
    void resetClearsCriteriaAndRefreshesOnce();
    void refreshTimerRunsOnlyForRelativeWindows_data();
    void refreshTimerRunsOnlyForRelativeWindows();
    void customRangeIncludesItsEndSecond();
    void filterPanelInlineOrInDialogByHeight();

    void exportBytesReadBackByPython();
    void exportWritesFilteredOrAllAndReportsFailure();
};

// Follows the banner's text through detached, attached and detached again. Detaching leaves the
// last summary standing; it is the next setProperties() that brings the designer's sentence back.
void TstAlarmWidgets::bannerShowsDesignerSentenceWhileDetached()
{
    AlarmBannerWidget banner(hmitest::metaOf("AlarmBanner"));
    banner.setProperties({});
    QCOMPARE(banner.summaryLabel()->text(), QStringLiteral("报警栏 · 运行后显示工程报警"));
    {
        // The inner scope ends the run while the banner lives on, so the last comparison is made
        // with the data already destroyed.
        Run run;
        banner.attachRuntime(&run.context);
        // None of the four points has a value yet, so all four alarms count as unknown and none as
        // active.
        QCOMPARE(banner.summaryLabel()->text(), QStringLiteral("0 条活动 · 0 条未确认 · 4 条数据未知"));
        banner.detachRuntime();
        run.set(QStringLiteral("a"), 9); // no longer followed
        QCOMPARE(banner.summaryLabel()->text(), QStringLiteral("0 条活动 · 0 条未确认 · 4 条数据未知"));
    }
    banner.setProperties({});
    QCOMPARE(banner.summaryLabel()->text(), QStringLiteral("报警栏 · 运行后显示工程报警"));
}

// Each row plays its steps on a fresh run and gives the text and the light-theme colour they must
// end in. With noAlarms set, the run has a point but no alarms.
void TstAlarmWidgets::bannerTextAndColour_data()
{
    QTest::addColumn<QStringList>("steps"); // "point=value", or "ack"
    QTest::addColumn<bool>("noAlarms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");

    // Starting from these steps no alarm is unknown, so the text carries no suffix about missing
    // data.
    const QStringList quiet{"a=0", "b=0", "c=0", "u=0"};
    // The colours stand for the highest level among the candidates: #d13438 for 3, #b96a00 for 2,
    // #0078d4 for 1, and #273549 when there is no candidate.
    QTest::newRow("no alarms configured") << QStringList() << true << "未配置报警" << "#273549";
    QTest::newRow("all quiet and known") << quiet << false << "0 条活动 · 0 条未确认" << "#273549";
    QTest::newRow("level 3 active") << (quiet + QStringList{"a=9"}) << false
                                    << "1 条活动 · 1 条未确认 · 最高 3 级：Too hot" << "#d13438";
    // Raised by 9 and cleared by 0 without an acknowledgement: no longer active, still
    // unacknowledged, so the alarm is named and gives its colour.
    QTest::newRow("cleared unacknowledged level 2 still competes")
        << (quiet + QStringList{"b=9", "b=0"}) << false << "0 条活动 · 1 条未确认 · 最高 2 级：Warm" << "#b96a00";
    // The same course with an acknowledgement in between: once cleared, the alarm counts nowhere
    // and the colour falls back to neutral.
    QTest::newRow("acknowledged and cleared is not a candidate")
        << (quiet + QStringList{"b=9", "ack", "b=0"}) << false << "0 条活动 · 0 条未确认" << "#273549";
    // "u" is left out of the steps, so "blind" stays unknown. It is of level 2, yet "low" of level
    // 1 is named: an unknown alarm does not compete for the highest level.
    QTest::newRow("unknown counts only in its suffix")
        << QStringList{"a=0", "b=0", "c=9"} << false << "1 条活动 · 1 条未确认 · 最高 1 级：Low · 1 条数据未知"
        << "#0078d4";
}

// Attaches before the steps are played, so the final text is the outcome of updates and not of a
// first fill.
void TstAlarmWidgets::bannerTextAndColour()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, noAlarms);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    Run run(noAlarms ? R"({"points":[{"name":"a"}]})" : nullptr);
    AlarmBannerWidget banner(hmitest::metaOf("AlarmBanner"));
    banner.attachRuntime(&run.context);
    for (const QString &step : std::as_const(steps)) {
        // A null id acknowledges all alarms at once. The other steps split at the equals sign:
        // "a=9" sets point "a" to 9.
        if (step == QLatin1String("ack"))
            run.data()->acknowledge(QString());
        else
            run.set(step.section(QLatin1Char('='), 0, 0), step.section(QLatin1Char('='), 1).toDouble());
    }
    QCOMPARE(banner.summaryLabel()->text(), text);
    QCOMPARE(banner.summaryLabel()->lightColor(), QColor(colour));
    // The neutral colour has a fixed light counterpart for the dark theme; a level's colour is
    // made 50 percent brighter instead.
    const QColor dark = colour == QLatin1String("#273549") ? QColor(QStringLiteral("#e8edf4"))
                                                            : QColor(colour).lighter(150);
    QCOMPARE(banner.summaryLabel()->darkColor(), dark);
}

// Two alarms share level 3, so the level alone cannot decide which one the banner names; the later
// raise does.
void TstAlarmWidgets::bannerNamesTheLatestOfTheHighestLevel()
{
    Run run(R"({"points":[{"name":"a"},{"name":"b"}],
        "alarms":[{"id":"first","text":"First","level":3,"condition":"T['a'] > 5"},
                  {"id":"second","text":"Second","level":3,"condition":"T['b'] > 5"}]})");
    AlarmBannerWidget banner(hmitest::metaOf("AlarmBanner"));
    banner.attachRuntime(&run.context);
    // Both raised in one pass share their time: the later in project order is named.
    run.data()->setPointValue(QStringLiteral("a"), 9, DataSource(), ProjectData::Valid, QDateTime::currentDateTimeUtc(), {});
    run.data()->setPointValue(QStringLiteral("b"), 9, DataSource(), ProjectData::Valid, QDateTime::currentDateTimeUtc(), {});
    // A single evaluation for both points, unlike two calls of set(), which would give the alarms
    // separate passes.
    run.data()->recalculate();
    QCOMPARE(banner.summaryLabel()->text(), QStringLiteral("2 条活动 · 2 条未确认 · 最高 3 级：Second"));
    // Raised again later, the first is named.
    run.set(QStringLiteral("a"), 0);
    // Cleared and now acknowledged, "first" is finished, so the next 9 raises it anew with a new
    // time.
    run.data()->acknowledge(QStringLiteral("first"));
    // Times are kept to the millisecond; the pause makes sure that the new raise is later than
    // that of "second".
    QTest::qWait(5);
    run.set(QStringLiteral("a"), 9);
    QCOMPARE(banner.summaryLabel()->text(), QStringLiteral("2 条活动 · 2 条未确认 · 最高 3 级：First"));
}

// The rows walk the highest level up, down to nothing and back again, since each such move is an
// occasion for a restyle.
void TstAlarmWidgets::aLevelChangeRestylesNoBanner_data()
{
    QTest::addColumn<QStringList>("steps"); // "point=value", or "ack"
    QTest::addColumn<QString>("colour");

    const QStringList quiet{"a=0", "b=0", "c=0", "u=0"};
    QTest::newRow("quiet, then level 3") << (quiet + QStringList{"a=9"}) << "#d13438";
    // Here the highest level climbs in three steps, 1, 2 and 3, and the colour has to change at
    // each.
    QTest::newRow("1, 2, then 3") << (quiet + QStringList{"c=9", "b=9", "a=9"}) << "#d13438";
    QTest::newRow("all acknowledged and cleared") << (quiet + QStringList{"b=9", "a=9", "ack", "a=0", "b=0"})
                                                        << "#273549";
    // "hot" is acknowledged and cleared before "low" is raised, so the level drops from 3 to none
    // and then rises to 1.
    QTest::newRow("back to level 1") << (quiet + QStringList{"a=9", "ack", "a=0", "c=9"}) << "#0078d4";
}

// A page holds hundreds of banners: a change of the highest level is painted, not a new style
// sheet each banner's label has to parse.
void TstAlarmWidgets::aLevelChangeRestylesNoBanner()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, colour);
    Run run;
    AlarmBannerWidget banner(hmitest::metaOf("AlarmBanner"));
    banner.resize(520, 40);
    banner.attachRuntime(&run.context);
    banner.show();
    // Showing a widget polishes and styles it. The counter is installed once the window is
    // exposed, so that these first events are not counted.
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    displaytest::EventCounter restyled(banner.summaryLabel(), {QEvent::StyleChange, QEvent::Polish});
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("ack"))
            run.data()->acknowledge(QString());
        else
            run.set(step.section(QLatin1Char('='), 0, 0), step.section(QLatin1Char('='), 1).toDouble());
        // Lets posted events arrive after each step; a restyle that was merely queued would
        // otherwise escape the count.
        QCoreApplication::processEvents();
    }
    QCOMPARE(restyled.count, 0);
    // The text shows in the level's colour: its strokes' cores are the colour itself.
    const QImage shown = banner.summaryLabel()->grab().toImage();
    // The text is compared with the light theme's colour.
    const QColor wanted(colour);
    bool found = false;
    for (int y = 0; y < shown.height() && !found; ++y) {
        for (int x = 0; x < shown.width() && !found; ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            // Sums the differences of the three channels, as smoothed edges mix text and
            // background. For #d13438, which is (209, 52, 56), a pixel of (205, 60, 60) differs by
            // 4 + 8 + 4 = 16 and is accepted; an edge pixel of (230, 150, 152) differs by 215 and
            // is not.
            found = qAbs(pixel.red() - wanted.red()) + qAbs(pixel.green() - wanted.green())
                        + qAbs(pixel.blue() - wanted.blue())
                    < 24;
        }
    }
    QVERIFY2(found, qPrintable(QStringLiteral("no pixel of %1 in the banner's text").arg(colour)));
}

// The buttons exist from construction on. Clicks before attachRuntime() must leave the alarm as it
// is, and the same clicks afterwards must take effect.
void TstAlarmWidgets::actionButtonsActOnlyWhenAttached()
{
    Run run;
    run.allQuiet();
    run.set(QStringLiteral("a"), 9);
    AlarmBannerWidget banner(hmitest::metaOf("AlarmBanner"));
    auto *acknowledgeAll = banner.findChild<QPushButton *>(QStringLiteral("alarmAcknowledgeAll"));
    auto *silence = banner.findChild<QPushButton *>(QStringLiteral("alarmSilence"));
    QVERIFY(acknowledgeAll && silence);
    acknowledgeAll->click();
    silence->click();
    QVERIFY(!run.data()->alarms().at(0).acknowledged);
    QVERIFY(!run.data()->alarms().at(0).silenced);
    banner.attachRuntime(&run.context);
    // Silencing is checked before acknowledging, so each flag can be traced to its own button.
    silence->click();
    QVERIFY(run.data()->alarms().at(0).silenced);
    acknowledgeAll->click();
    QVERIFY(run.data()->alarms().at(0).acknowledged);
    // Point "a" is still at 9: the acknowledged alarm remains active and named, and just the count
    // of unacknowledged ones drops to 0.
    QCOMPARE(banner.summaryLabel()->text(), QStringLiteral("1 条活动 · 0 条未确认 · 最高 3 级：Too hot"));
}

// The run has an active alarm all the while, so an empty table and a click without effect show
// that the list does not reach the data before it is attached.
void TstAlarmWidgets::listIsEmptyAndInertWhileDetached()
{
    Run run;
    run.allQuiet();
    run.set(QStringLiteral("a"), 9);
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.setProperties({});
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(table->rowCount(), 0);
    // Nothing can be selected in an empty table, so this button has to be disabled.
    QVERIFY(!list.findChild<QPushButton *>(QStringLiteral("alarmAcknowledgeSelected"))->isEnabled());
    list.findChild<QPushButton *>(QStringLiteral("alarmAcknowledgeAll"))->click();
    QVERIFY(!run.data()->alarms().at(0).acknowledged);
    // A detached list has no history to write: the export returns false and creates no file. The
    // check that follows counts on no file of that name being there beforehand.
    QVERIFY(!list.exportHistoryTo(false, QDir::temp().filePath(QStringLiteral("never-written.csv"))));
    QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("never-written.csv"))));
}

// The columns used throughout are 0 time, 1 level, 2 alarm id, 3 state or event, and 4 text. The
// test goes from four unknown alarms to the two that remain listed.
void TstAlarmWidgets::currentRowsFollowTheCandidateAndStateRules()
{
    Run run;
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.attachRuntime(&run.context);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    // Nothing known yet: every alarm reads "数据未知", timed by when it became unknown.
    QCOMPARE(column(table, 3), QStringList(4, QStringLiteral("数据未知")));
    // An alarm that was not raised has no raise time to show, so its unknownSince is used, in
    // local time with milliseconds.
    QCOMPARE(table->item(0, 0)->text(),
             run.data()->alarms().at(0).unknownSince.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));

    run.set(QStringLiteral("a"), 9);
    run.set(QStringLiteral("b"), 9);
    run.set(QStringLiteral("c"), 9);
    // A known 0 makes "blind" quiet, which takes it off the list without it ever having been
    // raised.
    run.set(QStringLiteral("u"), 0);
    run.data()->acknowledge(QStringLiteral("hot"));
    run.set(QStringLiteral("a"), 0); // raised, acknowledged, cleared: gone
    run.set(QStringLiteral("b"), 0); // cleared unacknowledged: stays
    // Silencing reaches both alarms that are still listed, also "warm", which is cleared but
    // unacknowledged; both states below end in the silenced mark.
    run.data()->silence();
    QCOMPARE(column(table, 2), (QStringList{"warm", "low"}));
    QCOMPARE(column(table, 3), (QStringList{"已恢复 · 未确认 · 已消音", "活动 · 未确认 · 已消音"}));
    QCOMPARE(column(table, 1), (QStringList{"2 级", "1 级"}));
    // The level cell uses the same colour for level 2 as the banner does.
    QCOMPARE(table->item(0, 1)->foreground().color(), QColor(QStringLiteral("#b96a00")));
    // The text cell repeats its text as tool tip, so that text cut off by the column can still be
    // read.
    QCOMPARE(table->item(0, 4)->toolTip(), QStringLiteral("Warm"));
}

// The selection belongs to an alarm and not to a row number. This matters because the button
// acknowledges what is selected: a selection left on its old row would acknowledge another alarm.
void TstAlarmWidgets::selectionFollowsTheRowKey()
{
    Run run;
    run.warmAndLow();
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.attachRuntime(&run.context);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    auto *acknowledge = list.findChild<QPushButton *>(QStringLiteral("alarmAcknowledgeSelected"));
    QCOMPARE(column(table, 2), (QStringList{"warm", "low"}));
    table->selectRow(1);
    QVERIFY(acknowledge->isEnabled());

    // A new alarm before it moves the row; the selection follows "low".
    run.set(QStringLiteral("a"), 9);
    QCOMPARE(column(table, 2), (QStringList{"hot", "warm", "low"}));
    // "low" moved from row 1 to row 2 when "hot" came in above it.
    QCOMPARE(table->currentRow(), 2);
    QVERIFY(table->item(2, 2)->isSelected());
    // Alarm 2 of the project is "low". Had the selection stayed at row 1, "warm" would have been
    // acknowledged, which the second check rules out.
    acknowledge->click();
    QVERIFY(run.data()->alarms().at(2).acknowledged);
    QVERIFY(!run.data()->alarms().at(1).acknowledged);
    QVERIFY(table->item(2, 2)->isSelected()); // still listed: active

    // Switching modes clears it; back in current mode nothing is selected.
    auto *mode = list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmMode"));
    // Index 1 of the mode box is the history, index 0 the current alarms.
    mode->setCurrentIndex(1);
    QVERIFY(table->selectedItems().isEmpty());
    QVERIFY(!acknowledge->isEnabled());
    mode->setCurrentIndex(0);
    QVERIFY(table->selectedItems().isEmpty());
}

// Four events are made in a known order and must be listed backwards. The list is attached in
// current mode and switched afterwards, so the switch itself has to fill the table and change the
// header.
void TstAlarmWidgets::historyListsNewestFirstColouredByLevel()
{
    Run run;
    run.allQuiet();
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.attachRuntime(&run.context);
    run.set(QStringLiteral("a"), 9);
    run.set(QStringLiteral("c"), 9);
    run.data()->acknowledge(QStringLiteral("hot"));
    run.set(QStringLiteral("a"), 0);
    auto *mode = list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmMode"));
    mode->setCurrentIndex(1);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("事件"));
    // The events in order were "hot" raised, "low" raised, "hot" acknowledged and "hot" cleared.
    // Read from the newest, that gives hot, hot, low, hot.
    QCOMPARE(column(table, 2), (QStringList{"hot", "hot", "low", "hot"}));
    QCOMPARE(column(table, 3), (QStringList{"恢复", "确认", "触发", "触发"}));
    // An entry has the colour of its alarm's level whatever the event: a recovery of "hot" is as
    // red as its raise.
    for (int r = 0; r < table->rowCount(); ++r)
        QCOMPARE(table->item(r, 1)->foreground().color(),
                 QColor(table->item(r, 2)->text() == QLatin1String("hot") ? "#d13438" : "#0078d4"));
    // The list is not shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() tells whether the button would show if the list did.
    QVERIFY(!list.findChild<QPushButton *>(QStringLiteral("alarmAcknowledgeAll"))->isVisibleTo(&list));
    QVERIFY(list.findChild<QPushButton *>(QStringLiteral("alarmExportAllHistory"))->isVisibleTo(&list));
    mode->setCurrentIndex(0);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("状态"));
    QVERIFY(!list.findChild<QPushButton *>(QStringLiteral("alarmExportFiltered"))->isVisibleTo(&list));
}

// Columns grow to fit their contents up to a limit, 280 for the id and 260 for the state, until
// the user sets a width. From then on the width stays, whether wider than the limit or narrower
// than the text.
void TstAlarmWidgets::nameAndStateColumnsAreCappedAndUserWidthsKept()
{
    // 120 letters need far more than 280 pixels, so the limit is what decides the width.
    const QString longId(120, QLatin1Char('n'));
    const QByteArray logic = QStringLiteral(R"({"points":[{"name":"a"}],
        "alarms":[{"id":"%1","text":"x","level":3,"condition":"T['a'] > 5"}]})").arg(longId).toUtf8();
    // The byte array is a named variable because constData() points into it while the constructor
    // parses.
    Run run(logic.constData());
    run.set(QStringLiteral("a"), 9);
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    // Taken before attaching, when the table is empty: filling it may widen the state column but
    // not shrink it.
    const int stateBefore = table->columnWidth(3);
    list.attachRuntime(&run.context);
    QCOMPARE(table->columnWidth(2), 280);
    QVERIFY(table->columnWidth(3) >= stateBefore && table->columnWidth(3) <= 260);

    // Wider already: not shrunk.
    table->setColumnWidth(2, 400); // counts as the user's
    // The alarm is cleared but unacknowledged, so its row stays and the change still goes through
    // a refresh.
    run.set(QStringLiteral("a"), 0);
    QCOMPARE(table->columnWidth(2), 400);
    // Narrower than the id needs. The next raise must not widen the column again.
    table->horizontalHeader()->resizeSection(2, 90);
    run.set(QStringLiteral("a"), 9);
    QCOMPARE(table->columnWidth(2), 90);
}

namespace {

// A run whose history comes from a file, as another program of the plant saved it.
struct HistoryRun
{
    // Declared before the context and so destroyed after it: the directory with the history file
    // stays for as long as the project data exists.
    QTemporaryDir dir;
    RuntimeContext context;

    // Writes the entries as a JSON file, loads a project with that path and waits for the history
    // to arrive. The logic has an alarm "a" only; entries may name other ids.
    explicit HistoryRun(const QJsonArray &entries)
    {
        const QString path = dir.filePath(QStringLiteral("history.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(entries).toJson());
        file.close();
        // Set up before load(), so that no signal sent from then on is missed.
        QSignalSpy ready(context.projectData(), &ProjectData::historyChanged);
        context.projectData()->load(jsonObject(R"({"points":[{"name":"a"}],
            "alarms":[{"id":"a","text":"A","level":1,"condition":"T['a'] > 5"}]})"), path);
        // Gives up after five seconds without reporting it. A test notices by the entries it then
        // lacks.
        ready.wait(5000);
    }
};

// Makes one history entry in the form of the file, with the plain event word and the id in
// capitals as text. An empty entryId leaves the key out, which gives an entry that has no id of
// its own.
QJsonObject entry(const QString &entryId, const QString &time, int level, const QString &id, const QString &event)
{
    QJsonObject o{{"time", time}, {"level", level}, {"id", id}, {"event", event}, {"text", id.toUpper()}};
    if (!entryId.isEmpty())
        o.insert("entryId", entryId);
    return o;
}

// Times are counted back from now, so that tests of relative windows hold on whatever day they
// run.
QString isoAgo(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs);
}

} // namespace

// The three entries are two hours old, without a readable time, and 25 hours old. The ids "b" and
// "c" are not alarms of the project, yet their entries are listed.
void TstAlarmWidgets::historyFromFileKeepsKeysAndBadTimes()
{
    HistoryRun run({entry("e1", isoAgo(7200), 1, "a", "raised"), entry(QString(), "garbage", 2, "b", "cleared"),
                    entry("e3", isoAgo(25 * 3600), 3, "c", "raised")});
    QCOMPARE(run.context.projectData()->history().size(), 3);
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    list.attachRuntime(&run.context);
    // The filters below then apply to history rows.
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmMode"))->setCurrentIndex(1);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(column(table, 2), (QStringList{"a", "c", "b"})); // newest first, no time last
    // A time that cannot be read is shown as a dash instead of the raw text, and the rest of the
    // row is filled as usual.
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("\u2014"));
    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("恢复"));

    // Without an entry id the row is keyed by its JSON text and stays selected.
    table->selectRow(2);
    list.refresh();
    QCOMPARE(table->currentRow(), 2);
    QVERIFY(table->item(2, 2)->isSelected());

    // A time window: no time never passes, old ones neither.
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"))->setCurrentIndex(2);
    QCOMPARE(column(table, 2), QStringList{"a"});
    // True applies the current criteria, false ignores them: the 24-hour window leaves the entry
    // of two hours, while all three remain available.
    QCOMPARE(list.historyEntries(true).size(), 1);
    QCOMPARE(list.historyEntries(false).size(), 3);
    // The window has to be lifted before the event is tested, because "b" has no readable time and
    // would not pass any window.
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"))->setCurrentIndex(0);
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterEvent"))->setCurrentIndex(2); // "cleared"
    QCOMPARE(column(table, 2), QStringList{"b"});
}

// Entry "a" is one second short of 24 hours old and so just inside the window. Everything up to
// the first comparison has to be done within that second.
void TstAlarmWidgets::relativeWindowMovesOnWithTheTimer()
{
    HistoryRun run({entry("e1", isoAgo(24 * 3600 - 1), 1, "a", "raised"), entry("e2", isoAgo(60), 1, "b", "raised")});
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    list.attachRuntime(&run.context);
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmMode"))->setCurrentIndex(1);
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"))->setCurrentIndex(2);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(column(table, 2), (QStringList{"b", "a"}));
    QVERIFY(list.refreshTimer()->isActive());
    // After 1.2 seconds "a" is past 24 hours, but the timer runs once a minute, so the row is
    // still listed.
    QTest::qWait(1200);
    QCOMPARE(column(table, 2), (QStringList{"b", "a"})); // nothing refreshes on its own before the minute
    // Sends the timer's own signal by name instead of waiting a minute. With a direct connection
    // the refresh is done when the call returns.
    QVERIFY(QMetaObject::invokeMethod(list.refreshTimer(), "timeout", Qt::DirectConnection));
    QCOMPARE(column(table, 2), QStringList{"b"});
}

// Every alarm change refreshes every list; a list whose rows stay as they are is not
// rebuilt: its model is not emptied and filled again (which repaints the whole table), and
// its selection stays.
void TstAlarmWidgets::refreshWithTheSameRowsLeavesTheTable_data()
{
    QTest::addColumn<int>("change"); // 0 the refresh timer, 1 an alarm the filter hides, 2 a listed alarm
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("the minute's refresh") << 0 << false;
    QTest::newRow("an alarm the list does not show") << 1 << false;
    QTest::newRow("an alarm the list shows") << 2 << true;
}

// Watches the table's model while one change is made, and compares whether anything was touched
// with what the row expects. The filter on level 2 leaves "warm" as the one row.
void TstAlarmWidgets::refreshWithTheSameRowsLeavesTheTable()
{
    QFETCH(int, change);
    QFETCH(bool, rebuilt);
    Run run;
    run.allQuiet();
    run.set(QStringLiteral("b"), 9);
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    list.attachRuntime(&run.context);
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterLevel"))->setCurrentIndex(2);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(column(table, 2), QStringList{"warm"});
    table->selectRow(0);

    // The rows look the same before and after a table is emptied and refilled, so the texts cannot
    // tell the two apart. The model's signals can.
    QSignalSpy removed(table->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    if (change == 0)
        QVERIFY(QMetaObject::invokeMethod(list.refreshTimer(), "timeout", Qt::DirectConnection));
    else if (change == 1)
        run.set(QStringLiteral("c"), 9); // "low" is of level 1
    else
        run.data()->acknowledge(QStringLiteral("warm"));
    // Any one of the three signals counts as rebuilt, even if a single cell was rewritten in
    // place.
    QCOMPARE(!removed.isEmpty() || !inserted.isEmpty() || !changed.isEmpty(), rebuilt);
    QCOMPARE(column(table, 2), QStringList{"warm"});
    // The selection must survive in every case, including the one where the row was written to.
    QVERIFY(table->item(0, 2)->isSelected());
}

// A change of the alarms rewrites the cells that differ in the rows the table has, adding or
// removing rows only at its end: emptying and filling the model lays out, measures and repaints
// the whole table again, in every list of a page. What it shows is what a list attached now
// shows.
void TstAlarmWidgets::aChangeRewritesOnlyWhatDiffers_data()
{
    QTest::addColumn<int>("change"); // 0 acknowledge "warm", 1 raise "hot" before, 2 "warm" cleared and acknowledged
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("cells"); // cells rewritten, -1 not counted
    // Just the state cell differs once "warm" is acknowledged.
    QTest::newRow("acknowledged in its row") << 0 << 0 << 0 << 1;
    // "hot" belongs in the first row, but the new row is added at the end and the contents move
    // down through rewritten cells. How many cells that takes depends on which texts differ, so it
    // is not counted.
    QTest::newRow("a new alarm before the others") << 1 << 0 << 1 << -1;
    // "warm" held the first row. "low" is written over it and the last row is removed.
    QTest::newRow("an alarm gone") << 2 << 1 << 0 << -1;
}

// Checks the result from two sides: how much of the model was touched, and whether the table still
// equals one that was filled from nothing.
void TstAlarmWidgets::aChangeRewritesOnlyWhatDiffers()
{
    QFETCH(int, change);
    QFETCH(int, removed);
    QFETCH(int, inserted);
    QFETCH(int, cells);
    Run run;
    run.warmAndLow();
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.attachRuntime(&run.context);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(column(table, 2), (QStringList{"warm", "low"}));
    table->selectRow(1); // "low"
    // Kept to compare the pointer later. A row that was built again could show the same text with
    // a different item.
    const QTableWidgetItem *lowText = table->item(1, 4);

    QSignalSpy removals(table->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(table->model(), &QAbstractItemModel::dataChanged);
    if (change == 0) {
        run.data()->acknowledge(QStringLiteral("warm"));
    } else if (change == 1) {
        run.set(QStringLiteral("a"), 9);
    } else {
        // Clearing alone leaves "warm" listed as unacknowledged. The acknowledgement then removes
        // it, so one row goes over both steps.
        run.set(QStringLiteral("b"), 0);
        run.data()->acknowledge(QStringLiteral("warm"));
    }
    int rows = 0;
    // Arguments 1 and 2 are the first and last row of the range, both included: 0 to 2 stands for
    // 3 rows. Adding up the ranges gives the same total however the rows are split among signals.
    for (const QList<QVariant> &signal : std::as_const(removals))
        rows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
    QCOMPARE(rows, removed);
    rows = 0;
    for (const QList<QVariant> &signal : std::as_const(insertions))
        rows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
    QCOMPARE(rows, inserted);
    if (cells >= 0) {
        // A set, because one cell can be reported several times, for instance once for its text
        // and once for its tool tip, and a signal can cover a whole block of cells.
        QSet<QPair<int, int>> written;
        for (const QList<QVariant> &signal : std::as_const(changes)) {
            const QModelIndex from = signal.at(0).toModelIndex();
            const QModelIndex to = signal.at(1).toModelIndex();
            for (int row = from.row(); row <= to.row(); ++row)
                for (int col = from.column(); col <= to.column(); ++col)
                    written.insert({row, col});
        }
        QCOMPARE(written.size(), cells);
        QCOMPARE(table->item(1, 4), lowText); // the row that did not change keeps its items
    }

    // The reference is a new list on the same data. Texts, tool tips, level colour and the data
    // stored with the id cell are compared, since a cell rewritten in place could keep any of
    // these from the alarm that stood there before.
    AlarmListWidget fresh(hmitest::metaOf("AlarmList"));
    fresh.attachRuntime(&run.context);
    auto *shown = fresh.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(table->rowCount(), shown->rowCount());
    for (int row = 0; row < shown->rowCount(); ++row) {
        for (int col = 0; col < shown->columnCount(); ++col) {
            QCOMPARE(table->item(row, col)->text(), shown->item(row, col)->text());
            QCOMPARE(table->item(row, col)->toolTip(), shown->item(row, col)->toolTip());
        }
        QCOMPARE(table->item(row, 1)->foreground(), shown->item(row, 1)->foreground());
        QCOMPARE(table->item(row, 2)->data(Qt::UserRole + 1), shown->item(row, 2)->data(Qt::UserRole + 1));
    }
    // The selection follows "low" wherever it now stands.
    const int low = column(table, 2).indexOf(QStringLiteral("low"));
    QVERIFY(low >= 0);
    QCOMPARE(table->currentRow(), low);
    QVERIFY(table->item(low, 2)->isSelected());
}

// A page of hundreds of lists: a change of the alarms is shown at once by the lists in view,
// and reaches those scrolled out of view over the next turns, or at their first paint when
// they are scrolled back before that.
void TstAlarmWidgets::listsOutOfViewTakeAChangeOverTurns()
{
    Run run;
    run.allQuiet();
    QScrollArea area;
    // The area is 220 high and the lists start 300 apart, so at the top the first list is in view
    // and the next one, at 300, is not.
    area.resize(360, 220);
    auto *page = new QWidget;
    page->resize(340, 10 * 300);
    QList<AlarmListWidget *> lists;
    for (int i = 0; i < 10; ++i) {
        auto *list = new AlarmListWidget(hmitest::metaOf("AlarmList"), page);
        list->setGeometry(0, i * 300, 320, 180);
        list->setProperties({});
        list->attachRuntime(&run.context);
        lists.append(list);
    }
    // The area takes over the page and with it the lists. As it is declared after the run, they
    // are all destroyed while the data still exists.
    area.setWidget(page);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const auto names = [](AlarmListWidget *list) {
        return column(list->findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable")), 2);
    };
    // Turns the event loop until no list has a refresh due, at most 200 times, so that a list
    // which is never served ends in a failed comparison and not in an endless loop.
    const auto settle = [&lists] {
        for (int i = 0; i < 200 && std::any_of(lists.cbegin(), lists.cend(), [](auto *l) { return l->refreshDue(); }); ++i)
            QCoreApplication::processEvents();
    };
    // Attaching may leave refreshes due. They are worked off here so that the ones seen below come
    // from the next change.
    settle();
    QVERIFY(names(lists.first()).isEmpty());

    run.set(QStringLiteral("a"), 9);
    const QStringList raised{QStringLiteral("hot")};
    // No events are processed since the change, so the list in view must have been refreshed
    // within set() itself.
    QCOMPARE(names(lists.first()), raised);
    for (int i = 1; i < lists.size(); ++i) {
        // The others know that they are behind and still show their old, empty table.
        QVERIFY2(lists.at(i)->refreshDue(), qPrintable(QString::number(i)));
        QVERIFY(names(lists.at(i)).isEmpty());
    }
    settle();
    for (AlarmListWidget *list : std::as_const(lists))
        QCOMPARE(names(list), raised);

    // Scrolled back before its turn: the list's first paint shows the change.
    run.set(QStringLiteral("b"), 9);
    const QStringList both{QStringLiteral("hot"), QStringLiteral("warm")};
    QVERIFY(lists.at(7)->refreshDue());
    area.ensureWidgetVisible(lists.at(7));
    // repaint() paints at once, without a turn of the event loop, so the refresh has to come from
    // the paint.
    lists.at(7)->repaint();
    QCOMPARE(names(lists.at(7)), both);
    // List 9 is still out of view and still waiting: painting one list must not serve the others.
    QVERIFY(lists.at(9)->refreshDue());
    settle();
    for (AlarmListWidget *list : std::as_const(lists))
        QCOMPARE(names(list), both);
}

// The toggle shows how many criteria are active, counting those that apply in the current mode.
// All four alarms are unknown here, so four rows are listed when nothing is filtered.
void TstAlarmWidgets::filterSummaryCountsActiveCriteria()
{
    Run run;
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    list.attachRuntime(&run.context);
    auto *toggle = list.findChild<QPushButton *>(QStringLiteral("alarmFilterToggle"));
    auto *keyword = list.findChild<SableQt::SearchLineEdit *>(QStringLiteral("alarmFilterKeyword"));
    auto *level = list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterLevel"));
    auto *state = list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterState"));
    auto *event = list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterEvent"));
    auto *range = list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"));
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    QCOMPARE(toggle->text(), QStringLiteral("筛选"));
    // A keyword of spaces alone is no criterion: it neither counts nor filters.
    keyword->setText(QStringLiteral("   "));
    QCOMPARE(toggle->text(), QStringLiteral("筛选"));
    QCOMPARE(table->rowCount(), 4); // spaces match everything
    // Capitals find the lower-case id, so the search ignores case.
    keyword->setText(QStringLiteral("WARM"));
    QCOMPARE(column(table, 2), QStringList{"warm"});
    keyword->clear();
    level->setCurrentIndex(2);
    // Index 1 is the last hour. It counts as a criterion but hides nothing, since the alarms
    // became unknown a moment ago.
    range->setCurrentIndex(1);
    QCOMPARE(toggle->text(), QStringLiteral("筛选 · 2 项"));
    // These are the two alarms of level 2.
    QCOMPARE(column(table, 2), (QStringList{"warm", "blind"}));
    state->setCurrentIndex(4);
    QCOMPARE(toggle->text(), QStringLiteral("筛选 · 3 项"));
    // History mode: the state criterion is hidden and not counted, the event one is.
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmMode"))->setCurrentIndex(1);
    QVERIFY(state->isHidden());
    QCOMPARE(toggle->text(), QStringLiteral("筛选 · 2 项"));
    // Level, time range and event now make three; the state chosen before is still set but left
    // out of the count.
    event->setCurrentIndex(1);
    QCOMPARE(toggle->text(), QStringLiteral("筛选 · 3 项"));
}

// The reset has to clear keyword, level and time range together. The test starts once from an
// empty table and once from a partly filled one.
void TstAlarmWidgets::resetClearsCriteriaAndRefreshesOnce()
{
    Run run;
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    list.attachRuntime(&run.context);
    auto *toggle = list.findChild<QPushButton *>(QStringLiteral("alarmFilterToggle"));
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterLevel"))->setCurrentIndex(2);
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"))->setCurrentIndex(1);
    list.findChild<SableQt::SearchLineEdit *>(QStringLiteral("alarmFilterKeyword"))->setText(QStringLiteral("x"));
    QCOMPARE(toggle->text(), QStringLiteral("筛选 · 3 项"));
    // The keyword "x" occurs in none of the alarms.
    QCOMPARE(table->rowCount(), 0);
    // One refresh: the model is reset to no rows once, then filled once.
    QSignalSpy resets(table->model(), &QAbstractItemModel::rowsRemoved);
    list.findChild<QPushButton *>(QStringLiteral("alarmFilterReset"))->click();
    QCOMPARE(toggle->text(), QStringLiteral("筛选"));
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(resets.count(), 0); // the table was empty: nothing to remove more than once
    // A reset that brings rows back (a refresh that finds the rows shown already leaves the
    // table alone, so only a change shows how often it was filled).
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterLevel"))->setCurrentIndex(2);
    // "warm" and "blind" are the alarms of level 2.
    QCOMPARE(table->rowCount(), 2);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    // Four rows replace two. Each added row sends its own signal, so exactly two show that the
    // table was extended once and not filled again from the start.
    list.findChild<QPushButton *>(QStringLiteral("alarmFilterReset"))->click();
    QCOMPARE(table->rowCount(), 4);
    // The two rows it showed are rewritten where they stand; the two new ones added once.
    QCOMPARE(inserted.count(), 2);
}

// The index is the entry of the time range box. A window that ends now moves with the clock and
// needs the timer; an open range and one with fixed ends do not.
void TstAlarmWidgets::refreshTimerRunsOnlyForRelativeWindows_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("running");
    QTest::newRow("any time") << 0 << false;
    QTest::newRow("last hour") << 1 << true;
    QTest::newRow("last 24 hours") << 2 << true;
    QTest::newRow("last 7 days") << 3 << true;
    QTest::newRow("custom") << 4 << false;
}

void TstAlarmWidgets::refreshTimerRunsOnlyForRelativeWindows()
{
    QFETCH(int, range);
    QFETCH(bool, running);
    Run run;
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    auto *combo = list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"));
    // Chosen while detached: the timer must wait for attachRuntime() and then start by the range
    // that is already set.
    combo->setCurrentIndex(range);
    QVERIFY(!list.refreshTimer()->isActive()); // never while detached
    list.attachRuntime(&run.context);
    QCOMPARE(list.refreshTimer()->isActive(), running);
    // Once a minute, in milliseconds, set even for the ranges where the timer stands still.
    QCOMPARE(list.refreshTimer()->interval(), 60000);
    list.detachRuntime();
    QVERIFY(!list.refreshTimer()->isActive());
}

// Both ends are set to the second in which the alarm was raised. If the end meant the first
// instant of that second, a raise at 10:00:05.250 would lie after an end of 10:00:05 and be
// missed.
void TstAlarmWidgets::customRangeIncludesItsEndSecond()
{
    Run run;
    run.allQuiet();
    run.set(QStringLiteral("a"), 9);
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    list.attachRuntime(&run.context);
    auto *table = list.findChild<SableQt::TableWidget *>(QStringLiteral("alarmTable"));
    auto *from = list.findChild<DateTimeInput *>(QStringLiteral("alarmFilterFrom"));
    auto *to = list.findChild<DateTimeInput *>(QStringLiteral("alarmFilterTo"));
    auto *problem = list.findChild<SableQt::BodyLabel *>(QStringLiteral("alarmFilterTimeProblem"));
    const QDateTime raised = run.data()->alarms().at(0).raisedAt.toLocalTime();
    from->setDateTime(raised);
    to->setDateTime(raised);
    // The custom range is chosen after both ends are filled in, so it takes effect with the
    // intended values.
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"))->setCurrentIndex(4);
    QCOMPARE(column(table, 2), QStringList{"hot"});
    QVERIFY(!problem->isVisibleTo(&list));

    // The start after the end: the reason is shown and nothing passes.
    from->setDateTime(raised.addSecs(1));
    QCOMPARE(table->rowCount(), 0);
    // The panel has not been opened and hides its children from the list's point of view. The
    // label is therefore judged against its direct parent.
    QVERIFY(problem->isVisibleTo(problem->parentWidget()));
    QCOMPARE(problem->text(), QStringLiteral("起始时间不能晚于结束时间"));
    // The end is moved first and the range is still reversed; with the start at -10 seconds it
    // becomes valid, ending five seconds before the raise.
    to->setDateTime(raised.addSecs(-5));
    from->setDateTime(raised.addSecs(-10));
    QCOMPARE(table->rowCount(), 0); // before the raise
}

// One panel is used in two places: inside the list if the height allows, otherwise in a dialog.
// Whichever way the dialog closes, the panel has to return to the list, because a child left in
// the dialog would be deleted with it.
void TstAlarmWidgets::filterPanelInlineOrInDialogByHeight()
{
    Run run;
    QWidget window;
    window.resize(900, 700);
    // Owned by the window but deleted by hand at the end of the test; a deleted child leaves its
    // parent, so the window does not delete it again.
    auto *list = new AlarmListWidget(hmitest::metaOf("AlarmList"), &window);
    list->setGeometry(0, 0, 800, 600);
    window.show();
    list->show();
    list->attachRuntime(&run.context);
    auto *toggle = list->findChild<QPushButton *>(QStringLiteral("alarmFilterToggle"));
    QVERIFY(!list->findChild<QWidget *>(QStringLiteral("alarmFilterPanel"))); // built when first needed
    auto *panel = list->filterPanel();
    QCOMPARE(panel->objectName(), QStringLiteral("alarmFilterPanel"));
    QVERIFY(!panel->isVisible());
    QVERIFY(list->filterPanelFits());
    toggle->setChecked(true);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->parentWidget(), list);
    QVERIFY(!list->filterDialog());

    // Shrinking hides the inline panel and does not open the dialog.
    list->resize(800, 90);
    // The panel no longer fits at a height of 90. The toggle is unchecked with it, so its state
    // stays true to what is shown.
    QVERIFY(!toggle->isChecked());
    QVERIFY(!panel->isVisible());
    QVERIFY(!list->filterDialog());

    // The same click as before now leads to the dialog, as the list is too low for the panel.
    toggle->setChecked(true);
    // The guarded pointer turns null when the dialog is deleted, which the checks below rely on.
    QPointer<SableQt::Dialog> dialog = list->filterDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), QStringLiteral("alarmFilterDialog"));
    QVERIFY(dialog->isAncestorOf(panel));
    dialog->yesButton()->click();
    // The dialog goes away through the event loop, so the check is repeated until it has.
    QTRY_VERIFY(!dialog);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(panel->parentWidget(), list);
    QVERIFY(!panel->isVisible());

    // After its stay in the dialog the panel must still work inside the list.
    list->resize(800, 600);
    toggle->setChecked(true);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->parentWidget(), list);

    // Detaching closes an open dialog and unchecks.
    toggle->setChecked(false);
    list->resize(800, 90);
    toggle->setChecked(true);
    dialog = list->filterDialog();
    QVERIFY(dialog);
    // Without data there is nothing to filter, so detaching ends the dialog as its button would.
    list->detachRuntime();
    QTRY_VERIFY(!dialog);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(panel->parentWidget(), list);

    // Destroying the list with its dialog open takes the dialog too.
    list->attachRuntime(&run.context);
    // The list is still 90 high, so this opens the dialog again.
    toggle->setChecked(true);
    dialog = list->filterDialog();
    QVERIFY(dialog);
    delete list;
    // Checked without turning the event loop: the dialog must be gone when the list's destructor
    // has finished.
    QVERIFY(!dialog);
}

// The bytes are checked directly and then parsed by Python's csv module, an independent reader, so
// that writer and test cannot agree on the same mistake in quoting.
void TstAlarmWidgets::exportBytesReadBackByPython()
{
    // The entries cover a time with an offset, quotes and a comma, a line break inside a text, an
    // unreadable time, a missing level and a null text.
    const QJsonArray entries{
        QJsonObject{{"time", "2026-03-01T10:00:00.250+02:00"}, {"level", 3}, {"id", "hot"}, {"event", "raised"},
                    {"text", "Say \"stop\", now"}, {"entryId", "e1"}},
        QJsonObject{{"time", "not a time"}, {"level", 2}, {"id", "warm"}, {"event", "cleared"},
                    {"text", "line one\nline two"}},
        QJsonObject{{"time", "2026-03-01T08:00:01.000Z"}, {"id", "x"}, {"event", "silenced"}, {"text", QJsonValue()}},
    };
    const QByteArray bytes = alarmHistoryCsv(entries);
    // The output starts with the UTF-8 byte order mark. The escape ends at the "t" of time, as
    // that is no hex digit; a header starting with a letter from a to f would be swallowed by it.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFtime,level,id,event,text\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    // 10:00:00.250 at +02:00 is written as 08:00:00.250 UTC. Values are quoted, the number too,
    // and a quote inside a text is doubled.
    QVERIFY(bytes.contains("\"2026-03-01T08:00:00.250Z\",\"3\",\"hot\",\"raised\",\"Say \"\"stop\"\", now\"\r\n"));
    // An empty history still gives the header line.
    QCOMPARE(alarmHistoryCsv({}), QByteArray("\xEF\xBB\xBFtime,level,id,event,text\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QProcess python;
    // Needs an interpreter at this path; without it the wait below fails. utf-8-sig drops the byte
    // order mark, and newline='' leaves line breaks to the csv reader, so the one inside a text
    // survives.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n"),
                  path});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // CSV has no types, so the level comes back as the text "3". The unreadable time is passed on
    // as it was, while the missing level and the null text become empty fields.
    const QJsonArray expected{
        QJsonArray{"time", "level", "id", "event", "text"},
        QJsonArray{"2026-03-01T08:00:00.250Z", "3", "hot", "raised", "Say \"stop\", now"},
        QJsonArray{"not a time", "2", "warm", "cleared", "line one\nline two"},
        QJsonArray{"2026-03-01T08:00:01.000Z", "", "x", "silenced", ""},
    };
    QCOMPARE(rows, expected);
}

// The list stays in current mode: the export takes its rows from the history whatever the table
// shows, and the level filter applies to them as well.
void TstAlarmWidgets::exportWritesFilteredOrAllAndReportsFailure()
{
    Run run;
    run.allQuiet();
    run.set(QStringLiteral("a"), 9);
    run.set(QStringLiteral("c"), 9);
    AlarmListWidget list(hmitest::metaOf("AlarmList"));
    list.filterPanel(); // built when first asked for
    list.attachRuntime(&run.context);
    QSignalSpy notes(&run.context, &RuntimeContext::notificationRequested);
    // Index 1 is level 1, which leaves "low".
    list.findChild<SableQt::ComboBox *>(QStringLiteral("alarmFilterLevel"))->setCurrentIndex(1);

    QTemporaryDir dir;
    const QString all = dir.filePath(QStringLiteral("all.csv"));
    const QString filtered = dir.filePath(QStringLiteral("filtered.csv"));
    QVERIFY(list.exportHistoryTo(false, all));
    QVERIFY(list.exportHistoryTo(true, filtered));
    // A successful export is silent; the notification is kept for failures.
    QCOMPARE(notes.count(), 0);
    QFile allFile(all);
    QVERIFY(allFile.open(QIODevice::ReadOnly));
    // The header and the two raises, each ended by CR LF. The filtered file has the header and one
    // raise, so 2.
    QCOMPARE(allFile.readAll().count("\r\n"), 3);
    QFile filteredFile(filtered);
    QVERIFY(filteredFile.open(QIODevice::ReadOnly));
    const QByteArray filteredBytes = filteredFile.readAll();
    QCOMPARE(filteredBytes.count("\r\n"), 2);
    QVERIFY(filteredBytes.contains("\"low\""));

    // A target that cannot be written: what is there stays, the reason is shown.
    const QString blocked = dir.filePath(QStringLiteral("blocked.csv"));
    // A directory under the target's name cannot be replaced by a file, which makes the write fail
    // on purpose; the file inside lets the test see that the contents are untouched.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("blocked.csv")));
    QFile inside(blocked + QStringLiteral("/keep.txt"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("old");
    inside.close();
    QVERIFY(!list.exportHistoryTo(false, blocked));
    QCOMPARE(notes.count(), 1);
    QCOMPARE(notes.at(0).at(0).toString(), QStringLiteral("导出报警历史"));
    // The reason is checked only for being there, as its wording is not fixed by the test.
    QVERIFY(!notes.at(0).at(1).toString().isEmpty());
    QCOMPARE(notes.at(0).at(2).toString(), QStringLiteral("错误"));
    QCOMPARE(notes.at(0).at(3).toInt(), 2000);
    QVERIFY(QFileInfo(blocked).isDir());
    QVERIFY(inside.open(QIODevice::ReadOnly));
    QCOMPARE(inside.readAll(), QByteArray("old"));
    // These are all.csv and filtered.csv. blocked.csv is a directory and not counted, so a third
    // file would be a leftover of the failed export.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstAlarmWidgets)
#include "tst_alarmwidgets.moc"
