/*
 * Checks the slave's register memory from configuration to messages: card properties become
 * settings and four address areas, an init text fills them, and reads, writes and change reports
 * work on the result. Bad input is expected to be clamped, replaced by a default or ignored,
 * depending on the field. The last group goes the other way, from a Modbus map to card properties,
 * and feeds these back through the card reader to show that both sides agree. Areas are stored in
 * the order co, di, hr, ir, which the tests index directly.
 */
#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusregisterimage.h"
#include "comm/modbus/modbusslavesettings.h"

#include <QJsonObject>
#include <QtTest>

using namespace vtl;

namespace {

// A key given twice keeps its last value, since insert() replaces.
QJsonObject props(std::initializer_list<QPair<QString, QJsonValue>> entries)
{
    QJsonObject object;
    for (const auto &entry : entries)
        object.insert(entry.first, entry.second);
    return object;
}

// Only hr gets addresses. The other three areas stay empty, which the tests use to reach an area
// without room.
ModbusRegisterImage hrImage(int start, int count, const QString &init = QString())
{
    return parseSlaveInit({{QStringLiteral("hr"), {start, count}}}, init);
}

// A point without a default value still widens its area but adds no line to the init text. A bit
// of -1 means the whole register.
ModbusMapPoint imagePoint(const QString &name, const QString &area, int address, const QString &type,
                          std::optional<double> defaultValue, int bit = -1)
{
    ModbusMapPoint p;
    p.name = name;
    p.area = area;
    p.address = address;
    p.dataType = type;
    p.defaultValue = defaultValue;
    p.bit = bit;
    return p;
}

} // namespace

// Lets a single map point be a test column.
Q_DECLARE_METATYPE(vtl::ModbusMapPoint)

class TestModbusRegisterImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cardWithoutPropertiesGivesDefaults();
    void settingsAreClamped_data();
    void settingsAreClamped();
    void areasAreSized_data();
    void areasAreSized();
    void initLines_data();
    void initLines();
    void initTextRoundTrip();
    void areaFunctionsOnUnknownCodes();
    void writeValuesIsAllOrNothing();
    void changeMessageReportsNeighbours_data();
    void changeMessageReportsNeighbours();
    void snapshotHasOneMessagePerArea();
    void propertiesFromMap_data();
    void propertiesFromMap();
    void propertiesFromMapRefusesBadDefaults_data();
    void propertiesFromMapRefusesBadDefaults();
    void propertiesFromMapWarnsOfWideAreas();
};

void TestModbusRegisterImage::cardWithoutPropertiesGivesDefaults()
{
    // An empty property object has to give a usable slave, not an error.
    const ModbusSlaveSettings settings = readModbusSlaveSettings({});
    QCOMPARE(settings.slave, 1);
    QCOMPARE(settings.replyDelayMs, 0);
    QCOMPARE(settings.replyExceptions, true);
    QCOMPARE(settings.mapFile, QString());
    const ModbusRegisterImage image = modbusRegisterImageFromCard({});
    // All four areas default to addresses 0 to 99, filled with zeros.
    for (const ModbusSlaveArea &area : image.areas) {
        QCOMPARE(area.start, 0);
        QCOMPARE(area.count, 100);
        QCOMPARE(area.values, QList<quint16>(100, 0));
    }
}

