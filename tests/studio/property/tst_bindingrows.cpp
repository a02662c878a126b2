// Row states behind the binding form: the point-map signal box and what a chosen signal
// writes, the receive template chooser of a template group, the template field chooser and
// the parse-mode captions under a template, and the caption of the visual value button.
#include "bindingtestkit.h"

#include "comm/modbus/modbusmap.h"
#include "core/catalog/widgetmeta.h"
#include "gui/dialoghelpers.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/property/propertywidgets.h"

#include <QFormLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/designer/designertestkit.h"

using namespace vtl;
using bindingtest::combo;
using bindingtest::comboData;
using bindingtest::comboTexts;
using paneltest::Panel;

namespace {

// A point map of three signals and one enum table, saved as a file.
ModbusMap sampleMap()
{
    // The order of the points matters, since the tests address signals by index: 0 carries a unit
    // and decimals, 1 carries an enum table, 2 carries neither.
    ModbusMap map;
    map.name = QStringLiteral("Pump");
    ModbusMapPoint temp;
    temp.key = QStringLiteral("outlet_temp");
    temp.name = QStringLiteral("OutletTemp");
    temp.area = QStringLiteral("hr");
    temp.address = 100;
    temp.dataType = QStringLiteral("float32");
    temp.unit = QStringLiteral("°C");
    temp.decimals = 1;
    ModbusMapPoint state;
    state.key = QStringLiteral("run_state");
    state.name = QStringLiteral("RunState");
    state.area = QStringLiteral("hr");
    state.address = 104;
    // This name must match the key inserted into `map.enums` below; the enum rows of
    // `choosingASignal` start from it.
    state.enumTable = QStringLiteral("run");
    ModbusMapPoint speed;
    speed.key = QStringLiteral("speed");
    speed.name = QStringLiteral("Speed");
    speed.area = QStringLiteral("ir");
    speed.address = 7;
    map.points = {temp, state, speed};
    // The text is compared whole, line break included, so the test row that shares a table has to
    // repeat it exactly.
    map.enums.insert(QStringLiteral("run"), QStringLiteral("0=停止\n1=运行"));
    return map;
}

// Ties a panel to a map file on disk. The directory is declared before the panel and so is
// destroyed after it, which keeps the file in place for as long as the panel lives.
struct MapPanel
{
    QTemporaryDir dir;
    std::unique_ptr<Panel> panel;

    // Without a map, the TCP card still names `pump.mbmap.json`, but no such file is written.
    // `emptyMap` counts only together with `withMap`: the file then exists and still holds its
    // enum table, but has no points.
    explicit MapPanel(const QByteArray &displayProperties, bool withMap = true, bool emptyMap = false)
    {
        if (withMap) {
            ModbusMap map = sampleMap();
            if (emptyMap)
                map.points.clear();
            QVERIFY(map.saveJson(dir.filePath(QStringLiteral("pump.mbmap.json"))));
        }
        // `displayProperties` is pasted in as raw text, so it must be a complete JSON object, at
        // least `{}`.
        const QByteArray widgets = R"([{"id":"n1","type":"NumericDisplay","properties":)" + displayProperties
                                 + R"(,"binding":{"parseMode":"Modbus","sourceCardId":"tcp1"}},
            {"id":"tcp1","type":"TcpConfigCard","properties":{"defaultParser":"modbus_tcp","modbusMapFile":"pump.mbmap.json"}}])";
        panel = std::make_unique<Panel>(widgets);
        // The card gives the map as a bare file name, so the project path has to point into the
        // same directory before `select` builds the rows. The project file itself is not written
        // here.
        panel->project.filePath = dir.filePath(QStringLiteral("p.orvp"));
        panel->select(QStringLiteral("n1"));
    }

    // Looks the editor up again on every call, because a rebuild may replace it; a pointer kept
    // across a rebuild could dangle. The result is null when there is no such editor or it has
    // another type.
    SableQt::EditableComboBox *box() const
    {
        return qobject_cast<SableQt::EditableComboBox *>(panel->editorOf(QStringLiteral("binding.mbMapSignal")));
    }
};

