/*
 * Lays out the input controls in their various states and opens their menus by name.
 * buildInputsSection fills a grid row by row, with a caption in column 0, and embeds the pickers
 * section at the bottom. openInputsDemo finds widgets by the object names set there and puts them
 * into the state a picture needs; names it does not handle go on to openPickersDemo. Both
 * functions have to agree on the object names, and the page passed in must contain the section.
 */
#include "page_inputs.h"

#include "gallerynote.h"
#include "page_pickers.h"

#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/picker/cyclelistwidget.h"
#include "kit/components/picker/pickerpanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

using namespace SableQt;

QWidget *buildInputsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);

    auto *combo = new ComboBox(section);
    combo->setObjectName(QStringLiteral("galleryCombo"));
    combo->addItems({QStringLiteral("Modbus TCP"), QStringLiteral("Modbus RTU"), QStringLiteral("CAN"),
                     QStringLiteral("S7"), QStringLiteral("MQTT")});
    // Index 3 is "S7", counted from 0; it shows a disabled entry in the menu that the "combo" demo
    // opens.
    combo->setItemEnabled(3, false);
    combo->setCurrentIndex(1);
    auto *placeholder = new ComboBox(section);
    placeholder->setPlaceholderText(QStringLiteral("选择数据源"));
    placeholder->addItems({QStringLiteral("A"), QStringLiteral("B")});
    // -1 means no selection. It is set after the entries are added, so that none of them can end
    // up selected and hide the placeholder.
    placeholder->setCurrentIndex(-1);
    auto *disabledCombo = new ComboBox(section);
    disabledCombo->addItem(QStringLiteral("已禁用"));
    disabledCombo->setEnabled(false);
    grid->addWidget(galleryNote(QStringLiteral("ComboBox · placeholder · disabled"), section), 0, 0);
    grid->addWidget(combo, 0, 1);
    grid->addWidget(placeholder, 0, 2);
    grid->addWidget(disabledCombo, 0, 3);

    auto *editable = new EditableComboBox(section);
    editable->setObjectName(QStringLiteral("galleryEditable"));
    editable->addItems({QStringLiteral("can0"), QStringLiteral("can1"), QStringLiteral("vcan0")});
    editable->setClearButtonEnabled(true);
    auto *editableEmpty = new EditableComboBox(section);
    editableEmpty->setPlaceholderText(QStringLiteral("通道名"));
    grid->addWidget(galleryNote(QStringLiteral("EditableComboBox"), section), 1, 0);
    grid->addWidget(editable, 1, 1);
    grid->addWidget(editableEmpty, 1, 2);

    auto *edit = new LineEdit(QStringLiteral("192.168.0.10"), section);
    edit->setClearButtonEnabled(true);
    auto *withActions = new LineEdit(section);
    withActions->setObjectName(QStringLiteral("galleryCompleterEdit"));
    withActions->setPlaceholderText(QStringLiteral("点位名"));
    // Each action has the edit as its parent and is deleted with it.
    withActions->addAction(new QAction(sableIconToIcon(SableIcon::Tag), QStringLiteral("tag"), withActions),
                           QLineEdit::LeadingPosition);
    withActions->addAction(new QAction(sableIconToIcon(SableIcon::Edit), QStringLiteral("edit"), withActions),
                           QLineEdit::TrailingPosition);
    // Three of the four names start with "Out", the text that the "completer" demo enters;
    // "InletTemp" is there to be filtered out.
    auto *model = new QStringListModel({QStringLiteral("OutletTemp"), QStringLiteral("OutletPressure"),
                                        QStringLiteral("OutletFlow"), QStringLiteral("InletTemp")},
                                       withActions);
    withActions->setCompleter(new QCompleter(model, withActions));
    auto *error = new LineEdit(QStringLiteral("12,5x"), section);
    error->setObjectName(QStringLiteral("galleryErrorEdit"));
    // The state is set by hand here; nothing in this function checks the text "12,5x".
    error->setError(true);
    // The error band shows only on a focused edit.
    QTimer::singleShot(0, error, [error] {
        // The zero timer runs from the event loop, when the section has had the chance to be
        // placed in its window. The window is activated first, because a widget has keyboard focus
        // only in the active window.
        QApplication::setActiveWindow(error->window());
        error->setFocus();
    });
    auto *readOnly = new LineEdit(QStringLiteral("只读 · read only"), section);
    readOnly->setReadOnly(true);
    grid->addWidget(galleryNote(QStringLiteral("LineEdit · actions · error (focused) · read-only"), section), 2, 0);
    grid->addWidget(edit, 2, 1);
    grid->addWidget(withActions, 2, 2);
    grid->addWidget(error, 2, 3);
    // Belongs to the caption of row 2, whose three control columns are taken, so it moves to the
    // free cell below. The disabled edit and the spin box in its error state also sit one row or
    // more below their captions.
    grid->addWidget(readOnly, 3, 3);

    auto *search = new SearchLineEdit(section);
    search->setPlaceholderText(QStringLiteral("搜索点位"));
    auto *password = new PasswordLineEdit(section);
    password->setText(QStringLiteral("secret"));
    auto *disabledEdit = new LineEdit(QStringLiteral("disabled"), section);
    disabledEdit->setEnabled(false);
    grid->addWidget(galleryNote(QStringLiteral("SearchLineEdit · PasswordLineEdit · disabled"), section), 3, 0);
    grid->addWidget(search, 3, 1);
    grid->addWidget(password, 3, 2);
    grid->addWidget(disabledEdit, 4, 1);

    auto *spin = new SpinBox(section);
    // Set before the value, because a spin box limits a value to the range it has at that moment.
    spin->setRange(0, 65535);
    spin->setValue(502);
    auto *dspin = new DoubleSpinBox(section);
    dspin->setDecimals(2);
    dspin->setValue(12.5);
    auto *spinError = new SpinBox(section);
    spinError->setValue(-1);
    spinError->setError(true);
    auto *spinReadOnly = new SpinBox(section);
    spinReadOnly->setValue(7);
    spinReadOnly->setReadOnly(true);
    grid->addWidget(galleryNote(QStringLiteral("SpinBox · DoubleSpinBox · read-only"), section), 5, 0);
    grid->addWidget(spin, 5, 1);
    grid->addWidget(dspin, 5, 2);
    grid->addWidget(spinReadOnly, 5, 3);

    auto *date = new DateEdit(section);
    date->setDate(QDate(2026, 12, 17));
    auto *time = new TimeEdit(section);
    time->setTime(QTime(8, 30, 15));
    // The format includes seconds, so the 15 of the time set above is visible: 08:30:15.
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *compact = new CompactSpinBox(section);
    compact->setValue(3);
    grid->addWidget(galleryNote(QStringLiteral("DateEdit · TimeEdit · CompactSpinBox"), section), 6, 0);
    grid->addWidget(date, 6, 1);
    grid->addWidget(time, 6, 2);
    grid->addWidget(compact, 6, 3);
    grid->addWidget(spinError, 7, 1);

    auto *plain = new PlainTextEdit(section);
    plain->setPlainText(QStringLiteral("01 03 00 00 00 0A C5 CD\n发送模板 · send template"));
    // Text edits take whatever height they can get; the same fixed height on both keeps this row
    // low and even.
    plain->setFixedHeight(90);
    auto *browser = new TextBrowser(section);
    browser->setHtml(QStringLiteral("<b>TextBrowser</b><br>只读 · read-only, Ctrl+wheel zooms"));
    browser->setFixedHeight(90);
    grid->addWidget(galleryNote(QStringLiteral("PlainTextEdit · TextBrowser"), section), 8, 0);
    grid->addWidget(plain, 8, 1);
    grid->addWidget(browser, 8, 2);

    QStringList hours;
    // Pads to two digits, so 8 becomes "08". The selection below is made by text and has to match
    // this form exactly.
    for (int h = 0; h < 24; ++h)
        hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    auto *column = new CycleListWidget(hours, QSize(64, 37), Qt::AlignCenter, section);
    column->setVisibleNumber(5);
    column->setSelectedItem(QStringLiteral("08"));
    grid->addWidget(galleryNote(QStringLiteral("CycleListWidget (hours, 5 rows)"), section), 9, 0);
    grid->addWidget(column, 9, 1, Qt::AlignLeft);
    // Spans all five columns. The object names inside are the concern of openPickersDemo, which
    // openInputsDemo calls with the same page.
    grid->addWidget(buildPickersSection(section), 10, 0, 1, 5);

    // Columns 1 to 3 hold the controls; column 4 takes the spare width.
    for (int c = 1; c < 4; ++c)
        grid->setColumnMinimumWidth(c, 220);
    grid->setColumnStretch(4, 1);
    return section;
}

