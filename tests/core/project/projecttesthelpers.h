#pragma once

#include "common/files.h"
#include "common/testpaths.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace vtl::testing {

inline QString projectDataPath(const QString &name)
{
    return vtltest::sourcePath("tests/core/project/data/") + name;
}

using vtltest::readBytes;

inline QJsonObject readJsonObject(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

using vtltest::writeBytes;

} // namespace vtl::testing
