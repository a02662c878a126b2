// Slave register table refresh: 10,000 holding registers rebuilt by the widget (two
// columns, then three with a point map of 5,000 32-bit points), against a bare
// QTableWidget filled with the same cells, measured alternately in the same run.
#include "bench/benchutil.h"
#include "comm/modbus/modbusmap.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/widgets/modbusslavetable.h"

#include <QApplication>
#include <QJsonObject>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace vtl;

namespace {

constexpr int Rows = 10000;

// Gives every seventh register a start value of three times its address, such as hr7=21, which
// makes 1,429 lines. The largest, hr9996=29988, is still below the 16-bit limit, so the modulo
// matters only if Rows grows. An empty mapFile means a card without a point map.
QJsonObject card(const QString &mapFile)
{
    QString init;
    for (int a = 0; a < Rows; a += 7)
        init += QStringLiteral("hr%1=%2\n").arg(a).arg(a * 3 % 65536);
    return QJsonObject{{"slaveHrStart", 0}, {"slaveHrCount", Rows}, {"slaveInit", init}, {"modbusMapFile", mapFile}};
}

// The plain way: every cell made and set, the texts the widget would show.
void bareFill(QTableWidget &table, const ModbusRegisterImage &image, int columns)
{
    // Dropping the rows deletes the items of the round before, so each round pays for creating
    // every cell, not just for changing texts.
    table.setRowCount(0);
    table.setColumnCount(columns);
    table.setRowCount(Rows);
    for (int i = 0; i < Rows; ++i) {
        table.setItem(i, 0, new QTableWidgetItem(QString::number(i)));
        table.setItem(i, 1, new QTableWidgetItem(QString::number(modbusSlaveValue(image, QStringLiteral("hr"), i))));
        // Points sit at even addresses, so only even rows carry a text. Odd rows still get an
        // empty item, which keeps the number of cells made at three per row.
        if (columns > 2)
            table.setItem(i, 2, new QTableWidgetItem(i % 2 == 0 ? QStringLiteral("p · 0") : QString()));
    }
}

// The times arrive in seconds and are printed in milliseconds.
void report(const char *what, const bench::Paired &p)
{
    std::printf("%-34s ours %8.2f ms cpu (%8.2f wall)   bare QTableWidget %8.2f ms cpu (%8.2f wall)   ratio %.2f  rounds %lld\n",
                what, p.oursCpu * 1e3, p.oursWall * 1e3, p.peerCpu * 1e3, p.peerWall * 1e3, p.ratio(),
                static_cast<long long>(p.rounds));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ModbusMap map;
    // A uint32 point spans two 16-bit registers, so a step of 2 gives 5,000 points that cover all
    // 10,000 rows without overlap.
    for (int a = 0; a < Rows; a += 2) {
        ModbusMapPoint point;
        point.key = QStringLiteral("k%1").arg(a);
        point.name = QStringLiteral("p%1").arg(a);
        point.address = a;
        point.dataType = QStringLiteral("uint32");
        map.points << point;
    }
    if (!map.saveJson(dir.filePath(QStringLiteral("m.mbmap.json")))) {
        std::fprintf(stderr, "cannot write the point map\n");
        return 1;
    }
    // Both sides take their values from the same card data. The map file is left out here because
    // the bare table needs only the register values.
    const ModbusRegisterImage image = modbusRegisterImageFromCard(card(QString()));

    // The widget gets the temporary directory as its base, which is where the map was saved and
    // why the card can name it by file name alone.
    std::unique_ptr<HmiWidget> made(createWidget(QStringLiteral("ModbusSlaveTable"), {}, nullptr, dir.path()));
    auto *widget = dynamic_cast<ModbusSlaveTableWidget *>(made.get());
    if (!widget)
        return 1;
    widget->resize(260, 300);
    widget->show();
    // Same size and also shown, so that both tables have the same visible area to keep up to date.
    SableQt::TableWidget bare;
    bare.resize(260, 300);
    bare.show();

    widget->setPreviewSource(card(QString()), false, false);
    report("10000 rows, 2 columns", bench::timePaired(3.0, [&] { widget->refreshTable(); },
                                                       [&] { bareFill(bare, image, 2); }));
    widget->setPreviewSource(card(QStringLiteral("m.mbmap.json")), false, false);
    // Without the map the widget would be timed on less work than the three-column bare table, so
    // the run stops here.
    if (!widget->hasPointMap()) {
        std::fprintf(stderr, "point map not loaded\n");
        return 1;
    }
    report("10000 rows, 3 columns, 5000 points", bench::timePaired(3.0, [&] { widget->refreshTable(); },
                                                                    [&] { bareFill(bare, image, 3); }));
    return 0;
}
