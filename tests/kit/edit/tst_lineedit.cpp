/*
 * Drives the kit's single-line, search and password fields as a user would, by keys, clicks, focus
 * changes and context menu events, and checks what they show and signal. Most tests build their
 * own fields and menus on the stack or under a local window, so what carries over between them is
 * application-wide: theme, clipboard, open popups and translator. The theme is set once at the
 * start, the clipboard and popups are reset after each test, and a test that changes the theme or
 * translator puts it back itself. Checks on deferred effects, such as the completion list or a
 * menu's deletion, wait in the event loop instead of reading the result at once.
 */
#include "kit/common/sabletranslator.h"
#include "kit/common/thememanager.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/edit/lineedit.h"
#include "kit/edit/edittestkit.h"
#include "kit/kittest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

using edittest::actionTexts;
using edittest::focusInWindow;

// Compares red, green and blue one by one and ignores alpha. The bound is inclusive: with the
// default 12, a red of 0xc4 (196) matches 184 to 208, and one channel out of range is enough to
// fail. The slack lets a probed pixel differ a little from the nominal colour through blending.
bool sameColour(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot whose name ends in _data
// fills the rows for the slot of the same name without that ending.
class TestLineEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. The light theme has to be in place because the underline
    // test compares pixels with the light palette's red.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Runs after every test function and every data row, also after a failed one, so a menu left
    // open by an early return can't take the next test's input.
    void cleanup()
    {
        // Popups can be stacked and only the topmost is reported as active, so they are closed one
        // by one until none is left.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // The clipboard decides whether a context menu has a Paste row, so text left in it would
        // change the rows a later test sees.
        QApplication::clipboard()->clear();
    }

    // The stretch factor and the 400 pixel window offer the field far more height than it needs;
    // it must still come out at 33.
    void heightIsAlways33()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new LineEdit(QStringLiteral("x"), &window);
        layout->addWidget(edit, 1);
        window.resize(300, 400);
        window.show();
        QCOMPARE(edit->height(), 33);
        QCOMPARE(edit->property("sqw").toString(), QStringLiteral("LineEdit"));
        QCOMPARE(edit->font().pixelSize(), 14);
    }

    // The clear button needs both focus and text. The test takes away one condition at a time,
    // then checks that clicking the button empties the field and thereby hides the button again.
    void clearButtonShowsOnlyWhileFocusedWithText()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new LineEdit(&window);
        auto *other = new LineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setClearButtonEnabled(true);
        // The room for the button is reserved as soon as it is enabled, while the button itself is
        // still hidden, so the text does not shift when it appears.
        QCOMPARE(edit->textMargins().right(), 28);
        QCOMPARE(edit->textMargins().left(), 0);
        edit->setText(QStringLiteral("abc"));
        // The window is not shown yet, so isVisible() would be false whatever the field did.
        // isHidden() reads the button's own state and works before and after showing.
        QVERIFY(edit->clearButton()->isHidden());

        QVERIFY(focusInWindow(&window, edit));
        QVERIFY(!edit->clearButton()->isHidden());
        edit->setText(QString());
        QVERIFY(edit->clearButton()->isHidden());
        // Typing has to bring the button back just as setText() does.
        QTest::keyClicks(edit, QStringLiteral("xy"));
        QVERIFY(!edit->clearButton()->isHidden());

        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // The text "xy" is still there, so only the lost focus can have hidden the button.
        QVERIFY(edit->clearButton()->isHidden());

        edit->setFocus();
        QTRY_VERIFY(!edit->clearButton()->isHidden());
        edit->clearButton()->click();
        QVERIFY(edit->text().isEmpty());
        QVERIFY(edit->clearButton()->isHidden());
    }

    // Each action button adds 30 to the margin on its own side, on top of the 28 for the clear
    // button.
    void actionButtonsReserveTheirRoom()
    {
        QWidget window;
        auto *edit = new LineEdit(&window);
        edit->resize(300, 33);
        edit->setClearButtonEnabled(true);
        auto *first = new QAction(QIcon(), QStringLiteral("first"), edit);
        auto *second = new QAction(QIcon(), QStringLiteral("second"), edit);
        edit->addAction(first, QLineEdit::TrailingPosition);
        edit->addAction(second, QLineEdit::TrailingPosition);
        // 28 for the clear button and 2 × 30 for the trailing actions make 88; the left margin
        // stays 0 until a leading action is added.
        QCOMPARE(edit->textMargins().right(), 88);
        QCOMPARE(edit->textMargins().left(), 0);

        auto *lead = new QAction(QIcon(), QStringLiteral("lead"), edit);
        edit->addAction(lead, QLineEdit::LeadingPosition);
        QCOMPARE(edit->textMargins().left(), 30);
        QCOMPARE(edit->leftButtons().size(), 1);
        QCOMPARE(edit->rightButtons().size(), 2);
        // The action list counts both sides: one leading and two trailing.
        QCOMPARE(edit->actions().size(), 3);

        window.resize(320, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Forces the pending layout now, as the button positions read below are only meaningful
        // once it has run.
        edit->hBoxLayout()->activate();
        LineEditButton *left = edit->leftButtons().at(0);
        LineEditButton *right = edit->rightButtons().at(1);
        QVERIFY2(left->x() < 40, qPrintable(QString::number(left->x())));
        // The field is 300 wide, so a right edge beyond 250 places the second trailing button at
        // the far end.
        QVERIFY2(right->geometry().right() > 250, qPrintable(QString::number(right->geometry().right())));
        QCOMPARE(left->width(), 29);
    }

    // The button mirrors its action: tooltip, enabled, checkable and checked state go from action
    // to button, and a click goes back from button to action.
    void actionButtonsFollowTheirActions()
    {
        LineEdit edit;
        auto *action = new QAction(QIcon(), QStringLiteral("act"), &edit);
        action->setToolTip(QStringLiteral("tip"));
        edit.addAction(action, QLineEdit::TrailingPosition);
        LineEditButton *button = edit.rightButtons().at(0);
        QCOMPARE(button->action(), action);
        QCOMPARE(button->toolTip(), QStringLiteral("tip"));

        action->setEnabled(false);
        QVERIFY(!button->isEnabled());
        action->setEnabled(true);
        action->setCheckable(true);
        QVERIFY(button->isCheckable());
        action->setChecked(true);
        QVERIFY(button->isChecked());

        // The button is checkable and checked by now, so the click also toggles it; the action
        // must still be triggered exactly once.
        QSignalSpy triggered(action, &QAction::triggered);
        button->click();
        QCOMPARE(triggered.count(), 1);
    }

    // Error state and focus are independent: isError() holds without focus, but the red line is
    // painted only with it. The colours are read from a grab of the field.
    void errorUnderlineShowsOnlyWithFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new LineEdit(QStringLiteral("value"), &window);
        auto *other = new LineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.resize(300, 100);
        QVERIFY(focusInWindow(&window, other));
        edit->setError(true);
        QVERIFY(edit->isError());
        // A point on the underline at half the width, clear of the short text at the left. At a
        // height of 33 it lies at y = 31, the second row from the bottom.
        const QPoint probe(edit->width() / 2, edit->height() - 2);
        QVERIFY(!sameColour(edit->grab().toImage().pixelColor(probe), QColor(0xc4, 0x2b, 0x1c)));

        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QColor seen = edit->grab().toImage().pixelColor(probe);
        QVERIFY2(sameColour(seen, QColor(0xc4, 0x2b, 0x1c)), qPrintable(seen.name()));

        // The error has to go first, so that the custom colour set next is the one that gets
        // painted.
        edit->setError(false);
        edit->setLightFocusedBorderColor(QColor(0x00, 0x80, 0x00));
        seen = edit->grab().toImage().pixelColor(probe);
        QVERIFY2(sameColour(seen, QColor(0x00, 0x80, 0x00)), qPrintable(seen.name()));

        ThemeManager::instance()->setTheme(Theme::Dark);
        edit->setError(true);
        QCOMPARE(edit->focusedBorderColor(), QColor(0xff, 0x99, 0xa4));
        // The theme manager is shared by the whole program, so the light theme is restored for the
        // tests that follow.
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Follows the completion list through its life: opened by typing, left alone when the matches
    // are the same, hidden when the text is gone, and never created for a field without a
    // completer.
    void completionOpensAfterTheKeystroke()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new LineEdit(&window);
        auto *plain = new LineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(plain);
        QStringListModel model({QStringLiteral("can0"), QStringLiteral("can1"), QStringLiteral("vcan0")});
        QCompleter completer(&model);
        edit->setCompleter(&completer);
        QCOMPARE(edit->completer(), &completer);
        QVERIFY(focusInWindow(&window, edit));

        QTest::keyClicks(edit, QStringLiteral("ca"));
        // The list is not opened inside the key event but later from the event loop, so right
        // after the keys there is no menu yet.
        QVERIFY(!edit->completerMenu());
        QTRY_VERIFY(edit->completerMenu() && edit->completerMenu()->isVisible());
        CompleterMenu *menu = edit->completerMenu();
        // The completer matches from the start of the entry, so "ca" finds can0 and can1 but not
        // vcan0.
        QCOMPARE(menu->items(), (QStringList{QStringLiteral("can0"), QStringLiteral("can1")}));
        QCOMPARE(menu->view()->objectName(), QStringLiteral("completerListWidget"));
        QVERIFY(menu->view()->property("dropDown").toBool());

        // Same list while open: nothing is rebuilt.
        const QList<QAction *> before = menu->menuActions();
        // The return value says whether the list changed; false here goes with the very same
        // action objects, not equal new ones.
        QVERIFY(!menu->setCompletion(completer.completionModel(), 0));
        QCOMPARE(menu->menuActions(), before);

        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(edit->text().isEmpty());
        // Emptying the text hides the menu but does not destroy it: the field keeps the same
        // object for the next completion.
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(edit->completerMenu(), menu);

        // No completer, no drop-down.
        plain->setFocus();
        QTRY_VERIFY(plain->hasFocus());
        QTest::keyClicks(plain, QStringLiteral("ca"));
        // As the list opens with a delay, checking at once would pass even if one were on its way;
        // the wait gives it time to show up.
        QTest::qWait(120);
        QVERIFY(!plain->completerMenu());
    }

    // Escape closes the list without choosing; Return takes the current row, writes it into the
    // field and announces it. The menu is made and filled by hand, so no typing or delay is
    // involved.
    void completionKeysPickOrClose()
    {
        LineEdit edit;
        QStringListModel model({QStringLiteral("alpha"), QStringLiteral("beta")});
        QCompleter completer(&model);
        edit.setCompleter(&completer);
        edit.show();
        auto *menu = new CompleterMenu(&edit);
        edit.setCompleterMenu(menu);
        QVERIFY(menu->setCompletion(&model, 0));
        menu->popup();
        QVERIFY(menu->isVisible());

        // The spies are in place before Escape and stay for Return, so the counts of 1 further
        // down cover both rounds.
        QSignalSpy texts(menu, &CompleterMenu::activated);
        QSignalSpy indexes(menu, &CompleterMenu::indexActivated);
        // QCompleter::activated is overloaded for a text and a model index, hence qOverload to
        // pick the text one.
        QSignalSpy completerTexts(&completer, qOverload<const QString &>(&QCompleter::activated));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(menu, &escape);
        QVERIFY(!menu->isVisible());
        QCOMPARE(texts.count(), 0);

        menu->popup();
        menu->view()->setCurrentRow(1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
        QVERIFY(!menu->isVisible());
        QCOMPARE(edit.text(), QStringLiteral("beta"));
        QCOMPARE(texts.count(), 1);
        QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("beta"));
        QCOMPARE(indexes.count(), 1);
        QCOMPARE(indexes.at(0).at(0).value<QModelIndex>().row(), 1);
        // Code connected to the completer instead of the menu hears of the choice as well.
        QCOMPARE(completerTexts.count(), 1);
    }

    void completionOpensAboveNearTheScreenBottom()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        LineEdit edit;
        edit.resize(200, 33);
        // With its top 40 above the bottom edge and a height of 33, the field leaves only about 7
        // pixels below it, far too few for ten entries, so the list has to open upwards.
        edit.move(screen.left() + 50, screen.bottom() - 40);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QStringList texts;
        for (int i = 0; i < 10; ++i)
            texts << QStringLiteral("item %1").arg(i);
        QStringListModel model(texts);
        QCompleter completer(&model);
        edit.setCompleter(&completer);
        auto *menu = new CompleterMenu(&edit);
        edit.setCompleterMenu(menu);
        menu->setCompletion(&model, 0);
        menu->popup();
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInPullUp);
        // The property tells the view which way it opens: true below the field, as in the typing
        // test, and false above it.
        QCOMPARE(menu->view()->property("dropDown").toBool(), false);
        menu->close();
    }

    void emptyCompletionClosesTheList()
    {
        LineEdit edit;
        edit.show();
        CompleterMenu menu(&edit);
        QStringListModel empty;
        // A fresh menu reports a change even for an empty model; it is popup() that then declines
        // to show an empty list.
        QVERIFY(menu.setCompletion(&empty, 0));
        menu.popup();
        QVERIFY(!menu.isVisible());
        QVERIFY(menu.items().isEmpty());
    }

    // The rows follow from four conditions. Cut needs a selection and an editable field, Copy just
    // a selection, Paste clipboard text and an editable field, Cancel text and an editable field,
    // and Select all just text. Example: clipboard text, no selection and editable gives Paste,
    // Cancel, Select all.
    void contextMenuRowsFollowTheEditState_data()
    {
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("rows");

        const QString cut = QStringLiteral("Cut"), copy = QStringLiteral("Copy"), paste = QStringLiteral("Paste"),
                      undo = QStringLiteral("Cancel"), all = QStringLiteral("Select all");
        const QString t = QStringLiteral("hello");
        QTest::newRow("clip, empty, editable") << true << QString() << false << true << QStringList{paste};
        // An empty list of rows means that no menu may appear at all.
        QTest::newRow("clip, empty, read-only") << true << QString() << false << false << QStringList();
        QTest::newRow("clip, sel, editable") << true << t << true << true << QStringList{cut, copy, paste, undo, all};
        QTest::newRow("clip, sel, read-only") << true << t << true << false << QStringList{copy, all};
        QTest::newRow("clip, no sel, editable") << true << t << false << true << QStringList{paste, undo, all};
        QTest::newRow("clip, no sel, read-only") << true << t << false << false << QStringList{all};
        QTest::newRow("no clip, empty, editable") << false << QString() << false << true << QStringList();
        QTest::newRow("no clip, sel, editable") << false << t << true << true << QStringList{cut, copy, undo, all};
        QTest::newRow("no clip, sel, read-only") << false << t << true << false << QStringList{copy, all};
        QTest::newRow("no clip, no sel, editable") << false << t << false << true << QStringList{undo, all};
        QTest::newRow("no clip, no sel, read-only") << false << t << false << false << QStringList{all};
    }

    void contextMenuRowsFollowTheEditState()
    {
        QFETCH(bool, clipboard);
        QFETCH(QString, text);
        QFETCH(bool, selection);
        QFETCH(bool, editable);
        QFETCH(QStringList, rows);

        if (clipboard)
            QApplication::clipboard()->setText(QStringLiteral("clip"));
        else
            QApplication::clipboard()->clear();
        LineEdit edit(text);
        edit.setReadOnly(!editable);
        edit.show();
        if (selection)
            edit.setSelection(1, 3);
        else
            edit.deselect();
        // A guarded pointer, because the menu deletes itself on closing and the empty rows below
        // check for just that.
        QPointer<LineEditMenu> menu = edit.createContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Unlike QMenu::exec(), this call returns while the menu is still open, which is why the
        // checks can follow it directly.
        menu->exec(edit.mapToGlobal(QPoint(5, 5)), true, MenuAnimationType::FadeInDropDown);
        if (rows.isEmpty()) {
            // With no rows the menu never stays open and goes away by itself; deletion happens in
            // the event loop, so it is waited for.
            QTRY_VERIFY(!menu);
            return;
        }
        QVERIFY(menu->isVisible());
        QCOMPARE(actionTexts(menu), rows);
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInDropDown);
        menu->close();
    }

    void rightClickShowsTheFadeInMenu()
    {
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        LineEdit edit(QStringLiteral("abc"));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // The event is sent straight to the field, so the test goes through its own context menu
        // handling without depending on how the platform turns a right click into such an event.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&edit, &event);
        auto *menu = qobject_cast<LineEditMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInDropDown);
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        // Set before closing, since the plain pointer must not be touched once the menu has
        // deleted itself.
        QPointer<LineEditMenu> guard(menu);
        menu->close();
        QTRY_VERIFY(!guard);
    }

    // The menu records start and length of the selection when it is created, and Cut works from
    // that record. Start 1 and length 3 in "hello" is "ell", which leaves "ho".
    void cutTakesTheSelectionOfTheMomentTheMenuOpened()
    {
        LineEdit edit(QStringLiteral("hello"));
        edit.show();
        edit.setSelection(1, 3);
        auto *menu = new LineEditMenu(&edit);
        QCOMPARE(menu->selectionStart(), 1);
        QCOMPARE(menu->selectionLength(), 3);
        menu->exec(edit.mapToGlobal(QPoint(5, 5)), false);
        // Opening a menu may drop the selection; the menu remembered it.
        edit.deselect();
        // With a selection in an editable field, Cut is the first row.
        menu->menuActions().at(0)->trigger();
        QCOMPARE(edit.text(), QStringLiteral("ho"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ell"));
        delete menu;
    }

    void cancelUndoesTheLastEdit()
    {
        LineEdit edit;
        edit.show();
        edit.setFocus();
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        auto *menu = new LineEditMenu(&edit);
        menu->exec(edit.mapToGlobal(QPoint(5, 5)), false);
        const QStringList texts = actionTexts(menu);
        // The row is looked up by its text, as its position depends on which other rows are
        // present; -1 would mean it is missing.
        const int row = int(texts.indexOf(QStringLiteral("Cancel")));
        QVERIFY(row >= 0);
        QCOMPARE(menu->menuActions().at(row)->shortcut(), QKeySequence(QKeySequence::Undo));
        menu->menuActions().at(row)->trigger();
        // One undo step may take back a single character or the whole typed run, so any text
        // shorter than "ab" counts.
        QVERIFY(edit.text().size() < 2);
        delete menu;
    }

    // Selection, text, clipboard content and an editable field together bring up all five rows, so
    // every one of them is checked in translation.
    void contextMenuSpeaksTheKitCatalogue()
    {
        QObject owner;
        SableTranslator *translator = installSableTranslator(&owner, QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        LineEdit edit(QStringLiteral("hello"));
        edit.show();
        edit.setSelection(0, 2);
        auto *menu = new LineEditMenu(&edit);
        menu->exec(edit.mapToGlobal(QPoint(5, 5)), false);
        QCOMPARE(actionTexts(menu), (QStringList{QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"),
                                                 QStringLiteral("撤销"), QStringLiteral("全选")}));
        delete menu;
        // The translator acts on the whole application; taking it out gives later tests their
        // English texts back.
        QCoreApplication::removeTranslator(translator);
    }

    // ------------------------------------------------------------ search and password fields

    void searchAnnouncesTrimmedTextOrClearing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("searched");
        QTest::newRow("padded") << QStringLiteral("  motor 3 ") << QStringLiteral("motor 3");
        QTest::newRow("spaces only") << QStringLiteral("   ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    // Exactly one of the two signals must come from a click on the search button: the search with
    // its trimmed text, or the clearing when nothing is left after trimming.
    void searchAnnouncesTrimmedTextOrClearing()
    {
        QFETCH(QString, text);
        QFETCH(QString, searched);
        SearchLineEdit edit;
        QSignalSpy search(&edit, &SearchLineEdit::searchSignal);
        QSignalSpy cleared(&edit, &SearchLineEdit::clearSignal);
        edit.setText(text);
        edit.searchButton()->click();
        QCOMPARE(search.count(), searched.isEmpty() ? 0 : 1);
        QCOMPARE(cleared.count(), searched.isEmpty() ? 1 : 0);
        if (!searched.isEmpty())
            QCOMPARE(search.at(0).at(0).toString(), searched);
    }

    // Here the clearing is announced by the clear button, not by a search for nothing.
    void searchClearButtonAndMargins()
    {
        SearchLineEdit edit;
        QVERIFY(edit.isClearButtonEnabled());
        // The field starts out with a margin of 59. Setting the clear button again computes it
        // anew: 30 for the search button alone, 30 + 28 = 58 with both.
        QCOMPARE(edit.textMargins().right(), 59);
        QCOMPARE(edit.property("sqw").toString(), QStringLiteral("SearchLineEdit"));
        QSignalSpy cleared(&edit, &SearchLineEdit::clearSignal);
        edit.setText(QStringLiteral("abc"));
        edit.clearButton()->click();
        QVERIFY(edit.text().isEmpty());
        QCOMPARE(cleared.count(), 1);
        edit.setClearButtonEnabled(false);
        QCOMPARE(edit.textMargins().right(), 30);
        edit.setClearButtonEnabled(true);
        QCOMPARE(edit.textMargins().right(), 58);
    }

    // The password is readable only between press and release of the eye button. The field also
    // has no context menu and turns input methods off.
    void passwordShowsOnlyWhileHeld()
    {
        PasswordLineEdit edit;
        edit.setText(QStringLiteral("secret"));
        edit.resize(200, 33);
        edit.show();
        QVERIFY(!edit.isPasswordVisible());
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
        QCOMPARE(edit.contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(edit.inputMethodQuery(Qt::ImEnabled).toBool(), false);
        QCOMPARE(edit.textMargins().right(), 30);

        LineEditButton *eye = edit.viewButton();
        QTest::mousePress(eye, Qt::LeftButton);
        QVERIFY(edit.isPasswordVisible());
        QTest::mouseRelease(eye, Qt::LeftButton);
        QVERIFY(!edit.isPasswordVisible());

        // In a disabled field, pressing the eye must not reveal anything.
        edit.setEnabled(false);
        QTest::mousePress(eye, Qt::LeftButton);
        QVERIFY(!edit.isPasswordVisible());
        QTest::mouseRelease(eye, Qt::LeftButton);
        edit.setEnabled(true);

        // Code can switch the visibility directly, without the button being held.
        edit.setPasswordVisible(true);
        QCOMPARE(edit.echoMode(), QLineEdit::Normal);
        edit.setPasswordVisible(false);
    }

    // Hiding the eye gives its room back: the margin goes from 0 to 28 with just the clear button,
    // and to 58 with both.
    void passwordEyeCanBeHidden()
    {
        PasswordLineEdit edit;
        QVERIFY(edit.isViewPasswordButtonVisible());
        edit.setViewPasswordButtonVisible(false);
        QVERIFY(!edit.isViewPasswordButtonVisible());
        QCOMPARE(edit.textMargins().right(), 0);
        edit.setClearButtonEnabled(true);
        QCOMPARE(edit.textMargins().right(), 28);
        edit.setViewPasswordButtonVisible(true);
        QCOMPARE(edit.textMargins().right(), 58);
    }

    // Text in the field and on the clipboard would give an ordinary field several menu rows, so
    // the missing popup can't be put down to an empty menu.
    void passwordRightClickShowsNoMenu()
    {
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        PasswordLineEdit edit;
        edit.setText(QStringLiteral("secret"));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::mouseClick(&edit, Qt::RightButton, {}, QPoint(10, 10));
        // QTest's mouse click delivers just press and release to the field, so the context menu
        // event is sent separately.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&edit, &event);
        QVERIFY(!QApplication::activePopupWidget());
    }
};

QTEST_MAIN(TestLineEdit)
#include "tst_lineedit.moc"
