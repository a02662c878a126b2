/*
 * Works out which CAN signals differ between a card's old and new definition text and carries the
 * result into the project's references. The old and new lines are first paired into a change map
 * with an index by bare name; one review object then holds both, together with the old signal set
 * and the rows collected so far. Data points are reviewed first and the widget tree after them,
 * and each reference is checked by name and by the connection it can reach before it is rewritten
 * or merely listed. The changes are computed before anything is looked up, and without a usable
 * old set the map stays empty and only the card's text is replaced. The confirming function runs
 * all this on a copy and hands the copy over only when the user agrees or no reference is
 * affected.
 */
#include "studio/review/cansignalreview.h"

#include "core/binding/bindingobject.h"
#include "core/can/caninitialstate.h"
#include "core/can/cansignalset.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "kit/components/basic/label.h"
#include "kit/components/dialogs/messagebox.h"
#include "gui/dialoghelpers.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/can/cansignalsources.h"
#include "studio/studioshared.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace vtl {

namespace {

const QString kCanSignalsKey = QStringLiteral("canSignals");
const QString kInitialStateKey = QStringLiteral("canTxInitialState");
const QString kKeyKey = QStringLiteral("key");
const QString kJsonPathKey = QStringLiteral("jsonPath");

// The definition line with the name blanked: equal exactly when all but the name is.
QString signalSignature(const CanSignalLine &line)
{
    CanSignalLine blank = line;
    blank.signal.name = QStringLiteral("_");
    return canSignalDefText(blank);
}

QString signalKey(const CanSignalLine &line)
{
    return canSignalRefText(line.id, line.signal.name);
}

// Where a reference gets its data or sends its command. An empty card id stands for any card, and
// of the endpoint only whether it is set plays a part in the matching.
struct Route
{
    QString cardId;
    QString endpoint;
};

Route bindingRoute(const QJsonObject &object)
{
    return Route{jsonread::text(object, QLatin1String("sourceCardId")),
                 jsonread::text(object, QLatin1String("sourceEndpoint"))};
}

// The numbers are handed on unchanged as RouteRequest::mode and are part of the memo key, so they
// cannot be renumbered freely.
enum BindingKind { TextKey = 0, CanKind = 2 };

// The working record of one review.
class CanSignalChangeReview
{
public:
    CanSignalChangeReview(const Project &project, const QString &cardId)
        : project(project)
        , cardId(cardId)
        , parseMode(project.serialParseMode())
    {
    }

