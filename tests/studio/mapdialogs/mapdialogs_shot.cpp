// The map dialogs with realistic content, for looking at by eye under Xvfb:
//   studio_mapdialogs_shot [--theme light|dark] [--language zh_CN|en_US]
//                          [--view mapping|filter|enum|led|import|reimport|columns|route|workbook|sheets|hidden|progress]
//                          [--screenshot file.png]
// workbook: a workbook a script wrote, with a formula saved without its result and a chart
// sheet; sheets: a vendor workbook with hidden sheets, its worksheet choice open (the whole
// screen is saved, the drop-down being a window of its own); hidden: a vendor sheet with a
// header of two rows under merged captions, a hidden outdated address column and rows hidden
// by hand and by a filter; progress: a 200,000-row table
// still being worked on; reimport: the boiler's data points, half of them following the card's
// slave and half pinned to it, against the map exported from them.
#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusmapbinding.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "studio/mapdialogs/canmappingdialogs.h"
#include "studio/mapdialogs/enummappingdialog.h"
#include "studio/mapdialogs/modbusmapdialogs.h"
#include "studio/studioshared.h"
#include "tests/shotkit.h"
#include "common/testpaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace vtl;

namespace {

// An empty name matches whichever visible dialog the widget list gives first; main relies on that
// to cancel dialogs whose names it does not know. Dialogs already closing are passed over, so one
// that has been answered is not picked again. Null when nothing matches.
AppDialog *findDialog(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *d = qobject_cast<AppDialog *>(w);
        if (d && d->isVisible() && !d->isClosing() && (name.isEmpty() || d->objectName() == name))
            return d;
    }
    return nullptr;
}

// Builds the points from a plain table, so a new point is one more row. The import and columns
// views save the result as the map file, and reimport turns it into project points. Addresses
// count from zero within their area: t_supply at hr 0 is the register that vendor tables write as
// 40001, and p_out at ir 10 is 30011.
ModbusMap boilerMap()
{
    ModbusMap map;
    map.name = QStringLiteral("Boiler controller");
    // The texts are char pointers holding UTF-8, which is why the loop below converts each with
    // fromUtf8; a Latin-1 conversion would garble the Chinese names and the degree sign.
    const struct
    {
        const char *key, *name, *group, *area;
        int address;
        const char *type;
        double scale, offset;
        const char *unit, *table;
    } rows[] = {
        {"t_supply", "供水温度", "锅炉", "hr", 0, "int16", 0.1, -40, "°C", ""},
        {"t_return", "回水温度", "锅炉", "hr", 1, "int16", 0.1, -40, "°C", ""},
        {"p_out", "出水压力", "锅炉", "ir", 10, "float32", 1, 0, "MPa", ""},
        {"mode", "运行模式", "控制", "hr", 20, "uint16", 1, 0, "", "运行模式"},
        {"burner", "燃烧器负荷", "控制", "hr", 21, "uint16", 0.5, 0, "%", ""},
        {"alarm", "报警字", "报警", "hr", 30, "uint16", 1, 0, "", ""},
        {"flow", "循环流量", "管网", "ir", 40, "float32", 1, 0, "m³/h", ""},
        {"runtime", "累计运行时间", "统计", "ir", 50, "uint32", 1, 0, "h", ""},
    };
    for (const auto &r : rows) {
        ModbusMapPoint p;
        p.key = QString::fromUtf8(r.key);
        p.name = QString::fromUtf8(r.name);
        p.group = QString::fromUtf8(r.group);
        p.area = QString::fromUtf8(r.area);
        p.address = r.address;
        p.dataType = QString::fromUtf8(r.type);
        p.scale = r.scale;
        p.offset = r.offset;
        p.unit = QString::fromUtf8(r.unit);
        p.enumTable = QString::fromUtf8(r.table);
        // Input registers cannot be written in Modbus, so they keep the default access, and the
        // alarm word keeps it too. That leaves t_supply, t_return, mode and burner as RW.
        if (p.area == QLatin1String("hr") && p.key != QLatin1String("alarm"))
            p.access = ModbusMapPoint::RW;
        map.points.append(p);
    }
    // Index 2 is p_out, the first float32 row. The order is set by position, so a row inserted
    // above it would hand the word order to a different point.
    map.points[2].regOrder = QStringLiteral("小端(CD AB)");
    // The key has to equal the table name in the mode row, since the point refers to its
    // enumeration by that name. The text holds one value=label pair per line.
    map.enums.insert(QStringLiteral("运行模式"), QStringLiteral("0=停止\n1=自动\n2=手动"));
    return map;
}

