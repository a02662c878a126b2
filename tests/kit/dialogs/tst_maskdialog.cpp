/*
 * Exercises the modal dialogs that lie over their parent window behind a coloured mask, and the
 * message box built on them. Most tests build a Window fixture on the stack, put a dialog on it,
 * show both, drive it with synthetic mouse and key events, and compare signal counts with the
 * closing state. Closing a visible dialog is a fade that runs in the event loop, so checks made
 * right after a click see the closing state, while those on the finished signal have to wait. The
 * dialog is declared after its window so that it is destroyed first; the other way round the
 * window's destructor would delete a child that lives on the stack.
 */
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/maskdialogbase.h"
#include "kit/components/dialogs/messageboxbase.h"
#include "kit/kittest.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// A message box whose OK is refused until allowed.
class GatedBox : public MessageBoxBase
{
public:
    using MessageBoxBase::MessageBoxBase;
    // Counts each question, so a test can tell a refused click from one that did not reach the
    // box.
    bool validate() override
    {
        ++asked;
        return allow;
    }
    bool allow = false;
    int asked = 0;
};

// A main window with a line edit in focus, a window shortcut and an action shortcut.
struct Window
{
    // Edit, shortcut and action are children of the widget, which deletes them; the raw pointers
    // are valid as long as the fixture lives.
    Window()
    {
        widget.resize(800, 600);
        auto *layout = new QVBoxLayout(&widget);
        edit = new QLineEdit(&widget);
        layout->addWidget(edit);
        shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &widget);
        action = new QAction(&widget);
        action->setShortcut(QKeySequence(QStringLiteral("F5")));
        // An action's shortcut only works once the action belongs to a widget, hence the explicit
        // add.
        widget.addAction(action);
    }
    // Focus counts only in the active window, so activation has to succeed before the edit can
    // report it. Returns false when either step fails; callers wrap it in QVERIFY, because key
    // tests on an inactive window would prove nothing.
    bool showActive()
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        if (!QTest::qWaitForWindowActive(&widget))
            return false;
        edit->setFocus();
        return edit->hasFocus();
    }
    QWidget widget;
    QLineEdit *edit = nullptr;
    QShortcut *shortcut = nullptr;
    QAction *action = nullptr;
};

// Waits up to two seconds for a running fade, and returns at once when none runs. On a timeout the
// macro by default leaves just this helper: the failure is recorded, but the calling test goes on.
void waitFade(MaskDialogBase &dialog)
{
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isClosing(), 2000);
}

} // namespace

