// The alarm banner and alarm list on a running page, the project data monitor and the
// periodic-task dialog, for looking at by eye:
//   runtime_hmi_tables_shot [--theme light|dark] [--screenshot prefix]
// writes prefix-alarms.png, prefix-monitor.png and prefix-tasks.png.
#include "core/catalog/widgetmeta.h"
#include "core/command/encodedcommand.h"
#include "kit/common/thememanager.h"
#include "runtime/commhub.h"
#include "runtime/hmi/alarms/alarmbanner.h"
#include "runtime/hmi/alarms/alarmlist.h"
#include "runtime/hmi/panels/periodictaskspanel.h"
#include "runtime/hmi/panels/projectdatamonitor.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/periodicsender.h"
#include "runtime/projectdata.h"
#include "tests/runtime/hubtestkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace vtl;

namespace {

// The JSON holds bound points, a constant, a computed point and one that gets no value. After the
// last reading in main() temp_margin works out as 85 - 96.5 = -11.5. door_open is not fed, so the
// alarm "door" stands for the case of a condition without data. The texts mix Chinese and English
// so that both scripts appear in the pictures.
const char kLogic[] = R"({"groups":["锅炉","输送线"],"points":[
    {"name":"boiler_temp","unit":"°C","group":"锅炉","binding":{"parseMode":"键值匹配","key":"T1"}},
    {"name":"boiler_pressure","unit":"bar","group":"锅炉","binding":{"parseMode":"键值匹配","key":"P1"}},
    {"name":"belt_speed","unit":"m/s","group":"输送线","binding":{"parseMode":"键值匹配","key":"V"}},
    {"name":"setpoint","initialValue":85,"group":"锅炉","unit":"°C"},
    {"name":"temp_margin","expression":"T['setpoint'] - T['boiler_temp']"},
    {"name":"door_open"}],
  "alarms":[
    {"id":"boiler_overheat","text":"锅炉温度过高，请检查燃烧器","level":3,"condition":"T['boiler_temp'] > 90"},
    {"id":"pressure_high","text":"Pressure above 6 bar","level":2,"condition":"T['boiler_pressure'] > 6"},
    {"id":"belt_slow","text":"输送带速度低","level":1,"condition":"T['belt_speed'] < 0.5"},
    {"id":"door","text":"Door open","level":2,"condition":"T['door_open'] > 0"}]})";