void TestModbusRegisterImage::settingsAreClamped_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("exceptions");
    QTest::addColumn<QString>("mapFile");
    // Whole numbers are clamped to 1 to 247, the unit addresses Modbus gives to single devices. A
    // text or a fraction is not converted or rounded; it counts as absent and gives the default 1,
    // so "5" does not become 5.
    QTest::newRow("slave 0") << props({{"modbusSlave", 0}}) << 1 << 0 << true << QString();
    QTest::newRow("slave 300") << props({{"modbusSlave", 300}}) << 247 << 0 << true << QString();
    QTest::newRow("slave 17") << props({{"modbusSlave", 17}}) << 17 << 0 << true << QString();
    QTest::newRow("slave text") << props({{"modbusSlave", "5"}}) << 1 << 0 << true << QString();
    QTest::newRow("slave not whole") << props({{"modbusSlave", 2.5}}) << 1 << 0 << true << QString();
    // The reply delay is held between 0 and 5000 ms.
    QTest::newRow("delay 9000") << props({{"modbusDelay", 9000}}) << 1 << 5000 << true << QString();
    QTest::newRow("delay -5") << props({{"modbusDelay", -5}}) << 1 << 0 << true << QString();
    QTest::newRow("exceptions off") << props({{"modbusExceptions", false}}) << 1 << 0 << false << QString();
    // Only a real boolean switches exceptions off. The number 0 is the wrong type and leaves the
    // default of true.
    QTest::newRow("exceptions not bool") << props({{"modbusExceptions", 0}}) << 1 << 0 << true << QString();
    QTest::newRow("map file trimmed") << props({{"modbusMapFile", " maps/a.mbmap.json "}}) << 1 << 0 << true
                                      << QStringLiteral("maps/a.mbmap.json");
}

void TestModbusRegisterImage::settingsAreClamped()
{
    QFETCH(QJsonObject, properties);
    const ModbusSlaveSettings settings = readModbusSlaveSettings(properties);
    // QTEST compares with the column of the given name in the current row, so these strings must
    // match the ones in the data function.
    QTEST(settings.slave, "slave");
    QTEST(settings.replyDelayMs, "delay");
    QTEST(settings.replyExceptions, "exceptions");
    QTEST(settings.mapFile, "mapFile");
}

void TestModbusRegisterImage::areasAreSized_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    // The address space ends at 65535, so from 65500 only 65536 - 65500 = 36 of the 100 addresses
    // fit.
    QTest::newRow("near the top") << props({{"slaveHrStart", 65500}, {"slaveHrCount", 100}}) << 65500 << 36;
    QTest::newRow("count 20000") << props({{"slaveHrCount", 20000}}) << 0 << 10000;
    // A negative count is a number and is clamped to 0, which gives an empty area. Compare the
    // text count below, which falls back to 100.
    QTest::newRow("negative count") << props({{"slaveHrCount", -3}}) << 0 << 0;
    // The start is clamped first and the count is then cut to what remains: from 65535 there is
    // room for one address.
    QTest::newRow("start 70000") << props({{"slaveHrStart", 70000}}) << 65535 << 1;
    // The value 1e12 does not fit a 32-bit integer. It has to be clamped like any other large
    // start and not wrap to some lower address.
    QTest::newRow("start 1e12") << props({{"slaveHrStart", 1e12}}) << 65535 << 1;
    QTest::newRow("negative start") << props({{"slaveHrStart", -4}}) << 0 << 100;
    QTest::newRow("count as text") << props({{"slaveHrCount", "7"}}) << 0 << 100;
}

void TestModbusRegisterImage::areasAreSized()
{
    QFETCH(QJsonObject, properties);
    QFETCH(int, start);
    QFETCH(int, count);
    const ModbusRegisterImage image = modbusRegisterImageFromCard(properties);
    // Every row sets only hr properties, so co must keep its default range beside them.
    QCOMPARE(modbusSlaveAreaRange(image, QStringLiteral("hr")), qMakePair(start, count));
    QCOMPARE(image.areas[2].values.size(), count);
    QCOMPARE(modbusSlaveAreaRange(image, QStringLiteral("co")), qMakePair(0, 100));
}

