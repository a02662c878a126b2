#pragma once

// What the data workspace tests share: fixtures written as JSON text, a project of points
// behind one CAN card, and points looked up by name.
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "studio/workspace/logicjson.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace workspacetest {

// "@" stands for an escaped quotation mark inside the JSON texts (T[@A@] is T["A"]).
inline QJsonArray arr(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('@', "\\\"")).array();
}

inline QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline vtl::Project projectWith(const QJsonArray &points)
{
    vtl::Project p;
    p.widgets = QJsonDocument::fromJson(R"([{"id":"can1","type":"CanConfigCard","properties":{}}])").array();
    p.logic.insert("points", points);
    return p;
}

// The point as the project's data points find it.
inline QJsonObject pointNamed(const vtl::Project &p, const QString &name)
{
    return vtl::findDataPoint(p.logic, name);
}

// The item of the project's "points" array whose "name" is the name.
inline QJsonObject pointItemNamed(const vtl::Project &project, const QString &name)
{
    const QJsonArray points = project.logic.value("points").toArray();
    const int index = vtl::indexOfItem(points, "name", name);
    return index < 0 ? QJsonObject() : points.at(index).toObject();
}

} // namespace workspacetest
