/*
 * Drives the expandable setting cards through their public interface: header height, animated
 * opening and closing, rows with separators between them, and the choice between a default and a
 * custom colour. Cards stand bare on the stack or inside a Page, whose top-aligned layout leaves
 * them their own height. Expected heights are a header of 50, or 70 with content, plus the view:
 * the rows' heights and 3 for a separator between two rows. Animations are either set to a point
 * in time by hand, for exact states in between, or awaited with QTRY_COMPARE. The theme is shared
 * through ThemeManager, so the test that turns it dark sets it back to light.
 */
#include "kit/common/thememanager.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/settings/expandsettingcard.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace SableQt;

namespace {

// The fixed height makes the expected sums exact. The row has no parent: it belongs to the caller
// until a card takes it.
QWidget *row(int height)
{
    auto *w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// Walks the view's layout and not the card's list of rows, which holds no separators. A layout
// item without a widget yields null, which qobject_cast passes on as null, so it adds 0.
int separators(ExpandGroupSettingCard &card)
{
    int n = 0;
    for (int i = 0; i < card.viewLayout()->count(); ++i)
        n += qobject_cast<GroupSeparator *>(card.viewLayout()->itemAt(i)->widget()) != nullptr;
    return n;
}

// A page holding one card in a vertical layout, as a settings page would.
struct Page
{
    // The page is much taller than a card. Aligned to the top, the layout leaves the spare height
    // below the card, so the heights compared are the card's own.
    Page()
    {
        page.resize(600, 600);
        layout = new QVBoxLayout(&page);
        layout->setAlignment(Qt::AlignTop);
    }
    QWidget page;
    // Owned by `page`, as are the cards made with it as parent; they go when the test's Page
    // leaves its scope.
    QVBoxLayout *layout;
};

} // namespace

// Qt Test runs the private slots in turn, initTestCase once before the others; the slot ending in
// _data fills the table for its namesake. The class has no fields, so a test can rely on nothing
// an earlier one built.
class TestExpandCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void collapsedIsHeaderHigh_data();
    void collapsedIsHeaderHigh();
    void expandAnimatesToViewHeight();
    void sameStateDoesNothing();
    void reversalStartsFromShownHeight();
    void rowsAddedGrowTheCard();
    void headerClickToggles();
    void chevronTurns();
    void lowerCornersSquareOnlyWhenExpanded();
    void separatorsBetweenRows();
    void groupIgnoresNullAndDuplicates();
    void headerAddWidgetOrder();
    void customColorStartsOnDefault();
    void customColorSetters();
    void choosingInDialogSwitchesToCustom();
};

// The header's height depends on whether there is a content text: 50 for the title alone, 70 with
// a second line under it.
void TestExpandCards::collapsedIsHeaderHigh_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("height");
    QTest::newRow("title only") << QString() << 50;
    QTest::newRow("with content") << QStringLiteral("说明") << 70;
}

// The card gets a row of 40 while closed. That row must not count: without content the card stays
// at 50, not 90, and the header alone fills it.
void TestExpandCards::collapsedIsHeaderHigh()
{
    QFETCH(QString, content);
    QFETCH(int, height);
    Page p;
    auto *card = new ExpandGroupSettingCard(QIcon(), QStringLiteral("t"), content, &p.page);
    p.layout->addWidget(card);
    card->addGroupWidget(row(40));
    p.page.show();
    QCOMPARE(card->height(), height);
    QCOMPARE(card->card()->height(), height);
    QVERIFY(!card->isExpanded());
}

// Follows a full opening and closing. The signal, the end value and the properties are checked
// before the event loop runs again, so they must be set by setExpanded() itself and not at the
// animation's end.
void TestExpandCards::expandAnimatesToViewHeight()
{
    Page p;
    auto *card = new ExpandGroupSettingCard(QIcon(), QStringLiteral("t"), QString(), &p.page);
    p.layout->addWidget(card);
    card->addGroupWidget(row(40));
    card->addGroupWidget(row(60));
    p.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    // Two rows and one separator of 3 between them: 40 + 3 + 60 = 103. The header is not part of
    // the view's height.
    const int view = card->viewHeight();
    QCOMPARE(view, 40 + 3 + 60);
    QSignalSpy spy(card, &ExpandSettingCard::expandedChanged);
    card->setExpanded(true);
    QCOMPARE(spy.count(), 1);
    QVariantAnimation *ani = card->expandAnimation();
    QCOMPARE(ani->duration(), 200);
    QCOMPARE(ani->easingCurve().type(), QEasingCurve::OutQuad);
    QCOMPARE(ani->endValue().toInt(), view);
    // The state is readable as a property on the card and on its header, and both have to agree
    // while the height is still moving.
    QCOMPARE(card->property("isExpand").toBool(), true);
    QCOMPARE(card->card()->property("isExpand").toBool(), true);
    // Runs the event loop until the 200 ms animation has brought the card to 50 + 103 = 153; a
    // plain compare would see a height in between.
    QTRY_COMPARE(card->height(), 50 + view);
    card->setExpanded(false);
    QTRY_COMPARE(card->height(), 50);
}

