/*
 * Builds the calendar section of the gallery and opens its pop-ups by name. buildCalendarSection
 * fills one grid with pickers, model combo boxes and inline calendar views, and gives an object
 * name to those widgets that a demo has to reach later. openCalendarDemo finds them through the
 * same names, clicks them as a user would and returns the pop-up that results, so it needs a page
 * that already contains the section. The names are literals repeated in both functions and have to
 * change together.
 */
#include "page_calendar.h"

#include "gallerynote.h"
#include "kit/common/thememanager.h"
#include "kit/components/calendar/calendarpicker.h"
#include "kit/components/calendar/calendarview.h"
#include "kit/components/calendar/fastcalendarview.h"
#include "kit/components/edit/editablemodelcombobox.h"
#include "kit/components/flyout/flyout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// A calendar view that stays on the page instead of popping up.
class PageCalendar : public CalendarView
{
public:
    // The inline views are CalendarView objects too, so openCalendarDemo meets them in its search
    // and skips them by isPopup().
    explicit PageCalendar(QWidget *parent) : CalendarView(parent, false) {}
};

} // namespace

QWidget *buildCalendarSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);

    auto *picker = new CalendarPicker(section);
    picker->setObjectName(QStringLiteral("galleryCalendarPicker"));
    // Relative to today, so the picture changes from day to day; on 30 January this picker shows 2
    // February.
    picker->setDate(QDate::currentDate().addDays(3));
    picker->setResetEnabled(true);
    auto *empty = new CalendarPicker(section);
    auto *fast = new FastCalendarPicker(section);
    fast->setObjectName(QStringLiteral("galleryFastCalendarPicker"));
    fast->setDate(QDate::currentDate().addDays(-2));
    fast->setResetEnabled(true);
    auto *disabled = new CalendarPicker(section);
    disabled->setDate(QDate(2026, 1, 5));
    disabled->setEnabled(false);
    grid->addWidget(galleryNote(QStringLiteral("CalendarPicker · empty · FastCalendarPicker · disabled"), section), 0, 0);
    grid->addWidget(picker, 0, 1);
    grid->addWidget(empty, 0, 2);
    grid->addWidget(fast, 0, 3);
    grid->addWidget(disabled, 0, 4);

    auto *model = new QStandardItemModel(section);
    // appendRow() hands each item to the model, and the model belongs to the section, so nothing
    // here needs deleting by hand.
    for (const char *name : {"OutletTemp", "OutletPressure", "InletTemp"})
        model->appendRow(new QStandardItem(QString::fromLatin1(name)));
    auto *modelCombo = new EditableModelComboBox(section);
    modelCombo->setObjectName(QStringLiteral("galleryEditableModel"));
    modelCombo->setModel(model);
    modelCombo->setClearButtonEnabled(true);
    auto *modelEmpty = new EditableModelComboBox(section);
    modelEmpty->setPlaceholderText(QStringLiteral("点位名"));
    modelEmpty->setText(QString());
    grid->addWidget(galleryNote(QStringLiteral("EditableModelComboBox · placeholder"), section), 1, 0);
    grid->addWidget(modelCombo, 1, 1);
    grid->addWidget(modelEmpty, 1, 2);

    // Day, month and year pages side by side, selection a few days from today.
    const QDate selected = QDate::currentDate().addDays(QDate::currentDate().day() > 20 ? -5 : 5);
    // The selection stays in today's month: day 21 becomes 16 and day 20 becomes 25, a day that
    // every month has. Today and the selection therefore show on the same day page.
    auto *days = new PageCalendar(section);
    days->setDate(selected);
    auto *months = new PageCalendar(section);
    months->setDate(selected);
    // Each click on the title climbs one level, from days to months and then to years, which is
    // why the next view is clicked twice.
    months->titleButton()->click();
    auto *years = new PageCalendar(section);
    years->setDate(selected);
    years->titleButton()->click();
    years->titleButton()->click();
    auto *flyoutView = new FastCalendarView(section);
    flyoutView->setDate(selected);
    flyoutView->setResetEnabled(true);
    grid->addWidget(galleryNote(QStringLiteral("CalendarView: days · months · years; FastCalendarView"), section), 2, 0,
                    1, 5);
    // The views share one row widget across all six columns, so they are not fitted to the widths
    // of the picker columns above.
    auto *views = new QWidget(section);
    auto *row = new QHBoxLayout(views);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(days);
    row->addWidget(months);
    row->addWidget(years);
    row->addWidget(flyoutView, 0, Qt::AlignTop);
    row->addStretch(1);
    grid->addWidget(views, 3, 0, 1, 6);

    // Columns 1 to 4 hold the pickers; the empty column 5 takes the spare width.
    for (int c = 1; c < 5; ++c)
        grid->setColumnMinimumWidth(c, 200);
    grid->setColumnStretch(5, 1);
    return section;
}

QWidget *buildCalendarPage()
{
    // Created without a parent, so the caller owns the page.
    auto *page = new QWidget;
    ThemeManager::instance()->applyTo(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(buildCalendarSection(page));
    layout->addStretch(1);
    return page;
}

QWidget *openCalendarDemo(QWidget *page, const QString &name)
{
    if (name == QLatin1String("view") || name == QLatin1String("months") || name == QLatin1String("years")) {
        page->findChild<CalendarPicker *>(QStringLiteral("galleryCalendarPicker"))->click();
        // The pop-up among the calendar views: the ones on the page are plain children.
        CalendarView *popup = nullptr;
        // Runs after the click, since the pop-up has to exist among the page's descendants by
        // then. With several pop-ups the last one found is used.
        for (CalendarView *view : page->findChildren<CalendarView *>()) {
            if (view->isPopup())
                popup = view;
        }
        if (!popup)
            return nullptr;
        // Gives 0 clicks for "view", 1 for "months" and 2 for "years", matching the inline views
        // of the section.
        const int climbs = name == QLatin1String("months") ? 1 : (name == QLatin1String("years") ? 2 : 0);
        for (int i = 0; i < climbs; ++i)
            popup->titleButton()->click();
        return popup;
    }
    if (name == QLatin1String("fast")) {
        page->findChild<FastCalendarPicker *>(QStringLiteral("galleryFastCalendarPicker"))->click();
        // Returns in the first pass, so the loop means "the first flyout, or null if there is
        // none".
        for (Flyout *flyout : page->findChildren<Flyout *>())
            return flyout;
        return nullptr;
    }
    if (name == QLatin1String("model")) {
        auto *combo = page->findChild<EditableModelComboBox *>(QStringLiteral("galleryEditableModel"));
        combo->dropButton()->click();
        return combo->dropMenu();
    }
    return nullptr;
}
