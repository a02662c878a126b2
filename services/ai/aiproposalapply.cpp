/*
 * Turns a parsed proposal into a new Project. applyAiPatch works on JSON copies in a fixed order:
 * whole tree, canvas, removals, upserts, enum tables, frame templates, points, alarms and rules,
 * each step starting from what the earlier ones left. The result is then rebuilt as a Project,
 * checked and, when a snapshot is given, compared with it for conflicts. The output arguments
 * other than error are written after the last check, so a refused proposal leaves them as they
 * were. The credential helpers put back what the prompt withheld when a proposal replaces the
 * whole tree.
 */
#include "services/ai/aiproposalapply.h"

#include "core/catalog/widgetmeta.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/project/documentnesting.h"
#include "core/project/formatversion.h"
#include "core/project/project.h"
#include "services/ai/aibindingnormalize.h"
#include "services/ai/aiconflict.h"
#include "services/ai/aikeyedentries.h"
#include "services/ai/aipointnormalize.h"
#include "services/ai/aiproposedwidget.h"
#include "services/ai/aiservice.h"
#include "services/ai/aiwidgetkeys.h"
#include "services/ai/aiwidgettree.h"

#include <QHash>
#include <QUuid>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

const QLatin1String kName("name");
const QLatin1String kWidgets("widgets");
const QLatin1String kUpsertWidgets("upsertWidgets");
const QLatin1String kLogic("logic");

// A proposal's full widget tree is not checked before these walks; widgets below this depth
// are not looked at (the project check refuses such a tree afterwards anyway).
constexpr int kMaxWalkDepth = 256;

// How the existing entries of each list are matched: points and alarms by their key as
// stored, rules by their trimmed name.
QString pointKey(const QJsonObject &point)
{
    return point.value(kName).toString();
}

QString alarmKey(const QJsonObject &alarm)
{
    return alarm.value(kId).toString();
}

QString ruleKey(const QJsonObject &rule)
{
    // Through QVariant a name stored as the number 5 reads as "5", where QJsonValue::toString
    // would give an empty text. applyAiPatch reads the names of incoming rules the same way, so
    // both sides compare alike.
    return rule.value(kName).toVariant().toString().trimmed();
}

const QLatin1String kMqttCard("MqttConfigCard");
// The same two keys that aiCredentialKeys() holds. The lists have to stay alike: a key stripped
// from the prompt but missing here would be lost when a proposal replaces the whole tree.
const QLatin1String kMqttCredentialKeys[] = {QLatin1String("defaultUsername"), QLatin1String("defaultPassword")};

void collectMqttCredentials(const QJsonArray &tree, QHash<QString, QJsonObject> &found, int depth)
{
    for (const QJsonValue &value : tree) {
        const QJsonObject widget = value.toObject();
        const QString id = widget.value(kId).toString();
        // The first card with an id wins, in front-to-back order. A card without credentials is
        // noted too, with an empty object, so a later duplicate of its id cannot supply them.
        if (widget.value(kType).toString() == kMqttCard && !id.isEmpty() && !found.contains(id)) {
            const QJsonObject properties = widget.value(kProperties).toObject();
            QJsonObject credentials;
            for (const QLatin1String &key : kMqttCredentialKeys) {
                if (properties.contains(key))
                    credentials.insert(key, properties.value(key));
            }
            found.insert(id, credentials);
        }
        if (depth < kMaxWalkDepth)
            collectMqttCredentials(widget.value(kChildren).toArray(), found, depth + 1);
    }
}

