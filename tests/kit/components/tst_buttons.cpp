/*
 * Checks the button family: icon placement and tinting, status colours, press state, and the round
 * and closable variants. Most tests put a button into one state, grab it into an image and compare
 * single pixels or the bounding box of a colour with a calculated value. Solid one-colour icons
 * make the icon easy to find in such an image. Two probe classes expose drawIcon so that tinting
 * can also be checked without painting a whole button. Expected colours depend on the shared
 * theme, which is reset to light before each test.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/statusbutton.h"
#include "kit/kittest.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace SableQt;

namespace {

using kittest::grabOf;
using kittest::solidIcon;

// Compares red, green and blue separately and ignores alpha, so a test that cares about
// transparency must check alpha itself.
bool near(const QColor &a, const QColor &b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Bounding box of the pixels near a colour.
QRect areaOf(const QImage &image, const QColor &color, int tolerance = 4)
{
    // Uniting a null rectangle with a pixel gives just that pixel. If nothing matches the result
    // stays null, which primaryIconTint uses to prove that a colour is absent.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The colour an icon shows through a painter opacity, over a known background.
QColor blended(const QColor &over, const QColor &under, double opacity)
{
    // Linear mix per channel, truncated by int(): white over 205 at opacity 0.81 gives 245.5,
    // hence 245. The callers' tolerance covers that rounding.
    return QColor(int(over.red() * opacity + under.red() * (1 - opacity)),
                  int(over.green() * opacity + under.green() * (1 - opacity)),
                  int(over.blue() * opacity + under.blue() * (1 - opacity)));
}

// Asks the style where the button's contents begin, so it sees padding that a style sheet applies,
// without looking at pixels.
int leftPadding(QWidget &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    return contents.left();
}

// Opens the virtual drawIcon that other kit parts call.
class TextProbe : public TextPushButton
{
public:
    using TextPushButton::drawIcon;
};

class FilledProbe : public FilledPushButton
{
public:
    using FilledPushButton::drawIcon;
};

// Paints the icon alone on a transparent 16 x 16 image and returns its centre pixel, so the alpha
// of the tint survives and no button face is mixed in. The draw argument is a plain function
// pointer; only lambdas without captures can be passed.
QColor drawnIconColour(PushButton *button, void (*draw)(PushButton *, QPainter *, const QRectF &))
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(button, &painter, QRectF(0, 0, 16, 16));
    painter.end();
    return image.pixelColor(8, 8);
}

} // namespace

class TestButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void baseIconIsTakenOverAtNextPaint()
    {
        PushButton button(QStringLiteral("Send"));
        button.resize(160, 32);
        button.show();
        // Waits for the window before setting the icon, so that the first paint is not the one
        // that takes it over.
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.property("hasIcon").toBool(), false);
        const int before = leftPadding(button);
        // QAbstractButton::setIcon() is not virtual, so the call through the base reference
        // bypasses PushButton's own setter. The icon then sits in the base class until the next
        // paint moves it.
        static_cast<QAbstractButton &>(button).setIcon(solidIcon(Qt::red));
        QVERIFY(!button.QAbstractButton::icon().isNull());
        // repaint() paints before it returns, so the takeover can be checked on the next lines;
        // update() would only schedule it.
        button.repaint();
        QVERIFY(button.QAbstractButton::icon().isNull());
        QVERIFY(!button.icon().isNull());
        QVERIFY(!button.property("icon").value<QIcon>().isNull());
        QCOMPARE(button.property("hasIcon").toBool(), true);
        QCOMPARE(leftPadding(button) - before, 24); // 12 px grew to 36 px

        // The icon sits 12 px inside the centred content block of natural width.
        const int mw = button.minimumSizeHint().width();
        const QRect red = areaOf(grabOf(button), Qt::red);
        // The block is mw wide and centred in 160 px, and the icon starts 12 px inside it.
        // Vertically (32 - 16) / 2 = 8.
        QCOMPARE(red, QRect((160 - mw) / 2 + 12, (32 - 16) / 2, 16, 16));

        // A null icon must undo everything: the property goes back to false and the padding to its
        // narrow value.
        button.setIcon(QIcon());
        QCOMPARE(button.property("hasIcon").toBool(), false);
        QCOMPARE(leftPadding(button), before);
    }

    void iconRightToLeft()
    {
        PushButton button(solidIcon(Qt::red), QStringLiteral("Send"));
        button.setLayoutDirection(Qt::RightToLeft);
        button.resize(160, 32);
        const int mw = button.minimumSizeHint().width();
        const int x = (160 - mw) / 2 + 12;
        // x is the left-to-right position, mirrored here. With mw = 100, x = 42 and the mirrored
        // icon starts at 160 - 42 - 16 = 102, leaving 42 px on its right.
        QCOMPARE(areaOf(grabOf(button), Qt::red), QRect(160 - x - 16, 8, 16, 16));
    }

    void sizeHints()
    {
        PushButton plain(QStringLiteral("Connect"));
        const int advance = plain.fontMetrics().horizontalAdvance(QStringLiteral("Connect"));
        // Text plus 12 px on each side. An icon widens the left padding to 36 px, which makes the
        // 48 used below.
        QVERIFY(plain.sizeHint().width() >= advance + 24);
        QCOMPARE(plain.minimumSizeHint(), plain.sizeHint());
        PushButton withIcon(solidIcon(Qt::blue), QStringLiteral("Connect"));
        QVERIFY(withIcon.sizeHint().width() >= advance + 48);
        QVERIFY(withIcon.sizeHint().height() >= 28);
        QCOMPARE(withIcon.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }

    void pressAndHoverFlags()
    {
        PushButton button(QStringLiteral("x"));
        button.resize(80, 32);
        // Both flags start with the value that fails, so a signal that never arrives is caught as
        // well. They are read inside the handlers because isPressed() must already be right when
        // pressed and clicked are emitted.
        bool pressedSeen = false;
        bool releasedSeen = true;
        connect(&button, &QPushButton::pressed, this, [&] { pressedSeen = button.isPressed(); });
        connect(&button, &QPushButton::clicked, this, [&] { releasedSeen = button.isPressed(); });
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(pressedSeen);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!releasedSeen);
        // Keyboard activation never sets the flag.
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Space);
        QVERIFY(!button.isPressed());
    }

    void iconOpacities_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<double>("opacity");
        QTest::newRow("push disabled") << false << true << 0.3628;
        QTest::newRow("push pressed") << false << false << 0.786;
        QTest::newRow("tool disabled") << true << true << 0.43;
        QTest::newRow("tool pressed") << true << false << 0.63;
    }

    void iconOpacities()
    {
        QFETCH(bool, tool);
        QFETCH(bool, disabled);
        QFETCH(double, opacity);
        // A transparent button shows the icon over the window colour, which we read off the grab.
        QScopedPointer<QAbstractButton> button;
        // Tool and push buttons share the rest of the test through QAbstractButton, whose virtual
        // destructor lets the scoped pointer delete either.
        if (tool)
            button.reset(new TransparentToolButton(solidIcon(Qt::red)));
        else
            button.reset(new TransparentPushButton(QString()));
        // The cast selects PushButton's own setter; through the QAbstractButton pointer the base
        // setter would be called.
        if (!tool)
            static_cast<PushButton *>(button.data())->setIcon(solidIcon(Qt::red));
        button->resize(tool ? 40 : 100, 40);
        // The press is not released until after the grab, because the pressed opacity shows only
        // while the button is held.
        if (disabled)
            button->setEnabled(false);
        else
            QTest::mousePress(button.data(), Qt::LeftButton, {}, QPoint(2, 2));
        // The transparent face leaves the icon's opacity in the grab's alpha.
        const QImage image = grabOf(*button);
        // The 40 px tool button has its icon centre at 20. For the push button it is the block's
        // left edge plus 12 px padding plus half the icon: a block of 60 gives 20 + 12 + 8 = 40.
        int cx = 20;
        if (!tool)
            cx = (100 - button->minimumSizeHint().width()) / 2 + 12 + 8;
        const QColor centre = image.pixelColor(cx, 20);
        // Alpha is stored in 8 bits, so the exact opacity cannot be expected; 0.02 allows about
        // five steps of 255.
        QVERIFY2(std::abs(centre.alphaF() - opacity) < 0.02, qPrintable(QString::number(centre.alphaF())));
        // Disabled icons are drawn in the icon's disabled mode (grey), enabled ones keep their colour.
        QCOMPARE(centre.red() > 200 && centre.green() < 20, !disabled);
        if (!disabled)
            QTest::mouseRelease(button.data(), Qt::LeftButton, {}, QPoint(2, 2));
    }

    void primaryIconTint()
    {
        PrimaryPushButton button(solidIcon(Qt::red), QString());
        button.resize(100, 32);
        const int iconX = (100 - button.minimumSizeHint().width()) / 2 + 12 + 8;
        const QImage light = grabOf(button);
        // No red may remain: the primary button recolours its icon. The text is empty, so the
        // white area that is 16 px high is the icon itself.
        QVERIFY(areaOf(light, Qt::red).isNull());
        QCOMPARE(areaOf(light, Qt::white, 2).height(), 16);
        ThemeManager::instance()->setTheme(Theme::Dark);
        button.show(); // re-styled on show
        QCOMPARE(areaOf(grabOf(button), Qt::black, 2).height(), 16);
        // Disabled in the light theme: a white icon at 0.9 under a painter opacity of 0.9.
        ThemeManager::instance()->setTheme(Theme::Light);
        button.setEnabled(false);
        const QImage disabled = grabOf(button);
        // A pixel near the left edge, outside the icon, gives the disabled face colour to blend
        // against.
        const QColor under = disabled.pixelColor(3, 16);
        // The two opacities multiply: 0.9 * 0.9 = 0.81.
        QVERIFY(near(disabled.pixelColor(iconX, 16), blended(Qt::white, under, 0.81), 4));
        // A null icon must stay null and not turn into an empty drawn one.
        QVERIFY(primaryButtonIcon(QIcon()).isNull());
    }

    void variantsKeepTheBaseMetaObject()
    {
        TransparentPushButton transparent;
        // The variant reports its base's class name, so className() and qobject_cast cannot tell
        // it from a PushButton. The sqw property carries the variant's name instead.
        QCOMPARE(QString::fromLatin1(transparent.metaObject()->className()), QStringLiteral("SableQt::PushButton"));
        QCOMPARE(transparent.property("sqw").toString(), QStringLiteral("TransparentPushButton"));
        PrimaryToolButton primary;
        QCOMPARE(QString::fromLatin1(primary.metaObject()->className()), QStringLiteral("SableQt::ToolButton"));
        QCOMPARE(primary.property("sqw").toString(), QStringLiteral("PrimaryToolButton"));
        QCOMPARE(primary.iconSize(), QSize(16, 16));
        QCOMPARE(primary.cursor().shape(), Qt::PointingHandCursor);
    }

    void statusFaces_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("face");
        // The numbers are cast to ButtonStatus. The system colours are fetched when the table is
        // filled, under the light theme that init() has set.
        QTest::newRow("information") << 0 << QColor(128, 128, 128);
        QTest::newRow("success") << 1 << systemColor(SystemColor::Success);
        QTest::newRow("attention") << 2 << QColor(0x00, 0xa2, 0xb7);
        QTest::newRow("warning") << 3 << systemColor(SystemColor::Caution);
        QTest::newRow("error") << 4 << systemColor(SystemColor::Critical);
    }

    void statusFaces()
    {
        QFETCH(int, status);
        QFETCH(QColor, face);
        FilledPushButton filled;
        filled.setText(QStringLiteral("Go"));
        filled.resize(100, 32);
        filled.setStatus(ButtonStatus(status));
        QCOMPARE(filled.property("severity").toString(), buttonStatusName(ButtonStatus(status)));
        // x = 8 at half height lies on the face, to the left of the centred text.
        QVERIFY(near(grabOf(filled).pixelColor(8, 16), face, 2));

        // grab() fills the root widget with its palette's (sheet's) background first; the button's
        // own painting is what is looked at here.
        OutlinedPushButton outlined;
        outlined.setAttribute(Qt::WA_NoSystemBackground);
        outlined.resize(100, 32);
        outlined.setStatus(ButtonStatus(status));
        outlined.setChecked(true);
        // A checked outline takes the status colour; attention stands in for information.
        const QColor outline = status == 0 ? QColor(0x00, 0xa2, 0xb7) : face;
        // Its face is the status colour at alpha 22 (light theme) over nothing.
        const QColor inside = grabOf(outlined).pixelColor(50, 16);
        // At alpha 22 a premultiplied channel has only 23 possible values, so one step is 255 /
        // 22, about 11.6 after conversion back. The tolerance of 12 covers one such step.
        QVERIFY(near(inside, outline, 12));
        QVERIFY(std::abs(inside.alpha() - 22) <= 2);
    }

    void severityMapsToStatus()
    {
        TextPushButton text;
        text.setSeverity(InfoBarSeverity::Warning);
        QCOMPARE(text.status(), ButtonStatus::Warning);
        text.setSeverity(InfoBarSeverity::Error);
        QCOMPARE(text.status(), ButtonStatus::Error);
        // 9 is no known severity and must fall back to Information rather than keep the Error set
        // before it.
        text.setSeverity(InfoBarSeverity(9));
        QCOMPARE(text.status(), ButtonStatus::Information);
        // The name lookup has the same fallback for a value outside the enum.
        QCOMPARE(buttonStatusName(ButtonStatus(42)), QStringLiteral("information"));
        OutlinedToolButton outlined;
        QCOMPARE(outlined.status(), ButtonStatus::Attention);
        QVERIFY(outlined.isCheckable());
        // A Tag only displays its text, so unlike the outlined button above it cannot be checked.
        Tag tag;
        QVERIFY(!tag.isCheckable());
        QCOMPARE(tag.property("sqw").toString(), QStringLiteral("Tag"));
    }

    void neutralColours()
    {
        QCOMPARE(buttonFillColor(false, true, true), QColor(249, 249, 249, 75));
        QCOMPARE(buttonFillColor(true, true, true), QColor(249, 249, 249, 77));
        QCOMPARE(buttonFillColor(true, true, false), QColor(249, 249, 249, 128));
        QCOMPARE(buttonBorderColor(true, false), QColor(0, 0, 0, 19));
        // The colour functions take no theme argument; they read the current theme on each call,
        // so the same functions now return the dark values.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(buttonFillColor(true, false, false), QColor(255, 255, 255, 15));
        QCOMPARE(buttonBorderColor(false, false), QColor(255, 255, 255, 13));
        QCOMPARE(buttonStatusColor(ButtonStatus::Attention), QColor(0x00, 0xd7, 0xff));
    }

    void statusDrawIconTints()
    {
        TextProbe text;
        text.setIcon(solidIcon(Qt::blue));
        text.setStatus(ButtonStatus::Error);
        // Has no captures, so it converts to the function pointer drawnIconColour expects. The
        // static_cast is valid because the object passed in really is a TextProbe.
        const auto drawText = [](PushButton *b, QPainter *p, const QRectF &r) { static_cast<TextProbe *>(b)->drawIcon(p, r); };
        QCOMPARE(drawnIconColour(&text, drawText), systemColor(SystemColor::Critical));
        text.setEnabled(false);
        // Disabling keeps an icon visible but drops its alpha to 110.
        QCOMPARE(drawnIconColour(&text, drawText).alpha(), 110);
        FilledProbe filled;
        filled.setIcon(solidIcon(Qt::blue));
        const auto drawFilled = [](PushButton *b, QPainter *p, const QRectF &r) { static_cast<FilledProbe *>(b)->drawIcon(p, r); };
        QCOMPARE(drawnIconColour(&filled, drawFilled), QColor(Qt::white)); // inverse in the light theme
    }

    void luminaShadowFollowsStatus()
    {
        LuminaPushButton lumina;
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(lumina.graphicsEffect());
        QVERIFY(shadow);
        lumina.setStatus(ButtonStatus::Error);
        // A status change must recolour the existing effect. Setting a new one would make Qt
        // delete the old, and the shadow pointer read below would dangle.
        QCOMPARE(lumina.graphicsEffect(), shadow);
        QColor expected = systemColor(SystemColor::Critical);
        expected.setAlpha(120);
        QCOMPARE(shadow->color(), expected);
        QCOMPARE(shadow->blurRadius(), 20.0);
    }

    void roundAndChip()
    {
        RoundToolButton round;
        QCOMPARE(round.size(), QSize(32, 32));
        Chip chip;
        chip.setText(QStringLiteral("CAN0"));
        QVERIFY(chip.isCheckable());
        const int closable = chip.sizeHint().width();
        chip.setClosable(false);
        // A chip is closable from the start, so switching that off makes it 18 px narrower than
        // the first hint.
        QCOMPARE(chip.sizeHint().width(), closable - 18);
        chip.setClosable(true);
        chip.resize(120, 32);
        chip.show();
        // The 14 px glyph ends 12 px before the right edge, so x = 120 - 12 - 14 = 94, and it is
        // centred vertically at (32 - 14) / 2 = 9.
        QCOMPARE(chip.closeRect(), QRect(120 - 12 - 14, 9, 14, 14));
        QSignalSpy closed(&chip, &Chip::closedSignal);
        QSignalSpy clicked(&chip, &Chip::clicked);
        // A press on the glyph released elsewhere does nothing.
        QTest::mousePress(&chip, Qt::LeftButton, {}, chip.closeRect().center());
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(20, 16));
        QCOMPARE(closed.count(), 0);
        QVERIFY(chip.isVisible());
        // Press and release both fall on the glyph: the chip emits closedSignal, hides itself and
        // does not report an ordinary click.
        QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.closeRect().center());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!chip.isVisible());
        chip.setLayoutDirection(Qt::RightToLeft);
        // Right to left, the glyph moves to the left side with a 10 px margin. This is not an
        // exact mirror of the 12 px on the right.
        QCOMPARE(chip.closeRect().left(), 10);
    }
};

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
