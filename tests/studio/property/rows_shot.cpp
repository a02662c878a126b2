// The property panel's record, CAN, S7, Modbus slave and enum rows and their dialogs, for
// looking at by eye under Xvfb:
//   studio_property_rows_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                        [--view rows|s7|options|targets|batch|channels|parameters|slave|columns|signals]
// rows: three panels with the rows; the others: that dialog over the panels (columns: a
// table's record columns with the field suggestions open; signals: the review of a renamed
// CAN signal over the signal editor).
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "core/project/project.h"
#include "kit/common/sableconfig.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/textedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "kit/components/edit/editablecombobox.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertyeditor.h"
#include "studio/review/cansignalreview.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCommandLineParser>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace vtl;

namespace {

// Shows three property panels side by side, each on its own scene but over one project, and opens
// the dialog chosen by --view above them. makeColumn empties the normal form and fills it with
// chosen sections; main calls it again for a hidden fourth panel when the dialog needs another
// widget. The dialogs are driven by single-shot timers that find buttons and editors by object
// name, so each step needs the one with the shorter delay to have opened its dialog. The picture
// is taken after the last step.
const char *kRowWidgets = R"([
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
   "tcpTargets":[{"name":"Press 1","host":"10.0.0.21","port":502},{"name":"Press 2","host":"10.0.0.22","port":502,"modbusMapFile":"maps/press.mbmap.json"}]}},
 {"id":"env1","type":"UdpConfigCard","properties":{"title":"Boiler room","receiveFrameTemplateIds":["env"]}},
 {"id":"log1","type":"DataTable","properties":{"title":"Boiler log","recordMode":"逐行记录","sourceCardId":"env1",
   "recordColumns":[{"field":"@time","label":"时间"},{"field":"temp","label":"温度"}]}},
 {"id":"speedo","type":"NumericDisplay","properties":{"title":"Speed"},
   "binding":{"parseMode":"CAN 信号名称","sourceCardId":"bus","key":"0x1A0.Speed"}},
 {"id":"trend","type":"RealtimeChart","properties":{"title":"Drive","curveCount":1,"_curve_0_name":"车速",
   "_curve_0_parseMode":"CAN 信号名称","_curve_0_sourceCardId":"bus","_curve_0_key":"0x1A0.Speed"}},
 {"id":"canlog","type":"DataTable","properties":{"title":"Drive log","recordMode":"逐行记录","sourceCardId":"bus",
   "recordColumns":[{"field":"@time"},{"field":"0x1A0.Speed"}]}},
 {"id":"go","type":"PushButton","properties":{"text":"Cruise","commandMode":"CAN","canId":"0x1A0",
   "commandTargetId":"bus","commandTemplate":"Speed=60, Gear=4"}}
])";

// Speed is what the signals view renames, and the project refers to it in five places: the
// bindings of speedo and the VehicleSpeed data point, the trend curve, a record column of canlog
// and the command template of go. Gear shares frame 0x1A0 and Coolant sits in another frame, and
// neither is renamed.
const char *kBusSignals = "0x1A0 Speed : 0|16@1+ (0.1,0) [0|250] \"km/h\"\n"
                          "0x1A0 Gear : 16|8@1+ (1,0) [0|8] \"\"\n"
                          "0x1B0 Coolant : 0|8@1+ (1,-40) [-40|215] \"C\"";

// The scene outlives its panel: the window deletes the panels first.
struct Column
{
    // No code here deletes a Column, so the scene stays alive until the process ends, after the
    // window has gone.
    DesignScene scene;
    // Only a reference: the panel is created on the heap with the given parent, and that parent
    // deletes it.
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
    // Every column loads its own scene from the same project, so all widgets must be in the
    // project before the first call. The id must name one of them, because the item found is
    // dereferenced when the rows are added.
    auto *column = new Column(parent);
    column->scene.loadProject(project->widgets);
    column->editor.scene = &column->scene;
    column->editor.setProject(project);
    CanvasItem *item = column->scene.itemById(id);
    column->editor.setItem(item);
    // Selecting the item has built its full form. Clearing removes those rows but the item stays
    // the edited one, which the dialog calls in main depend on.
    column->editor.clearForm();
    // While this flag is set, edits made by setting up the rows are not committed to the item. It
    // has to go back to false before the panel is used.
    column->editor.building = true;
    rows(column->editor, *item);
    // Takes up the spare height below the last section, so short forms stay at the top of the
    // column.
    column->editor.formLayout->addStretch(1);
    column->editor.building = false;
    column->editor.showForm();
    column->editor.enableTransparentBackground(true);
    return column;
}

