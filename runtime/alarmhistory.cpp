#include "runtime/alarmhistory.h"

#include "core/common/atomicfile.h"
#include "core/common/lockfiles.h"
#include "core/common/pathtext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcAlarmHistory, "vtl.alarmhistory")

namespace vtl {

namespace {

constexpr int kBatchMs = 250;
constexpr int kRetryMs = 500;
constexpr int kShutdownMs = 2000;

QString tr(const char *text)
{
    return QCoreApplication::translate("vtl::AlarmHistoryWriter", text);
}

// A damaged file is moved aside, never deleted, so that what it held can still be recovered
// while new alarms go to a fresh file. Only under the lock.
QString setAsideDamaged(const QString &path)
{
    // A link to nothing may hold a name that looks free: a plain rename would copy the
    // history through it, out of the folder.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return moveFileAside(path, QFileInfo(path).fileName() + QStringLiteral(".damaged-") + stamp);
}

QJsonArray readHistoryFile(const QString &path, QString *error, QString *setAside)
{
    // Nothing there yet, or a link to nothing that the save will create.
    if (!QFileInfo(path).exists())
        return QJsonArray();
    // A FIFO or a device in the file's place is refused, never opened: opening a FIFO waits
    // for a writer for ever and would hold the writer's thread.
    QString reason;
    const std::optional<QByteArray> read = readRegularFile(path, kMaxProjectFileBytes, &reason);
    if (!read) {
        *error = translateText("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), reason);
        return QJsonArray();
    }
    const QByteArray &bytes = *read;
    if (bytes.trimmed().isEmpty())
        return QJsonArray();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isArray())
        return document.array();
    if (setAside) {
        const QString moved = setAsideDamaged(path);
        if (moved.isEmpty()) {
            *error = QCoreApplication::translate("vtl", "报警历史文件格式无效");
            return QJsonArray();
        }
        *setAside = moved;
        return QJsonArray();
    }
    // Without the lock the file is left alone; the next save moves it aside.
    return QJsonArray();
}

QString historyLockPath(const QString &path)
{
    return path + QStringLiteral(".lock");
}

// The lock file is read when it exists: a FIFO in its place would hold the writer's thread as
// one in the history's place would, a folder or a link would be waited on for ever without a
// word, and a file of the user's there would be taken for a stale lock and deleted.
bool lockUsable(const QString &path, QString *error)
{
    QString reason;
    const QString inTheWay = entryInTheWayOfLock(historyLockPath(path), &reason);
    if (inTheWay.isEmpty())
        return true;
    if (error)
        *error = translateText("无法写入 %1: %2").arg(QDir::toNativeSeparators(inTheWay), reason);
    return false;
}

// Entries that the last save could not take, for a reason it named, are written beside the
// history in a file of their own that nothing held, so that nothing raised is lost: whole under
// a name no one chose, then moved to the first free name (nothing is ever replaced). Returns
// where they are; empty when they could not be written either.
QString keepUnsavedEntries(const QString &path, const QJsonArray &entries)
{
    if (!checkEnvironmentPath(path, nullptr))
        return QString();
    const QFileInfo history(path);
    const QString name = history.fileName() + QStringLiteral(".unsaved-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString whole = history.dir().filePath(
        name + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    if (!writeFileAtomically(whole, QJsonDocument(entries).toJson(QJsonDocument::Compact)))
        return QString();
    const QString moved = moveFileAside(whole, name);
    return moved.isEmpty() ? whole : moved;
}

QString setAsideNotice(const QString &movedTo)
{
    return tr("报警历史文件格式无效，原文件已另存为 %1，新的报警历史写入新文件").arg(movedTo);
}

} // namespace

QString newAlarmEntryId()
{
    // The process's securely seeded generator: the system source can take microseconds per
    // call, and an entry id has to be unique, not secret.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    uchar bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    bytes[6] = uchar((bytes[6] & 0x0f) | 0x40); // version 4: random
    bytes[8] = uchar((bytes[8] & 0x3f) | 0x80); // the variant of RFC 4122
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), sizeof bytes))
        .toString(QUuid::WithoutBraces);
}

