/*
 * Drives the rounded menu, its sub-menus, its row-painting delegates and its label, tray and
 * completer variants through real widgets and synthetic events, then checks sizes, positions,
 * signals and pixels. An action leads to its list row through a dynamic property, and the row
 * leads back to the action through its user-role data; the click helper and many checks rest on
 * that pair. Tests of the blocking call queue their input on a timer beforehand, because the call
 * returns only when the menu is done. The theme and the desktop settings are set once for the
 * whole run, while the menus are built anew in each test.
 */
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/menu/menuitemdelegate.h"
#include "kit/components/menu/menuvariants.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

using namespace SableQt;

namespace {

using kittest::enter;
using kittest::screenArea;

// The click is sent to the viewport, which is where an item view takes its mouse events and whose
// coordinates visualItemRect uses. Sent to the list itself, the point would be off by the viewport
// margins.
void clickRow(RoundMenu *menu, QListWidgetItem *item)
{
    MenuActionListWidget *view = menu->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

// The row is read from the action's "item" property, which holds it as an untyped pointer. The
// menu argument is not used, so an action gives the same row whichever menu is passed; an action
// without the property gives null.
QListWidgetItem *rowOf(RoundMenu *, QAction *action)
{
    return static_cast<QListWidgetItem *>(action->property("item").value<void *>());
}

// Paints the model's first row straight through the delegate, with no view behind it: only the
// rectangle and the state are set here, so a delegate has to draw from those and from the model
// index. The white ground is what makes the result measurable with darkest().
QImage paintRow(QAbstractItemDelegate *delegate, QStandardItemModel *model, QStyle::State state,
                QSize size = QSize(200, 28))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state;
    delegate->paint(&painter, option, model->index(0, 0));
    return image;
}

// Darkest channel sum inside a rectangle of a white picture: lower means something was drawn.
int darkest(const QImage &image, const QRect &area)
{
    // Starts at pure white, 765, so an area nothing was drawn in returns exactly that.
    int best = 255 * 3;
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence the
    // inclusive bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // The area must lie inside the picture: outside it Qt returns an invalid colour whose
            // channels are 0, which would pass for black ink.
            const QColor c = image.pixelColor(x, y);
            best = std::min(best, c.red() + c.green() + c.blue());
        }
    return best;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// the _data slot of the same name, if there is one.
class TestRoundMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // The painting tests look for dark ink on a white picture, so they depend on the light
        // theme being in force.
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void listAndMenuSizesFollowTheRows()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("One"));
        menu.addAction(QStringLiteral("Two"));
        menu.addAction(QStringLiteral("Three"));
        // Rows 3 x 28 count one pixel less, plus viewport margins 6 + 6 and 3.
        QCOMPARE(menu.view()->height(), 83 + 12 + 3);
        // The menu leaves 12 pixels left and right of the list, 8 above and 20 below, which makes
        // 24 x 28. The 98 pixel list therefore gives a menu 126 high.
        QCOMPARE(menu.size(), menu.view()->size() + QSize(24, 28));

        menu.view()->setMinimumWidth(200);
        // The sizes are worked out again by this call. Only the width follows the new minimum, 200
        // + 24 = 224; the height stays at 98 and 126, since the rows are the same.
        menu.adjustSizeAt(QPoint(0, 0), MenuAnimationType::None);
        QCOMPARE(menu.view()->size(), QSize(200, 98));
        QCOMPARE(menu.size(), QSize(224, 126));
    }

    void maxVisibleItemsBoundsTheHeight()
    {
        RoundMenu menu;
        for (int i = 0; i < 20; ++i)
            menu.addAction(QStringLiteral("Row %1").arg(i));
        menu.setMaxVisibleItems(5);
        // With the limit in force the five rows count in full, 12 + 140 + 3 = 155, without the one
        // pixel less that applies when the rows themselves set the height.
        QCOMPARE(menu.view()->height(), 12 + 5 * 28 + 3);
        // This height holds the rows and the 6 + 6 margins but not the further 3 pixels of the
        // list: 152 against 155.
        QCOMPARE(menu.view()->visibleItemsHeight(QPoint(0, 0), MenuAnimationType::None), 5 * 28 + 12);
        // A limit of -1 means none. The 20 rows then ask for 559 + 15 = 574 pixels; an available
        // height of 600 would cut that to 500.
        menu.setMaxVisibleItems(-1);
        // Without the limit only the room on the screen (height - 100 for no animation) bounds it.
        QCOMPARE(menu.view()->height(), std::min(20 * 28 - 1 + 15, screenArea().height() - 100));
    }

    void rowsAfterAnIconLineUp()
    {
        RoundMenu menu;
        // The order of the three additions matters: one row before the first icon and one after
        // it, as only the later one is made to line up when it is added.
        QAction *plain = menu.addAction(QStringLiteral("Plain"));
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::red);
        menu.addIconAction(QIcon(pixmap), QStringLiteral("Icon"));
        QAction *later = menu.addAction(QStringLiteral("Later"));

        QCOMPARE(rowOf(&menu, plain)->text(), QStringLiteral("Plain"));
        QVERIFY(rowOf(&menu, plain)->icon().isNull());
        QCOMPARE(rowOf(&menu, later)->text(), QStringLiteral(" Later"));
        // The later row gets a see-through icon instead of none, so its text starts where the text
        // of rows with an icon starts. The pixmap above is solid red, so a transparent centre
        // proves that it was not reused.
        QVERIFY(!rowOf(&menu, later)->icon().isNull());
        const QImage image = rowOf(&menu, later)->icon().pixmap(14, 14).toImage();
        QCOMPARE(qAlpha(image.pixel(7, 7)), 0);
        // The earlier row catches up once its action changes.
        plain->setText(QStringLiteral("Plain!"));
        QCOMPARE(rowOf(&menu, plain)->text(), QStringLiteral(" Plain!"));
    }

    // Rows added together look as rows added one by one: icons from the first action with
    // one, a blank before the text from then on, the shortcut column of the menu's other
    // actions, disabled rows without flags; the list and the menu get the same sizes.
    void rowsAddedTogetherLookAsAddedOneByOne_data()
    {
        QTest::addColumn<bool>("shortcutFirst");
        QTest::newRow("rows only") << false;
        QTest::newRow("after an action with a shortcut") << true;
    }

    // Builds the same rows in two menus, one action at a time and in one call, and takes the first
    // menu as the measure for the second.
    void rowsAddedTogetherLookAsAddedOneByOne()
    {
        QFETCH(bool, shortcutFirst);
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::red);
        // The rows cover the cases that change a row's look: before, at and after the first icon,
        // enabled and disabled, a mnemonic, and an empty text.
        const QList<MenuRow> rows{{QIcon(), QStringLiteral("Plain"), true},
                                  {QIcon(), QStringLiteral("&Mnemonic"), false},
                                  {QIcon(pixmap), QStringLiteral("Icon"), true},
                                  {QIcon(), QStringLiteral("Later, a longer text"), false},
                                  {QIcon(), QString(), true}};
        RoundMenu single;
        RoundMenu together;
        // The shortcut goes into both menus before the compared rows, so these have to make room
        // for its column although none of them has a shortcut.
        for (RoundMenu *menu : {&single, &together}) {
            if (shortcutFirst)
                menu->addAction(QStringLiteral("Copy"))->setShortcut(QKeySequence::Copy);
        }
        QList<QAction *> one;
        for (const MenuRow &row : rows) {
            QAction *action = single.addIconAction(row.icon, row.text);
            // Here the row already exists when its action is disabled, so its flags have to follow
            // the change; addActionRows gets the state along with the text. Both ways must end in
            // the same flags.
            action->setEnabled(row.enabled);
            one << action;
        }
        const QList<QAction *> all = together.addActionRows(rows);
        QCOMPARE(all.size(), rows.size());
        QCOMPARE(together.menuActions().size(), single.menuActions().size());
        for (int i = 0; i < rows.size(); ++i) {
            QListWidgetItem *a = rowOf(&single, one.at(i));
            QListWidgetItem *b = rowOf(&together, all.at(i));
            QVERIFY(b);
            QCOMPARE(b->text(), a->text());
            QCOMPARE(b->sizeHint(), a->sizeHint());
            QCOMPARE(b->flags(), a->flags());
            QCOMPARE(b->toolTip(), a->toolTip());
            QCOMPARE(b->icon().isNull(), a->icon().isNull());
            if (!a->icon().isNull())
                QCOMPARE(b->icon().pixmap(14, 14).toImage(), a->icon().pixmap(14, 14).toImage());
            // The user-role data is the way back from a row to its action, stored as a QObject
            // pointer. The delegates read the action from there too.
            QCOMPARE(b->data(Qt::UserRole).value<QObject *>(), all.at(i));
            QCOMPARE(all.at(i)->isEnabled(), rows.at(i).enabled);
            // Positions are compared between the menus and not with i, because the "Copy" row
            // shifts both lists by one in the second data row.
            QCOMPARE(together.view()->row(b), single.view()->row(a));
        }
        QCOMPARE(together.view()->size(), single.view()->size());
        QCOMPARE(together.size(), single.size());
    }

    // A row added together triggers its action and the menu's triggered signal, once, and is
    // what execAndWait returns; a change of its action refits its row, its deletion removes
    // the row; clear removes the rows and leaves the actions alive.
    void rowsAddedTogetherTriggerAndClear()
    {
        RoundMenu menu;
        const QList<QAction *> actions =
            menu.addActionRows({{QIcon(), QStringLiteral("One"), true}, {QIcon(), QStringLiteral("Two"), true}});
        QSignalSpy fired(actions.at(1), &QAction::triggered);
        QSignalSpy menuFired(&menu, &QMenu::triggered);
        // The click has to be queued before execAndWait, which holds this function until the menu
        // closes. The captured references stay valid, since both locals outlive the call.
        QTimer::singleShot(50, &menu, [&menu, &actions] { clickRow(&menu, rowOf(&menu, actions.at(1))); });
        QAction *result = menu.execAndWait(QPoint(100, 100), false, MenuAnimationType::None);
        QCOMPARE(result, actions.at(1));
        // One click must give one signal from the action and one from the menu; forwarding the
        // trigger twice along the way would show here as 2.
        QCOMPARE(fired.size(), 1);
        QCOMPARE(menuFired.size(), 1);
        QCOMPARE(menuFired.at(0).at(0).value<QAction *>(), actions.at(1));

        const int before = rowOf(&menu, actions.at(0))->sizeHint().width();
        actions.at(0)->setText(QStringLiteral("One, now much longer"));
        QCOMPARE(rowOf(&menu, actions.at(0))->text(), QStringLiteral("One, now much longer"));
        QVERIFY(rowOf(&menu, actions.at(0))->sizeHint().width() > before);

        // An action deleted on its own takes its row along.
        delete actions.at(1);
        QCOMPARE(menu.view()->count(), 1);
        QCOMPARE(menu.menuActions(), QList<QAction *>{actions.at(0)});

        // The guarded pointer turns null if clear() deletes the action, which is how the last
        // check can tell that it did not.
        const QPointer<QAction> kept = actions.at(0);
        menu.clear();
        QCOMPARE(menu.view()->count(), 0);
        QVERIFY(menu.menuActions().isEmpty());
        QVERIFY(kept);
    }

    void checkableRowsAreWider()
    {
        RoundMenu plain;
        CheckableMenu checkable;
        QAction *a = plain.addAction(QStringLiteral("Same text"));
        QAction *b = checkable.addAction(QStringLiteral("Same text"));
        // Both rows have the same text, so the text's width cancels out and the 26 pixels left
        // over are what the checkable menu adds to a row.
        QCOMPARE(rowOf(&checkable, b)->sizeHint().width(), rowOf(&plain, a)->sizeHint().width() + 26);
        QCOMPARE(checkable.view()->objectName(), QStringLiteral("checkableListWidget"));
    }

    void shortcutColumnWidensEveryRow()
    {
        RoundMenu menu;
        QAction *a = menu.addAction(QStringLiteral("Open"));
        // Measured while no action has a shortcut yet, so that the difference at the end is the
        // shortcut column alone.
        const int before = rowOf(&menu, a)->sizeHint().width();
        QAction *b = menu.addAction(QStringLiteral("Save"));
        b->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        const QFontMetricsF metrics(getFont(12, 400));
        // The column is the widest shortcut's text rounded up plus 22 pixels; a text 37.2 wide
        // would give 38 + 22 = 60.
        const int column = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Ctrl+S")))) + 22;
        a->setText(QStringLiteral("Open"));
        // Setting the text an action already has emits nothing in Qt, so the signal is sent by
        // hand to have the row measured again. Its own text is unchanged, so any growth comes from
        // the other action's shortcut.
        a->changed();
        QCOMPARE(rowOf(&menu, a)->sizeHint().width(), before + column);
    }

    void actionsAreAddedOnceAndOutliveTheirRows()
    {
        RoundMenu menu;
        QAction action(QStringLiteral("Shared"));
        // Adding the same action twice or adding null must leave one row, as a second row would
        // overwrite the action's single link to its row.
        menu.addMenuAction(&action);
        menu.addMenuAction(&action);
        menu.addMenuAction(nullptr);
        QCOMPARE(menu.view()->count(), 1);
        QCOMPARE(menu.menuActions().size(), 1);

        menu.removeAction(&action);
        QCOMPARE(menu.view()->count(), 0);
        QVERIFY(menu.menuActions().isEmpty());
        // The link has to go together with the row, or rowOf() would hand out a pointer to a
        // deleted item.
        QVERIFY(!action.property("item").isValid());

        QPointer<QAction> owned = menu.addAction(QStringLiteral("Owned"));
        menu.addSeparator();
        auto *sub = new RoundMenu(QStringLiteral("Sub"), &menu);
        menu.addMenu(sub);
        menu.clear();
        QCOMPARE(menu.view()->count(), 0);
        QVERIFY(owned);
        // clear() cuts the tie between a sub-menu and its parent but leaves the sub-menu alive,
        // since it is still asked here.
        QVERIFY(!sub->isSubMenu());
        QVERIFY(!sub->parentMenu());
    }

    void disabledRowsAndSeparatorsIgnoreClicks()
    {
        RoundMenu menu;
        QAction *off = menu.addAction(QStringLiteral("Off"));
        off->setEnabled(false);
        menu.addSeparator();
        menu.addAction(QStringLiteral("On"));
        menu.exec(QPoint(100, 100), false);
        QVERIFY(menu.isVisible());
        QSignalSpy triggered(off, &QAction::triggered);
        clickRow(&menu, rowOf(&menu, off));
        // Index 1 is the separator, which stands between "Off" at 0 and "On" at 2. It has no
        // action to look it up by.
        clickRow(&menu, menu.view()->item(1));
        QCOMPARE(triggered.count(), 0);
        QVERIFY(menu.isVisible());
        menu.close();
    }

    void clickTriggersAndCloses()
    {
        RoundMenu menu;
        QAction *a = menu.addAction(QStringLiteral("Go"));
        QSignalSpy triggered(a, &QAction::triggered);
        QSignalSpy closed(&menu, &RoundMenu::closedSignal);
        // exec returns at once, unlike execAndWait, so the click can simply follow it.
        menu.exec(QPoint(100, 100), false);
        clickRow(&menu, rowOf(&menu, a));
        QCOMPARE(triggered.count(), 1);
        QVERIFY(!menu.isVisible());
        // The menu may be closed by the click and again by its own clean-up, but whoever listens
        // must hear of it once.
        QCOMPARE(closed.count(), 1);
    }

    void widgetRows_data()
    {
        QTest::addColumn<bool>("selectable");
        QTest::newRow("selectable") << true;
        QTest::newRow("not selectable") << false;
    }
    void widgetRows()
    {
        QFETCH(bool, selectable);
        RoundMenu menu;
        auto *widget = new QWidget;
        widget->setFixedSize(150, 40);
        QWidgetAction *action = menu.addWidget(widget, selectable);
        QListWidgetItem *row = rowOf(&menu, action);
        // The row takes its size from the widget's fixed size, not from the action's text or the
        // usual 28 pixel height.
        QCOMPARE(row->sizeHint(), QSize(150, 40));
        QCOMPARE(menu.view()->itemWidget(row), widget);
        // A row that cannot be selected has no flags at all, and that is what keeps the click
        // below from triggering it or closing the menu.
        QCOMPARE(row->flags() == Qt::NoItemFlags, !selectable);
        menu.exec(QPoint(100, 100), false);
        QSignalSpy triggered(action, &QAction::triggered);
        // A click the widget does not take reaches the list.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(triggered.count(), selectable ? 1 : 0);
        QCOMPARE(menu.isVisible(), !selectable);
        menu.close();
    }

    void execWithoutAnimationStandsExactlyAtThePosition_data()
    {
        QTest::addColumn<bool>("ani");
        QTest::addColumn<int>("type");
        // Either switch is enough to turn the animation off: the flag overrides an animated type,
        // and the type None overrides the flag.
        QTest::newRow("ani off") << false << int(MenuAnimationType::DropDown);
        QTest::newRow("type none") << true << int(MenuAnimationType::None);
    }
    void execWithoutAnimationStandsExactlyAtThePosition()
    {
        QFETCH(bool, ani);
        QFETCH(int, type);
        RoundMenu menu;
        menu.addAction(QStringLiteral("Item"));
        // The point lies 50 pixels beyond the screen's corner, so any attempt to keep the menu on
        // the screen would change its position and fail the comparison.
        const QPoint off = screenArea().bottomRight() + QPoint(50, 50);
        menu.exec(off, ani, MenuAnimationType(type));
        QCOMPARE(menu.pos(), off);
        QVERIFY(!menu.isAnimated());
        menu.close();
    }

    void animationEndPositions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("offset"); // from the available area's bottom-right, or top-left
        QTest::addColumn<bool>("fromBottom");
        // Four rows make a menu of 111 + 15 + 28 = 154 pixels, which does not fit into the 50 left
        // below the point, so the menu has to move up.
        QTest::newRow("drop-down near bottom") << int(MenuAnimationType::DropDown) << QPoint(-400, -50) << true;
        QTest::newRow("fade drop-down near bottom") << int(MenuAnimationType::FadeInDropDown) << QPoint(-400, -50)
                                                    << true;
        QTest::newRow("drop-down at right edge") << int(MenuAnimationType::DropDown) << QPoint(-10, -400) << true;
        QTest::newRow("pull-up near top") << int(MenuAnimationType::PullUp) << QPoint(100, 20) << false;
        QTest::newRow("fade pull-up near top") << int(MenuAnimationType::FadeInPullUp) << QPoint(100, 20) << false;
    }
    void animationEndPositions()
    {
        QFETCH(int, type);
        QFETCH(QPoint, offset);
        QFETCH(bool, fromBottom);
        const QRect a = screenArea();
        const QPoint pos = (fromBottom ? a.bottomRight() : a.topLeft()) + offset;
        RoundMenu menu;
        for (int i = 0; i < 4; ++i)
            menu.addAction(QStringLiteral("Item %1").arg(i));
        // Taken before exec, so that the comparison further down shows that the animation leaves
        // the window with the size it had.
        const QSize size = menu.size();
        menu.exec(pos, true, MenuAnimationType(type));
        QVERIFY(menu.isAnimated());
        const auto t = MenuAnimationType(type);
        // Let every animation finish (the manager deletes itself with its animations).
        QTRY_COMPARE_WITH_TIMEOUT(menu.windowOpacity(), 1.0, 2000);
        // The two sliding types end when the list is back at (12, 8). The fading ones leave the
        // list alone, so their end is seen by the animation group going away.
        if (t == MenuAnimationType::DropDown || t == MenuAnimationType::PullUp)
            QTRY_COMPARE_WITH_TIMEOUT(menu.view()->pos(), QPoint(12, 8), 3000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(menu.findChildren<QParallelAnimationGroup *>().isEmpty(), 3000);

        const QRect g = menu.geometry();
        QCOMPARE(g.size(), size);
        // Taking off the 12 pixel margin puts the list's edge, not the window's, at the requested
        // x. The right side keeps 5 pixels clear: for a point 10 from the edge and a menu 150
        // wide, x is right - 155 and not right - 22.
        const int x = std::min(pos.x() - 12, a.right() - (size.width() + 5));
        QCOMPARE(g.x(), x);
        if (t == MenuAnimationType::DropDown || t == MenuAnimationType::FadeInDropDown) {
            // For the point 50 above the bottom this is the smaller of bottom - 54 and bottom -
            // 154 + 10 = bottom - 144. The window may reach past the edge by up to 10 pixels,
            // which falls within its 20 pixel lower margin.
            QCOMPARE(g.y(), std::min(pos.y() - 4, a.bottom() - size.height() + 10));
            QVERIFY(g.bottom() <= a.bottom() + 10);
        } else {
            const int lift = t == MenuAnimationType::PullUp ? 13 : 15;
            // Pulled up from 20 below the top, the 154 pixel menu would start at top + 20 - 154 +
            // 13 = top - 121, so the limit of top + 4 applies.
            QCOMPARE(g.y(), std::max(pos.y() - size.height() + lift, a.top() + 4));
            QVERIFY(g.top() >= a.top() + 4);
        }
        if (offset.x() == -10)
            QVERIFY(g.right() <= a.right() - 5);
        // The list is back at its laid-out place.
        QCOMPARE(menu.view()->pos(), QPoint(12, 8));
        menu.close();
    }

    void slideMovesOnlyTheList()
    {
        RoundMenu menu;
        for (int i = 0; i < 4; ++i)
            menu.addAction(QStringLiteral("Item %1").arg(i));
        menu.exec(QPoint(200, 100), true, MenuAnimationType::DropDown);
        // The window has its final geometry as soon as exec returns; the two later comparisons
        // show that the slide happens inside it.
        const QRect first = menu.geometry();
        QVERIFY(menu.view()->y() < 8); // starts above its place and slides in
        QTest::qWait(60);
        QCOMPARE(menu.geometry(), first);
        QTRY_COMPARE_WITH_TIMEOUT(menu.view()->pos(), QPoint(12, 8), 2000);
        QCOMPARE(menu.geometry(), first);
        menu.close();
    }

    void execAndWaitReturnsNullOnAnOutsideClick()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("Never"));
        // A press at (-20, -20) in the menu's own coordinates lies outside it, which is how an
        // open popup sees a click elsewhere. With the menu as context the timer is dropped if the
        // menu dies first.
        QTimer::singleShot(50, &menu, [&menu] {
            QTest::mousePress(&menu, Qt::LeftButton, {}, QPoint(-20, -20));
        });
        QAction *result = menu.execAndWait(QPoint(100, 100), false, MenuAnimationType::None);
        QCOMPARE(result, nullptr);
        QVERIFY(!menu.isVisible());
    }

    void execAndWaitReturnsTheSubMenuAction()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("Top"));
        auto *sub = new RoundMenu(QStringLiteral("More"), &menu);
        QAction *deep = sub->addAction(QStringLiteral("Deep"));
        menu.addMenu(sub);
        QVERIFY(sub->isSubMenu());

        // Two steps are needed: the pointer enters the sub-menu's row after 50 ms, and the click
        // follows 500 ms later, past the 400 ms for which a row must be hovered before its
        // sub-menu opens.
        QTimer::singleShot(50, &menu, [&menu, sub, deep] {
            auto *widget = qobject_cast<SubMenuItemWidget *>(menu.view()->itemWidget(sub->menuItem()));
            QVERIFY(widget);
            enter(widget);
            QTimer::singleShot(500, &menu, [sub, deep] {
                QVERIFY(sub->isVisible());
                clickRow(sub, rowOf(sub, deep));
            });
        });
        QAction *result = menu.execAndWait(QPoint(100, 100), false, MenuAnimationType::None);
        // The call on the top menu returns the action chosen in the sub-menu, and both menus are
        // closed by then.
        QCOMPARE(result, deep);
        QVERIFY(!sub->isVisible());
        QVERIFY(!menu.isVisible());
    }

    void execAndWaitSurvivesDeletion()
    {
        auto *menu = new RoundMenu;
        menu->addAction(QStringLiteral("Gone"));
        // The menu is deleted while execAndWait is still waiting on it. The call must notice this
        // and return null without touching its members again; the timer's delete is also why
        // nothing is cleaned up at the end.
        QTimer::singleShot(50, [menu] { delete menu; });
        QPointer<RoundMenu> guard(menu);
        QAction *result = menu->execAndWait(QPoint(100, 100), false, MenuAnimationType::None);
        QCOMPARE(result, nullptr);
        QVERIFY(!guard);
    }

    void subMenuOpensOnlyAfterTheHoverDelay()
    {
        RoundMenu menu;
        QAction *other = menu.addAction(QStringLiteral("Other"));
        auto *sub = new RoundMenu(QStringLiteral("More"), &menu);
        sub->addAction(QStringLiteral("Deep"));
        menu.addMenu(sub);
        menu.exec(QPoint(100, 100), false);
        auto *widget = qobject_cast<SubMenuItemWidget *>(menu.view()->itemWidget(sub->menuItem()));

        // Hover, then move on before 400 ms: nothing opens.
        enter(widget);
        QVERIFY(menu.subMenuTimer()->isActive());
        QCOMPARE(menu.subMenuTimer()->interval(), 400);
        // Entering another row has to cancel the pending opening. The 600 ms wait that follows is
        // longer than the delay, so a timer left running would have opened the sub-menu by then.
        Q_EMIT menu.view()->itemEntered(rowOf(&menu, other));
        QTest::qWait(600);
        QVERIFY(!sub->isVisible());

        QElapsedTimer clock;
        // The clock starts before the pointer enters, so the measured time cannot be shorter than
        // the real delay. The bound of 390 instead of 400 allows for a timer that fires a little
        // early.
        clock.start();
        enter(widget);
        QVERIFY(!sub->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(sub->isVisible(), 2000);
        QVERIFY(clock.elapsed() >= 390);
        QVERIFY(sub->menuItem()->isSelected());

        // Back into the parent, away from the sub-menu's row: the sub-menu hides, the parent stays.
        const QPoint inParent = menu.view()->mapToGlobal(menu.view()->visualItemRect(rowOf(&menu, other)).center());
        // The open sub-menu is the popup that receives mouse moves, even those over its parent.
        // The event therefore goes to the sub-menu, with the point mapped into its coordinates and
        // the true global position beside it.
        QMouseEvent move(QEvent::MouseMove, sub->mapFromGlobal(QPointF(inParent)), QPointF(inParent), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &move);
        QVERIFY(!sub->isVisible());
        QVERIFY(menu.isVisible());
        menu.close();
    }

    void subMenuFlipsAtTheRightEdge()
    {
        const QRect a = screenArea();
        RoundMenu menu;
        auto *sub = new RoundMenu(QStringLiteral("More"), &menu);
        sub->addAction(QStringLiteral("A rather long action text"));
        menu.addMenu(sub);
        // Shown without animation the menu stands exactly here, 2 pixels from the right edge,
        // which leaves no room for a sub-menu on that side.
        menu.exec(QPoint(a.right() - menu.width() - 2, 100), false);
        auto *widget = qobject_cast<SubMenuItemWidget *>(menu.view()->itemWidget(sub->menuItem()));
        enter(widget);
        QTRY_VERIFY_WITH_TIMEOUT(sub->isVisible(), 1000);
        // Visible does not mean settled: the wait lets the opening animation end before the
        // position is read.
        QTest::qWait(300);
        const QPoint g = widget->mapToGlobal(QPoint(0, 0));
        // Opened to the left of its row, list edge at g.x - size hint - 5.
        QCOMPARE(sub->x() + 12, std::max(a.left(), g.x() - sub->sizeHint().width() - 5));
        QVERIFY(sub->x() + 12 < g.x());
        menu.close();
    }

    void destroyingASubMenuRemovesItsRow()
    {
        RoundMenu menu;
        auto *sub = new RoundMenu(QStringLiteral("More"));
        menu.addMenu(sub);
        QCOMPARE(menu.view()->count(), 1);
        delete sub;
        QCOMPARE(menu.view()->count(), 0);
        QVERIFY(menu.subMenus().isEmpty());

        // And a parent destroyed first leaves its sub-menu detached.
        auto *parent = new RoundMenu;
        // The sub-menu lives on the stack, so the parent's destructor must let go of it and not
        // delete it.
        RoundMenu orphan(QStringLiteral("Orphan"));
        parent->addMenu(&orphan);
        delete parent;
        QVERIFY(!orphan.isSubMenu());
        QVERIFY(!orphan.parentMenu());
    }

    void setViewCarriesRowsOver()
    {
        RoundMenu menu;
        QAction *a = menu.addAction(QStringLiteral("A"));
        menu.addSeparator();
        auto *sub = new RoundMenu(QStringLiteral("Sub"), &menu);
        menu.addMenu(sub);
        menu.addWidget(new QWidget, true);
        auto *list = new AcrylicMenuActionListWidget;
        menu.setView(list);
        QCOMPARE(menu.view(), list);
        QCOMPARE(list->parentWidget(), &menu);
        // Four rows went in and three arrive: the action, the separator and the sub-menu are
        // rebuilt in the new list in the same order, while the widget row is not carried over.
        QCOMPARE(list->count(), 3);
        // The links have to be renewed as well: both the action and the sub-menu must point at
        // rows of the new list, since those of the old one are no longer shown.
        QCOMPARE(rowOf(&menu, a)->listWidget(), list);
        QVERIFY(MenuItemDelegate::isSeparator(list->model()->index(1, 0)));
        QCOMPARE(sub->menuItem(), list->item(2));
        QCOMPARE(menu.size(), list->size() + QSize(24, 28));
    }

    void shadowLayersArePainted()
    {
        RoundMenu menu;
        menu.addAction(QStringLiteral("Shadow"));
        // A negative blur radius is taken as 0.
        menu.setShadowEffect(-5, 0, 8);
        QCOMPARE(menu.shadowBlurRadius(), 0);
        menu.setShadowEffect(30, 0, 8);
        QCOMPARE(menu.shadowBlurRadius(), 30);
        QImage image(menu.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        menu.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Below the list, inside the bottom margin: shadow, translucent black.
        const QRect list = menu.view()->geometry();
        // The lower margin is 20 pixels, so 10 below the list is halfway into it, clear of both
        // the list and the window's edge.
        const QColor below = image.pixelColor(list.center().x(), list.bottom() + 10);
        QVERIFY2(below.alpha() > 0 && below.alpha() < 80, qPrintable(QString::number(below.alpha())));
        // The shadow has to fade out before the window's corner, or it would end in a visible
        // straight edge.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    }

    void delegatesDrawTheirMarks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("mark");
        QTest::newRow("check mark checked") << "check" << true << true;
        QTest::newRow("check mark unchecked") << "check" << false << false;
        QTest::newRow("radio checked") << "radio" << true << true;
        QTest::newRow("radio unchecked") << "radio" << false << false;
        // The row's data is a number instead of an action. The delegate has to check what it finds
        // there and draw no mark.
        QTest::newRow("not an action") << "check-int" << true << false;
        QTest::newRow("separator") << "check-separator" << true << false;
    }
    void delegatesDrawTheirMarks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, checked);
        QFETCH(bool, mark);
        QAction action(QStringLiteral("x"));
        action.setCheckable(true);
        action.setChecked(checked);
        QStandardItemModel model(1, 1);
        // A row is a separator by this exact text, spelled as it is here. The row still carries a
        // checked action, so a missing mark is due to the text alone.
        auto *item = new QStandardItem(kind.endsWith(QLatin1String("separator")) ? QStringLiteral("seperator")
                                                                                  : QString());
        if (kind.endsWith(QLatin1String("int")))
            item->setData(42, Qt::UserRole);
        else
            item->setData(QVariant::fromValue<QObject *>(&action), Qt::UserRole);
        model.setItem(0, 0, item);
        CheckIndicatorMenuItemDelegate check;
        RadioIndicatorMenuItemDelegate radio;
        // The cast gives both branches of the conditional one common type, as neither delegate's
        // pointer type converts to the other's.
        QAbstractItemDelegate *delegate = kind.startsWith(QLatin1String("radio"))
            ? static_cast<QAbstractItemDelegate *>(&radio)
            : &check;
        const QImage image = paintRow(delegate, &model, QStyle::State_Enabled);
        // The indicator column: x 19..30 (mark) or 22..27 (dot), centred vertically.
        const int ink = darkest(image, QRect(19, 8, 12, 12));
        // White sums to 765, so anything below 500 takes real ink and not just a faint trace of
        // smoothing.
        QCOMPARE(ink < 500, mark);
    }

    void hoveredCheckMarkIsDrawnAtFullOpacity()
    {
        QAction action(QStringLiteral("x"));
        action.setCheckable(true);
        action.setChecked(true);
        QStandardItemModel model(1, 1);
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue<QObject *>(&action), Qt::UserRole);
        model.setItem(0, 0, item);
        CheckIndicatorMenuItemDelegate delegate;
        const QRect column(19, 8, 12, 12);
        const int resting = darkest(paintRow(&delegate, &model, QStyle::State_Enabled), column);
        const int hovered =
            darkest(paintRow(&delegate, &model, QStyle::State_Enabled | QStyle::State_MouseOver), column);
        // A lower sum is darker, so the hovered mark must be stronger than the resting one. Only
        // the order is checked, not the shades themselves.
        QVERIFY2(hovered < resting, qPrintable(QStringLiteral("%1 %2").arg(hovered).arg(resting)));
    }

    void shortcutIsDrawnAtTheRightAndDimmedWhenDisabled()
    {
        QAction action(QStringLiteral("Save"));
        action.setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        QStandardItemModel model(1, 1);
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue<QObject *>(&action), Qt::UserRole);
        model.setItem(0, 0, item);
        ShortcutMenuItemDelegate delegate;
        const QRect area(120, 4, 60, 20);
        const int enabled = darkest(paintRow(&delegate, &model, QStyle::State_Enabled), area);
        // Without State_Enabled in the option the row counts as disabled; the action itself stays
        // enabled throughout.
        const int disabled = darkest(paintRow(&delegate, &model, QStyle::State_None), area);
        // Checked first, so that the comparison after it is made against text that was really
        // drawn; an empty area would give 765.
        QVERIFY2(enabled < 450, qPrintable(QString::number(enabled)));
        QVERIFY2(disabled > enabled, qPrintable(QStringLiteral("%1 %2").arg(disabled).arg(enabled)));

        action.setShortcut(QKeySequence());
        // With the shortcut taken away the area must stay pure white, which also shows that the
        // ink measured above was the shortcut and not the row's text.
        QCOMPARE(darkest(paintRow(&delegate, &model, QStyle::State_Enabled), area), 255 * 3);
    }

    void labelMenuOffersCopyOnlyWithASelection()
    {
        SableLabelBase label(QStringLiteral("Pump 3 pressure"));
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        {
            LabelContextMenu menu(&label);
            menu.exec(QPoint(50, 50), false);
            QCOMPARE(menu.menuActions().size(), 1);
            QCOMPARE(menu.menuActions().first(), menu.selectAllAction());
            menu.close();
        }
        // Selects the first four characters, "Pump"; the first menu is gone by now, so the second
        // is built for a label with a selection.
        label.setSelection(0, 4);
        LabelContextMenu menu(&label);
        menu.exec(QPoint(50, 50), false);
        QCOMPARE(menu.menuActions(), (QList<QAction *>{menu.copyAction(), menu.selectAllAction()}));
        // The selection of the moment the menu opened goes to the clipboard.
        label.setSelection(5, 1);
        // The selection has meanwhile moved to the "3" at index 5. A menu that read the label only
        // now would copy that instead of "Pump".
        menu.copyAction()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Pump"));
        menu.selectAllAction()->trigger();
        // Select all, in contrast, acts on the label itself and changes its present selection.
        QCOMPARE(label.selectedText(), label.text());
        // A second showing rebuilds the rows without doubles.
        menu.exec(QPoint(50, 50), false);
        QCOMPARE(menu.view()->count(), 2);
        menu.close();
    }

    void labelMenuWithoutLabelShowsNothing()
    {
        LabelContextMenu menu(nullptr);
        // A null label is allowed: exec then returns null and leaves the menu hidden.
        QCOMPARE(menu.exec(QPoint(50, 50), false), nullptr);
        QVERIFY(!menu.isVisible());
    }

    void selectableLabelOpensTheKitMenu()
    {
        SableLabelBase label(QStringLiteral("Text"));
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        label.show();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&label, &event);
        auto *menu = label.findChild<LabelContextMenu *>();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        // Closing such a menu only schedules its deletion, so the guard is polled until the event
        // loop has carried it out.
        QPointer<LabelContextMenu> guard(menu);
        menu->close();
        QTRY_VERIFY(!guard);

        SableLabelBase plain(QStringLiteral("Plain"));
        plain.show();
        // The same event goes to a label whose text cannot be selected, so the missing flag is
        // what makes the difference.
        QApplication::sendEvent(&plain, &event);
        QVERIFY(!plain.findChild<LabelContextMenu *>());
    }

    void trayMenuSizeHintDropsTheShadowMargins()
    {
        SystemTrayMenu menu;
        menu.addAction(QStringLiteral("Quit"));
        const QSize s = menu.hBoxLayout()->sizeHint();
        // A layout hint of 150 x 70 would give 143 x 50: the width loses 12 and gains 5, and the
        // height loses the 20 pixel lower margin.
        QCOMPARE(menu.sizeHint(), QSize(s.width() - 12 + 5, s.height() - 20));
    }

    void acrylicTrayMenuStaysOnTheScreen()
    {
        const QRect a = screenArea();
        QMenu probe;
        QHBoxLayout layout;
        layout.setContentsMargins(12, 8, 12, 20);
        probe.move(a.right() - 10, a.bottom() - 10);
        const QPoint p = systemTrayMenuPosition(&probe, &layout, a);
        // The layout is empty, so its hint comes from the margins alone, 24 x 28. The menu then
        // stands 29 pixels left of the right edge, and its top at bottom - 10 + 20 - 28 = bottom -
        // 18.
        const QSize s = layout.sizeHint();
        QCOMPARE(p.x(), a.right() - (s.width() + 5));
        QCOMPARE(p.y(), a.bottom() - 10 + 20 - s.height());
    }

    void completerClipSquaresTheCornersNextToTheEdit()
    {
        AcrylicCompleterMenuActionListWidget list;
        list.setFixedSize(200, 120);
        list.setProperty("dropDown", false);
        QPainterPath path = list.clipPath();
        // A point 1.5 pixels from both edges lies inside a square corner but outside a rounded
        // one, which tells the two shapes apart.
        QVERIFY(path.contains(QPointF(1.5, 118)));  // bottom-left square
        QVERIFY(!path.contains(QPointF(1.5, 1.5))); // top-left rounded
        list.setProperty("dropDown", true);
        // The path is returned by value, so it has to be fetched again after the property changes;
        // the square corner is now the upper one.
        path = list.clipPath();
        QVERIFY(path.contains(QPointF(1.5, 1.5)));
        QVERIFY(!path.contains(QPointF(1.5, 117)));
    }
};

// The test class is declared in a source file and has Q_OBJECT, so its generated moc code has to
// be included here, after the class.
QTEST_MAIN(TestRoundMenu)
#include "tst_roundmenu.moc"
