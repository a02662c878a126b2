// Rewrites the command input ids of one widget when ids change (paste, rename, upgrade).

#include "core/command/commandencoder.h"

#include "core/project/frametemplates.h"

namespace vtl {

namespace CommandEncoder {

namespace {

using Rename = std::function<QString(const QString &)>;

void mapSingleId(QJsonObject &object, const QString &key, const Rename &rename)
{
    const QString id = object.value(key).toString();
    if (id.isEmpty())
        return;
    const QString mapped = rename(id);
    if (mapped != id)
        object.insert(key, mapped);
}

// The array is stored back only when an element changed, so an identity rename
// leaves the object exactly as it was.
void mapArrayIds(QJsonObject &object, const QString &key, const Rename &rename)
{
    const QJsonArray original = object.value(key).toArray();
    QJsonArray copy = original;
    for (qsizetype i = 0; i < copy.size(); ++i) {
        QJsonObject element = copy.at(i).toObject();
        const QJsonObject before = element;
        mapSingleId(element, QStringLiteral("inputId"), rename);
        if (element != before)
            copy.replace(i, element);
    }
    if (copy != original)
        object.insert(key, copy);
}

} // namespace

void mapInputIds(QJsonObject &properties, const std::function<QString(const QString &)> &rename)
{
    if (!rename)
        return;
    mapSingleId(properties, QStringLiteral("s7InputId"), rename);
    mapSingleId(properties, QStringLiteral("mbInputId"), rename);
    mapArrayIds(properties, QStringLiteral("commandInputs"), rename);
    mapArrayIds(properties, QStringLiteral("mbWriteInputs"), rename);
    forEachSequenceTemplate(properties, [&rename](QJsonObject &object) {
        mapArrayIds(object, QStringLiteral("sendFrameFieldBindings"), rename);
    });
}

} // namespace CommandEncoder

} // namespace vtl
