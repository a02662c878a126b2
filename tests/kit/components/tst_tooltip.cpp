/*
 * Checks the kit's tool tip, the event filter that shows it for a widget and the delegate that
 * shows it for item views. Most hover tests build a window with one button, send it enter and
 * leave events, and look at the tip through the filter that owns the delay. The filter replaces
 * Qt's native tool tip, so some tests also check that the native one stays away. Timing is real:
 * the waits are chosen around each test's delay and duration.
 */
#include "kit/common/thememanager.h"
#include "kit/components/tooltip/tooltip.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using namespace SableQt;

namespace {

using kittest::enter;
using kittest::leave;
using kittest::screenArea;

// A window holding one button with a kit tool-tip filter.
struct Fixture
{
    // Held by value and parent of the button, so the button is destroyed along with the fixture.
    QWidget window;
    QPushButton *button;
    ToolTipFilter *filter;

    explicit Fixture(const QString &tip, int delay = 300, ToolTipPosition position = ToolTipPosition::Top)
    {
        window.resize(300, 200);
        window.move(200, 200);
        button = new QPushButton(QStringLiteral("Start"), &window);
        button->setGeometry(100, 80, 80, 30);
        button->setToolTip(tip);
        filter = new ToolTipFilter(button, delay, position);
        // The filter sees the button's events only once it is installed; creating it with the
        // button as argument is not relied on for that.
        button->installEventFilter(filter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The pointer is tested first, so the check also works while the filter has no tool tip.
    bool tipVisible() const { return filter->toolTip() && filter->toolTip()->isVisible(); }
};

// Item delegate that hands tool tips to the kit's item-view delegate.
class TipDelegate : public QStyledItemDelegate
{
public:
    // The delay of 100 ms keeps the item-view test short.
    TipDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), tips(new ItemViewToolTipDelegate(view, 100)) {}
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // The kit's delegate goes first, and Qt's own handling runs only when it declines. The
        // other way round, the native tool tip could appear for an item the kit already serves.
        return tips->helpEvent(event, view, option, index) || QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    ItemViewToolTipDelegate *tips;
};

} // namespace

// Widgets are real windows here, so tests wait until theirs are exposed before they hover or
// measure.
class TestToolTip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void toolTipSizesToItsText()
    {
        ToolTip tip(QStringLiteral("Short"));
        const int shortWidth = tip.width();
        // setText must resize the tip at once: the sizes are read without the event loop running
        // in between.
        tip.setText(QStringLiteral("A much longer hint text for the operator"));
        QVERIFY(tip.width() > shortWidth);
        QCOMPARE(tip.size(), tip.sizeHint());
        QCOMPARE(tip.text(), QStringLiteral("A much longer hint text for the operator"));
        // The default duration, in milliseconds, of a tip for which none was set.
        QCOMPARE(tip.duration(), 1000);
        QCOMPARE(tip.container()->objectName(), QStringLiteral("container"));
        QCOMPARE(tip.label()->objectName(), QStringLiteral("contentLabel"));
        // The tip must let the mouse through. If it came to lie under the cursor it would
        // otherwise take the mouse from the hovered widget, which would then get a leave event.
        QVERIFY(tip.testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(tip.windowFlags() & Qt::Tool);
    }

    void nativeToolTipIsSwallowed()
    {
        Fixture f(QStringLiteral("Starts the pump"));
        // Qt sends this event itself when the mouse rests on a widget. The filter has to consume
        // it, because the button's default handling would open the native tool tip.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), f.button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.button, &help);
        QVERIFY(!QToolTip::isVisible());
    }

    void noTextShowsNothing()
    {
        Fixture f(QString(), 50);
        enter(f.button);
        // Three times the delay, so a tip that was wrongly scheduled would be up by now.
        QTest::qWait(150);
        QVERIFY(!f.tipVisible());
        QVERIFY(!QToolTip::isVisible());
    }

    void showsAfterTheDelayOnly()
    {
        Fixture f(QStringLiteral("Starts the pump"), 300);
        QElapsedTimer clock;
        clock.start();
        enter(f.button);
        QVERIFY(!f.tipVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.tipVisible(), 2000);
        // Ten milliseconds are allowed for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 290);
        QCOMPARE(f.filter->toolTip()->text(), QStringLiteral("Starts the pump"));
        // The tip is a child of the top-level window, not of the button.
        QCOMPARE(f.filter->toolTip()->parentWidget(), &f.window);

        // A press hides it.
        QTest::mousePress(f.button, Qt::LeftButton);
        // Checked without waiting: the press has to hide the tip immediately, with no fade to sit
        // through.
        QVERIFY(!f.tipVisible());
        QTest::mouseRelease(f.button, Qt::LeftButton);
    }

