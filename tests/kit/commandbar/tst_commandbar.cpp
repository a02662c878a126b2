/*
 * Checks CommandBar, its buttons, its tooltip filter and CommandBarView, mainly by the sizes and
 * the visibility of the items. Actions and widgets go in, the bar turns them into a row of items,
 * and those that don't fit go behind the more button, from where a menu offers the hidden actions.
 * The tests build their own bars and share no widgets, so their order does not matter. Effects
 * that come through a posted layout request or a deferred deletion are waited for; the others are
 * checked right after the call.
 */
#include "kit/components/commandbar/commandbar.h"
#include "kit/kittest.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

// Opens the protected parts for the test.
class ProbeBar : public CommandBar
{
public:
    using CommandBar::CommandBar;
    using CommandBar::createMoreActionsMenu;
};

// The using declaration makes the check callable, so the decision can be tested without hovering
// and waiting for the delay.
class ProbeFilter : public CommandToolTipFilter
{
public:
    using CommandToolTipFilter::CommandToolTipFilter;
    using CommandToolTipFilter::canShowToolTip;
};

// The same icon serves all actions, since the expected sizes depend on style, tightness and text.
QIcon anIcon()
{
    return sableIconToIcon(SableIcon::Add, Theme::Auto);
}

// Counts, on a bar and its items, the layout requests the bar receives and the items shown or
// hidden: each request is one layout pass of the bar.
class LayoutCounter : public QObject
{
public:
    // Watches the items the bar has at this moment; later ones are not seen. The bar must
    // therefore be filled before the counter is made.
    explicit LayoutCounter(CommandBar *bar) : m_bar(bar)
    {
        bar->installEventFilter(this);
        bar->moreButton()->installEventFilter(this);
        for (QWidget *item : bar->commandWidgets())
            item->installEventFilter(this);
    }
    int requests = 0;
    int shownOrHidden = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Requests count only on the bar itself, while showing and hiding counts only on the items
        // and the more button.
        if (watched == m_bar && event->type() == QEvent::LayoutRequest)
            ++requests;
        else if (watched != m_bar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            ++shownOrHidden;
        // False lets the event go on to its receiver; the counter observes and must not stop a
        // layout.
        return false;
    }

private:
    CommandBar *m_bar;
};

// Uses isHidden() and not isVisible(), so the count does not depend on whether the window around
// the bar is shown.
int visibleItems(const CommandBar &bar)
{
    int n = 0;
    for (QWidget *w : bar.commandWidgets())
        n += !w->isHidden();
    return n;
}

} // namespace

class TestCommandBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void duplicatesAddOneItem();
    void buttonSizes_data();
    void buttonSizes();
    void overflowAtTheWidthBoundary_data();
    void overflowAtTheWidthBoundary();
    void idleBarLaysOutNoMore_data();
    void idleBarLaysOutNoMore();
    void textChangeResizesAndRelayouts();
    void growingWidgetPushesItemsOut();
    void deletedActionsLeave();
    void destructionWithManyActions();
    void spacingAndHeight();
    void moreMenuHoldsHiddenActionsOnly();
    void toolTipOnlyForIconOnly();
    void buttonFollowsItsAction();
    void clearRemovesEverything();
    void fontChangeResizesButtons();
    void viewBar();
};

void TestCommandBar::duplicatesAddOneItem()
{
    CommandBar bar;
    QAction *a = bar.addAction(anIcon(), QStringLiteral("a"));
    // Adding the same action or widget again changes nothing, and neither does a null action. Two
    // items remain, the button of the action and the label, but just one action.
    bar.addAction(a);
    bar.addAction(nullptr);
    auto *label = new QLabel(QStringLiteral("w"));
    bar.addWidget(label);
    bar.addWidget(label);
    QCOMPARE(bar.commandWidgets().size(), 2);
    QCOMPARE(bar.commandActions().size(), 1);
    QCOMPARE(label->parentWidget(), &bar);
    QAction orphan(QStringLiteral("o"));
    // An action without a parent is taken over by the bar. One that has a parent keeps it, as the
    // tests with an outside owner show.
    QAction *loose = new QAction(QStringLiteral("loose"));
    bar.addAction(loose);
    QCOMPARE(loose->parent(), &bar);
    // The item refers back to its action through this property.
    QCOMPARE(bar.commandWidgets().last()->property("_sqw_action").value<QObject *>(), loose);
}

