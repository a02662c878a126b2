/*
 * Checks the plain setting cards, the group that stacks them, and the variants with a switch,
 * button, combo box, slider, link or colour picker. Sizes and positions are compared as exact
 * pixels, which needs the layouts activated or the event loop run first. The variants are driven
 * from both ends, through the card and through the control inside it, while signal spies make sure
 * that one change is reported once. The theme is shared by the whole process and put back to light
 * after each test.
 */
#include "kit/common/configitem.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/layout/expandlayout.h"
#include "kit/components/settings/settingcard.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpacerItem>
#include <QTest>
#include <QTimer>

using namespace SableQt;

namespace {

using kittest::solidIcon;

// Where the title label starts: after the icon and its gap when there is an icon.
int titleX(SettingCard &card)
{
    // A change to the card only marks the layout as outdated. Without this call the label's x
    // would be that of the last layout run.
    card.hBoxLayout()->activate();
    return card.titleLabel()->x();
}

} // namespace

// Qt Test runs the private slots, with initTestCase once at the start and cleanup after each test
// function.
class TestSettingCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Runs after a failed test too, so one that stopped while the theme was dark does not affect
    // the next.
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }
    void contentSetsTheHeight();
    void titleEmitsOnlyOnChange();
    void iconAndItsGap();
    void iconSizeIgnoresInvalidAndSame();
    void themeChangeRendersTheIconAgain();
    void trailingMarginOnlyWithControls();
    void cardShades_data();
    void cardShades();
    void groupHeight();
    void switchCardForwards();
    void pushCardsForward();
    void comboBoxCardBindsBothWays();
    void comboBoxCardWithoutItem();
    void rangeCard();
    void colorPickerButton();
    void hyperlinkCard();
    void colorPickerOpensAndLeavesNothing();
};

// Content makes the card 70 high, none makes it 50, in both directions. The same text again is
// silent, so the two signals are those for setting and for clearing it.
void TestSettingCards::contentSetsTheHeight()
{
    SettingCard card(QIcon(), QStringLiteral("标题"), QString());
    QCOMPARE(card.height(), 50);
    QVERIFY(card.contentLabel()->isHidden());
    QSignalSpy spy(&card, &SettingCard::contentChanged);
    card.setContent(QStringLiteral("说明"));
    QCOMPARE(card.height(), 70);
    QVERIFY(!card.contentLabel()->isHidden());
    card.setContent(QStringLiteral("说明"));
    QCOMPARE(spy.count(), 1);
    card.setContent(QString());
    QCOMPARE(card.height(), 50);
    QVERIFY(card.contentLabel()->isHidden());
    QCOMPARE(spy.count(), 2);
    SettingCard withContent(SableIcon::Info, QStringLiteral("t"), QStringLiteral("c"));
    QCOMPARE(withContent.height(), 70);
    QCOMPARE(withContent.property("sqw").toString(), QStringLiteral("SettingCard"));
}

