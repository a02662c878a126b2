/*
 * Brings the frame templates of pasted content into a project and makes the pasted widgets follow.
 * The merge yields a map from old to new ids, which is applied to the template ids stored in the
 * widget tree. Field keys contain template ids too, so the receive fields of each affected
 * connection card are then compared before and after the merge, and the resulting renames are
 * handed to the reference review. That comparison needs the pasted project as it was, so a copy is
 * taken before anything in it is rewritten.
 */
#include "studio/templates/clipboardtemplates.h"

#include "core/parsing/hexframegroupparser.h"
#include "core/project/connectionrouting.h"
#include "core/project/frametemplates.h"
#include "studio/templates/templateimpact.h"

#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <functional>

namespace vtl {

namespace {

const QLatin1String kName("name");

QJsonObject withoutName(QJsonObject object)
{
    object.remove(kName);
    return object;
}

// Leaves the object as it is when the key is missing, holds no string or names an id that did not
// change.
void remapTemplateKey(QJsonObject &object, const char *key, const TemplateIdMap &idMap)
{
    const QLatin1String name(key);
    const auto hit = idMap.constFind(object.value(name).toString());
    if (object.value(name).isString() && hit != idMap.constEnd())
        object.insert(name, hit.value());
}

// Visits a card before the cards nested in it, and descends into widgets that are not cards as
// well, since a card may sit inside one.
void visitCards(const QJsonArray &widgets, const std::function<void(const QJsonObject &)> &visit)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        const QString type = widget.value(QLatin1String("type")).toString();
        if (isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7)))
            visit(widget);
        const QJsonValue children = widget.value(QLatin1String("children"));
        if (children.isArray())
            visitCards(children.toArray(), visit);
    }
}

} // namespace

// An id that is free in the target is kept and gets no map entry, though its name may still be
// numbered. Example: the target has "a" named "Pump" and the source has a different "a", also
// "Pump". The source's one goes in under a new UUID as "Pump (2)", and the map holds "a" to that
// UUID.
TemplateIdMap mergeFrameTemplates(QJsonObject &target, const QJsonObject &source)
{
    QSet<QString> taken;
    // The target's templates by their content without the name, so that the search for an
    // equivalent one does not compare every pair; each list keeps the target's key order.
    QHash<QByteArray, QStringList> byContent;
    const auto contentKey = [](const QJsonObject &object) {
        return QJsonDocument(withoutName(object)).toJson(QJsonDocument::Compact);
    };
    // Values that are not objects have no content to compare and stay out of the index. Inserting
    // at the lower bound keeps each id list sorted, also for templates added later under random
    // ids.
    const auto index = [&](const QString &id, const QJsonValue &value) {
        if (!value.isObject())
            return;
        QStringList &ids = byContent[contentKey(value.toObject())];
        ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
    };
    for (auto it = target.constBegin(); it != target.constEnd(); ++it) {
        taken.insert(it.value().toObject().value(kName).toString());
        index(it.key(), it.value());
    }

    TemplateIdMap idMap;
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        const QString &id = it.key();
        const QJsonValue value = it.value();
        QJsonObject object = value.toObject();
        const QString name = object.value(kName).toString();
        QString insertId = id;
        if (target.contains(id)) {
            // Same id and same value: the template is already there, and its references stay
            // valid.
            if (target.value(id) == value)
                continue;
            QString equivalent;
            if (value.isObject()) {
                const QJsonObject bare = withoutName(object);
                // Among templates of equal content, one is shared if it has the same id, the same
                // name or a numbered form of that name. So pasting the "Pump" that became "Pump
                // (2)" a second time finds that copy instead of adding "Pump (3)".
                for (const QString &candidateId : byContent.value(contentKey(object))) {
                    const QJsonObject candidate = target.value(candidateId).toObject();
                    const QString candidateName = candidate.value(kName).toString();
                    if (withoutName(candidate) != bare)
                        continue;
                    if (candidateId == id || candidateName == name
                        || candidateName.startsWith(name + QStringLiteral(" ("))) {
                        equivalent = candidateId;
                        break;
                    }
                }
            }
            // Only the name differs under the same id. The target's name stays, and no reference
            // has to move.
            if (equivalent == id)
                continue;
            if (!equivalent.isEmpty()) {
                idMap.insert(id, equivalent);
                continue;
            }
            insertId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            idMap.insert(id, insertId);
        }
        // A template without a name stays unnamed. Otherwise counting starts at 2 and goes on to
        // the first free number: with "Pump" and "Pump (2)" taken, the result is "Pump (3)".
        if (!name.isEmpty()) {
            QString unique = name;
            for (int number = 2; taken.contains(unique); ++number)
                unique = QStringLiteral("%1 (%2)").arg(name, QString::number(number));
            taken.insert(unique);
            object.insert(kName, unique);
        }
        const QJsonValue inserted = value.isObject() ? QJsonValue(object) : value;
        target.insert(insertId, inserted);
        // Indexed at once, so that a later source template can share this one.
        index(insertId, inserted);
    }
    return idMap;
}

