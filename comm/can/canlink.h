#pragma once

#include "comm/can/canbackend.h"
#include "comm/can/cansettings.h"
#include "comm/link/link.h"
#include "core/can/caninitialstate.h"
#include "core/can/canreceivefilter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vtl {

class CanSignalSet;
class IsoTpTransport;
class J1939Transport;
struct CanMessageCommand;
struct CanTxSlot;

enum class SendStatus {
    Sent = 0,    // a frame of the task was confirmed
    Skipped = 1, // this period sent nothing, the task goes on
    Failed = 2,  // sending failed and the task is gone
};

// One identifier that repeats its last frame by itself.
struct CanLegacyCycle
{
    quint64 id = 0;
    CanFrame lastFrame;
    quint32 periodMs = 0;
    quint64 sent = 0;
    quint64 skipped = 0;
    bool ownedByTask = false;
};

// "正常", "错误警告", "错误被动", "总线关闭"; empty for anything else.
QString canBusStateText(CanBusState state);

// The connection of one CAN channel: owns the adapter backend (normally on a session
// thread) and the two multi-frame transports, decodes received frames with the channel's
// signal set, and sends frames of one identifier strictly one after another.
class CanLink : public Link
{
    Q_OBJECT
public:
    // A frame checked against this link and ready to send.
    struct Prepared
    {
        CanFrame frame;
        quint32 cycleMs = 0;
        QByteArray writeMask; // the bits the command writes; empty = the whole payload
        QByteArray baseData;  // the unwritten bits before any frame of the id was sent
        quint64 linkGeneration = 0;
        bool fromMessage = false;
    };
    using Producer = std::function<std::optional<Prepared>(QString *error)>;

    explicit CanLink(QObject *parent = nullptr, const QString &channelId = QString());
    ~CanLink() override;

    QString description() const override;
    bool isConnected() const override;
    void close() override;
    bool isCanLink() const override;
    QStringList subchannels() const override;
    bool isBusy(const QString &endpoint = QString()) const override;
    qint64 writeRaw(const QByteArray &bytes) override;
    QString defaultSubchannel() const override;

    bool open(const CanSettings &settings, const QString &dbcPath, const QString &signalText,
              const QString &filterText, QString *error = nullptr);
    bool openImpl(const CanSettings &settings, const QString &dbcPath, const QString &signalText,
                  const QString &filterText, QString *error, bool threaded);

    bool isOpening() const { return m_opening; }
    bool isClosing() const { return m_closing; }
    CanBusState busState() const { return m_busState; }
    quint64 receivedFrames() const { return m_receivedFrames; }
    quint64 sentFrames() const { return m_sentFrames; }
    const CanSettings &settings() const { return m_settings; }
    std::shared_ptr<const CanSignalSet> signalSet() const { return m_signalSet; }
    quint64 generation() const { return m_generation; }
    std::optional<double> busLoad();

    bool isTransportSegment(const CanFrame &frame) const;
    // (matches, decided); (false, false) unless the transport is ISO-TP.
    QPair<bool, bool> isoTpResponseMatch(const CanId &request, const CanId &response) const;
    // The one way a frame of this link goes to the bus. inFlightCycle: the cycle time of a
    // message frame; task: the cyclic task or legacy cycle it belongs to, 0 for none.
    bool sendTracked(CanFrame frame, std::optional<quint32> inFlightCycle, QString *error,
                     quint64 task);

    std::optional<Prepared> prepareMessage(const CanMessageCommand &command, QString *error = nullptr);
    std::optional<Prepared> prepareFrame(const CanFrame &frame, QString *error = nullptr);
    bool checkPrepared(const Prepared &prepared, QString *error = nullptr) const;
    bool sendCopy(const Prepared &prepared, QString *error = nullptr);
    bool startCyclic(const Prepared &prepared, quint64 task, const QString &owner, quint32 periodMs,
                     QString *error = nullptr, Producer producer = Producer());
    void stopCyclicByOwner(quint64 task);
    QList<CanLegacyCycle> legacyCycles() const;
    bool stopLegacyCycles(quint64 id = 0);

