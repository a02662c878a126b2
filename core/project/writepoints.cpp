/*
 * Turns a command that names a device data point into one that carries the connection, address and
 * function from that point's binding. resolveWritePoint looks the point up and hands it to
 * resolveWritePointOf, which checks protocol and access, finds the route, then fills a copy of the
 * command with either S7 or Modbus members. pointWriteCommand works the other way and builds the
 * short command that only names a point. Both directions take the Modbus function from
 * writeFunctionLabel, and no state is kept between calls.
 */
#include "core/project/writepoints.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/widgetwalk.h"

#include <algorithm>

namespace vtl {

namespace {

using jsonread::k;

// The mode decides which member is read: a command in mode "S7" that holds only "mbWritePoint"
// gives an empty name and so counts as naming no point.
QString writePointName(const QJsonObject &command)
{
    const QString key = writePointKindKey(jsonread::text(command, k("commandMode")));
    return key.isEmpty() ? QString() : jsonread::text(command, key);
}

bool isWritableS7(const BindingSpec &spec)
{
    return spec.s7 && spec.s7->address.area != S7Area::I;
}

// The card's default slave, as the connection itself would clamp it.
int followedSlave(const QJsonObject &card)
{
    // A result that is not ok counts as 1; other values are clamped, so 0 becomes 1 and 300
    // becomes 247.
    const CommandEncoder::IntResult slave = CommandEncoder::intProperty(card, QStringLiteral("modbusSlave"), 1);
    return int(std::clamp<qint64>(slave.ok ? slave.value : 1, 1, 247));
}

// Writes isMqtt without a null check, so callers must pass a valid pointer. An id that matches no
// widget gives empty properties and false.
QJsonObject cardProperties(const QJsonArray &widgets, const QString &cardId, bool *isMqtt)
{
    const QJsonObject card = findWidgetById(widgets, cardId);
    *isMqtt = jsonread::text(card, k("type")) == k("MqttConfigCard");
    return card.value(k("properties")).toObject();
}

} // namespace

QString writePointKindKey(QStringView mode)
{
    if (mode == QLatin1String("S7"))
        return QStringLiteral("s7WritePoint");
    if (mode == QLatin1String("Modbus"))
        return QStringLiteral("mbWritePoint");
    return QString();
}

// A coil takes 5 and a bit of a holding register takes 6. A whole holding register takes 16 when
// the point asks for it or its type fills more than one register, so a two-register type gets 16
// even if mbWriteFunc is 6. Other areas leave the code at 0, which gives the empty label.
QString writeFunctionLabel(const BindingSpec &spec)
{
    const QString area = modbusAreaCode(spec.mbArea);
    int code = 0;
    if (area == k("co"))
        code = 5;
    else if (area == k("hr") && spec.mbBit >= 0)
        code = 6;
    else if (area == k("hr"))
        code = spec.mbWriteFunc == 16 || CommandEncoder::modbusRegisterCount(spec.mbDataType) > 1 ? 16 : 6;
    return code == 0 ? QString() : CommandEncoder::functionCodeLabels({code}).value(0);
}

// The result holds the point's name but neither address nor connection; resolveWritePointOf reads
// those from the point at resolve time, so a later change to the binding is picked up.
QJsonObject pointWriteCommand(const QJsonObject &point)
{
    if (!isDevicePoint(point))
        return QJsonObject();
    const std::optional<BindingSpec> spec = dataPointSpec(point);
    if (!spec)
        return QJsonObject();
    if (isWritableS7(*spec))
        return QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("S7")},
                           {QStringLiteral("s7WritePoint"), point.value(k("name"))}};
    if (spec->parseMode == k("Modbus") && spec->mbAccess != k("R")) {
        const QString label = writeFunctionLabel(*spec);
        if (label.isEmpty())
            return QJsonObject();
        return QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("Modbus")},
                           {QStringLiteral("mbWritePoint"), point.value(k("name"))},
                           {QStringLiteral("mbFunc"), label}};
    }
    return QJsonObject();
}

WritePointResolution resolveWritePoint(const QJsonObject &command, const QJsonObject &logic,
                                       const QJsonArray &widgets, const QString &defaultParseMode,
                                       QString *error, QStringView widgetType, bool acceptPlainLinks)
{
    const QString name = writePointName(command);
    if (name.isEmpty())
        return {command, true};
    return resolveWritePointOf(command, findDataPoint(logic, name), widgets, defaultParseMode, error, widgetType,
                               acceptPlainLinks);
}

