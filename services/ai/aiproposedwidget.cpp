/*
 * Turns widgets proposed as JSON into tree entries, either by building a new widget or by changing
 * one that exists. Building is recursive: a widget takes its id from a shared pool before its
 * children are built, so ids stay distinct over the whole call. Changing works on a copy of the
 * found widget and writes it to the indexed tree only after the last check has passed. On both
 * paths properties go through the curve step first, then the general normaliser, and lose
 * credentials that the resulting type does not define. Replacement children in a change are
 * checked but not rebuilt.
 */
#include "services/ai/aiproposedwidget.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/common/errortext.h"
#include "core/project/valuemaps.h"
#include "core/project/widgetwalk.h"
#include "services/ai/aibindingnormalize.h"
#include "services/ai/aiprompt.h"
#include "services/ai/aiservice.h"
#include "services/ai/aiwidgetkeys.h"
#include "services/ai/aiwidgettree.h"

#include <QList>
#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

const QLatin1String kGeometry("geometry");
const QLatin1String kTabIndex("tabIndex");
const QLatin1String kLedEffects("ledEffects");

constexpr int kCurveCount = 32;

// Tells whether an int holds the JSON number exactly: 3.0 passes, 3.5 and 1e10 do not. The range
// test matters because casting a double outside the range of int is undefined.
bool isWholeInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::floor(d) == d && d >= double(std::numeric_limits<int>::min())
        && d <= double(std::numeric_limits<int>::max());
}

// Credentials stay only on a type that has them: a card turned into another type leaves its
// user name and password behind rather than carrying them where nothing shows or guards them.
// False when nothing had to go.
bool dropForeignCredentials(const QString &type, QJsonObject &properties)
{
    bool dropped = false;
    const WidgetMeta *meta = findWidgetMeta(type);
    for (const QString &key : aiCredentialKeys()) {
        if (!properties.contains(key))
            continue;
        // A type the catalog does not have defines no properties, so every credential key goes.
        const bool defined = meta && std::any_of(meta->props.cbegin(), meta->props.cend(),
                                                 [&key](const PropDef &def) { return def.key == key; });
        if (!defined) {
            properties.remove(key);
            dropped = true;
        }
    }
    return dropped;
}

QString idStem(const QString &type)
{
    // The fallback also keeps at(0) below from reading an empty string.
    QString stem = type.isEmpty() ? QStringLiteral("widget") : type;
    stem[0] = stem.at(0).toLower();
    return stem;
}

// An empty object means refusal; a built widget has at least an id and a type, so the two cannot
// be confused. Ids taken before a refusal stay in the pool.
QJsonObject buildWidget(const QJsonObject &proposal, WidgetIdPool &usedIds, int index, int depth,
                        QString *error)
{
    const QString type = proposal.value(kType).toString();
    const WidgetMeta *meta = findWidgetMeta(type);
    if (!meta) {
        setError(error, AiService::tr("未知控件类型: %1").arg(type));
        return QJsonObject();
    }

    QString id = proposal.value(kId).toString().trimmed();
    // A blank or taken id is no error here: the widget gets a generated one instead.
    if (id.isEmpty() || usedIds.contains(id))
        id = usedIds.unique(type);
    // Taken before the children are built, so a child that proposes its parent's id gets another.
    usedIds.insert(id);

    QJsonObject widget{{kId, id}, {kType, type}};

    const QJsonObject g = proposal.value(kGeometry).toObject();
    // Only a JSON number counts; a size given as text falls back to the default.
    auto number = [&g](QLatin1String key, double fallback) {
        const QJsonValue v = g.value(key);
        return v.isDouble() ? v.toDouble() : fallback;
    };
    // Without a position, index 5 lands at x = 30 + 220 * 1 = 250 and y = 30 + 160 * 1 = 190.
    // Width and height are raised to the minimum even when the proposal gives them, while a given
    // x or y is kept as it is.
    widget.insert(kGeometry, QJsonObject{
                                 {QStringLiteral("x"), number(QLatin1String("x"), 30 + 220 * (index % 4))},
                                 {QStringLiteral("y"), number(QLatin1String("y"), 30 + 160 * (index / 4))},
                                 {QStringLiteral("w"), qMax(number(QLatin1String("w"), meta->defaultWidth),
                                                            double(meta->minWidth))},
                                 {QStringLiteral("h"), qMax(number(QLatin1String("h"), meta->defaultHeight),
                                                            double(meta->minHeight))},
                             });

    QJsonObject properties = mergePatchObject(newWidgetProperties(*meta), proposal.value(kProperties).toObject());
    properties = normalizeCurveProperties(type, properties);
    properties = normalizeWidgetProperties(type, properties, QString());
    // Done last, so a credential key goes whichever step above brought it in.
    dropForeignCredentials(type, properties);
    widget.insert(kProperties, properties);

    const QJsonValue binding = proposal.value(kBinding);
    // A new widget has no earlier binding, so the base is empty; a change passes the existing one.
    if (binding.isObject())
        widget.insert(kBinding, normalizeBinding(QJsonObject(), binding.toObject()));

    if (proposal.contains(kTabIndex)) {
        const QJsonValue tab = proposal.value(kTabIndex);
        // A fraction, a non-number or a value outside int becomes tab 0; a proposal without the
        // key gets no tab index.
        widget.insert(kTabIndex, isWholeInt(tab) ? int(tab.toDouble()) : 0);
    }

    const QJsonValue childrenValue = proposal.value(kChildren);
    if (childrenValue.isArray()) {
        // Tested on the widget that holds the array, so at the deepest level even an empty
        // children array is refused.
        if (depth >= kMaxWidgetTreeDepth) {
            setError(error, AiService::tr("无效控件树"));
            return QJsonObject();
        }
        const QJsonArray proposed = childrenValue.toArray();
        QJsonArray children;
        // The index starts again at 0 in each list, so children without a position are laid out
        // among their own siblings.
        for (qsizetype i = 0; i < proposed.size(); ++i) {
            const QJsonObject child =
                buildWidget(proposed.at(i).toObject(), usedIds, int(qMin<qsizetype>(i, std::numeric_limits<int>::max())), depth + 1, error);
            // One refused child refuses the whole widget; the error was set where it failed.
            if (child.isEmpty())
                return QJsonObject();
            children.append(child);
        }
        widget.insert(kChildren, children);
    }
    return widget;
}