    static constexpr int kQueueLimit = 4096;
    static constexpr qint64 kErrorRepeatMs = 2000;

Q_SIGNALS:
    void canFrames(const QList<vtl::CanFrame> &frames, bool sent);
    void frameDecoded(const vtl::CanFrame &frame, const vtl::Message &message);
    void busStateChanged(vtl::CanBusState state);
    void lifecycleChanged();
    void periodicResult(quint64 task, vtl::SendStatus status, const QString &error);
    void legacyCyclesChanged();

protected:
    virtual CanBackend *createBackend(const QString &adapter, QString *error);

private:
    void finishOpen();
    void onFramesReceived(const QList<CanFrame> &frames);
    void onFramesSent(const QList<CanFrame> &frames);
    void onFrameSendFailed(const CanFrame &frame, const QString &message);
    void onTransportFinished(const CanFrame &frame, const QString &error);
    void onBusStateChanged(CanBusState state);
    void reportError(const QString &message);
    // True when the text was not reported within the last two seconds (and notes it).
    bool takeErrorReport(const QString &message);
    void accountBusLoad(const QList<CanFrame> &frames);
    void closeBusLoadWindow();
    void setBitRates();
    bool transportSend(const CanFrame &frame, QString *error);
    bool usesIsoTp() const;
    bool usesJ1939Ids() const;
    void dropBackend();
    // "CAN 未连接" or the bus-off text when the link may not send now.
    bool sendAllowed(QString *error) const;
    bool isBusOff() const;
    quint64 busOffEpoch() const;

    std::optional<CanFrame> mergeWithBase(const Prepared &prepared, QString *error) const;
    void transmitNext(quint64 key);
    void scheduleTransmitNext(quint64 key);
    void onTransmitCompleted(const CanFrame &frame, bool success, const QString &error);
    void cyclicTick(quint64 key);
    void updateCycleTimer(quint64 key, CanTxSlot &slot);
    void removeSlotIfIdle(quint64 key);
    void resetTransmitState();

    QString m_channelId;
    bool m_opening = false;
    bool m_closing = false;
    CanBackend *m_backend = nullptr;
    std::shared_ptr<const CanSignalSet> m_signalSet;
    CanReceiveFilter m_filter;
    CanSettings m_settings;
    J1939Transport *m_j1939 = nullptr;
    IsoTpTransport *m_isoTp = nullptr;
    QHash<quint64, CanTxSlot> m_slots; // by canIdKey
    CanInitialMapping m_initialMapping;
    int m_queued = 0;
    quint64 m_txCounter = 0;
    quint64 m_generation = 0;
    QElapsedTimer m_busLoadClock;
    double m_nominalBitrate = 0;
    double m_dataBitrate = 0;
    double m_busySeconds = 0;
    std::optional<double> m_busLoad;
    quint64 m_receivedFrames = 0;
    quint64 m_sentFrames = 0;
    CanBusState m_busState = CanBusState::Normal;
    QString m_lastErrorText;
    qint64 m_lastErrorMs = 0;
};

// A periodic job that owns one identifier of a link.
struct CanCyclicTask
{
    CanLink::Prepared prepared;
    quint64 task = 0;
    QString owner;
    quint32 periodMs = 0;
    CanLink::Producer producer;
    bool confirmed = false;
};

// The transmit state of one identifier of a link.
struct CanTxSlot
{
    quint64 key = 0;
    std::optional<CanFrame> lastFrame;
    QTimer *timer = nullptr;
    quint32 legacyPeriodMs = 0;
    quint64 legacyCycleId = 0;
    quint64 legacySent = 0;
    quint64 legacySkipped = 0;
    std::optional<CanCyclicTask> cyclicTask;
    quint64 inFlightSequence = 0;
    std::optional<quint32> inFlightCycle;
    quint64 inFlightTask = 0;
    QList<QPair<CanLink::Prepared, quint64>> queue; // with the bus-off epoch when queued
};

} // namespace vtl

Q_DECLARE_METATYPE(vtl::SendStatus)
