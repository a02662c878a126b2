/*
 * Shared helpers for the project tests: paths into the data directory and short ways to turn a
 * file or a literal into JSON.
 */
#pragma once

#include "core/project/project.h"
#include "common/files.h"
#include "common/jsonfixture.h"
#include "common/testpaths.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

// Lets the mode travel in a QVariant; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(vtl::ProjectCheckMode)

namespace vtl::testing {

inline QString projectDataPath(const QString &name)
{
    return vtltest::sourcePath("tests/core/project/data/") + name;
}

using vtltest::readBytes;

inline QJsonObject readJsonObject(const QString &path)
{
    // Unparsable content or a non-object root yields an empty object, not an error.
    return QJsonDocument::fromJson(readBytes(path)).object();
}

using vtltest::writeBytes;

// JSON written with single quotes, which keeps the tables readable.
inline QJsonValue json(const char *text)
{
    return vtltest::quoted(text);
}

inline QJsonObject obj(const char *text)
{
    return vtltest::quoted(text).toObject();
}

} // namespace vtl::testing
