#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace vtl {

// The "schema" text of a point map file.
inline const QString kModbusMapSchema = QStringLiteral("vantelo.modbus-map/v1");

struct ModbusMap;

// One point of a Modbus point map. Areas are the codes "hr", "ir", "co", "di"; a register
// order is held as its label ("大端(AB CD)" ...) when recognised, else as read.
struct ModbusMapPoint
{
    // A fixed type: a value outside the three (a damaged record) is legal and reads as unknown.
    enum Access : int { R = 0, RW = 1, W = 2 };

    QString key;
    QString name;
    QString group;
    QString area = QStringLiteral("hr");
    int address = -1;
    int bit = -1;
    QString dataType = QStringLiteral("uint16");
    QString regOrder;
    Access access = R;
    int writeFunction = 0;
    double scale = 1.0;
    double offset = 0.0;
    int decimals = -1;
    QString unit;
    QString enumTable;
    int pollMs = 0;
    std::optional<double> defaultValue;
    std::optional<double> min;
    std::optional<double> max;
    QString description;
    // The point follows its connection's slave although the map names one: a map whose points
    // partly follow their connection marks those that do ("slaveFromConnection": true in JSON,
    // a column of that name in CSV), which readers that do not know the mark pass over, so
    // they read every point as the map's slave as before.
    bool slaveFromConnection = false;

    // The point follows its connection's slave, by its own mark or the map's.
    bool followsConnection(const ModbusMap &map) const;
    // The point's own order, else the map's default, as a label; empty when not recognised.
    QString registerOrder(const ModbusMap &map) const;
    // "HR 100 (0x0064)", "HR 100.3", "CO 5 (0x0005)".
    QString addressText() const;
    // Writes the Modbus binding keys (mbArea, mbRegIndex ...) of this point into a binding.
    void applyToBinding(QJsonObject &binding, const ModbusMap &map) const;
};

// One problem of a map or of its import; pointIndex -1 for the device section and enum tables.
struct ModbusMapIssue
{
    qint64 pointIndex = -1;
    QString field;
    QString message;
};

// The data points of one Modbus device, as kept in a ".mbmap.json" file.
struct ModbusMap
{
    QString name;
    QString vendor;
    int defaultSlave = 1;
    // The source named no slave and defaultSlave is the connection's: points made from the
    // map follow the connection's slave (also when it changes later) instead of naming one.
    // A JSON file says so beside defaultSlave ("slaveFromConnection": true), which readers
    // that do not know the member pass over, so they still take defaultSlave as the device's
    // slave; a CSV file leaves its defaultSlave cell empty, as a table that names none does.
    bool slaveFromConnection = false;
    QString defaultRegOrder = QStringLiteral("大端(AB CD)");
    int defaultPollMs = 0;
    int maxGapRegisters = 8;
    QList<ModbusMapPoint> points;
    QMap<QString, QString> enums; // table name -> enum mapping text

    bool saveJson(const QString &path, QString *error = nullptr) const;
    bool saveCsv(const QString &path, QString *error = nullptr) const;
    QByteArray toCsv() const;
    bool validate(QString *error = nullptr) const;
};

std::optional<ModbusMap> readModbusMap(const QJsonObject &root, QString *error = nullptr,
                                       QList<ModbusMapIssue> *issues = nullptr);
std::optional<ModbusMap> loadModbusMapFile(const QString &path, QString *error = nullptr,
                                           QList<ModbusMapIssue> *issues = nullptr);
// Silent loader for run time and the designer: any failure simply gives no map.
std::optional<ModbusMap> loadModbusMapRelative(const QString &baseDirectory, const QString &path);

QJsonObject writeModbusMap(const ModbusMap &map);
QJsonObject modbusMapPointToJson(const ModbusMapPoint &point);

int modbusPointRegisterCount(const ModbusMapPoint &point);
QString modbusAccessText(ModbusMapPoint::Access access);
std::optional<ModbusMapPoint::Access> parseModbusAccess(const QString &text);
// "BE", "小端", "cd ab", "大端字节交换(BA DC)" ... -> the label; empty when not recognised.
QString normalizeRegisterOrder(const QString &text);
// The text inside the label's parentheses ("AB CD"); empty when not recognised.
QString modbusRegOrderText(const QString &order);

// Every key of the reference must be missing from the object or have the same JSON type.
bool checkMapFieldTypes(const QJsonObject &object, const QJsonObject &reference, QString *error = nullptr);
// The prior issues followed by every problem found; points named in a prior issue are skipped.
QList<ModbusMapIssue> checkModbusMap(const ModbusMap &map, const QList<ModbusMapIssue> &priorIssues = {});

} // namespace vtl
