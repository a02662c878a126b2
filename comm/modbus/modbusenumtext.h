#pragma once

#include <QString>

namespace vtl {

// Checks an enum mapping text (lines "数值=文字" with an optional "|#RRGGBB", unique numeric
// values) with the rules of the project's enum tables, so that a point map accepts exactly
// the tables a project accepts. Returns the number of rows; 0 with a message for an invalid
// text, 0 without one for an empty text.
int countEnumMappingRows(const QString &text, QString *message = nullptr);

} // namespace vtl
