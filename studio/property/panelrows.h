#pragma once

// Free helpers of the panel's record-list, CAN, S7, Modbus slave and enum rows.
#include "core/s7/s7address.h"

#include <QIcon>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QLabel;
class QTableWidget;
class QToolButton;
class QWidget;

namespace SableQt {
class ComboBox;
class LineEdit;
class SpinBox;
} // namespace SableQt

namespace vtl {

class Project;
struct CanChannel;
struct CanSettings;

// --- S7 ---
// "DB1.DBD4", "DB1.DBX0.0", "M0.0", "QW2": area "DB", "M", "Q" or "I".
QString formatS7Address(const QString &area, int dbNumber, int byteOffset, int bit, const S7DataType &type);
// The builder dialog, modal; result runs only when it is accepted. Writing leaves out the
// input area.
void editS7Address(QWidget *parent, const QString &address, const QString &dataType, bool write,
                   const std::function<void(const QString &address, const QString &dataType)> &result);

// The builder's widgets, for its two routines.
struct S7AddressBuilder
{
    SableQt::ComboBox *area = nullptr;
    QLabel *dbLabel = nullptr;
    SableQt::SpinBox *dbNumber = nullptr;
    SableQt::SpinBox *offset = nullptr;
    SableQt::ComboBox *dataType = nullptr;
    QLabel *bitLabel = nullptr;
    SableQt::SpinBox *bit = nullptr;
    QLabel *preview = nullptr;
};
// The address and the canonical type name the widgets describe (REAL for an unknown type).
QPair<QString, QString> composeS7Address(const S7AddressBuilder &builder);
void updateS7AddressPreview(const S7AddressBuilder &builder);

// --- Modbus slave ---
// "编辑寄存器初始值…", or with the number of entries of the initial-values text.
QString slaveInitButtonText(const QString &text);

// --- CAN ---
// The caption of the initial-value mapping button (initial) or of the receive filter button.
QString canMappingButtonText(bool initial, const QString &text);
// The "物理通道" column of a channel: the ZLG index, the device, or "回环" / "自动".
QString canPhysicalChannelText(const CanSettings &effective);

// --- record lists ---
// One JSON object per row: trimmed texts, an empty "modbusMapFile" left out, "port" as an
// integer for TCP targets (0 when it is no number).
QJsonArray recordRowsToJson(const QTableWidget *table, const QList<QPair<QString, QString>> &columns, bool tcpTargets);
// Appends a row of the record's texts, each cell carrying source in Qt::UserRole.
void appendRecordRow(QTableWidget *table, const QList<QPair<QString, QString>> &columns, const QJsonValue &record,
                     int source);
// Swaps the current row with its neighbour; nothing past either end.
void moveRecordRow(QTableWidget *table, int step);
// The parse mode the Modbus connection dialog preselects for a card: its own Modbus mode,
// else "modbus_tcp" for a TCP card and "modbus" for any other.
QString modbusModePreset(const Project *project, const QJsonArray &widgets, const QString &cardId);

// --- editor helpers ---
// A rounded swatch of the colour, transparent when the text names none. The kit's buttons
// take it through their own setIcon, which a QToolButton pointer would bypass.
QIcon colorSwatch(const QString &colour);
void setColorSwatchIcon(QToolButton *button, const QString &colour);
void checkSendValueExpression(SableQt::LineEdit *edit);

} // namespace vtl
