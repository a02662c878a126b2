/*
 * Finds the CAN cards and channels a data route reaches, loads the DBC database and signal set
 * behind them, and checks a binding against the payload its source can carry.
 * canBindingRouteProblem runs these steps in sequence and returns the first problem as text. Two
 * static caches back the loaders, one for files and one for built signal sets, and they are tied
 * together: reading a changed file again drops the sets built on its old database. Neither cache
 * has a lock, so both loaders assert the GUI thread.
 */
#include "studio/can/cansignalsources.h"

#include "core/binding/bindingobject.h"
#include "core/binding/canbindingfields.h"
#include "core/can/canchannel.h"
#include "core/can/canid.h"
#include "core/can/cansignalset.h"
#include "core/can/isotppairmap.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonValue>
#include <QThread>

namespace vtl {

namespace {

const QString kCardType = QStringLiteral("CanConfigCard");
const QString kIsoTp = QStringLiteral("ISO-TP");
const QString kJ1939 = QStringLiteral("J1939");
const QString kGbt27930 = QStringLiteral("GB/T 27930");
constexpr int kClassicBytes = 8;
constexpr int kFdBytes = 64;
constexpr int kIsoTpBytes = 16384;
// 255 packets of 7 bytes. transportLimit uses it for GB/T 27930 too.
constexpr int kJ1939Bytes = 1785;

bool matchesEveryCard(const QString &cardId)
{
    return cardId.isEmpty() || cardId == kBroadcastRoute;
}

void visitCard(const QJsonObject &widget, const DataRoute &route, QList<CanSignalSource> &out)
{
    if (widget.value(QLatin1String("type")).toString() != kCardType)
        return;
    const QString cardId = widget.value(QLatin1String("id")).toString();
    if (!matchesEveryCard(route.cardId) && cardId != route.cardId)
        return;
    const QJsonObject card = widget.value(QLatin1String("properties")).toObject();
    const QList<CanChannel> channels = readCanChannels(card);
    // A card without channels gives one source with empty endpoint and label, and only if the
    // route names no endpoint. checkSignalMessages skips such a source.
    if (channels.isEmpty()) {
        if (!route.endpoint.isEmpty())
            return;
        CanSignalSource source;
        source.cardId = cardId;
        source.properties = card;
        source.properties.insert(QStringLiteral("canFd"), cardCanFd(card, CanChannel()));
        out.append(source);
        return;
    }
    for (const CanChannel &channel : channels) {
        if (!route.endpoint.isEmpty() && channel.id != route.endpoint)
            continue;
        CanSignalSource source;
        source.cardId = cardId;
        source.endpoint = channel.id;
        source.label = canChannelLabel(channel);
        // Each channel gets its own copy of the card's properties with the channel's values
        // written over them, so later steps read one object and need not know where a value came
        // from.
        source.properties = card;
        source.properties.insert(QStringLiteral("dbcFile"), cardDbcFile(card, channel));
        source.properties.insert(QStringLiteral("canFd"), cardCanFd(card, channel));
        // A blank channel transport leaves the card's own value in place: an ISO-TP card with a
        // blank channel stays ISO-TP.
        if (!channel.canTransport.isEmpty())
            source.properties.insert(QStringLiteral("canTransport"), channel.canTransport);
        out.append(source);
    }
}

// Children are visited whether or not the widget itself matched, so cards nested in other
// containers are found. A value that is no object turns into an empty one, which visitCard
// ignores.
void walk(const QJsonArray &widgets, const DataRoute &route, QList<CanSignalSource> &out)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        visitCard(widget, route, out);
        const QJsonValue children = widget.value(QLatin1String("children"));
        if (children.isArray())
            walk(children.toArray(), route, out);
    }
}

// Lives until the program ends; an entry is replaced only when its file changed.
QHash<QString, CanDatabaseCacheEntry> &databaseCache()
{
    static QHash<QString, CanDatabaseCacheEntry> cache;
    return cache;
}

