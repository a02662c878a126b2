/*
 * Checks how kit widgets get their style sheet text, from class name to sheet, through
 * substitution of theme variables, to the pruned text on the widget, and then the colour functions
 * those sheets draw on. Most tests register a widget through applyStyleClass(), setStyleSheet() or
 * setCustomStyleSheet(), change the theme, accent, fonts or a property, and read back the widget's
 * text, its properties, its size or its pixels. Two texts matter throughout: styleSheet() is what
 * the widget carries, appliedStyleSheet() the complete text it stands for. The theme, accent,
 * fonts and widget records live in singletons shared by all tests; init() resets the first two
 * before each run.
 */
#include "kit/common/sableconfig.h"
#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "kit/components/cards/cardwidget.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/settings/settingcard.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QRegularExpression>
#include <QTest>

using namespace SableQt;

namespace {

// Counts how often widgets are polished and unpolished, to see repolishes.
class CountingStyle : public QProxyStyle
{
public:
    int polishes = 0;
    int unpolishes = 0;
    // Just the QWidget overload is counted. The override would hide the base class's other
    // polish() overloads, which the using declarations below bring back.
    void polish(QWidget *widget) override
    {
        ++polishes;
        QProxyStyle::polish(widget);
    }
    void unpolish(QWidget *widget) override
    {
        ++unpolishes;
        QProxyStyle::unpolish(widget);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};

// A button whose left padding, and so the width the style gives it, follows its "mode" property
// and the theme; the style asked directly, as layouts and size hints do, without polishing it.
const char *const kModeSheet = "QPushButton { border: none; padding: 0px; }"
                               " QPushButton[mode=\"a\"] { padding-left: 10px; }"
                               " QPushButton[mode=\"b\"] { padding-left: 30px; }";

// Gives the width for contents of 10 by 10, so the result is 10 plus the sheet's padding: with
// kModeSheet 10 without a mode, 20 for "a" and 40 for "b". The button is passed along because the
// style finds its rules through the widget.
int styledWidth(QPushButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(10, 10), &button).width();
}

// A file that cannot be opened gives an empty string, which the caller's isEmpty() check turns
// into a failure naming the sheet.
QString readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// Matches the start of a name, so --ThemeColorPrimary and its longer or shorter relatives all
// count as left over.
const QRegularExpression kLeftoverVariable(QStringLiteral("--(ThemeColor|FontFamilies)"));

// Nested kit widgets as the gallery shows them: a card holding buttons, a dialog holding a
// line edit, setting cards with their controls, a command bar holding buttons; returns the
// window to picture.
QWidget *nestedFixture(const QString &kind, QWidget *host)
{
    // The dialog is returned in place of the host and handled before the host gets a layout, so
    // callers must size, show and picture the returned widget, not the one they passed in.
    if (kind == QLatin1String("dialog holding a line edit")) {
        auto *dialog = new Dialog(QStringLiteral("Rename"), QStringLiteral("A new name for the item"), host);
        auto *edit = new LineEdit(dialog);
        edit->setText(QStringLiteral("Pump 3"));
        dialog->textLayout()->addWidget(edit);
        return dialog;
    }
    auto *column = new QVBoxLayout(host);
    if (kind == QLatin1String("card holding buttons")) {
        auto *card = new CardWidget(host);
        auto *row = new QHBoxLayout(card);
        row->addWidget(new PushButton(QStringLiteral("Standard"), card));
        row->addWidget(new PrimaryPushButton(QStringLiteral("Primary"), card));
        row->addWidget(new TransparentPushButton(QStringLiteral("Transparent"), card));
        auto *tool = new ToolButton(card);
        tool->setText(QStringLiteral("T"));
        row->addWidget(tool);
        column->addWidget(card);
    } else if (kind == QLatin1String("setting cards")) {
        column->addWidget(new PushSettingCard(QStringLiteral("Choose"), SableIcon::Folder, QStringLiteral("Folder"),
                                              QStringLiteral("Where files go"), host));
        column->addWidget(new PrimaryPushSettingCard(QStringLiteral("Update"), SableIcon::Update,
                                                     QStringLiteral("Updates"), QString(), host));
        column->addWidget(new SwitchSettingCard(SableIcon::Brush, QStringLiteral("Dark title"), QString(), host));
        // A plain setting card with two controls added by hand, so that a line edit and a button
        // are also tried inside a card that did not make them itself.
        auto *card = new SettingCard(SableIcon::Edit, QStringLiteral("Name"), QStringLiteral("Shown in lists"), host);
        card->widgetLayout()->addWidget(new LineEdit(card));
        card->widgetLayout()->addWidget(new PushButton(QStringLiteral("Apply"), card));
        column->addWidget(card);
    } else {
        // Any kind text not matched above ends here.
        auto *bar = new CommandBar(host);
        for (const char *text : {"Cut", "Copy", "Paste"})
            bar->addWidget(new PushButton(QString::fromLatin1(text), bar));
        column->addWidget(bar);
    }
    return host;
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }

    // Qt Test runs this before each test function and each data row, so a test may leave the theme
    // dark or the accent changed. It does not touch the configured fonts; a test that changes
    // those has to put them back.
    void init()
    {
        ThemeManager::instance()->setTheme(Theme::Light);
        ThemeManager::instance()->setAccentColor(QColor("#009faa"));
    }

    void everySheetExistsInBothThemes()
    {
        // Sheets whose light and dark files must be identical. The others are not required to
        // differ.
        const QStringList same{"sable_window", "navigation_interface", "card_widget", "flip_view",
                               "icon_widget",  "pips_pager",           "tab_view"};
        for (int id = 0; id < SableStyleSheetCount; ++id) {
            const QString name = styleSheetName(SableStyleSheet(id));
            const QString light = readResource(QStringLiteral(":/qsablewidgets/qss/light/%1.qss").arg(name));
            const QString dark = readResource(QStringLiteral(":/qsablewidgets/qss/dark/%1.qss").arg(name));
            QVERIFY2(!light.isEmpty() && !dark.isEmpty(), qPrintable(name));
            QCOMPARE(loadStyleSheet(SableStyleSheet(id), Theme::Light), light);
            QCOMPARE(loadStyleSheet(SableStyleSheet(id), Theme::Dark), dark);
            if (same.contains(name))
                QVERIFY2(light == dark, qPrintable(name));
        }
        // The loop proves that each sheet has its file; the equal counts add that neither
        // directory holds a file without a sheet number.
        QCOMPARE(QDir(":/qsablewidgets/qss/light").entryList(QDir::Files).size(), SableStyleSheetCount);
        QCOMPARE(QDir(":/qsablewidgets/qss/dark").entryList(QDir::Files).size(), SableStyleSheetCount);
        // Numbers outside the range, above or below, give the name of the global sheet instead of
        // failing.
        QCOMPARE(styleSheetName(SableStyleSheet(39)), QStringLiteral("global"));
        QCOMPARE(styleSheetName(SableStyleSheet(-1)), QStringLiteral("global"));
        QCOMPARE(styleSheetName(SableStyleSheet::ExpandSettingCard), QStringLiteral("expand_setting_card"));
    }

