/*
 * Takes one Modbus packet apart into named fields and shows them in a dialog as a byte view, a
 * table and, for coil or discrete input responses, a bit map. One step turns the packet and the
 * already decoded message into a ModbusPacketInfo; a second step only displays that result. The
 * row number ties the views together, being both the table row and the key of the byte view's
 * part. A packet that is too short or fails its check yields no rows, and the dialog then shows a
 * single message.
 */
#include "gui/preview/modbuspacketpreview.h"

#include "core/binding/bindingobject.h"
#include "core/command/commandencoder.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "core/parsing/modbusframing.h"
#include "core/parsing/parser.h"
#include "gui/appdialog.h"
#include "gui/frame/bitmapview.h"
#include "gui/frame/framebytesview.h"
#include "gui/preview/parsepreview.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Reads a big-endian word: bytes 01 2C give 0x012C, or 300. Nothing is checked here, so callers
// must know that at and at + 1 lie inside the array.
quint16 word(const QByteArray &bytes, qint64 at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

QString areaName(int function)
{
    switch (function) {
    case 1:
        return QStringLiteral("线圈");
    case 2:
        return QStringLiteral("离散输入");
    case 4:
        return QStringLiteral("输入寄存器");
    default:
        return QStringLiteral("保持寄存器");
    }
}

struct RowBuilder
{
    // The returned reference points into rows and holds only until the next add, which may
    // reallocate the list, so callers fill in item, bit and binding at once.
    ModbusPacketRow &add(const QString &name, qint64 offset, qint64 length, const QString &value, int kind)
    {
        ModbusPacketRow row;
        row.name = name;
        row.offset = offset;
        row.length = length;
        row.valueText = value;
        row.kind = kind;
        rows.append(row);
        return rows.last();
    }

    QList<ModbusPacketRow> rows;
};

} // namespace