// Building the decode plans of a large DBC costs tens of milliseconds, and every dialog
// opening, editor check and property row pass asks again for the same database and text.
struct BuiltSignalSet
{
    // Holding the database keeps its address from being reused, so comparing pointers is enough to
    // tell databases apart.
    QSharedPointer<const CanDatabase> database;
    QString text;
    QSharedPointer<const CanSignalSet> set;
};

// A set weighs about what its database does, so only a few are kept: enough for the
// connections of one picker and an editor's last edits. Most recently used first.
constexpr int kKeptSignalSets = 4;

QList<BuiltSignalSet> &signalSetCache()
{
    static QList<BuiltSignalSet> cache;
    return cache;
}

void dropSignalSetsOf(const CanDatabase *database)
{
    signalSetCache().removeIf(
        [database](const BuiltSignalSet &built) { return built.database.data() == database; });
}

// Null counts as cached because a set built without a database depends on its text alone and
// cannot go stale when a file changes.
bool isCachedDatabase(const CanDatabase *database)
{
    if (!database)
        return true;
    const QHash<QString, CanDatabaseCacheEntry> &cache = databaseCache();
    for (const CanDatabaseCacheEntry &entry : cache) {
        if (entry.database.data() == database)
            return true;
    }
    return false;
}

void assertGuiThread(const char *where)
{
    // Checked in debug builds only, and skipped when no application object exists.
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               where, "the DBC cache is used from the GUI thread only");
    Q_UNUSED(where);
}

bool isTransportPayload(const CanId &id, const QJsonObject &properties)
{
    const QString transport = properties.value(QLatin1String("canTransport")).toString();
    if (transport == kIsoTp) {
        const QJsonValue pairsValue = properties.value(QLatin1String("canIsoTpPairs"));
        // An absent key means the default pairs, while a key that is present but empty is parsed
        // as it stands. Pairs that do not parse make every id a plain frame.
        const QString pairsText = pairsValue.isUndefined() ? kDefaultIsoTpPairs : pairsValue.toString();
        const std::optional<IsoTpPairMap> pairs = parseIsoTpPairs(pairsText);
        return pairs && pairs->covers(id);
    }
    // Both protocols use 29-bit ids, so a standard id on such a channel keeps the plain frame
    // limit.
    return id.extended && (transport == kJ1939 || transport == kGbt27930);
}

// Meaningful only after isTransportPayload returned true, since anything other than ISO-TP gets
// the J1939 limit.
int transportLimit(const QJsonObject &properties)
{
    return properties.value(QLatin1String("canTransport")).toString() == kIsoTp ? kIsoTpBytes : kJ1939Bytes;
}

} // namespace

QList<CanSignalSource> collectCanSignalSources(const QJsonArray &widgets, const DataRoute &route)
{
    QList<CanSignalSource> out;
    walk(widgets, route, out);
    return out;
}

QSharedPointer<const CanDatabase> loadCanDatabase(const Project *project, const QString &path, QString *error)
{
    assertGuiThread("loadCanDatabase");
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString base = project ? project->baseDirectory() : QDir::currentPath();
    // An absolute path ignores the base folder. The resulting absolute path is the cache key, so
    // projects that use the same file share one database.
    QFileInfo info(QDir(base), trimmed);
    const QString key = info.absoluteFilePath();
    // A fresh look at the file on every call: one query for its time and size.
    info = QFileInfo(key);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();

    QHash<QString, CanDatabaseCacheEntry> &cache = databaseCache();
    auto it = cache.find(key);
    if (it == cache.end() || it->modified != modified || it->size != size) {
        CanDatabaseCacheEntry entry;
        entry.modified = modified;
        entry.size = size;
        QString message;
        std::optional<CanDatabase> database = readDbcFile(key, &message);
        if (database)
            entry.database = QSharedPointer<const CanDatabase>::create(std::move(*database));
        else
            entry.error = message;
        // Must come before the insert, which overwrites the entry and with it the pointer to the
        // old database. Callers still holding that database keep it alive.
        if (it != cache.end() && it->database)
            dropSignalSetsOf(it->database.data());
        it = cache.insert(key, entry);
    }
    // Set on a cache hit too, so a stored failure reports its message on each call.
    if (error)
        *error = it->error;
    return it->database;
}

