#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace vtl {

// Relative file paths of widgets seen from another folder: a relative path becomes the
// path of the same file relative to `to`; empty and absolute paths stay.
QString rebaseAssetPath(const QString &path, const QDir &from, const QDir &to);
// The image of an image display, a CAN card's DBC files, a link card's point maps.
QJsonObject rebaseWidgetAssets(const QString &type, const QJsonObject &properties, const QDir &from, const QDir &to);
// Every widget of the array and its children.
QJsonArray rebaseWidgetTreeAssets(const QJsonArray &widgets, const QDir &from, const QDir &to);

} // namespace vtl
