// The CAN monitor page widget: the frozen copy while the operator reads history and each
// way back to the live rows, pause, property handling, the table's column widths, the
// source links, CSV export (byte-exact, read back by python's csv module) and the
// automatic saving through the recorder.
#include "runtime/hmi/can/canmonitorwidget.h"

#include "comm/can/canlink.h"
#include "core/project/project.h"
#include "core/can/canadaptercaps.h"
#include "core/can/canframe.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/view/itemviews.h"
#include "runtime/canrecorder.h"
#include "runtime/commhub.h"
#include "runtime/hmi/can/canmonitormodel.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using hmitest::readAll;

namespace {

// The payload is 1, 2, 3 and so on up to length, so length 3 gives the "01 02 03" of the golden
// files. A remote frame built from this still carries these bytes; the exported data field is
// expected to be empty all the same.
CanFrame monitorFrame(quint32 id, qint64 stamp = 1000, int length = 8, bool extended = false)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.timestampMs = stamp;
    for (int i = 0; i < length; ++i)
        f.data.append(char(i + 1));
    return f;
}

// The default card must equal the one MonitorPage fills in for sourceCardId. A monitor set to
// another card ignores frames from this source, so changing only one of the two leaves the tables
// empty.
DataSource monitorSource(const QString &card = QStringLiteral("can1"), const QString &subchannel = QString(),
                         quint64 token = 1)
{
    DataSource s;
    s.cardId = card;
    s.token = token;
    s.subchannel = subchannel;
    s.fromCan = true;
    return s;
}

// Notifications the page's context was asked to show, as "title|text".
struct Notices
{
    QStringList lines;
    explicit Notices(RuntimeContext *context)
    {
        QObject::connect(context, &RuntimeContext::notificationRequested,
                         [this](const QString &title, const QString &text, const QString &level, int ms) {
                             // Level and display time are joined on as well, giving four fields.
                             // Tests can then match the start and the end of a line and leave out
                             // the text between, which may hold a system-dependent error.
                             lines << QStringLiteral("%1|%2|%3|%4").arg(title, text, level).arg(ms);
                         });
    }
};

// One monitor on a running page; frames reach it through the page's hub.
struct MonitorPage
{
    // The order of the members matters: the folder and the context exist before the constructor
    // body makes the widget, and both outlive it. A context declared after the widget would be
    // gone while the widget is still attached to it.
    QTemporaryDir base;
    RuntimeContext context;
    std::unique_ptr<CanMonitorWidget> w;

    // With show set to false the widget never gets a window, which is how the export test stands
    // in for the designer. Tests that read scroll bars, row positions or pixels need the shown
    // form.
    explicit MonitorPage(QJsonObject properties = {}, bool show = true)
    {
        // Only a missing or non-string sourceCardId becomes "can1". An empty string is still a
        // string and stays as it is; the golden export test depends on that to receive frames from
        // a card with another name.
        properties.insert(QStringLiteral("sourceCardId"), properties.value(QStringLiteral("sourceCardId")).toString(
                                                              QStringLiteral("can1")));
        // No parent is passed, so the unique_ptr below is the only owner of the widget.
        HmiWidget *made = createWidget(QStringLiteral("CanMonitor"), properties, nullptr, base.path());
        w.reset(dynamic_cast<CanMonitorWidget *>(made));
        Q_ASSERT(w);
        // The fixed size is part of several tests: at 360 pixels high, 20 rows must overflow the
        // viewport, and at 560 wide the columns must overflow it too, or the scroll bars have no
        // range to test.
        w->resize(560, 360);
        if (show) {
            w->show();
            if (!QTest::qWaitForWindowExposed(w.get()))
                qWarning("monitor window not exposed");
        }
    }
    ~MonitorPage() { w.reset(); }

    // Attaching is a step of its own so that a test can first add links to the hub or start
    // collecting notices. Frames fed before it are not delivered to the monitor.
    void attach() { w->attachRuntime(&context); }
    void feed(const QList<CanFrame> &frames, bool sent = false, const DataSource &s = monitorSource())
    {
        // Raising the hub's own signal takes the path of received traffic without an adapter or an
        // open link. The frames then wait in the widget until refreshRows(), or an export, moves
        // them into the model.
        Q_EMIT context.commHub()->canFrames(nullptr, frames, sent, s);
    }
    // Identifier and timestamp rise together, and all frames go out as one batch: feedIds(0x100,
    // 3) sends 0x100 at 1000 ms, 0x101 at 1001 and 0x102 at 1002. A second call starts at 1000
    // again, so tests tell rows apart by sequence and not by time.
    void feedIds(quint32 first, int count)
    {
        QList<CanFrame> frames;
        for (int i = 0; i < count; ++i)
            frames << monitorFrame(first + quint32(i), 1000 + i);
        feed(frames);
    }
    template <class T>
    T *child(const char *name) const
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    QScrollBar *bar() const { return w->table()->verticalScrollBar(); }
    // Runs the event loop briefly so that delayed layout, scroll range and repaint work is done
    // before a test reads positions or pixels.
    void settle() { QTest::qWait(20); }
    // Reading through the proxy gives the rows as the table has them, filtered and in display
    // order, whichever model is behind it: the live one or the frozen copy.
    QList<quint64> shownSequences() const
    {
        QList<quint64> out;
        CanMonitorProxy *p = w->proxy();
        for (int i = 0; i < p->rowCount(); ++i)
            out << p->data(p->index(i, 0), CanMonitorModel::SortRole).toULongLong();
        return out;
    }
};

// Both ends are included, so range(26, 30) holds five numbers. A first greater than last gives an
// empty list.
QList<quint64> range(quint64 first, quint64 last)
{
    QList<quint64> out;
    for (quint64 i = first; i <= last; ++i)
        out << i;
    return out;
}

