// The realtime chart on a running page: values from every kind of source reach the curves'
// histories through each curve's own arbitration; the legend, pause, cursor, saving and
// compare curves work on what was recorded.

#include "runtime/hmi/charts/realtimechartwidget.h"

#include "comm/modbus/modbusreadplan.h"
#include "comm/s7/s7records.h"
#include "core/can/canframe.h"
#include "core/common/message.h"
#include "core/project/project.h"
#include "runtime/charts/charthistory.h"
#include "runtime/commhub.h"
#include "runtime/hmi/charts/chartheader.h"
#include "runtime/hmi/charts/chartplot.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/projectdata.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

#include "kit/kittest.h"
#include "runtime/hmi/hmitestkit.h"
#include "runtime/hubtestkit.h"
#include "tests/common/longtaskwatch.h"

using namespace vtl;
using hmitest::fixtureObject;
using hmitest::kCards;
using hmitest::messageOf;
using hmitest::sourceOf;

namespace {

// Curve properties from a list of binding objects: {"name": ..., binding keys ...}.
QJsonObject chartProperties(const QList<QByteArray> &curves, int displayPoints = 200)
{
    // The count comes from the list, so a test can't declare more curves than it binds. Each
    // binding key is flattened with its curve's index: "parseMode" of the second object becomes
    // "_curve_1_parseMode".
    QJsonObject props;
    props.insert(QStringLiteral("curveCount"), int(curves.size()));
    props.insert(QStringLiteral("displayPoints"), displayPoints);
    for (int i = 0; i < curves.size(); ++i) {
        const QJsonObject curve = fixtureObject(curves[i]);
        for (auto it = curve.begin(); it != curve.end(); ++it)
            props.insert(QStringLiteral("_curve_%1_%2").arg(i).arg(it.key()), it.value());
    }
    return props;
}

// One running page holding one chart, without real connections: tests emit the hub's signals
// themselves and read the chart's state back. The chart registers with the context and keeps
// working with it, so it must be destroyed while the context still exists; the destructor drops it
// before the members go.
struct ChartPage
{
    QTemporaryDir dir;
    RuntimeContext context;
    std::unique_ptr<RealtimeChartWidget> chart;

    explicit ChartPage(const QList<QByteArray> &curves, int displayPoints = 200, const QByteArray &points = "[]")
    {
        Project project;
        // A saved project, so the chart's UI state has a key.
        project.filePath = dir.filePath(QStringLiteral("page.vtl"));
        // Opening for writing and closing at once leaves an empty file, so the project's path
        // names something that exists on disk. The project's content is set in memory below.
        QFile file(project.filePath);
        file.open(QIODevice::WriteOnly);
        file.close();
        project.widgets = QJsonDocument::fromJson(kCards).array();
        // The points text is spliced into the JSON as it is, so it must be a complete array; the
        // default "[]" gives a project without data points.
        project.logic = fixtureObject("{\"points\":" + points + "}");
        context.loadProject(project);
        HmiWidget *made = createWidget(QStringLiteral("RealtimeChart"), chartProperties(curves, displayPoints),
                                       nullptr, QString());
        // The factory returns the base type. The cast gives null if another kind of widget was
        // made, and the assertion catches that before the chart is used.
        chart.reset(dynamic_cast<RealtimeChartWidget *>(made));
        Q_ASSERT(chart);
        chart->resize(600, 360);
        context.addWidget(QStringLiteral("chart1"), chart.get());
        // The chart attaches after the project is loaded, since its curves resolve their source
        // cards and data points against it. The page is made active last; while it is inactive
        // nothing is recorded, as canFramesTakenOnlyWhenReceived checks.
        chart->attachRuntime(&context);
        context.setActive(true);
    }
    ~ChartPage() { chart.reset(); }

    CommHub *hub() const { return context.commHub(); }
    // Emits the hub's signal directly, standing in for a decoded message from a connection. Tests
    // check the histories right after this call without running the event loop, so they depend on
    // the value being delivered within the emit.
    void message(const Message &m, const DataSource &source) { Q_EMIT hub()->messageReceived(m, source); }
    qint64 count(int i) const { return chart->history(i)->count(); }
    // The limit of 10000 is far above what the tests reading values this way record, so the list
    // is the whole history and can be compared with a complete expected list.
    QList<double> values(int i) const { return chart->history(i)->recent(10000); }
    QString legend(int i)
    {
        // Legend texts are brought up to date by a refresh, which otherwise runs later from a
        // timer; without this call a test would read the text from before its last value. An index
        // out of range gives an empty string, since value(i) falls back to a default entry.
        chart->refresh();
        return chart->header()->entries().value(i).value;
    }
};

} // namespace