void TestModbusRegisterImage::initLines_data()
{
    // The value column is what the image holds afterwards at that address, not what the line says.
    // An ignored line therefore shows as 0, the initial content.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "hr100=1234" << "hr" << 100 << 1234;
    QTest::newRow("blanks") << "  CO5 = 1 " << "co" << 5 << 1;
    // Negative values are stored as two's complement: -1 becomes 65536 - 1 = 65535. The lowest
    // accepted is -32768, stored as 32768, and one less makes the line invalid.
    QTest::newRow("minus one") << "hr10=-1" << "hr" << 10 << 65535;
    QTest::newRow("lowest") << "ir3=-32768" << "ir" << 3 << 32768;
    QTest::newRow("below int16") << "ir3=-32769" << "ir" << 3 << 0;
    QTest::newRow("upper case") << "HR10=5" << "hr" << 10 << 5;
    // Blanks may surround the name and the value, as in the CO5 row, but one between the area and
    // its number spoils the line.
    QTest::newRow("blank inside the name") << "Hr 10=5" << "hr" << 10 << 0;
    // Bit areas take 0 and 1 only. Other numbers are dropped and not treated as on.
    QTest::newRow("coil 2") << "co3=2" << "co" << 3 << 0;
    QTest::newRow("input -1") << "di3=-1" << "di" << 3 << 0;
    // Minus zero is a valid 0. The first line sets the coil so that an ignored second line would
    // leave 1 and be noticed.
    QTest::newRow("coil minus zero") << "co3=1\nco3=-0" << "co" << 3 << 0;
    QTest::newRow("value 70000") << "hr10=70000" << "hr" << 10 << 0;
    // The address looked at is 70000 - 65536 = 4464, where a wrap to 16 bits would lead.
    QTest::newRow("address 70000") << "hr70000=1" << "hr" << 4464 << 0;
    QTest::newRow("outside the area") << "hr200=1" << "hr" << 200 << 0;
    // Lines apply in order, and a carriage return before the line feed does no harm.
    QTest::newRow("later wins") << "hr1=1\r\nhr1=2" << "hr" << 1 << 2;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("hr１２=３") << "hr" << 12 << 3;
    // Digits outside the BMP: one digit each, with its own decimal value.
    QTest::newRow("bold digit value") << QString::fromUtf8("hr5=\U0001D7CF") << "hr" << 5 << 1;
    // This digit is a bold 1 that QString holds as two UTF-16 units. The parser has to read the
    // pair as one character, and with the minus sign it gives -1, stored as 65535.
    QTest::newRow("bold digit negative") << QString::fromUtf8("hr5=-\U0001D7CF") << "hr" << 5 << 65535;
    QTest::newRow("bold digit address") << QString::fromUtf8("hr\U0001D7CF=7") << "hr" << 1 << 7;
    // Counterpart of the row before: had the digit been read as 0, the 7 would be in register 0.
    QTest::newRow("bold digit is not hr0") << QString::fromUtf8("hr\U0001D7CF=7") << "hr" << 0 << 0;
    // Plain and bold digits may mix within a number: 1 and bold 2 make address 12, 3 and bold 9
    // make value 39.
    QTest::newRow("mixed digits") << QString::fromUtf8("hr1\U0001D7D0=3\U0001D7D7") << "hr" << 12 << 39;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("hr\u0663=\u0664") << "hr" << 3 << 4;
    // The text is split at the Unicode line separator and at a vertical tab too, not just at line
    // feeds.
    QTest::newRow("line separator") << QString::fromUtf8("hr1=1\u2028hr2=9") << "hr" << 2 << 9;
    QTest::newRow("vertical tab") << QString::fromUtf8("hr1=1\vhr2=8") << "hr" << 2 << 8;
    // U+3000 is a space of full character width, and it is stripped like an ordinary blank.
    QTest::newRow("ideographic space") << QString::fromUtf8("\u3000hr2 =\u30007") << "hr" << 2 << 7;
    // A line that cannot be read is skipped by itself; the good lines around it still count.
    QTest::newRow("junk around") << "x\n\nhr4=4\nhr5=5;" << "hr" << 4 << 4;
    // One trailing character is enough to void the line. The 5 in front of it is not salvaged.
    QTest::newRow("junk line ignored") << "hr5=5;" << "hr" << 5 << 0;
}