    void everySheetParsesAfterSubstitution()
    {
        // Qt reports unparsable sheets as warnings: none may appear.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QWidget holder;
        for (int id = 0; id < SableStyleSheetCount; ++id) {
            for (Theme theme : {Theme::Light, Theme::Dark}) {
                const QString text = substituteStyleVariables(loadStyleSheet(SableStyleSheet(id), theme), theme);
                // A variable the substitution does not know would stay in the text as it is, and
                // this names the problem more directly than a parse warning.
                QVERIFY(!text.contains(kLeftoverVariable));
                holder.setStyleSheet(text);
                // Forces the style to read the new text at once; the holder is never shown, so
                // nothing else would polish it.
                holder.ensurePolished();
            }
        }
    }

    void mapsStyleClassesToSheets_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<SableStyleSheet>("sheet");
        QTest::newRow("push button") << "PushButton" << SableStyleSheet::Button;
        QTest::newRow("tag") << "Tag" << SableStyleSheet::Button;
        QTest::newRow("radio button") << "RadioButton" << SableStyleSheet::Button;
        QTest::newRow("avatar") << "AvatarWidget" << SableStyleSheet::Label;
        QTest::newRow("text browser") << "TextBrowser" << SableStyleSheet::LineEdit;
        QTest::newRow("completer menu") << "AcrylicCompleterMenu" << SableStyleSheet::Menu;
        QTest::newRow("compact date time") << "CompactDateTimeEdit" << SableStyleSheet::SpinBox;
        QTest::newRow("breadcrumb") << "BreadcrumbBar" << SableStyleSheet::Pivot;
        QTest::newRow("title bar") << "SableTitleBar" << SableStyleSheet::SableWindow;
        QTest::newRow("cycle list") << "CycleListWidget" << SableStyleSheet::TimePicker;
        QTest::newRow("icon widget") << "IconWidget" << SableStyleSheet::IconWidget;
        QTest::newRow("custom colour card") << "CustomColorSettingCard" << SableStyleSheet::ExpandSettingCard;
        // The last three rows pin the fallback: a name that is not in the mapping gives the global
        // sheet, and the lookup does not ignore case.
        QTest::newRow("unknown") << "NoSuchWidget" << SableStyleSheet::Global;
        QTest::newRow("case matters") << "pushbutton" << SableStyleSheet::Global;
        QTest::newRow("slider has no class") << "Slider" << SableStyleSheet::Global;
    }

    void mapsStyleClassesToSheets()
    {
        QFETCH(QString, className);
        QFETCH(SableStyleSheet, sheet);
        QCOMPARE(styleSheetForClass(className), sheet);
    }

    void styleClassAppliesTheSubstitutedSheet()
    {
        ThemeManager::instance()->setAccentColor(QColor("#3366cc"));
        QPushButton button;
        applyStyleClass(&button, QStringLiteral("PushButton"));
        button.show();
        QCOMPARE(button.property("sqw").toString(), QStringLiteral("PushButton"));
        // The number of the sheet the class maps to, kept on the widget beside the class name and
        // the theme its text was made for.
        QCOMPARE(button.property("sqw-style-source").toInt(), 1);
        QCOMPARE(button.property("sqwTheme").toString(), QStringLiteral("light"));

        const QString text = StyleSheetManager::instance()->appliedStyleSheet(&button);
        QCOMPARE(text, StyleSheetManager::instance()->composeStyleSheet(&button, SableStyleSheet::Button, Theme::Light));
        QVERIFY(!text.contains(kLeftoverVariable));
        QVERIFY(text.contains(colorShade(QColor("#3366cc"), ThemeColorShade::Primary, Theme::Light).name()));
        QVERIFY(text.contains(colorShade(QColor("#3366cc"), ThemeColorShade::Light1, Theme::Light).name()));
        QStringList quoted;
        // Rebuilds the font list as the sheet must hold it: each resolved family in double quotes,
        // joined by a comma and a blank, as in "First", "Second".
        for (const QString &family : resolveFontFamilies(SableConfig::instance()->fontFamilies()))
            quoted << '"' + family + '"';
        QVERIFY(text.contains(quoted.join(", ")));

        // The button itself carries the rules that can reach it or its children, not those that
        // only the family's other classes take (they carry them themselves).
        const QString own = button.styleSheet();
        QVERIFY(own.contains(QLatin1String("QPushButton[sqw=\"PushButton\"]")));
        QVERIFY(!own.contains(QLatin1String("[sqw=\"ToolButton\"]")));
        QVERIFY(text.contains(QLatin1String("[sqw=\"ToolButton\"]")));
        // Pins that pruning pays off: the button's own text must be less than a quarter of the
        // complete one.
        QVERIFY(own.size() * 4 < text.size());

        // The accent follows into the sheet.
        ThemeManager::instance()->setAccentColor(QColor("#cc3366"));
        QVERIFY(StyleSheetManager::instance()->appliedStyleSheet(&button).contains(
            colorShade(QColor("#cc3366"), ThemeColorShade::Primary, Theme::Light).name()));
    }

    // Widgets of one class carry one text, composed again when the accent or the fonts change
    // (the composed texts are kept per theme, accent and configured fonts).
    void widgetsOfAClassShareTheirTextUntilAccentOrFontsChange()
    {
        ThemeManager::instance()->setAccentColor(QColor("#3366cc"));
        QPushButton first;
        QPushButton second;
        applyStyleClass(&first, QStringLiteral("PushButton"));
        applyStyleClass(&second, QStringLiteral("PushButton"));
        first.show();
        second.show();
        // isSharedWith() is stricter than equality: both strings must point to the same data, so
        // two equal but separately composed texts would fail.
        QVERIFY(first.styleSheet().isSharedWith(second.styleSheet()));
        // Asks the service each time it is called, so the same lambda reads the texts before and
        // after each change.
        const auto applied = [](const QWidget &widget) { return StyleSheetManager::instance()->appliedStyleSheet(&widget); };
        QVERIFY(applied(first).isSharedWith(applied(second)));

        // Another installed family than the ones in use (only installed ones are written).
        const QStringList fonts = SableConfig::instance()->fontFamilies();
        const QStringList inUse = resolveFontFamilies(fonts);
        QString other;
        for (const QString &family : QFontDatabase::families()) {
            // A family already in use would be in the text from the start and prove nothing; one
            // with a quote in its name would not match the simple quoting used below.
            if (!inUse.contains(family) && !family.contains(QLatin1Char('"'))) {
                other = family;
                break;
            }
        }
        if (other.isEmpty())
            QSKIP("only one font family is installed");
        const QString quotedOther = QLatin1Char('"') + other + QLatin1Char('"');
        QVERIFY(!applied(first).contains(quotedOther));
        SableConfig::instance()->setFontFamilies({other});
        // The second argument makes the pass apply the texts now instead of marking hidden
        // widgets, so the result can be read on the next line.
        updateStyleSheets(Theme::Auto, false);
        QVERIFY(applied(first).contains(quotedOther));
        QCOMPARE(applied(second), applied(first));
        QCOMPARE(second.styleSheet(), first.styleSheet());
        // init() does not reset the fonts, so they are restored here for the tests that follow.
        // The pass after it also shows that the earlier text comes back, without the other family.
        SableConfig::instance()->setFontFamilies(fonts);
        updateStyleSheets(Theme::Auto, false);
        QVERIFY(!applied(first).contains(quotedOther));

        ThemeManager::instance()->setAccentColor(QColor("#cc3366"));
        const QString accent = colorShade(QColor("#cc3366"), ThemeColorShade::Primary, Theme::Light).name();
        // The accent alone now changes, with the fonts as at the start; both buttons must have
        // left the text composed for #3366cc.
        QVERIFY(applied(first).contains(accent));
        QVERIFY(applied(second).contains(accent));
    }

    // Widgets given the same custom texts (a page of coloured labels) carry one copy of their
    // text between them, and keep no second, complete copy of it: that one is composed when
    // asked for.
    void widgetsWithTheSameCustomTextsShareOneCopy()
    {
        QWidget page;
        QList<BodyLabel *> labels;
        for (int i = 0; i < 3; ++i) {
            labels.append(new BodyLabel(&page));
            // The first colour is for the light theme, the second for the dark one; all three
            // labels get the same pair, which is what lets them share.
            labels.last()->setTextColor(QColor(200, 30, 30), QColor(255, 160, 160));
        }
        page.show();
        const QString own = labels.first()->styleSheet();
        // The colour is written with its alpha, 255 for an opaque one, so QColor(200, 30, 30) has
        // to be looked for in this form.
        QVERIFY(own.contains(QLatin1String("rgba(200, 30, 30, 255)")));
        for (BodyLabel *label : std::as_const(labels)) {
            // Holding a copy in "own" does not disturb the check, since copying a QString shares
            // its data.
            QVERIFY(label->styleSheet().isSharedWith(own));
            // A complete or custom text stored as a property would be a further string on each
            // label; both properties must be absent.
            QVERIFY(!label->property("sqw-applied-qss").isValid());
            QVERIFY(!label->property("sqw-light-qss").isValid());
        }
        // The complete text is the whole label family followed by a newline and the custom rule.
        // The TitleLabel rule shows that it is not the pruned text of a BodyLabel.
        const QString complete = StyleSheetManager::instance()->appliedStyleSheet(labels.first());
        QVERIFY(complete.endsWith(QLatin1String("\nQLabel[sqw=\"BodyLabel\"]{color:rgba(200, 30, 30, 255)}")));
        QVERIFY(complete.contains(QLatin1String("QLabel[sqw=\"TitleLabel\"]")));

        // Another colour on one of them is its own text; the others keep theirs.
        labels.last()->setTextColor(QColor(30, 30, 200), QColor(160, 160, 255));
        QVERIFY(labels.last()->styleSheet().contains(QLatin1String("rgba(30, 30, 200, 255)")));
        QVERIFY(labels.first()->styleSheet().isSharedWith(labels.at(1)->styleSheet()));
        // The page is visible, so the labels are restyled during this call and their texts can be
        // read straight away.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(labels.first()->styleSheet().contains(QLatin1String("rgba(255, 160, 160, 255)")));
        QVERIFY(labels.first()->styleSheet().isSharedWith(labels.at(1)->styleSheet()));
        QVERIFY(labels.last()->styleSheet().contains(QLatin1String("rgba(160, 160, 255, 255)")));
    }

    // A destroyed widget's record is not taken for a new widget's, even one made where it was
    // (the allocator hands the same place out again), and the records of the dead are swept.
    void aNewWidgetNeverInheritsADestroyedOnesTexts()
    {
        StyleSheetManager *manager = StyleSheetManager::instance();
        const int before = manager->widgetCount();
        // Each round frees a coloured label and makes a plain one of the same type at once, the
        // pattern most likely to get the same address. Many rounds also leave many dead records to
        // be swept.
        for (int i = 0; i < 600; ++i) {
            auto *coloured = new BodyLabel;
            coloured->setTextColor(QColor(1, 2, 3), QColor(4, 5, 6));
            delete coloured;
            auto *plain = new BodyLabel;
            // No applyStyleClass() is needed here: a BodyLabel is already registered when its
            // constructor returns.
            QVERIFY(manager->contains(plain));
            QVERIFY(!plain->styleSheet().contains(QLatin1String("rgba(1, 2, 3")));
            QVERIFY(!manager->appliedStyleSheet(plain).contains(QLatin1String("rgba(1, 2, 3")));
            delete plain;
            QVERIFY(!manager->contains(plain));
        }
        // After 1200 labels made and destroyed the count is back where it began, so no record of a
        // dead widget is counted.
        QCOMPARE(manager->widgetCount(), before);
    }

    void unknownClassFallsBackToTheGlobalSheet()
    {
        QLabel label;
        applyStyleClass(&label, QStringLiteral("NoSuchWidget"));
        QCOMPARE(label.property("sqw-style-source").toInt(), 0);
        const QString applied = StyleSheetManager::instance()->appliedStyleSheet(&label);
        // Without custom texts, the complete text is exactly the loaded sheet with its variables
        // replaced, blanks and all.
        QCOMPARE(applied, substituteStyleVariables(loadStyleSheet(SableStyleSheet::Global, Theme::Light), Theme::Light));
        QVERIFY(applied.contains("color: #1f1f1f"));
        // The same rule in the two forms: "color: #1f1f1f" in the complete text, "color:#1f1f1f"
        // in the compacted one the widget carries.
        QVERIFY(label.styleSheet().contains("color:#1f1f1f"));
        // A second class on a registered widget replaces the first: the source number moves from
        // the global sheet to the label one.
        applyStyleClass(&label, QStringLiteral("BodyLabel"));
        QCOMPARE(label.property("sqw-style-source").toInt(), int(SableStyleSheet::Label));
    }

    // The slot run on a widget the service keeps no record of: it gets the complete text,
    // which its applied text names, and a later empty text takes it off again.
    void updatingAnUnregisteredWidget()
    {
        QPushButton button;
        // The two properties are set by hand, as applyStyleClass() would leave them, so that the
        // service has a class and a sheet number to go by but no record.
        button.setProperty("sqw", QStringLiteral("PushButton"));
        button.setProperty("sqw-style-source", int(SableStyleSheet::Button));
        StyleSheetManager::instance()->updateWidget(&button, Theme::Light);
        QVERIFY(!StyleSheetManager::instance()->contains(&button));
        // The text is unpruned here, as the ToolButton rules checked below confirm; a registered
        // PushButton does not carry them.
        QCOMPARE(button.styleSheet(), StyleSheetManager::instance()->composeStyleSheet(&button, SableStyleSheet::Button, Theme::Light));
        QCOMPARE(StyleSheetManager::instance()->appliedStyleSheet(&button), button.styleSheet());
        QVERIFY(button.styleSheet().contains(QLatin1String("[sqw=\"ToolButton\"]")));
    }

    void registersOnceAndForgetsDestroyedWidgets()
    {
        StyleSheetManager *manager = StyleSheetManager::instance();
        const int before = manager->widgetCount();
        auto *widget = new QWidget;
        setStyleSheet(widget, SableStyleSheet::Label);
        // Three registrations of one widget, each with another sheet, must make one record, so the
        // count rises by one and not by three.
        setStyleSheet(widget, SableStyleSheet::Button);
        applyGlobalStyleSheet(widget, Theme::Dark);
        QVERIFY(manager->contains(widget));
        QCOMPARE(manager->widgetCount(), before + 1);
        // The theme given to the call counts, although the manager's theme is Light in this test.
        QCOMPARE(widget->property("sqwTheme").toString(), QStringLiteral("dark"));
        delete widget;
        QVERIFY(!manager->contains(widget));
        QCOMPARE(manager->widgetCount(), before);
    }

    // A page closing destroys its widgets in any order while others register; the survivors
    // are counted and restyled, the dead never touched.
    void manyDestroyedAmongLiveWidgets()
    {
        StyleSheetManager *manager = StyleSheetManager::instance();
        const int before = manager->widgetCount();
        QList<QWidget *> widgets;
        for (int i = 0; i < 300; ++i) {
            widgets.append(new QWidget);
            setStyleSheet(widgets.last(), SableStyleSheet::Label);
        }
        // Deletes indexes 299, 296 and so on down to 2, which is 100 widgets and leaves 200. Going
        // downwards keeps the indexes still to come valid, since takeAt() shifts just the later
        // entries.
        for (int i = 299; i >= 0; i -= 3)
            delete widgets.takeAt(i);
        // Each round registers one widget and destroys an older one, so the list stays at 200: it
        // ends with 150 from the first batch and 50 new ones.
        for (int i = 0; i < 50; ++i) {
            widgets.append(new QWidget);
            setStyleSheet(widgets.last(), SableStyleSheet::Button);
            delete widgets.takeAt(i * 2);
        }
        QCOMPARE(manager->widgetCount(), before + widgets.size());
        // These widgets were never shown, so a lazy pass would merely mark them; the non-lazy one
        // must reach each of the 200.
        updateStyleSheets(Theme::Dark, false);
        for (QWidget *widget : qAsConst(widgets))
            QCOMPARE(widget->property("sqwTheme").toString(), QStringLiteral("dark"));
        qDeleteAll(widgets);
        QCOMPARE(manager->widgetCount(), before);
        updateStyleSheets(Theme::Light, false);
    }

    void customSheetsFollowTheTheme()
    {
        QWidget widget;
        // The widget has no class and no sheet yet. Giving it custom texts is enough to register
        // it, with the global sheet as its family.
        setCustomStyleSheet(&widget, "QWidget { background: #010101; }", "QWidget { background: --ThemeColorPrimary; }");
        QVERIFY(StyleSheetManager::instance()->contains(&widget));
        const auto applied = [&] { return StyleSheetManager::instance()->appliedStyleSheet(&widget); };
        // Ten characters are enough to show that the family's text comes first; the next check
        // shows that the custom text comes last, after a newline.
        QVERIFY(applied().startsWith(loadStyleSheet(SableStyleSheet::Global, Theme::Light).left(10)));
        QVERIFY(applied().endsWith("\nQWidget { background: #010101; }"));
        // The custom text follows the family's on the widget itself, as it is.
        QVERIFY(widget.styleSheet().endsWith("\nQWidget { background: #010101; }"));

        // A new dark text while light: the composed text does not change.
        const QString before = widget.styleSheet();
        // The light text is the same as before, so what the widget carries now must not move, but
        // the new dark text has to be remembered for the theme change below.
        setCustomStyleSheet(&widget, "QWidget { background: #010101; }", "QWidget { background: #020202; }");
        QCOMPARE(widget.styleSheet(), before);

        // A hidden widget would just be marked by the theme change; shown, it gets the dark text
        // during the call.
        widget.show();
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(applied().endsWith("\nQWidget { background: #020202; }"));
        QVERIFY(widget.styleSheet().endsWith("\nQWidget { background: #020202; }"));
    }

    void sameCustomTextsChangeNothing()
    {
        QWidget widget;
        setCustomStyleSheet(&widget, "QWidget { color: red; }", "QWidget { color: blue; }");
        // Set behind the service's back as a marker: had the repeated call composed the text
        // again, green would be gone.
        widget.setStyleSheet(QStringLiteral("QWidget { color: green; }"));
        setCustomStyleSheet(&widget, "QWidget { color: red; }", "QWidget { color: blue; }");
        QCOMPARE(widget.styleSheet(), QStringLiteral("QWidget { color: green; }"));
    }

    void lazyUpdateMarksHiddenWidgetsAndAppliesOnShow()
    {
        QPushButton hidden;
        applyStyleClass(&hidden, QStringLiteral("PushButton"));
        const QString light = hidden.styleSheet();
        ThemeManager::instance()->setTheme(Theme::Dark);
        // A hidden widget keeps its old text and gets a mark instead. "sqwTheme" stays at light
        // because it tells which theme the present text was made for, not which one is in force.
        QCOMPARE(hidden.styleSheet(), light);
        QCOMPARE(hidden.property("sqw-dirty-qss").toBool(), true);
        QCOMPARE(hidden.property("sqwTheme").toString(), QStringLiteral("light"));

        // A page about to be pictured brings its descendants up to date.
        QWidget page;
        // Styled while the theme is dark, so the switch back to light makes it out of date, and
        // once updated it must match the light text saved from the other button.
        auto *child = new QPushButton(&page);
        applyStyleClass(child, QStringLiteral("PushButton"));
        ThemeManager::instance()->setTheme(Theme::Light);
        QVERIFY(child->property("sqw-dirty-qss").toBool());
        // The page itself was never given a style class; the call still has to find the marked
        // child below it.
        StyleSheetManager::instance()->applyIfDirty(&page);
        QVERIFY(!child->property("sqw-dirty-qss").toBool());
        QCOMPARE(child->styleSheet(), light);

        // A non-lazy pass styles hidden widgets at once.
        updateStyleSheets(Theme::Dark, false);
        QVERIFY(!hidden.property("sqw-dirty-qss").toBool());
        QCOMPARE(hidden.property("sqwTheme").toString(), QStringLiteral("dark"));
        QVERIFY(hidden.styleSheet() != light);
    }

    void paintOfADirtyWidgetQueuesItsUpdate()
    {
        QPushButton button;
        applyStyleClass(&button, QStringLiteral("PushButton"));
        button.show();
        // The mark is set by hand, as the theme change has none to leave on a visible widget: that
        // would be restyled at once.
        button.setProperty("sqw-dirty-qss", true);
        button.repaint();
        QVERIFY(button.property("sqw-dirty-qss").toBool()); // queued, not at once
        // The queued update needs the event loop, which QTRY_VERIFY runs while it waits.
        QTRY_VERIFY(!button.property("sqw-dirty-qss").toBool());
    }

    void selectorPropertiesRepolishButOwnPropertiesDoNot()
    {
        CountingStyle style; // a widget does not own the style set on it: it must outlive the label
        QLabel label;
        label.setStyle(&style);
        applyStyleClass(&label, QStringLiteral("BodyLabel"));
        // Taken after the class is applied, so what styling itself costs is not counted.
        const int base = style.polishes + style.unpolishes;
        // Names of the service's own and of Qt's internal kind are no selector properties, and
        // setting them must leave both counters alone.
        label.setProperty("sqw-custom", 1);
        label.setProperty("_q_internal", 1);
        QCOMPARE(style.polishes + style.unpolishes, base);
        // The label is never shown, and polishesOnceAtTheFirstShowAndOnEachChangeAfter() expects
        // no polish before a first show; the sum with the unpolishes makes the reaction visible
        // here too.
        label.setProperty("isError", true);
        QVERIFY(style.polishes + style.unpolishes > base);
    }

    // Style queries on a widget see its current selector properties and sheet text whether or
    // not it was ever shown, and after its first show as well.
    void styleQueriesSeeChangesBeforeAndAfterTheFirstShow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("width");
        // Widths are 10 of contents plus the left padding in force: mode "a" gives 10 + 10 = 20,
        // and "ab" ends on "b" with 10 + 30 = 40.
        QTest::newRow("one property change") << "a" << 20;
        QTest::newRow("two property changes") << "ab" << 40;
        QTest::newRow("three property changes") << "aba" << 20;
        QTest::newRow("new custom text") << "text" << 60;
        // The new text has no rule for mode "a", so the property set before it no longer matters:
        // 10 + 50 = 60.
        QTest::newRow("property then new custom text") << "a text" << 60;
        QTest::newRow("theme change") << "dark" << 80;
        // The dark text has no mode rules at all, so "b" changes nothing there: 10 + 70 = 80.
        QTest::newRow("property then theme change") << "b dark" << 80;
    }

    void styleQueriesSeeChangesBeforeAndAfterTheFirstShow()
    {
        QFETCH(QString, change);
        QFETCH(int, width);
        const QString dark = QStringLiteral("QPushButton { border: none; padding: 0px; padding-left: 70px; }");
        QWidget window;
        auto *button = new QPushButton(&window);
        setCustomStyleSheet(button, kModeSheet, dark);
        QCOMPARE(styledWidth(*button), 10);
        // Steps are separated by blanks. A step other than "text" or "dark" is read letter by
        // letter, so "aba" sets the property three times without a query in between.
        for (const QString &step : change.split(' ')) {
            if (step == "text")
                setCustomStyleSheet(button,
                                    "QPushButton { border: none; padding: 0px; padding-left: 50px; }"
                                    " QPushButton[mode=\"b\"] { padding-left: 30px; }",
                                    dark);
            else if (step == "dark")
                updateStyleSheets(Theme::Dark, false);
            else
                for (QChar mode : step)
                    button->setProperty("mode", QString(mode));
        }
        // The changes and the width query above must not have polished the button, otherwise the
        // next check would not cover the state before a first show.
        QVERIFY(!button->testAttribute(Qt::WA_WState_Polished));
        QCOMPARE(styledWidth(*button), width);
        window.show();
        // Showing the window polishes its children; the width must be the same as when it was
        // asked early.
        QVERIFY(button->testAttribute(Qt::WA_WState_Polished));
        QCOMPARE(styledWidth(*button), width);

        // Shown, it still restyles on a change.
        ThemeManager::instance()->setTheme(Theme::Light);
        button->setProperty("mode", "b");
        // The same on every row, 10 + 30: both light texts contain the rule for mode "b", so the
        // row's earlier steps do not matter.
        QCOMPARE(styledWidth(*button), 40);
    }

    // A never-shown widget is not polished for each change to its selector properties: its
    // first show polishes it once. A shown widget is polished again on every change.
    void polishesOnceAtTheFirstShowAndOnEachChangeAfter()
    {
        CountingStyle style;
        QWidget window;
        auto *button = new QPushButton(&window);
        // Set before the sheet, so that the style sheet handling works on top of the counting
        // style and its polishes are seen.
        button->setStyle(&style);
        setCustomStyleSheet(button, kModeSheet, kModeSheet);
        button->setProperty("mode", "a");
        button->setProperty("mode", "b");
        button->setProperty("hasIcon", true);
        // Three selector properties were set and none caused a polish; the show below makes up for
        // all of them with one.
        QCOMPARE(style.polishes, 0);
        window.show();
        QCOMPARE(style.polishes, 1);
        button->setProperty("mode", "a");
        QCOMPARE(style.polishes, 2);
        QCOMPARE(styledWidth(*button), 20);
        // The custom text is the same for both themes. The width query just before adds no polish,
        // so the count goes from 2 straight to 3.
        ThemeManager::instance()->setTheme(Theme::Dark); // a new text: Qt restyles it itself, once
        QCOMPARE(style.polishes, 3);
    }

    // A widget carries its family's text pruned to the rules that can reach it or its
    // descendants; nested kit widgets look exactly as with the complete text on each.
    void prunedTextsLookLikeTheCompleteOnes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Theme>("theme");
        for (const char *kind : {"card holding buttons", "dialog holding a line edit", "setting cards",
                                 "command bar holding buttons"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, light").arg(QLatin1String(kind)))) << kind << Theme::Light;
            QTest::newRow(qPrintable(QStringLiteral("%1, dark").arg(QLatin1String(kind)))) << kind << Theme::Dark;
        }
    }
    void prunedTextsLookLikeTheCompleteOnes()
    {
        QFETCH(QString, kind);
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        QWidget host;
        QWidget *window = nestedFixture(kind, &host);
        // The size is fixed before the first picture, at least 560 by 120, so both pictures show
        // the same layout.
        window->resize(window->sizeHint().expandedTo(QSize(560, 120)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage pruned = kittest::grabOf(*window);

        // Each registered widget given its complete text, as the service once applied it.
        int registered = 0;
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        // findChildren() does not return the window itself, which may be a registered widget, as
        // with the dialog.
        widgets.append(window);
        for (QWidget *widget : std::as_const(widgets)) {
            if (!StyleSheetManager::instance()->contains(widget))
                continue;
            ++registered;
            // The service composes this from its record, not from the text on the widget, so
            // widgets already changed in this loop do not affect it.
            const QString complete = StyleSheetManager::instance()->appliedStyleSheet(widget);
            QVERIFY(widget->styleSheet().size() <= complete.size());
            widget->setStyleSheet(complete);
        }
        // Guards against an empty comparison: with no registered widget, the two pictures would be
        // of the same unchanged window.
        QVERIFY(registered >= 3);
        QCoreApplication::processEvents();
        const QImage complete = kittest::grabOf(*window);
        QCOMPARE(pruned.size(), complete.size());
        // Sizes are compared first for a clearer message; this then compares the pixels.
        QVERIFY(pruned == complete);
    }

    // A theme or accent change restyles the shown widgets at once and a hidden one when it
    // is shown: then it looks as its shown twin.
    void themeAndAccentRestyleShownAndHiddenWidgets_data()
    {
        QTest::addColumn<bool>("accent");
        QTest::newRow("theme") << false;
        QTest::newRow("accent") << true;
    }
    void themeAndAccentRestyleShownAndHiddenWidgets()
    {
        QFETCH(bool, accent);
        ThemeManager::instance()->setAccentColor(QColor("#3366cc"));
        QWidget window;
        auto *shown = new PrimaryPushButton(QStringLiteral("OK"), &window);
        auto *hidden = new PrimaryPushButton(QStringLiteral("OK"), &window);
        shown->setGeometry(0, 0, 120, 32);
        hidden->setGeometry(0, 40, 120, 32);
        // Hidden explicitly, because showing the window would otherwise show this child as well
        // and leave no widget to be marked.
        hidden->hide();
        window.resize(130, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The point lies near the left edge at half the height of the 32 px button, inside the
        // border and clear of the centred "OK", so it reads the plain background.
        const auto face = [](QWidget *button) { return kittest::grabOf(*button).pixelColor(8, 16); };
        const QColor before = face(shown);
        QCOMPARE(before.rgb(), colorShade(QColor("#3366cc"), ThemeColorShade::Primary, Theme::Light).rgb());

        if (accent)
            ThemeManager::instance()->setAccentColor(QColor("#cc3366"));
        else
            ThemeManager::instance()->setTheme(Theme::Dark);
        // Each row changes one thing: the accent row expects the new accent in the light theme,
        // the theme row the old accent's shade for the dark one.
        const QColor expected =
            colorShade(QColor(accent ? "#cc3366" : "#3366cc"), ThemeColorShade::Primary, accent ? Theme::Light : Theme::Dark);
        QCOMPARE(face(shown).rgb(), expected.rgb());
        QVERIFY(hidden->property("sqw-dirty-qss").toBool());
        QVERIFY(!shown->property("sqw-dirty-qss").toBool());
        hidden->show();
        // The update happens within show() itself, without a turn of the event loop, so the widget
        // does not appear in its old look first.
        QVERIFY(!hidden->property("sqw-dirty-qss").toBool());
        QCOMPARE(StyleSheetManager::instance()->appliedStyleSheet(hidden), StyleSheetManager::instance()->appliedStyleSheet(shown));
        QCOMPARE(hidden->styleSheet(), shown->styleSheet());
        QCOMPARE(face(hidden).rgb(), expected.rgb());
    }

    // A widget's custom text comes after its family's in the same text: between equally
    // specific rules the custom one wins, a less specific one does not.
    void customTextWinsOverTheFamilySheet_data()
    {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<bool>("wins");
        // With equal specificity the later rule wins, and the custom text comes later.
        QTest::newRow("as specific") << "QPushButton[sqw=\"PushButton\"] { background: #ff0000; }" << true;
        // The pseudo-state adds to the specificity, and it holds because the button is not
        // pressed.
        QTest::newRow("more specific") << "QPushButton[sqw=\"PushButton\"]:!pressed { background: #ff0000; }" << true;
        QTest::newRow("with a theme variable")
            << "QPushButton[sqw=\"PushButton\"] { background: --ThemeColorPrimary; }" << true;
        // A bare type selector weighs less than the family's type with attribute, and coming later
        // does not make up for it.
        QTest::newRow("less specific") << "QPushButton { background: #ff0000; }" << false;
    }
    void customTextWinsOverTheFamilySheet()
    {
        QFETCH(QString, custom);
        QFETCH(bool, wins);
        ThemeManager::instance()->setAccentColor(QColor("#3366cc"));
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: #ffffff;"));
        // A second button without custom text under the same window, so whatever the window's
        // sheet does to one it does to the other; it shows what the family's look is.
        auto *plain = new PushButton(QStringLiteral("OK"), &window);
        auto *button = new PushButton(QStringLiteral("OK"), &window);
        plain->setGeometry(0, 0, 120, 32);
        button->setGeometry(0, 40, 120, 32);
        setCustomStyleSheet(button, custom, custom);
        window.resize(130, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor face = kittest::grabOf(*button).pixelColor(8, 16);
        const QColor family = kittest::grabOf(*plain).pixelColor(8, 16);
        // Red for most rows, but for the row with the variable it is the accent shade the variable
        // stands for.
        const QColor red = custom.contains(QLatin1String("--ThemeColorPrimary"))
                               ? colorShade(QColor("#3366cc"), ThemeColorShade::Primary, Theme::Light)
                               : QColor(Qt::red);
        // Works both ways: the custom colour must show where it wins and must not where it loses.
        // In the losing case, the check below also demands the family's colour and not some third
        // one.
        QCOMPARE(face.rgb() == red.rgb(), wins);
        if (!wins)
            QCOMPARE(face.rgb(), family.rgb());
    }

    // Moved into another window, a kit widget keeps its look and its texts.
    void movedBetweenWindowsKeepsItsLook()
    {
        QWidget first;
        QWidget second;
        QList<QWidget *> widgets{new PushButton(QStringLiteral("Standard"), &first),
                                 new PrimaryPushButton(QStringLiteral("Primary"), &first), new LineEdit(&first),
                                 new SwitchButton(&first)};
        for (int i = 0; i < widgets.size(); ++i)
            widgets[i]->setGeometry(0, 40 * i, 160, 33);
        first.resize(170, 170);
        second.resize(170, 170);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QList<QImage> before;
        QStringList texts;
        // All pictures and texts are taken before the first move, while the widgets still sit
        // together in the first window.
        for (QWidget *widget : std::as_const(widgets)) {
            before.append(kittest::grabOf(*widget));
            texts.append(widget->styleSheet());
        }
        for (QWidget *widget : std::as_const(widgets)) {
            // setParent() hides the widget and puts it at the new parent's corner, so its place is
            // saved first and it is shown again afterwards.
            const QRect geometry = widget->geometry();
            widget->setParent(&second);
            widget->setGeometry(geometry);
            widget->show();
        }
        QCoreApplication::processEvents();
        for (int i = 0; i < widgets.size(); ++i) {
            QCOMPARE(widgets[i]->styleSheet(), texts[i]);
            // The index in the message tells which of the four widgets changed, in the order of
            // the list above.
            QVERIFY2(kittest::grabOf(*widgets[i]) == before[i], qPrintable(QString::number(i)));
        }
    }

    // Asked before its first show, a kit widget's size follows its sheet (and a selector
    // property set after it was styled) as it does once shown.
    void sizeHintsBeforeTheFirstShowSeeTheSheet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("push button") << "push";
        QTest::newRow("push button given an icon") << "icon";
        QTest::newRow("push button asked, then given an icon") << "asked icon";
        QTest::newRow("tool button") << "tool";
        QTest::newRow("line edit") << "edit";
    }
    void sizeHintsBeforeTheFirstShowSeeTheSheet()
    {
        QFETCH(QString, kind);
        QWidget window;
        QWidget *widget = nullptr;
        // A plain Qt widget of the same type and text, without the kit's sheet, to compare
        // against.
        QWidget *bare = nullptr;
        if (kind == QLatin1String("tool")) {
            auto *tool = new ToolButton(&window);
            tool->setText(QStringLiteral("Tools"));
            widget = tool;
            auto *plain = new QToolButton(&window);
            plain->setText(QStringLiteral("Tools"));
            bare = plain;
        } else if (kind == QLatin1String("edit")) {
            widget = new LineEdit(&window);
            bare = new QLineEdit(&window);
        } else {
            auto *button = new PushButton(QStringLiteral("Apply"), &window);
            // Asks for the size before the icon is set, so a size remembered from this first
            // question would show up as a wrong hint later.
            if (kind == QLatin1String("asked icon"))
                QCOMPARE(button->sizeHint(), PushButton(QStringLiteral("Apply")).sizeHint());
            // Matches both "icon" and "asked icon".
            if (kind.endsWith(QLatin1String("icon")))
                button->setIcon(kittest::solidIcon(Qt::red));
            widget = button;
            bare = new QPushButton(QStringLiteral("Apply"), &window);
        }
        QVERIFY(!window.isVisible());
        const QSize early = widget->sizeHint();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(early, widget->sizeHint());
        // Without this the test would also pass if the sheet had no effect, early or late.
        QVERIFY(early != bare->sizeHint());
        if (kind.endsWith(QLatin1String("icon"))) {
            // The sheet's room for the icon: 36 px of left padding instead of 12.
            auto *plainButton = new PushButton(QStringLiteral("Apply"), &window);
            // Both buttons have the same text, so it cancels out and the difference in left
            // padding remains: 36 - 12 = 24.
            QCOMPARE(early.width() - plainButton->sizeHint().width(), 24);
        }
    }

    void themeColourFollowsTheTheme()
    {
        // Half transparent on purpose: the theme colour must come out opaque in both themes. rgb()
        // leaves out the alpha, so the comparison below is of the colour alone.
        const QColor accent = QColor::fromHsvF(0.5f, 0.8f, 0.6f, 0.5f);
        ThemeManager::instance()->setAccentColor(accent);
        QColor light = themeColor();
        QCOMPARE(light.alphaF(), 1.0f);
        QCOMPARE(light.rgb(), accent.rgb());

        ThemeManager::instance()->setTheme(Theme::Dark);
        const QColor dark = themeColor();
        QCOMPARE(dark.alphaF(), 1.0f);
        QCOMPARE(dark.hsvHueF(), accent.hsvHueF());
        // The dark theme scales the saturation, here 0.8 × 0.84 = 0.672, and sets the value to
        // full whatever the accent's was. The tolerance allows for QColor storing its parts as
        // integers.
        QVERIFY(qAbs(dark.hsvSaturationF() - 0.8f * 0.84f) < 0.01f);
        QCOMPARE(dark.valueF(), 1.0f);
    }

    void shadesPerTheme_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<ThemeColorShade>("shade");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<float>("saturation");
        QTest::addColumn<float>("value");
        const QColor c = QColor::fromHsvF(0.3f, 0.5f, 0.8f);
        const QColor full = QColor::fromHsvF(0.3f, 1.0f, 0.8f);
        QTest::newRow("light primary") << c << ThemeColorShade::Primary << Theme::Light << 0.5f << 0.8f;
        // Keeps the saturation and scales the value, 0.8 × 0.75 = 0.6.
        QTest::newRow("light dark1") << c << ThemeColorShade::Dark1 << Theme::Light << 0.5f << 0.6f;
        // Starts from full saturation, which must stay at 1.0 and not pass it; the value is
        // halved, 0.8 × 0.5 = 0.4.
        QTest::newRow("light dark2 clamps") << full << ThemeColorShade::Dark2 << Theme::Light << 1.0f << 0.4f;
        QTest::newRow("light dark3") << c << ThemeColorShade::Dark3 << Theme::Light << 0.55f << 0.32f;
        QTest::newRow("light light1 clamps") << QColor::fromHsvF(0.3f, 0.5f, 1.0f) << ThemeColorShade::Light1
                                             << Theme::Light << 0.5f << 1.0f;
        // Lighter means less saturation and a little more value: 0.5 × 0.65 = 0.325 and 0.8 × 1.05
        // = 0.84.
        QTest::newRow("light light3") << c << ThemeColorShade::Light3 << Theme::Light << 0.325f << 0.84f;
        // In the dark theme every shade starts from this base, saturation 0.5 × 0.84 = 0.42 and
        // value 1.0, and not from the colour given.
        QTest::newRow("dark primary") << c << ThemeColorShade::Primary << Theme::Dark << 0.42f << 1.0f;
        QTest::newRow("dark dark1") << c << ThemeColorShade::Dark1 << Theme::Dark << 0.42f << 0.9f;
        // Follows from the dark base: 0.42 × 0.977 = 0.41034, and the value is 0.82 of full.
        QTest::newRow("dark dark2") << c << ThemeColorShade::Dark2 << Theme::Dark << 0.41034f << 0.82f;
        QTest::newRow("dark light2") << c << ThemeColorShade::Light2 << Theme::Dark << 0.3276f << 1.0f;
        // A number that is no shade must give the same result as the primary row, not an invalid
        // colour.
        QTest::newRow("unknown shade is primary") << c << ThemeColorShade(9) << Theme::Dark << 0.42f << 1.0f;
    }

    void shadesPerTheme()
    {
        QFETCH(QColor, color);
        QFETCH(ThemeColorShade, shade);
        QFETCH(Theme, theme);
        QFETCH(float, saturation);
        QFETCH(float, value);
        const QColor result = colorShade(color, shade, theme);
        QVERIFY2(qAbs(result.hsvSaturationF() - saturation) < 0.005f, qPrintable(QString::number(result.hsvSaturationF())));
        QVERIFY2(qAbs(result.valueF() - value) < 0.005f, qPrintable(QString::number(result.valueF())));
        QCOMPARE(result.alphaF(), 1.0f);
        // An invalid colour stays invalid for each shade and theme in the table, instead of
        // turning into black.
        QVERIFY(!colorShade(QColor(), shade, theme).isValid());
    }

    void systemColoursFollowTheEffectiveTheme_data()
    {
        QTest::addColumn<SystemColor>("kind");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("success") << SystemColor::Success << "#0f7b0f" << "#6ccb5f";
        QTest::newRow("caution") << SystemColor::Caution << "#9d5d00" << "#fce100";
        QTest::newRow("critical") << SystemColor::Critical << "#c42b1c" << "#ff99a4";
        QTest::newRow("success background") << SystemColor::SuccessBackground << "#dff6dd" << "#393d1b";
        QTest::newRow("caution background") << SystemColor::CautionBackground << "#fff4ce" << "#433519";
        QTest::newRow("critical background") << SystemColor::CriticalBackground << "#fde7e9" << "#442726";
    }

    void systemColoursFollowTheEffectiveTheme()
    {
        QFETCH(SystemColor, kind);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QCOMPARE(systemColor(kind).name(), light);
        // A theme named in the call wins over the manager's, which is still Light here; without
        // one, the manager's theme decides, as the lines around this show.
        QCOMPARE(systemColor(kind, Theme::Dark).name(), dark);
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(systemColor(kind).name(), dark);
        // One past the kinds in the table, if they count from 0, gives an invalid colour.
        QVERIFY(!systemColor(SystemColor(6)).isValid());
    }

    void smallColourFunctions()
    {
        // The first number moves the value, the second the saturation. 10 - 28 would be -18 and is
        // held at 0.
        QCOMPARE(shiftColor(QColor::fromHsv(100, 50, 10), -28, 0).value(), 0);
        // Both parts pass the top, 250 + 16 and 250 + 20, and are held at 255, while the alpha of
        // 77 is kept.
        QCOMPARE(shiftColor(QColor::fromHsv(100, 250, 250, 77), 16, 20), QColor::fromHsv(100, 255, 255, 77));
        QVERIFY(!shiftColor(QColor(), 5, 5).isValid());
        QCOMPARE(validColor(QColor(), Qt::red), QColor(Qt::red));
        QCOMPARE(validColor(Qt::blue, Qt::red), QColor(Qt::blue));
        QCOMPARE(colorOrThemeColor(QColor()), themeColor());
        QCOMPARE(pickThemeColor(Qt::red, Qt::blue), QColor(Qt::red));
        // The colour picked for the light theme is invalid, so the theme colour steps in; the
        // valid dark one is not used as a substitute.
        QCOMPARE(pickThemeColor(QColor(), Qt::blue), themeColor());
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(pickThemeColor(Qt::red, Qt::blue), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
