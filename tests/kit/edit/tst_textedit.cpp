/*
 * Drives PlainTextEdit, TextEdit, TextBrowser and TextEditMenu with hand-made Qt events and checks
 * what comes out: zoom steps, document fonts, a grabbed pixel, menu texts and the final text.
 * Events go to the viewport, because that is the child of a Qt scroll area which takes wheel, drag
 * and context menu input. Test functions build their own widgets on the stack, so what they share
 * is process-wide: the theme set once at the start, the clipboard and any open popup. Popups are
 * closed after each function, and the paste and drop test empties the clipboard itself.
 */
#include "common/fleetingclipboard.h"
#include "kit/common/thememanager.h"
#include "kit/common/themecolor.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/edit/textedit.h"
#include "kit/edit/edittestkit.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace SableQt;

namespace {

using edittest::actionTexts;

// The angle delta is in eighths of a degree, so 120 is one notch of a common wheel. The pixel
// delta stays empty, which leaves the angle as the only measure of the turn. sendEvent delivers at
// once, so callers can check the result on the next line.
void ctrlWheel(QAbstractScrollArea *edit, int delta)
{
    QWidget *viewport = edit->viewport();
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class TestTextEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once before the first test. No test sets another theme, so Light holds for
    // the whole run.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Runs after each test function, also after a failed one: a failing QVERIFY or QCOMPARE
    // returns early and can leave a menu open, which would then be the active popup of the next
    // test. The loop takes the popups one by one and relies on close() really hiding them.
    void cleanup()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    void shape()
    {
        PlainTextEdit plain;
        TextEdit text;
        TextBrowser browser;
        QCOMPARE(plain.property("sqw").toString(), QStringLiteral("PlainTextEdit"));
        QCOMPARE(text.property("sqw").toString(), QStringLiteral("TextEdit"));
        QCOMPARE(browser.property("sqw").toString(), QStringLiteral("TextBrowser"));
        // 14 px is the base that the zoom tests below count from: 17 after three steps, 15 after
        // one, 16 after two.
        QCOMPARE(plain.font().pixelSize(), 14);
        QCOMPARE(plain.layer()->objectName(), QStringLiteral("editLayer"));
        QCOMPARE(plain.layer()->property("sqw").toString(), QStringLiteral("EditLayer"));
        // The layer has the same rectangle as the edit, so without this attribute it would take
        // the mouse input meant for the text.
        QVERIFY(plain.layer()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(plain.scrollDelegate());
    }

    // First the editable state, where Ctrl and wheel must change nothing, then the read-only state
    // with its lower limit.
    void ctrlWheelZoomsOnlyReadOnly()
    {
        PlainTextEdit edit;
        edit.setPlainText(QStringLiteral("line\n").repeated(50));
        edit.resize(300, 200);
        edit.show();
        const QFont before = edit.document()->defaultFont();
        // Three notches in one event. The count of exactly 3 after the read-only turns below also
        // shows that none of this turn was saved up.
        ctrlWheel(&edit, 360);
        QCOMPARE(edit.zoomSteps(), 0);
        QCOMPARE(edit.document()->defaultFont().pixelSize(), before.pixelSize());

        edit.setReadOnly(true);
        ctrlWheel(&edit, 120);
        ctrlWheel(&edit, 120);
        ctrlWheel(&edit, 120);
        QCOMPARE(edit.zoomSteps(), 3);
        QCOMPARE(edit.document()->defaultFont().pixelSize(), 17);
        // From 17 px, 16 notches down reach 1 px and the other 24 have nothing left to take away.
        for (int i = 0; i < 40; ++i)
            ctrlWheel(&edit, -120);
        QCOMPARE(edit.document()->defaultFont().pixelSize(), 1);
        // One notch up must show at once. If the surplus steps down had been counted, the offset
        // would be 3 - 40 + 1 = -36 and the font would still sit at 1 px.
        ctrlWheel(&edit, 120);
        QCOMPARE(edit.document()->defaultFont().pixelSize(), 2);
    }

    // Fine wheels send parts of a notch, and the parts have to add up: 40 + 40 = 80 is below 120
    // and gives no step, the third 40 reaches 120 and gives one, so 14 px becomes 15.
    void fineWheelZoomsEveryThirdEvent()
    {
        TextEdit edit;
        edit.setReadOnly(true);
        edit.show();
        ctrlWheel(&edit, 40);
        ctrlWheel(&edit, 40);
        QCOMPARE(edit.zoomSteps(), 0);
        ctrlWheel(&edit, 40);
        QCOMPARE(edit.zoomSteps(), 1);
        QCOMPARE(edit.document()->defaultFont().pixelSize(), 15);
    }

    // The zoom is kept as a number of steps on top of the widget's font, not as a final size. Two
    // steps make 14 px into 16; when the base becomes 20 px the same two steps give 22, while the
    // widget's own font stays at 20.
    void fontChangeKeepsTheOffset()
    {
        TextBrowser browser;
        browser.show();
        ctrlWheel(&browser, 240);
        QCOMPARE(browser.document()->defaultFont().pixelSize(), 16);
        // The kit sheet sets the font, so a new size arrives through a sheet too.
        browser.setStyleSheet(QStringLiteral("QTextBrowser { font: 20px; }"));
        QCOMPARE(browser.font().pixelSize(), 20);
        QCOMPARE(browser.document()->defaultFont().pixelSize(), 22);

        // A point-sized font zooms in points.
        TextEdit pointed;
        pointed.setReadOnly(true);
        pointed.setStyleSheet(QStringLiteral("QTextEdit { font: 10pt; }"));
        pointed.show();
        // A QFont set in points reports -1 as its pixel size, so the step has to be added to the
        // point size: 10 + 1 = 11.
        ctrlWheel(&pointed, 120);
        QCOMPARE(pointed.document()->defaultFont().pointSize(), 11);
    }

    // Two edits share the window so that focus has somewhere else to go; the band is sampled once
    // without and once with focus.
    void focusBandFollowsFocusAndSize()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new PlainTextEdit(&window);
        auto *other = new PlainTextEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A widget only reports hasFocus() while its window is active, so the focus checks below
        // depend on this call.
        QApplication::setActiveWindow(&window);
        QCOMPARE(edit->layer()->geometry(), edit->rect());

        const QColor accent = themeColor();
        // Renders the edit together with its child layer and reads the middle of the bottom row,
        // where the focus band lies. The middle keeps clear of the corners.
        auto bandColour = [edit] {
            return edit->grab().toImage().pixelColor(edit->width() / 2, edit->height() - 1);
        };
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QVERIFY(bandColour() != accent);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        const QColor seen = bandColour();
        // A difference of up to 15 in red and in blue still passes, so a slightly blended band
        // counts as the accent. Green is not compared.
        QVERIFY2(std::abs(seen.red() - accent.red()) < 16 && std::abs(seen.blue() - accent.blue()) < 16,
                 qPrintable(seen.name() + QLatin1Char(' ') + accent.name()));

        // The new size reaches the edit through the window's layout, so the check polls with the
        // event loop running instead of comparing once.
        window.resize(400, 500);
        QTRY_COMPARE(edit->layer()->geometry(), edit->rect());
    }

    // Covers both ways to a menu: built and opened directly for the browser, then opened by the
    // edit itself in answer to a context menu event.
    void contextMenus()
    {
        TextBrowser browser;
        browser.setPlainText(QStringLiteral("hello world"));
        browser.show();
        QTextCursor cursor = browser.textCursor();
        cursor.setPosition(0);
        // KeepAnchor leaves the anchor at 0 and moves only the position, which selects "hello".
        // The selection is set before the menu is built.
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        browser.setTextCursor(cursor);
        auto *menu = new TextEditMenu(&browser);
        menu->exec(browser.mapToGlobal(QPoint(5, 5)), false);
        // The browser is read-only, so the list must hold these two entries exactly, with nothing
        // that changes text.
        QCOMPARE(actionTexts(menu), (QStringList{QStringLiteral("Copy"), QStringLiteral("Select all")}));
        // Gone before the second half, which looks up its menu as the active popup and must not
        // find this one.
        delete menu;

        PlainTextEdit plain;
        plain.setPlainText(QStringLiteral("abc"));
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), plain.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(plain.viewport(), &event);
        // The edit makes this menu, so the test has no pointer to it. The cast gives null both
        // when no popup is open and when it is of another type.
        auto *shown = qobject_cast<TextEditMenu *>(QApplication::activePopupWidget());
        QVERIFY(shown);
        QVERIFY(shown->isPlainTextEdit());
        QCOMPARE(shown->animationType(), MenuAnimationType::FadeInDropDown);
        QVERIFY(actionTexts(shown).contains(QStringLiteral("Cancel")));
        shown->close();
    }

