// The kit's popup windows on a real X server with no compositing manager (plain X window
// managers, remote desktops): each shows its card (a menu's list, a tool tip's frame, a
// calendar) opaque with its rounded corners, and around it what lies beneath, never the black
// square that a translucent window shows there. Where a compositing manager runs they keep
// their translucent look with the shadow; which of the two is asked at each showing. Run
// under xvfb-run (with and without a window manager, neither of which composites); on any
// other platform it skips.
#include "kit/common/compositing.h"
#include "kit/common/thememanager.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/flyout/flyout.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/components/tips/teachingtip.h"
#include "kit/components/tooltip/tooltip.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"
#include "kit/popupscreen.h"

#include <QGraphicsEffect>
#include <QPushButton>
#include <QTest>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

using namespace SableQt;

namespace popupsxcb {

const QColor kBeneath(70, 130, 180);

// A plain window of one colour under the popups, with a button to point them at.
class Backdrop : public QWidget
{
public:
    Backdrop()
    {
        setWindowTitle(QStringLiteral("Backdrop"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, kBeneath);
        setPalette(p);
        target = new QPushButton(QStringLiteral("Target"), this);
        target->setGeometry(360, 200, 140, 34);
        setGeometry(80, 60, 1100, 800);
    }

    // Where the popups' surroundings must show this window's colour: beside its widgets.
    QRegion plain() const
    {
        QRegion region(geometry());
        for (const QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && !child->isWindow())
                region -= QRegion(popupscreen::cardRect(this, child));
        }
        return region;
    }

    QPushButton *target = nullptr;
};

// A popup as it shows: its window and the card that is all the user sees of it.
struct Shown
{
    QPointer<QWidget> window;
    QPointer<QWidget> card;
};

using Open = std::function<Shown(Backdrop &)>;

Shown menuOver(Backdrop &backdrop)
{
    auto *menu = new RoundMenu(&backdrop);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const char *text : {"Open", "Save", "Close"})
        menu->addAction(QString::fromLatin1(text));
    menu->exec(backdrop.mapToGlobal(QPoint(200, 320)), true, MenuAnimationType::DropDown);
    return {menu, menu->view()};
}

// Opened by the user: a click on the combo box through the X server.
Shown comboDropDown(Backdrop &backdrop)
{
    auto *combo = new ComboBox(&backdrop);
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    combo->setGeometry(200, 420, 180, 33);
    combo->show();
    menutrip::clickAt(menutrip::centreOf(combo));
    if (!QTest::qWaitFor([combo] { return combo->dropMenu() && combo->dropMenu()->isVisible(); }, 10000))
        return {};
    return {combo->dropMenu(), combo->dropMenu()->view()};
}

// Shown by the pointer resting on the button through the X server.
Shown toolTipOfTarget(Backdrop &backdrop)
{
    backdrop.target->setToolTip(QStringLiteral("What the button does"));
    auto *filter = new ToolTipFilter(backdrop.target, 100, ToolTipPosition::Bottom);
    backdrop.target->installEventFilter(filter);
    // The pointer leaves the button first: one resting on it since the window showed
    // would enter it before the filter was there.
    menutrip::moveTo(backdrop.mapToGlobal(QPoint(20, 20)));
    if (!QTest::qWaitFor([&backdrop] { return !backdrop.target->underMouse(); }, 10000))
        return {};
    menutrip::moveTo(menutrip::centreOf(backdrop.target));
    if (!QTest::qWaitFor([filter] { return filter->toolTip() && filter->toolTip()->isVisible(); }, 10000))
        return {};
    return {filter->toolTip(), filter->toolTip()->container()};
}

Shown calendarOver(Backdrop &backdrop)
{
    auto *calendar = new CalendarView(&backdrop);
    calendar->exec(backdrop.mapToGlobal(QPoint(600, 300)), true);
    return {calendar, calendar->findChild<QFrame *>(QStringLiteral("calendarPanel"))};
}

Shown pickerOver(Backdrop &backdrop)
{
    auto *panel = new PickerPanel(&backdrop);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QStringList hours;
    for (int i = 0; i < 24; ++i)
        hours << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    panel->addColumn(hours, 80, Qt::AlignCenter);
    panel->addColumn(hours, 80, Qt::AlignCenter);
    panel->exec(backdrop.mapToGlobal(QPoint(600, 250)), true);
    return {panel, panel->view()};
}

