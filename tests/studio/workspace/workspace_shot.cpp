// The data workspace and its dialogs on a fixture project, for looking at by eye under Xvfb:
//   studio_workspace_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                         [--view host|floating|topology|batch|dbc|dbcwarnings|migration|cardmigration|modbusmigration|impact|pointform|trial|threshold]
// host: the data page docked in a window, one point selected and the issues open; floating:
// the workspace's own window; topology: the points by connection, a card current; batch: two
// points selected; dbc: the DBC point import; dbcwarnings: the same on a file the reader had
// to mend and skip parts of; migration:
// the route migration dialog by selected points; cardmigration: the same for a card edit;
// modbusmigration: Modbus points moved to a card of another slave, one naming its own;
// impact: the CAN signal change impact review; pointform: the point source dialog; trial:
// the expression trial; threshold: the threshold dialog after a refused threshold.
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/appdialog.h"
#include "kit/common/sableconfig.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/window/framelesswindow.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/designer/designerpage.h"
#include "studio/review/cansignalreview.h"
#include "studio/review/impactreview.h"
#include "studio/review/migrationdialog.h"
#include "studio/routes/cardroutes.h"
#include "kit/components/edit/combobox.h"
#include "studio/workspace/datapointspage.h"
#include "studio/workspace/dbcpointimport.h"
#include "studio/workspace/expressiontrial.h"
#include "studio/workspace/pointdialogs.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/workspace/projectlogicworkspace.h"
#include "tests/shotkit.h"
#include "common/testpaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTreeWidget>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

using namespace vtl;

namespace {

// Builds one project in memory from JSON literals, opens on it the part of the studio that --view
// chooses, and lets a timer grab a widget and end the event loop. The view is picked by a chain of
// ifs in main, and a branch that changes the fixture works on its own copy. Timers do the grabbing
// because a shown page only paints once an event loop runs: app.exec() in the page and dialog
// branches, or the loop inside a blocking editor or import call, where the timer has to be armed
// before the call.
QJsonArray workspaceArray(const char *json)
{
    // Parse errors are not reported: malformed text gives a null document and so an empty array. A
    // typo in a fixture literal therefore shows up as missing cards or points, not as a failure
    // here.
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Widgets and points are tied together by id: a binding names its card in sourceCardId and the
// channel in sourceEndpoint. The order counts too, since main replaces can1 at index 0 and can2 at
// index 1, and takes the binding of the point at index 0. Add new entries at the end.
Project workspaceProject()
{
    Project p;
    p.appName = QStringLiteral("Line 3");
    // Both cards have a channel CAN0, so a channel id says nothing without its card. Inside the
    // raw literal, \n and \" reach the JSON parser as escapes, so canSignals decodes to two lines,
    // one for Speed and one for Gear. The literal ends at the first closing parenthesis followed
    // by a quotation mark, so no title or signal text may contain that pair.
    p.widgets = workspaceArray(R"([
        {"id":"can1","type":"CanConfigCard","geometry":{"x":20,"y":20,"w":320,"h":200},
         "properties":{"title":"Powertrain","canChannels":[{"id":"CAN0","name":"Motor"},{"id":"CAN1","name":"Brake"}],
                                  "canSignals":"0x1A0 Speed : 0|16@1+ (0.1,0) [0|250] \"km/h\"\n0x1A0 Gear : 16|8@1+ (1,0) [0|8] \"\""}},
        {"id":"can2","type":"CanConfigCard","geometry":{"x":360,"y":20,"w":320,"h":200},"properties":{"canChannels":[{"id":"CAN0"}]}},
        {"id":"speedLabel","type":"NumericDisplay","geometry":{"x":20,"y":240,"w":200,"h":60},"properties":{"title":"车速"},
         "binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"0x1A0.Speed"}},
        {"id":"trend","type":"RealtimeChart","geometry":{"x":240,"y":240,"w":420,"h":240},
         "properties":{"curveCount":2,"_curve_0_parseMode":"CAN 信号名称","_curve_0_sourceCardId":"can1","_curve_0_sourceEndpoint":"CAN1","_curve_0_key":"0x1A0.Speed",
                                  "_curve_1_parseMode":"CAN 信号名称","_curve_1_sourceCardId":"can1","_curve_1_sourceEndpoint":"CAN1","_curve_1_key":"Gear"}},
        {"id":"go","type":"PushButton","geometry":{"x":20,"y":320,"w":120,"h":40},
         "properties":{"text":"Start","commandMode":"CAN","canId":"0x1A0","commandTargetId":"can1","commandEndpoint":"CAN0","command":"Speed=10, Gear=2"}}
    ])");
    // Gear and Brake are bound to the same signal on CAN1, spelled once as "Gear" and once with
    // its frame as "0x1A0.Gear". Brake and Limit have no group, and Limit has no binding either,
    // only its initial value.
    QJsonArray points = workspaceArray(R"([
        {"name":"Speed","group":"Drive","unit":"km/h","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN0","key":"0x1A0.Speed"}},
        {"name":"Gear","group":"Drive","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN1","key":"Gear"}},
        {"name":"Brake","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","sourceEndpoint":"CAN1","key":"0x1A0.Gear"}},
        {"name":"Limit","initialValue":120}])");
    // Expressions refer to other points by name, so renaming Speed or Limit above means changing
    // these two as well. A Speed of 90 gives a SpeedMs of 25; with Limit at 120, TooFast needs a
    // Speed above 120.
    points.append(QJsonObject{{"name", "SpeedMs"}, {"expression", "T[\"Speed\"] / 3.6"}});
    points.append(QJsonObject{{"name", "TooFast"}, {"expression", "T[\"Speed\"] > T[\"Limit\"]"}});
    p.logic.insert(QStringLiteral("points"), points);
    return p;
}

