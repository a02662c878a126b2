/*
 * Counts enum mapping rows through parseEnumMapping, whose message decides: with one, rows it did
 * return count for nothing.
 */
#include "comm/modbus/modbusenumtext.h"

#include "core/project/valuemaps.h"

namespace vtl {

int countEnumMappingRows(const QString &text, QString *message)
{
    QString problem;
    const QList<EnumRow> rows = parseEnumMapping(text, &problem);
    if (message)
        *message = problem;
    return problem.isEmpty() ? int(rows.size()) : 0;
}

} // namespace vtl
