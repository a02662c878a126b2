// The Modbus point-map import dialog: routes, sources (files, workbooks, clipboard), column
// mapping, the preview with its checks, and the commit as one undo step.
#include "comm/modbus/modbusmap.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/spinbox.h"
#include "studio/mapdialogs/modbusimportjob.h"
#include "studio/mapdialogs/modbusmapdialogs.h"
#include "common/englishtable.h"
#include "common/forkedchild.h"
#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "common/threadclock.h"
#include "mapdialogtestkit.h"
#include "modbusfixtures.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <sys/stat.h>

using namespace vtl;
using namespace maptest;

namespace {

// The preview table. Its columns, which the tests address by number, are: 0 source name with the
// tick box, 1 address, 2 data type, 3 conversion, 4 access, 5 name in the project (editable), 6
// group, 7 status.
QTableWidget *table(AppDialog *d)
{
    return child<QTableWidget>(d, "modbusImportTable");
}

// The line below the table. It shows the counts of new, updated, unchanged, faulty and ticked
// rows, or a notice in their place when there is something to tell the user.
QString summary(AppDialog *d)
{
    return child<QLabel>(d, "modbusImportSummary")->text();
}

SableQt::ComboBox *combo(AppDialog *d, const char *name)
{
    return child<SableQt::ComboBox>(d, name);
}

// Reads one column from top to bottom. With visibleOnly the rows hidden by the search or the
// status filter are left out, which is how tests see what a search found.
QStringList columnTexts(AppDialog *d, int column, bool visibleOnly = false)
{
    QStringList texts;
    QTableWidget *t = table(d);
    for (int r = 0; r < t->rowCount(); ++r) {
        if (!visibleOnly || !t->isRowHidden(r))
            texts << t->item(r, column)->text();
    }
    return texts;
}

// Lists either the texts shown to the user or, with data set, the keys behind them: a card's id or
// an endpoint's address. An entry without data gives an empty string.
QStringList comboItems(SableQt::ComboBox *box, bool data = false)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << (data ? box->itemData(i).toString() : box->itemText(i));
    return items;
}

