/*
 * Checks how cards answer to the pointer: their fill per state, the fades between fills, clicks,
 * and the lift and shadow of the elevated card. Enter events are sent directly to the card, so the
 * real cursor plays no part. Background fades are jumped to their end by setting the animation's
 * time, while the elevated card's movement and shadow are waited for in real time. The theme
 * outlives each test, so it is put back to light after every one.
 */
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/cards/cardwidget.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace SableQt;

namespace {

using kittest::leave;

// sendEvent delivers at once, so the card has already handled the hover when this returns. The
// card needn't be visible for that.
void enterNearCorner(QWidget *w)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &event);
}

// Setting the time to the full duration applies the end value immediately, which keeps the shade
// tests exact and free of waiting. Call it after each change of state, or the colour read is still
// the one the fade began with.
void finishFade(CardWidget &card)
{
    QVariantAnimation *ani = card.backgroundAnimation();
    ani->setCurrentTime(ani->duration());
}

// Grabbing renders the widget even if it was never shown, so this sees what is painted and not
// just what the getter reports.
QColor centre(QWidget &w)
{
    return w.grab().toImage().pixelColor(w.width() / 2, w.height() / 2);
}

} // namespace

class TestCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Several tests never choose a theme and rely on this, for instance the test after one that
    // ended in the dark theme.
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }
    void cardShadesPerState_data();
    void cardShadesPerState();
    void hoverFadesOverTheAnimation();
    void leavingWhilePressedClearsBoth();
    void selectedUsesThemeShades();
    void setters();
    void clickNeedsEnabling();
    void simpleCardKeepsItsFill();
    void elevatedCardLiftsAndDropsShadow();
    void elevatedRestingPlaceFollowsMoves();
    void headerCardGeometry();
};

void TestCards::cardShadesPerState_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("hover");
    QTest::addColumn<int>("pressed");
    // The last three columns are alpha values of white. In the light theme hover and pressed share
    // 64, so only the dark row can tell the two apart.
    QTest::newRow("light") << false << 170 << 64 << 64;
    QTest::newRow("dark") << true << 13 << 21 << 8;
}

void TestCards::cardShadesPerState()
{
    QFETCH(bool, dark);
    QFETCH(int, normal);
    QFETCH(int, hover);
    QFETCH(int, pressed);
    ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
    CardWidget card;
    card.resize(120, 60);
    QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, normal));
    enterNearCorner(&card);
    finishFade(card);
    QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, hover));
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
    finishFade(card);
    QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, pressed));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(10, 10));
    finishFade(card);
    // After a release inside the card the pointer is still over it, so the fill goes back to the
    // hover shade and not to the normal one.
    QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, hover));
    leave(&card);
    finishFade(card);
    QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, normal));
}

void TestCards::hoverFadesOverTheAnimation()
{
    ThemeManager::instance()->setTheme(Theme::Dark);
    CardWidget card;
    enterNearCorner(&card);
    QVariantAnimation *ani = card.backgroundAnimation();
    QCOMPARE(ani->duration(), 120);
    QCOMPARE(ani->startValue().value<QColor>(), QColor(255, 255, 255, 13));
    QCOMPARE(ani->endValue().value<QColor>(), QColor(255, 255, 255, 21));
    ani->setCurrentTime(60);
    // Half of the 120 ms gives half of the way: 13 + (21 - 13) / 2 = 17.
    QCOMPARE(card.backgroundColor().alpha(), 17);
    // A press mid-fade starts from the colour shown at that moment.
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(ani->startValue().value<QColor>().alpha(), 17);
    QCOMPARE(ani->endValue().value<QColor>(), QColor(255, 255, 255, 8));
}

void TestCards::leavingWhilePressedClearsBoth()
{
    ThemeManager::instance()->setTheme(Theme::Dark);
    CardWidget card;
    enterNearCorner(&card);
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(card.isPressed());
    // No release is sent here. Leaving alone must clear the pressed flag, or the card would keep
    // its pressed shade with the pointer gone.
    leave(&card);
    QVERIFY(!card.isPressed());
    QVERIFY(!card.isHover());
    finishFade(card);
    QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, 13));
}

