/*
 * Checks item selection and the moving highlight of the pivot, the segmented widget and the toggle
 * tool row. The first two share a fixture with fixed item sizes, so the bar's position can be
 * worked out by hand, while the toggle row compares its box with the geometry of its buttons. A
 * first selection places the highlight directly, and a later one on a visible widget slides it.
 * The tests set the animation's current time themselves, so the results do not depend on real
 * timing.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/navigation/pivot.h"
#include "kit/kittest.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace SableQt;

namespace {

using kittest::grabOf;

// A pivot (or segmented widget) with two 80-pixel items in a 40-pixel-high row.
template<typename T>
struct Row
{
    QWidget host;
    T *pivot;

    // The host is wider than the pivot's 160 pixels, so a test can widen the pivot to 200. Passing
    // false leaves the window hidden for tests of what happens before it is shown.
    explicit Row(bool shown = true)
    {
        pivot = new T(&host);
        for (const char *key : {"first", "second"}) {
            // The key doubles as the label. Fixing the button at 80 by 40 makes the result
            // independent of font metrics.
            QAbstractButton *button = pivot->addItem(QLatin1String(key), QLatin1String(key));
            button->setFixedSize(80, 40);
        }
        pivot->setFixedSize(160, 40);
        host.resize(200, 60);
        if (shown) {
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
        }
    }

    // The bar is 16 by 3 and sits centred at the bottom of its item: x = (80 - 16) / 2 = 32 for
    // the first and 80 + 32 = 112 for the second, with y = 40 - 3 = 37.
    QRect bar() const { return pivot->indicatorGeometry(); }
};

} // namespace

class TestPivot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void refusesEmptyAndDuplicateKeys()
    {
        Pivot pivot;
        QVERIFY(pivot.addItem(QStringLiteral("a"), QStringLiteral("A")));
        // A key that is taken or empty gives null instead of a button, so callers must check the
        // result before using it.
        QCOMPARE(pivot.addItem(QStringLiteral("a"), QStringLiteral("again")), nullptr);
        QCOMPARE(pivot.insertItem(0, QString(), QStringLiteral("none")), nullptr);
        QVERIFY(pivot.insertItem(-5, QStringLiteral("b"), QStringLiteral("B"))); // index clamped
        QCOMPARE(pivot.item(QStringLiteral("b"))->text(), QStringLiteral("B"));
        QCOMPARE(pivot.item(QStringLiteral("zzz")), nullptr);
        // Adding items selects none of them: the current key stays empty and the bar has no
        // geometry until the first selection.
        QCOMPARE(pivot.currentItem(), QString());
        QVERIFY(pivot.indicatorGeometry().isNull());
        auto *item = qobject_cast<PivotItem *>(pivot.item(QStringLiteral("a")));
        QVERIFY(item && item->isCheckable());
        QCOMPARE(item->property("sqw").toString(), QStringLiteral("PivotItem"));
        QCOMPARE(item->font().pixelSize(), 18);
    }

    void repeatedOrUnknownSelectionsAreSilent()
    {
        Row<Pivot> row;
        QSignalSpy changed(row.pivot, &Pivot::currentItemChanged);
        row.pivot->setCurrentItem(QStringLiteral("first"));
        row.pivot->setCurrentItem(QStringLiteral("first"));
        row.pivot->setCurrentItem(QStringLiteral("unknown"));
        // Three calls give one signal: the repeated key and the unknown key change nothing, and
        // the unknown one does not clear the selection either.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row.pivot->currentItem(), QStringLiteral("first"));
        QVERIFY(row.pivot->item(QStringLiteral("first"))->isChecked());
        // The property mirrors the checked state on both buttons, so the two must change together.
        QCOMPARE(row.pivot->item(QStringLiteral("first"))->property("isSelected").toBool(), true);
        QCOMPARE(row.pivot->item(QStringLiteral("second"))->property("isSelected").toBool(), false);
    }

    void barStretchesOverAndShrinksOnto()
    {
        Row<Pivot> row;
        row.pivot->setCurrentItem(QStringLiteral("first")); // first selection: no slide
        QCOMPARE(row.bar(), QRect(32, 37, 16, 3));
        QCOMPARE(row.pivot->animation()->state(), QAbstractAnimation::Stopped);
        // The pivot is visible and already has a current item, so this selection slides.
        row.pivot->setCurrentItem(QStringLiteral("second"));
        QCOMPARE(row.pivot->animation()->state(), QAbstractAnimation::Running);
        row.pivot->animation()->setCurrentTime(200);
        // Partway through, the bar covers both places, from the old left edge at 32 to the new
        // right edge at 128, which is 96 wide. After that its left edge catches up until 16 pixels
        // are left at 112.
        QCOMPARE(row.bar(), QRect(32, 37, 96, 3));
        row.pivot->animation()->setCurrentTime(600);
        QCOMPARE(row.bar(), QRect(112, 37, 16, 3));
        // The bar is drawn in the theme colour under the current item.
        QCOMPARE(grabOf(*row.pivot).pixel(120, 38), themeColor().rgb());
    }

    void hiddenPivotPlacesTheBarDirectly()
    {
        Row<Pivot> row(false);
        // The second selection would slide on a visible pivot; while hidden, the bar just takes
        // its new place and no animation is left running when the window appears.
        row.pivot->setCurrentItem(QStringLiteral("first"));
        row.pivot->setCurrentItem(QStringLiteral("second"));
        QCOMPARE(row.pivot->animation()->state(), QAbstractAnimation::Stopped);
        row.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row.host));
        QCOMPARE(row.bar(), QRect(112, 37, 16, 3));
        row.pivot->setCurrentItem(QStringLiteral("first"));
        QCOMPARE(row.pivot->animation()->state(), QAbstractAnimation::Running);
    }

    void clickSelectsBeforeItReports()
    {
        Row<Pivot> row;
        QString seen;
        // The slot reads the current item while the signal is being delivered. An old or empty key
        // after the slash would mean that the click was reported before the selection changed.
        connect(row.pivot, &Pivot::itemClicked, row.pivot,
                [&seen, &row](const QString &key) { seen = key + QLatin1Char('/') + row.pivot->currentItem(); });
        QTest::mouseClick(row.pivot->item(QStringLiteral("second")), Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("second/second"));
    }

    void barFollowsTheLayout()
    {
        Row<Pivot> row;
        row.pivot->setCurrentItem(QStringLiteral("second"));
        // Widening the first item to 120 pushes the second one to x 120, so its bar belongs at 120
        // + 32 = 152.
        row.pivot->item(QStringLiteral("first"))->setFixedWidth(120);
        row.pivot->setFixedWidth(200);
        // The layout moves the items only when its events are processed, so the comparison is
        // retried for a while.
        QTRY_COMPARE(row.bar(), QRect(152, 37, 16, 3));
    }

    void segmentedBoxSitsOnTheSegmentAndGlides()
    {
        Row<SegmentedWidget> row;
        QCOMPARE(row.pivot->animation()->duration(), 187);
        QCOMPARE(row.pivot->item(QStringLiteral("first"))->property("sqw").toString(), QStringLiteral("SegmentedItem"));
        const QImage before = grabOf(*row.pivot);
        // This pixel lies where the second segment's bar would be, and nothing is selected yet.
        QVERIFY(before.pixel(80 + 40, 38) != themeColor().rgb()); // no bar yet
        row.pivot->setCurrentItem(QStringLiteral("first"));
        QCOMPARE(grabOf(*row.pivot).pixel(40, 37), themeColor().rgb());

        row.pivot->setCurrentItem(QStringLiteral("second"));
        row.pivot->animation()->setCurrentTime(187);
        // Slide mode: a straight move, no stretching.
        QCOMPARE(row.bar(), QRect(112, 37, 16, 3));
        // Rewinding to the start shows the bar at the first segment, still 16 wide; the pivot's
        // bar would grow on the way.
        row.pivot->animation()->setCurrentTime(0);
        QCOMPARE(row.bar(), QRect(32, 37, 16, 3));
    }

    void segmentedBoxColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        // The alpha decides how strongly the white box covers the ground: 179 is about 70 percent,
        // 15 about 6 percent.
        QTest::newRow("light") << false << QColor(255, 255, 255, 179);
        QTest::newRow("dark") << true << QColor(255, 255, 255, 15);
    }

    void segmentedBoxColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        Row<SegmentedWidget> row;
        row.pivot->setCurrentItem(QStringLiteral("first"));
        // Paint onto a known ground: the box's fill blends with it.
        QImage ground(row.pivot->size(), QImage::Format_ARGB32);
        ground.fill(QColor(100, 100, 100));
        // Passing only DrawChildren leaves out the widget's window background, which would
        // otherwise cover the grey ground.
        row.pivot->render(&ground, QPoint(), QRegion(), QWidget::DrawChildren);
        // The first sample lies in the selected segment near its left edge, the second in the
        // unselected one, so they differ by the box alone.
        const QColor inside = ground.pixelColor(8, 20);
        const QColor outside = ground.pixelColor(150, 20); // clear of the text
        // The box lightens what is under it by its alpha towards white.
        const double alpha = fill.alphaF();
        // On a ground of 100 the light box gives 100 + 155 * 179 / 255, about 209, and the dark
        // one 100 + 155 * 15 / 255, about 109. The ground is measured rather than assumed, and 4
        // levels are left for rounding.
        const int expected = qRound(outside.red() + (255 - outside.red()) * alpha);
        QVERIFY2(qAbs(inside.red() - expected) <= 4,
                 qPrintable(QStringLiteral("%1 vs %2").arg(inside.red()).arg(expected)));
    }

    void toggleToolBoxFollowsTheCurrentToggle()
    {
        QWidget host;
        auto *row = new SegmentedToggleToolWidget(&host);
        // An empty icon is accepted; only the key decides whether an item is refused.
        QVERIFY(row->addItem(QStringLiteral("grid"), QIcon()));
        QVERIFY(row->addItem(QStringLiteral("list"), QIcon()));
        QCOMPARE(row->addItem(QStringLiteral("list"), QIcon()), nullptr);
        QCOMPARE(row->addItem(QString(), QIcon()), nullptr);
        host.resize(200, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(row->selectionGeometry().isNull());
        QSignalSpy changed(row, &SegmentedToggleToolWidget::currentItemChanged);
        // There is no earlier box to slide from, so the box lands on the toggle at once.
        row->setCurrentItem(QStringLiteral("grid")); // placed, not slid
        QCOMPARE(row->selectionGeometry(), row->item(QStringLiteral("grid"))->geometry());
        QCOMPARE(row->slideAnimation()->state(), QAbstractAnimation::Stopped);
        // The accent box under the toggle (its own checked look darkens it a little).
        const QColor box = grabOf(*row).pixelColor(19, 16);
        const QColor accent = themeColor();
        QVERIFY2(qAbs(box.red() - accent.red()) <= 12 && qAbs(box.green() - accent.green()) <= 12
                     && qAbs(box.blue() - accent.blue()) <= 12,
                 qPrintable(box.name()));

        QTest::mouseClick(row->item(QStringLiteral("list")), Qt::LeftButton);
        QCOMPARE(row->currentItem(), QStringLiteral("list"));
        QVERIFY(row->item(QStringLiteral("list"))->isChecked());
        QCOMPARE(row->slideAnimation()->state(), QAbstractAnimation::Running);
        // At 187, the end of the slide, the box matches the new toggle exactly.
        row->slideAnimation()->setCurrentTime(187);
        QCOMPARE(row->selectionGeometry(), row->item(QStringLiteral("list"))->geometry());
        row->setCurrentItem(QStringLiteral("list"));
        row->setCurrentItem(QStringLiteral("none"));
        // One signal for "grid" and one for the click on "list"; the repeated and the unknown key
        // add none.
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_MAIN(TestPivot)
#include "tst_pivot.moc"
