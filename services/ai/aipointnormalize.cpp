/*
 * Brings data points and alarms from a proposal into the project's own form. normalizePoint
 * gathers loose binding keys into the binding object, has it normalized against the existing one
 * and merges the outcome over the existing point. normalizeAlarm works on the proposal alone: it
 * folds alternative keys into id, text, level and condition, and rewrites point names in the
 * condition as T["name"].
 */
#include "services/ai/aipointnormalize.h"

#include "core/binding/bindingobject.h"
#include "services/ai/aibindingnormalize.h"
#include "services/ai/aiwidgetkeys.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

const QLatin1String kCondition("condition");

// Binding keys a proposal may give at the top level of a data point.
const char *const kTopLevelBindingKeys[] = {
    "parseMode", "sourceCardId", "sourceEndpoint", "key",         "jsonPath",    "byteOffset", "dataType",
    "byteOrder", "regIndex",     "mbRegIndex",     "mbDataType",  "mbRegOrder",  "mbArea",     "mbBit",
    "mbPeriod",  "mbSlaveFilter", "mbFcFilter",    "s7",          "s7DataType",
};

// Word characters as the expression language's names have them: any letter or digit, so
// that a point name written in Chinese is only taken where it stands alone.
bool isWordChar(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(c);
}

// The whole character that ends just before i, which must be at least 1. A surrogate pair is
// joined, so a letter outside the basic plane is still seen as a letter.
char32_t codePointBefore(const QString &s, qsizetype i)
{
    const QChar low = s.at(i - 1);
    if (low.isLowSurrogate() && i >= 2 && s.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(s.at(i - 2), low);
    return low.unicode();
}

char32_t codePointAt(const QString &s, qsizetype i)
{
    const QChar high = s.at(i);
    if (high.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(high, s.at(i + 1));
    return high.unicode();
}

bool isBoundary(char32_t c)
{
    return c != U'"' && !isWordChar(c);
}

// Every known name that stands alone (no quote or word character on either side) becomes
// T["name"]. One pass over the condition, longer names first where two start at the same
// place, so a written reference is never searched again.
QString wrapBarePointNames(const QString &condition, const QSet<QString> &pointNames)
{
    QStringList names;
    // Names that do not occur at all are dropped first, as the rest are tried at every possible
    // start.
    for (const QString &name : pointNames) {
        if (!name.isEmpty() && condition.contains(name))
            names.append(name);
    }
    if (names.isEmpty())
        return condition;
    // Longer first matters for names with spaces: with "pump" and "pump 1" known, "pump 1 > 0"
    // becomes T["pump 1"] > 0, while the shorter name first would give T["pump"] 1 > 0. Equal
    // lengths go by text, so the order does not depend on the set's.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });

    QString out;
    const qsizetype n = condition.size();
    qsizetype i = 0;
    while (i < n) {
        // Looks at the original condition, not at out, so quotes and brackets added by earlier
        // replacements do not affect the test.
        if (i == 0 || isBoundary(codePointBefore(condition, i))) {
            const QStringView rest = QStringView(condition).mid(i);
            bool matched = false;
            for (const QString &name : std::as_const(names)) {
                const qsizetype end = i + name.size();
                if (!rest.startsWith(name) || (end < n && !isBoundary(codePointAt(condition, end))))
                    continue;
                out += QStringLiteral("T[\"%1\"]").arg(name);
                i = end;
                matched = true;
                break;
            }
            if (matched)
                continue;
        }
        out += condition.at(i);
        ++i;
    }
    return out;
}

QString thresholdText(const QJsonValue &threshold)
{
    // Up to twelve significant digits without trailing zeros: 80 gives "80" and 0.1 gives "0.1".
    if (threshold.isDouble())
        return QString::asprintf("%.12g", threshold.toDouble());
    if (threshold.isString())
        return threshold.toString();
    return QStringLiteral("0");
}

} // namespace

QJsonObject normalizePoint(const QJsonObject &existing, QJsonObject proposed)
{
    const QString pointName = proposed.value(QLatin1String("name")).toString().trimmed();

    QJsonObject binding = proposed.value(kBinding).toObject();
    for (const char *key : kTopLevelBindingKeys) {
        const QLatin1String k(key);
        if (!proposed.contains(k))
            continue;
        // Taken out of the point even when the binding has the key already, so no stray copy
        // reaches the merge. The value inside the binding wins.
        const QJsonValue value = proposed.take(k);
        if (!binding.contains(k))
            binding.insert(k, value);
    }
    // With no binding object and no loose keys this is skipped, so a proposal that only renames or
    // regroups a point does not bring a binding into the merge.
    if (!binding.isEmpty() || proposed.value(kBinding).isObject()) {
        binding = normalizeBinding(existing.value(kBinding).toObject(), binding);
        // Runs after normalizeBinding, on the parse mode it returned. A key-value binding without
        // a key looks for the point's own name.
        const QLatin1String kKey("key");
        if (binding.value(QLatin1String("parseMode")).toString() == kParseModeKeyValue
            && binding.value(kKey).toString().trimmed().isEmpty() && !pointName.isEmpty())
            binding.insert(kKey, pointName);
        proposed.insert(kBinding, binding);
    }

    const QLatin1String kGroup("group");
    const QJsonValue group = proposed.value(kGroup);
    if (group.isString()) {
        const QString trimmed = group.toString().trimmed();
        // A blank group becomes JSON null, not an empty string; a group that is not a string
        // passes through as it is.
        proposed.insert(kGroup, trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed));
    }
    return mergePatchObject(existing, proposed);
}

