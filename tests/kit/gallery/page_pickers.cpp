/*
 * Lays out the time and date pickers in a grid, one kind per row, and opens the panel of a chosen
 * one for a screenshot. The two functions are tied together by object names: the builder names the
 * first picker of each row, and the opener maps its short key to that name and searches the page
 * for it. A renamed picker must be changed in both places.
 */
#include "page_pickers.h"

#include "gallerynote.h"
#include "kit/components/picker/datepicker.h"
#include "kit/components/picker/pickerpanel.h"
#include "kit/components/picker/timepicker.h"

#include <QGridLayout>
#include <QHash>
#include <QLabel>

using namespace SableQt;

QWidget *buildPickersSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);

    auto *time = new TimePicker(section);
    time->setObjectName(QStringLiteral("galleryTimePicker"));
    time->setTime(QTime(8, 30));
    auto *emptyTime = new TimePicker(section, true);
    auto *seconds = new TimePicker(section, true);
    seconds->setTime(QTime(14, 5, 9));
    // Column 0 holds the note and columns 1 to 3 the pickers, in the order the note lists them.
    // The rows below follow the same plan.
    grid->addWidget(galleryNote(QStringLiteral("TimePicker · empty with seconds · seconds"), section), 0, 0);
    grid->addWidget(time, 0, 1, Qt::AlignLeft);
    grid->addWidget(emptyTime, 0, 2, Qt::AlignLeft);
    grid->addWidget(seconds, 0, 3, Qt::AlignLeft);

    auto *am = new AMTimePicker(section);
    am->setObjectName(QStringLiteral("galleryAMTimePicker"));
    // An afternoon time, 1:45 PM on the 12-hour clock.
    am->setTime(QTime(13, 45));
    am->setResetEnabled(true);
    auto *emptyAm = new AMTimePicker(section);
    auto *amSeconds = new AMTimePicker(section, true);
    // A quarter past midnight is the edge case of the 12-hour clock: hour 0 reads as 12 AM.
    amSeconds->setTime(QTime(0, 15, 30));
    grid->addWidget(galleryNote(QStringLiteral("AMTimePicker · empty · with seconds"), section), 1, 0);
    grid->addWidget(am, 1, 1, Qt::AlignLeft);
    grid->addWidget(emptyAm, 1, 2, Qt::AlignLeft);
    grid->addWidget(amSeconds, 1, 3, Qt::AlignLeft);

    auto *date = new DatePicker(section);
    date->setObjectName(QStringLiteral("galleryDatePicker"));
    // A leap day, valid in 2024; the same day in 2023 would make an invalid QDate.
    date->setDate(QDate(2024, 2, 29));
    auto *emptyDate = new DatePicker(section);
    auto *yearFirst = new DatePicker(section, DatePicker::YearMonthDay);
    yearFirst->setDate(QDate(2026, 12, 17));
    grid->addWidget(galleryNote(QStringLiteral("DatePicker · empty · year first"), section), 2, 0);
    grid->addWidget(date, 2, 1, Qt::AlignLeft);
    grid->addWidget(emptyDate, 2, 2, Qt::AlignLeft);
    grid->addWidget(yearFirst, 2, 3, Qt::AlignLeft);

    auto *zh = new ZhDatePicker(section);
    zh->setObjectName(QStringLiteral("galleryZhDatePicker"));
    zh->setDate(QDate(2024, 5, 7));
    zh->setResetEnabled(true);
    auto *emptyZh = new ZhDatePicker(section);
    auto *disabled = new DatePicker(section);
    disabled->setDate(QDate(2020, 1, 1));
    disabled->setEnabled(false);
    grid->addWidget(galleryNote(QStringLiteral("ZhDatePicker · empty · disabled"), section), 3, 0);
    grid->addWidget(zh, 3, 1, Qt::AlignLeft);
    grid->addWidget(emptyZh, 3, 2, Qt::AlignLeft);
    grid->addWidget(disabled, 3, 3, Qt::AlignLeft);
    // Column 4 is empty and takes all spare width, so the pickers stay next to their notes.
    grid->setColumnStretch(4, 1);
    return section;
}

QWidget *openPickersDemo(QWidget *page, const QString &name)
{
    static const QHash<QString, QString> pickers{{QStringLiteral("time"), QStringLiteral("galleryTimePicker")},
                                                 {QStringLiteral("ampm"), QStringLiteral("galleryAMTimePicker")},
                                                 {QStringLiteral("date"), QStringLiteral("galleryDatePicker")},
                                                 {QStringLiteral("zhdate"), QStringLiteral("galleryZhDatePicker")}};
    QWidget *picker = page->findChild<QWidget *>(pickers.value(name));
    // The method is called by its name at run time, so renaming it breaks this without a compile
    // error; the call then returns false and the result is null. Within one thread it runs at
    // once, so the panel can be searched for right after.
    if (!picker || !QMetaObject::invokeMethod(picker, "showPickerPanel"))
        return nullptr;
    // The search covers the whole window, not just the picker's own children. When it finds
    // several panels, the last in the list is returned.
    const QList<PickerPanel *> panels = picker->window()->findChildren<PickerPanel *>();
    return panels.isEmpty() ? nullptr : panels.last();
}
