/*
 * Works out which references in a project are touched when a receive template is edited or swapped
 * for another, rewrites those that can follow the change, and asks the user to confirm. Both entry
 * points index the readable fields before and after, and diff the two indexes into changes for the
 * default format and for the connection cards. They then pass over data points, alarms and widgets
 * with those changes. Data points come first, because the set of changed points they produce
 * drives the later steps. Rewrites go into a copy of the project, which reaches the caller unless
 * the user cancels.
 */
#include "studio/templates/templateimpact.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframegroupparser.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "gui/sharedkeys.h"
#include "studio/studioshared.h"

#include <functional>

namespace vtl {

namespace {

// These are mode values compared literally with the project's JSON, and kKeyMatch is also written
// back into it. They must stay untranslated, or stored bindings would no longer match.
const QString kKeyMatch = QStringLiteral("键值匹配");
const QString kHexExtract = QStringLiteral("HEX字节提取");
const QString kPointMode = QStringLiteral("工程数据点");

QString stringValue(const QJsonObject &object, const char *key)
{
    // A missing key or a value that is not a string reads as an empty string, so callers need no
    // separate check.
    return object.value(QLatin1String(key)).toString();
}

// Each widget, then its children, depth first.
void visitTree(const QJsonArray &widgets, const std::function<void(const QJsonObject &)> &visit)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        visit(widget);
        const QJsonValue children = widget.value(QLatin1String("children"));
        if (children.isArray())
            visitTree(children.toArray(), visit);
    }
}

void appendUnique(QStringList &list, const QString &item)
{
    // Empty items are dropped here, which lets callers append a review result directly even when
    // it reports nothing.
    if (!item.isEmpty() && !list.contains(item))
        list << item;
}

bool sameFraming(const HexFrameFormat &a, const HexFrameFormat &b)
{
    // The field list is not part of this comparison; reviewTemplateImpact compares fields one by
    // one. A member of the format that affects framing has to be added here, or a change to it
    // would go unreported.
    return a.header == b.header && a.footer == b.footer && a.matchBytes == b.matchBytes
        && a.matchOffset == b.matchOffset && a.lengthOffset == b.lengthOffset && a.lengthSize == b.lengthSize
        && a.lengthLittleEndian == b.lengthLittleEndian && a.lengthCovers == b.lengthCovers
        && a.fixedLength == b.fixedLength && a.maxFrameLength == b.maxFrameLength
        && a.idleTimeout == b.idleTimeout && a.checksum == b.checksum && a.checksumStart == b.checksumStart
        && a.checksumLittleEndian == b.checksumLittleEndian;
}

QString dependsText(const QStringList &names)
{
    return translateText("依赖数据点 %1").arg(names.join(QStringLiteral(", ")));
}

QStringList changedReferences(const QString &expression, const QSet<QString> &changedPoints)
{
    // Returns the names the expression uses that are also in the changed set, each once. An empty
    // result means the expression is unaffected.
    QStringList out;
    if (expression.trimmed().isEmpty())
        return out;
    for (const QString &name : expressionReferences(expression)) {
        if (changedPoints.contains(name))
            appendUnique(out, name);
    }
    return out;
}

QString curveLabel(const QJsonObject &properties, int index)
{
    const QString name =
        properties.value(QStringLiteral("_curve_%1_name").arg(index)).toString().trimmed();
    if (name.isEmpty())
        return channelDisplayName(properties, index);
    // Curve indexes count from 0 but are shown from 1: a curve named "Temp" at index 2 reads "Temp
    // (3)".
    return QStringLiteral("%1 (%2)").arg(name, QString::number(index + 1));
}

} // namespace

// Looks up the reference stored under key, rewrites it in place if the change names a new one, and
// returns the text for the review row. An empty result means that the reference is not affected.
// Text can come back without a rewrite, for example when only the field's type changed.
QString FieldChanges::migrateReference(QJsonObject &object, const QString &key) const
{
    const QString reference = object.value(key).toString();
    const auto hit = changes.constFind(reference);
    if (hit == changes.constEnd())
        return QString();
    if (!hit->newReference.isEmpty())
        object.insert(key, hit->newReference);
    if (hit->unavailable)
        return translateText("%1 · 切换后不可用").arg(hit->detail);
    // A plain rename carries no detail, so the row shows the two names, such as "temp → heat". If
    // a detail exists, it is shown instead, marked as migrated when the reference was rewritten.
    if (hit->detail.isEmpty())
        return hit->newReference.isEmpty() ? reference
                                           : QStringLiteral("%1 → %2").arg(reference, hit->newReference);
    return hit->newReference.isEmpty() ? hit->detail : translateText("%1 · 自动迁移").arg(hit->detail);
}