// Clicks the accept button of the visible dialog of that name.
void acceptDialog(const char *name)
{
    // Only a visible dialog counts, so one that was closed but still exists under the same name is
    // passed over. The search ends at the first match; when no such dialog is open nothing
    // happens.
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String(name)) {
            if (auto *accept = dialog->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept")))
                accept->click();
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // Options have to be registered before process reads the arguments, so the shared ones and
    // view both come first.
    shotkit::addOptions(parser);
    parser.addOption({"view", "rows, s7, options, targets, batch, channels, parameters or slave", "view", "rows"});
    parser.process(app);

    // The directory is removed when this object is destroyed, so it has to live until main
    // returns. Settings are directed into it before apply runs.
    QTemporaryDir config;
    shotkit::keepSettingsIn(config);
    shotkit::apply(app, parser);

    Project project;
    project.widgets = QJsonDocument::fromJson(kRowWidgets).array();
    // Modes names the values 0 and 1 only, while the options of combo1 also hold 2 (Service), so
    // the combo box has one value without an entry in its table.
    project.enumTables = QJsonDocument::fromJson(R"({"Modes":{"0":"Stop","1":"Run"},"Alarms":{"1":"High"}})").object();
    // This template is what links the record table to real field names: log1 records from env1,
    // env1 receives template env, and its sample line carries temp, hum, pressure and burner.
    project.frameTemplates = QJsonDocument::fromJson(R"({"env":{"name":"Environment","parser":"line",
        "parserConfig":{"separator":",","kvSeparator":"="},"sample":"temp=21.5,hum=40,pressure=1013,burner=ON"}})").object();
    project.logic = QJsonDocument::fromJson(R"({"points":[{"name":"VehicleSpeed",
        "binding":{"parseMode":"CAN 信号名称","sourceCardId":"bus","key":"0x1A0.Speed"}}]})").object();
    // Added in code because the signal text holds quotes and line breaks that would need escaping
    // in JSON, and because the signals view edits the same constant later. It must precede the
    // makeColumn calls, which copy the widgets into scenes.
    project.widgets.append(QJsonObject{
        {"id", "bus"}, {"type", "CanConfigCard"},
        {"properties", QJsonObject{{"title", "Drive bus"}, {"canSignals", QString::fromUtf8(kBusSignals)}}}});

    QWidget window;
    window.resize(1400, 900);
    auto *layout = new QHBoxLayout(&window);
    // The key must be one that the item's type defines, since the pointer found is dereferenced at
    // once.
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
        // The captions come from the same helper as the real rows, with true for initial values
        // and false for the receive filter. No click handler is connected here, so these buttons
        // are for looking at only.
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
        // The text repeats the slaveInit of tcp1 as a literal, because the item behind this panel
        // is the combo box. It sets two holding registers and one coil: hr1 to 7, hr2 to 300 and
        // co3 to 1.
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
        // The button's name ends in the property key, curveS7, so it exists only because addS7Rows
        // was called with that definition. The delay lets the window appear before the dialog
        // opens over it.
        QTimer::singleShot(200, &window, [&chart] {
            chart.form->findChild<QAbstractButton *>(QStringLiteral("s7AddressBuilderButton_curveS7"))->click();
        });
    } else if (view == QLatin1String("channels") || view == QLatin1String("parameters")) {
        if (view == QLatin1String("parameters")) {
            // Registered before the 200 ms timer below but fires after it, when the channel dialog
            // is open. Timers are also served by a dialog's own event loop, so this works even
            // while editCanChannels has not returned. The cast is unchecked: the name must belong
            // to a button.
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
        // The row callback adds nothing, because only the selected item matters: the dialog takes
        // its property definition and values from it. The panel is left out of the layout and
        // hidden, so the three visible columns keep their widths.
        auto *column = makeColumn(&window, &project, tcp ? QStringLiteral("tcp1") : QStringLiteral("combo1"),
                                  [](PropertyEditor &, CanvasItem &) {});
        column->editor.hide();
        QTimer::singleShot(200, &window, [column, tcp, view] {
            column->editor.editPropertyRows(*column->editor.item->meta()->findProp(tcp ? QStringLiteral("tcpTargets")
                                                                                        : QStringLiteral("options")));
            // These steps follow in the same callback, so they rely on editPropertyRows and on the
            // click both returning while their dialogs stay open.
            if (view == QLatin1String("batch")) {
                for (QWidget *widget : QApplication::allWidgets()) {
                    if (widget->objectName() == QLatin1String("tcpBatchEndpoints"))
                        static_cast<QAbstractButton *>(widget)->click();
                }
                for (QWidget *widget : QApplication::allWidgets()) {
                    // The sample has one address per line and mixes two IP addresses with a host
                    // name.
                    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget); edit && edit->objectName() == QLatin1String("tcpBatchAddresses"))
                        edit->setPlainText(QStringLiteral("10.0.0.31\n10.0.0.32\nplc-hall-2"));
                }
            }
        });
    } else if (view == QLatin1String("slave")) {
        auto *column = makeColumn(&window, &project, QStringLiteral("tcp1"), [](PropertyEditor &, CanvasItem &) {});
        column->editor.hide();
        // The item is tcp1, which has 12 holding registers, 8 coils and three initial values for
        // the dialog to show.
        QTimer::singleShot(200, &window, [column] {
            column->editor.editSlaveInitialValues(QStringLiteral("slaveInit"), nullptr);
        });
    } else if (view == QLatin1String("columns")) {
        auto *column = makeColumn(&window, &project, QStringLiteral("log1"), [](PropertyEditor &, CanvasItem &) {});
        column->editor.hide();
        QTimer::singleShot(200, &window, [column] {
            column->editor.editPropertyRows(*column->editor.item->meta()->findProp(QStringLiteral("recordColumns")));
        });
        // A new column, its field cell edited, the suggestions dropped down.
        QTimer::singleShot(700, &window, [] {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (widget->objectName() == QLatin1String("addRecord") && widget->isVisible())
                    static_cast<QAbstractButton *>(widget)->click();
            }
        });
        // Runs 300 ms after the new row was added, so its cell editor exists by then.
        QTimer::singleShot(1000, &window, [] {
            for (QWidget *widget : QApplication::allWidgets()) {
                auto *edit = qobject_cast<SableQt::EditableComboBox *>(widget);
                // An editor opened in a table cell is a child of the table's viewport, so the
                // table is two parents up. This keeps other editable combo boxes of the dialog
                // closed.
                if (edit && edit->isVisible() && edit->parentWidget()
                    && qobject_cast<QTableWidget *>(edit->parentWidget()->parentWidget()))
                    edit->dropButton()->click();
            }
        });
    } else if (view == QLatin1String("signals")) {
        // The Studio's review behind the panel, then the editor: Speed renamed in the text,
        // saved, and the review shown over it.
        panelDialogs().reviewCanSignalChange = &confirmCanSignalChange;
        auto *column = makeColumn(&window, &project, QStringLiteral("bus"), [](PropertyEditor &, CanvasItem &) {});
        column->editor.hide();
        // Clicks every visible button of that name. It captures nothing and is copied into the
        // timer below, because this block has ended by the time the timer fires.
        const auto clickNamed = [](const char *name) {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (widget->objectName() == QLatin1String(name) && widget->isVisible())
                    static_cast<QAbstractButton *>(widget)->click();
            }
        };
        // The four steps run at 200, 700, 1100 and 1500 ms: open the signal editor, switch to its
        // text, replace and accept the text, then accept the editor itself. Each needs the dialog
        // of the step before, so a changed delay must keep this order.
        QTimer::singleShot(200, &window, [column] { column->editor.editCanSignals(QStringLiteral("canSignals")); });
        QTimer::singleShot(700, &window, [clickNamed] { clickNamed("canSignalEditText"); });
        QTimer::singleShot(1100, &window, [] {
            for (QWidget *widget : QApplication::allWidgets()) {
                // The space and colon in the search text make it match the definition alone, so
                // "0x1A0 Speed : 0|16" becomes "0x1A0 VehicleSpeed : 0|16" and the other two
                // signals stay as they are.
                if (auto *edit = qobject_cast<QPlainTextEdit *>(widget);
                    edit && edit->objectName() == QLatin1String("canInlineSignalTextEdit"))
                    edit->setPlainText(QString::fromUtf8(kBusSignals).replace(QStringLiteral("Speed :"),
                                                                             QStringLiteral("VehicleSpeed :")));
            }
            acceptDialog("canInlineSignalText");
        });
        // Accepting the editor is what hands the changed signals to the review function set above,
        // so the review appears after this step.
        QTimer::singleShot(1500, &window, [] { acceptDialog("canSignalEditor"); });
    }
    if (view == QLatin1String("columns")) {
        // The drop-down is a window of its own: painted over the window where it shows, with
        // its translucent shadow, as a compositor would.
        const QString shot = parser.value("screenshot");
        // Without a file name nothing is saved and the window stays open for looking at.
        if (!shot.isEmpty()) {
            // Later than the click at 1000 ms that opens the drop-down. The file name is captured
            // by value because it is local to this block.
            QTimer::singleShot(1800, &window, [&window, shot] {
                QPixmap picture = window.grab();
                QPainter painter(&picture);
                // Grabbing the window paints only the window and its children. Each visible popup
                // is therefore drawn on top, at its screen position translated into window
                // coordinates.
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (top != &window && top->isVisible() && top->windowType() == Qt::Popup)
                        painter.drawPixmap(window.mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
                }
                // Painting has to end before the pixmap is saved.
                painter.end();
                // The exit code tells a calling script whether the file was written: 0 when it
                // was, 1 when saving failed.
                QCoreApplication::exit(picture.save(shot) ? 0 : 1);
            });
        }
        return app.exec();
    }
    // The last signals step is at 1500, so that view waits until 2600 for the review to open. In
    // the other views that come here the last step is at 600, and 1500 is enough.
    shotkit::saveLater(parser, window, view == QLatin1String("signals") ? 2600 : 1500);
    return app.exec();
}
