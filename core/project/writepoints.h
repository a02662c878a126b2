#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

// Commands that name a device data point to write instead of a device address:
// the connection, address and function come from the point's own binding.
namespace vtl {

struct BindingSpec;

// The completed command and whether it can be sent.
struct WritePointResolution
{
    QJsonObject command;
    bool ok = false;
};

// "s7WritePoint" for "S7", "mbWritePoint" for "Modbus", empty for any other mode.
QString writePointKindKey(QStringView mode);
// The label of the Modbus write function a point needs ("05 …", "06 …", "16 …"); empty when none.
QString writeFunctionLabel(const BindingSpec &spec);
// The write command an automation rule builds for a point; empty when it cannot be written.
QJsonObject pointWriteCommand(const QJsonObject &point);
// A command without a write point comes back unchanged with success. On failure
// error gets "数据点 %1 · %2" (point name, reason).
WritePointResolution resolveWritePoint(const QJsonObject &command, const QJsonObject &logic,
                                       const QJsonArray &widgets, const QString &defaultParseMode,
                                       QString *error, QStringView widgetType, bool acceptPlainLinks);
// The same with the named point already looked up (an empty object when there is
// none), for checks that resolve many commands against one logic section.
WritePointResolution resolveWritePointOf(const QJsonObject &command, const QJsonObject &point,
                                         const QJsonArray &widgets, const QString &defaultParseMode, QString *error,
                                         QStringView widgetType, bool acceptPlainLinks);

} // namespace vtl
