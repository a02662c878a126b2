/*
 * Fills the driver's function table and the event table with lambdas that work on one scripted
 * `FakePcan`. They capture nothing and reach it through `current()`, so a test must set that
 * pointer before any of them runs. Received messages go in through `deliver`, which queues them
 * and signals the registered event, and come out through `read` or `readFd`. The mutex in
 * `FakePcan` guards the script and the log, and every event has its own.
 */
#pragma once

// A recording stand-in for PCAN-Basic and the system's events: calls are logged in order,
// statuses are scripted per parameter, the receive queue holds (status, message) pairs.
#include "comm/can/pcan/pcanlibrary.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QWaitCondition>
#include <cstring>

namespace vtltest {

// An auto-reset event: `set` stays true until one wait takes it, so a signal sent before the wait
// begins is not lost.
struct FakePcanEvent
{
    QMutex mutex;
    QWaitCondition changed;
    bool set = false;
};

struct FakePcan
{
    struct Read
    {
        quint32 status = 0;
        vtl::PcanMsgFd message{};
    };

    QMutex mutex;
    QStringList calls;
    QHash<quint8, quint32> setStatus;  // parameter -> status; absent: 0
    QList<quint32> listenOnlyStatuses; // answers to PCAN_LISTEN_ONLY, in order; then 0
    quint32 initStatus = 0;
    quint32 writeStatus = 0;
    quint32 busStatus = 0;
    QByteArray hardwareName = "PCAN-USB FD";
    QList<Read> reads;
    QList<QByteArray> written;
    QByteArray initString;
    // -1 means that no classic initialisation has happened, as a real 16-bit value is never
    // negative.
    int initBtr = -1;
    // When false, the count query answers with the illegal parameter status.
    bool hasAttachedCount = true;
    QList<vtl::PcanChannelInformation> attached;
    QHash<quint16, quint32> conditions; // older drivers: per-handle condition
    // Not owned: a successful `setValue` stores it, and closing that event clears it.
    vtl::PcanEvent registeredEvent = nullptr;
    int eventsCreated = 0;
    int eventsClosed = 0;

    // Returns a reference, so that a test can assign its own fake and reset the pointer
    // afterwards.
    static FakePcan *&current()
    {
        static FakePcan *fake = nullptr;
        return fake;
    }

    int readCalls = 0;

    // Queues the message before setting the event, so a woken reader finds it. The fake's mutex is
    // held throughout: `close` needs it to clear `registeredEvent` before deleting, so the event
    // cannot vanish between the check and the signal. The lock order is fake first, then event.
    void deliver(const Read &read)
    {
        QMutexLocker lock(&mutex);
        reads << read;
        if (registeredEvent) {
            auto *event = static_cast<FakePcanEvent *>(registeredEvent);
            QMutexLocker eventLock(&event->mutex);
            event->set = true;
            event->changed.wakeAll();
        }
    }

    // Never blocks: an empty queue gives the ReceiveEmpty status and a zeroed message. Such calls
    // count in `readCalls` too.
    static Read nextRead()
    {
        FakePcan &p = *current();
        QMutexLocker lock(&p.mutex);
        ++p.readCalls;
        if (p.reads.isEmpty()) {
            Read empty;
            empty.status = vtl::Pcan::ReceiveEmpty;
            return empty;
        }
        return p.reads.takeFirst();
    }

