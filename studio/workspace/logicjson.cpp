/*
 * Finds and changes single objects inside project JSON, and makes fresh names. Qt JSON values are
 * copies, so a change travels back outwards: the object is altered, put into its array, and the
 * array is stored in its parent. Every write therefore ends with a replace or insert at each level
 * it passed through.
 */
#include "studio/workspace/logicjson.h"

#include "core/project/project.h"
#include "studio/studioshared.h"

#include <QSet>

namespace vtl {

namespace {

const QString kIdKey = QStringLiteral("id");
const QString kTypeKey = QStringLiteral("type");
const QString kChildrenKey = QStringLiteral("children");

// Adds one to a run of decimal digits written as text; "" and all nines grow by a digit.
QString incrementDigits(QString digits)
{
    // Carries from the right: "09" becomes "10", while "99" turns to "00" and leaves the loop to
    // become "100".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

bool isAsciiDigit(QChar c)
{
    // Only ASCII digits count, because incrementDigits adds one to the code unit and stops at '9';
    // QChar::isDigit would also accept digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

void updateLogicItem(Project &project, const QString &arrayKey, const QString &keyField, const QString &keyValue,
                     const std::function<void(QJsonObject &)> &change)
{
    QJsonArray array = project.logic.value(arrayKey).toArray();
    const int index = indexOfItem(array, keyField, keyValue);
    if (index < 0)
        return;
    QJsonObject item = array.at(index).toObject();
    if (change)
        change(item);
    // The item and the array are both copies, so leaving out either write would lose the change.
    array.replace(index, item);
    project.logic.insert(arrayKey, array);
}

int indexOfItem(const QJsonArray &array, const QString &keyField, const QString &value)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i).toObject().value(keyField).toString() == value)
            return int(i);
    }
    return -1;
}

QString nextUniqueName(const QString &base, const QStringList &taken)
{
    qsizetype split = base.size();
    while (split > 0 && isAsciiDigit(base.at(split - 1)))
        --split;
    // "Pump09" splits into "Pump" and "09", so the first candidate is "Pump10"; "Pump" has no
    // digits and starts with "Pump1".
    const QString prefix = base.left(split);
    QString digits = base.mid(split);
    const QSet<QString> used(taken.cbegin(), taken.cend());
    QString candidate;
    do {
        digits = incrementDigits(digits);
        candidate = prefix + digits;
    } while (used.contains(candidate));
    return candidate;
}

bool replaceWidgetProperty(QJsonArray &widgets, const QString &id, const QString &type, const QString &key,
                           const QJsonValue &expected, const QJsonValue &newValue)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject widget = widgets.at(i).toObject();
        if (widget.value(kIdKey).toString() == id) {
            QJsonObject properties = widget.value(kPropertiesKey).toObject();
            // A missing key reads as undefined, so an undefined expected value matches only a
            // property that is not there.
            if (widget.value(kTypeKey).toString() != type || properties.value(key) != expected)
                return false;
            properties.insert(key, newValue);
            widget.insert(kPropertiesKey, properties);
            widgets.replace(i, widget);
            return true;
        }
        QJsonArray children = widget.value(kChildrenKey).toArray();
        if (children.isEmpty())
            continue;
        // The recursion works on a copy of the children, which is stored back only after a
        // successful replacement.
        if (replaceWidgetProperty(children, id, type, key, expected, newValue)) {
            widget.insert(kChildrenKey, children);
            widgets.replace(i, widget);
            return true;
        }
    }
    return false;
}

} // namespace vtl