void TestCommandBar::buttonSizes_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("tight");
    QTest::addColumn<int>("extraWidth");
    QTest::addColumn<int>("height");
    // An extra width of -1 stands for a fixed width, 48 or 36 when tight. In the other rows the
    // number is added to the width of the text.
    QTest::newRow("icon only") << int(Qt::ToolButtonIconOnly) << false << -1 << 34;
    QTest::newRow("icon only tight") << int(Qt::ToolButtonIconOnly) << true << -1 << 34;
    QTest::newRow("text only") << int(Qt::ToolButtonTextOnly) << false << 32 << 34;
    QTest::newRow("text beside icon") << int(Qt::ToolButtonTextBesideIcon) << false << 47 << 34;
    QTest::newRow("text under icon") << int(Qt::ToolButtonTextUnderIcon) << false << 32 << 50;
}

void TestCommandBar::buttonSizes()
{
    QFETCH(int, style);
    QFETCH(bool, tight);
    QFETCH(int, extraWidth);
    QFETCH(int, height);
    CommandBar bar;
    bar.setToolButtonStyle(Qt::ToolButtonStyle(style));
    bar.setButtonTight(tight);
    bar.addAction(anIcon(), QStringLiteral("保存"));
    auto *button = qobject_cast<CommandButton *>(bar.commandWidgets().first());
    QVERIFY(button);
    // Measured with the button's own font, so the expected width holds on systems with different
    // default fonts.
    const int tw = button->fontMetrics().horizontalAdvance(QStringLiteral("保存"));
    const int width = extraWidth < 0 ? (tight ? 36 : 48) : tw + extraWidth;
    QCOMPARE(button->size(), QSize(width, height));
    QCOMPARE(bar.height(), height);
    MoreActionsButton more;
    QCOMPARE(more.sizeHint(), QSize(40, 34));
}

void TestCommandBar::overflowAtTheWidthBoundary_data()
{
    QTest::addColumn<int>("delta");
    QTest::newRow("exactly wide enough") << 0;
    QTest::newRow("one pixel narrower") << -1;
    QTest::newRow("much narrower") << -150;
}

void TestCommandBar::overflowAtTheWidthBoundary()
{
    QFETCH(int, delta);
    QWidget host;
    auto *bar = new CommandBar(&host);
    for (int i = 0; i < 5; ++i)
        bar->addAction(anIcon(), QString::number(i));
    bar->addSeparator();
    bar->addAction(anIcon(), QStringLiteral("last"));
    // Six buttons of 48 are 288, the separator adds 9 and the six gaps between seven items add 24,
    // so the bar needs 321 pixels.
    const int suitable = 6 * 48 + 9 + 6 * 4;
    QCOMPARE(bar->suitableWidth(), suitable);
    bar->resize(suitable + delta, 34);
    host.show();
    const QList<QWidget *> items = bar->commandWidgets();
    // At exactly 321 nothing is hidden and no room is kept for the more button: the last item ends
    // at the bar's edge and starts at 273.
    if (delta == 0) {
        QCOMPARE(visibleItems(*bar), 7);
        QVERIFY(bar->moreButton()->isHidden());
        QVERIFY(bar->hiddenWidgets().isEmpty());
        QCOMPARE(items.last()->x(), suitable - 48);
        return;
    }
    QVERIFY(!bar->moreButton()->isHidden());
    QVERIFY(items.last()->isHidden());
    // Visible items plus the more button never pass the bar's width.
    int shown = 0;
    int w = bar->moreButton()->width();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isHidden())
            break;
        // With 320 pixels the more button (40), five buttons and the separator come to 309, and
        // another button would make 361, so six items show. With 171 pixels two show: 140 fits,
        // 192 does not.
        w += items[i]->width() + (i > 0 ? 4 : 0);
        ++shown;
    }
    QVERIFY(w <= bar->width());
    // The other side of the limit: the next item would not have fitted, so the bar hides no more
    // than it must.
    QVERIFY(w + 4 + items[shown]->width() > bar->width());
    QWidget *lastVisible = items[shown - 1];
    QCOMPARE(bar->moreButton()->x(), lastVisible->x() + lastVisible->width() + 4);
    QCOMPARE(bar->hiddenWidgets().size(), items.size() - shown);
    // Together with the count this shows that the hidden items are the unbroken rest of the row,
    // in their order, starting right after the last visible one.
    QCOMPARE(bar->hiddenWidgets().first(), items[shown]);
}