    // A paste, and a drag that ends in a drop, read their data once and put that text in:
    // the owner of a clipboard or a drag may answer one request and go. Before, every move of
    // a drag over the edit read the text again, and the drop then found none.
    void pasteAndDropReadTheDataOnce_data()
    {
        // The column names must match the QFETCH names in the test. The drop row has no use for
        // replaceOnRead, since that branch passes a fixed false to its data.
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("replaceOnRead");
        QTest::newRow("paste, owner answers once") << false << false;
        QTest::newRow("paste, clipboard dropped the data") << false << true;
        QTest::newRow("drop, owner answers once") << true << false;
    }

    // Runs once per row. Both branches hand the address of the local counter to the test data, and
    // the count is checked after them in one place.
    void pasteAndDropReadTheDataOnce()
    {
        QFETCH(bool, drop);
        QFETCH(bool, replaceOnRead);
        PlainTextEdit edit;
        edit.resize(300, 120);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        int reads = 0;
        if (!drop) {
            edit.setPlainText(QStringLiteral("ab"));
            QTextCursor cursor = edit.textCursor();
            // The cursor stands between the two letters, so the result shows that the pasted text
            // went in there and both neighbours stayed.
            cursor.setPosition(1);
            edit.setTextCursor(cursor);
            vtltest::setFleetingClipboard(QStringLiteral("粘贴"), replaceOnRead, &reads);
            edit.paste();
            QCOMPARE(edit.toPlainText(), QStringLiteral("a粘贴b"));
        } else {
            vtltest::FleetingMimeData data(QStringLiteral("拖入"), false, &reads);
            QWidget *viewport = edit.viewport();
            const QPointF at(10, 10);
            // sendEvent skips Qt's own drag handling, so the test has to keep the order of a real
            // drag: enter, moves, drop. All of them carry the same data object.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QVERIFY(enter.isAccepted());
            // Each move must be accepted without fetching the text; a read here would show up in
            // the count below.
            for (int i = 0; i < 3; ++i) {
                QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &move);
                QVERIFY(move.isAccepted());
            }
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &dropped);
            QCOMPARE(edit.toPlainText(), QStringLiteral("拖入"));
        }
        // Exactly one: the enter and the three moves add nothing, and the paste or the drop adds
        // its single read.
        QCOMPARE(reads, 1);
        // Takes the test data off the clipboard before the counter it was given goes out of scope.
        QApplication::clipboard()->clear();
    }

    // The menu is built while "ell" (positions 1 to 4) is selected. Moving the cursor to the end
    // then drops the selection, yet Cut must still remove those letters and leave "ho". Building
    // the menu after the move would test nothing, as there would be no selection to remember.
    void cutTakesTheRememberedSelection()
    {
        PlainTextEdit plain;
        plain.setPlainText(QStringLiteral("hello"));
        QTextCursor cursor = plain.textCursor();
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        plain.setTextCursor(cursor);
        auto *menu = new TextEditMenu(&plain);
        plain.moveCursor(QTextCursor::End);
        menu->exec(plain.mapToGlobal(QPoint(5, 5)), false);
        // The entry is picked by its place in the list, so its text is checked before it is
        // triggered.
        QCOMPARE(menu->menuActions().at(0)->text(), QStringLiteral("Cut"));
        menu->menuActions().at(0)->trigger();
        QCOMPARE(plain.toPlainText(), QStringLiteral("ho"));
        delete menu;
    }
};

// Creates the QApplication and runs the slots. The class has Q_OBJECT inside a .cpp file, so the
// generated .moc must be included after it.
QTEST_MAIN(TestTextEdit)
#include "tst_textedit.moc"