const QJsonArray &ReceiveReferences::routeCards() const
{
    // Filled on first use and kept afterwards. The cards come from the project these references
    // point to, so rewrites made to the copy during a review do not alter how routes resolve.
    if (!routeCardCache)
        routeCardCache = project ? connectionCardsOnly(project->widgets) : QJsonArray();
    return *routeCardCache;
}

QString ReceiveReferences::describeBinding(QJsonObject &binding, bool allowAllConnections) const
{
    QString mode = stringValue(binding, "parseMode");
    if (mode.isEmpty())
        mode = kKeyMatch;
    // Other modes do not read a field of the received frame directly, so they yield no row. A
    // binding without a mode counts as key matching.
    if (mode != kKeyMatch && mode != kBindingModeJsonPath && mode != kHexExtract)
        return QString();
    const QString keyName = mode == kBindingModeJsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key");
    // The broadcast route stands for all connections only if the caller allows it: widgets do,
    // data points do not and have the route resolved as a single source.
    const QString cardId = stringValue(binding, "sourceCardId");
    return reviewFieldRead(*this, binding, keyName, cardId, stringValue(binding, "sourceEndpoint"),
                           allowAllConnections && cardId == kBroadcastRoute, mode);
}

// Builds two maps for one format. byReference goes from the text a binding may hold to the field
// it reads; byKey goes from the qualified key, which identifies a field across formats, to the
// text that reads it here. Formats other than HEX and HEX groups, and configurations that cannot
// be read, give an empty index.
ReceiveFieldIndex receiveFieldIndex(const LinkParser::Format &format, const QString &templateId,
                                    const QJsonObject &frameTemplates)
{
    ReceiveFieldIndex index;
    if (format.parseMode == LinkParser::kModeHexGroup) {
        const std::optional<QList<HexFrameVariant>> group = readHexGroupFormat(format.parserConfig);
        if (!group)
            return index;
        for (const HexFrameVariant &member : *group) {
            for (const HexField &field : member.format.fields) {
                const QString key = qualifiedFieldKey(member.id, field.name);
                const FieldTarget target{key, member.name + QStringLiteral(" · ") + field.name};
                index.byKey.insert(key, key);
                index.byReference.insert(key, target);
                // In a group the qualified key works for each field, while the bare name works
                // only where the member lists it as plain. Both lead to the same target, so an old
                // bare reference can be traced to its field.
                if (member.plainNames.contains(field.name))
                    index.byReference.insert(field.name, target);
            }
        }
    } else if (format.parseMode == LinkParser::kModeHex) {
        const std::optional<HexFrameFormat> hex = readHexFrameFormat(format.parserConfig);
        if (!hex)
            return index;
        const std::optional<FrameTemplate> known = frameTemplate(frameTemplates, templateId);
        for (const HexField &field : hex->fields) {
            // The target keeps an empty key when the template is not in the project. Such a field
            // can then be matched by name alone in diffFieldChanges.
            FieldTarget target{QString(), field.name};
            if (known) {
                target.key = qualifiedFieldKey(templateId, field.name);
                target.label = known->name + QStringLiteral(" · ") + field.name;
                // With a single template, fields are read by their bare name, so the key maps to
                // that name and is itself not a readable reference.
                index.byKey.insert(target.key, field.name);
            }
            index.byReference.insert(field.name, target);
        }
    }
    return index;
}

// Decides for each reference readable before whether it still reads the same field, has a new
// text, or is lost. For example, renaming "temp" to "heat" in a single HEX template moves the
// candidate to the key of "heat"; byKey gives "heat" for it, and that becomes the new reference.
FieldChanges diffFieldChanges(const ReceiveFieldIndex &before, const ReceiveFieldIndex &after,
                              const FieldChanges &renames, bool framingChanged)
{
    FieldChanges out;
    out.framingChanged = framingChanged;
    for (auto it = before.byReference.constBegin(); it != before.byReference.constEnd(); ++it) {
        const QString &reference = it.key();
        const FieldTarget &target = it.value();
        const auto rename = renames.changes.constFind(target.key);
        const bool renamed = rename != renames.changes.constEnd();
        QString candidate = target.key;
        if (renamed && !rename->newReference.isEmpty())
            candidate = rename->newReference;
        const bool deleted = renamed && rename->unavailable;

        QString found;
        if (!deleted) {
            const auto same = after.byReference.constFind(reference);
            // The name alone is not enough: if "temp" and "heat" swap names, "temp" still exists
            // afterwards but belongs to the other field. Comparing keys rejects it, and the lookup
            // below finds "heat".
            if (same != after.byReference.constEnd() && (target.key.isEmpty() || same->key == candidate))
                found = reference;
            else if (!candidate.isEmpty())
                found = after.byKey.value(candidate);
        }
        // A field with an entry in renames is recorded even if its reference still works, so that
        // a change of type or byte layout appears in the review.
        if (!renamed && found == reference)
            continue;
        // A field that can no longer be read keeps the text it was bound with, so that the
        // user sees and repairs the binding as written; rewriting it would only swap one
        // unreadable reference for another.
        FieldChange change;
        change.newReference = found.isEmpty() || found == reference ? QString() : found;
        change.detail = renamed ? rename->detail : target.label;
        change.unavailable = found.isEmpty();
        out.changes.insert(reference, change);
    }
    // Covers bindings that hold a qualified key the old format could not read. If the new format
    // is a single template, the key is mapped to the bare name, so the binding starts to work.
    // Keys that read as themselves, as in a group, need no entry.
    for (auto it = after.byKey.constBegin(); it != after.byKey.constEnd(); ++it) {
        if (it.key() == it.value() || before.byReference.contains(it.key()))
            continue;
        out.changes.insert(it.key(), FieldChange{it.value(), after.byReference.value(it.value()).label, false});
    }
    return out;
}

