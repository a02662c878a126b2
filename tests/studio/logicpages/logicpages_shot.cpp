// The alarms page, the rules page and the rule dialog on a fixture project, for looking at
// by eye under Xvfb:
//   studio_logicpages_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                          [--view alarms|rules|ruledialog]
#include "core/project/project.h"
#include "studio/logicpages/alarmspage.h"
#include "studio/logicpages/editsfixture.h"
#include "studio/logicpages/ruledialog.h"
#include "studio/logicpages/rulespage.h"
#include "studio/review/projectreview.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace vtl;

namespace {

QJsonArray logicArray(const char *json)
{
    // QJsonDocument::fromJson returns a null document for text it can't parse, and array() on that
    // is empty. A typo in a fixture therefore shows up as an empty list, not as an error.
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

Project logicProject()
{
    Project p;
    // The strings are raw, so the JSON parser turns \n into the line break between the two tab
    // names. btn1 sits inside tabs1 and carries a text, while the second button is at the top
    // level and has a title instead.
    p.widgets = logicArray(R"([
        {"id":"tabs1","type":"TabWidget","geometry":{"x":0,"y":0,"w":600,"h":400},
         "properties":{"tabNames":"Overview\nPumps"},
         "children":[{"id":"btn1","type":"PushButton","geometry":{"x":20,"y":20,"w":120,"h":40},"properties":{"text":"Start pump"}}]},
        {"id":"reset","type":"PushButton","geometry":{"x":20,"y":420,"w":120,"h":40},"properties":{"title":"Reset"}}
    ])");
    p.logic.insert("points", logicArray(R"([
        {"name":"温度","initialValue":20},{"name":"hb","initialValue":0},{"name":"Flow","expression":"T[\"温度\"] * 2"}])"));
    // The third alarm reads T["Gone"], which is not among the points above, and has no text, so
    // the page has an incomplete alarm to show beside two full ones.
    p.logic.insert("alarms", logicArray(R"([
        {"id":"高温","condition":"T[\"温度\"] >= 55","text":"炉温过高","level":3},
        {"id":"流量低","condition":"T[\"Flow\"] < 1 and T[\"温度\"] > 30","text":"冷却流量不足","level":2,"ackRequired":false},
        {"id":"Missing","condition":"T[\"Gone\"] > 1","level":1}])"));
    p.logic.insert("soundEnabled", true);
    // Tab indexes count from 0: rule_2 means Pumps, the second tab, while index 5 in rule_3 lies
    // beyond both tabs and its target matches no widget. The heartbeat in rule_1 runs from 0 to
    // 99, as (99 + 1) % 100 is 0 again.
    p.logic.insert("rules", logicArray(R"([
        {"id":"rule_1","name":"心跳","trigger":"periodic","intervalMs":250,"condition":"T[\"温度\"] > 0",
         "actions":[{"kind":"setParameter","target":"hb","expression":"(T[\"hb\"] + 1) % 100"},{"kind":"triggerButton","target":"btn1"}]},
        {"id":"rule_2","name":"进入泵页","trigger":"pageEnter","tabWidgetId":"tabs1","tabIndex":1,
         "actions":[{"kind":"triggerButton","target":"btn1"}]},
        {"id":"rule_3","name":"旧页面","trigger":"pageLeave","tabWidgetId":"tabs1","tabIndex":5,"enabled":false,
         "actions":[{"kind":"triggerButton","target":"gone"}]},
        {"id":"rule_4","name":"启动","trigger":"startup","actions":[{"kind":"setParameter","target":"hb","expression":"0"}]}])"));
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"view", "alarms, rules or ruledialog", "view", "alarms"}});
    const QString view = parser.value("view");

    // The page's edit functions hold a pointer to this designer. It is declared before the window,
    // so it is destroyed after the window and its pages.
    editsfixture::Designer designer(logicProject());
    QWidget window;
    window.resize(view == QLatin1String("ruledialog") ? QSize(1200, 800) : QSize(1100, 680));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 12, 16, 14);
    if (view == QLatin1String("alarms")) {
        auto *page = new AlarmsPage(designer.edits_(), &window);
        layout->addWidget(page);
        page->refresh(designer.project, reviewProjectForSave(designer.project));
        page->selectAlarm(QStringLiteral("流量低"), QString());
    } else {
        // Any view other than alarms lands here, so an unknown name gives the rules page too.
        auto *page = new AutomationRulesPage(designer.edits_(), &window);
        layout->addWidget(page);
        page->showRule(QStringLiteral("旧页面"), QString());
        if (view == QLatin1String("ruledialog")) {
            auto *dialog = new RuleDialog(designer.project, 0, &window);
            // The call waits for the event loop, which starts after window.show() below, so the
            // dialog opens over a window already shown. With the dialog as context, the call is
            // dropped if the dialog is gone by then.
            QTimer::singleShot(0, dialog, [dialog] { dialog->open(); });
        }
    }
    window.show();
    shotkit::saveLater(parser, window, 900);
    return app.exec();
}