    // 0: the route cannot reach the edited card; 1: only that card; 2: that card among others.
    int routeMatch(const Route &route, int kind);
    // The review of one key of an object; rewrites the key when the change is unambiguous.
    QString keyChange(QJsonObject &object, const QString &keyName, const Route &route, int kind);
    // The review of a binding object, changed in place; its route is its own.
    QString bindingChange(QJsonObject &binding);
    // Held by reference, so the project must outlive the review. Route matching reads its widgets,
    // which the caller replaces only after the tree walk has returned; every match is therefore
    // made against the same tree.
    const Project &project;
    QString cardId;
    QString parseMode;
    // Empty when the old text builds no signal set. The change map then stays empty too, and
    // command texts are not examined.
    std::optional<CanSignalSet> oldSet;
    SignalChangeMap changes;
    SignalNameIndex names;
    QSet<QString> dbcNames;
    QList<ReferenceRow> rows;
    QHash<QString, int> routeMatches;
};

int CanSignalChangeReview::routeMatch(const Route &route, int kind)
{
    // The endpoint enters the key only as set or not set, because the lookup below receives no
    // more than that; two routes to one card with different endpoints share an entry. Anything new
    // that influences the match must be added to this key, or a remembered answer would be
    // returned for the wrong route.
    const QString memoKey = QString::number(kind) + QLatin1Char('\n') + route.cardId + QLatin1Char('\n')
                          + (route.endpoint.isEmpty() ? QString() : QStringLiteral("1"));
    const auto known = routeMatches.constFind(memoKey);
    if (known != routeMatches.cend())
        return *known;
    RouteRequest request;
    request.mode = kind;
    const QList<QPair<QString, QString>> candidates =
        matchingConnectionCards(project.widgets, request, !route.endpoint.isEmpty(), parseMode);
    // An empty card id and the broadcast route accept every candidate; otherwise only the named
    // card counts.
    const bool anyCard = route.cardId.isEmpty() || route.cardId == kBroadcastRoute;
    int reachable = 0;
    bool reachesCard = false;
    for (const QPair<QString, QString> &candidate : candidates) {
        if (!anyCard && candidate.first != route.cardId)
            continue;
        ++reachable;
        reachesCard = reachesCard || candidate.first == cardId;
    }
    // With cards A and B as candidates and A being edited, a route without a card id gives 2, a
    // route to A gives 1 and a route to B gives 0.
    const int match = !reachesCard ? 0 : (reachable == 1 ? 1 : 2);
    routeMatches.insert(memoKey, match);
    return match;
}

QString CanSignalChangeReview::keyChange(QJsonObject &object, const QString &keyName, const Route &route, int kind)
{
    const QString name = jsonread::text(object, keyName);
    bool bare = false;
    bool ambiguous = false;
    const SignalChange *change = findSignalChange(changes, names, name, &bare, &ambiguous);
    // An empty result means there is nothing to report, and callers add no row for it. The name is
    // tested before the route, so references to unaffected signals cost no connection lookup.
    if (!change && !ambiguous)
        return QString();
    const int match = routeMatch(route, kind);
    if (match == 0)
        return QString();
    // The other reachable cards may still use the old name, so the key is reported but left as it
    // is.
    if (match == 2)
        return translateText("%1 · 多连接，需核对").arg(name);
    // A bare name that several changed signals bore cannot tell which one it meant.
    if (ambiguous)
        return translateText("%1 · 多个报文有同名信号，需核对").arg(name);
    // The bare name may mean the signal of the DBC file instead of the changed one, so it is not
    // rewritten. A reference by full key does not have this doubt and passes.
    if (bare && dbcNames.contains(name))
        return translateText("%1 · 存在同名 DBC 信号，需核对").arg(name);
    if (!change)
        return QString();
    // The full key is written even where a bare name stood: "Speed" becomes "0x1A0.Velocity". A
    // removed signal or a change of definition alone has no new key, so the object stays untouched
    // although a text is returned; callers must compare the object to learn whether it changed.
    if (!change->newKey.isEmpty())
        object.insert(keyName, change->newKey);
    return change->describe(name, change->newKey);
}

QString CanSignalChangeReview::bindingChange(QJsonObject &binding)
{
    // A binding that stores no parse mode is treated as a key-value binding.
    QString mode = jsonread::text(binding, kParseModeKey);
    if (mode.isEmpty())
        mode = kParseModeKeyValue;
    const Route route = bindingRoute(binding);
    if (mode == kParseModeKeyValue)
        return keyChange(binding, kKeyKey, route, TextKey);
    if (mode == kParseModeCanSignalName)
        return keyChange(binding, kKeyKey, route, CanKind);
    if (mode == kParseModeJsonPath) {
        const QString path = jsonread::text(binding, kJsonPathKey);
        // Only a path without a dot is a plain key that can name a signal; a path with several
        // steps is not reviewed.
        if (path.contains(QLatin1Char('.')))
            return QString();
        const QString result = keyChange(binding, kJsonPathKey, route, TextKey);
        const QString rewritten = jsonread::text(binding, kJsonPathKey);
        // The new key contains a dot, as in "0x1A0.Velocity", and would be taken for a path of two
        // steps. The binding is therefore turned into a key-value binding with that key, and its
        // path is emptied.
        if (rewritten != path) {
            binding.insert(kParseModeKey, kParseModeKeyValue);
            binding.insert(kKeyKey, rewritten);
            binding.insert(kJsonPathKey, QString());
        }
        return result;
    }
    return QString();
}

// Rewrites the signal names of "name=value" assignments of one message; notes go to notes.
QString rewriteSignalAssignments(CanSignalChangeReview &review, const QString &text, const CanId &message,
                                 int routeMatch, QStringList &notes)
{
    // A name counts only at the start of the text or after a comma, semicolon or line break, and
    // only when an equals sign follows, so a word inside a value is left alone. Group 1 is the
    // bare name without the surrounding spaces.
    static const QRegularExpression pattern(QStringLiteral("(?:^|[,;\\n])\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*="));
    QString result = text;
    qsizetype shift = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const auto change = review.changes.constFind(canSignalRefText(message, name));
        if (change == review.changes.cend())
            continue;
        // Several cards could receive this command, so the assignment is noted and the text kept.
        if (routeMatch == 2) {
            notes << translateText("%1 · 多连接，需核对").arg(change->oldName);
            continue;
        }
        notes << change->describe(change->oldName, change->newName);
        if (change->newName.isEmpty())
            continue;
        // Match positions refer to the unchanged input, while the replacements alter the length of
        // the result. In "Speed=1,Gear=2", renaming Speed to Velocity adds 3, so Gear, found at 8,
        // is replaced at 11. Without the shift every later replacement would hit the wrong
        // characters.
        result.replace(match.capturedStart(1) + shift, name.size(), change->newName);
        shift += change->newName.size() - name.size();
    }
    return result;
}