QJsonArray restoreAt(QJsonArray tree, const QHash<QString, QJsonObject> &credentials, int depth)
{
    for (qsizetype i = 0; i < tree.size(); ++i) {
        if (!tree.at(i).isObject())
            continue;
        QJsonObject widget = tree.at(i).toObject();
        bool changed = false;
        const auto found = credentials.constFind(widget.value(kId).toString());
        // Id and type must both match: a widget that took over the id but is no longer an
        // MqttConfigCard gets nothing back.
        if (found != credentials.constEnd() && widget.value(kType).toString() == kMqttCard) {
            QJsonObject properties = widget.value(kProperties).toObject();
            for (auto it = found->constBegin(); it != found->constEnd(); ++it) {
                // Presence decides, not content. With a stored user name "op", a new card that
                // lacks the key gets "op" back, while one that sets it to an empty text keeps the
                // empty text.
                if (!properties.contains(it.key())) {
                    properties.insert(it.key(), it.value());
                    changed = true;
                }
            }
            if (changed)
                widget.insert(kProperties, properties);
        }
        if (depth < kMaxWalkDepth && widget.value(kChildren).isArray()) {
            const QJsonArray children = widget.value(kChildren).toArray();
            const QJsonArray restored = restoreAt(children, credentials, depth + 1);
            if (restored != children) {
                widget.insert(kChildren, restored);
                changed = true;
            }
        }
        if (changed)
            tree.replace(i, widget);
    }
    return tree;
}

QString typeDisplayName(const QString &type)
{
    if (const WidgetMeta *meta = findWidgetMeta(type))
        return translateString(meta->displayName);
    return type;
}

// The merged canvas size, each side falling back to the project's own when it is missing
// or not a whole number.
int canvasSide(const QJsonObject &canvas, const QLatin1String &key, int fallback)
{
    const QJsonValue value = canvas.value(key);
    if (!value.isDouble())
        return fallback;
    // JSON numbers are doubles: 1200.0 gives 1200, while 1200.5 and 1e12 give the fallback. The
    // range test must come before the cast, because converting a double that int cannot hold is
    // undefined. The result goes into the change line; the canvas object itself is stored as
    // merged.
    const double d = value.toDouble();
    if (std::floor(d) != d || d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(d);
}

// The list a proposal gives at the top level when it is an array, else the one of its logic.
QJsonArray incomingList(const QJsonObject &patch, const QLatin1String &key)
{
    // The two places are not joined. A top-level "points": [] is an array and hides the points of
    // logic, so nothing is taken; a top-level null or text is passed over and logic is read.
    const QJsonValue top = patch.value(key);
    if (top.isArray())
        return top.toArray();
    return patch.value(kLogic).toObject().value(key).toArray();
}

} // namespace

bool removeWidgetById(QJsonArray &tree, const QString &id)
{
    // Each call indexes the whole tree and writes it back, which suits a single edit; applyAiPatch
    // keeps one index open for its whole batch.
    IndexedWidgetTree indexed(tree);
    if (!indexed.remove(id, kMaxWalkDepth))
        return false;
    tree = indexed.toJson();
    return true;
}

bool appendChildWidget(QJsonArray &tree, const QString &parentId, const QJsonObject &widget)
{
    IndexedWidgetTree indexed(tree);
    if (!indexed.appendChild(parentId, kMaxWalkDepth, widget))
        return false;
    tree = indexed.toJson();
    return true;
}

void collectWidgetIds(const QJsonArray &tree, QSet<QString> &ids)
{
    ids.unite(IndexedWidgetTree(tree).ids(kMaxWalkDepth));
}

QJsonArray restoreMqttCredentials(const QJsonArray &newTree, const QJsonArray &oldTree)
{
    QHash<QString, QJsonObject> credentials;
    collectMqttCredentials(oldTree, credentials, 0);
    if (credentials.isEmpty())
        return newTree;
    return restoreAt(newTree, credentials, 0);
}

