#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QDateTime;
class QTimer;

namespace vtl {

constexpr int kAlarmHistoryLimit = 2000;

// Saves alarm history entries for every project of the process, on a thread of its own.
// Entries are batched, merged under a lock file with what the file already holds, and
// written atomically, so several programs can share one file.
class AlarmHistoryWriter : public QObject
{
    Q_OBJECT

public:
    AlarmHistoryWriter();

    // Called through queued calls from other threads.
    Q_INVOKABLE void append(const QString &path, const QJsonObject &entry);
    Q_INVOKABLE void read(const QString &path);
    Q_INVOKABLE void flush(int deadlineMs);

Q_SIGNALS:
    void ready(const QString &path, const QJsonArray &records);
    void failed(const QString &path, const QString &message);

private:
    QTimer *m_batchTimer = nullptr;
    QHash<QString, QJsonArray> m_pending;
    QHash<QString, QString> m_lastErrors;
};

// The process's writer, created with its thread on first use; lives until the application
// object is destroyed, which gives it one last, bounded chance to save.
AlarmHistoryWriter *alarmHistoryWriter();

// A new "entryId": a random version-4 UUID, lowercase, with hyphens, without braces.
QString newAlarmEntryId();
// An entry's "time": the time in UTC, ISO 8601 with milliseconds (yyyy-MM-ddTHH:mm:ss.zzzZ).
QString alarmEntryTimeText(const QDateTime &time);

// A missing file reads as empty. An empty or unparsable file is kept apart (see the source)
// and reads as empty too, so that later alarms are saved.
QJsonArray readAlarmHistory(const QString &path, QString *error);
// De-duplicated by "entryId", sorted by "time" (stable), the newest 2000.
QJsonArray mergeAlarmHistory(const QJsonArray &first, const QJsonArray &second);
bool writeAlarmHistory(const QString &path, const QJsonArray &entries, int lockTimeoutMs,
                       QJsonArray *merged, QString *error);

// <app data>/alarms/<sha256 of the key>.json; empty when the logic has no alarms.
QString alarmHistoryPath(const QJsonObject &logic, const QString &projectFilePath,
                         const QString &applicationName);

} // namespace vtl
