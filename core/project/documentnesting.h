#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vtl {

// The deepest nesting of arrays and objects the project reader takes: the JSON parser
// refuses a deeper document ("too deeply nested document"), so a save must never write one.
constexpr int kMaxJsonNesting = 1024;

// Levels of arrays and objects in the value, as the parser counts them: 0 for a scalar,
// 1 for an array or object of scalars. Counted without recursion.
int jsonNesting(const QJsonValue &value);

// Whether the root object of a project file stays within the reader's nesting; the reason
// otherwise.
bool documentNestingWithin(const QJsonObject &root, QString *reason = nullptr);

// Whether widgets (memory form) placed at widget level `level` of a project (0 at the top,
// one more per container above) keep within the widget tree depth a project may have and,
// in the file form a save writes, within the reader's nesting. Every way widgets enter a
// tree asks this, so each refuses with the same reason.
bool widgetsFitAtLevel(const QJsonArray &widgets, int level, QString *reason = nullptr);

} // namespace vtl
