#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Option texts that the catalog shares (the Modbus ones come from the command encoder's tables) with the command encoder, the binding
// readers and the connection cards. Choice properties store the option text
// itself, so these lists must match theirs text for text.
namespace vtl::catalogoptions {

// "01 读线圈" ... "16 写多个寄存器" in table order; only the given codes unless empty.
QStringList functionCodeLabels(const QList<int> &codes = {});
// Function code of an "mbFunc" label: 6 for the empty label, 0 for an unknown one.
int functionCodeFromLabel(const QString &label);
QStringList modbusDataTypeNames();
QStringList registerOrderLabels();
QStringList bitActionLabels();
// HEX field types of the frame rows of the non-numeric controls.
QStringList fieldDataTypeNames();
// "uint8" ... "float32": the numeric field types.
QStringList numericFieldTypeNames();
QStringList modbusAreaLabels();
QStringList lineEndingOptions();
QStringList canBitrateList();
QStringList canFdDataBitrateList();
QStringList canTransportNames();
QStringList isoTpRoleNames();

// "commandMode" is Modbus or S7 (exact texts).
bool isModbusOrS7Mode(const QString &commandMode);
// "commandMode" is "Modbus" and "mbFunc" names function 16.
bool isModbusMultiWrite(const QJsonObject &properties);
// "triggerMode" is "按住点动".
bool isHoldToJog(const QJsonObject &properties);
// "mbBit" as 0-15, or -1 when absent, null, not an integer or out of range.
int modbusBit(const QJsonObject &properties);

} // namespace vtl::catalogoptions