void TestCommandBar::idleBarLaysOutNoMore_data()
{
    QTest::addColumn<int>("width"); // 0: the width that shows every item
    QTest::addColumn<bool>("inLayout");
    QTest::addColumn<bool>("withWidget");
    QTest::newRow("everything fits") << 0 << false << false;
    QTest::newRow("overflowing") << 200 << false << false;
    QTest::newRow("overflowing, a widget among the actions") << 260 << false << true;
    QTest::newRow("overflowing in a layout") << 200 << true << true;
    // Narrower than the more button's own 40 pixels, so no item has room beside it.
    QTest::newRow("only the more button fits") << 30 << false << false;
}

void TestCommandBar::idleBarLaysOutNoMore()
{
    QFETCH(int, width);
    QFETCH(bool, inLayout);
    QFETCH(bool, withWidget);
    QWidget host;
    auto *bar = new CommandBar(&host);
    // Tight buttons are 36 wide. Eight of them alone take 288 pixels, so both 200 and 260
    // overflow.
    bar->setButtonTight(true);
    for (int i = 0; i < 8; ++i) {
        bar->addAction(anIcon(), QString::number(i));
        if (i == 2 && withWidget)
            bar->addWidget(new QLabel(QStringLiteral("数据与报警")));
        if (i % 3 == 2)
            bar->addSeparator();
    }
    // Inside a layout the width comes from the host, and a changed size hint of the bar reaches
    // the layout. That makes it a separate case from a bar with a size set by hand.
    if (inLayout) {
        auto *layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        host.setFixedWidth(width);
    } else {
        bar->resize(width > 0 ? width : bar->suitableWidth(), 34);
    }
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Building and showing the bar posts layout requests of its own. They must be done before the
    // counter starts, or they would be counted as idle work.
    QTest::qWait(50);
    QCOMPARE(bar->moreButton()->isHidden(), width == 0);
    const QList<QWidget *> hidden = bar->hiddenWidgets();

    LayoutCounter counter(bar);
    // Keeps the event loop running for a second. Qt can post a layout request to the parent when a
    // child is shown or hidden, so a bar that toggles its items while placing them could keep
    // itself busy.
    QTest::qWait(1000);
    // A bar whose size and items stay as they are has nothing to place again.
    QCOMPARE(counter.requests, 0);
    QCOMPARE(counter.shownOrHidden, 0);
    QCOMPARE(bar->hiddenWidgets(), hidden);
    QCOMPARE(bar->moreButton()->isHidden(), width == 0);
}

void TestCommandBar::textChangeResizesAndRelayouts()
{
    QWidget host;
    auto *bar = new CommandBar(&host);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *a = bar->addAction(anIcon(), QStringLiteral("a"));
    bar->addAction(anIcon(), QStringLiteral("b"));
    // Leaves no spare room, so a longer text must push something out.
    bar->resizeToSuitableWidth();
    host.show();
    QVERIFY(bar->moreButton()->isHidden());
    QWidget *first = bar->commandWidgets().first();
    const int before = first->width();
    // The button takes its new width within this call, and the bar places its items again at once;
    // no event loop runs before the checks.
    a->setText(QStringLiteral("a much longer command text"));
    QVERIFY(first->width() > before);
    QCOMPARE(first->width(), first->fontMetrics().horizontalAdvance(a->text()) + 47);
    // The fixed width no longer holds both.
    QVERIFY(!bar->moreButton()->isHidden());
}

void TestCommandBar::growingWidgetPushesItemsOut()
{
    QWidget host;
    auto *bar = new CommandBar(&host);
    auto *label = new QLabel(QStringLiteral("w"));
    bar->addAction(anIcon(), QStringLiteral("a"));
    bar->addAction(anIcon(), QStringLiteral("b"));
    bar->addWidget(label);
    // The 60 spare pixels are more than the more button and its gap need, so once the label has to
    // go, both buttons can stay.
    bar->resize(bar->suitableWidth() + 60, 34);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(bar->moreButton()->isHidden());
    // The label asks for more room through a layout request, not through the bar.
    label->setText(QStringLiteral("a label that has grown much wider than the bar"));
    // The request of the label is posted, so the bar reacts only when the event loop runs.
    QTRY_VERIFY(!bar->moreButton()->isHidden());
    QCOMPARE(bar->hiddenWidgets(), QList<QWidget *>{label});
}

