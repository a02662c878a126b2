#include "kit/common/sabletranslator.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/picker/pickercolumnbutton.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/components/picker/timepicker.h"
#include "kit/kittest.h"
#include "kit/picker/pickertestkit.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

using pickertest::texts;

QStringList twoDigits(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return list;
}

// A picker inside a shown window, as a form would hold it; its panels open on that window.
struct Host
{
    explicit Host(TimePicker *picker)
        : picker(picker)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(picker);
        window.resize(420, 200);
        window.move(300, 300);
        window.show();
    }

    ~Host() { drop(); }

    // The panel opened last.
    PickerPanel *panel() const
    {
        const QList<PickerPanel *> panels = window.findChildren<PickerPanel *>();
        return panels.isEmpty() ? nullptr : panels.last();
    }

    PickerPanel *open()
    {
        picker->showPickerPanel();
        return panel();
    }

    static void drop() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget window;
    TimePicker *picker;
};

} // namespace

class TestTimePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void cleanup() { Host::drop(); }

    void twentyFourHourColumns()
    {
        Host host(new TimePicker);
        TimePicker *picker = host.picker;
        QCOMPARE(picker->columnRoles(), (QList<int>{0, 1}));
        QCOMPARE(texts(picker->columnButtons()), (QStringList{QStringLiteral("hour"), QStringLiteral("minute")}));
        for (PickerColumnButton *button : picker->columnButtons())
            QVERIFY2(button->width() >= 120, qPrintable(QString::number(button->width())));
        QCOMPARE(picker->columnButtons().at(0)->property("hasBorder").toBool(), true);
        QCOMPARE(picker->columnButtons().at(1)->property("hasBorder").toBool(), false);
        QStringList hours;
        for (int h = 0; h < 24; ++h)
            hours << QString::number(h);
        QCOMPARE(picker->columnButtons().at(0)->items(), hours);
        QCOMPARE(picker->columnButtons().at(1)->items(), twoDigits(60));
        QVERIFY(picker->cursor().shape() == Qt::PointingHandCursor);

        // Seconds lower the minimum width and add a third column of two-digit texts.
        QSignalSpy changed(picker, &TimePicker::timeChanged);
        picker->setTime(QTime(9, 5, 7));
        picker->setSecondVisible(true);
        QCOMPARE(picker->columnRoles(), (QList<int>{0, 1, 2}));
        QCOMPARE(picker->columnButtons().at(2)->items(), twoDigits(60));
        QCOMPARE(texts(picker->columnButtons()),
                 (QStringList{QStringLiteral("9"), QStringLiteral("05"), QStringLiteral("07")}));
        for (PickerColumnButton *button : picker->columnButtons()) {
            QVERIFY(button->width() >= 80);
            QVERIFY(button->width() < 120);
        }
        QCOMPARE(picker->columnButtons().at(1)->property("hasBorder").toBool(), true);
        QCOMPARE(picker->columnButtons().at(2)->property("hasBorder").toBool(), false);
        // Only the old buttons' deletion is pending; the row holds the new ones alone.
        Host::drop();
        QCOMPARE(picker->findChildren<PickerColumnButton *>().size(), 3);
        QCOMPARE(changed.count(), 1);
    }

    void twelveHourColumns()
    {
        Host host(new AMTimePicker(nullptr, true));
        TimePicker *picker = host.picker;
        QVERIFY(picker->isAmPmFormat());
        QCOMPARE(picker->columnRoles(), (QList<int>{0, 1, 2, 3}));
        QStringList hours;
        for (int h = 1; h <= 12; ++h)
            hours << QString::number(h);
        QCOMPARE(picker->columnButtons().at(0)->items(), hours);
        QCOMPARE(picker->columnButtons().at(3)->items(), (QStringList{QStringLiteral("AM"), QStringLiteral("PM")}));
        QCOMPARE(picker->columnButtons().at(3)->text(), QStringLiteral("AM"));
        QVERIFY(picker->columnButtons().at(3)->width() >= 80);
        QVERIFY(qobject_cast<AMHourFormatter *>(picker->formatter(TimePicker::HourColumn)));

        // Leaving 12-hour mode drops the AM/PM column and shows the hour in 24 hours.
        picker->setTime(QTime(13, 5));
        QCOMPARE(texts(picker->columnButtons()),
                 (QStringList{QStringLiteral("1"), QStringLiteral("05"), QStringLiteral("00"), QStringLiteral("PM")}));
        picker->setAmPmFormat(false);
        QVERIFY(!qobject_cast<AMHourFormatter *>(picker->formatter(TimePicker::HourColumn)));
        QCOMPARE(picker->columnRoles(), (QList<int>{0, 1, 2}));
        QCOMPARE(texts(picker->columnButtons()),
                 (QStringList{QStringLiteral("13"), QStringLiteral("05"), QStringLiteral("00")}));
        picker->setAmPmFormat(true);
        QCOMPARE(picker->columnButtons().at(0)->text(), QStringLiteral("1"));
    }

    void panelShowsTheTwelveHourTable_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("hourText");
        QTest::addColumn<QString>("half");
        QTest::newRow("0 is 12 AM") << 0 << "12" << "AM";
        QTest::newRow("1 is 1 AM") << 1 << "1" << "AM";
        QTest::newRow("12 is 12 PM") << 12 << "12" << "PM";
        QTest::newRow("13 is 1 PM") << 13 << "1" << "PM";
        QTest::newRow("23 is 11 PM") << 23 << "11" << "PM";
    }

    void panelShowsTheTwelveHourTable()
    {
        QFETCH(int, hour);
        QFETCH(QString, hourText);
        QFETCH(QString, half);
        Host host(new AMTimePicker);
        host.picker->setTime(QTime(hour, 42));
        QCOMPARE(host.picker->columnButtons().at(0)->text(), hourText);
        QCOMPARE(host.picker->columnButtons().at(2)->text(), half);
        PickerPanel *panel = host.open();
        QVERIFY(panel);
        QCOMPARE(panel->value(), (QStringList{hourText, QStringLiteral("42"), half}));

        // Confirming the panel as it opened gives the same time back: nothing changes.
        QSignalSpy changed(host.picker, &TimePicker::timeChanged);
        panel->confirmButton()->click();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->time(), QTime(hour, 42));
    }

    void confirmingTwelveHourTexts_data()
    {
        QTest::addColumn<QString>("hourText");
        QTest::addColumn<QString>("half");
        QTest::addColumn<int>("hour");
        QTest::newRow("12 AM is 0") << "12" << "AM" << 0;
        QTest::newRow("12 PM is 12") << "12" << "PM" << 12;
        QTest::newRow("1 PM is 13") << "1" << "PM" << 13;
        QTest::newRow("11 PM is 23") << "11" << "PM" << 23;
        QTest::newRow("1 AM is 1") << "1" << "AM" << 1;
        QTest::newRow("11 AM is 11") << "11" << "AM" << 11;
    }

    void confirmingTwelveHourTexts()
    {
        QFETCH(QString, hourText);
        QFETCH(QString, half);
        QFETCH(int, hour);
        Host host(new AMTimePicker);
        // Start from a time none of the rows gives.
        host.picker->setTime(QTime(6, 30));
        QSignalSpy changed(host.picker, &TimePicker::timeChanged);
        PickerPanel *panel = host.open();
        panel->setColumnValue(0, hourText);
        panel->setColumnValue(1, QStringLiteral("07"));
        panel->setColumnValue(2, half);
        panel->confirmButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QTime>(), QTime(hour, 7));
        QCOMPARE(host.picker->time(), QTime(hour, 7));
        QCOMPARE(host.picker->columnButtons().at(0)->text(), hourText);
        QCOMPARE(host.picker->columnButtons().at(2)->text(), half);
    }

    // Under the kit's Chinese translation the halves read 上午 and 下午 and still convert.
    void translatedHalves()
    {
        SableTranslator translator;
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China)));
        QCoreApplication::installTranslator(&translator);
        {
            Host host(new AMTimePicker);
            host.picker->setTime(QTime(13, 0));
            QCOMPARE(texts(host.picker->columnButtons()),
                     (QStringList{QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("下午")}));
            PickerPanel *panel = host.open();
            QCOMPARE(panel->column(2)->items(), (QStringList{QStringLiteral("上午"), QStringLiteral("下午")}));
            panel->setColumnValue(0, QStringLiteral("12"));
            panel->setColumnValue(2, QStringLiteral("上午"));
            panel->confirmButton()->click();
            QCOMPARE(host.picker->time(), QTime(0, 0));
            host.picker->setTime(QTime());
            TimePicker names(nullptr, true);
            QCOMPARE(texts(names.columnButtons()),
                     (QStringList{QStringLiteral("时"), QStringLiteral("分"), QStringLiteral("秒")}));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    void timeSetAndReadBack()
    {
        TimePicker picker(nullptr, true);
        QVERIFY(picker.time().isNull());
        QCOMPARE(texts(picker.columnButtons()),
                 (QStringList{QStringLiteral("hour"), QStringLiteral("minute"), QStringLiteral("second")}));
        QSignalSpy changed(&picker, &TimePicker::timeChanged);
        QVERIFY(picker.setProperty("time", QTime(23, 59, 58)));
        QCOMPARE(picker.time(), QTime(23, 59, 58));
        QCOMPARE(texts(picker.columnButtons()),
                 (QStringList{QStringLiteral("23"), QStringLiteral("59"), QStringLiteral("58")}));
        QCOMPARE(changed.count(), 1);

        // The same time again, a null time and an invalid one change nothing.
        picker.setTime(QTime(23, 59, 58));
        picker.setTime(QTime());
        picker.onPanelConfirmed(QTime(25, 0));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(picker.time(), QTime(23, 59, 58));
        picker.onPanelConfirmed(QTime(0, 0));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(texts(picker.columnButtons()),
                 (QStringList{QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("00")}));
    }

    void signalsOnConfirmOnly()
    {
        Host host(new TimePicker(nullptr, true));
        host.picker->setTime(QTime(8, 30, 15));
        QSignalSpy changed(host.picker, &TimePicker::timeChanged);

        // Turning the columns announces nothing; cancelling keeps the time.
        PickerPanel *panel = host.open();
        QCOMPARE(panel->value(), (QStringList{QStringLiteral("8"), QStringLiteral("30"), QStringLiteral("15")}));
        panel->column(0)->scrollDown();
        panel->column(1)->scrollUp();
        QCOMPARE(panel->value(), (QStringList{QStringLiteral("9"), QStringLiteral("29"), QStringLiteral("15")}));
        QCOMPARE(changed.count(), 0);
        panel->cancelButton()->click();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->time(), QTime(8, 30, 15));

        panel = host.open();
        panel->column(0)->scrollDown();
        panel->column(2)->scrollDown();
        QCOMPARE(changed.count(), 0);
        panel->confirmButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(host.picker->time(), QTime(9, 30, 16));
        QCOMPARE(texts(host.picker->columnButtons()),
                 (QStringList{QStringLiteral("9"), QStringLiteral("30"), QStringLiteral("16")}));
    }

    void confirmationsThatDoNotFit_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("too few") << QStringList{QStringLiteral("10")};
        QTest::newRow("too many") << QStringList{QStringLiteral("10"), QStringLiteral("00"), QStringLiteral("00")};
        QTest::newRow("no hour 24") << QStringList{QStringLiteral("24"), QStringLiteral("00")};
        QTest::newRow("no minute 60") << QStringList{QStringLiteral("10"), QStringLiteral("60")};
    }

    void confirmationsThatDoNotFit()
    {
        QFETCH(QStringList, values);
        Host host(new TimePicker);
        host.picker->setTime(QTime(7, 15));
        QSignalSpy changed(host.picker, &TimePicker::timeChanged);
        PickerPanel *panel = host.open();
        Q_EMIT panel->confirmed(values);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->time(), QTime(7, 15));
    }

    void resetEmptiesTheButtonsSilently()
    {
        Host host(new AMTimePicker);
        host.picker->setTime(QTime(17, 45));
        QSignalSpy changed(host.picker, &TimePicker::timeChanged);
        PickerPanel *panel = host.open();
        QVERIFY(!panel->isResetEnabled());
        // Turned on while the panel is open, the reset shows at once.
        host.picker->setResetEnabled(true);
        QVERIFY(panel->isResetEnabled());
        panel->resetButton()->click();
        QCOMPARE(changed.count(), 0);
        QVERIFY(host.picker->time().isNull());
        QCOMPARE(texts(host.picker->columnButtons()),
                 (QStringList{QStringLiteral("hour"), QStringLiteral("minute"), QStringLiteral("AM")}));
        for (PickerColumnButton *button : host.picker->columnButtons())
            QCOMPARE(button->property("hasValue").toBool(), false);

        // The next opening starts from the current time.
        const QTime before = QTime::currentTime();
        panel = host.open();
        const QTime after = QTime::currentTime();
        QVERIFY(panel->isResetEnabled());
        AMHourFormatter hours;
        MiniuteFormatter minutes;
        const QString hourText = panel->columnValue(0);
        const QString minuteText = panel->columnValue(1);
        QVERIFY(hourText == hours.encode(before.hour()) || hourText == hours.encode(after.hour()));
        QVERIFY(minuteText == minutes.encode(before.minute()) || minuteText == minutes.encode(after.minute()));
    }

    void eachOpeningReplacesThePanel()
    {
        Host host(new TimePicker);
        QPointer<PickerPanel> first = host.open();
        QCOMPARE(first->property("sqw").toString(), QStringLiteral("TimePickerPanel"));
        QCOMPARE(first->view()->property("sqw").toString(), QStringLiteral("TimePickerPanel"));
        QCOMPARE(first->columnCount(), 2);
        QCOMPARE(first->column(0)->itemSize().width(), host.picker->columnButtons().at(0)->width());
        QPointer<PickerPanel> second = host.open();
        QVERIFY(first != second);
        Host::drop();
        QVERIFY(!first);
        QVERIFY(second);
        // A confirmation of the second panel after the picker is gone reaches nobody.
        delete host.picker;
        Q_EMIT second->confirmed({QStringLiteral("1"), QStringLiteral("02")});
    }

    void panelOpensCentredOverThePicker()
    {
        Host host(new TimePicker);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        PickerPanel *panel = host.open();
        const QRect view(panel->view()->mapToGlobal(QPoint(0, 0)), panel->view()->size());
        const QRect picker(host.picker->mapToGlobal(QPoint(0, 0)), host.picker->size());
        QVERIFY2(qAbs(view.center().x() - picker.center().x()) <= 2,
                 qPrintable(QStringLiteral("%1 %2").arg(view.center().x()).arg(picker.center().x())));
        // The band over the middle row lies on the picker.
        const QRect band(panel->itemMask()->mapToGlobal(QPoint(0, 0)), panel->itemMask()->size());
        QVERIFY(band.intersects(picker));
    }

    void mouseFeedbackAndClicks()
    {
        Host host(new TimePicker);
        TimePicker *picker = host.picker;
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(picker, &enter);
        for (PickerColumnButton *button : picker->columnButtons())
            QCOMPARE(button->property("enter").toBool(), true);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(picker, &leave);
        for (PickerColumnButton *button : picker->columnButtons())
            QCOMPARE(button->property("enter").toBool(), false);

        QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(picker->property("pressed").toBool(), true);
        QCOMPARE(picker->columnButtons().at(1)->property("pressed").toBool(), true);
        QVERIFY(!host.panel());
        QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(picker->property("pressed").toBool(), false);
        QCOMPARE(picker->columnButtons().at(1)->property("pressed").toBool(), false);
        QVERIFY(host.panel());
        host.panel()->deleteLater();
        Host::drop();

        // Another button, or a release outside, opens nothing.
        QTest::mouseClick(picker, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(10, picker->height() + 20));
        QVERIFY(!host.panel());
    }

    // Values paint in full black, column names and a disabled picker in lighter grey.
    void valueTextIsDarkerThanNames()
    {
        const auto darkest = [](TimePicker &picker) {
            picker.adjustSize();
            const QImage image = kittest::grabOf(picker);
            int lightness = 255;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    lightness = std::min(lightness, qGray(image.pixel(x, y)));
            return lightness;
        };
        TimePicker empty;
        TimePicker set;
        set.setTime(QTime(18, 48));
        TimePicker disabled;
        disabled.setTime(QTime(18, 48));
        disabled.setEnabled(false);
        const int value = darkest(set);
        const int name = darkest(empty);
        const int off = darkest(disabled);
        QVERIFY2(value < 40, qPrintable(QString::number(value)));
        QVERIFY2(name > value + 40, qPrintable(QStringLiteral("%1 %2").arg(name).arg(value)));
        QVERIFY2(off > name, qPrintable(QStringLiteral("%1 %2").arg(off).arg(name)));
    }

    void marginsStayZero()
    {
        TimePicker picker;
        picker.setContentsMargins(4, 4, 4, 4);
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(&picker, &change);
        QCOMPARE(picker.contentsMargins(), QMargins());
    }

    void createdByClassName_data()
    {
        QTest::addColumn<bool>("twelveHour");
        QTest::newRow("time picker") << false;
        QTest::newRow("12-hour time picker") << true;
    }

    void createdByClassName()
    {
        QFETCH(bool, twelveHour);
        const QMetaObject *meta = twelveHour ? &AMTimePicker::staticMetaObject : &TimePicker::staticMetaObject;
        std::unique_ptr<QObject> object(meta->newInstance(Q_ARG(QWidget *, nullptr)));
        auto *picker = qobject_cast<TimePicker *>(object.get());
        QVERIFY(picker);
        QCOMPARE(picker->isAmPmFormat(), twelveHour);
        QVERIFY(!picker->isSecondVisible());
        QVERIFY(!picker->isResetEnabled());
        QCOMPARE(picker->property("sqw").toString(), QStringLiteral("TimePicker"));
    }
};

QTEST_MAIN(TestTimePicker)
#include "tst_timepicker.moc"
