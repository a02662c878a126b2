// The frame template library and its dialogs on a fixture project, for looking at by eye
// under Xvfb:
//   studio_templates_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                         [--show library|dialog|selection|group|impact|switch|menu]
// library: the library in the data workspace with a refused deletion; dialog: the project
// frame template dialog; selection and group: the receive template dialog for a connection
// and for a group; impact: the review of a field rename; switch: the review of a card's
// switch to a group; menu: the group template menu (a window of its own, taken from the screen).
#include "core/project/project.h"
#include "kit/components/buttons/button.h"
#include "studio/designer/designerpage.h"
#include "studio/templates/frametemplatelibrary.h"
#include "studio/templates/grouptemplatemenu.h"
#include "studio/templates/templatechoices.h"
#include "studio/templates/templateedits.h"
#include "studio/templates/templateimpact.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/workspace/projectlogicworkspace.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace vtl;

namespace {

// Shows one of the frame template views on a project built in memory, chosen with --show, and can
// save a picture of it. templatesProject() makes templates, widgets, points and an alarm that
// refer to each other, so that the reviews and the refused deletion have real uses to work on.
// main() handles the library on its own and returns early; the other views open over a plain host
// window from a timer, once the event loop runs. The delays are staggered: open at 200 ms, press a
// button at 300 or 700 ms, take the picture at 1200 ms.
QJsonObject hexTemplate(const QString &name, const QString &header, const QJsonObject &extra, const QJsonArray &fields)
{
    QJsonObject config{{"header", header}, {"footer", "0D0A"}, {"fields", fields}};
    // The extra entries go in last and insert() replaces an existing key, so "valve" and "idle"
    // can clear the default footer 0D0A with an empty one.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        config.insert(it.key(), it.value());
    return QJsonObject{{"name", name}, {"parser", "hex"}, {"parserConfig", config}};
}

Project templatesProject()
{
    Project p;
    // "boiler" and "pump" share the header AA55 and differ in their match bytes at offset 2, 01
    // against 02. Both have a field Temp, so the bare field name does not tell which template is
    // meant.
    p.frameTemplates = QJsonObject{
        {"boiler", hexTemplate("锅炉状态帧", "AA55", QJsonObject{{"matchBytes", "01"}, {"matchOffset", 2}, {"checksum", "CRC16-Modbus"}},
                               QJsonArray{QJsonArray{"Temp", 1, 2, "uint16"}, QJsonArray{"Pressure", 3, 2, "uint16"},
                                          QJsonArray{"Level", 5, 1, "uint8"}})},
        {"pump", hexTemplate("Pump status", "AA55", QJsonObject{{"matchBytes", "02"}, {"matchOffset", 2}, {"fixedLength", 12}},
                             QJsonArray{QJsonArray{"Temp", 1, 2, "uint16"}, QJsonArray{"Speed", 3, 2, "uint16"}})},
        {"valve", hexTemplate("Valve feedback", "BB66", QJsonObject{{"lengthOffset", 0}, {"footer", ""}, {"checksum", "异或"}},
                              QJsonArray{QJsonArray{"Open", 1, 1, "uint8"}})},
        {"idle", hexTemplate("Idle burst", "CC", QJsonObject{{"footer", ""}, {"idleTimeout", 20}}, QJsonArray{})},
        {"text", QJsonObject{{"name", "Console lines"}, {"parser", "line"}, {"parserConfig", QJsonObject()}}}};
    // Temp is used here in three ways: bound to the card tcp1, bound to "@all", and as a chart
    // curve whose key sits in the properties instead of in a binding. The card tcp1 names
    // "boiler", so that template is in use.
    p.widgets = QJsonDocument::fromJson(R"([
        {"id":"tcp1","type":"TcpConfigCard","geometry":{"x":20,"y":20,"w":320,"h":200},
         "properties":{"title":"Boiler room","receiveFrameTemplateId":"boiler"}},
        {"id":"temp","type":"NumericDisplay","geometry":{"x":360,"y":20,"w":160,"h":60},"properties":{"title":"锅炉温度"},
         "binding":{"key":"Temp","sourceCardId":"tcp1"}},
        {"id":"all","type":"NumericDisplay","geometry":{"x":360,"y":100,"w":160,"h":60},
         "binding":{"key":"Temp","sourceCardId":"@all"}},
        {"id":"trend","type":"RealtimeChart","geometry":{"x":20,"y":240,"w":420,"h":220},
         "properties":{"_curve_0_name":"出水温度","_curve_0_key":"Temp","_curve_0_sourceCardId":"tcp1"}},
        {"id":"udp","type":"UdpConfigCard","geometry":{"x":540,"y":20,"w":320,"h":200},"properties":{"receiveFrameTemplateId":"pump"}}
    ])").array();
    // A chain of uses: the alarm reads TempF, TempF is computed from BoilerTemp, and BoilerTemp is
    // bound to Temp. With 1.8 * x + 32, the limit of 200 is passed once BoilerTemp is above about
    // 93.3.
    p.logic = QJsonDocument::fromJson(R"({"points":[
        {"name":"BoilerTemp","binding":{"key":"Temp","sourceCardId":"tcp1"}},
        {"name":"TempF","expression":"T['BoilerTemp'] * 1.8 + 32"}],
        "alarms":[{"id":"overheat","condition":"T['TempF'] > 200"}]})").object();
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"show", "library, dialog, selection, group, impact, switch or menu", "show", "library"}});
    const QString which = parser.value("show");

    // Static, so the timer lambdas below can use it without capturing it.
    static const Project project = templatesProject();
    if (which == QLatin1String("library")) {
        auto page = std::make_unique<DesignerPage>();
        page->loadProject(project);
        auto data = std::make_unique<ProjectDataPage>(page.get(), nullptr);
        data->resize(960, 620);
        data->show();
        data->showLogic(QStringLiteral("frames"), QStringLiteral("boiler"));
        // The button is pressed only after the page has had time to settle. "boiler" is in use by
        // tcp1, so the deletion is refused, and the refusal is still showing when the picture is
        // taken at 1200 ms.
        QTimer::singleShot(300, data.get(), [&data] {
            if (auto *remove = data->findChild<QPushButton *>("removeProjectFrameTemplate"))
                remove->click();
        });
        shotkit::saveLater(parser, *data, 1200);
        const int result = app.exec();
        // The data page was given a plain pointer to the designer page, so it has to go first.
        data.reset();
        page.reset();
        return result;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.resize(1000, 720);
    window.move(0, 0);
    window.show();

    if (which == QLatin1String("dialog")) {
        // Queued instead of called at once, so that saveLater() at the end of main() is reached
        // first. A dialog running its own event loop here would hold it back.
        QTimer::singleShot(200, &window, [&window] {
            // The library dialog takes a pointer to a project it may change, and the fixture is
            // const, so it works on a copy that lasts as long as the call.
            Project copy = project;
            editFrameTemplateLibrary(&copy, &window, LinkParser::Format{"hex", {}}, QStringLiteral("pump"));
        });
    } else if (which == QLatin1String("selection") || which == QLatin1String("group")) {
        const bool group = which == QLatin1String("group");
        QTimer::singleShot(200, &window, [&window, group] {
            // The group view starts with a single checked template and no connection title; the
            // selection view starts with two and names its connection.
            editReceiveTemplateSelection(project.frameTemplates, group ? QStringList{"boiler"} : QStringList{"boiler", "valve"}, &window,
                                         [](const QStringList &) { return true; }, group ? QString() : "tcp1 · Boiler room");
        });
        if (group) {
            // One checked member: the accept shows the refusal.
            QTimer::singleShot(700, &window, [&window] {
                // The dialog was given the window as parent, so its accept button is found among
                // the window's descendants. At 700 ms the dialog is open and the picture is still
                // to come.
                for (auto *button : window.findChildren<QPushButton *>("appDialogAccept"))
                    button->click();
            });
        }
    } else if (which == QLatin1String("impact")) {
        QTimer::singleShot(200, &window, [&window] {
            const FrameTemplate stored = *frameTemplate(project.frameTemplates, "boiler");
            QJsonObject config = stored.parserConfig;
            // Three changes in one edit: Temp becomes WaterTemp at the same offset, Pressure goes
            // from unsigned to signed, and Level is gone.
            config.insert("fields", QJsonArray{QJsonArray{"WaterTemp", 1, 2, "uint16"}, QJsonArray{"Pressure", 3, 2, "int16"}});
            reviewTemplateImpact(project, "boiler", stored, LinkParser::Format{"hex", config}, {0, 1}, &window);
        });
    } else if (which == QLatin1String("switch")) {
        QTimer::singleShot(200, &window, [&window] {
            Project after = project;
            QJsonArray widgets = after.widgets;
            QJsonObject card = widgets.at(0).toObject();
            // Replaces the whole properties object, so the single receiveFrameTemplateId
            // disappears as the list of two ids comes in. The title has to be given again for the
            // same reason.
            card.insert("properties", QJsonObject{{"title", "Boiler room"}, {"receiveFrameTemplateIds", QJsonArray{"boiler", "pump"}}});
            // at() and toObject() gave copies, so the card goes back into the array and the array
            // back into the project; otherwise "after" would equal "project".
            widgets[0] = card;
            after.widgets = widgets;
            reviewTemplateSwitch(project, after, "tcp1", &window);
        });
    } else if (which == QLatin1String("menu")) {
        auto *anchor = new QPushButton(QStringLiteral("编辑接收帧格式"), &window);
        anchor->move(40, 40);
        anchor->show();
        QTimer::singleShot(200, &window, [anchor] {
            const LinkParser::Format group = mergeTemplateFormat(project.frameTemplates, {"boiler", "pump"}, {}, {}, {});
            // The current choice is written as template id, dot, field name, since a group can
            // hold the same field name in more than one template.
            chooseGroupTemplate(group.parserConfig, QStringLiteral("pump.Speed"), anchor);
        });
        const QString shot = parser.value("screenshot");
        if (!shot.isEmpty()) {
            // Grabs the part of the screen that starts at the window's corner, which takes in the
            // anchor button at 40,40. The exit code is 0 when the picture was saved and 1 when it
            // was not. Without --screenshot no timer is set and the window stays open.
            QTimer::singleShot(1200, &app, [&window, shot] {
                const QPixmap grabbed = window.screen()->grabWindow(0, window.x(), window.y(), 420, 300);
                QCoreApplication::exit(grabbed.save(shot) ? 0 : 1);
            });
        }
        return app.exec();
    }
    shotkit::saveLater(parser, window, 1200);
    return app.exec();
}
