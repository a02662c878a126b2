#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace vtl {

// One entry of a CAN card's "canChannels" (at most 8). Empty texts mean "the card's".
struct CanChannel
{
    QString id; // "CAN0".."CAN7"
    QString name;
    QString channel;
    std::optional<int> zlgChannel;
    QString bitrate;
    std::optional<bool> canFd;
    QString dataBitrate;
    QString dbcFile;
    QString canTransport;
    QString canLocalAddress;
    QString canIsoTpRole;
};

constexpr int kMaxCanChannels = 8;

// The card's channels read without errors; an invalid list reads as empty.
QList<CanChannel> readCanChannels(const QJsonObject &card);
// An undefined value (missing key) is an empty list; anything invalid gives an empty list
// with the error set.
QList<CanChannel> parseCanChannels(const QJsonValue &value, QString *error, const QJsonObject &card);
// Normalises the entries in place; empty when the list is valid.
QString checkCanChannels(QList<CanChannel> &channels, const QJsonObject &card);
QJsonArray canChannelsToJson(const QList<CanChannel> &channels);
// "第 %1 行的 %2 无效" for a row counted from 1.
QString canChannelFieldError(int row, const QString &key);

QString cardDbcFile(const QJsonObject &card, const CanChannel &channel);
bool cardCanFd(const QJsonObject &card, const CanChannel &channel);
QString canChannelLabel(const CanChannel &channel);
bool sameCanChannelSettings(const CanChannel &a, const CanChannel &b);
// Exactly "CAN0".."CAN7".
bool isCanSubChannelId(const QString &text);

} // namespace vtl
