#include "core/project/datapoints.h"

#include <QJsonArray>

namespace vtl {

namespace {

const QString kPointPrefix = QStringLiteral("@point:");
const QString kDataPrefix = QStringLiteral("@data:");
const QString kWidgetPrefix = QStringLiteral("@widget:");

} // namespace

bool isParameterPoint(const QJsonObject &point)
{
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
        const QJsonValue name = point.value(QLatin1String("name"));
        names.append(name.isString() ? name.toString() : QString());
    }
    return names;
}

QString pointReference(const QString &name)
{
    return kPointPrefix + name;
}

QString pointNameFromReference(const QString &reference)
{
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
    return reference.startsWith(kWidgetPrefix) ? reference.mid(kWidgetPrefix.size()) : reference;
}

QString widgetReference(const QString &id)
{
    if (id.startsWith(kWidgetPrefix) || id.startsWith(kPointPrefix) || id.startsWith(kDataPrefix))
        return kWidgetPrefix + id;
    return id;
}

} // namespace vtl
