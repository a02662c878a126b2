#pragma once

#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusregisterimage.h"
#include "comm/modbus/modbusslave.h"
#include "runtime/hmi/hmiwidget.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <optional>

class QTableWidgetItem;

namespace SableQt {
class TableWidget;
}

namespace vtl {

class Message;
class ModbusSlave;

// "ModbusSlaveTable": one register area of a local Modbus slave, one row per address,
// editable while running; without a run time it previews a slave card's start image.
class ModbusSlaveTableWidget : public HmiWidget
{
public:
    explicit ModbusSlaveTableWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~ModbusSlaveTableWidget() override;

    void setPreviewSource(const std::optional<QJsonObject> &cardProperties, bool ambiguous, bool editable);
    QString slaveInitText() const;
    void bindSlave();
    void refreshTable();
    const ModbusRegisterImage *registerImage() const;
    QString areaCode() const;
    QString formatRegisterValue(quint16 value) const;
    std::optional<quint16> parseRegisterValue(const QString &text) const;
    void onSlaveChanged(const Message &message);

    // Read-outs for tests.
    SableQt::TableWidget *table() const { return m_table; }
    ModbusSlave *slave() const { return m_slave; }
    bool hasPointMap() const { return m_map.has_value(); }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

private:
    static QString valueText(quint16 value, bool bitArea, const QString &format);
    void onItemChanged(QTableWidgetItem *item);
    void updatePointCell(int address);

    SableQt::TableWidget *m_table = nullptr;
    std::optional<ModbusRegisterImage> m_previewImage;
    std::optional<ModbusMap> m_map;
    QHash<int, QList<int>> m_pointsByAddress;
    QString m_shownArea; // the area the index and rows were built for
    QPointer<ModbusSlave> m_slave;
    QMetaObject::Connection m_slaveConnection;
    bool m_ambiguous = false;
    bool m_previewEditable = false;
    bool m_updating = false;
};

} // namespace vtl