bool applyAiPatch(const Project &project, const QJsonObject &patch, Project *patched, QStringList *changes,
                  QStringList *widgetIds, QString *error, const Project *expectedSnapshot)
{
    QJsonObject root = project.toJson();
    QJsonArray tree = project.widgets;
    QJsonObject enumTables = project.enumTables;
    QStringList lines;
    QStringList touched;

    // Full replacement. The model never saw the MQTT credentials, so a card it keeps gets
    // them back instead of losing them.
    const QJsonValue fullTree = patch.value(kWidgets);
    // The mere presence of upsertWidgets, even as null, turns the full replacement off and widgets
    // is ignored. Removals may still follow on the replaced tree.
    if (fullTree.isArray() && !patch.contains(kUpsertWidgets)) {
        tree = restoreMqttCredentials(Project::fromJson(patch).widgets, project.widgets);
        lines << AiService::tr("更新全部画布控件 (%1 个)").arg(fullTree.toArray().size());
    }

    const QJsonValue canvasPatch = patch.value(QLatin1String("canvas"));
    if (canvasPatch.isObject()) {
        const QJsonObject canvas =
            mergePatchObject(root.value(QLatin1String("canvas")).toObject(), canvasPatch.toObject());
        root.insert(QLatin1String("canvas"), canvas);
        lines << AiService::tr("调整画布尺寸为 %1 × %2")
                     .arg(canvasSide(canvas, QLatin1String("width"), project.canvasWidth))
                     .arg(canvasSide(canvas, QLatin1String("height"), project.canvasHeight));
    }

    // Widgets are found by id through the index, as a walk of the tree from the front finds them.
    const QJsonValue removals = patch.value(QLatin1String("removeWidgetIds"));
    const QJsonValue upserts = patch.value(kUpsertWidgets);
    if (removals.isArray() || upserts.isArray()) {
        // Removals run first and the id pool below is read after them, so an id that is both
        // removed and upserted is built as a new widget, not merged with the old one.
        IndexedWidgetTree widgets(tree);
        if (removals.isArray()) {
            for (const QJsonValue &value : removals.toArray()) {
                const QString id = value.toString().trimmed();
                // An id that names no widget adds no change line and is no error. When no step at
                // all adds a line, parseAssistantReply treats the reply as having no proposal.
                if (!id.isEmpty() && widgets.remove(id, kMaxWalkDepth))
                    lines << AiService::tr("删除控件：%1").arg(id);
            }
        }
        if (upserts.isArray()) {
            // Every id of the tree stays in the pool, so an id it lacks names no widget and
            // needs no search of the tree.
            WidgetIdPool usedIds(widgets.ids(kMaxWalkDepth));
            // Counts on for each widget built here, wherever it ends up: with five top-level
            // widgets the first new one gets 5 and the next 6, even if the first went into a
            // container. Updates do not use up a number.
            int newIndex = int(widgets.topLevelCount());
            for (const QJsonValue &value : upserts.toArray()) {
                if (!value.isObject())
                    continue;
                const QJsonObject entry = value.toObject();
                const QString id = entry.value(kId).toString().trimmed();
                if (!id.isEmpty() && usedIds.contains(id)) {
                    QString type;
                    QString updateError;
                    if (updateProposedWidget(widgets, id, entry, &type, &updateError)) {
                        lines << AiService::tr("修改控件：%1 (%2)").arg(typeDisplayName(type), id);
                        touched << id;
                        // Replacement children join the tree as they are, ids and all.
                        QSet<QString> childIds;
                        collectWidgetIds(entry.value(kChildren).toArray(), childIds);
                        // With these ids in the pool, a later entry of the same list that names
                        // one of the children is tried as an update instead of being built as a
                        // new widget.
                        for (const QString &childId : std::as_const(childIds))
                            usedIds.insert(childId);
                        continue;
                    }
                    // The widget is there but its proposed children are not acceptable.
                    if (!updateError.isEmpty()) {
                        setError(error, updateError);
                        return false;
                    }
                }
                // Reached by an entry without an id, with an id the pool lacks, or with one whose
                // update failed without an error text. All three are built as new widgets.
                QString buildError;
                const QJsonObject widget = buildProposedWidget(entry, usedIds, newIndex++, &buildError);
                if (widget.isEmpty()) {
                    setError(error, buildError);
                    return false;
                }
                const QString newId = widget.value(kId).toString();
                const QString type = typeDisplayName(widget.value(kType).toString());
                const QString parentId = entry.value(QLatin1String("parentId")).toString().trimmed();
                // A parent that cannot be found does not fail the proposal; the widget goes to the
                // top level instead. A new container therefore has to stand ahead of its children
                // in upsertWidgets, or they end up beside it.
                if (!parentId.isEmpty() && widgets.appendChild(parentId, kMaxWalkDepth, widget)) {
                    lines << AiService::tr("新增子控件：%1 (%2 → %3)").arg(type, newId, parentId);
                } else {
                    widgets.append(widget);
                    lines << AiService::tr("新增控件：%1 (%2)").arg(type, newId);
                }
                touched << newId;
            }
        }
        tree = widgets.toJson();
    }
    root.insert(kWidgets, tree);

    const QJsonValue tables = patch.value(QLatin1String("enumTables"));
    if (tables.isObject()) {
        const QJsonObject proposed = tables.toObject();
        for (auto it = proposed.constBegin(); it != proposed.constEnd(); ++it) {
            if (it.value().isNull()) {
                enumTables.remove(it.key());
                lines << AiService::tr("删除枚举表：%1").arg(it.key());
            } else {
                enumTables.insert(it.key(), it.value());
                lines << AiService::tr("配置枚举表：%1").arg(it.key());
            }
        }
    } else if (!tables.isUndefined()) {
        // Just a missing member passes without effect; null, a list or a text ends here.
        // frameTemplates below is more lenient and ignores what is no object.
        setError(error, AiService::tr("工程枚举表必须是对象"));
        return false;
    }
    if (enumTables.isEmpty())
        root.remove(QLatin1String("enumTables"));
    else
        root.insert(QLatin1String("enumTables"), enumTables);

    const QJsonValue templatesPatch = patch.value(QLatin1String("frameTemplates"));
    if (templatesPatch.isObject()) {
        QJsonObject templates = root.value(QLatin1String("frameTemplates")).toObject();
        const QJsonObject proposed = templatesPatch.toObject();
        for (auto it = proposed.constBegin(); it != proposed.constEnd(); ++it) {
            // For {"f1": null, "f2": {...}, "f3": 7} the template f1 is deleted, f2 is replaced as
            // a whole without merging, and f3 is skipped without a change line.
            if (it.value().isNull()) {
                templates.remove(it.key());
                lines << AiService::tr("删除帧模板：%1").arg(it.key());
            } else if (it.value().isObject()) {
                const QJsonValue name = it.value().toObject().value(kName);
                templates.insert(it.key(), it.value());
                lines << AiService::tr("配置帧模板：%1 (%2)").arg(name.isString() ? name.toString() : it.key(), it.key());
            }
        }
        if (templates.isEmpty())
            root.remove(QLatin1String("frameTemplates"));
        else
            root.insert(QLatin1String("frameTemplates"), templates);
    }

    // Starts from the project's own logic. Of the proposal's logic just points, alarms and rules
    // are read, so other members there have no effect.
    QJsonObject logic = root.value(kLogic).toObject();

    const QJsonArray incomingPoints = incomingList(patch, QLatin1String("points"));
    if (!incomingPoints.isEmpty()) {
        KeyedEntries points(logic.value(QLatin1String("points")).toArray(), pointKey);
        for (const QJsonValue &value : incomingPoints) {
            if (!value.isObject())
                continue;
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(kName).toString().trimmed();
            if (name.isEmpty())
                continue;
            const qsizetype found = points.find(name);
            if (found >= 0) {
                points.replace(found, normalizePoint(points.at(found), entry));
                lines << AiService::tr("更新数据点：%1").arg(name);
            } else {
                points.append(normalizePoint(QJsonObject(), entry));
                lines << AiService::tr("新增数据点：%1").arg(name);
            }
        }
        logic.insert(QLatin1String("points"), points.list());
    }

    // Gathered after the points were merged, so an alarm may refer to a point the same proposal
    // adds: a new point "current" is already known when the condition T["current"] > 1500 is
    // normalised. Moving this above the points would leave such names out.
    QSet<QString> pointNames;
    for (const QJsonValue &value : logic.value(QLatin1String("points")).toArray())
        pointNames.insert(value.toObject().value(kName).toString().trimmed());

    const QJsonArray incomingAlarms = incomingList(patch, QLatin1String("alarms"));
    if (!incomingAlarms.isEmpty()) {
        KeyedEntries alarms(logic.value(QLatin1String("alarms")).toArray(), alarmKey);
        for (const QJsonValue &value : incomingAlarms) {
            if (!value.isObject())
                continue;
            const QJsonObject alarm = normalizeAlarm(value.toObject(), pointNames);
            const QString id = alarm.value(kId).toVariant().toString().trimmed();
            if (id.isEmpty())
                continue;
            const qsizetype found = alarms.find(id);
            if (found >= 0) {
                alarms.replace(found, mergePatchObject(alarms.at(found), alarm));
                lines << AiService::tr("更新报警规则：%1").arg(id);
            } else {
                alarms.append(alarm);
                lines << AiService::tr("新增报警规则：%1").arg(id);
            }
        }
        logic.insert(QLatin1String("alarms"), alarms.list());
    }

    // Presence decides here, not type as in incomingList: a top-level "rules": null hides the
    // rules of logic and then fails as no list, where "points": null would fall back to logic.
    // With the member missing in both places the rules stay as they are.
    const QJsonValue incomingRules = patch.contains(QLatin1String("rules"))
        ? patch.value(QLatin1String("rules"))
        : patch.value(kLogic).toObject().value(QLatin1String("rules"));
    if (!incomingRules.isUndefined()) {
        if (!incomingRules.isArray()) {
            setError(error, AiService::tr("联动规则必须是列表"));
            return false;
        }
        KeyedEntries rules(logic.value(QLatin1String("rules")).toArray(), ruleKey);
        for (const QJsonValue &value : incomingRules.toArray()) {
            if (!value.isObject())
                continue;
            QJsonObject entry = value.toObject();
            const QString name = entry.value(kName).toVariant().toString().trimmed();
            const qsizetype found = rules.find(name);
            if (found >= 0) {
                rules.replace(found, mergePatchObject(rules.at(found), entry));
            } else {
                // Just a new rule gets an id made up, and just when its own is missing or blank;
                // an entry that matches a stored rule by name is merged over it instead.
                if (entry.value(kId).toVariant().toString().trimmed().isEmpty())
                    entry.insert(kId, QString(QStringLiteral("rule_") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
                rules.append(entry);
            }
            lines << AiService::tr("联动规则 %1").arg(name);
        }
        if (!rules.list().isEmpty())
            logic.insert(QLatin1String("rules"), rules.list());
    }

    if (!logic.isEmpty())
        root.insert(kLogic, logic);

    // Computed from the finished tree, logic, templates and tables, so it has to follow every edit
    // above and precede the rebuild below.
    root.insert(QLatin1String("version"),
                requiredFormatVersion(tree, logic, root.value(QLatin1String("frameTemplates")).toObject(), enumTables));

    Project built;
    QString checkError;
    if (!Project::applyJsonPatch(root, &checkError, false, &built)) {
        setError(error, checkError);
        return false;
    }
    // The designer saves what it takes: a project nested too deep for the reader is refused here.
    if (!documentNestingWithin(built.toJson(), &checkError)) {
        setError(error, checkError);
        return false;
    }

    if (expectedSnapshot
        && patchConflicts(projectPatchSections(*expectedSnapshot), projectPatchSections(project),
                          projectPatchSections(built))) {
        setError(error, AiService::tr("此方案与刚才的工程修改冲突，请根据当前工程重新生成。"));
        return false;
    }

    // The new Project was built from JSON, so these three are carried over from the current one by
    // hand; the result keeps them whatever the JSON holds.
    built.filePath = project.filePath;
    built.observedEndpoints = project.observedEndpoints;
    built.observedTextSamples = project.observedTextSamples;
    if (patched)
        *patched = built;
    if (changes)
        *changes = lines;
    // Holds the ids that upserts changed or added; a full replacement and removals put none in.
    if (widgetIds)
        *widgetIds = touched;
    return true;
}

} // namespace vtl
