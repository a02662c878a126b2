/*
 * Fills a table with the registers of one Modbus area and writes edited cells back. While
 * attached, the data is the live image of the one slave that matches the source properties;
 * otherwise it is a preview image built from a card's properties. registerImage hides that choice
 * from the other methods. refreshTable rebuilds all rows and the index from addresses to map
 * points, while onSlaveChanged updates just the cells a change message names. m_updating marks
 * changes made by the code, so that onItemChanged reacts only to the user's edits.
 */
#include "runtime/hmi/widgets/modbusslavetable.h"

#include "comm/modbus/modbusslave.h"
#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/binding/valueextraction.h"
#include "core/common/message.h"
#include "gui/tablelook.h"
#include "kit/components/view/itemviews.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Values of these areas are shown and typed as 0 or 1, whatever the display format says.
bool isBitArea(const QString &area)
{
    return area == QLatin1String("co") || area == QLatin1String("di");
}

} // namespace

ModbusSlaveTableWidget::ModbusSlaveTableWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_table = new SableQt::TableWidget(this);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({tr("地址"), tr("值")});
    setupTableView(m_table, 32);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(56);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    m_table->setColumnWidth(0, 84);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table);
    // QTableWidget emits itemChanged for setText from code as well as for edits, hence the
    // m_updating guard in the handler.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { onItemChanged(item); });
}

ModbusSlaveTableWidget::~ModbusSlaveTableWidget()
{
    // QObject would cut this connection only in its own destructor, when the members used by the
    // slot are already gone.
    disconnect(m_slaveConnection);
}

void ModbusSlaveTableWidget::applyProperties()
{
    // The source properties may now name another slave, so an attached table binds again;
    // bindSlave ends in refreshTable itself.
    if (isAttached())
        bindSlave();
    else
        refreshTable();
}

void ModbusSlaveTableWidget::onRuntimeAttached()
{
    trackConnection(connect(runtime()->commHub(), &CommHub::slavesChanged, this, [this] { bindSlave(); }));
    bindSlave();
}

void ModbusSlaveTableWidget::onRuntimeDetached()
{
    disconnect(m_slaveConnection);
    m_slave = nullptr;
    m_map.reset();
    m_ambiguous = false;
    refreshTable();
}

QString ModbusSlaveTableWidget::areaCode() const
{
    // An area property that gives no code falls back to "hr", so callers never get an empty code.
    const QString code = modbusAreaCode(stringProperty(QStringLiteral("mbArea")));
    return code.isEmpty() ? QStringLiteral("hr") : code;
}

void ModbusSlaveTableWidget::bindSlave()
{
    if (!isAttached()) {
        refreshTable();
        return;
    }
    const QList<ModbusSlave *> slaves = runtime()->commHub()->slaves(
        stringProperty(QStringLiteral("sourceCardId")), stringProperty(QStringLiteral("sourceEndpoint")));
    // Only a single match is bound. With two or more, none is picked and refreshTable asks the
    // user to choose; with none, it says that there is no slave.
    m_ambiguous = slaves.size() > 1;
    ModbusSlave *chosen = slaves.size() == 1 ? slaves.first() : nullptr;
    // Staying with the same slave keeps its connection and loaded map. The second test covers a
    // slave that was destroyed: the QPointer is then null and equals a null choice, yet the old
    // map still has to go.
    if (chosen != m_slave || !m_slave) {
        // The old handle must be released before it is overwritten, or the former slave would go
        // on calling onSlaveChanged.
        disconnect(m_slaveConnection);
        m_slave = chosen;
        if (chosen) {
            m_map = loadModbusMapRelative(runtime()->baseDirectory(), chosen->settings().mapFile);
            m_slaveConnection = connect(chosen, &ModbusSlave::changed, this,
                                        [this](const Message &message) { onSlaveChanged(message); });
        } else {
            m_map.reset();
        }
    }
    refreshTable();
}

// The pointer leads into the slave or into m_previewImage and may be null. Fetch it anew for each
// use, since binding or a new preview source can replace what it points to.
const ModbusRegisterImage *ModbusSlaveTableWidget::registerImage() const
{
    if (isAttached())
        return m_slave ? &m_slave->image() : nullptr;
    return m_previewImage ? &*m_previewImage : nullptr;
}

