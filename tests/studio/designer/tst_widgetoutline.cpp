// The widget outline: rows and their texts, buttons per selection and tab page, moves and
// pull-outs that keep the selection, selecting a widget on a hidden page, the search, the
// row menu, and rows that outlive a reload.
#include "studio/designer/widgetoutline.h"

#include "core/catalog/widgetmeta.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "tests/studio/designer/designertestkit.h"

#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vtl;
using designertest::array;

namespace {

// Three top-level rows come from this tree: a button, a layout with three labels, and a tab widget
// with two pages. m1 and m2 give no tabIndex and land on the first page, "Main"; x1 names index 1,
// "Aux", and is alone there. The button tests depend on exactly this split.
const QByteArray kTree = R"([
    {"id":"top","type":"PushButton","geometry":{"x":600,"y":13},"properties":{"text":"Start"}},
    {"id":"col","type":"VBoxLayout","geometry":{"x":0,"y":0,"w":200,"h":200},
     "children":[{"id":"a","type":"Label","properties":{"text":"甲"}},{"id":"b","type":"Label"},{"id":"c","type":"Label"}]},
    {"id":"tabs","type":"TabWidget","geometry":{"x":300,"y":300},"properties":{"tabNames":"Main\nAux"},
     "children":[{"id":"m1","type":"Label"},{"id":"m2","type":"Label"},{"id":"x1","type":"Label","tabIndex":1}]}
])";

// The scene is declared before the outline, so C++ destroys the outline first and it goes while
// its scene is still alive. The opposite order is tested on its own in
// aDestroyedSceneLeavesTheOutlineUsable.
struct OutlineFixture
{
    DesignScene scene;
    WidgetOutline outline;
    SableQt::TreeWidget *tree = nullptr;

    // The project is loaded before setScene(), and no test calls rebuild() just to get its first
    // rows: setScene() itself has to build them. The tree pointer belongs to the outline.
    explicit OutlineFixture(const QByteArray &widgets = kTree)
    {
        scene.loadProject(array(widgets));
        outline.setScene(&scene);
        tree = outline.findChild<SableQt::TreeWidget *>(QStringLiteral("outlineTree"));
        // What the designer page connects.
        QObject::connect(&scene, &QGraphicsScene::selectionChanged, &outline, &WidgetOutline::syncSelection);
    }

    // Finds a row by the start of its tooltip, which reads "id (type label)". Matching the " (" as
    // well keeps "a" from finding a longer id that begins with a. Hidden rows are found too, since
    // the iterator visits every row. The result is null when there is no such row, and a rebuild
    // may replace the row it points to.
    QTreeWidgetItem *row(const QString &id) const
    {
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it) {
            if ((*it)->toolTip(0).startsWith(id + QStringLiteral(" (")))
                return *it;
        }
        return nullptr;
    }
    // Takes the id as the tooltip's part before the first space, so ids in these tests must not
    // contain spaces. Qt does not promise an order for selectedItems(), hence the sort; an
    // expected list has to be sorted as well.
    QStringList selectedRows() const
    {
        QStringList ids;
        for (const QTreeWidgetItem *item : tree->selectedItems())
            ids << item->toolTip(0).section(QLatin1Char(' '), 0, 0);
        ids.sort();
        return ids;
    }
    // One digit per button in the order up, down, pull out: "011" means up is disabled while the
    // other two are enabled.
    QString buttons() const
    {
        QString state;
        for (const char *name : {"outlineMoveUp", "outlineMoveDown", "outlinePullOut"})
            state += outline.findChild<QAbstractButton *>(QLatin1String(name))->isEnabled() ? '1' : '0';
        return state;
    }
    // QAbstractButton::click() does nothing on a disabled button, so a test may click a move that
    // is not possible and check that nothing changed.
    void click(const char *name) { outline.findChild<QAbstractButton *>(QLatin1String(name))->click(); }
};

