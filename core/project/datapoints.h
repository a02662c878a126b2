#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Data point kinds, names and the reference texts that name points and widgets.
namespace vtl {

class Project;
struct BindingSpec;
struct BindingSource;

bool isParameterPoint(const QJsonObject &point);
bool isDevicePoint(const QJsonObject &point);
QStringList dataPointNames(const QJsonObject &logic, bool onlyParameters);
// The first point of that exact name; empty when none.
QJsonObject findDataPoint(const QJsonObject &logic, const QString &name);
// Name to point; later points replace earlier ones of the same name.
using PointTable = QHash<QString, QJsonObject>;
PointTable logicPointsByName(const QJsonObject &logic);

QString dataPointGroup(const QJsonObject &point);
// Listed groups first, then those the points name; trimmed, once each, none empty.
QStringList dataPointGroupNames(const QJsonObject &logic);
void addDataPointGroup(Project &project, const QString &name);
// The same for many names at once: the listed groups are looked up through an index, so that
// a commit of many points costs one pass over them, whatever the number of groups.
void addDataPointGroups(Project &project, const QStringList &names);

// Every point after the points its expression references; empty on a cycle or an unknown reference.
QStringList dataPointOrder(const QJsonObject &logic);
// Whether the points have such an order, from the references of the points with an
// expression (name to referenced names) and the names of the other points.
bool dataPointReferencesOrderable(const QMap<QString, QStringList> &references, const QSet<QString> &plainNames);

// Empty when the device binding is complete and has one route; the route found goes to routeOut.
// The binding of a point as the run-time reads it; none when it has no complete binding.
std::optional<BindingSpec> dataPointSpec(const QJsonObject &point);
// Where that binding reads from; none exactly when dataPointSpec gives none.
std::optional<BindingSource> dataPointSource(const QJsonObject &point);

QString checkPointSource(const QJsonObject &binding, const QJsonArray &widgets, const QString &defaultParseMode,
                         bool acceptPlainLinks, QPair<QString, QString> *routeOut = nullptr);
QString describePointSource(const QJsonObject &binding);

// The prefixes of point references: "@point:" and the older "@data:".
inline const QString kPointPrefix = QStringLiteral("@point:");
inline const QString kDataPrefix = QStringLiteral("@data:");

QString pointReference(const QString &name);
QString pointNameFromReference(const QString &reference);
bool isDataReference(const QString &reference);
QString widgetIdFromReference(const QString &reference);
QString widgetReference(const QString &id);

} // namespace vtl