QString alarmEntryTimeText(const QDateTime &time)
{
    // Written by hand from 1970 to 9999, a twentieth of the cost of the general formatter;
    // other times as Qt writes them.
    constexpr qint64 kDayMs = 86400000;
    constexpr qint64 kYear10000Ms = 253402300800000;
    const qint64 ms = time.isValid() ? time.toMSecsSinceEpoch() : -1;
    if (ms < 0 || ms >= kYear10000Ms)
        return time.toUTC().toString(Qt::ISODateWithMs);
    // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar, eras of 400 years
    // counted from 0000-03-01).
    const qint64 z = ms / kDayMs + 719468;
    const qint64 era = z / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    const int msOfDay = int(ms % kDayMs);

    QString text(24, Qt::Uninitialized);
    QChar *out = text.data();
    const auto digits = [&out](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            out[i] = QLatin1Char(char('0' + value % 10));
        out += count;
    };
    const auto put = [&out](char c) { *out++ = QLatin1Char(c); };
    digits(year, 4);
    put('-');
    digits(month, 2);
    put('-');
    digits(day, 2);
    put('T');
    digits(msOfDay / 3600000, 2);
    put(':');
    digits(msOfDay / 60000 % 60, 2);
    put(':');
    digits(msOfDay / 1000 % 60, 2);
    put('.');
    digits(msOfDay % 1000, 3);
    put('Z');
    return text;
}

QJsonArray readAlarmHistory(const QString &path, QString *error)
{
    QString ignored;
    return readHistoryFile(path, error ? error : &ignored, nullptr);
}

QJsonArray mergeAlarmHistory(const QJsonArray &first, const QJsonArray &second)
{
    struct Kept
    {
        QJsonValue value;
        QDateTime time;
    };
    QList<Kept> kept;
    kept.reserve(first.size() + second.size());
    QSet<QString> seen;
    for (const QJsonArray *list : {&first, &second}) {
        for (const QJsonValue &v : *list) {
            const QJsonObject o = v.toObject();
            const QString id = o.value(QLatin1String("entryId")).toString();
            if (!id.isEmpty()) {
                if (seen.contains(id))
                    continue;
                seen.insert(id);
            }
            kept.append(Kept{v, QDateTime::fromString(o.value(QLatin1String("time")).toString(),
                                                      Qt::ISODateWithMs)});
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
        if (!a.time.isValid() || !b.time.isValid())
            return !a.time.isValid() && b.time.isValid();
        return a.time < b.time;
    });
    QJsonArray out;
    for (qsizetype i = qMax<qsizetype>(0, kept.size() - kAlarmHistoryLimit); i < kept.size(); ++i)
        out.append(kept[i].value);
    return out;
}

static bool writeHistory(const QString &path, const QJsonArray &entries, int lockTimeoutMs,
                         QJsonArray *merged, QString *error, QString *setAside)
{
    // The folder comes from the environment: one whose name is not valid UTF-8 would be
    // made again as its twin.
    if (!checkEnvironmentPath(path, error))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!lockUsable(path, error))
        return false;
    QLockFile lock(historyLockPath(path));
    if (!lock.tryLock(qMax(0, lockTimeoutMs))) {
        // Held by another program: retried later without a message.
        if (lock.error() != QLockFile::LockFailedError)
            *error = tr("无法锁定报警历史文件：%1").arg(path);
        return false;
    }
    const QJsonArray file = readHistoryFile(path, error, setAside);
    if (!error->isEmpty())
        return false;
    const QJsonArray all = mergeAlarmHistory(file, entries);
    if (!writeFileAtomically(path, QJsonDocument(all).toJson(QJsonDocument::Compact), error))
        return false;
    *merged = all;
    return true;
}

bool writeAlarmHistory(const QString &path, const QJsonArray &entries, int lockTimeoutMs,
                       QJsonArray *merged, QString *error)
{
    QString message;
    QString movedTo;
    QJsonArray result;
    const bool ok = writeHistory(path, entries, lockTimeoutMs, &result, &message, &movedTo);
    if (merged)
        *merged = result;
    if (error)
        *error = message;
    return ok;
}

QString alarmHistoryPath(const QJsonObject &logic, const QString &projectFilePath,
                         const QString &applicationName)
{
    if (logic.value(QLatin1String("alarms")).toArray().isEmpty())
        return QString();
    QString key;
    const QJsonValue id = logic.value(QLatin1String("id"));
    if (id.isString())
        key = id.toString();
    else if (!projectFilePath.isEmpty())
        key = projectFilePath;
    else
        key = applicationName;
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/alarms/")
           + QString::fromLatin1(digest) + QStringLiteral(".json");
}

AlarmHistoryWriter::AlarmHistoryWriter() : m_batchTimer(new QTimer(this))
{
    m_batchTimer->setSingleShot(true);
    connect(m_batchTimer, &QTimer::timeout, this, [this] { flush(0); });
}

