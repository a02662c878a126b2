// The property panel's record, CAN, S7, Modbus slave and enum rows and their dialogs, for
// looking at by eye under Xvfb:
//   studio_property_rows_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                        [--view rows|s7|options|targets|batch|channels|parameters|slave]
// rows: three panels with the rows; the others: that dialog over the panels.
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "core/project/project.h"
#include "kit/common/sableconfig.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/textedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertyeditor.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace vtl;

namespace {

const char *kWidgets = R"([
 {"id":"chart","type":"RealtimeChart","properties":{"curveCount":2,
   "_curve_0_parseMode":"CAN 信号名称","_curve_0_sourceCardId":"can1","_curve_0_key":"Engine.Rpm",
   "_curve_0_s7":{"address":"DB1.DBD4","dataType":"REAL","period":0}}},
 {"id":"can1","type":"CanConfigCard","properties":{"defaultAdapter":"ZLG","zlgModel":"USBCANFD-400U",
   "canChannels":[{"id":"CAN0","name":"Body","dbcFile":"body.dbc"},{"id":"CAN1","bitrate":"250k"},{"id":"CAN3","zlgChannel":2}]}},
 {"id":"led1","type":"LEDIndicator","properties":{"enumTable":"Modes"}},
 {"id":"combo1","type":"ComboBox","properties":{"currentIndex":1,"enumTable":"Modes",
   "options":[{"label":"Stop","value":"0"},{"label":"Run","value":"1"},{"label":"Service","value":"2"}]}},
 {"id":"tcp1","type":"TcpConfigCard","properties":{"defaultPort":502,"slaveHrCount":12,"slaveCoCount":8,
   "slaveInit":"hr1=7\nhr2=300\nco3=1",
   "tcpTargets":[{"name":"Press 1","host":"10.0.0.21","port":502},{"name":"Press 2","host":"10.0.0.22","port":502,"modbusMapFile":"maps/press.mbmap.json"}]}}
])";

// The scene outlives its panel: the window deletes the panels first.
struct Column
{
    DesignScene scene;
    PropertyEditor &editor;
    explicit Column(QWidget *parent)
        : editor(*new PropertyEditor(parent))
    {
    }
};