    static vtl::PcanFunctions functions()
    {
        vtl::PcanFunctions f;
        f.initialize = [](quint16 channel, quint16 btr, quint8 hw, quint32 io, quint16 irq) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            // Channel and bit timing are logged in hex, the latter padded to four digits: channel
            // 0x51 with 0x1c and zeros for the rest gives "Initialize 0x51 0x001c 0 0 0". The call
            // is logged even when `initStatus` makes it fail.
            p.calls << QStringLiteral("Initialize 0x%1 0x%2 %3 %4 %5")
                           .arg(channel, 0, 16).arg(btr, 4, 16, QLatin1Char('0')).arg(hw).arg(io).arg(irq);
            p.initBtr = btr;
            return p.initStatus;
        };
        f.initializeFd = [](quint16 channel, char *text) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            p.calls << QStringLiteral("InitializeFD 0x%1").arg(channel, 0, 16);
            // Copies the text up to its terminator, so the caller's buffer may go away afterwards.
            p.initString = text;
            return p.initStatus;
        };
        f.uninitialize = [](quint16 channel) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            p.calls << QStringLiteral("Uninitialize 0x%1").arg(channel, 0, 16);
            return 0;
        };
        f.getStatus = [](quint16) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            return p.busStatus;
        };
        f.read = [](quint16, vtl::PcanMsg *message, vtl::PcanTimestamp *) -> quint32 {
            // Classic and FD reads drain the same queue. Here the scripted `dlc` becomes the
            // length unchanged and only the first eight data bytes are carried over, so messages
            // scripted for this path should stay within 8.
            const Read r = nextRead();
            message->id = r.message.id;
            message->type = r.message.type;
            message->length = r.message.dlc;
            std::memcpy(message->data, r.message.data, 8);
            return r.status;
        };
        f.readFd = [](quint16, vtl::PcanMsgFd *message, quint64 *) -> quint32 {
            const Read r = nextRead();
            *message = r.message;
            return r.status;
        };
        f.write = [](quint16, vtl::PcanMsg *message) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            p.calls << QStringLiteral("Write");
            // Keeps the struct's raw bytes; a test reads them back as PcanMsg here and as
            // PcanMsgFd for WriteFD.
            p.written << QByteArray(reinterpret_cast<const char *>(message), sizeof *message);
            return p.writeStatus;
        };
        f.writeFd = [](quint16, vtl::PcanMsgFd *message) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            p.calls << QStringLiteral("WriteFD");
            p.written << QByteArray(reinterpret_cast<const char *>(message), sizeof *message);
            return p.writeStatus;
        };
        f.getValue = [](quint16 channel, quint8 parameter, void *buffer, quint32 length) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            p.calls << QStringLiteral("GetValue 0x%1 %2 %3").arg(channel, 0, 16).arg(parameter).arg(length);
            switch (parameter) {
            case vtl::Pcan::HardwareName:
                // Copies the shorter of name and buffer and adds no terminator: the 11 characters
                // of "PCAN-USB FD" leave the rest of a 32-byte buffer as the caller set it.
                std::memcpy(buffer, p.hardwareName.constData(), size_t(std::min<int>(p.hardwareName.size(), int(length))));
                return 0;
            case vtl::Pcan::AttachedChannelsCount: {
                if (!p.hasAttachedCount)
                    return 0x8000000; // illegal parameter
                const quint32 count = quint32(p.attached.size());
                std::memcpy(buffer, &count, 4);
                return 0;
            }
            case vtl::Pcan::AttachedChannels:
                // The size must match exactly, so a caller asks for the count first: two attached
                // channels need a buffer of two structs.
                if (length != p.attached.size() * sizeof(vtl::PcanChannelInformation))
                    return 0x8000000;
                std::memcpy(buffer, p.attached.constData(), length);
                return 0;
            case vtl::Pcan::ChannelCondition:
                // A handle without a scripted condition gets a nonzero status, and the buffer
                // stays untouched.
                if (!p.conditions.contains(channel))
                    return 0x1400;
                std::memcpy(buffer, &p.conditions[channel], 4);
                return 0;
            }
            return 0x8000000;
        };
        f.setValue = [](quint16 channel, quint8 parameter, void *buffer, quint32 length) -> quint32 {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            // Starts at zero because a setting may fill fewer than the eight bytes copied at most;
            // the same variable also holds an event handle.
            quint64 value = 0;
            std::memcpy(&value, buffer, std::min<size_t>(length, 8));
            if (parameter == vtl::Pcan::ReceiveEvent) {
                // Logs the length instead of the handle, whose value differs from run to run.
                p.calls << QStringLiteral("SetValue 0x%1 %2 event %3").arg(channel, 0, 16).arg(parameter).arg(length);
                const quint32 status = p.setStatus.value(parameter);
                // A scripted failure leaves the earlier registration in place.
                if (status == 0)
                    p.registeredEvent = reinterpret_cast<vtl::PcanEvent>(quintptr(value));
                return status;
            }
            p.calls << QStringLiteral("SetValue 0x%1 %2 %3").arg(channel, 0, 16).arg(parameter).arg(value);
            // Takes the scripted answers one by one; once they run out, `setStatus` decides as for
            // other parameters.
            if (parameter == vtl::Pcan::ListenOnly && !p.listenOnlyStatuses.isEmpty())
                return p.listenOnlyStatuses.takeFirst();
            return p.setStatus.value(parameter);
        };
        f.getErrorText = [](quint32 status, quint16, char *buffer) -> quint32 {
            std::strcpy(buffer, status == 0x4 ? "" : "driver says");
            return 0;
        };
        return f;
    }

    static vtl::PcanEvents events()
    {
        vtl::PcanEvents e;
        e.create = []() -> vtl::PcanEvent {
            FakePcan &p = *current();
            QMutexLocker lock(&p.mutex);
            // Compared with `eventsClosed`, this shows whether each event was closed again.
            ++p.eventsCreated;
            return new FakePcanEvent;
        };
        e.set = [](vtl::PcanEvent event) {
            auto *e = static_cast<FakePcanEvent *>(event);
            QMutexLocker lock(&e->mutex);
            e->set = true;
            e->changed.wakeAll();
        };
        e.waitAny = [](vtl::PcanEvent first, vtl::PcanEvent second, int ms) {
            // Polls both: enough for a stand-in, and it keeps the auto-reset rule.
            QDeadlineTimer deadline(ms);
            for (;;) {
                // `first` has priority, and only the event found set is reset. If both are set,
                // `second` stays set for the next wait.
                for (vtl::PcanEvent event : {first, second}) {
                    auto *e = static_cast<FakePcanEvent *>(event);
                    QMutexLocker lock(&e->mutex);
                    if (e->set) {
                        e->set = false;
                        return;
                    }
                }
                // Tested after the poll, so a wait of 0 ms still takes an event that is already
                // set.
                if (deadline.hasExpired())
                    return;
                auto *e = static_cast<FakePcanEvent *>(second);
                QMutexLocker lock(&e->mutex);
                // Checked again under the lock, as the event may have been set since the poll. The
                // sleep is on `second` alone, so setting it wakes the wait at once, while `first`
                // is noticed at the next poll, after about 1 ms.
                if (!e->set)
                    e->changed.wait(&e->mutex, 1);
            }
        };
        e.close = [](vtl::PcanEvent event) {
            FakePcan &p = *current();
            {
                // Clears the registration under the lock before the delete below, so `deliver` no
                // longer finds the event.
                QMutexLocker lock(&p.mutex);
                ++p.eventsClosed;
                if (p.registeredEvent == event)
                    p.registeredEvent = nullptr;
            }
            delete static_cast<FakePcanEvent *>(event);
        };
        return e;
    }
};

} // namespace vtltest
