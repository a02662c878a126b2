/*
 * Checks the icon widget, separators, clickable window, box layout and splash screen, mostly by
 * painting them and locating colours in the resulting image. Two helpers reduce an image to the
 * bounding box of its matching pixels, so size and centring are checked in one comparison. The
 * theme is global and returns to light before each test. Where a widget is handed over for
 * deletion, the test flushes deferred deletes itself and watches the object through a QPointer.
 */
#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/thememanager.h"
#include "kit/components/clickablewindow.h"
#include "kit/components/iconwidget.h"
#include "kit/components/separator.h"
#include "kit/components/splashscreen.h"
#include "kit/components/vboxlayout.h"
#include "kit/components/window/titlebar.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

using kittest::grabOf;
using kittest::solidIcon;

// Bounding box of the pixels of one colour in a grab.
QRect exactArea(const QImage &image, QColor color)
{
    // A null rectangle united with another yields the other, so the first match starts the box and
    // an image without a match returns an empty one. The match is exact, alpha included; one stray
    // pixel of the colour would widen the result.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Bounding box of the opaque dark pixels (the add symbol on its tile).
QRect darkArea(const QImage &image)
{
    // Only fully opaque pixels count, so a translucent shadow or edge is left out even when it is
    // dark. An empty rectangle means that no pixel qualified.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void iconWidgetFillsItselfWithoutAnIconSize()
    {
        IconWidget widget;
        widget.resize(40, 40);
        QCOMPARE(widget.property("sqw").toString(), QStringLiteral("IconWidget"));
        QCOMPARE(widget.property("sqw-style-source").toInt(), int(SableStyleSheet::IconWidget));
        widget.setIcon(solidIcon(Qt::red, 40));
        QCOMPARE(exactArea(grabOf(widget), Qt::red), QRect(0, 0, 40, 40));
    }

    // The icon is drawn at the icon size, not at its source size of 64, and centred: (40 - 16) / 2
    // = 12. The size hint follows the icon size.
    void iconWidgetCentresItsIconSize()
    {
        IconWidget widget;
        widget.resize(40, 40);
        widget.setIcon(solidIcon(Qt::red, 64));
        widget.setIconSize(QSize(16, 16));
        QCOMPARE(widget.sizeHint(), QSize(16, 16));
        QCOMPARE(exactArea(grabOf(widget), Qt::red), QRect(12, 12, 16, 16));

        // An icon size larger than the widget is bounded by it.
        widget.setIconSize(QSize(80, 80));
        QCOMPARE(exactArea(grabOf(widget), Qt::red), QRect(0, 0, 40, 40));
    }

    // Setting the same icon again must not signal, so the count stays at 1 until a different one
    // arrives.
    void iconWidgetSignalsOnlyNewIcons()
    {
        IconWidget widget;
        QVERIFY(widget.icon().isNull());
        QVERIFY(!widget.iconSize().isValid());
        QSignalSpy changed(&widget, &IconWidget::iconChanged);
        const QIcon icon = solidIcon(Qt::blue);
        widget.setIcon(icon);
        widget.setIcon(icon);
        QCOMPARE(changed.count(), 1);
        widget.setIcon(SableIcon::Home);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!widget.icon().isNull());

        // Each dimension is raised to at least 1 on its own, so (-5, 3) becomes (1, 3) and the
        // valid height is kept.
        widget.setIconSize(QSize(0, 0));
        QCOMPARE(widget.iconSize(), QSize(1, 1));
        widget.setIconSize(QSize(-5, 3));
        QCOMPARE(widget.iconSize(), QSize(1, 3));
    }

    // newInstance() finds only constructors known to the meta-object, those marked Q_INVOKABLE,
    // and returns null otherwise. Dropping that mark or the QWidget * parameter from one of these
    // classes breaks this test, and the message names the class.
    void iconWidgetsAreBuiltByTheMetaObject()
    {
        for (const QMetaObject *meta : {&IconWidget::staticMetaObject, &HorizontalSeparator::staticMetaObject,
                                        &VerticalSeparator::staticMetaObject, &ClickableWindow::staticMetaObject,
                                        &AddFolderCard::staticMetaObject, &VBoxLayout::staticMetaObject}) {
            QScopedPointer<QObject> object(meta->newInstance(Q_ARG(QWidget *, nullptr)));
            QVERIFY2(object, meta->className());
        }
    }

    void separatorsDrawOneThemedLine_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("line");
        QTest::newRow("light") << Theme::Light << QColor(0, 0, 0, 22);
        QTest::newRow("dark") << Theme::Dark << QColor(255, 255, 255, 51);
    }

    void separatorsDrawOneThemedLine()
    {
        QFETCH(Theme, theme);
        QFETCH(QColor, line);
        ThemeManager::instance()->setTheme(theme);
        QCOMPARE(separatorColor(), line);

        HorizontalSeparator horizontal;
        horizontal.resize(50, 10);
        // The height is fixed, so the 10 asked for above is ignored.
        QCOMPARE(horizontal.height(), 3);
        QCOMPARE(horizontal.property("sqw").toString(), QStringLiteral("HorizontalSeparator"));
        // The separator paints its line itself and is not registered with the style sheet manager.
        QVERIFY(!StyleSheetManager::instance()->contains(&horizontal));
        horizontal.setAttribute(Qt::WA_TranslucentBackground);
        QImage image(50, 3, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it has to be cleared before alpha can be
        // measured. DrawChildren without DrawWindowBackground keeps the window colour out of the
        // image.
        image.fill(Qt::transparent);
        horizontal.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The 1-pixel antialiased line at y = 1 straddles rows 0 and 1 across the whole width.
        for (int x = 0; x < 50; x += 7) {
            QVERIFY(qAlpha(image.pixel(x, 0)) > 0);
            QVERIFY(qAlpha(image.pixel(x, 1)) > 0);
            QCOMPARE(qAlpha(image.pixel(x, 2)), 0);
            // The two rows share the coverage of one line, so their alphas together may not exceed
            // the line's own, plus 2 for rounding. In the light theme that is at most 24.
            QVERIFY(qAlpha(image.pixel(x, 0)) + qAlpha(image.pixel(x, 1)) <= line.alpha() + 2);
        }

        VerticalSeparator vertical;
        vertical.resize(10, 40);
        QCOMPARE(vertical.width(), 3);
        QCOMPARE(vertical.property("sqw").toString(), QStringLiteral("VerticalSeparator"));
    }

    // Any button sets the pressed state, but only a left release emits the click, and its position
    // does not matter.
    void clickableWindowClicksOnALeftRelease()
    {
        ClickableWindow window;
        QCOMPARE(window.size(), QSize(292, 72));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        QSignalSpy clicked(&window, &ClickableWindow::clicked);

        QTest::mousePress(&window, Qt::RightButton);
        QVERIFY(window.isPressed());
        QTest::mouseRelease(&window, Qt::RightButton);
        QVERIFY(!window.isPressed());
        QCOMPARE(clicked.count(), 0);

        QTest::mousePress(&window, Qt::LeftButton);
        // Released elsewhere: still a click.
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(500, 500));
        QCOMPARE(clicked.count(), 1);
    }

    // The base column is a grey level used for all three channels, both for the window at rest and
    // for the edge that remains while hovered.
    void clickableWindowPaintsItsStates_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<int>("base");
        QTest::addColumn<QColor>("hoverFill");
        QTest::newRow("light") << Theme::Light << 204 << QColor(230, 230, 230);
        QTest::newRow("dark") << Theme::Dark << 51 << QColor(24, 24, 24);
    }

    void clickableWindowPaintsItsStates()
    {
        QFETCH(Theme, theme);
        QFETCH(int, base);
        QFETCH(QColor, hoverFill);
        ThemeManager::instance()->setTheme(theme);
        ClickableWindow window;
        // (146, 36) is the centre of the fixed 292 x 72 window.
        QCOMPARE(grabOf(window).pixelColor(146, 36), QColor(base, base, base));

        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(window.isHovered());
        const QImage hovered = grabOf(window);
        QCOMPARE(hovered.pixelColor(146, 36), hoverFill);
        // One pixel below the top edge the base grey is still there, so the hover fill must stay
        // inside a border.
        QCOMPARE(hovered.pixelColor(146, 1), QColor(base, base, base));

        QTest::mousePress(&window, Qt::LeftButton);
        // The pressed grey is the same in both themes and wins over hover, which is still active.
        QCOMPARE(grabOf(window).pixelColor(146, 36), QColor(153, 153, 153));
        QTest::mouseRelease(&window, Qt::LeftButton);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&window, &leave);
        QVERIFY(!window.isHovered());
    }

    // Relies on the light theme set by init(), since only a dark symbol on a light tile can be
    // found by darkArea(). Pressing draws the symbol smaller.
    void addFolderCardDrawsItsSymbolCentred()
    {
        AddFolderCard card;
        // The plus is black on the light tile, centred.
        const QRect dark = darkArea(grabOf(card));
        QVERIFY(!dark.isEmpty());
        QVERIFY(dark.width() <= 22 && dark.height() <= 22);
        QVERIFY(qAbs(dark.center().x() - 146) <= 1);
        QVERIFY(qAbs(dark.center().y() - 36) <= 1);

        QTest::mousePress(&card, Qt::LeftButton);
        QVERIFY(darkArea(grabOf(card)).width() < dark.width());
    }

    void vBoxLayoutKeepsItsWidgets()
    {
        QWidget holder;
        auto *layout = new VBoxLayout(&holder);
        auto *a = new QWidget;
        auto *b = new QWidget;
        // The second a and the null pointer are skipped, so the layout ends up with each widget
        // once, in order.
        layout->addWidgets({a, b, a, nullptr});
        QCOMPARE(layout->widgets(), (QList<QWidget *>{a, b}));
        QCOMPARE(layout->count(), 2);
        layout->takeWidget(a);
        QCOMPARE(layout->widgets(), QList<QWidget *>{b});
        QCOMPARE(layout->count(), 1);
        // Taking a widget out of the layout leaves its parent alone, so the holder still owns and
        // deletes it. removeAllWidgets() differs in that it deletes the widgets too.
        QCOMPARE(a->parent(), &holder);
        QPointer<QWidget> watched(b);
        layout->removeAllWidgets();
        QVERIFY(layout->widgets().isEmpty());
        // No event loop runs here, so pending deletes are carried out only when asked for by this
        // event type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watched.isNull());
    }

    // The icon is centred again on each resize: (400 - 64) / 2 = 168 and (300 - 64) / 2 = 118,
    // later (200 - 64) / 2 = 68 and (100 - 64) / 2 = 18.
    void splashCentresItsIcon()
    {
        SplashScreen splash(solidIcon(Qt::red, 64));
        splash.resize(400, 300);
        splash.show();
        splash.setIconSize(QSize(64, 64));
        QCOMPARE(splash.iconSize(), QSize(64, 64));
        QCOMPARE(splash.iconWidget()->geometry(), QRect(168, 118, 64, 64));
        QCOMPARE(exactArea(grabOf(splash), Qt::red), QRect(168, 118, 64, 64));
        splash.resize(200, 100);
        QCOMPARE(splash.iconWidget()->pos(), QPoint(68, 18));
        QCOMPARE(grabOf(splash).pixelColor(2, 2), QColor(243, 243, 243));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(grabOf(splash).pixelColor(2, 2), QColor(32, 32, 32));
    }

    // The splash becomes the parent of its title bar and keeps it as wide as itself. A replaced
    // bar is deleted, so callers must not use the old pointer afterwards.
    void splashTakesATitleBar()
    {
        SplashScreen splash;
        splash.resize(300, 200);
        splash.show();
        auto *first = new SableTitleBar;
        splash.setTitleBar(first);
        QCOMPARE(first->parent(), &splash);
        QCOMPARE(first->size(), QSize(300, 48));
        QVERIFY(first->isHidden());
        splash.setTitleBar(first); // the same one again is kept
        // Watching starts after the repeated call, so the pointer turns null only through the
        // replacement below.
        QPointer<QWidget> watched(first);
        auto *second = new SableTitleBar;
        splash.setTitleBar(second);
        QCOMPARE(splash.titleBar(), second);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watched.isNull());
        splash.resize(500, 200);
        QCOMPARE(second->width(), 500);
        splash.setTitleBar(nullptr);
        QCOMPARE(splash.titleBar(), nullptr);
    }

    void splashFinishCloses()
    {
        SplashScreen splash;
        splash.show();
        QVERIFY(splash.isVisible());
        splash.finish();
        QVERIFY(!splash.isVisible());
    }
};

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
