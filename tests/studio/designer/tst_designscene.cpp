// The design scene: its sheet and grid, palette drops into containers and pages, moves
// into and out of containers, keyboard nudges, deletion, loading all or nothing, the
// project settings reaching the items, and the slave table previews.
#include "studio/designer/designscene.h"

#include "kit/common/thememanager.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgets/modbusslavetable.h"
#include "studio/designer/canvasitem.h"
#include "tests/studio/designer/designertestkit.h"

#include "kit/components/view/itemviews.h"

#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vtl;
using designertest::array;
using designertest::ids;
using designertest::SceneView;

namespace {

// The event goes straight to the scene, so no view or keyboard focus is needed. QKeyEvent starts
// out accepted, and QGraphicsScene's own handler ignores a key when no item has focus, so the last
// check fails if the scene lets the key fall through to it. A failing QVERIFY here leaves only
// this helper: the test is marked failed but its caller carries on.
void pressKey(DesignScene &scene, int code, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(&scene, &event);
    QVERIFY(event.isAccepted());
}

// A preview without registers shows its message as the one cell of a one-row table. Any other
// shape gives an empty string, which then fails the caller's comparison with the expected message
// instead of crashing on a missing cell.
QString tableNote(ModbusSlaveTableWidget *table)
{
    if (table->table()->rowCount() != 1 || !table->table()->item(0, 0))
        return QString();
    return table->table()->item(0, 0)->text();
}

} // namespace

