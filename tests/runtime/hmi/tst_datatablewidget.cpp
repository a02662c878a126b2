// The record table: latest frame in place or rebuilt, row mode columns and cap, points
// mode on a timer and on a trigger point, pause, and the CSV export's exact bytes.
#include "runtime/hmi/widgets/datatablewidget.h"

#include "core/common/message.h"
#include "core/project/project.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/view/itemviews.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/projectdata.h"

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;

namespace {

// Fields are appended in list order, and that order counts: the latest-frame test sends the same
// two fields swapped to make the table rebuild.
Message msg(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    Message m;
    for (const auto &e : entries)
        m.append(QString::fromUtf8(e.first), e.second);
    return m;
}

// Each pair becomes one {"field", "label"} object. An empty label is passed on as it is, so the
// tests can check the header the table picks instead: "@time" gives "时间", other fields give their
// own name.
QJsonArray columns(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QJsonArray out;
    for (const auto &c : list)
        out.append(QJsonObject{{"field", c.first}, {"label", c.second}});
    return out;
}

QStringList row(const DataTableWidget &w, int r)
{
    QStringList out;
    for (int c = 0; c < w.table()->columnCount(); ++c)
        out << (w.table()->item(r, c) ? w.table()->item(r, c)->text() : QStringLiteral("<none>"));
    return out;
}

// Dereferences the header items unchecked, so the table must have created one for every column it
// shows.
QStringList headers(const DataTableWidget &w)
{
    QStringList out;
    for (int c = 0; c < w.table()->columnCount(); ++c)
        out << w.table()->horizontalHeaderItem(c)->text();
    return out;
}

// Members are destroyed in reverse order, so the table goes before the context it is attached to.
struct TableRig
{
    RuntimeContext context;
    std::unique_ptr<DataTableWidget> table;
    // The order matters: the project with its points p1 to p3 is loaded first, then the table is
    // made and attached, and the context becomes active last. The recordTimer checks right after
    // construction rely on the rig being fully running here.
    explicit TableRig(const QJsonObject &properties = {})
    {
        Project project;
        project.logic = QJsonDocument::fromJson(R"({"points":[{"name":"p1"},{"name":"p2"},{"name":"p3"}]})").object();
        context.loadProject(project);
        table = make<DataTableWidget>("DataTable", properties, QSize(350, 250));
        table->attachRuntime(&context);
        context.setActive(true);
    }
    // Emits the hub's signal directly, so no connection is needed and the table has handled the
    // message when this returns. The card is what the table's sourceCardId property is compared
    // with.
    void receive(const Message &m, const QString &card = QString())
    {
        DataSource s;
        s.cardId = card;
        Q_EMIT context.commHub()->messageReceived(m, s);
    }
    // Stores a current value in the project data. In the trigger test this adds no row by itself;
    // the change is announced separately through pointsChanged(), which lets a test choose which
    // points count as changed.
    void setPoint(const char *name, const QVariant &value)
    {
        context.projectData()->setPointValue(QString::fromUtf8(name), value, DataSource(), PointQuality::Valid,
                                             QDateTime::currentDateTime(), QString());
    }
    void pointsChanged(const Message &changed) { Q_EMIT context.projectData()->valuesChanged(changed); }
};

const QJsonObject kRowMode{{"recordMode", "逐行记录"}};

// Takes extra by value, so the caller's object stays as it was. The two keys are inserted last and
// replace entries of the same name in extra.
QJsonObject rowMode(const QJsonArray &cols, QJsonObject extra = {})
{
    extra.insert("recordMode", "逐行记录");
    extra.insert("recordColumns", cols);
    return extra;
}

} // namespace

class TestDataTableWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void latestFrameUpdatesInPlaceOrRebuilds()
    {
        TableRig rig;
        QCOMPARE(headers(*rig.table), (QStringList{"字段", "值"}));
        rig.receive(msg({{"a", 1}, {"b", true}}));
        // The pointer is kept because text alone cannot tell an updated cell from a rebuilt one;
        // the next comparison checks the item's identity.
        QTableWidgetItem *first = rig.table->table()->item(0, 1);
        // Same names in the same order, so the items stay. The values also cover two text forms:
        // the double 2.0 keeps its decimal as "2.0", and an invalid QVariant reads "None".
        rig.receive(msg({{"a", 2.0}, {"b", QVariant()}}));
        QCOMPARE(rig.table->table()->item(0, 1), first); // same cell, new text
        QCOMPARE(row(*rig.table, 0), (QStringList{"a", "2.0"}));
        QCOMPARE(row(*rig.table, 1), (QStringList{"b", "None"}));
        rig.receive(msg({{"b", 3}, {"a", 4}})); // reordered: rebuilt
        QCOMPARE(row(*rig.table, 0), (QStringList{"b", "3"}));
        // A third field changes the set of names, and its map value is expected as compact JSON in
        // a single cell.
        rig.receive(msg({{"b", 3}, {"a", 4}, {"c", QVariantMap{{"k", 1}}}}));
        QCOMPARE(row(*rig.table, 2), (QStringList{"c", "{\"k\":1}"}));
        // A message without fields empties the table; the last frame is not left standing.
        rig.receive(Message());
        QCOMPARE(rig.table->table()->rowCount(), 0);
    }

    // Each refused message is stopped by one gate alone: first the wrong card, then the inactive
    // context, then the pause button. The final message passes all three, which shows that the
    // earlier refusals came from the gates.
    void ignoredWhenInactivePausedOrFiltered()
    {
        TableRig rig({{"sourceCardId", "c1"}});
        rig.receive(msg({{"a", 1}}), QStringLiteral("c2"));
        QCOMPARE(rig.table->table()->rowCount(), 0);
        rig.context.setActive(false);
        rig.receive(msg({{"a", 1}}), QStringLiteral("c1"));
        QCOMPARE(rig.table->table()->rowCount(), 0);
        rig.context.setActive(true);
        rig.table->pauseButton()->setChecked(true);
        QCOMPARE(rig.table->pauseButton()->toolTip(), QStringLiteral("恢复刷新"));
        rig.receive(msg({{"a", 1}}), QStringLiteral("c1"));
        QCOMPARE(rig.table->table()->rowCount(), 0);
        rig.table->pauseButton()->setChecked(false);
        rig.receive(msg({{"a", 1}}), QStringLiteral("c1"));
        QCOMPARE(rig.table->table()->rowCount(), 1);
        // Re-attaching unpauses.
        rig.table->pauseButton()->setChecked(true);
        rig.table->detachRuntime();
        // The rig never shows the table, so isVisible() would be false in any case. isVisibleTo()
        // asks whether the tool bar would appear if its parent were shown.
        QVERIFY(!rig.table->toolBar()->isVisibleTo(rig.table.get()));
        rig.table->attachRuntime(&rig.context);
        QVERIFY(!rig.table->isPaused());
        QVERIFY(!rig.table->pauseButton()->isChecked());
    }

    void rowModeColumns_data()
    {
        QTest::addColumn<QJsonArray>("cols");
        QTest::addColumn<QStringList>("expectedHeaders");
        QTest::addColumn<bool>("hint");
        // The last value is whether the hint is expected in place of the table. A time column
        // needs at least one real field beside it to record anything.
        QTest::newRow("time and field") << columns({{"@time", ""}, {"temp", "温度"}}) << QStringList{"时间", "温度"}
                                        << false;
        // Field names are trimmed: " " becomes empty and its column is dropped, while " temp "
        // becomes "temp". Its blank label counts as none, so the header is the field name.
        QTest::newRow("blank field dropped") << columns({{" ", "x"}, {" temp ", " "}}) << QStringList{"temp"} << false;
        QTest::newRow("only time") << columns({{"@time", "T"}}) << QStringList{"T"} << true;
        QTest::newRow("none") << QJsonArray() << QStringList() << true;
    }
    void rowModeColumns()
    {
        QFETCH(QJsonArray, cols);
        QFETCH(QStringList, expectedHeaders);
        QFETCH(bool, hint);
        TableRig rig(rowMode(cols));
        QCOMPARE(headers(*rig.table), expectedHeaders);
        // isHidden() reads the widget's own hide flag, so hint and table can be compared without
        // showing the window. Exactly one of the two must be hidden.
        QCOMPARE(rig.table->hintLabel()->isHidden(), !hint);
        QCOMPARE(rig.table->table()->isHidden(), hint);
        QVERIFY(rig.table->table()->verticalHeader()->isHidden());
        // Covers both ways in, the hub's message and a direct appendRows(). Two rows are expected
        // with usable columns and none while the hint stands in for the table.
        rig.receive(msg({{"temp", 1}}));
        rig.table->appendRows(msg({{"temp", 2}}));
        QCOMPARE(rig.table->table()->rowCount(), hint ? 0 : 2);
    }

    void rowModeRecordsMessagesWithAColumnField()
    {
        TableRig rig(rowMode(columns({{"@time", ""}, {"temp", ""}, {"hum", ""}})));
        rig.receive(msg({{"other", 1}}));
        QCOMPARE(rig.table->table()->rowCount(), 0);
        // One matching field is enough for a row: hum fills its column, temp stays empty and x has
        // no column to go to.
        rig.receive(msg({{"hum", 40}, {"x", 0}}));
        QCOMPARE(rig.table->table()->rowCount(), 1);
        const QStringList r = row(*rig.table, 0);
        // The time of day differs on every run, so its form HH:mm:ss.zzz is checked; the other
        // cells are compared exactly.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")).match(r.at(0)).hasMatch(),
                 qPrintable(r.at(0)));
        QCOMPARE(r.mid(1), (QStringList{"", "40"}));
    }

    void rowCapRemovesTheOldest_data()
    {
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("kept");
        // A cap below 10 is raised to 10. Of the 30 messages 0 to 29, the rows 20 to 29 remain, so
        // the first row reads 30 - 10 = 20.
        QTest::newRow("3 counts as 10") << 3 << 10;
        QTest::newRow("12") << 12 << 12;
    }
    void rowCapRemovesTheOldest()
    {
        QFETCH(int, maxRows);
        QFETCH(int, kept);
        TableRig rig(rowMode(columns({{"n", ""}}), {{"maxRows", maxRows}}));
        for (int i = 0; i < 30; ++i)
            rig.receive(msg({{"n", i}}));
        QCOMPARE(rig.table->table()->rowCount(), kept);
        QCOMPARE(row(*rig.table, 0).first(), QString::number(30 - kept));
        QCOMPARE(row(*rig.table, kept - 1).first(), QStringLiteral("29"));
    }

    void pointsModeOnATimer()
    {
        TableRig rig(rowMode(columns({{"p1", ""}, {"p2", ""}}), {{"recordSource", "points"}, {"recordIntervalMs", 20}}));
        QVERIFY(rig.table->recordTimer()->isActive());
        QCOMPARE(rig.table->recordTimer()->interval(), 20);
        // The timer can fire only once the event loop runs, which first happens in the QTRY below.
        // The value is therefore in place before the first row, which reads "7", with "" for p2
        // because it was never set.
        rig.setPoint("p1", 7);
        QTRY_VERIFY(rig.table->table()->rowCount() >= 2);
        QCOMPARE(row(*rig.table, 0), (QStringList{"7", ""}));
        rig.context.setActive(false);
        const int rows = rig.table->table()->rowCount();
        // Four intervals of 20 ms pass, enough for further rows to appear if an inactive page
        // still recorded.
        QTest::qWait(80);
        QCOMPARE(rig.table->table()->rowCount(), rows);
        rig.table->detachRuntime();
        QVERIFY(!rig.table->recordTimer()->isActive());
    }

    void pointsModeOnATriggerPoint()
    {
        TableRig rig(rowMode(columns({{"p1", ""}, {"p2", ""}}), {{"recordSource", "points"}, {"recordTriggerPoint", "p1"}}));
        QVERIFY(!rig.table->recordTimer()->isActive());
        rig.setPoint("p1", 1);
        rig.setPoint("p2", 2);
        // p2 is a column but not the trigger, so its change adds no row although both points
        // already have values.
        rig.pointsChanged(msg({{"p2", 2}}));
        QCOMPARE(rig.table->table()->rowCount(), 0);
        rig.pointsChanged(msg({{"p1", QVariant()}})); // no valid value: no record
        QCOMPARE(rig.table->table()->rowCount(), 0);
        // The change message only decides that a row is recorded. The cells come from the project
        // data, which is why p2 reads "2" though this message does not name it.
        rig.pointsChanged(msg({{"p1", 1}}));
        QCOMPARE(rig.table->table()->rowCount(), 1);
        QCOMPARE(row(*rig.table, 0), (QStringList{"1", "2"})); // every column's current value
    }

    void pointsModeAnyColumnPoint()
    {
        // With neither an interval nor a trigger point, a change of a point that has a column
        // records a row. p3 exists in the project but has no column, so its change is ignored.
        TableRig rig(rowMode(columns({{"p1", ""}}), {{"recordSource", "points"}}));
        rig.pointsChanged(msg({{"p3", 1}}));
        QCOMPARE(rig.table->table()->rowCount(), 0);
        rig.pointsChanged(msg({{"p1", 5}}));
        QCOMPARE(rig.table->table()->rowCount(), 1);
    }

    void csvExportBytes()
    {
        TableRig rig(rowMode(columns({{"a", "x,y"}, {"b", ""}})));
        // Commas, quotes, line feeds and carriage returns each call for quoting, and a quote
        // inside is doubled: a,"b is written as "a,""b". The text plain stays bare.
        rig.receive(msg({{"a", "a,\"b"}, {"b", "plain"}}));
        rig.receive(msg({{"a", "line\nbreak"}, {"b", "cr\ronly"}}));
        // b is missing from this message, so its line still ends in a comma followed by an empty
        // field.
        rig.receive(msg({{"a", "中文"}}));
        // The export begins with the UTF-8 byte order mark and ends each record with CR LF. The
        // mark is a literal of its own because a hex escape runs on over any hex digits that
        // follow it.
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "\"x,y\",b\r\n"
                                    "\"a,\"\"b\",plain\r\n"
                                    "\"line\nbreak\",\"cr\ronly\"\r\n" +
                                    QStringLiteral("中文,\r\n").toUtf8();
        QCOMPARE(rig.table->csvBytes(), expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        QVERIFY(rig.table->writeCsv(path, &error));
        QFile file(path);
        // Opened without the Text flag, so line ends are compared as the bytes on disk.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    void csvSuffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        // The suffix test ignores case, and another extension is extended instead of replaced:
        // a.txt becomes a.txt.csv.
        QTest::newRow("kept") << "/t/a.csv" << "/t/a.csv";
        QTest::newRow("upper kept") << "/t/a.CSV" << "/t/a.CSV";
        QTest::newRow("appended") << "/t/a" << "/t/a.csv";
        QTest::newRow("other extension") << "/t/a.txt" << "/t/a.txt.csv";
    }
    void csvSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(DataTableWidget::withCsvSuffix(chosen), used);
    }

    void csvFailureSaysWhy()
    {
        TableRig rig;
        rig.receive(msg({{"a", 1}}));
        QTemporaryDir dir;
        QString error;
        // The parent folder does not exist. writeCsv() must not create it; it returns false and
        // fills the error text.
        QVERIFY(!rig.table->writeCsv(dir.filePath(QStringLiteral("missing/out.csv")), &error));
        QVERIFY(!error.isEmpty());
    }

    void csvFailureKeepsTheOldFile()
    {
        TableRig rig;
        rig.receive(msg({{"a", 1}}));
        QTemporaryDir dir;
        QString error;
        // A read-only folder: the existing file keeps its bytes.
        const QString path = dir.filePath(QStringLiteral("old.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // The file itself stays writable; only its folder loses the write right. Writing into the
        // file in place would succeed and destroy "old", so the expected failure shows that the
        // export has to create something in the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        error.clear();
        const bool written = rig.table->writeCsv(path, &error);
        // Restored before any check, because a failing check leaves the test at once and the
        // temporary folder could then not be emptied.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (written)
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY(!error.isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void exportReportsOnlyFailures()
    {
        TableRig rig;
        rig.receive(msg({{"a", 1}}));
        QSignalSpy notes(&rig.context, &RuntimeContext::notificationRequested);
        QTemporaryDir dir;
        // exportTo() adds the suffix itself, so "t" arrives on disk as "t.csv". Success is silent.
        QVERIFY(rig.table->exportTo(dir.filePath(QStringLiteral("t"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("t.csv"))));
        QCOMPARE(notes.size(), 0);
        QVERIFY(!rig.table->exportTo(dir.filePath(QStringLiteral("no/such/t.csv"))));
        QCOMPARE(notes.size(), 1);
        // The signal's arguments are title, text, type and duration in milliseconds. The text
        // carries the reason, so it is only checked for not being empty.
        QCOMPARE(notes.at(0).at(0).toString(), QStringLiteral("保存失败"));
        QVERIFY(!notes.at(0).at(1).toString().isEmpty());
        QCOMPARE(notes.at(0).at(2).toString(), QStringLiteral("错误"));
        QCOMPARE(notes.at(0).at(3).toInt(), 2000);
        rig.table->detachRuntime();
        QVERIFY(!rig.table->exportTo(dir.filePath(QStringLiteral("no/such/t.csv"))));
        QCOMPARE(notes.size(), 1); // detached: nobody to tell
    }

    void clearKeepsColumns()
    {
        TableRig rig(rowMode(columns({{"a", ""}})));
        rig.receive(msg({{"a", 1}}));
        // The button is looked up by its object name, so that name is part of what the widget must
        // keep.
        rig.table->findChild<SableQt::ToolButton *>(QStringLiteral("tableClear"))->click();
        QCOMPARE(rig.table->table()->rowCount(), 0);
        QCOMPARE(headers(*rig.table), QStringList{"a"});
    }
};

QTEST_MAIN(TestDataTableWidget)
#include "tst_datatablewidget.moc"