// Fields of a CSV file as python's csv module reads it (utf-8 with BOM).
QList<QStringList> pythonCsv(const QString &path)
{
    QProcess py;
    // The path goes in as an argument and not into the script text, so no character in it needs
    // escaping. newline='' hands the line ends to the csv module untouched, and utf-8-sig removes
    // the mark, which would otherwise stick to the first header field.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import csv,json,sys\n"
                             "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                             "    print(json.dumps(list(csv.reader(f))))\n"),
              path});
    // A missing interpreter, a timeout or a script error all give an empty list. The callers
    // compare against a non-empty expectation, so such a failure cannot pass for a good file.
    if (!py.waitForFinished(20000) || py.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

QStringList csvFiles(const QString &folder)
{
    // Sorted by name, so the result does not depend on the order in which the file system lists
    // the folder.
    return QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
}

CanSettings virtualBus(const QString &bus)
{
    CanSettings settings;
    settings.adapter = kAdapterVirtual;
    settings.device = bus;
    return settings;
}

// False means either that opening failed, in which case the reason is logged, or that it reported
// success but the link is not connected. Callers check the result, because their later assertions
// rest on the connection.
bool openCan(CanLink &link, const QString &bus)
{
    QString error;
    if (!link.openImpl(virtualBus(bus), QString(), QString(), QString(), &error, false)) {
        qWarning("open failed: %s", qPrintable(error));
        return false;
    }
    return link.isConnected();
}

} // namespace

