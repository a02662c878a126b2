/*
 * Builds the project and the point map that the import and export tests work on, and helps them
 * write files and run programs. modbusProject places the card from tcpCard, filled by twoTargets,
 * in a project whose card id and first endpoint equal those of kRoute, so these must change
 * together. sampleMap puts together points made by mapPoint. The builders return new values, so a
 * test can alter its copy without touching another's.
 */
#pragma once

// A project with Modbus connection cards and a small point map, for the import and export tests.
#include "comm/modbus/modbusmap.h"
#include "core/project/connectionrouting.h"
#include "core/project/project.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace maptest {

// The route the import and export are opened on.
inline const vtl::DataRoute kRoute{QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:502")};

// slave is the card-wide default; a point's binding can name its own.
inline QJsonObject tcpCard(const QString &id, const QJsonArray &targets, int slave = 1)
{
    return QJsonObject{{"id", id},
                       {"type", "TcpConfigCard"},
                       {"properties", QJsonObject{{"title", "PLC link"},
                                                  {"defaultParser", "modbus_tcp"},
                                                  {"modbusSlave", slave},
                                                  {"tcpTargets", targets}}}};
}

// Both targets have the same host and differ by port, so telling them apart takes the whole
// endpoint. The second has neither name nor map, and without firstMap the first leaves the key out
// instead of storing an empty one.
inline QJsonArray twoTargets(const QString &firstMap = QString())
{
    QJsonObject first{{"name", "PLC A"}, {"host", "127.0.0.1"}, {"port", 502}};
    if (!firstMap.isEmpty())
        first.insert("modbusMapFile", firstMap);
    return QJsonArray{first, QJsonObject{{"host", "127.0.0.1"}, {"port", 1502}}};
}

// A serial card first in the tree (not Modbus), then the Modbus TCP card, then a CAN card.
inline vtl::Project modbusProject(const QString &folder, const QString &firstMap = QString())
{
    vtl::Project project;
    project.filePath = folder + QStringLiteral("/plant.vtlp");
    project.widgets = QJsonArray{
        QJsonObject{{"id", "ser1"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject{{"title", "Bench"}}}},
        tcpCard(QStringLiteral("tcp1"), twoTargets(firstMap)),
        QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", QJsonObject()}}};
    // An empty list, so that points found after an import were added by it.
    project.logic = QJsonObject{{"points", QJsonArray()}};
    return project;
}

inline vtl::ModbusMapPoint mapPoint(const QString &key, const QString &name, const QString &area, int address,
                                    const QString &type = QStringLiteral("uint16"))
{
    vtl::ModbusMapPoint p;
    p.key = key;
    p.name = name;
    p.area = area;
    p.address = address;
    p.dataType = type;
    return p;
}

// The three points differ on purpose: one scaled with a negative offset, one with an enumeration,
// and one float32 with swapped words, which takes up two registers, ir 10 and 11. The table name
// in mode must equal the key inserted into enums.
inline vtl::ModbusMap sampleMap()
{
    vtl::ModbusMap map;
    map.name = QStringLiteral("Boiler");
    vtl::ModbusMapPoint temp = mapPoint("t1", "Temperature", "hr", 0, "int16");
    temp.scale = 0.1;
    temp.offset = -40;
    temp.unit = QStringLiteral("°C");
    temp.group = QStringLiteral("Boiler");
    vtl::ModbusMapPoint mode = mapPoint("m1", "Mode", "hr", 1);
    mode.enumTable = QStringLiteral("Modes");
    vtl::ModbusMapPoint flow = mapPoint("f1", "Flow", "ir", 10, "float32");
    flow.regOrder = QStringLiteral("小端(CD AB)");
    map.points = {temp, mode, flow};
    map.enums.insert(QStringLiteral("Modes"), QStringLiteral("0=Off\n1=Auto"));
    return map;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An existing file is truncated. write gives -1 or a smaller count on failure, so a partial
    // write is reported as false too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a helper program to its end; its standard output, or a null array on failure.
inline QByteArray runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                             int timeoutMs = 120000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return QByteArray();
    process.write(input);
    // Signals the end of input; a program that reads its standard input to the end would otherwise
    // wait until the time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QByteArray();
    QByteArray out = process.readAllStandardOutput();
    // A program that succeeds without printing may leave a null array, which callers would take
    // for failure; it is turned into an empty one that is not null.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

} // namespace maptest