void AlarmHistoryWriter::append(const QString &path, const QJsonObject &entry)
{
    QJsonArray &list = m_pending[path];
    list.append(entry);
    while (list.size() > kAlarmHistoryLimit)
        list.removeFirst();
    if (!m_batchTimer->isActive())
        m_batchTimer->start(kBatchMs);
}

void AlarmHistoryWriter::read(const QString &path)
{
    QString error;
    QString movedTo;
    QJsonArray records;
    if (!checkEnvironmentPath(path, &error)) {
        Q_EMIT failed(path, tr("报警历史读取失败：%1").arg(error));
        return;
    }
    {
        // Only a holder of the lock may move a damaged file aside.
        QLockFile lock(historyLockPath(path));
        const bool locked = QFileInfo::exists(QFileInfo(path).absolutePath()) && lockUsable(path, nullptr)
                            && lock.tryLock(0);
        records = readHistoryFile(path, &error, locked ? &movedTo : nullptr);
    }
    if (!error.isEmpty()) {
        Q_EMIT failed(path, tr("报警历史读取失败：%1").arg(error));
        return;
    }
    if (!movedTo.isEmpty())
        Q_EMIT failed(path, setAsideNotice(movedTo));
    Q_EMIT ready(path, mergeAlarmHistory(records, m_pending.value(path)));
}

void AlarmHistoryWriter::flush(int deadlineMs)
{
    m_batchTimer->stop();
    const QDeadlineTimer deadline(deadlineMs, Qt::CoarseTimer);
    const QStringList paths = m_pending.keys();
    QStringList refused;
    for (const QString &path : paths) {
        QJsonArray merged;
        QString error;
        QString movedTo;
        const int remaining = int(qMax<qint64>(0, deadline.remainingTime()));
        const bool ok = writeHistory(path, m_pending.value(path), remaining, &merged, &error, &movedTo);
        if (!movedTo.isEmpty())
            Q_EMIT failed(path, setAsideNotice(movedTo));
        if (ok) {
            m_pending.remove(path);
            m_lastErrors.remove(path);
            Q_EMIT ready(path, merged);
        } else if (!error.isEmpty()) {
            refused.append(path);
            if (error != m_lastErrors.value(path)) {
                m_lastErrors.insert(path, error);
                Q_EMIT failed(path, tr("报警历史保存失败：%1").arg(error));
            }
        }
    }
    if (m_pending.isEmpty())
        return;
    if (deadlineMs == 0) {
        m_batchTimer->start(kRetryMs);
        return;
    }
    qCWarning(lcAlarmHistory, "Could not finish saving all alarm history before shutdown");
    // A save that failed for a reason it named will not succeed later either: what it held is
    // kept. One that waited for another program's lock leaves the entries to be lost.
    for (const QString &path : refused) {
        const QString kept = keepUnsavedEntries(path, m_pending.value(path));
        if (!kept.isEmpty()) {
            qCWarning(lcAlarmHistory, "Alarm history that could not be saved was kept in %s",
                      qUtf8Printable(QDir::toNativeSeparators(kept)));
            m_pending.remove(path);
        }
    }
}

namespace {

class AlarmHistoryService : public QObject
{
public:
    explicit AlarmHistoryService(QObject *parent) : QObject(parent), m_writer(new AlarmHistoryWriter)
    {
        m_writer->moveToThread(&m_thread);
        connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
        m_thread.start();
        // Returns once the thread runs its event loop, so that even a program that ends at
        // once still gets its last save.
        QSemaphore running;
        QMetaObject::invokeMethod(m_writer, [&running] { running.release(); }, Qt::QueuedConnection);
        running.acquire();
    }

    ~AlarmHistoryService() override
    {
        // The last chance to save, bounded by the writer's own deadline.
        QMetaObject::invokeMethod(m_writer, "flush", Qt::BlockingQueuedConnection, Q_ARG(int, kShutdownMs));
        m_thread.quit();
        m_thread.wait();
    }

    AlarmHistoryWriter *writer() const { return m_writer; }

private:
    QThread m_thread;
    AlarmHistoryWriter *m_writer;
};

QPointer<AlarmHistoryService> &service()
{
    static QPointer<AlarmHistoryService> instance;
    return instance;
}

} // namespace

AlarmHistoryWriter *alarmHistoryWriter()
{
    QPointer<AlarmHistoryService> &s = service();
    if (!s) {
        s = new AlarmHistoryService(QCoreApplication::instance());
        // Ended from the application object's destructor while events are still delivered;
        // later, when its children go, a queued call to the writer would be dropped.
        qAddPostRoutine([] { delete service().data(); });
    }
    return s->writer();
}

} // namespace vtl