// Validity comes first, rows second: the field offsets below are trusted only once the check
// holds. A Modbus read response carries no addresses, so they come from the "start" entry of
// decoded; without it the values are merely numbered and get no binding.
ModbusPacketInfo describeModbusPacket(const QByteArray &packet, const QString &parseMode, bool isRequest,
                                      const Message &decoded, const DataSource &source, bool withBindings)
{
    ModbusPacketInfo info;
    const bool tcp = parseMode == LinkParser::kModeModbusTcp;
    const bool ascii = parseMode == LinkParser::kModeModbusAscii;
    info.protocol = tcp ? QStringLiteral("Modbus TCP") : ascii ? QStringLiteral("Modbus ASCII") : QStringLiteral("Modbus RTU");
    info.direction = isRequest ? translateText("请求") : translateText("响应");
    const QString asciiText = ascii ? QString::fromLatin1(packet).trimmed() : QString();
    info.packetText = ascii ? asciiText : bytesToHex(packet, true);
    // For ASCII the leading colon is skipped and the rest read as hex. Unreadable text becomes an
    // empty array, which the length test below turns away, as n is 0 and end is -1.
    info.bytes = ascii ? hexToBytes(asciiText.mid(1)).value_or(QByteArray()) : packet;

    const QByteArray &bytes = info.bytes;
    const qint64 n = bytes.size();
    const qint64 checkSize = tcp ? 0 : ascii ? 1 : 2;
    const qint64 end = n - checkSize;
    // Offset of the first byte after the function code: 8 for TCP, with a 7-byte header before
    // that code, and 2 for the serial framings.
    const qint64 pdu = tcp ? 8 : 2;
    // Ensures that the header, slave and function bytes read below exist; valid stays false for a
    // truncated packet.
    if (end < pdu)
        return info;
    // TCP has no checksum, so the header must agree with the packet: protocol ID 0 and a length
    // that counts the bytes after it. A 12-byte request must carry 6.
    if (tcp)
        info.valid = word(bytes, 2) == 0 && word(bytes, 4) == n - 6;
    else if (ascii)
        info.valid = decodeModbusAscii(packet).has_value();
    else
        info.valid = modbusRtuCrcHolds(bytes);
    if (!info.valid)
        return info;

    RowBuilder b;
    if (tcp) {
        b.add(translateText("事务 ID"), 0, 2, QString::number(word(bytes, 0)), ModbusPacketRow::Fixed);
        b.add(translateText("协议 ID"), 2, 2, QString::number(word(bytes, 2)), ModbusPacketRow::Fixed);
        b.add(translateText("长度"), 4, 2, QString::number(word(bytes, 4)), ModbusPacketRow::Count);
    }
    const qint64 slaveAt = tcp ? 6 : 0;
    const int slave = quint8(bytes.at(slaveAt));
    const int function = quint8(bytes.at(slaveAt + 1));
    b.add(translateText("从站地址"), slaveAt, 1, QString::number(slave), ModbusPacketRow::Value);
    b.add(translateText("功能码"), slaveAt + 1, 1, QStringLiteral("0x%1").arg(function, 2, 16, QLatin1Char('0')).toUpper(),
          ModbusPacketRow::Function);

    qint64 pos = pdu;
    // These packets begin with an address word and then a value or quantity word. Read responses
    // begin with a byte count instead, so the direction matters for functions 1 to 4.
    const bool addressed = (isRequest && function >= 1 && function <= 4) || function == 5 || function == 6
        || function == 15 || function == 16;
    if (end >= pdu + 4 && addressed) {
        b.add(translateText("起始地址"), pdu, 2, QString::number(word(bytes, pdu)), ModbusPacketRow::Value);
        b.add(function == 5 || function == 6 ? translateText("写入值") : translateText("数量"), pdu + 2, 2,
              QString::number(word(bytes, pdu + 2)), ModbusPacketRow::Value);
        pos = pdu + 4;
    }

    const QString area = areaName(function);
    const QString areaKey = modbusAreaCode(area);
    const bool bindable = withBindings && !isRequest && !source.cardId.isEmpty();
    // Returns an empty object unless decoded holds a value under the area code followed by the
    // address. Requests never get a binding, because bindable is false for them.
    auto bindingFor = [&](qint64 address) {
        QJsonObject binding;
        if (bindable && decoded.contains(areaKey + QString::number(address))) {
            binding = QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                                  {QStringLiteral("sourceCardId"), source.cardId},
                                  {QStringLiteral("sourceEndpoint"), source.subchannel},
                                  {QStringLiteral("mbArea"), area},
                                  {QStringLiteral("mbRegIndex"), address},
                                  {QStringLiteral("mbSlaveFilter"), slave}};
        }
        return binding;
    };
    std::optional<qint64> decodedStart;
    if (decoded.contains(QStringLiteral("start")))
        decodedStart = decoded.value(QStringLiteral("start")).toLongLong();

    // The byte count of a block, when the packet has a byte there that can be one.
    auto countAt = [&bytes, end](qint64 at) { return at < end ? int(quint8(bytes.at(at))) : -1; };
    const int responseCount = countAt(pdu);
    // The count byte must equal the bytes that remain and be even. For RTU 01 03 04 00 0A 01 02
    // plus two CRC bytes, end is 7 and the count 4 = 7 - 2 - 1. The parity test also rejects the
    // -1 of a missing count byte, as -1 % 2 is -1.
    const bool registerResponse = !isRequest && (function == 3 || function == 4 || function == 23)
        && responseCount == end - pdu - 1 && responseCount % 2 == 0;
    const bool registerRequest =
        isRequest && function == 16 && countAt(pos) == end - pos - 1 && countAt(pos) % 2 == 0;
    const bool bitResponse =
        !isRequest && (function == 1 || function == 2) && responseCount == end - pdu - 1 && responseCount >= 1;
    if (registerResponse || registerRequest) {
        const qint64 countPos = registerRequest ? pos : pdu;
        const int count = countAt(countPos);
        std::optional<qint64> start = registerRequest ? std::optional<qint64>(word(bytes, pdu)) : decodedStart;
        b.add(translateText("数据字节数"), countPos, 1, QString::number(count), ModbusPacketRow::Count);
        // Registers follow the count byte, two bytes each. In the RTU example above, k = 1 reads
        // offset 2 + 1 + 2 = 5 and gives 0x0102, or 258.
        for (int k = 0; k < count / 2; ++k) {
            const qint64 at = countPos + 1 + 2 * k;
            const QString name = start ? areaKey.toUpper() + QString::number(*start + k)
                                       : translateText("寄存器值 %1").arg(k + 1);
            ModbusPacketRow &row = b.add(name, at, 2, QString::number(word(bytes, at)), ModbusPacketRow::Value);
            row.item = true;
            if (start)
                row.binding = bindingFor(*start + k);
        }
        pos = end;
    } else if (bitResponse) {
        const int count = responseCount;
        // The last byte may hold padding bits. With a known start, the run of consecutive
        // addresses in decoded sets the limit: ten of them in a 2-byte block cut 16 bits to 10.
        // Without a start all 16 are listed.
        int bits = count * 8;
        if (decodedStart) {
            int j = 0;
            while (j < bits && decoded.contains(areaKey + QString::number(*decodedStart + j)))
                ++j;
            bits = j;
        }
        b.add(translateText("数据字节数"), pdu, 1, QString::number(count), ModbusPacketRow::Count);
        for (int j = 0; j < bits; ++j) {
            const qint64 at = pdu + 1 + j / 8;
            const QString name = decodedStart ? areaKey.toUpper() + QString::number(*decodedStart + j)
                                              : translateText("位 %1").arg(j);
            // Bits count from the lowest up within each byte: j = 9 lands in the second data byte,
            // shifted right by 1.
            const int value = (quint8(bytes.at(at)) >> (j % 8)) & 1;
            ModbusPacketRow &row = b.add(name, at, 1, QString::number(value), ModbusPacketRow::Value);
            row.bit = j;
            row.item = true;
            if (decodedStart)
                row.binding = bindingFor(*decodedStart + j);
        }
        info.bitCount = bits;
        info.bitDataOffset = pdu + 1;
        info.bitDataLength = count;
        pos = end;
    } else if (!isRequest && (function & 0x80) && end - (slaveAt + 2) == 1) {
        // An exception response has the top bit of the function code set, as in 0x83 for function
        // 3, and one byte after it.
        b.add(translateText("异常码"), slaveAt + 2, 1, QString::number(quint8(bytes.at(slaveAt + 2))),
              ModbusPacketRow::Value);
        pos = end;
    }
    // Bytes that no branch claimed, such as a block whose count does not match, stay visible as
    // one row without a value.
    if (pos < end)
        b.add(translateText("数据"), pos, end - pos, QString(), ModbusPacketRow::Data);
    if (checkSize > 0)
        b.add(ascii ? QStringLiteral("LRC") : QStringLiteral("CRC16"), end, checkSize, translateText("校验通过"),
              ModbusPacketRow::Check);
    info.rows = b.rows;
    return info;
}

