#pragma once

#include "comm/can/canbackend.h"

#include <QByteArray>
#include <QSerialPort>
#include <deque>
#include <optional>

class QTimer;

namespace vtl {

struct SlcanPendingCommand
{
    QByteArray line;
    std::optional<CanFrame> frame; // set when the line sends this frame
};

// An SLCAN (LAWICEL) adapter on a serial port, classic CAN only. Opening tells an adapter
// that answers its commands from one that answers nothing: the first gets one command in
// flight at a time and a status poll every second, the second has frames written straight
// through and confirmed once written. Driven by the port's notifications on the backend's
// own thread; only open waits for answers.
class SlcanBackend final : public CanBackend
{
    Q_OBJECT
public:
    static constexpr int kQueueLimit = 4096;
    static constexpr int kLineLimit = 256;
    static constexpr int kReplyMs = 500;
    static constexpr int kStatusMs = 1000;

    SlcanBackend();
    ~SlcanBackend() override;

    bool open(const CanSettings &settings, QString *error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool send(const CanFrame &frame, QString *error) override;
    QString description() const override { return m_description; }

private:
    enum class Outcome { Accepted, Refused, Unanswered, WriteFailed };

    bool failOpen(const QString &message, QString *error);
    void flushAdapter(const QByteArray &bytes);
    Outcome exchange(const QByteArray &command);
    void sendNext();
    void readIncoming();
    void onStatusTick();
    void onReplyTimeout();
    void onPortError(QSerialPort::SerialPortError error);
    void closeWithFailure(const QString &message);
    QString writeFailedText() const;

    QSerialPort m_port;
    QTimer *m_statusTimer;
    QTimer *m_replyTimer;
    QByteArray m_line;
    std::deque<SlcanPendingCommand> m_queue;
    std::optional<SlcanPendingCommand> m_inFlight;
    bool m_acknowledging = false;
    bool m_statusDue = false;
    bool m_open = false;
    quint64 m_generation = 0;
    CanBusState m_busState = CanBusState::Normal;
    QString m_description;
};

} // namespace vtl