void TestModbusRegisterImage::initLines()
{
    QFETCH(QString, text);
    QFETCH(QString, area);
    QFETCH(int, address);
    QFETCH(int, value);
    ModbusSlaveAreaRanges ranges;
    // Every area covers 0 to 149 here, so hr200 lies outside while hr100 is inside.
    for (const char *code : {"co", "di", "hr", "ir"})
        ranges.insert(QString::fromLatin1(code), {0, 150});
    const ModbusRegisterImage image = parseSlaveInit(ranges, text);
    QCOMPARE(int(modbusSlaveValue(image, area, address)), value);
}

void TestModbusRegisterImage::initTextRoundTrip()
{
    const ModbusRegisterImage image = modbusRegisterImageFromCard(
        props({{"slaveInit", "hr10=-1\nco0=1\nir99=5\nhr3=0\ndi1=1"}}));
    // The text is rebuilt from the stored values, so the order is by area and not by input, -1
    // comes back as 65535, and hr3 is missing because zeros are left out.
    QCOMPARE(modbusSlaveInitText(image), QStringLiteral("co0=1\ndi1=1\nhr10=65535\nir99=5"));
    QCOMPARE(modbusSlaveInitText(modbusRegisterImageFromCard({})), QString());
}

void TestModbusRegisterImage::areaFunctionsOnUnknownCodes()
{
    const ModbusRegisterImage image = hrImage(10, 5, QStringLiteral("hr12=3"));
    QCOMPARE(modbusSlaveAreaIndex(QStringLiteral("ir")), 3);
    QCOMPARE(modbusSlaveAreaIndex(QStringLiteral("HR")), -1);
    QCOMPARE(modbusSlaveAreaReadFunction(QStringLiteral("di")), 2);
    QCOMPARE(modbusSlaveAreaReadFunction(QStringLiteral("xx")), 0);
    QCOMPARE(modbusSlaveAreaRange(image, QStringLiteral("xx")), qMakePair(0, 0));
    // The whole range must lie inside. The area is 10 to 14, so five addresses from 10 fit and six
    // do not, and an empty range counts as not contained.
    QVERIFY(modbusSlaveAreaContains(image, QStringLiteral("hr"), 10, 5));
    QVERIFY(!modbusSlaveAreaContains(image, QStringLiteral("hr"), 10, 6));
    QVERIFY(!modbusSlaveAreaContains(image, QStringLiteral("hr"), 9, 1));
    QVERIFY(!modbusSlaveAreaContains(image, QStringLiteral("hr"), 10, 0));
    // The start is the largest int, so adding the count in plain int arithmetic would overflow.
    // The check has to refuse this without relying on such a sum.
    QVERIFY(!modbusSlaveAreaContains(image, QStringLiteral("hr"), 2147483647, 2));
    QVERIFY(!modbusSlaveAreaContains(image, QStringLiteral("xx"), 0, 1));
    QCOMPARE(modbusSlaveValue(image, QStringLiteral("hr"), 12), quint16(3));
    // Reading outside the area gives 0 and no error. A caller that must tell this from a stored 0
    // has to ask modbusSlaveAreaContains() first.
    QCOMPARE(modbusSlaveValue(image, QStringLiteral("hr"), 15), quint16(0));
    QCOMPARE(modbusSlaveValue(image, QStringLiteral("xx"), 12), quint16(0));
}