// Sets the tick on the item itself; the table reports that as a changed item, just as it does for
// a mouse click.
void setChecked(AppDialog *d, int row, bool checked)
{
    table(d)->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The map path of the card's first TCP target, which is the endpoint kRoute names. Empty when the
// card has no target or the target no map, since each missing step of the chain gives an empty
// value.
QString targetMapFile(const QJsonObject &card)
{
    return card.value("properties").toObject().value("tcpTargets").toArray().at(0).toObject().value("modbusMapFile").toString();
}

QJsonArray points(const Project &project)
{
    return project.logic.value("points").toArray();
}

// The first point of that name, or an empty object when there is none; callers use isEmpty to
// check that a point was not written.
QJsonObject pointNamed(const Project &project, const QString &name)
{
    for (const QJsonValue &v : points(project)) {
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    }
    return {};
}

// A point table of `count` rows, large enough to be read on a worker thread: holding
// registers HR1, HR2 ... with a scale of 10.
bool writeLargeTable(const QString &path, int count)
{
    // Row i has address HR(i+1), so the first row is HR1. Read as zero-based that is register 1
    // and as one-based register 0, and the scale 10 is ×10 or, when divided, ×0.1; the tests tell
    // the chosen options by these values.
    QByteArray text = "名称,地址,系数,单位\n";
    for (int i = 0; i < count; ++i)
        text += "Point " + QByteArray::number(i) + ",HR" + QByteArray::number(i + 1) + ",10,°C\n";
    return writeFile(path, text);
}

// Whether the dialog is still working on its preview (it shows its progress bar meanwhile).
bool busy(AppDialog *d)
{
    const auto *progress = d->findChild<QWidget *>(QStringLiteral("modbusImportProgress"));
    return progress && !progress->isHidden();
}

// Runs the event loop until the preview is done; false when it is not done in time.
bool waitIdle(AppDialog *d, int timeoutMs = 180000)
{
    // Measured with a monotonic clock, so a change of the system time cannot cut the wait short or
    // stretch it.
    QElapsedTimer clock;
    clock.start();
    while (busy(d) && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    // The state is asked once more instead of the clock, so a preview that finished during the
    // last wait still counts as done.
    return !busy(d);
}

// A point the project already has on card tcp1, bound to a holding register. The key links it to
// the map point of the same key, which makes an import update it instead of adding another. An
// empty key gives a point made by hand. No slave is stored, so the point follows the card.
QJsonObject boundPoint(const QString &name, const QString &key, int reg, const QString &endpoint = kRoute.endpoint)
{
    return QJsonObject{{"name", name},
                       {"binding", QJsonObject{{"parseMode", "Modbus"},
                                               {"sourceCardId", "tcp1"},
                                               {"sourceEndpoint", endpoint},
                                               {"mbMapKey", key},
                                               {"mbArea", "保持寄存器"},
                                               {"mbRegIndex", reg}}}};
}

} // namespace

// Every test fills a FakeDesigner with a project, registers a callback for the import dialog and
// then calls importModbusPoints, which returns when the dialog has closed. The callback plays the
// user; what it sees is copied into locals and compared afterwards. The designer hands the import
// its project through edits() and collects the undo states, so tests can check what was written
// and in how many steps.
class TestModbusImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The callbacks refer to locals of the test that registered them, so those still waiting are
    // dropped before the next test starts.
    void cleanup() { dropPendingWatchers(); }

    // The window lives for the whole run as the parent of the dialogs.
    void initTestCase()
    {
        m_window.resize(1400, 960);
        m_window.show();
    }

    // Gives each test a new folder with a map at maps/boiler.mbmap.json. A project made with that
    // relative path opens the dialog with the map already loaded; one made without it starts
    // empty.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QDir(m_dir->path()).mkpath("maps");
        m_mapFile = m_dir->path() + "/maps/boiler.mbmap.json";
        QString error;
        QVERIFY2(sampleMap().saveJson(m_mapFile, &error), qPrintable(error));
        // Both file dialogs answer as if cancelled until a test installs its own hook. This also
        // drops the previous test's hook, which may hold a reference to a local that is gone.
        mapFileDialogs().openFile = [](QWidget *, const QString &, const QString &, const QString &) {
            return QString();
        };
        mapFileDialogs().saveFile = [](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return QString();
        };
    }

    // A CAN card cannot carry Modbus, so it is not offered even though the route names it. Both
    // choosers stay empty, accept is disabled, and the summary asks the user to add a serial, TCP,
    // UDP or MQTT card.
    void onlyCanCard()
    {
        FakeDesigner designer;
        designer.project.widgets = QJsonArray{
            QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", QJsonObject()}}};
        int cards = -1;
        int endpoints = -1;
        bool acceptEnabled = true;
        QString shown;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            cards = combo(d, "modbusImportCard")->count();
            endpoints = combo(d, "modbusImportEndpoint")->count();
            acceptEnabled = d->yesButton()->isEnabled();
            shown = summary(d);
            cancel(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), DataRoute{"can1", QString()}, &m_window), QStringList());
        QCOMPARE(cards, 0);
        QCOMPARE(endpoints, 0);
        QVERIFY(!acceptEnabled);
        QCOMPARE(shown, QStringLiteral("请先在画布添加串口、TCP、UDP 或 MQTT 连接卡"));
    }

    // No route: the first card with a Modbus receive format; its TCP targets are the endpoints.
    void routesAndEndpoints()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QStringList cards, endpoints, endpointKeys, serialEndpoints, serialKeys;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            cards = comboItems(combo(d, "modbusImportCard"), true);
            endpoints = comboItems(combo(d, "modbusImportEndpoint"));
            endpointKeys = comboItems(combo(d, "modbusImportEndpoint"), true);
            // Index 0 is the serial card, so this shows that the preselection goes by the receive
            // format and not by position.
            QCOMPARE(combo(d, "modbusImportCard")->currentData().toString(), QStringLiteral("tcp1"));
            // The serial card has no targets: its one endpoint is the default one with an empty
            // key, which later stands for the card itself in the route.
            combo(d, "modbusImportCard")->setCurrentIndex(0);
            serialEndpoints = comboItems(combo(d, "modbusImportEndpoint"));
            serialKeys = comboItems(combo(d, "modbusImportEndpoint"), true);
            cancel(d);
        });
        importModbusPoints(designer.edits(), DataRoute(), &m_window);
        QCOMPARE(cards, (QStringList{"ser1", "tcp1"}));
        // A target with a name shows it before its address, one without shows the address alone;
        // the key is the bare address in both cases.
        QCOMPARE(endpoints, (QStringList{"PLC A · 127.0.0.1:502", "127.0.0.1:1502"}));
        QCOMPARE(endpointKeys, (QStringList{"127.0.0.1:502", "127.0.0.1:1502"}));
        QCOMPARE(serialEndpoints, QStringList{"默认端点"});
        QCOMPARE(serialKeys, QStringList{QString()});
    }

    // The route's map loads at once; a change of card reloads that card's map (none here),
    // dropping a hand-loaded source and the row choices.
    void cardChangeReloadsMap()
    {
        // Runs through several changes in one dialog: a tick removed, the endpoint changed and
        // changed back, a table pasted, and then the card changed.
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        QStringList first;
        QString label, labelAfter;
        int rowsAfter = -1;
        bool checkedAgain = false;
        bool optionsHidden = false;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            first = columnTexts(d, 0);
            label = child<QLabel>(d, "modbusImportSourceLabel")->text();
            // The bar with address base, scale mode and column mapping concerns tables; a standard
            // map leaves nothing to interpret, so it is hidden.
            optionsHidden = child<QWidget>(d, "modbusTableOptionsBar")->isHidden();
            setChecked(d, 0, false);
            // Going to the other endpoint and back loads the map anew, so the row unticked above
            // must be ticked again.
            combo(d, "modbusImportEndpoint")->setCurrentIndex(1); // no map there
            combo(d, "modbusImportEndpoint")->setCurrentIndex(0);
            checkedAgain = table(d)->item(0, 0)->checkState() == Qt::Checked;
            QGuiApplication::clipboard()->setText("名称\t地址\nX\t1\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            // To the serial card, which has no map: the pasted row must not stay behind, as it was
            // chosen for the other card.
            combo(d, "modbusImportCard")->setCurrentIndex(0);
            rowsAfter = table(d)->rowCount();
            labelAfter = child<QLabel>(d, "modbusImportSourceLabel")->text();
            cancel(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList());
        QCOMPARE(first, (QStringList{"Temperature", "Mode", "Flow"}));
        QCOMPARE(label, QStringLiteral("boiler.mbmap.json"));
        QVERIFY(optionsHidden);
        QVERIFY(checkedAgain);
        QCOMPARE(rowsAfter, 0);
        QCOMPARE(labelAfter, QStringLiteral("尚未选择点表"));
        // Loading, switching and cancelling must not have touched the project.
        QVERIFY(designer.undo.isEmpty());
    }

    // The two selection buttons work together with the search: clearing takes the tick off every
    // row, selecting adds ticks to the rows in view. The search is in capitals and still finds
    // Temperature.
    void selectVisibleAndClear()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        QStringList checkedAfterSelect;
        QString shown;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "modbusClearSelection")->click();
            child<QLineEdit>(d, "modbusImportSearch")->setText("TEMP");
            QCOMPARE(columnTexts(d, 0, true), QStringList{"Temperature"});
            child<QPushButton>(d, "modbusSelectVisible")->click();
            // The search is emptied before counting, so a tick set on a hidden row would show up
            // here.
            child<QLineEdit>(d, "modbusImportSearch")->clear();
            for (int r = 0; r < table(d)->rowCount(); ++r) {
                if (table(d)->item(r, 0)->checkState() == Qt::Checked)
                    checkedAfterSelect << table(d)->item(r, 0)->text();
            }
            shown = summary(d);
            cancel(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList()); // cancelled
        QCOMPARE(checkedAfterSelect, QStringList{"Temperature"});
        // Three rows are new but one is ticked; the counts by status do not depend on the ticks.
        QCOMPARE(shown, QStringLiteral("新增 3 · 更新 0 · 无变化 0 · 异常 0 · 已选 1"));
    }

    // The first commit writes points, groups and the enum table; the same map again is all
    // unchanged and cannot be accepted.
    void commitThenUnchanged()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // The preview shows every address twice, decimal and hexadecimal, behind the short
            // name of its register area.
            QCOMPARE(columnTexts(d, 1), (QStringList{"HR 0 (0x0000)", "HR 1 (0x0001)", "IR 10 (0x000a)"}));
            QCOMPARE(columnTexts(d, 2), (QStringList{"int16", "uint16", "float32 · CD AB"}));
            // The offset is shown with a real minus sign (U+2212), not a hyphen. The unit or the
            // enum table follows; a point with neither scale, unit nor table has an empty cell.
            QCOMPARE(columnTexts(d, 3), (QStringList{QStringLiteral("×0.1 \u221240 · °C"), "枚举: Modes", ""}));
            QCOMPARE(columnTexts(d, 7), (QStringList{"新增", "新增", "新增"}));
            accept(d);
        });
        const QStringList names = importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(names, (QStringList{"Temperature", "Mode", "Flow"}));
        // Points, groups, enum table and card are written in a single edit, so one undo takes back
        // the whole import.
        QCOMPARE(designer.undo.size(), 1);
        const QJsonObject temp = pointNamed(designer.project, "Temperature");
        const QJsonObject binding = temp.value("binding").toObject();
        QCOMPARE(binding.value("sourceCardId").toString(), QStringLiteral("tcp1"));
        QCOMPARE(binding.value("sourceEndpoint").toString(), kRoute.endpoint);
        QCOMPARE(binding.value("mbScale").toDouble(), 0.1);
        QCOMPARE(temp.value("group").toString(), QStringLiteral("Boiler"));
        QCOMPARE(designer.project.enumTables.value("Modes").toString(), QStringLiteral("0=Off\n1=Auto"));
        QVERIFY(designer.project.logic.value("dataPointGroups").toArray().contains(QJsonValue("Boiler")));

        bool acceptEnabled = true;
        QString shown;
        bool checkable = true;
        // The dialog is opened again on the project just written. Every row now matches what is
        // stored, so the rows cannot be ticked and there is nothing to accept.
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            acceptEnabled = d->yesButton()->isEnabled();
            shown = summary(d);
            // The user cannot tick an unchanged row, so it cannot get into a commit by hand
            // either.
            checkable = table(d)->item(0, 0)->flags() & Qt::ItemIsUserCheckable;
            QCOMPARE(columnTexts(d, 7), (QStringList{"无变化（跳过）", "无变化（跳过）", "无变化（跳过）"}));
            cancel(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList());
        QVERIFY(!acceptEnabled);
        QVERIFY(!checkable);
        QCOMPARE(shown, QStringLiteral("新增 0 · 更新 0 · 无变化 3 · 异常 0 · 已选 0"));
    }

    // Everything unchanged but a map file picked by hand: the commit only stores the file.
    void assignOnly()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        // The first import merely brings the points into the project, so that the second finds
        // them unchanged.
        onDialog("modbusPointImportDialog", [&](AppDialog *d) { accept(d); });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        // The card forgets its map; the points stay.
        QJsonArray widgets = designer.project.widgets;
        widgets.replace(1, tcpCard("tcp1", twoTargets()));
        designer.project.widgets = widgets;
        // Emptied so that the count below covers the second import alone.
        designer.undo.clear();
        // The copy lies in the project's maps folder with its ending in capitals; it must still be
        // recognised as a standard map, and the path must be stored with its letters unchanged.
        const QString picked = m_dir->path() + "/maps/BOILER-COPY.MBMAP.JSON";
        QVERIFY(QFile::copy(m_mapFile, picked));
        mapFileDialogs().openFile = [picked](QWidget *, const QString &, const QString &, const QString &) {
            return picked;
        };
        bool before = true, after = false;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // The card has no map at first, so there is nothing to import and accept is off.
            // Picking the file turns it on, as there is now an assignment to store.
            before = d->yesButton()->isEnabled();
            child<QPushButton>(d, "browseModbusMap")->click();
            after = d->yesButton()->isEnabled();
            accept(d);
        });
        // The returned list names imported points and is therefore empty, although the commit did
        // take place; the undo step and the card's path show that.
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList());
        QVERIFY(!before);
        QVERIFY(after);
        QCOMPARE(designer.undo.size(), 1);
        const QJsonObject card = designer.project.widgets.at(1).toObject();
        QCOMPARE(targetMapFile(card), QStringLiteral("maps/BOILER-COPY.MBMAP.JSON"));
    }

    // Saving the pasted table as a standard map, then committing, is one undo step.
    void saveAsThenCommitIsOneStep()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        // The whole project is kept as JSON, to be compared with the state that one undo would
        // restore.
        const QJsonObject before = designer.project.toJson();
        const QString saved = m_dir->path() + "/maps/pasted";
        // Answers with a path only if the filter list has no CSV entry. The saved file becomes the
        // card's map and must be JSON, so an offer of CSV here would act as a cancel and fail the
        // checks below.
        mapFileDialogs().saveFile = [saved](QWidget *, const QString &, const QString &, const QString &filters,
                                            QString *) {
            return filters.contains("csv") ? QString() : saved;
        };
        bool saveEnabled = false;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QGuiApplication::clipboard()->setText("名称,地址,单位\nLevel,40001,m\nSpeed,40002,rpm\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            saveEnabled = child<QPushButton>(d, "saveAsModbusMap")->isEnabled();
            // Writes the file at once; the path "pasted" has no ending and is completed to
            // pasted.mbmap.json.
            child<QPushButton>(d, "saveAsModbusMap")->click();
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), (QStringList{"Level", "Speed"}));
        QVERIFY(saveEnabled);
        QVERIFY(QFile::exists(saved + ".mbmap.json"));
        QCOMPARE(designer.undo.size(), 1);
        // The one undo state is the project from before the save, not from between the save and
        // the commit, so undoing leaves no half-finished assignment.
        QCOMPARE(designer.undo.first().toJson(), before);
        QCOMPARE(targetMapFile(designer.project.widgets.at(1).toObject()), QStringLiteral("maps/pasted.mbmap.json"));
    }

    // The card changed under the dialog before its map could be stored: nothing stored, the
    // preview rebuilt from the current project, and the user told.
    void saveAsOnChangedCard()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        const QString saved = m_dir->path() + "/maps/late.mbmap.json";
        mapFileDialogs().saveFile = [saved](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return saved;
        };
        // Lets a change slip in just before the dialog's edit is applied: the card gets another
        // map than the one it had when the dialog read it.
        designer.beforeEdit = [](Project &p) {
            QJsonArray widgets = p.widgets;
            widgets.replace(1, tcpCard("tcp1", twoTargets("maps/elsewhere.mbmap.json")));
            p.widgets = widgets;
        };
        QString shown;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QGuiApplication::clipboard()->setText("名称,地址\nLevel,1\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            child<QPushButton>(d, "saveAsModbusMap")->click();
            shown = summary(d);
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(shown, QStringLiteral("工程已变化，请重新核对预览"));
        // A refused edit leaves no undo step, and the path that came in meanwhile stays on the
        // card instead of being overwritten by the late one.
        QVERIFY(designer.undo.isEmpty());
        QCOMPARE(targetMapFile(designer.project.widgets.at(1).toObject()), QStringLiteral("maps/elsewhere.mbmap.json"));
    }

    // A route card that is not offered falls back to the first Modbus card.
    void routeCardNotOffered()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QString card;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            card = combo(d, "modbusImportCard")->currentData().toString();
            cancel(d);
        });
        importModbusPoints(designer.edits(), DataRoute{"can1", QString()}, &m_window);
        QCOMPARE(card, QStringLiteral("tcp1"));
    }

    // The project's point carries key t1 of the map's first point but a name of the user's own.
    // The import recognises it by the key and brings its settings up to date without renaming it.
    void updatedPointKeepsName()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        designer.project.logic = QJsonObject{{"points", QJsonArray{boundPoint("Boiler temp", "t1", 0)}}};
        QStringList statuses, names;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            statuses = columnTexts(d, 7);
            names = columnTexts(d, 5);
            accept(d);
        });
        const QStringList imported = importModbusPoints(designer.edits(), kRoute, &m_window);
        // The point followed its card; the map names slave 1.
        QCOMPARE(statuses, (QStringList{"更新已有 · 从站：跟随连接（1） → 1", "新增", "新增"}));
        // Column 5 is the name the point will have in the project, already filled with the
        // existing one; the name from the map is not forced on it.
        QCOMPARE(names.first(), QStringLiteral("Boiler temp"));
        QCOMPARE(imported, (QStringList{"Boiler temp", "Mode", "Flow"}));
        // Three and not four: the existing point was updated in place. The scale checked next was
        // not in the old binding, so it must have come from the map.
        QCOMPARE(points(designer.project).size(), 3);
        QCOMPARE(pointNamed(designer.project, "Boiler temp").value("binding").toObject().value("mbScale").toDouble(), 0.1);
    }

    // Only the enum tables named by points taken in the commit are written.
    void enumTablesOfTakenPoints_data()
    {
        // Without Mode the old table text must stay, because the point using it belongs to another
        // endpoint and nothing in this import needs the new text.
        QTest::addColumn<bool>("takeMode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mode left out") << false << "0=Old";
        QTest::newRow("mode taken") << true << "0=Off\n1=Auto";
    }

    void enumTablesOfTakenPoints()
    {
        QFETCH(bool, takeMode);
        QFETCH(QString, expected);
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        // A point of the card's other endpoint that uses the same enum table. It is outside the
        // import's route and must be kept whatever is chosen.
        QJsonObject other = boundPoint("Elsewhere", "x9", 50, "127.0.0.1:1502");
        other.insert("enumTable", "Modes");
        designer.project.logic = QJsonObject{{"points", QJsonArray{other}}};
        designer.project.enumTables = QJsonObject{{"Modes", "0=Old"}};
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // Row 1 is Mode, the map's one point with an enum table.
            setChecked(d, 1, takeMode);
            accept(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        // Two or three new points, plus the one from the other endpoint.
        QCOMPARE(points(designer.project).size(), takeMode ? 4 : 3);
        QCOMPARE(designer.project.enumTables.value("Modes").toString(), expected);
        QCOMPARE(pointNamed(designer.project, "Elsewhere").value("enumTable").toString(), QStringLiteral("Modes"));
    }

    void duplicateNewNames()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        // This point has no binding, so the import cannot update it; it is there to occupy its
        // name.
        designer.project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "Taken"}}}}};
        QStringList both;
        bool enabledWithDuplicates = true, enabledAfterUncheck = false, enabledWithTaken = true;
        QStringList filtered;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // The second name differs by spaces alone. Names are compared trimmed, so both rows
            // report that a name may not be empty or used twice.
            table(d)->item(0, 5)->setText("Same");
            table(d)->item(1, 5)->setText(" Same ");
            both = columnTexts(d, 7);
            enabledWithDuplicates = d->yesButton()->isEnabled();
            // Entry 3 of the status filter leaves the rows with an issue in view. The duplicate
            // has to be counted there too, although it arose from typing and not from the map.
            combo(d, "modbusSyncFilter")->setCurrentIndex(3);
            filtered = columnTexts(d, 0, true);
            combo(d, "modbusSyncFilter")->setCurrentIndex(0);
            // Rows without a tick are not written, so their names cannot clash: unticking one of
            // the pair is enough to allow the commit.
            setChecked(d, 1, false);
            enabledAfterUncheck = d->yesButton()->isEnabled();
            // A name is also checked against points already in the project, including those that
            // belong to no Modbus route.
            table(d)->item(0, 5)->setText("Taken");
            enabledWithTaken = d->yesButton()->isEnabled();
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(both.mid(0, 2), (QStringList{"数据点名称不能为空或重复", "数据点名称不能为空或重复"}));
        QCOMPARE(filtered, (QStringList{"Temperature", "Mode"}));
        QVERIFY(!enabledWithDuplicates);
        QVERIFY(enabledAfterUncheck);
        QVERIFY(!enabledWithTaken);
        QVERIFY(designer.undo.isEmpty());
    }

    // A name still in its cell editor when accept is pressed is the one written.
    void typedNameCounts()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QTableWidget *t = table(d);
            t->setCurrentCell(2, 5);
            // Opens the cell's editor as a double click would. The editor is a child of the
            // viewport and is looked up among the visible line edits there.
            t->editItem(t->item(2, 5));
            QLineEdit *editor = nullptr;
            for (QLineEdit *e : t->viewport()->findChildren<QLineEdit *>()) {
                if (e->isVisible())
                    editor = e;
            }
            QVERIFY(editor);
            // No Enter and no change of focus follows, so the text is still in the editor alone
            // when accept is pressed; the commit has to take it from there first.
            editor->setText("Typed flow");
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window),
                 (QStringList{"Temperature", "Mode", "Typed flow"}));
        QVERIFY(!pointNamed(designer.project, "Typed flow").isEmpty());
    }

    void sharedGroup_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("group");
        // The dash is a marker of this test for "the point must have no group key at all", as
        // opposed to a group with an empty name.
        QTest::addColumn<QString>("expected"); // "-" for no key
        QTest::newRow("keep source groups") << true << "" << "Boiler";
        QTest::newRow("shared group") << false << " Line 1 " << "Line 1";
        QTest::newRow("no group at all") << false << "" << "-";
    }

    void sharedGroup()
    {
        QFETCH(bool, keep);
        QFETCH(QString, group);
        QFETCH(QString, expected);
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // While the groups of the source are kept, the shared group does not count; without
            // that tick it replaces the group of every point taken.
            child<QCheckBox>(d, "modbusKeepGroup")->setChecked(keep);
            // Set with spaces around it in one row: the stored name must be trimmed, or the
            // project would get two groups that look alike.
            child<SableQt::EditableComboBox>(d, "modbusImportGroup")->setCurrentText(group);
            accept(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        const QJsonObject temp = pointNamed(designer.project, "Temperature");
        QVERIFY(!temp.isEmpty());
        if (expected == "-")
            QVERIFY(!temp.contains("group"));
        else
            QCOMPARE(temp.value("group").toString(), expected);
    }

    // The project changed between the preview and the commit: nothing is written.
    void staleProject_data()
    {
        // Each row names one thing the preview was computed from. A change to any of them must
        // stop the commit, since the user agreed to something else.
        QTest::addColumn<QString>("change");
        QTest::newRow("points") << "points";
        QTest::newRow("enum tables") << "enums";
        QTest::newRow("card type") << "type";
        QTest::newRow("endpoint") << "endpoint";
        QTest::newRow("slave") << "slave";
        QTest::newRow("map file") << "mapfile";
    }

    void staleProject()
    {
        QFETCH(QString, change);
        // The same content under another name. In the "map file" row the preview would come out
        // the same, and the commit is refused all the same because the card's assignment changed.
        QVERIFY(QFile::copy(m_mapFile, m_dir->path() + "/maps/other.mbmap.json"));
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path(), "maps/boiler.mbmap.json");
        // Makes the change at the moment the dialog has asked for its edit, after all that the
        // preview could have noticed. The card is rebuilt and put back in every case; in the first
        // two rows it is put back unchanged.
        designer.beforeEdit = [change](Project &p) {
            QJsonArray widgets = p.widgets;
            QJsonObject card = widgets.at(1).toObject();
            QJsonObject props = card.value("properties").toObject();
            if (change == "points") {
                // The new point shares no name with the map. That there is no conflict does not
                // matter: any change to the points makes the preview out of date.
                p.logic.insert("points", QJsonArray{QJsonObject{{"name", "New meanwhile"}}});
            } else if (change == "enums") {
                p.enumTables.insert("Other", "1=One");
            } else if (change == "type") {
                card.insert("type", "CanConfigCard");
            } else if (change == "endpoint") {
                QJsonArray targets = props.value("tcpTargets").toArray();
                QJsonObject t = targets.at(0).toObject();
                t.insert("port", 503);
                targets.replace(0, t);
                props.insert("tcpTargets", targets);
            } else if (change == "slave") {
                props.insert("modbusSlave", 2);
            } else {
                QJsonArray targets = props.value("tcpTargets").toArray();
                QJsonObject t = targets.at(0).toObject();
                t.insert("modbusMapFile", "maps/other.mbmap.json");
                targets.replace(0, t);
                props.insert("tcpTargets", targets);
            }
            card.insert("properties", props);
            widgets.replace(1, card);
            p.widgets = widgets;
        };
        QString shown;
        bool open = false;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // Presses accept without expecting the dialog to close, as it has to stay open with
            // the rebuilt preview and the notice.
            tryAccept(d);
            open = !d->isClosing();
            shown = summary(d);
            cancel(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList());
        QVERIFY(open);
        QCOMPARE(shown, QStringLiteral("工程已变化，请重新核对预览"));
        QVERIFY(designer.undo.isEmpty());
        // The refusal is complete: no undo step and none of the map's points in the project.
        QVERIFY(pointNamed(designer.project, "Temperature").isEmpty());
    }

    // How the address base reads the address texts of a table, and what the search finds.
    void addressForms_data()
    {
        // The base is the index in the chooser: 0 automatic, 1 zero-based, 2 one-based, 3 Modicon.
        // The same text can mean several registers: 40001 is register 0 for automatic and Modicon,
        // 40001 for zero-based and 40000 for one-based.
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("resolved"); // empty: refused
        QTest::newRow("auto 40001") << 0 << "40001" << "HR 0 (0x0000)";
        // Automatic treats a bare 100 and HR100 as zero-based, but 4X100 as a one-based notation
        // and so as register 99. A leading 3 as in 30001 selects the input registers.
        QTest::newRow("auto 100") << 0 << "100" << "HR 100 (0x0064)";
        QTest::newRow("auto 4X100") << 0 << "4X100" << "HR 99 (0x0063)";
        QTest::newRow("auto HR100") << 0 << "HR100" << "HR 100 (0x0064)";
        QTest::newRow("auto 30001") << 0 << "30001" << "IR 0 (0x0000)";
        // Both .BIT3 and :3 name a single bit of the register; the preview then shows "100.3" and
        // leaves out the hexadecimal form.
        QTest::newRow("auto .BIT3") << 0 << "HR100.BIT3" << "HR 100.3";
        QTest::newRow("auto :3") << 0 << "100:3" << "HR 100.3";
        QTest::newRow("auto 0x hex") << 0 << "0x10" << "HR 16 (0x0010)";
        QTest::newRow("auto H hex") << 0 << "1AH" << "HR 26 (0x001a)";
        // A register has bits 0 to 15, so 16 is refused instead of being carried over into the
        // next register.
        QTest::newRow("auto bit 16") << 0 << "100.16" << "";
        QTest::newRow("zero 40001") << 1 << "40001" << "HR 40001 (0x9c41)";
        QTest::newRow("zero 4X100") << 1 << "4X100" << "HR 100 (0x0064)";
        QTest::newRow("one 40001") << 2 << "40001" << "HR 40000 (0x9c40)";
        QTest::newRow("one 100") << 2 << "100" << "HR 99 (0x0063)";
        QTest::newRow("one HR100") << 2 << "HR100" << "HR 99 (0x0063)";
        QTest::newRow("modicon 40001") << 3 << "40001" << "HR 0 (0x0000)";
        // In Modicon notation the leading digit gives the area; 100 has none and is refused rather
        // than guessed.
        QTest::newRow("modicon 100") << 3 << "100" << "";
        QTest::newRow("modicon 4X100") << 3 << "4X100" << "HR 99 (0x0063)";
    }

    void addressForms()
    {
        QFETCH(int, base);
        QFETCH(QString, address);
        QFETCH(QString, resolved);
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QString shown, status;
        QStringList found;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QGuiApplication::clipboard()->setText(QStringLiteral("名称,地址\nP,%1\n").arg(address));
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            combo(d, "modbusAddressBase")->setCurrentIndex(base);
            // With an address that is refused the preview may have a row or none. In both cases
            // "shown" must be empty, which the comparison below expects.
            if (table(d)->rowCount() == 1) {
                shown = table(d)->item(0, 1)->text();
                status = table(d)->item(0, 7)->text();
                // The search reads an address with the same base.
                child<QLineEdit>(d, "modbusImportSearch")->setText(address);
                found = columnTexts(d, 0, true);
            }
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(shown, resolved);
        if (resolved.isEmpty()) {
            // The exact message is left open here; what matters is that the row is not offered as
            // a new point.
            QVERIFY(status != QStringLiteral("新增"));
        } else {
            QCOMPARE(status, QStringLiteral("新增"));
            QCOMPARE(found, QStringList{"P"});
        }
    }

    void searchByAddressBase()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QStringList autoFound, zeroFound, zeroAddress;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // A is written in Modicon style and B as HR5, so 40001 as a search text should find A
            // alone under either base.
            QGuiApplication::clipboard()->setText("名称,地址\nA,40001\nB,HR5\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            auto *search = child<QLineEdit>(d, "modbusImportSearch");
            search->setText("40001");
            autoFound = columnTexts(d, 0, true);
            combo(d, "modbusAddressBase")->setCurrentIndex(1);
            // Setting a line edit to the text it already has reports no change. The other text in
            // between makes the search run again under the new base.
            search->setText("HR 40001");
            search->setText("40001");
            zeroFound = columnTexts(d, 0, true);
            zeroAddress = columnTexts(d, 1, true);
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(autoFound, QStringList{"A"});
        QCOMPARE(zeroFound, QStringList{"A"});
        // The address proves that the row was found through the new reading: the table itself was
        // converted again, from HR 0 to HR 40001.
        QCOMPARE(zeroAddress, QStringList{"HR 40001 (0x9c41)"});
    }

    // Changing the address base keeps the row choices; a new source forgets them.
    void optionsKeepRowChoices()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        bool keptAfterBase = false, resetAfterPaste = false;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QGuiApplication::clipboard()->setText("名称,地址\nA,1\nB,2\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            // The tick is removed by the user; changing an option converts the same rows again and
            // must not put it back.
            setChecked(d, 0, false);
            combo(d, "modbusAddressBase")->setCurrentIndex(1);
            keptAfterBase = table(d)->item(0, 0)->checkState() == Qt::Unchecked;
            // The clipboard still holds the same text, yet pasting it is a new source: the row
            // choices start again with every row ticked.
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            resetAfterPaste = table(d)->item(0, 0)->checkState() == Qt::Checked;
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QVERIFY(keptAfterBase);
        QVERIFY(resetAfterPaste);
    }

    void emptyClipboard()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QString label, shown;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // Nothing but white space. The paste counts as a source of 0 rows, the summary says
            // that the clipboard holds no table text, and accept stays off.
            QGuiApplication::clipboard()->setText(" \n\t ");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            label = child<QLabel>(d, "modbusImportSourceLabel")->text();
            shown = summary(d);
            QVERIFY(!d->yesButton()->isEnabled());
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(label, QStringLiteral("剪贴板（0 行）"));
        QCOMPARE(shown, QStringLiteral("剪贴板中没有点表文本"));
    }

    // Endings are compared without case; anything else is delimited text.
    void fileKinds_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("optionsShown");
        // The options bar tells how the file was read: hidden for a standard map, shown for a
        // delimited table. The same three names come out of each kind.
        QTest::newRow("JSON in capitals") << "MAP.MBMAP.JSON" << false;
        QTest::newRow("plain text") << "points.txt" << true;
        QTest::newRow("TSV") << "points.TSV" << true;
    }

    void fileKinds()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, optionsShown);
        const QString path = m_dir->path() + "/" + fileName;
        if (fileName.endsWith("JSON"))
            QVERIFY(QFile::copy(m_mapFile, path));
        else
            QVERIFY(writeFile(path, "Name\tAddress\tUnit\nTemperature\t0\tC\nMode\t1\t\nFlow\t2\t\n"));
        // The look runs inside the dialog's callback after the file has been read; the names are
        // those of the commit that follows it.
        const QStringList names = pickFile(path, [&](AppDialog *d) {
            QCOMPARE(!child<QWidget>(d, "modbusTableOptionsBar")->isHidden(), optionsShown);
        });
        QCOMPARE(names, (QStringList{"Temperature", "Mode", "Flow"}));
    }

    // The same table in two encodings. Neither file says what it is apart from the byte-order
    // mark, so the GBK one has to be recognised by its bytes.
    void encodings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("GBK") << "gbk";
        QTest::newRow("UTF-8 with BOM") << "bom";
    }

    void encodings()
    {
        QFETCH(QString, kind);
        const QByteArray utf8 = QStringLiteral("名称,地址,单位,分组\n锅炉温度,40001,℃,锅炉\n出水压力,40002,兆帕,锅炉\n").toUtf8();
        const QString path = m_dir->path() + "/points.csv";
        if (kind == "gbk") {
            // The GBK bytes come from iconv and not from the program's own converter, so a mistake
            // in it cannot cancel itself out. The checks below make sure that iconv ran and really
            // changed the bytes.
            const QByteArray gbk = runProgram("iconv", {"-f", "UTF-8", "-t", "GBK"}, utf8);
            QVERIFY2(!gbk.isEmpty(), "iconv failed");
            QVERIFY(gbk != utf8);
            QVERIFY(writeFile(path, gbk));
        } else {
            QVERIFY(writeFile(path, QByteArray("\xEF\xBB\xBF") + utf8));
        }
        QStringList groups;
        // Names and groups (column 6) both hold Chinese text; a wrong encoding would also make the
        // header unreadable, and no column would be found.
        const QStringList names = pickFile(path, [&](AppDialog *d) { groups = columnTexts(d, 6); });
        QCOMPARE(names, (QStringList{"锅炉温度", "出水压力"}));
        QCOMPARE(groups, (QStringList{"锅炉", "锅炉"}));
    }

    // A delimited file above the workbook reader's 128 MiB budget is refused unread.
    void oversizedTable()
    {
        const QString path = m_dir->path() + "/huge.csv";
        // 128 × 1024 × 1024 is 134217728, so the file is one byte over the limit. truncate creates
        // it without writing data, which is quick and takes hardly any disk space. It prints
        // nothing, so the result is checked for null and not for being empty.
        QVERIFY(!runProgram("truncate", {"-s", "134217729", path}).isNull());
        QCOMPARE(QFileInfo(path).size(), qint64(134217729));
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        mapFileDialogs().openFile = [path](QWidget *, const QString &, const QString &, const QString &) {
            return path;
        };
        QString shown;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "browseModbusMap")->click();
            shown = summary(d);
            QCOMPARE(table(d)->rowCount(), 0);
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(shown, QStringLiteral("无法读取表格文件 %1：文件超过 128 MiB").arg(path));
    }

    // Three worksheets: a chooser in workbook order; a sheet change resets the column map.
    void workbookSheets()
    {
        const QString path = m_dir->path() + "/plant.xlsx";
        // Three sheets with different headers. Pumps mixes numbers and text in its address column,
        // Valves uses the English names Tag and Reg, and Notes holds no table at all.
        const QString script = QStringLiteral(
            "import openpyxl,sys\n"
            "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Pumps'\n"
            "ws.append(['名称','地址','单位']); ws.append(['P1 speed',40001,'rpm']); ws.append(['P2 speed',40002,'rpm'])\n"
            "ws.append(['P3 speed','40003','rpm'])\n"
            "v=wb.create_sheet('Valves'); v.append(['Tag','Reg']); v.append(['V1','HR5']); v.append(['V2','HR6'])\n"
            "n=wb.create_sheet('Notes'); n.append(['only text'])\n"
            "wb.save(sys.argv[1])\n");
        QString error;
        QVERIFY2(vtltest::runPython({"-c", script, path}, QByteArray(), nullptr, &error), qPrintable(error));
        QStringList sheets;
        QString refused, afterSheet, backOnFirst;
        QStringList valves;
        bool chooserShown = false;
        pickFile(path, [&](AppDialog *d) {
            auto *sheet = combo(d, "modbusImportSheet");
            // With more than one sheet the chooser is visible; it lists Notes too, as a sheet is
            // offered whether or not it holds a point table.
            chooserShown = !sheet->isHidden();
            sheets = comboItems(sheet);
            // The column dialog opens within the callback of the import dialog, so its own
            // callback has to be registered before the button is clicked.
            onDialog("modbusColumnMapDialog", [](AppDialog *map) {
                auto *address = child<SableQt::ComboBox>(map, "modbusColumn_address");
                // -1 is the key for "no column". Without an address column the table cannot be
                // read, and the summary says that name and address are both needed.
                address->setCurrentIndex(address->findData(-1));
                accept(map);
            });
            child<QPushButton>(d, "configureModbusColumns")->click();
            refused = summary(d);
            // The columns of the new sheet are found afresh from its header, so the missing
            // address column does not carry over to it.
            sheet->setCurrentIndex(1);
            afterSheet = summary(d);
            valves = columnTexts(d, 0);
            // Back on the first sheet the mapping is again the automatic one and all three pumps
            // are there; the choice made by hand has been forgotten.
            sheet->setCurrentIndex(0);
            backOnFirst = summary(d);
        }, false);
        QVERIFY(chooserShown);
        QCOMPARE(sheets, (QStringList{"Pumps", "Valves", "Notes"}));
        QCOMPARE(refused, QStringLiteral("点表需要名称列和地址列"));
        QCOMPARE(afterSheet, QStringLiteral("新增 2 · 更新 0 · 无变化 0 · 异常 0 · 已选 2"));
        QCOMPARE(valves, (QStringList{"V1", "V2"}));
        QCOMPARE(backOnFirst, QStringLiteral("新增 3 · 更新 0 · 无变化 0 · 异常 0 · 已选 3"));
    }

    // A vendor workbook for a TCP card set to slave 7. It opens on its active sheet, not on the
    // hidden list sheet before it, and offers its hidden sheets marked; the merged data type
    // and access stand for every row of their range; without a slave column the points take
    // the card's slave, so the point made by hand on the card is updated, not doubled, and
    // the standard map saved from the table names slave 7. The points follow the card's
    // slave (-1) rather than naming 7, so that they move with a later change of it.
    void vendorWorkbookOnTheCardsSlave()
    {
        const QString path = m_dir->path() + "/PM-300.xlsx";
        QVERIFY(QFile::copy(vtltest::sourcePath("tests/comm/modbus/data/vendor_openpyxl.xlsx"), path));
        const QString saved = m_dir->path() + "/maps/pm300";
        mapFileDialogs().openFile = [path](QWidget *, const QString &, const QString &, const QString &) {
            return path;
        };
        // The filter check makes sure that the file about to become the card's map is offered as
        // JSON and not as CSV.
        mapFileDialogs().saveFile = [saved](QWidget *, const QString &, const QString &, const QString &filters,
                                            QString *) { return filters.contains("csv") ? QString() : saved; };
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QJsonArray widgets = designer.project.widgets;
        widgets.replace(1, tcpCard("tcp1", twoTargets(), 7));
        designer.project.widgets = widgets;
        // The point made by hand has an empty key and register 300, so it can be matched by its
        // binding and not by a key.
        designer.project.logic = QJsonObject{{"points", QJsonArray{boundPoint("运行频率", QString(), 300)}}};
        QStringList sheets, types, access, statuses;
        QString sheet;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "browseModbusMap")->click();
            sheets = comboItems(combo(d, "modbusImportSheet"));
            sheet = combo(d, "modbusImportSheet")->currentText();
            // Read before the map is saved, so these columns show what came from the workbook
            // itself.
            types = columnTexts(d, 2);
            access = columnTexts(d, 4);
            statuses = columnTexts(d, 7);
            child<QPushButton>(d, "saveAsModbusMap")->click();
            accept(d);
        });
        const QStringList names = importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(sheets, (QStringList{"Lists（隐藏）", "点表 V1（隐藏）", "点表"}));
        QCOMPARE(sheet, QStringLiteral("点表"));
        const QString energy = QStringLiteral("float32 · AB CD");
        // The first four rows share one merged type cell. A reader that took the value from the
        // merged range's first row alone would leave the other three without it.
        QCOMPARE(types, (QStringList{energy, energy, energy, energy, "uint16", "uint16", "uint16"}));
        QCOMPARE(access, (QStringList{"R", "R", "R", "R", "RW", "RW", "R"}));
        QCOMPARE(statuses, (QStringList{"新增", "新增", "新增", "新增", "新增", "新增", "更新已有"}));
        QCOMPARE(names.size(), 7);
        QCOMPARE(names.last(), QStringLiteral("运行频率"));
        // Seven rows make seven points, one of them the updated one. A doubled point would have
        // made eight, the extra one with the suffix _2.
        QCOMPARE(points(designer.project).size(), 7);
        QVERIFY(pointNamed(designer.project, "运行频率_2").isEmpty());
        for (const QJsonValue &point : points(designer.project)) {
            const QJsonObject binding = point.toObject().value("binding").toObject();
            QCOMPARE(binding.value("mbSlaveFilter").toInt(), -1);
        }
        // The update also gives the point a key, here the name from the table, so that the next
        // import recognises it by that.
        QCOMPARE(pointNamed(designer.project, "运行频率").value("binding").toObject().value("mbMapKey").toString(),
                 QStringLiteral("运行频率"));
        QFile file(saved + ".mbmap.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read as plain JSON. It names the slave in its device section although the
        // points in the project follow the card.
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value("device").toObject().value("defaultSlave").toInt(),
                 7);
    }

    // The card's slave changed under the dialog: the commit is refused as stale, and the
    // table, which names no slave, is read again for the new slave; its point follows the card.
    void tableFollowsTheCardsNewSlave()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        // Puts a card of slave 9 in place just before the edit. Doing so again would leave the
        // card the same, so the second accept finds a project that fits its preview.
        designer.beforeEdit = [](Project &p) {
            QJsonArray widgets = p.widgets;
            widgets.replace(1, tcpCard("tcp1", twoTargets(), 9));
            p.widgets = widgets;
        };
        QString shown;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QGuiApplication::clipboard()->setText("名称,地址\nLevel,40001\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            // This first attempt is refused and leaves the dialog open; the second accept below
            // commits the preview rebuilt for slave 9.
            tryAccept(d);
            shown = summary(d);
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList{"Level"});
        QCOMPARE(shown, QStringLiteral("工程已变化，请重新核对预览"));
        QCOMPARE(pointNamed(designer.project, "Level").value("binding").toObject().value("mbSlaveFilter").toInt(), -1);
    }

    // A table that names its slave pins its points to it, whatever the card's slave.
    void tableNamingItsSlavePinsIt()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // The defaultSlave column is also what an exported CSV carries. Here it names 3, so
            // the point is stored with 3 instead of the -1 of a table without it.
            QGuiApplication::clipboard()->setText("名称,地址,defaultSlave\nLevel,40001,3\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList{"Level"});
        QCOMPARE(pointNamed(designer.project, "Level").value("binding").toObject().value("mbSlaveFilter").toInt(), 3);
    }

    // Points of card tcp1 (slave 7) that follow the card or name slave 7, against the card's
    // map, which follows its connection or names slave 7: an update that pins a following
    // point, or lets a pinned one follow, says so in both languages, and the commit writes
    // it; one that keeps the slave as it is says nothing of it.
    void slaveChangeIsShown_data()
    {
        // The first two rows change whose slave is polled and expect a note on it; in the last two
        // the unit is the only change, so the status is the plain one. The written slave is what
        // the map asks for: 7 when it names its slave, -1 when it follows.
        QTest::addColumn<int>("pointSlave"); // mbSlaveFilter of the project's points
        QTest::addColumn<bool>("mapFollows");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("english");
        QTest::addColumn<int>("written");
        QTest::newRow("pinned by the map") << -1 << false << "更新已有 · 从站：跟随连接（7） → 7"
                                           << "Update existing · Slave: follows the connection (7) → 7" << 7;
        QTest::newRow("let follow by the map") << 7 << true << "更新已有 · 从站：7 → 跟随连接（7）"
                                               << "Update existing · Slave: 7 → follows the connection (7)" << -1;
        QTest::newRow("following, another unit") << -1 << true << "更新已有" << "Update existing" << -1;
        QTest::newRow("slave 7, another unit") << 7 << false << "更新已有" << "Update existing" << 7;
    }

    void slaveChangeIsShown()
    {
        QFETCH(int, pointSlave);
        QFETCH(bool, mapFollows);
        QFETCH(QString, status);
        QFETCH(QString, english);
        QFETCH(int, written);
        ModbusMap map;
        map.defaultSlave = 7;
        // Says whether the slave above is the device's own or was merely that of the connection
        // the map was made on. It is the one difference between the two kinds of map here.
        map.slaveFromConnection = mapFollows;
        map.points = {mapPoint("lv", "Level", "hr", 0), mapPoint("sp", "Speed", "hr", 1)};
        QJsonArray list;
        for (const ModbusMapPoint &p : std::as_const(map.points)) {
            // The points are made by the same function that the import uses, so they match the map
            // in everything. The slave filter is then overwritten with the row's value, and the
            // unit is changed in the map below.
            QJsonObject point = pointFromMapPoint(QJsonObject(), p.name, p, map, kRoute);
            QJsonObject binding = point.value("binding").toObject();
            binding.insert("mbSlaveFilter", pointSlave);
            point.insert("binding", binding);
            list.append(point);
        }
        // The map's only other change: a unit.
        for (ModbusMapPoint &p : map.points)
            p.unit = QStringLiteral("m");
        QString error;
        QVERIFY2(map.saveJson(m_dir->path() + "/maps/device.mbmap.json", &error), qPrintable(error));
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QJsonArray widgets = designer.project.widgets;
        widgets.replace(1, tcpCard("tcp1", twoTargets("maps/device.mbmap.json"), 7));
        designer.project.widgets = widgets;
        designer.project.logic = QJsonObject{{"points", list}};

        QStringList englishStatuses;
        {
            // The English texts are looked at first, within a block of their own: the table goes
            // out of scope at its end, so the second pass shows the Chinese texts again. The first
            // pass is cancelled and leaves the project as it was.
            vtltest::EnglishTable table;
            QVERIFY(table.loaded());
            onDialog("modbusPointImportDialog", [&](AppDialog *d) {
                englishStatuses = columnTexts(d, 7);
                cancel(d);
            });
            importModbusPoints(designer.edits(), kRoute, &m_window);
        }
        QCOMPARE(englishStatuses, (QStringList{english, english}));
        QStringList statuses;
        // The second pass opens the same preview in Chinese and commits it.
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            statuses = columnTexts(d, 7);
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), (QStringList{"Level", "Speed"}));
        QCOMPARE(statuses, (QStringList{status, status}));
        for (const QJsonValue &point : points(designer.project)) {
            // The unit proves that both points really were updated, also in the rows whose status
            // does not speak of the slave.
            QCOMPARE(point["unit"].toString(), QStringLiteral("m"));
            QCOMPARE(point["binding"]["mbSlaveFilter"].toInt(), written);
        }
    }

    // A table without a slave column pasted for card tcp1 (slave 7) and saved as a standard map,
    // which the card then uses: opened again, its points are unchanged and still follow the
    // card; opened for a card of slave 3, the new points follow that card.
    void savedTableKeepsItsPointsFollowing()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QJsonArray widgets = designer.project.widgets;
        widgets.replace(1, tcpCard("tcp1", twoTargets(), 7));
        designer.project.widgets = widgets;
        // The saved path has no ending, and the card stores it completed and relative to the
        // project.
        const QString saved = m_dir->path() + "/maps/pasted";
        mapFileDialogs().saveFile = [saved](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return saved;
        };
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            QGuiApplication::clipboard()->setText("名称,地址,单位\nLevel,40001,m\nSpeed,40002,rpm\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            child<QPushButton>(d, "saveAsModbusMap")->click();
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), (QStringList{"Level", "Speed"}));
        QCOMPARE(targetMapFile(designer.project.widgets.at(1).toObject()), QStringLiteral("maps/pasted.mbmap.json"));

        QStringList statuses;
        bool acceptEnabled = true;
        // The dialog now loads the saved map by itself. If the file had turned slave 7 into a
        // fixed one, the points would be shown as updates from following to pinned.
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            statuses = columnTexts(d, 7);
            acceptEnabled = d->yesButton()->isEnabled();
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(statuses, (QStringList{"无变化（跳过）", "无变化（跳过）"}));
        QVERIFY(!acceptEnabled);
        for (const QJsonValue &point : points(designer.project))
            QCOMPARE(point["binding"]["mbSlaveFilter"].toInt(), -1);

        // A second project in the same folder uses the same map file on a card of slave 3. The new
        // points are stored with -1 and not with the 7 in the file, so they poll slave 3.
        FakeDesigner other;
        other.project = modbusProject(m_dir->path());
        widgets = other.project.widgets;
        widgets.replace(1, tcpCard("tcp1", twoTargets("maps/pasted.mbmap.json"), 3));
        other.project.widgets = widgets;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) { accept(d); });
        QCOMPARE(importModbusPoints(other.edits(), kRoute, &m_window), (QStringList{"Level", "Speed"}));
        for (const QJsonValue &point : points(other.project))
            QCOMPARE(point["binding"]["mbSlaveFilter"].toInt(), -1);
    }

    // A vendor header of two rows, its names merged over both and "换算" merged over the scale
    // and unit named in the second row: every point keeps its scale and unit.
    void headerOfTwoRows()
    {
        const QString path = m_dir->path() + "/two-rows.xlsx";
        // The workbook is made by a script kept with the test data of the map reader.
        const QString script = vtltest::sourcePath("tests/comm/modbus/data/two_row_header_workbook.py");
        QString error;
        QVERIFY2(vtltest::runPython({script, path}, QByteArray(), nullptr, &error),
                 qPrintable(error));
        QStringList conversions, statuses;
        int firstDataRow = -1;
        const QStringList names = pickFile(path, [&](AppDialog *d) {
            conversions = columnTexts(d, 3);
            statuses = columnTexts(d, 7);
            // The column map proposes the row below the second header row.
            onDialog("modbusColumnMapDialog", [&](AppDialog *map) {
                firstDataRow = child<SableQt::SpinBox>(map, "modbusFirstDataRow")->value();
                cancel(map);
            });
            child<QPushButton>(d, "configureModbusColumns")->click();
        });
        // Scale and unit stand in the second header row below a merged title. If that row were
        // taken for data, there would be a third row in the preview and no conversions.
        QCOMPARE(conversions, (QStringList{"×0.1 · V", "×0.01 · A"}));
        QCOMPARE(statuses, (QStringList{"新增", "新增"}));
        // Rows are counted from 1, so 3 is the first row below the two header rows.
        QCOMPARE(firstDataRow, 3);
        QCOMPARE(names, (QStringList{"电压", "电流"}));
    }

    // A sheet with an outdated copy of the address column hidden before the current one, a
    // row hidden by hand and one hidden by a filter: the visible column gives the addresses,
    // the hidden rows are shown marked and not ticked, and only the ticked rows are imported.
    void hiddenColumnsAndRows()
    {
        const QString path = m_dir->path() + "/hidden.xlsx";
        // Column B, the outdated copy, is hidden. Row i of the loop is sheet row i + 2, so hiding
        // sheet rows 3 and 5 hides P1 and P3. The filter excludes P3, but openpyxl just records
        // the condition, so the row is hidden explicitly as a spreadsheet program would do.
        const QString script = QStringLiteral(
            "import openpyxl,sys\n"
            "wb=openpyxl.Workbook(); ws=wb.active\n"
            "ws.append(['名称','地址','地址'])\n"
            "for i in range(4): ws.append(['P%d'%i,'HR%d'%(100+i),40001+i])\n"
            "ws.column_dimensions['B'].hidden=True\n"
            "ws.row_dimensions[3].hidden=True\n"
            "ws.auto_filter.ref='A1:C5'; ws.auto_filter.add_filter_column(0,['P0','P1','P2'])\n"
            "ws.row_dimensions[5].hidden=True\n"
            "wb.save(sys.argv[1])\n");
        QString error;
        QVERIFY2(vtltest::runPython({QStringLiteral("-c"), script, path}, QByteArray(), nullptr, &error),
                 qPrintable(error));
        QStringList addresses, statuses, shown, captions;
        QList<bool> checked;
        pickFile(path, [&](AppDialog *d) {
            addresses = columnTexts(d, 1);
            statuses = columnTexts(d, 7);
            for (int r = 0; r < table(d)->rowCount(); ++r)
                checked << (table(d)->item(r, 0)->checkState() == Qt::Checked);
            shown << summary(d);
            setChecked(d, 1, true); // the user takes one hidden row after all
            shown << summary(d);
            onDialog("modbusColumnMapDialog", [&](AppDialog *map) {
                const auto *address = child<SableQt::ComboBox>(map, "modbusColumn_address");
                // Two entries stand before the columns in each chooser, so column c, counted from
                // 0, is entry c + 2.
                for (int c = 0; c < 3; ++c)
                    captions << address->itemText(c + 2);
                cancel(map);
            });
            child<QPushButton>(d, "configureModbusColumns")->click();
        }, false);
        QCOMPARE(captions, (QStringList{"第 1 列: 名称", "第 2 列: 地址（隐藏）", "第 3 列: 地址"}));
        // Registers 0 to 3 come from 40001 onwards in the visible column C. The hidden column B
        // would have given 100 to 103.
        QCOMPARE(addresses, (QStringList{"HR 0 (0x0000)", "HR 1 (0x0001)", "HR 2 (0x0002)", "HR 3 (0x0003)"}));
        const QString hiddenNew = QStringLiteral("新增 · 工作表中隐藏的行");
        QCOMPARE(statuses, (QStringList{"新增", hiddenNew, "新增", hiddenNew}));
        // Hidden rows start without a tick but can still be ticked: they count as new, with a
        // remark, not as an issue.
        QCOMPARE(checked, (QList<bool>{true, false, true, false}));
        QCOMPARE(shown, (QStringList{"新增 4 · 更新 0 · 无变化 0 · 异常 0 · 已选 2",
                                     "新增 4 · 更新 0 · 无变化 0 · 异常 0 · 已选 3"}));
        // The file is read a second time with nothing changed by hand, so the commit takes the two
        // visible rows alone.
        QCOMPARE(pickFile(path, [](AppDialog *) {}), (QStringList{"P0", "P2"}));
    }

    // One worksheet leaves nothing to choose, so the chooser is hidden. The ending is in capitals,
    // which must not send the workbook to the text reader.
    void oneSheetNoChooser()
    {
        const QString path = m_dir->path() + "/one.XLSX";
        const QString script = QStringLiteral(
            "import openpyxl,sys\n"
            "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Only'\n"
            "ws.append(['Name','Address']); ws.append(['A',1])\n"
            "wb.save(sys.argv[1])\n");
        QString error;
        QVERIFY2(vtltest::runPython({"-c", script, path}, QByteArray(), nullptr, &error), qPrintable(error));
        bool hidden = false;
        QCOMPARE(pickFile(path, [&](AppDialog *d) { hidden = combo(d, "modbusImportSheet")->isHidden(); }),
                 QStringList{"A"});
        QVERIFY(hidden);
    }

    // A workbook a script wrote: the formula scale "=1/10" has no result in the file, so its
    // row is an issue rather than a point with the scale 1; the chart sheet is left out and
    // said so, and the worksheet reads.
    void scriptWrittenWorkbook()
    {
        const QString path = m_dir->path() + "/script.xlsx";
        // openpyxl stores a formula without computing it, so the cell has no result to read. The
        // chart sheet is a second tab without cells, to be passed over without spoiling the rest.
        const QString script = QStringLiteral(
            "import openpyxl,sys\n"
            "from openpyxl.chart import BarChart, Reference\n"
            "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Points'\n"
            "ws.append(['名称','地址','系数']); ws.append(['Level',40001,'=1/10']); ws.append(['Speed',40002,0.5])\n"
            "cs=wb.create_chartsheet('Chart1'); ch=BarChart()\n"
            "ch.add_data(Reference(ws,min_col=2,min_row=1,max_row=3)); cs.add_chart(ch)\n"
            "wb.save(sys.argv[1])\n");
        QString error;
        QVERIFY2(vtltest::runPython({"-c", script, path}, QByteArray(), nullptr, &error), qPrintable(error));
        QStringList statuses, conversions;
        QString label, shown;
        bool levelCheckable = true;
        const QStringList names = pickFile(path, [&](AppDialog *d) {
            statuses = columnTexts(d, 7);
            conversions = columnTexts(d, 3);
            label = child<QLabel>(d, "modbusImportSourceLabel")->text();
            shown = summary(d);
            // An empty table keeps the value true and so fails the check below, instead of reading
            // an item that does not exist.
            levelCheckable = table(d)->rowCount() == 0 || (table(d)->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
        });
        QCOMPARE(names, QStringList{"Speed"});
        // The message names the sheet's row and the field. Leaving the scale at 1 would have
        // imported Level with values ten times too large.
        QCOMPARE(statuses, (QStringList{"点表第 2 行的 scale 是公式，文件中没有它的计算结果", "新增"}));
        QCOMPARE(conversions.last(), QStringLiteral("×0.5"));
        QVERIFY(!levelCheckable);
        QCOMPARE(shown, QStringLiteral("新增 1 · 更新 0 · 无变化 0 · 异常 1 · 已选 1"));
        // The note about the skipped sheet is added to the file name in the source label, so the
        // summary stays free for the counts.
        QCOMPARE(label, QStringLiteral("script.xlsx · 已跳过图表工作表：Chart1"));
    }

    // A table file read after a workbook keeps nothing of the workbook's sheet: neither its
    // formulas saved without results nor its hidden rows mark the new table's cells.
    void aNewSourceForgetsTheSheetsMarks()
    {
        const QString book = m_dir->path() + "/marks.xlsx";
        const QString script = QStringLiteral(
            "import openpyxl,sys\n"
            "wb=openpyxl.Workbook(); ws=wb.active\n"
            "ws.append(['名称','地址','系数']); ws.append(['Level',40001,'=1/10']); ws.append(['Speed',40002,0.5])\n"
            "ws.row_dimensions[3].hidden=True\n"
            "wb.save(sys.argv[1])\n");
        QString error;
        QVERIFY2(vtltest::runPython({"-c", script, book}, QByteArray(), nullptr, &error), qPrintable(error));
        const QString csv = m_dir->path() + "/after.csv";
        // The CSV puts its rows where the workbook had the marks: an empty scale in row 2, where
        // the formula was, and a plain point in row 3, where the row was hidden. A mark left over
        // would hit one of them.
        QVERIFY(writeFile(csv, "名称,地址,系数\nFlow,40001,\nTemp,40002,0.5\n"));
        // Captured by reference, so that changing it between two clicks makes the same hook return
        // the second file.
        QString next = book;
        mapFileDialogs().openFile = [&next](QWidget *, const QString &, const QString &, const QString &) {
            return next;
        };
        QStringList before, after;
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "browseModbusMap")->click();
            before = columnTexts(d, 7);
            next = csv;
            child<QPushButton>(d, "browseModbusMap")->click();
            after = columnTexts(d, 7);
            accept(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), (QStringList{"Flow", "Temp"}));
        // The marks are there for the workbook first; otherwise their absence afterwards would
        // prove nothing.
        QCOMPARE(before, (QStringList{"点表第 2 行的 scale 是公式，文件中没有它的计算结果", "新增 · 工作表中隐藏的行"}));
        QCOMPARE(after, (QStringList{"新增", "新增"}));
    }

    // "Unicode text" as a spreadsheet program saves it (UTF-16 with a byte-order mark, tabs),
    // and a CSV whose quoted cells follow a space after the comma, read like any table.
    void textFilesOfOtherWriters_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("名称\t地址\t单位\r\n锅炉温度\t40001\t℃\r\n出水压力\t40002\tMPa\r\n");
        // Both start with the byte-order mark of their byte order. The loop then writes the low
        // byte of each UTF-16 unit first into one and last into the other.
        QByteArray le("\xFF\xFE"), be("\xFE\xFF");
        for (const QChar c : text) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16 LE") << "unicode.txt" << le;
        QTest::newRow("UTF-16 BE") << "unicode-be.txt" << be;
        // Strictly read, a quote after a space does not open a quoted cell. Here the space must be
        // passed over, or header and addresses would keep their quotes and not be recognised.
        QTest::newRow("space after the comma")
            << "spaced.csv" << QByteArray("\"名称\", \"地址\", \"单位\"\n\"锅炉温度\", \"40001\", \"℃\"\n"
                                          "\"出水压力\", \"40002\", \"MPa\"\n");
    }

    void textFilesOfOtherWriters()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->path() + "/" + fileName;
        QVERIFY(writeFile(path, bytes));
        QStringList addresses;
        const QStringList names = pickFile(path, [&](AppDialog *d) { addresses = columnTexts(d, 1); });
        // All three rows expect the same points, whatever the encoding or the separator.
        QCOMPARE(names, (QStringList{"锅炉温度", "出水压力"}));
        QCOMPARE(addresses, (QStringList{"HR 0 (0x0000)", "HR 1 (0x0001)"}));
    }

    // A text that no separator reads as a table says which line and why.
    void badTableNamesItsLine()
    {
        const QString path = m_dir->path() + "/broken.csv";
        // In the third line text follows a closing quote, which breaks the quoting rules. The
        // summary names that line first and then adds that no name and address columns were found.
        QVERIFY(writeFile(path, "名称,地址\nA,1\n\"B\" x,2\n"));
        QString shown;
        pickFile(path, [&](AppDialog *d) { shown = summary(d); }, false);
        QCOMPARE(shown, QStringLiteral("表格第 3 行：右引号后只能是分隔符或换行\n点表需要名称列和地址列"));
    }

    // A FIFO picked as a table file is refused, never opened and waited on: the reading runs in
    // a child so that a wait fails the test instead of holding it.
    void aTableFileThatIsAFifoIsRefused()
    {
        const QString path = m_dir->path() + "/pipe.csv";
        // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
        // does.
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // The job is run directly, without the dialog: what matters is the reading itself, which
        // would otherwise sit on a worker thread.
        ModbusImportJob job;
        job.readSource = true;
        job.source = ModbusImportJob::Source::Table;
        job.path = path;
        const vtltest::ChildResult r = vtltest::runInChildWithin(
            10000, [] {},
            [&](QString *message) {
                // The second argument asks whether the work was cancelled; it says no throughout,
                // so a result without rows has to come from the refusal.
                const ModbusImportResult result = runModbusImportJob(job, [] { return false; });
                *message = result.notice;
                return result.rows.isEmpty() && !result.notice.isEmpty();
            });
        // Checked first and separately, so that a wait is reported as such and not as a wrong
        // result.
        QVERIFY2(!r.timedOut, "the FIFO was opened and waited on");
        QVERIFY2(r.ok, qPrintable(r.message));
    }

    // A workbook written by another spreadsheet program reads like the CSV it came from.
    void libreOfficeWorkbook()
    {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        // The conversion needs the real program; without it the test is skipped instead of failed.
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the converted workbook cannot be made");
        const QString csv = m_dir->path() + "/lo.csv";
        QVERIFY(writeFile(csv, "Name,Address,Unit,Scale\nLevel,40001,m,0.5\nPressure,40002,bar,0.01\n"));
        // A profile inside the temporary folder keeps the conversion apart from the user's
        // settings and from an office program that is already running.
        const QString profile = QUrl::fromLocalFile(m_dir->path() + "/lo-profile").toString();
        const QByteArray out = runProgram(soffice, {"-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                                    "xlsx", "--outdir", m_dir->path(), csv},
                                          QByteArray(), 180000);
        const QString xlsx = m_dir->path() + "/lo.xlsx";
        // The converter's exit says little, so the file itself is looked for; its output serves as
        // the failure message.
        QVERIFY2(QFile::exists(xlsx), out.constData());
        QStringList conversions;
        QCOMPARE(pickFile(xlsx, [&](AppDialog *d) { conversions = columnTexts(d, 3); }),
                 (QStringList{"Level", "Pressure"}));
        // The scales are the same as in the CSV, so number cells written by another program are
        // read without rounding or loss.
        QCOMPARE(conversions, (QStringList{"×0.5 · m", "×0.01 · bar"}));
    }

    // First data row 1 or 2: captions from the first row; 5: from row 4.
    void columnCaptions()
    {
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        QStringList captions;
        int startValue = -1;
        bool cancelledKeeps = false;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // Row 1 is a title, row 2 is blank, row 3 the header and row 4 the first data. The
            // proposed start is 4, so the blank line is counted as a row and row numbers agree
            // with the pasted text.
            QGuiApplication::clipboard()->setText("Title row\n\n名称,地址\nA,1\nB,2\nC,3\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            onDialog("modbusColumnMapDialog", [&](AppDialog *map) {
                auto *start = child<SableQt::SpinBox>(map, "modbusFirstDataRow");
                startValue = start->value();
                auto *name = child<SableQt::ComboBox>(map, "modbusColumn_name");
                // The caption of the first column is entry 2. It follows the row above the chosen
                // start: start 5 shows "A" from row 4. For start 1 there is no row above, so the
                // first row is used.
                for (int value : {1, 2, 5}) {
                    start->setValue(value);
                    captions << name->itemText(2);
                }
                cancel(map);
            });
            child<QPushButton>(d, "configureModbusColumns")->click();
            // The start was moved three times before the cancel; the preview must still be the one
            // with three new points.
            cancelledKeeps = summary(d) == QStringLiteral("新增 3 · 更新 0 · 无变化 0 · 异常 0 · 已选 3");
            cancel(d);
        });
        importModbusPoints(designer.edits(), kRoute, &m_window);
        QCOMPARE(startValue, 4);
        QCOMPARE(captions, (QStringList{"第 1 列: Title row", "第 1 列: Title row", "第 1 列: A"}));
        QVERIFY(cancelledKeeps);
    }

    void conversionText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("enumTable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("scale and negative offset") << 0.1 << -40.0 << "°C" << "" << QStringLiteral("×0.1 \u221240 · °C");
        // A factor of 1, an offset of 0 and an empty unit leave no trace, so a point without a
        // conversion has an empty cell.
        QTest::newRow("plain") << 1.0 << 0.0 << "" << "" << "";
        QTest::newRow("enum only") << 1.0 << 0.0 << "" << "Mode" << "枚举: Mode";
        QTest::newRow("offset only") << 1.0 << 2.5 << "" << "" << "+2.5";
        // Not-a-number is unequal to 1 and is therefore shown instead of being passed over as no
        // scale.
        QTest::newRow("not a number") << qQNaN() << 0.0 << "" << "" << "×nan";
        // Twelve significant digits: enough to tell scales apart, without the tail of binary
        // rounding.
        QTest::newRow("twelve digits") << 1.0 / 3 << 0.0 << "" << "" << "×0.333333333333";
    }

    // The text is built by a plain function, so it is checked without a dialog; every other field
    // of the point keeps its default.
    void conversionText()
    {
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(QString, unit);
        QFETCH(QString, enumTable);
        QFETCH(QString, expected);
        ModbusMapPoint point;
        point.scale = scale;
        point.offset = offset;
        point.unit = unit;
        point.enumTable = enumTable;
        QCOMPARE(modbusConversionText(point), expected);
    }

    // A large table is read, converted and planned off the GUI thread: the click returns at
    // once, the window keeps answering (a timer keeps ticking) while the progress bar shows,
    // and the preview ends complete. Each stage on the worker is stretched, so that the
    // window is busy long enough for the ticks on any machine.
    void staysResponsiveOnALargeTable()
    {
        const QString path = m_dir->path() + "/large.csv";
        QVERIFY(writeLargeTable(path, 30000));
        setModbusImportStageMsForTests(50);
        // The setting is shared by the whole process. The guard puts it back even when a QVERIFY
        // below leaves the function early.
        const auto unstretch = qScopeGuard([] { setModbusImportStageMsForTests(0); });
        int ticksWhileBusy = -1;
        qint64 clickMs = -1;
        bool busyAfterClick = false, idle = false, acceptWhileBusy = true;
        int rows = -1;
        QString last, shown;
        pickFile(path, [&](AppDialog *d) {
            int ticks = 0;
            QTimer ticker;
            ticker.setInterval(10);
            // Counts a tick when the progress bar is showing, so time after the work is done
            // cannot make up for a window that was blocked.
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                if (busy(d))
                    ++ticks;
            });
            ticker.start();
            QElapsedTimer clock;
            clock.start();
            child<QPushButton>(d, "browseModbusMap")->click();
            // Taken straight after the click, before the event loop runs again: it is what the
            // click itself cost the window.
            clickMs = clock.elapsed();
            busyAfterClick = busy(d);
            // During the work the table is not yet the one chosen, so accept must be off.
            acceptWhileBusy = d->yesButton()->isEnabled();
            idle = waitIdle(d);
            ticksWhileBusy = ticks;
            rows = table(d)->rowCount();
            last = table(d)->item(29999, 0)->text();
            shown = summary(d);
        }, false, false);
        QVERIFY(busyAfterClick);
        QVERIFY(!acceptWhileBusy);
        // A wide bound that a click starting work in the background stays far below even on a slow
        // machine.
        QVERIFY2(clickMs < 1000, qPrintable(QString::number(clickMs)));
        QVERIFY(idle);
        QVERIFY2(ticksWhileBusy >= 3, qPrintable(QString::number(ticksWhileBusy)));
        QCOMPARE(rows, 30000);
        QCOMPARE(last, QStringLiteral("Point 29999"));
        QCOMPARE(shown, QStringLiteral("新增 30000 · 更新 0 · 无变化 0 · 异常 0 · 已选 30000"));
    }

    // Committing 100,000 points blocks the window no longer in 4,000 groups than in 10: each
    // point's group is not looked up in the whole list. What the GUI thread spends on the
    // commit, in its own time (which a busy machine does not stretch), for 4,000 groups stays
    // within twice that of 10 groups measured in the same run; a list searched per point made
    // it about nine times as much (three times at 1,000 groups, too near the bound for a
    // machine whose caches the other work shares). The longest gap of a timer in the thread
    // is shown beside it.
    void bigCommitInManyGroups()
    {
        const int count = 100000;
        qint64 gaps[2] = {-1, -1};
        qint64 cpu[2] = {-1, -1};
        int written[2] = {-1, -1};
        const int groupCounts[2] = {10, 4000};
        for (int k = 0; k < 2; ++k) {
            const QString path = m_dir->path() + QStringLiteral("/groups%1.csv").arg(groupCounts[k]);
            QByteArray text = "名称,地址,分组\n";
            for (int i = 0; i < count; ++i)
                text += "P" + QByteArray::number(i) + (i < 60000 ? ",HR" : ",IR") + QByteArray::number(i % 60000 + 1) + ",G"
                        + QByteArray::number(i % groupCounts[k]) + "\n";
            QVERIFY(writeFile(path, text));
            // An edit that does only what the commit does, so that the commit is what is timed.
            Project project = modbusProject(m_dir->path());
            // Stands in for the FakeDesigner. The edit changes the local project directly and
            // keeps no copy for undo, whose cost would hide that of the commit.
            ProjectEdits edits;
            edits.current = [&project] { return project; };
            edits.edit = [&project](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
            mapFileDialogs().openFile = [path](QWidget *, const QString &, const QString &, const QString &) {
                return path;
            };
            bool idle = false;
            qint64 gap = -1;
            qint64 cpuFrom = -1;
            QElapsedTimer beat;
            QTimer ticker;
            // Interval 0 fires on every pass of the event loop, so the longest time between two
            // beats is how long the loop was held up.
            ticker.setInterval(0);
            QObject::connect(&ticker, &QTimer::timeout, [&] { gap = qMax(gap, beat.restart()); });
            onDialog("modbusPointImportDialog", [&](AppDialog *d) {
                child<QPushButton>(d, "browseModbusMap")->click();
                idle = waitIdle(d);
                // The clock starts after the reading is done, so the gaps of loading the table are
                // not counted.
                beat.start();
                ticker.start();
                QTest::qWait(20);
                // Taken just before accept. The difference is formed after the import has
                // returned, so it covers the commit and the closing of the dialog.
                cpuFrom = vtltest::threadCpuMs();
                accept(d);
            }, 60000);
            written[k] = int(importModbusPoints(edits, kRoute, &m_window).size());
            cpu[k] = vtltest::threadCpuMs() - cpuFrom;
            QTest::qWait(20); // the first beat after the commit
            ticker.stop();
            QVERIFY(idle);
            gaps[k] = gap;
            // As many groups as the file names, each entered once although thousands of points
            // share it.
            QCOMPARE(project.logic.value("dataPointGroups").toArray().size(), groupCounts[k]);
        }
        qInfo("the commit's own time: %lld ms in 10 groups, %lld ms in 4,000 groups (longest gap %lld ms, %lld ms)",
              cpu[0], cpu[1], gaps[0], gaps[1]);
        QCOMPARE(written[0], count);
        QCOMPARE(written[1], count);
        // The smaller time is taken as at least 50 ms, so that on a fast machine small variations
        // do not decide: with 20 ms for 10 groups the limit is 100 ms, not 40.
        QVERIFY2(cpu[1] <= 2 * qMax<qint64>(cpu[0], 50),
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(cpu[1]).arg(cpu[0])));
    }

    // Options changed while the preview is still being worked out, or while the table is still
    // being read, give the preview of the last choice; a choice made meanwhile is not lost.
    void changesMidwayEndInTheLastChoice()
    {
        const QString path = m_dir->path() + "/large.csv";
        QVERIFY(writeLargeTable(path, 30000));
        bool busyOnBase = false, busyOnScale = false, busyOnRead = false;
        QStringList afterOptions, afterReread;
        QString summaryAfterOptions;
        // Address and conversion of the first row and the number of rows: enough to tell which
        // options the preview was made with. An empty table gives empty texts, so the comparison
        // fails without touching a missing item.
        const auto firstRow = [](AppDialog *d) {
            QStringList texts;
            for (int column : {1, 3})
                texts << (table(d)->rowCount() > 0 ? table(d)->item(0, column)->text() : QString());
            texts << QString::number(table(d)->rowCount());
            return texts;
        };
        pickFile(path, [&](AppDialog *d) {
            // A return leaves just this callback. pickFile then cancels the dialog, and the lists
            // still empty make the comparisons below fail.
            if (!waitIdle(d))
                return;
            if (table(d)->rowCount() != 30000)
                return;
            combo(d, "modbusAddressBase")->setCurrentIndex(2); // 1-based
            busyOnBase = busy(d);
            // Changed while the work for the address base is still running. Both choices must be
            // in the final preview, not just the one that started the work.
            combo(d, "modbusScaleMode")->setCurrentIndex(1); // divide
            busyOnScale = busy(d);
            if (!waitIdle(d))
                return;
            afterOptions = firstRow(d);
            summaryAfterOptions = summary(d);
            // Read again, and the scale back to a factor before the reading is done.
            child<QPushButton>(d, "browseModbusMap")->click();
            busyOnRead = busy(d);
            // Changed while the file is being read, when there is no new table yet to apply it to;
            // it has to be kept until there is one.
            combo(d, "modbusScaleMode")->setCurrentIndex(0);
            if (!waitIdle(d))
                return;
            afterReread = firstRow(d);
        }, false);
        QVERIFY(busyOnBase);
        QVERIFY(busyOnScale);
        QVERIFY(busyOnRead);
        // One-based turns HR1 into register 0, and dividing turns the 10 into ×0.1.
        QCOMPARE(afterOptions, (QStringList{"HR 0 (0x0000)", QStringLiteral("×0.1 · °C"), "30000"}));
        QCOMPARE(summaryAfterOptions, QStringLiteral("新增 30000 · 更新 0 · 无变化 0 · 异常 0 · 已选 30000"));
        // After the second reading the scale is a factor again. The address is still one-based, as
        // reading the same file again does not reset that option.
        QCOMPARE(afterReread, (QStringList{"HR 0 (0x0000)", QStringLiteral("×10 · °C"), "30000"}));
    }

    // A small table chosen while a large one is still being read wins; cancelling the
    // dialog while it works closes it and changes nothing, and the late work is dropped.
    void newSourceOrCancelMidway()
    {
        const QString path = m_dir->path() + "/large.csv";
        QVERIFY(writeLargeTable(path, 30000));
        bool busyBeforePaste = false;
        QStringList pasted;
        pickFile(path, [&](AppDialog *d) {
            // The large file is started by hand, because the paste has to come while it is still
            // being read.
            child<QPushButton>(d, "browseModbusMap")->click();
            busyBeforePaste = busy(d);
            QGuiApplication::clipboard()->setText("名称,地址\nSmall,1\n");
            child<QPushButton>(d, "pasteModbusClipboard")->click();
            // Gives the overtaken reading time to deliver its result, which must not replace the
            // pasted row.
            QTest::qWait(200);
            if (waitIdle(d))
                pasted = columnTexts(d, 0);
        }, false, false);
        QVERIFY(busyBeforePaste);
        QCOMPARE(pasted, QStringList{"Small"});

        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        bool busyOnCancel = false;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            child<QPushButton>(d, "browseModbusMap")->click();
            busyOnCancel = busy(d);
            // The dialog closes although its worker is still busy; cancelling does not wait for
            // the end of the work.
            cancel(d);
        });
        QCOMPARE(importModbusPoints(designer.edits(), kRoute, &m_window), QStringList());
        QVERIFY(busyOnCancel);
        // Lets the worker run to its end and then handles the events it has posted. A late result
        // that still reached the closed dialog or the project would show here and not in some
        // later test.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(designer.undo.isEmpty());
    }

