// The tab container: pages from the names (children of removed pages kept), the start
// page, four navigation styles that follow the pages without feeding changes back, the
// room its headers take, drops on headers, and page changes reaching the automation rules.
#include "runtime/hmi/widgets/tabcontainer.h"

#include "core/project/project.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/tabview/tabview.h"
#include "runtime/hmi/automationengine.h"
#include "runtime/hmi/childgeometrykeeper.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/widgetregistry.h"

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QTest>

#include <memory>

using namespace vtl;
using SableQt::Theme;
using SableQt::ThemeManager;

namespace {

// Goes through the factory like a page load does, then narrows the type. A widget of another class
// is deleted here and the caller gets a null pointer, so nothing leaks when the cast fails.
std::unique_ptr<TabContainerWidget> buildTabs(const QJsonObject &properties = {})
{
    HmiWidget *widget = createWidget(QStringLiteral("TabWidget"), properties, nullptr, QString());
    auto *tabs = dynamic_cast<TabContainerWidget *>(widget);
    if (!tabs)
        delete widget;
    return std::unique_ptr<TabContainerWidget>(tabs);
}

QStringList tabTexts(const TabContainerWidget &tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs.pageTabs()->count(); ++i)
        texts << tabs.pageTabs()->tabText(i);
    return texts;
}

// The properties with one key changed, as the designer hands them over.
QJsonObject with(const HmiWidget &widget, const QString &key, const QJsonValue &value)
{
    // Works on a copy: the widget does not change until the result is passed to setProperties().
    // insert() replaces an existing key, so the other settings are handed over unchanged.
    QJsonObject properties = widget.properties();
    properties.insert(key, value);
    return properties;
}

} // namespace