// Makes a project with a serial card at index 0 and a Modbus TCP card at index 1; the workbook
// views pick the second by that index. The first target names its map as a bare file name, and the
// views that need the file write it to the folder of filePath.
Project boilerProject(const QString &folder)
{
    Project project;
    project.filePath = folder + QStringLiteral("/plant.vtlp");
    project.widgets = QJsonArray{
        QJsonObject{{"id", "ser1"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject{{"title", "调试串口"}}}},
        QJsonObject{{"id", "plc1"},
                    {"type", "TcpConfigCard"},
                    {"properties",
                     QJsonObject{{"title", "锅炉房 PLC"},
                                 {"defaultParser", "modbus_tcp"},
                                 {"tcpTargets", QJsonArray{QJsonObject{{"name", "1 号锅炉"}, {"host", "192.168.1.20"},
                                                                       {"port", 502}, {"modbusMapFile", "boiler.mbmap.json"}},
                                                           QJsonObject{{"name", "2 号锅炉"}, {"host", "192.168.1.21"},
                                                                       {"port", 502}}}}}}}};
    // The first point is already bound to t_supply on the first target, with area and register
    // index matching that row of boilerMap (hr 0). The second has the name of a map point but no
    // binding, so the import meets both a bound point and an equally named unbound one.
    project.logic = QJsonObject{
        {"points",
         QJsonArray{QJsonObject{{"name", "1号炉供水温度"},
                                {"binding", QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "plc1"},
                                                        {"sourceEndpoint", "192.168.1.20:502"}, {"mbMapKey", "t_supply"},
                                                        {"mbArea", "保持寄存器"}, {"mbRegIndex", 0}}}},
                    QJsonObject{{"name", "出水压力"}}}}};
    return project;
}

} // namespace