    void leavingBeforeTheDelayShowsNothing()
    {
        Fixture f(QStringLiteral("Starts the pump"), 200);
        enter(f.button);
        QTest::qWait(100);
        leave(f.button);
        // Leaving comes 100 ms into a 200 ms delay. This wait runs to about 350 ms after the
        // enter, well past the moment at which the tip would have appeared.
        QTest::qWait(250);
        QVERIFY(!f.tipVisible());
    }

    void disabledWidgetShowsNothing()
    {
        Fixture f(QStringLiteral("Starts the pump"), 50);
        // Disabled before the hover, so this covers the check made on entering or showing, not the
        // hiding of a tip already up.
        f.button->setEnabled(false);
        enter(f.button);
        QTest::qWait(150);
        QVERIFY(!f.tipVisible());
    }

    void lifetime_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("stays");
        // Zero and negative durations both reach the tip as -1, which means that it stays until
        // something hides it; 2000 is passed on unchanged.
        QTest::newRow("zero stays") << 0 << true;
        QTest::newRow("negative stays") << -1 << true;
        QTest::newRow("2000 ms") << 2000 << false;
    }
    void lifetime()
    {
        QFETCH(int, duration);
        QFETCH(bool, stays);
        Fixture f(QStringLiteral("Starts the pump"), 0);
        f.button->setToolTipDuration(duration);
        // Started before the hover: under load the tip may be seen shown late, and its
        // lifetime counts from the showing, which comes after this.
        QElapsedTimer clock;
        clock.start();
        enter(f.button);
        QTRY_VERIFY_WITH_TIMEOUT(f.tipVisible(), 500);
        ToolTip *tip = f.filter->toolTip();
        QCOMPARE(tip->duration(), duration > 0 ? duration : -1);
        if (stays) {
            QVERIFY(!tip->hideTimer()->isActive());
            // 1300 ms is longer than the default duration of 1000 plus the 150 ms fade-in, so a
            // tip that fell back to the default would be gone by now.
            QTest::qWait(1300);
            QVERIFY(tip->isVisible());
            return;
        }
        // Fade-in (150 ms) plus the duration.
        QCOMPARE(tip->hideTimer()->interval(), 2150);
        // Looks in the middle of the lifetime, to catch a tip that goes too soon.
        QTest::qWait(1000);
        QVERIFY(tip->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 4000);
        // A coarse timer may fire up to 5 % early; the duration itself is the bound.
        QVERIFY(clock.elapsed() >= 2000);
    }

