#include "core/can/canchannel.h"

#include "core/binding/valueconversion.h"
#include "core/can/canadaptercaps.h"
#include "core/can/cannames.h"
#include "core/can/zlgmodel.h"
#include "core/i18n/translator.h"


namespace vtl {

namespace {

// The nine text keys in their reading order, with the field each fills.
struct TextKey
{
    const char *key;
    QString CanChannel::*field;
};

const TextKey kTextKeys[] = {
    {"id", &CanChannel::id},
    {"name", &CanChannel::name},
    {"channel", &CanChannel::channel},
    {"bitrate", &CanChannel::bitrate},
    {"dataBitrate", &CanChannel::dataBitrate},
    {"dbcFile", &CanChannel::dbcFile},
    {"canTransport", &CanChannel::canTransport},
    {"canLocalAddress", &CanChannel::canLocalAddress},
    {"canIsoTpRole", &CanChannel::canIsoTpRole},
};

// The choice whose text matches ignoring case, in its own spelling.
std::optional<QString> matchRateChoice(const QString &text, const QStringList &choices)
{
    for (const QString &choice : choices) {
        if (choice.compare(text, Qt::CaseInsensitive) == 0)
            return choice;
    }
    return std::nullopt;
}

QList<CanChannel> failChannels(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return {};
}

} // namespace

QString canChannelFieldError(int row, const QString &key)
{
    return translateText("第 %1 行的 %2 无效").arg(QString::number(row), key);
}

QList<CanChannel> readCanChannels(const QJsonObject &card)
{
    return parseCanChannels(card.value(QLatin1String("canChannels")), nullptr, card);
}

QList<CanChannel> parseCanChannels(const QJsonValue &value, QString *error, const QJsonObject &card)
{
    if (error)
        error->clear();
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        return failChannels(error, translateText("CAN 通道必须是列表"));
    const QJsonArray array = value.toArray();
    if (array.size() > kMaxCanChannels)
        return failChannels(error, translateText("每张 CAN 连接卡最多配置 8 个通道"));
    QList<CanChannel> channels;
    for (int i = 0; i < array.size(); ++i) {
        const int row = i + 1;
        if (!array.at(i).isObject())
            return failChannels(error, translateText("第 %1 行必须是 CAN 通道对象").arg(row));
        const QJsonObject o = array.at(i).toObject();
        CanChannel c;
        for (const TextKey &k : kTextKeys) {
            const QString key = QLatin1String(k.key);
            if (!o.contains(key))
                continue;
            const QJsonValue v = o.value(key);
            if (!v.isString())
                return failChannels(error, canChannelFieldError(row, key));
            c.*k.field = v.toString();
        }
        if (o.contains(QLatin1String("zlgChannel"))) {
            const std::optional<int> v = jsonWholeInt(o.value(QLatin1String("zlgChannel")));
            if (!v)
                return failChannels(error, canChannelFieldError(row, QStringLiteral("zlgChannel")));
            c.zlgChannel = *v;
        }
        if (o.contains(QLatin1String("canFd"))) {
            const QJsonValue v = o.value(QLatin1String("canFd"));
            if (!v.isBool())
                return failChannels(error, canChannelFieldError(row, QStringLiteral("canFd")));
            c.canFd = v.toBool();
        }
        channels.append(c);
    }
    const QString problem = checkCanChannels(channels, card);
    if (!problem.isEmpty())
        return failChannels(error, problem);
    return channels;
}

QString checkCanChannels(QList<CanChannel> &channels, const QJsonObject &card)
{
    if (channels.size() > kMaxCanChannels)
        return translateText("每张 CAN 连接卡最多配置 8 个通道");
    const QStringList &nominal = canBitrateList();
    QStringList data = canFdDataBitrateList();
    for (const quint32 rate : zlgFdDataBitrates())
        data.append(bitrateText(rate));
    const int limit = cardAdapterCaps(card).channelCount;
    QStringList ids;
    QList<int> zlgIndexes;
    for (int i = 0; i < channels.size(); ++i) {
        CanChannel &c = channels[i];
        const int row = i + 1;
        for (const TextKey &k : kTextKeys)
            c.*k.field = (c.*k.field).trimmed();
        c.id = c.id.isEmpty() ? QStringLiteral("CAN%1").arg(i) : c.id.toUpper();
        if (!isCanSubChannelId(c.id))
            return canChannelFieldError(row, QStringLiteral("id"));
        if (ids.contains(c.id))
            return translateText("重复的 CAN 子通道 %1").arg(c.id);
        ids.append(c.id);

        const int zlgIndex = c.zlgChannel.value_or(i);
        if (zlgIndex < 0 || zlgIndex > 7)
            return canChannelFieldError(row, QStringLiteral("zlgChannel"));
        if (limit > 0 && zlgIndex >= limit)
            return translateText("%1 的 ZLG 通道索引必须在 0–%2 之间").arg(c.id, QString::number(limit - 1));
        if (zlgIndexes.contains(zlgIndex))
            return translateText("重复的 ZLG 通道索引 %1").arg(zlgIndex);
        zlgIndexes.append(zlgIndex);

        if (!c.bitrate.isEmpty()) {
            const std::optional<QString> choice = matchRateChoice(c.bitrate, nominal);
            if (!choice)
                return canChannelFieldError(row, QStringLiteral("bitrate"));
            c.bitrate = *choice;
        }
        if (!c.dataBitrate.isEmpty()) {
            const std::optional<QString> choice = matchRateChoice(c.dataBitrate, data);
            if (!choice)
                return canChannelFieldError(row, QStringLiteral("dataBitrate"));
            c.dataBitrate = *choice;
        }
        if (!c.canTransport.isEmpty() && !canTransportNames().contains(c.canTransport))
            return canChannelFieldError(row, QStringLiteral("canTransport"));
        if (!c.canIsoTpRole.isEmpty() && !isoTpRoleNames().contains(c.canIsoTpRole))
            return canChannelFieldError(row, QStringLiteral("canIsoTpRole"));
    }
    return QString();
}

QJsonArray canChannelsToJson(const QList<CanChannel> &channels)
{
    QJsonArray out;
    for (const CanChannel &c : channels) {
        QJsonObject o;
        for (const TextKey &k : kTextKeys) {
            if (!(c.*k.field).isEmpty())
                o.insert(QLatin1String(k.key), c.*k.field);
        }
        if (c.zlgChannel)
            o.insert(QStringLiteral("zlgChannel"), *c.zlgChannel);
        if (c.canFd)
            o.insert(QStringLiteral("canFd"), *c.canFd);
        out.append(o);
    }
    return out;
}

QString cardDbcFile(const QJsonObject &card, const CanChannel &channel)
{
    if (!channel.dbcFile.isEmpty())
        return channel.dbcFile;
    return card.value(QLatin1String("dbcFile")).toString().trimmed();
}

bool cardCanFd(const QJsonObject &card, const CanChannel &channel)
{
    const bool wanted = channel.canFd ? *channel.canFd
                                      : card.value(QLatin1String("canFd")).toBool(false);
    return cardAdapterCaps(card).canFd && wanted;
}

QString canChannelLabel(const CanChannel &channel)
{
    if (channel.name.isEmpty())
        return channel.id;
    return channel.id + QStringLiteral(" \u00B7 ") + channel.name;
}

bool sameCanChannelSettings(const CanChannel &a, const CanChannel &b)
{
    for (const TextKey &k : kTextKeys) {
        if (a.*k.field != b.*k.field)
            return false;
    }
    return a.zlgChannel == b.zlgChannel && a.canFd == b.canFd;
}

bool isCanSubChannelId(const QString &text)
{
    return text.size() == 4 && text.startsWith(QLatin1String("CAN")) && text.at(3) >= u'0'
           && text.at(3) <= u'7';
}

} // namespace vtl
