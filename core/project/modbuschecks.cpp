#include "core/project/modbuschecks.h"

#include "core/project/commandprops.h"
#include "core/project/jsonread.h"

namespace vtl {

QJsonArray fc16WriteInputs(const QJsonObject &properties)
{
    if (commandprops::commandKind(properties) != commandprops::CommandKind::ModbusMulti)
        return {};
    if (properties.contains(QLatin1String("commandInputs")))
        return properties.value(QLatin1String("commandInputs")).toArray();
    return properties.value(QLatin1String("mbWriteInputs")).toArray();
}

bool usesRegisterBitCommand(const QString &type, const QJsonObject &properties)
{
    if (jsonread::text(properties, QLatin1String("commandMode")) != QLatin1String("Modbus"))
        return false;
    if (type == QLatin1String("ToggleSwitch"))
        return jsonread::text(properties, QLatin1String("mbArea")) == QStringLiteral("保持寄存器位");
    return commandprops::functionCodeFromLabel(jsonread::text(properties, QLatin1String("mbFunc"))) == 6
        && commandprops::modbusBit(properties) != -1;
}

} // namespace vtl