// Where two LED state keys name the same state: equal value keys, or for keys that are not
// numbers, the same text.
bool sameLedState(const QString &a, const QString &b)
{
    const QString ka = valueKeyText(QJsonValue(a));
    const QString kb = valueKeyText(QJsonValue(b));
    // When only one of the two is a number the states differ.
    if (ka.isEmpty() || kb.isEmpty())
        return ka.isEmpty() && kb.isEmpty() && a.trimmed() == b.trimmed();
    return ka == kb;
}

// Drops the old entries whose state the proposal names, then merges the proposal in. A merge by
// literal key alone would keep two entries for one state written in two ways. A named state loses
// its old entry entirely, so fields the proposal omits are not carried over.
QJsonObject mergeLedEffects(const QJsonObject &existing, const QJsonObject &proposed)
{
    QJsonObject kept;
    for (auto it = existing.constBegin(); it != existing.constEnd(); ++it) {
        bool named = false;
        for (auto p = proposed.constBegin(); p != proposed.constEnd() && !named; ++p)
            named = sameLedState(it.key(), p.key());
        if (!named)
            kept.insert(it.key(), it.value());
    }
    return mergePatchObject(kept, proposed);
}

// Children of a changed widget replace the old ones as given, so they must already be
// sound: known types and ids that nothing else in the tree carries (takenElsewhere, trimmed)
// nor any of them before.
bool checkReplacementChildren(const QJsonArray &children, const std::function<bool(const QString &)> &takenElsewhere,
                              QSet<QString> &seen, int depth, QString *error)
{
    if (depth > kMaxWidgetTreeDepth) {
        setError(error, AiService::tr("无效控件树"));
        return false;
    }
    for (const QJsonValue &element : children) {
        const QJsonObject child = element.toObject();
        const QString type = child.value(kType).toString();
        if (!findWidgetMeta(type)) {
            setError(error, AiService::tr("未知控件类型: %1").arg(type));
            return false;
        }
        const QString id = child.value(kId).toString().trimmed();
        // Ids are compared trimmed, so two that differ only in outer spaces clash.
        if (id.isEmpty() || seen.contains(id) || takenElsewhere(id)) {
            setError(error, AiService::tr("控件 ID 无效或重复: %1").arg(id));
            return false;
        }
        // The set is shared by the whole recursion, so a grandchild cannot repeat the id of an
        // earlier branch either.
        seen.insert(id);
        const QJsonValue grandChildren = child.value(kChildren);
        if (grandChildren.isArray()
            && !checkReplacementChildren(grandChildren.toArray(), takenElsewhere, seen, depth + 1, error))
            return false;
    }
    return true;
}

} // namespace

QString uniqueWidgetId(const QString &type, const QSet<QString> &usedIds)
{
    const QString stem = idStem(type);
    // Ends because the set is finite. With pushButton1 and pushButton3 taken, the result is
    // pushButton2.
    for (qint64 n = 1;; ++n) {
        const QString candidate = stem + QString::number(n);
        if (!usedIds.contains(candidate))
            return candidate;
    }
}

QString WidgetIdPool::unique(const QString &type)
{
    const QString stem = idStem(type);
    // A stem not seen before starts as 0, which qMax below turns into 1.
    qint64 &next = m_next[stem];
    for (qint64 n = qMax<qint64>(next, 1);; ++n) {
        const QString candidate = stem + QString::number(n);
        if (!m_used.contains(candidate)) {
            // Stores the number returned, not the one after it: until the caller inserts the id,
            // the next call returns the same one.
            next = n;
            return candidate;
        }
    }
}

