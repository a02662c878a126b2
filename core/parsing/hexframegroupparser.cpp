/*
 * Reads a group of HEX receive templates and turns one stream carrying frames of several of them
 * into messages. readHexGroupFormat rejects the group unless the prefixes of each pair of
 * templates differ at a position they share, so at most one template can claim a given frame
 * start. The parser supplies match() to the inherited scanner, which cuts the stream into frames;
 * decode() then finds the owning template again from the frame's own bytes. Values come out under
 * names prefixed with the template id, and also under the bare name where that is unambiguous.
 */
#include "core/parsing/hexframegroupparser.h"

#include "core/i18n/translator.h"

#include <QHash>
#include <QJsonArray>

namespace vtl {

QString qualifiedFieldKey(const QString &templateId, const QString &fieldName)
{
    // Only letters, digits, "-", "_" and "~" stay as they are.
    const QByteArray id = templateId.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("."));
    // Id "a.b" with field "t" gives "a%2Eb.t". The encoded id is plain ASCII, so reading it as
    // Latin-1 loses nothing.
    return QString::fromLatin1(id) + u'.' + fieldName;
}

std::optional<QList<HexFrameVariant>> readHexGroupFormat(const QJsonObject &config, QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<QList<HexFrameVariant>> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    const QJsonArray templates = config.value(QStringLiteral("templates")).toArray();
    if (templates.size() < 2)
        return fail(translateText("请选择至少两个 HEX 接收模板"));

    QList<HexFrameVariant> variants;
    QSet<QString> ids;
    QSet<QString> qualifiedKeys;
    QHash<QString, int> nameCounts;
    for (const QJsonValue &element : templates) {
        const QJsonObject t = element.toObject();
        const QJsonValue idValue = t.value(QStringLiteral("id"));
        const QString id = idValue.isString() ? idValue.toString() : QString();
        if (id.isEmpty() || ids.contains(id))
            return fail(translateText("接收模板 ID 不能为空或重复"));
        ids.insert(id);
        const QJsonValue nameValue = t.value(QStringLiteral("name"));
        const QString name = nameValue.isString() ? nameValue.toString() : id;

        QString formatError;
        const std::optional<HexFrameFormat> format =
            readHexFrameFormat(t.value(QStringLiteral("parserConfig")).toObject(), &formatError);
        if (!format)
            return fail(translateText("模板 %1 · %2").arg(name, formatError));
        // A template without prefix bytes has nothing by which match() could tell its frames from
        // another template's.
        if (hexPrefixLength(*format) <= 0)
            return fail(translateText("接收模板 %1 需要帧头或命令字").arg(name));

        // One differing byte at a position both prefixes fix is enough. Two headers AA 55 with
        // identifiers 01 and 02 at offset 2 pass; headers AA and AA 55 alone fail, because a frame
        // starting AA 55 fits both.
        for (const HexFrameVariant &earlier : std::as_const(variants)) {
            const HexFrameFormat &a = earlier.format;
            const bool apart =
                hexRangesConflict(0, a.header, 0, format->header)
                || hexRangesConflict(0, a.header, format->matchOffset, format->matchBytes)
                || hexRangesConflict(a.matchOffset, a.matchBytes, 0, format->header)
                || hexRangesConflict(a.matchOffset, a.matchBytes, format->matchOffset,
                                     format->matchBytes);
            if (!apart)
                return fail(translateText("模板 %1 与 %2 的匹配规则重叠，请用不同帧头或同一位置的不同命令字区分")
                                .arg(earlier.name, name));
        }

        for (const HexField &field : format->fields) {
            qualifiedKeys.insert(qualifiedFieldKey(id, field.name));
            ++nameCounts[field.name];
        }
        variants.append(HexFrameVariant{id, name, *format, {}});
    }

    // A bare name must belong to one field in the whole group and must not equal a qualified key,
    // or two values would share one message key. That needs the finished counts, hence a second
    // pass.
    for (HexFrameVariant &v : variants) {
        for (const HexField &field : std::as_const(v.format.fields)) {
            if (nameCounts.value(field.name) == 1 && !qualifiedKeys.contains(field.name))
                v.plainNames.insert(field.name);
        }
    }
    return variants;
}

HexFrameGroupParser::HexFrameGroupParser(QList<HexFrameVariant> variants)
{
    m_members.reserve(size_t(variants.size()));
    for (HexFrameVariant &v : variants) {
        // An empty field name yields just the encoded id and its dot, ready to go before each
        // field name.
        m_members.push_back(Member{HexFrameParser(std::move(v.format)),
                                   qualifiedFieldKey(v.id, QString()), std::move(v.plainNames)});
    }
}

HexMatch HexFrameGroupParser::match(QByteArrayView view) const
{
    // Stays empty when no template fits, which makes the scanner skip a byte; with several still
    // possible, the longest wait counts.
    std::optional<int> wait;
    for (const Member &m : m_members) {
        switch (matchFramePrefix(view, m.parser.format())) {
        case PrefixComplete:
            return {&m.parser, std::nullopt};
        case PrefixPartial:
            wait = std::max(wait.value_or(0), m.parser.pendingWaitMs());
            break;
        default:
            break;
        }
    }
    return {nullptr, wait};
}

QList<ParsedUnit> HexFrameGroupParser::decode(const QByteArray &frame)
{
    for (Member &m : m_members) {
        if (matchFramePrefix(frame, m.parser.format()) != PrefixComplete)
            continue;
        // An empty result means that none of the template's fields fit into this frame.
        QList<ParsedUnit> units = m.parser.decode(frame);
        if (units.isEmpty())
            return {};
        Message message;
        for (const Message::Entry &e : units.first().message.entries()) {
            message.set(m.keyPrefix + e.first, e.second);
            if (m.plainNames.contains(e.first))
                message.set(e.first, e.second);
        }
        units.first().message = std::move(message);
        units.first().end = frame.size();
        units.first().raw.clear();
        return units;
    }
    return {};
}

} // namespace vtl
