// XLSX reader: arbitrary bytes read as a workbook.
#include "fuzz/fuzzinput.h"

#include "comm/modbus/pointtableimport.h"
#include "comm/modbus/xlsxreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    QString error;
    const std::optional<XlsxWorkbook> book = readXlsxBytes(fuzz::bytesOf(data, size), &error);
    if (!book)
        return 0;
    // What a user does next with a sheet: import it as a point table.
    for (const XlsxSheet &sheet : book->sheets) {
        QList<ModbusMapIssue> issues;
        importModbusTable(sheet.rows, ModbusTableImportOptions(), &error, &issues);
    }
    return 0;
}
