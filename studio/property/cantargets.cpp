#include "studio/property/cantargets.h"

#include "core/can/cansignaldef.h"
#include "core/can/cansignalset.h"
#include "core/can/isotppairmap.h"
#include "core/project/jsonread.h"
#include "gui/sharedkeys.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/edit/lineedit.h"
#include "studio/can/cansignalsources.h"

#include <QCompleter>
#include <QSet>
#include <QStringListModel>

namespace vtl {

using jsonread::k;

namespace {

// Names each once, in order of first appearance. The first list is taken as it is (each
// set's lists hold no repeats); the look-up set is built only when a second list comes.
struct NameList
{
    QStringList names;
    QSet<QString> seen;
    bool first = true;

    void add(const QStringList &more)
    {
        if (first) {
            names = more;
            first = false;
            return;
        }
        if (seen.isEmpty())
            seen = QSet<QString>(names.cbegin(), names.cend());
        for (const QString &name : more) {
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    }
};

QStringList withoutRepeats(const QStringList &names)
{
    NameList list;
    list.first = false;
    list.add(names);
    return list.names;
}

// "message.signal" of every signal the set defines: database messages by name, signal
// lines by their id. The set's own list also holds bare and ".text" names, which are no
// CAN id or message a command could name.
QStringList listQualifiedSignalNames(const CanSignalSet &set)
{
    QStringList names;
    if (const CanDatabase *database = set.database().data()) {
        for (const CanMessageDef &message : database->messages) {
            for (const CanSignalDef &signal : message.signals)
                names.append(message.name + QLatin1Char('.') + signal.name);
        }
    }
    for (const CanId &id : set.messageIds()) {
        for (const CanSignalDef &signal : set.signalsById().value(id))
            names.append(canSignalRefText(id, signal.name));
    }
    return withoutRepeats(names);
}

// The names of one set. The row rules ask for those of the same few sets on every
// keystroke, and a large DBC file has tens of thousands: a set's body is shared and never
// changes, so its address names it while the kept copy holds it alive. GUI thread only,
// like the sets' own cache.
struct SetNames
{
    CanSignalSet set;
    QStringList signalNames; // "message.signal"
    QStringList messageNames;
};

const SetNames &setNames(const CanSignalSet &set)
{
    static QList<SetNames> kept;
    for (const SetNames &entry : std::as_const(kept)) {
        if (&entry.set.signalsById() == &set.signalsById())
            return entry;
    }
    if (kept.size() >= 8)
        kept.removeFirst();
    kept.append(SetNames{set, listQualifiedSignalNames(set), withoutRepeats(set.messageNames())});
    return kept.constLast();
}

} // namespace

CanTargetSources::Classification CanTargetSources::classifyCanId(const QString &canId) const
{
    Classification result;
    bool found = false;
    for (const CanPreviewSource &source : sources) {
        if (!source.signalSet)
            continue;
        const std::optional<CanSignalSet::MessageView> view = source.signalSet->findMessage(canId);
        // A bare id the set has neither a message nor signal lines for is unknown to it.
        if (!view || (!view->hasSignals && view->name.isEmpty()))
            continue;
        const bool raw = !view->hasSignals;
        const bool free = !view->hasSignals || view->name.isEmpty();
        if (!found) {
            result.rawPayload = raw;
            result.frameFormatFree = free;
            found = true;
        } else {
            result.rawPayload = result.rawPayload || raw;
            result.frameFormatFree = result.frameFormatFree || free;
        }
    }
    return result;
}

CanTargetSources CanTargetSources::forEndpoint(const QString &endpoint) const
{
    if (endpoint.isEmpty())
        return *this;
    CanTargetSources narrowed;
    NameList signalList;
    NameList messageList;
    for (const CanPreviewSource &source : sources) {
        if (source.channel != endpoint)
            continue;
        narrowed.sources.append(source);
        if (source.signalSet) {
            const SetNames &names = setNames(*source.signalSet);
            signalList.add(names.signalNames);
            messageList.add(names.messageNames);
        }
    }
    narrowed.signalNames = signalList.names;
    narrowed.messageNames = messageList.names;
    return narrowed;
}

CanTargetSources canTargetSources(const Project *project, const QJsonArray &widgets, const QString &cardId)
{
    CanTargetSources result;
    NameList signalList;
    NameList messageList;
    for (const CanSignalSource &entry : collectCanSignalSources(widgets, DataRoute{cardId, QString()})) {
        const QJsonObject &properties = entry.properties;
        CanPreviewSource source;
        source.cardId = entry.cardId;
        source.channel = entry.endpoint;
        QString error;
        const QSharedPointer<const CanDatabase> database =
            loadCanDatabase(project, jsonread::text(properties, k("dbcFile")), &error);
        if (error.isEmpty()) {
            // Shared with the other users of the same file and text: the row rules ask on
            // every keystroke.
            const QSharedPointer<const CanSignalSet> set =
                loadCanSignalSet(database, jsonread::text(properties, k("canSignals")), &error);
            if (set)
                source.signalSet = *set;
        }
        if (source.signalSet) {
            const SetNames &names = setNames(*source.signalSet);
            signalList.add(names.signalNames);
            messageList.add(names.messageNames);
        }
        source.canTransport = jsonread::text(properties, k("canTransport"));
        if (source.signalSet && source.canTransport == kCanTransportIsoTp) {
            const QJsonValue pairs = properties.value(k("canIsoTpPairs"));
            QString pairError;
            source.canIsoTpPairs =
                parseIsoTpPairs(pairs.isString() ? pairs.toString() : kDefaultIsoTpPairs, &pairError);
            if (!source.canIsoTpPairs) {
                error = pairError;
                source.signalSet.reset();
            }
        }
        source.dbcError = error;
        source.canTxInitialState = jsonread::text(properties, k("canTxInitialState"));
        source.canFd = jsonread::flag(properties.value(k("canFd")));
        result.sources.append(source);
    }
    result.signalNames = signalList.names;
    result.messageNames = messageList.names;
    return result;
}

QList<CanPreviewSource> commandCanSources(const Project *project, const QJsonArray &widgets,
                                          const QJsonObject &properties)
{
    if (jsonread::text(properties, k("commandMode")) != kSendFormatCan)
        return {};
    return canTargetSources(project, widgets, jsonread::text(properties, k("commandTargetId"))).sources;
}

void setCompleterItems(SableQt::LineEdit *edit, const QStringList &items)
{
    if (QCompleter *completer = edit->completer()) {
        if (auto *model = qobject_cast<QStringListModel *>(completer->model())) {
            if (model->stringList() != items)
                model->setStringList(items);
        }
        return;
    }
    if (items.isEmpty())
        return;
    auto *model = new QStringListModel(items, edit);
    auto *completer = new QCompleter(model, edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(12);
    edit->setCompleter(completer);
    QObject::connect(edit, &QLineEdit::editingFinished, completer, [edit] {
        if (SableQt::CompleterMenu *menu = edit->completerMenu())
            menu->close();
    });
}

} // namespace vtl
