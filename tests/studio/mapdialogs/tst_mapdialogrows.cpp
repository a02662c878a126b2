// The property panel's dialog seams and the data points page's import and export buttons,
// with the real dialogs that the Studio installs at start-up: accepted and cancelled.
#include "core/project/datapoints.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/pagetestkit.h"
#include "studio/mapdialogs/installmapdialogs.h"
#include "studio/mapdialogs/modbusmapdialogs.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/paneltestkit.h"
#include "studio/workspace/datapointspage.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/workspace/projectlogicworkspace.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "gui/tablelook.h"
#include "common/testpaths.h"
#include "mapdialogtestkit.h"
#include "modbusfixtures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vtl;
using namespace maptest;

// Clicks the buttons of the property panel and of the data points page and checks what reaches the
// project. A handler registered with onDialog fills in the dialog and closes it while the click is
// still running, so the stored values can be compared right after the click. The panel cases run
// once accepted and once cancelled, and a cancelled run must leave the stored values as they were.
// The test cases share one temporary folder, where initTestCase() writes the Modbus map that the
// import cases load.
class TestMapDialogRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pagetest::setUpTests(QStringLiteral("mapdialogrows"));
        // Must come before the first click, since the buttons reach their dialogs through what is
        // installed here.
        installMapDialogs();
        QVERIFY(m_dir.isValid());
        QString error;
        // The file name has to match the "boiler.mbmap.json" that the cases below set as the
        // card's map file.
        QVERIFY(sampleMap().saveJson(m_dir.path() + "/boiler.mbmap.json", &error));
    }

    void cleanup() { dropPendingWatchers(); }

    // The enum row of a display widget: the mapping comes back into the widget's textList.
    void enumRow_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void enumRow()
    {
        QFETCH(bool, accepted);
        paneltest::Panel panel(R"([{"id":"d1","type":"NumericDisplay","properties":{"textList":"0=Off"}}])");
        panel.editor.show();
        CanvasItem *item = panel.select(QStringLiteral("d1"));
        auto *button = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("editEnumMapping"));
        QVERIFY(button);
        onDialog("enumMappingEditor", [&](AppDialog *d) {
            child<QPushButton>(d, "addEnumRow")->click();
            auto *rows = child<QTableWidget>(d, "enumMappingRows");
            // The stored 0=Off fills row 0, so the added row is at index 1. Counting from the end
            // avoids relying on that.
            const int last = rows->rowCount() - 1;
            qobject_cast<QLineEdit *>(cellInnerWidget(rows, last, 0))->setText("1");
            qobject_cast<QLineEdit *>(cellInnerWidget(rows, last, 1))->setText("On");
            if (accepted)
                accept(d);
            else
                cancel(d);
        });
        // Returns after the handler has closed the dialog, so the property can be read on the next
        // line.
        button->click();
        QCOMPARE(item->properties().value("textList").toString(),
                 accepted ? QStringLiteral("0=Off\n1=On") : QStringLiteral("0=Off"));
    }

    // The combo box's project enum table row: a table saved in the dialog becomes the widget's table.
    void enumTableRow_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void enumTableRow()
    {
        QFETCH(bool, accepted);
        paneltest::Panel panel(R"([{"id":"c1","type":"ComboBox"}])");
        // The widget names no table, so the dialog starts without rows and the added one is at
        // index 0. "Modes" is there to show that saving a second table leaves the first alone.
        panel.project.enumTables = QJsonObject{{"Modes", "1=Auto"}};
        panel.editor.show();
        CanvasItem *item = panel.select(QStringLiteral("c1"));
        QWidget *row = panel.editorOf(QStringLiteral("enumTable"));
        QVERIFY(row);
        // Searched inside the enumTable row and not in the whole form, which ties the button to
        // this property.
        auto *button = row->findChild<QAbstractButton *>(QStringLiteral("editEnumMapping"));
        QVERIFY(button);
        onDialog("enumMappingEditor", [&](AppDialog *d) {
            child<QPushButton>(d, "addEnumRow")->click();
            auto *rows = child<QTableWidget>(d, "enumMappingRows");
            qobject_cast<QLineEdit *>(cellInnerWidget(rows, 0, 0))->setText("2");
            qobject_cast<QLineEdit *>(cellInnerWidget(rows, 0, 1))->setText("Manual");
            child<QLineEdit>(d, "enumTableName")->setText("States");
            // Saving inside the dialog is only provisional: the project receives "States" when the
            // dialog is accepted. The cancelled run saves as well and must still leave no table
            // behind.
            child<QPushButton>(d, "saveProjectEnum")->click();
            if (accepted)
                accept(d);
            else
                cancel(d);
        });
        button->click();
        QCOMPARE(item->properties().value("enumTable").toString(), accepted ? QStringLiteral("States") : QString());
        QCOMPARE(panel.project.enumTables.value("States").toString(), accepted ? QStringLiteral("2=Manual") : QString());
        QCOMPARE(panel.project.enumTables.value("Modes").toString(), QStringLiteral("1=Auto"));
    }

    // The card's point-map import button: the real dialog writes through the panel's project edits.
    void modbusImportRow_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void modbusImportRow()
    {
        QFETCH(bool, accepted);
        FakeDesigner designer;
        designer.project = modbusProject(m_dir.path());
        // The Qt JSON classes are values: at() and toObject() hand out copies. Each changed level
        // therefore has to be put back into the one above it, properties into card, card into
        // array, array into project. Leaving out one step would lose the map file.
        QJsonArray widgets = designer.project.widgets;
        QJsonObject serial = widgets.at(0).toObject();
        QJsonObject props = serial.value("properties").toObject();
        props.insert("modbusMapFile", "boiler.mbmap.json");
        serial.insert("properties", props);
        widgets.replace(0, serial);
        designer.project.widgets = widgets;
        // Built after the map file was set, so the panel shows the same widgets as the project its
        // edits go to.
        paneltest::Panel panel(QJsonDocument(widgets).toJson());
        panel.editor.projectEdits = designer.edits();
        panel.editor.show();
        panel.select(QStringLiteral("ser1"));
        QString card;
        onDialog("modbusPointImportDialog", [&](AppDialog *d) {
            // Read before the dialog closes. The card selected in the panel must already be chosen
            // here, without any action by the handler.
            card = child<SableQt::ComboBox>(d, "modbusImportCard")->currentData().toString();
            if (accepted)
                accept(d);
            else
                cancel(d);
        });
        auto *import = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("importModbusMap"));
        QVERIFY(import);
        import->click();
        QCOMPARE(card, QStringLiteral("ser1"));
        QCOMPARE(dataPointNames(designer.project.logic, false),
                 accepted ? (QStringList{"Temperature", "Mode", "Flow"}) : QStringList());
        // Three points are imported but make one undo entry; cancelling adds none.
        QCOMPARE(designer.undo.size(), accepted ? 1 : 0);
    }

    // The CAN card's initial-value mapping and receive filter buttons of the panel on the real
    // dialogs: an accepted edit is written to the card and named on the button; a cancelled
    // one leaves both.
    void canInitialAndFilter_data()
    {
        QTest::addColumn<bool>("initial");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        // Deleting the single mapping row removes HMI=IO, while the comment line "# c" stays in
        // the stored text.
        QTest::newRow("mapping accepted") << true << true << "# c";
        QTest::newRow("mapping cancelled") << true << false << "# c\nHMI=IO";
        // A filter of one identifier, 200, becomes the range 200-2FF once its second column is
        // filled in.
        QTest::newRow("filter accepted") << false << true << "200-2FF";
        QTest::newRow("filter cancelled") << false << false << "200";
    }

    void canInitialAndFilter()
    {
        QFETCH(bool, initial);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        const QJsonObject card{{"id", "can1"},
                               {"type", "CanConfigCard"},
                               {"properties", QJsonObject{{"canTxInitialState", "# c\nHMI=IO"},
                                                          {"dbcFile", vtltest::sourcePath(
                                                                          "tests/studio/mapdialogs/data/hmi_io.dbc")},
                                                          {"canFilter", "200"}}}};
        paneltest::Panel panel(QJsonDocument(QJsonArray{card}).toJson());
        panel.editor.show();
        panel.select(QStringLiteral("can1"));
        // The two dialogs share one test body; "initial" picks the property, the button, the
        // dialog and the table that belong together.
        const QString key = initial ? QStringLiteral("canTxInitialState") : QStringLiteral("canFilter");
        auto *button = panel.editor.form->findChild<QAbstractButton *>(initial ? QStringLiteral("editCanInitialMapping")
                                                                               : QStringLiteral("editCanReceiveFilter"));
        QVERIFY(button);
        // Taken before the click, as the caption to compare with afterwards.
        const QString caption = button->text();
        onDialog(initial ? "canInitialMappingDialog" : "canReceiveFilterDialog", [&](AppDialog *d) {
            if (!accepted) {
                cancel(d);
                return;
            }
            auto *table = child<QTableWidget>(d, initial ? "canInitialMappingRows" : "canReceiveFilterRows");
            if (initial) {
                // Row 0 is the mapping HMI=IO, although "# c" stands before it in the text: the
                // comment gets no row. The delete button works on the current row.
                table->setCurrentCell(0, 0);
                child<QAbstractButton>(d, "deleteCanMapping")->click();
            } else {
                // This table holds plain items, so the text is set on the item and not through a
                // line edit in the cell.
                table->item(0, 1)->setText(QStringLiteral("2FF"));
            }
            accept(d);
        });
        button->click();
        QCOMPARE(panel.scene.itemById(QStringLiteral("can1"))->properties().value(key).toString(), stored);
        // One comparison covers both runs: the caption must differ after an accepted edit and be
        // the same after a cancelled one.
        QCOMPARE(button->text() != caption, accepted); // the button names what is stored
    }

    // The data points page: import through the real designer (one undo step, points selected)
    // and export to a file.
    void dataPageButtons()
    {
        QWidget main;
        main.resize(1500, 950);
        auto *layout = new QVBoxLayout(&main);
        Project project = modbusProject(m_dir.path(), "boiler.mbmap.json");
        auto page = pagetest::pageWith(project);
        QVERIFY(page);
        auto *data = new ProjectDataPage(page.get(), &main);
        layout->addWidget(data);
        main.show();
        DataPointsPage *points = data->workspace()->pointsPage();
        // The starting index is noted and later checks are relative to it, so they do not depend
        // on what opening the project put into the history.
        const int steps = page->history().index();

        // Registered anew for each click, first to cancel and then to accept, on the same page.
        onDialog("modbusPointImportDialog", [](AppDialog *d) { cancel(d); });
        child<QPushButton>(points, "importModbusPoints")->click();
        QCOMPARE(page->history().index(), steps);

        onDialog("modbusPointImportDialog", [](AppDialog *d) { accept(d); });
        child<QPushButton>(points, "importModbusPoints")->click();
        QCOMPARE(page->history().index(), steps + 1);
        // The new points are left selected, in the order of the map.
        QCOMPARE(points->selectedPointNames(), (QStringList{"Temperature", "Mode", "Flow"}));

        // Has no extension: the file is looked for under target + ".mbmap.json", so the export has
        // to add the ending itself.
        const QString target = m_dir.path() + "/exported";
        QString answer;
        // Takes the place of the system's save dialog, which a test could not operate. It returns
        // the current value of "answer", so the same button is first tried as cancelled and then
        // with a path.
        mapFileDialogs().saveFile = [&answer](QWidget *, const QString &, const QString &, const QString &,
                                              QString *) { return answer; };
        child<QPushButton>(points, "exportModbusPoints")->click(); // cancelled in the save dialog
        QVERIFY(!QFile::exists(target + ".mbmap.json"));
        answer = target;
        child<QPushButton>(points, "exportModbusPoints")->click();
        // Reads the file back through the map loader, so the export must be a valid map with the
        // three imported points and not just an existing file.
        const std::optional<ModbusMap> written = loadModbusMapFile(target + ".mbmap.json");
        QVERIFY(written.has_value());
        QCOMPARE(written->points.size(), 3);
        // One undo removes the three points together. It also shows that exporting added no step
        // of its own, since that step would have been undone instead.
        page->undoAction()->trigger();
        QCOMPARE(dataPointNames(page->currentProject().logic, false), QStringList());
    }

private:
    // Created once for the test object and shared by its cases. QTemporaryDir deletes the folder
    // and the files in it when the object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestMapDialogRows)
#include "tst_mapdialogrows.moc"
