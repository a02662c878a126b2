/*
 * Builds two option lists from other modules' tables, returning a new list on each call.
 */
#include "gui/sharedkeys.h"

#include "core/catalog/catalogoptions.h"
#include "core/command/modbusvalue.h"

namespace vtl {

QStringList modbusFunctionLabels(const QList<int> &codes)
{
    return CommandEncoder::functionCodeLabels(codes);
}

QStringList fieldDataTypeLabels()
{
    // The HEX string type comes first, before the numeric types.
    QStringList labels{kFieldTypeHexString};
    labels += catalogoptions::numericFieldTypeNames();
    return labels;
}

} // namespace vtl