void reviewDisplayReferences(CanSignalChangeReview &review, QJsonObject &widget, QJsonObject &properties)
{
    const QString type = jsonread::text(widget, QLatin1String("type"));
    const QString label = referenceLabel(widget);
    if (widget.value(QLatin1String("binding")).isObject()) {
        QJsonObject binding = widget.value(QLatin1String("binding")).toObject();
        const QString result = review.bindingChange(binding);
        if (!result.isEmpty()) {
            widget.insert(QStringLiteral("binding"), binding);
            review.rows.append({translateText("显示控件"), label, result});
        }
    }

    const bool timing = type == QLatin1String("DigitalTimingChart");
    if (timing || type == QLatin1String("RealtimeChart")) {
        // These counts bound the channel indexes that are read, from 0 to 31 or from 0 to 7; a
        // channel beyond them would not be reviewed.
        const int count = timing ? 32 : 8;
        const QString category = timing ? translateText("数字时序图") : translateText("实时曲线");
        for (int i = 0; i < count; ++i) {
            const QJsonObject original = readBindingObject(properties, i);
            QJsonObject binding = original;
            const QString result = review.bindingChange(binding);
            if (result.isEmpty())
                continue;
            // Channel bindings live flat in the properties, for example as "_curve_0_key". Only
            // fields that the review altered are written back, so a reference that is merely
            // listed leaves the properties as they were. All three keys are compared because a
            // JSON path binding can change its mode as well as its key.
            for (const QString &key : {kKeyKey, kParseModeKey, kJsonPathKey}) {
                if (binding.value(key) != original.value(key))
                    properties.insert(QStringLiteral("_curve_%1_").arg(i) + key, binding.value(key));
            }
            review.rows.append(
                {category, QStringLiteral("%1 · %2").arg(label, channelDisplayName(properties, i)), result});
        }
    }

    if (type == QLatin1String("DataTable")
        && jsonread::text(properties, QLatin1String("recordSource")) != QLatin1String("points")) {
        QJsonArray columns = properties.value(QLatin1String("recordColumns")).toArray();
        // The route is read once from the table's own properties, since all columns share that
        // source.
        const Route route = bindingRoute(properties);
        bool changed = false;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (!columns.at(c).isObject())
                continue;
            QJsonObject column = columns.at(c).toObject();
            const QString result = review.keyChange(column, QStringLiteral("field"), route, TextKey);
            if (result.isEmpty())
                continue;
            // A column can be reported without being rewritten, so the array is touched only on a
            // real difference.
            if (column != columns.at(c).toObject()) {
                columns.replace(c, column);
                changed = true;
            }
            review.rows.append({translateText("数据表格"), label, result});
        }
        if (changed)
            properties.insert(QStringLiteral("recordColumns"), columns);
    }
}

