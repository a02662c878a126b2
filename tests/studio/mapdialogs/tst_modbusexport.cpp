// The Modbus point-map export: route choice, the save dialog's endings and overwrite question,
// the written files (checked with python3's json and csv), the card assignment, the round trip.
#include "comm/modbus/modbusmap.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/projectdata.h"
#include "studio/mapdialogs/modbusmapdialogs.h"
#include "common/peers.h"
#include "common/pythonoracle.h"
#include "mapdialogtestkit.h"
#include "modbusfixtures.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vtl;
using namespace maptest;

namespace {

// Builds one data point as a project's logic stores it: a holding register (保持寄存器) read as uint16.
// A negative slave, an empty card or an empty endpoint leaves its key out of the binding instead
// of storing an empty value, so modbusPoint("Auto", 7, -1, QString(), QString()) has a binding of
// four keys and is tied to no connection. Tests that need another area or type overwrite those
// keys in the returned object.
QJsonObject modbusPoint(const QString &name, int reg, int slave = -1, const QString &card = QStringLiteral("tcp1"),
                        const QString &endpoint = kRoute.endpoint)
{
    QJsonObject binding{{"parseMode", "Modbus"}, {"mbArea", "保持寄存器"}, {"mbRegIndex", reg}, {"mbDataType", "uint16"}};
    if (!card.isEmpty())
        binding.insert("sourceCardId", card);
    if (!endpoint.isEmpty())
        binding.insert("sourceEndpoint", endpoint);
    // Slave 0 would be stored too; a negative number is what leaves the point without a slave of
    // its own.
    if (slave >= 0)
        binding.insert("mbSlaveFilter", slave);
    return QJsonObject{{"name", name}, {"binding", binding}};
}

// Runs a python3 script with the arguments as sys.argv[1] onwards and returns what it printed,
// without the newline that print adds. A failed run comes back as text instead of failing here, so
// the caller's QCOMPARE shows python's own error beside the expected value.
QString python(const QString &script, const QStringList &arguments)
{
    QByteArray out;
    QString error;
    if (!vtltest::runPython(QStringList{"-c", script} + arguments, QByteArray(), &out, &error))
        return QStringLiteral("python failed: ") + error;
    return QString::fromUtf8(out).trimmed();
}

} // namespace

