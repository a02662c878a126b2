// Every menu of the kit's widgets on a real X server: each opens as the user opens it, closes
// by Escape, by a click elsewhere or by one of its items, and then a dialog over the window is
// drawn on the screen and takes a key. The widgets stand in a window laid out as the
// programs' are (a title bar, a form beside them). Run under xvfb-run; on any other platform
// it skips.
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/editablemodelcombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/modelcombobox.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/navigation/breadcrumbbar.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"
#include "kit/plot/realtimeplotwidget.h"

#include <QCompleter>
#include <QGridLayout>
#include <QStringListModel>
#include <QTest>
#include <QWindow>

using namespace SableQt;

namespace menusxcb {

using menutrip::Steps;
using menutrip::Trip;

// The combo box rows pick "Two" from these, so that text must stay in the list and keep its
// spelling.
const QStringList kChoices{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
// With QCompleter's default prefix match, the typed "al" keeps alpha and alpine and drops beta,
// and the trip then picks alpine.
const QStringList kWords{QStringLiteral("alpha"), QStringLiteral("alpine"), QStringLiteral("beta")};

// A window as the programs lay theirs out: the kit's title bar above a form, the widget under
// test in it beside a label and a button, and a blank part that a click may land on.
class MenuWindow : public SableWidget
{
public:
    MenuWindow()
    {
        setWindowTitle(QStringLiteral("Menus"));
        auto *grid = new QGridLayout(this);
        // The layout holds no title bar, so the larger top margin of 56 is what keeps the form
        // below it.
        grid->setContentsMargins(24, 56, 24, 24);
        grid->addWidget(new BodyLabel(QStringLiteral("Field"), this), 0, 0);
        // An empty holder with a layout of its own: put() can add a widget later without knowing
        // the grid's cells.
        place = new QWidget(this);
        auto *row = new QHBoxLayout(place);
        row->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(place, 0, 1);
        grid->addWidget(new PushButton(QStringLiteral("Apply"), this), 0, 2);
        // The blank part spans the three columns under the form, and its row takes the spare
        // height, so the click elsewhere has a wide target that holds no control.
        blank = new QWidget(this);
        blank->setMinimumSize(400, 300);
        grid->addWidget(blank, 1, 0, 1, 3);
        grid->setRowStretch(1, 1);
        grid->setColumnStretch(1, 1);
        setGeometry(100, 60, 1100, 760);
    }

    // The widget under test goes into the form.
    template<class W>
    W *put(W *widget)
    {
        // The builders make their widgets without a parent. From here on the holder owns the
        // widget, so it is deleted with the window and the caller must not delete it.
        widget->setParent(place);
        place->layout()->addWidget(widget);
        return widget;
    }

    // Holds the widget under test. It keeps its own cell, whose column takes the spare width.
    QWidget *place = nullptr;
    // Read by roundTrip() for the place of the click elsewhere.
    QWidget *blank = nullptr;
};

// The point is worked out inside the lambda, when the step runs. A trip is built before its window
// is shown and laid out, so a point taken at build time would be wrong. Button 3 is the right
// button in X's numbering.
void rightClickOn(Steps &steps, QWidget *widget)
{
    steps.act(QStringLiteral("a right click on the widget"), [widget] { menutrip::clickAt(menutrip::centreOf(widget), 3); });
}

// The widget is held by a bare pointer, as in the other helpers, so the steps must run while the
// window that owns it still lives.
void clickOn(Steps &steps, QWidget *widget)
{
    steps.act(QStringLiteral("a click on the widget"), [widget] { menutrip::clickAt(menutrip::centreOf(widget)); });
}

// The edit takes the focus by a click on its left part, then the letters are typed.
void typeInto(Steps &steps, QWidget *edit, const QString &text)
{
    steps.act(QStringLiteral("a click into the edit"),
              [edit] { menutrip::clickAt(edit->mapToGlobal(QPoint(12, edit->height() / 2))); });
    // The keys of an X server go to whatever has the focus. This condition stands between the
    // click and the typing so that the letters reach the edit and not another widget.
    steps.add(QStringLiteral("the edit has the focus"), [edit] { return edit->hasFocus(); });
    steps.act(QStringLiteral("typing"), [text] { menutrip::typeText(text); });
}

// The parent owns the completer, so it goes away with the edit it serves.
QCompleter *completerOf(QObject *parent)
{
    return new QCompleter(kWords, parent);
}

using Build = std::function<Trip(MenuWindow &)>;

// Fills in how the menu opens and which item closes it. The other two parts of a trip, the place
// to click elsewhere and the dialog, need the window and are set by roundTrip().
Trip contextTrip(QWidget *widget, const QString &item)
{
    Trip trip;
    trip.open = [widget](Steps &steps) { rightClickOn(steps, widget); };
    trip.item = item;
    return trip;
}

// The widget here is the one to click, which need not be the one put into the form: for an
// editable combo box it is the drop button.
Trip clickTrip(QWidget *widget, const QString &item)
{
    Trip trip;
    trip.open = [widget](Steps &steps) { clickOn(steps, widget); };
    trip.item = item;
    return trip;
}

// The item must begin with the typed letters, or the completer would filter it out of its menu.
Trip completerTrip(QWidget *edit)
{
    Trip trip;
    trip.open = [edit](Steps &steps) { typeInto(steps, edit, QStringLiteral("al")); };
    trip.item = QStringLiteral("alpine");
    return trip;
}

// Returns a recipe, as the templates below do: no widget is made until the recipe is called with a
// window. That lets builds() be called for its names alone, as everyListedMenuHasItsRow() does.
template<class Edit>
Build lineEditContext()
{
    return [](MenuWindow &w) {
        auto *edit = w.put(new Edit(nullptr));
        // The item picked is "Select all", so the edit is given some text to select.
        edit->setText(QStringLiteral("Some text"));
        return contextTrip(edit, QStringLiteral("Select all"));
    };
}

// Needs just a setCompleter() of its type, so it serves the line edits and the acrylic editable
// combo box alike.
template<class Edit>
Build lineEditCompleter()
{
    return [](MenuWindow &w) {
        auto *edit = w.put(new Edit(nullptr));
        edit->setCompleter(completerOf(edit));
        return completerTrip(edit);
    };
}

template<class Edit>
Build textEditContext()
{
    return [](MenuWindow &w) {
        auto *edit = w.put(new Edit(nullptr));
        edit->setPlainText(QStringLiteral("Some text\nand more"));
        // A text edit may grow with its row. A fixed height holds the row down and leaves the rest
        // of the window to the blank part.
        edit->setFixedHeight(120);
        return contextTrip(edit, QStringLiteral("Select all"));
    };
}

template<class Combo>
Build comboDrop()
{
    return [](MenuWindow &w) {
        auto *combo = w.put(new Combo(nullptr));
        combo->addItems(kChoices);
        return clickTrip(combo, QStringLiteral("Two"));
    };
}

// A click on the text part of an editable combo box goes to the edit, so the drop button is
// clicked instead of the centre.
template<class Combo>
Build editableComboDrop()
{
    return [](MenuWindow &w) {
        auto *combo = w.put(new Combo(nullptr));
        combo->addItems(kChoices);
        return clickTrip(combo->dropButton(), QStringLiteral("Two"));
    };
}

template<class Combo>
Build modelComboDrop()
{
    return [](MenuWindow &w) {
        auto *combo = w.put(new Combo(nullptr));
        // The combo is the model's parent, so the model lives as long as the combo that shows it.
        combo->setModel(new QStringListModel(kChoices, combo));
        QWidget *target = combo;
        // Decided at compile time: a combo built on LineEdit is opened by its drop button, another
        // by a click on itself. In the second case the branch is not instantiated, so that type
        // needs no dropButton().
        if constexpr (std::is_base_of_v<LineEdit, Combo>)
            target = combo->dropButton();
        return clickTrip(target, QStringLiteral("Two"));
    };
}

// The row of each place in scripts/menus_listed.txt and how its menu opens.
QMap<QString, Build> builds()
{
    // The names are keys into the list of menus and must match it letter for letter. The map sorts
    // them, so the order of the inserts is free, but a new name needs its row in the list as well,
    // or everyListedMenuHasItsRow() fails.
    QMap<QString, Build> b;
    b.insert(QStringLiteral("combo box"), comboDrop<ComboBox>());
    b.insert(QStringLiteral("acrylic combo box"), comboDrop<AcrylicComboBox>());
    b.insert(QStringLiteral("editable combo box"), editableComboDrop<EditableComboBox>());
    b.insert(QStringLiteral("acrylic editable combo box"), editableComboDrop<AcrylicEditableComboBox>());
    // This widget has three menus, and so three rows: its drop list, its completer and the context
    // menu of its text.
    b.insert(QStringLiteral("acrylic editable combo box completer"), lineEditCompleter<AcrylicEditableComboBox>());
    b.insert(QStringLiteral("acrylic editable combo box text"), lineEditContext<AcrylicEditableComboBox>());
    b.insert(QStringLiteral("model combo box"), modelComboDrop<ModelComboBox>());
    b.insert(QStringLiteral("editable model combo box"), modelComboDrop<EditableModelComboBox>());
    b.insert(QStringLiteral("line edit"), lineEditContext<LineEdit>());
    b.insert(QStringLiteral("line edit completer"), lineEditCompleter<LineEdit>());
    b.insert(QStringLiteral("acrylic line edit"), lineEditContext<AcrylicLineEdit>());
    b.insert(QStringLiteral("acrylic line edit completer"), lineEditCompleter<AcrylicLineEdit>());
    b.insert(QStringLiteral("acrylic search line edit"), lineEditContext<AcrylicSearchLineEdit>());
    b.insert(QStringLiteral("acrylic search line edit completer"), lineEditCompleter<AcrylicSearchLineEdit>());
    b.insert(QStringLiteral("spin box"), [](MenuWindow &w) {
        auto *box = w.put(new SpinBox(nullptr));
        box->setValue(5);
        return contextTrip(box, QStringLiteral("Select all"));
    });
    b.insert(QStringLiteral("plain text edit"), textEditContext<PlainTextEdit>());
    b.insert(QStringLiteral("text edit"), textEditContext<TextEdit>());
    b.insert(QStringLiteral("text browser"), textEditContext<TextBrowser>());
    b.insert(QStringLiteral("label"), [](MenuWindow &w) {
        auto *label = w.put(new BodyLabel(QStringLiteral("A label to copy"), nullptr));
        // Makes the label's text selectable, so that a right click has a "Select all" to offer.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return contextTrip(label, QStringLiteral("Select all"));
    });
    b.insert(QStringLiteral("breadcrumb bar"), [](MenuWindow &w) {
        auto *bar = w.put(new BreadcrumbBar(nullptr));
        // Twelve folders do not fit in the 260 pixels set below, so the bar has to hide some
        // behind its elide button.
        for (int i = 0; i < 12; ++i)
            bar->addItem(QStringLiteral("folder%1").arg(i), QStringLiteral("Folder %1").arg(i));
        bar->setFixedWidth(260);
        Trip trip;
        trip.open = [bar](Steps &steps) {
            // Checked before the click: if the folders all fitted, there would be no button to
            // press, and the failure would then name the wrong step.
            steps.add(QStringLiteral("the bar hides some folders"), [bar] { return bar->elideButton()->isVisible(); });
            clickOn(steps, bar->elideButton());
        };
        // The second of Folder 0 to Folder 11, expected among the hidden ones.
        trip.item = QStringLiteral("Folder 1");
        return trip;
    });
    // Shared by the two command bar rows, which set the width themselves. They capture it by copy
    // because they run after builds() has returned, when a reference to this local would dangle.
    const auto commandBar = [](CommandBar *bar) {
        for (int i = 0; i < 10; ++i)
            bar->addAction(QIcon(), QStringLiteral("Command %1").arg(i));
        Trip trip;
        trip.open = [bar](Steps &steps) {
            steps.add(QStringLiteral("the bar hides some commands"), [bar] { return bar->moreButton()->isVisible(); });
            clickOn(steps, bar->moreButton());
        };
        // The last of Command 0 to Command 9, so it is in the menu as soon as the bar hides
        // anything from its end.
        trip.item = QStringLiteral("Command 9");
        return trip;
    };
    b.insert(QStringLiteral("command bar"), [commandBar](MenuWindow &w) {
        auto *bar = w.put(new CommandBar(nullptr));
        bar->setFixedWidth(300);
        return commandBar(bar);
    });
    b.insert(QStringLiteral("command bar view"), [commandBar](MenuWindow &w) {
        auto *view = w.put(new CommandBarView(nullptr));
        // Its buttons show icons alone: a narrower bar hides some.
        view->bar()->setFixedWidth(120);
        return commandBar(view->bar());
    });
    b.insert(QStringLiteral("plot"), [](MenuWindow &w) {
        auto *plot = w.put(new RealtimePlotWidget(nullptr));
        plot->setFixedHeight(260);
        return contextTrip(plot, QStringLiteral("Grid"));
    });
    // The item lies in a submenu, so opening takes four steps, and the menu is closed from the
    // submenu, not from the plot's own menu.
    b.insert(QStringLiteral("plot points"), [](MenuWindow &w) {
        auto *plot = w.put(new RealtimePlotWidget(nullptr));
        plot->setFixedHeight(260);
        Trip trip;
        trip.open = [plot](Steps &steps) {
            rightClickOn(steps, plot);
            // The row's place is read in the next step, so a menu has to be up and settled first.
            steps.add(QStringLiteral("the plot's menu shows"), [] { return menutrip::settledMenu() != nullptr; });
            // A condition that also acts: it moves the pointer when the row is found, and holds
            // only then.
            steps.add(QStringLiteral("the pointer on \"Maximum visible points\""), [] {
                const std::optional<QPoint> row = menutrip::rowCentre(QStringLiteral("Maximum visible points"));
                if (row)
                    menutrip::moveTo(*row);
                return row.has_value();
            });
            steps.add(QStringLiteral("the points menu shows"), [] {
                auto *menu = menutrip::settledMenu();
                // A settled menu alone proves nothing here, since the plot's own menu is still up;
                // it has to be the submenu.
                return menu && menu->isSubMenu();
            });
        };
        trip.item = QStringLiteral("5000");
        return trip;
    });
    return b;
}

} // namespace menusxcb

// Two tests hold the list of menus against the sources and against builds(). The other three run
// roundTrip() over the listed rows, one for each way of closing.
class TestMenusXcb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole test case, so no later test has to ask again.
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        kittest::isolateDesktopSettings();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void everyPlaceThatMakesAMenuIsListed()
    {
        // Three outcomes: no value means that the check could not run and is skipped, an empty
        // text passes, and any other text is the failure's message.
        const std::optional<QString> problems = menutrip::menuListProblems();
        if (!problems)
            QSKIP("needs python3 to read the sources");
        QVERIFY2(problems->isEmpty(), qPrintable(*problems));
    }