// A panel on its own scene showing only the rows given, as sections.
Column *makeColumn(QWidget *parent, Project *project, const QString &id,
                   const std::function<void(PropertyEditor &, CanvasItem &)> &rows)
{
    auto *column = new Column(parent);
    column->scene.loadProject(project->widgets);
    column->editor.scene = &column->scene;
    column->editor.setProject(project);
    CanvasItem *item = column->scene.itemById(id);
    column->editor.setItem(item);
    column->editor.clearForm();
    column->editor.building = true;
    rows(column->editor, *item);
    column->editor.formLayout->addStretch(1);
    column->editor.building = false;
    column->editor.setWidget(column->editor.form);
    column->editor.enableTransparentBackground(true);
    return column;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::addOptions(parser);
    parser.addOption({"view", "rows, s7, options, targets, batch, channels, parameters or slave", "view", "rows"});
    parser.process(app);

    QTemporaryDir config;
    shotkit::keepSettingsIn(config);
    shotkit::apply(app, parser);

    Project project;
    project.widgets = QJsonDocument::fromJson(kWidgets).array();
    project.enumTables = QJsonDocument::fromJson(R"({"Modes":{"0":"Stop","1":"Run"},"Alarms":{"1":"High"}})").object();

    QWidget window;
    window.resize(1400, 900);
    auto *layout = new QHBoxLayout(&window);
    const auto def = [](CanvasItem &item, const char *key) { return *item.meta()->findProp(QLatin1String(key)); };

    QList<Column *> columns;
    columns << makeColumn(&window, &project, QStringLiteral("chart"), [&](PropertyEditor &panel, CanvasItem &item) {
        panel.addS7Rows(panel.addSection(QStringLiteral("S7 采集")), def(item, "curveS7"));
        panel.addCanSignalRows(panel.addSection(QStringLiteral("CAN 信号")), true);
        // What the row rules write into the signal row.
        if (auto *box = panel.rows.value(QStringLiteral("curve.canSignal")).editor) {
            box->findChild<QLabel *>()->setText(QStringLiteral("Engine.Rpm · 起始位 0 · 16 位"));
            box->findChild<QPushButton *>()->setText(QStringLiteral("可视化选信号…"));
        }
    });
    columns << makeColumn(&window, &project, QStringLiteral("can1"), [&](PropertyEditor &panel, CanvasItem &item) {
        panel.addCanChannelRows(panel.addSection(QStringLiteral("通道")), def(item, "canChannels"));
        QFormLayout *mapping = panel.addSection(QStringLiteral("CAN 映射"));
        auto *initial = new SableQt::PushButton(canMappingButtonText(true, QStringLiteral("Engine.Rpm=0\n\nBrake=1")), panel.form);
        auto *filter = new SableQt::PushButton(canMappingButtonText(false, QStringLiteral("0x100-0x1FF;0x7E8")), panel.form);
        panel.addRow(mapping, QStringLiteral("canTxInitialState"), QStringLiteral("初值映射"), initial);
        panel.addRow(mapping, QStringLiteral("canFilter"), QStringLiteral("接收过滤"), filter);
    });
    columns << makeColumn(&window, &project, QStringLiteral("combo1"), [&](PropertyEditor &panel, CanvasItem &item) {
        QFormLayout *section = panel.addSection(QStringLiteral("选项"));
        panel.addEnumTableRow(section, def(item, "enumTable"));
        panel.addEnumMappingRow(section, makeTextBlockPropDef(QStringLiteral("textList"), QStringLiteral("枚举映射"), QString()));
        auto *options = new SableQt::PushButton(QStringLiteral("编辑（3 项）"), panel.form);
        panel.addRow(section, QStringLiteral("options"), QStringLiteral("选项与发送值"), options);
        QFormLayout *slave = panel.addSection(QStringLiteral("Modbus 从站"));
        auto *init = new SableQt::PushButton(slaveInitButtonText(QStringLiteral("hr1=7\nhr2=300\nco3=1")), panel.form);
        panel.addRow(slave, QStringLiteral("slaveInit"), QStringLiteral("初始值"), init);
        auto *apply = new SableQt::PushButton(QStringLiteral("按点表初始化从站"), panel.form);
        panel.addRow(slave, QStringLiteral("applyModbusMapToSlave"), QString(), apply);
    });
    for (Column *column : columns)
        layout->addWidget(&column->editor, 1);
    window.show();

    const QString view = parser.value("view");
    PropertyEditor &chart = columns.at(0)->editor;
    PropertyEditor &card = columns.at(1)->editor;
    if (view == QLatin1String("s7")) {
        QTimer::singleShot(200, &window, [&chart] {
            chart.form->findChild<QAbstractButton *>(QStringLiteral("s7AddressBuilderButton_curveS7"))->click();
        });
    } else if (view == QLatin1String("channels") || view == QLatin1String("parameters")) {
        if (view == QLatin1String("parameters")) {
            QTimer::singleShot(600, &window, [] {
                for (QWidget *widget : QApplication::allWidgets()) {
                    if (widget->objectName() == QLatin1String("editCanChannelParameters"))
                        static_cast<QAbstractButton *>(widget)->click();
                }
            });
        }
        QTimer::singleShot(200, &window, [&card] { card.editCanChannels(); });
    } else if (view == QLatin1String("options") || view == QLatin1String("targets") || view == QLatin1String("batch")) {
        const bool tcp = view != QLatin1String("options");
        auto *column = makeColumn(&window, &project, tcp ? QStringLiteral("tcp1") : QStringLiteral("combo1"),
                                  [](PropertyEditor &, CanvasItem &) {});
        column->editor.hide();
        QTimer::singleShot(200, &window, [column, tcp, view] {
            column->editor.editPropertyRows(*column->editor.item->meta()->findProp(tcp ? QStringLiteral("tcpTargets")
                                                                                        : QStringLiteral("options")));
            if (view == QLatin1String("batch")) {
                for (QWidget *widget : QApplication::allWidgets()) {
                    if (widget->objectName() == QLatin1String("tcpBatchEndpoints"))
                        static_cast<QAbstractButton *>(widget)->click();
                }
                for (QWidget *widget : QApplication::allWidgets()) {
                    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget); edit && edit->objectName() == QLatin1String("tcpBatchAddresses"))
                        edit->setPlainText(QStringLiteral("10.0.0.31\n10.0.0.32\nplc-hall-2"));
                }
            }
        });
    } else if (view == QLatin1String("slave")) {
        auto *column = makeColumn(&window, &project, QStringLiteral("tcp1"), [](PropertyEditor &, CanvasItem &) {});
        column->editor.hide();
        QTimer::singleShot(200, &window, [column] {
            column->editor.editSlaveInitialValues(QStringLiteral("slaveInit"), nullptr);
        });
    }
    shotkit::saveLater(parser, window, 1500);
    return app.exec();
}