// Drives the real export and import calls with their dialogs answered from code. Each test
// registers a callback for a dialog by its object name before the call that opens it, since that
// call returns when the dialog has closed. File names come from the hook that init installs, which
// reads m_answer and m_filter at the moment it is asked, so a test may set them at any point
// before the export.
class TestModbusExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test, a failed one included. The callbacks hold references to locals of
    // their test function, so one whose dialog did not come must not stay registered for the next
    // test.
    void cleanup() { dropPendingWatchers(); }

    // Runs once before all tests; the window stays open as the parent of every dialog they raise.
    void initTestCase()
    {
        m_window.resize(1200, 800);
        m_window.show();
    }

    void init()
    {
        // Deletes the previous test's folder with its files before the next test starts in a new,
        // empty one.
        m_dir.reset(new QTemporaryDir);
        m_answer.clear();
        m_filter.clear();
        m_seenFilters.clear();
        // Stands in for the native save dialog. The answer is returned as given, with no ending
        // added and no question about an existing file, so both are left to the code under test.
        // The empty answer set above is what a cancelled Qt file dialog returns.
        mapFileDialogs().saveFile = [this](QWidget *, const QString &, const QString &, const QString &filters,
                                           QString *selected) {
            m_seenFilters = filters;
            // With no filter chosen by the test, the caller's own preselection is left as it was.
            if (!m_filter.isEmpty())
                *selected = m_filter;
            return m_answer;
        };
    }

    // Export from a project without points: a notice with a single button, and false as the
    // result. The route passed in does not matter, as there is nothing to export on any route.
    void noPoints()
    {
        QString title, text;
        onDialog("modbusMapNotice", [&](AppDialog *d) {
            // Values are copied out of the callback and compared after the call. QVERIFY and
            // QCOMPARE return from the function they stand in, and inside a callback that is the
            // lambda, not the test.
            title = d->windowTitle();
            text = child<QLabel>(d, "modbusMapNoticeText")->text();
            QVERIFY(d->cancelButton()->isHidden());
            accept(d);
        });
        Project project = modbusProject(m_dir->path());
        QVERIFY(!exportModbusPoints(project, kRoute, &m_window));
        QCOMPARE(text, QStringLiteral("工程中还没有可导出的 Modbus 设备数据点。"));
    }

    // One route: no question; the file parses with python3's json and carries the schema.
    void oneRouteJson()
    {
        // Both points are on the same card and endpoint and name no slave, so they form one route
        // and the empty DataRoute passed below leaves nothing to choose.
        Project project = modbusProject(m_dir->path());
        project.logic = QJsonObject{{"points", QJsonArray{modbusPoint("Level", 3), modbusPoint("Speed", 4)}}};
        // The name has no ending; the file is expected at out.mbmap.json, which is the path python
        // opens below.
        m_answer = m_dir->path() + "/out";
        bool asked = false;
        // Registered to prove that it is not needed: the flag turns true if the dialog comes, and
        // the cancel would then end the export.
        onDialog("modbusExportRouteDialog", [&](AppDialog *d) {
            asked = true;
            cancel(d);
        }, 300);
        QString notice;
        // Should the export fail with a notice, this closes it and keeps its text for the failure
        // message below.
        onDialog("modbusMapNotice", [&](AppDialog *d) {
            notice = child<QLabel>(d, "modbusMapNoticeText")->text();
            accept(d);
        }, 3000);
        QVERIFY2(exportModbusPoints(project, DataRoute(), &m_window), qPrintable(notice));
        QVERIFY(!asked);
        // An export offers both formats, JSON first. The same CSV entry is what saveEndings hands
        // back as the chosen filter.
        QCOMPARE(m_seenFilters, QStringLiteral("Vantelo Modbus 点表 (*.mbmap.json);;CSV 点表 (*.csv)"));
        const QString result = python("import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                      "print(d['schema'], ','.join(p['name'] for p in d['points']))",
                                      {m_dir->path() + "/out.mbmap.json"});
        QCOMPARE(result, QStringLiteral("vantelo.modbus-map/v1 Level,Speed"));
    }

    // Slaves 3 and 5 on one card and endpoint: two routes, slave 3 first.
    void routeChoice()
    {
        // The points are listed out of order on purpose: slave 5, slave 3, then one without card,
        // endpoint or slave. The last makes a route of its own, shown as automatic connection with
        // slave 1, so the dialog offers three entries in all.
        Project project = modbusProject(m_dir->path());
        project.logic = QJsonObject{{"points", QJsonArray{modbusPoint("Five", 1, 5), modbusPoint("Three", 2, 3),
                                                          modbusPoint("Auto", 7, -1, QString(), QString())}}};
        QStringList items;
        int preselected = -1;
        // Records what is offered and what is preselected, then moves one entry down, so that the
        // exported file shows the user's choice and not the preselection.
        onDialog("modbusExportRouteDialog", [&](AppDialog *d) {
            auto *box = child<SableQt::ComboBox>(d, "modbusExportRoute");
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            preselected = box->currentIndex();
            box->setCurrentIndex(preselected + 1);
            accept(d);
        });
        m_answer = m_dir->path() + "/slave.mbmap.json";
        // The route names the card but no endpoint. The first route of that card, slave 3 at index
        // 1, is preselected; one further is slave 5.
        QVERIFY(exportModbusPoints(project, DataRoute{"tcp1", QString()}, &m_window));
        QCOMPARE(items, (QStringList{"自动连接 · 从站 1", "tcp1 · 127.0.0.1:502 · 从站 3",
                                     "tcp1 · 127.0.0.1:502 · 从站 5"}));
        QCOMPARE(preselected, 1);
        // The file is read back through the program's own loader. It holds the points of the
        // chosen route alone, and the route's slave has become the map's default slave.
        const std::optional<ModbusMap> map = loadModbusMapFile(m_answer);
        QVERIFY(map.has_value());
        QCOMPARE(map->defaultSlave, 5);
        QCOMPARE(map->points.size(), 1);
        QCOMPARE(map->points.first().name, QStringLiteral("Five"));
    }

    // Cancelling the route question ends the export with false before anything is written. A file
    // name is prepared all the same, so that an export that went on would leave a file for the
    // last check to find.
    void routeChoiceCancelled()
    {
        Project project = modbusProject(m_dir->path());
        project.logic = QJsonObject{{"points", QJsonArray{modbusPoint("Five", 1, 5), modbusPoint("Three", 2, 3)}}};
        onDialog("modbusExportRouteDialog", [&](AppDialog *d) { cancel(d); });
        m_answer = m_dir->path() + "/never.mbmap.json";
        QVERIFY(!exportModbusPoints(project, kRoute, &m_window));
        QVERIFY(!QFile::exists(m_answer));
    }

    // Endings and formats of the save routine.
    void saveEndings_data()
    {
        // The columns are the input (is CSV offered, what was typed, was the CSV filter chosen)
        // followed by the result (file name, and whether its content is CSV).
        QTest::addColumn<bool>("allowCsv");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("csvFilter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("isCsv");
        // Without a known ending the chosen filter decides: "a" becomes a.mbmap.json or a.csv.
        QTest::newRow("no ending, JSON filter") << true << "a" << false << "a.mbmap.json" << false;
        QTest::newRow("no ending, CSV filter") << true << "a" << true << "a.csv" << true;
        // A typed ending outweighs the filter. A plain .json is replaced by the full ending,
        // giving a.mbmap.json and not a.json.mbmap.json, and .CSV is recognised in capitals and
        // kept as typed.
        QTest::newRow(".json under the CSV filter") << true << "a.json" << true << "a.mbmap.json" << false;
        QTest::newRow(".CSV in capitals") << true << "a.CSV" << false << "a.CSV" << true;
        // Where CSV is not offered, ".csv" is no known ending but part of the name, so the full
        // JSON ending is put after it.
        QTest::newRow("CSV not allowed") << false << "a.csv" << false << "a.csv.mbmap.json" << false;
        QTest::newRow("already .mbmap.json") << false << "a.MBMAP.JSON" << false << "a.MBMAP.JSON" << false;
    }

    void saveEndings()
    {
        QFETCH(bool, allowCsv);
        QFETCH(QString, answer);
        QFETCH(bool, csvFilter);
        QFETCH(QString, written);
        QFETCH(bool, isCsv);
        m_answer = m_dir->path() + "/" + answer;
        // The text must equal the CSV entry of the filter list the routine passes; an empty string
        // tells the hook to leave the selection alone.
        m_filter = csvFilter ? QStringLiteral("CSV 点表 (*.csv)") : QString();
        const QString path = saveModbusMapFile(sampleMap(), m_dir->path(), &m_window, allowCsv);
        QCOMPARE(path, m_dir->path() + "/" + written);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first three bytes tell the formats apart: a CSV starts with the UTF-8 byte-order
        // mark, a JSON map does not. This checks the content as well as the name, since a wrong
        // format under the right name would pass the comparison above.
        const QByteArray head = file.read(3);
        QCOMPARE(head == QByteArray("\xEF\xBB\xBF"), isCsv);
        // With CSV ruled out the dialog must not offer it either.
        if (!allowCsv)
            QCOMPARE(m_seenFilters, QStringLiteral("Vantelo Modbus 点表 (*.mbmap.json)"));
    }

    // The second question comes only for a completed ending onto an existing file.
    void overwriteQuestion_data()
    {
        // For "old.mbmap.json" a save dialog has already shown the user the very file being
        // replaced. For "old" the routine itself arrives at old.mbmap.json, a name the user did
        // not type, so it has to ask.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("exact name") << "old.mbmap.json" << false;
        QTest::newRow("completed ending") << "old" << true;
    }

    void overwriteQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        const QString existing = m_dir->path() + "/old.mbmap.json";
        QVERIFY(writeFile(existing, "keep"));
        m_answer = m_dir->path() + "/" + answer;
        bool wasAsked = false;
        QString shownPath;
        // Answers the question with cancel. In the row that expects no question the callback stays
        // unused and wasAsked keeps its false.
        onDialog("replaceFileDialog", [&](AppDialog *d) {
            wasAsked = true;
            shownPath = child<QLabel>(d, "replaceFilePath")->text();
            cancel(d);
        }, 500);
        const QString path = saveModbusMapFile(sampleMap(), m_dir->path(), &m_window, true);
        QCOMPARE(wasAsked, asked);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // After the cancel the routine returns an empty path and the old bytes are intact. The
        // question names the full path with the platform's separators, so the user sees which file
        // is meant.
        if (asked) {
            QCOMPARE(path, QString());
            QCOMPARE(file.readAll(), QByteArray("keep"));
            QVERIFY(shownPath.contains(QDir::toNativeSeparators(existing)));
        } else {
            // Without a question the file is replaced at once, and the schema name shows that the
            // new map took the place of "keep".
            QCOMPARE(path, existing);
            QVERIFY(file.readAll().contains("vantelo.modbus-map/v1"));
        }
    }

    // CSV cells stand as written, formula-like text included; python3's csv reads them back.
    void csvReadsBack()
    {
        // The first cell starts like a spreadsheet formula. The second starts with a plus sign and
        // holds a comma and double quotes, so it survives only if the writer quotes the cell and
        // doubles the quotes inside it.
        ModbusMap map = sampleMap();
        map.points[0].name = QStringLiteral("=SUM(A1:A2)");
        map.points[1].description = QStringLiteral("+cmd, \"quoted\"");
        m_answer = m_dir->path() + "/table.csv";
        QCOMPARE(saveModbusMapFile(map, m_dir->path(), &m_window, true), m_answer);
        // The raw bytes are read first to see the byte-order mark. The table is then opened as
        // utf-8-sig, which removes the mark; otherwise it would stick to the first header and that
        // column could not be found by its name.
        const QString result = python(
            "import csv,sys\n"
            "raw=open(sys.argv[1],'rb').read()\n"
            "rows=list(csv.DictReader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
            "print(raw[:3]==b'\\xef\\xbb\\xbf', len(rows), rows[0]['name'], rows[1]['description'], rows[0]['address'], rows[2]['area'])",
            {m_answer});
        // Three rows come back. The address is written as hexadecimal text (0x0000) and the area
        // as its short code (ir).
        QCOMPARE(result, QStringLiteral("True 3 =SUM(A1:A2) +cmd, \"quoted\" 0x0000 ir"));
    }

    // A folder that cannot be written: the writer's message, and no file left behind.
    void unwritableFolder()
    {
        QString folder = m_dir->path() + "/locked";
        QDir().mkpath(folder);
        if (::geteuid() == 0)
            folder = QStringLiteral("/proc/self"); // permission bits do not stop root; procfs does
        else
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Read and enter permission without write: the folder can be listed, but no file can be
        // created in it.
        m_answer = folder + "/map.mbmap.json";
        QString text;
        onDialog("modbusMapNotice", [&](AppDialog *d) {
            text = child<QLabel>(d, "modbusMapNoticeText")->text();
            accept(d);
        });
        QCOMPARE(saveModbusMapFile(sampleMap(), folder, &m_window, false), QString());
        QVERIFY(!text.isEmpty());
        QVERIFY(!QFile::exists(m_answer));
        // Hidden entries are listed too, so a temporary file left by the writer would be found.
        // The check is left out for root, whose folder is then /proc/self and has entries of its
        // own.
        if (::geteuid() != 0)
            QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // An empty endpoint stores the path on the card itself and a named one on the matching TCP
    // target; an endpoint the card does not have stores nothing. Paths are kept relative to the
    // project folder even when they lead out of it.
    void assignPath_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("file"); // relative to the project folder
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("card, sub-folder") << "" << "maps/a.mbmap.json" << true << "maps/a.mbmap.json";
        QTest::newRow("target, outside") << "127.0.0.1:1502" << "../shared/b.mbmap.json" << true
                                         << "../shared/b.mbmap.json";
        QTest::newRow("unknown target") << "127.0.0.1:9" << "c.mbmap.json" << false << "";
    }

    void assignPath()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, file);
        QFETCH(bool, stored);
        QFETCH(QString, expected);
        // The project gets a folder below the temporary one, so that "../shared" still lies inside
        // what is deleted after the test.
        QDir(m_dir->path()).mkpath("project");
        Project project = modbusProject(m_dir->path() + "/project");
        const Project before = project;
        const QJsonObject card = project.widgets.at(1).toObject();
        // The call is given an absolute path with the ".." already resolved, for example
        // <dir>/shared/b.mbmap.json, so the relative form expected below has to be worked out by
        // the function. The map files are not created: storing a path does not need the file to
        // exist.
        const QString absolute = QDir::cleanPath(m_dir->path() + "/project/" + file);
        QCOMPARE(assignCardModbusMapFile(project, card, DataRoute{"tcp1", endpoint}, absolute), stored);
        const QJsonObject props = project.widgets.at(1).toObject().value("properties").toObject();
        if (!stored) {
            // A refused assignment leaves the whole widget list equal to the copy taken before the
            // call.
            QCOMPARE(project.widgets, before.widgets);
        } else if (endpoint.isEmpty()) {
            QCOMPARE(props.value("modbusMapFile").toString(), expected);
        } else {
            QCOMPARE(props.value("tcpTargets").toArray().at(1).toObject().value("modbusMapFile").toString(), expected);
            QCOMPARE(props.value("tcpTargets").toArray().at(0), card["properties"]["tcpTargets"][0]);
        }
    }

    // The card changed since the caller read it: nothing is stored.
    void assignComparesFirst()
    {
        // The card is read once and used for two calls. The first call stores x.mbmap.json and
        // thereby changes the card, so for the second the copy in "seen" is out of date and the
        // call must refuse.
        Project project = modbusProject(m_dir->path());
        const QJsonObject seen = project.widgets.at(1).toObject();
        QVERIFY(assignCardModbusMapFile(project, seen, DataRoute{"tcp1", QString()}, m_dir->path() + "/x.mbmap.json"));
        const QJsonArray after = project.widgets;
        QVERIFY(!assignCardModbusMapFile(project, seen, DataRoute{"tcp1", QString()}, m_dir->path() + "/y.mbmap.json"));
        QCOMPARE(project.widgets, after);
    }

    // Exported and imported into a new project: the same points.
    void roundTrip()
    {
        // Three points cover what a map can carry between projects: a signed type with scale,
        // offset and unit, an enum table, and a 32-bit float in input registers with a word order.
        Project source = modbusProject(m_dir->path());
        QJsonObject temp = modbusPoint("Temperature", 10);
        // QJsonObject is a value: the binding is taken out, changed and inserted again, since a
        // change to the copy does not reach the point.
        QJsonObject binding = temp["binding"].toObject();
        binding.insert("mbDataType", "int16");
        binding.insert("mbScale", 0.1);
        binding.insert("mbOffset", -40);
        temp.insert("binding", binding);
        temp.insert("unit", QStringLiteral("°C"));
        QJsonObject mode = modbusPoint("Mode", 11);
        mode.insert("enumTable", "Modes");
        QJsonObject flow = modbusPoint("Flow", 20);
        QJsonObject flowBinding = flow["binding"].toObject();
        flowBinding.insert("mbDataType", "float32");
        flowBinding.insert("mbArea", "输入寄存器");
        flowBinding.insert("mbRegOrder", "小端(CD AB)");
        flow.insert("binding", flowBinding);
        source.logic = QJsonObject{{"points", QJsonArray{temp, mode, flow}}};
        source.enumTables = QJsonObject{{"Modes", "0=Off\n1=Auto"}};
        m_answer = m_dir->path() + "/round";
        QVERIFY(exportModbusPoints(source, kRoute, &m_window));
        const QString written = m_answer + ".mbmap.json";

        FakeDesigner designer;
        QDir(m_dir->path()).mkpath("second");
        designer.project = modbusProject(m_dir->path() + "/second");
        // Hands the exported file to the import. init installs just the save hook, so a test that
        // browses sets this one itself.
        mapFileDialogs().openFile = [written](QWidget *, const QString &, const QString &, const QString &) {
            return written;
        };
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "browseModbusMap")->click();
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), (QStringList{"Temperature", "Mode", "Flow"}));
        const QJsonArray imported = designer.project.logic.value("points").toArray();
        // A key missing in the source must be missing after the import as well, because an
        // undefined JSON value is not equal to a number. Mode has no mbScale, so it may not come
        // back with a scale of 1 written out.
        const QStringList keys{"mbArea", "mbRegIndex", "mbDataType", "mbScale", "mbOffset", "sourceCardId",
                               "sourceEndpoint"};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject was = source.logic["points"].toArray().at(i).toObject();
            const QJsonObject now = imported.at(i).toObject();
            QCOMPARE(now.value("name"), was.value("name"));
            QCOMPARE(now.value("unit"), was.value("unit"));
            QCOMPARE(now.value("enumTable"), was.value("enumTable"));
            for (const QString &key : keys)
                QCOMPARE(now["binding"][key], was["binding"][key]);
        }
        // The word order is compared for Flow alone; the other two are single 16-bit registers,
        // and no order was set for them.
        QCOMPARE(imported.at(2)["binding"]["mbRegOrder"].toString(), QStringLiteral("小端(CD AB)"));
        QCOMPARE(designer.project.enumTables, source.enumTables);
        // The picked file is now the route's map, stored relative to the new project.
        QCOMPARE(designer.project.widgets.at(1)["properties"]["tcpTargets"][0]["modbusMapFile"].toString(),
                 QStringLiteral("../round.mbmap.json"));
    }

    // Points pasted from a table without a slave column follow card tcp1 (slave 7); some are
    // then pinned to slave 7. Exported and imported again into the same project they are
    // unchanged, each following the card or pinned as before. The file still names slave 7 as
    // the device's to any reader (python3 here): where all points follow, the JSON says so
    // beside it and the CSV leaves the slave empty; where only some do, those carry a mark of
    // their own, a member in JSON and one more column in CSV.
    void exportedPointsKeepFollowing_data()
    {
        // The expected text is python's print of the slave and the marks. For CSV, None means that
        // the mark column does not exist, while '' is an empty cell in a column that does; so a
        // partly following table shows 'true' and '' side by side.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("pinned"); // to slave 7 after the import
        QTest::addColumn<QString>("slaveSeen");  // the file's slave and marks as python3 reads them
        QTest::newRow("JSON, all follow") << "points.mbmap.json" << QStringList() << "7 True [None, None, None]";
        QTest::newRow("CSV, all follow") << "points.csv" << QStringList() << "'' [None, None, None]";
        QTest::newRow("JSON, partly") << "points.mbmap.json" << QStringList{"Speed"} << "7 None [True, None, True]";
        QTest::newRow("CSV, partly") << "points.csv" << QStringList{"Speed"} << "'7' ['true', '', 'true']";
        QTest::newRow("JSON, all pinned") << "points.mbmap.json" << QStringList{"Level", "Speed", "Flow"}
                                          << "7 None [None, None, None]";
        QTest::newRow("CSV, all pinned") << "points.csv" << QStringList{"Level", "Speed", "Flow"}
                                         << "'7' [None, None, None]";
    }

    void exportedPointsKeepFollowing()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, pinned);
        QFETCH(QString, slaveSeen);
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QJsonArray widgets = designer.project.widgets;
        // The fixture's card is replaced by one of slave 7, so that following the card and being
        // pinned to 7 poll the same device and differ in the stored filter alone.
        widgets.replace(1, tcpCard("tcp1", twoTargets(), 7));
        designer.project.widgets = widgets;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QGuiApplication::clipboard()->setText("名称,地址,单位\nLevel,40001,m\nSpeed,40002,rpm\nFlow,40003,\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), (QStringList{"Level", "Speed", "Flow"}));
        QJsonArray before = designer.project.logic.value("points").toArray();
        for (qsizetype i = 0; i < before.size(); ++i) {
            QJsonObject point = before.at(i).toObject();
            // The pasted table has no slave column, so each point must first come in with -1,
            // meaning that it follows the card. The points named in the row are then pinned by
            // writing 7 over it.
            QCOMPARE(point.value("binding").toObject().value("mbSlaveFilter").toInt(), -1);
            if (!pinned.contains(point.value("name").toString()))
                continue;
            QJsonObject binding = point.value("binding").toObject();
            binding.insert("mbSlaveFilter", 7);
            point.insert("binding", binding);
            before.replace(i, point);
        }
        designer.project.logic.insert("points", before);

        m_answer = m_dir->path() + "/" + file;
        QVERIFY(exportModbusPoints(designer.project, kRoute, &m_window));

        mapFileDialogs().openFile = [this](QWidget *, const QString &, const QString &, const QString &) {
            return m_answer;
        };
        // Column 7 of the preview is the status. Three times "unchanged" means that neither a pin
        // was lost nor a following point became pinned on the way through the file.
        QStringList statuses;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "browseModbusMap")->click();
            const auto *table = child<QTableWidget>(d, "modbusImportTable");
            for (int r = 0; r < table->rowCount(); ++r)
                statuses << table->item(r, 7)->text();
            // A JSON map picked by hand becomes the card's map; nothing else is written.
            if (d->yesButton()->isEnabled())
                accept(d);
            else
                cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(statuses, (QStringList{"无变化（跳过）", "无变化（跳过）", "无变化（跳过）"}));
        QCOMPARE(designer.project.logic.value("points").toArray(), before);

        // Each format has its own reader. Both use get for the marks, so a missing member or
        // column gives None instead of an exception.
        const QString script = file.endsWith(".csv")
                                   ? "import csv,sys\n"
                                     "rows=list(csv.DictReader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                                     "print(repr(rows[0]['defaultSlave']), [r.get('slaveFromConnection') for r in rows])"
                                   : "import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                     "print(d['device']['defaultSlave'], d['device'].get('slaveFromConnection'),\n"
                                     "      [p.get('slaveFromConnection') for p in d['points']])";
        QCOMPARE(python(script, {m_answer}), slaveSeen);
    }

    // The map exported from points of a card of slave 1, used on a card of slave 17 in another
    // project: the Runtime's engine polls a pymodbus slave on 127.0.0.1 (holding register a is
    // 2000 + a on slave 17, 1000 + a on slave 1), slave 17 for a point that followed the card,
    // slave 1 for one that was pinned to it.
    void reusedMapPollsTheCardsSlave_data()
    {
        // The JSON file can mark the whole device or single points, so it is tried both ways; the
        // CSV is tried with the mark column.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("speedPinned"); // Speed is exported too, pinned to slave 1
        QTest::newRow("JSON, all follow") << "level.mbmap.json" << false;
        QTest::newRow("JSON, partly") << "level.mbmap.json" << true;
        QTest::newRow("CSV, partly") << "level.csv" << true;
    }

    void reusedMapPollsTheCardsSlave()
    {
        QFETCH(QString, file);
        QFETCH(bool, speedPinned);
        // A separate process plays the device. It chooses a port when it starts, and the target
        // card below is built with that port.
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        const DataRoute route{QStringLiteral("plc"), QString()};
        // Builds the same card for both projects, with unit and port as the two differences. Its
        // id is "plc" in both, so the bindings fit the target project without a change of card.
        const auto plcCard = [](int unit, int port) {
            return QJsonObject{{"id", "plc"},
                               {"type", "TcpConfigCard"},
                               {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 380}, {"h", 200}}},
                               {"properties", QJsonObject{{"defaultHost", "127.0.0.1"},
                                                          {"defaultPort", port},
                                                          {"defaultParser", "modbus_tcp"},
                                                          {"modbusPeriod", 100},
                                                          {"modbusSlave", unit}}}};
        };
        Project source = modbusProject(m_dir->path());
        // Nothing connects to this card; it gives the export slave 1 and is the card the points
        // belong to.
        source.widgets = QJsonArray{plcCard(1, 502)};
        QJsonArray sourcePoints{modbusPoint("Level", 0, -1, "plc", QString())};
        QStringList names{"Level"};
        if (speedPinned) {
            sourcePoints.append(modbusPoint("Speed", 1, 1, "plc", QString()));
            names << "Speed";
        }
        source.logic = QJsonObject{{"points", sourcePoints}};
        m_answer = m_dir->path() + "/" + file;
        QVERIFY(exportModbusPoints(source, route, &m_window));

        QDir(m_dir->path()).mkpath("second");
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path() + "/second");
        designer.project.canvasWidth = 400;
        designer.project.canvasHeight = 220;
        // The target card polls slave 17, so a point that follows its connection must now ask
        // there.
        designer.project.widgets = QJsonArray{plcCard(17, slave.port)};
        mapFileDialogs().openFile = [this](QWidget *, const QString &, const QString &, const QString &) {
            return m_answer;
        };
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "browseModbusMap")->click();
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), route, &m_window), names);

        RuntimeSurface surface;
        surface.loadPage(designer.project, true);
        surface.resize(400, 220);
        surface.show(); // hidden cards are not attached
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        auto *card = dynamic_cast<LinkCardBase *>(surface.context()->widget(QStringLiteral("plc")));
        QVERIFY(card);
        card->connectButton()->click();
        ProjectData *data = surface.context()->projectData();
        // Polling starts some time after the click, so each point is waited for until it has a
        // first valid value.
        for (const QString &name : std::as_const(names))
            QTRY_VERIFY_WITH_TIMEOUT(data->pointState(name).value.isValid(), 10000);
        // Level is register 0 on slave 17: 2000 + 0. Register 0 of slave 1 would give 1000, so the
        // value names the slave that answered.
        QCOMPARE(data->pointState("Level").value.toInt(), 2000);
        // Speed is register 1 and pinned to slave 1: 1000 + 1. On the card's slave it would read
        // 2001.
        if (speedPinned)
            QCOMPARE(data->pointState("Speed").value.toInt(), 1001);
        surface.clear();
    }

private:
    // A widget may be a member here because QTEST_MAIN creates the application object before the
    // test object.
    QWidget m_window;
    // Replaced by init for each test; the last folder is deleted together with the test object.
    QScopedPointer<QTemporaryDir> m_dir;
    // The path the save hook returns. Some tests give it without an ending, so it is not
    // necessarily the name of the file written.
    QString m_answer;
    // The filter the hook reports as chosen; empty leaves the caller's preselection.
    QString m_filter;
    // The filter list the dialog was last asked to show.
    QString m_seenFilters;
};

// Supplies main with the application object and runs the private slots. The class is declared in
// this source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestModbusExport)
#include "tst_modbusexport.moc"
