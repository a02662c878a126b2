/*
 * Drives ComboBox and EditableComboBox through their public calls, synthetic mouse and key events
 * and their drop-down menus, and compares the signals, the selection and the shown text with what
 * is expected. The selection rules are table driven: a row gives the starting items, a script for
 * runStep and the exact log that recordSignals must have collected. That log belongs to the combo,
 * so it must be attached after the set-up and read while the combo lives. The drop-down cases hold
 * the menu in a QPointer, since it is deleted some time after it closes and the tests wait for
 * that pointer to become null. The plain box comes first, then the editable one, whose rules for
 * unmatched text and for the placeholder differ.
 */
#include "kit/common/thememanager.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/editmenus.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QCompleter>
#include <QCursor>
#include <QScreen>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <ctime>

using namespace SableQt;

namespace {

// The thread's own CPU time, so that a busy machine does not count.
qint64 comboCpuMs()
{
    // The clock gives seconds and nanoseconds, and both parts are reduced to milliseconds with the
    // remainder dropped: 2 s and 345678901 ns become 2000 + 345 = 2345. The result has meaning
    // only as a difference between two readings taken on the same thread.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Records the change signals of a combo box as "text=<t>" and "index=<i>" in emission order.
template<typename Combo>
QStringList *recordSignals(Combo *combo)
{
    // The log lives on the heap because the lambdas below outlast this call. They capture the
    // pointer by value, so the caller and the handlers look at the same list, and a test can clear
    // it between two steps.
    auto *log = new QStringList;
    QObject::connect(combo, &Combo::currentTextChanged, combo,
                     [log](const QString &t) { log->append(QStringLiteral("text=") + t); });
    QObject::connect(combo, &Combo::currentIndexChanged, combo,
                     [log](int i) { log->append(QStringLiteral("index=") + QString::number(i)); });
    // The two activated signals go into the same list as the change signals, so one comparison
    // proves the order between the pairs and also that a change made by code does not announce a
    // pick.
    QObject::connect(combo, &Combo::activated, combo,
                     [log](int i) { log->append(QStringLiteral("activated=") + QString::number(i)); });
    QObject::connect(combo, &Combo::textActivated, combo,
                     [log](const QString &t) { log->append(QStringLiteral("textActivated=") + t); });
    // The log is freed when the combo is destroyed. Callers must neither delete it nor read it
    // after the combo has gone out of scope.
    QObject::connect(combo, &QObject::destroyed, [log] { delete log; });
    return log;
}

// Runs one step of a script: "add:T", "set:I", "insert:I:T", "remove:I", "clear", "settext:T",
// "itemtext:I:T".
void runStep(ComboBox &combo, const QString &step)
{
    // Empty parts are kept, so "add:" splits into "add" and an empty text and adds an item without
    // text. A text cannot hold a colon itself, as what follows it would land in the next part.
    // Steps that take a row read p[1] directly and must therefore carry one, while texts are read
    // with value() and fall back to an empty string.
    const QStringList p = step.split(QLatin1Char(':'));
    if (p[0] == QLatin1String("add"))
        combo.addItem(p.value(1));
    else if (p[0] == QLatin1String("set"))
        combo.setCurrentIndex(p[1].toInt());
    else if (p[0] == QLatin1String("insert"))
        combo.insertItem(p[1].toInt(), p.value(2));
    else if (p[0] == QLatin1String("remove"))
        combo.removeItem(p[1].toInt());
    else if (p[0] == QLatin1String("clear"))
        combo.clear();
    else if (p[0] == QLatin1String("settext"))
        combo.setCurrentText(p.value(1));
    else if (p[0] == QLatin1String("itemtext"))
        combo.setItemText(p[1].toInt(), p.value(2));
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// Looks the action up by its position in the menu, which equals the item's row in the boxes tested
// here. A row out of range gives a null pointer, and the callers use the result at once, so they
// must ask for a row that exists.
QAction *actionOfRow(RoundMenu *menu, int row)
{
    return menu->menuActions().value(row);
}

} // namespace

// Qt Test runs the private slots as test cases. A slot whose name ends in _data fills the table
// for the slot of the same name, which then runs once per row with a combo of its own, so no
// selection carries over from one row to the next.
class TestComboBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, ahead of the first case. The theme is set on the shared ThemeManager instance and
    // stays in force for the cases that follow.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Qt Test calls this after a case even when a check made it return early, and after each row
    // of a table. It loops because pop-ups can be stacked: closing the top one makes the one below
    // it active.
    void cleanup()
    {
        // A drop-down left open by a failed check must not leak into the next case.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Columns "items" and "selected" describe the state before recording starts, "expected" is the
    // complete log of the steps, and the last two are the end state. "Pick" is the placeholder the
    // test installs, so it is the button text wherever the index ends at -1.
    void changeSignalsFollowTheSelectionRules_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("buttonText");

        const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        // An empty box selects the first item it gets, so adding A moves the index from -1 to 0.
        // The text signal comes before the index signal.
        QTest::newRow("first add selects") << QStringList() << -1 << QStringList{QStringLiteral("add:A")}
                                           << QStringList{QStringLiteral("text=A"), QStringLiteral("index=0")} << 0
                                           << QStringLiteral("A");
        // The shown text was empty and stays empty, so there is no text signal, although the index
        // still goes from -1 to 0.
        QTest::newRow("first add of an empty text") << QStringList() << -1 << QStringList{QStringLiteral("add:")}
                                                    << QStringList{QStringLiteral("index=0")} << 0 << QString();
        QTest::newRow("second add is quiet") << QStringList{QStringLiteral("A")} << 0
                                             << QStringList{QStringLiteral("add:B")} << QStringList() << 0
                                             << QStringLiteral("A");
        // Three items have the rows 0 to 2, so 3 is one past the end. Such a value is ignored and
        // does not deselect.
        QTest::newRow("set to count") << abc << 0 << QStringList{QStringLiteral("set:3")} << QStringList() << 0
                                      << QStringLiteral("A");
        QTest::newRow("set to current") << abc << 1 << QStringList{QStringLiteral("set:1")} << QStringList() << 1
                                        << QStringLiteral("B");
        // A value below -1 counts as a plain deselection and is reported as -1, not as -5. The
        // text signal carries an empty text while the button shows the placeholder, so listeners
        // never receive "Pick".
        QTest::newRow("minus five deselects") << abc << 1 << QStringList{QStringLiteral("set:-5")}
                                              << QStringList{QStringLiteral("text="), QStringLiteral("index=-1")}
                                              << -1 << QStringLiteral("Pick");
        QTest::newRow("deselect when none") << abc << -1 << QStringList{QStringLiteral("set:-1")} << QStringList()
                                            << -1 << QStringLiteral("Pick");
        // The two signals are decided separately: going from row 0 to row 1 changes the index, but
        // X to X is no change of text.
        QTest::newRow("equal texts") << QStringList{QStringLiteral("X"), QStringLiteral("X")} << 0
                                     << QStringList{QStringLiteral("set:1")} << QStringList{QStringLiteral("index=1")}
                                     << 1 << QStringLiteral("X");
        QTest::newRow("deselect an empty text") << QStringList{QString(), QStringLiteral("B")} << 0
                                                << QStringList{QStringLiteral("set:-1")}
                                                << QStringList{QStringLiteral("index=-1")} << -1
                                                << QStringLiteral("Pick");
        // The selection follows the item, not the number: C moves from row 2 to row 3, and with
        // its text unchanged only the index is announced.
        QTest::newRow("insert before current") << abc << 2 << QStringList{QStringLiteral("insert:0:X")}
                                               << QStringList{QStringLiteral("index=3")} << 3 << QStringLiteral("C");
        // Inserting at the current row puts the new item in front of the current one, so B goes
        // from row 1 to row 2 and stays selected.
        QTest::newRow("insert at current") << abc << 1 << QStringList{QStringLiteral("insert:1:X")}
                                           << QStringList{QStringLiteral("index=2")} << 2 << QStringLiteral("B");
        QTest::newRow("insert far away appends") << abc << 0 << QStringList{QStringLiteral("insert:99:X")}
                                                 << QStringList() << 0 << QStringLiteral("A");
        // The position 5 is past the end of an empty box, yet the item ends up at row 0 and is
        // selected as a first item would be.
        QTest::newRow("insert into empty") << QStringList() << -1 << QStringList{QStringLiteral("insert:5:X")}
                                           << QStringList{QStringLiteral("text=X"), QStringLiteral("index=0")} << 0
                                           << QStringLiteral("X");
        // Only a box that was empty selects a new item by itself. With three items and no
        // selection, an insert leaves it deselected and silent.
        QTest::newRow("insert into unselected") << abc << -1 << QStringList{QStringLiteral("insert:0:X")}
                                                << QStringList() << -1 << QStringLiteral("Pick");
        // B slides into row 0 and becomes the selection. The index signal is sent although the
        // number is 0 before and after, because another item now stands behind it.
        QTest::newRow("remove selected first") << abc << 0 << QStringList{QStringLiteral("remove:0")}
                                               << QStringList{QStringLiteral("text=B"), QStringLiteral("index=0")} << 0
                                               << QStringLiteral("B");
        // No item follows C, so the selection falls back to the one before it, from row 2 to row
        // 1.
        QTest::newRow("remove selected last") << abc << 2 << QStringList{QStringLiteral("remove:2")}
                                              << QStringList{QStringLiteral("text=B"), QStringLiteral("index=1")} << 1
                                              << QStringLiteral("B");
        // Removing the selected B from row 1 selects the item before it, A at row 0, and not C,
        // which slides into row 1. Only removing row 0 passes the selection on to the following
        // item.
        QTest::newRow("remove selected middle keeps number")
            << abc << 1 << QStringList{QStringLiteral("remove:1")}
            << QStringList{QStringLiteral("text=A"), QStringLiteral("index=0")} << 0 << QStringLiteral("A");
        // The other X takes row 0. The text is the same, so it stays silent, while the index is
        // announced again for the new item.
        QTest::newRow("remove current of equal texts")
            << QStringList{QStringLiteral("X"), QStringLiteral("X")} << 0 << QStringList{QStringLiteral("remove:0")}
            << QStringList{QStringLiteral("index=0")} << 0 << QStringLiteral("X");
        QTest::newRow("remove before current") << abc << 2 << QStringList{QStringLiteral("remove:0")}
                                               << QStringList{QStringLiteral("index=1")} << 1 << QStringLiteral("C");
        QTest::newRow("remove after current") << abc << 0 << QStringList{QStringLiteral("remove:2")} << QStringList()
                                              << 0 << QStringLiteral("A");
        // Both 3 and -1 lie outside the rows 0 to 2 and change nothing. In particular -1 does not
        // mean the last item.
        QTest::newRow("remove out of range") << abc << 0 << QStringList{QStringLiteral("remove:3"),
                                                                        QStringLiteral("remove:-1")}
                                             << QStringList() << 0 << QStringLiteral("A");
        // With nothing left to move to, the box is deselected as by an explicit -1, with both
        // signals, and the placeholder returns.
        QTest::newRow("remove the only item") << QStringList{QStringLiteral("A")} << 0
                                              << QStringList{QStringLiteral("remove:0")}
                                              << QStringList{QStringLiteral("text="), QStringLiteral("index=-1")}
                                              << -1 << QStringLiteral("Pick");
        QTest::newRow("clear unselected") << abc << -1 << QStringList{QStringLiteral("clear")} << QStringList() << -1
                                          << QStringLiteral("Pick");
        QTest::newRow("clear selected") << abc << 1 << QStringList{QStringLiteral("clear")}
                                        << QStringList{QStringLiteral("text="), QStringLiteral("index=-1")} << -1
                                        << QStringLiteral("Pick");
        QTest::newRow("set text matches") << abc << 0 << QStringList{QStringLiteral("settext:C")}
                                          << QStringList{QStringLiteral("text=C"), QStringLiteral("index=2")} << 2
                                          << QStringLiteral("C");
        // "c" matches no item, and a text that is not found leaves the selection of this box
        // alone. The editable box keeps such a text and deselects instead.
        QTest::newRow("set text is case sensitive") << abc << 0 << QStringList{QStringLiteral("settext:c")}
                                                    << QStringList() << 0 << QStringLiteral("A");
        // Renaming the current item changes the button from B to Z without any signal, so a
        // listener of currentTextChanged does not hear of it.
        QTest::newRow("set item text of current") << abc << 1 << QStringList{QStringLiteral("itemtext:1:Z")}
                                                  << QStringList() << 1 << QStringLiteral("Z");
    }

    void changeSignalsFollowTheSelectionRules()
    {
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QFETCH(int, index);
        QFETCH(QString, buttonText);

        ComboBox combo;
        combo.setPlaceholderText(QStringLiteral("Pick"));
        // The first item added selects itself, so the box stands at row 0 after this loop unless
        // the list is empty. The call after it is what brings the box to the row's starting index,
        // including -1.
        for (const QString &item : items)
            combo.addItem(item);
        combo.setCurrentIndex(selected);
        // Recording starts only now, so the signals of filling the box and of setting the start
        // index are not in the log.
        QStringList *log = recordSignals(&combo);
        for (const QString &step : steps)
            runStep(combo, step);
        // Comparing the whole list checks the order and also that no further signal came.
        QCOMPARE(*log, expected);
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.text(), buttonText);
        // The flag follows the selection, not the text: an item with an empty text at row 0 shows
        // nothing, but is not a placeholder.
        QCOMPARE(combo.isPlaceholderText(), index < 0);
        // Reads the same flag through the meta-object, under the name "isPlaceholderText", so the
        // property and the getter must agree.
        QCOMPARE(combo.property("isPlaceholderText").toBool(), index < 0);
    }