void TestCommandBar::deletedActionsLeave()
{
    QWidget host;
    auto *bar = new CommandBar(&host);
    QAction *a = bar->addAction(anIcon(), QStringLiteral("a"));
    bar->addAction(anIcon(), QStringLiteral("b"));
    QPointer<QWidget> item = bar->commandWidgets().first();
    // The bar drops the action and its button from its lists during the delete. The button widget
    // itself may go later, so it is watched through a QPointer.
    delete a;
    QCOMPARE(bar->commandWidgets().size(), 1);
    QCOMPARE(bar->commandActions().size(), 1);
    QTRY_VERIFY(item.isNull());
}

void TestCommandBar::destructionWithManyActions()
{
    QObject owner;
    QList<QAction *> outside;
    auto *bar = new CommandBar;
    for (int i = 0; i < 50; ++i) {
        outside << new QAction(QString::number(i), &owner);
        // Each round adds one action owned from outside and one made by the bar, so both kinds are
        // mixed when the bar goes.
        bar->addAction(outside.last());
        bar->addAction(anIcon(), QString::number(i));
    }
    delete bar; // its own actions die with it without relayouts on a half-destroyed bar
    for (QAction *a : outside)
        QVERIFY(a); // outside actions stay with their owner
    // A deleted action would have left the owner's list of children, so 50 proves that the bar
    // deleted none of them.
    QCOMPARE(owner.children().size(), 50);
}

void TestCommandBar::spacingAndHeight()
{
    CommandBar bar;
    // A negative spacing is raised to 0.
    bar.setSpacing(-3);
    QCOMPARE(bar.spacing(), 0);
    bar.setSpaing(7);
    QCOMPARE(bar.spacing(), 7);
    bar.addAction(anIcon(), QStringLiteral("a"));
    bar.addAction(anIcon(), QStringLiteral("b"));
    QCOMPARE(bar.suitableWidth(), 48 + 7 + 48);
    // The new icon size also reaches buttons that already exist. A size with a negative side is
    // ignored and the last good one stays.
    bar.setIconSize(QSize(20, 20));
    QCOMPARE(qobject_cast<CommandButton *>(bar.commandWidgets().first())->iconSize(), QSize(20, 20));
    bar.setIconSize(QSize(-1, 3));
    QCOMPARE(bar.iconSize(), QSize(20, 20));
    // The bar can shrink down to the more button, since the other items can move into the menu.
    QCOMPARE(bar.minimumSizeHint(), bar.moreButton()->size());
    QVERIFY(bar.isMenuDropDown());
    bar.setMenuDropDown(false);
    QCOMPARE(bar.menuAnimation(), MenuAnimationType::PullUp);
}

void TestCommandBar::moreMenuHoldsHiddenActionsOnly()
{
    QWidget host;
    auto *bar = new ProbeBar(&host);
    QList<QAction *> actions;
    for (int i = 0; i < 3; ++i)
        actions << bar->addAction(anIcon(), QString::number(i));
    auto *label = new QLabel(QStringLiteral("custom"));
    label->setFixedSize(60, 30);
    bar->addWidget(label);
    actions << bar->addAction(anIcon(), QStringLiteral("3"));
    // Room for two buttons and the more button with their gaps, 144 pixels. Action 2, the label
    // and action 3 are left over.
    bar->resize(48 + 4 + 48 + 4 + 40, 34);
    host.show();
    QCOMPARE(bar->hiddenWidgets().size(), 3);
    // Builds the menu directly, without opening it. The hidden label has no action and so does not
    // appear in it.
    RoundMenu *menu = bar->createMoreActionsMenu();
    QCOMPARE(menu->menuActions(), (QList<QAction *>{actions[2], actions[3]}));
    QCOMPARE(menu->parentWidget(), bar->moreButton());
    QCOMPARE(menu->itemHeight(), 32);
    QCOMPARE(menu->property("sqw").toString(), QStringLiteral("CommandMenu"));
    delete menu;
}