    void everyListedMenuHasItsRow()
    {
        // Equality catches both mistakes: a listed menu without a recipe and a recipe that is not
        // listed.
        QCOMPARE(menutrip::sortedRows(QStringLiteral("kit_tst_menusxcb")), menusxcb::builds().keys());
    }

    // After the menu closes, the next dialog over its window is drawn and takes a key.
    void aDialogAfterAMenuClosedByEscape_data() { menutrip::addMenuRows(QStringLiteral("kit_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByEscape() { roundTrip(menutrip::Close::Escape); }
    void aDialogAfterAMenuClosedByAClickElsewhere_data() { menutrip::addMenuRows(QStringLiteral("kit_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByAClickElsewhere() { roundTrip(menutrip::Close::ClickElsewhere); }
    void aDialogAfterAMenuClosedByAnItem_data() { menutrip::addMenuRows(QStringLiteral("kit_tst_menusxcb")); }
    void aDialogAfterAMenuClosedByAnItem() { roundTrip(menutrip::Close::Item); }

private:
    // The row's menu opened, closed that way, and a dialog after it.
    void roundTrip(menutrip::Close close)
    {
        QFETCH(QString, menu);
        // An unknown name gives an empty function, and calling that would throw, hence the check
        // before the call.
        const menusxcb::Build build = menusxcb::builds().value(menu);
        QVERIFY2(build, "the row opens no menu");
        // A new window for each row, so no menu or focus is left over from the row before. It is
        // declared before the trip, whose functions refer to it, and so outlives them.
        menusxcb::MenuWindow window;
        menutrip::Trip trip = build(window);
        // A function and not a rectangle, because the window has no final place on the screen yet.
        trip.elsewhere = [&window] { return menutrip::globalRect(window.blank); };
        trip.openDialog = [&window] {
            auto *box = new MessageBox(QStringLiteral("Saved"), QStringLiteral("The dialog after the menu."), &window);
            box->setAttribute(Qt::WA_DeleteOnClose);
            // open() returns at once, where exec() would block in a loop of its own and keep the
            // trip from looking at the dialog. Closing deletes the box; if it is never closed, its
            // parent window does.
            box->open();
        };
        // The trip sends real clicks and keys, so the window must be on the screen and active
        // before it starts.
        QVERIFY(menutrip::shownActive(&window));

        const QString failure = menutrip::roundTripFailure(trip, close);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(TestMenusXcb)
#include "tst_menusxcb.moc"
