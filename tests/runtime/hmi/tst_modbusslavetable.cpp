// The Modbus slave register table: value texts and edit parsing per area and format,
// the message rows, preview editing, live edits into the slave, the point column, and a
// real master (mbpoll over loopback) writing into the slave the table shows.
#include "runtime/hmi/widgets/modbusslavetable.h"

#include "comm/link/tcpserverlink.h"
#include "comm/modbus/modbusslave.h"
#include "kit/components/view/itemviews.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;

namespace {

QString tableCell(const ModbusSlaveTableWidget &w, int row, int column)
{
    const QTableWidgetItem *item = w.table()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Edits a value cell the way a delegate commits it.
void edit(ModbusSlaveTableWidget &w, int row, const QString &text)
{
    // setText() raises the table's change signal without opening an editor, so it works even where
    // the edit triggers are off. The row must exist, since the item is not checked for null.
    w.table()->item(row, 1)->setText(text);
}

// Three points to suit kCard's registers 100 to 109: a 32-bit one on 100 and 101, a flag in bit 3
// of 102, and a 32-bit one on 109 whose second half, 110, lies outside. The result is an empty
// path if saving failed, so callers check it first.
QString writeMap(const QTemporaryDir &dir)
{
    ModbusMap map;
    ModbusMapPoint wide;
    wide.key = QStringLiteral("flow");
    wide.name = QStringLiteral("流量");
    wide.address = 100;
    wide.dataType = QStringLiteral("uint32");
    wide.unit = QStringLiteral("L/h");
    ModbusMapPoint flag;
    flag.key = QStringLiteral("door");
    flag.name = QStringLiteral("门");
    flag.address = 102;
    flag.bit = 3;
    flag.dataType = QStringLiteral("bool");
    ModbusMapPoint past;
    past.key = QStringLiteral("past");
    past.name = QStringLiteral("越界");
    past.address = 109;
    past.dataType = QStringLiteral("uint32");
    map.points = {wide, flag, past};
    const QString path = dir.filePath(QStringLiteral("dev.mbmap.json"));
    QString error;
    if (!map.saveJson(path, &error))
        qWarning("map not saved: %s", qPrintable(error));
    return error.isEmpty() ? path : QString();
}

// The values are picked for the tests: 102 holds 8, which is bit 3 set, and 103 holds the largest
// 16-bit value. A holding register's row is its address minus 100.
const QJsonObject kCard{{"slaveHrStart", 100}, {"slaveHrCount", 10}, {"slaveCoStart", 0}, {"slaveCoCount", 4},
                        {"slaveInit", "hr100=0\nhr101=255\nhr102=8\nhr103=65535\nco1=1"}};

} // namespace

class TestModbusSlaveTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("unsigned") << "保持寄存器" << "无符号" << 65535 << "65535";
        QTest::newRow("signed") << "保持寄存器" << "有符号" << 65535 << "-1";
        // 0x8000 is 32768, and as a signed 16-bit number 32768 - 65536 = -32768.
        QTest::newRow("signed min") << "输入寄存器" << "有符号" << 0x8000 << "-32768";
        QTest::newRow("hex") << "保持寄存器" << "十六进制" << 255 << "0x00FF";
        QTest::newRow("hex wide") << "保持寄存器" << "十六进制" << 0xabcd << "0xABCD";
        // A coil shows 0 or 1 whatever the format, and any value other than zero counts as 1.
        QTest::newRow("coil ignores format") << "线圈" << "十六进制" << 7 << "1";
        QTest::newRow("input off") << "离散输入" << "有符号" << 0 << "0";
        QTest::newRow("area code means hr") << "hr" << "无符号" << 12 << "12";
    }
    void valueTexts()
    {
        QFETCH(QString, area);
        QFETCH(QString, format);
        QFETCH(int, value);
        QFETCH(QString, text);
        // Formatting depends on the two properties alone, so no slave or preview source is set.
        auto w = make<ModbusSlaveTableWidget>("ModbusSlaveTable", {{"mbArea", area}, {"displayFormat", format}});
        QCOMPARE(w->formatRegisterValue(quint16(value)), text);
    }

    void editParsing_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("input");
        // The column is an int so that -1 stays apart from every 16-bit value, 65535 included.
        QTest::addColumn<int>("stored"); // -1: refused
        QTest::newRow("hex bare") << "保持寄存器" << "十六进制" << "ff" << 255;
        QTest::newRow("hex 0x") << "保持寄存器" << "十六进制" << "0xFF" << 255;
        QTest::newRow("hex 0X") << "保持寄存器" << "十六进制" << "0Xff" << 255;
        // Hex 10000 is 65536, one more than a register holds. It is refused, not cut down to 0.
        QTest::newRow("hex five digits") << "保持寄存器" << "十六进制" << "10000" << -1;
        QTest::newRow("hex empty after 0x") << "保持寄存器" << "十六进制" << "0x" << -1;
        // Stored as the two's complement pattern, the reverse of the "signed min" row in
        // valueTexts.
        QTest::newRow("signed min") << "保持寄存器" << "有符号" << "-32768" << 0x8000;
        // 40000 would fit an unsigned register, but the signed format ends at 32767.
        QTest::newRow("signed too big") << "保持寄存器" << "有符号" << "40000" << -1;
        QTest::newRow("unsigned max") << "保持寄存器" << "无符号" << "+65535" << 65535;
        QTest::newRow("unsigned negative") << "保持寄存器" << "无符号" << "-1" << -1;
        // The number is too large even for 64 bits, so this checks that an overflow in the
        // conversion itself is refused as well.
        QTest::newRow("unsigned huge") << "保持寄存器" << "无符号" << "99999999999999999999" << -1;
        QTest::newRow("decimal point") << "保持寄存器" << "无符号" << "1.5" << -1;
        QTest::newRow("coil spaces") << "线圈" << "无符号" << " 1 " << 1;
        QTest::newRow("coil 2") << "线圈" << "无符号" << "2" << -1;
        QTest::newRow("coil true") << "线圈" << "无符号" << "true" << -1;
    }
    void editParsing()
    {
        QFETCH(QString, area);
        QFETCH(QString, format);
        QFETCH(QString, input);
        QFETCH(int, stored);
        auto w = make<ModbusSlaveTableWidget>("ModbusSlaveTable", {{"mbArea", area}, {"displayFormat", format}});
        const std::optional<quint16> parsed = w->parseRegisterValue(input);
        // Whether the text was accepted is compared first, so the value is read only when there is
        // one.
        QCOMPARE(parsed.has_value(), stored >= 0);
        if (parsed)
            QCOMPARE(int(*parsed), stored);
    }

    void messageRows()
    {
        auto w = make<ModbusSlaveTableWidget>("ModbusSlaveTable");
        QCOMPARE(w->table()->rowCount(), 1);
        QCOMPARE(tableCell(*w, 0, 0), QStringLiteral("没有从站链路卡片"));
        // The message takes a single row whose cell spans the address and value columns.
        QCOMPARE(w->table()->columnSpan(0, 0), 2);
        // With no card but the second argument true, the message asks the user to choose a slave
        // instead of saying that there is none.
        w->setPreviewSource(std::nullopt, true, false);
        QCOMPARE(tableCell(*w, 0, 0), QStringLiteral("请选择一个从站连接"));
        QJsonObject empty = kCard;
        empty.insert("slaveHrCount", 0);
        w->setPreviewSource(empty, false, false);
        QCOMPARE(w->table()->rowCount(), 0); // no addresses: no rows and no message
    }

    // An accepted edit is stored and the cell rewritten in the display format; a refused one puts
    // the old text back. Both are checked through the cell, and the stored value also through the
    // init text.
    void previewEditGoesThroughTheChangePath()
    {
        auto w = make<ModbusSlaveTableWidget>("ModbusSlaveTable", {{"displayFormat", "十六进制"}});
        w->setPreviewSource(kCard, false, true);
        QCOMPARE(w->table()->rowCount(), 10);
        QCOMPARE(tableCell(*w, 1, 0), QStringLiteral("101"));
        QCOMPARE(tableCell(*w, 1, 1), QStringLiteral("0x00FF"));
        // "0xff" is stored as 255 and comes back padded and in capitals, so the cell shows the
        // stored value and not what was typed.
        edit(*w, 0, QStringLiteral("0xff"));
        QCOMPARE(tableCell(*w, 0, 1), QStringLiteral("0x00FF"));
        // Read as hex this has five digits, too many for a register, so the 8 from the card
        // returns.
        edit(*w, 2, QStringLiteral("12345")); // refused: restored
        QCOMPARE(tableCell(*w, 2, 1), QStringLiteral("0x0008"));
        // The init text is written in decimal whatever the display format.
        QVERIFY2(w->slaveInitText().contains(QStringLiteral("hr100=255")), qPrintable(w->slaveInitText()));
        // The designer's read-only preview keeps its image.
        auto ro = make<ModbusSlaveTableWidget>("ModbusSlaveTable");
        ro->setPreviewSource(kCard, false, false);
        QCOMPARE(ro->table()->editTriggers(), QAbstractItemView::NoEditTriggers);
        // This change gets past the disabled triggers, so the image itself must hold out against
        // it and not just the view.
        edit(*ro, 0, QStringLiteral("9"));
        // Compared with a text made from a fresh image of the card, because the generated text
        // need not match the card's own spelling.
        QCOMPARE(ro->slaveInitText(), modbusSlaveInitText(modbusRegisterImageFromCard(kCard)));
    }

    void pointColumn()
    {
        QTemporaryDir dir;
        const QString mapPath = writeMap(dir);
        QVERIFY(!mapPath.isEmpty());
        QJsonObject card = kCard;
        card.insert("modbusMapFile", QStringLiteral("dev.mbmap.json"));
        card.insert("slaveInit", "hr100=1\nhr101=2\nhr102=8\nhr109=5");
        auto w = make<ModbusSlaveTableWidget>("ModbusSlaveTable");
        // The card names its map by a bare file name, so the directory is set before the source
        // that needs it.
        w->setBaseDirectory(dir.path());
        w->setPreviewSource(card, false, true);
        QCOMPARE(w->table()->columnCount(), 3);
        QCOMPARE(w->table()->horizontalHeaderItem(2)->text(), QStringLiteral("点名 / 物理值"));
        // The lower address holds the high word: 1 * 65536 + 2 = 65538.
        QCOMPARE(tableCell(*w, 0, 2), QStringLiteral("流量 · 65538 L/h"));
        QCOMPARE(tableCell(*w, 1, 2), QString()); // continuation row of the 32-bit point
        // Register 102 holds 8, binary 1000, so bit 3 reads 1.
        QCOMPARE(tableCell(*w, 2, 2), QStringLiteral("门 · 1"));
        QCOMPARE(tableCell(*w, 9, 2), QString()); // runs past the area: no line
        // The edit is in the second register, yet the text to renew stands in the row above: 1 *
        // 65536 + 3 = 65539. Refreshing just the edited row would leave the old value there.
        edit(*w, 1, QStringLiteral("3"));
        QCOMPARE(tableCell(*w, 0, 2), QStringLiteral("流量 · 65539 L/h"));
        edit(*w, 2, QStringLiteral("0"));
        QCOMPARE(tableCell(*w, 2, 2), QStringLiteral("门 · 0"));
    }

    void liveSlaveEditsAndAmbiguity()
    {
        RuntimeContext context;
        // The slave is declared before the table, so it is still alive when the table is
        // destroyed.
        ModbusSlave slave(ModbusSlaveSettings(), modbusRegisterImageFromCard(kCard));
        context.commHub()->addSlave(&slave, QStringLiteral("s1"));
        auto w = make<ModbusSlaveTableWidget>("ModbusSlaveTable", {{"sourceCardId", "s1"}});
        w->attachRuntime(&context);
        QCOMPARE(w->slave(), &slave);
        QCOMPARE(tableCell(*w, 3, 1), QStringLiteral("65535"));
        QVERIFY(w->table()->editTriggers() & QAbstractItemView::DoubleClicked);
        edit(*w, 0, QStringLiteral("77"));
        // Read from the slave's own image, which shows that the edit got past the table.
        QCOMPARE(modbusSlaveValue(slave.image(), QStringLiteral("hr"), 100), quint16(77));
        QCOMPARE(tableCell(*w, 0, 1), QStringLiteral("77"));
        edit(*w, 0, QStringLiteral("oops"));
        QCOMPARE(tableCell(*w, 0, 1), QStringLiteral("77"));
        // A change of another area is not this table's.
        QVERIFY(slave.writeRegisters(QStringLiteral("co"), 0, {1}));
        QCOMPARE(tableCell(*w, 0, 1), QStringLiteral("77"));
        // A second slave under the same card: nothing to choose from.
        ModbusSlave other(ModbusSlaveSettings(), modbusRegisterImageFromCard(kCard));
        // With two slaves under one card id the table gives up the one it had, shows the message
        // and returns null from slave() instead of picking the first.
        context.commHub()->addSlave(&other, QStringLiteral("s1"));
        QCOMPARE(tableCell(*w, 0, 0), QStringLiteral("请选择一个从站连接"));
        QVERIFY(!w->slave());
        // After detaching, the table no longer looks at the hub, so the message changes from
        // "choose one" to "there is none".
        w->detachRuntime();
        QCOMPARE(tableCell(*w, 0, 0), QStringLiteral("没有从站链路卡片"));
    }

    void masterWriteUpdatesValueAndPointRows()
    {
        const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
        if (mbpoll.isEmpty())
            QSKIP("mbpoll is not installed");
        QTemporaryDir dir;
        QVERIFY(!writeMap(dir).isEmpty());
        ModbusSlaveSettings settings;
        // Must match the unit number given to mbpoll with -a below.
        settings.slave = 1;
        settings.mapFile = dir.filePath(QStringLiteral("dev.mbmap.json"));
        ModbusSlave slave(settings, modbusRegisterImageFromCard(kCard));
        TcpServerLink link;
        link.setModbusSlave(&slave);
        QVERIFY(link.setParseMode(QStringLiteral("modbus_tcp"), {}));
        // Port 0 lets the system pick a free one; serverPort() tells mbpoll which it was.
        QVERIFY(link.listen(QStringLiteral("127.0.0.1"), 0));
        RuntimeContext context;
        context.commHub()->addSlave(&slave, QStringLiteral("s1"));
        // No card id is set: with a single slave on the hub the table finds it by itself. The map
        // comes from the slave's settings, so no base directory is needed either.
        auto w = make<ModbusSlaveTableWidget>("ModbusSlaveTable");
        w->attachRuntime(&context);
        QVERIFY(w->hasPointMap());
        // Register 100 is 0 and 101 is 255, so the 32-bit value is 0 * 65536 + 255.
        QCOMPARE(tableCell(*w, 0, 2), QStringLiteral("流量 · 255 L/h"));

        QProcess p;
        // Writes 4660 once to holding register 101: -t 4 selects the holding registers, -0 makes
        // the address count from zero, and the last argument is the value. Without -0 the write
        // would land on 100.
        p.start(mbpoll, {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-a"), QStringLiteral("1"),
                         QStringLiteral("-p"), QString::number(link.serverPort()), QStringLiteral("-0"),
                         QStringLiteral("-1"), QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-r"),
                         QStringLiteral("101"), QStringLiteral("127.0.0.1"), QStringLiteral("4660")});
        // The server runs in this process, so the wait has to keep the event loop turning for it
        // to answer mbpoll.
        QTRY_COMPARE_WITH_TIMEOUT(tableCell(*w, 1, 1), QStringLiteral("4660"), 10000);
        // Just 101 was written, but the point starts at 100, so the table must also renew the row
        // above the changed one.
        QCOMPARE(tableCell(*w, 0, 2), QStringLiteral("流量 · 4660 L/h"));
        QCOMPARE(tableCell(*w, 1, 2), QString());
        // Waits for mbpoll to end, because destroying a QProcess that still runs kills the
        // program.
        QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 10000);
    }
};

QTEST_MAIN(TestModbusSlaveTable)
#include "tst_modbusslavetable.moc"
