// Widgets of a proposal: new ones built in the canvas form, existing ones changed in place.
#include "services/ai/aiproposedwidget.h"

#include "common/jsonfixture.h"
#include "core/catalog/widgetmeta.h"

#include <QTest>

using namespace vtl;
using vtltest::quoted;

namespace {

// A missing or non-object geometry reads as an empty object, so callers see a failed comparison
// instead of having to test for the key first.
QJsonObject geometryOf(const QJsonObject &widget)
{
    return widget.value("geometry").toObject();
}

// main1 > group1 > (inner1 > deep1, inner2), main2
QJsonArray nestedTree()
{
    // Every id occurs once in the whole tree, so a test can aim at one widget by id at any of the
    // four levels. Only the labels carry a text property.
    return quoted("[{'id':'main1','type':'GroupBox','children':["
                  "  {'id':'group1','type':'GroupBox','children':["
                  "    {'id':'inner1','type':'GroupBox','children':[{'id':'deep1','type':'Label','properties':{'text':'a'}}]},"
                  "    {'id':'inner2','type':'Label','properties':{'text':'b'}}]}]},"
                  " {'id':'main2','type':'Label','properties':{'text':'c'}}]")
        .toArray();
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. No fixture state
// is shared: every test makes its own id set or tree. The builder returns a new object and records
// the ids it hands out in the caller's set, while the updater edits the caller's array and answers
// with a bool.
class TestProposedWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makesFreeIds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("id");
        QTest::newRow("first") << "PushButton" << QStringList() << "pushButton1";
        // The lowest free number wins, not the one after the highest: with 1 and 3 taken the gap
        // at 2 is filled.
        QTest::newRow("next free") << "PushButton" << QStringList{"pushButton1", "pushButton3"} << "pushButton2";
        // The stem is the type with just its first character lowered, so an acronym comes out as
        // lED and not led.
        QTest::newRow("only the first letter lowered") << "LEDIndicator" << QStringList() << "lEDIndicator1";
        // An empty type falls back to the stem "widget"; widget1 is taken, which leaves widget2.
        QTest::newRow("no type") << "" << QStringList{"widget1"} << "widget2";
        // The comparison is case sensitive: Label1 is a different id from label1 and does not
        // block it.
        QTest::newRow("other stems do not count") << "Label" << QStringList{"pushButton1", "Label1"} << "label1";
    }
    void makesFreeIds()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, used);
        QFETCH(QString, id);
        const QSet<QString> ids(used.cbegin(), used.cend());
        QCOMPARE(uniqueWidgetId(type, ids), id);
        // Equal sizes show that no row lists an id twice, which the conversion to a set would
        // otherwise hide.
        QCOMPARE(ids.size(), used.size());
    }

    // One id set runs through all the calls, so their order matters: each build sees the ids that
    // the earlier ones added. Moving or removing a call shifts the numbers expected below it.
    void givesNewWidgetsFreeIds()
    {
        QSet<QString> used{"label1"};
        QString error;
        // label1 is in the set from the start but belongs to another stem, so the count for push
        // buttons begins at 1.
        const QJsonObject first = buildProposedWidget(quoted("{'type':'PushButton'}").toObject(), used, 0, &error);
        QCOMPARE(first.value("id").toString(), QStringLiteral("pushButton1"));
        const QJsonObject second = buildProposedWidget(quoted("{'type':'PushButton'}").toObject(), used, 1, &error);
        QCOMPARE(second.value("id").toString(), QStringLiteral("pushButton2"));
        // A wanted id that is taken is not numbered on. The replacement comes from the type, and
        // as pushButton1 and pushButton2 are in the set by now, it is pushButton3.
        const QJsonObject taken =
            buildProposedWidget(quoted("{'id':'label1','type':'PushButton'}").toObject(), used, 2, &error);
        QCOMPARE(taken.value("id").toString(), QStringLiteral("pushButton3"));
        // Blanks around a wanted id are cut before it is stored, and the cut form is also what
        // enters the set.
        const QJsonObject own = buildProposedWidget(quoted("{'id':' start ','type':'PushButton'}").toObject(), used, 3, &error);
        QCOMPARE(own.value("id").toString(), QStringLiteral("start"));
        // The whole set is compared, so it must have grown by exactly one id per build. The
        // untrimmed " start " must not be in it.
        QCOMPARE(used, (QSet<QString>{"label1", "pushButton1", "pushButton2", "pushButton3", "start"}));
        QVERIFY(error.isEmpty());

        // A child whose id the tree already has gets a fresh one; so does a repeat among the children.
        const QJsonObject group = buildProposedWidget(
            quoted("{'id':'box','type':'GroupBox','children':[{'id':'start','type':'Label'},{'id':'x','type':'Label'},"
                   "{'id':'x','type':'Label'}]}")
                .toObject(),
            used, 4, &error);
        // The set now holds label1 and start. The first child asks for start and gets label2, x is
        // free and stays, and the second x collides with its sibling and gets label3.
        const QJsonArray children = group.value("children").toArray();
        QCOMPARE(children.size(), 3);
        QCOMPARE(children.at(0).toObject().value("id").toString(), QStringLiteral("label2"));
        QCOMPARE(children.at(1).toObject().value("id").toString(), QStringLiteral("x"));
        QCOMPARE(children.at(2).toObject().value("id").toString(), QStringLiteral("label3"));
    }

    // The index lays widgets out in rows of four from (30, 30), 220 apart across and 160 down: x =
    // 30 + (index % 4) * 220 and y = 30 + (index / 4) * 160. Index 9 is column 1 of row 2, which
    // gives 250 and 350.
    void placesWidgetsWithoutGeometry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("0") << 0 << 30 << 30;
        QTest::newRow("1") << 1 << 250 << 30;
        QTest::newRow("2") << 2 << 470 << 30;
        QTest::newRow("3") << 3 << 690 << 30;
        // The first index of the second row: x returns to 30 and y moves down by one step of 160.
        QTest::newRow("4") << 4 << 30 << 190;
        QTest::newRow("9") << 9 << 250 << 350;
    }
    void placesWidgetsWithoutGeometry()
    {
        QFETCH(int, index);
        QFETCH(int, x);
        QFETCH(int, y);
        QSet<QString> used;
        const WidgetMeta *meta = findWidgetMeta("GaugeMeter");
        // The pointer is read in the comparison below, so an unknown type must end the test here.
        QVERIFY(meta);
        const QJsonObject widget = buildProposedWidget(quoted("{'type':'GaugeMeter'}").toObject(), used, index);
        // Width and height are taken from the catalog, so a changed default size does not break
        // this test. Comparing whole objects also rules out extra keys in the geometry.
        QCOMPARE(geometryOf(widget),
                 (QJsonObject{{"x", x}, {"y", y}, {"w", meta->defaultWidth}, {"h", meta->defaultHeight}}));
    }

    void keepsSizesAboveTheMinimum_data()
    {
        QTest::addColumn<QJsonObject>("geometry");
        QTest::addColumn<QJsonObject>("stored");
        const WidgetMeta *meta = findWidgetMeta("PushButton");
        QVERIFY(meta);
        // The first row expects a literal 30. This check makes a changed catalog minimum show up
        // here and not as a puzzling mismatch in that row.
        QCOMPARE(meta->minWidth, 30);
        const int dw = meta->defaultWidth;
        const int dh = meta->defaultHeight;
        const int mh = meta->minHeight;
        // Only the side that is too small is raised: w goes from 5 to 30, while x, y and h stay as
        // proposed.
        QTest::newRow("w below the minimum") << QJsonObject{{"x", 10}, {"y", 20}, {"w", 5}, {"h", 50}}
                                             << QJsonObject{{"x", 10}, {"y", 20}, {"w", 30}, {"h", 50}};
        QTest::newRow("h below the minimum") << QJsonObject{{"x", 0}, {"y", 0}, {"w", 200}, {"h", 1}}
                                             << QJsonObject{{"x", 0}, {"y", 0}, {"w", 200}, {"h", mh}};
        // Each field is judged alone and by its JSON type, without converting text. "10" is no
        // number, so x takes the default 30 of index 0; w and h fall back to the catalog's default
        // size; the numeric y of 5.5 is kept.
        QTest::newRow("texts count as missing") << QJsonObject{{"x", "10"}, {"y", 5.5}, {"w", "80"}, {"h", true}}
                                                << QJsonObject{{"x", 30}, {"y", 5.5}, {"w", dw}, {"h", dh}};
        // Values above the minimum are stored as doubles without rounding to whole pixels.
        QTest::newRow("fractions kept") << QJsonObject{{"x", 1.5}, {"y", 2.5}, {"w", 100.5}, {"h", 40.5}}
                                        << QJsonObject{{"x", 1.5}, {"y", 2.5}, {"w", 100.5}, {"h", 40.5}};
    }
    void keepsSizesAboveTheMinimum()
    {
        QFETCH(QJsonObject, geometry);
        QFETCH(QJsonObject, stored);
        QSet<QString> used;
        // Index 0 matters here: it is the source of the default x of 30 in the row with texts.
        const QJsonObject widget =
            buildProposedWidget(QJsonObject{{"type", "PushButton"}, {"geometry", geometry}}, used, 0);
        QCOMPARE(geometryOf(widget), stored);
    }

    void completesPropertiesAndBinding()
    {
        QSet<QString> used;
        // Curves 0 and 1 cover two spellings of the parse mode and two expressions, while curve 32
        // has a number outside the curves that get normalised. The binding uses regIndex, a key
        // that is renamed on the way in.
        const QJsonObject chart = buildProposedWidget(
            quoted("{'type':'RealtimeChart','properties':{'_curve_0_parseMode':'json','_curve_0_expression':'x',"
                   "'_curve_1_parseMode':' MODBUS ','_curve_1_expression':'x / 10','_curve_32_parseMode':'json'},"
                   "'binding':{'regIndex':4},'tabIndex':2}")
                .toObject(),
            used, 0);
        const QJsonObject props = chart.value("properties").toObject();
        // The short mode name becomes the catalog's display text. The expression that is just "x"
        // disappears, while "x / 10" on the next curve is kept with x rewritten to value.
        QCOMPARE(props.value("_curve_0_parseMode").toString(), QStringLiteral("JSON路径"));
        QVERIFY(!props.contains("_curve_0_expression"));
        // The match ignores case and surrounding blanks, as " MODBUS " shows.
        QCOMPARE(props.value("_curve_1_parseMode").toString(), QStringLiteral("Modbus"));
        QCOMPARE(props.value("_curve_1_expression").toString(), QStringLiteral("value / 10"));
        // Left exactly as proposed, in contrast to the same text on curve 0.
        QCOMPARE(props.value("_curve_32_parseMode").toString(), QStringLiteral("json"));
        // Defaults of the type fill what the proposal leaves out.
        for (const PropDef &row : findWidgetMeta("RealtimeChart")->props)
            QVERIFY2(props.contains(row.key), qPrintable(row.key));
        // The index moves to mbRegIndex and a parse mode that the proposal never gave is filled
        // in. The old key must be gone, because the whole object is compared.
        QCOMPARE(chart.value("binding").toObject(), quoted("{'mbRegIndex':4,'parseMode':'Modbus'}").toObject());
        QCOMPARE(chart.value("tabIndex"), QJsonValue(2));

        // The counterpart to the chart: a curve key on a type without curves, a binding that is a
        // text, and a tab index that is a text.
        const QJsonObject button = buildProposedWidget(
            quoted("{'type':'PushButton','properties':{'_curve_0_parseMode':'json','text':'启动'},'binding':'key',"
                   "'tabIndex':'2'}")
                .toObject(),
            used, 1);
        // Curve keys are normalised by widget type and not by key name alone, so the button keeps
        // the raw "json".
        QCOMPARE(button.value("properties").toObject().value("_curve_0_parseMode").toString(), QStringLiteral("json"));
        QCOMPARE(button.value("properties").toObject().value("text").toString(), QStringLiteral("启动"));
        // A binding that is not an object is left out completely; no empty object takes its place.
        QVERIFY(!button.contains("binding"));
        // The text '2' is not read as a number, so the tab index falls back to 0.
        QCOMPARE(button.value("tabIndex"), QJsonValue(0));
        // Without children in the proposal the key is absent, which differs from an empty list.
        QVERIFY(!button.contains("children"));

        // A fraction is treated like a missing tab index and becomes 0; it is neither rounded nor
        // cut to 1.
        const QJsonObject fraction =
            buildProposedWidget(quoted("{'type':'Label','tabIndex':1.5}").toObject(), used, 2);
        QCOMPARE(fraction.value("tabIndex"), QJsonValue(0));
    }

    void refusesUnknownTypes_data()
    {
        QTest::addColumn<QJsonObject>("proposal");
        QTest::addColumn<QString>("message");
        QTest::newRow("top") << quoted("{'id':'a','type':'Teleporter'}").toObject() << "未知控件类型: Teleporter";
        // Types are looked up with exact case, so a near miss is refused and not corrected.
        QTest::newRow("type case differs") << quoted("{'type':'pushbutton'}").toObject() << "未知控件类型: pushbutton";
        // A missing type gives the same message with nothing after the colon.
        QTest::newRow("no type") << quoted("{'id':'a'}").toObject() << "未知控件类型: ";
        // One bad child refuses the whole group, and the message names the first in list order:
        // Warp, although Nope is unknown too.
        QTest::newRow("child") << quoted("{'type':'GroupBox','children':[{'type':'Label'},{'type':'Warp'},{'type':'Nope'}]}")
                                      .toObject()
                               << "未知控件类型: Warp";
        // A child's own children are checked before its next sibling, so Deep is reported and Late
        // is never reached.
        QTest::newRow("grandchild first, depth first")
            << quoted("{'type':'GroupBox','children':[{'type':'GroupBox','children':[{'type':'Deep'}]},{'type':'Late'}]}")
                   .toObject()
            << "未知控件类型: Deep";
        // A child that is no object ends like one without a type.
        QTest::newRow("child not an object") << quoted("{'type':'GroupBox','children':[5]}").toObject() << "未知控件类型: ";
    }
    void refusesUnknownTypes()
    {
        QFETCH(QJsonObject, proposal);
        QFETCH(QString, message);
        QSet<QString> used;
        QString error;
        // A refusal is an empty object, which a built widget can never be, as it has at least an
        // id and a type.
        QCOMPARE(buildProposedWidget(proposal, used, 0, &error), QJsonObject());
        QCOMPARE(error, message);
        QCOMPARE(buildProposedWidget(proposal, used, 0), QJsonObject()); // without an error slot
    }

    void refusesChildrenNestedTooDeep()
    {
        // Every level has a known type, so depth is the only possible reason for the refusal.
        QJsonObject proposal{{"type", "GroupBox"}};
        // Each round wraps the previous result, building from the inside out: 2000 rounds around
        // the first box give 2001 nested levels.
        for (int level = 0; level < 2000; ++level)
            proposal = QJsonObject{{"type", "GroupBox"}, {"children", QJsonArray{proposal}}};
        QSet<QString> used;
        QString error;
        QCOMPARE(buildProposedWidget(proposal, used, 0, &error), QJsonObject());
        // Excess depth has its own message, distinct from that for unknown types.
        QCOMPARE(error, QStringLiteral("无效控件树"));
    }

    void updatesNestedWidgetsInPlace()
    {
        QJsonArray tree = nestedTree();
        // Qt containers share data until one is written to, so this copy keeps the old contents
        // while the tree is edited.
        const QJsonArray before = tree;
        // A value that no widget has, so the test can tell whether the out parameter was written.
        QString type = "unset";
        // The proposal names no type, so the reported one must come from the widget found four
        // levels down.
        QVERIFY(updateProposedWidget(tree, "deep1", quoted("{'properties':{'text':'changed'}}").toObject(), &type));
        QCOMPARE(type, QStringLiteral("Label"));
        // value() and at() return copies, so changing a nested widget in the expected tree means
        // taking out each level here and putting it back into its parent afterwards, from the
        // innermost outwards.
        QJsonArray expected = before;
        QJsonObject main1 = expected.at(0).toObject();
        QJsonObject group1 = main1.value("children").toArray().at(0).toObject();
        QJsonObject inner1 = group1.value("children").toArray().at(0).toObject();
        QJsonObject deep1 = inner1.value("children").toArray().at(0).toObject();
        QCOMPARE(tree.at(1), before.at(1));
        const QJsonObject got = tree.at(0)
                                    .toObject()
                                    .value("children")
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value("children")
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value("children")
                                    .toArray()
                                    .at(0)
                                    .toObject();
        QCOMPARE(got.value("properties").toObject().value("text").toString(), QStringLiteral("changed"));
        // Everything else is as it was.
        deep1.insert("properties", got.value("properties"));
        inner1.insert("children", QJsonArray{deep1});
        // group1 has a second child, so only entry 0 is replaced; a new one-element list, as used
        // for the other levels, would lose inner2.
        QJsonArray groupChildren = group1.value("children").toArray();
        groupChildren.replace(0, inner1);
        group1.insert("children", groupChildren);
        main1.insert("children", QJsonArray{group1});
        expected.replace(0, main1);
        QCOMPARE(tree, expected);

        QString untouched = "unset";
        // An id that is not in the tree gives false, and neither the tree nor the type slot is
        // written.
        QVERIFY(!updateProposedWidget(tree, "missing", quoted("{'type':'Label'}").toObject(), &untouched));
        QCOMPARE(untouched, QStringLiteral("unset"));
        QCOMPARE(tree, expected);
    }

    void updatesTypeGeometryBindingAndTab_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QJsonObject>("proposal");
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QString>("type");
        // The base for all rows. Its binding already has a mode and a key, so the rows can tell a
        // merge from a replacement.
        const QJsonObject label = quoted("{'id':'w','type':'Label','geometry':{'x':10,'y':10,'w':100,'h':30},"
                                         "'binding':{'parseMode':'键值匹配','key':'a'}}")
                                      .toObject();
        // Derives the expected widget from the base by changing one key. An undefined value means
        // that the key must be absent, which no stored JSON value could express.
        auto with = [&label](const char *key, const QJsonValue &value) {
            QJsonObject w = label;
            if (value.isUndefined())
                w.remove(QLatin1String(key));
            else
                w.insert(QLatin1String(key), value);
            return w;
        };
        // Updating is more lenient than building: an unknown type that the builder refuses is
        // stored here as given.
        QTest::newRow("type replaced without a catalog check")
            << label << quoted("{'type':'Wormhole'}").toObject() << with("type", "Wormhole") << "Wormhole";
        QTest::newRow("empty type text replaces") << label << quoted("{'type':''}").toObject() << with("type", "")
                                                  << "";
        // Only a text can replace the type; a number is passed over without an error.
        QTest::newRow("type of another kind kept") << label << quoted("{'type':3}").toObject() << label << "Label";
        // The patch works key by key: w becomes 2 without being raised to a minimum, null removes
        // y, and x and h are left alone.
        QTest::newRow("geometry merged, no minimum")
            << label << quoted("{'geometry':{'w':2,'y':null}}").toObject()
            << with("geometry", quoted("{'x':10,'w':2,'h':30}")) << "Label";
        // Null takes the whole binding away, whereas a binding of any text, as in the next row, is
        // ignored.
        QTest::newRow("null binding removes") << label << quoted("{'binding':null}").toObject()
                                              << with("binding", QJsonValue::Undefined) << "Label";
        QTest::newRow("binding text changes nothing") << label << quoted("{'binding':'key'}").toObject() << label
                                                      << "Label";
        // The old key 'a' survives the merge, the mode changes to its display text, and x*2 is
        // rewritten to value*2.
        QTest::newRow("binding merged and normalised")
            << label << quoted("{'binding':{'parseMode':'json','jsonPath':'$.v','expression':'x*2'}}").toObject()
            << with("binding", quoted("{'parseMode':'JSON路径','key':'a','jsonPath':'$.v','expression':'value*2'}"))
            << "Label";
        // The builder would turn this text into 0; the updater stores it unchanged.
        QTest::newRow("tab index text stored as given") << label << quoted("{'tabIndex':'2'}").toObject()
                                                        << with("tabIndex", "2") << "Label";
        QTest::newRow("nothing to change") << label << QJsonObject() << label << "Label";
    }
    void updatesTypeGeometryBindingAndTab()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QJsonObject, proposal);
        QFETCH(QJsonObject, result);
        QFETCH(QString, type);
        QJsonArray tree{widget};
        QString reported;
        QString error;
        // True means that the widget was found and the proposal accepted, not that anything
        // changed: the empty proposal passes here too.
        QVERIFY(updateProposedWidget(tree, "w", proposal, &reported, &error));
        QCOMPARE(tree, QJsonArray{result});
        // The type after the update is reported, so the first row yields Wormhole and not Label.
        QCOMPARE(reported, type);
        QVERIFY(error.isEmpty());
    }

    // All rows start from the stored keys '0', '1' and ' 2 '. For an LED the keys are matched by
    // the number they stand for and not by their spelling.
    void mergesLedEffectsByState_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("effects");
        QTest::addColumn<QJsonObject>("stored");
        // "1.0" and "1" are the same state. The old entry goes and the new spelling stays, so a
        // state never has two entries.
        QTest::newRow("1.0 replaces 1") << "LEDIndicator" << quoted("{'1.0':'fast'}").toObject()
                                        << quoted("{'0':'off','1.0':'fast',' 2 ':'slow'}").toObject();
        QTest::newRow("blanks around the key") << "LEDIndicator" << quoted("{'2':'off'}").toObject()
                                               << quoted("{'0':'off','1':'steady','2':'off'}").toObject();
        // "01" finds the entry "1", and null deletes it; no null is stored.
        QTest::newRow("null removes the state") << "LEDIndicator" << quoted("{'01':null}").toObject()
                                                << quoted("{'0':'off',' 2 ':'slow'}").toObject();
        QTest::newRow("new state added") << "LEDIndicator" << quoted("{'3':'steady'}").toObject()
                                         << quoted("{'0':'off','1':'steady',' 2 ':'slow','3':'steady'}").toObject();
        // Without the LED rule the property is replaced as one value, so the states 0 and 2 are
        // lost.
        QTest::newRow("other types replace the whole object")
            << "Label" << quoted("{'1.0':'fast'}").toObject() << quoted("{'1.0':'fast'}").toObject();
    }
    void mergesLedEffectsByState()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, effects);
        QFETCH(QJsonObject, stored);
        QJsonArray tree{QJsonObject{{"id", "led"},
                                    {"type", type},
                                    {"properties", QJsonObject{{"stateMode", QStringLiteral("多状态")},
                                                               {"ledEffects", quoted("{'0':'off','1':'steady',' 2 ':'slow'}")}}}}};
        QVERIFY(updateProposedWidget(tree, "led", QJsonObject{{"properties", QJsonObject{{"ledEffects", effects}}}}));
        QCOMPARE(tree.at(0).toObject().value("properties").toObject().value("ledEffects").toObject(), stored);
    }

    void replacesChildrenThatAreSound()
    {
        QJsonArray tree = nestedTree();
        // The old children's ids may come back; the changed widget keeps its place.
        const QJsonArray children = quoted("[{'id':'inner1','type':'Label'},{'id':'fresh','type':'GroupBox',"
                                           "'children':[{'id':'deep1','type':'Label'}]}]")
                                        .toArray();
        // inner1 and deep1 are ids from the subtree being replaced. They leave the tree with it,
        // so reusing them is no clash.
        QString error;
        QVERIFY(updateProposedWidget(tree, "group1", QJsonObject{{"children", children}}, nullptr, &error));
        QVERIFY(error.isEmpty());
        const QJsonObject group1 = tree.at(0).toObject().value("children").toArray().at(0).toObject();
        // The list is stored exactly as given. Unlike the builder, the updater adds no geometry,
        // default properties or fresh ids to the children.
        QCOMPARE(group1.value("children").toArray(), children);
    }

    // In an update a bad id is an error, where the builder would hand out a new one. The rows
    // cover types first, then clashes inside the new list, clashes with the rest of the tree, and
    // missing ids.
    void refusesUnsoundChildren_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QJsonArray>("children");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown type") << "group1" << quoted("[{'id':'n1','type':'Label'},{'id':'n2','type':'Ghost'}]").toArray()
                                      << "未知控件类型: Ghost";
        QTest::newRow("unknown type deeper")
            << "group1" << quoted("[{'id':'n1','type':'GroupBox','children':[{'id':'n2'}]}]").toArray()
            << "未知控件类型: ";
        QTest::newRow("not an object") << "group1" << quoted("['Label']").toArray() << "未知控件类型: ";
        // Ids are compared after trimming, so ' n1 ' repeats n1, and the message shows the trimmed
        // form.
        QTest::newRow("repeated among the children")
            << "group1" << quoted("[{'id':'n1','type':'Label'},{'id':' n1 ','type':'Label'}]").toArray()
            << "控件 ID 无效或重复: n1";
        // Uniqueness holds across all levels of the new children, not just among siblings.
        QTest::newRow("repeated below a child")
            << "group1" << quoted("[{'id':'n1','type':'GroupBox','children':[{'id':'n1','type':'Label'}]}]").toArray()
            << "控件 ID 无效或重复: n1";
        QTest::newRow("id of a widget elsewhere") << "group1" << quoted("[{'id':'main2','type':'Label'}]").toArray()
                                                  << "控件 ID 无效或重复: main2";
        // The changed widget itself stays in the tree, so its id is not free for a child, unlike
        // the ids of its old children.
        QTest::newRow("id of the changed widget") << "group1" << quoted("[{'id':'group1','type':'Label'}]").toArray()
                                                  << "控件 ID 无效或重复: group1";
        // Parents of the changed widget count as taken as well: main1 sits two levels above
        // inner1.
        QTest::newRow("id of a parent") << "inner1" << quoted("[{'id':'main1','type':'Label'}]").toArray()
                                        << "控件 ID 无效或重复: main1";
        QTest::newRow("no id") << "main2" << quoted("[{'type':'Label'}]").toArray() << "控件 ID 无效或重复: ";
        // A number is not converted to "5"; it counts as no id, hence nothing after the colon.
        QTest::newRow("id not a text") << "main2" << quoted("[{'id':5,'type':'Label'}]").toArray()
                                       << "控件 ID 无效或重复: ";
    }
    void refusesUnsoundChildren()
    {
        QFETCH(QString, target);
        QFETCH(QJsonArray, children);
        QFETCH(QString, message);
        QJsonArray tree = nestedTree();
        const QJsonArray before = tree;
        QString type = "unset";
        QString error;
        // The proposal also carries a valid text change. Since the children are refused, that
        // change must not be stored either: an update applies completely or not at all.
        QVERIFY(!updateProposedWidget(tree, target,
                                      QJsonObject{{"properties", QJsonObject{{"text", "x"}}}, {"children", children}},
                                      &type, &error));
        QCOMPARE(error, message);
        QCOMPARE(tree, before);
        QCOMPARE(type, QStringLiteral("unset"));
    }

    void refusesReplacementChildrenNestedTooDeep()
    {
        QJsonArray children{QJsonObject{{"id", "leaf"}, {"type", "Label"}}};
        // Wraps the leaf 200 times, ending with g199 outermost. Ids are unique and types known, so
        // nothing but the depth can be refused.
        for (int level = 0; level < 200; ++level)
            children = QJsonArray{QJsonObject{{"id", QStringLiteral("g%1").arg(level)}, {"type", "GroupBox"},
                                              {"children", children}}};
        QJsonArray tree = nestedTree();
        QString error;
        QVERIFY(!updateProposedWidget(tree, "main2", QJsonObject{{"children", children}}, nullptr, &error));
        // The updater reports excess depth with the same message as the builder.
        QCOMPARE(error, QStringLiteral("无效控件树"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProposedWidgets)
#include "tst_proposedwidgets.moc"
