#include "core/project/project.h"

#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"

namespace vtl {

namespace {

using jsonread::k;

bool followsProjectDefault(const QJsonObject &props, const LinkParser::Format &projectDefault)
{
    const QString own = jsonread::text(props, k("defaultParser"));
    return own.isEmpty() || own == QStringLiteral("项目设置")
        || (own == projectDefault.parseMode && props.value(k("parserConfig")).toObject().isEmpty());
}

} // namespace

LinkParser::Format Project::serialParserFormat() const
{
    const QString id = jsonread::text(serial, k("receiveFrameTemplateId"));
    if (const std::optional<FrameTemplate> t = frameTemplate(frameTemplates, id))
        return {t->parser, t->parserConfig};
    const QJsonValue mode = serial.value(k("parser"));
    return {mode.isString() ? mode.toString() : LinkParser::kModeLine, serial.value(k("parserConfig")).toObject()};
}

QString Project::serialParseMode() const
{
    return serialParserFormat().parseMode;
}

QJsonObject Project::serialParserConfig() const
{
    return serialParserFormat().parserConfig;
}

LinkParser::Format Project::cardParserFormat(const QJsonObject &cardProperties) const
{
    return mergeTemplateFormat(frameTemplates, receiveTemplateIds(cardProperties),
                               jsonread::text(cardProperties, k("defaultParser")),
                               cardProperties.value(k("parserConfig")).toObject(), serialParserFormat());
}

QStringList Project::cardReceiveTemplateIds(const QJsonObject &cardProperties) const
{
    const QStringList ids = receiveTemplateIds(cardProperties);
    if (!ids.isEmpty())
        return ids;
    const QString projectTemplate = jsonread::text(serial, k("receiveFrameTemplateId"));
    if (!projectTemplate.isEmpty() && followsProjectDefault(cardProperties, serialParserFormat()))
        return {projectTemplate};
    return {};
}

QString Project::cardReceiveTemplateId(const QJsonObject &cardProperties) const
{
    const QStringList ids = cardReceiveTemplateIds(cardProperties);
    return ids.size() == 1 ? ids.first() : QString();
}

QString cardModbusModeLabel(const QJsonObject &card, const Project &project)
{
    const QJsonObject props = card.value(k("properties")).toObject();
    const QString type = jsonread::text(card, k("type"));
    const QString mode = project.cardParserFormat(props).parseMode;
    if (!isModbusMode(mode))
        return translateText("连接时选择 Modbus 解析");
    if (cardSupportsMode(card, RouteRequest{int(RouteMode::LocalSlave), 0, 0, false}, false, project.serialParseMode()))
        return translateText("本机 Modbus 从站表");
    if (mode == LinkParser::kModeModbusTcp)
        return QStringLiteral("Modbus TCP");
    if (mode == LinkParser::kModeModbusAscii)
        return QStringLiteral("Modbus ASCII");
    return type == k("TcpConfigCard") ? QStringLiteral("Modbus RTU over TCP") : QStringLiteral("Modbus RTU");
}

} // namespace vtl
