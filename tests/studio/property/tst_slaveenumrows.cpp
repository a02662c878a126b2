// The Modbus slave rows (initial values, sizing from the point map), the enum mapping rows,
// the folder button's stored paths and the small helpers of the editor factory.
#include "comm/modbus/modbusmap.h"
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "gui/appdialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/hmi/widgets/modbusslavetable.h"
#include "kit/components/buttons/button.h"
#include "kit/components/view/itemviews.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"

#include <QAbstractButton>
#include <QDir>
#include <QFormLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "kit/kittest.h"
#include "studio/property/modalkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::DialogsScope;
using paneltest::Panel;

namespace {

// A point map of one holding register at 10 and one at 12, with a default value for the
// second; false when it could not be written.
bool writeMap(const QString &path, double defaultValue, const QString &dataType)
{
    ModbusMap map;
    ModbusMapPoint first;
    first.key = QStringLiteral("speed");
    first.name = QStringLiteral("Speed");
    first.address = 10;
    first.dataType = QStringLiteral("uint16");
    ModbusMapPoint second;
    second.key = QStringLiteral("mode");
    second.name = QStringLiteral("Mode");
    // Address 11 stays empty between the two points. Sizing from this map must therefore give
    // three registers (10, 11 and 12), not one for each point.
    second.address = 12;
    second.dataType = dataType;
    // Only this point carries a default. The caller can pass a number that dataType can't hold,
    // which is how a map that reads well but can't be applied gets made.
    second.defaultValue = defaultValue;
    map.points = {first, second};
    return map.saveJson(path, nullptr);
}

} // namespace

