/*
 * Drives the button variants as a user would, with synthetic presses and releases, and judges them
 * by the signals they emit, by where their menu appears and by single pixels of grabbed images. A
 * test with several cases takes them from the function of the same name ending in _data, whose
 * rows QFETCH reads back. The theme is shared by the whole process, so it starts light and is set
 * back to light after every case. Menus are created without a parent and tied to their window or
 * button by its destroyed signal, so a test that opens one also closes it.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/buttons/splitbutton.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/kittest.h"

#include <QDesktopServices>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

using kittest::grabOf;
using kittest::screenArea;
using kittest::solidIcon;

// Compares channel by channel and ignores alpha, so a half-transparent pixel can match an opaque
// colour. With the default tolerance, 250 against 255 passes and 248 does not.
bool variantNear(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Builds a menu of the given number of rows without handing it to the parent as a child. The
// caller doesn't delete it: the parent's destruction does.
RoundMenu *menuOf(QObject *parent, int rows)
{
    auto *menu = new RoundMenu;
    // The deletion is deferred to the event loop, so the menu can outlive a window declared on the
    // stack for a short while. A menu left open would still be on the screen when the next window
    // is shown.
    QObject::connect(parent, &QObject::destroyed, menu, &QObject::deleteLater);
    for (int i = 0; i < rows; ++i)
        menu->addAction(QStringLiteral("Choice %1").arg(i));
    return menu;
}

// Receives the urls the desktop services would open.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // Urls in the order they arrived, kept across several clicks so that a test can check that
    // nothing extra was opened.
    QList<QUrl> opened;
public Q_SLOTS:
    // Found by name through the meta-object when a url is dispatched, which is why it must be a
    // slot and why the class needs Q_OBJECT. Renaming it means changing the string given to
    // setUrlHandler as well.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestButtonVariants : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test, so no widget exists yet when the settings are isolated
        // and the theme is chosen.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }
    // Qt Test calls this after each data row, even one that a failed check left early, so a dark
    // row can't colour the tests that follow.
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void toggleIconIsTintedOnlyWhileChecked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("TogglePushButton") << "push";
        QTest::newRow("ToggleButton") << "toggle";
        QTest::newRow("ToggleToolButton") << "tool";
    }
    void toggleIconIsTintedOnlyWhileChecked()
    {
        QFETCH(QString, kind);
        std::unique_ptr<QAbstractButton> button;
        if (kind == QLatin1String("push")) {
            // The icon is set through the concrete type because QAbstractButton::setIcon isn't
            // virtual: called through the base pointer, a setIcon declared by the derived class
            // would be passed over.
            auto *b = new TogglePushButton;
            b->setIcon(solidIcon(Qt::red));
            button.reset(b);
        } else if (kind == QLatin1String("toggle")) {
            auto *b = new ToggleButton;
            b->setIcon(solidIcon(Qt::red));
            button.reset(b);
        } else {
            auto *b = new ToggleToolButton;
            b->setIcon(solidIcon(Qt::red));
            button.reset(b);
        }
        QVERIFY(button->isCheckable());
        button->resize(kind == QLatin1String("tool") ? QSize(40, 34) : QSize(120, 34));
        button->ensurePolished();
        const QPoint probe = kind == QLatin1String("tool") ? QPoint(20, 17)
                                                           : QPoint(button->width() / 2 - 12 + 12 + 8, 17);
        // Find the icon's centre by looking for red while unchecked.
        QImage image = grabOf(*button);
        // Negative coordinates mean that nothing has been found. The inner break leaves only the
        // row, and the outer condition on red.x() then ends the search.
        QPoint red(-1, -1);
        for (int y = 0; y < image.height() && red.x() < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (variantNear(image.pixelColor(x, y), Qt::red)) {
                    red = QPoint(x + 4, y + 4);
                    break;
                }
        QVERIFY2(red.x() >= 0, qPrintable(QStringLiteral("no red icon near %1,%2").arg(probe.x()).arg(probe.y())));
        // The same pixel is read again after checking, so the icon must stay in place and change
        // only its colour. The point lies 4 pixels right of and below the first red one, which
        // keeps it off the icon's blended edge.
        button->setChecked(true);
        image = grabOf(*button);
        QVERIFY(variantNear(image.pixelColor(red), Qt::white));
    }

    void pillFaces_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::newRow("push") << false;
        QTest::newRow("tool") << true;
    }
    void pillFaces()
    {
        QFETCH(bool, tool);
        std::unique_ptr<QAbstractButton> button;
        if (tool)
            button.reset(new PillToolButton);
        else
            button.reset(new PillPushButton);
        QVERIFY(button->isCheckable());
        button->resize(120, 32);
        QImage image = grabOf(*button);
        // Unchecked: a light face with a faint border, round ends left open at the corners.
        QColor face = image.pixelColor(60, 4);
        QVERIFY2(face.lightness() > 200, qPrintable(face.name()));
        // Full transparency at the corner shows that the grab holds only the pill and no
        // rectangular background behind its round ends.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        button->setChecked(true);
        image = grabOf(*button);
        // Two rows below the edge the accent must match within 6 per channel. The outermost row is
        // allowed 40, since edge pixels may be blended.
        face = image.pixelColor(60, 2);
        QVERIFY2(variantNear(face, themeColor()), qPrintable(face.name()));
        // No border: the face reaches the top edge.
        QVERIFY(variantNear(image.pixelColor(60, 0), themeColor(), 40));
    }

    void dropDownOpensOnlyOnALeftReleaseInside_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("opens");
        QTest::newRow("left inside") << int(Qt::LeftButton) << QPoint(20, 10) << true;
        // The release point is the same as in the first row, so only the mouse button can make the
        // difference.
        QTest::newRow("right inside") << int(Qt::RightButton) << QPoint(20, 10) << false;
        // x = 400 lies far beyond the button's right edge, so this release must count as a
        // cancelled click.
        QTest::newRow("left dragged out") << int(Qt::LeftButton) << QPoint(400, 10) << false;
    }
    void dropDownOpensOnlyOnALeftReleaseInside()
    {
        QFETCH(int, button);
        QFETCH(QPoint, release);
        QFETCH(bool, opens);
        QWidget window;
        window.move(200, 200);
        auto *drop = new DropDownPushButton(QStringLiteral("Mode"), &window);
        RoundMenu *menu = menuOf(&window, 3);
        drop->setMenu(menu);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(drop, &QAbstractButton::clicked);
        QTest::mousePress(drop, Qt::MouseButton(button), {}, QPoint(20, 10));
        // Waits for the chevron to reach its full 2 pixels before releasing. This holds for the
        // right button too: any press moves the chevron, and only opening the menu depends on
        // which button it was.
        QTRY_COMPARE_WITH_TIMEOUT(drop->arrowOffset(), 2, 1000);
        QTest::mouseRelease(drop, Qt::MouseButton(button), {}, release);
        // Checked without waiting, so the menu has to open within the handling of the release
        // itself. A delayed opening would fail the first row.
        QCOMPARE(menu->isVisible(), opens);
        QCOMPARE(clicked.count(), opens ? 1 : 0);
        // The chevron springs back in every case.
        QTRY_COMPARE_WITH_TIMEOUT(drop->arrowOffset(), 0, 2000);
        // Has no effect in the rows where nothing opened; in the first row it takes the popup away
        // before the window goes out of scope.
        menu->close();
    }

    void dropDownChoosesTheSideWithMoreRoom_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("nearBottom");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal room goes down") << 3 << false << int(MenuAnimationType::DropDown);
        // Six rows make the menu taller than the strip left under the window, so opening upwards
        // is the only side with room.
        QTest::newRow("near the bottom goes up") << 6 << true << int(MenuAnimationType::PullUp);
    }
    void dropDownChoosesTheSideWithMoreRoom()
    {
        QFETCH(int, rows);
        QFETCH(bool, nearBottom);
        QFETCH(int, expected);
        const QRect a = screenArea();
        // The two kinds share every expectation, since both must place their menu by the same
        // rule. Each pass builds its own window and menu.
        for (int kind = 0; kind < 2; ++kind) {
            QWidget window;
            // Without a frame, the position given to move() is also that of the content. A title
            // bar would push the button down and upset the balance of room above and below it.
            window.setWindowFlags(Qt::FramelessWindowHint);
            window.resize(300, 40);
            // Near the bottom, the 40 pixel high window starts 60 above the screen's last row and
            // leaves about 20 below itself. Otherwise it stands across the middle of the screen.
            window.move(a.left() + 100, nearBottom ? a.bottom() - 60 : a.center().y() - 20);
            RoundMenu *menu = menuOf(&window, rows);
            QWidget *clickable = nullptr;
            if (kind == 0) {
                auto *drop = new DropDownPushButton(QStringLiteral("A wide drop-down button"), &window);
                drop->setMenu(menu);
                clickable = drop;
            } else {
                auto *split = new SplitPushButton(&window);
                split->setText(QStringLiteral("A wide split button"));
                split->setFlyout(menu);
                clickable = split->dropButton();
            }
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::mouseClick(clickable, Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(menu->isVisible());
            QCOMPARE(int(menu->animationType()), expected);
            // Let the opening slide finish so the list stands at its place.
            QTRY_COMPARE_WITH_TIMEOUT(menu->view()->pos(), QPoint(12, 8), 3000);
            // The split button is clicked on its narrow drop half, but the list must line up with
            // the whole control, so the measuring is done against the parent of that half.
            QWidget *anchor = kind == 0 ? clickable : clickable->parentWidget();
            // Both rectangles are brought into global coordinates, because the button and the menu
            // live in different top-level windows and their own positions can't be compared.
            const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
            const QRect list(menu->view()->mapToGlobal(QPoint(0, 0)), menu->view()->size());
            if (expected == int(MenuAnimationType::DropDown))
                QVERIFY(list.top() >= button.bottom());
            else
                QVERIFY(list.bottom() <= button.top() + 12);
            // Never narrower than the button, and centred on it.
            QVERIFY(list.width() >= button.width());
            // One pixel of slack covers QRect::center(), which works in whole pixels: an even and
            // an odd width can't share an exact centre.
            QVERIFY(std::abs(list.center().x() - button.center().x()) <= 1);
            menu->close();
        }
    }

    void dropDownWithoutMenuOnlyClicks()
    {
        DropDownToolButton drop;
        RoundMenu *menu = new RoundMenu;
        drop.setMenu(menu);
        // Deletes the menu while the button still refers to it. The button must notice and report
        // null, otherwise the click below would reach a dead object.
        delete menu;
        QCOMPARE(drop.menu(), nullptr);
        QSignalSpy clicked(&drop, &QAbstractButton::clicked);
        drop.resize(60, 32);
        drop.show();
        QTest::mouseClick(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
    }

    void disabledChevronStaysPut()
    {
        DropDownPushButton drop(QStringLiteral("Mode"));
        drop.resize(140, 32);
        drop.setEnabled(false);
        const QImage rest = grabOf(drop);
        // The offset is stored even while disabled and only the painting ignores it. That is why
        // the grab after enabling differs from the one taken at offset 0.
        drop.setArrowOffset(2);
        QCOMPARE(grabOf(drop), rest);
        drop.setEnabled(true);
        const QImage up = grabOf(drop);
        drop.setArrowOffset(0);
        QVERIFY(grabOf(drop) != up);
    }

    void hyperlinksOpenOnlyValidUrls()
    {
        UrlSink sink;
        // Sends https urls to the sink instead of a browser. The registration is global to the
        // process and holds a pointer to this local object, so it is taken back at the end of the
        // test.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        HyperlinkButton link(QStringLiteral("https://example.invalid/manual"), QStringLiteral("Manual"));
        HyperlinkButton empty;
        empty.setUrl(QString());
        QSignalSpy clicked(&empty, &QAbstractButton::clicked);
        // A click given no position lands on the widget's centre, so the buttons get a definite
        // size first.
        link.resize(100, 30);
        empty.resize(100, 30);
        QTest::mouseClick(&link, Qt::LeftButton);
        QTest::mouseClick(&empty, Qt::LeftButton);
        // The button without a url still emits clicked; only the opening is skipped. The list
        // compared next therefore holds one entry after two clicks.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/manual"))});
        HyperlinkToolButton tool;
        tool.setUrl(QUrl(QStringLiteral("https://example.invalid/tool")));
        tool.resize(40, 30);
        QTest::mouseClick(&tool, Qt::LeftButton);
        // The sink still holds the url of the first link, hence 2 and not 1.
        QCOMPARE(sink.opened.size(), 2);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void splitHalvesEmitTheirOwnSignals()
    {
        SplitPushButton split;
        split.setText(QStringLiteral("Run"));
        split.show();
        // Both spies live through the whole test and are never cleared, so each expected count
        // includes the clicks before it.
        QSignalSpy clicked(&split, &SplitPushButton::clicked);
        QSignalSpy drop(&split, &SplitWidgetBase::dropDownClicked);
        QTest::mouseClick(split.dropButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(drop.count(), 1);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(split.button(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(drop.count(), 1);
        // A right click on the drop half opens nothing.
        RoundMenu *menu = menuOf(&split, 2);
        // Set only now, so the clicks above prove that the drop half emits its signal without any
        // menu attached.
        split.setFlyout(menu);
        QTest::mouseClick(split.dropButton(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!menu->isVisible());
        QCOMPARE(drop.count(), 1);
        // Nor does a press dragged out before the release.
        QTest::mousePress(split.dropButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(split.dropButton(), Qt::LeftButton, {}, QPoint(300, 5));
        QVERIFY(!menu->isVisible());
        QCOMPARE(drop.count(), 1);
        // A left click opens it.
        QTest::mouseClick(split.dropButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(menu->isVisible());
        // Opening the menu doesn't replace the signal: dropDownClicked goes from 1 to 2 on the
        // same click.
        QCOMPARE(drop.count(), 2);
        menu->close();
    }

    void splitGrowsWithItsTextAndKeepsOneHeight()
    {
        SplitPushButton split;
        split.setText(QStringLiteral("Go"));
        split.show();
        const int narrow = split.width();
        // The width is read straight after the call, so setText must resize the control itself and
        // not leave it to a later layout pass.
        split.setText(QStringLiteral("Start the filling sequence"));
        QVERIFY(split.width() > narrow);
        QCOMPARE(split.size(), split.sizeHint());
        QCOMPARE(split.button()->height(), split.dropButton()->height());
        QCOMPARE(split.text(), QStringLiteral("Start the filling sequence"));
    }

    void customDropIconPinsTheArrow()
    {
        SplitDropButton drop;
        drop.resize(22, 32);
        drop.show();
        QTest::mousePress(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        // The icon has to arrive while the arrow is already on its way, so that both the offset
        // and the running animation need to be reset.
        QTRY_VERIFY(drop.arrowOffset() > 0);
        drop.setDropIcon(solidIcon(Qt::blue, 10));
        QVERIFY(drop.customDropIcon());
        QCOMPARE(drop.arrowOffset(), 0.0);
        QCOMPARE(drop.arrowAnimation()->state(), QAbstractAnimation::Stopped);
        QTest::mouseRelease(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mousePress(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        // 60 ms is time enough for an animation started by mistake to move the offset away from 0.
        QTest::qWait(60);
        QCOMPARE(drop.arrowOffset(), 0.0);
        QTest::mouseRelease(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        // Painted centred at the icon size (10 x 10).
        QTest::mouseMove(&drop, QPoint(-50, -50));
        // A 10 x 10 icon centred in 22 x 32 starts at (22 - 10) / 2 = 6 and (32 - 10) / 2 = 11. So
        // (11, 16) is inside it and (3, 16) lies to its left.
        const QImage image = grabOf(drop);
        // Asks only for clearly more blue than red, not for pure blue, because the button paints
        // its icon with an opacity that depends on its state.
        QCOMPARE(image.pixelColor(11, 16).blue() > image.pixelColor(11, 16).red() + 40, true);
        QVERIFY(image.pixelColor(3, 16).blue() < 200 || image.pixelColor(3, 16).red() > 200);
    }

    void unchangedArrowOffsetDoesNotRepaint()
    {
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints;
                // Returning false lets the event go on to the button, so counting doesn't suppress
                // the painting.
                return false;
            }
        } counter;
        SplitDropButton drop;
        drop.resize(22, 32);
        drop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&drop));
        drop.installEventFilter(&counter);
        QTest::qWait(100); // paints of the showing itself
        // Paints caused by showing the widget have been let through by now, so whatever is counted
        // from here on comes from setArrowOffset.
        counter.paints = 0;
        drop.setArrowOffset(0.0);
        // update() only schedules a paint, so the event loop must run before a count of zero means
        // anything.
        QTest::qWait(50);
        QCOMPARE(counter.paints, 0);
        drop.setArrowOffset(1.5);
        QTRY_VERIFY(counter.paints > 0);
    }

    void dropButtonOpacities_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<double>("normal");
        QTest::addColumn<double>("hover");
        QTest::addColumn<double>("pressed");
        QTest::newRow("plain") << false << 0.63 << 1.0 << 0.5;
        QTest::newRow("primary") << true << 1.0 << 0.9 << 0.7;
    }
    void dropButtonOpacities()
    {
        QFETCH(bool, primary);
        QFETCH(double, normal);
        QFETCH(double, hover);
        QFETCH(double, pressed);
        // Both branches become a SplitDropButton pointer, so the getters below are read through
        // the base class and must still give the primary values.
        std::unique_ptr<SplitDropButton> drop(primary ? new PrimarySplitDropButton : new SplitDropButton);
        QCOMPARE(drop->isPrimary(), primary);
        QCOMPARE(drop->normalOpacity(), normal);
        QCOMPARE(drop->hoverOpacity(), hover);
        QCOMPARE(drop->pressedOpacity(), pressed);
        QCOMPARE(drop->property("sqw").toString(),
                 primary ? QStringLiteral("PrimarySplitDropButton") : QStringLiteral("SplitDropButton"));
    }

    void primarySplitChevronContrastsWithTheAccent_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light: white chevron") << false;
        QTest::newRow("dark: black chevron") << true;
    }
    void primarySplitChevronContrastsWithTheAccent()
    {
        QFETCH(bool, dark);
        // The theme is switched before the button is built, so it is dark or light from its first
        // paint.
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        PrimarySplitPushButton split;
        split.setText(QStringLiteral("Run"));
        split.show();
        QWidget *drop = split.dropButton();
        const QImage image = grabOf(*drop);
        // The chevron's centre column, a few pixels around the middle.
        int extreme = dark ? 255 * 3 : 0;
        // Scans a 9 x 9 block and not a single pixel, since the chevron is a thin line whose exact
        // pixels depend on rendering. The start value is the opposite end of the scale from 0 to
        // 765, so the first pixel already replaces it or equals it.
        for (int y = drop->height() / 2 - 4; y <= drop->height() / 2 + 4; ++y)
            for (int x = drop->width() / 2 - 4; x <= drop->width() / 2 + 4; ++x) {
                const QColor c = image.pixelColor(x, y);
                const int sum = c.red() + c.green() + c.blue();
                extreme = dark ? std::min(extreme, sum) : std::max(extreme, sum);
            }
        // Against the accent face above the chevron: brighter in the light theme, darker in the dark one.
        const QColor f = image.pixelColor(drop->width() / 2, 4);
        const int face = f.red() + f.green() + f.blue();
        // The 150 required below is an average of 50 per channel. A white chevron sums to 765, so
        // in the light theme the accent face must stay under 615.
        const QString detail = QStringLiteral("chevron %1, face %2").arg(extreme).arg(face);
        if (dark)
            QVERIFY2(extreme < face - 150, qPrintable(detail));
        else
            QVERIFY2(extreme > face + 150, qPrintable(detail));
    }
};

// Supplies main() with an application object and runs the private slots. The .moc include after it
// is needed because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestButtonVariants)
#include "tst_buttonvariants.moc"
