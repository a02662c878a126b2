/*
 * Carries the edits made between a base and a changed copy of project JSON over to a current state
 * that may have moved on. The object and array merges call each other, so edits to nested child
 * widgets are followed down the tree. Where both sides edited the same plain value, the changed
 * copy wins. Project::mergeChanges applies this to the serial settings, frame templates, widgets
 * and logic points.
 */
#include "core/project/jsonmerge.h"

#include "core/project/project.h"

#include <QHash>

namespace vtl {

namespace {

const QString kChildrenKey = QStringLiteral("children");
const QString kIdKey = QStringLiteral("id");
const QString kPointsKey = QStringLiteral("points");
const QString kNameKey = QStringLiteral("name");

// Key text to position; a later element with the same key replaces an earlier one.
QHash<QString, qsizetype> indexByKey(const QJsonArray &array, const QString &keyField)
{
    QHash<QString, qsizetype> index;
    index.reserve(array.size());
    // Elements without a text key share the empty key, so only the last of them can be matched.
    for (qsizetype i = 0; i < array.size(); ++i)
        index.insert(array.at(i).toObject().value(keyField).toString(), i);
    return index;
}

} // namespace

QJsonObject mergeObjectChanges(const QJsonObject &current, const QJsonObject &base, const QJsonObject &changed)
{
    if (base == changed)
        return current;
    // Current has nothing of its own to keep, so changed is taken whole, including added or
    // removed children that the array merge would not carry over.
    if (current == base)
        return changed;

    QJsonObject merged = current;
    for (auto it = base.constBegin(); it != base.constEnd(); ++it) {
        if (!changed.contains(it.key()))
            merged.remove(it.key());
    }
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) {
        const QString &key = it.key();
        const QJsonValue baseValue = base.value(key);
        const QJsonValue changedValue = it.value();
        // An unedited key keeps current's state. Base a=1, b=2 with current a=5, b=2 and changed
        // a=1, b=3 gives a=5, b=3.
        if (base.contains(key) && baseValue == changedValue)
            continue;
        if (key == kChildrenKey && baseValue.isArray() && changedValue.isArray()) {
            merged.insert(key, mergeArrayChanges(merged.value(key).toArray(), baseValue.toArray(),
                                                 changedValue.toArray(), kIdKey));
        } else if (baseValue.isObject() && changedValue.isObject()) {
            merged.insert(key, mergeObjectChanges(merged.value(key).toObject(), baseValue.toObject(),
                                                  changedValue.toObject()));
        } else {
            // Other arrays, added keys and values that switched type are replaced as a whole.
            merged.insert(key, changedValue);
        }
    }
    return merged;
}

QJsonArray mergeArrayChanges(const QJsonArray &current, const QJsonArray &base, const QJsonArray &changed,
                             const QString &keyField)
{
    const QHash<QString, qsizetype> baseIndex = indexByKey(base, keyField);
    const QHash<QString, qsizetype> currentIndex = indexByKey(current, keyField);
    QJsonArray merged = current;
    for (const QJsonValue &element : changed) {
        const QString key = element.toObject().value(keyField).toString();
        const auto inBase = baseIndex.constFind(key);
        if (inBase == baseIndex.constEnd())
            continue;
        const QJsonValue baseElement = base.at(*inBase);
        if (element == baseElement)
            continue;
        const auto inCurrent = currentIndex.constFind(key);
        if (inCurrent == currentIndex.constEnd())
            continue;
        // Replacing never shifts positions, so the index built from current stays valid throughout
        // the loop.
        merged.replace(*inCurrent, mergeObjectChanges(merged.at(*inCurrent).toObject(), baseElement.toObject(),
                                                      element.toObject()));
    }
    return merged;
}

void Project::mergeChanges(const Project &base, const Project &changed)
{
    serial = mergeObjectChanges(serial, base.serial, changed.serial);
    frameTemplates = mergeObjectChanges(frameTemplates, base.frameTemplates, changed.frameTemplates);
    if (base.widgets != changed.widgets)
        widgets = mergeArrayChanges(widgets, base.widgets, changed.widgets, kIdKey);
    const QJsonValue basePoints = base.logic.value(kPointsKey);
    const QJsonValue changedPoints = changed.logic.value(kPointsKey);
    if (basePoints != changedPoints) {
        // Points are matched by name, so a point renamed in changed has no partner in base and is
        // skipped. Other logic keys stay as current has them.
        logic.insert(kPointsKey, mergeArrayChanges(logic.value(kPointsKey).toArray(), basePoints.toArray(),
                                                   changedPoints.toArray(), kNameKey));
    }
}

} // namespace vtl