// JSON arrays and objects are read here as copies, so each changed level has to be written back:
// properties and children into the widget, then the widget into the array.
void remapClipboardTemplates(QJsonArray &widgets, const TemplateIdMap &idMap)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        if (!widgets.at(i).isObject())
            continue;
        QJsonObject widget = widgets.at(i).toObject();
        const QJsonObject before = widget.value(QLatin1String("properties")).toObject();
        QJsonObject properties = before;
        remapTemplateKey(properties, "receiveFrameTemplateId", idMap);
        forEachSequenceTemplate(properties, [&idMap](QJsonObject &frame) {
            remapTemplateKey(frame, "sendFrameTemplateId", idMap);
        });
        const QJsonValue ids = properties.value(QLatin1String("receiveFrameTemplateIds"));
        if (ids.isArray()) {
            QJsonArray mapped = ids.toArray();
            for (qsizetype j = 0; j < mapped.size(); ++j) {
                const auto hit = idMap.constFind(mapped.at(j).toString());
                if (mapped.at(j).isString() && hit != idMap.constEnd())
                    mapped[j] = hit.value();
            }
            properties.insert(QStringLiteral("receiveFrameTemplateIds"), mapped);
        }
        // Written only on a change, so a widget without properties does not gain an empty object.
        if (properties != before)
            widget.insert(QStringLiteral("properties"), properties);
        const QJsonValue children = widget.value(QLatin1String("children"));
        if (children.isArray()) {
            QJsonArray nested = children.toArray();
            remapClipboardTemplates(nested, idMap);
            widget.insert(QStringLiteral("children"), nested);
        }
        widgets[i] = widget;
    }
}

QJsonObject mergeClipboardTemplates(Project &pasted, QJsonObject projectTemplates)
{
    const TemplateIdMap idMap = mergeFrameTemplates(projectTemplates, pasted.frameTemplates);
    // No id changed, so the pasted widgets are right as they are, and the pasted project keeps its
    // own templates too.
    if (idMap.isEmpty())
        return projectTemplates;

    // The field comparison below needs the old widgets, ids and templates, so this copy must
    // precede the remapping.
    const Project kept = pasted;
    pasted.frameTemplates = projectTemplates;
    remapClipboardTemplates(pasted.widgets, idMap);

    // The map in a fixed order, so that the first matching prefix is always the same one.
    QStringList oldIds = idMap.keys();
    std::sort(oldIds.begin(), oldIds.end());
    QHash<QString, FieldChanges> cardChanges;
    visitCards(kept.widgets, [&](const QJsonObject &card) {
        const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
        const QStringList ids = kept.cardReceiveTemplateIds(properties);
        QStringList mapped;
        for (const QString &id : ids)
            mapped << idMap.value(id, id);
        // Cards whose templates all kept their ids get no entry in the card changes.
        if (mapped == ids)
            return;
        const ReceiveFieldIndex before = receiveFieldIndex(
            kept.cardParserFormat(properties), kept.cardReceiveTemplateId(properties), kept.frameTemplates);
        const LinkParser::Format afterFormat =
            mergeTemplateFormat(projectTemplates, mapped, QString(), QJsonObject(), kept.serialParserFormat());
        // A single template is passed by its id; for several, the id stays empty.
        const ReceiveFieldIndex after =
            receiveFieldIndex(afterFormat, mapped.size() == 1 ? mapped.constFirst() : QString(), projectTemplates);
        FieldChanges renames;
        for (auto it = before.byKey.constBegin(); it != before.byKey.constEnd(); ++it) {
            // A key that starts with the encoded old id keeps its remainder and gets the new id in
            // front. Keys without such a prefix get no rename here and are left to the comparison.
            for (const QString &oldId : std::as_const(oldIds)) {
                const QString prefix = qualifiedFieldKey(oldId, QString());
                if (!it.key().startsWith(prefix))
                    continue;
                renames.changes.insert(it.key(), FieldChange{qualifiedFieldKey(idMap.value(oldId),
                                                                               it.key().mid(prefix.size())),
                                                             QString(), false});
                break;
            }
        }
        cardChanges.insert(card.value(QLatin1String("id")).toString(), diffFieldChanges(before, after, renames, false));
    });

    const FieldChanges noDefaultChanges;
    // Holds pointers to the locals above, which must therefore outlive the review call.
    const ReceiveReferences references{&kept, &noDefaultChanges, &cardChanges, kept.serialParseMode(), false, {}};
    QList<ReferenceRow> rows;
    // Runs on widgets that already carry the new template ids, while the references describe the
    // state before. The collected rows are not used here.
    pasted.widgets = reviewWidgetReferences(pasted.widgets, references, QSet<QString>(), rows, QString(), FieldChanges());
    return projectTemplates;
}

} // namespace vtl
