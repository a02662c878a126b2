/*
 * Checks the badge widgets and the manager that pins a badge to a target widget. Colour tests set
 * a level or a custom colour, switch the shared ThemeManager between light and dark, and compare
 * backgroundColor() or grabbed pixels. Position tests attach a badge, then move, resize or delete
 * the target and compare the badge's place with worked-out coordinates. The theme is process-wide
 * state, so it is put back to light before each test.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/infobadge.h"
#include "kit/kittest.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestBadges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Runs before each test and each data row, so a test may end in the dark theme without
    // affecting the next one.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void levelsAndColours_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        // The numbers are cast to InfoLevel. Attention has no fixed pair of colours here;
        // newBadgeIsAttention compares it with themeColor().
        QTest::newRow("info") << 0 << QColor(138, 138, 138) << QColor(157, 157, 157);
        QTest::newRow("success") << 1 << QColor(15, 123, 15) << QColor(108, 203, 95);
        QTest::newRow("warning") << 3 << QColor(157, 93, 0) << QColor(255, 244, 206);
        QTest::newRow("error") << 4 << QColor(196, 43, 28) << QColor(255, 153, 164);
    }

    void levelsAndColours()
    {
        QFETCH(int, level);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        InfoBadge badge;
        badge.setLevel(InfoLevel(level));
        QCOMPARE(badge.property("level").toString().isEmpty(), false);
        QCOMPARE(badge.backgroundColor(), light);
        // The badge already exists when the theme changes, so its colour must follow the current
        // theme and not the one it was built under.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(badge.backgroundColor(), dark);
        // The pill is painted in it.
        badge.setText(QStringLiteral("7"));
        badge.resize(30, 16);
        badge.setAttribute(Qt::WA_NoSystemBackground);
        // x = 15 is the middle of the 30 px width and y = 1 lies near the top edge, away from both
        // the rounded ends and the digit.
        QCOMPARE(badge.grab().toImage().pixelColor(15, 1), dark);
    }

    void newBadgeIsAttention()
    {
        InfoBadge badge;
        QSignalSpy spy(&badge, &InfoBadge::levelChanged);
        QCOMPARE(badge.level(), InfoLevel::Attention);
        QCOMPARE(badge.backgroundColor(), themeColor());
        QCOMPARE(badge.property("level").toString(), QStringLiteral("Attention"));
        // Setting the level already held must not emit; only the change to Error is counted.
        badge.setLevel(InfoLevel::Attention);
        QCOMPARE(spy.count(), 0);
        badge.setLevel(InfoLevel::Error);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(badge.textFormat(), Qt::PlainText);
    }

    void customColours()
    {
        InfoBadge badge;
        badge.setLightBackgroundColor(Qt::red);
        QCOMPARE(badge.backgroundColor(), QColor(Qt::red));
        // With only a light colour set, the dark theme falls back to it, so red is expected in
        // both themes.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(badge.backgroundColor(), QColor(Qt::red));
        badge.setDarkBackgroundColor(Qt::blue);
        QCOMPARE(badge.backgroundColor(), QColor(Qt::blue));
        // An invalid QColor removes the dark colour, and the getter then returns the light one
        // again.
        badge.setDarkBackgroundColor(QColor());
        QCOMPARE(badge.darkBackgroundColor(), QColor(Qt::red));
    }

    void infoWithoutTarget()
    {
        QWidget parent;
        InfoBadge *badge = InfoBadge::info(42, &parent);
        QCOMPARE(badge->text(), QStringLiteral("42"));
        QCOMPARE(badge->level(), InfoLevel::Info);
        QVERIFY(!badge->manager());
        QCOMPARE(badge->parentWidget(), &parent);
    }

    void iconBadge()
    {
        IconInfoBadge badge;
        QCOMPARE(badge.size(), QSize(16, 16));
        QCOMPARE(badge.property("sqw").toString(), QStringLiteral("IconInfoBadge"));
        QSignalSpy changed(&badge, &IconInfoBadge::iconChanged);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        const QIcon icon(pixmap);
        badge.setIcon(icon);
        badge.setIcon(icon);
        QCOMPARE(changed.count(), 1);
        // An empty size is raised to 1 x 1.
        badge.setIconSize(QSize(0, 0));
        QCOMPARE(badge.iconSize(), QSize(1, 1));
        // A kit icon on the disc: white in the light theme, black in the dark one.
        badge.setIconSize(QSize(12, 12));
        badge.setIcon(SableIcon::Accept);
        badge.setAttribute(Qt::WA_NoSystemBackground);
        // Scans x and y from 2 to 13, the 12 px icon area in a 16 px badge. The centre of the
        // corner pixel (2, 2) is about 7.8 px from the middle, still inside a disc of radius 8.
        const auto lightest = [&badge] {
            const QImage image = badge.grab().toImage();
            int best = 0;
            for (int y = 2; y < 14; ++y)
                for (int x = 2; x < 14; ++x)
                    best = std::max(best, qGray(image.pixel(x, y)));
            return best;
        };
        QVERIFY(lightest() > 230);
        ThemeManager::instance()->setTheme(Theme::Dark);
        const QImage dark = badge.grab().toImage();
        int darkest = 255;
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x)
                darkest = std::min(darkest, qGray(dark.pixel(x, y)));
        QVERIFY(darkest < 30);
    }

    void dotBadge()
    {
        DotInfoBadge dot(nullptr, InfoLevel::Success);
        QCOMPARE(dot.size(), QSize(4, 4));
        QCOMPARE(dot.level(), InfoLevel::Success);
        QVERIFY(dot.text().isEmpty());
    }

    void managerPlacesAndFollows()
    {
        QWidget window;
        auto *target = new QWidget(&window);
        target->setGeometry(100, 50, 80, 30);
        auto *badge = new InfoBadge(&window);
        badge->setFixedSize(20, 16);
        // Moves and resizes of hidden widgets reach their filters only when shown.
        window.show();
        InfoBadgeManager::attach(badge, target, InfoBadgePosition::TopRight);
        // QRect::right() is 100 + 80 - 1 = 179. Half the badge width gives x = 179 - 10 = 169, and
        // half its height gives y = 50 - 8 = 42.
        QCOMPARE(badge->pos(), QPoint(169, 42));
        QVERIFY(badge->manager());
        QCOMPARE(badge->manager()->parent(), badge);
        target->move(110, 60);
        QCOMPARE(badge->pos(), QPoint(179, 52));

        QPointer<InfoBadgeManager> first = badge->manager();
        InfoBadgeManager::attach(badge, target, InfoBadgePosition::BottomLeft);
        // The replaced manager is deleted later, and no event loop runs here, so the deferred
        // deletions are delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // The badge is centred on the corner: x = 110 - 10 = 100, and y is the bottom edge 60 + 29
        // less half the badge height.
        QCOMPARE(badge->pos(), QPoint(100, 60 + 29 - 8));
        target->resize(90, 40);
        QCOMPARE(badge->pos(), QPoint(100, 60 + 39 - 8));

        // The badge belongs to the window, not to the target, so it outlives the target and is
        // hidden.
        delete target;
        QVERIFY(badge->isHidden());
    }

    void managerEdgeCases()
    {
        QWidget window;
        auto *badge = new InfoBadge(&window);
        badge->move(7, 8);
        InfoBadgeManager::attach(badge, nullptr, InfoBadgePosition::TopRight);
        QCOMPARE(badge->pos(), QPoint(7, 8));
        QVERIFY(!badge->manager());
        auto *target = new QWidget(&window);
        // A position outside the enum is refused as a whole: no manager is made and the badge
        // stays where it was.
        InfoBadgeManager::attach(badge, target, InfoBadgePosition(99));
        QVERIFY(!badge->manager());
        QCOMPARE(badge->pos(), QPoint(7, 8));

        // A target without a parent widget takes the badge as its child.
        QWidget lonely;
        lonely.setGeometry(0, 0, 60, 20);
        auto *own = new InfoBadge;
        own->setFixedSize(10, 10);
        InfoBadgeManager::attach(own, &lonely, InfoBadgePosition::Left);
        QCOMPARE(own->parentWidget(), &lonely);
        // center().y() is (0 + 19) / 2 = 9 in integer arithmetic, so the badge lands at (-5, 4),
        // half outside the left edge.
        QCOMPARE(own->pos(), QPoint(-5, lonely.geometry().center().y() - 5));
    }
};

// Supplies main() with an application object. The moc include below is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestBadges)
#include "tst_badges.moc"