QSharedPointer<const CanSignalSet> loadCanSignalSet(const QSharedPointer<const CanDatabase> &database,
                                                    const QString &signalText, QString *error)
{
    assertGuiThread("loadCanSignalSet");
    QList<BuiltSignalSet> &cache = signalSetCache();
    for (qsizetype i = 0; i < cache.size(); ++i) {
        if (cache.at(i).database == database && cache.at(i).text == signalText) {
            // Moving a hit to the front leaves the least recently used set last. With A, B, C, D
            // kept, asking for C gives C, A, B, D, and a new E then pushes out D. A hit does not
            // touch *error, so callers should test the returned pointer.
            if (i > 0)
                cache.move(i, 0);
            return cache.first().set;
        }
    }
    std::optional<CanSignalSet> built = buildCanSignalSet(database, signalText, error);
    if (!built)
        return {};
    const auto set = QSharedPointer<const CanSignalSet>::create(std::move(*built));
    // A database that left the DBC cache gets no entry: nothing would ever drop it.
    if (isCachedDatabase(database.data())) {
        cache.prepend({database, signalText, set});
        if (cache.size() > kKeptSignalSets)
            cache.removeLast();
    }
    return set;
}

QString checkSignalMessages(const QJsonObject &binding, const CanSignalSource &source, const CanSignalSet *signalSet)
{
    if (source.endpoint.isEmpty())
        return QString();
    const std::optional<CanId> id = parseCanId(jsonValueText(binding.value(QLatin1String("canId"))));
    const std::optional<CanSignalDef> field = canSignalFromBinding(binding);
    // An unreadable id or field is not reported here; canBindingRouteProblem has already run
    // canBindingError on the binding.
    if (!id || !field)
        return QString();

    std::optional<CanSignalSet::MessageView> message;
    if (signalSet)
        message = signalSet->findMessage(formatCanId(*id));

    const bool fd = source.properties.value(QLatin1String("canFd")).toBool(false);
    int limit = fd ? kFdBytes : kClassicBytes;
    const bool transport = isTransportPayload(*id, source.properties);
    if (transport)
        limit = transportLimit(source.properties);

    if (message && !message->name.isEmpty()) {
        // A transport payload is put together from several frames, so the FD flag of a single
        // frame does not matter for it.
        if (message->fd && !fd && !transport) {
            return translateText("报文 %1 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接")
                .arg(message->name);
        }
        // The smaller bound wins: on an FD channel (64) a 16-byte message gives 16, so a signal
        // needing 17 bytes is refused.
        limit = qMin(limit, message->length);
    }
    // Passing both strings to one arg call fills the places in a single pass, so a label
    // containing "%2" is not replaced itself.
    if (field->bytesNeeded() > limit)
        return translateText("%1 的信号位域超出 %2 字节的报文范围").arg(source.label, QString::number(limit));
    return QString();
}

QString canBindingRouteProblem(const Project *project, const QJsonArray &widgets, const QJsonObject &binding)
{
    const QString own = canBindingError(binding);
    if (!own.isEmpty())
        return own;
    const DataRoute route{binding.value(QLatin1String("sourceCardId")).toString(),
                          binding.value(QLatin1String("sourceEndpoint")).toString()};
    const QList<CanSignalSource> sources = collectCanSignalSources(widgets, route);
    // Without exactly one channel there is no single limit to check against, so a route matching
    // two channels reports nothing here.
    if (sources.size() != 1 || sources.first().endpoint.isEmpty())
        return QString();
    const CanSignalSource &source = sources.first();

    QString error;
    const QSharedPointer<const CanDatabase> database =
        loadCanDatabase(project, source.properties.value(QLatin1String("dbcFile")).toString(), &error);
    // The text is tested rather than the pointer, because a blank DBC path gives null without an
    // error and the card's own signal text must still be checked.
    if (!error.isEmpty())
        return error;
    const QSharedPointer<const CanSignalSet> set =
        loadCanSignalSet(database, source.properties.value(QLatin1String("canSignals")).toString(), &error);
    if (!set)
        return error;
    return checkSignalMessages(binding, source, set.data());
}

} // namespace vtl