// Most tests build a container of three default pages and compare three views of it: the widget's
// own answers, the QTabWidget inside, and the separate navigation, if the style has one. Tests
// that measure positions or click show the container first, because the layout is settled by then.
class TestTabContainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and every data row, even a
    // failing one. The theme manager is shared by the whole process, so a dark theme left behind
    // would otherwise reach the next test.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void pagesFollowTheNames_data()
    {
        QTest::addColumn<QJsonValue>("names");
        QTest::addColumn<QStringList>("texts");
        // A null JSON value marks the row in which the tabNames key is left out altogether, which
        // differs from an empty string: leaving it out gives the three default pages, an empty
        // string gives one.
        QTest::newRow("default") << QJsonValue(QJsonValue::Null) << QStringList{"标签1", "标签2", "标签3"};
        QTest::newRow("empty") << QJsonValue("") << QStringList{"标签1"};
        QTest::newRow("blank lines") << QJsonValue("  \n\n \t\n") << QStringList{"标签1"};
        // Names are split at line breaks, trimmed, and blank lines dropped. If nothing is left,
        // one page with the default name remains, so the container has a page to hold children.
        QTest::newRow("trimmed, blanks dropped") << QJsonValue(" 概览 \n\n参数\n 报警") << QStringList{"概览", "参数", "报警"};
    }
    void pagesFollowTheNames()
    {
        QFETCH(QJsonValue, names);
        QFETCH(QStringList, texts);
        QJsonObject properties;
        if (!names.isNull())
            properties.insert(QStringLiteral("tabNames"), names);
        const auto tabs = buildTabs(properties);
        QVERIFY(tabs);
        // The size the container has when nothing sets one, before any geometry from a project is
        // applied.
        QCOMPARE(tabs->size(), QSize(350, 250));
        // The object name is part of the behaviour: style sheets address the tabs as
        // QTabWidget#hmiTabs, as noRoomComputedFallsBackTo33() does.
        QCOMPARE(tabs->pageTabs()->objectName(), QStringLiteral("hmiTabs"));
        QCOMPARE(tabTexts(*tabs), texts);
        for (int i = 0; i < texts.size(); ++i) {
            QWidget *page = tabs->pageTabs()->widget(i);
            QCOMPARE(page->objectName(), QStringLiteral("tabPage%1").arg(i));
            QVERIFY(page->testAttribute(Qt::WA_TranslucentBackground));
        }
    }

    void startPageIsClamped_data()
    {
        QTest::addColumn<int>("currentTab");
        QTest::addColumn<int>("shown");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("second") << 1 << 1;
        // With three default pages the last index is 2, so 7 ends there and -1 goes to 0.
        QTest::newRow("beyond the last") << 7 << 2;
        QTest::newRow("negative") << -1 << 0;
    }
    void startPageIsClamped()
    {
        QFETCH(int, currentTab);
        QFETCH(int, shown);
        const auto tabs = buildTabs({{"currentTab", currentTab}});
        QCOMPARE(tabs->currentPage(), shown);
        QCOMPARE(tabs->pageTabs()->currentIndex(), shown);
    }

    void childContainerIsTheClampedPage()
    {
        const auto tabs = buildTabs();
        QCOMPARE(tabs->childContainer(2), tabs->pageTabs()->widget(2));
        QCOMPARE(tabs->childContainer(0), tabs->pageTabs()->widget(0));
        // An index outside the pages is clamped like the start page. Children whose stored
        // tabIndex is too high therefore still get a parent; pageChildrenLandOnTheirPages()
        // depends on this with index 9.
        QCOMPARE(tabs->childContainer(9), tabs->pageTabs()->widget(2));
        QCOMPARE(tabs->childContainer(-3), tabs->pageTabs()->widget(0));
    }

    void removedPagesHandTheirChildrenOn()
    {
        const auto tabs = buildTabs({{"tabNames", "A\nB\nC"}});
        tabs->resize(400, 300);
        tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
        auto *keeper = new ChildGeometryKeeper(tabs.get());
        auto *onFirst = new QWidget;
        auto *onThird = new QWidget;
        // The rectangles are in the container's coordinates, not the page's. That is why the
        // checks below map the children back to the container and expect (10, 50) and (60, 80).
        keeper->addChild(onFirst, tabs->childContainer(0), QRect(10, 50, 40, 20));
        keeper->addChild(onThird, tabs->childContainer(2), QRect(60, 80, 40, 20));
        // A QPointer turns null when its object is destroyed, which lets the test observe the end
        // of the page without touching freed memory.
        QPointer<QWidget> third = tabs->childContainer(2);

        // Removing page C must move its child to the last page left, B, before the page is
        // destroyed; Qt would otherwise delete the child along with its parent.
        tabs->setProperties(with(*tabs, QStringLiteral("tabNames"), "A\nB"));
        QCOMPARE(tabTexts(*tabs), (QStringList{"A", "B"}));
        QWidget *second = tabs->childContainer(1);
        QCOMPARE(onThird->parentWidget(), second);
        QCOMPARE(onFirst->parentWidget(), tabs->childContainer(0));
        // Shown on the new page, which is in front once chosen, at the stored place.
        tabs->pageTabs()->setCurrentIndex(1);
        // QWidget::setParent() hides the widget it moves, so the container has to show the child
        // again after handing it on.
        QVERIFY(onThird->isVisible());
        QTRY_COMPARE(onThird->mapTo(tabs.get(), QPoint(0, 0)), QPoint(60, 80));
        // The emptied page goes away later.
        QTRY_VERIFY(third.isNull());

        // Down to one page: everything gathers on it.
        tabs->setProperties(with(*tabs, QStringLiteral("tabNames"), "A"));
        // By now this child has moved from C to B to A. Its stored place must survive both moves,
        // which the position checks below confirm.
        QCOMPARE(onThird->parentWidget(), tabs->childContainer(0));
        QCOMPARE(onFirst->parentWidget(), tabs->childContainer(0));
        QTRY_COMPARE(onFirst->mapTo(tabs.get(), QPoint(0, 0)), QPoint(10, 50));
        QTRY_COMPARE(onThird->mapTo(tabs.get(), QPoint(0, 0)), QPoint(60, 80));

        // Renaming keeps the pages.
        QWidget *first = tabs->childContainer(0);
        // The number of names stays the same, so the page object is kept and just its text
        // changes. The same pointer means that children on it are not moved at all.
        tabs->setProperties(with(*tabs, QStringLiteral("tabNames"), "总览"));
        QCOMPARE(tabs->childContainer(0), first);
        QCOMPARE(tabTexts(*tabs), QStringList{"总览"});
    }

    void navigationPerStyle_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("navigationName");
        QTest::addColumn<bool>("ownTabBar");
        QTest::newRow("classic") << "经典选项卡" << QString() << true;
        // The setting is matched against the stored Chinese names. Any other text, such as this
        // English one, falls back to the classic tabs instead of leaving the container without
        // headers.
        QTest::newRow("unknown is classic") << "Classic tabs" << QString() << true;
        QTest::newRow("underline") << "下划线导航" << "hmiNavigationScroll" << false;
        QTest::newRow("segmented") << "分段导航" << "hmiNavigationScroll" << false;
        QTest::newRow("document") << "文档页签" << "hmiDocumentTabs" << false;
    }
    void navigationPerStyle()
    {
        QFETCH(QString, style);
        QFETCH(QString, navigationName);
        QFETCH(bool, ownTabBar);
        // Starting on the second page shows whether freshly built navigation takes over the
        // current page, and does not simply begin at its first item.
        const auto tabs = buildTabs({{"navigationStyle", style}, {"currentTab", 1}});
        tabs->show();
        QCOMPARE(tabs->pageTabs()->tabBar()->isVisible(), ownTabBar);
        if (navigationName.isEmpty()) {
            QCOMPARE(tabs->navigation(), nullptr);
        } else {
            QVERIFY(tabs->navigation());
            QCOMPARE(tabs->navigation()->objectName(), navigationName);
            QVERIFY(tabs->navigation()->isVisible());
            // Above the pages.
            QVERIFY(tabs->navigation()->geometry().bottom() < tabs->pageTabs()->geometry().top());
            // With the horizontal policy Ignored, long page names cannot force the container wider
            // than the designer made it. The fixed height leaves the remaining room to the pages.
            QCOMPARE(tabs->navigation()->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
            QCOMPARE(tabs->navigation()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        if (tabs->pivot()) {
            QCOMPARE(tabs->pivot()->objectName(), QStringLiteral("hmiPageNavigation"));
            // Route keys are page indexes written as text, so "1" is the second page. Both the
            // pivot and the document tabs use them.
            QCOMPARE(tabs->pivot()->currentItem(), QStringLiteral("1"));
            // The segmented style is also reached through pivot(); the cast tells the two looks
            // apart.
            QCOMPARE(bool(qobject_cast<SableQt::SegmentedWidget *>(tabs->pivot())), style == "分段导航");
            // The widget around the pivot must be exactly as high as the pivot wants, so the
            // headers are neither cut off nor followed by a gap.
            QCOMPARE(tabs->navigation()->height(), tabs->pivot()->sizeHint().height());
        }
        if (tabs->documentTabBar()) {
            QCOMPARE(tabs->documentTabBar()->count(), 3);
            QCOMPARE(tabs->documentTabBar()->currentIndex(), 1);
            QCOMPARE(tabs->documentTabBar()->tabItem(2)->routeKey(), QStringLiteral("2"));
            // Pages come from the project's names, so the user must not be able to close or add
            // one from the headers. Too many tabs are scrolled instead.
            QVERIFY(!tabs->documentTabBar()->tabsClosable());
            QVERIFY(!tabs->documentTabBar()->isAddButtonVisible());
            QVERIFY(tabs->documentTabBar()->isScrollable());
        }
    }

    void navigationIsRebuiltOnlyForNewStyleOrNames()
    {
        const auto tabs = buildTabs({{"navigationStyle", "下划线导航"}});
        QPointer<QWidget> navigation = tabs->navigation();
        // A new start page alone must keep the same navigation object and move its selection;
        // rebuilding it would be needless work and would break pointers like the one held here.
        tabs->setProperties(with(*tabs, QStringLiteral("currentTab"), 2));
        QCOMPARE(tabs->navigation(), navigation.data());
        QCOMPARE(tabs->pivot()->currentItem(), QStringLiteral("2"));

        tabs->setProperties(with(*tabs, QStringLiteral("tabNames"), "A\nB"));
        // The old navigation is gone as soon as setProperties() returns, with no event loop in
        // between, whereas a removed page is deleted later.
        QVERIFY(navigation.isNull());
        QVERIFY(tabs->pivot()->item(QStringLiteral("1")));
        QVERIFY(!tabs->pivot()->item(QStringLiteral("2")));

        tabs->setProperties(with(*tabs, QStringLiteral("navigationStyle"), "经典选项卡"));
        QCOMPARE(tabs->navigation(), nullptr);
        QCOMPARE(tabs->pivot(), nullptr);
        // The container is not shown in this test, so isVisible() would be false in any case.
        // isHidden() tells whether the bar itself was hidden explicitly.
        QVERIFY(!tabs->pageTabs()->tabBar()->isHidden());
    }

    void documentTabsShareOneWidth_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("expected"); // -1: the widest name + 48
        // Every document tab gets the width of the widest name plus 48, held between 96 and 200.
        // One letter plus 48 stays under 96 and is raised to it; sixty wide characters go past 200
        // and are cut to it.
        QTest::newRow("short names") << "A\nB" << 96;
        QTest::newRow("one letter and a very long name")
            << QStringLiteral("X\n") + QString(60, QChar(0x6CF5)) << 200;
        QTest::newRow("medium name") << "X\n进料泵启停控制" << -1;
    }
    void documentTabsShareOneWidth()
    {
        QFETCH(QString, names);
        QFETCH(int, expected);
        const auto tabs = buildTabs({{"navigationStyle", "文档页签"}, {"tabNames", names}});
        SableQt::TabBar *bar = tabs->documentTabBar();
        QVERIFY(bar);
        if (expected < 0) {
            // The width depends on the font of the machine, so the expected number is worked out
            // with the bar's own font metrics instead of being written down.
            int widest = 0;
            for (const QString &name : names.split('\n'))
                widest = std::max(widest, bar->fontMetrics().horizontalAdvance(name));
            expected = widest + 48;
            // Guards the row itself: if the name came out at or beyond a bound, the comparison
            // below would test the clamping and not the sum.
            QVERIFY(expected > 96 && expected < 200);
        }
        QCOMPARE(bar->tabMaximumWidth(), expected);
        for (int i = 0; i < bar->count(); ++i) {
            QCOMPARE(bar->tabItem(i)->icon().isNull(), true);
            // A tab may have no graphics effect at all; if it has one, it must be switched off.
            if (QGraphicsEffect *effect = bar->tabItem(i)->graphicsEffect())
                QVERIFY(!effect->isEnabled());
        }
    }

    void pivotSelectsWithoutARoundTrip_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("underline") << "下划线导航";
        QTest::newRow("segmented") << "分段导航";
    }
    void pivotSelectsWithoutARoundTrip()
    {
        QFETCH(QString, style);
        const auto tabs = buildTabs({{"navigationStyle", style}});
        tabs->resize(400, 300);
        tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
        SableQt::Pivot *pivot = tabs->pivot();
        // The spies are created after the container is shown, so signals from building and showing
        // it are not counted. From here the counts keep adding up: pages goes to 1, 2 and 3 while
        // items stays at 1.
        QSignalSpy pages(tabs->pageTabs(), &QTabWidget::currentChanged);
        QSignalSpy items(pivot, &SableQt::Pivot::currentItemChanged);

        QTest::mouseClick(pivot->item(QStringLiteral("2")), Qt::LeftButton);
        QCOMPARE(tabs->currentPage(), 2);
        // One click gives one signal on each side. If the page change were fed back into the pivot
        // as a new selection, either count would be higher.
        QCOMPARE(pages.count(), 1);
        QCOMPARE(items.count(), 1);
        QCOMPARE(pivot->currentItem(), QStringLiteral("2"));

        // The start page changed by the designer: the pivot follows silently.
        tabs->setProperties(with(*tabs, QStringLiteral("currentTab"), 0));
        // The page moves and the pivot shows it, but the pivot emits nothing: its signal is
        // reserved for a selection made on the pivot itself.
        QCOMPARE(tabs->currentPage(), 0);
        QCOMPARE(pivot->currentItem(), QStringLiteral("0"));
        QCOMPARE(items.count(), 1);
        QCOMPARE(pages.count(), 2);

        // A page change from elsewhere (an automation rule, a drop) as well.
        tabs->pageTabs()->setCurrentIndex(1);
        QCOMPARE(pivot->currentItem(), QStringLiteral("1"));
        QCOMPARE(items.count(), 1);
        QCOMPARE(pages.count(), 3);
    }

    void documentTabsSelectWithoutARoundTrip()
    {
        const auto tabs = buildTabs({{"navigationStyle", "文档页签"}});
        tabs->resize(400, 300);
        tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
        SableQt::TabBar *bar = tabs->documentTabBar();
        QSignalSpy pages(tabs->pageTabs(), &QTabWidget::currentChanged);
        QSignalSpy barChanges(bar, &SableQt::TabBar::currentChanged);

        QTest::mouseClick(bar->tabItem(1), Qt::LeftButton);
        QCOMPARE(tabs->currentPage(), 1);
        QCOMPARE(pages.count(), 1);
        QCOMPARE(barChanges.count(), 1);

        // The other direction: the pages change first and the bar follows. Its count must stay at
        // the 1 from the click, or the change would have come back as a new request.
        tabs->pageTabs()->setCurrentIndex(2);
        QCOMPARE(bar->currentIndex(), 2);
        QCOMPARE(barChanges.count(), 1);
        QCOMPARE(pages.count(), 2);
    }

    // The room is where the page contents really start, so a child the designer placed
    // below it is not covered by the headers.
    void topMarginIsWherePagesStart_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("classic") << "经典选项卡";
        QTest::newRow("underline") << "下划线导航";
        QTest::newRow("segmented") << "分段导航";
        QTest::newRow("document") << "文档页签";
    }
    void topMarginIsWherePagesStart()
    {
        QFETCH(QString, style);
        const auto tabs = buildTabs({{"navigationStyle", style}});
        tabs->resize(350, 250);
        tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
        // Measured on a shown container, because the page's position is settled by the layout. The
        // value must match where the first page really begins, down to the pixel.
        const int margin = tabs->contentTopMargin();
        QCOMPARE(margin, tabs->childContainer(0)->mapTo(tabs.get(), QPoint(0, 0)).y());
        // In the classic style navigation() is null and the headers are the QTabWidget's own bar;
        // in the other styles that bar is hidden and the separate navigation takes the room.
        const int headers = tabs->navigation() ? tabs->navigation()->height() : tabs->pageTabs()->tabBar()->height();
        QVERIFY2(margin >= headers, qPrintable(QStringLiteral("%1 < %2").arg(margin).arg(headers)));
    }

    void noRoomComputedFallsBackTo33()
    {
        const auto tabs = buildTabs();
        tabs->pageTabs()->tabBar()->hide();
        // With the tab bar hidden and a pane without border or offset, nothing takes room above
        // the pages. The margin must then be the fixed 33 and not 0.
        tabs->pageTabs()->setStyleSheet(QStringLiteral("QTabWidget#hmiTabs::pane { border: none; top: 0px; }"));
        QCOMPARE(tabs->contentTopMargin(), 33);
    }

    void headerUnderThePoint_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("classic") << "经典选项卡";
        QTest::newRow("underline") << "下划线导航";
        QTest::newRow("segmented") << "分段导航";
        QTest::newRow("document") << "文档页签";
    }
    void headerUnderThePoint()
    {
        QFETCH(QString, style);
        const auto tabs = buildTabs({{"navigationStyle", style}});
        tabs->resize(400, 300);
        tabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
        for (int i = 0; i < 3; ++i) {
            QWidget *header = nullptr;
            QPoint centre;
            // The header is found by a different route per style: pivot items by their text key,
            // document tabs by index. If both are absent, the classic bar has no widget per tab
            // and its tabRect() is used below.
            if (tabs->pivot()) {
                header = tabs->pivot()->item(QString::number(i));
            } else if (tabs->documentTabBar()) {
                header = tabs->documentTabBar()->tabItem(i);
            }
            if (header) {
                centre = header->mapTo(tabs.get(), header->rect().center());
            } else {
                QTabBar *bar = tabs->pageTabs()->tabBar();
                centre = bar->mapTo(tabs.get(), bar->tabRect(i).center());
            }
            // Each centre is converted to the container's coordinates first, since tabAt() takes a
            // point in the container, whichever widget draws the header.
            QCOMPARE(tabs->tabAt(centre), i);
        }
        // Inside the pages, and outside the widget.
        QCOMPARE(tabs->tabAt(QPoint(200, 200)), -1);
        QCOMPARE(tabs->tabAt(QPoint(-5, -5)), -1);
    }

    void tabsFollowThemeAndAccent()
    {
        const auto tabs = buildTabs();
        QString sheet = tabs->pageTabs()->styleSheet();
        QVERIFY(sheet.contains("background: #ffffff"));
        // The expected accent is read from themeColor() and not written as a constant, so the test
        // holds whatever accent is set.
        QVERIFY(sheet.contains("border-top: 2px solid " + SableQt::themeColor().name()));
        ThemeManager::instance()->setTheme(Theme::Dark);
        // Read straight after the switch: the style sheet must be rebuilt during setTheme(), not
        // at the next paint.
        sheet = tabs->pageTabs()->styleSheet();
        QVERIFY(sheet.contains("background: #2d2d2d"));
        QVERIFY(sheet.contains("color: #c8c8c8"));
        const QColor accent = ThemeManager::instance()->accentColor();
        // init() and cleanup() reset the theme but not the accent, which is shared by the whole
        // process too. So the old colour is kept in a variable and put back at the end.
        ThemeManager::instance()->setAccentColor(QColor("#107c10"));
        QVERIFY(tabs->pageTabs()->styleSheet().contains("border-top: 2px solid " + SableQt::themeColor().name()));
        ThemeManager::instance()->setAccentColor(accent);
    }

    // A page built from the project: children land on the page their tabIndex names and
    // keep their place in the container, inside a box the index does not matter.
    void pageChildrenLandOnTheirPages()
    {
        Project project;
        // The three children of the tabs cover three cases: index 2 names an existing page, 9 is
        // past the last page and is clamped to 2, and a missing index means page 0.
        project.widgets = QJsonDocument::fromJson(R"([
            {"id":"tabs","type":"TabWidget","geometry":{"x":10,"y":10,"w":350,"h":250},"children":[
                {"id":"third","type":"GroupBox","tabIndex":2,"geometry":{"x":20,"y":40,"w":80,"h":30}},
                {"id":"far","type":"GroupBox","tabIndex":9,"geometry":{"x":120,"y":60,"w":80,"h":30}},
                {"id":"first","type":"GroupBox","geometry":{"x":20,"y":100,"w":80,"h":30}}]},
            {"id":"box","type":"VBoxLayout","geometry":{"x":400,"y":10,"w":200,"h":200},"children":[
                {"id":"inBox","type":"Separator","tabIndex":2,"geometry":{"x":10,"y":30,"w":100,"h":2}}]}])")
                              .array();
        RuntimeSurface surface;
        surface.loadPage(project, false);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QHash<QString, HmiWidget *> byId;
        for (const QPointer<HmiWidget> &widget : surface.widgets())
            byId.insert(widget->widgetId(), widget);
        // An id that was not found gives a null pointer, and dynamic_cast passes null through, so
        // the check that follows covers a missing widget as well as one of the wrong class.
        auto *tabs = dynamic_cast<TabContainerWidget *>(byId.value("tabs"));
        QVERIFY(tabs);
        QCOMPARE(byId.value("third")->parentWidget()->objectName(), QStringLiteral("tabPage2"));
        QCOMPARE(byId.value("far")->parentWidget()->objectName(), QStringLiteral("tabPage2"));
        QCOMPARE(byId.value("first")->parentWidget()->objectName(), QStringLiteral("tabPage0"));
        // A box has no pages, so its child is parented to the box directly and the stored position
        // is its pos() unchanged.
        QCOMPARE(byId.value("inBox")->parentWidget(), byId.value("box"));
        QCOMPARE(byId.value("inBox")->pos(), QPoint(10, 30));

        tabs->pageTabs()->setCurrentIndex(2);
        // The container grows from 350 x 250 to 420 x 300 and the children must stay where the
        // project put them, measured from the container's top left corner.
        tabs->resize(420, 300);
        QTRY_COMPARE(byId.value("third")->mapTo(tabs, QPoint(0, 0)), QPoint(20, 40));
        QTRY_COMPARE(byId.value("far")->mapTo(tabs, QPoint(0, 0)), QPoint(120, 60));
        QVERIFY(byId.value("third")->isVisible());
        // The child on page 0 is hidden because its page is not in front; QTabWidget shows one
        // page at a time.
        QVERIFY(!byId.value("first")->isVisible());
    }

    void pageChangesReachTheAutomationRules()
    {
        RuntimeContext context;
        const auto tabs = buildTabs();
        // The widget is registered under the id that the rule refers to as tabWidgetId, which is
        // how the page change and the rule find each other.
        context.addWidget(QStringLiteral("tabs"), tabs.get());
        Project project;
        project.widgets = QJsonDocument::fromJson(R"([{"id":"tabs","type":"TabWidget"}])").array();
        // The rule has no actions: the test looks at the engine's list of active pages and not at
        // an effect of the rule.
        project.logic =
            QJsonDocument::fromJson(R"({"rules":[{"trigger":"pageEnter","tabWidgetId":"tabs","tabIndex":2,"actions":[]}]})")
                .object();
        context.loadProject(project);
        tabs->attachRuntime(&context);
        context.setActive(true);
        AutomationEngine *engine = context.automationEngine();
        // The engine must know the page that is already in front when the context becomes active,
        // although no page change has been signalled since attaching.
        QCOMPARE(engine->activePages(), (QList<PageKey>{{QStringLiteral("tabs"), 0}}));

        tabs->pageTabs()->setCurrentIndex(2);
        // The new page replaces the old one in the list, so the container appears once and not
        // with both 0 and 2.
        QCOMPARE(engine->activePages(), (QList<PageKey>{{QStringLiteral("tabs"), 2}}));

        // Detached, a page change tells nobody.
        tabs->detachRuntime();
        tabs->pageTabs()->setCurrentIndex(1);
        // The list still holds page 2 although page 1 is in front, which shows that detaching cuts
        // the connection and does not clear what the engine recorded.
        QCOMPARE(engine->activePages(), (QList<PageKey>{{QStringLiteral("tabs"), 2}}));
        context.setActive(false);
    }
};

// Provides main() and the application object for the widgets. The class with Q_OBJECT sits in this
// .cpp, so its moc output has to be included below.
QTEST_MAIN(TestTabContainer)
#include "tst_tabcontainer.moc"