void TestModbusRegisterImage::writeValuesIsAllOrNothing()
{
    ModbusRegisterImage image = hrImage(10, 5);
    // Addresses 13 to 15 pass the end at 14 by one. Nothing may be stored, not even the two values
    // that would fit.
    modbusSlaveWriteValues(image, QStringLiteral("hr"), 13, {1, 2, 3});
    QCOMPARE(image.areas[2].values, QList<quint16>(5, 0));
    // An empty list and an area without addresses are both accepted quietly and leave the image as
    // it was.
    modbusSlaveWriteValues(image, QStringLiteral("hr"), 13, {});
    modbusSlaveWriteValues(image, QStringLiteral("co"), 0, {1});
    QCOMPARE(image.areas[0].values, QList<quint16>());
    // Two values from 13 end exactly at 14 and are taken, at offsets 3 and 4 of the list.
    modbusSlaveWriteValues(image, QStringLiteral("hr"), 13, {1, 2});
    QCOMPARE(image.areas[2].values, (QList<quint16>{0, 0, 0, 1, 2}));
}

void TestModbusRegisterImage::changeMessageReportsNeighbours_data()
{
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QStringList>("fields");
    // Each address is reported with its neighbours on both sides, as far as they exist. Address
    // 100 is itself outside the area, but its lower neighbour 99 is inside and still appears.
    QTest::newRow("beyond the end") << QList<int>{100} << QStringList{"slave", "fc", "hr99"};
    QTest::newRow("middle") << QList<int>{50} << QStringList{"slave", "fc", "hr49", "hr50", "hr51"};
    QTest::newRow("start") << QList<int>{0} << QStringList{"slave", "fc", "hr0", "hr1"};
    // Address 11 brings 10 to 12 and address 10 brings 9 to 11. Together they give 9 to 12 once
    // each, in numeric order; sorted as text, hr10 would come before hr9.
    QTest::newRow("merged and sorted") << QList<int>{11, 10} << QStringList{"slave", "fc", "hr9", "hr10", "hr11", "hr12"};
    // With nothing in range the message is still built and carries only its two header fields.
    QTest::newRow("far outside") << QList<int>{5000} << QStringList{"slave", "fc"};
}

void TestModbusRegisterImage::changeMessageReportsNeighbours()
{
    QFETCH(QList<int>, addresses);
    QFETCH(QStringList, fields);
    const ModbusRegisterImage image = hrImage(0, 100, QStringLiteral("hr99=65535\nhr10=7"));
    const Message message = modbusSlaveChangeMessage(image, 4, QStringLiteral("hr"), addresses);
    QCOMPARE(message.names(), fields);
    QCOMPARE(message.value(QStringLiteral("slave")), QVariant(qint64(4)));
    // The function is the one that reads the area, 3 for hr, so the message looks like the answer
    // to a poll.
    QCOMPARE(message.value(QStringLiteral("fc")), QVariant(qint64(3)));
    // The rows report different registers, so these values are checked only where present. 65535
    // must appear unsigned in the 64-bit value.
    if (message.contains(QStringLiteral("hr99")))
        QCOMPARE(message.value(QStringLiteral("hr99")), QVariant(qint64(65535)));
    if (message.contains(QStringLiteral("hr10")))
        QCOMPARE(message.value(QStringLiteral("hr10")), QVariant(qint64(7)));
}

void TestModbusRegisterImage::snapshotHasOneMessagePerArea()
{
    // Two areas are given a range and the other two stay empty. An empty area yields no message,
    // which makes the count below 2.
    const ModbusRegisterImage image = parseSlaveInit(
        {{QStringLiteral("co"), {5, 2}}, {QStringLiteral("ir"), {0, 3}}}, QStringLiteral("co6=1\nir2=9"));
    // Each message carries the read function of its own area, 1 for co and 4 for ir, and lists
    // every address, including those that hold 0.
    const QList<Message> messages = modbusSlaveSnapshotMessages(image, 2);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).names(), (QStringList{"slave", "fc", "co5", "co6"}));
    QCOMPARE(messages.at(0).value(QStringLiteral("fc")), QVariant(qint64(1)));
    QCOMPARE(messages.at(0).value(QStringLiteral("co6")), QVariant(qint64(1)));
    QCOMPARE(messages.at(1).names(), (QStringList{"slave", "fc", "ir0", "ir1", "ir2"}));
    QCOMPARE(messages.at(1).value(QStringLiteral("fc")), QVariant(qint64(4)));
    QCOMPARE(messages.at(1).value(QStringLiteral("ir2")), QVariant(qint64(9)));
}