void reviewSendReferences(CanSignalChangeReview &review, QJsonObject &widget, QJsonObject &properties)
{
    const QString type = jsonread::text(widget, QLatin1String("type"));
    if (CommandEncoder::commandRoute(properties, type).kind != CommandRoute::Can || !review.oldSet)
        return;
    // The id is looked up in the old set because the command was written against the old
    // definitions; in the new set the message may be gone.
    const std::optional<CanSignalSet::MessageView> message =
        review.oldSet->findMessage(jsonread::text(properties, QLatin1String("canId")));
    const Route route{jsonread::text(properties, QLatin1String("commandTargetId")),
                      jsonread::text(properties, QLatin1String("commandEndpoint"))};
    if (!message || !message->hasSignals)
        return;
    const int match = review.routeMatch(route, CanKind);
    if (match == 0)
        return;

    QStringList notes;
    for (const char *key : {"commandTemplate", "command", "onCommand", "offCommand"}) {
        const QString name = QString::fromLatin1(key);
        if (!properties.value(name).isString())
            continue;
        const QString text = properties.value(name).toString();
        // The message's defined id is used rather than the widget's own canId text, because the
        // change map is keyed by the id as the definition lines hold it.
        const QString rewritten = rewriteSignalAssignments(review, text, message->definedId, match, notes);
        if (rewritten != text)
            properties.insert(name, rewritten);
    }
    QJsonArray options = properties.value(QLatin1String("options")).toArray();
    bool optionsChanged = false;
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (!options.at(i).isObject())
            continue;
        QJsonObject option = options.at(i).toObject();
        // An option with a blank value is reviewed through its label. If that text is rewritten,
        // the result is stored as the value and the label stays as it was.
        QString text = jsonread::text(option, QLatin1String("value")).trimmed();
        if (text.isEmpty())
            text = jsonread::text(option, QLatin1String("label"));
        const QString rewritten = rewriteSignalAssignments(review, text, message->definedId, match, notes);
        if (rewritten == text)
            continue;
        option.insert(QStringLiteral("value"), rewritten);
        options.replace(i, option);
        optionsChanged = true;
    }
    if (optionsChanged)
        properties.insert(QStringLiteral("options"), options);

    // One signal is often set by several commands of the same widget, for instance both on and
    // off; its note is kept once, and the widget gets a single row.
    notes.removeDuplicates();
    if (!notes.isEmpty())
        review.rows.append({translateText("发送控件"), referenceLabel(widget), notes.join(QStringLiteral(" · "))});
}

QList<CanSignalLine> signalLines(const QString &text)
{
    // Text that cannot be parsed counts as having no signals.
    return parseCanSignalLines(text).value_or(QList<CanSignalLine>());
}

} // namespace

QString SignalChange::describe(const QString &name, const QString &newText) const
{
    // An empty new key means the signal is gone or kept its key; definitionChanged tells the two
    // apart. The replacement text is passed in because bindings show the full new key while
    // command texts show only the new name.
    if (newKey.isEmpty()) {
        return definitionChanged ? translateText("%1 · 信号定义已更改").arg(name)
                                 : translateText("%1 · 信号已移除，需核对").arg(name);
    }
    const QString moved = QStringLiteral("%1 → %2").arg(name, newText);
    return definitionChanged ? translateText("%1 · 信号定义已更改").arg(moved) : moved;
}

SignalNameIndex indexSignalNames(const SignalChangeMap &changes)
{
    SignalNameIndex names;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        names[it->oldName].append(it.key());
    return names;
}

const SignalChange *findSignalChange(const SignalChangeMap &changes, const SignalNameIndex &names, const QString &name,
                                     bool *bare, bool *ambiguous)
{
    if (bare)
        *bare = false;
    if (ambiguous)
        *ambiguous = false;
    // The full key is tried first, since it identifies one signal exactly. The returned pointer
    // refers into the map and is valid only while the map is not modified.
    const auto byKey = changes.constFind(name);
    if (byKey != changes.cend())
        return &*byKey;
    const auto byName = names.constFind(name);
    if (byName == names.cend() || byName->isEmpty())
        return nullptr;
    if (bare)
        *bare = true;
    if (byName->size() > 1) {
        if (ambiguous)
            *ambiguous = true;
        return nullptr;
    }
    const auto change = changes.constFind(byName->first());
    return change == changes.cend() ? nullptr : &*change;
}

