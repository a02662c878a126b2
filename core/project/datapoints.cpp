/*
 * Reads the data points stored in a project's logic object: it classifies, groups and orders them,
 * and checks or describes the device binding behind one. The functions keep nothing between calls
 * and work straight on the JSON, so the keys a point holds decide its kind; only the group
 * additions write to the project. Ordering goes from the name table through the expression
 * references into one depth-first walk, which the yes-or-no check shares. Bindings are read as
 * those of a numeric display, and the source check passes the result on to connection routing.
 */
#include "core/project/datapoints.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/can/canid.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <cmath>

namespace vtl {

namespace {

// Marks a reference as a widget id where the bare id could be taken for a point reference.
const QString kWidgetPrefix = QStringLiteral("@widget:");

QString nameOf(const QJsonObject &point)
{
    return jsonread::text(point, QLatin1String("name"));
}

// The binding's own start bit as written, 0 when it is not a whole number.
int startBitOf(const QJsonObject &binding)
{
    // The range test comes before the cast, because converting a double outside the int range is
    // undefined. 12.0 gives 12, while 12.5, the text "12" and 3e9 give 0.
    const QJsonValue v = binding.value(QLatin1String("canStartBit"));
    const double d = v.toDouble();
    return v.isDouble() && d == std::trunc(d) && std::fabs(d) < 2.0e9 ? int(d) : 0;
}

// A point's binding reads as that of a numeric display.
const QString kPointWidgetType = QStringLiteral("NumericDisplay");

std::optional<BindingSpec> pointBindingSpec(const QJsonObject &binding)
{
    // The bare binding is wrapped in a minimal widget object, because the reader takes the type
    // and the binding together.
    return readBindingSpec(QJsonObject{{QStringLiteral("type"), kPointWidgetType}, {QStringLiteral("binding"), binding}});
}

} // namespace

bool isParameterPoint(const QJsonObject &point)
{
    // The presence of the key decides, not its value: a null initial value still makes a
    // parameter.
    return point.contains(QLatin1String("initialValue"));
}

QStringList dataPointNames(const QJsonObject &logic, bool onlyParameters)
{
    QStringList names;
    const QJsonArray points = logic.value(QLatin1String("points")).toArray();
    names.reserve(points.size());
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        if (onlyParameters && !isParameterPoint(point))
            continue;
        // A name that is not a string still adds an empty entry, so the unfiltered list keeps the
        // positions of the points array.
        const QJsonValue name = point.value(QLatin1String("name"));
        names.append(name.isString() ? name.toString() : QString());
    }
    return names;
}

// An initial value or a real expression takes precedence over the binding; an expression of blanks
// alone does not count as one.
bool isDevicePoint(const QJsonObject &point)
{
    return point.value(QLatin1String("binding")).isObject() && !isParameterPoint(point)
        && jsonread::text(point, QLatin1String("expression")).trimmed().isEmpty();
}

// Scans from the front, so for a duplicated name this gives the first point where
// logicPointsByName holds the last.
QJsonObject findDataPoint(const QJsonObject &logic, const QString &name)
{
    for (const QJsonValue &value : logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        if (nameOf(point) == name)
            return point;
    }
    return QJsonObject();
}

PointTable logicPointsByName(const QJsonObject &logic)
{
    // A hash: inserting into a JSON object keeps it sorted and costs a move per insert.
    PointTable byName;
    for (const QJsonValue &value : logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        byName.insert(nameOf(point), point);
    }
    return byName;
}

QString dataPointGroup(const QJsonObject &point)
{
    return jsonread::text(point, QLatin1String("group")).trimmed();
}

QStringList dataPointGroupNames(const QJsonObject &logic)
{
    QStringList names;
    QSet<QString> seen;
    // The set answers the duplicate test while the list keeps first-seen order. Listed groups "A"
    // and " B " with points in "A" and "C" give A, B, C.
    const auto add = [&](const QString &name) {
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    };
    for (const QJsonValue &group : logic.value(QLatin1String("dataPointGroups")).toArray())
        add(jsonread::text(group).trimmed());
    for (const QJsonValue &point : logic.value(QLatin1String("points")).toArray())
        add(dataPointGroup(point.toObject()));
    return names;
}

void addDataPointGroup(Project &project, const QString &name)
{
    addDataPointGroups(project, QStringList{name});
}

