// Containers on the canvas: children entering and leaving, their order, their places by
// layout kind, and the tab container's page operations with children, layout keys and
// the start page following their pages.
#include "studio/designer/canvasitem.h"

#include "runtime/hmi/hmiwidget.h"
#include "tests/studio/designer/designertestkit.h"

#include <QGraphicsScene>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vtl;

namespace {

// The caller owns the returned item until it is handed on: roots go into a unique_ptr or a scene,
// children into a container.
CanvasItem *newPageItem(const QString &type, const QString &id, const QJsonObject &properties = {})
{
    return new CanvasItem(type, properties, id, QString());
}

// Text that is not valid JSON parses to an empty object here, with no error raised, so a typo in a
// test's JSON shows up only through later comparisons.
CanvasItem *loadPageItem(const QByteArray &text)
{
    return CanvasItem::fromJson(QJsonDocument::fromJson(text).object(), QString());
}

// The per-page layout keys alone, so a test can compare them exactly without listing the item's
// other properties.
QJsonObject layoutKeys(const CanvasItem &item)
{
    QJsonObject keys;
    // Bound once, so that constBegin() and constEnd() below walk the same object.
    const QJsonObject &properties = item.properties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        if (it.key().startsWith(QLatin1String("_tabLayout_")))
            keys.insert(it.key(), it.value());
    }
    return keys;
}

// Pages are listed in child order, not sorted: with tabFixture's children, entry i is the page of
// ci. After moving page 0 of three to the end, the list reads 2, 0, 1.
QList<int> childPages(const CanvasItem &item)
{
    QList<int> pages;
    for (const CanvasItem *child : item.canvasChildren())
        pages.append(child->tabIndex());
    return pages;
}

// -1 when the properties hold no "currentTab".
int storedCurrentTab(const CanvasItem &item)
{
    // A missing key and a key of the wrong type are told apart: absent gives -1, while a value
    // that is no integer gives -99, which verifyPageInvariants rejects.
    const QJsonValue value = item.properties().value(QStringLiteral("currentTab"));
    return value.isUndefined() ? -1 : value.toInt(-99);
}

// A tab container with the pages, one child per page (c0, c1, ...), the layout keys and
// the start page, editing the given page.
CanvasItem *tabFixture(const QStringList &names, const QJsonObject &keys, int currentTab, int editorPage)
{
    // The caller's keys go in first and unchecked, so a fixture can start with a layout key for a
    // page it does not have.
    QJsonObject properties = keys;
    properties.insert(QStringLiteral("tabNames"), names.join(QLatin1Char('\n')));
    // A negative start page leaves the key out, the state that storedCurrentTab reports as -1.
    if (currentTab >= 0)
        properties.insert(QStringLiteral("currentTab"), currentTab);
    CanvasItem *tabs = newPageItem(QStringLiteral("TabWidget"), QStringLiteral("tabs"), properties);
    // Child order equals page order at the start, which is what lets the expected page lists be
    // read as c0, c1, c2.
    for (int page = 0; page < names.size(); ++page)
        tabs->addChild(newPageItem(QStringLiteral("Label"), QStringLiteral("c%1").arg(page)), page, QPointF(20, 60));
    // Called after the children are in, so a test that attaches its signal spy to the finished
    // fixture does not count this page change.
    tabs->setEditorPage(editorPage);
    return tabs;
}

// Checks what must hold after any operation: at least one page, every page reference in range,
// only the edited page's children visible, and the live widget on the edited page. The QVERIFY
// macros return from this helper alone, so a caller that goes on after it must ask
// QTest::currentTestFailed() itself.
void verifyPageInvariants(const CanvasItem &tabs)
{
    const int pages = int(tabs.tabPageNames().size());
    QVERIFY(pages >= 1);
    QVERIFY(tabs.editorPage() >= 0 && tabs.editorPage() < pages);
    const int current = storedCurrentTab(tabs);
    // An absent start page is allowed; a stored one must name an existing page.
    QVERIFY2(current == -1 || (current >= 0 && current < pages), qPrintable(QString::number(current)));
    // Hidden children are checked as well: each must still name the container as both its logical
    // container and its graphics parent.
    for (const CanvasItem *child : tabs.canvasChildren()) {
        QVERIFY(child->tabIndex() >= 0 && child->tabIndex() < pages);
        QCOMPARE(child->isVisible(), child->tabIndex() == tabs.editorPage());
        QCOMPARE(child->container(), &tabs);
        QCOMPARE(child->parentItem(), &tabs);
    }
    const QJsonObject keys = layoutKeys(tabs);
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        // The number after the prefix is the page the key belongs to: "_tabLayout_2" gives 2,
        // which needs at least three pages.
        const int page = it.key().mid(int(qstrlen("_tabLayout_"))).toInt();
        QVERIFY2(page < pages, qPrintable(it.key()));
    }
    QCOMPARE(tabs.widget()->currentPage(), tabs.editorPage());
}

} // namespace