// The pointer found is dereferenced directly, so type has to be a name the catalogue knows. The
// result refers to what the lookup found; nothing is copied.
const WidgetMeta &metaOf(const char *type)
{
    return *findWidgetMeta(QString::fromLatin1(type));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"theme", "light or dark", "theme", "light"});
    parser.addOption({"screenshot", "save the windows to prefix-*.png and quit", "prefix"});
    parser.process(app);

    // Only "dark", in either case, selects the dark theme: "DARK" gives dark, any other word gives
    // light.
    const bool dark = parser.value("theme").compare("dark", Qt::CaseInsensitive) == 0;
    SableQt::ThemeManager::instance()->setTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);

    RuntimeContext context;
    const QJsonObject logic = QJsonDocument::fromJson(QByteArray(kLogic)).object();
    ProjectData *data = context.projectData();
    data->load(logic, QString());
    data->recalculate();
    // Feeds one valid reading and recalculates at once, so the alarm conditions are evaluated
    // after every call and a value that is soon replaced still leaves its mark on the alarms.
    const auto set = [data](const char *name, double value, ProjectData::Quality quality = ProjectData::Valid) {
        DataSource source;
        source.cardId = QStringLiteral("serial_1");
        data->setPointValue(QLatin1String(name), value, source, quality, QDateTime::currentDateTimeUtc(), QString());
        data->recalculate();
    };
    set("boiler_temp", 80);
    set("boiler_pressure", 7.2);
    set("belt_speed", 0.3);
    set("boiler_pressure", 5.1);
    set("boiler_temp", 96.5);
    // By now boiler_pressure has risen above 6 with 7.2 and fallen back with 5.1, boiler_temp has
    // passed 90 with 96.5, and belt_speed is under 0.5 with 0.3. This last point now turns stale,
    // with a reason to show.
    data->setPointQuality(QStringLiteral("belt_speed"), ProjectData::Stale, QStringLiteral("5 秒内没有新数据"));
    data->recalculate();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.resize(1000, 620);
    auto *layout = new QVBoxLayout(&window);
    auto *banner = new AlarmBannerWidget(metaOf("AlarmBanner"), &window);
    banner->setProperties({});
    banner->setMinimumHeight(50);
    auto *list = new AlarmListWidget(metaOf("AlarmList"), &window);
    list->setProperties({});
    layout->addWidget(banner);
    layout->addWidget(list, 1);
    // Attached after the readings, so both widgets have to show alarms that were raised before
    // they began to follow the data.
    banner->attachRuntime(&context);
    list->attachRuntime(&context);
    window.show();
    // Checked 100 ms into the event loop, when the window has its laid-out size, because the list
    // decides by its height where the filter panel goes. The toggle as context object drops the
    // call if the list is gone by then.
    if (auto *toggle = list->findChild<QPushButton *>(QStringLiteral("alarmFilterToggle")))
        QTimer::singleShot(100, toggle, [toggle] { toggle->setChecked(true); });

    openProjectDataMonitor(logic, data, &window);

    // The sender keeps a pointer to the hub and is declared after it, so it is destroyed first.
    CommHub hub;
    PeriodicSender sender(&hub);
    auto *link = new hubtest::FakeLink(&hub);
    link->name = QStringLiteral("串口 COM3");
    // The id is the one the commands below name as their target; the link is connected before the
    // first job starts.
    hub.addLink(link, QStringLiteral("serial_1"));
    link->connectNow();
    // Puts raw bytes into a command for serial_1 and lets the hub work out its targets. Every job
    // needs a key of its own; ms is its period.
    const auto startJob = [&hub, &sender](const QString &key, const QString &label, const QByteArray &bytes, int ms) {
        EncodedCommand command;
        command.kind = EncodedCommand::Bytes;
        command.bytes = bytes;
        command.targetId = QStringLiteral("serial_1");
        QString error;
        sender.start(key, label, command, QStringLiteral("HEX"), hub.targetsFor(command), ms, {}, &error, {});
    };
    startJob(QStringLiteral("w1"), QStringLiteral("读取锅炉温度"), QByteArray::fromHex("0103000000020001"), 500);
    startJob(QStringLiteral("w2"), QStringLiteral("Heartbeat"), QByteArray("PING\r\n"), 1000);
    startJob(QStringLiteral("w3"), QStringLiteral("输送带速度设定"), QByteArray::fromHex("0106000103E8"), 2000);
    QWidget tasksHost;
    tasksHost.resize(960, 600);
    tasksHost.setWindowTitle(QStringLiteral("Vantelo"));
    tasksHost.show();
    // The call has to return while the dialog is still up, since the screenshot timer is set up
    // after it.
    showPeriodicTasksDialog(&sender, &tasksHost);

    const QString prefix = parser.value("screenshot");
    // Without a prefix no timer is set and the windows stay until they are closed.
    if (!prefix.isEmpty()) {
        // At 1200 ms the toggle at 100 ms has been checked and the jobs of 500 and 1000 ms have
        // come due. The captured locals live until exec() returns.
        QTimer::singleShot(1200, &window, [&window, &tasksHost, prefix] {
            bool ok = window.grab().save(prefix + QStringLiteral("-alarms.png"));
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // openProjectDataMonitor() leaves no pointer here, so the monitor is picked out of
                // the top-level widgets by its object name.
                if (widget->objectName() == QLatin1String("projectDataMonitor"))
                    ok = widget->grab().save(prefix + QStringLiteral("-monitor.png")) && ok;
            }
            // The grab of the host includes its children, and so the dialog. save() stands to the
            // left of && so that this picture is still written when an earlier one failed.
            ok = tasksHost.grab().save(prefix + QStringLiteral("-tasks.png")) && ok;
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
