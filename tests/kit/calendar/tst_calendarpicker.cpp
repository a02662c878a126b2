/*
 * Drives the two date picker buttons and the calendar views they open, mostly by clicking real
 * buttons and counting dateChanged. A picker hands its date and reset setting to the view it
 * opens; a picked day travels back, is signalled if it differs, and the popup is then destroyed,
 * while a reset clears the date silently. FastCalendarView is also tested alone for moving between
 * its day, month and year pages. The theme is shared by the whole process: it starts light, and
 * the test that darkens it must put it back.
 */
#include "kit/common/sabletranslator.h"
#include "kit/common/thememanager.h"
#include "kit/components/calendar/calendarpages.h"
#include "kit/components/calendar/calendarpicker.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/components/calendar/fastcalendarview.h"
#include "kit/components/flyout/flyout.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// A window holding one picker, as a dialog would.
template<typename Picker>
struct PickerWindow
{
    // Declared before picker because members are initialised in declaration order and the picker
    // takes this window as its parent. The window then deletes the picker, so there is no delete
    // here.
    QWidget window;
    Picker *picker;

    PickerWindow() : picker(new Picker(&window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(picker);
        window.setGeometry(200, 100, 300, 200);
        window.show();
    }
};

// Returns null when the date is not on one of the 42 buttons of the page in view. Callers click
// the result directly, so they must ask for a day of the displayed month.
QPushButton *fastDay(FastCalendarView *view, const QDate &date)
{
    for (int i = 0; i < 42; ++i) {
        if (view->dayButton(i)->property("date").toDate() == date)
            return view->dayButton(i);
    }
    return nullptr;
}

// The darkest grey level over the picker's calendar icon.
int darkestIconLevel(QWidget &picker)
{
    const QImage image = kittest::grabOf(picker);
    int darkest = 255;
    // The 12 by 12 square sits 23 pixels in from the right edge and is centred vertically. A
    // picker of 120 by 33 gives x 97 to 108 and y 10 to 21.
    const QRect icon(picker.width() - 23, (picker.height() - 12) / 2, 12, 12);
    // QRect::bottom() and right() are the last pixels inside the rectangle, hence the inclusive
    // comparisons.
    for (int y = icon.top(); y <= icon.bottom(); ++y) {
        for (int x = icon.left(); x <= icon.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

} // namespace

class TestCalendarPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // The icon test compares grey levels and expects a dark icon on a light ground.
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void showsPickADateDimmedUntilADateIsSet()
    {
        PickerWindow<CalendarPicker> w;
        CalendarPicker *picker = w.picker;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCOMPARE(picker->text(), QStringLiteral("Pick a date"));
        QCOMPARE(picker->property("hasDate").toBool(), false);
        QCOMPARE(picker->property("sqw").toString(), QStringLiteral("CalendarPicker"));
        QCOMPARE(picker->dateFormat(), QLocale().dateFormat(QLocale::ShortFormat));
        // Grabbed before setDate, because the two measurements have to come from the two states of
        // the same picker.
        const int dimmed = darkestIconLevel(*picker);
        picker->setDate(QDate(2026, 12, 17));
        const int full = darkestIconLevel(*picker);
        QVERIFY2(dimmed < 200, "the icon is drawn without a date too");
        // A margin of 30 grey levels is required, so a dimmed level of 150 needs a full level of
        // 119 or darker.
        QVERIFY2(full + 30 < dimmed, qPrintable(QStringLiteral("%1 vs %2").arg(full).arg(dimmed)));
    }

    void setDateEmitsOnlyOnChange()
    {
        CalendarPicker picker;
        QSignalSpy changed(&picker, &CalendarPicker::dateChanged);
        picker.setDate(QDate(2026, 12, 17));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(picker.text(), QDate(2026, 12, 17).toString(picker.dateFormat()));
        QVERIFY(picker.property("hasDate").toBool());
        // Setting the date it already holds must not signal again; the count stays at 1.
        picker.setDate(QDate(2026, 12, 17));
        QCOMPARE(changed.count(), 1);
        // Writing through the property system has to behave like the setter, signal included.
        picker.setProperty("date", QDate(2027, 1, 2));
        QCOMPARE(changed.count(), 2);
        // Clearing is silent.
        picker.setDate(QDate());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!picker.date().isValid());
        QCOMPARE(picker.text(), QStringLiteral("Pick a date"));
        QVERIFY(!picker.property("hasDate").toBool());
    }

    void popupPicksADate()
    {
        PickerWindow<CalendarPicker> w;
        w.picker->setDate(QDate(2026, 12, 17));
        QSignalSpy changed(w.picker, &CalendarPicker::dateChanged);
        w.picker->click();
        // The popup is a descendant of the window, which is how it can be found. QPointer lets the
        // last check see its deletion.
        QPointer<CalendarView> view = w.window.findChild<CalendarView *>();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->date(), QDate(2026, 12, 17));
        QVERIFY(!view->isResetEnabled());
        // Centred under the picker.
        const QPoint below = w.picker->mapToGlobal(QPoint(w.picker->width() / 2, w.picker->height()));
        // Wait for the fade-in to finish before reading the geometry.
        QTRY_COMPARE(view->windowOpacity(), 1.0);
        // One pixel of slack covers integer rounding: a view at x 100 with width 300 has its QRect
        // centre at 249, not 250.
        QVERIFY(std::abs(view->geometry().center().x() - below.x()) <= 1);

        // dates() and dayButton() share the same index, so the position of a date in the list
        // selects its button.
        view->dayButton(int(view->dates().indexOf(QDate(2026, 12, 24))))->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(w.picker->date(), QDate(2026, 12, 24));
        QTRY_VERIFY(!view);
    }