// Every refusal returns the command as it came in, never the partly filled copy, so callers must
// look at ok before they use the command.
WritePointResolution resolveWritePointOf(const QJsonObject &command, const QJsonObject &point,
                                         const QJsonArray &widgets, const QString &defaultParseMode, QString *error,
                                         QStringView widgetType, bool acceptPlainLinks)
{
    const QString mode = jsonread::text(command, k("commandMode"));
    const QString name = writePointName(command);
    if (name.isEmpty())
        return {command, true};

    const auto refuse = [&](const QString &reason) {
        if (error)
            *error = translateText("数据点 %1 · %2").arg(name, reason);
        return WritePointResolution{command, false};
    };

    // A non-empty name means that the mode is "S7" or "Modbus", so after this comparison
    // everything that is not Modbus is S7.
    const std::optional<BindingSpec> spec = isDevicePoint(point) ? dataPointSpec(point) : std::nullopt;
    if (!spec || spec->parseMode != mode)
        return refuse(translateText("请选择同一协议的可写设备数据点"));
    const bool modbus = mode == k("Modbus");
    if (modbus && spec->mbAccess == k("R"))
        return refuse(translateText("该数据点为只读"));

    RouteRequest request;
    request.mode = routeModeOfParseMode(mode);
    QString routeError;
    // The route starts from the point's own card and endpoint; whatever target the command already
    // holds is not consulted and is overwritten below.
    const std::optional<DataRoute> route =
        resolveRoute(widgets, defaultParseMode, request, DataRoute{spec->sourceCardId, spec->sourceEndpoint},
                     RoutePurpose::PointSource, &routeError, acceptPlainLinks);
    if (!route || route->cardId.isEmpty())
        return refuse(routeError.isEmpty() ? translateText("请选择来源连接") : routeError);

    QJsonObject result = command;
    result.insert(k("commandTargetId"), route->cardId);
    result.insert(k("commandEndpoint"), route->endpoint);

    if (!modbus) {
        // Passing this test also proves that spec->s7 is set, which the lines below rely on when
        // they dereference it.
        if (!isWritableS7(*spec))
            return refuse(translateText("S7 输入区 I 只读，请选择 DB、M 或 Q 写入"));
        // The existing object is extended, not replaced, so that members such as "value",
        // "onValue" and "offValue" survive.
        QJsonObject s7 = result.value(k("s7Command")).toObject();
        s7.insert(k("address"), spec->s7->address.text);
        s7.insert(k("dataType"), spec->s7->type.name);
        result.insert(k("s7Command"), s7);
        return {result, true};
    }

    const QString area = modbusAreaCode(spec->mbArea);
    // Bit 3 of a holding register counts as a register bit; a bit of -1 means the whole register,
    // and a coil is never one.
    const bool registerBit =
        (area == k("hr") || area == k("ir")) && spec->mbBit >= 0 && spec->mbBit <= 15;
    const bool toggle = widgetType == QLatin1String("ToggleSwitch");
    if (toggle) {
        // Set before commandRoute is asked, so that it is handed the point's area and bit and not
        // ones left over in the command.
        if (area == k("hr") && registerBit) {
            result.insert(k("mbArea"), QStringLiteral("保持寄存器位"));
            result.insert(k("mbBit"), spec->mbBit);
        } else {
            result.insert(k("mbArea"), spec->mbArea);
            result.remove(k("mbBit"));
        }
    }
    bool functionFilled = false;
    // A function already chosen in the command is kept and only checked below; functionFilled
    // records that it was derived here, which the input list step depends on.
    if (jsonread::text(result, k("mbFunc")).isEmpty()) {
        result.insert(k("mbFunc"), writeFunctionLabel(*spec));
        functionFilled = true;
    }
    const int fc = CommandEncoder::commandRoute(result, widgetType.toString()).function;
    const bool areaFits = (fc == 5 && area == k("co")) || ((fc == 6 || fc == 16) && area == k("hr"));
    if (!areaFits)
        return refuse(translateText("请选择与写入功能匹配的线圈或保持寄存器"));
    if (registerBit && fc != 6)
        return refuse(translateText("寄存器位数据点请使用 06 写单寄存器"));

    bool mqttCard = false;
    const QJsonObject card = cardProperties(widgets, route->cardId, &mqttCard);
    // Takes out the endpoint inserted above; for this card type the command goes on with the card
    // id alone.
    if (mqttCard)
        result.remove(k("commandEndpoint"));

    // -1 follows the card's default slave, which is clamped. An explicit number is not clamped: 0
    // or 248 is refused.
    int slave = spec->mbSlaveFilter;
    if (slave == -1)
        slave = followedSlave(card);
    else if (slave < 1 || slave > 247)
        return refuse(translateText("写入对象的从站地址须为 1–247，或跟随连接的默认从站"));
    result.insert(k("mbSlave"), slave);
    result.insert(k("mbAddress"), spec->mbRegIndex);
    result.insert(k("mbDataType"), spec->mbDataType);
    result.insert(k("mbRegOrder"), spec->mbRegOrder);
    // A toggle's bit was settled together with its area above; other widgets get -1 when the point
    // is no register bit.
    if (!toggle)
        result.insert(k("mbBit"), registerBit ? spec->mbBit : -1);

    // Coils and register bits carry no scaled number, so type, scale and offset matter only for
    // whole registers.
    if (fc != 5 && !registerBit) {
        if (!CommandEncoder::functionCodeInfo(fc).dataTypes.contains(spec->mbDataType))
            return refuse(translateText("数据点的类型需要使用写多个寄存器"));
        result.insert(k("mbScale"), spec->mbScale);
        result.insert(k("mbOffset"), spec->mbOffset);
    }

    // "commandInputs" wins whenever it is present, even as an empty array; "mbWriteInputs" is read
    // only when it is absent.
    const QJsonValue inputs =
        command.contains(k("commandInputs")) ? command.value(k("commandInputs")) : command.value(k("mbWriteInputs"));
    const QString inputId = jsonread::text(command, k("mbInputId"));
    const bool noInputs = inputs.isUndefined() || (inputs.isArray() && inputs.toArray().isEmpty());
    // When 16 was derived here, a single "mbInputId" is turned into a one-item list with the
    // point's type. A list the command brings along is left alone, and so is a present value that
    // is not an array.
    if (functionFilled && fc == 16 && !inputId.isEmpty() && noInputs) {
        result.insert(k("commandInputs"),
                      QJsonArray{QJsonObject{{QStringLiteral("inputId"), command.value(k("mbInputId"))},
                                             {QStringLiteral("dataType"), spec->mbDataType}}});
    }
    const QList<CommandInput> list = CommandEncoder::commandInputs(result);
    // Only the first entry has to match the point's type; later entries may differ.
    if (fc == 16 && !list.isEmpty() && list.first().dataType != spec->mbDataType)
        return refuse(translateText("写入列表首项的数据类型应为 %1").arg(spec->mbDataType));
    return {result, true};
}

} // namespace vtl