Shown flyoutAtTarget(Backdrop &backdrop)
{
    auto *view = new FlyoutView(QStringLiteral("Flyout"), QStringLiteral("What the flyout says."));
    Flyout *flyout = Flyout::make(view, backdrop.target, &backdrop, FlyoutAnimationType::DropDown);
    return {flyout, flyout->view()};
}

Shown teachingTipAtTarget(Backdrop &backdrop)
{
    TeachingTip *tip = TeachingTip::create(backdrop.target, QStringLiteral("Teaching tip"),
                                           QStringLiteral("What the tip teaches."), QIcon(), QImage(), true, -1,
                                           TeachingTipTailPosition::Bottom, &backdrop);
    return {tip, tip->bubble()};
}

Shown dialogOver(Backdrop &backdrop)
{
    auto *dialog = new Dialog(QStringLiteral("Dialog"), QStringLiteral("A frameless dialog over the window."), &backdrop);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return {dialog, dialog->widget()};
}

// A message box with no window to cover is a window of its own, placed here over the
// backdrop (a window manager would place it where it likes).
Shown messageBoxAlone(Backdrop &backdrop)
{
    auto *box = new MessageBox(QStringLiteral("Message"), QStringLiteral("A message box with no window under it."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    box->move(backdrop.geometry().center() - box->rect().center());
    return {box, box->widget()};
}

// The row of each translucent window in scripts/translucent_listed.txt and how it opens.
QMap<QString, Open> opens()
{
    return {{QStringLiteral("menu"), menuOver},
            {QStringLiteral("combo box"), comboDropDown},
            {QStringLiteral("tool tip"), toolTipOfTarget},
            {QStringLiteral("calendar"), calendarOver},
            {QStringLiteral("time picker"), pickerOver},
            {QStringLiteral("flyout"), flyoutAtTarget},
            {QStringLiteral("teaching tip"), teachingTipAtTarget},
            {QStringLiteral("dialog"), dialogOver},
            {QStringLiteral("message box"), messageBoxAlone}};
}

// Takes the screen's compositing-manager selection as a compositor does, for as long as it
// lives; it draws nothing.
class PretendCompositor
{
public:
    PretendCompositor()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (!atom)
            return;
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr);
        m_holds = owner && owner->owner == m_window;
        m_atom = atom->atom;
        std::free(owner);
        std::free(atom);
    }
    // Gives the selection up and waits for the server to have done so.
    ~PretendCompositor()
    {
        if (m_holds) {
            xcb_set_selection_owner(m_connection, XCB_WINDOW_NONE, m_atom, XCB_CURRENT_TIME);
            std::free(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_atom), nullptr));
        }
        xcb_disconnect(m_connection);
    }
    PretendCompositor(const PretendCompositor &) = delete;
    PretendCompositor &operator=(const PretendCompositor &) = delete;

    bool holds() const { return m_holds; }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    bool m_holds = false;
};

