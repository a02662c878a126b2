// The Modbus packet preview on packets framed by pymodbus: register responses with and
// without a known start, request rows, a coil response, an exception, ASCII and TCP
// packets that are incomplete, and the save button that hands a register's binding back.
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/parsing/hextext.h"
#include "gui/appdialog.h"
#include "gui/frame/bitmapview.h"
#include "gui/frame/framebytesview.h"
#include "gui/preview/modbuspacketpreview.h"

#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "gui/guitestkit.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

using guitest::card;

// pymodbus frames one packet per line (see the script for the line format).
QHash<QString, QByteArray> framePackets(const QStringList &lines)
{
    // Runs the script once for the whole list and pairs output line i with input line i, each
    // output line being the packet in hex.
    QStringList out;
    QString error;
    const bool ok = vtltest::runOracleScript(vtltest::sourcePath("tests/gui/data/modbus_packet_oracle.py"),
                                             lines.join(QLatin1Char('\n')).toUtf8(), &out, &error);
    // A missing or extra output line would shift packets onto the wrong keys, so a count mismatch
    // aborts the run just like a failed script.
    if (!ok || out.size() != lines.size())
        qFatal("pymodbus oracle failed: %s", qPrintable(error));
    QHash<QString, QByteArray> packets;
    for (int i = 0; i < lines.size(); ++i)
        packets.insert(lines.at(i), QByteArray::fromHex(out.at(i).toLatin1()));
    return packets;
}

// These strings are also the lookup keys. A test must repeat one exactly, because QHash::value
// returns an empty packet for an unknown key instead of failing.
const QStringList kLines{
    "rtu hr-resp 1 10 11",
    "rtu hr-req 1 100 2",
    "rtu coil-resp 1 1 0 1 1 0 0 1 0 1 1",
    "rtu exc 1 3 2",
    "ascii hr-resp 1 10 11",
    "tcp:7 hr-resp 1 10 11",
    "rtu wmr-req 1 100 5 6",
};

// Builds the decoded message that accompanies a packet: registers(100, "hr", 2) sets start to 100,
// hr100 to 0 and hr101 to 1. The values differ from the packet's 10 and 11 on purpose useful to
// the tests: rows showing 10 and 11 must have been read from the bytes.
Message registers(qint64 start, const QString &area, int count)
{
    Message m;
    m.set(QStringLiteral("start"), start);
    for (int i = 0; i < count; ++i)
        m.set(area + QString::number(start + i), i);
    return m;
}

// Flattens the rows to "name=value" so that one comparison checks names, values and order
// together.
QStringList packetRowTexts(const ModbusPacketInfo &info)
{
    QStringList out;
    for (const ModbusPacketRow &row : info.rows)
        out << row.name + QLatin1Char('=') + row.valueText;
    return out;
}

} // namespace

class TestModbusPacketPreview : public QObject
{
    Q_OBJECT