void TestModbusRegisterImage::propertiesFromMap_data()
{
    QTest::addColumn<QList<ModbusMapPoint>>("points");
    QTest::addColumn<QJsonObject>("expected");
    // The whole object is compared, so each row needs all ten keys. Areas without points are
    // expected as start 0 and count 0, and the overrides replace just what the row is about.
    const auto base = [](std::initializer_list<QPair<QString, QJsonValue>> overrides) {
        QJsonObject o = props({{"modbusSlave", 3}, {"slaveCoStart", 0}, {"slaveCoCount", 0}, {"slaveDiStart", 0},
                               {"slaveDiCount", 0}, {"slaveHrStart", 0}, {"slaveHrCount", 0}, {"slaveIrStart", 0},
                               {"slaveIrCount", 0}, {"slaveInit", ""}});
        for (const auto &entry : overrides)
            o.insert(entry.first, entry.second);
        return o;
    };
    // The float32 takes 102 and 103, so the area runs from 100 to 103. That is a count of 4, with
    // the unused address 101 included.
    QTest::newRow("hr span") << QList<ModbusMapPoint>{imagePoint("a", "hr", 100, "uint16", std::nullopt),
                                                       imagePoint("b", "hr", 102, "float32", std::nullopt)}
                             << base({{"slaveHrStart", 100}, {"slaveHrCount", 4}});
    // Bits 3 and 0 of one register are combined into a single line: 8 + 1 = 9.
    QTest::newRow("bits or together") << QList<ModbusMapPoint>{imagePoint("a", "hr", 10, "bool", 1, 3),
                                                                imagePoint("b", "hr", 10, "bool", 1, 0)}
                                      << base({{"slaveHrStart", 10}, {"slaveHrCount", 1}, {"slaveInit", "hr10=9"}});
    QTest::newRow("int16 minus one") << QList<ModbusMapPoint>{imagePoint("a", "hr", 7, "int16", -1)}
                                     << base({{"slaveHrStart", 7}, {"slaveHrCount", 1}, {"slaveInit", "hr7=65535"}});
    // An explicit default of 0 is written out, unlike in modbusSlaveInitText(), which skips zeros.
    // Only a point without a default gets no line.
    QTest::newRow("zero default is written") << QList<ModbusMapPoint>{imagePoint("a", "hr", 5, "uint16", 0)}
                                             << base({{"slaveHrStart", 5}, {"slaveHrCount", 1}, {"slaveInit", "hr5=0"}});
    // As a 32-bit float 1.5 is 0x3FC00000. The high word comes first, so ir0 is 0x3FC0 = 16320 and
    // ir1 is 0. Lines follow the area order, so co leads although it was given second.
    QTest::newRow("float and areas in order")
        << QList<ModbusMapPoint>{imagePoint("f", "ir", 0, "float32", 1.5), imagePoint("c", "co", 3, "bool", 1)}
        << base({{"slaveCoStart", 3}, {"slaveCoCount", 1}, {"slaveIrStart", 0}, {"slaveIrCount", 2},
                 {"slaveInit", "co3=1\nir0=16320\nir1=0"}});
    // A fractional default for an integer type is rounded, not cut: 2.6 gives 3.
    QTest::newRow("rounded integer") << QList<ModbusMapPoint>{imagePoint("a", "hr", 1, "uint16", 2.6)}
                                     << base({{"slaveHrStart", 1}, {"slaveHrCount", 1}, {"slaveInit", "hr1=3"}});
}