// Opens one dialog, chosen by --view, over a plain window and saves a picture of it. The branches
// only set dialogName and prepare and queue the call that opens the dialog; the work happens once
// exec runs. The poll timer then finds the dialog, prepares it, and a later timer saves the
// picture, cancels what is open and ends the program.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The directory is deleted when the object goes out of scope, so it has to live in main until
    // exec has returned.
    QTemporaryDir config;
    shotkit::keepSettingsIn(config);
    QCommandLineParser parser;
    const bool dark = shotkit::setUp(app, parser, {{"view", "mapping, filter, enum, led, import, reimport, columns, route, workbook, sheets or progress", "view", "import"},
                                                   {"size", "window size", "WxH", "1400x900"}});
    QWidget window;
    // "1400x900" splits into 1400 and 900. value() gives an empty string for a part that is absent
    // and toInt makes that 0, so "1400" alone asks for a height of 0.
    const QStringList size = parser.value("size").split(QLatin1Char('x'));
    shotkit::showWindow(window, QSize(size.value(0).toInt(), size.value(1).toInt()));
    shotkit::paintPageBackground(window, dark);
    const QString view = parser.value("view");
    const QString shot = parser.value("screenshot");
    // Holds the maps, tables and workbooks the views generate. It too must outlive the event loop,
    // because the dialog reads them while exec is running.
    QTemporaryDir dir;

    // Each view prepares its dialog from the event loop, then the window is saved and the
    // dialog closed.
    std::function<void(AppDialog *)> prepare = [](AppDialog *) {};
    // The poll callback captures this and prepare by reference, so the branches below may still
    // set them after the connection is made, as long as they do so before exec. Left empty, it
    // matches any visible dialog.
    QString dialogName;
    QTimer poll;
    poll.setInterval(50);
    // Counts polls without a dialog. At 50 ms each, the hundredth miss comes after about five
    // seconds; the callback then goes on with a null dialog, skips prepare and takes a picture of
    // the bare window instead of waiting for ever.
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        AppDialog *d = findDialog(dialogName);
        if (!d && ++waited < 100)
            return;
        // Stopped before prepare runs, because a click made there may spin an event loop of its
        // own, in which a running poll would call prepare a second time.
        poll.stop();
        if (d)
            prepare(d);
        // Starts counting after prepare has returned. The clicks that some views put off by 200 ms
        // therefore land about half a second before the picture, which leaves the dialog time to
        // lay itself out and paint.
        QTimer::singleShot(700, &window, [&window, shot, d, view] {
            const QPixmap picture = view == QLatin1String("sheets")
                                        ? window.screen()->grabWindow(0)
                                        : window.grab();
            // Without --screenshot there is nothing to save and the run counts as a success. The
            // exit code is 1 only when the picture could not be written; a dialog that did not
            // appear does not change it.
            const bool saved = shot.isEmpty() || picture.save(shot);
            // The dialog on top may be one that was opened from the view's own, such as the column
            // setup over the import, so the search is by visibility and not by dialogName.
            AppDialog *open = findDialog(QString());
            while (open) {
                // Cancelling is what lets the call that opened the dialog return, and the edits
                // under way are dropped. Events are processed after the click so that the closing
                // can take effect before the next look.
                open->cancelButton()->click();
                QCoreApplication::processEvents();
                open = open->isClosing() ? nullptr : findDialog(QString());
            }
            Q_UNUSED(d);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });

    const QString dbc = vtltest::sourcePath("tests/studio/mapdialogs/data/hmi_io_extra.dbc");
    // Shared by the mapping and filter views. The filter mixes a full-width comma with a
    // semicolon, both accepted as separators, so it should show as three rows: 100 to 2FF, 7E8 and
    // 18DA00F1. The mapping has a comment line, a message pair, a signal pair and a last line with
    // a signal on the left but a bare message name on the right.
    const QJsonObject canCard{{"id", "can1"},
                              {"type", "CanConfigCard"},
                              {"properties",
                               QJsonObject{{"dbcFile", dbc},
                                           {"canTxInitialState", "# 上电后控制帧沿用反馈值\nHMI=IO\nHMI.Level=IO.Level\nHMI.Cmd=Extra"},
                                           {"canFilter", "100-2FF，7E8; 18DA00F1"}}}};
    // Queued ahead of the view's own zero timer. The call that opens a dialog does not come back
    // until the dialog is closed, so the poll has to tick inside that call's event loop.
    QTimer::singleShot(0, &window, [&] { poll.start(); });
    if (view == QLatin1String("mapping")) {
        dialogName = QStringLiteral("canInitialMappingDialog");
        prepare = [](AppDialog *d) { d->yesButton()->click(); }; // shows the problem line
        // The callback runs after this block has ended. Capturing by reference works because
        // canCard and window belong to main, and the returned mapping is dropped, as only the
        // looks matter here.
        QTimer::singleShot(0, [&] { editCanInitialMapping(nullptr, canCard, &window); });
    } else if (view == QLatin1String("filter")) {
        dialogName = QStringLiteral("canReceiveFilterDialog");
        QTimer::singleShot(0, [&] { editCanReceiveFilter(nullptr, canCard, &window); });
    } else if (view == QLatin1String("enum") || view == QLatin1String("led")) {
        // Both views use one editor. The LED brings its value list in its own properties, while
        // the numeric display names one of the project's tables.
        dialogName = QStringLiteral("enumMappingEditor");
        const bool led = view == QLatin1String("led");
        // ledEffects is keyed by the state value written as a string: "2" makes 2=故障 flash fast
        // and "3" makes 3=维护 flash slowly. stateValue 2 and value 1 pick entries that exist in
        // their lists, 故障 and 自动, so the current value has a label to show.
        const QJsonObject props =
            led ? QJsonObject{{"textList", "0=停止|#8a8a8a\n1=运行|#16a34a\n2=故障|#dc2626\n3=维护|#f59e0b"},
                              {"ledEffects", QJsonObject{{"2", "fast"}, {"3", "slow"}}},
                              {"stateMode", "多状态"},
                              {"stateValue", 2}}
                : QJsonObject{{"enumTable", "运行模式"}, {"displayFormat", "枚举"}, {"value", 1}};
        // Entries with and without a colour after the bar stand side by side, and a second table
        // gives the choice of tables more than one entry.
        const QJsonObject tables{{"运行模式", "0=停止\n1=自动|#2563eb\n2=手动|#f59e0b\n3=远程"},
                                 {"阀门状态", "0=关\n1=开"}};
        // led, props and tables are locals of this block, which is gone when the timer fires, so
        // they are copied into the callback; window lives in main and is taken by reference.
        QTimer::singleShot(0, [&, led, props, tables] {
            editEnumMapping(led ? QStringLiteral("LEDIndicator") : QStringLiteral("NumericDisplay"), props, tables, !led,
                            &window);
        });
    } else if (view == QLatin1String("workbook") || view == QLatin1String("sheets") || view == QLatin1String("hidden")
               || view == QLatin1String("progress")) {
        // Static, so that the capture-free callbacks in edits can reach it and it outlives this
        // block, which ends before the dialog opens.
        static Project project;
        project = boilerProject(dir.path());
        // Keeps the TCP card alone. Index 1 is its place in boilerProject and has to follow any
        // change of order there.
        project.widgets = QJsonArray{project.widgets.at(1)};
        // The JSON classes hand out copies, so changing the target has no effect on the project
        // until it is put back level by level: target into targets, targets into properties,
        // properties into the card, and the card into the widget list.
        QJsonObject card = project.widgets.at(0).toObject();
        QJsonObject properties = card.value("properties").toObject();
        QJsonArray targets = properties.value("tcpTargets").toArray();
        QJsonObject first = targets.at(0).toObject();
        // These views do not write boiler.mbmap.json, and the table is to come from the Browse
        // button, so the target must not name a map.
        first.remove("modbusMapFile");
        targets.replace(0, first);
        properties.insert("tcpTargets", targets);
        card.insert("properties", properties);
        project.widgets = QJsonArray{card};
        ProjectEdits edits;
        edits.current = [] { return project; };
        // Applies the change straight to the project. There is no undo here, so the second
        // argument is ignored.
        edits.edit = [](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
        dialogName = QStringLiteral("modbusPointImportDialog");
        QString source;
        if (view == QLatin1String("workbook")) {
            source = dir.path() + QStringLiteral("/boiler-script.xlsx");
            QProcess python;
            // Passing the path as an argument, sys.argv[1] in the script, spares quoting it inside
            // the code. openpyxl stores formulas without computing them: =1/10 needs no other
            // cell, while =B5/100 refers to the address 40022 in its own row. Apart from those
            // factors the rows agree with boilerMap, 40022 being hr 21 and 30011 being ir 10.
            python.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import openpyxl,sys\n"
                                         "from openpyxl.chart import BarChart, Reference\n"
                                         "wb=openpyxl.Workbook(); ws=wb.active; ws.title='点表'\n"
                                         "ws.append(['名称','地址','类型','系数','单位','分组'])\n"
                                         "ws.append(['供水温度',40001,'int16','=1/10','°C','锅炉'])\n"
                                         "ws.append(['回水温度',40002,'int16',0.1,'°C','锅炉'])\n"
                                         "ws.append(['出水压力',30011,'float32',1,'MPa','锅炉'])\n"
                                         "ws.append(['燃烧器负荷',40022,'uint16','=B5/100','%','控制'])\n"
                                         "cs=wb.create_chartsheet('温度曲线'); ch=BarChart()\n"
                                         "ch.add_data(Reference(ws,min_col=2,min_row=1,max_row=5)); cs.add_chart(ch)\n"
                                         "wb.save(sys.argv[1])\n"),
                          source});
            // Blocks until the script has ended, because the workbook must be complete before
            // Browse hands its path to the dialog. The event loop is not running yet, so nothing
            // else is held up.
            python.waitForFinished(60000);
        } else if (view == QLatin1String("hidden")) {
            source = dir.path() + QStringLiteral("/PM-300 hidden.xlsx");
            QProcess python;
            // Data starts in row 3, below the two header rows. Column B holds the outdated
            // addresses 100 to 104 and C the current ones from 40001. Row 6, 旧频率, is hidden by
            // hand. Row 5, C相电压, is the one name the filter list leaves out; openpyxl records the
            // criteria without applying them, so the script has to hide that row itself.
            python.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import openpyxl,sys\n"
                                         "wb=openpyxl.Workbook(); ws=wb.active; ws.title='点表'\n"
                                         "ws.append(['名称','地址','地址','数据类型','换算',None])\n"
                                         "ws.append([None,None,None,None,'系数','单位'])\n"
                                         "rows=[('A相电压',100,40001,'uint16',0.1,'V'),('B相电压',101,40002,'uint16',0.1,'V'),"
                                         "('C相电压',102,40003,'uint16',0.1,'V'),('旧频率',103,40004,'uint16',0.01,'Hz'),"
                                         "('运行频率',104,40005,'uint16',0.01,'Hz')]\n"
                                         "for r in rows: ws.append(list(r))\n"
                                         "for m in ('A1:A2','B1:B2','C1:C2','D1:D2','E1:F1'): ws.merge_cells(m)\n"
                                         "ws.column_dimensions['B'].hidden=True\n"
                                         "ws.row_dimensions[6].hidden=True\n"
                                         "ws.auto_filter.ref='A2:F7'; ws.auto_filter.add_filter_column(0,['A相电压','B相电压','旧频率','运行频率'])\n"
                                         "ws.row_dimensions[5].hidden=True\n"
                                         "wb.save(sys.argv[1])\n"),
                          source});
            python.waitForFinished(60000);
        } else if (view == QLatin1String("sheets")) {
            // The copy gives the dialog a vendor-like file name to show and keeps the import away
            // from the test data itself.
            source = dir.path() + QStringLiteral("/PM-300 点表.xlsx");
            QFile::copy(vtltest::sourcePath("tests/comm/modbus/data/vendor_openpyxl.xlsx"), source);
        } else {
            source = dir.path() + QStringLiteral("/large.csv");
            QFile file(source);
            if (file.open(QIODevice::WriteOnly)) {
                // The modulus keeps register numbers within the 16-bit Modbus range: row 59999 is
                // HR59999 and row 60000 starts again at HR0. Addresses thus repeat across the
                // 200,000 rows while the names stay unique. The size is what keeps the import busy
                // when the picture is taken.
                QByteArray text = "名称,地址,系数,单位\n";
                for (int i = 0; i < 200000; ++i)
                    text += "温度点 " + QByteArray::number(i) + ",HR" + QByteArray::number(i % 60000) + ",10,°C\n";
                file.write(text);
            }
        }
        // Stands in for the file chooser, which would otherwise wait for a user. The path is
        // copied because source is gone by the time Browse is pressed.
        mapFileDialogs().openFile = [source](QWidget *, const QString &, const QString &, const QString &) {
            return source;
        };
        prepare = [view](AppDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("browseModbusMap"))->click();
            if (view != QLatin1String("sheets"))
                return;
            // Left until the file has had time to load, and still ahead of the picture. With d as
            // context, the click is dropped if the dialog has been destroyed in the meantime.
            QTimer::singleShot(200, d, [d] { d->findChild<QAbstractButton *>(QStringLiteral("modbusImportSheet"))->click(); });
        };
        QTimer::singleShot(0, [&, edits] {
            importModbusPoints(edits, DataRoute{QStringLiteral("plc1"), QStringLiteral("192.168.1.20:502")}, &window);
        });
    } else if (view == QLatin1String("import") || view == QLatin1String("columns")) {
        // The first target names this file, so it has to be on disk before the dialog opens on
        // that route.
        boilerMap().saveJson(dir.path() + QStringLiteral("/boiler.mbmap.json"));
        static Project project;
        project = boilerProject(dir.path());
        ProjectEdits edits;
        edits.current = [] { return project; };
        edits.edit = [](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
        dialogName = QStringLiteral("modbusPointImportDialog");
        if (view == QLatin1String("columns")) {
            prepare = [&](AppDialog *d) {
                const QString csv = dir.path() + QStringLiteral("/points.csv");
                // The title line above the header makes the real header the second line, and the
                // last column is empty in both rows. The factor is written as 10, where boilerMap
                // has a scale of 0.1 for the same two points.
                QFile file(csv);
                if (file.open(QIODevice::WriteOnly))
                    file.write(QStringLiteral("锅炉房点表 2024 版\n名称,寄存器地址,类型,倍率,单位,分组,备注\n"
                                              "供水温度,40001,int16,10,°C,锅炉,\n回水温度,40002,int16,10,°C,锅炉,\n")
                                   .toUtf8());
                // QFile buffers what is written, so the file is closed before the click below
                // makes the dialog read it.
                file.close();
                mapFileDialogs().openFile = [csv](QWidget *, const QString &, const QString &, const QString &) {
                    return csv;
                };
                d->findChild<QPushButton *>(QStringLiteral("browseModbusMap"))->click();
                // Put off for two reasons: the table needs time to load, and a click that opened a
                // modal dialog inside prepare would hold back the picture, whose timer starts
                // after prepare returns.
                QTimer::singleShot(200, [d] {
                    d->findChild<QPushButton *>(QStringLiteral("configureModbusColumns"))->click();
                });
            };
        } else {
            // An empty search text leaves the whole point list showing.
            prepare = [](AppDialog *d) {
                d->findChild<QLineEdit *>(QStringLiteral("modbusImportSearch"))->setText(QString());
            };
        }
        QTimer::singleShot(0, [&, edits] {
            importModbusPoints(edits, DataRoute{QStringLiteral("plc1"), QStringLiteral("192.168.1.20:502")}, &window);
        });
    } else if (view == QLatin1String("reimport")) {
        static Project project;
        project = boilerProject(dir.path());
        const DataRoute route{QStringLiteral("plc1"), QStringLiteral("192.168.1.20:502")};
        const ModbusMap source = boilerMap();
        QJsonArray points;
        for (qsizetype i = 0; i < source.points.size(); ++i) {
            QJsonObject point = pointFromMapPoint(QJsonObject(), source.points[i].name, source.points[i], source, route);
            QJsonObject binding = point.value(QStringLiteral("binding")).toObject();
            // Even rows get -1, which follows the card's slave, and odd rows are pinned to slave
            // 1. With eight points that makes four of each: t_supply, p_out, burner and flow
            // follow, the other four are pinned.
            binding.insert(QStringLiteral("mbSlaveFilter"), i % 2 == 0 ? -1 : 1);
            point.insert(QStringLiteral("binding"), binding);
            points.append(point);
        }
        project.logic = QJsonObject{{"points", points}};
        // The mode point refers to its table by name, so the project needs the table as well for
        // the exported map to carry it.
        project.enumTables = QJsonObject{{QStringLiteral("运行模式"), source.enums.value(QStringLiteral("运行模式"))}};
        // Written under the name the first target refers to, so the dialog compares the project
        // with a map made from its own points. Nothing is written when the points give no map.
        if (const std::optional<ModbusMap> exported = modbusMapFromPoints(projectRoot(project), route))
            exported->saveJson(dir.path() + QStringLiteral("/boiler.mbmap.json"));
        ProjectEdits edits;
        edits.current = [] { return project; };
        edits.edit = [](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
        dialogName = QStringLiteral("modbusPointImportDialog");
        QTimer::singleShot(0, [&, edits, route] { importModbusPoints(edits, route, &window); });
    } else if (view == QLatin1String("route")) {
        static Project project;
        project = boilerProject(dir.path());
        QJsonArray points;
        // The two points share endpoint, area and register and differ in slave alone, so endpoint
        // and register cannot tell them apart.
        for (int slave : {3, 5}) {
            points.append(QJsonObject{{"name", QStringLiteral("从站%1 温度").arg(slave)},
                                      {"binding", QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "plc1"},
                                                              {"sourceEndpoint", "192.168.1.21:502"},
                                                              {"mbArea", "保持寄存器"}, {"mbRegIndex", 1},
                                                              {"mbSlaveFilter", slave}}}});
        }
        project.logic = QJsonObject{{"points", points}};
        dialogName = QStringLiteral("modbusExportRouteDialog");
        // The route names the card but no endpoint, which leaves the dialog to ask which
        // connection and slave to export.
        QTimer::singleShot(0, [&] { exportModbusPoints(project, DataRoute{QStringLiteral("plc1"), QString()}, &window); });
    }
    // An unknown view queues no dialog. The poll then runs out after about five seconds and the
    // bare window is saved.
    return QApplication::exec();
}