private:
    // Picks the file through the browse button and imports every row; the names imported.
    // With click false the look clicks the browse button itself.
    QStringList pickFile(const QString &path, const std::function<void(AppDialog *)> &look, bool commit = true,
                         bool click = true)
    {
        // Each call has a project of its own without a map on the card, so nothing is left from an
        // earlier pick and every readable row is new.
        FakeDesigner designer;
        designer.project = modbusProject(m_dir->path());
        mapFileDialogs().openFile = [path](QWidget *, const QString &, const QString &, const QString &) {
            return path;
        };
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            if (click)
                child<QPushButton>(d, "browseModbusMap")->click();
            // Runs before the commit, so whatever it ticks or chooses is part of what is imported.
            look(d);
            if (commit)
                accept(d);
            else
                cancel(d);
        });
        // The list is empty after a cancel, so callers that pass commit as false look at what they
        // collected in the callback instead.
        return importModbusPoints(designer.edits(), kRoute, &m_window);
    }

    // Created with the test object, after the application object, which a widget needs.
    QWidget m_window;
    // Replaced by init, which deletes the files of the previous test.
    QScopedPointer<QTemporaryDir> m_dir;
    // The sample map written by init. Tests copy it under other names and leave the original in
    // place.
    QString m_mapFile;
};

// Creates the application and runs the slots above; the generated meta-object code has to follow
// because the class is declared in this source file.
QTEST_MAIN(TestModbusImport)
#include "tst_modbusimport.moc"