    void popupResetClearsWithoutSignal()
    {
        PickerWindow<CalendarPicker> w;
        w.picker->setResetEnabled(true);
        w.picker->setDate(QDate(2026, 12, 17));
        QSignalSpy changed(w.picker, &CalendarPicker::dateChanged);
        w.picker->click();
        QPointer<CalendarView> view = w.window.findChild<CalendarView *>();
        QVERIFY(view);
        QVERIFY(view->isResetEnabled());
        view->resetButton()->click();
        // Reset differs from a pick: the date is gone and the popup closes, yet listeners of
        // dateChanged hear nothing.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!w.picker->date().isValid());
        QCOMPARE(w.picker->text(), QStringLiteral("Pick a date"));
        QTRY_VERIFY(!view);
    }

    void fastPickerOpensAFlyout()
    {
        PickerWindow<FastCalendarPicker> w;
        QCOMPARE(w.picker->flyoutAnimationType(), 1);
        w.picker->setDate(QDate(2026, 12, 17));
        QSignalSpy changed(w.picker, &CalendarPicker::dateChanged);
        w.picker->click();
        QPointer<FastCalendarView> view = w.window.findChild<FastCalendarView *>();
        QVERIFY(view);
        // The view sits directly inside the flyout, so the flyout's delete on close destroys the
        // view as well.
        QPointer<Flyout> flyout = qobject_cast<Flyout *>(view->parentWidget());
        QVERIFY(flyout);
        QVERIFY(flyout->isVisible());
        QVERIFY(flyout->isDeleteOnClose());
        QCOMPARE(view->date(), QDate(2026, 12, 17));

        // The selected day again: the flyout goes, nothing is said.
        fastDay(view, QDate(2026, 12, 17))->click();
        QCOMPARE(changed.count(), 0);
        // Wait until the first flyout is really gone; otherwise findChild after the next click
        // could return the old view.
        QTRY_VERIFY(!flyout);

        w.picker->click();
        view = w.window.findChild<FastCalendarView *>();
        QVERIFY(view);
        flyout = qobject_cast<Flyout *>(view->parentWidget());
        fastDay(view, QDate(2026, 12, 3))->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(w.picker->date(), QDate(2026, 12, 3));
        QTRY_VERIFY(!flyout);
    }

    void fastPickerResetIsSilent()
    {
        PickerWindow<FastCalendarPicker> w;
        w.picker->setResetEnabled(true);
        w.picker->setDate(QDate(2026, 12, 17));
        QSignalSpy changed(w.picker, &CalendarPicker::dateChanged);
        w.picker->click();
        QPointer<FastCalendarView> view = w.window.findChild<FastCalendarView *>();
        QVERIFY(view);
        // isHidden() is asked rather than isVisible(), because a button on a page that is not
        // current is never visible, even when it has not been hidden itself.
        QVERIFY(!view->resetButton(FastCalendarView::MonthPage)->isHidden());
        QSignalSpy resetted(view.data(), &FastCalendarView::resetted);
        view->resetButton(FastCalendarView::DayPage)->click();
        QCOMPARE(resetted.count(), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!w.picker->date().isValid());
        QTRY_VERIFY(!view);
    }

