#pragma once

#include "core/common/message.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <optional>

namespace vtl {

struct ParsedUnit
{
    Message message;
    // Offset in the bytes of the decode call at which the unit ends; may be <= 0
    // when the unit lay wholly in bytes of earlier calls.
    qint64 end = 0;
    QByteArray raw;
};

struct PendingFrame
{
    qint64 buffered = 0;
    int expected = 0; // 0: nothing pending, -1: length not known yet
};

// A frame a parser rejected; only the HEX parsers produce it.
struct FrameNotice
{
    enum Reason { BadLength = 0, Timeout = 1, ChecksumMismatch = 2, FooterMismatch = 3 };

    int reason = BadLength;
    QByteArray bytes;        // at most kMaxBytes of the discarded bytes
    qint64 byteCount = 0;
    int declaredLength = -1;

    static constexpr int kMaxBytes = 2048;
};

namespace LinkParser {

struct Format
{
    QString parseMode;
    QJsonObject parserConfig;
};

inline const QString kModeLine = QStringLiteral("line");
inline const QString kModeHex = QStringLiteral("hex");
inline const QString kModeHexGroup = QStringLiteral("hex_group");
inline const QString kModeModbus = QStringLiteral("modbus");
inline const QString kModeModbusTcp = QStringLiteral("modbus_tcp");
inline const QString kModeModbusAscii = QStringLiteral("modbus_ascii");

} // namespace LinkParser

// Cuts a byte stream into frames and decodes frames into units. Passive: the owner
// runs the idle timer that idleWaitMs() asks for and calls flush() when it fires.
class Parser
{
public:
    virtual ~Parser();

    virtual QList<QByteArray> feed(const QByteArray &bytes);
    virtual QList<ParsedUnit> decode(const QByteArray &frame);
    virtual QList<QByteArray> flush();
    virtual int idleWaitMs() const;
    virtual bool endsOnIdle() const;
    virtual std::optional<FrameNotice> takeNotice();
    virtual PendingFrame pending() const;
    virtual void reset() = 0;

    QList<Message> feedMessages(const QByteArray &bytes);
    QList<Message> decodeMessages(const QByteArray &frame);
};

bool isModbusMode(const QString &parseMode);
// Names the Modbus parsers give to the data items of a reply ("fields" array).
QStringList readModbusParserOptions(const QJsonObject &parserConfig);

} // namespace vtl

Q_DECLARE_METATYPE(vtl::FrameNotice)