SignalChangeMap computeSignalChanges(const QList<CanSignalLine> &oldEntries, const QList<CanSignalLine> &newEntries,
                                     const QHash<QString, QString> &renamedKeys)
{
    // The key lists keep the order of first appearance, which a hash would lose. When a key occurs
    // twice it is listed once, and its last line wins.
    QHash<QString, CanSignalLine> oldByKey;
    QStringList oldKeys;
    for (const CanSignalLine &line : oldEntries) {
        const QString key = signalKey(line);
        if (!oldByKey.contains(key))
            oldKeys << key;
        oldByKey.insert(key, line);
    }
    QHash<QString, CanSignalLine> newByKey;
    QStringList newKeys;
    for (const CanSignalLine &line : newEntries) {
        const QString key = signalKey(line);
        if (!newByKey.contains(key))
            newKeys << key;
        newByKey.insert(key, line);
    }

    // New keys already claimed by a rename are kept out of the added signals, so no removed signal
    // can be paired with them by definition.
    QSet<QString> renameTargets;
    for (auto it = renamedKeys.cbegin(); it != renamedKeys.cend(); ++it)
        renameTargets.insert(it.value());
    QHash<QString, QStringList> added;
    for (const QString &key : std::as_const(newKeys)) {
        if (!oldByKey.contains(key) && !renameTargets.contains(key))
            added[signalSignature(newByKey.value(key))] << key;
    }
    QHash<QString, QStringList> removed;
    QHash<QString, QString> signatures;
    for (const QString &key : std::as_const(oldKeys)) {
        const QString signature = signalSignature(oldByKey.value(key));
        signatures.insert(key, signature);
        if (!newByKey.contains(key) && !renamedKeys.contains(key))
            removed[signature] << key;
    }

    SignalChangeMap changes;
    for (const QString &key : std::as_const(oldKeys)) {
        const CanSignalLine &old = oldByKey[key];
        const QString &signature = signatures[key];
        // A key without a rename is its own target, so a kept signal and a renamed one take the
        // same path.
        const QString target = renamedKeys.value(key, key);
        QString successorKey;
        if (newByKey.contains(target)) {
            successorKey = target;
        } else {
            const QStringList gone = removed.value(signature);
            const QStringList fresh = added.value(signature);
            // The pairing must be one to one. If A and B were removed and a single C with the same
            // definition was added, C could replace either, so both count as removed.
            if (gone.size() == 1 && gone.first() == key && fresh.size() == 1)
                successorKey = fresh.first();
        }
        SignalChange change;
        change.oldName = old.signal.name;
        if (successorKey.isEmpty()) {
            // Stored with an empty new key and definitionChanged still false, the combination that
            // describe reports as a removal.
            changes.insert(key, change);
            continue;
        }
        const CanSignalLine &successor = newByKey[successorKey];
        change.definitionChanged = signalSignature(successor) != signature;
        if (successorKey != key) {
            change.newName = successor.signal.name;
            change.newKey = successorKey;
        } else if (!change.definitionChanged) {
            continue;
        }
        changes.insert(key, change);
    }
    return changes;
}