// Private slots are run as tests. A slot whose name ends in _data fills the table for the test of
// the same name, which then runs once per row and picks its columns with QFETCH.
class TestRealtimeChart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // The chart keeps view choices through QSettings, so the store is moved to a temporary
        // folder before anything reads it. The default format must be set as well: a QSettings
        // made without arguments uses it, and the path set here applies to the INI format alone.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("vtl-test-realtimechart"));
    }
    // Runs before every test function and every data row, so display points or hidden curves
    // stored by one can't change the starting view of the next.
    void init() { QSettings().clear(); }

    // The display points and hidden curves come back at the next attach, with empty histories.
    void viewChoicesOutliveAttach()
    {
        ChartPage page({R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})",
                        R"({"parseMode":"键值匹配","key":"w","sourceCardId":"tcp"})"});
        // One recorded value makes the later count of 0 meaningful: it shows that detaching
        // emptied the history.
        page.message(messageOf({{"v", 1}}), sourceOf("tcp"));
        auto *edit = page.chart->findChild<QLineEdit *>(QStringLiteral("chartDisplayPoints"));
        edit->setText(QStringLiteral("50"));
        // Setting the text from code doesn't emit editingFinished, so the test emits it to have
        // the field's value applied.
        Q_EMIT edit->editingFinished();
        page.chart->header()->entryClicked(1);
        QVERIFY(!page.chart->plot()->isSeriesVisible(1));

        page.chart->detachRuntime();
        QCOMPARE(page.count(0), 0);
        // The reset to 200 points with both curves visible proves that the widget itself has
        // forgotten the choices. The 50 points and the hidden curve seen after the next attach can
        // then come only from the stored settings.
        page.chart->setProperties(page.chart->properties()); // a property change resets the view
        QCOMPARE(page.chart->displayPoints(), 200);
        QVERIFY(page.chart->plot()->isSeriesVisible(1));
        page.chart->attachRuntime(&page.context);
        QCOMPARE(page.chart->displayPoints(), 50);
        QVERIFY(page.chart->plot()->isSeriesVisible(0));
        QVERIFY(!page.chart->plot()->isSeriesVisible(1));
        QCOMPARE(page.legend(1), QStringLiteral("--"));
        QVERIFY(!page.chart->header()->entries().value(1).visible);
    }

    // One curve per kind of source; each takes its own values and nothing of the others.
    void everySourceRecords()
    {
        // Curves 0 to 5 are, in order, a project data point, a message key, a HEX frame, a CAN
        // signal, a Modbus register and an S7 address. Curves 1 and 2 share the card "tcp", so
        // they also show that decoded messages and raw bytes of one card are kept apart.
        ChartPage page({R"({"name":"point","parseMode":"工程数据点","key":"t"})",
                        R"({"name":"keyed","parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})",
                        R"({"name":"hex","parseMode":"HEX字节提取","frameHeader":"AA","frameTail":"55","dataType":"uint8","sourceCardId":"tcp"})",
                        R"({"name":"can","parseMode":"CAN信号","canId":"123","canStartBit":0,"canBitLength":8,"sourceCardId":"can"})",
                        R"({"name":"modbus","parseMode":"Modbus","mbArea":"保持寄存器","regIndex":9,"mbSlaveFilter":0,"sourceCardId":"mb"})",
                        R"({"name":"s7","parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT"}})"},
                       200, R"([{"name":"t","binding":{"parseMode":"键值匹配","key":"t","sourceCardId":"tcp"}}])");
        QVERIFY(page.chart->hasCanSignalCurves());
        // The chart's own reads are registered with the engine.
        QCOMPARE(page.context.extraModbusReads().size(), 1);
        // Register index 9 of the Modbus curve turns up as the read's address unchanged, with no
        // offset for numbering from one.
        QCOMPARE(page.context.extraModbusReads().first().address, 9);
        QCOMPARE(page.context.extraS7Reads().size(), 1);

        page.message(messageOf({{"t", 21}, {"v", 5}}), sourceOf("tcp"));
        // The value t is delivered both as a message and as a unit, yet the check below expects a
        // single 21 in curve 0: the point must not be recorded twice.
        Q_EMIT page.context.commHub()->unitReceived(QByteArray(), messageOf({{"t", 21}}), sourceOf("tcp"));
        // Between the header AA and the tail 55 lies the one data byte 2A, which as uint8 is 42.
        Q_EMIT page.hub()->rawReceived(QByteArray::fromHex("AA2A55"), sourceOf("tcp"));
        CanFrame frame;
        // The curve's canId "123" is hexadecimal and so matches 0x123. Eight bits from bit 0 of
        // the byte 0x11 give 17.
        frame.id = 0x123;
        frame.data = QByteArray::fromHex("11");
        DataSource can = sourceOf("can");
        can.fromCan = true;
        Q_EMIT page.hub()->canFrames(nullptr, {frame}, false, can);
        DataSource master = sourceOf("mb", 9);
        master.fromModbusMaster = true;
        // Function code 3 reads holding registers, which is the curve's area, and the key hr9
        // carries its register index 9. The slave number 0 equals the curve's filter.
        page.message(messageOf({{"slave", 0}, {"fc", 3}, {"hr9", 77}}), master);
        S7::Sample sample;
        sample.cardId = QStringLiteral("plc");
        sample.address = QStringLiteral("MW0");
        sample.dataType = QStringLiteral("INT");
        sample.value = 300;
        sample.quality = QStringLiteral("good");
        Q_EMIT page.context.s7Sample(sample);

        // Each history must equal a list of exactly one value, so this catches a curve that took
        // another source's value as well as one that missed its own.
        QCOMPARE(page.values(0), QList<double>{21});
        QCOMPARE(page.values(1), QList<double>{5});
        QCOMPARE(page.values(2), QList<double>{42});
        QCOMPARE(page.values(3), QList<double>{17});
        QCOMPARE(page.values(4), QList<double>{77});
        QCOMPARE(page.values(5), QList<double>{300});
        QCOMPARE(page.legend(5), QStringLiteral("300"));

        // An S7 sample for another address changes nothing; a bad one makes the curve stale.
        sample.address = QStringLiteral("MW2");
        Q_EMIT page.context.s7Sample(sample);
        // The count stays at 1 although the card and data type still match, so the address alone
        // is enough to reject a sample.
        QCOMPARE(page.count(5), 1);
        sample.address = QStringLiteral("MW0");
        sample.quality = QStringLiteral("bad");
        // The bad sample carries no value at all. The legend has to switch from 300 to the stale
        // text because of the quality, not because of a new number.
        sample.value = QVariant();
        Q_EMIT page.context.s7Sample(sample);
        QCOMPARE(page.legend(5), QStringLiteral("旧值"));

        // A failed Modbus block read over the curve's connection makes it stale as well.
        hubtest::FakeLink link;
        page.hub()->addLink(&link, QStringLiteral("mb"));
        DataSource linked = link.sourceFor();
        linked.fromModbusMaster = true;
        // The curve took its first value from this connection. It has to be released before the
        // link delivers 78; otherwise the curve would see two live sources and flag them as
        // ambiguous, as in twoSourcesRecordNothing.
        Q_EMIT page.hub()->streamClosed(master, nullptr); // the first connection is gone
        page.message(messageOf({{"slave", 0}, {"fc", 3}, {"hr9", 78}}), linked);
        QCOMPARE(page.legend(4), QStringLiteral("78"));
        // The failure is reported for the link that delivered 78, the connection the curve now
        // follows. The legend then gives up the number for the stale text.
        Q_EMIT page.context.modbusReadUnavailable(link, QString(), ModbusReadBlock{1, 3, 0, 10, 0}, 1);
        QCOMPARE(page.legend(4), QStringLiteral("旧值"));
        // The link is a local declared after the page and so is destroyed first. It is taken out
        // of the hub here, before the hub could be left with a pointer to a dead object.
        page.hub()->removeLink(&link);

        // Detaching unregisters the reads and empties the histories.
        page.chart->detachRuntime();
        QCOMPARE(page.context.extraModbusReads().size(), 0);
        QCOMPARE(page.context.extraS7Reads().size(), 0);
        QCOMPARE(page.count(0), 0);
    }

    // A curve fed by two connections flags the ambiguity and records neither.
    void twoSourcesRecordNothing()
    {
        ChartPage page({R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})"});
        // The 1 is recorded because connection 7 is still the sole source at that moment. The 2
        // from connection 8 raises the conflict and is dropped, and so is the 3, although it comes
        // from the first connection again. What was recorded before the conflict stays, so the
        // history is {1}.
        page.message(messageOf({{"v", 1}}), sourceOf("tcp", 7));
        page.message(messageOf({{"v", 2}}), sourceOf("tcp", 8));
        page.message(messageOf({{"v", 3}}), sourceOf("tcp", 7));
        QCOMPARE(page.chart->curve(0).quality, int(ProjectData::AmbiguousSource));
        QCOMPARE(page.values(0), QList<double>{1});
        QCOMPARE(page.legend(0), QStringLiteral("来源不唯一"));
    }

    // A stale data point shows its quality while its recorded values stay; the next valid
    // value is recorded again.
    void stalePointShowsOldValue()
    {
        ChartPage page({R"({"parseMode":"工程数据点","key":"t"})"}, 200,
                       R"([{"name":"t","binding":{"parseMode":"键值匹配","key":"t","sourceCardId":"tcp"}}])");
        ProjectData *data = page.context.projectData();
        // Works on the project data directly, without a message through the hub, so the test
        // controls the point's quality itself. Each change is followed by recalculate before the
        // chart is checked.
        data->setPointValue(QStringLiteral("t"), 4, sourceOf("tcp"), ProjectData::Valid, QDateTime(), QString());
        data->recalculate();
        QCOMPARE(page.legend(0), QStringLiteral("4"));
        data->markStale(QStringLiteral("t"), 7);
        data->recalculate();
        QCOMPARE(page.legend(0), QStringLiteral("旧值"));
        // Going stale changes the legend but adds no sample: the history still ends with 4, and
        // the next valid value makes it {4, 6} with no gap entry between.
        QCOMPARE(page.values(0), QList<double>{4});
        data->setPointValue(QStringLiteral("t"), 6, sourceOf("tcp"), ProjectData::Valid, QDateTime(), QString());
        data->recalculate();
        QCOMPARE(page.values(0), (QList<double>{4, 6}));
    }

    // HEX frames are assembled per stream; a closed stream forgets its partial frame, and
    // bytes of a CAN link are never used.
    void hexFramesAcrossReads()
    {
        ChartPage page({R"({"parseMode":"HEX字节提取","frameHeader":"AA","frameTail":"55","dataType":"uint8","sourceCardId":"tcp"})"});
        // The header alone is a partial frame and yields nothing. The next read, 09 55, completes
        // it and gives 9, so the bytes must be kept from one read to the next.
        Q_EMIT page.hub()->rawReceived(QByteArray::fromHex("AA"), sourceOf("tcp"));
        QCOMPARE(page.count(0), 0);
        Q_EMIT page.hub()->rawReceived(QByteArray::fromHex("0955"), sourceOf("tcp"));
        QCOMPARE(page.values(0), QList<double>{9});

        Q_EMIT page.hub()->rawReceived(QByteArray::fromHex("AA"), sourceOf("tcp"));
        // Closing the stream discards the pending AA. The following 07 55 then has no header and
        // forms no frame; had the AA been kept, a 7 would be recorded.
        Q_EMIT page.hub()->streamClosed(sourceOf("tcp"), nullptr);
        Q_EMIT page.hub()->rawReceived(QByteArray::fromHex("0755"), sourceOf("tcp"));
        QCOMPARE(page.values(0), QList<double>{9});

        DataSource can = sourceOf("tcp", 3);
        // AA 08 55 is a complete frame on the curve's own card. The fromCan mark alone keeps its 8
        // out of the history.
        can.fromCan = true;
        Q_EMIT page.hub()->rawReceived(QByteArray::fromHex("AA0855"), can);
        QCOMPARE(page.values(0), QList<double>{9});
    }

    // Frames this program sent, and frames while the page is stopped, are not recorded.
    void canFramesTakenOnlyWhenReceived()
    {
        ChartPage page({R"({"parseMode":"CAN信号","canId":"123","canStartBit":0,"canBitLength":8,"sourceCardId":"can"})"});
        CanFrame frame;
        frame.id = 0x123;
        frame.data = QByteArray::fromHex("05");
        DataSource can = sourceOf("can");
        can.fromCan = true;
        // The flag is true for frames this program sent. The frame itself matches the curve, so
        // the flag is the sole reason that nothing is recorded.
        Q_EMIT page.hub()->canFrames(nullptr, {frame}, true, can);
        QCOMPARE(page.count(0), 0);
        CanFrame other = frame;
        other.id = 0x124;
        // A batch may mix identifiers: 0x124 comes first and is skipped, and the matching frame
        // behind it must still be found. The result is a single 5.
        Q_EMIT page.hub()->canFrames(nullptr, {other, frame}, false, can);
        QCOMPARE(page.values(0), QList<double>{5});
        page.context.setActive(false);
        Q_EMIT page.hub()->canFrames(nullptr, {frame}, false, can);
        QCOMPARE(page.count(0), 1);
    }

    // Paused, valid values are dropped; the chart goes on with the next value on resume.
    void pauseDropsValues()
    {
        ChartPage page({R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})"});
        page.message(messageOf({{"v", 1}}), sourceOf("tcp"));
        auto *pause = page.chart->findChild<QAbstractButton *>(QStringLiteral("chartPause"));
        QVERIFY(pause);
        pause->click();
        QVERIFY(page.chart->isPaused());
        QCOMPARE(page.chart->statusText(), QStringLiteral("已暂停"));
        page.message(messageOf({{"v", 2}}), sourceOf("tcp"));
        pause->click();
        QCOMPARE(page.chart->statusText(), QStringLiteral("实时"));
        page.message(messageOf({{"v", 3}}), sourceOf("tcp"));
        // The 2 that arrived during the pause is neither kept back nor added on resume, so 3
        // follows 1 directly.
        QCOMPARE(page.values(0), (QList<double>{1, 3}));
    }

    // A reading that leaves the chart's window as it shows (a full window of a value that
    // stays) repaints nothing; one that moves the curve, or the time axis while the window
    // fills, repaints the plot.
    // Charts that one change makes due are refreshed over turns of a few milliseconds each, not
    // all in the one turn where their timers ran out together; every chart comes to show the
    // new value, and a chart taken away while due is passed over.
    void chartsDueTogetherRefreshOverTurns_data()
    {
        QTest::addColumn<int>("charts");
        QTest::addColumn<int>("refreshUs");
        QTest::addColumn<bool>("oneGoes");
        // Done in one turn, 40 refreshes of 4 ms would block for 160 ms, far beyond the 40 ms the
        // test allows. In the next row the 14 charts that remain would take 168 ms.
        QTest::newRow("40 charts, 4 ms a refresh") << 40 << 4000 << false;
        QTest::newRow("15 charts, 12 ms a refresh, one taken away") << 15 << 12000 << true;
        QTest::newRow("one chart") << 1 << 4000 << false;
    }

    void chartsDueTogetherRefreshOverTurns()
    {
        QFETCH(int, charts);
        QFETCH(int, refreshUs);
        QFETCH(bool, oneGoes);
        std::vector<std::unique_ptr<ChartPage>> pages;
        for (int i = 0; i < charts; ++i)
            pages.push_back(std::make_unique<ChartPage>(QList<QByteArray>{R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})"}));
        // Brings every chart up to date first, so that the refreshes measured later stem from the
        // one value sent below.
        for (const auto &page : pages)
            page->chart->refresh();
        QTest::qWait(100); // what the pages' making posted
        // The cost is set on the class, not on one chart, so it applies to every chart in the
        // process until it is set back to 0.
        RealtimeChartWidget::setRefreshCostForTests(refreshUs);
        // Looks at what the plot was given to draw rather than at the history, which holds the 7
        // before any refresh. The emptiness checks come first because constLast must not be called
        // on an empty list.
        const auto shown = [](const ChartPage &page) {
            const QList<QList<double>> &samples = page.chart->plot()->curveSamples;
            return !samples.isEmpty() && !samples.at(0).isEmpty() && samples.at(0).constLast() == 7.0;
        };
        // The values arrive in the test's own turn; the refreshes come in the turns after.
        for (const auto &page : pages)
            page->message(messageOf({{"v", 7}}), sourceOf("tcp"));
        // This chart has just received its value and is due for a refresh when it is destroyed.
        // Its page stays, so allShown has to skip pages whose chart pointer is null.
        if (oneGoes)
            pages[1]->chart.reset();
        vtltest::LongTaskWatch watch([] { return nullptr; });
        watch.start();
        QElapsedTimer waited;
        waited.start();
        const auto allShown = [&] {
            return std::all_of(pages.cbegin(), pages.cend(), [&](const auto &page) { return !page->chart || shown(*page); });
        };
        // The waits run the event loop, where the refreshes take place. The loop ends as soon as
        // every remaining chart shows 7, or after ten seconds, so a missing refresh fails the test
        // instead of hanging it.
        while (!allShown() && waited.elapsed() < 10000)
            QTest::qWait(5);
        watch.stop();
        // Set back before the checks: a failing QVERIFY returns from the function at once and
        // would otherwise leave the artificial cost in force for the tests that follow.
        RealtimeChartWidget::setRefreshCostForTests(0);
        QVERIFY(allShown());
        // A slice of a turn: the refreshes of one turn stop after their few milliseconds.
        QVERIFY2(watch.longestMs < 40, qPrintable(QStringLiteral("a turn of %1 ms").arg(watch.longestMs)));
    }

    // A sample that changes nothing shown is still taken (the history counts it), but its
    // legend entries are not measured again nor the plot painted.
    void aWindowThatStaysIsNotPaintedAgain_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<double>("next");
        QTest::addColumn<bool>("painted");
        QTest::addColumn<bool>("measured");
        // The window holds 10 points. After ten 5s another 5 leaves the same ten values, while a 6
        // changes both the curve and the legend. After four 5s a fifth lengthens the curve, so the
        // plot is painted, but the legend still reads 5 and needs no new measurement.
        QTest::newRow("full, the same value") << 10 << 5.0 << false << false;
        QTest::newRow("full, a new value") << 10 << 6.0 << true << true;
        QTest::newRow("filling, the same value") << 4 << 5.0 << true << false;
    }
    void aWindowThatStaysIsNotPaintedAgain()
    {
        QFETCH(int, before);
        QFETCH(double, next);
        QFETCH(bool, painted);
        QFETCH(bool, measured);
        ChartPage page({R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})"}, 10);
        for (int i = 0; i < before; ++i)
            page.message(messageOf({{"v", 5}}), sourceOf("tcp"));
        page.chart->refresh();
        page.chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.chart.get()));
        // Lets the paints caused by showing the window finish before the watcher is installed and
        // the measurements are counted. Otherwise they would be taken for the effect of the next
        // value.
        QTest::qWait(50);
        kittest::PaintedParts parts(*page.chart);
        const int measurements = page.chart->header()->entryMeasurements();
        page.message(messageOf({{"v", next}}), sourceOf("tcp"));
        page.chart->refresh();
        QTest::qWait(100);
        QCOMPARE(!parts.painted.isEmpty(), painted);
        QCOMPARE(page.chart->header()->entryMeasurements() > measurements, measured);
        // Holds in every row, including the one where nothing is painted: skipping the paint must
        // not skip the recording.
        QCOMPARE(page.chart->history(0)->count(), qint64(before + 1));
    }

    void displayPointsField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        // Text that is no number leaves the 200 the chart was made with. Numbers outside 10 to
        // 10000 are moved to the nearer limit, and surrounding spaces are ignored.
        QTest::newRow("no number") << "abc" << 200;
        QTest::newRow("below") << "5" << 10;
        QTest::newRow("above") << "20000" << 10000;
        QTest::newRow("spaces") << "  300 " << 300;
    }

    void displayPointsField()
    {
        QFETCH(QString, text);
        QFETCH(int, points);
        ChartPage page({R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})"});
        auto *edit = page.chart->findChild<QLineEdit *>(QStringLiteral("chartDisplayPoints"));
        QVERIFY(edit);
        edit->setText(text);
        Q_EMIT edit->editingFinished();
        QCOMPARE(page.chart->displayPoints(), points);
        // The field is rewritten to the number in effect, so "5" turns into "10", and the plot's
        // capacity follows the same number.
        QCOMPARE(edit->text(), QString::number(points));
        QCOMPARE(page.chart->plot()->capacity(), points);
    }

    // The cursor reads the displayed window at the run's sample number, and compare curves
    // at the same number.
    void cursorReadsTheRunSampleNumber()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run1.json"));
        {
            // The inner block ends the life of the output file, which flushes and closes it before
            // the chart loads it. Speed gets 900 values of 2k and Torque 500 values of k, so the
            // two differ in length and a value tells its own index.
            QJsonArray speed;
            for (int k = 0; k < 900; ++k)
                speed.append(k * 2);
            QJsonArray torque;
            for (int k = 0; k < 500; ++k)
                torque.append(k);
            QJsonObject file;
            file.insert(QStringLiteral("Speed"), speed);
            file.insert(QStringLiteral("Torque"), torque);
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(file).toJson());
        }
        ChartPage page({R"({"name":"live","parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})"});
        for (int k = 0; k < 1000; ++k)
            page.message(messageOf({{"v", k}}), sourceOf("tcp"));
        page.chart->loadCompareCurve(path);
        QCOMPARE(page.chart->comparisons().size(), 2);
        // Each array of the file becomes a compare curve, named after its key with the file's base
        // name in full-width brackets.
        QCOMPARE(page.chart->comparisons()[0].name, QStringLiteral("Speed（run1）"));
        QCOMPARE(page.chart->comparisons()[1].name, QStringLiteral("Torque（run1）"));

        // Of 1000 samples the window shows the last 200, so it starts at sample 800 and x=10 means
        // sample 810. The live curve reads 810 there and Speed reads 2 × 810 = 1620. Torque ends
        // at sample 499, so its entry shows "--".
        page.chart->plot()->cursorMoved(10.0);
        QCOMPARE(page.chart->statusText(), QStringLiteral("游标: x=10"));
        const QList<ChartLegendEntry> entries = page.chart->header()->entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].value, QStringLiteral("810"));
        QCOMPARE(entries[1].value, QStringLiteral("1620"));
        QVERIFY(entries[1].compare);
        QCOMPARE(entries[2].value, QStringLiteral("--"));

        // A file that is no curve file keeps the loaded curves.
        QFile bad(dir.filePath(QStringLiteral("bad.json")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{");
        bad.close();
        page.chart->loadCompareCurve(bad.fileName());
        QVERIFY(page.chart->statusText().startsWith(QStringLiteral("加载失败: ")));
        QCOMPARE(page.chart->comparisons().size(), 2);

        // A FIFO picked by mistake is refused at once instead of waiting for a writer.
        const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
        // Opening a FIFO for reading normally blocks until someone writes to it, so a chart that
        // simply opened the path would hang the test here. The returned 0 confirms that the pipe
        // was really made.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        page.chart->loadCompareCurve(fifo);
        QCOMPARE(page.chart->statusText(), QStringLiteral("加载失败: 不是普通文件"));
        QCOMPARE(page.chart->comparisons().size(), 2);
    }

    void savedDataReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "full.csv";
        // The upper-case ending checks that the format is chosen without regard to case. A CSV
        // file written under this name would fail in the script's JSON parser.
        QTest::newRow("json") << "full.JSON";
    }

    // The whole run is saved, not only the window; python reads back what was fed.
    void savedDataReadsBack()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The comma in the second name forces the CSV header to be quoted, or the reader would see
        // three columns. The window of 10 points is much smaller than the 300 samples fed, so
        // saving the window alone would show up as missing values.
        ChartPage page({R"({"name":"A","parseMode":"键值匹配","key":"a","sourceCardId":"tcp"})",
                        R"({"name":"B, x","parseMode":"键值匹配","key":"b","sourceCardId":"tcp"})"},
                       10);
        QList<double> a;
        QList<double> b;
        for (int k = 0; k < 300; ++k) {
            a << k * 0.1 - 3;
            page.message(messageOf({{"a", a.last()}}), sourceOf("tcp"));
            // The second curve gets a value on every third step, 100 against 300, so the saved
            // columns differ in length. Its neighbouring values lie only 3e-7 apart near
            // 12345.678; a file written with few digits would make them equal.
            if (k % 3 == 0) {
                b << 1e-7 * k + 12345.678;
                page.message(messageOf({{"b", b.last()}}), sourceOf("tcp"));
            }
        }
        const QString path = dir.filePath(name);
        page.chart->saveCurves(path);
        // After a successful save the status still shows the live state; a failure would have put
        // its message here.
        QCOMPARE(page.chart->statusText(), QStringLiteral("实时"));

        // An independent reader, so that a mistake in the chart's writer can't be hidden by a
        // matching one in its loader. It accepts a JSON object or a list of name and values, drops
        // a byte order mark in CSV, and skips the empty cells of shorter columns. It prints one
        // name=values line per curve, with repr giving enough digits to restore the same double.
        const char *oracle = R"PY(
import csv, json, sys
path = sys.argv[1]
if path.lower().endswith('.json'):
    data = json.load(open(path, encoding='utf-8'))
    cols = list(data.items()) if isinstance(data, dict) else [(c['name'], c['values']) for c in data]
else:
    rows = list(csv.reader(open(path, encoding='utf-8-sig', newline='')))
    names = rows[0]
    cols = [(n, [float(r[i]) for r in rows[1:] if i < len(r) and r[i] != '']) for i, n in enumerate(names)]
for n, v in cols:
    print(n + '=' + ','.join(repr(float(x)) for x in v))
)PY";
        QProcess python;
        // With -c, the first argument after the script text is sys.argv[1], the path. The wait
        // below returns false if python can't be started or takes longer than 30 seconds.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(oracle), path});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // Splits at the first equals sign, and only the part behind it at commas, so the comma in
        // the name "B, x" does no harm.
        auto parse = [](const QString &line, QString *n) {
            const int eq = line.indexOf(QLatin1Char('='));
            *n = line.left(eq);
            QList<double> values;
            for (const QString &t : line.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                values << t.toDouble();
            return values;
        };
        QString n;
        QCOMPARE(parse(lines[0], &n), a);
        QCOMPARE(n, QStringLiteral("A"));
        QCOMPARE(parse(lines[1], &n), b);
        QCOMPARE(n, QStringLiteral("B, x"));

        // A folder that does not exist: a message, nothing written.
        page.chart->saveCurves(dir.filePath(QStringLiteral("missing/full.csv")));
        QVERIFY2(page.chart->statusText().startsWith(
                     QStringLiteral("无法写入 %1: ").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("missing/full.csv"))))),
                 qPrintable(page.chart->statusText()));
    }

    // A chart dropped while its page runs takes its reads with it.
    void deletedChartUnregistersItsReads()
    {
        ChartPage page({R"({"parseMode":"Modbus","mbArea":"保持寄存器","regIndex":9,"sourceCardId":"mb"})",
                        R"({"parseMode":"S7","sourceCardId":"plc","s7":{"address":"MW0","dataType":"INT"}})"});
        QCOMPARE(page.context.extraModbusReads().size(), 1);
        QCOMPARE(page.context.extraS7Reads().size(), 1);
        // The chart is destroyed without a call to detachRuntime, so its destruction alone has to
        // withdraw both reads from the context, which lives on.
        page.chart.reset();
        QCOMPARE(page.context.extraModbusReads().size(), 0);
        QCOMPARE(page.context.extraS7Reads().size(), 0);
    }

    void curveCountIsLimited_data()
    {
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<int>("curves");
        QTest::newRow("missing") << QJsonValue() << 1;
        // The count is held between 1 and 8: a 0 still gives one curve, and 12 gives eight.
        QTest::newRow("zero") << QJsonValue(0) << 1;
        QTest::newRow("twelve") << QJsonValue(12) << 8;
    }

    void curveCountIsLimited()
    {
        QFETCH(QJsonValue, count);
        QFETCH(int, curves);
        QJsonObject props;
        if (!count.isUndefined())
            props.insert(QStringLiteral("curveCount"), count);
        std::unique_ptr<HmiWidget> chart(createWidget(QStringLiteral("RealtimeChart"), props, nullptr, QString()));
        auto *realtime = dynamic_cast<RealtimeChartWidget *>(chart.get());
        QVERIFY(realtime);
        QCOMPARE(realtime->curveCount(), curves);
        // The plot must have been set up with the limited count too, or curves and plot series
        // would no longer match by index.
        QCOMPARE(realtime->plot()->seriesCount(), curves);
    }

    // An unresolvable source marks its curve; the others work.
    void unresolvedSourceIsFlagged()
    {
        ChartPage page({R"({"parseMode":"键值匹配","key":"v","sourceCardId":"nosuchcard"})",
                        R"({"parseMode":"键值匹配","key":"v","sourceCardId":"tcp"})"});
        // The quality is already set before any value arrives, so the fault is found when the
        // chart attaches. The message below then reaches the second curve, which listens to the
        // same key on a card that exists.
        QCOMPARE(page.chart->curve(0).quality, int(ProjectData::SourceMisconfigured));
        page.message(messageOf({{"v", 1}}), sourceOf("tcp"));
        QCOMPARE(page.legend(0), QStringLiteral("来源配置错误"));
        QCOMPARE(page.values(1), QList<double>{1});
    }

    // Legend numbers: %.4g.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("pi") << 3.14159 << "3.142";
        QTest::newRow("half") << 0.5 << "0.5";
        // Four significant digits are kept and trailing zeros dropped. The exponent form starts
        // where the decimal exponent reaches 4 or falls below -4: 1234567 has exponent 6 and
        // becomes 1.235e+06, while -0.00001234 has -5. Negative zero keeps its sign.
        QTest::newRow("large") << 1234567.0 << "1.235e+06";
        QTest::newRow("small") << -0.00001234 << "-1.234e-05";
        QTest::newRow("negative zero") << -0.0 << "-0";
    }

    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatChartNumber(value), text);
    }
};

// Supplies main with the application object that widgets need, then runs the slots. The moc output
// is included below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestRealtimeChart)
#include "tst_realtimechart.moc"
