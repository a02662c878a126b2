/*
 * Checks a breadcrumb bar: item sizing, choosing an item, and hiding leading items when the bar is
 * too narrow. Most tests fill a bar with the same five items, then drive it by index, key, mouse
 * or width and read back its items, signals and layout. Choosing an item shortens the trail, while
 * narrowing the bar only hides items and offers them in a menu behind the elision button. Pixel
 * expectations are built from font metrics or measured widths, because text width depends on the
 * installed fonts.
 */
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/navigation/breadcrumbbar.h"
#include "kit/kittest.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace SableQt;

namespace {

// Runs parallel to kTexts: entry i of both describes item i. The elision tests take slices of
// these lists, so the order and the count of five matter.
const QStringList kKeys{"root", "docs", "kit", "widgets", "breadcrumb"};
const QStringList kTexts{"Home", "Documents", "SableQt kit", "Widgets", "Breadcrumb bar"};

void fill(BreadcrumbBar &bar)
{
    for (int i = 0; i < kKeys.size(); ++i)
        bar.addItem(kKeys.at(i), kTexts.at(i));
}

// The keys of the items on show, left to right, with "…" for the elision button.
QStringList shownRow(BreadcrumbBar &bar)
{
    // isVisibleTo() asks whether a widget would show if the bar did, so the answer does not depend
    // on the bar itself being on screen.
    QList<QWidget *> shown;
    if (bar.elideButton()->isVisibleTo(&bar))
        shown.append(bar.elideButton());
    for (BreadcrumbItem *item : bar.items())
        if (item->isVisibleTo(&bar))
            shown.append(item);
    // Sorting by x makes the result reflect the real layout and not the order in which the bar
    // stores its items.
    std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    QStringList keys;
    int x = 0;
    for (QWidget *widget : shown) {
        // Each widget must start exactly where the previous one ended, the first at 0. With a 16
        // px button at 0 the next item must be at x = 16; a hole or an overlap adds "gap" and
        // fails the comparison.
        if (widget->x() != x)
            keys.append(QStringLiteral("gap"));
        x = widget->x() + widget->width();
        auto *item = qobject_cast<BreadcrumbItem *>(widget);
        // The elision button is not a BreadcrumbItem, so the cast gives null for it.
        keys.append(item ? item->routeKey() : QStringLiteral("…"));
    }
    return keys;
}

} // namespace

class TestBreadcrumbBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void constructsEmpty()
    {
        // newInstance() works only with an invokable constructor taking a QWidget pointer and
        // returns null otherwise. The bar has no parent, so the unique_ptr owns it.
        std::unique_ptr<QObject> object(BreadcrumbBar::staticMetaObject.newInstance(Q_ARG(QWidget *, nullptr)));
        auto *bar = qobject_cast<BreadcrumbBar *>(object.get());
        QVERIFY(bar);
        QCOMPARE(bar->currentIndex(), -1);
        QCOMPARE(bar->spacing(), 10);
        QCOMPARE(bar->font().pixelSize(), 14);
        QCOMPARE(bar->property("sqw").toString(), QStringLiteral("BreadcrumbBar"));
        QVERIFY(bar->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(bar->elideButton()->size(), QSize(16, 16));
    }

    void itemsAreSizedForTheirText()
    {
        BreadcrumbBar bar;
        fill(bar);
        const QFontMetrics metrics(bar.font());
        BreadcrumbItem *root = bar.item("root");
        BreadcrumbItem *docs = bar.item("docs");
        QVERIFY(!root->hasSpacing());
        QVERIFY(docs->hasSpacing());
        QCOMPARE(root->width(), metrics.boundingRect("Home").width() + 2);
        // The 20 is twice the default spacing of 10. After setSpacing(4) it becomes 8, while the
        // first item, which has no spacing, keeps its width.
        QCOMPARE(docs->width(), metrics.boundingRect("Documents").width() + 2 + 20);
        QCOMPARE(root->height(), metrics.boundingRect("Home").height());
        bar.setSpacing(4);
        QCOMPARE(docs->width(), metrics.boundingRect("Documents").width() + 2 + 8);
        QCOMPARE(root->width(), metrics.boundingRect("Home").width() + 2);
    }

    void indexOutsideOrHeldChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        // Five items give the indexes 0 to 4, so -1 and 5 are the nearest invalid values on either
        // side.
        QTest::newRow("negative") << -1;
        QTest::newRow("past the end") << 5;
        QTest::newRow("the current one") << 4;
    }

    void indexOutsideOrHeldChangesNothing()
    {
        QFETCH(int, index);
        BreadcrumbBar bar;
        fill(bar);
        bar.setCurrentIndex(4);
        // The spies are created after the first setCurrentIndex(4), so that change is not counted.
        QSignalSpy indexSpy(&bar, &BreadcrumbBar::currentIndexChanged);
        QSignalSpy itemSpy(&bar, &BreadcrumbBar::currentItemChanged);
        bar.setCurrentIndex(index);
        bar.setCurrentItem(QStringLiteral("unknown"));
        QCOMPARE(indexSpy.count(), 0);
        QCOMPARE(itemSpy.count(), 0);
        QCOMPARE(bar.items().size(), 5);
        QCOMPARE(bar.currentIndex(), 4);
    }

    void choosingAnItemDropsTheOnesAfterIt()
    {
        BreadcrumbBar bar;
        fill(bar);
        bar.setCurrentIndex(4);
        QVERIFY(bar.item("breadcrumb")->isSelected());
        // Both signals write to one list, which proves their order: the index comes first, then
        // the key.
        QList<QString> order;
        connect(&bar, &BreadcrumbBar::currentIndexChanged, this, [&](int i) { order.append(QString::number(i)); });
        connect(&bar, &BreadcrumbBar::currentItemChanged, this, [&](const QString &key) { order.append(key); });
        QPointer<BreadcrumbItem> dropped = bar.item("widgets");
        // Items 2, 3 and 4 leave the bar at once, so two of five remain and looking up a dropped
        // key gives null.
        bar.setCurrentIndex(1);
        QCOMPARE(order, (QList<QString>{"1", "docs"}));
        QCOMPARE(bar.items().size(), 2);
        QVERIFY(!bar.item("kit"));
        QVERIFY(!bar.item("widgets"));
        QVERIFY(!bar.item("breadcrumb"));
        QVERIFY(bar.item("docs")->isSelected());
        QCOMPARE(bar.currentItem(), bar.item("docs"));
        // Deleted later, once their signals are through.
        QVERIFY(dropped);
        // Runs the event loop until the deferred deletion has happened; a plain check would come
        // too early.
        QTRY_VERIFY(!dropped);
        // Choosing by key shortens the trail in the same way as choosing by index.
        bar.setCurrentItem(QStringLiteral("root"));
        QCOMPARE(bar.currentIndex(), 0);
        QVERIFY(!bar.item("docs"));
    }

    void clickingAnItemMakesItCurrent()
    {
        BreadcrumbBar bar;
        fill(bar);
        // Wide enough to keep the clicked items on show instead of elided.
        bar.resize(1000, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QSignalSpy itemSpy(&bar, &BreadcrumbBar::currentItemChanged);
        QTest::mouseClick(bar.item("kit"), Qt::LeftButton);
        QCOMPARE(itemSpy.count(), 1);
        QCOMPARE(itemSpy.at(0).at(0).toString(), QStringLiteral("kit"));
        QCOMPARE(bar.items().size(), 3);
        // A release of any button counts as a click.
        QSignalSpy clicked(bar.item("docs"), &BreadcrumbWidget::clicked);
        QTest::mouseClick(bar.item("docs"), Qt::RightButton);
        QCOMPARE(clicked.count(), 1);
    }

    // The bar's width in item widths: w(i) is the width of item i, e the elision button's (16).
    void elisionAtAFixedWidth_data()
    {
        // Widths are stored as expressions because the item widths are known only once the bar has
        // been filled inside the test.
        QTest::addColumn<QString>("width");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("all fit exactly") << "sum" << QStringList{"root", "docs", "kit", "widgets", "breadcrumb"};
        // Being one pixel short hides only the root, although the button takes 16 px itself. That
        // fits when the root is at least 17 px wide: sum - 1 >= 16 + sum - w(0).
        QTest::newRow("one pixel short") << "sum-1" << QStringList{"…", "docs", "kit", "widgets", "breadcrumb"};
        QTest::newRow("last two and the button") << "e+w3+w4" << QStringList{"…", "widgets", "breadcrumb"};
        QTest::newRow("last two less one pixel") << "e+w3+w4-1" << QStringList{"…", "breadcrumb"};
        QTest::newRow("last only") << "e+w4" << QStringList{"…", "breadcrumb"};
        // The last item is never elided, even when 20 px cannot hold it beside the button.
        QTest::newRow("narrower than the last") << "20" << QStringList{"…", "breadcrumb"};
    }

    void elisionAtAFixedWidth()
    {
        QFETCH(QString, width);
        QFETCH(QStringList, row);
        BreadcrumbBar bar;
        fill(bar);
        QList<int> w;
        int sum = 0;
        for (BreadcrumbItem *item : bar.items()) {
            w.append(item->width());
            sum += item->width();
        }
        const int e = bar.elideButton()->width();
        int barWidth = 0;
        if (width == QLatin1String("sum"))
            barWidth = sum;
        else if (width == QLatin1String("sum-1"))
            barWidth = sum - 1;
        else if (width == QLatin1String("e+w3+w4"))
            barWidth = e + w.at(3) + w.at(4);
        else if (width == QLatin1String("e+w3+w4-1"))
            barWidth = e + w.at(3) + w.at(4) - 1;
        else if (width == QLatin1String("e+w4"))
            barWidth = e + w.at(4);
        else
            barWidth = width.toInt();
        bar.resize(barWidth, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(shownRow(bar), row);
        // The hidden list holds the elided items from the root on.
        QStringList hidden;
        for (BreadcrumbItem *item : bar.hiddenItems())
            hidden.append(item->routeKey());
        // Hidden count is five less the shown items, not counting the button. For the row "…",
        // "breadcrumb" that is 5 - (2 - 1) = 4, root to widgets; with all five shown the slice is
        // empty.
        QCOMPARE(hidden, kKeys.mid(0, 5 - (row.size() - (row.first() == QStringLiteral("…") ? 1 : 0))));
        // Everything is centred vertically.
        QCOMPARE(bar.item("breadcrumb")->y(), (30 - bar.item("breadcrumb")->height()) / 2);
    }

    void elisionMenuListsTheHiddenItems()
    {
        BreadcrumbBar bar;
        fill(bar);
        // After the 16 px button 24 px are left over. The widgets item needs 22 px for padding and
        // spacing before its text, so it is hidden too.
        bar.resize(bar.item("breadcrumb")->width() + 40, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(bar.elideButton()->isVisible());
        QTest::mouseClick(bar.elideButton(), Qt::LeftButton);
        // The click returns with the menu open, and the menu is found as a descendant of the bar.
        RoundMenu *menu = bar.findChild<RoundMenu *>();
        QVERIFY(menu);
        QCOMPARE(menu->itemHeight(), 32);
        QStringList texts;
        for (QAction *action : menu->menuActions())
            texts.append(action->text());
        QCOMPARE(texts, kTexts.mid(0, 4));
        QSignalSpy itemSpy(&bar, &BreadcrumbBar::currentItemChanged);
        // Entry 1 stands for docs. Triggering it goes through the same choice as a click on the
        // item, hence one currentItemChanged with its key.
        menu->menuActions().at(1)->trigger();
        QCOMPARE(itemSpy.count(), 1);
        QCOMPARE(itemSpy.at(0).at(0).toString(), QStringLiteral("docs"));
        menu->close();
    }

    void elisionButtonFollowsTheFont()
    {
        BreadcrumbBar bar;
        fill(bar);
        QFont font = bar.font();
        font.setPixelSize(21);
        bar.setFont(font);
        // The button scales with the font: 16 px at the default 14 px font becomes 16 * 21 / 14 =
        // 24.
        QCOMPARE(bar.elideButton()->size(), QSize(24, 24));
        QCOMPARE(bar.item("root")->font().pixelSize(), 21);
        QCOMPARE(bar.item("root")->height(), QFontMetrics(font).boundingRect("Home").height());
    }
};

QTEST_MAIN(TestBreadcrumbBar)
#include "tst_breadcrumbbar.moc"