// Yields 1, 2 or 3, with 2 for whatever cannot be read. The Chinese words count anywhere in the
// text, the English ones only as the whole text: "High" gives 3, "highest" gives 2. The urgent
// words are tested first and win when both kinds occur.
int normalizeAlarmLevel(const QJsonValue &level)
{
    if (level.isString()) {
        const QString text = level.toString();
        auto equalsAnyCase = [&text](const char *word) {
            return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        };
        if (text.contains(QStringLiteral("紧急")) || text.contains(QStringLiteral("高"))
            || equalsAnyCase("critical") || equalsAnyCase("high"))
            return 3;
        if (text.contains(QStringLiteral("一般")) || text.contains(QStringLiteral("低")) || equalsAnyCase("low")
            || equalsAnyCase("info"))
            return 1;
        return 2;
    }
    if (!level.isDouble())
        return 2;
    const double d = level.toDouble();
    // The range is checked before the cast, since converting a double that does not fit an int is
    // undefined. So 7 is clamped to 3 and 0 to 1, but 2.5, 1e12 and NaN give 2.
    if (std::floor(d) != d || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()))
        return 2;
    return std::clamp(int(d), 1, 3);
}

QJsonObject normalizeAlarm(QJsonObject proposed, const QSet<QString> &pointNames)
{
    const QLatin1String kId("id");
    const QLatin1String kName("name");
    // An id that is not a string reads as empty here, so the name replaces it too.
    if (proposed.value(kId).toString().trimmed().isEmpty() && proposed.contains(kName))
        proposed.insert(kId, proposed.value(kName).toString().trimmed());
    proposed.remove(kName);

    const QLatin1String kText("text");
    const QLatin1String kMessage("message");
    if (!proposed.contains(kText) && proposed.contains(kMessage))
        proposed.insert(kText, proposed.value(kMessage).toString());
    proposed.remove(kMessage);

    const QLatin1String kLevel("level");
    if (proposed.contains(kLevel))
        proposed.insert(kLevel, normalizeAlarmLevel(proposed.value(kLevel)));

    const QLatin1String kPoint("point");
    const QLatin1String kOperator("operator");
    const QLatin1String kThreshold("threshold");
    QString condition = proposed.value(kCondition).toString().trimmed();
    // The separate parts count only when no condition is given. Point "Temp" with threshold 80 and
    // no operator gives T["Temp"] > 80. The single arg call fills all three places at once, so a
    // "%2" within a point's name is not replaced.
    if (condition.isEmpty() && proposed.contains(kPoint)) {
        const QJsonValue op = proposed.value(kOperator);
        condition = QStringLiteral("T[\"%1\"] %2 %3")
                        .arg(proposed.value(kPoint).toString().trimmed(),
                             op.isString() ? op.toString().trimmed() : QStringLiteral(">"),
                             thresholdText(proposed.value(kThreshold)));
    }
    proposed.remove(kPoint);
    proposed.remove(kOperator);
    proposed.remove(kThreshold);

    // Only a condition without any T[ is searched for bare names; one built from the parts above
    // is therefore left as it is.
    if (!condition.isEmpty() && !condition.contains(QLatin1String("T[")))
        condition = wrapBarePointNames(condition, pointNames);
    // Turns T['Temp'] into T["Temp"], the quoting used by the references built above.
    static const QRegularExpression singleQuoted(QStringLiteral("T\\['([^']+)'\\]"));
    condition.replace(singleQuoted, QStringLiteral("T[\"\\1\"]"));

    // A blank condition that was given stays as an empty string; if neither a condition nor a
    // point was given, no condition key is added.
    if (!condition.isEmpty() || proposed.contains(kCondition))
        proposed.insert(kCondition, condition);
    return proposed;
}

} // namespace vtl
