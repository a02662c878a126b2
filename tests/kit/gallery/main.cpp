// The kit gallery: every kit widget built so far, in the light or the dark theme, for looking at.
//   kit_gallery [--theme light|dark] [--screenshot file.png] [--open messagebox|dialog]
//               [--window frameless [--expand] [--width N]]
// With --screenshot the window is saved once it is painted and the program ends.
#include "kit/common/sableconfig.h"
#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/clickablewindow.h"
#include "kit/components/iconwidget.h"
#include "kit/components/navigation/navigationpanel.h"
#include "kit/components/separator.h"
#include "kit/components/splashscreen.h"
#include "kit/components/vboxlayout.h"
#include "page_basic.h"
#include "page_calendar.h"
#include "page_dialogs.h"
#include "page_frame.h"
#include "page_inputs.h"
#include "page_menus.h"
#include "page_charts.h"
#include "page_plot.h"
#include "page_views.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

using namespace SableQt;

namespace {

// The label is a child of the page from the start, so the page deletes it whether or not a layout
// has taken it yet.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(getFont(16, 700));
    return label;
}

// Serves both as the number under an icon cell and as the description at the end of a row of
// samples.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(getFont(11));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// One swatch per accent shade and status colour, to see the colour functions at work.
class Swatches : public QWidget
{
public:
    // 56 px holds the swatch, which ends at 32.5, and the name below it, from 34 to 54.
    explicit Swatches(QWidget *parent) : QWidget(parent) { setFixedHeight(56); }

protected:
    // The colours are fetched again on each paint, so a repaint after a change of theme or accent
    // shows the new ones.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(getFont(10));
        QList<QPair<QString, QColor>> colours;
        const QColor accent = ThemeManager::instance()->accentColor();
        const char *shades[] = {"Primary", "Dark1", "Dark2", "Dark3", "Light1", "Light2", "Light3"};
        // The index is cast to the enum, so the names above must stand in the order of
        // ThemeColorShade. A new shade needs a name there and a higher limit here.
        for (int i = 0; i < 7; ++i)
            colours.append({QLatin1String(shades[i]), colorShade(accent, ThemeColorShade(i))});
        const char *status[] = {"Success", "Caution", "Critical", "Success bg", "Caution bg", "Critical bg"};
        // The same pairing by position, here with the order of SystemColor.
        for (int i = 0; i < 6; ++i)
            colours.append({QLatin1String(status[i]), systemColor(SystemColor(i))});
        int x = 0;
        for (const auto &entry : colours) {
            // The pen is off for the filled box and set again for the name. Without this line the
            // boxes after the first would get an outline in the text colour.
            painter.setPen(Qt::NoPen);
            painter.setBrush(entry.second);
            painter.drawRoundedRect(QRectF(x + 0.5, 0.5, 56, 32), 4, 4);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(x, 34, 58, 20), Qt::AlignCenter, entry.first);
            // 56 px of swatch and a gap of 6. Thirteen entries place the last one at x = 744, so
            // the row needs about 800 px; there is no wrapping.
            x += 62;
        }
    }
};

// Lays the icons out by id, 25 to a row: id 60 goes to row 60 / 25 = 2 and column 60 % 25 = 10.
// The cast from a plain counter needs the ids to run without gaps from 0 to SableIconCount - 1.
QWidget *iconGrid(QWidget *parent)
{
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    const int columns = 25;
    for (int id = 0; id < SableIconCount; ++id) {
        auto *cell = new QWidget(grid);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 2, 0, 2);
        cellLayout->setSpacing(1);
        auto *icon = new IconWidget(SableIcon(id), cell);
        icon->setFixedSize(20, 20);
        icon->setIconSize(QSize(20, 20));
        cellLayout->addWidget(icon, 0, Qt::AlignHCenter);
        auto *label = caption(QString::number(id), cell);
        // The cell shows only the number, to stay narrow; the key of the icon appears on hovering.
        label->setToolTip(sableIconKey(SableIcon(id)));
        cellLayout->addWidget(label);
        // 25 cells of 52 px with 24 gaps of 2 px make 1348 px. That just fits the 1400 px window
        // less its side margins, 1352 px, so a wider cell or one more column would not.
        cell->setFixedWidth(52);
        layout->addWidget(cell, id / columns, id % columns);
    }
    return grid;
}

