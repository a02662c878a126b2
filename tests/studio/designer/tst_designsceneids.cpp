// Widget ids on the canvas: fresh ids, renames that rewrite every reference, and copy and
// paste with positions, clashing ids and the references among the pasted widgets.
#include "studio/designer/designscene.h"

#include "studio/designer/canvasitem.h"
#include "tests/studio/designer/designertestkit.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace vtl;
using designertest::array;
using designertest::ids;

namespace {

// The id must exist on the canvas: itemById gives null for an unknown one, and the result is used
// unchecked.
QJsonValue prop(DesignScene &scene, const QString &id, const QString &key)
{
    return scene.itemById(id)->properties().value(key);
}

// A widget without a geometry object gives an empty one, whose numbers then read as 0. A check
// against 0 could therefore not tell a missing geometry from a real zero.
QJsonObject geometryOf(const QJsonValue &widget)
{
    return widget.toObject().value(QStringLiteral("geometry")).toObject();
}

// Every widget that names card1 somewhere.
const QByteArray kReferencing = R"([
    {"id":"card1","type":"SerialConfigCard","geometry":{"x":0,"y":0}},
    {"id":"other","type":"TcpConfigCard","geometry":{"x":400,"y":0}},
    {"id":"show","type":"NumericDisplay","binding":{"sourceCardId":"card1","key":"T"},"properties":{"sourceCardId":"card1"}},
    {"id":"send","type":"PushButton","properties":{"commandTargetId":"card1","sourceCardId":"other"}},
    {"id":"timing","type":"DigitalTimingChart","properties":{"_curve_31_sourceCardId":"card1","_curve_0_sourceCardId":"card1"}},
    {"id":"chart","type":"RealtimeChart","properties":{"_curve_7_sourceCardId":"card1","_curve_8_sourceCardId":"card1"}},
    {"id":"box","type":"GroupBox","children":[{"id":"inner","type":"NumericDisplay","binding":{"sourceCardId":"card1"}}]}
])";

} // namespace