// Finds the change that applies to the connection or connections a reader uses, migrates the
// reference inside holder, and returns the row text, or an empty string if nothing applies.
// Changes are written to holder, so the caller must compare it with its old value and store it
// back.
QString reviewFieldRead(const ReceiveReferences &references, QJsonObject &holder, const QString &keyName,
                        const QString &sourceCardId, const QString &sourceEndpoint, bool allConnections,
                        const QString &parseMode)
{
    const QString reference = holder.value(keyName).toString();
    // Byte extraction goes on without a reference, since it is affected by framing and not by
    // field names.
    if (reference.isEmpty() && parseMode != kHexExtract)
        return QString();
    const bool noCardChanges = !references.cardChanges || references.cardChanges->isEmpty();
    if (noCardChanges && !references.defaultAffected)
        return QString();
    // A JSON path without a dot can be the same text as a field name, so it is followed like a
    // key. A path with dots is not migrated, but is still reported when framing changes.
    const bool bareJsonPath = parseMode == kBindingModeJsonPath && !reference.contains(QLatin1Char('.'));
    const bool fieldRead = parseMode == kKeyMatch || bareJsonPath;
    const RouteRequest request{parseMode == kHexExtract ? int(RouteMode::Stream) : int(RouteMode::Text), 0, 0, false};
    const QString severalSources = translateText("读取字段 %1 · 多来源，需核对").arg(reference);
    const QString formatChanges = translateText("接收帧格式将变更，请核对取值");

    const FieldChanges *applicable = nullptr;
    if (allConnections) {
        const QList<QPair<QString, QString>> candidates =
            matchingConnectionCards(references.routeCards(), request, !sourceEndpoint.isEmpty(),
                                    references.defaultParseMode);
        QList<const FieldChanges *> counted;
        for (const auto &candidate : candidates) {
            if (noCardChanges)
                break;
            const auto hit = references.cardChanges->constFind(candidate.first);
            if (hit == references.cardChanges->constEnd())
                continue;
            // A card counts if its framing changed or if it changes this very field. Cards whose
            // entry concerns other fields are left out.
            if (hit->framingChanged || (fieldRead && hit->changes.contains(reference)))
                counted << &hit.value();
        }
        if (fieldRead) {
            for (int i = 1; i < counted.size(); ++i) {
                // One binding holds one reference, so it can follow the cards only if they agree.
                // If one card renames "temp" to "heat" and another drops it, the binding is left
                // as written and flagged for checking.
                if (counted.at(i)->changes.value(reference) != counted.at(0)->changes.value(reference))
                    return severalSources;
            }
        }
        // With two of three matching cards affected, a rewrite would suit two and break the third,
        // so the user is asked to check instead.
        if (!counted.isEmpty() && counted.size() < candidates.size())
            return fieldRead ? severalSources : formatChanges;
        // The counted changes agree on this reference by now, so one of them can stand for the
        // rest.
        if (!counted.isEmpty())
            applicable = counted.constLast();
    } else {
        QString error;
        const std::optional<DataRoute> route =
            resolveRoute(references.routeCards(), references.defaultParseMode, request,
                         DataRoute{sourceCardId, sourceEndpoint}, RoutePurpose::Source, &error, false);
        if (!route)
            return QString();
        // A route without a card id means the default connection, whose changes are kept apart
        // from those of the cards.
        if (!route->cardId.isEmpty()) {
            if (!noCardChanges) {
                const auto hit = references.cardChanges->constFind(route->cardId);
                if (hit != references.cardChanges->constEnd())
                    applicable = &hit.value();
            }
        } else if (references.defaultAffected && references.defaultChanges) {
            applicable = references.defaultChanges;
        }
    }
    if (!applicable)
        return QString();

    const QString migrated = fieldRead ? applicable->migrateReference(holder, keyName) : QString();
    const QString now = holder.value(keyName).toString();
    // If "temp" was migrated to a text with a dot, leaving it under jsonPath would make it a
    // nested path. The mode therefore changes together with the reference.
    if (bareJsonPath && now.contains(QLatin1Char('.'))) {
        // A qualified key is not a path: the binding reads it as a key from now on.
        holder.insert(QStringLiteral("parseMode"), kKeyMatch);
        holder.remove(keyName);
        holder.insert(QStringLiteral("key"), now);
    }
    // No change to the reference itself, but different framing can still alter what is read, so a
    // general hint is given.
    if (migrated.isEmpty())
        return applicable->framingChanged ? formatChanges : QString();
    return translateText("读取字段 %1").arg(migrated);
}

