#pragma once

#include "comm/s7/s7records.h"
#include "core/s7/s7settings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <atomic>
#include <memory>

class QTimer;

namespace vtl {

// The thread-side half of one S7 connection card: owns the Snap7 connection, connects and
// reconnects, reads the card's items one at a time by due time and performs queued writes
// before reads. Driven only by calls the client posts to its thread; every signal carries
// the life it was started with, and nothing is emitted once the shared life token moves on.
class S7Worker : public QObject
{
    Q_OBJECT
public:
    // The life the client currently wants; 0 after removal or quit. Written by the client only.
    using LifeToken = std::shared_ptr<std::atomic<quint64>>;

    S7Worker(const S7Settings &settings, LifeToken lifeToken);
    ~S7Worker() override;

    // Each runs in the worker's thread, posted by the client.
    void start(const QString &cardId, const S7Settings &settings, quint64 life);
    void stop();
    void stopAndQuit();
    void setReadItems(const QList<S7::Address> &items);
    void enqueueWrite(const S7::WriteRequest &request, quint64 life, quint64 epoch);

Q_SIGNALS:
    void state(quint64 life, quint64 epoch, bool connected, const QString &message, bool error = false);
    void sample(quint64 life, const vtl::S7::Sample &sample);
    void written(quint64 life, quint64 epoch, bool success, const QString &error);
    void readProblem(quint64 life, const QString &message);

private:
    struct ReadEntry
    {
        S7::Address item; // period is the effective one
        qint64 dueAt = 0; // clock ms; 0 = due at once
        int lastError = 0;
    };

    void tick();
    void writeNext();
    void readNext();
    void reschedule();
    void failConnection(int error);
    void failQueuedWrites();
    void closeClient();
    void publishSample(const ReadEntry &entry, const QVariant &value, const QString &quality);
    bool isCurrent() const { return m_lifeToken->load() == m_life; }
    static QString s7ErrorText(int error);

    QString m_cardId;
    S7Settings m_settings;
    quintptr m_client = 0; // Snap7 client handle
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    QHash<QString, ReadEntry> m_items; // key: address text ":" data type name
    QList<S7::WriteRequest> m_writes;
    LifeToken m_lifeToken;
    quint64 m_life = 0;
    quint64 m_epoch = 0;
    qint64 m_nextAttemptAt = 0;
    bool m_running = false;
    bool m_connected = false;
    bool m_attempted = false;
};

} // namespace vtl
