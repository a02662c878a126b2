#pragma once

#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/parsing/parser.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;
class QTimer;

namespace vtl {

class ModbusMaster;
class ModbusRequests;
class ModbusSlave;
struct ModbusSlaveAnswer;

// One answer of the local slave waiting for its reply delay.
struct PendingSlaveAnswer
{
    Parser *peer = nullptr;
    QByteArray bytes;
    std::shared_ptr<ModbusSlaveAnswer> answer;
    // Milliseconds on a monotonic clock, so a wall-clock step neither holds an answer
    // back nor sends it early.
    qint64 dueMs = 0;
};

// Base of every connection a card opens. Owns what all transports share: the parsers
// and their sources, decoding and emission of received units, the write path, the
// Modbus masters per endpoint and the delayed answers of a local slave. A subclass
// supplies the device: open and close, the raw write, its endpoints and, for every
// chunk it reads, the parser of the peer that sent it.
class Link : public QObject
{
    Q_OBJECT
public:
    struct SourceEntry
    {
        quint64 token = 0;
        QString endpoint;
        QString peerText;
    };

    explicit Link(QObject *parent = nullptr);
    ~Link() override;

    virtual QString description() const = 0;
    virtual bool isConnected() const = 0;
    virtual bool canSend() const;
    virtual void close() = 0;
    virtual bool isCanLink() const;
    virtual QStringList subchannels() const;
    virtual bool canSendTo(const QString &endpoint) const;
    virtual quint64 sendToken(const QString &endpoint) const;
    virtual bool isBusy(const QString &endpoint) const;
    virtual bool subchannelsAreDevices() const;
    virtual bool requiresSubchannel() const;
    virtual QString peerText() const;
    virtual qint64 writeRaw(const QByteArray &bytes) = 0;
    virtual qint64 write(const QByteArray &bytes, const QString &endpoint);
    virtual QString defaultSubchannel() const;
    virtual void adjustMessage(ParsedUnit &unit, const DataSource &source);
    virtual qint64 replyTo(Parser *peer, const QByteArray &bytes);

    bool setParseMode(const QString &mode, const QJsonObject &config, QString *error = nullptr);
    void setModbusSlave(ModbusSlave *slave);
    ModbusSlave *modbusSlave() const;
    bool isModbusSlave() const;

    DataSource sourceFor(Parser *peer = nullptr);
    DataSource sourceForEndpoint(const QString &endpoint) const;
    bool matchesEndpoint(quint64 token, const QString &endpoint) const;
    quint64 sourceToken(const QString &endpoint) const;
    QString textEncoding() const;
    PendingFrame pendingFrameState(quint64 token) const;

    bool send(const QByteArray &bytes, const QString &endpoint = QString());
    int sendIfIdle(const QByteArray &bytes, const QString &endpoint = QString());
    ModbusMaster *modbusMaster(const QString &endpoint = QString());
    std::shared_ptr<ModbusRequests> modbusRequestsFor(const QString &endpoint);

    QString parseMode() const { return m_parseMode; }
    QJsonObject parserConfig() const { return m_parserConfig; }
    std::shared_ptr<ModbusRequests> modbusRequests() const { return m_modbusRequests; }
    QString cardId() const { return m_cardId; }
    void setCardId(const QString &cardId) { m_cardId = cardId; }
    quint64 connectionToken() const { return m_connectionToken; }

Q_SIGNALS:
    void connectedChanged(bool connected);
    void canSendChanged();
    void messageReceived(const vtl::Message &message,
                         const vtl::DataSource &source = vtl::DataSource());
    void rawReceived(const QByteArray &bytes, const vtl::DataSource &source = vtl::DataSource());
    void unitReceived(const QByteArray &bytes, const vtl::Message &message,
                      const vtl::DataSource &source);
    void wireReceived(const QByteArray &bytes, const vtl::DataSource &source);
    void frameRejected(const vtl::FrameNotice &notice, const vtl::DataSource &source);
    void bytesSent(const QByteArray &bytes, const vtl::DataSource &source = vtl::DataSource());
    void streamClosed(const vtl::DataSource &source);
    void errorOccurred(const QString &message, const QString &endpoint = QString());
    void warningMessage(const QString &message, const QString &endpoint = QString());
    void infoMessage(const QString &message, const QString &endpoint = QString());

protected:
    // Largest chunk a stream link hands to the receive path at once: every frame of a
    // chunk is decoded before the first is emitted, and a whole busy socket buffer at once
    // would hold thousands of messages alive.
    static constexpr qint64 kReadChunkBytes = 8192;
    // A busy socket is read in slices of at most these many bytes, or this much time, per turn
    // of the event loop; the rest waits for the next turn, so input and painting go on.
    static constexpr qint64 kReadSliceBytes = 256 * 1024;
    static constexpr qint64 kReadSliceNs = 2 * 1000 * 1000;

