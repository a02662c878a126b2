/*
 * Holds the constants as inline variables, so each is one object however many sources include the
 * header. They are initialised in the order written here, which lets a list copy a constant
 * defined above it and lets some lists be filled by calling the two functions declared midway.
 * Many of the texts are keys or values found in saved data: changing one cuts the link to what is
 * already stored, even though everything still compiles.
 */
#pragma once

#include "core/can/isotppairmap.h"
#include "core/i18n/translator.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

// Fixed texts that both programs share: property keys, choice values stored in project
// files (compared exactly, never translated in storage), option lists, settings keys.
// Lists that come from the command encoder's tables read them through functions whose
// tables are built on first use, so nothing here depends on the order of static
// initialisation between files.
namespace vtl {

// Bindings and receive formats.
inline const QString kBindingModeNone = QStringLiteral("未绑定");
inline const QString kBindingModeDataPoint = QStringLiteral("工程数据点");
inline const QString kBindingModeKeyValue = QStringLiteral("键值匹配");
inline const QString kBindingModeJsonPath = QStringLiteral("JSON路径");
inline const QString kBindingModeHexBytes = QStringLiteral("HEX字节提取");
inline const QString kBindingModeModbus = QStringLiteral("Modbus");
// Written with a space after "CAN", while the next mode, "CAN信号", has none. The two are different
// modes, and exact comparison makes the space count.
inline const QString kBindingModeCanSignalName = QStringLiteral("CAN 信号名称");
inline const QString kBindingModeCanSignal = QStringLiteral("CAN信号");
inline const QString kBindingModeS7 = QStringLiteral("S7");
inline const QString kAllCards = QStringLiteral("@all");
inline const QString kParseModeHexGroup = QStringLiteral("hex_group");
inline const QString kTemplatesKey = QStringLiteral("templates");
inline const QString kParserFromProject = QStringLiteral("项目设置");
// The first entry copies kParserFromProject, which therefore has to be defined above. The others
// are parser identifiers, not display texts.
inline const QStringList kCardParserOptions{kParserFromProject,         QStringLiteral("line"),
                                            QStringLiteral("hex"),      QStringLiteral("modbus"),
                                            QStringLiteral("modbus_tcp"), QStringLiteral("modbus_ascii")};
inline const QString kReceiveFrameTemplateIdKey = QStringLiteral("receiveFrameTemplateId");
// Differs from the key above by its final "s" alone. Both are valid keys, and QJsonObject gives an
// undefined value for a missing one without an error, so a mix-up goes unnoticed.
inline const QString kReceiveFrameTemplateIdsKey = QStringLiteral("receiveFrameTemplateIds");
// The stored text begins with "mb", not "modbus", so search project files for the value and not
// for the constant's name.
inline const QString kModbusPollEnableParameterKey = QStringLiteral("mbPollEnableParameter");
inline const QString kModbusPollPeriodParameterKey = QStringLiteral("mbPollPeriodParameter");
inline const QString kModbusAreaHoldingRegister = QStringLiteral("保持寄存器");
// Begins with the whole text of the register area above, so a startsWith() test for that area
// would match this one too; compare for equality.
inline const QString kModbusAreaHoldingRegisterBit = QStringLiteral("保持寄存器位");
inline const QString kModbusRoleSlave = QStringLiteral("从站");
inline const QString kCanByteOrderIntel = QStringLiteral("Intel");
inline const QString kCanByteOrderMotorolaLsb = QStringLiteral("Motorola LSB");
// Differs from the LSB text in its last three letters only; a test for "Motorola" alone cannot
// tell the two bit orders apart.
inline const QString kCanByteOrderMotorolaMsb = QStringLiteral("Motorola MSB");
inline const QString kTimingSourceKey = QStringLiteral("timingSource");
inline const QString kTimingSourceStatusWord = QStringLiteral("状态字");
inline const QString kTimingSourcePerChannel = QStringLiteral("逐路绑定");

// Commands and sending.
inline const QString kCommandModeKey = QStringLiteral("commandMode");
inline const QString kSendConfigurationKey = QStringLiteral("sendConfiguration");
inline const QString kRequiresSendConfigurationKey = QStringLiteral("requiresSendConfiguration");
inline const QString kSendTriggerClick = QStringLiteral("单击发送");
inline const QString kSendTriggerPress = QStringLiteral("按下即发");
inline const QString kSendTriggerHoldToJog = QStringLiteral("按住点动");
inline const QString kSendIntervalMsKey = QStringLiteral("sendIntervalMs");
inline const QString kValueExpressionKey = QStringLiteral("valueExpression");
// A separate key from "valueExpression" above; a value stored under one is not found under the
// other.
inline const QString kSendValueExpressionKey = QStringLiteral("sendValueExpression");
// checkStreamData in senddatacheck.cpp spells this key as a literal, so both places have to change
// together.
inline const QString kSendFrameTemplateIdKey = QStringLiteral("sendFrameTemplateId");
inline const QString kSendFrameSequenceKey = QStringLiteral("sendFrameSequence");
inline const QString kSendFrameFieldKey = QStringLiteral("sendFrameField");
inline const QString kSendFrameFieldBindingsKey = QStringLiteral("sendFrameFieldBindings");
inline const QString kSendUseTemplateFieldsKey = QStringLiteral("sendUseTemplateFields");
inline const QString kSendDefaultsKey = QStringLiteral("sendDefaults");
inline const QString kSendRequiredFieldsKey = QStringLiteral("sendRequiredFields");
inline const QString kModbusWritePointKind = QStringLiteral("mbWritePoint");
inline const QString kS7WritePointKind = QStringLiteral("s7WritePoint");
// Success and failure keys sit two places before their texts: "replySuccess" is entry 3 and
// "replySuccessText" entry 5. The first key does not begin with "reply", so a prefix test cannot
// replace this list.
inline const QStringList kReplyKeys{QStringLiteral("waitForReply"),     QStringLiteral("replyTimeoutMs"),
                                    QStringLiteral("replyCanId"),       QStringLiteral("replySuccess"),
                                    QStringLiteral("replyFailure"),     QStringLiteral("replySuccessText"),
                                    QStringLiteral("replyFailureText")};
// The braces belong to the text. Replacing it in "value={value}" with 5 gives "value=5" and leaves
// the bare word alone.
inline const QString kValuePlaceholder = QStringLiteral("{value}");
// Has no anchors, so a plain search finds "ab" in "9ab"; checking a whole name needs an anchored
// match. "rx_1" fits, "1rx" does not, and neither do names with letters outside ASCII.
inline const QString kTemplateVariablePattern = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");
// fieldDataTypeLabels() reads this while kFieldDataTypeLabels is being initialised, so it has to
// stay above that list.
inline const QString kFieldTypeHexString = QStringLiteral("HEX字符串");
inline const QString kSendFormatText = QStringLiteral("文本");
// The same text is a literal in senddatacheck.cpp and an entry of kCommandModeLabels; all of them
// have to agree.
inline const QString kSendFormatHex = QStringLiteral("HEX");
inline const QString kSendFormatCan = QStringLiteral("CAN");
inline const QString kFillByFieldsKey = QStringLiteral("fields");
inline const QString kWholeHexKey = QStringLiteral("raw");

// Automation rules.
inline const QString kRuleTriggerStartup = QStringLiteral("startup");
inline const QString kRuleTriggerShutdown = QStringLiteral("shutdown");
inline const QString kRuleTriggerPeriodic = QStringLiteral("periodic");
inline const QString kRuleTriggerPageEnter = QStringLiteral("pageEnter");
inline const QString kRuleTriggerPageLeave = QStringLiteral("pageLeave");
inline const QString kRuleTriggerConditionRising = QStringLiteral("conditionRising");
inline const QString kRuleTriggerConditionFalling = QStringLiteral("conditionFalling");
inline const QString kRuleActionWritePoint = QStringLiteral("writePoint");
inline const QString kRuleActionSetParameter = QStringLiteral("setParameter");
inline const QString kRuleActionTriggerButton = QStringLiteral("triggerButton");

// Notification levels.
inline const QString kLevelSuccess = QStringLiteral("成功");
inline const QString kLevelInfo = QStringLiteral("信息");
inline const QString kLevelWarning = QStringLiteral("警告");
inline const QString kLevelError = QStringLiteral("错误");
// Copies the four constants above, so it has to follow them. Success is entry 0 and error entry 3.
inline const QStringList kLevelLabels{kLevelSuccess, kLevelInfo, kLevelWarning, kLevelError};

// CAN.
inline const QString kCanTransportOff = QStringLiteral("关闭");
inline const QString kCanTransportIsoTp = QStringLiteral("ISO-TP");
inline const QString kCanTransportJ1939 = QStringLiteral("J1939");
inline const QString kCanTransportGbt27930 = QStringLiteral("GB/T 27930");
// kIsoTpRoleTester, kIsoTpRoleEcu and kDefaultIsoTpPairs come with the ISO-TP pair map.
inline const QString kIsoTpRoleListenOnly = QStringLiteral("仅监听");
// Has to be told apart before any conversion to a number: QString::toInt() returns 0 for this
// text, which would pass for padding with 0x00.
inline const QString kIsoTpPaddingNone = QStringLiteral("不填充");
inline const QString kIsoTpPadding00 = QStringLiteral("0x00");
// Text, not a number. toInt() reads 170 from it with base 16 or 0; with its default base 10 it
// fails and returns 0.
inline const QString kIsoTpPaddingAA = QStringLiteral("0xAA");
inline const QString kIsoTpPaddingCC = QStringLiteral("0xCC");
inline const QString kIsoTpPaddingFF = QStringLiteral("0xFF");
inline const QString kCanAdapterZlg = QStringLiteral("ZLG");
inline const QString kCanAdapterPcan = QStringLiteral("PCAN");
inline const QString kCanAdapterSocketCan = QStringLiteral("SocketCAN");
inline const QString kCanAdapterSlcan = QStringLiteral("slcan");
inline const QString kCanAdapterVirtual = QStringLiteral("虚拟 CAN");
// Three real carriage return bytes, unlike the escape texts in kJsonNewlineOptions. In the slcan
// protocol a carriage return ends a command, so these close a partly sent line before the next
// command.
inline const QByteArray kSlcanFlushBytes = QByteArrayLiteral("\r\r\r");

// Links, connection cards and the Modbus slave.
inline const QStringList kVirtualSerialPorts{QStringLiteral("virtual:A"), QStringLiteral("virtual:B")};
inline const QString kSessionPlaceholder = QStringLiteral("{session}");
inline const QString kFrameTemplateParser = QStringLiteral("@frame-template");
// The slave log has its own lower-case level texts; they do not match the notification levels,
// where a warning is "警告" and not "warn".
inline const QString kSlaveLogInfo = QStringLiteral("info");
inline const QString kSlaveLogOk = QStringLiteral("ok");
inline const QString kSlaveLogWarn = QStringLiteral("warn");

// Option lists of the widget catalog. The Modbus function lists and the field data types
// are the command encoder's tables.
QStringList modbusFunctionLabels(const QList<int> &codes = {});
QStringList fieldDataTypeLabels();

// checkSendData has branches for text, HEX and CAN; a mode that maps to none of these ends in its
// failure for an unknown mode.
inline const QStringList kCommandModeLabels{QStringLiteral("文本"),   QStringLiteral("HEX"),
                                            QStringLiteral("JSON"),   QStringLiteral("Modbus"),
                                            QStringLiteral("CAN"),    QStringLiteral("S7")};
// Escape texts (a backslash and letters), not control characters.
inline const QStringList kJsonNewlineOptions{QStringLiteral("无"), QStringLiteral("\\r\\n"),
                                             QStringLiteral("\\n"), QStringLiteral("\\r")};
// The call runs during static initialisation, before main(), and hands the encoder an empty code
// list.
inline const QStringList kModbusFunctionLabels = modbusFunctionLabels();
// Modbus codes: 3 and 4 read holding and input registers, 5 writes one coil, 6 one register and 16
// several registers.
inline const QStringList kModbusRegisterFunctionLabels = modbusFunctionLabels({3, 4, 5, 6, 16});
// The writing codes of the list above; 15, which writes several coils, is in neither.
inline const QStringList kModbusWriteFunctionLabels = modbusFunctionLabels({5, 6, 16});
inline const QStringList kDisplayFormatLabels{QStringLiteral("自动"), QStringLiteral("十进制"),
                                              QStringLiteral("十六进制(HEX)"), QStringLiteral("二进制(BIN)")};
// "自动" takes entry 0, so a digit's index is one more than its value: "3" is entry 4. toInt() gives
// 0 for "自动" too, so check for it before converting.
inline const QStringList kDecimalsOptions{QStringLiteral("自动"), QStringLiteral("0"), QStringLiteral("1"),
                                          QStringLiteral("2"),    QStringLiteral("3"), QStringLiteral("4"),
                                          QStringLiteral("5"),    QStringLiteral("6")};
// The digits give the width in bits: "uint16" takes 2 bytes, "float32" 4. This list is separate
// from kFieldDataTypeLabels, which starts with the HEX string type.
inline const QStringList kHexDataTypeLabels{QStringLiteral("uint8"),  QStringLiteral("int8"),
                                            QStringLiteral("uint16"), QStringLiteral("int16"),
                                            QStringLiteral("uint32"), QStringLiteral("int32"),
                                            QStringLiteral("float32")};
// Moved above kFieldTypeHexString, this list would copy a string that is not yet constructed.
inline const QStringList kFieldDataTypeLabels = fieldDataTypeLabels();
// 0x1234 is the bytes 12 34 in the first order and 34 12 in the second.
inline const QStringList kByteOrderLabels{QStringLiteral("大端(BE)"), QStringLiteral("小端(LE)")};

// Data widgets.
inline const QColor kSentColor{0xf9, 0xe2, 0xaf};
// The three numbers are red, green and blue; alpha keeps QColor's default of 255, which is opaque.
inline const QColor kReceivedColor{0xa6, 0xe3, 0xa1};
inline const QColor kEventColor{0x74, 0xc7, 0xec};
inline const QString kTimeColumnKey = QStringLiteral("@time");

// Studio settings, update files and languages.
inline const QString kLastExportDirKey = QStringLiteral("studio/lastExportDir");
// QSettings takes the slash as a group separator: this is "lastProjectDir" in the group "studio".
// Inside an open beginGroup() the full key would gain that group's prefix and miss the stored
// value.
inline const QString kLastProjectDirKey = QStringLiteral("studio/lastProjectDir");
inline const QString kRecentProjectsKey = QStringLiteral("studio/recentProjects");
inline const QString kCheckAtStartupKey = QStringLiteral("update/checkAtStartup");
inline const QString kSkippedVersionKey = QStringLiteral("update/skippedVersion");
inline const QString kAiProviderKey = QStringLiteral("ai/provider");
// A bare file name, as is the next one; the code that uses it has to supply the folder.
inline const QString kUpdateFailedFileName = QStringLiteral("update-failed.txt");
inline const QString kRestoreNoticeFileName = QStringLiteral("restore-notice.txt");
// kLanguageChinese and kLanguageEnglish come with the translator.
inline const QString kLanguageAuto = QStringLiteral("Auto");

// Licence texts of adapter libraries in the application's resource tree, below ":/vantelo/".
inline const QStringList kLicenceTextPaths{QStringLiteral("licenses/pcbusb/LICENSE"),
                                           QStringLiteral("licenses/pcbusb/NOTICE")};

} // namespace vtl