// QtTest runs the private slots as tests; a slot with the suffix _data fills the table for the
// slot of the same name, which then runs once per row.
class TestMaskDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Runs before each test and each data row, so a test that switches to the dark theme does not
    // affect the next one.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    // With no parent to cover, the dialog is a window of its own with a default size of 600 x 400.
    // It is not shown here, so the mask has to match that size from construction on.
    void withoutParentIsFramelessWindow()
    {
        MaskDialogBase dialog;
        QVERIFY(dialog.isWindow());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::NoDropShadowWindowHint);
        QCOMPARE(dialog.size(), QSize(600, 400));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.windowMask()->size(), dialog.size());
        QCOMPARE(dialog.widget()->objectName(), QStringLiteral("centerWidget"));
        QCOMPARE(dialog.windowMask()->objectName(), QStringLiteral("windowMask"));
        // Light theme mask.
        QCOMPARE(dialog.maskColor(), QColor(255, 255, 255, 153));
        QCOMPARE(dialog.windowMask()->styleSheet(), QStringLiteral("background: rgba(255, 255, 255, 153);"));
    }

    // The theme has to be set before the dialogs are built, since their colours are read without
    // showing them. The message box brings its own, lighter mask: alpha 76 against 153 in the
    // plain dialog.
    void maskColourFollowsThemeAtConstruction()
    {
        ThemeManager::instance()->setTheme(Theme::Dark);
        MaskDialogBase dark;
        QCOMPARE(dark.maskColor(), QColor(0, 0, 0, 153));
        MessageBoxBase box;
        QCOMPARE(box.maskColor(), QColor(0, 0, 0, 76));
        QCOMPARE(box.shadowColor(), QColor(0, 0, 0, 50));
    }

    // The dialog is given a nested widget but must attach itself to that widget's top-level
    // window, or it would cover just a part of it.
    void coversTheParentWindowAndFollowsIt()
    {
        Window window;
        auto *inner = new QWidget(&window.widget);
        MaskDialogBase dialog(inner);
        QVERIFY(!dialog.isWindow());
        QCOMPARE(dialog.parentWidget(), &window.widget);
        QCOMPARE(dialog.geometry(), QRect(0, 0, 800, 600));
        window.widget.show();
        dialog.show();
        // A visible widget gets its resize event inside resize(), so the comparisons need no
        // waiting. Growing and shrinking are both tried.
        window.widget.resize(1000, 700);
        QCOMPARE(dialog.geometry(), QRect(0, 0, 1000, 700));
        QCOMPARE(dialog.windowMask()->size(), QSize(1000, 700));
        window.widget.resize(500, 300);
        QCOMPARE(dialog.windowMask()->size(), QSize(500, 300));
    }

    // With nothing on screen there is nothing to fade: finished is emitted inside done(), and the
    // closing state is off again on return.
    void doneOnHiddenDialogFinishesAtOnce()
    {
        MaskDialogBase dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.done(5);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), 5);
        QVERIFY(!dialog.isClosing());
    }

    // The first result wins. While the fade for 3 runs, done(4) and reject() must neither replace
    // the code nor cause a second finished signal.
    void secondDoneDuringFadeIsIgnored()
    {
        Window window;
        MaskDialogBase dialog(&window.widget);
        window.widget.show();
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.done(3);
        QVERIFY(dialog.isClosing());
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
        dialog.done(4);
        dialog.reject();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 3);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.isClosing());
        // The effect used for fading must be gone afterwards, not just fully opaque.
        QCOMPARE(dialog.graphicsEffect(), nullptr);
        // Hidden again: the next done is immediate.
        dialog.done(6);
        QCOMPARE(finished.count(), 2);
    }

    // Closing may begin before the opening fade has ended. The closing fade then puts its own
    // effect in place of the first.
    void doneDuringFadeInFinishes()
    {
        Window window;
        MaskDialogBase dialog(&window.widget);
        window.widget.show();
        dialog.show();
        QVERIFY(dialog.graphicsEffect()); // fading in
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.done(2);
        QTRY_COMPARE(finished.count(), 1);
        QTest::qWait(250); // the fade-in's end must not touch the replaced effect
        QCOMPARE(dialog.graphicsEffect(), nullptr);
        QVERIFY(!dialog.isVisible());
    }

    // The box stays visible and clickable while it fades, so the buttons themselves have to ignore
    // clicks in that time. Otherwise one dialog could report both yes and cancel.
    void buttonsDuringFadeEmitNothing()
    {
        Window window;
        MessageBoxBase box(&window.widget);
        window.widget.show();
        box.show();
        QSignalSpy yes(&box, &MessageBoxBase::yesSignal);
        QSignalSpy cancel(&box, &MessageBoxBase::cancelSignal);
        QSignalSpy finished(&box, &QDialog::finished);
        QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        QCOMPARE(yes.count(), 1);
        QVERIFY(box.isClosing());
        QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
        QCOMPARE(yes.count(), 1);
        QCOMPARE(cancel.count(), 0);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    // Shows the order a caller sees: cancelSignal comes within the click, rejected only when the
    // fade is over. A slot on cancelSignal therefore runs while the box is still on screen.
    void cancelRejectsThenSignals()
    {
        Window window;
        MessageBoxBase box(&window.widget);
        window.widget.show();
        box.show();
        QSignalSpy cancel(&box, &MessageBoxBase::cancelSignal);
        QSignalSpy rejected(&box, &QDialog::rejected);
        QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(rejected.count(), 0);
        QTRY_COMPARE(rejected.count(), 1);
    }

    void execReturnsAfterTheFade()
    {
        Window window;
        MessageBoxBase box(&window.widget);
        window.widget.show();
        QElapsedTimer clock;
        bool closingSeen = false;
        // Has to be queued before exec(), which blocks in its own event loop. The clock starts
        // inside the callback, so the 300 ms of delay are not counted, and the closing state is
        // noted here because it has passed by the time exec() returns.
        QTimer::singleShot(300, &box, [&] {
            clock.start();
            QTest::mouseClick(box.yesButton(), Qt::LeftButton);
            closingSeen = box.isClosing() && box.isVisible();
        });
        const int code = box.exec();
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(code, int(QDialog::Accepted));
        QVERIFY(closingSeen);
        // A lower bound only: an exec() that returned straight from the click would take next to
        // no time, while a slow machine may take longer without failing.
        QVERIFY2(elapsed >= 90, qPrintable(QString::number(elapsed)));
        QVERIFY(!box.isVisible());
    }

    // A refusal must stop everything that follows the click: no signal, no fade, no result. The
    // same box then accepts once validate() agrees, so a refusal leaves no state behind.
    void validateFalseKeepsTheDialogOpen()
    {
        Window window;
        GatedBox box(&window.widget);
        window.widget.show();
        box.show();
        QSignalSpy yes(&box, &MessageBoxBase::yesSignal);
        QSignalSpy finished(&box, &QDialog::finished);
        QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        QCOMPARE(box.asked, 1);
        // Gives a fade started by mistake the time to finish and hide the box before the checks.
        QTest::qWait(250);
        QVERIFY(box.isVisible());
        QVERIFY(!box.isClosing());
        QCOMPARE(yes.count(), 0);
        QCOMPARE(finished.count(), 0);
        box.allow = true;
        QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        QCOMPARE(yes.count(), 1);
        QTRY_COMPARE(finished.count(), 1);
    }

    // Only a left click on a mask set to be closable rejects; the other rows change one condition
    // each.
    void maskClick_data()
    {
        QTest::addColumn<bool>("closable");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("rejects");
        QTest::newRow("closable left") << true << Qt::LeftButton << true;
        QTest::newRow("closable right") << true << Qt::RightButton << false;
        QTest::newRow("not closable left") << false << Qt::LeftButton << false;
    }

    void maskClick()
    {
        QFETCH(bool, closable);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, rejects);
        Window window;
        MaskDialogBase dialog(&window.widget);
        dialog.setClosableOnMaskClicked(closable);
        QCOMPARE(dialog.closableOnMaskClicked(), closable);
        window.widget.show();
        dialog.show();
        // The click is sent straight to the mask, near its corner. The rejection starts within the
        // click, so the closing state can be read at once.
        QTest::mouseClick(dialog.windowMask(), button, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(dialog.isClosing(), rejects);
        waitFade(dialog);
        QCOMPARE(dialog.isVisible(), !rejects);
    }

    // Besides (-1, -1), the expected column has a second marker: (-2, -2) means start plus delta.
    // Neither can be mistaken for a real target, as clamped positions are not negative.
    void dragIsClampedAndNeverStartsOnAChild_data()
    {
        QTest::addColumn<bool>("draggable");
        QTest::addColumn<bool>("onChild");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QPoint>("expected"); // (-1, -1): unchanged
        QTest::newRow("far up left") << true << false << QPoint(-2000, -2000) << QPoint(0, 0);
        // The frame must stay wholly inside the 800 x 600 window, so its top left corner ends at
        // most at (600, 450). Upwards the limit is (0, 0): 300 - 2000 gives -1700, which is raised
        // to 0.
        QTest::newRow("far down right") << true << false << QPoint(3000, 3000) << QPoint(800 - 200, 600 - 150);
        // From (300, 225) this ends at (270, 245), inside both limits, so the delta is applied
        // unchanged.
        QTest::newRow("small") << true << false << QPoint(-30, 20) << QPoint(-2, -2);
        QTest::newRow("on a child") << true << true << QPoint(50, 50) << QPoint(-1, -1);
        QTest::newRow("not draggable") << false << false << QPoint(50, 50) << QPoint(-1, -1);
    }

    void dragIsClampedAndNeverStartsOnAChild()
    {
        QFETCH(bool, draggable);
        QFETCH(bool, onChild);
        QFETCH(QPoint, delta);
        QFETCH(QPoint, expected);
        Window window;
        MaskDialogBase dialog(&window.widget);
        dialog.widget()->setFixedSize(200, 150);
        auto *child = new QPushButton(QStringLiteral("x"), dialog.widget());
        child->setGeometry(10, 10, 40, 30);
        dialog.setDraggable(draggable);
        window.widget.show();
        dialog.show();
        // The layout centres the frame: (800 - 200) / 2 = 300 and (600 - 150) / 2 = 225. Waiting
        // for it keeps a late layout pass from being taken for a drag.
        QTRY_COMPARE(dialog.widget()->pos(), QPoint(300, 225));
        const QPoint start = dialog.widget()->pos();
        // Points in the frame's coordinates. The child covers x 10 to 49 and y 10 to 39, so (20,
        // 20) lies on it and (150, 100) on bare frame.
        const QPoint grip = onChild ? QPoint(20, 20) : QPoint(150, 100);
        QWidget *target = onChild ? static_cast<QWidget *>(child) : dialog.widget();
        // The press needs the target's own coordinates: (20, 20) in the frame is (10, 10) in the
        // child placed at (10, 10).
        const QPoint at = onChild ? QPoint(10, 10) : grip;
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        // Moves go to the frame: Qt would grab the mouse for the pressed widget.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + delta), dialog.widget()->mapToGlobal(QPointF(grip + delta)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // In the child row too the move goes to the frame, which shows that a press on the child
        // did not start a drag there.
        QApplication::sendEvent(dialog.widget(), &move);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
        if (expected == QPoint(-1, -1))
            QCOMPARE(dialog.widget()->pos(), start);
        else if (expected == QPoint(-2, -2))
            QCOMPARE(dialog.widget()->pos(), start + delta);
        else
            QCOMPARE(dialog.widget()->pos(), expected);
        // Released: further moves do nothing.
        const QPoint after = dialog.widget()->pos();
        QMouseEvent late(QEvent::MouseMove, QPointF(5, 5), dialog.widget()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.widget(), &late);
        QCOMPARE(dialog.widget()->pos(), after);
    }

    // A modal child widget shares the window with the shortcuts below it, so Qt alone would still
    // let them fire; the dialog has to hold them back. The counts stay at 1 from the check of the
    // fixture and reach 2 only after the box has closed.
    void windowShortcutsDoNotFireWhileOpen()
    {
        Window window;
        QVERIFY(window.showActive());
        QSignalSpy shortcut(window.shortcut, &QShortcut::activated);
        QSignalSpy action(window.action, &QAction::triggered);
        // The fixture works: both fire with the edit in focus.
        QTest::keyClick(window.edit, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(window.edit, Qt::Key_F5);
        QCOMPARE(shortcut.count(), 1);
        QCOMPARE(action.count(), 1);

        MessageBoxBase box(&window.widget);
        box.show();
        QVERIFY(box.yesButton()->hasFocus());
        // Keys go to whatever holds the focus, as real typing would, not to a widget picked by the
        // test.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_F5);
        QCOMPARE(shortcut.count(), 1);
        QCOMPARE(action.count(), 1);
        QCOMPARE(window.edit->text(), QString());

        // Tab and Backtab stay inside the dialog.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(box.isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(box.isAncestorOf(QApplication::focusWidget()));

        // Escape still reaches the dialog; afterwards the window has its focus and shortcuts back.
        QSignalSpy rejected(&box, &QDialog::rejected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(rejected.count(), 1);
        QTRY_VERIFY(window.edit->hasFocus());
        QTest::keyClick(window.edit, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shortcut.count(), 2);
    }

    void unshownBoxGivesTheFocusBack()
    {
        Window window;
        QVERIFY(window.showActive());
        {
            MessageBoxBase box(&window.widget);
        }
        QVERIFY(window.edit->hasFocus());
    }

    void returnPressesTheFocusedYesButton()
    {
        Window window;
        QVERIFY(window.showActive());
        MessageBoxBase box(&window.widget);
        QSignalSpy yes(&box, &MessageBoxBase::yesSignal);
        box.show();
        // Sent to the focus widget rather than to the yes button, so the test also fails if the
        // box opens with the focus elsewhere.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(yes.count(), 1);
        waitFade(box);
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    // The second call must change nothing. The hidden button stays in the layout and still counts,
    // so the total grows by exactly the one stretch, which sits in front.
    void hideCancelButtonAddsOneStretch()
    {
        MessageBoxBase box;
        const int before = box.buttonLayout()->count();
        box.hideCancelButton();
        box.hideCancelButton();
        QCOMPARE(box.buttonLayout()->count(), before + 1);
        QVERIFY(box.buttonLayout()->itemAt(0)->spacerItem());
        // isHidden() tells an explicit hide from a box not shown yet; isVisible() would be false
        // in both cases.
        QVERIFY(box.cancelButton()->isHidden());
    }

    void standardBody()
    {
        MessageBoxBase box;
        QCOMPARE(box.yesButton()->text(), QStringLiteral("OK"));
        QCOMPARE(box.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(box.cancelButton()->objectName(), QStringLiteral("cancelButton"));
        QCOMPARE(box.buttonGroup()->objectName(), QStringLiteral("buttonGroup"));
        QCOMPARE(box.buttonGroup()->height(), 81);
        QCOMPARE(box.property("sqw").toString(), QStringLiteral("MessageBoxPopup"));
        QCOMPARE(box.view()->property("sqw").toString(), QStringLiteral("MessageBox"));
        QCOMPARE(box.view(), box.widget());
        QCOMPARE(box.viewLayout()->contentsMargins(), QMargins(24, 24, 24, 24));
        QCOMPARE(box.buttonLayout()->indexOf(box.yesButton()), 0);
        QCOMPARE(box.buttonLayout()->indexOf(box.cancelButton()), 1);
    }

    // The rows fit half the blur radius in whole numbers, kept between 4 and 30: 20 gives 10, 9
    // gives 4, 100 is cut from 50 to 30, and 1 is raised to 4.
    void shadowLayers_data()
    {
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("layers");
        QTest::newRow("60") << 60 << 30;
        QTest::newRow("100") << 100 << 30;
        QTest::newRow("20") << 20 << 10;
        QTest::newRow("9") << 9 << 4;
        QTest::newRow("1") << 1 << 4;
    }

    void shadowLayers()
    {
        QFETCH(int, blur);
        QFETCH(int, layers);
        QCOMPARE(MaskDialogBase::shadowLayerCount(blur), layers);
    }

    void shadowPainting_data()
    {
        QTest::addColumn<int>("blur");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("painted");
        QTest::newRow("default") << 60 << 100 << true;
        QTest::newRow("no blur") << 0 << 100 << false;
        QTest::newRow("negative blur") << -5 << 100 << false;
        QTest::newRow("transparent") << 60 << 0 << false;
    }

    // Reads one pixel of the rendered dialog to see whether a shadow was drawn. A radius of zero
    // or less, or a fully transparent colour, must leave it empty.
    void shadowPainting()
    {
        QFETCH(int, blur);
        QFETCH(int, alpha);
        QFETCH(bool, painted);
        MaskDialogBase dialog;
        // With the mask transparent, alpha found outside the frame can only come from the shadow.
        dialog.setMaskColor(QColor(0, 0, 0, 0));
        dialog.widget()->setFixedSize(200, 100);
        dialog.setShadowEffect(blur, QPoint(0, 10), QColor(0, 0, 0, alpha));
        QCOMPARE(dialog.shadowBlurRadius(), std::max(blur, 0));
        dialog.show();
        // The grab has to wait for the end of the opening fade, whose effect would weaken the
        // alpha measured.
        QTRY_COMPARE(dialog.graphicsEffect(), nullptr);
        const QRect frame = dialog.widget()->geometry();
        const QImage image = dialog.grab().toImage();
        // Just below the frame, inside the offset shadow.
        const int shade = image.pixelColor(frame.center().x(), frame.bottom() + 6).alpha();
        if (painted)
            QVERIFY2(shade > 20, qPrintable(QString::number(shade)));
        else
            QCOMPARE(shade, 0);
    }

    // The box is deleted by hand halfway through its fade, before its parent window goes. The wait
    // lets timers or animations left behind fire; the test then passes by not crashing, as the
    // QPointer is already null after the delete.
    void dialogDeletedDuringFadeLeavesNothing()
    {
        Window window;
        QPointer<MessageBoxBase> box = new MessageBoxBase(&window.widget);
        window.widget.show();
        box->show();
        box->accept();
        QVERIFY(box->isClosing());
        delete box.data();
        QTest::qWait(200);
        QVERIFY(!box);
    }
};

// Provides main() with a QApplication. The Q_OBJECT class sits in a .cpp file, so its moc output
// has to be included after it, or the build fails to link.
QTEST_MAIN(TestMaskDialog)
#include "tst_maskdialog.moc"
