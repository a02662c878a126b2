#pragma once

#include "core/command/commandresult.h"
#include "core/command/modbusvalue.h"
#include "core/command/replyrule.h"
#include "core/parsing/hexframeformat.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>

namespace vtl {

// The send mode of a widget's "commandMode" text.
enum class SendMode { Text = 0, Json = 1, Hex = 2, Can = 3, Modbus = 4, S7 = 5, Unknown = 6 };

// A widget's command class; Text to Can are the stream kinds.
enum class CommandKind {
    Unknown = 0,
    Text = 1,
    Json = 2,
    Hex = 3,
    Can = 4,
    ModbusMulti = 5,
    ModbusSingle = 6,
    S7 = 7,
};

// One entry of a command's input list.
struct CommandInput
{
    QString inputId;
    QString dataType = QStringLiteral("uint16");
    QString variable;
    QJsonValue valueExpression = QJsonValue(QJsonValue::Undefined);
};

// Where an input id is stored in a widget's properties, for renames and reviews.
struct CommandInputRef
{
    QString inputId;
    QString path;
};

// A literal run of a template, or a placeholder name without its braces.
struct TemplatePiece
{
    QString text;
    bool isVariable = false;

    bool operator==(const TemplatePiece &o) const { return text == o.text && isVariable == o.isVariable; }
};

// The whole text is a template variable name: [A-Za-z_][A-Za-z0-9_]*.
bool isTemplateVariableName(const QString &text);

// Where a command goes; slave and function only for Modbus.
struct CommandRoute
{
    enum Kind : qint32 { Stream = 1, Can = 2, S7 = 3, Modbus = 4 };

    Kind kind = Stream;
    qint32 slave = 0;
    qint32 function = 0;
    bool hasModbus = false;
};

// One option of a choice widget.
struct ComboOption
{
    QString label;
    QString value;

    bool operator==(const ComboOption &o) const { return label == o.label && value == o.value; }
};

namespace CommandEncoder {

// The current value of a referenced widget or data point.
struct InputValue
{
    QVariant value;
    QString label;
};

// Input look-up by reference id ("@widget:…", "@point:…"); may be empty.
using InputLookup = std::function<std::optional<InputValue>(const QString &inputId)>;

// A frame-template field written into an encoded frame; offset from the first frame byte.
struct FieldRange
{
    QString name;
    qint64 offset = 0;
    qint64 length = 0;
};

// Where the parts of an encoded HEX frame sit, for previews.
struct BinaryFrameLayout
{
    HexFrameLayout frame;
    QList<qsizetype> segmentSizes;
    QList<FieldRange> fieldRanges;