// A new card is closed, so closing it again is no change: no signal, and the animation is not
// started.
void TestExpandCards::sameStateDoesNothing()
{
    ExpandSettingCard card(QIcon(), QStringLiteral("t"), QString());
    QSignalSpy spy(&card, &ExpandSettingCard::expandedChanged);
    card.setExpanded(false);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(card.expandAnimation()->state(), QAbstractAnimation::Stopped);
}

// Turning round in the middle of an animation must go on from the height on screen. Starting from
// fully closed or fully open would make the card jump.
void TestExpandCards::reversalStartsFromShownHeight()
{
    Page p;
    auto *card = new ExpandGroupSettingCard(QIcon(), QStringLiteral("t"), QString(), &p.page);
    p.layout->addWidget(card);
    card->addGroupWidget(row(100));
    p.page.show();
    card->setExpanded(true);
    // The animation lasts 200 ms, so this puts it at its end without waiting: header 50 and row
    // 100 give 150.
    card->expandAnimation()->setCurrentTime(200);
    QCOMPARE(card->height(), 150);
    card->setExpanded(false);
    card->expandAnimation()->setCurrentTime(100);
    const int shown = card->height();
    // How far the card has closed at half time depends on the easing curve, so only the bounds are
    // checked. They are strict because at 50 or 150 the card would be at rest, and the reversal
    // below would show nothing.
    QVERIFY(shown > 50 && shown < 150);
    card->setExpanded(true);
    // The animation runs over the view's height without the header. A card showing 75, for
    // example, has to start again from 25.
    QCOMPARE(card->expandAnimation()->startValue().toInt(), shown - 50);
    QCOMPARE(card->height(), shown);
}

// Adds rows to an open card, once while it is moving and once at rest; the two cases take
// different ways to the new height.
void TestExpandCards::rowsAddedGrowTheCard()
{
    Page p;
    auto *card = new ExpandGroupSettingCard(QIcon(), QStringLiteral("t"), QString(), &p.page);
    p.layout->addWidget(card);
    card->addGroupWidget(row(40));
    p.page.show();
    card->setExpanded(true);
    card->expandAnimation()->setCurrentTime(100);
    // While the animation runs only its end moves.
    card->addGroupWidget(row(30));
    // The second row brings a separator with it, so the end moves from 40 to 73.
    QCOMPARE(card->expandAnimation()->endValue().toInt(), 40 + 3 + 30);
    QTRY_COMPARE(card->height(), 50 + 73);
    // Expanded and at rest: the card grows at once.
    card->addGroupWidget(row(20));
    // Compared without running the event loop, so addGroupWidget() must have resized the card
    // before it returned: 123 + 3 + 20 = 146.
    QCOMPARE(card->height(), 50 + 73 + 3 + 20);
}

// A click anywhere on the header works the expand button, which therefore has to show the pressed
// and checked states although the mouse is not over it.
void TestExpandCards::headerClickToggles()
{
    Page p;
    auto *card = new ExpandSettingCard(QIcon(), QStringLiteral("t"), QString(), &p.page);
    p.layout->addWidget(card);
    p.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    HeaderSettingCard *header = card->card();
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(40, 20));
    QVERIFY(card->isExpanded());
    QVERIFY(card->expandButton()->isChecked());
    QCOMPARE(card->expandButton()->toolTip(), QStringLiteral("Collapse"));
    // The press alone changes only the look of the button. The release comes at y = 200, below a
    // header 50 high, so it counts as called off: the card stays open, but the pressed state has
    // to be cleared.
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(40, 20));
    QVERIFY(card->expandButton()->isPressed());
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(40, 200));
    QVERIFY(card->isExpanded());
    QVERIFY(!card->expandButton()->isPressed());
    // Toggling from code must keep the button's tool tip in step just as a click does.
    card->toggleExpanded();
    QVERIFY(!card->isExpanded());
    QCOMPARE(card->expandButton()->toolTip(), QStringLiteral("Expand"));
}

