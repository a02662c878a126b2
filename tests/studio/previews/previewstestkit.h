#pragma once

// What the command input and preview tests share: the data types the command modes offer and
// the fixture DBC.
#include "common/testpaths.h"

#include <QString>
#include <QStringList>

namespace previewtest {

inline const QStringList kHexTypes{"HEX字符串", "uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"};
inline const QStringList kFc16Types{"uint16", "int16", "uint32", "int32", "float32"};

inline const QString kDbcPath = vtltest::sourcePath("tests/studio/previews/data/send.dbc");

} // namespace previewtest