void TestCards::selectedUsesThemeShades()
{
    CardWidget card;
    card.resize(100, 50);
    QSignalSpy spy(&card, &CardWidget::selectedChanged);
    card.setSelected(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(card.property("selected").toBool(), true);
    card.setSelected(true);
    // Selecting a selected card changes nothing, so the count stays at 1 and listeners aren't told
    // twice.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(card.backgroundColor(), themeColor());
    // The getter and the painted pixel are checked separately. The rgba comparison includes alpha,
    // so the fill must be as opaque as the theme colour itself.
    QCOMPARE(centre(card).rgba(), themeColor().rgba());
    enterNearCorner(&card);
    // No fade: the shade is there at once.
    QCOMPARE(card.backgroundColor(), colorShade(themeColor(), ThemeColorShade::Light1));
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(card.backgroundColor(), colorShade(themeColor(), ThemeColorShade::Dark1));
    QCOMPARE(centre(card).rgba(), colorShade(themeColor(), ThemeColorShade::Dark1).rgba());
}

void TestCards::setters()
{
    CardWidget card;
    QCOMPARE(card.borderRadius(), 5);
    // Negative radii are stored as 0 and not refused, so the earlier 5 is gone afterwards.
    card.setBorderRadius(-3);
    QCOMPARE(card.borderRadius(), 0);
    QCOMPARE(card.property("sqw").toString(), QStringLiteral("CardWidget"));
    QVERIFY(card.testAttribute(Qt::WA_Hover));
}

void TestCards::clickNeedsEnabling()
{
    CardWidget card;
    card.resize(50, 50);
    QSignalSpy spy(&card, &CardWidget::clicked);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));
    // Clicking is off by default: a card used as a plain container doesn't emit clicked.
    QCOMPARE(spy.count(), 0);
    card.setClickEnabled(true);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(spy.count(), 1);
    // Two attempts that mustn't count are checked together: a right click, and a left press
    // released at x = 80, outside the 50 pixel wide card.
    QTest::mouseClick(&card, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(80, 10));
    QCOMPARE(spy.count(), 1);
}

void TestCards::simpleCardKeepsItsFill()
{
    for (Theme theme : {Theme::Light, Theme::Dark}) {
        ThemeManager::instance()->setTheme(theme);
        SimpleCardWidget card;
        // Taken as the reference before any event, so the test holds in both themes without naming
        // a shade.
        const QColor normal = card.backgroundColor();
        enterNearCorner(&card);
        finishFade(card);
        QCOMPARE(card.backgroundColor(), normal);
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(3, 3));
        finishFade(card);
        QCOMPARE(card.backgroundColor(), normal);
        QCOMPARE(card.property("sqw").toString(), QStringLiteral("SimpleCardWidget"));
    }
}

void TestCards::elevatedCardLiftsAndDropsShadow()
{
    QWidget host;
    host.resize(300, 200);
    auto *card = new ElevatedCardWidget(&host);
    card->setGeometry(20, 30, 100, 60);
    host.show();
    QCOMPARE(card->borderRadius(), 8);
    enterNearCorner(card);
    QCOMPARE(card->positionAnimation()->duration(), 100);
    // The lift is 3 pixels: from y = 30 up to 27, with x unchanged.
    QCOMPARE(card->positionAnimation()->endValue().toPoint(), QPoint(20, 27));
    // Checked first because the effect exists only while the shadow is in use, and the next lines
    // dereference it.
    QVERIFY(card->shadowEffect());
    QCOMPARE(card->shadowEffect()->offset(), QPointF(0, 5));
    QCOMPARE(card->shadowEffect()->blurRadius(), 38.0);
    QCOMPARE(card->shadowAnimation()->duration(), 150);
    QTRY_COMPARE(card->pos(), QPoint(20, 27));
    QTRY_COMPARE(card->shadowEffect()->color(), QColor(0, 0, 0, 20));
    // The resting place stays at y = 30 while the card is lifted. If the animation's own moves
    // were recorded there, the card would creep upwards with every hover.
    QCOMPARE(card->originPos(), QPoint(20, 30));
    leave(card);
    QTRY_COMPARE(card->pos(), QPoint(20, 30));
    // Once faded out the effect is removed from the card.
    QTRY_VERIFY(!card->graphicsEffect());
    // The getter must turn null with the removal, since a widget deletes its graphics effect when
    // that is replaced or cleared. Code using the effect has to fetch it anew and not keep the
    // pointer.
    QTRY_VERIFY(!card->shadowEffect());
}

void TestCards::elevatedRestingPlaceFollowsMoves()
{
    QWidget host;
    auto *card = new ElevatedCardWidget(&host);
    host.show();
    card->move(10, 10);
    // A move from outside, with no hover going on, does set a new resting place, so a later lift
    // starts from where the card was put.
    QCOMPARE(card->originPos(), QPoint(10, 10));
    card->move(40, 50);
    QCOMPARE(card->originPos(), QPoint(40, 50));
}

void TestCards::headerCardGeometry()
{
    HeaderCardWidget card;
    card.setTitle(QStringLiteral("标题"));
    QCOMPARE(card.title(), QStringLiteral("标题"));
    QCOMPARE(card.headerView()->height(), 48);
    QCOMPARE(card.viewLayout()->contentsMargins(), QMargins(24, 24, 24, 24));
    QCOMPARE(card.headerLayout()->contentsMargins(), QMargins(24, 0, 16, 0));
    QCOMPARE(card.separator()->height(), 3);
    QCOMPARE(card.headerLabel()->font().pixelSize(), 15);
    GroupHeaderCardWidget group;
    // The group variant drops the 24 pixel margins of its base, and its "sqw" property still reads
    // as that of the plain header card.
    QCOMPARE(group.viewLayout()->contentsMargins(), QMargins());
    QCOMPARE(group.property("sqw").toString(), QStringLiteral("HeaderCardWidget"));
}

QTEST_MAIN(TestCards)
#include "tst_cards.moc"
