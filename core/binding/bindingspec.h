#pragma once

#include "core/binding/framesplitter.h"
#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/can/cansignaldef.h"
#include "core/common/message.h"
#include "core/s7/s7address.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace vtl {

// The run-time form of one binding: where its value comes from and how it is shown.
// A value record; copies share the frame buffers until one of them feeds bytes.
struct BindingSpec
{
    QString sourceCardId;
    QString sourceEndpoint;
    std::optional<S7::Address> s7;
    QString widgetId;
    QString pointName; // set by the run-time context for a device data point
    QString widgetType;
    QString valueProperty;
    QString parseMode = QStringLiteral("键值匹配");
    QString key;
    QString jsonPath;
    int byteOffset = 0;
    QString dataType = QStringLiteral("uint16");
    QString byteOrder = QStringLiteral("大端(BE)");
    QString expression;
    QByteArray frameHeader;
    QByteArray frameTail;
    int mbRegIndex = 0;
    int mbBit = -1;
    int mbSlaveFilter = -1;
    QString mbDataType = QStringLiteral("uint16");
    QString mbRegOrder = QStringLiteral("大端(AB CD)");
    double mbScale = 1.0;
    double mbOffset = 0.0;
    QString mbAccess;
    QString mbMapKey;
    int mbWriteFunc = 0;
    int mbFcFilter = -1;
    QString mbArea = QStringLiteral("保持寄存器");
    int mbPeriod = 0;
    QString mbPollEnableParameter;
    QString mbPollPeriodParameter;
    QString displayFormat = QStringLiteral("自动");
    QString decimals = QStringLiteral("自动");
    QString onValue = QStringLiteral("1");
    QString offValue = QStringLiteral("0");
    CanId canId;
    CanSignalDef canSignal;
    QByteArray canPrefix;
    // Per-connection reassembly of "HEX字节提取" streams, keyed by the connection token.
    QHash<quint64, FrameSplitter> frameBuffers;

    // Value of a decoded message for the key, JSON path, data point and Modbus modes.
    QVariant extractValue(const Message &message) const;
    // One value per complete frame of the chunk; invalid ones only with keepInvalid.
    QList<QVariant> valuesFromBytes(const QByteArray &bytes, quint64 sourceKey, bool keepInvalid);
    QVariant decodeBytes(const QByteArray &frame) const;
    // (start, length) of the value's bytes inside one frame.
    std::optional<std::pair<int, int>> sliceBytes(const QByteArray &frame) const;
    QVariant valueFromCanFrame(const CanFrame &frame) const;
    bool matchesCanFrameId(const CanFrame &frame) const;
    QVariant valueFromModbusMessage(const Message &message) const;
    void dropFrameBuffer(quint64 sourceKey);
    void clearFrameBuffers();

    QVariant convert(const QVariant &raw) const;
    std::optional<double> numericValue(const QVariant &raw) const;
    QVariant valueForWidget(const QVariant &value) const;
};

// The binding a widget object reads; none when it has no complete binding it may use.
std::optional<BindingSpec> readBindingSpec(const QJsonObject &widget);

// Where such a binding reads from: the binding's parse mode, card and sub-channel, read
// without building a whole BindingSpec (the project checks ask this of every widget and point).
struct BindingSource
{
    QString parseMode;
    QString sourceCardId;
    QString sourceEndpoint;
};
// None exactly when readBindingSpec gives none for a widget of that type with that
// binding and those properties.
std::optional<BindingSource> readBindingSource(const QString &widgetType, const QJsonObject &binding,
                                               const QJsonObject &properties = QJsonObject());

} // namespace vtl
