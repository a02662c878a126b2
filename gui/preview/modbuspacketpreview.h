#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace vtl {

class Message;
struct DataSource;

// One field of a Modbus packet: a table row and a part of the byte view.
struct ModbusPacketRow
{
    enum Kind { Data = 0, Fixed = 1, Count = 2, Function = 3, Value = 4, Check = 5 };

    QString name;
    qint64 offset = 0;
    qint64 length = 0;
    QString valueText;
    int kind = Data;
    bool item = false;   // a register or bit of a data block
    int bit = -1;        // bit number of a bit row
    QJsonObject binding; // empty unless the row can be saved as a data point
};

// A Modbus packet taken apart; rows only when it is complete and its check holds.
struct ModbusPacketInfo
{
    QString protocol;  // "Modbus RTU", "Modbus ASCII", "Modbus TCP"
    QString direction; // translated "请求" / "响应"
    QString packetText;
    QByteArray bytes;  // binary bytes (ASCII: read from the text), check value included
    bool valid = false;
    QList<ModbusPacketRow> rows;
    int bitCount = 0;      // rows of a bit block
    qint64 bitDataOffset = 0;
    int bitDataLength = 0;
};

// withBindings: the rows of decoded response values carry binding objects for the card.
ModbusPacketInfo describeModbusPacket(const QByteArray &packet, const QString &parseMode, bool isRequest,
                                      const Message &decoded, const DataSource &source, bool withBindings);

void showModbusPacketPreview(const QByteArray &packet, const QString &parseMode, bool isRequest,
                             const Message &decoded, const DataSource &source, QWidget *parent,
                             std::function<void(QJsonObject, QString)> onSave);

} // namespace vtl