void TestModbusRegisterImage::propertiesFromMap()
{
    QFETCH(QList<ModbusMapPoint>, points);
    QFETCH(QJsonObject, expected);
    ModbusMap map;
    map.defaultSlave = 3;
    map.points = points;
    // The text left in the variable shows that success clears the warning, so a caller never sees
    // an old one.
    QString warning = QStringLiteral("stale");
    const std::optional<QJsonObject> result = modbusSlavePropertiesFromMap(map, &warning);
    QVERIFY(result);
    QCOMPARE(*result, expected);
    QCOMPARE(warning, QString());
    // What the map gives is what a card reads back.
    const ModbusRegisterImage image = modbusRegisterImageFromCard(*result);
    const QStringList lines = result->value(QStringLiteral("slaveInit")).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Area codes are two letters long, so the address starts at index 2. In "hr10=9" the
        // equals sign is at 4, which leaves two characters for the address 10 and the rest for the
        // value 9.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QCOMPARE(modbusSlaveValue(image, line.left(2), line.mid(2, eq - 2).toInt()), quint16(line.mid(eq + 1).toUInt()));
    }
}

void TestModbusRegisterImage::propertiesFromMapRefusesBadDefaults_data()
{
    QTest::addColumn<ModbusMapPoint>("bad");
    QTest::newRow("uint16 70000") << imagePoint("泵速", "hr", 1, "uint16", 70000);
    // The type decides the range, so a bool allows no default of 2 even when it sits in a register
    // bit.
    QTest::newRow("bool 2") << imagePoint("泵速", "hr", 1, "bool", 2, 4);
    QTest::newRow("unknown type") << imagePoint("泵速", "hr", 1, "int8", 1);
}

void TestModbusRegisterImage::propertiesFromMapRefusesBadDefaults()
{
    QFETCH(ModbusMapPoint, bad);
    ModbusMap map;
    // One point out of range refuses the whole map, although the first point is fine. The warning
    // names the culprit.
    map.points = {imagePoint("ok", "hr", 0, "uint16", 1), bad};
    QString warning;
    QVERIFY(!modbusSlavePropertiesFromMap(map, &warning));
    QCOMPARE(warning, QStringLiteral("泵速 的默认值超出原始数据类型范围"));
    // The warning pointer may be null, and the refusal is then told by the empty result alone.
    QVERIFY(!modbusSlavePropertiesFromMap(map, nullptr));
}

void TestModbusRegisterImage::propertiesFromMapWarnsOfWideAreas()
{
    ModbusMap map;
    // The hr points span 0 to 20000. The co points span 5 to 10005, which is 10001 addresses, just
    // one over the limit. Point c has no default but still sets the start of co.
    map.points = {imagePoint("a", "hr", 0, "uint16", 1), imagePoint("b", "hr", 20000, "uint16", 2),
                  imagePoint("c", "co", 5, "bool", std::nullopt), imagePoint("d", "co", 10005, "bool", 1)};
    QString warning;
    const std::optional<QJsonObject> result = modbusSlavePropertiesFromMap(map, &warning);
    QVERIFY(result);
    // Wide areas are a warning and not a refusal. They are named in storage order, in capitals,
    // within one text.
    QCOMPARE(warning, QStringLiteral("CO, HR 的地址跨度超过 10000，仅前 10000 个地址可用"));
    QCOMPARE(result->value("slaveHrCount").toInt(), 10000);
    QCOMPARE(result->value("slaveCoStart").toInt(), 5);
    // The count is cut to 10000 but the init text is not, so the lines for co10005 and hr20000
    // remain in it.
    QCOMPARE(result->value("slaveInit").toString(), QStringLiteral("co10005=1\nhr0=1\nhr20000=2"));
    // The line beyond the first 10000 addresses stays, and the card ignores it.
    const ModbusRegisterImage image = modbusRegisterImageFromCard(*result);
    // The card's co area ends at 5 + 10000 - 1 = 10004, so co10005 misses it by one, and hr20000
    // lies past 9999.
    QCOMPARE(modbusSlaveInitText(image), QStringLiteral("hr0=1"));
}

QTEST_GUILESS_MAIN(TestModbusRegisterImage)
#include "tst_modbusregisterimage.moc"