// Reviews what a widget reads. A rewritten binding goes straight into widget, while table columns
// and curve settings go into properties, which the caller must put back into the widget.
void reviewDisplayWidget(QJsonObject &widget, QJsonObject &properties, const ReceiveReferences &references,
                         const QSet<QString> &changedPoints, QList<ReferenceRow> &rows)
{
    const QString type = stringValue(widget, "type");
    const auto pointOrField = [&](QJsonObject &binding) {
        // A binding to a data point is reported but not rewritten: the point keeps its name, and
        // its own binding is what gets migrated.
        if (stringValue(binding, "parseMode") == kPointMode && changedPoints.contains(stringValue(binding, "key")))
            return translateText("使用数据点 %1").arg(stringValue(binding, "key"));
        return references.describeBinding(binding, true);
    };

    const WidgetMeta *meta = findWidgetMeta(type);
    if (meta && hasWidgetBinding(*meta, properties)) {
        const QJsonObject before = widget.value(QLatin1String("binding")).toObject();
        QJsonObject binding = before;
        const QString row = pointOrField(binding);
        if (!row.isEmpty())
            rows << ReferenceRow{translateText("显示控件"), referenceLabel(widget), row};
        if (binding != before)
            widget.insert(QStringLiteral("binding"), binding);
    }

    if (type == QLatin1String("DataTable")) {
        QStringList texts;
        const QJsonArray columns = properties.value(QLatin1String("recordColumns")).toArray();
        // A table fed by points refers to point names in its trigger and columns, so it is checked
        // against the changed points and its columns stay as they are.
        if (stringValue(properties, "recordSource") == QLatin1String("points")) {
            const QString trigger = stringValue(properties, "recordTriggerPoint");
            if (changedPoints.contains(trigger))
                appendUnique(texts, translateText("使用数据点 %1").arg(trigger));
            for (const QJsonValue &column : columns) {
                const QString field = stringValue(column.toObject(), "field");
                if (changedPoints.contains(field))
                    appendUnique(texts, translateText("使用数据点 %1").arg(field));
            }
        } else {
            const QString cardId = stringValue(properties, "sourceCardId");
            // Here an empty card id also counts as all connections, unlike in describeBinding,
            // where the broadcast route has to be set explicitly.
            const bool all = cardId.isEmpty() || cardId == kBroadcastRoute;
            QJsonArray rewritten;
            for (const QJsonValue &value : columns) {
                QJsonObject column = value.toObject();
                // The "@time" column is no frame field. It and entries that are not objects are
                // copied as they are, so the number and order of columns are kept.
                if (value.isObject() && stringValue(column, "field") != QLatin1String("@time")) {
                    appendUnique(texts, reviewFieldRead(references, column, QStringLiteral("field"), cardId,
                                                        stringValue(properties, "sourceEndpoint"), all, kKeyMatch));
                    rewritten.append(column);
                } else {
                    rewritten.append(value);
                }
            }
            if (rewritten != columns)
                properties.insert(QStringLiteral("recordColumns"), rewritten);
        }
        if (!texts.isEmpty())
            rows << ReferenceRow{translateText("数据表格"), referenceLabel(widget), texts.join(QStringLiteral(" · "))};
    }

    const bool timing = type == QLatin1String("DigitalTimingChart");
    if (timing || type == QLatin1String("RealtimeChart")) {
        const int curves = timing ? 32 : 8;
        for (int i = 0; i < curves; ++i) {
            // Curve bindings are spread over the properties under numbered names and are gathered
            // into one object for the review.
            const QJsonObject before = readBindingObject(properties, i);
            QJsonObject binding = before;
            const QString row = pointOrField(binding);
            if (!row.isEmpty()) {
                rows << ReferenceRow{timing ? translateText("数字时序图") : translateText("实时曲线"),
                                     QStringLiteral("%1 · %2").arg(referenceLabel(widget), curveLabel(properties, i)),
                                     row};
            }
            for (const char *key : {"parseMode", "key", "jsonPath"}) {
                const QLatin1String name(key);
                // These three are the entries a migration can alter. For curve 0 the key goes back
                // to "_curve_0_key". If jsonPath was removed from the binding, its value is
                // undefined, and inserting an undefined value into a QJsonObject removes the
                // property.
                if (binding.value(name) != before.value(name))
                    properties.insert(QStringLiteral("_curve_%1_").arg(i) + name, binding.value(name));
            }
        }
    }
}

