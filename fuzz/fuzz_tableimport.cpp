// Point table import: arbitrary CSV/TSV bytes imported under the options the first byte
// picks (address base, scale mode, whether bad cells end the import).
#include "fuzz/fuzzinput.h"

#include "comm/modbus/pointtableimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    if (size == 0)
        return 0;
    ModbusTableImportOptions options;
    options.addressBase = ModbusAddressBase(data[0] & 3);
    options.scaleMode = ModbusScaleMode((data[0] >> 2) & 1);
    if (data[0] & 0x10)
        options.firstDataRow = (data[0] >> 5) & 3;
    const ModbusTable table = decodeTableText(fuzz::bytesOf(data + 1, size - 1));
    findHeaderRow(table);
    QString error;
    if (data[0] & 0x80) {
        importModbusTable(table, options, &error);
    } else {
        QList<ModbusMapIssue> issues;
        if (const std::optional<ModbusMap> map = importModbusTable(table, options, &error, &issues))
            checkModbusMap(*map, issues);
    }
    return 0;
}