void addDataPointGroups(Project &project, const QStringList &names)
{
    // The stored array is read only once a usable name turns up and written back only when
    // something was added, so blank or already listed names leave the logic object untouched.
    QJsonArray groups;
    QSet<QString> listed;
    bool read = false;
    bool added = false;
    for (const QString &name : names) {
        const QString group = name.trimmed();
        if (group.isEmpty())
            continue;
        if (!read) {
            groups = project.logic.value(QLatin1String("dataPointGroups")).toArray();
            // Stored names are indexed as they stand, without trimming. Entries that are not
            // strings stay in the array but are not compared.
            for (const QJsonValue &value : std::as_const(groups)) {
                if (value.isString())
                    listed.insert(value.toString());
            }
            read = true;
        }
        if (listed.contains(group))
            continue;
        // Recording the name here also drops repeats within the same call.
        listed.insert(group);
        groups.append(group);
        added = true;
    }
    if (added)
        project.logic.insert(QLatin1String("dataPointGroups"), groups);
}

namespace {

// The names of `references` (name to the names its expression references), each after
// those it references, walked in the map's order; none on a cycle or on a reference to
// a name that is neither a key nor one of the leaves (names without references).
std::optional<QStringList> orderByReferences(const QMap<QString, QStringList> &references,
                                             const QSet<QString> &leaves)
{
    // An explicit stack instead of recursion: a long dependency chain must not exhaust the call stack.
    struct Frame
    {
        QString name;
        // Index of the reference to look at when the walk comes back to this name.
        qsizetype next = 0;
    };
    QStringList order;
    // Names in done already have their place in the order; names in visiting are on the current
    // stack, so meeting one again means a cycle.
    QSet<QString> done;
    QSet<QString> visiting;
    for (auto it = references.constBegin(); it != references.constEnd(); ++it) {
        if (done.contains(it.key()))
            continue;
        QList<Frame> stack{Frame{it.key(), 0}};
        visiting.insert(it.key());
        while (!stack.isEmpty()) {
            Frame &top = stack.last();
            // The lookup cannot miss, since only keys of the map are put on the stack.
            const QStringList &refs = *references.constFind(top.name);
            // With all references handled the name can be placed. If a references b and b
            // references nothing, b is appended first, then a.
            if (top.next == refs.size()) {
                visiting.remove(top.name);
                done.insert(top.name);
                order.append(top.name);
                stack.removeLast();
                continue;
            }
            // The index moves on before any push: appending a frame can reallocate the stack and
            // leave top dangling.
            const QString ref = refs.at(top.next++);
            if (done.contains(ref))
                continue;
            // This also catches a name that references itself, as it is marked before its
            // references are read.
            if (visiting.contains(ref))
                return std::nullopt;
            if (!references.contains(ref)) {
                // A leaf is accepted but not added: the order lists only keys of the map.
                if (!leaves.contains(ref))
                    return std::nullopt;
                continue;
            }
            visiting.insert(ref);
            stack.append(Frame{ref, 0});
        }
    }
    return order;
}

} // namespace

QStringList dataPointOrder(const QJsonObject &logic)
{
    // Points without an expression enter with no references, so every point name is a key and no
    // leaves are needed. The sorted map also makes the result independent of the hash's iteration
    // order.
    QMap<QString, QStringList> references;
    const PointTable byName = logicPointsByName(logic);
    for (auto it = byName.begin(); it != byName.end(); ++it) {
        const QString expression = jsonread::text(it.value(), QLatin1String("expression"));
        references.insert(it.key(), expression.trimmed().isEmpty() ? QStringList() : expressionReferences(expression));
    }
    // An empty list stands both for no points and for no valid order.
    return orderByReferences(references, {}).value_or(QStringList());
}

bool dataPointReferencesOrderable(const QMap<QString, QStringList> &references, const QSet<QString> &plainNames)
{
    // Names without an expression go in as leaves here, so only the points with one need map
    // entries.
    return orderByReferences(references, plainNames).has_value();
}

std::optional<BindingSpec> dataPointSpec(const QJsonObject &point)
{
    return pointBindingSpec(point.value(QLatin1String("binding")).toObject());
}

std::optional<BindingSource> dataPointSource(const QJsonObject &point)
{
    return readBindingSource(kPointWidgetType, point.value(QLatin1String("binding")).toObject());
}