// Returns the widget tree with rewritten references and adds rows in tree order. An object is put
// back only where it differs, so comparing the result with the original tree shows whether
// something was rewritten.
QJsonArray reviewWidgetReferences(QJsonArray widgets, const ReceiveReferences &references,
                                  const QSet<QString> &changedPoints, QList<ReferenceRow> &rows,
                                  const QString &templateId, const FieldChanges &sendChanges)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QJsonObject original = widgets.at(i).toObject();
        if (!widgets.at(i).isObject())
            continue;
        QJsonObject widget = original;
        const QJsonObject originalProperties = widget.value(QLatin1String("properties")).toObject();
        QJsonObject properties = originalProperties;
        reviewDisplayWidget(widget, properties, references, changedPoints, rows);

        const QString type = stringValue(widget, "type");
        QStringList texts;
        // The sending side is skipped for an empty template id. reviewTemplateSwitch passes one,
        // because choosing another receive template leaves the fields of send templates alone.
        if (!templateId.isEmpty() && sendTemplateIds(properties).contains(templateId)) {
            QStringList written;
            forEachSequenceTemplate(properties, [&](QJsonObject &frame) {
                // A sequence can mix templates, and equal field names in frames of other templates
                // must not be migrated.
                if (stringValue(frame, "sendFrameTemplateId") != templateId)
                    return;
                const QJsonArray bindings = frame.value(QLatin1String("sendFrameFieldBindings")).toArray();
                QJsonArray rewritten;
                for (const QJsonValue &value : bindings) {
                    if (!value.isObject()) {
                        rewritten.append(value);
                        continue;
                    }
                    QJsonObject binding = value.toObject();
                    // Send bindings hold bare field names, so the changes passed here are keyed by
                    // bare name and not by qualified key.
                    appendUnique(written, sendChanges.migrateReference(binding, QStringLiteral("field")));
                    rewritten.append(binding);
                }
                if (rewritten != bindings)
                    frame.insert(QStringLiteral("sendFrameFieldBindings"), rewritten);
                appendUnique(written, sendChanges.migrateReference(frame, QStringLiteral("sendFrameField")));
            });
            // Without an affected field, a widget that sends with this template is still listed,
            // because defaults, required fields or framing may have changed.
            if (!written.isEmpty()) {
                texts << translateText("写入字段 %1").arg(written.join(QStringLiteral(", ")));
            } else if (sendsCommands(type, properties)
                       && (CommandEncoder::usesFrameSequence(properties)
                           || sendFrameTemplate(references.project ? references.project->frameTemplates : QJsonObject(),
                                                properties))) {
                texts << translateText("使用此发送模板");
            }
        }
        // Buttons can take command inputs from data points, which change indirectly when the field
        // behind a point does.
        if (type == QLatin1String("PushButton") && sendsCommands(type, properties) && !changedPoints.isEmpty()) {
            QStringList used;
            for (const QString &input : CommandEncoder::commandInputIds(properties)) {
                const QString point = pointNameFromReference(input);
                if (changedPoints.contains(point))
                    appendUnique(used, point);
            }
            if (!used.isEmpty())
                texts << translateText("使用数据点 %1").arg(used.join(QStringLiteral(", ")));
        }
        if (!texts.isEmpty())
            rows << ReferenceRow{translateText("发送控件"), referenceLabel(widget), texts.join(QStringLiteral(" · "))};

        // This has to happen before the comparison with the original below, or changes made to
        // curves, columns and send frames would be lost.
        if (properties != originalProperties)
            widget.insert(QStringLiteral("properties"), properties);
        const QJsonValue children = widget.value(QLatin1String("children"));
        if (children.isArray()) {
            const QJsonArray reviewed = reviewWidgetReferences(children.toArray(), references, changedPoints, rows,
                                                               templateId, sendChanges);
            if (reviewed != children.toArray())
                widget.insert(QStringLiteral("children"), reviewed);
        }
        if (widget != original)
            widgets[i] = widget;
    }
    return widgets;
}