// Builds the page from top to bottom and returns it hidden and without a parent, so the caller has
// to show and delete it. The widgets made here are descendants of the page and go with it.
QWidget *buildGallery()
{
    auto *page = new QWidget;
    ThemeManager::instance()->applyTo(page);
    auto *layout = new VBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);

    // The theme name is put into the text now, so the theme has to be chosen before this function
    // runs; a later change leaves the heading as it is.
    layout->addWidgets({heading(QStringLiteral("SableQt 组件示例 · Kit gallery (%1)")
                                    .arg(themeModeName(ThemeManager::instance()->effectiveTheme())),
                                page)});
    layout->addWidgets({heading(QStringLiteral("Theme colours"), page), new Swatches(page), new HorizontalSeparator(page)});

    // The number in this heading is plain text, while the grid counts up to SableIconCount. Both
    // have to be changed together when icons are added.
    layout->addWidgets({heading(QStringLiteral("Icons (175, themed, 20 px)"), page), iconGrid(page)});

    auto *tinted = new QWidget(page);
    auto *tintedLayout = new QHBoxLayout(tinted);
    tintedLayout->setContentsMargins(0, 0, 0, 0);
    // Paired by index with the icons below, five of each. The theme colours are read once here;
    // the last tint is a half-transparent grey, to show that alpha goes through the tinting.
    const QColor tints[] = {themeColor(), systemColor(SystemColor::Success), systemColor(SystemColor::Caution),
                            systemColor(SystemColor::Critical), QColor(128, 128, 128, 128)};
    const SableIcon tintedIcons[] = {SableIcon::Heart, SableIcon::Accept, SableIcon::Info, SableIcon::Cancel,
                                     SableIcon::Setting};
    for (int i = 0; i < 5; ++i) {
        auto *icon = new IconWidget(sableIconToColoredIcon(tintedIcons[i], tints[i]), tinted);
        icon->setFixedSize(32, 32);
        tintedLayout->addWidget(icon);
    }
    tintedLayout->addWidget(new VerticalSeparator(tinted));
    auto *big = new IconWidget(SableIcon::Robot, tinted);
    big->setFixedSize(48, 48);
    tintedLayout->addWidget(big);
    tintedLayout->addWidget(caption(QStringLiteral("tinted · 32 px · 48 px"), tinted));
    tintedLayout->addStretch(1);
    layout->addWidgets({heading(QStringLiteral("Tinted icons, separators"), page), tinted, new HorizontalSeparator(page)});

    auto *tiles = new QWidget(page);
    auto *tilesLayout = new QHBoxLayout(tiles);
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    auto *tile = new ClickableWindow(tiles);
    // Qt::Widget clears any window type, so the tile sits in the row as a child and not as a
    // window of its own. The card below gets the same treatment.
    tile->setWindowFlags(Qt::Widget);
    auto *addCard = new AddFolderCard(tiles);
    addCard->setWindowFlags(Qt::Widget);
    tilesLayout->addWidget(tile);
    tilesLayout->addWidget(addCard);

    auto *splash = new SplashScreen(sableIconToIcon(SableIcon::Application), tiles);
    // The fixed size makes the splash screen one more sample in the row, of about the size of a
    // tile.
    splash->setFixedSize(260, 120);
    splash->setIconSize(QSize(48, 48));
    tilesLayout->addWidget(splash);
    tilesLayout->addWidget(caption(QStringLiteral("ClickableWindow · AddFolderCard · SplashScreen"), tiles));
    tilesLayout->addStretch(1);
    layout->addWidgets({heading(QStringLiteral("Tiles and splash screen"), page), tiles});
    layout->addWidgets({heading(QStringLiteral("Basic controls"), page), buildBasicSection(page)});
    layout->addWidgets({heading(QStringLiteral("Realtime plot"), page), buildPlotSection(page)});
    layout->addWidgets({heading(QStringLiteral("Dialogs and info bars"), page), buildDialogSection(page)});

    // Menus, tool tips and button variants.
    layout->addWidgets({heading(QStringLiteral("Menus, tool tips, button variants"), page), buildMenuSection(page)});

    // Pivot and segmented widgets (the frameless window has its own: --window frameless).
    layout->addWidgets({heading(QStringLiteral("Pivot and segmented"), page), buildFrameSection(page)});
    layout->addWidgets({heading(QStringLiteral("Option charts"), page), buildChartsSection(page)});
    layout->addWidgets({heading(QStringLiteral("Waveform, breadcrumb, flip view, pips pager"), page),
                        buildNavigationSection(page)});
    // Item views, cards, setting cards, command bar, flyout views and tab bar.
    layout->addWidgets({heading(QStringLiteral("Views, cards, settings, bars"), page), buildViewsSection(page)});
    // Text inputs: combo boxes, line edits, search and password fields.
    layout->addWidgets({heading(QStringLiteral("Text inputs"), page), buildInputsSection(page)});
    // Calendar view, calendar pickers, flyout calendar, editable combo box over a model.
    layout->addWidgets({heading(QStringLiteral("Calendar"), page), buildCalendarSection(page)});
    // Takes up the height left over, so the sections keep their own heights and stay at the top.
    layout->addStretch(1);
    return page;
}

} // namespace

