/*
 * Checks that several HEX templates can share one byte stream: a group is read from JSON, refused
 * when two templates could claim the same frame, and otherwise turned into a parser that cuts and
 * decodes frames. readHexGroupFormat yields the list of variants and HexFrameGroupParser is built
 * from it, so the first tests stop at the reader while later ones go on to feed, flush and decode.
 * Templates that leave out a setting rely on the format defaults: header AA55, footer 55AA, no
 * length field, no checksum. Each test builds its own parser, so no state passes between them.
 */
#include "core/i18n/translator.h"
#include "core/parsing/hexframegroupparser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "parsingtestkit.h"

using namespace vtl;
using parsingtest::hex;
using parsingtest::json;

namespace {

// The text is pasted in unparsed, so a row can also pass something that is not an array.
QJsonObject group(const QByteArray &templates)
{
    return json("{\"templates\":" + templates + "}");
}

// Serves the tests whose group is meant to be valid. A refused group ends the process through
// qFatal with the reader's message, since such a test cannot go on without a parser.
HexFrameGroupParser makeParser(const QByteArray &templates)
{
    QString error;
    std::optional<QList<HexFrameVariant>> v = readHexGroupFormat(group(templates), &error);
    if (!v)
        qFatal("bad group: %s", qPrintable(error));
    return HexFrameGroupParser(std::move(*v));
}

// Status and measurement frames behind one header, told apart by the identifier.
const QByteArray kTwoTemplates = R"j([
    {"id":"s","name":"Status","parserConfig":{"matchBytes":"01","matchOffset":2,
        "fields":[["temp",1,1,"uint8"],["id",0,1,"uint8"]]}},
    {"id":"m","parserConfig":{"matchBytes":"02","matchOffset":2,
        "fields":[["temp",1,1,"int8"],["speed",2,2,"uint16"]]}}])j";

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the rows for the
// slot of the same name without that ending, so the two must be renamed together.
class TestHexFrameGroupParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesGroups_data()
    {
        QTest::addColumn<QByteArray>("templates");
        QTest::addColumn<QString>("message");
        const QString two = translateText("请选择至少两个 HEX 接收模板");
        const QString ids = translateText("接收模板 ID 不能为空或重复");
        const QString needsPrefix = translateText("接收模板 %1 需要帧头或命令字");
        const QString overlap =
            translateText("模板 %1 与 %2 的匹配规则重叠，请用不同帧头或同一位置的不同命令字区分");
        // G is no hex digit, yet the message about the count is expected: the number of templates
        // is checked before their formats.
        QTest::newRow("one template") << QByteArray(R"j([{"id":"a","parserConfig":{"header":"G"}}])j") << two;
        QTest::newRow("not an array") << QByteArray(R"j({"id":"a"})j") << two;
        QTest::newRow("duplicate ids")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"01"}},{"id":"a","parserConfig":{"header":"02"}}])j") << ids;
        QTest::newRow("empty id")
            << QByteArray(R"j([{"id":"","parserConfig":{"header":"01"}},{"id":"b","parserConfig":{"header":"02"}}])j") << ids;
        // A number is not turned into text; it is refused with the same message as an empty id.
        QTest::newRow("numeric id")
            << QByteArray(R"j([{"id":1,"parserConfig":{"header":"01"}},{"id":"b","parserConfig":{"header":"02"}}])j") << ids;
        QTest::newRow("not an object")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"01"}},"b"])j") << ids;
        QTest::newRow("bad format")
            << QByteArray(R"j([{"id":"a","name":"A","parserConfig":{"idleTimeout":-5}},{"id":"b"}])j")
            << translateText("模板 %1 · %2").arg(QStringLiteral("A"), translateText("HEX 空闲超时无效"));
        // The name 7 is not a string, so the message falls back to the id b. Template a is valid
        // here, which shows that a format error is also found past the first entry.
        QTest::newRow("bad format named by id")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"01"}},{"id":"b","name":7,"parserConfig":{"header":1}}])j")
            << translateText("模板 %1 · %2").arg(QStringLiteral("b"), translateText("HEX 帧头或帧尾不是十六进制"));
        // A fixed length and the default footer are not enough, because nothing near the start of
        // a frame would tell B from the others.
        QTest::newRow("no header or identifier")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"01"}},{"id":"b","name":"B","parserConfig":{"header":"","fixedLength":4}}])j")
            << needsPrefix.arg(QStringLiteral("B"));
        // Neither template sets a header, so both take AA55 and have no identifier to part them.
        QTest::newRow("same headers")
            << QByteArray(R"j([{"id":"a","name":"A"},{"id":"b","name":"B"}])j")
            << overlap.arg(QStringLiteral("A"), QStringLiteral("B"));
        // A frame starting AA 55 01 satisfies both: A finds 01 at offset 2, and B finds its three
        // header bytes.
        QTest::newRow("identifier equals longer header")
            << QByteArray(R"j([{"id":"a","name":"A","parserConfig":{"matchBytes":"01","matchOffset":2}},
                              {"id":"b","name":"B","parserConfig":{"header":"AA5501"}}])j")
            << overlap.arg(QStringLiteral("A"), QStringLiteral("B"));
        QTest::newRow("header prefix of another")
            << QByteArray(R"j([{"id":"a","name":"A","parserConfig":{"header":"AA"}},
                              {"id":"b","name":"B","parserConfig":{"header":"AA55"}}])j")
            << overlap.arg(QStringLiteral("A"), QStringLiteral("B"));
        // The bytes AA 55 01 02 satisfy both, with 01 at offset 2 and 02 at offset 3. Different
        // identifiers part two templates of one header when they are looked for at the same
        // position.
        QTest::newRow("identifiers at different offsets")
            << QByteArray(R"j([{"id":"a","name":"A","parserConfig":{"matchBytes":"01","matchOffset":2}},
                              {"id":"b","name":"B","parserConfig":{"matchBytes":"02","matchOffset":3}}])j")
            << overlap.arg(QStringLiteral("A"), QStringLiteral("B"));
        // A and B differ, and so do B and C, so the overlap shows up when all pairs are compared
        // and not just neighbours.
        QTest::newRow("third against first")
            << QByteArray(R"j([{"id":"a","name":"A","parserConfig":{"header":"01"}},
                              {"id":"b","name":"B","parserConfig":{"header":"02"}},
                              {"id":"c","name":"C","parserConfig":{"header":"01"}}])j")
            << overlap.arg(QStringLiteral("A"), QStringLiteral("C"));
    }
    void refusesGroups()
    {
        QFETCH(QByteArray, templates);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!readHexGroupFormat(group(templates), &error).has_value());
        QCOMPARE(error, message);
    }

    void acceptsDistinguishableTemplates_data()
    {
        QTest::addColumn<QByteArray>("templates");
        // AA55 and AA66 share their first byte, which is allowed because neither header is a
        // prefix of the other.
        QTest::newRow("different headers")
            << QByteArray(R"j([{"id":"a"},{"id":"b","parserConfig":{"header":"AA66"}}])j");
        QTest::newRow("different identifiers")
            << QByteArray(R"j([{"id":"a","parserConfig":{"matchBytes":"01","matchOffset":2}},
                              {"id":"b","parserConfig":{"matchBytes":"02","matchOffset":2}}])j");
        // Byte 2 decides: a needs 01 there, while the header of b puts 02 there.
        QTest::newRow("identifier against header")
            << QByteArray(R"j([{"id":"a","parserConfig":{"matchBytes":"01","matchOffset":2}},
                              {"id":"b","parserConfig":{"header":"AA5502"}}])j");
        // Without a header the identifier at offset 1 is enough, whatever byte 0 holds.
        QTest::newRow("identifier only templates")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"","matchBytes":"01","matchOffset":1}},
                              {"id":"b","parserConfig":{"header":"","matchBytes":"02","matchOffset":1}}])j");
    }
    void acceptsDistinguishableTemplates()
    {
        QFETCH(QByteArray, templates);
        QString error;
        QVERIFY2(readHexGroupFormat(group(templates), &error).has_value(), qPrintable(error));
    }

    // A key is the encoded id, a dot and the field name. The id is percent-encoded from its UTF-8
    // bytes, and its dots are encoded too, so a.b gives a%2Eb.temp and the first dot left in the
    // key ends the id.
    void qualifiesFieldKeys_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "status" << "status.temp";
        QTest::newRow("dot") << "a.b" << "a%2Eb.temp";
        QTest::newRow("chinese") << QString::fromUtf8("温度") << "%E6%B8%A9%E5%BA%A6.temp";
        QTest::newRow("unreserved") << "A-z_0~" << "A-z_0~.temp";
        QTest::newRow("space and percent") << "a b%" << "a%20b%25.temp";
    }
    void qualifiesFieldKeys()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(qualifiedFieldKey(id, QStringLiteral("temp")), key);
    }

    // temp occurs in both templates and stays qualified, while id and speed occur in one each and
    // are also published without the prefix.
    void publishesUniqueNamesPlain()
    {
        QString error;
        const std::optional<QList<HexFrameVariant>> v = readHexGroupFormat(group(kTwoTemplates), &error);
        QVERIFY2(v.has_value(), qPrintable(error));
        QCOMPARE(v->size(), 2);
        QCOMPARE(v->at(0).name, QStringLiteral("Status"));
        QCOMPARE(v->at(1).name, QStringLiteral("m")); // name defaults to the id
        QCOMPARE(v->at(0).plainNames, QSet<QString>{QStringLiteral("id")});
        QCOMPARE(v->at(1).plainNames, QSet<QString>{QStringLiteral("speed")});

        HexFrameGroupParser p(*v);
        const QByteArray status = hex("AA55 01 19 55AA");
        const QByteArray measure = hex("AA55 02 FF 0102 55AA");
        // Both frames arrive in one feed and must come out apart and in order. The parentheses
        // keep the macro from taking the comma inside the braces as the end of an argument.
        QCOMPARE(p.feed(status + measure), (QList<QByteArray>{status, measure}));
        const QList<ParsedUnit> s = p.decode(status);
        QCOMPARE(s.size(), 1);
        // Qualified keys come first, in the order of the field list and not of the payload
        // offsets: temp at offset 1 precedes id at offset 0. The plain copy follows.
        QCOMPARE(s.first().message.names(),
                 (QStringList{QStringLiteral("s.temp"), QStringLiteral("s.id"), QStringLiteral("id")}));
        QCOMPARE(s.first().message.value(QStringLiteral("s.temp")), QVariant(qint64(0x19)));
        QCOMPARE(s.first().message.value(QStringLiteral("id")), QVariant(qint64(1)));
        QCOMPARE(s.first().end, status.size());
        const QList<ParsedUnit> m = p.decode(measure);
        QCOMPARE(m.first().message.names(),
                 (QStringList{QStringLiteral("m.temp"), QStringLiteral("m.speed"), QStringLiteral("speed")}));
        // FF is -1 as int8 but would be 255 as uint8, so this also shows that the field list of
        // the right template was used.
        QCOMPARE(m.first().message.value(QStringLiteral("m.temp")), QVariant(qint64(-1)));
        QCOMPARE(m.first().message.value(QStringLiteral("speed")), QVariant(qint64(0x0102)));
        // 03 is the identifier of neither template, so the frame decodes to nothing.
        QVERIFY(p.decode(hex("AA55 03 00 55AA")).isEmpty());
    }

    // Which field names are also published without the template prefix.
    void choosesPlainNames_data()
    {
        QTest::addColumn<QByteArray>("templates");
        QTest::addColumn<QStringList>("plain"); // per template, sorted, comma-joined
        QTest::newRow("shared name stays qualified") << kTwoTemplates << QStringList{"id", "speed"};
        QTest::newRow("all unique")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"01","fields":[["x",0,1,"uint8"],["y",0,1,"uint8"]]}},
                              {"id":"b","parserConfig":{"header":"02","fields":[["z",0,1,"uint8"]]}}])j")
            << QStringList{"x,y", "z"};
        // x is found in no other template, but it occurs twice in a and so is not unique. Template
        // b has no fields and gives an empty entry.
        QTest::newRow("repeated within one template")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"01","fields":[["x",0,1,"uint8"],["x",1,1,"uint8"]]}},
                              {"id":"b","parserConfig":{"header":"02"}}])j")
            << QStringList{"", ""};
        // "b.x" of a would collide with the qualified key of b's field x.
        QTest::newRow("name equal to a qualified key")
            << QByteArray(R"j([{"id":"a","parserConfig":{"header":"01","fields":[["b.x",0,1,"uint8"]]}},
                              {"id":"b","parserConfig":{"header":"02","fields":[["x",0,1,"uint8"]]}}])j")
            << QStringList{"", "x"};
        // The id a.b makes the key a%2Eb.t for its field t. A field of c with that very name stays
        // qualified, while a.b.t equals no key and is published plain.
        QTest::newRow("encoded id in a name")
            << QByteArray(R"j([{"id":"a.b","parserConfig":{"header":"01","fields":[["t",0,1,"uint8"]]}},
                              {"id":"c","parserConfig":{"header":"02","fields":[["a%2Eb.t",0,1,"uint8"],["a.b.t",0,1,"uint8"]]}}])j")
            << QStringList{"t", "a.b.t"};
    }
    void choosesPlainNames()
    {
        QFETCH(QByteArray, templates);
        QFETCH(QStringList, plain);
        QString error;
        const std::optional<QList<HexFrameVariant>> v = readHexGroupFormat(group(templates), &error);
        QVERIFY2(v.has_value(), qPrintable(error));
        QStringList got;
        for (const HexFrameVariant &t : *v) {
            // QSet has no fixed order, so the names are sorted before they are joined and
            // compared.
            QStringList names(t.plainNames.begin(), t.plainNames.end());
            names.sort();
            got.append(names.join(u','));
        }
        QCOMPARE(got, plain);
    }

    void cutsFramesOfEveryTemplate()
    {
        HexFrameGroupParser p = makeParser(R"j([
            {"id":"short","parserConfig":{"header":"A1","fixedLength":3,"footer":""}},
            {"id":"long","parserConfig":{"header":"B1","lengthOffset":1,"checksum":"异或","footer":""}}])j");
        const QByteArray a = hex("A10102");
        const QByteArray b = hex("B1 02 0304") + QByteArray(1, char(0xB1 ^ 2 ^ 3 ^ 4));
        // The leading 00 is skipped. Three bytes of b already include its length field, so the
        // whole size is known: 1 header, 1 length, 2 data and 1 checksum byte make 5.
        QCOMPARE(p.feed(hex("00") + a + b.left(3)), QList<QByteArray>{a});
        QCOMPARE(p.pending().expected, b.size());
        QCOMPARE(p.idleWaitMs(), 1000);
        QCOMPARE(p.feed(b.mid(3) + a), (QList<QByteArray>{b, a}));
        QVERIFY(!p.takeNotice());
        // The member's own checks reject; the notice goes to the group.
        QByteArray broken = b;
        // The right checksum is B1 ^ 02 ^ 03 ^ 04 = B4, so 00 must be rejected.
        broken[4] = 0;
        QCOMPARE(p.feed(broken + a), QList<QByteArray>{a});
        const std::optional<FrameNotice> n = p.takeNotice();
        QVERIFY(n.has_value());
        QCOMPARE(n->reason, int(FrameNotice::ChecksumMismatch));
        QCOMPARE(n->declaredLength, 5);
        p.feed(hex("B1"));
        QVERIFY(p.pending().expected != 0);
        p.reset();
        QCOMPARE(p.pending().buffered, 0);
        QCOMPARE(p.idleWaitMs(), 0);
    }

    // The payload of a holds 0A, which is the footer of b, so the template must be settled by the
    // header before a footer is looked for. The stray FF between frames is dropped without a
    // notice.
    void templatesWithDifferentFootersByteByByte()
    {
        HexFrameGroupParser p = makeParser(R"j([
            {"id":"a","parserConfig":{"header":"01","footer":"0D0A"}},
            {"id":"b","parserConfig":{"header":"02","footer":"0A"}}])j");
        const QByteArray a = hex("01 0A0B0D 0D0A");
        const QByteArray b = hex("02 0D0D 0A");
        const QByteArray stream = b + a + hex("FF") + a + b + b;
        QList<QByteArray> got;
        for (char c : stream)
            got += p.feed(QByteArray(1, c));
        QCOMPARE(got, (QList<QByteArray>{b, a, a, b, b}));
        QVERIFY(!p.takeNotice());
    }

    // AA starts both headers, so no template is chosen yet and the longer wait, 50 and not 20,
    // applies. Taking the shorter one could drop a slow frame of b.
    void partialMatchWaitsForTheLongestTemplate()
    {
        HexFrameGroupParser p = makeParser(R"j([
            {"id":"a","parserConfig":{"header":"AA55","idleTimeout":20}},
            {"id":"b","parserConfig":{"header":"AA66","idleTimeout":50}}])j");
        QVERIFY(p.feed(hex("AA")).isEmpty());
        QCOMPARE(p.idleWaitMs(), 50);
        QCOMPARE(p.pending().expected, -1);
        QVERIFY(p.flush().isEmpty());
        QCOMPARE(p.takeNotice()->reason, int(FrameNotice::Timeout));
    }

    // Neither template has a length field or a timeout, so the wait is 0 while a byte is held. A
    // wait of 0 therefore does not mean an empty buffer; pending() tells the two apart.
    void aZeroWaitStillHoldsTheBytes()
    {
        HexFrameGroupParser p = makeParser(R"j([{"id":"a"},{"id":"b","parserConfig":{"header":"AA66"}}])j");
        QVERIFY(p.feed(hex("AA")).isEmpty());
        QCOMPARE(p.idleWaitMs(), 0);
        QCOMPARE(p.pending().buffered, 1);
        QCOMPARE(p.feed(hex("660155AA")), QList<QByteArray>{hex("AA660155AA")});
    }

    // Template a has no footer and no length, so flush returns its bytes as a finished frame
    // instead of dropping them with a timeout notice.
    void idleOnlyTemplateEndsOnSilence()
    {
        HexFrameGroupParser p = makeParser(R"j([
            {"id":"a","parserConfig":{"header":"01","footer":"","idleTimeout":15}},
            {"id":"b","parserConfig":{"header":"02"}}])j");
        QVERIFY(p.feed(hex("01AABB")).isEmpty());
        QVERIFY(p.endsOnIdle());
        QCOMPARE(p.idleWaitMs(), 15);
        QCOMPARE(p.flush(), QList<QByteArray>{hex("01AABB")});
        // The answer depends on the bytes held now: with the buffer empty it is false, although
        // template a is still in the group.
        QVERIFY(!p.endsOnIdle());
    }
};

// The guiless main needs no display. The moc file is included at the end because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestHexFrameGroupParser)
#include "tst_hexframegroupparser.moc"
