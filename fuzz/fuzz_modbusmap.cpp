// Point maps: an arbitrary ".mbmap.json" read, checked and written back as JSON and CSV.
#include "fuzz/fuzzinput.h"

#include "comm/modbus/modbusmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytesOf(data, size));
    if (!doc.isObject())
        return 0;
    QString error;
    readModbusMap(doc.object(), &error);
    QList<ModbusMapIssue> issues;
    const std::optional<ModbusMap> map = readModbusMap(doc.object(), &error, &issues);
    if (!map)
        return 0;
    checkModbusMap(*map, issues);
    map->validate(&error);
    map->toCsv();
    readModbusMap(writeModbusMap(*map), &error, &issues);
    return 0;
}
