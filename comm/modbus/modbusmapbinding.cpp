/*
 * Translates between a Modbus point map and the data points of a project, both ways, for one route
 * (a card and its endpoint). Going in, map points are matched to existing data points by map key,
 * then name, then register address, and the result is a plan of rows and enum tables; the project
 * passed in is not changed. Going out, the data points on the route are gathered back into a map,
 * which must validate before it is returned. Both directions resolve a binding's slave through the
 * same fallback to the card's slave, so a point that follows its connection keeps doing so through
 * a round trip.
 */
#include "comm/modbus/modbusmapbinding.h"

#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/project/datapoints.h"
#include "core/project/widgetwalk.h"

#include "core/i18n/translator.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>


namespace vtl {

namespace {

// A missing or mistyped level on the way down yields an empty array, so such a project is handled
// as one with no points.
QJsonArray projectPoints(const QJsonObject &project)
{
    return project.value(QStringLiteral("logic")).toObject().value(QStringLiteral("points")).toArray();
}

// A binding without an area text counts as holding registers; callers must be ready for an empty
// code when the text is no known label.
QString bindingAreaCode(const QJsonObject &binding)
{
    return modbusAreaCode(binding.value(QStringLiteral("mbArea")).toString(QStringLiteral("保持寄存器")));
}

} // namespace

// Overwrites only the keys it names, so anything else in the binding survives. Values that equal
// the neutral default are removed rather than written, which also clears what an earlier map left
// there.
void ModbusMapPoint::applyToBinding(QJsonObject &binding, const ModbusMap &map) const
{
    binding.insert(QStringLiteral("mbMapKey"), key);
    binding.insert(QStringLiteral("mbArea"), modbusAreaLabelOfCode(area));
    binding.insert(QStringLiteral("mbRegIndex"), address);
    binding.insert(QStringLiteral("mbBit"), bit >= 0 ? bit : -1);
    // The binding has no bool type: a bit is stored as uint16, and modbusMapFromPoints restores
    // "bool" from the area or from a bit number of 0 or more.
    binding.insert(QStringLiteral("mbDataType"), dataType == u"bool" ? QStringLiteral("uint16") : dataType);
    binding.insert(QStringLiteral("mbRegOrder"), registerOrder(map));
    // -1 follows the connection's slave: a slave that came from the connection is not pinned.
    binding.insert(QStringLiteral("mbSlaveFilter"), followsConnection(map) ? -1 : map.defaultSlave);
    // A period of 0 means the point has none of its own: with a map default of 500, a point at 0
    // is written as 500 and a point at 200 stays 200.
    binding.insert(QStringLiteral("mbPeriod"), pollMs != 0 ? pollMs : map.defaultPollMs);
    binding.insert(QStringLiteral("mbAccess"), modbusAccessText(access));
    if (writeFunction != 0)
        binding.insert(QStringLiteral("mbWriteFunc"), writeFunction);
    else
        binding.remove(QStringLiteral("mbWriteFunc"));
    // An absent scale reads back as 1.0 and an absent offset as 0.0, so leaving out the neutral
    // values loses nothing and keeps unchanged points comparing equal.
    if (scale == 1.0)
        binding.remove(QStringLiteral("mbScale"));
    else
        binding.insert(QStringLiteral("mbScale"), scale);
    if (offset == 0.0)
        binding.remove(QStringLiteral("mbOffset"));
    else
        binding.insert(QStringLiteral("mbOffset"), offset);
}

// An absent filter and an explicit -1 mean the same, "follow the connection", and both give the
// fallback. Passing the card's slave as fallback resolves the address; passing -1 instead tells
// whether the binding follows at all.
int bindingSlaveFilter(const QJsonObject &binding, int fallback)
{
    const std::optional<int> slave = jsonWholeInt(binding.value(QStringLiteral("mbSlaveFilter")));
    return slave && *slave != -1 ? *slave : fallback;
}

int cardModbusSlaveAddress(const QJsonObject &project, const QString &cardId)
{
    const QJsonObject card = findWidgetById(project.value(QStringLiteral("widgets")).toArray(), cardId);
    const QJsonValue slave = card.value(QStringLiteral("properties")).toObject().value(QStringLiteral("modbusSlave"));
    if (slave.isUndefined())
        return 1;
    // Going through QVariant also accepts a number held as text: "5" gives 5, while "abc" does not
    // convert and gives 1.
    bool ok = false;
    const int value = slave.toVariant().toInt(&ok);
    return ok ? value : 1;
}

// An absent endpoint reads as an empty string and so matches a route with an empty endpoint, which
// is why pointFromMapPoint removes the key in that case. The slave is not compared here; callers
// filter on it themselves.
bool pointMatchesModbusRoute(const QJsonObject &point, const QJsonObject &binding, const DataRoute &route)
{
    return isDevicePoint(point) && binding.value(QStringLiteral("parseMode")).toString() == u"Modbus"
           && binding.value(QStringLiteral("sourceCardId")).toString() == route.cardId
           && binding.value(QStringLiteral("sourceEndpoint")).toString() == route.endpoint;
}

// For example "hr100.3" for bit 3 and "hr100.-1" for the whole register, so a register and its
// bits stay distinct. The slave is not part of the text; the indexes hold it beside the key.
QString modbusAddressKey(const QString &areaCode, int registerIndex, int bit)
{
    return areaCode + QString::number(registerIndex) + u'.' + QString::number(bit);
}

// Lays the map point over an existing data point, or over an empty object for a new one. Keys not
// handled here are kept, so the caller can compare the result with the original to see whether
// anything changed.
QJsonObject pointFromMapPoint(QJsonObject existing, const QString &name, const ModbusMapPoint &point,
                              const ModbusMap &map, const DataRoute &route)
{
    QJsonObject binding = existing.value(QStringLiteral("binding")).toObject();
    binding.insert(QStringLiteral("parseMode"), QStringLiteral("Modbus"));
    binding.insert(QStringLiteral("sourceCardId"), route.cardId);
    if (route.endpoint.isEmpty())
        binding.remove(QStringLiteral("sourceEndpoint"));
    else
        binding.insert(QStringLiteral("sourceEndpoint"), route.endpoint);
    point.applyToBinding(binding, map);
    // The binding was read out as a copy, so it has to be put back for the changes to reach the
    // point.
    existing.insert(QStringLiteral("binding"), binding);
    existing.insert(QStringLiteral("name"), name);

    // The map decides these fields completely: an empty text in the map removes the one in the
    // data point instead of leaving the old value.
    const std::pair<const char *, const QString *> texts[] = {
        {"group", &point.group}, {"unit", &point.unit}, {"enumTable", &point.enumTable}, {"description", &point.description}};
    for (const auto &text : texts) {
        if (text.second->isEmpty())
            existing.remove(QLatin1String(text.first));
        else
            existing.insert(QLatin1String(text.first), *text.second);
    }
    if (point.decimals == -1)
        existing.remove(QStringLiteral("decimals"));
    else
        existing.insert(QStringLiteral("decimals"), point.decimals);
    const std::pair<const char *, const std::optional<double> *> numbers[] = {
        {"defaultValue", &point.defaultValue}, {"min", &point.min}, {"max", &point.max}};
    for (const auto &number : numbers) {
        if (*number.second)
            existing.insert(QLatin1String(number.first), **number.second);
        else
            existing.remove(QLatin1String(number.first));
    }
    return existing;
}

// Plans how the map's points land on the route, with one row per map point in map order. Without
// an issue list the first problem fails the whole call; with one, a problem tied to a point only
// turns that point's row into an Issue.
std::optional<ModbusMapBindPlan> bindModbusMapPoints(const QJsonObject &project, const ModbusMap &map,
                                                     const DataRoute &route, QString *error,
                                                     QList<ModbusMapIssue> *issues, ModbusBindPoints detail)
{
    const auto fail = [error](const QString &message) -> std::optional<ModbusMapBindPlan> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const qsizetype count = map.points.size();
    QList<bool> issuePoint(count, false);
    if (issues) {
        *issues = checkModbusMap(map, *issues);
        for (const ModbusMapIssue &issue : std::as_const(*issues)) {
            // An issue outside the point list concerns the map as a whole, such as its device
            // section, so no row could carry it and the call fails even with an issue list.
            if (issue.pointIndex < 0 || issue.pointIndex >= count)
                return fail(issue.message);
            issuePoint[issue.pointIndex] = true;
        }
    } else {
        QString message;
        if (!map.validate(&message))
            return fail(message);
    }

    const int cardSlave = cardModbusSlaveAddress(project, route.cardId);
    // A point that follows its connection is on the device of this connection, whatever slave
    // the connection had where the map was saved; the others are on the map's slave. Each
    // matches the data points of its own slave.
    const auto slaveOf = [&map, cardSlave](const ModbusMapPoint &p) {
        return p.followsConnection(map) ? cardSlave : map.defaultSlave;
    };
    // Holds at most two addresses, the card's and the map's. Data points of other slaves on the
    // same route stay out of the indexes and cannot be matched.
    QSet<int> mapSlaves;
    for (const ModbusMapPoint &p : map.points)
        mapSlaves.insert(slaveOf(p));
    const QJsonArray points = projectPoints(project);
    QSet<QString> takenNames;
    using Index = QHash<std::pair<int, QString>, qint64>;
    Index byKey;
    Index byName;
    Index byAddress;
    // Each index maps a slave and a text to a position in the project's points. A second entry for
    // the same pair turns it into -2, and further ones leave it there, so a duplicate is reported
    // instead of picked by order. Empty texts are not entered and thus match nothing.
    const auto enter = [](Index &index, int slave, const QString &text, qint64 i) {
        if (text.isEmpty())
            return;
        const auto at = index.find({slave, text});
        if (at != index.end())
            *at = -2; // ambiguous for good
        else
            index.insert({slave, text}, i);
    };
    for (qint64 i = 0; i < points.size(); ++i) {
        const QJsonObject point = points.at(i).toObject();
        // Collected before the route check, because a new point's name must not collide with any
        // point of the project, whatever its card or slave.
        takenNames.insert(point.value(QStringLiteral("name")).toString().trimmed());
        const QJsonObject binding = point.value(QStringLiteral("binding")).toObject();
        if (!pointMatchesModbusRoute(point, binding, route))
            continue;
        const int slave = bindingSlaveFilter(binding, cardSlave);
        if (!mapSlaves.contains(slave))
            continue;
        enter(byKey, slave, binding.value(QStringLiteral("mbMapKey")).toString(), i);
        enter(byName, slave, point.value(QStringLiteral("name")).toString().trimmed(), i);
        const QString code = bindingAreaCode(binding);
        // A binding whose area is no label has no address to match.
        if (!code.isEmpty())
            enter(byAddress, slave,
                  modbusAddressKey(code, binding.value(QStringLiteral("mbRegIndex")).toInt(0),
                                   binding.value(QStringLiteral("mbBit")).toInt(-1)),
                  i);
    }

    QList<qint64> matched(count, -1);
    QSet<qint64> claimed;
    // One matching pass over the map points that are still open; it returns false only when an
    // ambiguous match must fail the whole call. Points settled by an earlier pass are skipped, so
    // an ambiguous name does no harm to a point already found by its key.
    const auto matchPass = [&](const Index &index, auto textOf) -> bool {
        if (index.isEmpty())
            return true; // nothing on the route to match
        for (qsizetype m = 0; m < count; ++m) {
            if (matched[m] >= 0 || issuePoint[m])
                continue;
            const QString text = textOf(map.points.at(m));
            const auto found = index.constFind({slaveOf(map.points.at(m)), text});
            if (found == index.constEnd())
                continue;
            if (*found == -2) {
                const QString message = translateText("多个工程数据点匹配 %1").arg(text);
                if (!issues) {
                    fail(message);
                    return false;
                }
                issues->append({qint64(m), QStringLiteral("binding"), message});
                issuePoint[m] = true;
                continue;
            }
            // A data point goes to one map point at most. A later map point that finds it claimed
            // stays open for the next pass and, if nothing else fits, is added as new.
            if (!claimed.contains(*found)) {
                claimed.insert(*found);
                matched[m] = *found;
            }
        }
        return true;
    };

    // The order of the passes is the order of trust. With the key first, a data point that was
    // renamed or a map point that moved to another register still meets its partner; name and
    // address serve points without a matching key.
    if (!matchPass(byKey, [](const ModbusMapPoint &p) { return p.key; }))
        return std::nullopt;
    // A point left out for an issue keeps its data point from going to another map point.
    for (qsizetype m = 0; m < count; ++m) {
        // An ambiguous entry is -2 and a missing one -1, so the test for 0 or more claims only a
        // definite data point.
        const qint64 keyed = byKey.value({slaveOf(map.points.at(m)), map.points.at(m).key}, -1);
        if (issuePoint[m] && keyed >= 0)
            claimed.insert(keyed);
    }
    if (!matchPass(byName, [](const ModbusMapPoint &p) { return p.name.trimmed(); }))
        return std::nullopt;
    if (!matchPass(byAddress, [](const ModbusMapPoint &p) { return modbusAddressKey(p.area, p.address, p.bit); }))
        return std::nullopt;

    ModbusMapBindPlan plan;
    plan.rows.reserve(count);
    const QJsonObject projectEnums = project.value(QStringLiteral("enumTables")).toObject();
    // Only tables that the project lacks or holds with different text enter the plan. The row
    // status below relies on this to notice a changed table.
    for (auto it = map.enums.constBegin(); it != map.enums.constEnd(); ++it) {
        if (projectEnums.value(it.key()) != QJsonValue(it.value()))
            plan.enumTables.insert(it.key(), it.value());
    }

    for (qsizetype m = 0; m < count; ++m) {
        const ModbusMapPoint &mapPoint = map.points.at(m);
        if (issuePoint[m]) {
            plan.rows.append({ModbusMapBindStatus::Issue, mapPoint.key, -1, QJsonObject(), QString()});
            continue;
        }
        const qint64 t = matched[m];
        const QJsonObject base = t >= 0 ? points.at(t).toObject() : QJsonObject();
        // A matched data point keeps its project name even when the map calls it something else;
        // the map's name is used only where there is none.
        QString name = base.contains(QStringLiteral("name")) ? base.value(QStringLiteral("name")).toString()
                                                             : mapPoint.name;
        if (t < 0) {
            const QString trimmed = mapPoint.name.trimmed();
            if (takenNames.contains(name.trimmed())) {
                // With "Temp" and "Temp_2" taken, the new point becomes "Temp_3". The chosen name
                // is then recorded, so a second map point of the same name in this run gets the
                // next number.
                for (int n = 2;; ++n) {
                    name = trimmed + u'_' + QString::number(n);
                    if (!takenNames.contains(name.trimmed()))
                        break;
                }
            }
            takenNames.insert(name.trimmed());
        }
        // This comes after the naming step, so the names in the plan are the same whether or not
        // the new points are built in full.
        if (t < 0 && detail == ModbusBindPoints::MatchedOnly) {
            plan.rows.append({ModbusMapBindStatus::Add, mapPoint.key, t, QJsonObject(), name});
            continue;
        }
        const QJsonObject point = pointFromMapPoint(base, name, mapPoint, map, route);
        ModbusMapBindStatus status = ModbusMapBindStatus::Add;
        // A changed enum table makes the row an update even if the point object itself stays
        // equal, since the point's displayed values depend on that table.
        if (t >= 0)
            status = point != base || plan.enumTables.contains(mapPoint.enumTable) ? ModbusMapBindStatus::Update
                                                                                  : ModbusMapBindStatus::Unchanged;
        plan.rows.append({status, mapPoint.key, t, point, name});
    }
    return plan;
}

// The reverse of binding: builds a map from the route's data points. A given slave limits it to
// the points on that slave; without one, points on different slaves make the call fail, because a
// map holds a single slave address.
std::optional<ModbusMap> modbusMapFromPoints(const QJsonObject &project, const DataRoute &route, QString *error,
                                             std::optional<int> slave)
{
    ModbusMap map;
    const int cardSlave = cardModbusSlaveAddress(project, route.cardId);
    const QJsonObject projectEnums = project.value(QStringLiteral("enumTables")).toObject();
    bool first = true;
    // Points that all follow the card give a map that follows its connection too, so that they
    // keep following when it is read again, on this card or on another; where only some do,
    // the map names the slave and those points carry their own mark.
    bool allFollow = true;
    for (const QJsonValue &value : projectPoints(project)) {
        const QJsonObject point = value.toObject();
        const QJsonObject binding = point.value(QStringLiteral("binding")).toObject();
        if (!pointMatchesModbusRoute(point, binding, route))
            continue;
        const int pointSlave = bindingSlaveFilter(binding, cardSlave);
        if (slave && pointSlave != *slave)
            continue;
        // The fallback of -1 separates following from naming the same address. On a card with
        // slave 5, a binding without a filter and one with filter 5 both resolve to 5, but only
        // the first follows.
        const bool follows = bindingSlaveFilter(binding, -1) == -1;
        allFollow = allFollow && follows;

        ModbusMapPoint p;
        p.slaveFromConnection = follows;
        p.name = point.value(QStringLiteral("name")).toString();
        p.key = binding.value(QStringLiteral("mbMapKey")).toString();
        // A point that was not bound from a map has no key, so its name stands in for it.
        if (p.key.isEmpty())
            p.key = p.name;
        p.group = point.value(QStringLiteral("group")).toString();
        p.area = bindingAreaCode(binding);
        p.address = binding.value(QStringLiteral("mbRegIndex")).toInt(0);
        p.bit = binding.value(QStringLiteral("mbBit")).toInt(-1);
        p.dataType = p.area == u"co" || p.area == u"di" || p.bit >= 0
                         ? QStringLiteral("bool")
                         : binding.value(QStringLiteral("mbDataType")).toString(QStringLiteral("uint16"));
        const QString order = binding.value(QStringLiteral("mbRegOrder")).toString(QStringLiteral("大端(AB CD)"));
        // The first point sets the map's slave and default register order. Later points must agree
        // on the slave, while an order that differs is kept on the point itself.
        if (first) {
            map.defaultSlave = pointSlave;
            map.defaultRegOrder = order;
            first = false;
        } else if (pointSlave != map.defaultSlave) {
            if (error)
                *error = translateText("同一点表只能包含一个从站地址");
            return std::nullopt;
        }
        p.regOrder = order == map.defaultRegOrder ? QString() : order;
        const std::optional<ModbusMapPoint::Access> access =
            parseModbusAccess(binding.value(QStringLiteral("mbAccess")).toString());
        // Without a recognised access text the area decides: "hr" and "co" can be written in
        // Modbus and become RW, the others become R.
        p.access = access ? *access
                          : (p.area == u"hr" || p.area == u"co" ? ModbusMapPoint::RW : ModbusMapPoint::R);
        p.writeFunction = binding.value(QStringLiteral("mbWriteFunc")).toInt(0);
        p.scale = binding.value(QStringLiteral("mbScale")).toDouble(1.0);
        p.offset = binding.value(QStringLiteral("mbOffset")).toDouble(0.0);
        // Periods stay on the points and the map's default remains 0, so a point without a period
        // does not pick up that of another.
        p.pollMs = binding.value(QStringLiteral("mbPeriod")).toInt(0);
        p.decimals = point.value(QStringLiteral("decimals")).toInt(-1);
        p.unit = point.value(QStringLiteral("unit")).toString();
        p.description = point.value(QStringLiteral("description")).toString();
        p.enumTable = point.value(QStringLiteral("enumTable")).toString();
        if (!p.enumTable.isEmpty() && projectEnums.contains(p.enumTable))
            map.enums.insert(p.enumTable, projectEnums.value(p.enumTable).toString());
        const std::pair<const char *, std::optional<double> ModbusMapPoint::*> numbers[] = {
            {"defaultValue", &ModbusMapPoint::defaultValue}, {"min", &ModbusMapPoint::min}, {"max", &ModbusMapPoint::max}};
        for (const auto &number : numbers) {
            const QJsonValue v = point.value(QLatin1String(number.first));
            // A value that is absent or not a number leaves the field unset, which differs from a
            // stored 0.
            if (v.isDouble())
                p.*number.second = v.toDouble();
        }
        map.points.append(p);
    }
    // With no point gathered, allFollow is still true from its start value, so the test on first
    // keeps an empty map from claiming to follow.
    map.slaveFromConnection = !first && allFollow;
    if (map.slaveFromConnection) {
        // The map's own mark now covers every point, so the single marks are dropped; they remain
        // only in a map where some points follow and others do not.
        for (ModbusMapPoint &p : map.points)
            p.slaveFromConnection = false;
    }
    if (!map.validate(error))
        return std::nullopt;
    return map;
}

} // namespace vtl
