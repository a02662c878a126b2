#pragma once

#include "core/common/message.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

namespace vtl {

// Parse modes of a binding, stored in projects as these texts and compared exactly.
inline const QString kParseModeUnbound = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "未绑定"));
inline const QString kParseModeDataPoint = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "工程数据点"));
inline const QString kParseModeKeyValue = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "键值匹配"));
inline const QString kParseModeJsonPath = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "JSON路径"));
inline const QString kParseModeHexBytes = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "HEX字节提取"));
inline const QString kParseModeModbus = QStringLiteral("Modbus");
inline const QString kParseModeCanSignalName = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "CAN 信号名称"));
inline const QString kParseModeCanSignal = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "CAN信号"));
inline const QString kParseModeS7 = QStringLiteral("S7");

inline const QString kByteOrderBigEndian = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "大端(BE)"));
inline const QString kByteOrderLittleEndian = QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "小端(LE)"));

// One field path of a decoded message, offered by the binding editors as a key or JSON path.
struct MessageFieldPath
{
    QString path;
    QVariant value;
    bool nested = false; // false for a top-level field of the message
};

// The binding's parse mode as the Runtime reads it: key matching where it names none.
QString bindingParseMode(const QJsonObject &binding);

// A string as it is, a number in shortest decimal form, a bool as "true"/"false";
// null, arrays and objects give the empty text.
QString jsonValueText(const QJsonValue &value);

// A digital timing chart whose channels carry bindings of their own.
bool isPerChannelTiming(const QJsonObject &properties);

// The binding object of one chart curve or channel, assembled from the flat
// "_curve_<index>_<key>" properties.
QJsonObject readBindingObject(const QJsonObject &properties, int curveIndex);
// readBindingObject of the slots 0 to slots - 1, read in one pass over the properties.
QList<QJsonObject> readBindingObjects(const QJsonObject &properties, int slots);
QString channelDisplayName(const QJsonObject &properties, int curveIndex);

// Whether a binding of this parse mode reads its value from the messages a link's parser makes
// of what it receives, and not from raw bytes (HEX), CAN frames, S7 samples or project data.
bool parseModeReadsMessages(QStringView parseMode);

// Industrial symbols take only the modes that deliver a plain value.
bool widgetSupportsMode(const QString &widgetType, QStringView parseMode);
// Whether the type is one of the industrial symbols of the catalog.
bool isIndustrialSymbol(const QString &widgetType);

QStringList modbusAreaLabels();
// "hr", "ir", "co", "di"; empty for any other label.
QString modbusAreaCode(const QString &label);
// The label of "hr", "ir", "co" or "di"; empty for any other code.
QString modbusAreaLabelOfCode(const QString &code);

// Every field and everything inside it, parents before their children.
QList<MessageFieldPath> messageFieldPaths(const Message &message);
void appendFieldPaths(QList<MessageFieldPath> &out, const QString &path, const QVariant &value,
                      bool nested);

} // namespace vtl