void TestSettingCards::titleEmitsOnlyOnChange()
{
    SettingCard card;
    QSignalSpy spy(&card, &SettingCard::titleChanged);
    card.setTitle(QStringLiteral("a"));
    card.setTitle(QStringLiteral("a"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(card.title(), QStringLiteral("a"));
}

// The title starts at the margin of 16 without an icon and at 16 + 16 + 16 = 48 with one: margin,
// icon, gap. The gap is a spacer that has to shrink to 0 along with the icon, or the title would
// start at 32.
void TestSettingCards::iconAndItsGap()
{
    SettingCard card(QIcon(), QStringLiteral("t"), QString());
    // A real size and a shown widget are needed for the layout to give the labels their positions.
    card.resize(400, 50);
    card.show();
    QVERIFY(card.iconLabel()->isHidden());
    QCOMPARE(card.iconSpacer()->sizeHint().width(), 0);
    QCOMPARE(titleX(card), 16);
    card.setIcon(solidIcon(Qt::red));
    QVERIFY(!card.iconLabel()->isHidden());
    QCOMPARE(card.iconSpacer()->sizeHint().width(), 16);
    QCOMPARE(titleX(card), 16 + 16 + 16);
    card.setIcon(QIcon());
    QCOMPARE(titleX(card), 16);
}

// A size with a negative side is not valid in QSize's sense and is ignored as a whole; the valid 5
// is not taken over either.
void TestSettingCards::iconSizeIgnoresInvalidAndSame()
{
    SettingCard card(SableIcon::Info, QStringLiteral("t"), QString());
    QCOMPARE(card.iconSize(), QSize(16, 16));
    card.setIconSize(QSize(-1, 5));
    QCOMPARE(card.iconSize(), QSize(16, 16));
    card.setIconSize(QSize(24, 24));
    QCOMPARE(card.iconLabel()->size(), QSize(24, 24));
    // Measured in device-independent units, because on a scaled screen the pixmap has more than 24
    // pixels a side.
    QCOMPARE(card.iconLabel()->pixmap().deviceIndependentSize(), QSizeF(24, 24));
}

// The label holds a finished pixmap, which does not follow the theme by itself. The new cache key
// shows that it was replaced, the differing image that it was also drawn in other colours; either
// alone would not prove both.
void TestSettingCards::themeChangeRendersTheIconAgain()
{
    SettingCard card(SableIcon::Info, QStringLiteral("t"), QString());
    const qint64 before = card.iconLabel()->pixmap().cacheKey();
    const QImage light = card.iconLabel()->pixmap().toImage();
    ThemeManager::instance()->setTheme(Theme::Dark);
    QVERIFY(card.iconLabel()->pixmap().cacheKey() != before);
    QVERIFY(card.iconLabel()->pixmap().toImage() != light);
}

// Without a control the text's own spacing is the only distance to the right edge; with one, a
// margin of 16 follows the control.
void TestSettingCards::trailingMarginOnlyWithControls()
{
    SettingCard plain(QIcon(), QStringLiteral("t"), QString());
    plain.resize(400, 50);
    plain.show();
    plain.hBoxLayout()->activate();
    // The text block ends 16 (fixed spacing) before the right edge and nothing follows.
    QCOMPARE(plain.titleLabel()->parentWidget()->width() - (plain.contentLabel()->x() + plain.contentLabel()->width()) >= 16, true);
    PushSettingCard push(QStringLiteral("Go"), SableIcon::Info, QStringLiteral("t"), QString());
    push.resize(400, 50);
    push.show();
    push.hBoxLayout()->activate();
    // QRect::right() is the last pixel inside, x + width - 1, hence the extra 1: in a card 400
    // wide a button ending at 383 leaves 400 - 383 - 1 = 16.
    QCOMPARE(push.width() - push.button()->geometry().right() - 1, 16);
}

// Both themes lay white over what is behind the card and differ in its opacity only, so the alpha
// value is what the test is about.
void TestSettingCards::cardShades_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("light") << false << QColor(255, 255, 255, 170);
    QTest::newRow("dark") << true << QColor(255, 255, 255, 13);
}

void TestSettingCards::cardShades()
{
    QFETCH(bool, dark);
    QFETCH(QColor, fill);
    ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
    // With round brackets and nothing but empty temporaries, this line would declare a function
    // instead of a card.
    SettingCard card{QIcon(), QString(), QString()};
    card.resize(100, 50);
    QImage image(card.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the window's own background is left out, so the image keeps the
    // card's translucent fill over nothing. The pixel read below is in the middle, away from
    // border and corners.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(image.pixelColor(50, 25), fill);
}

// The group's height is its header of 46, the cards, and 2 between neighbouring cards. Three cards
// of 50, 70 and 50 give 170 + 4 + 46 = 220.
void TestSettingCards::groupHeight()
{
    QWidget page;
    page.resize(700, 600);
    auto *group = new SettingCardGroup(QStringLiteral("分组"), &page);
    group->resize(600, 10);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(group->titleLabel()->font().pixelSize(), 20);
    auto *a = new SettingCard(QIcon(), QStringLiteral("a"), QString());
    auto *b = new SettingCard(QIcon(), QStringLiteral("b"), QStringLiteral("c"));
    auto *c = new SettingCard(QIcon(), QStringLiteral("c"), QString());
    // The null entry is skipped without ending the list: b and c after it still arrive.
    group->addSettingCards({a, nullptr, b, c});
    QCOMPARE(group->cardLayout()->count(), 3);
    // Re-parented cards are shown on the next pass of the event loop; until then they count 0.
    QCOMPARE(group->height(), 46);
    // Shows the cards added above, which were given a new parent; adjustSize() then counts them.
    QApplication::processEvents();
    group->adjustSize();
    QCOMPARE(group->height(), 50 + 70 + 50 + 2 * 2 + 46);
    // A card already in the group is not added twice, so the layout still holds 3.
    group->addSettingCard(a);
    QCOMPARE(group->cardLayout()->count(), 3);
    // A card that grows grows the group.
    b->setContent(QString());
    // Without its content b drops from 70 to 50, and the group has to follow from 220 to 200 by
    // itself, with no adjustSize() here.
    QCOMPARE(group->height(), 200);
    QSignalSpy spy(group, &SettingCardGroup::titleChanged);
    group->setTitle(QStringLiteral("分组"));
    group->setTitle(QStringLiteral("新"));
    QCOMPARE(spy.count(), 1);
}

// The card hands its checked state on to the switch inside and reports one change once.
void TestSettingCards::switchCardForwards()
{
    SwitchSettingCard card(SableIcon::Info, QStringLiteral("t"), QString());
    QSignalSpy spy(&card, &SwitchSettingCard::checkedChanged);
    QVERIFY(!card.isChecked());
    card.setChecked(true);
    QVERIFY(card.isChecked());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(card.switchButton()->indicatorPosition(), IndicatorPosition::Right);
    QCOMPARE(card.property("sqw").toString(), QStringLiteral("SwitchSettingCard"));
}

// The primary card is spied on through the signal of PushSettingCard, from which it inherits; only
// the button and the class name in the property differ.
void TestSettingCards::pushCardsForward()
{
    PushSettingCard push(QStringLiteral("Go"), SableIcon::Info, QStringLiteral("t"), QString());
    PrimaryPushSettingCard primary(QStringLiteral("Go"), SableIcon::Info, QStringLiteral("t"), QString());
    QSignalSpy a(&push, &PushSettingCard::clicked);
    QSignalSpy b(&primary, &PushSettingCard::clicked);
    push.button()->click();
    primary.button()->click();
    QCOMPARE(a.count(), 1);
    QCOMPARE(b.count(), 1);
    QCOMPARE(primary.button()->objectName(), QStringLiteral("primaryButton"));
    QCOMPARE(primary.property("sqw").toString(), QStringLiteral("PrimaryPushSettingCard"));
    QCOMPARE(push.property("sqw").toString(), QStringLiteral("PushSettingCard"));
}

// The item has two options but three texts are given: the surplus text makes no entry. The item's
// value "b" is chosen at the start, index 1.
void TestSettingCards::comboBoxCardBindsBothWays()
{
    OptionsConfigItem item(QStringLiteral("g"), QStringLiteral("k"), QStringLiteral("b"),
                           {QStringLiteral("a"), QStringLiteral("b")});
    ComboBoxSettingCard card(&item, SableIcon::Info, QStringLiteral("t"), QString(),
                             {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    QCOMPARE(card.comboBox()->count(), 2);
    QCOMPARE(card.comboBox()->currentIndex(), 1);
    QCOMPARE(card.comboBox()->currentText(), QStringLiteral("乙"));
    QSignalSpy itemSpy(&item, &ConfigItem::valueChanged);
    // A choice in the box is written to the item, and the item's change comes back to the box.
    // That must end there: one signal, not a second one from the echo.
    card.comboBox()->setCurrentIndex(0);
    QCOMPARE(item.value().toString(), QStringLiteral("a"));
    QCOMPARE(itemSpy.count(), 1);
    item.setValue(QStringLiteral("b"));
    QCOMPARE(card.comboBox()->currentIndex(), 1);
    QCOMPARE(itemSpy.count(), 2);
    // A value the box does not know leaves the selection where it was instead of clearing it.
    card.setValue(QStringLiteral("zzz"));
    QCOMPARE(card.comboBox()->currentIndex(), 1);
}

// Without an item there are no values to go with the texts, so the box stays empty, and setValue()
// has to cope with that.
void TestSettingCards::comboBoxCardWithoutItem()
{
    ComboBoxSettingCard card(nullptr, SableIcon::Info, QStringLiteral("t"), QString(), {QStringLiteral("x")});
    QCOMPARE(card.comboBox()->count(), 0);
    QCOMPARE(card.comboBox()->currentIndex(), -1);
    card.setValue(QStringLiteral("x"));
    // The value 5 is not among the options 1 and 2. The box is compared with the item's own value,
    // so the two must agree on what took its place.
    OptionsConfigItem item(QStringLiteral("g"), QStringLiteral("k2"), 5, {1, 2});
    ComboBoxSettingCard outside(&item, SableIcon::Info, QStringLiteral("t"), QString(),
                                {QStringLiteral("1"), QStringLiteral("2")});
    // The item's value (validated to the first option) is selected.
    QCOMPARE(outside.comboBox()->currentIndex(), outside.comboBox()->findData(item.value()));
}

// Label and signal follow the value, and the same value again is silent.
void TestSettingCards::rangeCard()
{
    RangeSettingCard card(SableIcon::Info, QStringLiteral("t"), QString());
    QSignalSpy spy(&card, &RangeSettingCard::valueChanged);
    card.setRange(0, 50);
    card.setValue(30);
    QCOMPARE(card.value(), 30);
    QCOMPARE(card.valueLabel()->text(), QStringLiteral("30"));
    QCOMPARE(spy.count(), 1);
    card.setValue(30);
    QCOMPARE(spy.count(), 1);
    // The new upper end is below the current 30, so the value is cut to 10 and the label has to
    // show it although nobody called setValue().
    card.setRange(0, 10);
    QCOMPARE(card.valueLabel()->text(), QStringLiteral("10"));
}

// An invalid colour stands for the theme's accent colour. The tool tip is made from the title and
// disappears with it.
void TestSettingCards::colorPickerButton()
{
    // Braces again, as round brackets would declare a function.
    ColorPickerButton button{QColor()};
    QCOMPARE(button.color(), ThemeManager::instance()->accentColor());
    QCOMPARE(button.size(), QSize(96, 32));
    QSignalSpy spy(&button, &ColorPickerButton::colorChanged);
    button.setColor(QColor(1, 2, 3));
    button.setColor(QColor(1, 2, 3));
    QCOMPARE(spy.count(), 1);
    button.setTitle(QStringLiteral("背景"));
    QVERIFY(button.toolTip().contains(QStringLiteral("背景")));
    button.setTitle(QString());
    QVERIFY(button.toolTip().isEmpty());
}

// The address can be set as text or as a QUrl. A text with a space must come out as QUrl itself
// would read it, and the property has to give the same address as the getter.
void TestSettingCards::hyperlinkCard()
{
    HyperlinkCard card(QStringLiteral("https://example.org/help"), QStringLiteral("帮助"), SableIcon::Help,
                       QStringLiteral("t"), QString());
    QCOMPARE(card.url(), QUrl(QStringLiteral("https://example.org/help")));
    card.setUrl(QStringLiteral("https://example.org/a b"));
    QCOMPARE(card.url(), QUrl(QStringLiteral("https://example.org/a b")));
    card.setUrl(QUrl(QStringLiteral("file:///tmp")));
    QCOMPARE(card.property("url").toUrl(), QUrl(QStringLiteral("file:///tmp")));
    QCOMPARE(card.property("sqw").toString(), QStringLiteral("HyperlinkCard"));
}

// Each click builds a dialog; none may outlive its choice (checked under ASan/LSan too).
void TestSettingCards::colorPickerOpensAndLeavesNothing()
{
    QWidget window;
    window.resize(800, 800);
    auto *button = new ColorPickerButton(QColor(10, 10, 10), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(button, &ColorPickerButton::colorChanged);
    for (int i = 0; i < 100; ++i) {
        // Armed anew in each round and before the click, since the dialog is answered while the
        // click is running. Round 0 chooses a colour and accepts; the other 99 cancel.
        QTimer::singleShot(0, &window, [&window, i] {
            auto *dialog = window.findChild<ColorDialog *>();
            QVERIFY(dialog);
            if (i == 0)
                dialog->setColor(QColor(200, 0, 0));
            (i == 0 ? static_cast<QPushButton *>(dialog->yesButton()) : dialog->cancelButton())->click();
        });
        button->click();
        // Waits until the dialog is gone before the next round; otherwise findChild() could return
        // the old dialog and the new one would stay unanswered.
        QTRY_COMPARE(window.findChildren<ColorDialog *>().size(), 0);
    }
    // The one signal is from round 0, and the cancelled dialogs left its colour in place.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(button->color(), QColor(200, 0, 0));
}

QTEST_MAIN(TestSettingCards)
#include "tst_settingcards.moc"
