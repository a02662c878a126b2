/*
 * Checks how HEX frame settings written as JSON become a HexFrameFormat, and how such a format
 * then locates and recognises the parts of a frame. The first slots pass JSON to the readers and
 * compare either the resulting fields or the one translated error message. The later slots fill a
 * HexFrameFormat or HexFrameLayout by hand and check byte ranges, prefix matching and overlaps
 * with small worked frames. A slot with a partner named _data runs once for each row that the
 * partner adds.
 */
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "parsingtestkit.h"

using namespace vtl;
using parsingtest::hex;
using parsingtest::json;

// Has no members: each slot builds its own format and error text, so the slots can run alone or in
// any order.
class TestHexFrameFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyObjectIsTheDefaultFormat()
    {
        // A marker text, to prove that a successful read leaves the caller's error string alone.
        QString error = QStringLiteral("untouched");
        const std::optional<HexFrameFormat> f = readHexFrameFormat(QJsonObject(), &error);
        QVERIFY(f.has_value());
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(f->header, hex("AA55"));
        // The default footer is what makes an empty object valid. It supplies the framing rule
        // that the reader insists on, which is why the rows below that test other framing set the
        // footer to "".
        QCOMPARE(f->footer, hex("55AA"));
        QVERIFY(f->matchBytes.isEmpty());
        // -1 stands for no length field, while 0 would be a real position.
        QCOMPARE(f->lengthOffset, -1);
        QCOMPARE(f->fixedLength, 0);
        // The default is also the largest value the reader takes: 65537 is refused below.
        QCOMPARE(f->maxFrameLength, 65536);
        QCOMPARE(f->checksum, 0);
        QCOMPARE(f->idleTimeout, 0);
        QVERIFY(f->fields.isEmpty());
    }

    // Each row breaks one rule; the first failing check in the reader's order names it.
    void reportsTheFirstFailingCheck_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("message");
        // The expected texts go through translateText at run time, so that they match the reader's
        // messages whatever language is active.
        const QString framing = translateText("HEX 帧需要帧尾、长度字段、固定帧长或空闲超时之一来分帧");
        const QString headerFooter = translateText("HEX 帧头或帧尾不是十六进制");
        const QString fixedOrLength = translateText("固定帧长和长度字段只能选一个");
        const QString lengthSettings = translateText("HEX 长度字段设置无效");
        const QString fixed = translateText("HEX 固定帧长无效");
        const QString checksum = translateText("HEX 校验设置无效");
        const QString maxLength = translateText("最大帧长须为 1–65536 字节，且不能小于固定帧长");
        const QString identifier = translateText("HEX 命令字位置或匹配值无效");
        const QString outside = translateText("HEX 命令字超出了帧的有效数据范围");
        const QString overlap = translateText("HEX 命令字与帧头重叠且内容不同");
        const QString idle = translateText("HEX 空闲超时无效");
        const QString fit = translateText("最大帧长无法容纳当前帧格式");
        // The marker takes the name of the offending field, or nothing when no name can be read.
        const QString field = translateText("无效 HEX 字段: %1");

        // 2: nothing frames it
        QTest::newRow("no footer no rule") << QByteArray(R"j({"footer":""})j") << framing;
        // The header is bad as well, but the missing framing rule is reported first. Several rows
        // carry two faults like this to pin the order of the checks.
        QTest::newRow("framing before hex") << QByteArray(R"j({"footer":"","header":"G"})j") << framing;
        // 3: header or footer
        QTest::newRow("odd header") << QByteArray(R"j({"header":"AA5"})j") << headerFooter;
        // Bytes have to be given as a string. The number 170 is 0xAA, yet it is not converted.
        QTest::newRow("numeric header") << QByteArray(R"j({"header":170})j") << headerFooter;
        // An explicit null is an error and does not fall back to the default, unlike a missing
        // key.
        QTest::newRow("null footer") << QByteArray(R"j({"footer":null})j") << headerFooter;
        QTest::newRow("non hex footer") << QByteArray(R"j({"footer":"5G"})j") << headerFooter;
        // A footer that is not a string is not taken as an empty one, so the complaint is about
        // the hex and not about framing.
        QTest::newRow("invalid footer skips framing")
            << QByteArray(R"j({"footer":7,"idleTimeout":0})j") << headerFooter;
        // 4: length and checksum
        QTest::newRow("fixed and length")
            << QByteArray(R"j({"lengthOffset":2,"fixedLength":8,"lengthSize":3})j") << fixedOrLength;
        // Only -1 means no length field, so other negative offsets are errors.
        QTest::newRow("length offset -2") << QByteArray(R"j({"lengthOffset":-2})j") << lengthSettings;
        QTest::newRow("length size 3") << QByteArray(R"j({"lengthOffset":2,"lengthSize":3})j") << lengthSettings;
        // The field would end at 65535 + 2 = 65537, one past the largest frame.
        QTest::newRow("length past 65536")
            << QByteArray(R"j({"lengthOffset":65535,"lengthSize":2})j") << lengthSettings;
        // The byte order must be the full label, here "小端(LE)". It is checked although this config
        // has no length field.
        QTest::newRow("length endian LE") << QByteArray(R"j({"lengthEndian":"LE"})j") << lengthSettings;
        QTest::newRow("length covers bad") << QByteArray(R"j({"lengthCovers":"all"})j") << lengthSettings;
        QTest::newRow("length offset text") << QByteArray(R"j({"lengthOffset":"2"})j") << lengthSettings;
        QTest::newRow("length size fraction") << QByteArray(R"j({"lengthSize":1.5})j") << lengthSettings;
        QTest::newRow("fixed negative") << QByteArray(R"j({"fixedLength":-1})j") << fixed;
        QTest::newRow("fixed too long") << QByteArray(R"j({"fixedLength":65537})j") << fixed;
        QTest::newRow("fixed huge") << QByteArray(R"j({"fixedLength":2e9})j") << fixed;
        QTest::newRow("checksum label") << QByteArray(R"j({"checksum":"CRC32"})j") << checksum;
        QTest::newRow("checksum start negative") << QByteArray(R"j({"checksumStart":-1})j") << checksum;
        QTest::newRow("checksum endian") << QByteArray(R"j({"checksumEndian":"BE"})j") << checksum;
        // The checksum is named by its label. Its index in checksumNames is not accepted.
        QTest::newRow("checksum index") << QByteArray(R"j({"checksum":1})j") << checksum;
        // 5: maximum length
        QTest::newRow("max 0") << QByteArray(R"j({"maxFrameLength":0})j") << maxLength;
        QTest::newRow("max 65537") << QByteArray(R"j({"maxFrameLength":65537})j") << maxLength;
        // A fixed frame of 10 bytes cannot fit under a limit of 9.
        QTest::newRow("max below fixed") << QByteArray(R"j({"maxFrameLength":9,"fixedLength":10})j") << maxLength;
        QTest::newRow("max fraction") << QByteArray(R"j({"maxFrameLength":10.5})j") << maxLength;
        // 6: identifier
        QTest::newRow("identifier odd") << QByteArray(R"j({"matchBytes":"123"})j") << identifier;
        QTest::newRow("identifier offset negative")
            << QByteArray(R"j({"matchBytes":"12","matchOffset":-1})j") << identifier;
        QTest::newRow("identifier offset too far")
            << QByteArray(R"j({"matchBytes":"12","matchOffset":65536})j") << identifier;
        // 7: identifier placement
        QTest::newRow("identifier outside fixed frame")
            << QByteArray(R"j({"fixedLength":4,"footer":"","matchBytes":"010203","matchOffset":2})j") << outside;
        // The checksum and the default footer take the last 1 + 2 bytes, so the identifier must
        // end by 6 - 3 = 3. At offset 3 with one byte it ends at 4.
        QTest::newRow("identifier outside max frame")
            << QByteArray(R"j({"maxFrameLength":6,"checksum":"和校验","matchBytes":"01","matchOffset":3})j") << outside;
        // Byte 1 is the header's 55, and the identifier wants 01 there, so no frame could satisfy
        // both.
        QTest::newRow("identifier against header")
            << QByteArray(R"j({"matchBytes":"01","matchOffset":1})j") << overlap;
        // 8: idle timeout
        QTest::newRow("idle negative") << QByteArray(R"j({"idleTimeout":-1})j") << idle;
        QTest::newRow("idle too long") << QByteArray(R"j({"idleTimeout":60001})j") << idle;
        QTest::newRow("idle text") << QByteArray(R"j({"idleTimeout":"50"})j") << idle;
        // 9: minimum frame fits
        QTest::newRow("does not fit")
            << QByteArray(R"j({"lengthOffset":2,"lengthSize":2,"checksum":"CRC16-CCITT","maxFrameLength":7})j") << fit;
        // 10: fields
        QTest::newRow("fields object") << QByteArray(R"j({"fields":{}})j") << field.arg(QString());
        // The length must equal the width of a type that has a fixed one: uint8 is one byte, not
        // two.
        QTest::newRow("field width") << QByteArray(R"j({"fields":[["t",0,2,"uint8"]]})j") << field.arg("t");
        QTest::newRow("field order label")
            << QByteArray(R"j({"fields":[["v",0,2,"uint16","LE"]]})j") << field.arg("v");
        // A field has four elements, name, offset, length and type, and optionally the byte order
        // as a fifth. Three or six are refused.
        QTest::newRow("field three elements") << QByteArray(R"j({"fields":[["a",0,1]]})j") << field.arg("a");
        QTest::newRow("field six elements")
            << QByteArray(R"j({"fields":[["a",0,1,"uint8","大端(BE)",1]]})j") << field.arg("a");
        QTest::newRow("field negative offset") << QByteArray(R"j({"fields":[["a",-1,1,"uint8"]]})j") << field.arg("a");
        // ASCII has no fixed width, but its length still has to be at least 1.
        QTest::newRow("field zero length") << QByteArray(R"j({"fields":[["a",0,0,"ASCII"]]})j") << field.arg("a");
        QTest::newRow("field type case") << QByteArray(R"j({"fields":[["a",0,1,"UINT8"]]})j") << field.arg("a");
        // A name that is a number still shows up in the message as text.
        QTest::newRow("field numeric name") << QByteArray(R"j({"fields":[[5,0,1,"float32"]]})j") << field.arg("5");
        QTest::newRow("field not array") << QByteArray(R"j({"fields":["x"]})j") << field.arg(QString());
        // The first field is valid, so the message must name b, whose float64 needs 8 bytes and
        // not 4.
        QTest::newRow("second field named")
            << QByteArray(R"j({"fields":[["a",0,1,"uint8"],["b",0,4,"float64"]]})j") << field.arg("b");
    }
    void reportsTheFirstFailingCheck()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!readHexFrameFormat(json(config), &error).has_value());
        QCOMPARE(error, message);
        // The error pointer is optional. Leaving it out must give the same refusal.
        QVERIFY(!readHexFrameFormat(json(config)).has_value());
    }

    void acceptsEdgeFormats_data()
    {
        QTest::addColumn<QByteArray>("config");
        // This row and the next two drop the footer and supply one other framing rule each, so any
        // single rule is enough.
        QTest::newRow("idle frames it") << QByteArray(R"j({"footer":"","idleTimeout":50})j");
        QTest::newRow("length frames it") << QByteArray(R"j({"footer":"","lengthOffset":2})j");
        QTest::newRow("fixed frames it") << QByteArray(R"j({"footer":"","fixedLength":6})j");
        QTest::newRow("empty header") << QByteArray(R"j({"header":""})j");
        // Whitespace is ignored and lower case digits count. In the raw string \t is a JSON
        // escape, which the JSON parser turns into a real tab.
        QTest::newRow("spaced lower hex") << QByteArray(R"j({"header":" aa\t55 ","footer":"0d 0a"})j");
        // Overlapping the header is allowed where the bytes agree: byte 1 of AA55 is 55.
        QTest::newRow("identifier same as header") << QByteArray(R"j({"matchBytes":"55","matchOffset":1})j");
        QTest::newRow("identifier after header") << QByteArray(R"j({"matchBytes":"0102","matchOffset":2})j");
        // Without an identifier its offset is not checked, though -5 would otherwise be refused.
        QTest::newRow("identifier offset ignored when empty")
            << QByteArray(R"j({"matchBytes":"","matchOffset":-5})j");
        // Header 2, length field 2, checksum 2 and footer 2 make 8 bytes, the smallest frame of
        // this format. The same settings with a limit of 7 are refused above.
        QTest::newRow("fits exactly")
            << QByteArray(R"j({"lengthOffset":2,"lengthSize":2,"checksum":"CRC16-CCITT","maxFrameLength":8})j");
        // A JSON number with a zero fraction counts as an integer, while 10.5 does not.
        QTest::newRow("integral float") << QByteArray(R"j({"maxFrameLength":100.0})j");
        // Null means no fields here, in contrast to the header and footer.
        QTest::newRow("fields null") << QByteArray(R"j({"fields":null})j");
        QTest::newRow("ascii any length") << QByteArray(R"j({"fields":[["s",0,5,"ASCII"]]})j");
        // The identifier covers bytes 2 to 4, so it ends exactly at the fixed length: 2 + 3 = 5.
        // With a length of 4 it is refused.
        QTest::newRow("identifier fills fixed frame")
            << QByteArray(R"j({"fixedLength":5,"footer":"","matchBytes":"010203","matchOffset":2})j");
    }
    void acceptsEdgeFormats()
    {
        QFETCH(QByteArray, config);
        QString error;
        // Shows the reader's own message when a row that should pass is refused.
        QVERIFY2(readHexFrameFormat(json(config), &error).has_value(), qPrintable(error));
    }

    void readsAllSettings()
    {
        // No value here is the default where the two could be confused, so a setting that was not
        // read would show. The parts follow one another: header at 0, identifier at 1, length
        // field at 2 and 3.
        const std::optional<HexFrameFormat> f = readHexFrameFormat(json(R"j({
            "header":"7E", "footer":"0D0A", "matchBytes":"A1", "matchOffset":1,
            "lengthOffset":2, "lengthSize":2, "lengthEndian":"小端(LE)", "lengthCovers":"整帧",
            "maxFrameLength":512, "checksum":"CRC16-Modbus", "checksumStart":1,
            "checksumEndian":"小端(LE)", "idleTimeout":20,
            "fields":[["v",0,2,"uint16","小端(LE)"],["w",2,2,"int16","大端(BE)"],["name",4,3,"HEX"]]})j"));
        QVERIFY(f.has_value());
        QCOMPARE(f->header, hex("7E"));
        QCOMPARE(f->footer, hex("0D0A"));
        QCOMPARE(f->matchBytes, hex("A1"));
        QCOMPARE(f->matchOffset, 1);
        QCOMPARE(f->lengthOffset, 2);
        QCOMPARE(f->lengthSize, 2);
        QVERIFY(f->lengthLittleEndian);
        // Options are stored as their position in the label list: "整帧" is entry 2 of
        // lengthCoverOptions, and CRC16-Modbus below is entry 4 of checksumNames.
        QCOMPARE(f->lengthCovers, 2);
        QCOMPARE(f->maxFrameLength, 512);
        QCOMPARE(f->checksum, 4);
        QCOMPARE(f->checksumStart, 1);
        QVERIFY(f->checksumLittleEndian);
        QCOMPARE(f->idleTimeout, 20);
        QCOMPARE(f->fields.size(), 3);
        QCOMPARE(f->fields.at(0).name, QStringLiteral("v"));
        QVERIFY(f->fields.at(0).littleEndian);
        QVERIFY(!f->fields.at(1).littleEndian);
        QCOMPARE(f->fields.at(2).offset, 4);
        QCOMPARE(f->fields.at(2).length, 3);
        QCOMPARE(f->fields.at(2).type, QStringLiteral("HEX"));
        // An identifier offset is kept only with an identifier.
        QCOMPARE(readHexFrameFormat(json(R"j({"matchOffset":7})j"))->matchOffset, 0);
    }

    void checksLengthAndChecksumAlone()
    {
        HexFrameFormat f;
        // Set to values that differ from those in the config, so that overwriting either of them
        // would be noticed.
        f.header = hex("01");
        f.idleTimeout = 9;
        // Updates the format it is given instead of returning a new one. The header and idle
        // timeout in the config are there to be ignored.
        QVERIFY(checkHexLengthAndChecksum(
            json(R"j({"lengthOffset":1,"checksum":"异或","checksumEndian":"小端(LE)","header":"","idleTimeout":1})j"), f));
        QCOMPARE(f.lengthOffset, 1);
        QCOMPARE(f.checksum, 2);
        QVERIFY(f.checksumLittleEndian);
        QCOMPARE(f.header, hex("01")); // nothing else is touched
        QCOMPARE(f.idleTimeout, 9);
        QString error;
        // lengthSize is refused even though this config sets no offset.
        QVERIFY(!checkHexLengthAndChecksum(json(R"j({"lengthSize":0})j"), f, &error));
        QCOMPARE(error, translateText("HEX 长度字段设置无效"));
    }

    void readsHexBytes_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        // The default passed by the slot is hex text too, "01 02", and is parsed in the same way
        // as a configured value.
        QTest::newRow("missing uses default") << QByteArray("{}") << true << hex("0102");
        // An empty string is a value in its own right: it gives no bytes and does not bring in the
        // default.
        QTest::newRow("empty") << QByteArray(R"j({"k":""})j") << true << QByteArray();
        // Spaces go before the digits are paired, so two separated digits still form the one byte
        // AB.
        QTest::newRow("spaces") << QByteArray(R"j({"k":" a b "})j") << true << hex("AB");
        QTest::newRow("odd not padded") << QByteArray(R"j({"k":"ABC"})j") << false << QByteArray();
        QTest::newRow("number") << QByteArray(R"j({"k":12})j") << false << QByteArray();
        QTest::newRow("array") << QByteArray(R"j({"k":["AA"]})j") << false << QByteArray();
    }
    void readsHexBytes()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> got = readHexBytes(json(config), QStringLiteral("k"), QStringLiteral("01 02"));
        QCOMPARE(got.has_value(), valid);
        // An optional without a value must not be dereferenced, so the bytes are compared for
        // valid rows alone.
        if (valid)
            QCOMPARE(*got, bytes);
    }

    void labelListsAndSizes()
    {
        // These labels are the values that the JSON settings carry, so they are compared as plain
        // literals and not through translateText.
        QCOMPARE(byteOrderNames(), (QStringList{QStringLiteral("大端(BE)"), QStringLiteral("小端(LE)")}));
        QCOMPARE(lengthCoverOptions(),
                 (QStringList{QStringLiteral("数据"), QStringLiteral("长度字段之后"), QStringLiteral("整帧")}));
        // The order is part of the contract, because HexFrameFormat keeps the position as a
        // number. Moving an entry would change what a stored 4 means and which size checksumSize
        // gives for it.
        QCOMPARE(checksumNames(),
                 (QStringList{QStringLiteral("无"), QStringLiteral("和校验"), QStringLiteral("异或"),
                              QStringLiteral("CRC8"), QStringLiteral("CRC16-Modbus"), QStringLiteral("CRC16-CCITT")}));
        QCOMPARE(fieldDataTypeNames().size(), 10);
        // A width of 0 marks a type of free length. An unknown name such as "Uint8" gives 0 as
        // well, so 0 alone does not show that a type exists.
        const int widths[] = {1, 1, 2, 2, 4, 4, 4, 8, 0, 0};
        for (int i = 0; i < 10; ++i)
            QCOMPARE(fieldDataTypeSize(fieldDataTypeNames().at(i)), widths[i]);
        QCOMPARE(fieldDataTypeSize(QStringLiteral("Uint8")), 0);
        // The seventh entry is one past the last checksum. Indexes outside the list, -1 included,
        // have size 0.
        const int sums[] = {0, 1, 1, 1, 2, 2, 0};
        for (int k = 0; k < 7; ++k)
            QCOMPARE(checksumSize(k), sums[k]);
        QCOMPARE(checksumSize(-1), 0);
    }

    void layoutRanges()
    {
        HexFrameLayout l;
        l.checksumSize = 2;
        l.footerSize = 2;
        l.checksumStart = 2;
        // A range is a start and a count. In a frame of 10 the footer and checksum take the last 4
        // bytes, so the covered data ends at 6 and starting at 2 gives 4 bytes.
        QCOMPARE(l.checksumRange(10), (HexByteRange{2, 4}));
        l.checksumStart = 7;
        // A start of 7 lies behind the end at 6, so there is no range at all. A start of exactly 6
        // still gives one, with zero bytes.
        QVERIFY(!l.checksumRange(10).has_value());
        l.checksumStart = 6; // empty but present
        QCOMPARE(l.checksumRange(10), (HexByteRange{6, 0}));
        l.checksumSize = 0;
        QVERIFY(!l.checksumRange(10).has_value());

        HexFrameLayout m;
        m.lengthOffset = 2;
        m.lengthSize = 1;
        m.checksumSize = 1;
        m.footerSize = 2;
        m.lengthCovers = 0;
        // The length field ends at 2 + 1 = 3, and the data stops before checksum and footer at 12
        // - 3 = 9, which leaves 6 bytes.
        QCOMPARE(m.lengthRange(12), (HexByteRange{3, 6}));
        // The bytes of a frame that the length value does not count. Added to the count of
        // lengthRange it gives the frame size for each setting: 6 + 6, 9 + 3 and 12 + 0 are all
        // 12.
        QCOMPARE(m.extraLength(), 6);
        m.lengthCovers = 1;
        QCOMPARE(m.lengthRange(12), (HexByteRange{3, 9}));
        QCOMPARE(m.extraLength(), 3);
        m.lengthCovers = 2;
        QCOMPARE(m.lengthRange(12), (HexByteRange{0, 12}));
        QCOMPARE(m.extraLength(), 0);
        // Even when the whole frame is covered, a frame of 2 bytes is too short to hold a length
        // field that ends at 3.
        QVERIFY(!m.lengthRange(2).has_value());
        m.lengthCovers = 0;
        // The data would have to end at 5 - 3 = 2, before its start at 3.
        QVERIFY(!m.lengthRange(5).has_value());
        m.lengthSize = 0;
        QVERIFY(!m.lengthRange(12).has_value());

        HexFrameFormat f;
        f.checksum = 4;
        // With the offset at its default of -1 the layout reports size 0, whatever lengthSize the
        // format holds. This keeps an absent field out of the size sums.
        QCOMPARE(f.layout().lengthSize, 0); // no length field
        QCOMPARE(f.layout().checksumSize, 2);
        f.lengthOffset = 3;
        f.lengthSize = 2;
        QCOMPARE(f.layout().lengthSize, 2);
    }

    void matchesFramePrefixes_data()
    {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<QByteArray>("identifier");
        QTest::addColumn<int>("offset");
        // 0 means that the bytes cannot begin a frame, 1 that they fit so far but more are needed,
        // and 2 that header and identifier are complete.
        QTest::addColumn<int>("result");
        QTest::newRow("partial header") << hex("AA") << QByteArray() << 0 << 1;
        QTest::newRow("wrong first byte") << hex("AB") << QByteArray() << 0 << 0;
        QTest::newRow("whole header") << hex("AA55") << QByteArray() << 0 << 2;
        QTest::newRow("header then more") << hex("AA5501") << QByteArray() << 0 << 2;
        QTest::newRow("wrong second byte") << hex("AA56") << QByteArray() << 0 << 0;
        // Nothing contradicts the header yet, so an empty view waits for more.
        QTest::newRow("empty view") << QByteArray() << QByteArray() << 0 << 1;
        // The identifier starts at 3 while the header ends at 2. Byte 2 lies between them and may
        // hold anything.
        QTest::newRow("identifier pending") << hex("AA55") << hex("0102") << 3 << 1;
        QTest::newRow("identifier partly there") << hex("AA550001") << hex("0102") << 3 << 1;
        // Byte 3 is 02 where 01 is wanted, so the answer is no at once, without waiting for the
        // second identifier byte.
        QTest::newRow("identifier partly wrong") << hex("AA550002") << hex("0102") << 3 << 0;
        QTest::newRow("identifier there") << hex("AA55000102") << hex("0102") << 3 << 2;
        QTest::newRow("identifier wrong") << hex("AA55000103") << hex("0102") << 3 << 0;
    }
    void matchesFramePrefixes()
    {
        QFETCH(QByteArray, view);
        QFETCH(QByteArray, identifier);
        QFETCH(int, offset);
        QFETCH(int, result);
        // The header is left at its default AA55, which the rows are written for.
        HexFrameFormat f;
        f.matchBytes = identifier;
        f.matchOffset = offset;
        QCOMPARE(matchFramePrefix(view, f), result);
    }

    void identifierOnlyPrefix()
    {
        HexFrameFormat f;
        f.header.clear();
        f.matchBytes = hex("10");
        f.matchOffset = 1;
        // The prefix reaches to the end of the identifier, 1 + 1 = 2, although byte 0 is not
        // compared with anything. That is why FF alone still has to wait.
        QCOMPARE(hexPrefixLength(f), 2);
        QCOMPARE(matchFramePrefix(hex("FF"), f), 1);
        QCOMPARE(matchFramePrefix(hex("FF10"), f), 2);
        QCOMPARE(matchFramePrefix(hex("FF11"), f), 0);
        f.matchBytes.clear();
        // The offset is still 1 but does not count without an identifier. An empty prefix then
        // matches any bytes at once.
        QCOMPARE(hexPrefixLength(f), 0);
        QCOMPARE(matchFramePrefix(hex("FF"), f), 2);
    }

    void rangesConflict_data()
    {
        QTest::addColumn<int>("p1");
        QTest::addColumn<QByteArray>("b1");
        QTest::addColumn<int>("p2");
        QTest::addColumn<QByteArray>("b2");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("same overlap") << 0 << hex("AA55") << 1 << hex("55") << false;
        // Both ranges cover byte 1, where one wants 55 and the other 01. A conflict needs a shared
        // position with different bytes.
        QTest::newRow("different overlap") << 0 << hex("AA55") << 1 << hex("01") << true;
        QTest::newRow("apart") << 0 << hex("AA55") << 2 << hex("01") << false;
        QTest::newRow("empty overlaps nothing") << 0 << QByteArray() << 0 << hex("01") << false;
        QTest::newRow("longer prefix") << 0 << hex("AA55") << 0 << hex("AA5501") << false;
        // The first range begins at byte 2, the last byte of the second, and 01 differs from 02
        // there.
        QTest::newRow("differs at end") << 2 << hex("01") << 0 << hex("AA5502") << true;
    }
    void rangesConflict()
    {
        QFETCH(int, p1);
        QFETCH(QByteArray, b1);
        QFETCH(int, p2);
        QFETCH(QByteArray, b2);
        QFETCH(bool, conflict);
        QCOMPARE(hexRangesConflict(p1, b1, p2, b2), conflict);
        // Swapping the two ranges must not change the answer.
        QCOMPARE(hexRangesConflict(p2, b2, p1, b1), conflict);
    }
};

QTEST_GUILESS_MAIN(TestHexFrameFormat)
#include "tst_hexframeformat.moc"