// Applies the changes to project and adds a row for each finding, in the order bound points,
// points computed from them, alarms, widgets. That order matters, since later steps rely on the
// set of changed points being complete.
void reviewProjectReferences(Project &project, const ReceiveReferences &references, QList<ReferenceRow> &rows,
                             const QString &templateId, const FieldChanges &sendChanges)
{
    const QJsonObject logic = references.project ? references.project->logic : project.logic;
    QJsonArray points = logic.value(QLatin1String("points")).toArray();
    QSet<QString> changedPoints;
    bool pointsRewritten = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        QJsonObject point = points.at(i).toObject();
        const QJsonObject before = point.value(QLatin1String("binding")).toObject();
        QJsonObject binding = before;
        const QString row = references.describeBinding(binding, false);
        const QString name = stringValue(point, "name");
        // A reported point counts as changed even if its binding was migrated without loss, so
        // that its users are shown too.
        if (!row.isEmpty()) {
            rows << ReferenceRow{translateText("数据点"), name, row};
            changedPoints.insert(name);
        }
        if (binding != before) {
            point.insert(QStringLiteral("binding"), binding);
            points[i] = point;
            pointsRewritten = true;
        }
    }
    if (pointsRewritten) {
        QJsonObject rewritten = project.logic;
        rewritten.insert(QStringLiteral("points"), points);
        project.logic = rewritten;
    }

    if (!changedPoints.isEmpty()) {
        const PointTable byName = logicPointsByName(logic);
        // The set grows during this single pass. With a bound to a field, b computed from a, and c
        // from b, in that order, b is added because of a, and c then because of b. A point is
        // caught this way if it comes after the ones it reads.
        for (const QString &name : dataPointOrder(logic)) {
            const QStringList used = changedReferences(stringValue(byName.value(name), "expression"), changedPoints);
            if (used.isEmpty())
                continue;
            changedPoints.insert(name);
            rows << ReferenceRow{translateText("数据点"), name, dependsText(used)};
        }
        for (const QJsonValue &value : logic.value(QLatin1String("alarms")).toArray()) {
            const QJsonObject alarm = value.toObject();
            const QStringList used = changedReferences(stringValue(alarm, "condition"), changedPoints);
            if (!used.isEmpty())
                rows << ReferenceRow{translateText("报警"), stringValue(alarm, "id"), dependsText(used)};
        }
    }
    project.widgets = reviewWidgetReferences(project.widgets, references, changedPoints, rows, templateId, sendChanges);
}