    // Without items and without a placeholder, the flag is false although nothing is selected.
    // Lookups in the empty box answer with -1 or an invalid QVariant, and a click leaves
    // dropMenu() null.
    void newBoxShowsNothingAndOpensNothing()
    {
        ComboBox combo;
        QVERIFY(combo.text().isEmpty());
        QVERIFY(!combo.isPlaceholderText());
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.currentText().isEmpty());
        QVERIFY(!combo.currentData().isValid());
        combo.show();
        QTest::mouseClick(&combo, Qt::LeftButton);
        QVERIFY(!combo.dropMenu());
        QCOMPARE(combo.findText(QStringLiteral("A")), -1);
        QVERIFY(!combo.itemData(0).isValid());
    }

    void placeholderFlagSignalsOnlyChanges()
    {
        ComboBox combo;
        QSignalSpy spy(&combo, &ComboBox::placeholderTextChanged);
        combo.setPlaceholderText(QStringLiteral("Choose"));
        QCOMPARE(combo.text(), QStringLiteral("Choose"));
        combo.setPlaceholderText(QStringLiteral("Choose again"));
        // The signal reports the flag, not the words: the first call turned it on, and the second
        // only swapped the text while it was on, so the count stays at 1.
        QCOMPARE(spy.count(), 1);
        // Being the first item, A is selected at once, which switches the flag off and gives the
        // second signal, with false as its argument.
        combo.addItem(QStringLiteral("A"), QIcon(), 7);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).toBool(), false);
        QCOMPARE(combo.text(), QStringLiteral("A"));
        QCOMPARE(combo.currentData(), QVariant(7));
        QCOMPARE(combo.findData(7), 0);
        QCOMPARE(combo.findData(8), -1);
    }

    void pickingInTheDropDownEmitsInOrder()
    {
        ComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QStringList *log = recordSignals(&combo);

        QTest::mouseClick(&combo, Qt::LeftButton);
        // A QPointer turns null when the menu is deleted, which lets the wait further down detect
        // the deletion. A plain pointer would be left dangling.
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->menuActions().size(), 3);
        QCOMPARE(menu->view()->objectName(), QStringLiteral("comboListWidget"));
        QCOMPARE(menu->itemHeight(), 33);
        // The current row is the highlighted one.
        QCOMPARE(menu->view()->currentRow(), 0);
        // trigger() runs the action without a mouse event on the list, so the test closes the menu
        // itself afterwards.
        actionOfRow(menu, 2)->trigger();
        // The selection changes before the pick is announced, so a slot on activated already sees
        // the new row in currentIndex().
        QCOMPARE(*log, (QStringList{QStringLiteral("text=C"), QStringLiteral("index=2"),
                                    QStringLiteral("activated=2"), QStringLiteral("textActivated=C")}));
        menu->close();
        // The menu is deleted after close() has returned, so the check has to keep the event loop
        // running until it is gone. From then on dropMenu() is null as well.
        QTRY_VERIFY(!menu);
        QVERIFY(!combo.dropMenu());

        // Re-picking the current row announces the pick only.
        log->clear();
        QTest::mouseClick(&combo, Qt::LeftButton);
        menu = combo.dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->view()->currentRow(), 2);
        actionOfRow(menu, 2)->trigger();
        QCOMPARE(*log, (QStringList{QStringLiteral("activated=2"), QStringLiteral("textActivated=C")}));
        menu->close();
    }

    // Opening the drop-down of a long list, and closing it, takes time in proportion to the
    // list: 20 times the items take at most 100 times as long (a list filled one row at a
    // time, each refitting and measuring every row before it, took some 400 times: 3.3 s at
    // 10 000 items, over 200 s at 120 000). Measured in the thread's own time; the longest
    // stall is the opening itself.
    void longListOpensInLinearTime()
    {
        // With 20 times the items, linear work takes about 20 times as long and quadratic work
        // about 400 times. The limit of 100 lies between the two and leaves room for noise.
        const int sizes[2] = {1000, 20000};
        qint64 spent[2] = {0, 0};
        for (int s = 0; s < 2; ++s) {
            QStringList texts;
            for (int i = 0; i < sizes[s]; ++i)
                texts << QStringLiteral("model-%1").arg(i);
            ComboBox combo;
            combo.addItems(texts);
            // Makes a row halfway down the current one, 500 or 10000, so opening also has to find
            // and highlight a row far from the top.
            combo.setCurrentIndex(sizes[s] / 2);
            combo.setMaxVisibleItems(10);
            combo.show();
            QVERIFY(QTest::qWaitForWindowExposed(&combo));
            // The clock starts once the box is on the screen, so building, filling and showing it
            // are not counted.
            const qint64 start = comboCpuMs();
            QTest::mouseClick(&combo, Qt::LeftButton);
            QPointer<RoundMenu> menu = combo.dropMenu();
            QVERIFY(menu);
            QCOMPARE(menu->view()->count(), sizes[s]);
            QCOMPARE(menu->view()->currentRow(), sizes[s] / 2);
            menu->close();
            // Waiting for the deletion puts the teardown of the rows inside the measurement. Time
            // spent asleep while waiting adds nothing, as only the thread's CPU time is read.
            QTRY_VERIFY(!menu);
            spent[s] = comboCpuMs() - start;
            qInfo("%d items: opened and closed in %lld ms of the thread's time", sizes[s], spent[s]);
        }
        // The short run counts as at least 5 ms, because a reading of 0 or 1 ms is too coarse to
        // scale. With 2 ms measured, the long run may still take 500 ms rather than 200.
        QVERIFY2(spent[1] <= 100 * qMax<qint64>(spent[0], 5),
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(spent[1]).arg(spent[0])));
    }

    // The keys move through the open drop-down from the current row, past disabled rows, and
    // Return picks the row they reached.
    void keysPickInTheDropDown()
    {
        ComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        combo.setItemEnabled(2, false);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QTest::mouseClick(&combo, Qt::LeftButton);
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->view()->currentRow(), 0);
        // Row 2 is disabled, so the two presses of Down go from 0 to 1 and then to 3. A third one
        // stays at 3, with no wrap to the top, and Up returns past the disabled row to 1.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->view()->currentRow(), 3);
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->view()->currentRow(), 3);
        QTest::keyClick(menu, Qt::Key_Up);
        QCOMPARE(menu->view()->currentRow(), 1);
        QTest::keyClick(menu, Qt::Key_Return);
        // Return takes row 1, the one the keys reached, and also closes the menu, so no close() is
        // needed here.
        QCOMPARE(combo.currentIndex(), 1);
        QTRY_VERIFY(!menu);
    }

    void disabledItemsCannotBePickedButCanBeSet()
    {
        ComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
        combo.setItemEnabled(1, false);
        combo.show();
        QTest::mouseClick(&combo, Qt::LeftButton);
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QVERIFY(!actionOfRow(menu, 1)->isEnabled());
        MenuActionListWidget *view = menu->view();
        // visualItemRect() answers in viewport coordinates, so the click must go to the viewport
        // and not to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(1)).center());
        QCOMPARE(combo.currentIndex(), 0);
        menu->close();
        // Disabling a row stops the user from picking it, not the program from selecting it.
        combo.setCurrentIndex(1);
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(combo.text(), QStringLiteral("B"));
    }

    void dropDownIsNeverNarrowerThanTheBox()
    {
        ComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
        // Two one-letter rows need far less than 400 pixels, so the width checked below can only
        // come from the box.
        combo.setFixedWidth(400);
        combo.show();
        QTest::mouseClick(&combo, Qt::LeftButton);
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QVERIFY(menu->view()->width() >= 400);
        menu->close();
    }

    void maxVisibleItemsLimitsTheRows()
    {
        ComboBox combo;
        for (int i = 0; i < 20; ++i)
            combo.addItem(QString::number(i));
        combo.setMaxVisibleItems(5);
        combo.show();
        QTest::mouseClick(&combo, Qt::LeftButton);
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->view()->maxVisibleItems(), 5);
        // Five rows of 33 plus the viewport margins 2 + 6 (and the list's frame): far below twenty rows.
        QVERIFY2(menu->view()->height() <= 5 * 33 + 8 + 4, qPrintable(QString::number(menu->view()->height())));
        // The lower bound is 5 * 33 - 5 = 160. Four rows with the same margins would come to 132 +
        // 12 = 144 and fail, so the two bounds together pin the list to five rows.
        QVERIFY(menu->view()->height() >= 5 * 33 - 5);
        menu->close();
    }

    // The expected animation is stored as an int, and the test casts the menu's value the same
    // way, so the enum need not be a type known to QVariant.
    void opensUpwardNearTheScreenBottom_data()
    {
        QTest::addColumn<bool>("nearBottom");
        QTest::addColumn<int>("animation");
        QTest::newRow("top of the screen") << false << int(MenuAnimationType::DropDown);
        QTest::newRow("bottom of the screen") << true << int(MenuAnimationType::PullUp);
    }

    void opensUpwardNearTheScreenBottom()
    {
        QFETCH(bool, nearBottom);
        QFETCH(int, animation);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        ComboBox combo;
        // Twelve rows of 33 are 396 pixels, far more than the space left below a box at the bottom
        // of the screen.
        for (int i = 0; i < 12; ++i)
            combo.addItem(QString::number(i));
        combo.resize(200, 33);
        // Near the bottom the box starts 60 pixels above the edge and is 33 high, which leaves
        // less than one row beneath it. Near the top there is only a 20 pixel gap above.
        combo.move(screen.left() + 100, nearBottom ? screen.bottom() - 60 : screen.top() + 20);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QTest::mouseClick(&combo, Qt::LeftButton);
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QCOMPARE(int(menu->animationType()), animation);
        // Opening upward, the menu must start no lower than the top edge of the box. Opening
        // downward, it must start exactly at the lower edge.
        if (nearBottom)
            QVERIFY(menu->lastExecPos().y() <= combo.mapToGlobal(QPoint(0, 0)).y());
        else
            QCOMPARE(menu->lastExecPos().y(), combo.mapToGlobal(QPoint(0, combo.height())).y());
        menu->close();
    }

    void aPressThatClosesTheListDoesNotReopenIt()
    {
        ComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
        combo.resize(200, 33);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QTest::mouseClick(&combo, Qt::LeftButton);
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);

        // A programmatic click while it is open closes it (no press on the box was involved).
        combo.click();
        QTRY_VERIFY(!menu);
        QVERIFY(!combo.dropMenu());
        combo.click();
        menu = combo.dropMenu();
        QVERIFY(menu);

        // The list closes on a press on the box itself: the click of that press must not reopen it.
        const QPoint centre = combo.rect().center();
        QCursor::setPos(combo.mapToGlobal(centre));
        // The press is sent to the window and not to the widget, so it passes through Qt's own
        // handling of open pop-ups, as a real press would.
        QTest::mousePress(combo.windowHandle(), Qt::LeftButton, {}, centre);
        // If the list is still open after the press, the situation under test cannot be produced
        // on this platform. cleanup() then closes the list.
        if (menu && menu->isVisible())
            QSKIP("the platform does not close pop-ups on an outside press");
        QTest::mouseRelease(combo.windowHandle(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(!menu);
        combo.click();
        QVERIFY(!combo.dropMenu());
        // A click after the double-click interval opens it again.
        combo.click();
        QVERIFY(combo.dropMenu());
        combo.dropMenu()->close();
    }

    // The box has no items, so the press and release open no list and only the arrow moves: 2
    // pixels on the press, then back to 0 with an elastic curve. The positions are polled because
    // the animation runs in the event loop.
    void arrowBouncesOnPressAndSettles()
    {
        ComboBox combo;
        combo.show();
        QTest::mousePress(&combo, Qt::LeftButton);
        QVERIFY(combo.isPressed());
        QCOMPARE(combo.arrowAni()->endValue().toReal(), 2.0);
        QCOMPARE(combo.arrowAni()->duration(), 150);
        QTRY_COMPARE(combo.arrowAni()->y(), 2.0);
        QTest::mouseRelease(&combo, Qt::LeftButton);
        QVERIFY(!combo.isPressed());
        QCOMPARE(combo.arrowAni()->easingCurve().type(), QEasingCurve::OutElastic);
        QTRY_COMPARE(combo.arrowAni()->y(), 0.0);
    }

    // ------------------------------------------------------------ editable combo box

    void editableFollowsTheTypedText()
    {
        EditableComboBox combo;
        combo.addItems({QStringLiteral("can0"), QStringLiteral("can1"), QStringLiteral("Vcan")});
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.text(), QStringLiteral("can0"));
        combo.show();
        combo.setFocus();
        // The box starts with the text of row 0. Selecting it makes the first typed letter replace
        // "can0" instead of extending it.
        combo.selectAll();
        QStringList *log = recordSignals(&combo);

        QTest::keyClicks(&combo, QStringLiteral("vca"));
        QCOMPARE(combo.currentIndex(), -1);
        log->clear();
        // Sets a text one letter short of "Vcan", so that the next key completes it. The log is
        // cleared again afterwards, leaving only the signals of that key.
        combo.setText(QStringLiteral("Vca"));
        log->clear();
        QTest::keyClicks(&combo, QStringLiteral("n"));
        QCOMPARE(*log, (QStringList{QStringLiteral("text=Vcan"), QStringLiteral("index=2")}));
        log->clear();
        QTest::keyClicks(&combo, QStringLiteral("x"));
        // One letter too many ends the match: the index drops to -1, but the typed text stays and
        // is announced.
        QCOMPARE(*log, (QStringList{QStringLiteral("text=Vcanx"), QStringLiteral("index=-1")}));

        // Letter case matters.
        combo.setText(QStringLiteral("CAN1"));
        QCOMPARE(combo.currentIndex(), -1);
    }

    void editableReturnAddsANewText()
    {
        EditableComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
        combo.show();
        combo.setFocus();
        combo.setText(QString());
        QStringList *log = recordSignals(&combo);
        // Return on an empty edit adds no item and sends no signal.
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(combo.count(), 2);
        QVERIFY(log->isEmpty());

        QTest::keyClicks(&combo, QStringLiteral("C"));
        QCOMPARE(combo.currentIndex(), -1);
        // "C" matches no item, so Return appends it as row 2 and selects it, taking the index from
        // -1 to 2.
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(2), QStringLiteral("C"));
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(log->last(), QStringLiteral("index=2"));
    }

    void editableSetters_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // The edit ends up empty, but only the index is announced. The plain box and the clear
        // button below also send the empty text.
        QTest::newRow("deselect") << QStringLiteral("set:-1") << QStringList{QStringLiteral("index=-1")} << -1
                                  << QString();
        QTest::newRow("select") << QStringLiteral("set:1")
                                << QStringList{QStringLiteral("text=B"), QStringLiteral("index=1")} << 1
                                << QStringLiteral("B");
        QTest::newRow("set to count") << QStringLiteral("set:2") << QStringList() << 0 << QStringLiteral("A");
        QTest::newRow("set text of item") << QStringLiteral("settext:B")
                                          << QStringList{QStringLiteral("text=B"), QStringLiteral("index=1")} << 1
                                          << QStringLiteral("B");
        // A text that matches no item is kept as free text with index -1, where the plain box
        // would ignore it.
        QTest::newRow("set free text") << QStringLiteral("settext:free")
                                       << QStringList{QStringLiteral("text=free"), QStringLiteral("index=-1")} << -1
                                       << QStringLiteral("free");
        QTest::newRow("clear button") << QStringLiteral("clearbutton")
                                      << QStringList{QStringLiteral("text="), QStringLiteral("index=-1")} << -1
                                      << QString();
        QTest::newRow("clear") << QStringLiteral("clear")
                               << QStringList{QStringLiteral("text="), QStringLiteral("index=-1")} << -1 << QString();
    }

    void editableSetters()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, expected);
        QFETCH(int, index);
        QFETCH(QString, text);
        EditableComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
        QStringList *log = recordSignals(&combo);
        // The colon belongs to the prefix, which keeps "settext:" from being taken for "set:". The
        // prefixes have 4 and 8 characters, hence the two mid() calls.
        if (step.startsWith(QLatin1String("set:")))
            combo.setCurrentIndex(step.mid(4).toInt());
        else if (step.startsWith(QLatin1String("settext:")))
            combo.setCurrentText(step.mid(8));
        else if (step == QLatin1String("clearbutton"))
            combo.clearButton()->click();
        else
            combo.clear();
        QCOMPARE(*log, expected);
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.text(), text);
        // For an editable box the flag means that the edit is empty, even though no placeholder
        // was set here.
        QCOMPARE(combo.isPlaceholderText(), text.isEmpty());
    }

    void editableAddKeepsATypedText()
    {
        EditableComboBox combo;
        // Typed text takes away the automatic selection of the first item: A is added, but the
        // index stays -1 and "typed" stays in the edit.
        combo.setText(QStringLiteral("typed"));
        combo.addItem(QStringLiteral("A"));
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.text(), QStringLiteral("typed"));

        combo.setPlaceholderText(QStringLiteral("hint"));
        QVERIFY(!combo.isPlaceholderText());
        // Calls the base class's getter explicitly, to check that the hint reached the line edit
        // even while the typed text covers it.
        QCOMPARE(combo.LineEdit::placeholderText(), QStringLiteral("hint"));
    }

    void editableCompletionSelectsAMatchingItem()
    {
        EditableComboBox combo;
        combo.addItems({QStringLiteral("alpha"), QStringLiteral("beta")});
        // "beta" is row 0 of the completions but row 1 of the combo, so an index of 1 shows that a
        // completion is matched by its text and not by its row. "bet" matches no item and becomes
        // free text.
        QStringListModel model({QStringLiteral("beta"), QStringLiteral("bet")});
        QCompleter completer(&model);
        combo.setCompleter(&completer);
        auto *menu = new CompleterMenu(&combo);
        combo.setCompleterMenu(menu);
        QCOMPARE(combo.completerMenu(), menu);
        menu->setCompletion(&model, 0);
        // QCompleter::activated exists for a text and for a model index, so the overload has to be
        // named.
        QSignalSpy picked(&completer, qOverload<const QString &>(&QCompleter::activated));
        menu->menuActions().at(0)->trigger();
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(picked.count(), 1);
        menu->menuActions().at(1)->trigger();
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.text(), QStringLiteral("bet"));
    }

    void editableDropDownPicksAnItem()
    {
        EditableComboBox combo;
        combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
        combo.resize(300, 33);
        combo.show();
        QStringList *log = recordSignals(&combo);
        combo.dropButton()->click();
        QPointer<RoundMenu> menu = combo.dropMenu();
        QVERIFY(menu);
        QVERIFY(menu->view()->width() >= 300);
        menu->menuActions().at(1)->trigger();
        // A pick sends the same four signals in the same order as in the plain box.
        QCOMPARE(*log, (QStringList{QStringLiteral("text=B"), QStringLiteral("index=1"),
                                    QStringLiteral("activated=1"), QStringLiteral("textActivated=B")}));
        menu->close();
        QTRY_VERIFY(!menu);
    }
};

// Supplies main() with the QApplication the widgets need. The .moc file has to be included after
// it, because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestComboBox)
#include "tst_combobox.moc"