// The order matters: the table is filled, the signals are wired and the save button is added
// before the first value is selected, so that this selection reaches the views and the button.
void showModbusPacketPreview(const QByteArray &packet, const QString &parseMode, bool isRequest,
                             const Message &decoded, const DataSource &source, QWidget *parent,
                             std::function<void(QJsonObject, QString)> onSave)
{
    const ModbusPacketInfo info =
        describeModbusPacket(packet, parseMode, isRequest, decoded, source, static_cast<bool>(onSave));
    AppDialog *dialog = makePacketDialog(info.protocol + QStringLiteral(" · ") + info.direction, info.packetText,
                                         source, parent);
    dialog->setObjectName(QStringLiteral("modbusPacketPreview"));
    dialog->setContentSize(QSize(860, 585));
    if (!info.valid) {
        auto *label = new SableQt::BodyLabel(translateText("报文尚不完整或校验未通过"), dialog->view());
        label->setObjectName(QStringLiteral("modbusPacketInvalid"));
        label->setWordWrap(true);
        dialog->viewLayout()->addWidget(label);
        dialog->viewLayout()->addStretch(1);
        dialog->open();
        return;
    }

    auto *bytesView = new FrameBytesView(dialog->view());
    bytesView->setMinimumHeight(86);
    QTableWidget *table =
        makePacketTable({translateText("字段"), translateText("字节"), translateText("解析值")}, dialog->view());
    table->setObjectName(QStringLiteral("modbusPacketFields"));
    table->setRowCount(int(info.rows.size()));
    QList<FramePart> parts;
    int firstValue = -1;
    for (int r = 0; r < info.rows.size(); ++r) {
        const ModbusPacketRow &row = info.rows.at(r);
        const QString cells[] = {row.name, bytesToHex(info.bytes.mid(row.offset, row.length), true), row.valueText};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            table->setItem(r, c, item);
        }
        // saveFieldAsPoint looks for the binding under this role in column 0. Rows without one
        // leave the role unset, since even an empty object would count as present.
        if (!row.binding.isEmpty())
            table->item(r, 0)->setData(Qt::UserRole, row.binding);
        // The part key is the row number as text, so the click handler can turn it straight back
        // into a table row.
        parts.append(FramePart{QString::number(r), row.name, row.offset, row.length, row.kind,
                               row.kind == ModbusPacketRow::Value ? r : 0});
        if (firstValue < 0 && row.item)
            firstValue = r;
    }
    bytesView->setFrame(info.bytes, parts, CommandEncoder::BinaryFrameLayout());
    table->resizeColumnsToContents();
    table->setColumnWidth(0, std::clamp(table->columnWidth(0) + 16, 150, 240));
    table->setColumnWidth(1, std::clamp(table->columnWidth(1) + 16, 110, 220));

    dialog->viewLayout()->addWidget(bytesView);
    BitMapView *bits = nullptr;
    if (info.bitCount > 0) {
        auto *row = new QHBoxLayout;
        bits = new BitMapView(dialog->view());
        bits->setObjectName(QStringLiteral("modbusPacketBits"));
        row->addWidget(bits, 1);
        row->addWidget(table, 1);
        dialog->viewLayout()->addLayout(row, 1);
    } else {
        dialog->viewLayout()->addWidget(table, 1);
    }

    // Copies for the lambdas, which still run after this function has returned.
    const QByteArray data = info.bytes.mid(info.bitDataOffset, info.bitDataLength);
    const QList<ModbusPacketRow> rows = info.rows;
    QObject::connect(table, &QTableWidget::currentCellChanged, bytesView,
                     [bytesView, bits, data, rows](int current, int, int, int) {
                         bytesView->selectPart(current >= 0 ? QString::number(current) : QString());
                         if (!bits)
                             return;
                         const int bit = current >= 0 && current < rows.size() ? rows.at(current).bit : -1;
                         QList<BitMapView::Range> ranges;
                         if (bit >= 0)
                             ranges.append({bit, 1, framePartColor(FramePartKind::Field, 1)});
                         bits->showRanges(int(data.size()), &data, ranges, bit);
                     });
    QObject::connect(bytesView, &FrameBytesView::partClicked, table, [table](const QString &key) {
        bool ok = false;
        const int row = key.toInt(&ok);
        if (ok && row >= 0 && row < table->rowCount()) {
            table->setCurrentCell(row, 0);
            table->scrollToItem(table->item(row, 0));
        }
    });
    if (bits) {
        bits->showRanges(int(data.size()), &data, {}, -1);
        QObject::connect(bits, &BitMapView::bitClicked, table, [table, rows, bitCount = info.bitCount](int bit) {
            if (bit < 0 || bit >= bitCount)
                return;
            // Bit numbers are not row numbers, as header rows come first: in an RTU packet bit 0
            // is row 3.
            for (int r = 0; r < rows.size(); ++r) {
                if (rows.at(r).bit == bit) {
                    table->setCurrentCell(r, 0);
                    table->scrollToItem(table->item(r, 0));
                    return;
                }
            }
        });
    }

    // Has to follow the table fill, because it scans the rows for bindings just once.
    saveFieldAsPoint(dialog, table, std::move(onSave));
    dialog->open();
    if (firstValue >= 0) {
        table->setCurrentCell(firstValue, 0);
        table->scrollToItem(table->item(firstValue, 0));
    }
}

} // namespace vtl