// Needs a running event loop, because QCoreApplication::exit does nothing before one has started.
// An empty path skips the grab and counts as success, so a run without a screenshot also closes by
// itself. A null window or a failed save asks for exit code 1.
void saveWorkspaceAndQuit(QWidget *window, const QString &shot)
{
    const bool saved = shot.isEmpty() || (window && window->grab().save(shot));
    QCoreApplication::exit(saved ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // Also has to declare "screenshot", which is read below but not added here.
    shotkit::addOptions(parser);
    parser.addOption({"view", "host, floating, topology, batch, dbc, dbcwarnings, migration, cardmigration, modbusmigration, impact, pointform, trial or threshold",
                      "view", "host"});
    parser.process(app);

    // Declared before the window and so destroyed after it: the directory still exists while the
    // widgets are torn down, and is removed when main returns.
    QTemporaryDir config;
    shotkit::keepSettingsIn(config);
    shotkit::apply(app, parser);

    const QString view = parser.value("view");
    const QString shot = parser.value("screenshot");
    const Project project = workspaceProject();

    // Parent of the pages and dialogs below, which it deletes when main returns.
    QWidget window;
    window.resize(1400, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);

    if (view == QLatin1String("host") || view == QLatin1String("floating") || view == QLatin1String("topology")
        || view == QLatin1String("batch")) {
        // Never shown itself; it holds the loaded project that the data page works on.
        DesignerPage designer;
        Project withMissing = project;
        QJsonArray widgets = withMissing.widgets;
        // No point of the fixture is called PumpOn, so this switch refers to a missing point. It
        // is added to a copy, which keeps the other views free of it.
        widgets.append(QJsonObject{{"id", "pump"}, {"type", "ToggleSwitch"}, {"properties", QJsonObject{{"mbWritePoint", "PumpOn"}}}});
        withMissing.widgets = widgets;
        if (!designer.loadProject(withMissing)) {
            std::fprintf(stderr, "the fixture project does not load\n");
            return 1;
        }
        auto *data = new ProjectDataPage(&designer, &window);
        layout->addWidget(data);
        window.show();
        DataPointsPage *points = data->workspace()->pointsPage();
        if (view == QLatin1String("topology")) {
            // The mode is switched before the tree is touched, so that the item picked below is
            // the second top-level one of the new arrangement. Both widgets are found by object
            // name, and renaming either in the page makes findChild return null here.
            points->findChild<SableQt::ComboBox *>(QStringLiteral("pointNavigationMode"))->setCurrentIndex(1);
            auto *tree = points->findChild<QTreeWidget *>(QStringLiteral("pointGroups"));
            tree->setCurrentItem(tree->topLevelItem(1));
        } else if (view == QLatin1String("batch")) {
            points->selectPoints({QStringLiteral("Speed"), QStringLiteral("Limit")}, true);
        } else {
            // Reached by both host and floating. SpeedMs is a point with an expression and no
            // binding.
            points->selectPoint(QStringLiteral("SpeedMs"), QString());
            points->findChild<QAbstractButton *>(QStringLiteral("projectIssuesToggle"))->setChecked(true);
        }
        QWidget *target = &window;
        if (view == QLatin1String("floating")) {
            // Floated first, then asked for its window: a null target would end a screenshot run
            // with exit code 1.
            data->floatLogicWindow();
            target = data->floatingWindow();
        }
        // The target is captured by value because it is a local pointer. With the window as
        // context object, the call is dropped if the window is gone.
        QTimer::singleShot(1200, &window, [target, shot] { saveWorkspaceAndQuit(target, shot); });
        return app.exec();
    }

    window.show();
    if (view == QLatin1String("trial")) {
        auto *trial = new ExpressionTrial(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(trial);
        layout->addStretch(1);
        window.resize(560, 360);
        // Override is the one name here that the fixture has no point for; Speed, Limit, Gear and
        // Brake all exist.
        trial->setExpression(QStringLiteral("T[\"Speed\"] > T[\"Limit\"] and T[\"Gear\"] >= 2 or T[\"Brake\"] == 0 or T[\"Override\"]"),
                             project.logic);
        QTimer::singleShot(1000, &window, [&window, shot] { saveWorkspaceAndQuit(&window, shot); });
        return app.exec();
    }

    if (view == QLatin1String("migration") || view == QLatin1String("cardmigration")) {
        // Stays empty for the plain migration, where the project before and after is the same and
        // only the selected points and the target card are given.
        std::optional<RouteMigrationSpec> spec;
        Project after = project;
        if (view == QLatin1String("cardmigration")) {
            const QJsonObject card = findWidgetById(project.widgets, "can1");
            QJsonObject changed = card;
            QJsonObject properties = changed.value("properties").toObject();
            // The edit drops CAN1 from can1. The points Gear and Brake and both curves of the
            // chart are routed through CAN1, while the Speed point, the label and the button use
            // CAN0 and keep their channel.
            properties.insert("canChannels", workspaceArray(R"([{"id":"CAN0","name":"Motor"}])"));
            changed.insert("properties", properties);
            QJsonArray widgets = after.widgets;
            // Index 0 has to be the card found by id above, or another widget would be
            // overwritten.
            widgets.replace(0, changed);
            after.widgets = widgets;
            spec = cardRouteChanges(project, card, changed);
        }
        // The callback returns an empty string for any plan and applies nothing, so confirming the
        // dialog leaves the fixture as it is.
        auto *dialog = new MigrationDialog(project, after, spec, {"Speed", "Gear"}, {}, {"card", "can2"},
                                           [](const RouteMigrationPlan &) { return QString(); }, &window);
        dialog->show();
        QTimer::singleShot(1200, &window, [&window, shot] { saveWorkspaceAndQuit(&window, shot); });
        return app.exec();
    }

    if (view == QLatin1String("modbusmigration")) {
        // Modbus points moved to a card of another slave: the one naming its own slave is flagged.
        Project modbus;
        // The cards differ in their slave, 7 against 9. Level carries 7 in its own filter, which
        // disagrees with plcB after the move; Flow has -1 there and names no slave.
        modbus.widgets = workspaceArray(R"([
            {"id":"plcA","type":"TcpConfigCard","properties":{"title":"PLC A","defaultParser":"modbus_tcp","modbusSlave":7}},
            {"id":"plcB","type":"TcpConfigCard","properties":{"title":"PLC B","defaultParser":"modbus_tcp","modbusSlave":9}}])");
        modbus.logic = QJsonObject{{"points", workspaceArray(R"([
            {"name":"Level","binding":{"parseMode":"Modbus","sourceCardId":"plcA","mbRegIndex":0,"mbSlaveFilter":7}},
            {"name":"Flow","binding":{"parseMode":"Modbus","sourceCardId":"plcA","mbRegIndex":2,"mbSlaveFilter":-1}}])")}};
        // Static, so that it outlives the dialog: the dialog belongs to the window, which is
        // destroyed only after the locals of this block are gone.
        static Project kept;
        kept = modbus;
        auto *dialog = new MigrationDialog(kept, kept, std::nullopt, {"Level", "Flow"}, {}, {"card", "plcB"},
                                           [](const RouteMigrationPlan &) { return QString(); }, &window);
        dialog->show();
        QTimer::singleShot(1200, &window, [&window, shot] { saveWorkspaceAndQuit(&window, shot); });
        return app.exec();
    }

    if (view == QLatin1String("impact")) {
        Project copy = project;
        QString text = findWidgetById(project.widgets, "can1").value("properties").toObject().value("canSignals").toString();
        // Replaces every occurrence, but the text has just one, so "0x1A0 Speed" becomes "0x1A0
        // VehicleSpeed" and the Gear line stays. The old name is still used by the label, the
        // first curve, the button's command and the Speed point.
        text.replace(QStringLiteral("Speed"), QStringLiteral("VehicleSpeed"));
        // A review that returns no value is shown as an empty table.
        const QList<ReferenceRow> rows =
            reviewCanSignalChange(copy, QStringLiteral("can1"), CanSignalEdit{text, {}}).value_or(QList<ReferenceRow>());
        auto *dialog = new AppDialog(QCoreApplication::translate("vtl", "CAN 信号变更影响范围"), &window);
        dialog->setObjectName(QStringLiteral("canSignalImpact"));
        dialog->yesButton()->setText(QCoreApplication::translate("vtl", "继续保存"));
        dialog->cancelButton()->setText(QCoreApplication::translate("vtl", "返回编辑"));
        fillImpactTable(dialog, QCoreApplication::translate("vtl", "确认后会更新可唯一定位的引用。"), rows,
                        QStringLiteral("canSignalImpact"));
        dialog->show();
        QTimer::singleShot(1200, &window, [&window, shot] { saveWorkspaceAndQuit(&window, shot); });
        return app.exec();
    }

    if (view == QLatin1String("pointform")) {
        // Armed before the call below, which runs the dialog in its own event loop; this branch
        // never reaches app.exec().
        QTimer::singleShot(1200, &window, [&window, shot] { saveWorkspaceAndQuit(&window, shot); });
        Project copy = project;
        // Takes the binding of the first fixture point, which has to remain Speed to match the
        // name given here.
        QJsonObject point{{"name", "Speed"}, {"binding", project.logic.value("points").toArray().at(0).toObject().value("binding")},
                          {"staleAfterMs", 1500}};
        editDevicePoint(&copy, &point, &window, true);
        return 0;
    }

    if (view == QLatin1String("dbc") || view == QLatin1String("dbcwarnings")) {
        // The engine fixture of the tests on the first card; one of its signals imported already.
        // With warnings: a radar file whose comment lacks its semicolon, whose inch mark leaves a
        // quote open and whose tracks are multiplexed.
        QTemporaryDir dbcDir;
        // The temporary directory above is removed when it goes out of scope, so it has to live
        // until the import returns.
        QString dbcFile = vtltest::sourcePath("tests/studio/workspace/data/engine.dbc");
        if (view == QLatin1String("dbcwarnings")) {
            dbcFile = dbcDir.filePath(QStringLiteral("radar.dbc"));
            // Closed at the end of this block, which flushes the text before the import opens the
            // file by its path.
            QFile file(dbcFile);
            // REL_SPEED and REL_ACCEL occupy the same bits, 39|12, and are told apart by the
            // multiplexer TRACK_ID: 0 selects the first, 1 the second. Frame 2048 is one above
            // 2047, the largest 11-bit identifier, and does not carry the extended flag.
            if (file.open(QIODevice::WriteOnly))
                file.write("VERSION \"\"\nBU_: DSU XXX\n\nBO_ 513 RADAR_STATUS: 8 DSU\n"
                           " SG_ STATE : 7|8@0+ (1,0) [0|255] \"\" XXX\n SG_ BLOCKED : 15|1@0+ (1,0) [0|1] \"\" XXX\n\n"
                           "CM_ \"Front target\"\n\nBO_ 528 TRACK_A: 8 DSU\n"
                           " SG_ LONG_DIST : 7|13@0+ (0.04,0) [0|327] \"m\" XXX\n SG_ LAT_DIST : 20|11@0- (0.04,0) [-40|40] \"m\" XXX\n"
                           "CM_ SG_ 528 LONG_DIST \"from the 2\" bumper mark\";\n"
                           "BO_ 529 TRACK_B: 8 DSU\n SG_ TRACK_ID M : 7|8@0+ (1,0) [0|255] \"\" XXX\n"
                           " SG_ REL_SPEED m0 : 39|12@0- (0.025,0) [-50|50] \"m/s\" XXX\n"
                           " SG_ REL_ACCEL m1 : 39|12@0- (0.025,0) [-50|50] \"m/s2\" XXX\n"
                           "BO_ 2048 TOO_BIG: 8 DSU\n");
        }
        Project withFile = project;
        QJsonArray widgets = withFile.widgets;
        QJsonObject card = widgets.at(1).toObject();
        QJsonObject properties = card.value("properties").toObject();
        properties.insert("dbcFile", dbcFile);
        // Without channels the card has no endpoint id to name, which matches the empty
        // sourceEndpoint of Torque and the empty endpoint of the route passed to the import.
        properties.remove("canChannels");
        card.insert("properties", properties);
        widgets.replace(1, card);
        withFile.widgets = widgets;
        QJsonArray points = withFile.logic.value("points").toArray();
        // Stands for the signal imported earlier, so its card, endpoint and key have to be spelled
        // as the import would write them. The radar text has no frame called Engine.
        points.append(QJsonObject{{"name", "Torque"},
                                  {"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can2"},
                                                          {"sourceEndpoint", ""}, {"key", "Engine.Torque"}}}});
        withFile.logic.insert("points", points);
        ProjectEdits edits;
        // The import reads a captured copy of the project, and its edits are discarded, so
        // accepting the dialog changes nothing.
        edits.current = [withFile] { return withFile; };
        edits.edit = [](const ProjectEdits::EditFunction &, const QString &) {};
        QTimer::singleShot(1200, &window, [&window, shot] { saveWorkspaceAndQuit(&window, shot); });
        importDbcPoints(edits, DataRoute{QStringLiteral("can2"), QString()}, &window);
        return 0;
    }

    if (view == QLatin1String("threshold")) {
        // The dialog exists only while the blocking call at the end of this branch runs, so it is
        // filled in from a timer. This one fires at 500 ms and the grab at 1300, which leaves 800
        // ms for the refusal to appear.
        QTimer::singleShot(500, &window, [&window] {
            for (auto *dialog : window.findChildren<AppDialog *>()) {
                // Only the dialog with this field is touched; other dialogs under the window are
                // passed over.
                if (auto *value = dialog->findChild<QLineEdit *>(QStringLiteral("thresholdValue"))) {
                    value->setText(QStringLiteral("TRUE"));
                    dialog->yesButton()->click();
                }
            }
        });
        QTimer::singleShot(1300, &window, [&window, shot] { saveWorkspaceAndQuit(&window, shot); });
        editThresholdCondition({"Speed", "Gear", "Limit", "SpeedMs"}, &window);
        return 0;
    }
    // Reached when --view matches none of the names: the run ends with 1, without an event loop or
    // a screenshot.
    return 1;
}
