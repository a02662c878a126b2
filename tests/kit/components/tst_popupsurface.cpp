// A popup window on a screen that composes windows keeps its translucent look; on one that does
// not, it is cut to its card (the window's mask) and its card's shadow or fade is off. Here
// the test chooses the screen's answer; what such a screen shows is kit_tst_popupsxcb's.
#include "kit/common/compositing.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/flyout/flyout.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/components/tooltip/tooltip.h"
#include "kit/kittest.h"

#include <QDeadlineTimer>
#include <QGraphicsEffect>
#include <QTest>

#include <functional>
#include <memory>

using namespace SableQt;

namespace {

// A popup and the card that is all the user sees of it.
struct Popup
{
    std::unique_ptr<QWidget> window;
    QWidget *card = nullptr;
    std::function<void()> show;
};

using Make = std::function<Popup()>;

Popup menuPopup()
{
    auto *menu = new RoundMenu;
    for (const char *text : {"Open", "Save", "Close"})
        menu->addAction(QString::fromLatin1(text));
    return {std::unique_ptr<QWidget>(menu), menu->view(), [menu] { menu->exec(QPoint(300, 200), false, MenuAnimationType::None); }};
}

Popup toolTipPopup()
{
    auto *tip = new ToolTip(QStringLiteral("What the button does"));
    return {std::unique_ptr<QWidget>(tip), tip->container(), [tip] {
                tip->move(300, 200);
                tip->show();
            }};
}

Popup calendarPopup()
{
    auto *calendar = new CalendarView(nullptr);
    calendar->setAttribute(Qt::WA_DeleteOnClose, false);
    return {std::unique_ptr<QWidget>(calendar), calendar->findChild<QFrame *>(QStringLiteral("calendarPanel")),
            [calendar] { calendar->exec(QPoint(300, 200), false); }};
}

Popup flyoutPopup()
{
    auto *flyout = new Flyout(new FlyoutView(QStringLiteral("Flyout"), QStringLiteral("What it says.")), nullptr, false);
    return {std::unique_ptr<QWidget>(flyout), flyout->view(), [flyout] { flyout->exec(QPoint(300, 200)); }};
}

Popup dialogPopup()
{
    auto *dialog = new Dialog(QStringLiteral("Dialog"), QStringLiteral("A frameless dialog."));
    return {std::unique_ptr<QWidget>(dialog), dialog->widget(), [dialog] { dialog->show(); }};
}

QMap<QString, Make> makes()
{
    return {{QStringLiteral("menu"), menuPopup},       {QStringLiteral("tool tip"), toolTipPopup},
            {QStringLiteral("calendar"), calendarPopup}, {QStringLiteral("flyout"), flyoutPopup},
            {QStringLiteral("dialog"), dialogPopup}};
}

QPoint inWindow(const QWidget *card, const QWidget *window, const QPoint &at)
{
    return card->mapTo(window, at);
}

// How opaque the window paints the pixel just below its card, where its shadow falls.
int shadowBelow(QWidget *window, const QWidget *card)
{
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return qAlpha(painted.pixel(inWindow(card, window, QPoint(card->width() / 2, card->height() + 2))));
}

} // namespace

class TestPopupSurface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void cleanup() { setWindowsCompositedForTesting(std::nullopt); }

    // Without a compositor the window shows the card and no pixel around it; with one, all of
    // it, the shadow included. The answer is taken again at each showing, both ways.
    void eachShowingAsksTheScreen_data()
    {
        QTest::addColumn<QString>("popup");
        for (const QString &name : makes().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void eachShowingAsksTheScreen()
    {
        QFETCH(QString, popup);
        Popup p = makes().value(popup)();
        QWidget *window = p.window.get();
        QVERIFY(p.card);

        setWindowsCompositedForTesting(false);
        p.show();
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY(!window->mask().isEmpty());
        const QRegion mask = window->mask();
        const QRect card(inWindow(p.card, window, QPoint(0, 0)), p.card->size());
        QVERIFY2(!mask.contains(QPoint(0, 0)), "the shadow's margin shows");
        QVERIFY2(!mask.contains(card.topLeft()) && !mask.contains(card.bottomRight()), "the card's rounded corners show");
        QVERIFY2(mask.contains(card.center()) && mask.contains(QPoint(card.left(), card.center().y()))
                     && mask.contains(QPoint(card.center().x(), card.bottom())),
                 "a part of the card, or its border, is cut off");
        QVERIFY2((mask - QRegion(card)).isEmpty(), "the window shows more than its card");
        QCOMPARE(shadowBelow(window, p.card), 0);

        window->hide();
        setWindowsCompositedForTesting(true);
        p.show();
        QTRY_VERIFY(window->isVisible());
        QVERIFY(window->mask().isEmpty());
        QVERIFY(shadowBelow(window, p.card) > 0);

        window->hide();
        setWindowsCompositedForTesting(false);
        p.show();
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->mask(), mask);
        QCOMPARE(shadowBelow(window, p.card), 0);
    }

    // A menu's list slides into its window; the window's shape goes along with it.
    void aSlidingListKeepsItsShape()
    {
        setWindowsCompositedForTesting(false);
        RoundMenu menu;
        for (int i = 0; i < 6; ++i)
            menu.addAction(QStringLiteral("Row %1").arg(i));
        menu.exec(QPoint(300, 200), true, MenuAnimationType::DropDown);
        int frames = 0;
        QPoint last(-1, -1);
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const QRect list = menu.view()->geometry();
            if (list.topLeft() != last) {
                last = list.topLeft();
                ++frames;
                QCOMPARE(menu.mask().boundingRect(), list);
            }
            if (frames > 1 && list.topLeft() == QPoint(12, 8))
                break;
        }
        QVERIFY2(frames > 2, qPrintable(QString::number(frames)));
    }

    // The picker reveals itself through a mask of its own: the window shows what the reveal
    // has uncovered of the card, never of its margin.
    void aRevealShowsOnlyTheCard()
    {
        setWindowsCompositedForTesting(false);
        PickerPanel panel;
        panel.addColumn({QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02")}, 80, Qt::AlignCenter);
        panel.exec(QPoint(300, 200), true);
        const QRect card(panel.view()->pos(), panel.view()->size());
        int looks = 0;
        QRegion last;
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && looks < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const QRegion mask = panel.mask();
            if (mask == last)
                continue;
            last = mask;
            ++looks;
            QVERIFY(!mask.isEmpty());
            QVERIFY2((mask - QRegion(card)).isEmpty(), "the reveal shows the margin");
            if (mask.contains(card.center()) && mask.contains(QPoint(card.center().x(), card.top() + 2)))
                break;
        }
        QVERIFY(last.contains(QPoint(card.center().x(), card.top() + 2)));
        QVERIFY(!last.contains(card.topLeft()));
    }

    // A tool tip that gets a longer text while it shows is measured again.
    void aCardThatGrowsIsMeasuredAgain()
    {
        setWindowsCompositedForTesting(false);
        ToolTip tip(QStringLiteral("Short"));
        tip.move(300, 200);
        tip.show();
        QTRY_VERIFY(!tip.mask().isEmpty());
        const int before = tip.mask().boundingRect().width();
        tip.setText(QStringLiteral("A much longer text than the one before"));
        QTRY_COMPARE(tip.mask().boundingRect().width(), tip.container()->width());
        QVERIFY(tip.mask().boundingRect().width() > before);
    }
};

QTEST_MAIN(TestPopupSurface)
#include "tst_popupsurface.moc"
