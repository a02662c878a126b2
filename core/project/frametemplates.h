#pragma once

#include "core/parsing/hexframeformat.h"
#include "core/parsing/parser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vtl {

// One entry of the project's frame template library, referred to by id.
struct FrameTemplate
{
    QString name;
    QString parser;
    QJsonObject parserConfig;
    QString sample;
};

std::optional<FrameTemplate> frameTemplate(const QJsonObject &frameTemplates, const QString &id);
QJsonObject frameTemplateToJson(const FrameTemplate &frameTemplate);

// Checks: an empty text when everything passes, else one translated message.
QString checkFrameTemplates(const QJsonObject &frameTemplates);
QString checkReceiveTemplateGroup(const QJsonObject &frameTemplates, const QJsonValue &ids);
QString checkSendRequiredFields(const QString &parseMode, const QJsonObject &parserConfig);
QString checkSendDefaults(const QString &parseMode, const QJsonObject &parserConfig);

// One receive format from a card's template ids, its own settings and the project default.
LinkParser::Format mergeTemplateFormat(const QJsonObject &frameTemplates, const QStringList &ids,
                                       const QString &ownMode, const QJsonObject &ownConfig,
                                       const LinkParser::Format &fallback);
QStringList receiveTemplateIds(const QJsonObject &properties);
// The widget's own send template first, then each sequence step's; each id once.
QStringList sendTemplateIds(const QJsonObject &properties);
// "hex" for HEX and CAN commands, "line" for text and JSON, else empty.
QString commandFrameKind(const QString &commandMode);
bool isFrameCommandMode(const QString &commandMode);

std::optional<QJsonObject> sendFrameTemplate(const QJsonObject &frameTemplates, const QJsonObject &properties);
QStringList sendRequiredFieldList(const QJsonObject &object);

// HEX fields a sender may fill: named once, inside the frame, clear of the length field.
QList<HexField> fillableFormatFields(const HexFrameFormat &format);
QList<HexField> sendTemplateFields(const QJsonObject &frameTemplates, const QJsonObject &properties);
// Frames data (the bytes after the header, without the length field) once every
// required field is covered by it.
std::optional<QByteArray> encodeWithRequiredFields(const QByteArray &data, const QJsonObject &parserConfig,
                                                   QString *error);
// Whether a command carries the command bytes its reply template matches on.
QString checkCommandMatchesTemplate(const QByteArray &frame, const QJsonObject &receiveConfig);
// Writes the reply template's match bytes into a frame body, skipping bytes a
// field already fills (non-zero mask) and the length field.
void placeMatchBytes(QByteArray &body, const QByteArray &mask, const HexFrameFormat &format);
// Runs the function on the properties, then on each frame of "sendFrameSequence";
// the sequence is written back only when it changed.
void forEachSequenceTemplate(QJsonObject &properties, const std::function<void(QJsonObject &)> &function);

} // namespace vtl