// Most tests build a small container, act on it once or a few times and compare the whole
// resulting state. The page operations are table driven, and the last test runs them in random
// order against verifyPageInvariants.
class TestCanvasItemPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    // Each row gives the starting state, one operation and the complete state expected after it.
    // "a" is the page acted on, "b" the target of a move, and "name" serves add and rename; an
    // operation ignores the columns it does not use. Values are streamed in column order, so a new
    // column means a change to every row.
    void pageOperations_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<int>("currentTab");
        QTest::addColumn<int>("editorPage");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addColumn<QList<int>>("expectedPages");
        QTest::addColumn<QJsonObject>("expectedKeys");
        QTest::addColumn<int>("expectedCurrentTab");
        QTest::addColumn<int>("expectedEditorPage");

        const QStringList abc{"A", "B", "C"};
        const QJsonObject none;
        const QString v = QStringLiteral("垂直");
        const QString h = QStringLiteral("水平");

        // A tab container keeps at least one page, so the child and its page stay as they were.
        QTest::newRow("remove the only page: refused")
            << QStringList{"A"} << none << -1 << 0 << "remove" << 0 << 0 << "" << 0 << QStringList{"A"}
            << QList<int>{0} << none << -1 << 0;
        // The last page has no successor, so its child joins the page before it: c2 goes from 2 to
        // 1, and the edited page follows from 2 to 1.
        QTest::newRow("remove 2 of 3: its children to page 1")
            << abc << none << -1 << 2 << "remove" << 2 << 0 << "" << 1 << QStringList{"A", "B"}
            << QList<int>{0, 1, 1} << none << -1 << 1;
        // c0 keeps index 0, which now means page B, while c1 and c2 drop by one. The start page 0
        // stays 0, and the edited page goes from 1 to 0 because B moved there.
        QTest::newRow("remove 0 of 3: the rest move down")
            << abc << none << 0 << 1 << "remove" << 0 << 0 << "" << 1 << QStringList{"B", "C"}
            << QList<int>{0, 0, 1} << none << 0 << 0;
        // Everything above the removed index drops by one: c3, the layout key and the start page
        // all go from 3 to 2. c1 stays at index 1 and so shares page C with c2; the edited page
        // also stays at 1.
        QTest::newRow("remove 1 of 4: layout keys move down")
            << QStringList{"A", "B", "C", "D"} << QJsonObject{{"_tabLayout_3", v}} << 3 << 1 << "remove" << 1 << 0
            << "" << 1 << QStringList{"A", "C", "D"} << QList<int>{0, 1, 1, 2} << QJsonObject{{"_tabLayout_2", v}}
            << 2 << 1;
        QTest::newRow("remove beyond the last page: refused")
            << abc << none << -1 << 0 << "remove" << 3 << 0 << "" << 0 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
        QTest::newRow("remove a negative page: refused")
            << abc << none << -1 << 0 << "remove" << -1 << 0 << "" << 0 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
        // Index mapping is 0 to 2, 1 to 0, 2 to 1. The children, both layout keys, the start page
        // (1 to 0) and the edited page (0 to 2) all go through it. The two keys exchange places in
        // part, so renaming them one after the other in place could overwrite one.
        QTest::newRow("move A, B, C from 0 to 2")
            << abc << QJsonObject{{"_tabLayout_0", v}, {"_tabLayout_2", h}} << 1 << 0 << "move" << 0 << 2 << "" << 1
            << QStringList{"B", "C", "A"} << QList<int>{2, 0, 1} << QJsonObject{{"_tabLayout_2", v}, {"_tabLayout_1", h}}
            << 0 << 2;
        // The opposite direction: 2 to 0, 0 to 1, 1 to 2. The edited page was B at index 1 and is
        // still B, now at index 2; it does not jump to the page that was moved.
        QTest::newRow("move from 2 to 0")
            << abc << QJsonObject{{"_tabLayout_1", h}} << 2 << 1 << "move" << 2 << 0 << "" << 1
            << QStringList{"C", "A", "B"} << QList<int>{1, 2, 0} << QJsonObject{{"_tabLayout_2", h}} << 0 << 2;
        QTest::newRow("move onto itself: refused")
            << abc << none << -1 << 0 << "move" << 1 << 1 << "" << 0 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
        QTest::newRow("move beyond the pages: refused")
            << abc << none << -1 << 0 << "move" << 0 << 3 << "" << 0 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
        // A successful add returns the new page's index, here 3, and makes that page the edited
        // one.
        QTest::newRow("add \" Motor \": trimmed, edited")
            << abc << none << -1 << 0 << "add" << 0 << 0 << " Motor " << 3 << QStringList{"A", "B", "C", "Motor"}
            << QList<int>{0, 1, 2} << none << -1 << 3;
        // Blanks alone count as no name. With three pages the default name takes the number 4, and
        // the start page stays at 1 although the edited page changes.
        QTest::newRow("add empty: numbered after the pages")
            << abc << none << 1 << 0 << "add" << 0 << 0 << "  " << 3 << QStringList{"A", "B", "C", "页面4"}
            << QList<int>{0, 1, 2} << none << 1 << 3;
        // Page names are stored in one string joined by line feeds, so a name holding one would
        // turn into two pages.
        QTest::newRow("add with a line feed: refused")
            << abc << none << -1 << 0 << "add" << 0 << 0 << "M\nN" << -1 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
        // The key for page 3 is there before that page exists. Kept, it would give the new page D
        // a vertical layout nobody chose. verifyPageInvariants could not notice, as 3 is in range
        // after the add, so the expected keys carry this check.
        QTest::newRow("add drops a leftover key of its index")
            << abc << QJsonObject{{"_tabLayout_3", v}, {"_tabLayout_0", h}} << -1 << 0 << "add" << 0 << 0 << "D" << 3
            << QStringList{"A", "B", "C", "D"} << QList<int>{0, 1, 2} << QJsonObject{{"_tabLayout_0", h}} << -1 << 3;
        QTest::newRow("rename, trimmed")
            << abc << none << -1 << 0 << "rename" << 1 << 0 << " Pump " << 1 << QStringList{"A", "Pump", "C"}
            << QList<int>{0, 1, 2} << none << -1 << 0;
        // An unchanged name reports 0, like a refusal, so callers can take 1 to mean that
        // something changed.
        QTest::newRow("rename to the same name: refused")
            << abc << none << -1 << 0 << "rename" << 1 << 0 << "B" << 0 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
        QTest::newRow("rename to blanks: refused")
            << abc << none << -1 << 0 << "rename" << 1 << 0 << " " << 0 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
        QTest::newRow("rename beyond the pages: refused")
            << abc << none << -1 << 0 << "rename" << 3 << 0 << "X" << 0 << abc << QList<int>{0, 1, 2} << none << -1 << 0;
    }
    void pageOperations()
    {
        QFETCH(QStringList, names);
        QFETCH(QJsonObject, keys);
        QFETCH(int, currentTab);
        QFETCH(int, editorPage);
        QFETCH(QString, operation);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, name);
        QFETCH(int, result);

        // The unique_ptr owns the container, which has no scene in this test; its children are
        // graphics children of it and go with it.
        const std::unique_ptr<CanvasItem> tabs(tabFixture(names, keys, currentTab, editorPage));
        // Taken before the operation, to compare order and identity of the children afterwards.
        QList<CanvasItem *> children = tabs->canvasChildren();
        // Attached after the fixture has chosen its page, so the count covers the operation under
        // test only.
        QSignalSpy pageSignals(tabs.get(), &CanvasItem::editorPageChanged);
        // One int holds both kinds of result: remove, move and rename give 1 for done and 0 for
        // refused, add gives the new index or -1.
        int got = 0;
        if (operation == QLatin1String("remove"))
            got = tabs->removeTabPage(a);
        else if (operation == QLatin1String("move"))
            got = tabs->moveTabPage(a, b);
        else if (operation == QLatin1String("add"))
            got = tabs->addTabPage(name);
        else if (operation == QLatin1String("rename"))
            got = tabs->renameTabPage(a, name);
        QCOMPARE(got, result);

        QTEST(tabs->tabPageNames(), "expectedNames");
        QTEST(childPages(*tabs), "expectedPages");
        QTEST(layoutKeys(*tabs), "expectedKeys");
        QTEST(storedCurrentTab(*tabs), "expectedCurrentTab");
        QTEST(tabs->editorPage(), "expectedEditorPage");
        // The children keep their order; the page operations never announce the page.
        QCOMPARE(tabs->canvasChildren(), children);
        QCOMPARE(pageSignals.count(), 0);
        verifyPageInvariants(*tabs);
    }

    void emptyNamesGiveOnePage()
    {
        // Both names are blank, so neither counts, and the container falls back to a single page
        // with a default name. That page then cannot be removed, by the same rule as a named one.
        const std::unique_ptr<CanvasItem> tabs(newPageItem(QStringLiteral("TabWidget"), "t", {{"tabNames", " \n "}}));
        QCOMPARE(tabs->tabPageNames(), QStringList{QStringLiteral("标签1")});
        QVERIFY(!tabs->removeTabPage(0));
        QVERIFY(newPageItem(QStringLiteral("Label"), "l")->tabPageNames().isEmpty());
    }

    void pageOperationsRefuseOtherTypes()
    {
        const std::unique_ptr<CanvasItem> box(newPageItem(QStringLiteral("GroupBox"), "g"));
        CanvasItem *child = newPageItem(QStringLiteral("Label"), "l");
        box->addChild(child);
        // Compared at the end, to show that refused calls leave no page keys behind in a container
        // without pages.
        const QJsonObject before = box->properties();
        QCOMPARE(box->addTabPage(QStringLiteral("X")), -1);
        QVERIFY(!box->removeTabPage(0));
        QVERIFY(!box->renameTabPage(0, QStringLiteral("X")));
        QVERIFY(!box->moveTabPage(0, 1));
        QVERIFY(!box->setChildPage(child, 1));
        // There is no result to check here, so the refusal shows in the edited page staying 0.
        box->setEditorPage(2);
        QCOMPARE(box->editorPage(), 0);
        QCOMPARE(box->properties(), before);
    }

    // Page -1 asks about the edited page, which is 0 in a freshly built tab container; another
    // number asks about that page directly.
    void layoutKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("kind");
        QTest::newRow("row box") << "HBoxLayout" << QJsonObject() << -1 << "水平";
        QTest::newRow("column box") << "VBoxLayout" << QJsonObject() << -1 << "垂直";
        QTest::newRow("group") << "GroupBox" << QJsonObject() << -1 << "垂直";
        QTest::newRow("flex rows") << "FlexLayout" << QJsonObject() << -1 << "弹性(Flex)";
        QTest::newRow("flex columns") << "FlexLayout" << QJsonObject{{"direction", "column"}} << -1 << "弹性列";
        QTest::newRow("card default") << "CardContainer" << QJsonObject() << -1 << "自由";
        QTest::newRow("card vertical") << "CardContainer" << QJsonObject{{"layout", "垂直"}} << -1 << "垂直";
        // A layout value that is not a string is treated like a missing one and gives the free
        // layout.
        QTest::newRow("card not a text") << "CardContainer" << QJsonObject{{"layout", 3}} << -1 << "自由";
        QTest::newRow("tab edited page") << "TabWidget" << QJsonObject{{"_tabLayout_0", "水平"}} << -1 << "水平";
        QTest::newRow("tab other page") << "TabWidget" << QJsonObject{{"_tabLayout_2", "弹性(Flex)"}} << 2 << "弹性(Flex)";
        // The property "tabLayout" lacks the prefix and page number, so it must not be taken for
        // page 1's layout.
        QTest::newRow("tab without key") << "TabWidget" << QJsonObject{{"tabLayout", "垂直"}} << 1 << "自由";
        QTest::newRow("plain widget") << "PushButton" << QJsonObject() << -1 << "自由";
    }
    void layoutKinds()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(int, page);
        const std::unique_ptr<CanvasItem> item(newPageItem(type, "x", properties));
        QTEST(item->layoutKind(page), "kind");
    }

    // The expected places follow from a margin of 8 at the sides, a first row at y 22 and a gap of
    // 8 unless the container sets its own spacing. For a width of 200 the right limit is 200 - 8 =
    // 192.
    void layoutsPlaceChildren_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<QList<QPointF>>("places");
        QTest::addColumn<QList<QSizeF>>("laidSizes");
        QTest::addColumn<bool>("movable");

        const QSizeF s80(80, 30);
        QTest::newRow("flex: the third wraps (184 + 80 > 192)")
            << QByteArray(R"({"type":"FlexLayout","geometry":{"w":200,"h":200}})") << QList<QSizeF>{s80, s80, s80}
            << QList<QPointF>{{8, 22}, {96, 22}, {8, 60}} << QList<QSizeF>{s80, s80, s80} << false;
        // The first child ends at 8 + 300 = 308, past the limit of 192, but wrapping it would only
        // leave an empty row. The second child then wraps to y = 22 + 30 + 8 = 60.
        QTest::newRow("flex: a wide first child stays in its row")
            << QByteArray(R"({"type":"FlexLayout","geometry":{"w":200,"h":200}})")
            << QList<QSizeF>{{300, 30}, {50, 40}} << QList<QPointF>{{8, 22}, {8, 60}}
            << QList<QSizeF>{{300, 30}, {50, 40}} << false;
        // The bottom limit is 120 - 8 = 112. The second child ends at 70 + 40 = 110 and fits; the
        // third would end at 118 + 40 = 158, so it starts a new column at x = 8 + 90 + 8 = 106,
        // past the widest child of the first.
        QTest::newRow("flex columns wrap at the bottom")
            << QByteArray(R"({"type":"FlexLayout","geometry":{"w":300,"h":120},"properties":{"direction":"column"}})")
            << QList<QSizeF>{{60, 40}, {90, 40}, {50, 40}} << QList<QPointF>{{8, 22}, {8, 70}, {106, 22}}
            << QList<QSizeF>{{60, 40}, {90, 40}, {50, 40}} << false;
        // The own spacing replaces the gap of 8 between children but not the margin: 8 + 50 + 20 =
        // 78.
        QTest::newRow("row with its own spacing")
            << QByteArray(R"({"type":"HBoxLayout","geometry":{"w":300,"h":80},"properties":{"spacing":20}})")
            << QList<QSizeF>{{50, 30}, {70, 30}} << QList<QPointF>{{8, 22}, {78, 22}}
            << QList<QSizeF>{{50, 30}, {70, 30}} << false;
        // Children take the inner width, 120 - 8 - 8 = 104, and keep their own heights, so the
        // second starts at 22 + 30 + 8 = 60.
        QTest::newRow("column stretches, never below a minimum width")
            << QByteArray(R"({"type":"VBoxLayout","geometry":{"w":120,"h":300}})")
            << QList<QSizeF>{{50, 30}, {60, 40}} << QList<QPointF>{{8, 22}, {8, 60}}
            << QList<QSizeF>{{104, 30}, {104, 40}} << false;
        // Without a title there is no heading to clear, so the column starts at the margin of 8
        // instead of 22. The width becomes 200 - 16 = 184.
        QTest::newRow("card column starts at least 8 down")
            << QByteArray(R"({"type":"CardContainer","geometry":{"w":200,"h":200},"properties":{"layout":"垂直","title":""}})")
            << QList<QSizeF>{{50, 30}} << QList<QPointF>{{8, 8}} << QList<QSizeF>{{184, 30}} << false;
        // Only the free kind leaves children draggable. An unknown kind moves nothing, yet still
        // counts as a layout.
        QTest::newRow("card with an unknown kind keeps places, not draggable")
            << QByteArray(R"({"type":"CardContainer","geometry":{"w":200,"h":200},"properties":{"layout":"网格"}})")
            << QList<QSizeF>{{50, 30}} << QList<QPointF>{{33, 44}} << QList<QSizeF>{{50, 30}} << false;
        QTest::newRow("free card keeps places, draggable")
            << QByteArray(R"({"type":"CardContainer","geometry":{"w":200,"h":200}})") << QList<QSizeF>{{50, 30}}
            << QList<QPointF>{{33, 44}} << QList<QSizeF>{{50, 30}} << true;
    }
    void layoutsPlaceChildren()
    {
        QFETCH(QByteArray, container);
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(QList<QPointF>, places);
        QFETCH(QList<QSizeF>, laidSizes);
        QFETCH(bool, movable);
        const std::unique_ptr<CanvasItem> box(loadPageItem(container));
        QList<CanvasItem *> children;
        for (const QSizeF &size : sizes) {
            CanvasItem *child = newPageItem(QStringLiteral("Label"), QStringLiteral("c%1").arg(children.size()));
            child->resizeTo(size, false);
            // Every child is dropped at the same point, so a place other than (33, 44) can only
            // come from the layout.
            box->addChild(child, 0, QPointF(33, 44));
            children.append(child);
        }
        // Compared only after all children are in, since adding one can lay out those before it
        // again.
        for (int i = 0; i < children.size(); ++i) {
            QCOMPARE(children.at(i)->pos(), places.at(i));
            QCOMPARE(children.at(i)->size(), laidSizes.at(i));
            QCOMPARE(bool(children.at(i)->flags() & QGraphicsItem::ItemIsMovable), movable);
        }
        // The container is never resized by its layout.
        QCOMPARE(box->size(), loadPageItem(container)->size());
    }

    // The inner width of the column is 120 - 16 = 104. The last check makes sure the card's
    // minimum lies above that, so the width found comes from the minimum and not from stretching.
    void columnKeepsAWideMinimum()
    {
        // A card cannot be narrower than its type's minimum, whatever the column says.
        const std::unique_ptr<CanvasItem> box(loadPageItem(R"({"type":"VBoxLayout","geometry":{"w":120,"h":600}})"));
        CanvasItem *card = newPageItem(QStringLiteral("SerialConfigCard"), "card");
        box->addChild(card);
        QCOMPARE(card->size().width(), card->minimumWidth());
        QVERIFY(card->minimumWidth() > 104);
    }

    void addChildKeepsTheScreenPlaceAndMovesBetweenContainers()
    {
        // The scene owns the items added to it, together with their children, so no unique_ptr is
        // used here.
        QGraphicsScene scene;
        CanvasItem *left = newPageItem(QStringLiteral("VBoxLayout"), "left");
        CanvasItem *right = newPageItem(QStringLiteral("CardContainer"), "right");
        CanvasItem *a = newPageItem(QStringLiteral("Label"), "a");
        CanvasItem *b = newPageItem(QStringLiteral("Label"), "b");
        for (CanvasItem *item : {left, right, a, b})
            scene.addItem(item);
        left->setPos(100, 100);
        right->setPos(400, 100);
        a->setPos(150, 170);
        b->setPos(430, 160);
        left->addChild(a);
        left->addChild(b);
        // b is the second child of the column and sits below a, whose height is 30.
        QCOMPARE(b->pos(), QPointF(8, 22 + 30 + 8));
        // Set before b arrives, so the check further down shows that a child takes over the grid
        // of the container it enters.
        right->setGridSize(5);
        // Without a position the child stays where it is on screen.
        const QPointF onScreen = b->scenePos();
        // The two containers stand at different places, so b's position relative to its parent has
        // to change for its scene position to stay. The call also takes b out of left; no
        // takeChild is needed first.
        right->addChild(b);
        QCOMPARE(b->scenePos(), onScreen);
        QCOMPARE(b->container(), right);
        QCOMPARE(b->gridSize(), 5);
        QCOMPARE(left->canvasChildren(), QList<CanvasItem *>{a});
        QCOMPARE(right->canvasChildren(), QList<CanvasItem *>{b});
        // The container left behind is laid out again.
        a->setPos(70, 90);
        right->addChild(a);
        QVERIFY(left->canvasChildren().isEmpty());
        QCOMPARE(a->parentItem(), right);
    }

    // An item must never become its own ancestor, directly or through a child, or the item tree
    // would have no root. Such calls change nothing, as do a null child and a repeated one.
    void addChildRefusesCyclesAndRepeats()
    {
        const std::unique_ptr<CanvasItem> outer(loadPageItem(R"({"type":"TabWidget","properties":{"tabNames":"A\nB"},
            "children":[{"id":"inner","type":"GroupBox","tabIndex":1}]})"));
        CanvasItem *inner = outer->canvasChildren().constFirst();
        inner->addChild(outer.get());
        QCOMPARE(outer->container(), nullptr);
        QVERIFY(inner->canvasChildren().isEmpty());
        outer->addChild(outer.get());
        QCOMPARE(outer->canvasChildren().size(), 1);
        // Already in the container, on another page: nothing happens, not even a page change.
        outer->addChild(inner, 0);
        QCOMPARE(inner->tabIndex(), 1);
        QCOMPARE(outer->canvasChildren().size(), 1);
        outer->addChild(nullptr);
        QCOMPARE(outer->canvasChildren().size(), 1);
    }

    // The edited page is 1 throughout. Page -1 means the edited page, and a page past the end is
    // bounded to the last, so 9 lands on 2.
    void addChildToATabPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("landed");
        QTest::newRow("edited page") << -1 << 1;
        QTest::newRow("given page") << 2 << 2;
        QTest::newRow("beyond the pages") << 9 << 2;
        QTest::newRow("first page") << 0 << 0;
    }
    void addChildToATabPage()
    {
        QFETCH(int, page);
        QFETCH(int, landed);
        const std::unique_ptr<CanvasItem> tabs(tabFixture({"A", "B", "C"}, {}, -1, 1));
        CanvasItem *child = newPageItem(QStringLiteral("Label"), "n");
        tabs->addChild(child, page, QPointF(30, 70));
        QCOMPARE(child->tabIndex(), landed);
        // A child landing on a page that is not edited has to be hidden at once, not at the next
        // page change.
        QCOMPARE(child->isVisible(), landed == 1);
        // The pages have no layout key and are free, so the given position is kept as it is.
        QCOMPARE(child->pos(), QPointF(30, 70));
        verifyPageInvariants(*tabs);
        // Into a plain container the page is always 0.
        const std::unique_ptr<CanvasItem> card(newPageItem(QStringLiteral("CardContainer"), "card"));
        card->addChild(newPageItem(QStringLiteral("Label"), "m"), 2);
        QCOMPARE(card->canvasChildren().constFirst()->tabIndex(), 0);
    }

    // The pages' children are interleaved in one list: a0, b0, a1, b1. A move exchanges a child
    // with a sibling on its own page and skips those of other pages, whose places in the list stay
    // the same.
    void moveChildSwapsSiblingsOfItsPage()
    {
        const std::unique_ptr<CanvasItem> tabs(loadPageItem(R"({"type":"TabWidget","properties":{"tabNames":"A\nB"},
            "children":[{"id":"a0","type":"Label"},{"id":"b0","type":"Label","tabIndex":1},
                        {"id":"a1","type":"Label"},{"id":"b1","type":"Label","tabIndex":1}]})"));
        // Reads the order anew at each call, so it can be used after every move.
        const auto ids = [&] {
            QStringList list;
            for (const CanvasItem *child : tabs->canvasChildren())
                list << child->id();
            return list;
        };
        // Fetched by loading order before anything moves; the indexes mean other children later,
        // the pointers do not.
        CanvasItem *a0 = tabs->canvasChildren().at(0);
        CanvasItem *a1 = tabs->canvasChildren().at(2);
        CanvasItem *b1 = tabs->canvasChildren().at(3);
        // Refused: a0 is already the first of its page, an offset of 0 moves nothing, and b1 is
        // already the last of its page.
        QVERIFY(!tabs->moveChild(a0, -1));
        QVERIFY(!tabs->moveChild(a1, 0));
        QVERIFY(!tabs->moveChild(b1, 1));
        // An offset of 5 goes no further than the last sibling: a0 trades places with a1, and b0
        // between them stays put.
        QVERIFY(tabs->moveChild(a0, 5));
        QCOMPARE(ids(), (QStringList{"a1", "b0", "a0", "b1"}));
        QVERIFY(tabs->moveChild(b1, -2));
        QCOMPARE(ids(), (QStringList{"a1", "b1", "a0", "b0"}));
        const std::unique_ptr<CanvasItem> stranger(newPageItem(QStringLiteral("Label"), "s"));
        QVERIFY(!tabs->moveChild(stranger.get(), 1));
    }

    void moveChildRelaysARow()
    {
        const std::unique_ptr<CanvasItem> row(loadPageItem(R"({"type":"HBoxLayout","geometry":{"w":300,"h":80},
            "children":[{"id":"a","type":"Label","geometry":{"w":50,"h":30}},{"id":"b","type":"Label","geometry":{"w":70,"h":30}}]})"));
        CanvasItem *b = row->canvasChildren().at(1);
        // The order in the list is the order in the row, so both are placed again: b at 8, then a
        // at 8 + 70 + 8 = 86.
        QVERIFY(row->moveChild(b, -1));
        QCOMPARE(b->pos(), QPointF(8, 22));
        QCOMPARE(row->canvasChildren().at(1)->pos(), QPointF(86, 22));
    }

    void setChildPageSwitchesTheEditedPage()
    {
        const std::unique_ptr<CanvasItem> tabs(tabFixture({"A", "B", "C"}, {}, -1, 0));
        CanvasItem *c0 = tabs->canvasChildren().at(0);
        QSignalSpy pageSignals(tabs.get(), &CanvasItem::editorPageChanged);
        // Moving a child to the page it is already on reports false and so signals nothing; the
        // count of 1 below comes from the last call alone.
        QVERIFY(!tabs->setChildPage(c0, 0));
        QVERIFY(!tabs->setChildPage(c0, -4)); // bounded to 0, its own page
        // Page 7 is bounded to 2. The edited page goes along with the child, which therefore stays
        // visible, and unlike the page operations this is announced.
        QVERIFY(tabs->setChildPage(c0, 7));
        QCOMPARE(c0->tabIndex(), 2);
        QCOMPARE(tabs->editorPage(), 2);
        QCOMPARE(pageSignals.count(), 1);
        // Changing the page does not change the child's place in the list.
        QCOMPARE(tabs->canvasChildren().constFirst(), c0);
        verifyPageInvariants(*tabs);
    }

    void setEditorPageShowsOnePageAndKeepsTheStartPage()
    {
        const std::unique_ptr<CanvasItem> tabs(tabFixture({"A", "B", "C"}, {}, 0, 0));
        QSignalSpy pageSignals(tabs.get(), &CanvasItem::editorPageChanged);
        // Three calls, two signals: 0 to 1, then 1 again, which is silent, then 12 bounded to 2.
        tabs->setEditorPage(1);
        tabs->setEditorPage(1);
        tabs->setEditorPage(12);
        QCOMPARE(pageSignals.count(), 2);
        QCOMPARE(tabs->editorPage(), 2);
        // The page being edited is a matter of the designer only. The start page must stay 0 both
        // in the properties and in the saved JSON, or looking at another page would alter the
        // project.
        QCOMPARE(storedCurrentTab(*tabs), 0);
        QCOMPARE(tabs->toJson().value(QStringLiteral("properties")).toObject().value(QStringLiteral("currentTab")).toInt(), 0);
        verifyPageInvariants(*tabs);
    }

    // The child starts out hidden, on page 1 and placed by a vertical layout. Leaving the
    // container must undo all three: it is visible, on page 0 and draggable again.
    void takeChildFromAHiddenPage()
    {
        QGraphicsScene scene;
        CanvasItem *tabs = tabFixture({"A", "B"}, {{"_tabLayout_1", "垂直"}}, -1, 0);
        scene.addItem(tabs);
        tabs->setPos(200, 100);
        CanvasItem *c1 = tabs->canvasChildren().at(1);
        QVERIFY(!c1->isVisible());
        const QPointF onScreen = c1->scenePos();
        tabs->takeChild(c1);
        QCOMPARE(c1->container(), nullptr);
        QCOMPARE(c1->parentItem(), nullptr);
        QCOMPARE(c1->scene(), &scene);
        // Without a parent its position is in scene coordinates, so it equals the scene position
        // noted before.
        QCOMPARE(c1->pos(), onScreen);
        QCOMPARE(c1->tabIndex(), 0);
        QVERIFY(c1->isVisible());
        QVERIFY(c1->flags() & QGraphicsItem::ItemIsMovable);
        QCOMPARE(tabs->canvasChildren().size(), 1);
        // Taking what the container does not hold does nothing.
        tabs->takeChild(c1);
        QCOMPARE(c1->pos(), onScreen);
    }

    void inVerticalLayoutFollowsThePageOfTheChild()
    {
        const std::unique_ptr<CanvasItem> tabs(tabFixture({"A", "B"}, {{"_tabLayout_1", "垂直"}}, -1, 0));
        // A child answers for the page it is on, even a hidden one, while isFreeLayout() speaks of
        // the container's edited page and changes with setEditorPage.
        QVERIFY(!tabs->canvasChildren().at(0)->isInVerticalLayout());
        QVERIFY(tabs->canvasChildren().at(1)->isInVerticalLayout());
        QVERIFY(tabs->isFreeLayout());
        tabs->setEditorPage(1);
        QVERIFY(!tabs->isFreeLayout());
        // This asks about the layout an item stands in, not the one it gives its children; the tab
        // container itself stands in none.
        QVERIFY(!tabs->isInVerticalLayout());
    }

    // Any sequence of page and child operations keeps every page reference in range.
    void randomSequencesKeepPagesConsistent_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds repeat the same sequence on each run, so a failure can be reproduced from
        // the row's name and the step printed below.
        for (quint32 seed : {1u, 7u, 42u, 2024u, 99991u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomSequencesKeepPagesConsistent()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const std::unique_ptr<CanvasItem> tabs(tabFixture({"A", "B", "C"}, {{"_tabLayout_1", "水平"}}, 2, 1));
        const QStringList kinds{"自由", "水平", "垂直", "弹性(Flex)"};
        for (int step = 0; step < 300; ++step) {
            const int pages = int(tabs->tabPageNames().size());
            // Reaches one past the range at either end: with 3 pages it gives -1 to 3, so refused
            // and bounded pages are mixed in with valid ones.
            const auto anyPage = [&] { return int(random.bounded(pages + 2)) - 1; };
            const QList<CanvasItem *> children = tabs->canvasChildren();
            CanvasItem *child = children.isEmpty() ? nullptr : children.at(int(random.bounded(int(children.size()))));
            switch (random.bounded(10)) {
            case 0:
                // About one add in three passes an empty name, to take the path that numbers the
                // page itself.
                tabs->addTabPage(random.bounded(3) == 0 ? QString() : QStringLiteral("P%1").arg(step));
                break;
            case 1:
                tabs->removeTabPage(anyPage());
                break;
            case 2:
                tabs->moveTabPage(anyPage(), anyPage());
                break;
            case 3:
                tabs->renameTabPage(anyPage(), QStringLiteral("R%1").arg(step));
                break;
            case 4:
                tabs->setEditorPage(anyPage());
                break;
            case 5:
                if (child)
                    tabs->setChildPage(child, anyPage());
                break;
            case 6:
                tabs->addChild(newPageItem(QStringLiteral("Label"), QStringLiteral("n%1").arg(step)), anyPage(),
                               QPointF(10, 50));
                break;
            case 7:
                if (child)
                    tabs->moveChild(child, random.bounded(2) ? 1 : -1);
                break;
            case 8:
                // The page is kept in range on purpose, because verifyPageInvariants rejects a
                // layout key for a page that does not exist.
                tabs->setProperty(QStringLiteral("_tabLayout_%1").arg(random.bounded(pages)),
                                  kinds.at(int(random.bounded(int(kinds.size())))));
                break;
            case 9:
                // With 3 pages this writes values from -3 to 9, so the item has to deal with a
                // start page far out of range. A multiple of 3 is never -1, which the check would
                // read as an absent key.
                tabs->setProperty(QStringLiteral("currentTab"), anyPage() * 3);
                break;
            }
            verifyPageInvariants(*tabs);
            // A failed check inside the helper does not end this function. Without this the loop
            // would run on and bury the first failing step under later ones.
            if (QTest::currentTestFailed()) {
                qWarning("failed at step %d", step);
                return;
            }
        }
    }
};

// Supplies a main() with a QApplication, which the live widgets inside the items need. The moc
// file is included after it because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_MAIN(TestCanvasItemPages)
#include "tst_canvasitempages.moc"
