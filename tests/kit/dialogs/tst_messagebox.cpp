/*
 * Checks the two ready-made question dialogs: MessageBox, laid over its parent window, and Dialog,
 * a frameless window of its own. Both break their content text into lines by a column count taken
 * from the parent's width, and the tests compare the label with wrapText() for the count expected.
 * Sizes, button rows and painting are read from the live widgets, some of them before anything is
 * shown. Unlike the overlay, Dialog closes within the click, so its tests look at signals and
 * visibility without waiting.
 */
#include "kit/common/textwrap.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

// Longer than the widest limit tested, 140 columns, so it has to be broken in each row of the
// wrapping tests.
const QString kLongText = QStringLiteral(
    "The export folder already holds files of another project. Overwriting them replaces every page, "
    "every tag list and every alarm text of that project with the ones of this project; nothing of the "
    "old files is kept afterwards.");

class RefusingDialog : public Dialog
{
public:
    using Dialog::Dialog;
    // Nothing here sets allow, so OK stays refused for the whole test.
    bool validate() override { return allow; }
    bool allow = false;
};

// Counts characters, not display columns: a wide character counts as one here though it takes two
// columns. Empty text gives 0.
int longestLine(const QString &text)
{
    int longest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, int(line.size()));
    return longest;
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Puts the light theme back before each test and row, since dialogBorderIsPainted() changes it
    // for the whole application.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void messageBoxParts()
    {
        QWidget window;
        MessageBox box(QStringLiteral("Unsaved changes"), QStringLiteral("Save them?"), &window);
        QCOMPARE(box.windowTitle(), QStringLiteral("Unsaved changes"));
        QCOMPARE(box.titleLabel()->text(), QStringLiteral("Unsaved changes"));
        QCOMPARE(box.titleLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(box.contentLabel()->objectName(), QStringLiteral("contentLabel"));
        QCOMPARE(box.contentLabel()->text(), QStringLiteral("Save them?"));
        // The label must not wrap by itself: the line breaks are already in its text, and a second
        // wrapping would break the lines again.
        QVERIFY(!box.contentLabel()->wordWrap());
        QCOMPARE(box.contentLabel()->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(box.viewLayout()->indexOf(box.titleLabel()), 0);
        QCOMPARE(box.viewLayout()->indexOf(box.contentLabel()), 1);
        QCOMPARE(box.buttonGroup()->minimumWidth(), 280);
        // The frame is fixed to what it needs.
        QCOMPARE(box.widget()->minimumSize(), box.widget()->maximumSize());
        QVERIFY(box.widget()->width() >= 280);
    }

    // A third button put into the row, and button texts longer than the row's least width:
    // the box grows so that every button keeps its text whole with its padding.
    void buttonsKeepTheirTextsWhole_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("two short") << QStringList{"OK", "Cancel"};
        QTest::newRow("a third inserted") << QStringList{"Save", "Cancel", "Don't save"};
        QTest::newRow("long texts") << QStringList{"Replace the old files", "Keep the old files",
                                                   "Choose another folder"};
    }
    void buttonsKeepTheirTextsWhole()
    {
        QFETCH(QStringList, texts);
        QWidget window;
        window.resize(900, 600);
        MessageBox box(QStringLiteral("Save changes?"), QStringLiteral("\u201cpump.orvp\u201d has unsaved changes."),
                       &window);
        box.yesButton()->setText(texts.at(0));
        box.cancelButton()->setText(texts.at(1));
        // Kept in the same order as the row on screen; a third button goes to index 1 in both,
        // between yes and cancel.
        QList<QPushButton *> buttons{box.yesButton(), box.cancelButton()};
        if (texts.size() > 2) {
            auto *third = new PushButton(texts.at(2), &box);
            // Inserting through the layout is how a caller adds a button, so the box has to take
            // account of a row it did not build itself.
            box.buttonLayout()->insertWidget(1, third, 1, Qt::AlignVCenter);
            buttons.insert(1, third);
        }
        window.show();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // New texts and an inserted button post layout requests; delivering them now makes the
        // widths read below final.
        QApplication::sendPostedEvents();
        QVERIFY(box.widget()->width() >= 280);
        for (QPushButton *button : buttons) {
            // What the button asks for: its text and the padding of its style.
            const int needed = button->sizeHint().width();
            QVERIFY2(button->width() >= needed,
                     qPrintable(QStringLiteral("%1: %2 of %3 px").arg(button->text()).arg(button->width()).arg(needed)));
        }
    }

    // The rows fit one column per 9 px of window width, kept between 30 and 100: 720 / 9 = 80,
    // while 200 / 9 = 22 is raised to 30 and 2000 / 9 = 222 is cut to 100.
    void messageBoxWrapsByWindowWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 200 << 30;
        QTest::newRow("middle") << 720 << 80;
        QTest::newRow("wide") << 2000 << 100;
    }

    void messageBoxWrapsByWindowWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, columns);
        QWidget window;
        window.resize(windowWidth, 600);
        MessageBox box(QStringLiteral("Overwrite?"), kLongText, &window);
        window.show();
        box.show();
        QCOMPARE(box.wrapWidth(), columns);
        QCOMPARE(box.contentLabel()->text(), wrapText(kLongText, columns));
        // Does not rest on wrapText(), which also supplies the expected text above and would hide
        // its own mistakes.
        QVERIFY(longestLine(box.contentLabel()->text()) <= columns);
    }

    // Each new width must wrap the original content again. Wrapping the text already displayed
    // would keep the breaks made at 30 columns, and the box could not get back to its first width.
    void messageBoxRewrapsWhenTheWindowResizes()
    {
        QWidget window;
        window.resize(2000, 600);
        MessageBox box(QStringLiteral("Overwrite?"), kLongText, &window);
        window.show();
        box.show();
        // Remembered to compare with at the end: the same window width must give exactly the same
        // frame width, whatever sizes came between.
        const int wideWidth = box.widget()->width();
        QCOMPARE(box.wrapWidth(), 100);
        window.resize(720, 600);
        QCOMPARE(box.wrapWidth(), 80);
        QCOMPARE(box.contentLabel()->text(), wrapText(kLongText, 80));
        QVERIFY(box.widget()->width() < wideWidth);
        window.resize(200, 600);
        QCOMPARE(box.contentLabel()->text(), wrapText(kLongText, 30));
        QVERIFY(box.widget()->width() < 720);
        // and back
        window.resize(2000, 600);
        QCOMPARE(box.contentLabel()->text(), wrapText(kLongText, 100));
        QCOMPARE(box.widget()->width(), wideWidth);
        // The content is kept whole; only its display is wrapped.
        QCOMPARE(box.content(), kLongText);
    }

    void wideCharactersWrapEarlier()
    {
        QWidget window;
        window.resize(200, 600);
        // Sixty characters without a space, so the break has to fall inside the run. At two
        // columns each they make four lines of 15.
        const QString chinese = QString(60, QChar(0x8BBE));
        MessageBox box(QStringLiteral("t"), chinese, &window);
        box.show();
        // 30 columns hold 15 wide characters.
        QCOMPARE(longestLine(box.contentLabel()->text()), 15);
    }

    // Read without showing the dialog, so all of it has to be set up by the constructor. With no
    // parent to measure, the wrap width is 100 columns.
    void dialogParts()
    {
        Dialog dialog(QStringLiteral("Remove folder"), QStringLiteral("Remove it from the list?"));
        QVERIFY(dialog.isWindow());
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::NoDropShadowWindowHint);
        QCOMPARE(dialog.property("sqw").toString(), QStringLiteral("DialogPopup"));
        QCOMPARE(dialog.view()->property("sqw").toString(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.windowTitleLabel()->text(), QStringLiteral("Remove folder"));
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Remove folder"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Remove folder"));
        QCOMPARE(dialog.yesButton()->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.cancelButton()->objectName(), QStringLiteral("cancelButton"));
        QCOMPARE(dialog.buttonLayout()->indexOf(dialog.yesButton()), 0);
        QCOMPARE(dialog.buttonLayout()->indexOf(dialog.cancelButton()), 1);
        // The margins leave room around the frame. They add up to 62 in each direction, but the
        // larger one at the bottom puts the frame 8 px above the dialog's centre.
        QCOMPARE(dialog.layout()->contentsMargins(), QMargins(31, 23, 31, 39));
        QCOMPARE(dialog.wrapWidth(), 100);
        QCOMPARE(dialog.viewLayout(), dialog.textLayout());
    }

    // With no parent to centre on, a position set before show() must be kept.
    void dialogWithoutParentOpensAtLeastMinimumAndStays()
    {
        Dialog dialog(QStringLiteral("A"), QStringLiteral("b"));
        dialog.move(123, 45);
        dialog.show();
        // The least frame size of 240 x 192 plus the margins: 31 + 31 across and 23 + 39 down are
        // both 62.
        QVERIFY(dialog.width() >= 240 + 62);
        QVERIFY(dialog.height() >= 192 + 62);
        QVERIFY(dialog.view()->width() >= 240);
        QVERIFY(dialog.view()->height() >= 192);
        QCOMPARE(dialog.pos(), QPoint(123, 45));
        // The window fades in by its opacity, so full opacity is reached only some time after
        // show().
        QTRY_COMPARE(dialog.windowOpacity(), 1.0);
    }

    // The same 9 px per column as in the message box, but with a higher limit: 900 / 9 = 100, and
    // 3000 / 9 = 333 is cut to 140. The lower limit of 30 is shared.
    void dialogWrapsByParentWidth_data()
    {
        QTest::addColumn<int>("parentWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 200 << 30;
        QTest::newRow("middle") << 900 << 100;
        QTest::newRow("wide") << 3000 << 140;
    }

    void dialogWrapsByParentWidth()
    {
        QFETCH(int, parentWidth);
        QFETCH(int, columns);
        QWidget parent;
        parent.resize(parentWidth, 500);
        Dialog dialog(QStringLiteral("t"), kLongText, &parent);
        QCOMPARE(dialog.wrapWidth(), columns);
        QCOMPARE(dialog.contentLabel()->text(), wrapText(kLongText, columns));
    }

    void dialogIsCentredOnTheParentWindow()
    {
        QWidget window;
        window.setGeometry(100, 80, 900, 700);
        window.show();
        // The parent's frame geometry includes its title bar and borders, which are known only
        // once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Dialog dialog(QStringLiteral("t"), QStringLiteral("c"), &window);
        dialog.show();
        // Measures the visible frame, not the whole dialog: the uneven margins put the two centres
        // 8 px apart.
        const QPoint frameCentre = dialog.mapToGlobal(dialog.view()->geometry().center());
        const QPoint windowCentre = window.frameGeometry().center();
        // Integer centres of even sizes are rounded, so a distance of one pixel is allowed.
        QVERIFY2((frameCentre - windowCentre).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                .arg(frameCentre.x())
                                .arg(frameCentre.y())
                                .arg(windowCentre.x())
                                .arg(windowCentre.y())));
    }

    // Signals and hiding are complete when the click returns. The same dialog is then shown again
    // and cancelled, so the result must change from Accepted to Rejected and not keep the earlier
    // code.
    void dialogClosesAtOnce()
    {
        Dialog dialog(QStringLiteral("t"), QStringLiteral("c"));
        dialog.show();
        QSignalSpy yes(&dialog, &Dialog::yesSignal);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(yes.count(), 1);
        QVERIFY(!dialog.isVisible());

        dialog.show();
        QSignalSpy cancel(&dialog, &Dialog::cancelSignal);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    // As there is no fade, being visible right after the click already proves that the refusal
    // held.
    void dialogValidateFalseKeepsItOpen()
    {
        RefusingDialog dialog(QStringLiteral("t"), QStringLiteral("c"));
        dialog.show();
        QSignalSpy yes(&dialog, &Dialog::yesSignal);
        QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(yes.count(), 0);
    }

    // The hidden button remains in the layout, so two calls must raise the count by the single
    // stretch.
    void dialogHideCancelButtonAddsOneStretch()
    {
        Dialog dialog(QStringLiteral("t"), QStringLiteral("c"));
        const int before = dialog.buttonLayout()->count();
        dialog.hideCancelButton();
        dialog.hideCancelButton();
        QCOMPARE(dialog.buttonLayout()->count(), before + 1);
        QVERIFY(dialog.cancelButton()->isHidden());
    }

    void dialogBorderIsPainted_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void dialogBorderIsPainted()
    {
        QFETCH(bool, dark);
        // Set before the dialog is built, so that it is created and painted in the theme of the
        // row.
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        Dialog dialog(QStringLiteral("t"), QStringLiteral("c"));
        dialog.show();
        const QRect frame = dialog.view()->geometry();
        // A grab renders the widget itself and leaves out the window's opacity, so there is no
        // need to wait for the fade.
        const QImage image = dialog.grab().toImage();
        // The line half a pixel outside the frame's left edge, halfway down.
        const QColor line = image.pixelColor(frame.left() - 1, frame.center().y());
        // Asks only that something was drawn there; the colour differs by theme and is printed if
        // the check fails.
        QVERIFY2(line.alpha() > 0, qPrintable(line.name(QColor::HexArgb)));
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