    void fastViewPages()
    {
        FastCalendarView view;
        const QDate today = QDate::currentDate();
        QCOMPARE(view.page(), QDate(today.year(), today.month(), 1));
        // The decade starts at the year minus its last digit: 2026 - 6 = 2020.
        QCOMPARE(view.decadeStart(), today.year() - today.year() % 10);
        QCOMPARE(view.size(), QSize(314, 355));
        QVERIFY(!view.titleButton(FastCalendarView::YearPage)->isEnabled());
        QVERIFY(view.resetButton(FastCalendarView::DayPage)->isHidden());
        QCOMPARE(view.upButton(0)->property("navigationIcon").toString(), QStringLiteral("CareUpSolid"));

        view.setDate(QDate(2025, 9, 10));
        // 1 September 2025 is a Monday and takes button 0 with no days of August before it. Button
        // 9 is therefore the 10th, and button 30 is 1 October, outside the month.
        QCOMPARE(view.dayButton(0)->property("date").toDate(), QDate(2025, 9, 1));
        QVERIFY(view.dayButton(30)->property("outOfRange").toBool());
        QVERIFY(view.dayButton(9)->property("selected").toBool());
        QVERIFY(view.dayButton(0)->property("fastCalendarItem").toBool());

        // Down moves to later dates and up to earlier ones: a month here, a year on the month
        // page, a decade on the year page.
        view.downButton(FastCalendarView::DayPage)->click();
        QCOMPARE(view.page(), QDate(2025, 10, 1));
        view.titleButton(FastCalendarView::DayPage)->click();
        QCOMPARE(view.currentPage(), int(FastCalendarView::MonthPage));
        QCOMPARE(view.titleButton(FastCalendarView::MonthPage)->text(), QStringLiteral("2025"));
        view.upButton(FastCalendarView::MonthPage)->click();
        QCOMPARE(view.monthPage(), QDate(2024, 1, 1));
        // Clicking a title goes one level up, from days to months to years; picking a year or a
        // month further down goes back one level.
        view.titleButton(FastCalendarView::MonthPage)->click();
        QCOMPARE(view.currentPage(), int(FastCalendarView::YearPage));
        QCOMPARE(view.decadeStart(), 2020);
        QCOMPARE(view.titleButton(FastCalendarView::YearPage)->text(), QStringLiteral("2020 - 2029"));
        // The first year on the grid depends on the current year as well as the decade, so it is
        // computed rather than written out.
        const int first = fastCalendarYearGridStart(2020, today.year());
        for (int i = 0; i < 16; ++i) {
            const int year = first + i;
            QCOMPARE(view.yearButton(i)->text(), QString::number(year));
            // Years around the decade are still shown but marked, such as 2019 or 2030 when they
            // fall on the grid.
            QCOMPARE(view.yearButton(i)->property("outOfRange").toBool(), year < 2020 || year > 2029);
        }
        view.downButton(FastCalendarView::YearPage)->click();
        QCOMPARE(view.decadeStart(), 2030);
        QCOMPARE(view.titleButton(FastCalendarView::YearPage)->text(), QStringLiteral("2030 - 2039"));
        // Found by its text, as the button index of 2031 shifts with the start of the grid.
        int index = -1;
        for (int i = 0; i < 16; ++i) {
            if (view.yearButton(i)->text() == QLatin1String("2031"))
                index = i;
        }
        QVERIFY(index >= 0);
        view.yearButton(index)->click();
        QCOMPARE(view.currentPage(), int(FastCalendarView::MonthPage));
        QCOMPARE(view.monthPage(), QDate(2031, 1, 1));
        // Month buttons count from zero, so 2 is March.
        view.monthButton(2)->click();
        QCOMPARE(view.currentPage(), int(FastCalendarView::DayPage));
        QCOMPARE(view.page(), QDate(2031, 3, 1));
    }

    void fastViewStopsAtTheCalendarYears()
    {
        FastCalendarView view;
        // Year 3 belongs to the decade starting at 0, the lowest one; going up from there must
        // leave it at 0.
        view.setDate(QDate(3, 1, 1));
        view.titleButton(FastCalendarView::DayPage)->click();
        view.titleButton(FastCalendarView::MonthPage)->click();
        QCOMPARE(view.decadeStart(), 0);
        view.upButton(FastCalendarView::YearPage)->click();
        QCOMPARE(view.decadeStart(), 0);
        for (int i = 0; i < 16; ++i) {
            // QDate has no year 0, so such a button carries an invalid date and must be disabled.
            const bool inside = view.yearButton(i)->property("date").toDate().isValid();
            QCOMPARE(view.yearButton(i)->isEnabled(), inside);
        }
        view.setDate(QDate(9999, 12, 5));
        // The next month would fall in the year 10000, so the page stays at December 9999.
        view.downButton(FastCalendarView::DayPage)->click();
        QCOMPARE(view.page(), QDate(9999, 12, 1));
    }

    void fastViewPaintsItsPanel_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << false << QColor(248, 248, 248);
        QTest::newRow("dark") << true << QColor(40, 40, 40);
    }

    void fastViewPaintsItsPanel()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        // Set before the view is built, so that it is created and painted under the theme of this
        // row.
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        FastCalendarView view;
        const QImage image = kittest::grabOf(view);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests in the dark theme.
        ThemeManager::instance()->setTheme(Theme::Light);
        // Samples near the lower left corner, where the plain panel fill is expected.
        QCOMPARE(image.pixelColor(4, view.height() - 6), fill);
    }

    void translatesPickADate()
    {
        QObject owner;
        SableTranslator *translator = installSableTranslator(&owner, QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        CalendarPicker picker;
        FastCalendarPicker fast;
        // The pickers were built while the translator was installed and keep that text. Removing
        // it before the comparisons means a failure cannot leave it active for other tests.
        QCoreApplication::removeTranslator(translator);
        QCOMPARE(picker.text(), QStringLiteral("选择日期"));
        QCOMPARE(fast.text(), QStringLiteral("选择日期"));
    }
};

QTEST_MAIN(TestCalendarPicker)
#include "tst_calendarpicker.moc"