QJsonObject normalizeCurveProperties(const QString &type, QJsonObject properties)
{
    if (type != QLatin1String("RealtimeChart") && type != QLatin1String("DigitalTimingChart"))
        return properties;
    for (int curve = 0; curve < kCurveCount; ++curve) {
        const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
        const QString modeKey = prefix + QLatin1String("parseMode");
        if (properties.contains(modeKey))
            properties.insert(modeKey, normalizeParseMode(properties.value(modeKey).toString()));
        const QString expressionKey = prefix + QLatin1String("expression");
        if (properties.contains(expressionKey)) {
            const QString expression = normalizeExpression(properties.value(expressionKey).toString());
            // An expression that normalises to nothing loses its key instead of staying as an
            // empty text.
            if (expression.isEmpty())
                properties.remove(expressionKey);
            else
                properties.insert(expressionKey, expression);
        }
    }
    return properties;
}

QJsonObject buildProposedWidget(const QJsonObject &proposal, QSet<QString> &usedIds, int index, QString *error)
{
    WidgetIdPool pool(std::move(usedIds));
    const QJsonObject widget = buildWidget(proposal, pool, index, 0, error);
    // The set was moved into the pool, so it must be handed back on refusal too, or the caller
    // would lose its ids.
    usedIds = pool.takeIds();
    return widget;
}

QJsonObject buildProposedWidget(const QJsonObject &proposal, WidgetIdPool &ids, int index, QString *error)
{
    return buildWidget(proposal, ids, index, 0, error);
}

bool updateProposedWidget(QJsonArray &tree, const QString &id, const QJsonObject &proposal, QString *type,
                          QString *error)
{
    IndexedWidgetTree indexed(tree);
    if (!updateProposedWidget(indexed, id, proposal, type, error))
        return false;
    // Reached only after success, so a refused change never touches the caller's array.
    tree = indexed.toJson();
    return true;
}

bool updateProposedWidget(IndexedWidgetTree &tree, const QString &id, const QJsonObject &proposal, QString *type,
                          QString *error)
{
    const qsizetype node = tree.find(id, kMaxWidgetTreeDepth);
    if (node < 0)
        return false;
    // A copy: the early returns below leave the tree as it was because nothing is written before
    // setWidget.
    QJsonObject target = tree.widget(node);

    const QJsonValue proposedType = proposal.value(kType);
    if (proposedType.isString())
        target.insert(kType, proposedType);
    // Read after the type change, since the steps below follow the new type, not the old one.
    const QString resultType = target.value(kType).toString();

    const QJsonValue geometry = proposal.value(kGeometry);
    if (geometry.isObject())
        target.insert(kGeometry, mergePatchObject(target.value(kGeometry).toObject(), geometry.toObject()));

    const QJsonValue properties = proposal.value(kProperties);
    if (properties.isObject()) {
        const QJsonObject proposed = properties.toObject();
        const QJsonObject current = target.value(kProperties).toObject();
        QJsonObject merged = mergePatchObject(current, proposed);
        const QJsonValue effects = proposed.value(kLedEffects);
        // The general merge has already joined the effects by literal key; this replaces that
        // result with one by state, made from the effects as they were before.
        if (resultType == QLatin1String("LEDIndicator") && effects.isObject())
            merged.insert(kLedEffects, mergeLedEffects(current.value(kLedEffects).toObject(), effects.toObject()));
        merged = normalizeCurveProperties(resultType, merged);
        target.insert(kProperties, normalizeWidgetProperties(resultType, merged, QString()));
    }

    // Runs even when the proposal has no properties, because a change of type alone can leave
    // credentials behind.
    if (target.value(kProperties).isObject()) {
        QJsonObject kept = target.value(kProperties).toObject();
        if (dropForeignCredentials(resultType, kept))
            target.insert(kProperties, kept);
    }

    // An absent key keeps the binding, null removes it, an object is combined with the existing
    // one, and any other value is ignored.
    if (proposal.contains(kBinding)) {
        const QJsonValue binding = proposal.value(kBinding);
        if (binding.isNull())
            target.remove(kBinding);
        else if (binding.isObject())
            target.insert(kBinding, normalizeBinding(target.value(kBinding).toObject(), binding.toObject()));
    }

    if (proposal.contains(kTabIndex))
        target.insert(kTabIndex, proposal.value(kTabIndex));

    const QJsonValue children = proposal.value(kChildren);
    if (children.isArray()) {
        // The ids of the tree without the children being replaced, the changed widget's own
        // included.
        const QHash<QString, qsizetype> replaced = tree.trimmedIdsBelow(node);
        const auto takenElsewhere = [&tree, &replaced](const QString &childId) {
            // Compares counts, not mere presence. An id found once, below this widget, gives 1 > 1
            // and may be used again by the new children; one that also sits elsewhere gives 2 > 1
            // and is refused.
            return tree.trimmedIdCount(childId) > replaced.value(childId);
        };
        QSet<QString> seen;
        // Must stay ahead of both writes below, so that a refusal changes nothing.
        if (!checkReplacementChildren(children.toArray(), takenElsewhere, seen, tree.level(node) + 1, error))
            return false;
        tree.setWidget(node, target);
        tree.setChildren(node, children.toArray());
    } else {
        tree.setWidget(node, target);
    }
    // Gives the type after the change, also when the proposal names none.
    if (type)
        *type = resultType;
    return true;
}

} // namespace vtl
