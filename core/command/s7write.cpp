// S7 writes of widgets, the options of choice widgets and the route of a command.

#include "core/command/commandencoder.h"

#include "core/i18n/translator.h"
#include "core/project/valuemaps.h"
#include "core/s7/s7settings.h"

namespace vtl {

namespace CommandEncoder {

// Turns widget properties into an S7 write command, builds the option list of a choice widget and
// tells which route a command takes. encodeS7Write checks the settings one after another and
// returns at the first failure, so a command leaves it only with a parsed, writable address and
// parsed data. commandRoute answers from the properties before anything is encoded, while
// commandRouteOf reads the same kind of answer from a finished command. None of the functions
// keeps state between calls.
CommandResult encodeS7Write(const QJsonObject &properties, const std::optional<QString> &value)
{
    const QString endpoint = stringProperty(properties, QStringLiteral("commandEndpoint"));
    if (!endpoint.isEmpty())
        return CommandResult::failure(translateText("当前模式不支持子通道"));

    const QJsonObject s7 = properties.value(QStringLiteral("s7Command")).toObject();
    QJsonObject binding = s7;
    const QJsonValue dataType = binding.value(QStringLiteral("dataType"));
    // A binding with a missing or null type is read as REAL. The default goes into the copy, so
    // the stored settings in s7 stay as they were.
    if (dataType.isUndefined() || dataType.isNull())
        binding.insert(QStringLiteral("dataType"), QStringLiteral("REAL"));
    QString error;
    const std::optional<S7::Address> address = s7BindingFromJson(binding, &error);
    if (!address)
        return CommandResult::failure(error);

    const QString target = stringProperty(properties, QStringLiteral("commandTargetId"));
    if (target.isEmpty())
        return CommandResult::failure(translateText("请选择 S7 目标连接"));
    // The area is known only once the address has been parsed, so this check has to follow it.
    if (address->address.area == S7Area::I)
        return CommandResult::failure(translateText("S7 输入区 I 只读，请选择 DB、M 或 Q 写入"));

    EncodedCommand command;
    command.kind = EncodedCommand::S7Write;
    command.targetId = target;
    command.endpoint = endpoint;
    command.s7CardId = target;
    command.s7Address = *address;

    QVariant written;
    // A given value wins over the stored one even when it is an empty text, because only its
    // presence is tested.
    if (value) {
        written = *value;
    } else {
        const QJsonValue stored = s7.value(QStringLiteral("value"));
        // Only a missing key falls back to 1; a stored null is passed on for parseS7WriteValue to
        // judge.
        written = stored.isUndefined() ? QVariant(QStringLiteral("1")) : stored.toVariant();
    }
    if (!parseS7WriteValue(written, address->type, &command.s7Data, &error))
        return CommandResult::failure(error);
    return CommandResult::success(std::move(command));
}

QList<ComboOption> comboOptions(const QJsonArray &options, const QString &enumTable, const QJsonObject &enumTables)
{
    QList<ComboOption> result;
    if (enumTable.isEmpty()) {
        for (const QJsonValue &element : options) {
            const QJsonObject o = element.toObject();
            const QString label = o.value(QLatin1String("label")).toString().trimmed();
            // Labels are trimmed first, so a label of blanks drops the whole option, while an
            // empty value is kept and encodeText then sends the label.
            if (label.isEmpty())
                continue;
            result.append({label, o.value(QLatin1String("value")).toString().trimmed()});
        }
        return result;
    }
    // A named table replaces the widget's own list, even when it yields nothing.
    const QString text = enumTables.value(enumTable).toString();
    for (const EnumRow &row : parseEnumMapping(text))
        result.append({row.text, row.value});
    return result;
}

CommandRoute commandRoute(const QJsonObject &properties, const QString &widgetType)
{
    CommandRoute route;
    switch (sendModeFromText(propertyText(properties, QStringLiteral("commandMode")))) {
    case SendMode::Can:
        route.kind = CommandRoute::Can;
        return route;
    case SendMode::S7:
        route.kind = CommandRoute::S7;
        return route;
    case SendMode::Modbus:
        break;
    // The remaining modes return the default route, with no Modbus slave or function set.
    default:
        return route;
    }
    route.kind = CommandRoute::Modbus;
    route.hasModbus = true;
    const IntResult slave = intProperty(properties, QStringLiteral("mbSlave"), 1);
    // The value is clamped before it is narrowed, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number. Text that is no integer gives slave 1.
    route.slave = slave.ok ? qint32(qBound<qint64>(qint64(INT_MIN), slave.value, qint64(INT_MAX))) : 1;
    if (widgetType == QLatin1String("ToggleSwitch")) {
        route.function = toggleFunctionCode(properties);
    } else {
        const QJsonValue func = properties.value(QStringLiteral("mbFunc"));
        // The default of 3 for a push button matches the one buttonFromProperties inserts, so the
        // two must change together.
        if (func.isUndefined() || func.isNull())
            route.function = widgetType == QLatin1String("PushButton") ? 3 : 6;
        else
            route.function = functionCodeFromLabel(propertyText(properties, QStringLiteral("mbFunc")));
    }
    return route;
}

CommandRoute commandRouteOf(const EncodedCommand &command)
{
    CommandRoute route;
    switch (command.kind) {
    case EncodedCommand::S7Write:
        route.kind = CommandRoute::S7;
        break;
    case EncodedCommand::Modbus:
        route.kind = CommandRoute::Modbus;
        route.hasModbus = true;
        route.slave = command.modbus.slave;
        route.function = command.modbus.function;
        break;
    case EncodedCommand::CanMessage:
    case EncodedCommand::CanFrame:
        route.kind = CommandRoute::Can;
        break;
    default:
        break;
    }
    return route;
}

} // namespace CommandEncoder

} // namespace vtl
