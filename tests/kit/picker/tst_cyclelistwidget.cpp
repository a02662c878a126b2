/*
 * Checks a list of values that takes its middle row as the current one. The tests build a list,
 * move it by a method call, a key, a wheel event or an emitted click, then compare the current
 * index, the scroll position and the signals sent. The 24 hours outnumber the visible rows, so
 * that list holds them twice and loops; a short list gets filler rows at both ends and stops
 * there. The index changes at once while the scroll bar glides after it, so checks of the final
 * position wait for the animation.
 */
#include "kit/common/thememanager.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/scroll/scrollbar.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace SableQt;

namespace {

// Gives the texts "00" to "23". The width of 2 with a zero as fill turns 7 into "07", and the
// tests look rows up by these exact texts.
QStringList hours()
{
    QStringList texts;
    for (int h = 0; h < 24; ++h)
        texts << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    return texts;
}

// The text in the middle row for a scroll position.
QString middleText(CycleListWidget &list, int scrollValue)
{
    // The whole rows scrolled past plus half of the visible ones give the middle row. With rows 40
    // high and 9 of them visible, a scroll value of 800 gives 20 + 4 = row 24.
    const int row = scrollValue / list.itemSize().height() + list.visibleNumber() / 2;
    // item() returns null for a row outside the list; that reads as an empty text here, so a wrong
    // position fails a comparison instead of crashing.
    return list.item(row) ? list.item(row)->text() : QString();
}

// Sends one wheel event to the middle of the widget. sendEvent delivers it before returning, so
// the caller can read the answer and the list's new index at once.
void sendWheel(QWidget *widget, QPoint angle, bool *accepted)
{
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Events are created accepted; clearing the flag keeps that default from passing for an
    // answer.
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    *accepted = event.isAccepted();
}

} // namespace

class TestCycleListWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // The manager is one instance for the whole program. buttonFaceFollowsTheTheme switches it
        // and ends by setting Light again.
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void hoursLoopWithoutAVisibleJump()
    {
        CycleListWidget list(hours(), QSize(80, 40));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.isCycle());
        // The 24 hours held twice make 48 rows. The start is the first row of the second copy, so
        // there are rows to show above "00".
        QCOMPARE(list.count(), 48);
        QCOMPARE(list.currentIndex(), 24);
        // Nine rows of 40 make the height of 360; the width is the item's 80 plus 8.
        QCOMPARE(list.size(), QSize(88, 360));
        QCOMPARE(middleText(list, list.verticalScrollBar()->value()), QStringLiteral("00"));

        list.setSelectedItem(QStringLiteral("23"));
        QCOMPARE(list.item(list.currentIndex())->text(), QStringLiteral("23"));
        QCOMPARE(middleText(list, list.verticalScrollBar()->value()), QStringLiteral("23"));

        QSignalSpy cycleSpy(&list, &CycleListWidget::cycleCurrentItemChanged);
        // qOverload picks the signal with one argument, as QListWidget has a currentItemChanged
        // with two.
        QSignalSpy itemSpy(&list, qOverload<QListWidgetItem *>(&CycleListWidget::currentItemChanged));
        list.scrollDown();
        QCOMPARE(cycleSpy.count(), 1);
        QCOMPARE(itemSpy.count(), 1);
        QCOMPARE(itemSpy.at(0).at(0).value<QListWidgetItem *>()->text(), QStringLiteral("00"));
        // The jump lands on the same picture one row short; only the last step is animated.
        const int start = list.verticalScrollBar()->value();
        QCOMPARE(middleText(list, start), QStringLiteral("23"));
        // target() is where the running glide will end, one row of 40 pixels further on.
        // QTRY_COMPARE then keeps the event loop going until the bar arrives.
        QCOMPARE(list.smoothScrollBar()->target(), start + 40);
        QTRY_COMPARE(list.verticalScrollBar()->value(), start + 40);
        QCOMPARE(middleText(list, list.verticalScrollBar()->value()), QStringLiteral("00"));

        // And back up across the seam.
        list.scrollUp();
        QCOMPARE(list.item(list.currentIndex())->text(), QStringLiteral("23"));
        QTRY_COMPARE(middleText(list, list.verticalScrollBar()->value()), QStringLiteral("23"));
    }

    // Both lambdas run directly inside the emitting call, so the list records the true order of
    // emission.
    void signalsComeInOrder()
    {
        CycleListWidget list(hours(), QSize(80, 40));
        QStringList order;
        connect(&list, &CycleListWidget::cycleCurrentItemChanged, &list, [&order] { order << QStringLiteral("cycle"); });
        connect(&list, qOverload<QListWidgetItem *>(&CycleListWidget::currentItemChanged), &list,
                [&order] { order << QStringLiteral("item"); });
        list.scrollDown();
        QCOMPARE(order, (QStringList{QStringLiteral("cycle"), QStringLiteral("item")}));
    }

    // Five values are fewer than the nine visible rows, so nothing loops. Four filler rows on each
    // side let the first and last value reach the middle: 4 + 5 + 4 = 13 rows, with the values in
    // rows 4 to 8.
    void fewValuesStopAtTheEnds()
    {
        const QStringList values{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                 QStringLiteral("e")};
        CycleListWidget list(values, QSize(60, 30));
        QVERIFY(!list.isCycle());
        QCOMPARE(list.count(), 13);
        QCOMPARE(list.currentIndex(), 4);
        // Rows 0 to 3 and 9 to 12 are the filler; without flags they are neither enabled nor
        // selectable.
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(list.item(r)->flags(), Qt::NoItemFlags);
            QCOMPARE(list.item(9 + r)->flags(), Qt::NoItemFlags);
        }
        QSignalSpy spy(&list, &CycleListWidget::cycleCurrentItemChanged);
        // The list already stands on the first value, so the index stays, yet the signal is still
        // sent, with "a".
        list.scrollUp();
        QCOMPARE(list.currentIndex(), 4);
        QCOMPARE(spy.last().at(0).value<QListWidgetItem *>()->text(), QStringLiteral("a"));
        // Four steps lead from row 4 to row 8; the other three must stop there.
        for (int i = 0; i < 7; ++i)
            list.scrollDown();
        QCOMPARE(list.currentIndex(), 8);
        QCOMPARE(list.item(8)->text(), QStringLiteral("e"));
    }

    // The current row is the band's business: building or choosing a value leaves no row selected,
    // so no stale tint stays on the first value.
    void buildingSelectsNoRow()
    {
        // Four filler rows come first, so "AM" is row 4 and "PM" is row 5.
        CycleListWidget list({QStringLiteral("AM"), QStringLiteral("PM")}, QSize(60, 30));
        QVERIFY(!list.isCycle());
        QVERIFY(list.selectedItems().isEmpty());
        QCOMPARE(list.currentRow(), 4);
        list.setSelectedItem(QStringLiteral("PM"));
        QCOMPARE(list.currentRow(), 5);
        QVERIFY(list.selectedItems().isEmpty());
    }

    // Without values the 4 + 4 filler rows remain, and index 4 is the first of the lower four. A
    // step stays there but still sends the signal, with an item that is not null.
    void emptyValuesStillStep()
    {
        CycleListWidget list({}, QSize(60, 30));
        QVERIFY(!list.isCycle());
        QCOMPARE(list.count(), 8);
        QCOMPARE(list.currentIndex(), 4);
        QSignalSpy spy(&list, &CycleListWidget::cycleCurrentItemChanged);
        list.scrollDown();
        QCOMPARE(list.currentIndex(), 4);
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.at(0).at(0).value<QListWidgetItem *>()->text().isEmpty());
    }

    // Numbers below the range are raised to its lower end, 0 rows to 1 and a duration of -5 to 0,
    // while an invalid item size is ignored and the old one kept.
    void settersClamp()
    {
        CycleListWidget list({QStringLiteral("a"), QStringLiteral("b")}, QSize(60, 30));
        list.setVisibleNumber(0);
        QCOMPARE(list.visibleNumber(), 1);
        // Two values outnumber the single visible row, so the list now loops, which it does not
        // with two values and nine rows.
        QVERIFY(list.isCycle());
        QCOMPARE(list.height(), 30);
        list.setScrollDuration(-5);
        QCOMPARE(list.scrollDuration(), 0);
        list.setItemSize(QSize());
        QCOMPARE(list.itemSize(), QSize(60, 30));
        list.setItemSize(QSize(50, 20));
        QCOMPARE(list.width(), 58);
    }

    // The hours end at "23", so "24" matches no row.
    void unknownSelectionChangesNothing()
    {
        CycleListWidget list(hours(), QSize(80, 40));
        const int before = list.currentIndex();
        const int scroll = list.verticalScrollBar()->value();
        list.setSelectedItem(QStringLiteral("24"));
        list.setSelectedItem(QString());
        QCOMPARE(list.currentIndex(), before);
        QCOMPARE(list.verticalScrollBar()->value(), scroll);
    }

    // A single step glides for 250 ms and eases out. With the button held, a step right after
    // another one takes 100 ms at an even speed.
    void heldButtonStepsGlideLinearly()
    {
        CycleListWidget list(hours(), QSize(80, 40));
        QCOMPARE(list.downButton()->autoRepeatDelay(), 500);
        QCOMPARE(list.downButton()->autoRepeatInterval(), 50);
        QVERIFY(list.downButton()->autoRepeat());
        list.setScrollButtonRepeatEnabled(false);
        QVERIFY(!list.downButton()->autoRepeat());
        list.setScrollButtonRepeatEnabled(true);

        QTest::qWait(210);
        list.scrollDown();
        QCOMPARE(list.smoothScrollBar()->duration(), 250);
        QCOMPARE(list.smoothScrollBar()->easing(), QEasingCurve::OutQuad);

        // With auto-repeat on, setDown(true) also starts the button's repeat timer. The wait of
        // 210 ms below ends before the delay of 500 ms, so the steps counted here are just the
        // explicit ones.
        list.downButton()->setDown(true);
        list.scrollDown();
        QCOMPARE(list.smoothScrollBar()->duration(), 100);
        QCOMPARE(list.smoothScrollBar()->easing(), QEasingCurve::Linear);
        // The button is still held, but the pause since the last step brings the full glide back.
        QTest::qWait(210);
        list.scrollDown();
        QCOMPARE(list.smoothScrollBar()->duration(), 250);
        list.downButton()->setDown(false);
    }

    void keysAndWheelStep()
    {
        CycleListWidget list(hours(), QSize(80, 40));
        list.show();
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.item(list.currentIndex())->text(), QStringLiteral("01"));
        QTest::keyClick(&list, Qt::Key_Up);
        // The first Up returns to "00", the second crosses the seam to "23".
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(list.item(list.currentIndex())->text(), QStringLiteral("23"));

        bool accepted = false;
        // One event makes one step whatever its size: -480 is four notches of 120, yet the list
        // moves only from "23" to "00".
        sendWheel(list.viewport(), QPoint(0, -480), &accepted);
        QVERIFY(accepted);
        QCOMPARE(list.item(list.currentIndex())->text(), QStringLiteral("00"));
        sendWheel(list.viewport(), QPoint(0, 120), &accepted);
        QCOMPARE(list.item(list.currentIndex())->text(), QStringLiteral("23"));
        // A sideways turn has no vertical part, so the list leaves the event unaccepted and stays
        // put.
        sendWheel(list.viewport(), QPoint(120, 0), &accepted);
        QVERIFY(!accepted);
        QCOMPARE(list.item(list.currentIndex())->text(), QStringLiteral("23"));
    }

    void buttonsShowOnHover()
    {
        CycleListWidget list(hours(), QSize(80, 40));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The pointer may rest on the new window; start from outside.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&list, &leave);
        QVERIFY(list.upButton()->isHidden());
        QVERIFY(list.downButton()->isHidden());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), list.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&list, &enter);
        QVERIFY(list.upButton()->isVisible());
        // The buttons span the list's width of 88 and are 34 high; the lower one starts at 360 -
        // 34 = 326.
        QCOMPARE(list.upButton()->geometry(), QRect(0, 0, 88, 34));
        QCOMPARE(list.downButton()->geometry(), QRect(0, 360 - 34, 88, 34));
        QApplication::sendEvent(&list, &leave);
        QVERIFY(list.upButton()->isHidden());
    }

    // The buttons cover the top and bottom rows, so they carry an opaque face of their own.
    void buttonFaceFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("face");
        QTest::newRow("light") << false << QColor(249, 249, 249);
        QTest::newRow("dark") << true << QColor(44, 44, 44);
    }

    void buttonFaceFollowsTheTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, face);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        CycleListWidget list(hours(), QSize(80, 40));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), list.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&list, &enter);
        const QImage image = list.upButton()->grab().toImage();
        // Beside the arrow, clear of the rounded corners.
        QCOMPARE(image.pixelColor(10, image.height() / 2).rgb(), face.rgb());
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void clickOnARowCentresIt()
    {
        const QStringList values{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        CycleListWidget list(values, QSize(60, 30));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy spy(&list, &CycleListWidget::cycleCurrentItemChanged);
        // Emitting the signal stands in for a mouse click, without having to find the row on
        // screen. The values fill rows 4 to 6, so row 6 is "c".
        Q_EMIT list.itemClicked(list.item(6));
        QCOMPARE(list.currentIndex(), 6);
        QCOMPARE(spy.count(), 1);
        // Row 1 is filler: a click there neither moves the list nor sends a signal.
        Q_EMIT list.itemClicked(list.item(1));
        QCOMPARE(list.currentIndex(), 6);
        QCOMPARE(spy.count(), 1);
    }
};

// Supplies main() with a QApplication and runs the test slots in the order they are declared. The
// .moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCycleListWidget)
#include "tst_cyclelistwidget.moc"