// Each test drives a scene of its own through the public calls: load, select, copy, paste or
// rename, then read back ids, properties and positions. The rename tests that need many references
// share the constant project text above, which each of them loads afresh.
class TestDesignSceneIds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    // A fresh id is the type with its first letter in lower case plus the smallest number not in
    // use, hence lEDIndicator1. After the deletion number 1 is free and is given out again; the
    // next one is 3, as 2 is still on the canvas.
    void newIdsFillTheSmallestGap()
    {
        DesignScene scene;
        QCOMPARE(scene.addWidget(QStringLiteral("PushButton"), QPointF(0, 0))->id(), QStringLiteral("pushButton1"));
        QCOMPARE(scene.addWidget(QStringLiteral("PushButton"), QPointF(0, 100))->id(), QStringLiteral("pushButton2"));
        QCOMPARE(scene.addWidget(QStringLiteral("LEDIndicator"), QPointF(0, 200))->id(), QStringLiteral("lEDIndicator1"));
        scene.selectIds({QStringLiteral("pushButton1")});
        scene.deleteSelection();
        QCOMPARE(scene.addWidget(QStringLiteral("PushButton"), QPointF(0, 0))->id(), QStringLiteral("pushButton1"));
        QCOMPARE(scene.addWidget(QStringLiteral("PushButton"), QPointF(0, 0))->id(), QStringLiteral("pushButton3"));
        // Ids inside containers count too.
        QVERIFY(scene.loadProject(array(R"([{"id":"g","type":"GroupBox","children":[{"id":"label1","type":"Label"}]}])")));
        // The nested label1 blocks number 1 for the whole canvas, not just for its container. With
        // an empty type the bare number remains.
        QCOMPARE(scene.uniqueId(QStringLiteral("Label")), QStringLiteral("label2"));
        QCOMPARE(scene.uniqueId(QString()), QStringLiteral("1"));
    }

    // The text is trimmed before it is judged, so blanks count as empty and " other " clashes with
    // other. Ids are unique over the whole canvas, which is why the nested inner is refused as
    // well.
    void renameRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "控件 ID 不能为空";
        QTest::newRow("blanks") << " \t " << "控件 ID 不能为空";
        QTest::newRow("another widget's id") << " other " << "控件 ID “other” 已被使用";
        QTest::newRow("a child's id") << "inner" << "控件 ID “inner” 已被使用";
        QTest::newRow("reserved for every card") << "@all" << "控件 ID 无效或重复";
    }
    void renameRefusals()
    {
        QFETCH(QString, text);
        DesignScene scene;
        QVERIFY(scene.loadProject(array(kReferencing)));
        // A refusal must leave no trace, so the whole canvas is compared with this snapshot. A
        // rename that rewrote some references before noticing the clash would show up here.
        const QJsonArray before = scene.widgetsJson();
        QSignalSpy modified(&scene, &DesignScene::modified);
        QSignalSpy renamed(&scene, &DesignScene::connectionRenamed);
        QString error;
        QVERIFY(!scene.renameWidgetId(scene.itemById(QStringLiteral("card1")), text, &error));
        QTEST(error, "error");
        QCOMPARE(scene.widgetsJson(), before);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(renamed.count(), 0);
    }

    void renameRewritesEveryReference()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(kReferencing)));
        // Both signals write into one list, so their order is checked too, which two separate
        // spies would not show: connectionRenamed comes first, then modified with an empty key.
        QStringList heard;
        connect(&scene, &DesignScene::connectionRenamed, this,
                [&heard](const QString &a, const QString &b) { heard << QStringLiteral("renamed %1 %2").arg(a, b); });
        connect(&scene, &DesignScene::modified, this, [&heard](const QString &key) { heard << "modified " + key; });
        // The preset text shows that a successful rename leaves the error string alone, so callers
        // must go by the return value and not by the string.
        QString error = QStringLiteral("untouched");
        // The blanks around the new id are trimmed before it is stored and announced.
        QVERIFY(scene.renameWidgetId(scene.itemById(QStringLiteral("card1")), QStringLiteral("  card2 "), &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(heard, (QStringList{"renamed card1 card2", "modified "}));
        QVERIFY(scene.itemById(QStringLiteral("card2")));
        QVERIFY(!scene.itemById(QStringLiteral("card1")));

        // The id is replaced inside the binding while its neighbour, the key T, stays. The same
        // widget also names the card in its properties, and both places must follow.
        QCOMPARE(scene.itemById(QStringLiteral("show"))->binding().value(QStringLiteral("sourceCardId")).toString(), "card2");
        QCOMPARE(scene.itemById(QStringLiteral("show"))->binding().value(QStringLiteral("key")).toString(), "T");
        QCOMPARE(prop(scene, "show", "sourceCardId").toString(), "card2");
        QCOMPARE(prop(scene, "send", "commandTargetId").toString(), "card2");
        // The button names two cards; the one that was not renamed must stay as it is.
        QCOMPARE(prop(scene, "send", "sourceCardId").toString(), "other");
        // Which curve keys are followed depends on the type: for DigitalTimingChart the curve 31
        // is rewritten, while for RealtimeChart it is curve 7 but no longer curve 8. A change to
        // the number of curves has to keep the rename in step.
        QCOMPARE(prop(scene, "timing", "_curve_31_sourceCardId").toString(), "card2");
        QCOMPARE(prop(scene, "timing", "_curve_0_sourceCardId").toString(), "card2");
        QCOMPARE(prop(scene, "chart", "_curve_7_sourceCardId").toString(), "card2");
        QCOMPARE(prop(scene, "chart", "_curve_8_sourceCardId").toString(), "card1");
        // The rewrite also reaches widgets nested in containers, not just those at the top level.
        QCOMPARE(scene.itemById(QStringLiteral("inner"))->binding().value(QStringLiteral("sourceCardId")).toString(),
                 "card2");
        // A binding without the renamed card stays without a sourceCardId.
        QVERIFY(!scene.itemById(QStringLiteral("send"))->binding().contains(QStringLiteral("sourceCardId")));
    }

    // An input can name a widget either bare or with the @widget: prefix, and a rename writes both
    // back as the bare new id. The @point: and @data: forms are other kinds of names that merely
    // share the text, so they stay. The input speedy shows that whole ids are compared, not
    // beginnings.
    void renameFollowsCommandInputsButNeverPoints()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([
            {"id":"speed","type":"SpinBox"},
            {"id":"go","type":"PushButton","properties":{"commandMode":"HEX","commandInputs":[
                {"name":"a","inputId":"@widget:speed"},{"name":"b","inputId":"speed"},
                {"name":"c","inputId":"@point:speed"},{"name":"d","inputId":"@data:speed"},{"name":"e","inputId":"speedy"}],
                "s7InputId":"speed","mbInputId":"@widget:speed"}}])")));
        QString error;
        QVERIFY(scene.renameWidgetId(scene.itemById(QStringLiteral("speed")), QStringLiteral("speed2"), &error));
        const QJsonArray inputs = prop(scene, "go", "commandInputs").toArray();
        QStringList refs;
        for (const QJsonValue &input : inputs)
            refs << input.toObject().value(QStringLiteral("inputId")).toString();
        QCOMPARE(refs, (QStringList{"speed2", "speed2", "@point:speed", "@data:speed", "speedy"}));
        // The single input fields outside the commandInputs list follow the same rule, prefix
        // included.
        QCOMPARE(prop(scene, "go", "s7InputId").toString(), "speed2");
        QCOMPARE(prop(scene, "go", "mbInputId").toString(), "speed2");
    }

    // After trimming, the text equals the widget's present id. That is no clash with itself: the
    // rename succeeds and sends both signals once, so a listener must cope with an old and a new
    // id that are the same.
    void renameToItsOwnIdStillAnnounces()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"a","type":"Label"}])")));
        QSignalSpy renamed(&scene, &DesignScene::connectionRenamed);
        QSignalSpy modified(&scene, &DesignScene::modified);
        QString error;
        QVERIFY(scene.renameWidgetId(scene.itemById(QStringLiteral("a")), QStringLiteral(" a "), &error));
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(modified.count(), 1);
    }

    // Copied roots lose their container, so their geometry is turned into scene coordinates: child
    // goes from (20, 30) in a card at (100, 100) to (120, 130). deep is selected too, but its
    // ancestor onPage already carries it, which leaves three roots from four selected items.
    void copyGivesRootsSceneCoordinates()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([
            {"id":"card","type":"CardContainer","geometry":{"x":100,"y":100,"w":300,"h":300},
             "children":[{"id":"child","type":"Label","geometry":{"x":20,"y":30,"w":100,"h":30}}]},
            {"id":"tabs","type":"TabWidget","geometry":{"x":500,"y":0,"w":350,"h":250},"properties":{"currentTab":1},
             "children":[{"id":"onPage","type":"GroupBox","tabIndex":1,"geometry":{"x":10,"y":40,"w":200,"h":150},
                          "children":[{"id":"deep","type":"Label"}]}]},
            {"id":"odd","type":"Label","geometry":{"x":10.5,"y":-2.5,"w":100,"h":30}}])")));
        scene.selectIds({QStringLiteral("child"), QStringLiteral("onPage"), QStringLiteral("deep"), QStringLiteral("odd")});
        const QJsonArray copied = scene.copySelection();
        QCOMPARE(copied.size(), 3);
        QCOMPARE(copied.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("child"));
        QCOMPARE(geometryOf(copied.at(0)), (QJsonObject{{"x", 120}, {"y", 130}, {"w", 100}, {"h", 30}}));
        const QJsonObject page = copied.at(1).toObject();
        QCOMPARE(page.value(QStringLiteral("id")).toString(), QStringLiteral("onPage"));
        // The page number has a meaning inside the tab container alone, so a root copied out of
        // one drops it.
        QVERIFY(!page.contains(QStringLiteral("tabIndex")));
        // The tab container stands at x 500 and the group at 10 inside it, which makes 510.
        QCOMPARE(geometryOf(page).value(QStringLiteral("x")).toDouble(), 510.0);
        // The descendant travels inside its root, relative to it.
        const QJsonArray inner = page.value(QStringLiteral("children")).toArray();
        QCOMPARE(inner.size(), 1);
        QCOMPARE(inner.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("deep"));
        // Halves away from zero.
        QCOMPARE(geometryOf(copied.at(2)).value(QStringLiteral("x")).toDouble(), 11.0);
        QCOMPARE(geometryOf(copied.at(2)).value(QStringLiteral("y")).toDouble(), -3.0);
        // With nothing selected the copy is an empty array.
        scene.clearSelection();
        QVERIFY(scene.copySelection().isEmpty());
    }

    // A relative path holds for one project directory, so the copy carries it joined to the base
    // directory and tidied: img/../pics becomes pics. This applies to images nested in a copied
    // container too, while a path that is already absolute stays.
    void copiedImagePathsAreAbsolute()
    {
        DesignScene scene;
        scene.setBaseDirectory(QStringLiteral("/data/projects/line1"));
        QVERIFY(scene.loadProject(array(R"([
            {"id":"g","type":"CardContainer","children":[{"id":"i","type":"ImageDisplay","properties":{"imagePath":"img/../pics/pump.png"}}]},
            {"id":"abs","type":"ImageDisplay","properties":{"imagePath":"/opt/logo.png"}}])")));
        scene.selectIds({QStringLiteral("g"), QStringLiteral("abs")});
        const QJsonArray copied = scene.copySelection();
        const QJsonObject inner = copied.at(0).toObject().value(QStringLiteral("children")).toArray().at(0).toObject();
        QCOMPARE(inner.value(QStringLiteral("properties")).toObject().value(QStringLiteral("imagePath")).toString(),
                 QStringLiteral("/data/projects/line1/pics/pump.png"));
        QCOMPARE(copied.at(1).toObject().value(QStringLiteral("properties")).toObject().value(QStringLiteral("imagePath")).toString(),
                 QStringLiteral("/opt/logo.png"));
    }

    // The originals are still on the canvas, so both pasted widgets need fresh ids. The pasted
    // button must then command the pasted card and not the old one, which takes a mapping from old
    // to new ids over the whole paste.
    void pasteOnTheSameCanvasRenamesAndFollows()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([
            {"id":"card1","type":"SerialConfigCard","geometry":{"x":0,"y":0}},
            {"id":"keep","type":"NumericDisplay","geometry":{"x":600,"y":0}},
            {"id":"go","type":"PushButton","geometry":{"x":400,"y":0},"properties":{"commandTargetId":"card1","commandInputs":[{"inputId":"keep"}]}}])")));
        scene.selectIds({QStringLiteral("card1"), QStringLiteral("go")});
        const QJsonArray copied = scene.copySelection();
        QSignalSpy modified(&scene, &DesignScene::modified);
        const QList<CanvasItem *> pasted = scene.pasteWidgets(copied, nullptr, 1);
        QCOMPARE(ids(pasted), (QStringList{"serialConfigCard1", "pushButton1"}));
        QCOMPARE(scene.selectedCanvasItems().size(), 2);
        QVERIFY(scene.selectedCanvasItems().contains(pasted.at(0)));
        // Two widgets arrive, yet modified is sent once for the paste as a whole.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(pasted.at(1)->properties().value(QStringLiteral("commandTargetId")).toString(),
                 QStringLiteral("serialConfigCard1"));
        // A reference to a widget that was not pasted stays.
        QCOMPARE(pasted.at(1)->properties().value(QStringLiteral("commandInputs")).toArray().at(0).toObject()
                     .value(QStringLiteral("inputId")).toString(), QStringLiteral("keep"));
        // Both widgets shift by the same one grid step of 10, so their arrangement is kept.
        QCOMPARE(pasted.at(0)->pos(), QPointF(10, 10));
        QCOMPARE(pasted.at(1)->pos(), QPointF(410, 10));
    }

    // A paste of many widgets selects them as one change: every listener of the selection
    // would otherwise run once per widget, each time over the whole selection.
    void aPasteAnnouncesItsSelectionOnce()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"old","type":"Label","geometry":{"x":0,"y":500}}])")));
        scene.selectIds({QStringLiteral("old")});
        QJsonArray widgets;
        // The widgets carry no ids, so forty fresh ones are made during the paste, and they stand
        // in a row with x from 0 to 390.
        for (int i = 0; i < 40; ++i)
            widgets.append(QJsonObject{{"type", "Label"}, {"geometry", QJsonObject{{"x", 10 * i}, {"y", 0}}}});
        // Attached after old was selected, so that selection is not counted. The paste then has to
        // drop old and select forty widgets within a single signal.
        QSignalSpy selection(&scene, &QGraphicsScene::selectionChanged);
        const QList<CanvasItem *> pasted = scene.pasteWidgets(widgets, nullptr, 1);
        QCOMPARE(pasted.size(), 40);
        QCOMPARE(selection.count(), 1);
        QCOMPARE(scene.selectedCanvasItems().size(), 40);
        QVERIFY(!scene.itemById(QStringLiteral("old"))->isSelected());
        // The same selection again is no change.
        scene.selectItems(pasted);
        QCOMPARE(selection.count(), 1);
        // The unknown id is passed over. Replacing forty selected widgets by one is again a single
        // signal.
        scene.selectIds({QStringLiteral("old"), QStringLiteral("nothing")});
        QCOMPARE(selection.count(), 2);
        QCOMPARE(ids(scene.selectedCanvasItems()), QStringList{"old"});
    }

    // Ids change just where they clash: card1 and go are unknown to the target, so they are kept
    // and the reference between them needs no rewriting.
    void pasteIntoAnotherCanvasKeepsIds()
    {
        DesignScene source;
        QVERIFY(source.loadProject(array(R"([{"id":"card1","type":"SerialConfigCard"},
            {"id":"go","type":"PushButton","geometry":{"x":400,"y":0},"properties":{"commandTargetId":"card1"}}])")));
        source.selectIds({QStringLiteral("card1"), QStringLiteral("go")});
        DesignScene target;
        QVERIFY(target.loadProject(array(R"([{"id":"pushButton1","type":"PushButton","geometry":{"x":0,"y":500}}])")));
        const QList<CanvasItem *> pasted = target.pasteWidgets(source.copySelection(), nullptr, 1);
        QCOMPARE(ids(pasted), (QStringList{"card1", "go"}));
        QCOMPARE(pasted.at(1)->properties().value(QStringLiteral("commandTargetId")).toString(), QStringLiteral("card1"));
        // Pasted without ids: fresh ones that avoid the canvas and each other.
        const QList<CanvasItem *> bare =
            target.pasteWidgets(array(R"([{"type":"PushButton"},{"type":"PushButton","geometry":{"x":200}}])"), nullptr, 1);
        QCOMPARE(ids(bare), (QStringList{"pushButton2", "pushButton3"}));
    }

    // The group moves by one common offset of the grid times the count, then is pushed back inside
    // a canvas of 1200 by 800. In the first row 1180 + 10 = 1190 would stick out, so the button
    // goes to 1200 - 100 = 1100, and likewise to 800 - 40 = 760.
    void pastePlacement_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QPointF>>("places");
        QTest::newRow("last place inside the canvas")
            << QByteArray(R"([{"type":"PushButton","geometry":{"x":1180,"y":780,"w":100,"h":40}}])") << 1
            << QList<QPointF>{{1100, 760}};
        // The group spans x -50 to 1300, which is 1350 and more than the canvas holds. No shift
        // could fit it, so x takes the plain step of 10 without a limit, while y is handled on its
        // own.
        QTest::newRow("a group wider than the canvas keeps its x")
            << QByteArray(R"([{"type":"Label","geometry":{"x":-50,"y":0,"w":100,"h":30}},
                              {"type":"Label","geometry":{"x":1200,"y":100,"w":100,"h":30}}])")
            << 1 << QList<QPointF>{{-40, 10}, {1210, 110}};
        QTest::newRow("third repeat") << QByteArray(R"([{"type":"Label","geometry":{"x":100,"y":50,"w":100,"h":30}}])")
                                      << 3 << QList<QPointF>{{130, 80}};
        // The step leads from -80 to -70, still above the canvas, so y is set to 0. x is not
        // affected and takes its usual step.
        QTest::newRow("above the canvas comes down")
            << QByteArray(R"([{"type":"Label","geometry":{"x":100,"y":-80,"w":100,"h":30}}])") << 1
            << QList<QPointF>{{110, 0}};
        // Without w and h the limit has to use the size the type gets by default, here 120 by 36.
        QTest::newRow("missing geometry: the type's size")
            << QByteArray(R"([{"type":"PushButton","geometry":{"x":1200,"y":800}}])") << 1
            << QList<QPointF>{{1200 - 120, 800 - 36}};
    }
    void pastePlacement()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(int, count);
        QFETCH(QList<QPointF>, places);
        DesignScene scene;
        const QList<CanvasItem *> pasted = scene.pasteWidgets(array(widgets), nullptr, count);
        QCOMPARE(pasted.size(), places.size());
        for (int i = 0; i < places.size(); ++i)
            QCOMPARE(pasted.at(i)->pos(), places.at(i));
    }

    // The same copied data is pasted three times, and the growing count alone makes the places
    // differ by one step of 10 each. The id a is free for the first paste; the later two clash
    // with it and get fresh ids built from the type.
    void repeatedPastesStepDown()
    {
        DesignScene scene;
        const QJsonArray one = array(R"([{"id":"a","type":"Label","geometry":{"x":100,"y":100,"w":100,"h":30}}])");
        QList<QPointF> places;
        for (int count = 1; count <= 3; ++count)
            places << scene.pasteWidgets(one, nullptr, count).constFirst()->pos();
        QCOMPARE(places, (QList<QPointF>{{110, 110}, {120, 120}, {130, 130}}));
        QCOMPARE(ids(scene.topLevelItems()), (QStringList{"a", "label1", "label2"}));
    }

    void pasteIntoATabContainer()
    {
        DesignScene scene;
        // A grid other than the usual 10 shows that the distance inside the container follows the
        // grid: 20 times the count of 2 gives 40.
        scene.setGridSize(20);
        QVERIFY(scene.loadProject(array(R"([{"id":"tabs","type":"TabWidget","geometry":{"x":300,"y":300,"w":350,"h":250},
            "properties":{"currentTab":2}}])")));
        CanvasItem *tabs = scene.itemById(QStringLiteral("tabs"));
        // The group's top-left corner (500, 500) is moved to (40, 40) in the container, wherever
        // the widgets stood in the scene. The second label keeps its distance of (30, 60) and
        // lands on (70, 100).
        const QList<CanvasItem *> pasted = scene.pasteWidgets(
            array(R"([{"type":"Label","tabIndex":1,"geometry":{"x":500,"y":500,"w":100,"h":30}},
                      {"type":"Label","geometry":{"x":530,"y":560,"w":100,"h":30}}])"),
            tabs, 2);
        QCOMPARE(pasted.size(), 2);
        for (const CanvasItem *item : pasted) {
            QCOMPARE(item->container(), tabs);
            // Both labels go to the page on show, page 2. The tabIndex of 1 that came with the
            // first one is overruled, as the label would otherwise be pasted onto a hidden page.
            QCOMPARE(item->tabIndex(), 2);
            QVERIFY(item->isVisible());
        }
        QCOMPARE(pasted.at(0)->pos(), QPointF(40, 40));
        QCOMPARE(pasted.at(1)->pos(), QPointF(70, 100));
    }

    // When no element has a known type, the paste returns an empty list and sends no modified
    // signal, just as for an empty array.
    void pasteOfUnknownTypesDoesNothing()
    {
        DesignScene scene;
        QSignalSpy modified(&scene, &DesignScene::modified);
        QVERIFY(scene.pasteWidgets(array(R"([{"id":"x","type":"Gizmo"},{"type":"Widget9"}])"), nullptr, 1).isEmpty());
        QVERIFY(scene.pasteWidgets(QJsonArray(), nullptr, 1).isEmpty());
        QCOMPARE(modified.count(), 0);
        QVERIFY(scene.topLevelItems().isEmpty());
        // An unknown element between known ones keeps its id reserved.
        const QList<CanvasItem *> pasted = scene.pasteWidgets(
            array(R"([{"id":"label1","type":"Gizmo"},{"type":"Label"}])"), nullptr, 1);
        QCOMPARE(ids(pasted), QStringList{"label2"});
    }
};

// Supplies main() and the application object; the moc include has to follow the class it was
// generated from.
QTEST_MAIN(TestDesignSceneIds)
#include "tst_designsceneids.moc"