// The order is: options, theme, page, demo pop-up, screenshot timer, event loop. The exit code is
// 0 on success, 1 when the screenshot can't be saved and 2 when a demo gives no widget. The page
// has no parent, so each way out deletes it, while the application object still exists.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"theme", "light or dark", "theme", "light"});
    parser.addOption({"screenshot", "save the window to this file and quit", "file"});
    parser.addOption({"open", "open a demo dialog (messagebox or dialog); the screenshot shows it", "name"});
    // Frameless window block: a main window with navigation instead of the gallery page.
    parser.addOption({"window", "show another window: frameless", "kind"});
    parser.addOption({"expand", "with --window frameless: open the navigation"});
    parser.addOption({"width", "with --window frameless: the window width", "pixels", "1100"});
    // Views, cards, settings and bars alone (they lie below the window otherwise); with the colour dialog open.
    parser.addOption({"views", "show only the views, cards, settings and bars"});
    parser.addOption({"views-dialog", "as --views, with the colour dialog open"});
    // Text inputs alone; --inputs-open combo|editable|completer|context|picker|time|ampm|date|zhdate shoots
    // that pop-up.
    parser.addOption({"inputs", "show only the text inputs"});
    parser.addOption({"inputs-open",
                      "as --inputs, with a pop-up open (combo, editable, completer, context, picker, time, ampm, "
                      "date, zhdate)",
                      "name"});
    // The calendar alone; --calendar-open view|months|years|fast|model shoots that pop-up.
    parser.addOption({"calendar", "show only the calendar section"});
    parser.addOption({"calendar-open", "as --calendar, with a pop-up open (view, months, years, fast, model)", "name"});
    // Handles --help and unknown options by itself and ends the program there, so the code below
    // only sees options declared above.
    parser.process(app);

    // Only "dark", in upper or lower case, selects the dark theme. Any other value, a misspelt one
    // too, gives light without a message.
    const bool dark = parser.value("theme").compare("dark", Qt::CaseInsensitive) == 0;
    // Must come before the page is built, since the builders read theme colours and the theme name
    // while they run.
    ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);

    QWidget *page = nullptr;
    // Compared with upper and lower case distinct; any other value falls through to the gallery
    // pages.
    if (parser.value("window") == QLatin1String("frameless")) {
        page = buildFramelessWindow();
        // 900 is the least width. Text that is not a number converts to 0 and so also gives 900,
        // while leaving the option out gives its default of 1100.
        page->resize(qMax(900, parser.value("width").toInt()), 720);
        page->show();
        if (parser.isSet("expand"))
            if (auto *nav = page->findChild<NavigationInterface *>())
                nav->expand(false);
    } else {
        // Views, cards, settings and bars alone, or the whole gallery page.
        const bool viewsOnly = parser.isSet("views") || parser.isSet("views-dialog");
        const bool inputsOnly = parser.isSet("inputs") || parser.isSet("inputs-open");
        const bool calendarOnly = parser.isSet("calendar") || parser.isSet("calendar-open");
        page = viewsOnly ? buildViewsPage(parser.isSet("views-dialog"))
                         : (inputsOnly ? buildInputsPage() : (calendarOnly ? buildCalendarPage() : buildGallery()));
        page->setWindowTitle(QStringLiteral("SableQt gallery"));
        page->resize(1400, 880);
        page->show();
    }

    // A demo dialog opened over the page is what the screenshot captures.
    QWidget *target = page;
    if (parser.isSet("open")) {
        target = openDialogDemo(page, parser.value("open"));
        // Null from a demo ends the program before the event loop starts, so a wrong name gives an
        // exit code and not a picture of the bare page. The two blocks below do the same.
        if (!target) {
            delete page;
            return 2;
        }
    }
    if (parser.isSet("inputs-open")) {
        // Focus is only given inside the active window, so the page is made active before the demo
        // opens its pop-up. The calendar demo needs the same order.
        QApplication::setActiveWindow(page);
        target = openInputsDemo(page, parser.value("inputs-open"));
        if (!target) {
            delete page;
            return 2;
        }
    }

    if (parser.isSet("calendar-open")) {
        QApplication::setActiveWindow(page);
        target = openCalendarDemo(page, parser.value("calendar-open"));
        if (!target) {
            delete page;
            return 2;
        }
    }

    const QString shot = parser.value("screenshot");
    if (!shot.isEmpty()) {
        // The time only runs once exec() below has started, which leaves half a second for showing
        // and painting. The page is the context object, so the timer is dropped if the page dies
        // first. The target is held as a bare pointer and has to live until then.
        QTimer::singleShot(500, page, [target, shot] {
            const bool saved = target->grab().save(shot);
            // save() picks the format from the file suffix and returns false for an unknown suffix
            // or a path it can't write. The code given here becomes the return value of exec().
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    // Without a screenshot this runs until the last window is closed.
    const int code = app.exec();
    delete page;
    return code;
}