// A connection whose receive format is a template of the project.
const QByteArray kTemplates = R"({
    "t1":{"name":"Status","parser":"hex","parserConfig":{"header":"AA","fields":[["temp",0,2,"int16"],["level",2,1,"uint8"]]}},
    "t2":{"name":"Alarm","parser":"hex","parserConfig":{"header":"BB","fields":[["code",0,1,"uint8"]]}},
    "t3":{"name":"Power","parser":"hex","parserConfig":{"header":"CC","fields":[["volts",0,2,"uint16"]]}}})";

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus `_data`. Every test creates its `Scope` before its panel, so the panel is destroyed first.
class TestBindingRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so all three kit calls take effect before any
    // panel exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // Keeps two reasons for a hidden row apart: a file that is not there, and a file that is there
    // but offers no signal to choose.
    void mapSignalRowNeedsAMapWithPoints_data()
    {
        QTest::addColumn<bool>("withMap");
        QTest::addColumn<bool>("emptyMap");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no file") << false << false << false;
        QTest::newRow("a map without points") << true << true << false;
        QTest::newRow("a map") << true << false << true;
    }
    void mapSignalRowNeedsAMapWithPoints()
    {
        QFETCH(bool, withMap);
        QFETCH(bool, emptyMap);
        QFETCH(bool, shown);
        bindingtest::Scope scope;
        MapPanel fixture("{}", withMap, emptyMap);
        QCOMPARE(fixture.panel->shows(QStringLiteral("binding.mbMapSignal")), shown);
        // The contents can be checked only where the row is shown, as `box()` may be null
        // otherwise.
        if (shown) {
            QCOMPARE(fixture.box()->count(), 3);
            // The caption joins name, key, area in capitals and the address in decimal and hex:
            // 100 is 6 * 16 + 4, hence 0x0064.
            QCOMPARE(fixture.box()->itemText(0), QStringLiteral("OutletTemp · outlet_temp · HR 100 (0x0064)"));
            // The item data holds the key of the point, not its caption; the third point gives
            // `speed`.
            QCOMPARE(fixture.box()->itemData(2).toString(), QStringLiteral("speed"));
        }
    }

    void aSecondPassWithTheSameMapKeepsTheTypedText()
    {
        bindingtest::Scope scope;
        MapPanel fixture("{}");
        SableQt::EditableComboBox *box = fixture.box();
        QVERIFY(box);
        // An unfinished entry that equals no caption, so refilling the box or restoring a
        // selection would be seen as a changed text.
        box->setText(QStringLiteral("tem"));
        fixture.panel->editor.updateRows();
        // Compares pointers: the pass must keep the very same widget, not build an equal one.
        QCOMPARE(fixture.box(), box);
        QCOMPARE(box->text(), QStringLiteral("tem"));
        // Still 3 and not 6, so the second pass did not append the signals again.
        QCOMPARE(box->count(), 3);
    }

    // `index` is the position in `sampleMap`. `expected` is compared key by key, so properties it
    // doesn't name may change without failing the test.
    void choosingASignal_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QByteArray>("projectTables");
        QTest::addColumn<bool>("bindingOnly");
        QTest::addColumn<int>("index");
        QTest::addColumn<QJsonObject>("expected"); // properties of the widget afterwards (those named)
        QTest::newRow("decimals Auto take the point's")
            << QByteArray(R"({"decimals":"自动"})") << QByteArray("{}") << false << 0
            << QJsonObject{{"decimals", "1"}, {"unit", "°C"}}; // a choice row keeps the text
        // The point offers 1 decimal and °C, but values the user has already set win over both.
        QTest::newRow("decimals 2 stay")
            << QByteArray(R"({"decimals":2,"unit":"K"})") << QByteArray("{}") << false << 0
            << QJsonObject{{"decimals", 2}, {"unit", "K"}};
        // The project already has a table `run` with other text. Overwriting it would change every
        // widget that uses it, so the table of the map goes in as `run (2)` and the widget refers
        // to that name.
        QTest::newRow("a clashing enum table gets a new name")
            << QByteArray("{}") << QByteArray(R"({"run":"0=Off"})") << false << 1
            << QJsonObject{{"enumTable", "run (2)"}};
        // The `\n` in the raw string is a JSON escape, so after parsing the text equals the table
        // of the map and the existing name is reused.
        QTest::newRow("the same enum table is shared")
            << QByteArray("{}") << QByteArray(R"({"run":"0=停止\n1=运行"})") << false << 1
            << QJsonObject{{"enumTable", "run"}};
        // Here `decimals` stays on Auto although the point has a value to offer, in contrast to
        // the first row.
        QTest::newRow("binding only writes only the binding")
            << QByteArray(R"({"decimals":"自动"})") << QByteArray("{}") << true << 0
            << QJsonObject{{"decimals", "自动"}, {"unit", QJsonValue(QJsonValue::Undefined)}};
    }
    void choosingASignal()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QByteArray, projectTables);
        QFETCH(bool, bindingOnly);
        QFETCH(int, index);
        QFETCH(QJsonObject, expected);
        bindingtest::Scope scope;
        MapPanel fixture(properties);
        Panel &panel = *fixture.panel;
        panel.project.enumTables = paneltest::object(projectTables);
        if (bindingOnly) {
            panel.editor.bindingOnly = true;
            // The panel was already built by `select` in the fixture, so the changed flag needs a
            // new pass over the form.
            panel.editor.rebuild();
        }
        CanvasItem *item = panel.scene.itemById(QStringLiteral("n1"));
        // `mbFcFilter` is planted so that the test can see it removed by the choice, while
        // `sourceCardId` has to survive it.
        item->setBinding(QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "tcp1"}, {"mbFcFilter", 3}});
        // Created after the setup, so it counts only what the choice itself emits.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QVERIFY(fixture.box());
        fixture.box()->setCurrentIndex(index);
        bindingtest::settle();
        // One choice may touch the binding, several properties and the enum tables of the project,
        // yet it must be reported as a single change.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        const QJsonObject binding = item->binding();
        QCOMPARE(binding.value(QStringLiteral("mbMapKey")).toString(), sampleMap().points.at(index).key);
        QVERIFY(!binding.contains(QStringLiteral("mbFcFilter")));
        QCOMPARE(binding.value(QStringLiteral("sourceCardId")).toString(), QStringLiteral("tcp1"));
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QCOMPARE(item->properties().value(it.key()), it.value());
        // Checks the project side under the final name: for the clash, `run (2)` must hold the
        // text from the map, not the old `0=Off`.
        if (expected.contains(QStringLiteral("enumTable"))) {
            const QString name = expected.value(QStringLiteral("enumTable")).toString();
            QCOMPARE(panel.project.enumTables.value(name).toString(), QStringLiteral("0=停止\n1=运行"));
        }
        // The rebuilt form shows the chosen signal.
        QVERIFY(fixture.box());
        QCOMPARE(fixture.box()->currentIndex(), index);
        // The depth must be back at zero once the choice is done, so no interaction stays open.
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    // Calls the method directly, as the box has no entries for such indexes.
    void aSignalIndexOutsideTheMapDoesNothing()
    {
        bindingtest::Scope scope;
        MapPanel fixture("{}");
        CanvasItem *item = fixture.panel->scene.itemById(QStringLiteral("n1"));
        const QJsonObject before = item->binding();
        QSignalSpy modified(&fixture.panel->editor, &PropertyEditor::modified);
        // Three points take the indexes 0 to 2, so 3 is the first one past the end.
        fixture.panel->editor.applyModbusMapSignal(3);
        fixture.panel->editor.applyModbusMapSignal(-1);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(item->binding(), before);
    }

    void aTemplateGroupShowsItsMemberCount()
    {
        bindingtest::Scope scope;
        Panel panel;
        panel.project.frameTemplates = paneltest::object(kTemplates);
        panel.project.serial.insert(QStringLiteral("parser"), QStringLiteral("hex_group"));
        panel.project.serial.insert(
            QStringLiteral("parserConfig"),
            paneltest::object(R"({"templates":[{"id":"t1"},{"id":"t2"},{"id":"t3"}]})"));
        // The templates and the parser were set after the panel was constructed, so the form has
        // to be built again to show them.
        panel.editor.rebuild();
        SableQt::ComboBox *box = combo(panel, QStringLiteral("project.receiveTemplate"));
        QVERIFY(box);
        // The number comes from the three entries of `templates` in the parser configuration.
        QCOMPARE(box->currentText(), QStringLiteral("接收模板组 · 3 个"));
        // The entry only reports the state: it is current, but the user can't pick it.
        QVERIFY(!box->isItemEnabled(box->currentIndex()));
        QCOMPARE(box->currentData().toString(), QString());
        // The project default never offers a group of its own.
        QVERIFY(!panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("chooseReceiveTemplateGroup")));
    }

    // The binding asks for `ghost`, while template `t1` has only `temp` and `level`. The chooser
    // must show the lost name instead of silently falling back to another field.
    void aMissingTemplateFieldStaysVisible()
    {
        bindingtest::Scope scope;
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"parseMode":"键值匹配","key":"ghost","sourceCardId":"u1"}},
            {"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"t1"}}])");
        panel.project.frameTemplates = paneltest::object(kTemplates);
        panel.select(QStringLiteral("n1"));
        SableQt::ComboBox *field = combo(panel, QStringLiteral("binding.receiveFormat.field"));
        QVERIFY(field);
        QVERIFY(panel.shows(QStringLiteral("binding.receiveFormat.field")));
        QCOMPARE(comboTexts(field), (QStringList{"选择模板字段", "temp", "level", "ghost（字段不可用）"}));
        QVERIFY(!field->isItemEnabled(0));
        // The prompt takes index 0 and the two fields 1 and 2, so the missing field is appended at
        // 3.
        QCOMPARE(field->currentIndex(), 3);
        // Being current and disabled at once, it shows what is stored but can't be chosen again.
        QVERIFY(!field->isItemEnabled(3));
        // The key row gives way to the field chooser; the parse modes read as template choices.
        QVERIFY(!panel.shows(QStringLiteral("binding.key")));
        SableQt::ComboBox *mode = combo(panel, QStringLiteral("binding.parseMode"));
        // Looked up by data: only the caption changes under a template, the stored parse mode
        // stays the same.
        QCOMPARE(mode->itemText(mode->findData(QStringLiteral("键值匹配"))), QStringLiteral("按模板字段取值"));
        QCOMPARE(mode->itemText(mode->findData(QStringLiteral("HEX字节提取"))), QStringLiteral("手动按字节取值"));
        // Choosing a field writes it, with the connection.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // Index 2 is `level`. The binding is read before `settle`, so the write has to happen
        // during this call.
        field->setCurrentIndex(2);
        QCOMPARE(panel.scene.itemById(QStringLiteral("n1"))->binding().value(QStringLiteral("key")).toString(),
                 QStringLiteral("level"));
        QCOMPARE(modified.count(), 1);
        bindingtest::settle();
    }

    void anEmptyFieldUnderATemplateAsksForATemplateField()
    {
        bindingtest::Scope scope;
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"parseMode":"键值匹配","key":"","sourceCardId":"u1"}},
            {"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"t1"}}])");
        panel.project.frameTemplates = paneltest::object(kTemplates);
        panel.select(QStringLiteral("n1"));
        auto *label = qobject_cast<QLabel *>(panel.editor.editorFor(QStringLiteral("problem")));
        // The problem text uses the same words as the disabled prompt of the field chooser, since
        // the key row is hidden under a template.
        QCOMPARE(label->text(), QStringLiteral("选择模板字段"));
    }

    // The counterpart of the template tests: with no template on the card, the parse mode keeps
    // its own caption and the key row takes the place of the field chooser.
    void withoutATemplateTheModesKeepTheirTexts()
    {
        bindingtest::Scope scope;
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"parseMode":"键值匹配","key":"t","sourceCardId":"u1"}},
            {"id":"u1","type":"UdpConfigCard"}])");
        panel.select(QStringLiteral("n1"));
        SableQt::ComboBox *mode = combo(panel, QStringLiteral("binding.parseMode"));
        QCOMPARE(mode->itemText(mode->findData(QStringLiteral("键值匹配"))), QStringLiteral("键值匹配"));
        QVERIFY(!panel.shows(QStringLiteral("binding.receiveFormat.field")));
        QVERIFY(panel.shows(QStringLiteral("binding.key")));
    }

    void visualValueCaption_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("caption");
        QTest::newRow("short") << "value*2" << "可视化取值 · B4 · value*2";
        // Only the first 13 characters, `value*0.001+2`, are kept, followed by the ellipsis.
        QTest::newRow("20 characters") << "value*0.001+273.1500" << "可视化取值 · B4 · value*0.001+2…";
        // One character of four UTF-8 bytes, which takes two UTF-16 units in a `QString`. Twenty
        // of them make 40 units; the expected 13 make 26, so the cut must count whole characters.
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("never splits a surrogate pair")
            << smile.repeated(20) << QStringLiteral("可视化取值 · B4 · ") + smile.repeated(13) + QStringLiteral("…");
        // Without an expression the separator before it goes too, leaving just the byte offset.
        QTest::newRow("none") << "" << "可视化取值 · B4";
    }
    void visualValueCaption()
    {
        QFETCH(QString, expression);
        QFETCH(QString, caption);
        bindingtest::Scope scope;
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"parseMode":"HEX字节提取","byteOffset":4,"sourceCardId":"u1"}},
            {"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateIds":["t1","t2","t3"]}}])");
        panel.project.frameTemplates = paneltest::object(kTemplates);
        CanvasItem *item = panel.scene.itemById(QStringLiteral("n1"));
        QJsonObject binding = item->binding();
        // Inserted as a value instead of being pasted into the JSON text, so no expression needs
        // escaping.
        binding.insert(QStringLiteral("expression"), expression);
        item->setBinding(binding);
        panel.select(QStringLiteral("n1"));
        auto *button = qobject_cast<QAbstractButton *>(panel.editorOf(QStringLiteral("binding.receiveFormat")));
        QVERIFY(button);
        QVERIFY(panel.shows(QStringLiteral("binding.receiveFormat")));
        QCOMPARE(button->text(), caption);
        // The button stands in for these four rows. The key is passed on as the failure message,
        // to tell which row was still visible.
        for (const char *key : {"binding.byteOffset", "binding.dataType", "binding.frameHeader", "binding.expression"})
            QVERIFY2(!panel.shows(QLatin1String(key)), key);
    }

    void jsonPathCompletions()
    {
        bindingtest::Scope scope;
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"parseMode":"JSON路径","sourceCardId":"u1"}},
            {"id":"u1","type":"UdpConfigCard"},
            {"id":"h1","type":"SerialConfigCard","properties":{"defaultParser":"hex","parserConfig":{"header":"AA","fields":[["raw",0,1,"uint8"]]}}}])");
        Message sample;
        sample.append(QStringLiteral("data"), QVariantMap{{QStringLiteral("temp"), 21.5},
                                                          {QStringLiteral("flags"), QVariantList{1, 2}}});
        sample.append(QStringLiteral("id"), 7);
        // The sample is filed under the card id and must be there before `select` builds the
        // completions.
        panel.project.observedTextSamples.insert(QStringLiteral("u1"), sample);
        panel.select(QStringLiteral("n1"));
        auto *path = dynamic_cast<BindingKeyEdit *>(panel.editor.editorFor(QStringLiteral("jsonPath")));
        QVERIFY(path);
        QVERIFY(path->keys().contains(QStringLiteral("data.temp")));
        // List elements are addressed by a zero-based index, so this is the second flag, with the
        // value 2.
        QVERIFY(path->keys().contains(QStringLiteral("data.flags.1")));
        // Containers are offered as paths too, not just the values inside them.
        QVERIFY(path->keys().contains(QStringLiteral("data")));
        QVERIFY(path->keys().contains(QStringLiteral("id")));
        // The HEX card is not the source and has no JSON.
        QVERIFY(!path->keys().contains(QStringLiteral("raw")));
        // The key editor takes only the top-level names.
        QCOMPARE(receiveFieldNames(&panel.project, panel.project.widgets, QStringLiteral("u1"), false),
                 (QStringList{"data", "id"}));
        // Across all sources the HEX card adds `raw`, which comes from its configured fields, as
        // no sample was stored for it.
        QCOMPARE(receiveFieldNames(&panel.project, panel.project.widgets, QStringLiteral("@all"), false),
                 (QStringList{"data", "id", "raw"}));
        // With the last argument true the same card yields nothing, even though it has a field.
        QCOMPARE(receiveFieldNames(&panel.project, panel.project.widgets, QStringLiteral("h1"), true), QStringList());
    }

    // Each row lists only the telling keys; rows of the form in neither list are not checked.
    void curveRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // An unbound curve hides even the source and the expression, which the bound modes below
        // show.
        QTest::newRow("unbound") << "未绑定" << QStringList{}
                                 << QStringList{"curveExpression", "curveSourceCardId", "curveKey", "curveMbArea"};
        QTest::newRow("Modbus") << "Modbus" << QStringList{"curveMbArea", "curveRegIndex", "curveExpression"}
                                << QStringList{"curveKey", "curveJsonPath", "curveByteOffset"};
        QTest::newRow("JSON path") << "JSON路径" << QStringList{"curveJsonPath", "curveSourceCardId"}
                                   << QStringList{"curveKey", "curveMbArea"};
    }
    void curveRows()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        bindingtest::Scope scope;
        // The mode is stored for curve 1 only, so `currentCurve` has to select that curve. The row
        // keys carry no number, as the form shows one curve at a time.
        QJsonObject properties{{"curveCount", 3}, {"currentCurve", 1}, {"_curve_1_parseMode", mode}};
        QJsonObject chart{{"id", "c1"}, {"type", "RealtimeChart"}, {"properties", properties}};
        Panel panel(QJsonDocument(QJsonArray{chart}).toJson(QJsonDocument::Compact));
        panel.select(QStringLiteral("c1"));
        for (const QString &key : shown)
            QVERIFY2(panel.shows(key), qPrintable(key));
        for (const QString &key : hidden)
            QVERIFY2(!panel.shows(key), qPrintable(key));
    }
};

QTEST_MAIN(TestBindingRows)
#include "tst_bindingrows.moc"