std::optional<QList<ReferenceRow>> reviewCanSignalChange(Project &project, const QString &cardId,
                                                         const CanSignalEdit &edit, QString *error)
{
    const QJsonObject card = findWidgetById(project.widgets, cardId);
    if (card.isEmpty() || cardId.isEmpty()) {
        if (error)
            *error = translateText("找不到 CAN 连接卡 %1").arg(cardId);
        return std::nullopt;
    }
    QJsonObject properties = card.value(kPropertiesKey).toObject();
    const QString oldText = jsonread::text(properties, kCanSignalsKey);
    QString dbcError;
    const QSharedPointer<const CanDatabase> database =
        loadCanDatabase(&project, jsonread::text(properties, QLatin1String("dbcFile")), &dbcError);

    QString buildError;
    // The new text has to build a set before anything is written, so a failure here returns with
    // the project unchanged.
    const std::optional<CanSignalSet> newSet = buildCanSignalSet(database, edit.text, &buildError);
    if (!newSet) {
        if (error)
            *error = translateText("新的信号定义无法使用：%1").arg(buildError);
        return std::nullopt;
    }

    CanSignalChangeReview review(project, cardId);
    review.oldSet = buildCanSignalSet(database, oldText);
    // Both texts have to build against the same database before their lines are compared.
    if (review.oldSet)
        review.changes = computeSignalChanges(signalLines(oldText), signalLines(edit.text), edit.renames);
    review.names = indexSignalNames(review.changes);
    // Only the local copy of the card's properties gets the new text here; it reaches the project
    // during the tree walk below.
    properties.insert(kCanSignalsKey, edit.text);

    if (!review.changes.isEmpty()) {
        if (database) {
            for (const CanMessageDef &message : database->messages) {
                for (const CanSignalDef &signal : message.signals)
                    review.dbcNames.insert(signal.name);
            }
        }
        QHash<QString, QString> nameMap;
        // Every changed signal is mapped from its old key to the name it now has; one that was
        // removed or only redefined keeps its old name.
        for (auto it = review.changes.cbegin(); it != review.changes.cend(); ++it)
            nameMap.insert(it.key(), it->newName.isEmpty() ? it->oldName : it->newName);

        // Dereferencing the old set is possible here because changes are computed only when it
        // exists.
        const std::optional<QString> mapping = checkCanInitialMapping(
            *review.oldSet, *newSet, jsonread::text(properties, kInitialStateKey), nameMap);
        if (mapping) {
            properties.insert(kInitialStateKey, *mapping);
            QString mappingError;
            // The mapping is checked against the new definitions. If it no longer parses, it is
            // still stored and the row shows the parser's message instead of the confirmation.
            const bool passes = parseCanInitialMapping(*newSet, *mapping, &mappingError).has_value();
            QJsonObject shown = card;
            shown.insert(kPropertiesKey, properties);
            review.rows.append(
                {translateText("连接卡"), referenceLabel(shown), passes ? translateText("发送初值保留原配对") : mappingError});
        }

        QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
        bool pointsChanged = false;
        for (qsizetype i = 0; i < points.size(); ++i) {
            QJsonObject point = points.at(i).toObject();
            if (!point.value(QLatin1String("binding")).isObject())
                continue;
            QJsonObject binding = point.value(QLatin1String("binding")).toObject();
            const QString result = review.bindingChange(binding);
            if (result.isEmpty())
                continue;
            review.rows.append({translateText("数据点"), jsonread::text(point, QLatin1String("name")), result});
            // A point that is only listed keeps its binding, so the array and the logic are
            // written back only after a rewrite.
            if (binding != point.value(QLatin1String("binding")).toObject()) {
                point.insert(QStringLiteral("binding"), binding);
                points.replace(i, point);
                pointsChanged = true;
            }
        }
        if (pointsChanged)
            project.logic.insert(QStringLiteral("points"), points);
    }

    bool cardSeen = false;
    project.widgets = editWidgetTree(project.widgets, [&](QJsonObject &widget) {
        // Only the first widget met with this id is taken as the card; a later one with the same
        // id is reviewed like any other widget.
        const bool isCard = !cardSeen && jsonread::text(widget, QLatin1String("id")) == cardId;
        cardSeen = cardSeen || isCard;
        // The card starts from the prepared properties, which already hold the new text and the
        // initial state. Starting from its stored ones would lose both.
        QJsonObject own = isCard ? properties : widget.value(kPropertiesKey).toObject();
        const QJsonObject before = widget;
        if (!review.changes.isEmpty()) {
            reviewDisplayReferences(review, widget, own);
            reviewSendReferences(review, widget, own);
        }
        // The review functions change this separate copy of the properties, so it has to be put
        // back. The card is always written, even when no signal changed, because its text is new.
        if (isCard || own != widget.value(kPropertiesKey).toObject())
            widget.insert(kPropertiesKey, own);
        return widget != before;
    });
    return review.rows;
}

bool confirmCanSignalChange(Project &project, const QString &cardId, const CanSignalEdit &edit, QWidget *parent)
{
    const QJsonObject card = findWidgetById(project.widgets, cardId);
    if (!card.isEmpty()
        && card.value(kPropertiesKey).toObject().value(kCanSignalsKey).toString() == edit.text)
        return true;
    // All changes go into this copy, so every return of false leaves the caller's project as it
    // was.
    Project reviewed = project;
    QString error;
    const std::optional<QList<ReferenceRow>> rows = reviewCanSignalChange(reviewed, cardId, edit, &error);
    if (!rows) {
        // exec runs its own event loop, in which the parent can be destroyed and take the box with
        // it. The guarded pointer is then null and the delete below does nothing.
        QPointer<SableQt::MessageBox> box =
            new SableQt::MessageBox(translateText("无法核对信号变更"), error, dialogParentWindow(parent));
        // The message can contain the card id and parser text, which must appear literally and not
        // be read as rich text.
        box->contentLabel()->setTextFormat(Qt::PlainText);
        box->hideCancelButton();
        box->exec();
        delete box.data();
        return false;
    }
    // Without affected references there is nothing to ask, and the reviewed project is adopted at
    // once.
    if (!rows->isEmpty()
        && !showImpactDialog(parent, translateText("CAN 信号变更影响范围"), translateText("确认后会更新可唯一定位的引用。"), *rows,
                             translateText("继续保存"), translateText("返回编辑"), QStringLiteral("canSignalImpact"))) {
        return false;
    }
    project = reviewed;
    return true;
}

} // namespace vtl