// The chevron has an animation of its own, with the same 200 ms as the card's height. It has to
// run although this card is not shown, and end at exactly half a turn or back at 0.
void TestExpandCards::chevronTurns()
{
    ExpandSettingCard card(QIcon(), QStringLiteral("t"), QString());
    ExpandButton *button = card.expandButton();
    QCOMPARE(button->size(), QSize(30, 30));
    card.setExpanded(true);
    QCOMPARE(button->rotateAnimation()->duration(), 200);
    QCOMPARE(button->rotateAnimation()->endValue().toDouble(), 180.0);
    QTRY_COMPARE(button->angle(), 180.0);
    card.setExpanded(false);
    QTRY_COMPARE(button->angle(), 0.0);
}

// An open header joins the view below it, so its lower corners must be filled; a closed one is
// rounded there. The test looks at the alpha of one pixel in the lower left corner.
void TestExpandCards::lowerCornersSquareOnlyWhenExpanded()
{
    ThemeManager::instance()->setTheme(Theme::Dark);
    Page p;
    auto *card = new ExpandGroupSettingCard(QIcon(), QStringLiteral("t"), QString(), &p.page);
    p.layout->addWidget(card);
    card->addGroupWidget(row(40));
    p.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    // Paints the header's own background without its children into an empty image. A new QImage
    // has undefined pixels, so it is filled with transparent first. With a height of 50 the pixel
    // read is (2, 48): outside the rounding, so alpha 0, while the corner is round, and covered
    // once it is square.
    auto corner = [card] {
        QImage image(card->card()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        card->card()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return qAlpha(image.pixel(2, card->card()->height() - 2));
    };
    QCOMPARE(corner(), 0);
    card->setExpanded(true);
    // Read right after setExpanded(), so the corners have to change at the switch and not when the
    // animation is over.
    QVERIFY(corner() > 0);
    ThemeManager::instance()->setTheme(Theme::Light);
}

// Separators stand between rows, one fewer than the rows. Three rows give the layout a, separator,
// b, separator, c at the positions 0 to 4.
void TestExpandCards::separatorsBetweenRows()
{
    ExpandGroupSettingCard card(QIcon(), QStringLiteral("t"), QString());
    QWidget *a = row(10);
    QWidget *b = row(10);
    QWidget *c = row(10);
    card.addGroupWidget(a);
    QCOMPARE(separators(card), 0);
    card.addGroupWidget(b);
    card.addGroupWidget(c);
    QCOMPARE(separators(card), 2);
    QCOMPARE(card.viewLayout()->indexOf(a), 0);
    QVERIFY(qobject_cast<GroupSeparator *>(card.viewLayout()->itemAt(1)->widget()));
    // Taking out the middle row must take one separator along, or a and c would have two between
    // them.
    card.removeGroupWidget(b);
    QCOMPARE(separators(card), 1);
    // Removing a row gives it back to the caller. Without a parent nothing else deletes it, hence
    // the delete; after that the card's list must no longer hold it.
    QCOMPARE(b->parentWidget(), nullptr);
    delete b;
    QCOMPARE(card.groupWidgets(), (QList<QWidget *>{a, c}));
}

// Adding null or a row already there, and removing null or a widget the card does not hold, leave
// the list as it was: one row throughout.
void TestExpandCards::groupIgnoresNullAndDuplicates()
{
    ExpandGroupSettingCard card(QIcon(), QStringLiteral("t"), QString());
    QWidget *a = row(10);
    card.addGroupWidget(nullptr);
    card.addGroupWidget(a);
    card.addGroupWidget(a);
    QCOMPARE(card.groupWidgets().size(), 1);
    QWidget stranger;
    card.removeGroupWidget(&stranger);
    card.removeGroupWidget(nullptr);
    QCOMPARE(card.groupWidgets().size(), 1);
    // An explicitly hidden row stays hidden.
    QWidget *hidden = row(10);
    hidden->hide();
    card.addGroupWidget(hidden);
    // isHidden() asks for the row's own state and not for what is on screen, so it is meaningful
    // although the card is not shown.
    QVERIFY(hidden->isHidden());
}

// Widgets added to the card go into the header before the expand button: label, a gap of 19,
// button, a margin of 8. The null widget must add neither an entry nor a gap, which the count of 4
// shows.
void TestExpandCards::headerAddWidgetOrder()
{
    ExpandSettingCard card(QIcon(), QStringLiteral("t"), QString());
    auto *label = new QLabel(QStringLiteral("x"));
    card.addWidget(label);
    card.addWidget(nullptr);
    QHBoxLayout *row = card.card()->widgetLayout();
    QCOMPARE(row->count(), 4);
    QCOMPARE(row->itemAt(0)->widget(), label);
    QCOMPARE(row->itemAt(1)->spacerItem()->sizeHint().width(), 19);
    QCOMPARE(row->itemAt(2)->widget(), card.expandButton());
    QCOMPARE(row->itemAt(3)->spacerItem()->sizeHint().width(), 8);
}

// The first colour is the default, the second the one to start with. If they are equal the card
// starts on the default and its choose button is disabled; if they differ it starts on custom.
void TestExpandCards::customColorStartsOnDefault()
{
    CustomColorSettingCard same(QColor("#009faa"), QColor("#009faa"), SableIcon::Palette, QStringLiteral("主题色"),
                                QString());
    QVERIFY(!same.isCustomColorEnabled());
    QCOMPARE(same.choiceLabel()->text(), QStringLiteral("Default color"));
    QVERIFY(!same.chooseColorButton()->isEnabled());
    QVERIFY(same.defaultRadioButton()->isChecked());
    QCOMPARE(same.groupWidgets().size(), 2);
    QCOMPARE(separators(same), 1);
    CustomColorSettingCard other(QColor("#009faa"), QColor(Qt::red), QIcon(), QStringLiteral("t"), QString());
    QVERIFY(other.isCustomColorEnabled());
    QCOMPARE(other.color(), QColor(Qt::red));
    QCOMPARE(other.choiceLabel()->text(), QStringLiteral("Custom color"));
    QVERIFY(other.chooseColorButton()->isEnabled());
    // With no valid colour given, the card falls back on the theme's accent colour.
    CustomColorSettingCard invalid(QColor(), QColor(), QIcon(), QStringLiteral("t"), QString());
    QCOMPARE(invalid.color(), ThemeManager::instance()->accentColor());
}

// Three signals are counted apart: the effective colour, the switch between default and custom,
// and the stored custom colour. The last two can change without the first, and the reverse.
void TestExpandCards::customColorSetters()
{
    const QColor def("#009faa");
    CustomColorSettingCard card(def, def, QIcon(), QStringLiteral("t"), QString());
    QSignalSpy color(&card, &CustomColorSettingCard::colorChanged);
    QSignalSpy enabled(&card, &CustomColorSettingCard::customColorEnabledChanged);
    QSignalSpy custom(&card, &CustomColorSettingCard::customColorChanged);
    // Same as the default: custom stays off, the effective colour did not change.
    card.setColor(def);
    QCOMPARE(color.count(), 0);
    QCOMPARE(enabled.count(), 0);
    // A colour other than the default does three things at once: it is stored as the custom
    // colour, turns custom on and changes the effective colour, with one signal for each.
    card.setColor(Qt::blue);
    QCOMPARE(custom.count(), 1);
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(color.count(), 1);
    QCOMPARE(card.color(), QColor(Qt::blue));
    QVERIFY(card.customRadioButton()->isChecked());
    // Setting the default colour switches back to the default but keeps blue stored, so the radio
    // button below can bring it back.
    card.setColor(def);
    QVERIFY(!card.isCustomColorEnabled());
    QCOMPARE(color.count(), 2);
    QCOMPARE(card.customColor(), QColor(Qt::blue));
    // The radio buttons switch.
    card.customRadioButton()->click();
    QVERIFY(card.isCustomColorEnabled());
    QCOMPARE(color.count(), 3);
    // While custom is on, a new default does not touch the effective colour, so the count stays at
    // 3. Green shows only after the switch to the default.
    card.setDefaultColor(Qt::green);
    QCOMPARE(color.count(), 3);
    card.defaultRadioButton()->click();
    QCOMPARE(card.color(), QColor(Qt::green));
}

// Answers the colour dialog as a user would: the choice must arrive as one change, and the dialog
// must be gone afterwards.
void TestExpandCards::choosingInDialogSwitchesToCustom()
{
    QWidget window;
    window.resize(800, 800);
    const QColor def("#009faa");
    auto *card = new CustomColorSettingCard(def, QColor(Qt::red), QIcon(), QStringLiteral("t"), QString(), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The choose button is disabled while the default is in use, and a disabled button ignores
    // click().
    card->setCustomColorEnabled(true);
    QSignalSpy spy(card, &CustomColorSettingCard::colorChanged);
    // Queued before the click, because the result is checked as soon as click() returns: the
    // dialog has to be answered from the event loop that runs inside the click.
    QTimer::singleShot(0, &window, [&window] {
        auto *dialog = window.findChild<ColorDialog *>();
        QVERIFY(dialog);
        dialog->setColor(QColor(1, 2, 3));
        dialog->yesButton()->click();
    });
    card->chooseColorButton()->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(card->color(), QColor(1, 2, 3));
    // Awaited, since the dialog may be deleted only on a later pass of the event loop.
    QTRY_COMPARE(window.findChildren<ColorDialog *>().size(), 0);
}

// Supplies main(). A class with Q_OBJECT in a .cpp file also needs its moc output included, as
// below, or its slots would not link.
QTEST_MAIN(TestExpandCards)
#include "tst_expandcards.moc"