void closeShown(const Shown &shown)
{
    if (shown.window) {
        shown.window->close();
        delete shown.window.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace popupsxcb

using namespace popupsxcb;

class TestPopupsXcb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (windowsComposited())
            QSKIP("a compositing manager runs on this display");
        kittest::isolateDesktopSettings();
    }

    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void everyListedWindowHasItsRow()
    {
        QCOMPARE(menutrip::sortedRows(QStringLiteral("kit_tst_popupsxcb"), QStringLiteral("scripts/translucent_listed.txt")),
                 opens().keys());
    }

    // Around the card the screen shows the window beneath, and the card's corners too; the
    // card itself is drawn.
    void aPopupShowsItsCardAndWhatLiesBeneath_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("dark");
        const QStringList rows =
            menutrip::listedRows(QStringLiteral("kit_tst_popupsxcb"), QStringLiteral("scripts/translucent_listed.txt"));
        for (const QString &row : rows) {
            QTest::addRow("%s, light", qPrintable(row)) << row << false;
            QTest::addRow("%s, dark", qPrintable(row)) << row << true;
        }
    }
    void aPopupShowsItsCardAndWhatLiesBeneath()
    {
        QFETCH(QString, popup);
        QFETCH(bool, dark);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        const Open open = opens().value(popup);
        QVERIFY2(open, "the row opens no popup");
        Backdrop backdrop;
        QVERIFY(menutrip::shownActive(&backdrop));
        const Shown shown = open(backdrop);
        QVERIFY(shown.window && shown.card);
        QTRY_VERIFY_WITH_TIMEOUT(shown.window->isVisible() && !menutrip::animating(shown.window), 10000);

        popupscreen::Beside beside;
        double beneathShare = 0;
        bool cardDrawn = false;
        bool edgeDrawn = false;
        // The screen is read until it shows the popup settled (a window manager may take a
        // moment to map it); a black square never goes.
        const auto looksRight = [&] {
            beside = popupscreen::besideCard(shown.window, shown.card, backdrop.plain(), kBeneath.rgb());
            beneathShare = beside.expectedShare();
            const QImage drawn = shown.card->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QPoint inside(shown.card->width() / 2, 3);
            const QImage onScreen = popupscreen::screenPixels(
                shown.card, QRect(popupscreen::cardRect(shown.window, shown.card).topLeft() + inside, QSize(1, 1)));
            cardDrawn = !onScreen.isNull()
                && popupscreen::nearColour(onScreen.pixel(0, 0), drawn.pixel(inside), 24);
            // The card's edge (its border) shows too, neither cut away nor black.
            const QRect card = popupscreen::cardRect(shown.window, shown.card);
            const QImage edge = popupscreen::screenPixels(shown.card, QRect(card.center().x(), card.top(), 1, 1));
            edgeDrawn = !edge.isNull() && !popupscreen::nearlyBlack(edge.pixel(0, 0))
                && !popupscreen::nearColour(edge.pixel(0, 0), kBeneath.rgb(), 12);
            return beside.looked > 0 && beside.black == 0 && beneathShare >= 0.97 && cardDrawn && edgeDrawn;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(looksRight(),
                                  qPrintable(beside.describe() + QStringLiteral(", %1 % showing the window beneath, the card %2, its edge %3")
                                                 .arg(qRound(beneathShare * 100)).arg(cardDrawn ? "drawn" : "not drawn",
                                                                                      edgeDrawn ? "drawn" : "not drawn")),
                                  10000);
        closeShown(shown);
    }

    // With a compositing manager the popup stays a translucent window with its shadow; once
    // it is gone the next showing is cut to its card again.
    void aCompositorKeepsTheTranslucentLook_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::newRow("menu") << QStringLiteral("menu");
        QTest::newRow("tool tip") << QStringLiteral("tool tip");
        QTest::newRow("calendar") << QStringLiteral("calendar");
    }
    void aCompositorKeepsTheTranslucentLook()
    {
        QFETCH(QString, popup);
        Backdrop backdrop;
        QVERIFY(menutrip::shownActive(&backdrop));
        {
            PretendCompositor compositor;
            QVERIFY(compositor.holds());
            QVERIFY(windowsComposited());
            const Shown shown = opens().value(popup)(backdrop);
            QTRY_VERIFY_WITH_TIMEOUT(shown.window && shown.window->isVisible(), 10000);
            QVERIFY(shown.window->mask().isEmpty());
            if (QGraphicsEffect *shadow = shown.card->graphicsEffect())
                QVERIFY(shadow->isEnabled());
            // The shadow is painted around the card, half transparent.
            const QImage painted = shown.window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QPoint below = shown.card->mapTo(shown.window.data(), QPoint(shown.card->width() / 2, shown.card->height() + 3));
            QVERIFY(painted.rect().contains(below));
            QVERIFY2(qAlpha(painted.pixel(below)) > 0 && qAlpha(painted.pixel(below)) < 255,
                     qPrintable(QString::number(qAlpha(painted.pixel(below)))));
            closeShown(shown);
        }
        QVERIFY(!windowsComposited());
        const Shown again = opens().value(popup)(backdrop);
        QTRY_VERIFY_WITH_TIMEOUT(again.window && again.window->isVisible(), 10000);
        QVERIFY(!again.window->mask().isEmpty());
        QVERIFY(!again.window->mask().contains(again.card->mapTo(again.window.data(), QPoint(0, 0))));
        closeShown(again);
    }
};

QTEST_MAIN(TestPopupsXcb)
#include "tst_popupsxcb.moc"