    void placement_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("where");
        QTest::newRow("top at the screen top") << int(ToolTipPosition::Top) << "top";
        QTest::newRow("right at the right edge") << int(ToolTipPosition::Right) << "right";
        QTest::newRow("top-left") << int(ToolTipPosition::TopLeft) << "middle";
        QTest::newRow("bottom-right") << int(ToolTipPosition::BottomRight) << "middle";
        QTest::newRow("left") << int(ToolTipPosition::Left) << "middle";
        QTest::newRow("bottom") << int(ToolTipPosition::Bottom) << "middle";
    }
    void placement()
    {
        QFETCH(int, position);
        QFETCH(QString, where);
        const QRect a = screenArea();
        QWidget target;
        // Without a frame, the position given to move() is also that of the widget's own area, so
        // the target can sit flush with a screen edge.
        target.setWindowFlags(Qt::FramelessWindowHint);
        target.resize(80, 30);
        // QRect::right() is the last column inside the rectangle, so an 80 px wide target at
        // right() - 79 ends exactly on it.
        if (where == QLatin1String("top"))
            target.move(a.center().x(), a.top());
        else if (where == QLatin1String("right"))
            target.move(a.right() - 79, a.center().y());
        else
            target.move(a.center());
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        ToolTip tip(QStringLiteral("Hint"));
        const QSize s = tip.sizeHint();
        // Read back after showing, so the expected points follow from where the window really is
        // and not from where it was asked to be.
        const QPoint p = target.mapToGlobal(QPoint(0, 0));
        const QPoint got = toolTipPosition(&tip, &target, ToolTipPosition(position));

        switch (ToolTipPosition(position)) {
        case ToolTipPosition::Top:
            QCOMPARE(got.y(), a.top()); // pushed down onto the screen
            // Only the height is corrected at the top edge; the tip remains centred over the 80 px
            // wide target.
            QCOMPARE(got.x(), p.x() + (80 - s.width()) / 2);
            break;
        case ToolTipPosition::Right:
            // To the right of the target there is no room left, so the tip is pushed back over it.
            QCOMPARE(got.x(), a.right() - s.width() - 4); // stays 4 px inside
            break;
        case ToolTipPosition::TopLeft:
            // The container's left edge (12 px inside the window) meets the target's.
            QCOMPARE(got.x() + 12, p.x());
            QCOMPARE(got.y(), p.y() - s.height());
            break;
        case ToolTipPosition::BottomRight:
            // The mirror image of the top-left case: the container's right edge, also 12 px inside
            // the tip, meets the target's right edge.
            QCOMPARE(got.x() + s.width() - 12, p.x() + 80);
            QCOMPARE(got.y(), p.y() + 30);
            break;
        case ToolTipPosition::Left:
            QCOMPARE(got, QPoint(p.x() - s.width(), p.y() + (30 - s.height()) / 2));
            break;
        // Only Bottom gets here: centred on x, directly below the 30 px high target.
        default:
            QCOMPARE(got, QPoint(p.x() + (80 - s.width()) / 2, p.y() + 30));
        }
    }

    void oneToolTipPerWindow()
    {
        Fixture f(QStringLiteral("Starts the pump"), 0);
        enter(f.button);
        QTRY_VERIFY_WITH_TIMEOUT(f.tipVisible(), 500);
        // A QPointer turns null when its object is deleted, which lets the test tell a hidden tip
        // from a destroyed one.
        QPointer<ToolTip> first = f.filter->toolTip();
        leave(f.button);
        QVERIFY(!first->isVisible());
        QVERIFY(first); // kept for the next hover, never deleted on hide
        enter(f.button);
        QTRY_VERIFY_WITH_TIMEOUT(f.tipVisible(), 500);
        QCOMPARE(f.filter->toolTip(), first.data());
        QCOMPARE(f.window.findChildren<ToolTip *>().size(), 1);

        // The widget moves to another window: the old tool tip goes, a new one lives there.
        leave(f.button);
        QWidget other;
        other.resize(200, 100);
        // Moved before the new window is shown: setParent hides a widget, and showing the window
        // then brings the button up with it.
        f.button->setParent(&other);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        enter(f.button);
        QTRY_VERIFY_WITH_TIMEOUT(f.tipVisible(), 500);
        // The old tip must be destroyed, not just hidden, or it would linger as a child of the
        // first window.
        QVERIFY(!first);
        QCOMPARE(f.filter->toolTip()->parentWidget(), &other);
        QCOMPARE(f.window.findChildren<ToolTip *>().size(), 0);
        f.button->setParent(&f.window); // give it back before `other` goes
    }

    void itemToolTipIsShiftedByTheHeadersAndHiddenOnScroll()
    {
        QTableView view;
        // 40 rows are far more than a 200 px high view can show, so there is something to scroll
        // further down.
        QStandardItemModel model(40, 3);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 3; ++c) {
                auto *item = new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c));
                // Only the middle column has tool tips; column 0 serves as the item without one.
                if (c == 1)
                    item->setToolTip(QStringLiteral("Row %1").arg(r));
                model.setItem(r, c, item);
            }
        view.setModel(&model);
        auto *delegate = new TipDelegate(&view);
        view.setItemDelegate(delegate);
        view.resize(300, 200);
        view.move(150, 150);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QModelIndex index = model.index(2, 1);
        const QRect rect = view.visualRect(index);
        QStyleOptionViewItem option;
        // The item's rectangle is in viewport coordinates, so the global point is mapped through
        // the viewport.
        QHelpEvent help(QEvent::ToolTip, rect.center(), view.viewport()->mapToGlobal(rect.center()));
        // Called on the kit's delegate directly, so the result is its own answer and not that of
        // the fallback to Qt.
        QVERIFY(delegate->tips->helpEvent(&help, &view, option, index));
        QTRY_VERIFY_WITH_TIMEOUT(delegate->tips->toolTip() && delegate->tips->toolTip()->isVisible(), 1000);
        ToolTip *tip = delegate->tips->toolTip();
        QCOMPARE(tip->text(), QStringLiteral("Row 2"));
        // Mapped through the view, not the viewport. The viewport starts to the right of the row
        // header and below the column header, so this point lacks their sizes, and the expected
        // position adds them back. The 10 px let the tip's lower edge overlap the item's top.
        const QPoint p = view.mapToGlobal(rect.topLeft());
        QCOMPARE(tip->pos(), QPoint(p.x() + view.verticalHeader()->width(),
                                    p.y() - tip->height() + 10 + view.horizontalHeader()->height()));

        // The item moves away under the tip, so the tip has to hide during the scroll itself; no
        // events are processed before the check.
        view.verticalScrollBar()->setValue(5);
        QVERIFY(!tip->isVisible());

        // An item without a tool tip hides and declines.
        QVERIFY(!delegate->tips->helpEvent(&help, &view, option, model.index(2, 0)));
    }
};

// Also creates the QApplication that the widgets in these tests need.
QTEST_MAIN(TestToolTip)
#include "tst_tooltip.moc"