QWidget *buildInputsPage()
{
    // Has no parent, so the caller owns the page and everything built into it.
    auto *page = new QWidget;
    ThemeManager::instance()->applyTo(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(buildInputsSection(page));
    layout->addStretch(1);
    return page;
}

// Each branch returns the widget that it opened. Menus are asked for after the click that opens
// them, and the widgets are looked up on the page by type and object name.
QWidget *openInputsDemo(QWidget *page, const QString &name)
{
    if (name == QLatin1String("combo")) {
        auto *combo = page->findChild<ComboBox *>(QStringLiteral("galleryCombo"));
        combo->click();
        return combo->dropMenu();
    }
    if (name == QLatin1String("editable")) {
        auto *combo = page->findChild<EditableComboBox *>(QStringLiteral("galleryEditable"));
        // The click goes to the drop button and not to the box, whose text area is there for
        // typing.
        combo->dropButton()->click();
        return combo->dropMenu();
    }
    if (name == QLatin1String("completer")) {
        auto *edit = page->findChild<LineEdit *>(QStringLiteral("galleryCompleterEdit"));
        edit->setFocus();
        // Qt does not count setText() as typing and sends no textEdited for it, so the menu is
        // requested explicitly on the next line. The text has to be in place first, as it decides
        // which names match.
        edit->setText(QStringLiteral("Out"));
        edit->showCompleterMenu();
        return edit->completerMenu();
    }
    if (name == QLatin1String("context")) {
        auto *edit = page->findChild<LineEdit *>(QStringLiteral("galleryErrorEdit"));
        // Focus, a selection and text on the clipboard are arranged before the menu is created, so
        // that cut, copy and paste have something to work on. The former content of the system
        // clipboard is replaced.
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        auto *menu = edit->createContextMenu();
        // The menu frees itself when it closes, so the returned pointer is valid only while it is
        // open. The same holds for the picker panel below.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->exec(edit->mapToGlobal(QPoint(10, 20)), false);
        return menu;
    }
    if (name == QLatin1String("picker")) {
        QStringList hours, minutes;
        // One loop fills both lists: the hours stop at "23" while the minutes run on to "59".
        for (int i = 0; i < 60; ++i) {
            if (i < 24)
                hours << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            minutes << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        }
        auto *panel = new PickerPanel(page);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->addColumn(hours, 80);
        panel->addColumn(minutes, 80);
        // The minutes list serves a second time, for the seconds.
        panel->addColumn(minutes, 80);
        panel->setResetEnabled(true);
        // One text per column, in column order, set once the columns exist. The texts need the
        // leading zero, as the lists hold "08" and not "8".
        panel->setValue({QStringLiteral("08"), QStringLiteral("30"), QStringLiteral("15")});
        panel->exec(page->mapToGlobal(QPoint(320, 60)), false);
        return panel;
    }
    // Any other name is left to the pickers, so the result for an unknown one is decided there.
    return openPickersDemo(page, name);
}