// Each test builds a Panel from a JSON list of widgets, calls the property editor directly and
// reads the outcome from item properties, row widgets and signal counts. Qt Test runs a slot once
// for each row that its _data twin adds, so every row starts with a fresh panel.
class TestSlaveEnumRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so both settings hold for every row that
    // follows.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // --- Modbus slave ---

    void initialValuesCaption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty") << "" << "编辑寄存器初始值…";
        // Commas, semicolons and line breaks all separate entries. Here only blanks are left
        // between them, so the count is 0 and the caption shows no number.
        QTest::newRow("separators and blanks") << " ,;\n ; \n" << "编辑寄存器初始值…";
        QTest::newRow("three entries") << "hr0=1;hr1=2\nco3=1" << "编辑寄存器初始值（3 项）…";
        // Empty pieces between neighbouring separators are not entries: only hr0=1 and hr1=2
        // remain, hence 2.
        QTest::newRow("runs of separators") << ",,hr0=1;;\n\nhr1=2," << "编辑寄存器初始值（2 项）…";
    }
    void initialValuesCaption()
    {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QCOMPARE(slaveInitButtonText(text), caption);
    }

    void theRegisterTableSetsInitialValues_data()
    {
        // "action" is what happens while the dialog is open; "written" says whether the property
        // may change and modified may be emitted afterwards.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("written");
        QTest::newRow("a value edited") << "edit" << true;
        // Accepting without an edit must leave the stored text alone, or just looking at the table
        // would count as a change.
        QTest::newRow("accepted unchanged") << "" << false;
        QTest::newRow("cancelled after an edit") << "cancel" << false;
        QTest::newRow("the card deleted") << "delete" << false;
        QTest::newRow("the card deselected") << "deselect" << false;
    }
    // The dialog opens for real, its area is switched to the coils and back, and the row's action
    // runs while it is still open. The stored text and the signal count are compared only once the
    // editor call has returned.
    void theRegisterTableSetsInitialValues()
    {
        QFETCH(QString, action);
        QFETCH(bool, written);
        Panel panel(R"([{"id":"s1","type":"TcpConfigCard","properties":{"slaveHrStart":0,"slaveHrCount":10,
                        "slaveCoStart":0,"slaveCoCount":4,"slaveInit":"hr1=7\nco2=1"}}])");
        // The "delete" row destroys the item while the dialog is open. The QPointer then turns
        // null, which the checks after the dialog test for.
        QPointer<CanvasItem> card = panel.select(QStringLiteral("s1"));
        panel.editor.show();
        const QString before = card->properties().value(QStringLiteral("slaveInit")).toString();
        // A button outside the form is passed in, so its caption can be checked without looking
        // for the row's own button.
        SableQt::PushButton button;
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QStringList areas;
        int coilRows = -1;
        // The editor call does not return while the dialog is open, so the second function does
        // the user's part. What it sees is stored in areas and coilRows and compared after the
        // call.
        modaltest::withModal([&] { panel.editor.editSlaveInitialValues(QStringLiteral("slaveInit"), &button); },
                             [&](QDialog *dialog) {
                                 auto *area = dialog->findChild<SableQt::ComboBox *>(QStringLiteral("slaveInitArea"));
                                 auto *preview = dialog->findChild<ModbusSlaveTableWidget *>(QStringLiteral("slaveInitPreview"));
                                 areas << area->currentData().toString();
                                 QCOMPARE(preview->table()->rowCount(), 10);
                                 // The area is looked up by its stored value, so the test doesn't
                                 // depend on where the coils stand in the list.
                                 area->setCurrentIndex(area->findData(QStringLiteral("线圈")));
                                 areas << preview->properties().value(QStringLiteral("mbArea")).toString();
                                 coilRows = preview->table()->rowCount();
                                 // The edit below goes to whichever area is shown. Going back to
                                 // the first entry keeps it out of the coils, which have only rows
                                 // 0 to 3.
                                 area->setCurrentIndex(0);
                                 if (!action.isEmpty() && action != QLatin1String("edit") && action != QLatin1String("cancel")) {
                                     QPointer<CanvasItem> &target = card;
                                     // Deleting clears card through the reference, while
                                     // deselecting leaves the item alive, so its properties can
                                     // still be compared with the old ones.
                                     if (action == QLatin1String("delete"))
                                         delete target.data();
                                     else
                                         panel.editor.setItem(nullptr);
                                 }
                                 // The edit is also made after a delete or deselect: there is then
                                 // a real change to store, but no longer a card to store it on.
                                 // Row 3 is address 3 because the area starts at 0.
                                 if (!action.isEmpty())
                                     preview->table()->item(3, 1)->setText(QStringLiteral("42"));
                                 // The delete and deselect rows accept the dialog as well, so a
                                 // missing write there can't be put down to cancelling.
                                 if (action == QLatin1String("cancel"))
                                     dialog->reject();
                                 else
                                     dialog->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->click();
                             },
                             QStringLiteral("modbusInitialValuesDialog"));
        QCOMPARE(areas, (QStringList{"保持寄存器", "线圈"}));
        QCOMPARE(coilRows, 4);
        QCOMPARE(modified.count(), written ? 1 : 0);
        // Only the "delete" row gets here without a card, and then there are no properties left to
        // read.
        if (!card)
            return;
        const QString after = card->properties().value(QStringLiteral("slaveInit")).toString();
        // The text is compared as a whole, so writing back the same values in another notation
        // would fail too.
        if (!written) {
            QCOMPARE(after, before);
            return;
        }
        // Fragments are compared because order and separators are free. The new value must be
        // there, and the old 1=7, which nobody touched, must have survived the edit.
        QVERIFY2(after.contains(QStringLiteral("3=42")), qPrintable(after));
        QVERIFY2(after.contains(QStringLiteral("1=7")), qPrintable(after));
        // The caption must match the text just stored, so the caller's button is updated along
        // with the property.
        QCOMPARE(button.text(), slaveInitButtonText(after));
    }

    void theSlaveIsSizedFromItsMap_data()
    {
        // "map" selects the file: "good" has a default of 3, "bad" has 70000, and for "deleted" no
        // file is written although the card still names it.
        QTest::addColumn<QString>("map");
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("error");
        QTest::newRow("a readable map") << "good" << true << true << false;
        QTest::newRow("without a project: the widget's folder") << "good" << false << true << false;
        // A uint16 ends at 65535, so 70000 has no register value and the whole sizing is refused.
        QTest::newRow("a default beyond its type") << "bad" << true << false << true;
        QTest::newRow("the map deleted meanwhile") << "deleted" << true << false << true;
    }
    void theSlaveIsSizedFromItsMap()
    {
        QFETCH(QString, map);
        QFETCH(bool, withProject);
        QFETCH(bool, written);
        QFETCH(bool, error);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("dev.mbmap.json"));
        if (map != QLatin1String("deleted"))
            QVERIFY(writeMap(path, map == QLatin1String("bad") ? 70000 : 3, QStringLiteral("uint16")));
        // The card stores a bare file name. It has to be resolved against a folder, which comes
        // from the project's path or from the card's base directory.
        Panel panel(R"([{"id":"s1","type":"TcpConfigCard","properties":{"modbusMapFile":"dev.mbmap.json"}}])");
        // No project file is written at this path; it only tells the editor which folder the map
        // lies in.
        panel.project.filePath = folder.filePath(QStringLiteral("demo.orvp"));
        CanvasItem *card = panel.select(QStringLiteral("s1"));
        // With no project to give a folder, the card's own base directory is the only way left to
        // find the map.
        if (!withProject) {
            panel.editor.project = nullptr;
            card->setBaseDirectory(folder.path());
        }
        // All properties are kept, not just the three being set, so a sizing that stops halfway
        // would show up as a difference.
        const QJsonObject before = card->properties();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        panel.editor.initSlaveFromMap();
        QCOMPARE(modified.count(), written ? 1 : 0);
        if (written) {
            // The area begins at the lowest address and reaches to the highest: 12 - 10 + 1 = 3
            // registers, the unused 11 included. The default of the second point becomes the entry
            // 12=3.
            QCOMPARE(card->properties().value(QStringLiteral("slaveHrStart")).toInt(), 10);
            QCOMPARE(card->properties().value(QStringLiteral("slaveHrCount")).toInt(), 3);
            QVERIFY(card->properties().value(QStringLiteral("slaveInit")).toString().contains(QStringLiteral("12=3")));
        } else {
            QCOMPARE(card->properties(), before);
        }
        // A refused map is reported exactly once, and a successful sizing sends no message.
        QCOMPARE(messages.count(), error ? 1 : 0);
        if (error) {
            QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("按点表初始化从站"));
            // The text must name what is at fault: the point "Mode" when its default doesn't fit,
            // the file when it can't be read.
            QVERIFY(messages.at(0).at(1).toString().contains(map == QLatin1String("bad") ? QStringLiteral("Mode")
                                                                                          : QStringLiteral("dev.mbmap.json")));
            QCOMPARE(messages.at(0).at(2).toBool(), true);
        }
    }

    // The import dialog is replaced by a function that notes the route it was given and the
    // editor's interactionDepth at that moment, so both can be checked after the call.
    void theImportRunsForTheCard()
    {
        DialogsScope dialogs;
        DataRoute asked;
        // Starting at -1 tells "the import never ran" apart from a depth of 0.
        int depth = -1;
        Panel panel(R"([{"id":"m1","type":"SerialConfigCard"}])");
        panel.select(QStringLiteral("m1"));
        panelDialogs().importModbusPoints = [&](const ProjectEdits &, const DataRoute &route, QWidget *) {
            asked = route;
            depth = panel.editor.interactionDepth;
            return QStringList{QStringLiteral("P1")};
        };
        panel.editor.importModbusMap();
        QCOMPARE(asked.cardId, QStringLiteral("m1"));
        // The route names the card alone, with its endpoint left empty.
        QCOMPARE(asked.endpoint, QString());
        // Forms rebuilt by the import's own writes wait for it to return.
        QCOMPARE(depth, 1);
        // The depth must drop back once the import returns, or the rebuilds that were held back
        // would go on waiting.
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    // --- enum rows ---

    void theEnumTableRow_data()
    {
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("selected");
        // The project lists B before A, yet the choices come as A, B: a QJsonObject keeps its keys
        // sorted. The empty name in front stands for the local options.
        QTest::newRow("a table the project has") << true << "B" << QStringList{"", "A", "B"} << "B";
        // A stored name without a table can't be selected, so the row falls back to the local
        // options.
        QTest::newRow("a table the project lost") << true << "Gone" << QStringList{"", "A", "B"} << "";
        QTest::newRow("without a project") << false << "A" << QStringList{""} << "";
    }
    void theEnumTableRow()
    {
        QFETCH(bool, withProject);
        QFETCH(QString, stored);
        QFETCH(QStringList, choices);
        QFETCH(QString, selected);
        const QJsonObject widget{{"id", "c1"}, {"type", "ComboBox"}, {"properties", QJsonObject{{"enumTable", stored}}}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        panel.project.enumTables = paneltest::object(R"({"B":{"1":"b"},"A":{"1":"a"}})");
        // The project is taken away before the item is selected, so the form is built without it
        // from the start.
        if (!withProject)
            panel.editor.project = nullptr;
        CanvasItem *item = panel.select(QStringLiteral("c1"));
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("enum"));
        panel.editor.addEnumTableRow(layout, *item->meta()->findProp(QStringLiteral("enumTable")));
        // The row is fetched after addEnumTableRow, so this is the editor just added to the
        // section.
        auto *combo = panel.editor.rows.value(QStringLiteral("enumTable")).editor->findChild<SableQt::ComboBox *>();
        QStringList data;
        for (int i = 0; i < combo->count(); ++i)
            data << combo->itemData(i).toString();
        QCOMPARE(data, choices);
        QCOMPARE(combo->itemText(0), QStringLiteral("本地选项"));
        QCOMPARE(combo->currentData().toString(), selected);
        auto *edit = panel.editor.rows.value(QStringLiteral("enumTable")).editor->findChild<QToolButton *>(
            QStringLiteral("editEnumMapping"));
        // isHidden reports an explicit hide only, so the check doesn't depend on whether the
        // panel's window is on screen.
        QCOMPARE(edit->isHidden(), !withProject);
        // Choosing the local options stores an empty name.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // Setting the index a combo already has emits nothing. Going to entry 1 first makes the
        // step back to 0 a real change, whichever entry was selected at the start.
        combo->setCurrentIndex(combo->count() > 1 ? 1 : 0);
        combo->setCurrentIndex(0);
        // Both steps are changes when there are tables: with "B" stored the combo goes from 2 to 1
        // to 0, giving two signals. Without a project there is one entry and nothing can change.
        if (combo->count() > 1) {
            QCOMPARE(modified.count(), 2);
            QCOMPARE(item->properties().value(QStringLiteral("enumTable")).toString(), QString());
        }
    }

    void theMappingDialogWrites_data()
    {
        // "newTables" makes the dialog return a changed set of project tables; "meanwhile" is what
        // happens to the item before the dialog returns.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<bool>("newTables");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("an LED, local") << "LEDIndicator" << true << false << "";
        QTest::newRow("a combo box, local") << "ComboBox" << true << false << "";
        QTest::newRow("a combo box, tables changed") << "ComboBox" << true << true << "";
        QTest::newRow("an LED without a project") << "LEDIndicator" << false << false << "";
        QTest::newRow("the item deleted") << "LEDIndicator" << true << true << "delete";
        QTest::newRow("the item deselected") << "ComboBox" << true << true << "deselect";
    }
    // A function stands in for the mapping dialog and returns a fixed result. What the click
    // stores, which signal it emits and what the button then says depend on the widget type, on
    // the tables and on whether the item is still selected.
    void theMappingDialogWrites()
    {
        QFETCH(QString, type);
        QFETCH(bool, withProject);
        QFETCH(bool, newTables);
        QFETCH(QString, meanwhile);
        DialogsScope dialogs;
        const QJsonObject widget{{"id", "w"}, {"type", type}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        panel.project.enumTables = paneltest::object(R"({"A":{"1":"a"}})");
        if (!withProject)
            panel.editor.project = nullptr;
        QPointer<CanvasItem> item = panel.select(QStringLiteral("w"));
        bool offered = false;
        panelDialogs().editEnumMapping = [&](const QString &, const QJsonObject &, const QJsonObject &tables, bool offer,
                                             QWidget *) {
            offered = offer;
            // The item is lost before the result is returned, as if it happened while the dialog
            // was open. The row must check its target again afterwards and not use the one it
            // started with.
            if (meanwhile == QLatin1String("delete"))
                delete item.data();
            else if (meanwhile == QLatin1String("deselect"))
                panel.editor.setItem(nullptr);
            EnumMappingResult result;
            result.textList = QStringLiteral("0=关\n1=开");
            result.enumTable = newTables ? QStringLiteral("B") : QString();
            // The result starts from the tables handed in, so table A is kept and B is only added
            // to it.
            result.enumTables = tables;
            if (newTables)
                result.enumTables.insert(QStringLiteral("B"), QJsonObject{{"0", "x"}});
            // The effects are returned for every widget type, so it is up to the row to keep them
            // for an LED and drop them for a combo box.
            result.ledEffects = QJsonObject{{"1", "blink"}};
            return std::optional<EnumMappingResult>(result);
        };
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("enum"));
        panel.editor.addEnumMappingRow(layout, makeTextBlockPropDef(QStringLiteral("textList"), QStringLiteral("枚举映射"), QString()));
        // The item form has a mapping row of its own; this is the section's.
        auto *button = layout->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("editEnumMapping"));
        QCOMPARE(button->text(), QStringLiteral("编辑枚举…"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        button->click();
        // Project tables are offered only when there is a project to hold them.
        QCOMPARE(offered, withProject);
        if (!meanwhile.isEmpty()) {
            // With the item gone, neither the property nor the project may change, even though the
            // dialog returned a new table. The project still has its single table A.
            QCOMPARE(modified.count() + settings.count(), 0);
            QCOMPARE(panel.project.enumTables.size(), 1);
            // After a deselect the item still exists and must have received nothing; after a
            // delete there is nothing to look at.
            if (item)
                QVERIFY(!item->properties().contains(QStringLiteral("textList")));
            return;
        }
        QCOMPARE(item->properties().value(QStringLiteral("textList")).toString(), QStringLiteral("0=关\n1=开"));
        QCOMPARE(item->properties().contains(QStringLiteral("ledEffects")), type == QLatin1String("LEDIndicator"));
        // The two signals exclude each other here: changed tables are announced as project
        // settings, a purely local mapping as an edit of the item.
        QCOMPARE(settings.count(), newTables ? 1 : 0);
        QCOMPARE(modified.count(), newTables ? 0 : 1);
        QCOMPARE(panel.project.enumTables.contains(QStringLiteral("B")), newTables);
        // The caption names the table in use and stays plain for a local mapping.
        QCOMPARE(button->text(), newTables ? QStringLiteral("编辑枚举 · B") : QStringLiteral("编辑枚举…"));
    }

    void aProjectEnumEditStoresTablesAndName()
    {
        DialogsScope dialogs;
        panelDialogs().editEnumMapping = [](const QString &, const QJsonObject &, const QJsonObject &tables, bool offer,
                                            QWidget *) {
            EnumMappingResult result;
            result.enumTable = QStringLiteral("Modes");
            result.enumTables = tables;
            result.enumTables.insert(QStringLiteral("Modes"), QJsonObject{{"0", "Off"}});
            return offer ? std::optional<EnumMappingResult>(result) : std::nullopt;
        };
        Panel panel(R"([{"id":"c1","type":"ComboBox"}])");
        CanvasItem *item = panel.select(QStringLiteral("c1"));
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.editProjectEnum(QStringLiteral("enumTable"));
        QCOMPARE(item->properties().value(QStringLiteral("enumTable")).toString(), QStringLiteral("Modes"));
        QVERIFY(panel.project.enumTables.contains(QStringLiteral("Modes")));
        // Unlike the mapping row, this way emits both signals: one for the new table in the
        // project, one for the item's property that now names it.
        QCOMPARE(settings.count(), 1);
        QCOMPARE(modified.count(), 1);
    }

    // --- helpers ---

    void storedFilePaths_data()
    {
        // In the paths "T/" stands for the temporary folder and "P/" for the project's folder
        // inside it, because the real folder is known only when the test runs.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("caption");
        QTest::newRow("an image inside") << "image" << true << "P/img/a.png" << "img/a.png" << "选择图片";
        QTest::newRow("an image above") << "image" << true << "T/other/a.png" << "T/other/a.png" << "选择图片";
        // An unsaved project has no folder to be relative to, so the full path is kept.
        QTest::newRow("an image, unsaved project") << "image" << false << "P/img/a.png" << "P/img/a.png" << "选择图片";
        QTest::newRow("a DBC inside") << "dbc" << true << "P/can/a.dbc" << "can/a.dbc" << "选择 DBC 文件";
        QTest::newRow("a DBC outside") << "dbc" << true << "T/a.dbc" << "T/a.dbc" << "选择 DBC 文件";
        // Point maps are stored relative even outside the project's folder: from P, the file in
        // T/maps is ../maps/m.mbmap.json. Images and DBC files out there keep their full path.
        QTest::newRow("a point map outside stays relative") << "map" << true << "T/maps/m.mbmap.json"
                                                            << "../maps/m.mbmap.json" << "选择点表文件…";
        // An empty choice means the dialog was cancelled, and the field must keep its old text.
        QTest::newRow("cancelled") << "image" << true << "" << "old.png" << "选择图片";
    }
    void storedFilePaths()
    {
        QFETCH(QString, kind);
        QFETCH(bool, saved);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QFETCH(QString, caption);
        QTemporaryDir top;
        QVERIFY(top.isValid());
        QDir(top.path()).mkpath(QStringLiteral("P"));
        // Only a leading P/ or T/ is replaced: "P/img/a.png" becomes the temporary folder plus
        // "/P/img/a.png". Texts such as "img/a.png" or "old.png" pass through, so one function
        // serves both the chosen and the expected paths.
        const auto resolve = [&top](QString text) {
            if (text.startsWith(QLatin1String("P/")) || text.startsWith(QLatin1String("T/")))
                text = top.path() + (text.startsWith(QLatin1Char('P')) ? QStringLiteral("/P/") : QStringLiteral("/")) + text.mid(2);
            return text;
        };
        DialogsScope dialogs;
        QString askedCaption;
        QString askedFilter;
        panelDialogs().openFileName = [&](QWidget *, const QString &title, const QString &, const QString &filter) {
            askedCaption = title;
            askedFilter = filter;
            return resolve(chosen);
        };
        Panel panel(R"([{"id":"l1","type":"Label"}])");
        if (saved)
            panel.project.filePath = top.filePath(QStringLiteral("P/demo.orvp"));
        panel.select(QStringLiteral("l1"));
        SableQt::LineEdit edit;
        edit.setText(QStringLiteral("old.png"));
        // The two flags select the DBC file and the point map; with both false an image is asked
        // for.
        panel.editor.browseForFile(&edit, kind == QLatin1String("dbc"), kind == QLatin1String("map"));
        QCOMPARE(askedCaption, caption);
        QVERIFY(!askedFilter.isEmpty());
        QCOMPARE(edit.text(), resolve(stored));
    }

    void optionValuesAreKeptAllowed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("expected");
        // The catalog default of a push button's triggerMode.
        const QString fallback = findWidgetMeta(QStringLiteral("PushButton"))->findProp(QStringLiteral("triggerMode"))
                                     ->defaultValue.toString();
        QTest::newRow("a valid value stays") << "B" << QStringList{"A", "B"} << "B";
        // The default stands second in the list, so getting it back shows that it wins over the
        // first allowed value.
        QTest::newRow("an invalid one: the default when allowed") << "Z" << QStringList{"A", fallback} << fallback;
        QTest::newRow("else the first allowed") << "Z" << QStringList{"A", "B"} << "A";
        // An empty list sets no limit, so even an unknown value stays.
        QTest::newRow("no list: anything") << "Z" << QStringList() << "Z";
        // Case counts: "b" is not "B", and as the default isn't in this list either, the first
        // entry is taken.
        QTest::newRow("compared exactly") << "b" << QStringList{"A", "B"} << "A";
    }
    void optionValuesAreKeptAllowed()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, allowed);
        QFETCH(QString, expected);
        CanvasItem item(QStringLiteral("PushButton"), QJsonObject{{"triggerMode", stored}}, QStringLiteral("b1"), QString());
        // The function is static and works on a bare item, so neither a panel nor a scene is
        // needed.
        PropertyEditor::coerceOptionValue(item, QStringLiteral("triggerMode"), allowed);
        QCOMPARE(item.properties().value(QStringLiteral("triggerMode")).toString(), expected);
    }

    void comboOptionsAreRefilled_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        const QStringList catalog =
            findWidgetMeta(QStringLiteral("PushButton"))->findProp(QStringLiteral("triggerMode"))->options;
        // The last option is stored, so with more than one in the catalog a combo simply left at
        // its first entry would not pass.
        QTest::newRow("the definition's options") << QStringList() << catalog.last() << catalog.last();
        QTest::newRow("a narrower list") << QStringList{catalog.first()} << catalog.first() << catalog.first();
        QTest::newRow("a value the list lacks: the first") << QStringList{"x", "y"} << catalog.first() << "x";
    }
    void comboOptionsAreRefilled()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        const QJsonObject widget{{"id", "b1"}, {"type", "PushButton"}, {"properties", QJsonObject{{"triggerMode", stored}}}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        CanvasItem *item = panel.select(QStringLiteral("b1"));
        auto *combo = new SableQt::ComboBox(panel.editor.form);
        // refreshComboOptions is given only the property's name, so the combo must first be
        // registered as that property's row.
        panel.editor.addRow(panel.editor.addSection(QStringLiteral("t")), QStringLiteral("triggerMode"), QStringLiteral("t"), combo);
        QSignalSpy changed(combo, &SableQt::ComboBox::currentIndexChanged);
        panel.editor.refreshComboOptions(*item->meta(), QStringLiteral("triggerMode"), options);
        QStringList data;
        for (int i = 0; i < combo->count(); ++i)
            data << combo->itemData(i).toString();
        // An empty list means the options of the property's definition; any other list replaces
        // them entirely.
        QCOMPARE(data, options.isEmpty() ? item->meta()->findProp(QStringLiteral("triggerMode"))->options : options);
        QCOMPARE(combo->currentData().toString(), selected);
        // Refilling must stay silent, since a change of index would look like a choice made by the
        // user.
        QCOMPARE(changed.count(), 0);
    }

    void colourSwatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("hex") << "#ff0000" << QColor(Qt::red);
        QTest::newRow("a name") << "blue" << QColor(Qt::blue);
        // Text that is no colour is treated like an empty field: nothing is filled.
        QTest::newRow("a word") << "bluish" << QColor(Qt::transparent);
        QTest::newRow("empty") << "" << QColor(Qt::transparent);
    }
    void colourSwatch()
    {
        QFETCH(QString, text);
        QFETCH(QColor, fill);
        QToolButton button;
        setColorSwatchIcon(&button, text);
        const QImage image = button.icon().pixmap(24, 24).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        // The centre pixel lies well inside the outline, so it shows the fill alone. Comparing
        // rgba values leaves aside how each QColor was made.
        QCOMPARE(image.pixelColor(12, 12).rgba(), fill.rgba());
        // The outline is always there, grey where nothing is filled.
        const QColor edge = image.pixelColor(2, 12);
        QVERIFY(edge.alpha() > 0);
        if (fill.alpha() == 0)
            QVERIFY(edge.red() == edge.green() && edge.green() == edge.blue());
        // The corner stays clear, so the swatch does not cover the icon right to its edge.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    void sendValueExpressionCheck()
    {
        SableQt::LineEdit edit;
        edit.setText(QStringLiteral("round(value * 100)"));
        checkSendValueExpression(&edit);
        QVERIFY(!edit.isError());
        QVERIFY(edit.toolTip().isEmpty());
        // The same field goes from a valid to an unfinished expression, so the check has to raise
        // both the error mark and the tooltip that explains it.
        edit.setText(QStringLiteral("value * ("));
        checkSendValueExpression(&edit);
        QVERIFY(edit.isError());
        QVERIFY(!edit.toolTip().isEmpty());
    }
};

QTEST_MAIN(TestSlaveEnumRows)
#include "tst_slaveenumrows.moc"