// Returns the project to store: the input itself if the edit has no effect worth a review,
// otherwise a copy with the edited template and migrated references. An empty optional means the
// user went back to editing. The copy holds the stored name and sample, so the caller has to
// insert the final ones.
std::optional<Project> reviewTemplateImpact(const Project &project, const QString &templateId,
                                            const FrameTemplate &stored, const LinkParser::Format &edited,
                                            const QList<qint64> &correspondence, QWidget *parent)
{
    // Field references are tracked for HEX templates alone, so other stored formats need no
    // review.
    if (stored.parser != LinkParser::kModeHex)
        return project;
    const std::optional<HexFrameFormat> before = readHexFrameFormat(stored.parserConfig);
    // A template that stops parsing HEX keeps none of its fields.
    const bool leavesHex = edited.parseMode != LinkParser::kModeHex;
    std::optional<HexFrameFormat> after = leavesHex ? std::optional<HexFrameFormat>(HexFrameFormat())
                                                    : readHexFrameFormat(edited.parserConfig);
    if (!before || !after)
        return project;
    // With no fields left, each old field ends up without a counterpart below and is reported as
    // deleted.
    if (leavesHex)
        after->fields.clear();

    const QList<HexField> &oldFields = before->fields;
    const QList<HexField> &newFields = after->fields;
    QHash<int, int> counterpart;
    for (int j = 0; j < newFields.size(); ++j) {
        // correspondence gives the old index for each new field; a negative or out-of-range value
        // marks a new field. If two new fields name the same old one, the first keeps it. With two
        // old fields and 1, -1, 1, old field 1 maps to new field 0 and old field 0 counts as
        // deleted.
        const qint64 from = j < correspondence.size() ? correspondence.at(j) : -1;
        if (from >= 0 && from < oldFields.size() && !counterpart.contains(int(from)))
            counterpart.insert(int(from), j);
    }
    QHash<QString, int> nameCounts;
    for (const HexField &field : oldFields)
        ++nameCounts[field.name];

    QList<ReferenceRow> rows;
    FieldChanges sendChanges;
    bool needsChecks = false;
    for (int i = 0; i < oldFields.size(); ++i) {
        const HexField &old = oldFields.at(i);
        QStringList list;
        QString reference = old.name;
        QString renamedTo;
        bool deleted = false;
        if (!counterpart.contains(i)) {
            list << translateText("已删除");
            deleted = true;
            needsChecks = true;
        } else {
            const HexField &now = newFields.at(counterpart.value(i));
            const bool namesDiffer = old.name != now.name;
            if (namesDiffer) {
                reference = QStringLiteral("%1 → %2").arg(old.name, now.name);
                // If the old name was empty or used by several fields, a reference to it does not
                // tell which field was meant. It is not migrated, and the dialog asks for a check.
                if (old.name.isEmpty() || nameCounts.value(old.name) > 1)
                    needsChecks = true;
                else
                    renamedTo = now.name;
            }
            if (old.type != now.type)
                list << QStringLiteral("%1 → %2").arg(translateString(old.type), translateString(now.type));
            // A length that differs along with the type is already covered by the type entry, so
            // length is compared only for equal types.
            if (old.offset != now.offset || old.littleEndian != now.littleEndian
                || (old.type == now.type && old.length != now.length))
                list << translateText("字节布局变更");
            if (namesDiffer && list.isEmpty())
                list << translateText("字段更名");
        }
        if (list.isEmpty())
            continue;
        const QString joined = list.join(QStringLiteral(" · "));
        // A migratable rename leaves the detail empty, which makes migrateReference show both
        // names. Renaming "temp" to "heat" stores the new reference "heat" with no detail, while
        // the row below still lists what changed.
        sendChanges.changes.insert(old.name, FieldChange{renamedTo, renamedTo.isEmpty() ? joined : QString(), deleted});
        rows << ReferenceRow{translateText("字段变更"), reference, joined};
    }
    // Marks where the field rows end, so that the number of rows tells later whether a use of the
    // template was found.
    const qsizetype fieldRows = rows.size();
    const bool framingChanged = leavesHex || !sameFraming(*before, *after);
    const QStringList requiredBefore = sendRequiredFieldList(stored.parserConfig);
    const QStringList requiredAfter = sendRequiredFieldList(edited.parserConfig);
    const QLatin1String defaultsKey("sendDefaults");
    // Added fields produce no row, hence the separate comparison of the field counts. Required
    // send fields and send defaults are compared too, because they matter to widgets that send
    // with this template.
    if (fieldRows == 0 && oldFields.size() == newFields.size() && !framingChanged && requiredBefore == requiredAfter
        && stored.parserConfig.value(defaultsKey) == edited.parserConfig.value(defaultsKey))
        return project;

    // Receiving code identifies fields by qualified key, so the same changes are keyed again that
    // way for diffFieldChanges. The sending side keeps the bare names.
    FieldChanges keyRenames;
    keyRenames.framingChanged = framingChanged;
    for (auto it = sendChanges.changes.constBegin(); it != sendChanges.changes.constEnd(); ++it) {
        FieldChange change = it.value();
        if (!change.newReference.isEmpty())
            change.newReference = qualifiedFieldKey(templateId, change.newReference);
        keyRenames.changes.insert(qualifiedFieldKey(templateId, it.key()), change);
    }

    Project copy = project;
    // The edited format has to be in the copy before the indexes are built, because the copy's
    // formats are resolved through its templates.
    copy.frameTemplates.insert(templateId,
                               frameTemplateToJson(FrameTemplate{stored.name, edited.parseMode, edited.parserConfig,
                                                                 stored.sample}));

    FieldChanges defaultChanges;
    const bool defaultAffected = stringValue(project.serial, "receiveFrameTemplateId") == templateId;
    if (defaultAffected) {
        defaultChanges = diffFieldChanges(
            receiveFieldIndex(project.serialParserFormat(), templateId, project.frameTemplates),
            receiveFieldIndex(copy.serialParserFormat(), templateId, copy.frameTemplates), keyRenames,
            framingChanged);
        rows << ReferenceRow{translateText("工程设置"), translateText("默认接收帧格式"), translateText("使用此接收模板")};
    }
    QHash<QString, FieldChanges> cardChanges;
    visitTree(project.widgets, [&](const QJsonObject &widget) {
        if (!isTextOrS7CardType(stringValue(widget, "type")))
            return;
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        // The list of ids is checked, so a card that uses the template as one member of a group is
        // included.
        if (!project.cardReceiveTemplateIds(properties).contains(templateId))
            return;
        cardChanges.insert(stringValue(widget, "id"),
                           diffFieldChanges(receiveFieldIndex(project.cardParserFormat(properties),
                                                              project.cardReceiveTemplateId(properties),
                                                              project.frameTemplates),
                                            receiveFieldIndex(copy.cardParserFormat(properties),
                                                              copy.cardReceiveTemplateId(properties),
                                                              copy.frameTemplates),
                                            keyRenames, framingChanged));
        rows << ReferenceRow{translateText("连接卡"), referenceLabel(widget), translateText("使用此接收模板")};
    });

    // References point to the project before the edit, so routes resolve as they did when the
    // bindings were made. The struct holds pointers to locals and must not outlive this call.
    const ReceiveReferences references{&project, &defaultChanges, &cardChanges, project.serialParseMode(),
                                       defaultAffected, {}};
    reviewProjectReferences(copy, references, rows, templateId, sendChanges);
    // Fields changed but nothing uses the template, so the copy is returned without a dialog.
    if (rows.size() == fieldRows)
        return copy;

    QString message = translateText("请核对「%1」的字段改动及引用。").arg(stored.name);
    if (copy.widgets != project.widgets || copy.logic != project.logic)
        message += QStringLiteral("\n\n") + translateText("保存时会自动更新此模板的直接字段引用。");
    if (needsChecks)
        message += QStringLiteral("\n\n") + translateText("请检查已删除字段或原名称重复的绑定。");
    if (!showImpactDialog(parent, translateText("模板修改影响范围"), message, rows, translateText("继续保存"),
                          translateText("返回编辑"), QStringLiteral("frameTemplateImpact")))
        return std::nullopt;
    return copy;
}