// The class holds no data: each test builds its own widgets and temporary folders, so tests can
// run alone or in any order. The usual sequence is attach, feed, refreshRows, then settle where
// geometry matters. QTRY checks are used where the result may arrive only after the event loop has
// run.
class TestCanMonitorWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode redirects the standard writable locations, so nothing stored there by a run mixes
    // with the settings of the user running the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The operator's display mode, row limit and follow box come back on the next run.
    void operatorChoicesAreRestored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("project.orvp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
        RuntimeContext context;
        Project project;
        project.filePath = path;
        context.loadProject(project);
        {
            // The first widget is destroyed at the end of this scope. The second one can therefore
            // get the choices only from what was stored, not from a widget that is still alive.
            std::unique_ptr<HmiWidget> first(createWidget(QStringLiteral("CanMonitor"), {}, nullptr, dir.path()));
            // Both runs register the same name, "monitor1", with the same loaded project, and do
            // so before attaching, since attaching is when the stored choices are applied.
            context.addWidget(QStringLiteral("monitor1"), first.get());
            first->attachRuntime(&context);
            // All three values differ from the defaults (summary mode, 1000 rows, follow box on).
            // A restore that did nothing would fail each of the checks below.
            first->findChild<SableQt::ComboBox *>(QStringLiteral("canDisplayMode"))->setCurrentIndex(1);
            first->findChild<SableQt::SpinBox *>(QStringLiteral("canMaxMessages"))->setValue(77);
            first->findChild<SableQt::CheckBox *>(QStringLiteral("canAutoScroll"))->setChecked(false);
            first->detachRuntime();
        }
        std::unique_ptr<HmiWidget> made(createWidget(QStringLiteral("CanMonitor"), {}, nullptr, dir.path()));
        auto *again = dynamic_cast<CanMonitorWidget *>(made.get());
        context.addWidget(QStringLiteral("monitor1"), again);
        // Checked before attaching to show that a new widget starts in summary mode and that
        // attachRuntime() is what switches it to the stored mode.
        QVERIFY(!again->liveModel()->isScrollingLog());
        again->attachRuntime(&context);
        QVERIFY(again->liveModel()->isScrollingLog());
        QCOMPARE(again->liveModel()->rowLimit(), 77);
        QVERIFY(!again->findChild<SableQt::CheckBox *>(QStringLiteral("canAutoScroll"))->isChecked());
        again->detachRuntime();
    }

    void controlsAndDefaults()
    {
        MonitorPage page;
        QVERIFY(page.child<SableQt::LineEdit>("canIdFilter"));
        QCOMPARE(page.child<SableQt::ComboBox>("canTypeFilter")->count(), 5);
        QCOMPARE(page.child<SableQt::ComboBox>("canDisplayMode")->count(), 2);
        QCOMPARE(page.child<SableQt::SpinBox>("canMaxMessages")->value(), 1000);
        // A project without "autoSaveRows" takes its row limit for the rows per file.
        QCOMPARE(page.child<SableQt::SpinBox>("canAutoSaveRows")->value(), 1000);
        // The follow box belongs to the scrolling log, and the default mode is the summary, so it
        // starts hidden.
        QVERIFY(!page.child<SableQt::CheckBox>("canAutoScroll")->isVisible());
        QVERIFY(!page.child<SableQt::ToolButton>("inspectCanPacket")->isEnabled());
        QVERIFY(!page.child<SableQt::ToolButton>("canCaptureFolder")->isVisible());
        QVERIFY(page.child<QAbstractButton>("canMonitorHelp"));
        // Eleven columns without the signals column; showSignals makes it twelve, as the column
        // width test checks.
        QCOMPARE(page.w->liveModel()->columnCount(), 11);
        QCOMPARE(page.w->proxy()->sortColumn(), int(CanMonitorModel::IdColumn));
        QCOMPARE(page.w->table()->horizontalHeader()->sectionResizeMode(6), QHeaderView::Interactive);
    }

    // The accepted range is 1 to 50000: 0 is raised to 1, 60000 is lowered to 50000, and 300
    // passes unchanged.
    void maxMessagesIsClamped_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("60000") << 60000 << 50000;
        QTest::newRow("300") << 300 << 300;
    }

    void maxMessagesIsClamped()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        // The value comes in as a property, so this covers clamping on load and not the spin box's
        // own input limits. The box and the model must agree, or the operator would see a limit
        // that is not the one in force.
        MonitorPage page({{QStringLiteral("maxMessages"), value}});
        QCOMPARE(page.child<SableQt::SpinBox>("canMaxMessages")->value(), expected);
        QCOMPARE(page.w->liveModel()->rowLimit(), expected);
    }

    void lowerLimitTrimsAtOnceAndPauseDropsFramesFromTheDisplayOnly()
    {
        QTemporaryDir folder;
        MonitorPage page({{QStringLiteral("autoSave"), true}, {QStringLiteral("autoSaveDirectory"), folder.path()}});
        page.attach();
        QVERIFY(page.w->recorder()->isRecording());
        page.feedIds(0x100, 10);
        page.w->refreshRows();
        QCOMPARE(page.w->proxy()->rowCount(), 10);
        // No refreshRows() follows: lowering the limit has to trim the ten rows to four at once,
        // not with the next batch of frames.
        page.child<SableQt::SpinBox>("canMaxMessages")->setValue(4);
        QCOMPARE(page.w->proxy()->rowCount(), 4);

        auto *pause = page.child<SableQt::ToolButton>("canPause");
        pause->click();
        QVERIFY(page.w->isPaused());
        QCOMPARE(pause->toolTip(), QStringLiteral("恢复显示"));
        // The three paused frames get no sequence number. The last one stays 10, and the first
        // frame after resuming becomes 11, so the numbering has no gap and the skipped frames do
        // not turn up later.
        page.feedIds(0x200, 3);
        page.w->refreshRows();
        QCOMPARE(page.w->liveModel()->lastSequence(), 10ULL);
        pause->click();
        QCOMPARE(pause->toolTip(), QStringLiteral("暂停显示"));
        page.feedIds(0x300, 1);
        page.w->refreshRows();
        QCOMPARE(page.w->liveModel()->lastSequence(), 11ULL);
        QVERIFY(page.w->proxy()->match(page.w->proxy()->index(0, 2), Qt::DisplayRole, QStringLiteral("0x200")).isEmpty());

        // Nor does the table's filter filter the recording.
        page.child<SableQt::LineEdit>("canIdFilter")->setText(QStringLiteral("7FF"));
        page.feedIds(0x400, 1);
        page.w->refreshRows();
        QCOMPARE(page.w->proxy()->rowCount(), 0);

        // The recording took all 15 frames, the paused and the filtered ones too.
        page.w->recorder()->stop();
        QTRY_COMPARE(csvFiles(folder.path()).size(), 1);
        // 10 + 3 + 1 + 1 frames make 15 lines; the header line brings the count of line ends to
        // 16.
        QTRY_COMPARE(readAll(folder.filePath(csvFiles(folder.path()).first())).count("\r\n"), 16);
    }

    // The follow box is on in some rows and off in others because a freeze has to work both ways:
    // after the operator scrolled away from the bottom, and with following switched off
    // altogether. The "follow box" row must start unchecked, or checking it would change nothing.
    void frozenCopyAndEachWayBack_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("followBox");
        QTest::newRow("id filter") << "id filter" << true;
        QTest::newRow("type filter") << "type filter" << false;
        QTest::newRow("display mode") << "display mode" << false;
        QTest::newRow("row limit") << "row limit" << true;
        QTest::newRow("clear") << "clear" << false;
        QTest::newRow("properties") << "properties" << false;
        QTest::newRow("follow box checked") << "follow box" << false;
        QTest::newRow("scrolled to the bottom") << "bottom" << true;
    }

    void frozenCopyAndEachWayBack()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, followBox);
        MonitorPage page({{QStringLiteral("displayMode"), QStringLiteral("滚动日志")},
                          {QStringLiteral("maxMessages"), 20},
                          {QStringLiteral("autoScroll"), followBox}});
        page.attach();
        // Exactly as many frames as the limit allows, so the table is full with sequences 1-20 and
        // the next frame must push out a row that the operator is looking at.
        page.feedIds(0x100, 20);
        page.w->refreshRows();
        page.settle();
        QVERIFY(page.bar()->maximum() > 0);
        // The operator reads the oldest rows.
        page.bar()->setValue(0);
        // With the box on, scrolling up must by itself end the following; otherwise the next
        // refresh would jump back to the newest row.
        if (followBox)
            QVERIFY(!page.w->followPosition());
        QCOMPARE(page.w->table()->rowAt(0), 0);

        const QImage before = page.w->table()->viewport()->grab().toImage();
        // Five more frames make the live model drop 1-5 and hold 6-25. Row 1 is at the top of the
        // view and would vanish, which is the condition that brings about the frozen copy.
        page.feedIds(0x200, 5);
        page.w->refreshRows();
        CanMonitorModel *frozen = page.w->frozenModel();
        QVERIFY(frozen);
        page.settle();
        QCOMPARE(page.w->table()->viewport()->grab().toImage(), before); // not one pixel moved
        QCOMPARE(page.w->proxy()->sourceModel(), frozen);
        QCOMPARE(page.shownSequences(), range(1, 20)); // the table did not move
        QCOMPARE(page.w->liveModel()->shownRowCount(), 20);
        QCOMPARE(page.w->liveModel()->row(0).sequence, 6ULL);
        // While frozen the live model goes on in the background, and no second copy is made.
        page.feedIds(0x300, 5);
        // The live model now holds 11-30, so its last row, at index 19, is sequence 30. The
        // pointer comparison shows that the first copy is kept; a new one taken now would show
        // later rows and move the table under the reader.
        page.w->refreshRows();
        QCOMPARE(page.w->frozenModel(), frozen);
        QCOMPARE(page.w->liveModel()->row(19).sequence, 30ULL);
        QCOMPARE(page.shownSequences(), range(1, 20));

        if (trigger == QLatin1String("id filter")) {
            page.child<SableQt::LineEdit>("canIdFilter")->setText(QStringLiteral("300-3FF"));
        } else if (trigger == QLatin1String("type filter")) {
            page.child<SableQt::ComboBox>("canTypeFilter")->setCurrentIndex(1);
        } else if (trigger == QLatin1String("display mode")) {
            page.child<SableQt::ComboBox>("canDisplayMode")->setCurrentIndex(0);
        } else if (trigger == QLatin1String("row limit")) {
            page.child<SableQt::SpinBox>("canMaxMessages")->setValue(10);
        } else if (trigger == QLatin1String("clear")) {
            page.child<SableQt::ToolButton>("canClear")->click();
        } else if (trigger == QLatin1String("properties")) {
            // The properties are handed back unchanged, so it is the call itself that ends the
            // freeze and not a changed value.
            page.w->setProperties(page.w->properties());
        } else if (trigger == QLatin1String("follow box")) {
            page.child<SableQt::CheckBox>("canAutoScroll")->setChecked(true);
        } else {
            page.bar()->setValue(page.bar()->maximum());
        }
        QTRY_VERIFY(!page.w->frozenModel());
        QCOMPARE(page.w->proxy()->sourceModel(), page.w->liveModel());
        // The expected rows come from the live 11-30. The filter 300-3FF leaves the last five
        // frames, 0x300-0x304, which are 26-30. A limit of 10 keeps 21-30, and clearing leaves
        // none. The display mode case has no list here, as the summary is not in arrival order.
        if (trigger == QLatin1String("id filter"))
            QCOMPARE(page.shownSequences(), range(26, 30));
        else if (trigger == QLatin1String("row limit"))
            QCOMPARE(page.shownSequences(), range(21, 30));
        else if (trigger == QLatin1String("clear"))
            QCOMPARE(page.w->proxy()->rowCount(), 0);
        else if (trigger != QLatin1String("display mode"))
            QCOMPARE(page.shownSequences(), range(11, 30));
        // Only these two triggers ask for the newest rows, so only they must also end at the
        // bottom with following on.
        if (trigger == QLatin1String("follow box") || trigger == QLatin1String("bottom")) {
            QTRY_COMPARE(page.bar()->value(), page.bar()->maximum());
            QVERIFY(page.w->followPosition());
        }
    }

    void followingShowsTheNewestRows()
    {
        MonitorPage page({{QStringLiteral("maxMessages"), 20}});
        page.attach();
        page.child<SableQt::ComboBox>("canDisplayMode")->setCurrentIndex(1);
        QVERIFY(page.child<SableQt::CheckBox>("canAutoScroll")->isVisible());
        QVERIFY(page.w->followPosition());
        // The period column is hidden in the scrolling log and must come back with the summary,
        // together with the sorting by ID.
        QVERIFY(page.w->table()->isColumnHidden(CanMonitorModel::PeriodColumn));
        // Thirty frames against a limit of 20 leave 11-30. Rows are trimmed here too, but the view
        // is following the end, so no frozen copy may be made.
        page.feedIds(0x100, 30);
        page.w->refreshRows();
        QTRY_VERIFY(page.bar()->maximum() > 0);
        QTRY_COMPARE(page.bar()->value(), page.bar()->maximum());
        QVERIFY(!page.w->frozenModel());
        QCOMPARE(page.shownSequences(), range(11, 30));
        page.child<SableQt::ComboBox>("canDisplayMode")->setCurrentIndex(0);
        QVERIFY(!page.child<SableQt::CheckBox>("canAutoScroll")->isVisible());
        QVERIFY(!page.w->table()->isColumnHidden(CanMonitorModel::PeriodColumn));
        QCOMPARE(page.w->proxy()->sortColumn(), int(CanMonitorModel::IdColumn));
    }

    void readingPlaceStaysWhileRowsArrive()
    {
        MonitorPage page({{QStringLiteral("displayMode"), QStringLiteral("滚动日志")},
                          {QStringLiteral("maxMessages"), 100},
                          {QStringLiteral("autoScroll"), false}});
        page.attach();
        page.feedIds(0x100, 40);
        page.w->refreshRows();
        page.settle();
        // Row 10 is sequence 11. The later trim removes exactly ten rows, 1-10, so this row is the
        // oldest one left and the view can stay on it without a copy.
        page.w->table()->scrollTo(page.w->proxy()->index(10, 0), QAbstractItemView::PositionAtTop);
        page.settle();
        const int top = page.w->table()->rowAt(0);
        // The sequence is remembered and not the row number, because trimming shifts the rows:
        // sequence 11 moves from row 10 to row 0 while it should stay at the same place on screen.
        const quint64 topSequence = page.shownSequences().at(top);
        page.feedIds(0x200, 30); // 70 rows now, nothing trimmed
        page.w->refreshRows();
        page.settle();
        QVERIFY(!page.w->frozenModel());
        QCOMPARE(page.shownSequences().at(page.w->table()->rowAt(0)), topSequence);
        page.feedIds(0x300, 40); // 110: the first ten go, the row on top stays
        page.w->refreshRows();
        page.settle();
        QVERIFY(!page.w->frozenModel());
        QCOMPARE(page.shownSequences().at(page.w->table()->rowAt(0)), topSequence);
    }

    void showFilterOffClearsTheFilter()
    {
        MonitorPage page;
        // The range runs backwards, so it counts as invalid: the field shows the error state, and
        // the tooltip repeats the text as typed.
        page.child<SableQt::LineEdit>("canIdFilter")->setText(QStringLiteral("200-100"));
        QVERIFY(page.child<SableQt::LineEdit>("canIdFilter")->isError());
        QCOMPARE(page.child<SableQt::LineEdit>("canIdFilter")->toolTip(), QStringLiteral("CAN 过滤范围无效: 200-100"));
        page.child<SableQt::ComboBox>("canTypeFilter")->setCurrentIndex(2);
        QJsonObject p = page.w->properties();
        // Hiding the filter controls must also reset both filters and the error. A filter left in
        // force would go on hiding rows with no control in sight to explain or undo it.
        p.insert(QStringLiteral("showFilter"), false);
        page.w->setProperties(p);
        QVERIFY(page.child<SableQt::LineEdit>("canIdFilter")->text().isEmpty());
        QVERIFY(!page.child<SableQt::LineEdit>("canIdFilter")->isError());
        QCOMPARE(page.w->proxy()->typeFilter(), 0);
        QVERIFY(page.w->proxy()->terms().isEmpty());
        // isVisibleTo() asks whether the field itself is hidden within the monitor, whether or not
        // the window is on screen.
        QVERIFY(!page.child<SableQt::LineEdit>("canIdFilter")->isVisibleTo(page.w.get()));
    }

    void columnWidthsSurviveApplyProperties()
    {
        MonitorPage page;
        QHeaderView *header = page.w->table()->horizontalHeader();
        const int computedId = header->sectionSize(CanMonitorModel::IdColumn);
        QVERIFY(computedId > 40);
        header->resizeSection(CanMonitorModel::DataColumn, 333);
        // Out by one pixel and back, because the header ignores a resize to the size a section
        // already has. Both calls are thus real changes, though the column ends at its computed
        // width.
        header->resizeSection(CanMonitorModel::IdColumn, computedId + 1);
        header->resizeSection(CanMonitorModel::IdColumn, computedId);
        QJsonObject p = page.w->properties();
        // Adding the signals column changes the column count, which is when a width set by hand
        // could be lost. The data column must still be 333 afterwards.
        p.insert(QStringLiteral("showSignals"), true);
        page.w->setProperties(p);
        QCOMPARE(header->sectionSize(CanMonitorModel::DataColumn), 333);
        QCOMPARE(page.w->liveModel()->columnCount(), 12);
        QVERIFY(header->sectionSize(CanMonitorModel::SignalsColumn) > 100);
        // A column never touched by hand follows the computed width again.
        const int computedName = header->sectionSize(CanMonitorModel::NameColumn);
        // This sets the width the column already has, so the header reports no change and the
        // column must not count as sized by hand.
        page.w->table()->setColumnWidth(CanMonitorModel::NameColumn, computedName);
        page.w->setProperties(p);
        QCOMPARE(header->sectionSize(CanMonitorModel::NameColumn), computedName);
        QCOMPARE(header->sectionSize(CanMonitorModel::DataColumn), 333);
    }

    void wheelScrollsSidewaysOnlyWithShiftOrCtrl_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sideways");
        QTest::newRow("plain") << int(Qt::NoModifier) << false;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << true;
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << true;
    }

    void wheelScrollsSidewaysOnlyWithShiftOrCtrl()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, sideways);
        MonitorPage page;
        page.attach();
        page.feedIds(0x100, 40);
        page.w->refreshRows();
        page.settle();
        QScrollBar *across = page.w->table()->horizontalScrollBar();
        // Without a horizontal range the value would stay 0 under any modifier. The plain case
        // would then pass without proving anything.
        QVERIFY(across->maximum() > 0);
        QWidget *viewport = page.w->table()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // One notch of a vertical wheel, -120 in y and nothing in x. Any sideways movement must
        // therefore come from the widget's handling of the modifier. The event goes to the
        // viewport, where the table receives its wheel events.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QCOMPARE(across->value() > 0, sideways);
    }

    void rowHeightsFollowThePayload()
    {
        MonitorPage page;
        page.attach();
        CanFrame fd = monitorFrame(0x100, 1000, 64);
        fd.fd = true;
        // The default summary sorts by ID, so the 8-byte frame 0x050 is row 0 and the 64-byte
        // frame 0x100 is row 1, and the row numbers in the check below are fixed. The long payload
        // wraps over several lines and needs more than three times the height.
        page.feed({monitorFrame(0x050), fd});
        page.w->refreshRows();
        page.settle();
        QTRY_VERIFY(page.w->table()->rowHeight(1) > page.w->table()->rowHeight(0) * 3);
    }

    void linkDropOnAnotherCardKeepsRecording()
    {
        QTemporaryDir folder;
        MonitorPage page({{QStringLiteral("sourceCardId"), QStringLiteral("A")},
                          {QStringLiteral("autoSave"), true},
                          {QStringLiteral("autoSaveDirectory"), folder.path()}});
        CommHub *hub = page.context.commHub();
        // Both links use the channel name "CAN0" and differ only in the card they are added under.
        // A monitor that matched by channel alone would stop recording when card B closes.
        CanLink a(nullptr, QStringLiteral("CAN0"));
        CanLink b(nullptr, QStringLiteral("CAN0"));
        hub->addLink(&a, QStringLiteral("A"));
        hub->addLink(&b, QStringLiteral("B"));
        page.attach();
        QVERIFY(openCan(a, QStringLiteral("MonA")));
        QVERIFY(openCan(b, QStringLiteral("MonB")));
        QVERIFY(page.w->recorder()->isRecording());
        b.close();
        QVERIFY(page.w->recorder()->isRecording());
        a.close();
        QVERIFY(!page.w->recorder()->isRecording());
        // The drop ends the recording but leaves the box checked. The box holds the operator's
        // wish, and that is what lets the recording start again when card A returns.
        QVERIFY(page.child<SableQt::CheckBox>("canAutoSave")->isChecked());
        // The monitored card coming back clears the table and records again.
        page.feedIds(0x100, 3);
        page.w->refreshRows();
        QVERIFY(page.w->proxy()->rowCount() == 0); // "can1" is not this monitor's card
        // One row from the right card is put in first, so that the clearing on reconnect can be
        // seen; an already empty table would prove nothing.
        page.feed({monitorFrame(0x1)}, false, monitorSource(QStringLiteral("A")));
        page.w->refreshRows();
        QCOMPARE(page.w->proxy()->rowCount(), 1);
        QVERIFY(openCan(a, QStringLiteral("MonA")));
        QVERIFY(page.w->recorder()->isRecording());
        QCOMPARE(page.w->proxy()->rowCount(), 0);
        a.close();
    }

    // For a whole card, the second channel opening is no new connection, since the card is already
    // up through CAN0, and the rows must stay. A monitor bound to CAN1 sees its own source connect
    // at that moment and starts afresh.
    void connectingTheSourceClearsTheTable_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("secondChannelClears");
        QTest::newRow("whole card") << QString() << false;
        QTest::newRow("one channel") << QStringLiteral("CAN1") << true;
    }

    void connectingTheSourceClearsTheTable()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, secondChannelClears);
        MonitorPage page({{QStringLiteral("sourceCardId"), QStringLiteral("A")},
                          {QStringLiteral("sourceEndpoint"), endpoint}});
        CommHub *hub = page.context.commHub();
        CanLink can0(nullptr, QStringLiteral("CAN0"));
        CanLink can1(nullptr, QStringLiteral("CAN1"));
        hub->addLink(&can0, QStringLiteral("A"));
        hub->addLink(&can1, QStringLiteral("A"));
        page.attach();
        QVERIFY(openCan(can0, QStringLiteral("MonMulti")));
        // The frame is marked as CAN1 because both cases accept that channel. It goes in between
        // the two opens, so the row count afterwards shows what the second open did.
        page.feed({monitorFrame(0x1)}, false, monitorSource(QStringLiteral("A"), QStringLiteral("CAN1")));
        page.w->refreshRows();
        QCOMPARE(page.w->proxy()->rowCount(), 1);
        QVERIFY(openCan(can1, QStringLiteral("MonMulti")));
        QCOMPARE(page.w->proxy()->rowCount(), secondChannelClears ? 0 : 1);
        can0.close();
        can1.close();
    }

    void inspectFollowsTheCurrentRow()
    {
        MonitorPage page;
        page.attach();
        page.feedIds(0x100, 2);
        page.w->refreshRows();
        auto *inspect = page.child<SableQt::ToolButton>("inspectCanPacket");
        QVERIFY(!inspect->isEnabled());
        // Selecting from code is enough: the button follows the table's current row, not a click.
        // Clearing removes that row, so the button must be disabled again.
        page.w->table()->setCurrentIndex(page.w->proxy()->index(1, 3));
        QVERIFY(inspect->isEnabled());
        page.child<SableQt::ToolButton>("canClear")->click();
        QVERIFY(!inspect->isEnabled());
        page.w->inspectRow(QModelIndex()); // nothing to show, nothing happens
    }

    void exportGoldenFiles_data()
    {
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("signalsShown");
        QTest::addColumn<QByteArray>("expected");
        // The mark comes first, every field is quoted, and lines end in CR LF. A quote inside a
        // field is doubled, so card c"1 appears as "c""1". A timestamp of 0 gives an empty time
        // but "0" in timestamp_ms, and the remote frame keeps its length of 4 with no data.
        QTest::newRow("scrolling log, 11 fields")
            << false << false
            << QByteArray("\xEF\xBB\xBF"
                          "\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"name\","
                          "\"timestamp_ms\",\"connection_id\",\"channel\"\r\n"
                          "\"1\",\"2025-12-17T05:40:00.123+00:00\",\"0x100\",\"RX\",\"Data\",\"3\",\"01 02 03\",\"\","
                          "\"1765950000123\",\"c\"\"1\",\"CAN0 \xC2\xB7 \"\r\n"
                          "\"2\",\"\",\"0x18FF50E5\",\"TX\",\"RTR\",\"4\",\"\",\"\",\"0\",\"c\"\"1\",\"\"\r\n"
                          "\"3\",\"2025-12-17T05:40:00.223+00:00\",\"0x100\",\"RX\",\"Data\",\"3\",\"01 02 03\",\"\","
                          "\"1765950000223\",\"c\"\"1\",\"CAN0 \xC2\xB7 \"\r\n");
        // Period, count and signals raise the 11 fields to 14. Frame 0x100 came twice,
        // 1765950000223 - 1765950000123 = 100 ms apart, hence "100.0" and "2" with the later
        // sequence 3. It stands before sequence 2 because the summary is ordered by ID. The remote
        // frame came once, so its period is empty.
        QTest::newRow("summary with signals, 14 fields")
            << true << true
            << QByteArray("\xEF\xBB\xBF"
                          "\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"period_ms\","
                          "\"count\",\"name\",\"signals\",\"timestamp_ms\",\"connection_id\",\"channel\"\r\n"
                          "\"3\",\"2025-12-17T05:40:00.223+00:00\",\"0x100\",\"RX\",\"Data\",\"3\",\"01 02 03\",\"100.0\","
                          "\"2\",\"\",\"\",\"1765950000223\",\"c\"\"1\",\"CAN0 \xC2\xB7 \"\r\n"
                          "\"2\",\"\",\"0x18FF50E5\",\"TX\",\"RTR\",\"4\",\"\",\"\",\"1\",\"\",\"\",\"0\",\"c\"\"1\",\"\"\r\n");
    }

    void exportGoldenFiles()
    {
        QFETCH(bool, summary);
        QFETCH(bool, signalsShown);
        QFETCH(QByteArray, expected);
        // The empty card ID is set on purpose, as the frames below come from card c"1 and not from
        // the page's default card.
        MonitorPage page({{QStringLiteral("sourceCardId"), QString()},
                          {QStringLiteral("displayMode"), summary ? QStringLiteral("按 ID 汇总") : QStringLiteral("滚动日志")},
                          {QStringLiteral("showSignals"), signalsShown}});
        page.attach();
        const DataSource s = monitorSource(QStringLiteral("c\"1"), QStringLiteral("CAN0"));
        page.feed({monitorFrame(0x100, 1765950000123LL, 3)}, false, s);
        CanFrame rtr = monitorFrame(0x18FF50E5, 0, 4, true);
        rtr.remote = true;
        page.feed({rtr}, true, monitorSource(QStringLiteral("c\"1")));
        page.feed({monitorFrame(0x100, 1765950000223LL, 3)}, false, s);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        QVERIFY2(page.w->writeCsv(path, &error), qPrintable(error)); // takes the pending frames first
        const QByteArray got = readAll(path);
        QCOMPARE(got, expected);

        const QList<QStringList> rows = pythonCsv(path);
        // The byte comparison fixes the layout, and this second reading shows that another CSV
        // reader finds the same records and fields. The expected count includes the header, so an
        // empty result from the helper fails here.
        QCOMPARE(rows.size(), expected.count("\r\n"));
        for (const QStringList &row : rows)
            QCOMPARE(row.size(), summary ? 14 : 11);
        QCOMPARE(rows.at(1).at(rows.at(1).size() - 2), QStringLiteral("c\"1"));
        QCOMPARE(rows.at(1).last(), QStringLiteral("CAN0 · "));
    }

    void exportWhileFrozenWritesTheNewestFilteredRows()
    {
        MonitorPage page({{QStringLiteral("displayMode"), QStringLiteral("滚动日志")},
                          {QStringLiteral("maxMessages"), 20},
                          {QStringLiteral("autoScroll"), false}});
        page.attach();
        page.feedIds(0x100, 20);
        page.w->refreshRows();
        page.settle();
        // The live model now holds 11-30 while the frozen copy still shows 1-20, so the two
        // sources would export different rows.
        page.feedIds(0x200, 10);
        page.w->refreshRows();
        QVERIFY(page.w->frozenModel());
        // Setting the filter would unfreeze; set it on the proxy directly, as a filter in force.
        page.w->proxy()->setFilter(parseCanIdFilter(QStringLiteral("100-1FF"), nullptr), 0);
        // These two are left pending with no refreshRows(). The export has to take them in first,
        // which pushes out 11 and 12; without that step the list would start at 11.
        page.feedIds(0x300, 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frozen.csv"));
        QString error;
        QVERIFY2(page.w->writeCsv(path, &error), qPrintable(error));
        // Exporting reads the live rows but must not disturb the reader, so the frozen view is
        // still in place afterwards.
        QVERIFY(page.w->frozenModel());
        const QList<QStringList> rows = pythonCsv(path);
        QStringList sequences;
        for (int i = 1; i < rows.size(); ++i)
            sequences << rows.at(i).first();
        // Kept: 13-32; of those 13-20 are 0x10C-0x113, in arrival order.
        QCOMPARE(sequences, (QStringList{"13", "14", "15", "16", "17", "18", "19", "20"}));
    }

    void exportPathsAndFailures()
    {
        MonitorPage designer(QJsonObject(), false);
        QTemporaryDir dir;
        // The ending is compared without regard to case, so a.CSV is kept. A name without it gets
        // .csv added, and another ending is not replaced: c.txt becomes c.txt.csv.
        QVERIFY(designer.w->exportCsvTo(dir.filePath(QStringLiteral("a.CSV"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.CSV"))));
        QVERIFY(designer.w->exportCsvTo(dir.filePath(QStringLiteral("b"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("b.csv"))));
        QVERIFY(designer.w->exportCsvTo(dir.filePath(QStringLiteral("c.txt"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("c.txt.csv"))));
        // The designer's table is empty: the mark and the header only.
        const QByteArray empty = readAll(dir.filePath(QStringLiteral("b.csv")));
        QVERIFY(empty.startsWith("\xEF\xBB\xBF\"sequence\""));
        QCOMPARE(empty.count("\r\n"), 1);

        // A path under a regular file cannot be written; attached, that is one notice.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A monitor that is not attached has no page to show a notice on, so the return value is
        // the only sign of the failure.
        QVERIFY(!designer.w->exportCsvTo(dir.filePath(QStringLiteral("file/x.csv"))));
        MonitorPage page;
        Notices notices(&page.context);
        page.attach();
        QVERIFY(!page.w->exportCsvTo(dir.filePath(QStringLiteral("file/x.csv"))));
        QCOMPARE(notices.lines.size(), 1);
        QVERIFY(notices.lines.first().startsWith(QStringLiteral("保存失败|")));
        QVERIFY(notices.lines.first().endsWith(QStringLiteral("|错误|2000")));
    }

    void unwritableFolderStopsRecording()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MonitorPage page({{QStringLiteral("autoSaveDirectory"), dir.filePath(QStringLiteral("file/captures"))}});
        Notices notices(&page.context);
        page.attach();
        auto *box = page.child<SableQt::CheckBox>("canAutoSave");
        box->setChecked(true); // a folder is set: recording starts without a dialog
        QVERIFY(!page.w->folderDialog());
        // The recording counts as started although the folder cannot be created. The failure shows
        // only after frames have arrived, which is why the check of the box further down waits.
        QVERIFY(page.w->recorder()->isRecording());
        page.feedIds(0x100, 3);
        QTRY_VERIFY(!box->isChecked());
        QVERIFY(!page.w->recorder()->isRecording());
        // Three frames are lost, but the operator must get a single notice about the stop, not one
        // for each frame.
        QCOMPARE(notices.lines.size(), 1);
        QVERIFY2(notices.lines.first().startsWith(QStringLiteral("CAN 自动保存已停止|")), qPrintable(notices.lines.first()));
        QVERIFY(notices.lines.first().contains(QStringLiteral("帧未确认保存|错误|6000")));
        QVERIFY(!page.child<SableQt::ToolButton>("canCaptureFolder")->isVisible());
    }

    void checkingWithoutFolderAsksAndCancelUnchecks()
    {
        MonitorPage page;
        page.attach();
        auto *box = page.child<SableQt::CheckBox>("canAutoSave");
        box->setChecked(true);
        // The dialog does not block: setChecked() has returned and the dialog is still open, so
        // the test can operate it. Nothing may be recorded until a folder has been chosen.
        QFileDialog *dialog = page.w->folderDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(!page.w->recorder()->isRecording());
        dialog->reject();
        QVERIFY(!box->isChecked());
        QVERIFY(!page.w->folderDialog());

        // Accepting a folder records there for this run only.
        QTemporaryDir chosen;
        box->setChecked(true);
        dialog = page.w->folderDialog();
        QVERIFY(dialog);
        dialog->setDirectory(chosen.path());
        dialog->selectFile(chosen.path());
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class still runs the file dialog's own version, as the method is virtual.
        static_cast<QDialog *>(dialog)->accept();
        QVERIFY(box->isChecked());
        // Compared as QDir and not as text, so that a difference in how the same path is written
        // does not matter.
        QCOMPARE(QDir(page.w->effectiveAutoSaveDirectory()), QDir(chosen.path()));
        QVERIFY(page.w->recorder()->isRecording());
        // The chosen folder takes effect without entering the properties. Otherwise an operator's
        // choice at run time would become part of the design.
        QVERIFY(page.w->properties().value(QStringLiteral("autoSaveDirectory")).toString().isEmpty());
        page.w->detachRuntime();
        QVERIFY(!page.w->recorder()->isRecording());
    }

    void folderIsRelativeToTheProjectAndOnlyADirectoryIsOpened()
    {
        // The spaces around the name are part of the test: they must be trimmed before the name is
        // resolved against the base folder.
        MonitorPage page({{QStringLiteral("autoSaveDirectory"), QStringLiteral("  captures  ")}});
        QCOMPARE(page.w->effectiveAutoSaveDirectory(), QDir(page.base.path()).filePath(QStringLiteral("captures")));
        QCOMPARE(page.child<SableQt::ToolButton>("canCaptureFolder")->toolTip(),
                 QDir(page.base.path()).filePath(QStringLiteral("captures")));
        // Something exists at the path, so a check for existence alone would go on to open it. The
        // widget has to see that it is not a directory and show one notice with the full path.
        QFile file(QDir(page.base.path()).filePath(QStringLiteral("captures")));
        QVERIFY(file.open(QIODevice::WriteOnly)); // a file, not a folder
        file.close();
        Notices notices(&page.context);
        page.attach();
        QVERIFY(!page.w->openAutoSaveDirectory());
        QCOMPARE(notices.lines, (QStringList{QStringLiteral("无法打开保存目录|%1|错误|2000")
                                                 .arg(page.w->effectiveAutoSaveDirectory())}));

        QJsonObject p = page.w->properties();
        p.insert(QStringLiteral("autoSaveDirectory"), QStringLiteral("/abs/folder"));
        page.w->setProperties(p);
        QCOMPARE(page.w->effectiveAutoSaveDirectory(), QStringLiteral("/abs/folder"));
    }

    void rowsPerFileRestartsOnlyWhileRecording()
    {
        QTemporaryDir folder;
        MonitorPage page({{QStringLiteral("autoSaveDirectory"), folder.path()}, {QStringLiteral("autoSaveRows"), 5}});
        page.attach();
        auto *rows = page.child<SableQt::SpinBox>("canAutoSaveRows");
        QCOMPARE(rows->value(), 5);
        // While nothing is recording, a new row count is only stored; it must not start a
        // recording.
        rows->setValue(6);
        QVERIFY(!page.w->recorder()->isRecording());
        page.child<SableQt::CheckBox>("canAutoSave")->setChecked(true);
        QVERIFY(page.w->recorder()->isRecording());
        // The spy is made after the recording has begun, so the one signal it counts is the end of
        // the first series, brought about by the change from 6 to 7. Recording must already be on
        // again at that point.
        QSignalSpy finished(page.w->recorder(), &CanRecorder::finished);
        rows->setValue(7); // a new series: the earlier writer ends
        QVERIFY(page.w->recorder()->isRecording());
        QTRY_COMPARE(finished.size(), 1);
    }
};

int main(int argc, char **argv)
{
    // The export's time field is local time; the golden files are written in UTC.
    qputenv("TZ", "UTC");
    // The zone is set before the application object and before any time is converted, since the C
    // library may keep the zone it read first.
    QApplication app(argc, argv);
    TestCanMonitorWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canmonitorwidget.moc"