    QHash<QString, QByteArray> m_packets;

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // The oracle runs once here and the tests share its result. Those that damage a packet
        // work on their own QByteArray copy, so the stored one stays as framed.
        m_packets = framePackets(kLines);
    }

    void registerResponseWithKnownStart()
    {
        // The packet itself carries no register address. The start of 100 in the message is what
        // lets the two values be named HR100 and HR101.
        const ModbusPacketInfo info = describeModbusPacket(m_packets.value("rtu hr-resp 1 10 11"), "modbus", false,
                                                           registers(100, "hr", 2), card("rtu1", "COM3"), true);
        QVERIFY(info.valid);
        QCOMPARE(info.protocol, QStringLiteral("Modbus RTU"));
        QCOMPARE(packetRowTexts(info), QStringList({"从站地址=1", "功能码=0X03", "数据字节数=4", "HR100=10", "HR101=11",
                                              "CRC16=校验通过"}));
        // The binding joins three sources: card id and endpoint from the card, the index from the
        // message's start, and the slave filter from the packet's first byte.
        const QJsonObject expected{{"parseMode", "Modbus"}, {"sourceCardId", "rtu1"}, {"sourceEndpoint", "COM3"},
                                   {"mbArea", "保持寄存器"}, {"mbRegIndex", 100},     {"mbSlaveFilter", 1}};
        QCOMPARE(info.rows.at(3).binding, expected);
        QCOMPARE(info.rows.at(4).binding.value("mbRegIndex").toInt(), 101);
        // The byte count describes the packet and is no register, so it offers nothing to bind.
        QVERIFY(info.rows.at(2).binding.isEmpty());
        // Each row names its bytes: the register values sit at 3-4 and 5-6.
        QCOMPARE(info.rows.at(3).offset, 3);
        // Slave, function and byte count take offsets 0 to 2 and the two registers 3 to 6, so the
        // CRC starts at 7 and ends the packet at 9 bytes.
        QCOMPARE(info.rows.at(5).offset, 7);
        QCOMPARE(info.rows.at(5).length, 2);
    }

    void registerBindingsNeedDecodedValuesAndACard_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<int>("decodedCount");
        QTest::addColumn<int>("bindable");
        QTest::newRow("both decoded") << "rtu1" << 2 << 2;
        // The packet still holds two registers, but the message has only hr100, so HR101 gets no
        // binding.
        QTest::newRow("one decoded") << "rtu1" << 1 << 1;
        // Without a card id there is no source to bind to, even though both registers were
        // decoded.
        QTest::newRow("no card") << "" << 2 << 0;
    }
    void registerBindingsNeedDecodedValuesAndACard()
    {
        QFETCH(QString, cardId);
        QFETCH(int, decodedCount);
        QFETCH(int, bindable);
        const ModbusPacketInfo info = describeModbusPacket(m_packets.value("rtu hr-resp 1 10 11"), "modbus", false,
                                                           registers(100, "hr", decodedCount), card(cardId), true);
        int count = 0;
        for (const ModbusPacketRow &row : info.rows)
            count += row.binding.isEmpty() ? 0 : 1;
        QCOMPARE(count, bindable);
    }

    void registerResponseWithoutStart()
    {
        const ModbusPacketInfo info = describeModbusPacket(m_packets.value("rtu hr-resp 1 10 11"), "modbus", false,
                                                           Message(), card("rtu1"), true);
        // With no start the registers are numbered by position, counting from 1. A position is not
        // an address, so the card alone does not make the rows bindable.
        QCOMPARE(packetRowTexts(info), QStringList({"从站地址=1", "功能码=0X03", "数据字节数=4", "寄存器值 1=10",
                                              "寄存器值 2=11", "CRC16=校验通过"}));
        for (const ModbusPacketRow &row : info.rows)
            QVERIFY(row.binding.isEmpty());
    }

    void requestRows()
    {
        // Start and card are both supplied, so the empty bindings below come from the packet being
        // a request.
        const ModbusPacketInfo info = describeModbusPacket(m_packets.value("rtu hr-req 1 100 2"), "modbus", true,
                                                           registers(100, "hr", 2), card("rtu1"), true);
        QCOMPARE(info.direction, QStringLiteral("请求"));
        QCOMPARE(packetRowTexts(info), QStringList({"从站地址=1", "功能码=0X03", "起始地址=100", "数量=2", "CRC16=校验通过"}));
        for (const ModbusPacketRow &row : info.rows)
            QVERIFY(row.binding.isEmpty());

        // A write request holds its own start address, so its values are named HR100 and HR101
        // although the message is empty.
        const ModbusPacketInfo write = describeModbusPacket(m_packets.value("rtu wmr-req 1 100 5 6"), "modbus", true,
                                                            Message(), card("rtu1"), true);
        QCOMPARE(packetRowTexts(write), QStringList({"从站地址=1", "功能码=0X10", "起始地址=100", "数量=2", "数据字节数=4",
                                               "HR100=5", "HR101=6", "CRC16=校验通过"}));
    }

    void coilResponse_data()
    {
        QTest::addColumn<bool>("startKnown");
        QTest::addColumn<QStringList>("bits");
        QTest::newRow("ten decoded coils")
            << true << QStringList({"CO20=1", "CO21=0", "CO22=1", "CO23=1", "CO24=0", "CO25=0", "CO26=1", "CO27=0",
                                    "CO28=1", "CO29=1"});
        QStringList unknown;
        // Coils are packed lowest bit first: 1 0 1 1 0 0 1 0 gives the byte 4D and the remaining 1
        // 1 gives 03. Without a known start nothing tells coils from padding, so the six zero bits
        // that fill the second byte are listed too.
        const int values[] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0};
        for (int j = 0; j < 16; ++j)
            unknown << QStringLiteral("位 %1=%2").arg(j).arg(values[j]);
        QTest::newRow("start unknown") << false << unknown;
    }
    void coilResponse()
    {
        QFETCH(bool, startKnown);
        QFETCH(QStringList, bits);
        const ModbusPacketInfo info =
            describeModbusPacket(m_packets.value("rtu coil-resp 1 1 0 1 1 0 0 1 0 1 1"), "modbus", false,
                                 startKnown ? registers(20, "co", 10) : Message(), card("rtu1"), true);
        // Three rows come off the front and the check row off the end, which leaves exactly the
        // bit rows to compare with the expected list.
        QStringList texts = packetRowTexts(info);
        QCOMPARE(texts.takeFirst(), QStringLiteral("从站地址=1"));
        QCOMPARE(texts.takeFirst(), QStringLiteral("功能码=0X01"));
        QCOMPARE(texts.takeFirst(), QStringLiteral("数据字节数=2"));
        QCOMPARE(texts.takeLast(), QStringLiteral("CRC16=校验通过"));
        QCOMPARE(texts, bits);
        // The count follows the listed bits, 10 with decoded coils and 16 without, and not simply
        // the number of data bytes.
        QCOMPARE(info.bitCount, bits.size());
        // Data starts at offset 3 and bit 9 is in byte 9 / 8 = 1 of it, hence offset 4.
        QCOMPARE(info.rows.at(3 + 9).offset, 4); // bit 9 lies in the second data byte
        if (startKnown)
            QCOMPARE(info.rows.at(3).binding.value("mbArea").toString(), QStringLiteral("线圈"));
    }

    void exceptionResponse()
    {
        const QByteArray packet = m_packets.value("rtu exc 1 3 2");
        // Checks the oracle's packet first: an exception answers function 03 with the high bit
        // set, 03 + 80 = 83, followed by the exception code 02.
        QCOMPARE(bytesToHex(packet.left(3), true), QStringLiteral("01 83 02"));
        const ModbusPacketInfo info = describeModbusPacket(packet, "modbus", false, Message(), card("rtu1"), true);
        QCOMPARE(packetRowTexts(info), QStringList({"从站地址=1", "功能码=0X83", "异常码=2", "CRC16=校验通过"}));
    }

    void incompletePackets_data()
    {
        QTest::addColumn<QString>("mode");
        // This column does not hold packet bytes but the name of the damage to apply; an empty
        // value leaves the framed packet as it is.
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("valid");
        QTest::newRow("rtu as framed") << "modbus" << QByteArray() << true;
        QTest::newRow("rtu bad CRC") << "modbus" << QByteArray("crc") << false;
        QTest::newRow("ascii as framed") << "modbus_ascii" << QByteArray() << true;
        QTest::newRow("ascii without CR LF") << "modbus_ascii" << QByteArray("nocrlf") << false;
        QTest::newRow("ascii bad LRC") << "modbus_ascii" << QByteArray("lrc") << false;
        QTest::newRow("tcp as framed") << "modbus_tcp" << QByteArray() << true;
        QTest::newRow("tcp length one more") << "modbus_tcp" << QByteArray("length") << false;
        QTest::newRow("tcp protocol id") << "modbus_tcp" << QByteArray("protocol") << false;
        QTest::newRow("tcp cut short") << "modbus_tcp" << QByteArray("short") << false;
    }
    void incompletePackets()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, packet);
        QFETCH(bool, valid);
        const QString line = mode == "modbus_ascii" ? "ascii hr-resp 1 10 11"
            : mode == "modbus_tcp"                  ? "tcp:7 hr-resp 1 10 11"
                                                    : "rtu hr-resp 1 10 11";
        QByteArray bytes = m_packets.value(line);
        // The ASCII packet ends in two LRC digits, CR and LF, so size - 3 is the last LRC digit;
        // picking 0 or 1 by its current value guarantees a change. In the TCP header, index 3 is
        // the low byte of the protocol id and index 5 the low byte of the length.
        if (packet == "crc")
            bytes[bytes.size() - 1] = char(bytes.back() ^ 1);
        else if (packet == "nocrlf")
            bytes.chop(2);
        else if (packet == "lrc")
            bytes[bytes.size() - 3] = bytes.at(bytes.size() - 3) == '0' ? '1' : '0';
        else if (packet == "length")
            bytes[5] = char(bytes.at(5) + 1);
        else if (packet == "protocol")
            bytes[3] = 1;
        else if (packet == "short")
            bytes.chop(1);
        const ModbusPacketInfo info = describeModbusPacket(bytes, mode, false, registers(100, "hr", 2), card("c"), true);
        QCOMPARE(info.valid, valid);
        // A packet that fails its check yields no rows at all, not a partial list.
        QCOMPARE(info.rows.isEmpty(), !valid);
        if (valid && mode == "modbus_tcp") {
            // The length of 7 counts what follows the length field: unit, function, byte count and
            // four data bytes. Raising it to 8 or cutting off the last byte breaks that match.
            QCOMPARE(packetRowTexts(info).mid(0, 3), QStringList({"事务 ID=7", "协议 ID=0", "长度=7"}));
            QCOMPARE(packetRowTexts(info).last(), QStringLiteral("HR101=11")); // no check value over TCP
        }
        if (valid && mode == "modbus_ascii") {
            // The text leaves out the closing CR LF. The LRC is the two's complement of the byte
            // sum: 01 + 03 + 04 + 0A + 0B = 1D, which gives E3.
            QCOMPARE(info.packetText, QStringLiteral(":010304000A000BE3"));
            QCOMPARE(packetRowTexts(info).last(), QStringLiteral("LRC=校验通过"));
        }
    }

    void packetEndingAtTheFunctionCode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QStringList>("rows");
        // Nothing after the function code: no byte count may be read past the end.
        QTest::newRow("tcp") << "modbus_tcp" << QByteArray::fromHex("0001000000020103")
                             << QStringList({"事务 ID=1", "协议 ID=0", "长度=2", "从站地址=1", "功能码=0X03"});
        // 01 01 and its CRC-16/MODBUS (crcmod), low byte first.
        QTest::newRow("rtu") << "modbus" << QByteArray::fromHex("0101C1E0")
                             << QStringList({"从站地址=1", "功能码=0X01", "CRC16=校验通过"});
    }
    void packetEndingAtTheFunctionCode()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, packet);
        QFETCH(QStringList, rows);
        // Both packets are complete in framing, so rows are still produced; they simply stop at
        // the function code, with the CRC row following for RTU.
        const ModbusPacketInfo info = describeModbusPacket(packet, mode, false, Message(), card("c"), true);
        QStringList texts;
        for (const ModbusPacketRow &row : info.rows)
            texts << row.name + QLatin1Char('=') + row.valueText;
        QCOMPARE(texts, rows);
    }

    void dialogOfAnIncompletePacket()
    {
        QWidget parent;
        parent.resize(1000, 700);
        parent.show();
        QByteArray bytes = m_packets.value("tcp:7 hr-resp 1 10 11");
        // Raises the stated length from 7 to 8 while the data stays the same, so the packet looks
        // one byte short.
        bytes[5] = char(bytes.at(5) + 1);
        showModbusPacketPreview(bytes, "modbus_tcp", false, Message(), card("tcp1", "10.0.0.5:502"), &parent,
                                [](QJsonObject, QString) {});
        auto *dialog = parent.findChild<AppDialog *>("modbusPacketPreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Modbus TCP · 响应"));
        // A notice takes the place of the table, the byte view and the save button. A callback was
        // passed in, so the missing button is due to the packet.
        QVERIFY(dialog->findChild<QWidget *>("modbusPacketInvalid"));
        QVERIFY(!dialog->findChild<QTableWidget *>());
        QVERIFY(!dialog->findChild<FrameBytesView *>());
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
        dialog->close();
    }

    void dialogSavesARegister()
    {
        QWidget parent;
        parent.resize(1000, 700);
        parent.show();
        QList<QPair<QJsonObject, QString>> saved;
        showModbusPacketPreview(m_packets.value("rtu hr-resp 1 10 11"), "modbus", false, registers(100, "hr", 2),
                                card("rtu1"), &parent,
                                [&saved](QJsonObject binding, QString name) { saved.append({binding, name}); });
        // Saving destroys the dialog, so it is held by a QPointer; a plain pointer could not be
        // tested afterwards.
        QPointer<AppDialog> dialog = parent.findChild<AppDialog *>("modbusPacketPreview");
        QVERIFY(dialog);
        auto *table = dialog->findChild<QTableWidget *>("modbusPacketFields");
        auto *save = dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(table && save);
        QVERIFY(!dialog->findChild<BitMapView *>("modbusPacketBits"));
        // The first register row is current; the byte view shows its part.
        QCOMPARE(table->currentRow(), 3);
        QVERIFY(save->isEnabled());
        auto *bytes = dialog->findChild<FrameBytesView *>();
        // The byte view's keys are the table's row numbers written as text.
        QCOMPARE(bytes->selectedKey(), QStringLiteral("3"));
        // Row 1 is the function code, which has no binding, so the save button must switch off
        // with the selection.
        table->setCurrentCell(1, 0);
        QVERIFY(!save->isEnabled());
        // A click on a byte selects its row.
        bytes->clickByte(6);
        QCOMPARE(table->currentRow(), 4);
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // Unlike the HEX preview, which stays open after saving, this dialog closes itself.
        // Deletion may come through the event loop, hence the retrying check.
        QTRY_VERIFY(!dialog);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).second, QStringLiteral("HR101"));
        QCOMPARE(saved.at(0).first.value("mbRegIndex").toInt(), 101);
    }

    void requestDialogHasNoSaveButton()
    {
        QWidget parent;
        parent.resize(1000, 700);
        parent.show();
        // A usable callback is passed, so the absent button shows that requests offer no saving
        // while their rows are still listed.
        showModbusPacketPreview(m_packets.value("rtu hr-req 1 100 2"), "modbus", true, Message(), card("rtu1"),
                                &parent, [](QJsonObject, QString) {});
        auto *dialog = parent.findChild<AppDialog *>("modbusPacketPreview");
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QTableWidget *>("modbusPacketFields"));
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
        dialog->close();
    }

    void coilDialogLinksTheBitMap()
    {
        QWidget parent;
        parent.resize(1000, 700);
        parent.show();
        // The empty callback is enough here, as the test only follows the selection between table
        // and bit map.
        showModbusPacketPreview(m_packets.value("rtu coil-resp 1 1 0 1 1 0 0 1 0 1 1"), "modbus", false,
                                registers(20, "co", 10), card("rtu1"), &parent, {});
        auto *dialog = parent.findChild<AppDialog *>("modbusPacketPreview");
        auto *bits = dialog->findChild<BitMapView *>("modbusPacketBits");
        auto *table = dialog->findChild<QTableWidget *>("modbusPacketFields");
        QVERIFY(bits && table);
        // Ten listed bits at eight to a row need two rows.
        QCOMPARE(bits->model()->rowCount(), 2);
        // Bit row 0 is current: bit 0 (row 0, column 7) is marked, bit 1 is not.
        QCOMPARE(table->currentRow(), 3);
        // The highest bit is on the left: bit b is in row b / 8, column 7 - b % 8. Bit 1 is
        // therefore at column 6 of row 0, and bit 9 at column 6 of row 1.
        QVERIFY(bits->model()->index(0, 7).data(Qt::BackgroundRole).isValid());
        QVERIFY(!bits->model()->index(0, 6).data(Qt::BackgroundRole).isValid());
        // Emitting the signal directly stands in for a mouse click. Bit 9 leads to table row 12,
        // as three rows come before the bits.
        Q_EMIT bits->bitClicked(9);
        QCOMPARE(table->currentRow(), 3 + 9);
        QVERIFY(bits->model()->index(1, 6).data(Qt::BackgroundRole).isValid());
        // Bits past the ten listed ones select nothing.
        Q_EMIT bits->bitClicked(12);
        // Bit 12 exists in the second data byte but has no table row, so the current row must not
        // move.
        QCOMPARE(table->currentRow(), 3 + 9);
        // Row 1 is no bit row, so moving there has to clear the mark left on bit 9.
        table->setCurrentCell(1, 0);
        QVERIFY(!bits->model()->index(1, 6).data(Qt::BackgroundRole).isValid());
        dialog->close();
    }
};

QTEST_MAIN(TestModbusPacketPreview)
#include "tst_modbuspacketpreview.moc"