void ModbusSlaveTableWidget::refreshTable()
{
    m_updating = true;
    // The placeholder row below spans two columns; a span left over would cover the value cell of
    // the first address.
    m_table->clearSpans();
    m_table->setRowCount(0);
    m_pointsByAddress.clear();
    if (m_map) {
        m_table->setColumnCount(3);
        m_table->setHorizontalHeaderItem(2, new QTableWidgetItem(tr("点名 / 物理值")));
    } else {
        m_table->setColumnCount(2);
    }
    const ModbusRegisterImage *image = registerImage();
    if (!image) {
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setRowCount(1);
        auto *item = new QTableWidgetItem(m_ambiguous ? tr("请选择一个从站连接") : tr("没有从站链路卡片"));
        // Enabled alone makes the notice neither selectable nor editable.
        item->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(0, 0, item);
        m_table->setSpan(0, 0, 1, 2);
        m_updating = false;
        return;
    }
    m_table->setEditTriggers(isAttached() || m_previewEditable
                                 ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
    const QString area = areaCode();
    m_shownArea = area;
    const auto [start, count] = modbusSlaveAreaRange(*image, area);
    if (m_map) {
        for (int i = 0; i < m_map->points.size(); ++i) {
            const ModbusMapPoint &point = m_map->points.at(i);
            const int registers = modbusPointRegisterCount(point);
            // Only the first address has to lie in the area here; updatePointCell checks the full
            // length.
            if (point.area != area || registers <= 0 || !modbusSlaveAreaContains(*image, area, point.address, 1))
                continue;
            // A point is listed under each register it covers. One at address 10 with two
            // registers appears under 10 and 11, so a change of 11 alone still finds it.
            for (int a = point.address; a < point.address + registers; ++a)
                m_pointsByAddress[a].append(i);
        }
    }
    m_table->setRowCount(count);
    // Read once: a property look-up per cell costs more than the cell.
    const bool bitArea = isBitArea(area);
    const QString format = stringProperty(QStringLiteral("displayFormat"));
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (int i = 0; i < count; ++i) {
        const int address = start + i;
        auto *addressItem = new QTableWidgetItem(QString::number(address));
        addressItem->setFlags(plain);
        m_table->setItem(i, 0, addressItem);
        auto *valueItem = new QTableWidgetItem(valueText(modbusSlaveValue(*image, area, address), bitArea, format));
        valueItem->setFlags(plain | Qt::ItemIsEditable);
        m_table->setItem(i, 1, valueItem);
        if (m_map) {
            auto *pointItem = new QTableWidgetItem;
            pointItem->setFlags(plain);
            m_table->setItem(i, 2, pointItem);
            // Needs the index and the cell just placed in column 2, as it looks up both.
            updatePointCell(address);
        }
    }
    m_updating = false;
}

QString ModbusSlaveTableWidget::formatRegisterValue(quint16 value) const
{
    return valueText(value, isBitArea(areaCode()), stringProperty(QStringLiteral("displayFormat")));
}

QString ModbusSlaveTableWidget::valueText(quint16 value, bool bitArea, const QString &format)
{
    if (bitArea)
        return value ? QStringLiteral("1") : QStringLiteral("0");
    // The same 16 bits are read as two's complement, so 65535 shows as -1.
    if (format == QStringLiteral("有符号"))
        return QString::number(qint16(value));
    // Padded to four digits: 255 gives "0x00FF". Only the digits are put in upper case, not the
    // prefix.
    if (format == QStringLiteral("十六进制"))
        return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    return QString::number(value);
}

// The counterpart of valueText for the current area and format. Text that is malformed or out of
// range gives nullopt, and onItemChanged then restores the old value.
std::optional<quint16> ModbusSlaveTableWidget::parseRegisterValue(const QString &input) const
{
    const QString text = input.trimmed();
    if (isBitArea(areaCode())) {
        if (text == QLatin1String("0"))
            return 0;
        if (text == QLatin1String("1"))
            return 1;
        return std::nullopt;
    }
    const QString format = stringProperty(QStringLiteral("displayFormat"));
    if (format == QStringLiteral("十六进制")) {
        QString digits = text;
        // The prefix is optional, so "0x1f" and "1F" both give 31. A bare "0x" leaves no digits
        // and fails the pattern.
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            digits = digits.mid(2);
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
        if (!hex.match(digits).hasMatch())
            return std::nullopt;
        return quint16(digits.toUInt(nullptr, 16));
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern allows any number of digits; ok turns false for those too long for 64 bits.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (format == QStringLiteral("有符号")) {
        // Checked before narrowing, which would otherwise wrap silently. -1 is stored as 65535,
        // while 40000 is refused in this format.
        if (value < -32768 || value > 32767)
            return std::nullopt;
        return quint16(qint16(value));
    }
    if (value < 0 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

void ModbusSlaveTableWidget::onItemChanged(QTableWidgetItem *item)
{
    const ModbusRegisterImage *image = registerImage();
    if (m_updating || !image || item->column() != 1 || !(isAttached() || m_previewEditable))
        return;
    const QString area = areaCode();
    // Rows count from 0 and addresses from the area's start: with a start of 100, row 5 is address
    // 105.
    const int address = item->row() + modbusSlaveAreaRange(*image, area).first;
    const std::optional<quint16> value = parseRegisterValue(item->text());
    if (value && m_previewEditable && !isAttached()) {
        // Without a run time, a non-null image is m_previewImage, so it holds a value here. The
        // edit then takes the same path as a live change, which also updates the point column.
        modbusSlaveWriteValues(*m_previewImage, area, address, {*value});
        onSlaveChanged(modbusSlaveChangeMessage(*m_previewImage, 1, area, {address}));
        return;
    }
    // An accepted write leaves the cell as typed; onSlaveChanged rewrites it in the display format
    // once the slave reports the change.
    if (value && m_slave && m_slave->writeRegisters(area, address, {*value}))
        return;
    m_updating = true;
    // The input was refused, so the cell goes back to the stored value.
    item->setText(formatRegisterValue(modbusSlaveValue(*image, area, address)));
    m_updating = false;
}

void ModbusSlaveTableWidget::onSlaveChanged(const Message &message)
{
    const ModbusRegisterImage *image = registerImage();
    const QString area = areaCode();
    // A message whose function code is not the one for reading the shown area concerns other
    // registers.
    if (!image || message.value(QStringLiteral("fc")).toInt() != modbusSlaveAreaReadFunction(area))
        return;
    m_updating = true;
    const int start = modbusSlaveAreaRange(*image, area).first;
    QList<int> pointStarts;
    for (const auto &entry : message.entries()) {
        if (!entry.first.startsWith(area))
            continue;
        bool ok = false;
        const QString digits = entry.first.mid(area.size());
        const int address = digits.toInt(&ok);
        // Keys are the area code followed by the address, as in "hr12". toInt would also accept a
        // sign, so the first character must be a digit, which rules out "hr-3".
        if (!ok || digits.isEmpty() || !digits.front().isDigit())
            continue;
        const int row = address - start;
        if (row >= 0 && row < m_table->rowCount()) {
            // The value is taken from the image, not from the message entry.
            if (QTableWidgetItem *item = m_table->item(row, 1))
                item->setText(formatRegisterValue(modbusSlaveValue(*image, area, address)));
        }
        if (m_map) {
            for (int index : m_pointsByAddress.value(address)) {
                const int pointStart = m_map->points.at(index).address;
                // Points are drawn in the row of their first register. Collecting the starts
                // without duplicates redraws a cell once, even if several of its registers
                // changed.
                if (!pointStarts.contains(pointStart))
                    pointStarts << pointStart;
            }
        }
    }
    for (int address : std::as_const(pointStarts))
        updatePointCell(address);
    m_updating = false;
}

void ModbusSlaveTableWidget::updatePointCell(int address)
{
    const auto found = m_pointsByAddress.constFind(address);
    const ModbusRegisterImage *image = registerImage();
    if (found == m_pointsByAddress.cend() || !image || !m_map)
        return;
    const QString &area = m_shownArea;
    QStringList lines;
    for (int index : *found) {
        const ModbusMapPoint &point = m_map->points.at(index);
        const int count = modbusPointRegisterCount(point);
        // Points that merely cover this address belong to an earlier row, and those running past
        // the area's end cannot be read in full. Several points may start here; each gets its own
        // line.
        if (point.address != address || !modbusSlaveAreaContains(*image, area, address, count))
            continue;
        QList<quint16> registers;
        for (int a = address; a < address + count; ++a)
            registers << modbusSlaveValue(*image, area, a);
        // Picks one bit out of the first register: with 0x0008 and bit 3 the result is 1. The mask
        // keeps the shift within 0 to 15.
        if (point.bit >= 0 && !registers.isEmpty())
            registers[0] = (registers.at(0) >> (point.bit & 15)) & 1;
        const QString type = point.dataType == QLatin1String("bool") ? QStringLiteral("uint16") : point.dataType;
        const QVariant value = modbusRegistersToValue(registers, type, point.registerOrder(*m_map), point.scale,
                                                      point.offset);
        const QString decimals = point.decimals < 0 ? QString() : QString::number(point.decimals);
        QString line = point.name + QStringLiteral(" · ") + formatNumberValue(value, decimals).toString();
        if (!point.unit.isEmpty())
            line += QLatin1Char(' ') + point.unit;
        lines << line;
    }
    if (lines.isEmpty())
        return;
    const int row = address - modbusSlaveAreaRange(*image, area).first;
    if (QTableWidgetItem *item = m_table->item(row, 2)) {
        // refreshTable and onSlaveChanged call this with the flag already set. Restoring it,
        // rather than clearing it, keeps the rest of their loops guarded.
        const bool was = m_updating;
        m_updating = true;
        item->setText(lines.join(QLatin1Char('\n')));
        item->setToolTip(item->text());
        m_updating = was;
    }
}

// Replaces the preview as a whole: edits made to the former preview image are lost, and without
// card properties both image and map are dropped, leaving the notice row.
void ModbusSlaveTableWidget::setPreviewSource(const std::optional<QJsonObject> &cardProperties, bool ambiguous,
                                              bool editable)
{
    m_ambiguous = ambiguous;
    m_previewEditable = editable;
    if (cardProperties) {
        m_previewImage = modbusRegisterImageFromCard(*cardProperties);
        m_map = loadModbusMapRelative(baseDirectory(),
                                      cardProperties->value(QStringLiteral("modbusMapFile")).toString());
    } else {
        m_previewImage.reset();
        m_map.reset();
    }
    refreshTable();
}

QString ModbusSlaveTableWidget::slaveInitText() const
{
    // Reflects edits made in the preview, since onItemChanged writes them into this image.
    return m_previewImage ? modbusSlaveInitText(*m_previewImage) : QString();
}

} // namespace vtl