// An empty card id means that the default format was switched. Returns true if the switch may go
// ahead, with migrated references placed in after. On false, after is left as it was passed in,
// and undoing the switch is up to the caller.
bool reviewTemplateSwitch(const Project &before, Project &after, const QString &cardId, QWidget *parent)
{
    const bool defaultSwitch = cardId.isEmpty();
    FieldChanges defaultChanges;
    if (defaultSwitch) {
        // No fields were renamed, so they are matched by qualified key alone. Switching from one
        // template to another that also has a field "temp" does not carry the reference over: the
        // keys differ, and it is reported as unavailable. Moving to a group that contains the old
        // template finds the field again, under its qualified key if the bare name is not plain
        // there.
        defaultChanges = diffFieldChanges(
            receiveFieldIndex(before.serialParserFormat(), stringValue(before.serial, "receiveFrameTemplateId"),
                              after.frameTemplates),
            receiveFieldIndex(after.serialParserFormat(), stringValue(after.serial, "receiveFrameTemplateId"),
                              after.frameTemplates),
            FieldChanges(), true);
    }
    QHash<QString, QJsonObject> oldCards;
    visitTree(before.widgets, [&](const QJsonObject &widget) {
        if (isTextOrS7CardType(stringValue(widget, "type")))
            oldCards.insert(stringValue(widget, "id"), widget.value(QLatin1String("properties")).toObject());
    });

    QList<ReferenceRow> rows;
    if (defaultSwitch)
        rows << ReferenceRow{translateText("工程设置"), translateText("默认接收帧格式"), translateText("切换接收模板")};
    QHash<QString, FieldChanges> cardChanges;
    visitTree(after.widgets, [&](const QJsonObject &widget) {
        const QString id = stringValue(widget, "id");
        // After a switch of the default, all cards that exist on both sides are compared;
        // otherwise just the given one. A card without an old state has nothing to migrate from.
        if ((!defaultSwitch && id != cardId) || !oldCards.contains(id))
            return;
        const QJsonObject oldProperties = oldCards.value(id);
        const QJsonObject newProperties = widget.value(QLatin1String("properties")).toObject();
        // Equal template ids mean that the switch does not reach this card, so it gets no changes
        // and no row.
        if (before.cardReceiveTemplateIds(oldProperties) == after.cardReceiveTemplateIds(newProperties))
            return;
        cardChanges.insert(id, diffFieldChanges(receiveFieldIndex(before.cardParserFormat(oldProperties),
                                                                  before.cardReceiveTemplateId(oldProperties),
                                                                  after.frameTemplates),
                                                receiveFieldIndex(after.cardParserFormat(newProperties),
                                                                  after.cardReceiveTemplateId(newProperties),
                                                                  after.frameTemplates),
                                                FieldChanges(), true));
        rows << ReferenceRow{translateText("连接卡"), referenceLabel(widget), translateText("切换接收模板")};
    });

    const ReceiveReferences references{&before, &defaultChanges, &cardChanges, before.serialParseMode(),
                                       defaultSwitch, {}};
    Project copy = after;
    // Collected apart from rows, which may already list the switch itself. The dialog is shown
    // only if a reference is affected.
    QList<ReferenceRow> reviewed;
    reviewProjectReferences(copy, references, reviewed, QString(), FieldChanges());
    if (reviewed.isEmpty())
        return true;
    rows += reviewed;
    if (!showImpactDialog(parent, translateText("接收模板切换影响范围"),
                          translateText("保留的字段引用会自动迁移。请检查标记为不可用或需要核对的引用。"), rows,
                          translateText("继续切换"), translateText("取消"), QStringLiteral("frameTemplateImpact")))
        return false;
    // Rewrites take effect only here, after the user has agreed to continue.
    after = copy;
    return true;
}

} // namespace vtl