QString checkPointSource(const QJsonObject &binding, const QJsonArray &widgets, const QString &defaultParseMode,
                         bool acceptPlainLinks, QPair<QString, QString> *routeOut)
{
    const std::optional<BindingSource> spec = readBindingSource(kPointWidgetType, binding);
    // A binding that reads from another project data point is refused, because a source has to
    // lead to a connection.
    if (!spec || spec->parseMode == QStringLiteral("工程数据点"))
        return translateText("来源绑定不完整");
    RouteRequest request;
    // Only the mode is set; the slave and function fields keep their defaults, as they narrow the
    // route of a command.
    request.mode = routeModeOfParseMode(spec->parseMode);
    QString error;
    const std::optional<DataRoute> route =
        resolveRoute(widgets, defaultParseMode, request, DataRoute{spec->sourceCardId, spec->sourceEndpoint},
                     RoutePurpose::PointSource, &error, acceptPlainLinks);
    // The output is written only on success, so the caller's value survives a refusal.
    if (route && routeOut)
        *routeOut = {route->cardId, route->endpoint};
    return route ? QString() : error;
}

// Joins the connection, the sub-channel if set, and the address in the terms of the parse mode.
// Card "c1" with Modbus register 5, bit 3 reads as c1, Modbus, then the area name with 5.3.
QString describePointSource(const QJsonObject &binding)
{
    const std::optional<BindingSpec> spec = pointBindingSpec(binding);
    if (!spec)
        return translateText("未配置");
    QStringList parts;
    parts.append(spec->sourceCardId.isEmpty() ? translateText("自动匹配唯一连接") : spec->sourceCardId);
    if (!spec->sourceEndpoint.isEmpty())
        parts.append(spec->sourceEndpoint);
    if (spec->parseMode == QLatin1String("Modbus")) {
        parts.append(QStringLiteral("Modbus"));
        const QString area = modbusAreaCode(spec->mbArea);
        const bool registerArea = area == QLatin1String("hr") || area == QLatin1String("ir");
        // A bit selects one of the 16 in a register, so it shows only for the register areas and
        // from 0 to 15; otherwise the plain index is used.
        const bool withBit = registerArea && spec->mbBit >= 0 && spec->mbBit <= 15;
        const QString areaText = translateString(spec->mbArea);
        parts.append(withBit ? translateText("%1 %2.%3").arg(areaText, QString::number(spec->mbRegIndex),
                                                             QString::number(spec->mbBit))
                             : translateText("%1 %2").arg(areaText, QString::number(spec->mbRegIndex)));
        // The data type is left out where the value is a single bit.
        if (registerArea && !withBit)
            parts.append(spec->mbDataType);
        if (spec->mbSlaveFilter >= 0)
            parts.append(translateText("从站 %1").arg(spec->mbSlaveFilter));
    } else if (spec->s7) {
        parts << QStringLiteral("S7") << spec->s7->address.text << spec->s7->type.name;
    } else if (spec->parseMode == QStringLiteral("HEX字节提取")) {
        parts << translateText("字节 %1").arg(spec->byteOffset) << spec->dataType;
    } else if (spec->parseMode == QStringLiteral("CAN信号")) {
        // The start bit is taken from the binding as written, not from the parsed spec.
        parts << formatCanId(spec->canId)
              << translateText("起始位 %1 · %2 位")
                     .arg(startBitOf(binding))
                     .arg(spec->canSignal.bitLength);
    } else {
        parts.append(spec->parseMode == QStringLiteral("JSON路径") ? spec->jsonPath : spec->key);
    }
    return parts.join(QStringLiteral(" · "));
}

QString pointReference(const QString &name)
{
    return kPointPrefix + name;
}

QString pointNameFromReference(const QString &reference)
{
    // Both prefixes are accepted on reading, while pointReference writes only the newer one. A
    // text with neither gives an empty name.
    if (reference.startsWith(kPointPrefix))
        return reference.mid(kPointPrefix.size());
    if (reference.startsWith(kDataPrefix))
        return reference.mid(kDataPrefix.size());
    return QString();
}

bool isDataReference(const QString &reference)
{
    return reference.startsWith(kDataPrefix);
}

QString widgetIdFromReference(const QString &reference)
{
    // Strips one prefix at most, which exactly undoes widgetReference.
    return reference.startsWith(kWidgetPrefix) ? reference.mid(kWidgetPrefix.size()) : reference;
}

QString widgetReference(const QString &id)
{
    // An id that itself begins with a known prefix is escaped so that it reads back unchanged:
    // "@point:x" becomes "@widget:@point:x", while "w1" stays "w1".
    if (id.startsWith(kWidgetPrefix) || id.startsWith(kPointPrefix) || id.startsWith(kDataPrefix))
        return kWidgetPrefix + id;
    return id;
}

} // namespace vtl