// Every row as "depth text | tip | item", open rows marked, in tree order.
QStringList rowsOf(const QTreeWidget *tree)
{
    QStringList out;
    // Held in a std::function because the lambda calls itself for the children.
    const std::function<void(QTreeWidgetItem *, int)> add = [&](QTreeWidgetItem *row, int depth) {
        out << QStringLiteral("%1%2 | %3 | %4%5")
                   .arg(QString(depth, QLatin1Char(' ')), row->text(0), row->toolTip(0))
                   .arg(row->data(0, WidgetOutline::ItemRole).value<quintptr>())
                   .arg(row->childCount() > 0 && row->isExpanded() ? QStringLiteral(" open") : QString());
        for (int i = 0; i < row->childCount(); ++i)
            add(row->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        add(tree->topLevelItem(i), 0);
    return out;
}

// Expected texts take the type's label from the catalog, so rewording a label there does not break
// these tests. The type must exist in the catalog, as the result is used without a check.
QString label(const char *type)
{
    return findWidgetMeta(QLatin1String(type))->displayName;
}

} // namespace

// Each private slot is one test and builds its own scene and outline, so the tests share no state
// and can run alone or in any order. A slot named with _data fills the table for the slot of the
// same name, which Qt Test then runs once per row.
class TestWidgetOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    void withoutASceneEverythingIsOff()
    {
        WidgetOutline outline;
        QCOMPARE(outline.objectName(), QStringLiteral("widgetOutline"));
        QCOMPARE(outline.findChild<SableQt::SearchLineEdit *>(QStringLiteral("outlineSearch"))->placeholderText(),
                 QStringLiteral("搜索控件 ID / 名称"));
        auto *tree = outline.findChild<SableQt::TreeWidget *>(QStringLiteral("outlineTree"));
        QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
        // With this policy Qt reports a context menu event as a signal instead of opening a menu
        // itself; rowMenu() relies on such events reaching the outline.
        QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(tree->topLevelItemCount(), 0);
        for (const char *name : {"outlineMoveUp", "outlineMoveDown", "outlinePullOut"}) {
            auto *button = outline.findChild<SableQt::TransparentToolButton *>(QLatin1String(name));
            // Checked before the first use, so a missing or differently typed button fails the
            // test instead of crashing it.
            QVERIFY(button);
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->size(), QSize(28, 28));
            QVERIFY(!button->toolTip().isEmpty());
        }
        // Both calls must cope with having no scene. There is nothing to compare afterwards;
        // returning at all is the result.
        outline.rebuild();
        outline.syncSelection();
    }

    void rowsFollowTheTree()
    {
        OutlineFixture f;
        QCOMPARE(f.tree->topLevelItemCount(), 3);
        QTreeWidgetItem *col = f.row(QStringLiteral("col"));
        QCOMPARE(f.tree->indexOfTopLevelItem(col), 1);
        QCOMPARE(col->childCount(), 3);
        // Compares pointers: the row found by its id has to be the very child under "col", not a
        // second row with the same tooltip.
        QCOMPARE(col->child(0), f.row(QStringLiteral("a")));
        // Nothing has expanded this row, so containers have to start out open.
        QVERIFY(col->isExpanded());
        QCOMPARE(f.row(QStringLiteral("top"))->toolTip(0), QStringLiteral("top (%1)").arg(label("PushButton")));
        QVERIFY(!f.row(QStringLiteral("top"))->icon(0).isNull());
        // The role stores the item's address as an integer, which can be compared with live items
        // without following it.
        QCOMPARE(f.row(QStringLiteral("a"))->data(0, WidgetOutline::ItemRole).value<quintptr>(),
                 quintptr(f.scene.itemById(QStringLiteral("a"))));
    }

    void rowTexts_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("text");
        const QString dot = QStringLiteral(" · ");
        QTest::newRow("page name, id and text")
            << QByteArray(R"([{"id":"t","type":"TabWidget","properties":{"tabNames":"Main\nAux"},
                 "children":[{"id":"btnStart","type":"PushButton","properties":{"text":"Start"}}]}])")
            << "btnStart" << "[Main] btnStart · Start";
        // The title is a single blank. It counts as no title, so the label of the type takes its
        // place.
        QTest::newRow("no title or text: the type's label")
            << QByteArray(R"([{"id":"gauge1","type":"GaugeMeter","properties":{"title":" "}}])") << "gauge1"
            << QStringLiteral("gauge1 · ") + label("GaugeMeter");
        QTest::newRow("title first, trimmed")
            << QByteArray(R"([{"id":"g","type":"GroupBox","properties":{"title":"  进料泵  "}}])") << "g" << "g · 进料泵";
        QTest::newRow("14 characters stay")
            << QByteArray(R"([{"id":"l","type":"Label","properties":{"text":"abcdefghijklmn"}}])") << "l"
            << "l · abcdefghijklmn";
        // Shortened texts end up 14 characters long as well: 13 letters, a to m, plus the
        // ellipsis. A text of exactly 14, as in the row before, needs no cut.
        QTest::newRow("15 characters: 13 and an ellipsis")
            << QByteArray(R"([{"id":"l","type":"Label","properties":{"text":"abcdefghijklmno"}}])") << "l"
            << QStringLiteral("l · abcdefghijklm\u2026");
        // Without this rule the row would read "pump · pump"; the type's label says more.
        QTest::newRow("a title equal to the id is not repeated")
            << QByteArray(R"([{"id":"pump","type":"Label","properties":{"text":"pump"}}])") << "pump"
            << QStringLiteral("pump · ") + label("Label");
        QTest::newRow("third page")
            << QByteArray(R"([{"id":"t","type":"TabWidget","properties":{"tabNames":"A\nB\nC"},
                 "children":[{"id":"x","type":"Label","tabIndex":2,"properties":{"text":"X"}}]}])")
            << "x" << "[C] x · X";
    }
    void rowTexts()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, id);
        DesignScene scene;
        QVERIFY(scene.loadProject(array(widgets)));
        // QTEST compares the value with the column "text" of the current row. rowText() is static
        // and needs only the item, so no outline is built here.
        QTEST(WidgetOutline::rowText(scene.itemById(id)), "text");
    }

    // Of a text longer than its item keeps the beginning of, the row reads that beginning only.
    void aLongTextShowsItsBeginning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The rows below are built around this limit instead of a fixed number, so they keep
        // testing its edges when it changes.
        const qsizetype kept = CanvasItem::kTextHeadChars;
        // 3 << 20 is 3,145,728 characters. The row still shows 13 of them, "Motor " and seven y,
        // and the ellipsis.
        QTest::newRow("megabytes") << QStringLiteral("Motor ") + QString(3 << 20, QLatin1Char('y'))
                                   << QStringLiteral("l · Motor yyyyyyy\u2026");
        // The leading blanks are dropped before the text is cut, so the 13 characters are counted
        // from the M: five of "Motor" and eight y.
        QTest::newRow("after blanks") << QString(100, QLatin1Char(' ')) + QStringLiteral("Motor")
                                              + QString(kept, QLatin1Char('y'))
                                      << QStringLiteral("l · Motoryyyyyyyy\u2026");
        // One blank more than is kept: the letters lie outside the kept part, the rest is blank,
        // and the type's label stands in as for an empty text.
        QTest::newRow("blank as far as it is kept") << QString(kept + 1, QLatin1Char(' ')) + QStringLiteral("ab")
                                                    << QStringLiteral("l · ") + label("Label");
        // The blanks and "ab" together are exactly as long as what is kept. The two letters are
        // its last characters, and as nothing is missing there is no ellipsis.
        QTest::newRow("just what is kept") << QString(kept - 2, QLatin1Char(' ')) + QStringLiteral("ab")
                                           << QStringLiteral("l · ab");
    }
    void aLongTextShowsItsBeginning()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        DesignScene scene;
        QVERIFY(scene.loadProject(QJsonArray{QJsonObject{{"id", "l"}, {"type", "Label"}, {"properties", QJsonObject{{"text", text}}}}}));
        CanvasItem *item = scene.itemById(QStringLiteral("l"));
        QCOMPARE(WidgetOutline::rowText(item), shown);
        // A new text is read again.
        item->setProperty(QStringLiteral("text"), QString(QStringLiteral("Pump ") + text));
        // Only the beginning is compared, as the rest differs from row to row. "Pump " has five
        // characters and so fits before the cut in every case. A head remembered from the first
        // text would fail here.
        QVERIFY2(WidgetOutline::rowText(item).startsWith(QStringLiteral("l · Pump ")), qPrintable(WidgetOutline::rowText(item)));
    }

    void rowTextOfAPageBeyondTheNames()
    {
        // A page index the names no longer reach shows as its number (written directly,
        // as the tab bookkeeping would never leave it).
        DesignScene scene;
        QVERIFY(scene.loadProject(array(R"([{"id":"t","type":"TabWidget","properties":{"tabNames":"A\nB\nC"},
            "children":[{"id":"x","type":"Label","tabIndex":2,"properties":{"text":"X"}}]}])")));
        // Leaves one name while "x" still has page index 2. The row shows the index counted from
        // one, hence [3].
        scene.itemById(QStringLiteral("t"))->applyTabNames({QStringLiteral("A")}, 0, 0);
        QCOMPARE(WidgetOutline::rowText(scene.itemById(QStringLiteral("x"))), QStringLiteral("[3] x · X"));
    }

    void buttonsPerSelection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("buttons"); // up, down, pull out
        QTest::newRow("nothing") << QStringList() << "000";
        // The buttons act on a single item, so a selection of two turns all of them off, even
        // though "a" and "b" are siblings.
        QTest::newRow("two items") << QStringList{"a", "b"} << "000";
        // Top-level widgets have neighbours in the tree too, but they can be neither moved nor
        // pulled out from here.
        QTest::newRow("a top-level widget") << QStringList{"top"} << "000";
        QTest::newRow("first child") << QStringList{"a"} << "011";
        QTest::newRow("middle child") << QStringList{"b"} << "111";
        QTest::newRow("last child") << QStringList{"c"} << "101";
        // "x1" has siblings in the tab widget, but they are on the other page. Moves count only
        // the neighbours on the same page, so up and down stay off and only pulling out is left.
        QTest::newRow("alone on its page") << QStringList{"x1"} << "001";
        QTest::newRow("first of its page") << QStringList{"m1"} << "011";
    }
    void buttonsPerSelection()
    {
        QFETCH(QStringList, selected);
        OutlineFixture f;
        // Qt does not select a graphics item that is not visible. "x1" is on the second page, so
        // that page has to be shown before selectIds() can reach it.
        if (selected.contains(QStringLiteral("x1")))
            f.scene.itemById(QStringLiteral("tabs"))->setEditorPage(1);
        f.scene.selectIds(selected);
        // Read straight after selecting, without running the event loop: the fixture's connection
        // calls syncSelection() directly from the scene's signal.
        QTEST(f.buttons(), "buttons");
        QStringList sorted = selected;
        sorted.sort();
        QCOMPARE(f.selectedRows(), sorted);
    }

    void moveKeepsTheItemSelected()
    {
        OutlineFixture f;
        QSignalSpy modified(&f.scene, &DesignScene::modified);
        f.scene.selectIds({QStringLiteral("b")});
        f.click("outlineMoveUp");
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        // Rows are rebuilt after every move: look them up again each time.
        QCOMPARE(f.row(QStringLiteral("col"))->child(0), f.row(QStringLiteral("b")));
        QCOMPARE(f.selectedRows(), QStringList{QStringLiteral("b")});
        QCOMPARE(f.scene.selectedCanvasItems(), QList<CanvasItem *>{f.scene.itemById(QStringLiteral("b"))});
        // The order is now b, a, c. As the first child "b" can go down or out, but no further up.
        QCOMPARE(f.buttons(), QStringLiteral("011"));
        // Two steps take b, a, c to a, b, c and then to a, c, b. With the move up that makes three
        // modified signals, one per click.
        f.click("outlineMoveDown");
        f.click("outlineMoveDown");
        QCOMPARE(f.row(QStringLiteral("col"))->childCount(), 3);
        QCOMPARE(f.row(QStringLiteral("col"))->child(2), f.row(QStringLiteral("b")));
        QCOMPARE(modified.count(), 3);
        // At the end nothing moves and nothing is recorded.
        f.click("outlineMoveDown");
        QCOMPARE(modified.count(), 3);
    }

    void pullOutPutsTheRowAtTheTop()
    {
        OutlineFixture f;
        // Sets the grid that the expected position below is rounded to.
        f.scene.setGridSize(20);
        QSignalSpy modified(&f.scene, &DesignScene::modified);
        QSignalSpy touched(&f.scene, &DesignScene::itemPropertiesChanged);
        f.scene.selectIds({QStringLiteral("m2")});
        CanvasItem *m2 = f.scene.itemById(QStringLiteral("m2"));
        // Noted before the click, because pos() is relative to the container until the item leaves
        // it.
        const QPointF onScreen = m2->scenePos();
        f.click("outlinePullOut");
        QCOMPARE(m2->container(), nullptr);
        // Outside a container pos() is the place in the scene. The item stays where it was seen,
        // moved to the nearest grid point: an x of 313 would give 15.65, rounded to 16, and so
        // 320.
        QCOMPARE(m2->pos(), QPointF(std::round(onScreen.x() / 20) * 20, std::round(onScreen.y() / 20) * 20));
        // The scene had the rows top, col and tabs at 0 to 2; a pulled-out item is added after
        // them.
        QCOMPARE(f.tree->indexOfTopLevelItem(f.row(QStringLiteral("m2"))), 3);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(touched.count(), 1);
        QCOMPARE(f.selectedRows(), QStringList{QStringLiteral("m2")});
        // The item is still selected but is top-level now, so every button is off.
        QCOMPARE(f.buttons(), QStringLiteral("000"));
    }

    void selectingARowOnAHiddenPageRevealsIt()
    {
        OutlineFixture f(R"([{"id":"outer","type":"TabWidget","geometry":{"w":500,"h":400},"properties":{"tabNames":"A\nB"},
            "children":[{"id":"inner","type":"TabWidget","tabIndex":1,"geometry":{"x":10,"y":50,"w":400,"h":300},
                         "properties":{"tabNames":"X\nY\nZ"},
                         "children":[{"id":"deep","type":"Label","tabIndex":2}]}]}])");
        CanvasItem *outer = f.scene.itemById(QStringLiteral("outer"));
        CanvasItem *inner = f.scene.itemById(QStringLiteral("inner"));
        CanvasItem *deep = f.scene.itemById(QStringLiteral("deep"));
        // Two pages hide the label: "inner" is on the second page of "outer", and the label on the
        // third page of "inner". Both tab widgets start on their first page.
        QVERIFY(!deep->isVisible());
        QStringList order;
        connect(&f.scene, &DesignScene::editorPageChanged, this,
                [&order](CanvasItem *item) { order << item->id(); });
        f.tree->clearSelection();
        // Selects through the tree, the opposite direction to selectIds(): the outline has to turn
        // the pages first and only then select the item, since a hidden one cannot be selected.
        f.row(QStringLiteral("deep"))->setSelected(true);
        // Pages turn from the outside in, and each tab widget reports its change once.
        QCOMPARE(order, (QStringList{"outer", "inner"}));
        QCOMPARE(outer->editorPage(), 1);
        QCOMPARE(inner->editorPage(), 2);
        QVERIFY(deep->isVisible());
        QVERIFY(deep->isSelected());
        QCOMPARE(f.scene.selectedCanvasItems(), QList<CanvasItem *>{deep});
        // A null item must be accepted; the call passes by returning.
        revealCanvasItem(nullptr);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // Case does not matter: "aux" finds the page name in "[Aux] x1". "tabs" is listed because
        // a match keeps its ancestors visible.
        QTest::newRow("page name") << "aux" << QStringList{"tabs", "x1"};
        // The blanks around the id are ignored, as is the case.
        QTest::newRow("an id") << " M2 " << QStringList{"tabs", "m2"};
        QTest::newRow("a shown text") << "甲" << QStringList{"col", "a"};
        // The row's text is "top · Start", without the type's label, so the search has to look at
        // more than the shown text.
        QTest::newRow("a type label") << label("PushButton") << QStringList{"top"};
        QTest::newRow("nothing") << "zzz" << QStringList();
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        OutlineFixture f;
        // Everything is folded first; otherwise the rows would be open anyway and the check
        // further down would prove nothing.
        for (QTreeWidgetItemIterator it(f.tree); *it; ++it)
            (*it)->setExpanded(false);
        f.outline.findChild<SableQt::SearchLineEdit *>(QStringLiteral("outlineSearch"))->setText(text);
        QStringList visible;
        for (QTreeWidgetItemIterator it(f.tree); *it; ++it) {
            // isHidden() is the row's own flag and says nothing about its parents. The search
            // therefore has to hide each row that does not match, also below a hidden parent; for
            // "zzz" that is all nine rows.
            if (!(*it)->isHidden())
                visible << (*it)->toolTip(0).section(QLatin1Char(' '), 0, 0);
        }
        visible.sort();
        shown.sort();
        QCOMPARE(visible, shown);
        // Ancestors of a match open up.
        for (const QString &id : shown) {
            QTreeWidgetItem *row = f.row(id);
            // A single shown row is the match itself and has no ancestor, so it need not open.
            // With more than one, a row that has children is the ancestor of a match.
            if (row->childCount() > 0 && shown.size() > 1)
                QVERIFY2(row->isExpanded(), qPrintable(id));
        }
        // Clearing shows everything again and leaves the expansion alone.
        f.row(QStringLiteral("col"))->setExpanded(false);
        f.outline.findChild<SableQt::SearchLineEdit *>(QStringLiteral("outlineSearch"))->clear();
        int hidden = 0;
        for (QTreeWidgetItemIterator it(f.tree); *it; ++it)
            hidden += (*it)->isHidden() ? 1 : 0;
        QCOMPARE(hidden, 0);
        QVERIFY(!f.row(QStringLiteral("col"))->isExpanded());
    }

    void rebuildKeepsTheSearch()
    {
        OutlineFixture f;
        f.outline.findChild<SableQt::SearchLineEdit *>(QStringLiteral("outlineSearch"))->setText(QStringLiteral("m1"));
        f.outline.rebuild();
        // The search text stays in its field, and the rows have to obey it after the rebuild
        // without it being typed again.
        QVERIFY(f.row(QStringLiteral("col"))->isHidden());
        QVERIFY(!f.row(QStringLiteral("m1"))->isHidden());
    }

    void aRebuildOfTheSameTreeOnlyFollowsTheTexts()
    {
        OutlineFixture f;
        QTreeWidgetItem *before = f.row(QStringLiteral("a"));
        f.tree->collapseItem(f.row(QStringLiteral("col")));
        f.scene.itemById(QStringLiteral("a"))->setProperty(QStringLiteral("text"), QStringLiteral("乙丙"));
        // A position does not appear in a row, so this change must not cost the tree its rows.
        f.scene.itemById(QStringLiteral("top"))->setPos(40, 40);
        f.outline.rebuild();
        // The same pointer as before: the row was kept and only given its new text, which is also
        // why its parent can stay folded.
        QCOMPARE(f.row(QStringLiteral("a")), before);
        QCOMPARE(before->text(0), QStringLiteral("a · 乙丙"));
        // What the user folded stays folded.
        QVERIFY(!f.row(QStringLiteral("col"))->isExpanded());

        // Another shape: new rows, all of them open.
        delete f.scene.itemById(QStringLiteral("b"));
        f.outline.rebuild();
        QVERIFY(!f.row(QStringLiteral("b")));
        QVERIFY(f.row(QStringLiteral("col"))->isExpanded());
        QCOMPARE(f.row(QStringLiteral("col"))->childCount(), 2);
        QCOMPARE(f.row(QStringLiteral("a"))->text(0), QStringLiteral("a · 乙丙"));
    }

    // A rebuild after any change of the tree reuses rows where it can; what it shows must be
    // what a new outline shows, and every row must still lead to its item.
    void rebuiltRowsMatchANewOutline()
    {
        OutlineFixture f;
        // A fixed seed repeats the same sequence of changes, so a failing step can be found again.
        QRandomGenerator random(85);
        const QStringList types{"Label", "PushButton", "GroupBox", "TabWidget"};
        for (int step = 0; step < 120; ++step) {
            const QList<CanvasItem *> items = f.scene.allItems();
            // Null once the scene is empty. Deleting null does nothing in C++, so case 1 needs no
            // check, while cases 2 and 3 do.
            CanvasItem *item = items.isEmpty() ? nullptr : items.at(int(random.bounded(int(items.size()))));
            switch (random.bounded(5)) {
            case 0:
                f.scene.addWidget(types.at(int(random.bounded(int(types.size())))),
                                  QPointF(random.bounded(700), random.bounded(500)));
                break;
            case 1:
                delete item;
                break;
            case 2:
                if (item && item->container())
                    item->container()->takeChild(item);
                break;
            case 3:
                if (item)
                    item->setProperty(QStringLiteral("text"), QStringLiteral("t%1").arg(step));
                break;
            default:
                // Writes the scene out and reads it back: the same ids and texts, but new items. A
                // row kept from before has to take the new item's address, or rowsOf() differs.
                f.scene.loadProject(f.scene.widgetsJson());
                break;
            }
            f.outline.rebuild();
            WidgetOutline fresh;
            // An outline built from nothing is the reference for each step. All its rows are open,
            // and nothing in this test folds a row, so the open marks have to match as well.
            fresh.setScene(&f.scene);
            QCOMPARE(rowsOf(f.tree), rowsOf(fresh.findChild<QTreeWidget *>(QStringLiteral("outlineTree"))));
            for (CanvasItem *live : f.scene.allItems()) {
                if (!live->isVisible())
                    continue; // on a hidden page: not selectable
                // Selects each visible item in turn and expects exactly its row, which checks the
                // way from item to row after rows have been reused.
                f.scene.selectItems({live});
                QCOMPARE(f.selectedRows(), QStringList{live->id()});
            }
        }
    }

    // Hidden (behind the palette's tab), the outline waits with its rows until it shows; then
    // they are those of the canvas as it is, and its selection.
    void aHiddenOutlineCatchesUpWhenShown_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("widgets added") << QStringLiteral("add");
        QTest::newRow("a container deleted") << QStringLiteral("delete");
        QTest::newRow("a reload") << QStringLiteral("reload");
        QTest::newRow("a text") << QStringLiteral("text");
    }
    void aHiddenOutlineCatchesUpWhenShown()
    {
        QFETCH(QString, change);
        OutlineFixture f;
        // Shown once and then hidden, so that the changes below meet an outline that already has
        // rows and is out of sight.
        f.outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.outline));
        f.outline.hide();
        if (change == QLatin1String("add")) {
            f.scene.addWidget(QStringLiteral("Label"), QPointF(700, 500));
            f.scene.addWidget(QStringLiteral("PushButton"), QPointF(700, 600));
        } else if (change == QLatin1String("delete")) {
            delete f.scene.itemById(QStringLiteral("group"));
        } else if (change == QLatin1String("reload")) {
            f.scene.loadProject(f.scene.widgetsJson());
        } else {
            f.scene.itemById(QStringLiteral("a"))->setProperty(QStringLiteral("text"), QStringLiteral("乙"));
        }
        // Only asks for the rebuild. The selection made next comes while the rows may still be
        // old, and it has to arrive on the new ones.
        f.outline.rebuildWhenShown();
        // A top-level item is on no tab page, so it is visible and can be selected.
        CanvasItem *selected = f.scene.topLevelItems().constLast();
        f.scene.selectItems({selected});
        // Qt delivers the show event within show(), so the rows are compared at once, without
        // waiting.
        f.outline.show();
        WidgetOutline fresh;
        fresh.setScene(&f.scene);
        QCOMPARE(rowsOf(f.tree), rowsOf(fresh.findChild<QTreeWidget *>(QStringLiteral("outlineTree"))));
        QCOMPARE(f.selectedRows(), QStringList{selected->id()});
    }

    void rowMenu()
    {
        OutlineFixture f;
        // The size gives the rows real places on screen for visualItemRect() and leaves empty
        // space below the nine rows.
        f.outline.resize(300, 600);
        f.outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.outline));
        QSignalSpy asked(&f.outline, &WidgetOutline::itemContextMenuRequested);
        f.scene.selectIds({QStringLiteral("a"), QStringLiteral("top")});
        // Sent to the viewport, where a view receives its mouse input. The position is given in
        // the viewport's coordinates and again in global ones; the outline passes on the global
        // one, where a menu would open.
        const auto rightClick = [&](const QPoint &at) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.tree->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(f.tree->viewport(), &event);
        };
        // A selected row keeps the selection.
        const QPoint onA = f.tree->visualItemRect(f.row(QStringLiteral("a"))).center();
        rightClick(onA);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).value<CanvasItem *>(), f.scene.itemById(QStringLiteral("a")));
        QCOMPARE(asked.at(0).at(1).toPoint(), f.tree->viewport()->mapToGlobal(onA));
        QCOMPARE(f.scene.selectedCanvasItems().size(), 2);
        // An unselected row is selected alone first.
        rightClick(f.tree->visualItemRect(f.row(QStringLiteral("b"))).center());
        QCOMPARE(asked.count(), 2);
        QCOMPARE(f.scene.selectedCanvasItems(), QList<CanvasItem *>{f.scene.itemById(QStringLiteral("b"))});
        // Empty space asks for nothing.
        rightClick(QPoint(10, f.tree->viewport()->height() - 5));
        QCOMPARE(asked.count(), 2);
    }

    // The page reloads the scene and rebuilds later: until then the old rows name items
    // that are gone. They are looked up, never followed (ASan watches).
    void staleRowsAfterAReload()
    {
        OutlineFixture f;
        f.outline.resize(300, 600);
        f.outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.outline));
        QTreeWidgetItem *stale = f.row(QStringLiteral("b"));
        // Taken before the reload, while the row and its item still belong together.
        const QPoint onStale = f.tree->visualItemRect(stale).center();
        QVERIFY(f.scene.loadProject(array(R"([{"id":"new","type":"Label"}])")));
        QSignalSpy asked(&f.outline, &WidgetOutline::itemContextMenuRequested);

        // The tree itself accepts the selection; the outline then looks for the item, finds none
        // in the scene, and must leave the scene's selection empty.
        stale->setSelected(true);
        QVERIFY(f.scene.selectedCanvasItems().isEmpty());
        QContextMenuEvent event(QContextMenuEvent::Mouse, onStale, f.tree->viewport()->mapToGlobal(onStale));
        QCoreApplication::sendEvent(f.tree->viewport(), &event);
        QCOMPARE(asked.count(), 0);
        // There is no result to compare: neither click may touch the deleted item.
        f.click("outlineMoveUp");
        f.click("outlinePullOut");
        f.scene.selectIds({QStringLiteral("new")});
        // The new item has no row yet, so nothing can be marked; the old row's selection has to go
        // as well.
        QVERIFY(f.selectedRows().isEmpty());

        f.outline.rebuild();
        QCOMPARE(f.tree->topLevelItemCount(), 1);
        // The item was selected before its row existed. The rebuild brings the selection over
        // without another signal from the scene.
        QCOMPARE(f.selectedRows(), QStringList{QStringLiteral("new")});
    }

    void aDestroyedSceneLeavesTheOutlineUsable()
    {
        // Held by a pointer so that the scene can be destroyed while the outline lives on.
        auto scene = std::make_unique<DesignScene>();
        scene->loadProject(array(R"([{"id":"a","type":"Label"}])"));
        WidgetOutline outline;
        outline.setScene(scene.get());
        scene.reset();
        // The outline has to have noticed that its scene is gone: both calls then act as they do
        // without a scene, and the old row disappears.
        outline.rebuild();
        outline.syncSelection();
        QCOMPARE(outline.findChild<SableQt::TreeWidget *>(QStringLiteral("outlineTree"))->topLevelItemCount(), 0);
    }
};

// Provides main() with the application object that widgets need. The class with Q_OBJECT is
// defined in this source file, so the output of moc is included after it.
QTEST_MAIN(TestWidgetOutline)
#include "tst_widgetoutline.moc"