// Every test builds its own scene, so the tests do not depend on their order. What they do share
// is the process-wide theme, which is why the theme is put back after each of them.
class TestDesignScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }
    // Qt Test calls this after every test and every data row, also when a check made the test
    // return early. Without it a dark row would leave the theme dark for later tests, and gridDots
    // compares with the literal light colours.
    void cleanup() { SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light); }

    void newSceneDefaults()
    {
        DesignScene scene;
        QCOMPARE(scene.canvasSize(), QSize(1200, 800));
        // The scene reaches 40 beyond the sheet on every side: it starts at -40, and 1200 + 2 * 40
        // = 1280 by 800 + 2 * 40 = 880. The 300 by 200 sheet below gives 380 by 280 in the same
        // way.
        QCOMPARE(scene.sceneRect(), QRectF(-40, -40, 1280, 880));
        QCOMPARE(scene.gridSize(), 10);
        QVERIFY(scene.isGridVisible());
        QCOMPARE(scene.defaultParseMode(), QStringLiteral("line"));
        QVERIFY(scene.topLevelItems().isEmpty());
        scene.setCanvasSize(QSize(300, 200));
        QCOMPARE(scene.sceneRect(), QRectF(-40, -40, 380, 280));
    }

    void gridDots_data()
    {
        // Snapping and drawing follow different rules. The snap grid is at least 1, so 0 and -7
        // both become 1. The drawn pitch is wider where dots would crowd: nothing at 3, double at
        // 4 and 7 (8 and 14), and the grid itself from 8 on.
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("expectedGrid");
        QTest::addColumn<int>("pitch"); // 0: no dots
        QTest::newRow("0 is 1, no dots") << 0 << 1 << 0;
        QTest::newRow("negative is 1") << -7 << 1 << 0;
        QTest::newRow("3 snaps, no dots") << 3 << 3 << 0;
        QTest::newRow("4: twice the grid") << 4 << 4 << 8;
        QTest::newRow("7: twice the grid") << 7 << 7 << 14;
        QTest::newRow("8: the grid") << 8 << 8 << 8;
        QTest::newRow("20") << 20 << 20 << 20;
    }
    void gridDots()
    {
        QFETCH(int, grid);
        QFETCH(int, pitch);
        DesignScene scene;
        scene.setCanvasSize(QSize(400, 300));
        scene.setGridSize(grid);
        QTEST(scene.gridSize(), "expectedGrid");
        SceneView view(&scene);
        const QImage image = view.view.grab().toImage();
        // This is the sheet's colour in the light theme, the one cleanup() restores between tests.
        // Any sampled pixel that differs from it is counted as a dot.
        const QColor sheet(251, 251, 251);
        const auto at = [&](double x, double y) { return image.pixelColor(view.at(QPointF(x, y))); };
        int dots = 0;
        // Both loops start at 1 because the sheet's outline runs along 0 and would be taken for
        // dots. The area covers x 1 to 119 and y 1 to 59, well inside the 400 by 300 sheet.
        for (int x = 1; x < 120; ++x) {
            for (int y = 1; y < 60; ++y) {
                const QColor c = at(x, y);
                if (c == sheet)
                    continue;
                ++dots;
                // The test for pitch > 0 has to come first: it short-circuits the modulo, which
                // would divide by zero in the rows without dots. In those rows any pixel that is
                // not sheet colour fails right here.
                QVERIFY2(pitch > 0 && x % pitch == 0 && y % pitch == 0,
                         qPrintable(QStringLiteral("dot at %1,%2").arg(x).arg(y)));
                QCOMPARE(c, QColor(221, 221, 221));
            }
        }
        // The loop shows that no dot is out of place, and the count shows that none is missing.
        // For pitch 8 that is 119 / 8 = 14 columns times 59 / 8 = 7 rows, 98 dots; for pitch 20 it
        // is 5 * 2 = 10.
        if (pitch > 0)
            QCOMPARE(dots, (119 / pitch) * (59 / pitch));
        else
            QCOMPARE(dots, 0);
        // Hidden grid: no dots at any size.
        scene.setGridVisible(false);
        // A new grab is needed, since the image above was taken while the grid was still visible.
        // Rows with pitch 0 are left out: their point would be (0, 0), which is on the outline and
        // not on a dot.
        if (pitch > 0)
            QCOMPARE(view.view.grab().toImage().pixelColor(view.at(QPointF(pitch, pitch))), sheet);
    }

    void sheetAndDeskColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("desk");
        QTest::addColumn<QColor>("sheet");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("light") << false << QColor(233, 236, 240) << QColor(251, 251, 251) << QColor(221, 221, 221);
        QTest::newRow("dark") << true << QColor(32, 32, 32) << QColor(43, 43, 43) << QColor(66, 66, 66);
    }
    // The expected colours are read by QTEST straight from the columns of the same name, so only
    // the flag that chooses the theme is fetched. The theme is set before the scene and its view
    // exist.
    void sheetAndDeskColours()
    {
        QFETCH(bool, dark);
        SableQt::ThemeManager::instance()->setTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);
        DesignScene scene;
        scene.setCanvasSize(QSize(400, 300));
        SceneView view(&scene);
        const QImage image = view.view.grab().toImage();
        // The point (-20, -20) lies in the 40 wide margin around the sheet, and (405, 100) just
        // past its right edge at 400. Both belong to the scene but not to the sheet.
        QTEST(image.pixelColor(view.at(QPointF(-20, -20))), "desk");
        QTEST(image.pixelColor(view.at(QPointF(405, 100))), "desk");
        // With the default grid of 10, (5, 5) falls between the dots and shows the bare sheet,
        // while (20, 30) is a multiple of 10 both ways and hits a dot.
        QTEST(image.pixelColor(view.at(QPointF(5, 5))), "sheet");
        QTEST(image.pixelColor(view.at(QPointF(20, 30))), "dot");
        // The sheet's outline: white or black at alpha 40 over the sheet.
        const QColor edge = image.pixelColor(view.at(QPointF(0, 155)));
        // Only the direction of the change is checked, so the outline may cover the pixel partly.
        // Fully covered, the blend would give about 43 + 212 * 40 / 255 = 76 in the dark theme and
        // 251 * 215 / 255 = 212 in the light one. At y 155 no grid row interferes.
        QVERIFY2(dark ? edge.red() > 43 : edge.red() < 251, qPrintable(edge.name()));
    }

    void paletteDropSnapsAndSelects()
    {
        DesignScene scene;
        SceneView view(&scene);
        QSignalSpy modified(&scene, &DesignScene::modified);
        QVERIFY(view.dropType("PushButton", QPointF(13, 26)));
        QCOMPARE(scene.topLevelItems().size(), 1);
        CanvasItem *item = scene.topLevelItems().constFirst();
        // Each coordinate goes to the nearest multiple of the default grid of 10: 13 goes down to
        // 10, 26 goes up to 30.
        QCOMPARE(item->pos(), QPointF(10, 30));
        // The id is the type name with a small first letter and a number that makes it unique in
        // the scene. Other tests here rely on this when they look up label1 and label2 after two
        // drops.
        QCOMPARE(item->id(), QStringLiteral("pushButton1"));
        QCOMPARE(scene.selectedCanvasItems(), QList<CanvasItem *>{item});
        // One drop is one announced change, although it creates, places and selects an item. Its
        // key is empty, unlike the keys that nudges carry.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        // New items take the palette's starting properties.
        QVERIFY(!item->properties().isEmpty() || item->property(QStringLiteral("text")).isString());
    }

    void unknownTypeDropIsAcceptedAndCreatesNothing()
    {
        DesignScene scene;
        SceneView view(&scene);
        QSignalSpy modified(&scene, &DesignScene::modified);
        // The return value says that the drop was accepted, not that a widget was made. Only the
        // item list and the silent signal show that nothing happened.
        QVERIFY(view.dropType("NoSuchWidget", QPointF(50, 50)));
        QVERIFY(scene.topLevelItems().isEmpty());
        QCOMPARE(modified.count(), 0);
        // Called directly, addWidget() answers an unknown type with a null pointer, so a caller
        // has to check the result before using it.
        QCOMPARE(scene.addWidget(QStringLiteral("NoSuchWidget"), QPointF(0, 0)), nullptr);
    }

    void dropLandsOnTheEditedPage()
    {
        DesignScene scene;
        // The group belongs to page 1 of the tabs. Its area on the scene is x 120 to 420 and y 150
        // to 330, so the drop point (173, 206) lies inside it whichever page is showing; only the
        // page decides whether it counts.
        QVERIFY(scene.loadProject(array(R"([{"id":"tabs","type":"TabWidget","geometry":{"x":100,"y":100,"w":350,"h":250},
            "properties":{"tabNames":"A\nB"},
            "children":[{"id":"hidden","type":"GroupBox","tabIndex":1,"geometry":{"x":20,"y":50,"w":300,"h":180}}]}])")));
        CanvasItem *tabs = scene.itemById(QStringLiteral("tabs"));
        SceneView view(&scene);
        // Page 0 shows: the hidden group under the point is no container to drop into.
        QVERIFY(view.dropType("Label", QPointF(173, 206)));
        CanvasItem *label = scene.itemById(QStringLiteral("label1"));
        QVERIFY(label);
        QCOMPARE(label->container(), tabs);
        QCOMPARE(label->tabIndex(), 0);
        // The point is snapped as usual, 173 to 170 and 206 to 210. The scene position is compared
        // because the label's own pos() is relative to the tabs at (100, 100).
        QCOMPARE(label->scenePos(), QPointF(170, 210));
        // With page 1 shown the group is the innermost container.
        tabs->setEditorPage(1);
        // The same point again, so the page is all that differs from the first drop. label1 is on
        // page 0 and is not a container, so it does not get in the way.
        QVERIFY(view.dropType("Label", QPointF(173, 206)));
        CanvasItem *second = scene.itemById(QStringLiteral("label2"));
        QCOMPARE(second->container(), scene.itemById(QStringLiteral("hidden")));
    }

    void dragHighlightsTheContainerUnderIt()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"box","type":"CardContainer","geometry":{"x":100,"y":100,"w":200,"h":200}}])")));
        CanvasItem *box = scene.itemById(QStringLiteral("box"));
        SceneView view(&scene);
        // With false as the last argument the drag only moves over the view and is not released.
        // The scene then has a drop target but no new item.
        QVERIFY(view.dropType("Label", QPointF(150, 150), false));
        QCOMPARE(scene.dropTarget(), box);
        QVERIFY(box->dropHighlight());
        // The point (500, 500) is outside the box, which ends at 300 both ways. The target must go
        // back to null and the box must lose its highlight, or it would stay lit after the drag
        // has moved on.
        view.dropType("Label", QPointF(500, 500), false);
        QCOMPARE(scene.dropTarget(), nullptr);
        QVERIFY(!box->dropHighlight());
        view.dropType("Label", QPointF(150, 150), false);
        QDragLeaveEvent leave;
        // QAbstractScrollArea receives drag events through its viewport, so the leave event is
        // sent there and not to the view. The drag before it lights the box again, so that there
        // is something to clear.
        QCoreApplication::sendEvent(view.view.viewport(), &leave);
        QVERIFY(!box->dropHighlight());
        QCOMPARE(scene.dropTarget(), nullptr);
        // A drop clears it too, and puts the widget in.
        QVERIFY(view.dropType("Label", QPointF(150, 150)));
        QVERIFY(!box->dropHighlight());
        QCOMPARE(box->canvasChildren().size(), 1);
    }

    void movingOutOfAContainer()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"col","type":"VBoxLayout","geometry":{"x":100,"y":100,"w":200,"h":200},
            "children":[{"id":"a","type":"Label"},{"id":"b","type":"Label"}]},
            {"id":"card","type":"CardContainer","geometry":{"x":400,"y":100,"w":200,"h":200},
            "children":[{"id":"c","type":"Label","geometry":{"x":20,"y":20,"w":100,"h":30}}]}])")));
        CanvasItem *card = scene.itemById(QStringLiteral("card"));
        CanvasItem *c = scene.itemById(QStringLiteral("c"));
        SceneView view(&scene);
        QSignalSpy modified(&scene, &DesignScene::modified);
        QSignalSpy touched(&scene, &DesignScene::itemPropertiesChanged);

        // A move whose centre stays inside keeps the container.
        view.drag(QPointF(470, 135), QPointF(493, 145));
        QCOMPARE(c->container(), card);
        // The label starts at (20, 20) in the card and is dragged by (23, 10), which gives (43,
        // 30) and snaps to (40, 30). The position stays relative to the card. Its centre is now at
        // (490, 145) on the scene, well inside the card.
        QCOMPARE(c->pos(), QPointF(40, 30));
        QCOMPARE(modified.count(), 1);

        // Its centre leaves: top-level at the same place on screen, snapped.
        view.drag(QPointF(490, 145), QPointF(687, 544));
        QCOMPARE(c->container(), nullptr);
        // The label stood at (440, 130) on the scene. Dragged by (197, 399) it comes to (637,
        // 529), which snaps to (640, 530). Without a container pos() is the scene position, so the
        // numbers jump although the label does not.
        QCOMPARE(c->pos(), QPointF(640, 530));
        QVERIFY(card->canvasChildren().isEmpty());
        QCOMPARE(modified.count(), 2);
        // One signal per finished move and moved item, also when the move changes the container:
        // two drags so far, two signals.
        QCOMPARE(touched.count(), 2);
        QCOMPARE(touched.last().at(0).value<CanvasItem *>(), c);

        // Into the column: laid out there, and the column makes room.
        view.drag(QPointF(690, 545), QPointF(200, 280));
        QCOMPARE(c->container(), scene.itemById(QStringLiteral("col")));
        // The drop point no longer matters, as the column places its children itself. The first
        // starts at 22, and each of the two labels before this one takes 30 plus a gap of 8, so it
        // comes third at 22 + 76 = 98.
        QCOMPARE(c->pos(), QPointF(8, 22 + 2 * (30 + 8)));
        QCOMPARE(modified.count(), 3);
    }

    void aSelectedContainerCarriesItsSelectedChild()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"card","type":"CardContainer","geometry":{"x":100,"y":100,"w":200,"h":200},
            "children":[{"id":"c","type":"Label","geometry":{"x":20,"y":20,"w":100,"h":30}}]}])")));
        CanvasItem *card = scene.itemById(QStringLiteral("card"));
        CanvasItem *c = scene.itemById(QStringLiteral("c"));
        card->setSelected(true);
        c->setSelected(true);
        // The child is left out because it already travels with its selected container. If both
        // were moved, the child would shift twice on the scene.
        QCOMPARE(scene.selectedMovableItems(), QList<CanvasItem *>{card});
        SceneView view(&scene);
        // The grab point lies in the card but beside the label, which covers x 120 to 220 and y
        // 120 to 150. The drag of (40, 20) therefore starts on the card. The label's relative
        // position has to stay at (20, 20).
        view.drag(QPointF(250, 250), QPointF(290, 270));
        QCOMPARE(card->pos(), QPointF(140, 120));
        QCOMPARE(c->pos(), QPointF(20, 20));
        QCOMPARE(c->container(), card);
    }

    void keyboardNudges_data()
    {
        // Key and modifiers travel as plain int, which needs no metatype registration, and the
        // test turns the modifiers back into Qt flags. The step is 1, or 10 with Shift; adding
        // Ctrl to Shift changes nothing.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("Right") << int(Qt::Key_Right) << int(Qt::NoModifier) << QPointF(1, 0);
        QTest::newRow("Shift+Right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << QPointF(10, 0);
        QTest::newRow("Shift+Ctrl+Left") << int(Qt::Key_Left) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                         << QPointF(-10, 0);
        QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << QPointF(0, -1);
        QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QPointF(0, 10);
    }
    void keyboardNudges()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPointF, offset);
        DesignScene scene;
        // The starting places are chosen for their edges. At x 3.5 a nudge right gives 4.5, so
        // nudges do not snap to the grid. At y 0 or x 0 the Up and Left rows go to -1 and -10, so
        // positions are not held at the sheet's edge.
        QVERIFY(scene.loadProject(array(R"([{"id":"b","type":"Label","geometry":{"x":3.5,"y":0}},
            {"id":"a","type":"Label","geometry":{"x":0,"y":100}},
            {"id":"row","type":"HBoxLayout","geometry":{"x":300,"y":0,"w":300,"h":80},"children":[{"id":"in","type":"Label"}]}])")));
        QSignalSpy modified(&scene, &DesignScene::modified);
        QSignalSpy touched(&scene, &DesignScene::itemPropertiesChanged);
        scene.selectIds({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("in")});
        // The place the row gave its child is remembered, since the layout decides it and not the
        // JSON, which has no geometry for this item.
        const QPointF inside = scene.itemById(QStringLiteral("in"))->pos();
        pressKey(scene, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(scene.itemById(QStringLiteral("b"))->pos(), QPointF(3.5, 0) + offset);
        QCOMPARE(scene.itemById(QStringLiteral("a"))->pos(), QPointF(0, 100) + offset);
        // Children of a laid-out container are not movable, so arrows leave them.
        QCOMPARE(scene.itemById(QStringLiteral("in"))->pos(), inside);
        QCOMPARE(modified.count(), 1);
        // The key names the items that really moved, sorted by id and joined by line breaks: b was
        // selected first, yet a comes first. The child of the row is selected but did not move, so
        // it is missing from the key.
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("nudge:a\nb"));
        // One signal for each of the two moved items, against a single modified() for the whole
        // key press.
        QCOMPARE(touched.count(), 2);
    }

    void nudgeKeysMergePerSelection()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"a","type":"Label"},{"id":"b","type":"Label","geometry":{"y":50}}])")));
        QSignalSpy modified(&scene, &DesignScene::modified);
        scene.selectIds({QStringLiteral("a"), QStringLiteral("b")});
        pressKey(scene, Qt::Key_Right);
        pressKey(scene, Qt::Key_Down, Qt::ShiftModifier);
        scene.selectIds({QStringLiteral("a")});
        pressKey(scene, Qt::Key_Right);
        QCOMPARE(modified.count(), 3);
        // Direction and step are not part of the key, so Right and Shift+Down on the same two
        // items give equal keys. The third press moves only a, which gives a different key and
        // keeps it apart from the first two.
        QCOMPARE(modified.at(0).at(0), modified.at(1).at(0));
        QVERIFY(modified.at(1).at(0) != modified.at(2).at(0));
        // Nothing selected: accepted, nothing said.
        scene.clearSelection();
        pressKey(scene, Qt::Key_Left);
        QCOMPARE(modified.count(), 3);
    }

    void deleteOfAContainerWithItsSelectedChild_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }
    void deleteOfAContainerWithItsSelectedChild()
    {
        QFETCH(int, key);
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"col","type":"VBoxLayout","geometry":{"w":200,"h":200},
            "children":[{"id":"a","type":"Label"},{"id":"b","type":"Label"}]},
            {"id":"g","type":"GroupBox","geometry":{"x":300,"w":200,"h":200},"children":[{"id":"x","type":"Label"},{"id":"y","type":"Label"}]},
            {"id":"keep","type":"Label","geometry":{"x":600}}])")));
        QSignalSpy modified(&scene, &DesignScene::modified);
        // The selection mixes three cases: b goes away with its selected container col, and x
        // leaves a container that stays. Deleting a graphics item deletes its children too, so b
        // must not be deleted a second time on its own.
        scene.selectIds({QStringLiteral("b"), QStringLiteral("col"), QStringLiteral("x")});
        pressKey(scene, key);
        // Three selected items, one of them inside another, still make one announced change.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(ids(scene.allItems()), (QStringList{"g", "y", "keep"}));
        // The group lays out its remaining child again.
        QCOMPARE(scene.itemById(QStringLiteral("y"))->pos().y(), scene.itemById(QStringLiteral("g"))->widget()->contentTopMargin());
        scene.clearSelection();
        // With nothing selected the key is still accepted, which pressKey() checks, but no change
        // is announced.
        pressKey(scene, key);
        QCOMPARE(modified.count(), 1);
    }

    // Many items at once are taken out with the scene's index off: it is back on after, and
    // what is left is still found where it stands.
    void removingManyItemsKeepsTheRestFound_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("restore") << QStringLiteral("restore");
        QTest::newRow("load") << QStringLiteral("load");
    }
    void removingManyItemsKeepsTheRestFound()
    {
        QFETCH(QString, how);
        // The kept label stands far from the others, which start at x 0 to 145 and y 0 to 80. A
        // lookup at its centre can therefore find nothing but itself.
        const QJsonObject kept{{"id", "kept"}, {"type", "Label"}, {"geometry", QJsonObject{{"x", 900}, {"y", 600}}}};
        QJsonArray widgets{kept};
        for (int i = 0; i < 150; ++i) {
            widgets.append(QJsonObject{{"id", QStringLiteral("l%1").arg(i)}, {"type", "Label"},
                                       {"geometry", QJsonObject{{"x", 5 * (i % 30)}, {"y", 20 * (i / 30)}}}});
        }
        DesignScene scene;
        QVERIFY(scene.loadProject(widgets));
        if (how == QLatin1String("delete")) {
            QList<CanvasItem *> many = scene.topLevelItems();
            many.removeAll(scene.itemById(QStringLiteral("kept")));
            scene.selectItems(many);
            scene.deleteSelection();
        } else if (how == QLatin1String("restore")) {
            // Restoring and loading replace the whole content, so the other 150 labels have to go
            // just as they do when deleted. The null argument shows that the error text is
            // optional.
            QVERIFY(scene.restoreWidgets(QJsonArray{kept}, nullptr));
        } else {
            QVERIFY(scene.loadProject(QJsonArray{kept}));
        }
        QCOMPARE(ids(scene.allItems()), QStringList{"kept"});
        // BspTreeIndex is the default of QGraphicsScene. If it were left at NoIndex, lookups would
        // still give the right items but would have to go through all of them, so the lookups
        // below could not reveal it.
        QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
        // Labels stood at this point before. An empty answer shows that the rebuilt index holds
        // none of the removed items.
        QVERIFY(scene.items(QPointF(5, 5)).isEmpty());
        CanvasItem *item = scene.itemById(QStringLiteral("kept"));
        QVERIFY(scene.items(item->sceneBoundingRect().center()).contains(item));
    }

    // The top-level items, bottom to top, after each kind of change that adds, takes away,
    // nests or restacks one: always what the stacking order says, never the list of before.
    void topLevelItemsFollowEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("added") << QStringLiteral("add") << QStringList{"a", "group", "b", "new"};
        QTest::newRow("deleted") << QStringLiteral("delete") << QStringList{"group", "b"};
        QTest::newRow("taken out of its container") << QStringLiteral("take out") << QStringList{"a", "group", "b", "g1"};
        QTest::newRow("put into a container") << QStringLiteral("put in") << QStringList{"group", "b"};
        QTest::newRow("restacked") << QStringLiteral("restack") << QStringList{"b", "a", "group"};
        QTest::newRow("raised") << QStringLiteral("raise") << QStringList{"group", "b", "a"};
        // The raised item has z value 1 and the new one the default, so the newest item is not the
        // topmost. Just appending new items to a remembered list would give the wrong order here.
        QTest::newRow("added below a raised one") << QStringLiteral("raise and add")
                                                  << QStringList{"group", "b", "new", "a"};
        QTest::newRow("off the scene") << QStringLiteral("remove") << QStringList{"a", "b"};
    }
    void topLevelItemsFollowEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([
            {"id":"a","type":"Label","geometry":{"x":10,"y":10}},
            {"id":"group","type":"GroupBox","geometry":{"x":10,"y":80,"w":260,"h":220},
             "children":[{"id":"g1","type":"Label"}]},
            {"id":"b","type":"Label","geometry":{"x":400,"y":10}}])")));
        // The list is read once before the change on purpose: if the scene keeps a copy, it is
        // filled now, and a change that fails to renew it shows up in the last comparison.
        QCOMPARE(ids(scene.topLevelItems()), (QStringList{"a", "group", "b"}));
        CanvasItem *a = scene.itemById(QStringLiteral("a"));
        CanvasItem *group = scene.itemById(QStringLiteral("group"));
        CanvasItem *b = scene.itemById(QStringLiteral("b"));
        if (change == QLatin1String("add")) {
            QVERIFY(scene.addWidget(QStringLiteral("Label"), QPointF(600, 600)));
            // With equal z values the newest item is on top and so the last one. The raise and add
            // case below cannot find it this way, because there a is last, and uses the pointer
            // that addWidget() returned.
            scene.topLevelItems().constLast()->setId(QStringLiteral("new"));
        } else if (change == QLatin1String("delete")) {
            // The item is deleted directly, past the scene's own deletion. The QGraphicsItem
            // destructor takes it off the scene, and the list has to notice that as well.
            delete a;
        } else if (change == QLatin1String("take out")) {
            group->takeChild(scene.itemById(QStringLiteral("g1")));
        } else if (change == QLatin1String("put in")) {
            group->addChild(a);
        } else if (change == QLatin1String("restack")) {
            // The first list is the order wanted, bottom to top, and the second the order the
            // items are in now.
            CanvasItem::stackInOrder({b, a, group}, {a, group, b});
        } else if (change == QLatin1String("raise")) {
            a->setZValue(1);
        } else if (change == QLatin1String("raise and add")) {
            a->setZValue(1);
            // Read again between the two steps, so that the add has to renew a list which already
            // reflects the raised z value.
            QCOMPARE(ids(scene.topLevelItems()), (QStringList{"group", "b", "a"}));
            CanvasItem *added = scene.addWidget(QStringLiteral("Label"), QPointF(600, 600));
            QVERIFY(added);
            added->setId(QStringLiteral("new"));
        } else {
            // removeItem() hands ownership back to the caller, so the group must be deleted here.
            // Its child g1 goes with it and does not turn up as a top-level item.
            scene.removeItem(group);
            delete group;
        }
        QCOMPARE(ids(scene.topLevelItems()), expected);
    }

    void loadIsAllOrNothing()
    {
        DesignScene scene;
        QSignalSpy modified(&scene, &DesignScene::modified);
        const QJsonArray first = array(R"([{"id":"z","type":"Label","geometry":{"x":10,"y":20,"w":100,"h":30}},
            {"id":"a","type":"GroupBox","geometry":{"x":200,"y":0,"w":200,"h":200},"children":[{"id":"m","type":"Label"}]}])");
        QVERIFY(scene.loadProject(first));
        QCOMPARE(ids(scene.topLevelItems()), (QStringList{"z", "a"}));
        // Order follows the document and not the ids: z stays before a, and m comes after the
        // container that holds it.
        QCOMPARE(ids(scene.allItems()), (QStringList{"z", "a", "m"}));
        QCOMPARE(scene.widgetsJson().size(), 2);
        QCOMPARE(scene.widgetsJson().at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("z"));
        QCOMPARE(CanvasItem::fromJson(first.at(1).toObject(), QString())->toJson(), scene.widgetsJson().at(1).toObject());

        QString error;
        // The first entry is fine and only the second has an unknown type. Still n does not get in
        // and the earlier content stays, so a failed load cannot leave a half replaced canvas. The
        // message names the type at fault.
        QVERIFY(!scene.loadProject(array(R"([{"id":"n","type":"Label"},{"id":"q","type":"Gizmo"}])"), &error));
        QCOMPARE(error, QStringLiteral("无法创建控件: Gizmo"));
        QCOMPARE(ids(scene.allItems()), (QStringList{"z", "a", "m"}));
        QVERIFY(!scene.loadProject(array(R"([{"id":"q","type":"Gizmo"}])")));

        // An empty array is a valid project and clears the canvas, unlike the failed loads above,
        // which keep it.
        QVERIFY(scene.loadProject(QJsonArray()));
        QVERIFY(scene.allItems().isEmpty());
        // No load announces a change, whether it worked, failed or emptied the scene. Loading does
        // not count as an edit.
        QCOMPARE(modified.count(), 0);
    }

    void loadedItemsTakeTheSceneSettings()
    {
        DesignScene scene;
        scene.setGridSize(25);
        QVERIFY(scene.loadProject(array(R"([{"id":"g","type":"GroupBox","children":[{"id":"m","type":"Label"}]}])")));
        // The grid was set before the items existed, so loading has to hand it to them, nested
        // ones included. The change to 1 afterwards checks the other direction: a new setting
        // reaches the items already there.
        QCOMPARE(scene.itemById(QStringLiteral("g"))->gridSize(), 25);
        QCOMPARE(scene.itemById(QStringLiteral("m"))->gridSize(), 25);
        scene.setGridSize(1);
        QCOMPARE(scene.itemById(QStringLiteral("m"))->gridSize(), 1);
        scene.setBaseDirectory(QStringLiteral("/tmp/somewhere"));
        QCOMPARE(scene.itemById(QStringLiteral("m"))->widget()->baseDirectory(), QStringLiteral("/tmp/somewhere"));
        // A tab page switch on any item is passed on with the item.
        QVERIFY(scene.loadProject(array(R"([{"id":"t","type":"TabWidget"}])")));
        QSignalSpy pages(&scene, &DesignScene::editorPageChanged);
        scene.itemById(QStringLiteral("t"))->setEditorPage(2);
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.at(0).at(0).value<CanvasItem *>(), scene.itemById(QStringLiteral("t")));
    }

    void enumTablesOnlyWhenChangedBitProfilesAlways()
    {
        DesignScene scene;
        const QJsonObject tables{{"mode", QJsonObject{{"1", "运行"}}}};
        QVERIFY(scene.loadProject(array(R"([{"id":"s","type":"StatusWordPanel","properties":{"bitProfile":"p"}},
            {"id":"n","type":"NumericDisplay","properties":{"enumTable":"mode"}}])")));
        CanvasItem *item = scene.itemById(QStringLiteral("s"));
        HmiWidget *display = scene.itemById(QStringLiteral("n"))->widget();
        scene.setEnumTables(tables);
        QCOMPARE(display->valueMaps(), tables);
        // The widget is given other maps behind the scene's back, as a marker. If it survives the
        // next call, the scene did not touch the widget.
        const QJsonObject elsewhere{{"other", QJsonObject()}};
        display->setValueMaps(elsewhere);
        // These are the tables the scene already has, so the call passes nothing on and the marker
        // stays. The empty object after it is a real change and does overwrite the marker.
        scene.setEnumTables(tables);
        QCOMPARE(display->valueMaps(), elsewhere);
        scene.setEnumTables(QJsonObject());
        QCOMPARE(display->valueMaps(), QJsonObject());

        const QJsonObject eight{{"p", QJsonObject{{"width", 8}}}};
        scene.setBitProfiles(eight);
        item->setProperty(QStringLiteral("value"), 300);
        // The profiles are the same as before but are applied again, unlike the enum tables. That
        // matters because the value may have changed in between: 300 does not fit 8 bits and is
        // brought down to 255.
        scene.setBitProfiles(eight);
        QCOMPARE(item->property(QStringLiteral("value")).toInt(), 255);
    }

    void bitProfileBoundsTheValue_data()
    {
        QTest::addColumn<QJsonObject>("profiles");
        QTest::addColumn<int>("value");
        // The highest value is 2 to the power of the width, minus 1. So 300 becomes 255 with 8
        // bits and stays as it is with 16, where the limit is 65535.
        QTest::newRow("8 bits") << QJsonObject{{"p", QJsonObject{{"width", 8}}}} << 255;
        QTest::newRow("16 bits") << QJsonObject{{"p", QJsonObject{{"width", 16}}}} << 300;
        QTest::newRow("missing profile counts as 8") << QJsonObject() << 255;
    }
    void bitProfileBoundsTheValue()
    {
        QFETCH(QJsonObject, profiles);
        DesignScene scene;
        // The profiles are set before loading, so the bound has to be applied to items as they
        // come in, not only when the profiles change.
        scene.setBitProfiles(profiles);
        QVERIFY(scene.loadProject(array(R"([{"id":"s","type":"StatusWordPanel","properties":{"bitProfile":"p","value":300}},
            {"id":"n","type":"NumericDisplay","properties":{"value":300}}])")));
        QTEST(scene.itemById(QStringLiteral("s"))->property(QStringLiteral("value")).toInt(), "value");
        // Types without a bit profile are left alone.
        QCOMPARE(scene.itemById(QStringLiteral("n"))->property(QStringLiteral("value")).toInt(), 300);
    }

    void slaveTablePreviews_data()
    {
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QString>("defaultMode");
        QTest::addColumn<QString>("sourceCardId");
        QTest::addColumn<QString>("sourceEndpoint");
        QTest::addColumn<QString>("expected"); // card id, "several" or "none"
        // A card counts as a slave when its role is 从站 (slave) and its parser is a Modbus one.
        // Both cards here qualify, so a table that names no source has no single card to show.
        const QByteArray twoSlaves = R"([
            {"id":"s1","type":"SerialConfigCard","properties":{"modbusRole":"从站","defaultParser":"modbus"}},
            {"id":"s2","type":"SerialConfigCard","properties":{"modbusRole":"从站","defaultParser":"modbus"}}])";
        QTest::newRow("two slaves, no source: ambiguous") << twoSlaves << "line" << "" << "" << "several";
        QTest::newRow("two slaves, @all: ambiguous") << twoSlaves << "line" << "@all" << "" << "several";
        QTest::newRow("named card") << twoSlaves << "line" << "s2" << "" << "s2";
        // The card s2 is a slave and would do by itself, as the row above shows; the endpoint
        // beside it is what rules it out.
        QTest::newRow("named card with an endpoint: none") << twoSlaves << "line" << "s2" << "ep" << "none";
        // The parser 项目设置 (project settings) makes p1 follow the scene's default mode. The card m1
        // has a Modbus parser but the role 主站 (master), so it never competes with p1 and there is
        // no ambiguity.
        const QByteArray followsProject = R"([
            {"id":"p1","type":"TcpConfigCard","properties":{"modbusRole":"从站","defaultParser":"项目设置"}},
            {"id":"m1","type":"UdpConfigCard","properties":{"modbusRole":"主站","defaultParser":"modbus"}}])";
        QTest::newRow("project mode modbus_tcp makes it a slave") << followsProject << "modbus_tcp" << "" << ""
                                                                 << "p1";
        QTest::newRow("project mode line: no slave card") << followsProject << "line" << "" << "" << "none";
        const QByteArray mqtt = R"([{"id":"q","type":"MqttConfigCard","properties":{"modbusRole":"从站","defaultParser":"modbus"}}])";
        // Role, parser and project mode would all fit here, which leaves the card's type as the
        // only reason for the refusal.
        QTest::newRow("an MQTT card never is") << mqtt << "modbus" << "" << "" << "none";
    }
    void slaveTablePreviews()
    {
        QFETCH(QByteArray, cards);
        QFETCH(QString, defaultMode);
        QFETCH(QString, sourceCardId);
        QFETCH(QString, sourceEndpoint);
        QFETCH(QString, expected);
        DesignScene scene;
        // The mode is set before loading, so the previews made for the loaded items already have
        // to take it into account.
        scene.setDefaultParseMode(defaultMode);
        QJsonArray widgets = array(cards);
        widgets.append(QJsonObject{{"id", "table"}, {"type", "ModbusSlaveTable"},
                                   {"properties", QJsonObject{{"sourceCardId", sourceCardId},
                                                              {"sourceEndpoint", sourceEndpoint}}}});
        QVERIFY(scene.loadProject(widgets));
        auto *table = dynamic_cast<ModbusSlaveTableWidget *>(scene.itemById(QStringLiteral("table"))->widget());
        QVERIFY(table);
        // Both refused cases have no register image, so only the message tells them apart: the
        // first asks the user to choose one slave connection, the second says there is no slave
        // card.
        if (expected == QLatin1String("several")) {
            QVERIFY(!table->registerImage());
            QCOMPARE(tableNote(table), QStringLiteral("请选择一个从站连接"));
        } else if (expected == QLatin1String("none")) {
            QVERIFY(!table->registerImage());
            QCOMPARE(tableNote(table), QStringLiteral("没有从站链路卡片"));
        } else {
            QVERIFY(table->registerImage());
        }
    }

    void slaveTablePreviewFollowsEdits()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([
            {"id":"s1","type":"SerialConfigCard","properties":{"modbusRole":"从站","defaultParser":"modbus"}},
            {"id":"s2","type":"SerialConfigCard","properties":{"modbusRole":"从站","defaultParser":"modbus"}},
            {"id":"table","type":"ModbusSlaveTable"}])")));
        auto *table = dynamic_cast<ModbusSlaveTableWidget *>(scene.itemById(QStringLiteral("table"))->widget());
        QVERIFY(!table->registerImage());
        // With two slaves the table had no image. Naming s1 settles the choice, but the preview is
        // only looked at after the next announced change.
        scene.itemById(QStringLiteral("table"))->setProperty(QStringLiteral("sourceCardId"), QStringLiteral("s1"));
        // Any announced change refreshes the previews before anyone else hears of it.
        bool previewCurrentFirst = false;
        // Qt runs direct slots in the order they were connected. This one is connected after the
        // scene was built, like any outside listener, and records whether the table already had
        // its image when the signal reached it.
        connect(&scene, &DesignScene::modified, &scene, [&] { previewCurrentFirst = table->registerImage() != nullptr; });
        Q_EMIT scene.modified(QString());
        QVERIFY(previewCurrentFirst);
        // The card's own mode set to follow the project counts only with a Modbus default.
        scene.itemById(QStringLiteral("s1"))->setProperty(QStringLiteral("defaultParser"), QStringLiteral("项目设置"));
        // The property is set on the item alone and nothing is announced, so the refresh is asked
        // for by hand. The default mode is still line, so s1 is no slave any more and the image
        // goes away.
        scene.refreshSlaveTablePreviews();
        QVERIFY(!table->registerImage());
        scene.setDefaultParseMode(QStringLiteral("modbus"));
        // No refresh is called here: changing the default mode has to renew the previews by
        // itself.
        QVERIFY(table->registerImage());
    }

    void shrinkingTheCanvasMovesNothing()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"far","type":"Label","geometry":{"x":1100,"y":700}}])")));
        // The label is now far outside the sheet and even outside its margin, which ends at 440 by
        // 340. It still keeps its place, so making the canvas larger again brings it back where it
        // was.
        scene.setCanvasSize(QSize(400, 300));
        QCOMPARE(scene.itemById(QStringLiteral("far"))->pos(), QPointF(1100, 700));
    }

    void containerAtFindsTheInnermostVisibleContainer()
    {
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"outer","type":"CardContainer","geometry":{"x":0,"y":0,"w":300,"h":300},
            "children":[{"id":"inner","type":"GroupBox","geometry":{"x":50,"y":50,"w":100,"h":100}},
                        {"id":"plain","type":"Label","geometry":{"x":200,"y":200,"w":50,"h":30}}]}])")));
        CanvasItem *outer = scene.itemById(QStringLiteral("outer"));
        CanvasItem *inner = scene.itemById(QStringLiteral("inner"));
        // The point lies in both containers, since inner covers 50 to 150 each way inside outer.
        // The deeper one wins.
        QCOMPARE(scene.containerAt(QPointF(100, 100)), inner);
        QCOMPARE(scene.containerAt(QPointF(150, 150)), inner); // the edge counts
        QCOMPARE(scene.containerAt(QPointF(151, 151)), outer);
        QCOMPARE(scene.containerAt(QPointF(210, 210)), outer); // a plain widget is no container
        // The second argument is left out of the search together with everything inside it. A
        // container being moved needs this: it must not become its own container or that of one of
        // its parents.
        QCOMPARE(scene.containerAt(QPointF(100, 100), inner), outer);
        QCOMPARE(scene.containerAt(QPointF(100, 100), outer), nullptr); // nor its descendants
        QCOMPARE(scene.containerAt(QPointF(-3, -3)), nullptr);          // the frame margin is not inside
        QCOMPARE(scene.containerAt(QPointF(400, 400)), nullptr);
    }

    // A restore that matches the canvas to its entry lets the window turn between entries; a
    // scene gone in one of those turns leaves nothing of it touched, and the trees made for the
    // entries, on the canvas or not yet, are freed (the sanitizer build sees a leak or a use).
    void aSceneGoneWhileARestoreMatchesTakesItsTreesWithIt_data()
    {
        // The value counts the calls of the pacing callback after the commit; the scene is deleted
        // during that call. The two numbers place the deletion in different phases of the
        // matching.
        QTest::addColumn<int>("goneAt");
        // Among g's children, while m2's and m3's trees wait in the restore's own list.
        QTest::newRow("among the children") << 2;
        // Past g, whose new children wait for it to take them.
        QTest::newRow("past their container") << 6;
    }
    void aSceneGoneWhileARestoreMatchesTakesItsTreesWithIt()
    {
        QFETCH(int, goneAt);
        const QJsonArray before = array(R"([{"id":"g","type":"GroupBox","geometry":{"x":0,"y":0,"w":300,"h":300},
            "children":[{"id":"m1","type":"Label"},{"id":"m2","type":"Label"}]},
            {"id":"t","type":"Label","geometry":{"x":400,"y":0}}])");
        // m2 becomes a container of its own and a label joins g: both are made anew and wait
        // for g to take them; a new top-level label goes onto the canvas at once.
        const QJsonArray after = array(R"([{"id":"g","type":"GroupBox","geometry":{"x":0,"y":0,"w":300,"h":300},
            "children":[{"id":"m1","type":"Label"},{"id":"m2","type":"GroupBox","children":[{"id":"n","type":"Label"}]},
                        {"id":"m3","type":"Label"}]},
            {"id":"t","type":"Label","geometry":{"x":400,"y":0}},{"id":"u","type":"Label","geometry":{"x":500,"y":0}}])");
        // The scene is a plain heap object because the callback deletes it in the middle of its
        // own call. A scene on the stack or in a smart pointer would be destroyed twice. The
        // QPointer turns null at that moment and is the only way left to ask whether it still
        // exists.
        auto *scene = new DesignScene;
        QVERIFY(scene->loadProject(before));
        const QPointer<DesignScene> alive(scene);
        bool committed = false;
        int turnsAfterCommit = 0;
        const auto pace = [&](qsizetype, qsizetype) {
            // The order of the tests matters. Calls before the commit are not counted, and once
            // the scene is gone alive is null, so the counter stops at goneAt and the scene is not
            // deleted twice.
            if (committed && alive && ++turnsAfterCommit == goneAt)
                delete scene;
            return true;
        };
        QString error;
        // The restore has to report failure when its scene disappears under it. From here on the
        // raw pointer dangles, so only alive and the local counters may be read.
        QVERIFY(!scene->restoreWidgets(after, &error, pace, nullptr, [&] { committed = true; }));
        QVERIFY(!alive);
        // Guards the test itself: if the matching made fewer calls than goneAt, the deletion would
        // never have happened at the intended place.
        QCOMPARE(turnsAfterCommit, goneAt);
    }

    void destructionSaysNothing()
    {
        auto scene = std::make_unique<DesignScene>();
        QVERIFY(scene->loadProject(array(R"([{"id":"g","type":"GroupBox","children":[{"id":"m","type":"Label"}]}])")));
        // Both items are selected so that tearing them down has a selection to change, which could
        // make the scene emit signals. It is done before connecting, so that the selecting itself
        // is not heard.
        scene->selectIds({QStringLiteral("g"), QStringLiteral("m")});
        int heard = 0;
        connect(scene.get(), &QGraphicsScene::selectionChanged, this, [&heard] { ++heard; });
        connect(scene.get(), &DesignScene::modified, this, [&heard] { ++heard; });
        // The scene is destroyed here, while the counter and the receiving test object are still
        // alive, so that a signal sent from the destructor would be counted.
        scene.reset();
        QCOMPARE(heard, 0);
    }
};

// Supplies main() with the application object that widgets and grabbed views need. The moc file is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestDesignScene)
#include "tst_designscene.moc"