    void reset() { *this = BinaryFrameLayout(); }
};

// How strictly frame-template fields are filled.
enum class FieldEncoding { Send = 0, Check = 1, Defaults = 2 };

// What a send-value conversion reports besides its bytes.
struct ConversionReport
{
    QString convertedText;
    QString error;
};

struct IntResult
{
    qint64 value = 0;
    bool ok = false;
};

// ---- property reading and command records ----

// Missing or null gives the default; anything else its variant text.
QString propertyText(const QJsonObject &properties, const QString &key, const QString &defaultText = QString());
// The JSON string of the key; any other value gives the default.
QString stringProperty(const QJsonObject &properties, const QString &key, const QString &defaultText = QString());
IntResult intProperty(const QJsonObject &properties, const QString &key, qint64 defaultValue);
// A JSON number; anything else gives the default.
double numberProperty(const QJsonObject &properties, const QString &key, double defaultValue);
// The whole trimmed text as a base-10 signed 64-bit integer.
IntResult parseInteger(const QString &text);

SendMode sendModeFromText(QStringView mode);
bool isStreamMode(QStringView mode);
CommandKind commandKind(const QJsonObject &properties);
bool isStreamKind(CommandKind kind);
QString triggerMode(const QJsonObject &properties);
bool isHoldToJog(const QJsonObject &properties);
// Repeat period of a click-to-send stream command, 1-60000 ms, else 0.
int periodMs(const QJsonObject &properties);
bool periodicReadsInputs(const QJsonObject &properties);
QString inputIdKey(CommandKind kind);
QJsonValue inputListValue(const QJsonObject &properties);
QList<CommandInput> commandInputs(const QJsonObject &properties);
QString defaultVariableName(qsizetype index);
QList<CommandInputRef> commandInputRecords(const QJsonObject &properties);
QStringList commandInputIds(const QJsonObject &properties);
bool usesTemplateFields(const QJsonObject &properties);
bool usesFrameSequence(const QJsonObject &properties);
// A Bytes command to the widget's target card and endpoint.
CommandResult bytesCommand(const QJsonObject &properties, const QByteArray &bytes);
int modbusBit(const QJsonObject &properties);
// A function 6 write of one holding-register bit ("mbFunc" 06 with an "mbBit").
bool isRegisterBitWrite(const QJsonObject &properties);
// The function label of a code ("06 写单寄存器"), empty for an unknown code.
QString functionLabel(int code);
// Empty for no value; integers exactly.
QString valueText(const QVariant &value);
QString placeholder(const QString &name);
bool isCommandSender(const QJsonObject &properties, const QString &widgetType);

// ---- text and JSON commands ----

QList<TemplatePiece> templateVariables(const QString &templateText);
QString newlineText(const QString &setting);
CommandResult encodeTextLine(const QJsonObject &properties, const QString &text,
                             const std::optional<QJsonObject> &lineTemplate = std::nullopt);
QString jsonEscape(const QString &text);
QString compactJson(QStringView text);
QString jsonValueText(const QString &valueText);
// Nothing when a known placeholder stands inside a JSON string.
std::optional<QString> renderJsonTemplate(const QString &templateText, const QHash<QString, QString> &variables);
CommandResult encodeJsonTemplate(const QJsonObject &properties, const QHash<QString, QString> &variables,
                                 const std::optional<QJsonObject> &lineTemplate = std::nullopt);

// ---- send-value conversion ----

// Empty when the stored expression is acceptable or absent.
QString conversionExpression(const QJsonValue &expression);
std::optional<QByteArray> convertValue(const QString &valueText, const QString &dataType, bool bigEndian,
                                       const QJsonValue &expression, ConversionReport &report);
std::optional<QByteArray> encodeNumber(const QString &valueText, const QString &dataType, bool bigEndian);

// ---- payload framing ----

// Header, length field, checksum and footer around a payload: from the template's
// format when one is given, else from the widget's own frame settings.
std::optional<QByteArray> applyFrameSettings(const QJsonObject &properties, const QByteArray &payload,
                                             bool skipHeaderTail, const std::optional<QJsonObject> &templateConfig,
                                             QString *error, BinaryFrameLayout *layout);
// True for big-endian ("byteOrder" missing or "大端(BE)").
bool byteOrderOf(const QJsonObject &properties);
CommandResult encodeHexPayload(const QJsonObject &properties, const std::optional<QByteArray> &payload,
                               BinaryFrameLayout *layout, const std::optional<QJsonObject> &templateConfig);

// ---- CAN commands ----

CommandResult encodeCan(const QJsonObject &properties, const QString &valueText,
                        const std::optional<QByteArray> &payload, const QString &payloadError,
                        BinaryFrameLayout *layout, const std::optional<QJsonObject> &templateConfig,
                        bool singleShot);

// ---- HEX commands and frame-template fields ----

QStringList hexValueTypeNames();
// The HEX text with "{value}" filled in; none when the value does not convert.
std::optional<QString> hexTemplateText(const QJsonObject &properties, const QString &templateText,
                                       const QString &valueText, const QJsonValue &expression,
                                       ConversionReport &report, BinaryFrameLayout *layout);
CommandResult encodeTemplateFields(const QJsonObject &properties, const QJsonValue &entries,
                                   const InputLookup &inputs, BinaryFrameLayout *layout,
                                   const std::optional<QJsonObject> &templateConfig, bool singleShot,
                                   FieldEncoding encoding);
// Exactly the field's length of bytes, or none.
std::optional<QByteArray> encodeFieldValue(const HexField &field, const QString &valueText,
                                           const QJsonValue &expression, ConversionReport &report);
CommandResult encodeTemplateValues(const QJsonObject &properties, const QJsonObject &values,
                                   const QJsonObject &frameTemplates, BinaryFrameLayout *layout);
// The template's frame filled with its send defaults.
CommandResult templateDefaultsFrame(const QJsonObject &templateConfig);

// ---- frame sequences ----

CommandResult frameSequence(const QJsonObject &properties, const QJsonObject &frameTemplates,
                            const InputLookup &inputs, FieldEncoding encoding);
// Empty when the command's template fields or frame sequence encode, else the first error.
QString checkTemplateCommand(const QJsonObject &properties, const QJsonObject &frameTemplates);

// ---- Modbus write commands ----

std::optional<ModbusRequest> checkModbusRange(qint64 slave, qint64 function, qint64 address, qint64 value,
                                              QString *error);
std::optional<ModbusRequest> checkModbusWriteValue(qint64 slave, qint64 function, qint64 address,
                                                   const QString &valueText, const QString &dataType,
                                                   const QString &registerOrder, QString *error, double scale = 1.0,
                                                   double offset = 0.0);
// Without a value the widget's "mbValue" is written.
CommandResult encodeModbusWrite(const QJsonObject &properties, const std::optional<QString> &value = std::nullopt);
int toggleFunctionCode(const QJsonObject &properties);
CommandResult toggleModbusWrite(const QJsonObject &properties, bool on);
EncodedCommand modbusCommand(const QJsonObject &properties, const ModbusRequest &request);
QByteArray modbusRtuFrame(const ModbusRequest &request);
QByteArray modbusAsciiFrame(const ModbusRequest &request);
QByteArray modbusTcpFrame(const ModbusRequest &request, quint16 transactionId);
// 1, 2, … 65535, 0, 1, … shared by the whole process.
quint16 nextModbusTransactionId();

// ---- S7 writes, choice options, routes ----

CommandResult encodeS7Write(const QJsonObject &properties, const std::optional<QString> &value = std::nullopt);
QList<ComboOption> comboOptions(const QJsonArray &options, const QString &enumTable, const QJsonObject &enumTables);
CommandRoute commandRoute(const QJsonObject &properties, const QString &widgetType);
CommandRoute commandRouteOf(const EncodedCommand &command);

// ---- input lists ----

std::optional<ValueAssignment> inputAssignment(const CommandInput &input, const InputLookup &lookup);
CommandResult missingInputError(qsizetype index, const QString &inputId);
CommandResult encodeInputList(const QJsonObject &properties, CommandKind kind, const QList<CommandInput> &inputs,
                              const InputLookup &lookup, BinaryFrameLayout *layout,
                              const std::optional<QJsonObject> &sendTemplate);
CommandResult encodeModbusMultiWrite(const QJsonObject &properties, const QList<CommandInput> &inputs,
                                     const InputLookup &lookup);

// ---- widget command entry ----

CommandResult buttonFromProperties(const QJsonObject &properties, const InputLookup &lookup,
                                   BinaryFrameLayout *layout, const QJsonObject &frameTemplates);
CommandResult encodeValue(const QJsonObject &properties, const QString &value, BinaryFrameLayout *layout,
                          const QJsonObject &frameTemplates);
CommandResult encodeText(const QJsonObject &properties, const ComboOption &option,
                         const QJsonObject &frameTemplates);
CommandResult releaseCommand(const QJsonObject &properties, BinaryFrameLayout *layout,
                             const QJsonObject &frameTemplates);
CommandResult toggleCommand(const QJsonObject &properties, bool on, const QJsonObject &frameTemplates);

// ---- input-id mapping ----

// Rewrites every command input id of one widget in place; ids that map to themselves
// leave the object untouched.
void mapInputIds(QJsonObject &properties, const std::function<QString(const QString &)> &rename);

// ---- reply rules ----

// None when the reply identifier or a HEX condition cannot be read; the reason goes
// into error when one is given.
std::optional<ReplyRule> replyRule(const QJsonObject &properties, QString *error = nullptr);
// Whether the command's settings allow waiting for a reply: a stream command that is
// sent once, not jogged, and for CAN not repeated by the link.
bool supportsReply(const QJsonObject &properties);
bool waitForReply(const QJsonObject &properties);

// ---- previews ----

QString commandDetails(const EncodedCommand &command, const QString &displayFormat);
QString commandSummary(const EncodedCommand &command, bool withAddresses);
QString modbusValueText(const ModbusRequest &request);

} // namespace CommandEncoder

} // namespace vtl