    // The next chunk of what a stream device holds, at most kReadChunkBytes: sized to what
    // is there, as a read of the full chunk size allocates that much for every short reply.
    static QByteArray readChunk(QIODevice &device);
    // mode 0: a chunk of a byte stream; mode 1: one whole datagram or message.
    void receiveBytes(Parser *peer, const QByteArray &bytes, int mode);
    std::unique_ptr<Parser> makeParserFor(const QString &endpoint);
    void registerSource(Parser *peer, const QString &endpoint, const QString &peerText);
    void endSource(Parser *peer);
    void resetDefaultSource();
    Parser *parser() const { return m_parser.get(); }
    // A write to several peers at once (an empty endpoint) may reach some of them whole and
    // others not. The link names those others here, each with the count it took, so that
    // the send reports them and records and announces the frame only for the rest.
    virtual QHash<QString, qint64> takeIncompleteWrites();

private:
    std::unique_ptr<Parser> makeParser(const QString &mode, const QJsonObject &config,
                                       QString *error,
                                       const std::shared_ptr<ModbusRequests> &requests) const;
    DataSource sourceFromEntry(const SourceEntry &entry) const;
    // The first source whose endpoint is this one, or null.
    const SourceEntry *entryForEndpoint(const QString &endpoint) const;
    // Whether the source of this parser (the default one for null) still holds the token.
    bool isLive(Parser *peer, quint64 token) const;
    void cacheReceiveSettings();
    bool servesAsDevice(const QString &endpoint) const;
    void onConnectedChanged(bool connected);

    void updateIdleFlush(Parser *peer, const DataSource &source);
    void onIdleTimeout(Parser *peer);
    void deliverFrames(Parser *peer, const QList<QByteArray> &frames, int mode);
    void emitFrame(Parser *peer, const QByteArray &raw, const QList<ParsedUnit> &units,
                   const DataSource &source);
    void handleSlaveRequest(Parser *peer, const QByteArray &frame);
    void scheduleSlaveAnswers();
    void sendNextSlaveAnswer();

    QString m_parseMode;
    QJsonObject m_parserConfig;
    // Read from the mode and configuration once, not per delivery.
    QString m_textEncoding;
    QByteArray m_lineTerminator;
    std::shared_ptr<ModbusRequests> m_modbusRequests;
    std::unique_ptr<Parser> m_parser;
    QHash<Parser *, QTimer *> m_idleTimers;
    ModbusMaster *m_defaultMaster = nullptr;
    QHash<QString, QPointer<ModbusMaster>> m_endpointMasters;
    QHash<QString, std::shared_ptr<ModbusRequests>> m_endpointRequests;
    QPointer<ModbusSlave> m_slave;
    QList<PendingSlaveAnswer> m_pendingAnswers;
    QTimer *m_answerTimer = nullptr;
    QString m_cardId;
    quint64 m_connectionToken = 0;
    QHash<Parser *, SourceEntry> m_sources;
};

// The link parses Modbus replies as a master (a Modbus mode and not a local slave).
bool isModbusMasterLink(const Link &link);

} // namespace vtl