void TestCommandBar::toolTipOnlyForIconOnly()
{
    CommandBar bar;
    bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *a = bar.addAction(anIcon(), QStringLiteral("保存"));
    a->setToolTip(QStringLiteral("保存工程"));
    auto *button = qobject_cast<CommandButton *>(bar.commandWidgets().first());
    ProbeFilter filter(button, 700);
    // Next to the icon the text is already readable, so no tooltip is needed. The same button may
    // show one as soon as the style leaves just the icon.
    QVERIFY(!filter.canShowToolTip(button));
    bar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    QVERIFY(filter.canShowToolTip(button));
    QLabel other(QStringLiteral("x"));
    other.setToolTip(QStringLiteral("tip"));
    // A widget that is not a command button gets no tooltip from this filter, even with a tooltip
    // text set.
    QVERIFY(!filter.canShowToolTip(&other));
}

void TestCommandBar::buttonFollowsItsAction()
{
    QAction action(anIcon(), QStringLiteral("x"));
    action.setCheckable(true);
    CommandButton button;
    QVERIFY(!button.isCheckable());
    button.setAction(&action);
    QVERIFY(button.isCheckable());
    action.setChecked(true);
    QVERIFY(button.isChecked());
    QSignalSpy triggered(&action, &QAction::triggered);
    button.click();
    // One click must trigger the action once; a second connection between the two would show up
    // here as 2.
    QCOMPARE(triggered.count(), 1);
    action.setEnabled(false);
    QVERIFY(!button.isEnabled());
    // Without an action the button returns to its defaults. The action was disabled and checkable,
    // so neither state may stick to the button.
    button.setAction(nullptr);
    QVERIFY(button.text().isEmpty());
    QVERIFY(button.isEnabled());
    QVERIFY(!button.isCheckable());
}

void TestCommandBar::clearRemovesEverything()
{
    QObject owner;
    auto *outside = new QAction(QStringLiteral("o"), &owner);
    QWidget host;
    auto *bar = new CommandBar(&host);
    QPointer<QAction> own = bar->addAction(anIcon(), QStringLiteral("a"));
    bar->addAction(outside);
    bar->addWidget(new QLabel(QStringLiteral("w")));
    bar->clear();
    // The bar's own action is gone as soon as clear() returns, while the outside one stays with
    // its owner.
    QVERIFY(own.isNull());
    QCOMPARE(outside->parent(), &owner);
    QVERIFY(bar->commandWidgets().isEmpty());
    QVERIFY(bar->commandActions().isEmpty());
    QVERIFY(bar->moreButton()->isHidden());
    // A fresh add after clear works.
    bar->addAction(outside);
    // The bar ignores an action it already holds, so this also shows that clear() has forgotten
    // the outside one.
    QCOMPARE(bar->commandWidgets().size(), 1);
}

void TestCommandBar::fontChangeResizesButtons()
{
    QWidget host;
    auto *bar = new CommandBar(&host);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(anIcon(), QStringLiteral("运行程序"));
    QWidget *button = bar->commandWidgets().first();
    const int before = button->width();
    QFont big = bar->font();
    big.setPixelSize(24);
    bar->setFont(big);
    // The font set on the bar reaches its buttons, and their widths follow by the same rule as
    // before, text width plus 47.
    QCOMPARE(button->font().pixelSize(), 24);
    QVERIFY(button->width() > before);
    QCOMPARE(button->width(), button->fontMetrics().horizontalAdvance(QStringLiteral("运行程序")) + 47);
    bar->resizeToSuitableWidth();
    host.show();
    QVERIFY(bar->moreButton()->isHidden());
}

void TestCommandBar::viewBar()
{
    CommandBarView view;
    // The bar inside the view differs from a plain one: tight buttons, small icons and menu
    // animations that fade in, in both directions.
    QCOMPARE(view.bar()->menuAnimation(), MenuAnimationType::FadeInDropDown);
    QVERIFY(view.bar()->isButtonTight());
    QCOMPARE(view.bar()->iconSize(), QSize(14, 14));
    view.bar()->setMenuDropDown(false);
    QCOMPARE(view.bar()->menuAnimation(), MenuAnimationType::FadeInPullUp);
    auto *label = new QLabel(QStringLiteral("x"));
    view.addWidget(label);
    QCOMPARE(view.bar()->commandWidgets().size(), 1);
    view.setMenuVisible(true);
    QVERIFY(view.isMenuVisible());
}

// The moc output has to be included below the class, because Q_OBJECT is used in a source file and
// not in a header.
QTEST_MAIN(TestCommandBar)
#include "tst_commandbar.moc"
