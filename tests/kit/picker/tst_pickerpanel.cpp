#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

namespace {

QStringList twoDigitNumbers(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return texts;
}

// A time panel: hours, minutes, seconds.
PickerPanel *timePanel()
{
    auto *panel = new PickerPanel;
    panel->addColumn(twoDigitNumbers(24), 80);
    panel->addColumn(twoDigitNumbers(60), 80);
    panel->addColumn(twoDigitNumbers(60), 80);
    return panel;
}

} // namespace

class TestPickerPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void setValueNeedsOneEntryPerColumn_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("expected");
        const QStringList start{QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00")};
        QTest::newRow("three") << QStringList{QStringLiteral("08"), QStringLiteral("30"), QStringLiteral("15")}
                               << QStringList{QStringLiteral("08"), QStringLiteral("30"), QStringLiteral("15")};
        QTest::newRow("two") << QStringList{QStringLiteral("08"), QStringLiteral("30")} << start;
        QTest::newRow("four") << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("4")}
                              << start;
        QTest::newRow("none") << QStringList() << start;
    }

    void setValueNeedsOneEntryPerColumn()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, expected);
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->setValue(values);
        QCOMPARE(panel->value(), expected);
        QVERIFY(!panel->column(3));
        QVERIFY(!panel->column(-1));
        QVERIFY(panel->columnValue(7).isEmpty());
    }

    void confirmCarriesOneStringPerColumn()
    {
        QPointer<PickerPanel> panel = new PickerPanel;
        panel->addColumn(twoDigitNumbers(24), 80);
        panel->addColumn({}, 80);
        panel->setColumnValue(0, QStringLiteral("13"));
        panel->exec(QPoint(100, 100), false);
        QSignalSpy spy(panel.data(), &PickerPanel::confirmed);
        panel->confirmButton()->click();
        panel->confirmButton()->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), (QStringList{QStringLiteral("13"), QString()}));
        QVERIFY(panel->isClosing());
        QTRY_VERIFY(!panel);
    }

    void resetAndCancelClose()
    {
        QPointer<PickerPanel> panel = timePanel();
        QVERIFY(!panel->isResetEnabled());
        panel->setResetEnabled(true);
        QVERIFY(panel->isResetEnabled());
        panel->exec(QPoint(100, 100), true);
        QSignalSpy spy(panel.data(), &PickerPanel::resetted);
        panel->resetButton()->click();
        QCOMPARE(spy.count(), 1);
        QTRY_VERIFY(!panel);

        QPointer<PickerPanel> other = timePanel();
        other->exec(QPoint(100, 100), false);
        QSignalSpy confirmed(other.data(), &PickerPanel::confirmed);
        other->cancelButton()->click();
        QTRY_VERIFY(!other);
        QCOMPARE(confirmed.count(), 0);
    }

    void droppedValueSelectsTheLastItem()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->setColumnValue(0, QStringLiteral("20"));
        panel->setColumnItems(0, twoDigitNumbers(12));
        QCOMPARE(panel->columnValue(0), QStringLiteral("11"));
        panel->setColumnValue(0, QStringLiteral("05"));
        panel->setColumnItems(0, twoDigitNumbers(10));
        QCOMPARE(panel->columnValue(0), QStringLiteral("05"));
        panel->setColumnItems(5, twoDigitNumbers(3));
    }

    void columnStepsAreAnnounced()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        QSignalSpy spy(panel.get(), &PickerPanel::columnValueChanged);
        panel->column(1)->scrollDown();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("01"));
        panel->setScrollButtonRepeatEnabled(false);
        QVERIFY(!panel->column(2)->isScrollButtonRepeatEnabled());
    }

    void placementIsPulledBackNearTheCorner()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QPointer<PickerPanel> panel = timePanel();
        panel->exec(screen.bottomRight(), false);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->x(), std::max(screen.left(), screen.right() - panel->width() - 5));
        QCOMPARE(panel->y(), std::max(screen.top(), screen.bottom() - panel->height() + 5));
        // Without animation the whole panel shows at once.
        QVERIFY(panel->mask().isEmpty());
        delete panel;

        QPointer<PickerPanel> inside = timePanel();
        inside->exec(screen.topLeft() + QPoint(50, 40), false);
        QCOMPARE(inside->pos(), screen.topLeft() + QPoint(50 - 12, 40 - 4));
        delete inside;
    }

    void openingRevealsFromTheMiddle()
    {
        QPointer<PickerPanel> panel = timePanel();
        panel->exec(QPoint(100, 100), true);
        QTRY_VERIFY(!panel->mask().isEmpty());
        QTRY_COMPARE(panel->mask().boundingRect().top(), 0);
        delete panel;
    }

    void bandSitsOnTheMiddleRow()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->setSelectedBackgroundColor(QColor(10, 200, 30), QColor(200, 10, 30));
        panel->exec(QPoint(100, 100), false);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        ItemMaskWidget *band = panel->itemMask();
        QCOMPARE(band->pos(), QPoint(12 + 2, 8 + 148));
        QCOMPARE(band->size(), QSize(panel->view()->width() - 3, 37));
        QCOMPARE(band->listWidgets().size(), 3);
        QCOMPARE(band->bandColor(), QColor(10, 200, 30));
        const QImage image = band->grab().toImage();
        QCOMPARE(image.pixelColor(band->width() / 2 + 20, 2), QColor(10, 200, 30));
        // The middle row of a column lies under the band (the view's 1-px frame aside).
        CycleListWidget *hours = panel->column(0);
        const QRect row = hours->visualItemRect(hours->item(hours->currentIndex()));
        const QPoint rowTop = hours->viewport()->mapTo(panel.get(), row.topLeft());
        QVERIFY2(std::abs(rowTop.y() - band->y()) <= 1, qPrintable(QString::number(rowTop.y())));
        panel->close();
    }
};

QTEST_MAIN(TestPickerPanel)
#include "tst_pickerpanel.moc"
