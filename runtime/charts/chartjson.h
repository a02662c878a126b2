#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vtl {

// One node of a chart JSON document. Integers stay apart from reals so that a reader can
// tell an integer too large for a double from a real that overflowed; object members
// keep file order, repeated names included.
struct ChartJsonValue
{
    enum Kind { Null, Bool, Integer, Real, String, Array, Object };

    Kind kind = Null;
    bool boolValue = false;
    double number = 0.0;
    QString text;
    QStringList memberNames;
    // Array elements, or object member values parallel to memberNames.
    std::vector<ChartJsonValue> children;
};

// Reads one JSON document that may also hold NaN, Infinity and -Infinity. On failure the
// output is left alone and the error names the first fault with its 1-based position in
// UTF-16 code units. Nesting is bounded, so hostile input cannot exhaust the stack.
bool parseChartJson(const QString &text, ChartJsonValue *out, QString *error = nullptr);

} // namespace vtl
