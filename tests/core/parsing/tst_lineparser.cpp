// Line parser and line format, and the LineParser cases.
#include "core/parsing/lineparser.h"
#include "core/parsing/textcodec.h"

#include <QJsonObject>
#include <QTest>
#include <limits>
#include <memory>

using namespace vtl;

using Chunks = QList<QByteArray>;

namespace {

// A value with its type: i42 (64-bit integer), d1.5 (double), 'text', true/false, null,
// {key:value,...} (map), [value,...] (list).
QString describe(const QVariant &v)
{
    // The switch is on the exact type, so a value of the right size but the wrong type, such as a
    // 32-bit int, ends in the default case and fails the comparison. Expected strings in the
    // tables therefore check types as well as values.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QLatin1Char('i') + QString::number(v.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits tell any two doubles apart, so a result that is off in the
        // last bit shows. The price is that 1e23 prints as 9.9999999999999992e+22, and expected
        // strings must be written that way.
        return QLatin1Char('d') + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QString:
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Nullptr:
        return QStringLiteral("null");
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = v.toMap();
        // A QVariantMap iterates in key order, so nested objects print sorted whatever their order
        // in the document. The top level is a Message and keeps its own order.
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + QLatin1Char(':') + describe(it.value());
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts << describe(e);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    default:
        // The type name in the text makes a failed comparison say which unexpected type arrived.
        return QStringLiteral("?") + QString::fromLatin1(v.typeName());
    }
}

// describe, and a null text marked "null'...'": an empty field and an empty JSON string differ there.
QString describeExactly(const Message &m)
{
    // Only the entries' own values get the null mark. Texts inside a map or list go through
    // describe, where null and empty look the same.
    QStringList parts;
    for (const Message::Entry &e : m.entries()) {
        const bool nullText = e.second.typeId() == QMetaType::QString && e.second.toString().isNull();
        parts << e.first + QLatin1Char('=') + (nullText ? QStringLiteral("null") : QString()) + describe(e.second);
    }
    return parts.join(QStringLiteral("; "));
}

// Joins the fields in the order the message holds them, so a changed field order fails a
// comparison too. A message without fields gives an empty string, which the tables use to mean
// that nothing was read.
QString describe(const Message &m)
{
    QStringList parts;
    for (const Message::Entry &e : m.entries())
        parts << e.first + QLatin1Char('=') + describe(e.second);
    return parts.join(QStringLiteral("; "));
}

// One string for each unit. The ends are left out, so tests that care about them compare them
// separately.
QStringList describe(const QList<ParsedUnit> &units)
{
    QStringList out;
    for (const ParsedUnit &u : units)
        out << describe(u.message);
    return out;
}

// Goes through readLineFormat, so a test configuration meets the same checks as any other. A
// refused one is a mistake in the test itself, and qFatal ends the whole program instead of
// failing a single row.
LineParser makeLineParser(const QJsonObject &config)
{
    QString error;
    const std::optional<LineFormat> format = readLineFormat(config, &error);
    if (!format)
        qFatal("bad test configuration: %s", qPrintable(error));
    return LineParser(*format);
}

// Takes the parser by reference, because the bytes left over from one chunk must still be there
// for the next. The result doesn't show which call a unit came from.
QStringList decodeAll(LineParser &parser, const Chunks &chunks)
{
    QStringList out;
    for (const QByteArray &chunk : chunks)
        out += describe(parser.decode(chunk));
    return out;
}

// A depth of 3 gives "[[[]]]", so the innermost array is empty and the depth equals the number of
// opening brackets.
QString nestedArrays(int depth)
{
    return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
}

// Sample streams for the split test; each stays far below the buffer limit, so how it is cut
// into chunks must not matter.
struct Sample
{
    const char *name;
    QJsonObject config;
    QByteArray stream;
};

// The order of the entries matters: samplesGiveTheExpectedUnits_data pairs them with its own list
// by index. An entry added, removed or moved here needs the same change there.
QList<Sample> samples()
{
    // The source text is UTF-8, so the GBK stream has to be encoded at run time. The line feeds
    // and the JSON punctuation stay single ASCII bytes in GBK.
    QByteArray gbk = encodeGbk(QString::fromUtf8("温度=21.5,状态=运行\n{\"名称\": \"阀门\", \"开度\": 30}\n"));
    return {
        {"key-value lines, CRLF", {{"terminator", "\r\n"}},
         "temp=21.5, hum = 40 ,ok\r\nmode=auto\r\n\r\n  \r\nx=1,y=-2,=7\r\n"},
        {"numbered fields, tab separator", {{"separator", "\t"}}, "\t1\t2\n 3\t\t4\n1,,abc\n"},
        {"NMEA checksums", {{"terminator", "\r\n"}},
         "$GPTXT,01*62\r\n$GPTXT,01*63\r\n$GPTXT,02*61\r\n!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n"},
        {"JSON values over several lines", {},
         "{\"a\": 1,\n \"b\": [1, 2],\n \"c\": {\"d\": \"x}\\\"y\"}}\n[3,4]\nc=5\n[1,\n2]{\"e\":[]}\n"},
        {"JSON garbage lines", {}, "{x}\nb=2\n[x]=1\nc=3\n{\"a\":\"\xE4\xB8\xAD\"}\n{\xE4\xB8\xAD}\nd=4\n"},
        {"rejected multi-line values, then good lines", {},
         "{\"a\": 1,\n\"b\": 2,\n}\nc=3\n{\"a\":\n bad}\nd=4\n[1,\n 2,\n 3 x]\ne=5\n"},
        {"GBK text and JSON", {{"encoding", "gbk"}}, gbk},
        {"UTF-8 text", {}, "\xE6\xB8\xA9\xE5\xBA\xA6=21.5\n\xE5\x90\x8D=\xE9\x98\x80\xE9\x97\xA8\n"},
        {"CRLF with garbage and JSON", {{"terminator", "\r\n"}}, "{x}\r\nb=2\r\n[1,\r\n2]\r\nc=3\r\n"},
        {"custom terminator and colon", {{"terminator", ";"}, {"kvSeparator", ":"}},
         "a:1;b:2;;c:x;{\"j\":1};[2];d: 4 ;"},
        {"three-byte terminator", {{"terminator", "END"}}, "a=1ENDb=2ENENDc=3END[1]ENDEND"},
    };
}

} // namespace

// Every test builds its own parser, so none depends on what another left in a buffer. Most cases
// are rows of a _data slot that the slot of the same name then runs one by one. The order of the
// sections goes from the interface and the configuration over cutting and discarding to the
// reading of single lines and JSON values.
class TestLineParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- the LineParser through the Parser interface ----

    void feedReturnsTheChunkAndDecodeCutsTheLine()
    {
        // Held by the base type, so the calls go through the Parser interface. For this parser
        // feed does no cutting: the chunk comes back as the only frame, and decode finds the lines
        // in it.
        std::unique_ptr<Parser> parser = std::make_unique<LineParser>(LineFormat());
        const QList<QByteArray> frames = parser->feed("a=1\n");
        QCOMPARE(frames, QList<QByteArray>{"a=1\n"});
        const QList<ParsedUnit> units = parser->decode(frames.first());
        QCOMPARE(units.size(), 1);
        QCOMPARE(describe(units.first().message), QString("a=i1"));
        // The end counts the terminator too: three bytes of "a=1" and the line feed.
        QCOMPARE(units.first().end, 4);
        QVERIFY(units.first().raw.isEmpty());
    }

    void keepsTheBaseBehaviourOfTheOtherOperations()
    {
        LineParser parser{LineFormat()};
        // Leaves a line without its terminator in the buffer. flush must not turn it into a unit,
        // and pending() reports 0 although bufferedBytes() counts the three bytes.
        parser.decode("a=1");
        QVERIFY(parser.flush().isEmpty());
        QCOMPARE(parser.idleWaitMs(), 0);
        QVERIFY(!parser.endsOnIdle());
        QVERIFY(!parser.takeNotice().has_value());
        QCOMPARE(parser.pending().buffered, 0);
        QCOMPARE(parser.pending().expected, 0);
        QCOMPARE(parser.bufferedBytes(), 3);
    }

    void feedMessagesCollectsAcrossCalls()
    {
        LineParser parser{LineFormat()};
        QVERIFY(parser.feedMessages("a=1").isEmpty());
        // The line feed completes "a=1" from the call before, "b=2" is whole within this call, and
        // "c" waits until "=3" and a line feed follow in the decodeMessages call below. Both calls
        // thus work on one buffer.
        const QList<Message> messages = parser.feedMessages("\nb=2\nc");
        QCOMPARE(messages.size(), 2);
        QCOMPARE(describe(messages.at(0)), QString("a=i1"));
        QCOMPARE(describe(messages.at(1)), QString("b=i2"));
        QCOMPARE(parser.decodeMessages("=3\n").size(), 1);
    }

    // ---- readLineFormat ----

    void readsTheFormat_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("format"); // separator, terminator, kv, encoding
        // Same order as the format column: separator, terminator, key-value separator, encoding.
        const QStringList defaults{",", "\n", "=", "utf-8"};
        QTest::newRow("empty object gives the defaults") << QJsonObject{} << QString() << defaults;
        QTest::newRow("unknown keys are ignored") << QJsonObject{{"fields", 3}} << QString() << defaults;
        // The separator is the lenient key: a value that is no string falls back to the comma. A
        // terminator or key-value separator of the wrong type is refused, as the rows further down
        // show.
        QTest::newRow("non-string separator is a comma") << QJsonObject{{"separator", 5}} << QString() << defaults;
        QTest::newRow("everything set")
            << QJsonObject{{"separator", ";;"}, {"terminator", "\r\n"}, {"kvSeparator", ":"}, {"encoding", "ascii"}}
            << QString() << QStringList{";;", "\r\n", ":", "ascii"};
        QTest::newRow("GBK upper case is stored lower case")
            << QJsonObject{{"encoding", "GBK"}} << QString() << QStringList{",", "\n", "=", "gbk"};
        QTest::newRow("GBK terminator may be Chinese")
            << QJsonObject{{"encoding", "gbk"}, {"terminator", QString::fromUtf8("。")}} << QString()
            << QStringList{",", QString::fromUtf8("。"), "=", "gbk"};
        QTest::newRow("empty separator") << QJsonObject{{"separator", ""}} << "行分隔符不能为空" << QStringList();
        QTest::newRow("empty terminator") << QJsonObject{{"terminator", ""}} << "行结束符不能为空" << QStringList();
        // A key that is present with null differs from a missing key: the missing one takes the
        // default, while null counts as an empty terminator and is refused.
        QTest::newRow("null terminator") << QJsonObject{{"terminator", QJsonValue::Null}} << "行结束符不能为空" << QStringList();
        QTest::newRow("number terminator") << QJsonObject{{"terminator", 10}} << "行结束符不能为空" << QStringList();
        QTest::newRow("kv ==") << QJsonObject{{"kvSeparator", "=="}} << "键值分隔符只能是 = 或 :" << QStringList();
        QTest::newRow("kv number") << QJsonObject{{"kvSeparator", 1}} << "键值分隔符只能是 = 或 :" << QStringList();
        QTest::newRow("kv null") << QJsonObject{{"kvSeparator", QJsonValue::Null}} << "键值分隔符只能是 = 或 :" << QStringList();
        QTest::newRow("encoding latin1") << QJsonObject{{"encoding", "latin1"}} << "编码只能是 utf-8、gbk 或 ascii" << QStringList();
        QTest::newRow("encoding number") << QJsonObject{{"encoding", 936}} << "编码只能是 utf-8、gbk 或 ascii" << QStringList();
        // U+00B6 lies above 0x7F, so it can't be part of an ASCII terminator, while the same kind
        // of character is fine in a GBK terminator that the encoding can express.
        QTest::newRow("ascii with a pilcrow terminator")
            << QJsonObject{{"encoding", "ascii"}, {"terminator", QString(QChar(0xB6))}}
            << "ASCII 行结束符只能包含 ASCII 字符" << QStringList();
        // All four keys are bad here and only one message comes out. The keys are checked as
        // separator, terminator, kvSeparator, encoding, whatever order the object lists them in.
        QTest::newRow("first failure in key order")
            << QJsonObject{{"encoding", "x"}, {"kvSeparator", "x"}, {"terminator", ""}, {"separator", ""}}
            << "行分隔符不能为空" << QStringList();
        QTest::newRow("second failure in key order")
            << QJsonObject{{"encoding", "x"}, {"kvSeparator", "x"}, {"terminator", ""}}
            << "行结束符不能为空" << QStringList();
    }
    void readsTheFormat()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, error);
        QFETCH(QStringList, format);
        // A text that readLineFormat would not produce, to show that the error string is written
        // on failure only.
        QString message = "untouched";
        const std::optional<LineFormat> f = readLineFormat(config, &message);
        if (error.isEmpty()) {
            QVERIFY(f.has_value());
            QCOMPARE((QStringList{f->separator, f->terminator, f->kvSeparator, f->encoding}), format);
            QCOMPARE(message, QString("untouched"));
        } else {
            QVERIFY(!f.has_value());
            QCOMPARE(message, error);
            // The error pointer may be null; the refusal is then told by the empty optional alone.
            QVERIFY(!readLineFormat(config, nullptr).has_value());
        }
    }

    void kvSeparatorNamesAreEqualsAndColon()
    {
        QCOMPARE(kvSeparatorNames(), (QStringList{"=", ":"}));
        // Equal addresses show that the list is returned by reference and not built anew for each
        // call, so a caller may hold on to the reference between calls.
        QCOMPARE(&kvSeparatorNames(), &kvSeparatorNames());
    }

    // ---- decode: the documented cases as one table ----

    void decodesTheDocumentedCases_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QStringList>("units");
        // One part with "=" is enough to make the line a line of pairs, and "ok" is then dropped.
        // Blanks around keys and values go as well, which lets " hum = 40 " become the integer 40.
        QTest::newRow("key-value pairs, a part without = is skipped")
            << QJsonObject{} << Chunks{"temp=21.5, hum = 40 ,ok\n"} << QStringList{"temp=d21.5; hum=i40"};
        // No part has "=", so the fields are named ch0, ch1 and so on by position. An empty part
        // has to stay, because dropping it would move "abc" from ch2 to ch1.
        QTest::newRow("numbered fields keep empty parts")
            << QJsonObject{} << Chunks{"1,,abc\n"} << QStringList{"ch0=i1; ch1=''; ch2='abc'"};
        // Here the tab is both a blank and the separator. As leading blanks go first, the line has
        // two fields; cutting first would give an empty ch0 and shift the others.
        QTest::newRow("leading blank bytes go before the line is cut")
            << QJsonObject{{"separator", "\t"}} << Chunks{"\t1\t2\n"} << QStringList{"ch0=i1; ch1=i2"};
        // The checksum is the XOR of the bytes between "$" and "*". The letters GPTXT give 0x4F,
        // the comma makes it 0x63, '0' makes it 0x53 and '1' makes it 0x62. On a match "$" and
        // "*62" are removed before the line is cut into fields.
        QTest::newRow("checksum 62 matches and is stripped")
            << QJsonObject{} << Chunks{"$GPTXT,01*62\n"} << QStringList{"ch0='GPTXT'; ch1=i1"};
        // A line with a wrong checksum gives no unit at all; it isn't read as plain text instead.
        QTest::newRow("checksum 63 does not match")
            << QJsonObject{} << Chunks{"$GPTXT,01*63\n"} << QStringList{};
        // No line feed is needed: a JSON value is complete at its closing bracket, so the unit
        // comes out with the second chunk.
        QTest::newRow("JSON array over two chunks")
            << QJsonObject{} << Chunks{"[1,", "2]"} << QStringList{"0=i1; 1=i2"};
        QTest::newRow("object members in document order, nested object sorted")
            << QJsonObject{} << Chunks{"{\"z\":1,\"a\":{\"y\":2,\"b\":true},\"m\":[null,\"x\",1.5]}\n"}
            << QStringList{"z=i1; a={b:true,y:i2}; m=[null,'x',d1.5]"};
        QTest::newRow("{x} is garbage up to the terminator")
            << QJsonObject{} << Chunks{"{x}\nb=2\n"} << QStringList{"b=i2"};
        // Read as a line of pairs this would give a field named "[x]". The first byte decides, so
        // it is taken for JSON, found to be garbage and dropped up to the line feed.
        QTest::newRow("a line starting with [ is always JSON")
            << QJsonObject{} << Chunks{"[x]=1\nb=2\n"} << QStringList{"b=i2"};
        // The 70000 bytes exceed the limit of 65536. The parser then discards up to the next
        // terminator, which is the lone "\n" in the second chunk, and "c=3" is a normal line
        // again.
        QTest::newRow("70000 bytes without terminator are dropped")
            << QJsonObject{} << Chunks{QByteArray(70000, 'x'), "\n", "c=3\n"} << QStringList{"c=i3"};
        // The outermost array is the message itself, and its only element gets the name 0. That
        // leaves 511 of the 512 levels in the value.
        QTest::newRow("512 nested arrays are read")
            << QJsonObject{} << Chunks{nestedArrays(512).toLatin1() + "\n"}
            << QStringList{"0=" + QString(511, '[') + QString(511, ']')};
        // One level more than allowed refuses the whole value, and the line behind it is still
        // read.
        QTest::newRow("513 nested arrays are not")
            << QJsonObject{} << Chunks{nestedArrays(513).toLatin1() + "\nb=2\n"} << QStringList{"b=i2"};
    }
    void decodesTheDocumentedCases()
    {
        QFETCH(QJsonObject, config);
        QFETCH(Chunks, chunks);
        QFETCH(QStringList, units);
        LineParser parser = makeLineParser(config);
        QCOMPARE(decodeAll(parser, chunks), units);
    }

    void jsonValueWaitsForItsEndAndTakesItsTerminator()
    {
        LineParser parser{LineFormat()};
        QVERIFY(parser.decode("[1,").isEmpty());
        QCOMPARE(parser.bufferedBytes(), 3);
        const QList<ParsedUnit> units = parser.decode("2]\nx=1\n");
        QCOMPARE(describe(units), (QStringList{"0=i1; 1=i2", "x=i1"}));
        // The end is counted in bytes of this call: "2", "]" and the line feed make 3, and the
        // three bytes of the first call aren't included.
        QCOMPARE(units.at(0).end, 3); // the terminator right after "]" went with the value
        QCOMPARE(units.at(1).end, 7);
        QCOMPARE(parser.bufferedBytes(), 0);
    }

    void endsCountTheBytesOfTheCall()
    {
        LineParser parser{LineFormat()};
        QList<ParsedUnit> units = parser.decode("a=1\nb=2\nc=");
        QCOMPARE(units.size(), 2);
        QCOMPARE(units.at(0).end, 4);
        QCOMPARE(units.at(1).end, 8);
        units = parser.decode("3\r\n\n  d=4\n[1]e=5\n");
        // "3" completes the "c=" left from the call before. The "\r" isn't part of the terminator
        // "\n" and goes as a blank at the end of the line, which is why c is an integer and not a
        // text.
        QCOMPARE(describe(units), (QStringList{"c=i3", "d=i4", "0=i1", "e=i5"}));
        QCOMPARE(units.at(0).end, 3);
        // 3 bytes for "3\r\n", 1 for the empty line and 6 for "  d=4\n" make 10. The empty line
        // gives no unit, but its byte counts in the end of the next one.
        QCOMPARE(units.at(1).end, 10);
        QCOMPARE(units.at(2).end, 13); // no terminator after "]": none taken
        QCOMPARE(units.at(3).end, 17);
        // A line that trims to nothing or has no fields gives no unit but is consumed.
        units = parser.decode(" \x1F \n\x1C\nf=6\n");
        QCOMPARE(describe(units), QStringList{"f=i6"});
        // The first line has 4 bytes with its line feed, the second has 2 and "f=6\n" has 4, which
        // makes 10. 0x1C and 0x1F count as blanks, so both early lines trim to nothing.
        QCOMPARE(units.at(0).end, 10);
    }

    // ---- the discard rules ----

    void rejectedMultiLineValueThenGoodLines()
    {
        // Only printable JSON characters, but invalid JSON (trailing comma): the whole value
        // is consumed without a unit, and the lines after it are read normally.
        LineParser parser{LineFormat()};
        QVERIFY(parser.decode("{\"a\": 1,\n").isEmpty());
        QVERIFY(parser.decode("\"b\": 2,\n").isEmpty());
        QList<ParsedUnit> units = parser.decode("}\nc=3\nd=4\n");
        QCOMPARE(describe(units), (QStringList{"c=i3", "d=i4"}));
        // "}" and its line feed are 2 bytes that yield nothing, and "c=3\n" adds 4.
        QCOMPARE(units.at(0).end, 6);
        QCOMPARE(units.at(1).end, 10);

        // A byte outside the JSON set on a later line makes the value garbage: the parser drops
        // from the start of the buffer to the first terminator (the value's first line), and
        // the value's later lines are then read as lines of their own.
        parser.reset();
        QVERIFY(parser.decode("{\"a\": 1,\n").isEmpty());
        units = parser.decode("\"b\": x}\nc=3\n");
        // The line has no "=", so it becomes one numbered text field, quotes and bracket included.
        // It is no longer treated as JSON because it starts with a quote and not with "{" or "[".
        QCOMPARE(describe(units), (QStringList{"ch0='\"b\": x}'", "c=i3"}));
        QCOMPARE(units.at(0).end, 8);
        QCOMPARE(units.at(1).end, 12);

        // Garbage on the first line of a value: the same rule, in one chunk, with a colon
        // as key-value separator.
        LineParser colon = makeLineParser({{"kvSeparator", ":"}});
        units = colon.decode("{\"a\": @,\n\"b\": 2}\nc: 3\n");
        // The first line is dropped. The second is cut at its first colon as a normal pair, so the
        // quotes stay in the key and the bracket makes the value the text "2}".
        QCOMPARE(describe(units), (QStringList{"\"b\"='2}'", "c=i3"}));

        // When the garbage arrives in a later call, the lines before it lay wholly in bytes
        // of earlier calls: their ends are counted back from this call's bytes, below 0.
        parser.reset();
        QVERIFY(parser.decode("[1,\n 2,\n 3 ").isEmpty());
        units = parser.decode("x]\ne=5\n");
        // "[1," is dropped as the first line. " 2," has a trailing comma and so a second, empty
        // field.
        QCOMPARE(describe(units), (QStringList{"ch0=i2; ch1=''", "ch0='3 x]'", "e=i5"}));
        // The first call brought 11 bytes: 4 for "[1,\n", 4 for " 2,\n" and 3 for " 3 ". The line
        // with the 2 ended after 8 of them, and 8 - 11 is -3. Code that uses the ends must be
        // ready for negative values.
        QCOMPARE(units.at(0).end, -3);
        QCOMPARE(units.at(1).end, 3);
        QCOMPARE(units.at(2).end, 7);
    }

    void endlessLineStaysUnderTheCap_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<char>("filler");
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<int>("total");
        // Each total is well beyond the limit of 65536, so the parser has to go over it and keep
        // discarding for many more calls. Small chunks reach the limit step by step.
        QTest::newRow("text, 1-byte chunks") << QByteArray("k=") << 'x' << 1 << 200000;
        QTest::newRow("text, 1000-byte chunks") << QByteArray("k=") << 'x' << 1000 << 4000000;
        QTest::newRow("text, 65536-byte chunks") << QByteArray("k=") << 'x' << 65536 << 4000000;
        // A single chunk is larger than the limit here, so the buffer can't just be checked before
        // new bytes are added.
        QTest::newRow("text, 100000-byte chunks") << QByteArray("k=") << 'x' << 100000 << 4000000;
        // An open array or string has its own scanning state, and the limit has to hold there too,
        // not only for text lines.
        QTest::newRow("JSON array, 7-byte chunks") << QByteArray("[") << '1' << 7 << 1000000;
        QTest::newRow("JSON string, 4096-byte chunks") << QByteArray("{\"a\":\"") << 'y' << 4096 << 4000000;
        // Blanks at the start of a line are a case of their own, since there is no first byte yet
        // that tells text from JSON.
        QTest::newRow("blanks only") << QByteArray() << ' ' << 4096 << 1000000;
    }
    void endlessLineStaysUnderTheCap()
    {
        QFETCH(QByteArray, start);
        QFETCH(char, filler);
        QFETCH(int, chunkSize);
        QFETCH(int, total);
        LineParser parser{LineFormat()};
        QVERIFY(parser.decode(start).isEmpty());
        // The filler holds no terminator and no closing quote or bracket, so nothing in the loop
        // can end the line or the value.
        const QByteArray chunk(chunkSize, filler);
        for (int fed = 0; fed < total; fed += chunkSize) {
            if (!parser.decode(chunk).isEmpty())
                QFAIL("a unit came out of an endless line");
            // Checked after each call, so a buffer that grows and is emptied only now and then
            // would be caught too. What is held during a call isn't measured.
            if (parser.bufferedBytes() > LineParser::kBufferLimit)
                QFAIL(qPrintable(QStringLiteral("%1 bytes buffered").arg(parser.bufferedBytes())));
        }
        // The parser is itself again: a line and a JSON value after the terminator.
        QCOMPARE(describe(parser.decode("\nc=3\n{\"j\":[1]}\n")), (QStringList{"c=i3", "j=[i1]"}));
        // Both the line and the JSON value were taken whole, terminators included, so nothing may
        // remain.
        QCOMPARE(parser.bufferedBytes(), 0);
    }

    void capIsInclusive()
    {
        // 65536 bytes wait for their terminator; one more and the line is dropped.
        LineParser parser{LineFormat()};
        // The two bytes of "k=" are taken off the filler, so the line is exactly as long as the
        // limit. The terminator isn't counted, as it arrives in a separate call.
        QByteArray line = "k=" + QByteArray(LineParser::kBufferLimit - 2, 'v');
        QVERIFY(parser.decode(line).isEmpty());
        QCOMPARE(parser.bufferedBytes(), LineParser::kBufferLimit);
        QList<ParsedUnit> units = parser.decode("\n");
        QCOMPARE(units.size(), 1);
        // The value has its full length, so reaching the limit cuts nothing off.
        QCOMPARE(units.first().message.value("k").toString().size(), LineParser::kBufferLimit - 2);

        QVERIFY(parser.decode(line + "v").isEmpty());
        QCOMPARE(parser.bufferedBytes(), 0);
        // The first line feed still belongs to the dropped line. Without it "c=3" would be
        // discarded as its tail.
        QCOMPARE(describe(parser.decode("\nc=3\n")), QStringList{"c=i3"});
    }

    void discardKeepsAPartialTerminator()
    {
        LineParser parser = makeLineParser({{"terminator", "\r\n"}});
        QVERIFY(parser.decode(QByteArray(70000, 'x') + "\r").isEmpty());
        // If this byte were dropped with the rest, the "\n" of the next call would not complete
        // the terminator, and "c=3" would be lost as part of the discarded line.
        QCOMPARE(parser.bufferedBytes(), 1); // the "\r" may start a terminator
        QCOMPARE(describe(parser.decode("\nc=3\r\n")), QStringList{"c=i3"});

        LineParser three = makeLineParser({{"terminator", "END"}});
        QVERIFY(three.decode("{x}" + QByteArray(100, 'y') + "EN").isEmpty());
        // Up to one byte less than the terminator can be a beginning of it: 2 of the 3 bytes of
        // "END". The "D" of the next call completes it, and "a=1" starts a fresh line.
        QCOMPARE(three.bufferedBytes(), 2);
        QCOMPARE(describe(three.decode("Da=1END")), QStringList{"a=i1"});
    }

    void resetForgetsBufferAndDiscardFlag()
    {
        LineParser parser{LineFormat()};
        QVERIFY(parser.decode("a=").isEmpty());
        parser.reset();
        QCOMPARE(parser.bufferedBytes(), 0);
        // Had "a=" stayed in the buffer, the first unit would be a=1. Alone, "1" has no key and
        // becomes the numbered field ch0.
        QCOMPARE(describe(parser.decode("1\nb=2\n")), (QStringList{"ch0=i1", "b=i2"}));

        // Without a reset, a discarding parser drops up to the next terminator...
        QVERIFY(parser.decode(QByteArray(70000, 'x')).isEmpty());
        // This whole line is the tail of the dropped one: its line feed ends the discarding, and
        // "b=2" goes with it.
        QVERIFY(parser.decode("b=2\n").isEmpty());
        // ...after a reset it does not.
        QVERIFY(parser.decode(QByteArray(70000, 'x')).isEmpty());
        parser.reset();
        QCOMPARE(describe(parser.decode("b=2\n")), QStringList{"b=i2"});

        // A half-scanned JSON value is forgotten too.
        QVERIFY(parser.decode("{\"a\":\"").isEmpty());
        parser.reset();
        // With the old scanning state the quote would close the string and "}" would end the
        // value. After the reset the bytes are a plain line, and the quote and bracket are just
        // text.
        QCOMPARE(describe(parser.decode("c=\"}\n")), QStringList{"c='\"}'"});
    }

    // ---- splitting ----

    void samplesGiveTheSameUnitsHoweverSplit_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QByteArray>("stream");
        for (const Sample &s : samples())
            QTest::newRow(s.name) << s.config << s.stream;
    }
    void samplesGiveTheSameUnitsHoweverSplit()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QByteArray, stream);
        // The length in bytes and not in characters, because it is compared with differences
        // between ends.
        const qsizetype termLen = lineTerminatorBytes(config).size();

        // Units with their ends counted from the start of the stream.
        struct Result
        {
            QStringList units;
            QList<qint64> ends;
        };
        // Builds a new parser for each way of cutting, so nothing carries over from one run to the
        // next. The result holds the units as text and their ends as positions in the whole
        // stream.
        auto run = [&](const Chunks &chunks) {
            LineParser parser = makeLineParser(config);
            Result r;
            qint64 fed = 0;
            for (const QByteArray &chunk : chunks) {
                // Starts anew for each call, since ends are relative to the call's bytes and may
                // be negative. Only within one call do they have to be in order.
                qint64 previous = std::numeric_limits<qint64>::min();
                for (const ParsedUnit &u : parser.decode(chunk)) {
                    // Within one call ends never decrease and stay within the call's bytes
                    // (they may be 0 or negative for lines that lay in earlier bytes).
                    if (u.end < previous || u.end > chunk.size())
                        qFatal("end %lld out of order or range", qlonglong(u.end));
                    previous = u.end;
                    r.units << describe(u.message);
                    // An end counts from the start of its call, so the bytes of all earlier calls
                    // are added. For an end of -3 after 11 bytes this gives position 8, the same
                    // as when the stream comes in one piece.
                    r.ends << fed + u.end;
                }
                fed += chunk.size();
            }
            return r;
        };
        // The units must be equal, the ends nearly so. qFail records the failure but doesn't leave
        // the test, so this returns false and the caller has to return.
        auto sameAsWhole = [&](const Result &whole, const Result &split, const QString &how) {
            if (split.units != whole.units) {
                QTest::qFail(qPrintable(how + ": " + split.units.join(" | ") + "\n  whole: "
                                        + whole.units.join(" | ")),
                             __FILE__, __LINE__);
                return false;
            }
            // There is one end for each unit, and the units were found equal above, so the index
            // is valid in both lists.
            for (qsizetype i = 0; i < whole.ends.size(); ++i) {
                // Only a JSON value's terminator that had not arrived yet can be missing.
                const qint64 d = whole.ends.at(i) - split.ends.at(i);
                // For "[3,4]\n" in one piece the end is 6. Cut right after "]", the value comes
                // out at once with the end 5, and the line feed is read later as an empty line.
                // The difference is then 1, the length of the terminator. A terminator is taken
                // whole or not at all, so no value in between is right.
                if (d != 0 && d != termLen) {
                    QTest::qFail(qPrintable(how + QStringLiteral(": end of unit %1").arg(i)),
                                 __FILE__, __LINE__);
                    return false;
                }
            }
            return true;
        };

        const Result whole = run({stream});
        // Without a unit to compare, each check below would pass and prove nothing.
        QVERIFY(!whole.units.isEmpty());
        // Both borders are included, so an empty chunk before and after the stream is tried as
        // well.
        for (qsizetype k = 0; k <= stream.size(); ++k) {
            if (!sameAsWhole(whole, run({stream.left(k), stream.mid(k)}),
                             QStringLiteral("split at %1").arg(k)))
                return;
        }
        // The hardest cut: each terminator, multi-byte character and escape is torn apart.
        Chunks bytes;
        for (const char c : stream)
            bytes << QByteArray(1, c);
        if (!sameAsWhole(whole, run(bytes), QStringLiteral("byte by byte")))
            return;
        // Three pieces at every pair of positions for the shorter samples.
        if (stream.size() <= 80) {
            for (qsizetype a = 0; a <= stream.size(); ++a) {
                for (qsizetype b = a; b <= stream.size(); ++b) {
                    if (!sameAsWhole(whole, run({stream.left(a), stream.mid(a, b - a), stream.mid(b)}),
                                     QStringLiteral("split at %1 and %2").arg(a).arg(b)))
                        return;
                }
            }
        }
    }

    void samplesGiveTheExpectedUnits_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("units");
        const QList<Sample> s = samples();
        // Matched to samples() by index. In the tab sample "1,,abc" stays one field because the
        // comma doesn't separate there. The line with checksum 63 is missing from the third entry,
        // as it gives no unit. In the last entry b is "2EN": in "2ENEND" the first full "END"
        // starts only at the third letter after the 2.
        const QStringList expected[] = {
            {"temp=d21.5; hum=i40", "mode='auto'", "x=i1; y=i-2; =i7"},
            {"ch0=i1; ch1=i2", "ch0=i3; ch1=''; ch2=i4", "ch0='1,,abc'"},
            {"ch0='GPTXT'; ch1=i1", "ch0='GPTXT'; ch1=i2",
             "ch0='AIVDM'; ch1=i1; ch2=i1; ch3=''; ch4='A'; ch5='13aEOK?P00PD2wVMdLDRhgvL289?'; ch6=i0"},
            {"a=i1; b=[i1,i2]; c={d:'x}\"y'}", "0=i3; 1=i4", "c=i5", "0=i1; 1=i2", "e=[]"},
            {"b=i2", "c=i3", QString::fromUtf8("a='中'"), "d=i4"},
            {"c=i3", "ch0='bad}'", "d=i4", "ch0=i2; ch1=''", "ch0='3 x]'", "e=i5"},
            {QString::fromUtf8("温度=d21.5; 状态='运行'"), QString::fromUtf8("名称='阀门'; 开度=i30")},
            {QString::fromUtf8("温度=d21.5"), QString::fromUtf8("名='阀门'")},
            {"b=i2", "0=i1; 1=i2", "c=i3"},
            {"a=i1", "b=i2", "c='x'", "j=i1", "0=i2", "d=i4"},
            {"a=i1", "b='2EN'", "c=i3", "0=i1"},
        };
        // The loop runs over the samples, so expected must have at least as many entries.
        for (qsizetype i = 0; i < s.size(); ++i)
            QTest::newRow(s.at(i).name) << s.at(i).config << s.at(i).stream << expected[i];
    }
    void samplesGiveTheExpectedUnits()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, units);
        LineParser parser = makeLineParser(config);
        QCOMPARE(describe(parser.decode(stream)), units);
        // Each sample stream ends with a terminator, so nothing is left waiting.
        QCOMPARE(parser.bufferedBytes(), 0);
    }

    // ---- line fields ----

    void parsesLineFields_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fields");
        // The later value replaces the earlier one in place; a isn't moved behind b.
        QTest::newRow("repeated key keeps its first position, last value")
            << QJsonObject{} << "a=1,b=2,a=3" << "a=i3; b=i2";
        // A "=" at the start still makes a pair, with an empty name, so the line isn't read as
        // numbered fields.
        QTest::newRow("empty key") << QJsonObject{} << "=5" << "=i5";
        // Only the first "=" separates, and the rest, "1=2", is a text because it is no number.
        QTest::newRow("value after the first separator") << QJsonObject{} << "a=1=2" << "a='1=2'";
        // The separator is still the comma, so the semicolon splits nothing: the whole line is one
        // part, cut at its first colon. The next row sets the semicolon and gets two fields from
        // the same text.
        QTest::newRow("colon pairs") << QJsonObject{{"kvSeparator", ":"}} << "t: 1.5 ; h:2"
                                     << "t='1.5 ; h:2'";
        QTest::newRow("colon pairs, semicolons")
            << QJsonObject{{"kvSeparator", ":"}, {"separator", ";"}} << "t: 1.5 ; h:2" << "t=d1.5; h=i2";
        // A single "|" is only part of the separator and stays in the text.
        QTest::newRow("multi-character separator") << QJsonObject{{"separator", "||"}} << "1||2|3" << "ch0=i1; ch1='2|3'";
        QTest::newRow("separator is case-sensitive") << QJsonObject{{"separator", "X"}} << "1x2X3" << "ch0='1x2'; ch1=i3";
        QTest::newRow("single part") << QJsonObject{} << "hello" << "ch0='hello'";
        // "+7" and "007" are integers, and an exponent always makes a double, so 1e3 is d1000. The
        // twenty nines don't fit 64 bits and become a double too. "0x10" and "nan1" are no decimal
        // numbers and stay texts.
        QTest::newRow("texts that are numbers")
            << QJsonObject{} << "+7,-3,1e3,0x10,nan1,99999999999999999999,007"
            << "ch0=i7; ch1=i-3; ch2=d1000; ch3='0x10'; ch4='nan1'; ch5=d1e+20; ch6=i7";
        // U+3000, U+00A0, U+2003 and U+001F all count as blanks around keys and values. The blank
        // between x and y is inside the text and stays.
        QTest::newRow("parts are trimmed of Unicode blanks")
            << QJsonObject{} << QString::fromUtf8("\u3000a\u00A0=\u2003 1 \u001F, b = x y ")
            << "a=i1; b='x y'";
        // 'A' is 0x41 and 'N' is 0x4E; their XOR is 0x0F. The digits of the checksum may be lower
        // case.
        QTest::newRow("bang start with lower-case checksum") << QJsonObject{} << "!AN*0f" << "ch0='AN'";
        // The XOR over no bytes is 0, so "00" matches. The stripped line is empty and gives one
        // empty field, unlike a line that is blank from the start, which gives no unit.
        QTest::newRow("dollar with nothing between") << QJsonObject{} << "$*00" << "ch0=''";
        // Without two hex digits at the end this is no checksum line, so nothing is checked or
        // stripped and "$" and "*" stay in the fields.
        QTest::newRow("not hex digits: no checksum") << QJsonObject{} << "$A,1*6G" << "ch0='$A'; ch1='1*6G'";
        QTest::newRow("too short for a checksum") << QJsonObject{} << "$*0" << "ch0='$*0'";
        // 'a' is 0x61 and '=' is 0x3D, which gives 0x5C; with '1', 0x31, it becomes 0x6D. The next
        // row has the same line with a checksum that is off by one.
        QTest::newRow("checksum with pairs") << QJsonObject{} << "$a=1*6D" << "a=i1";
        QTest::newRow("checksum over the bytes, wrong") << QJsonObject{} << "$a=1*6C" << "";
    }
    void parsesLineFields()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, line);
        QFETCH(QString, fields);
        LineParser parser = makeLineParser(config);
        const QString trimmed = trimLineText(line);
        // Two forms of one line: the text is cut into fields, and the bytes are what the checksum
        // runs over. UTF-8 is right here because no row sets another encoding.
        QCOMPARE(describe(parser.parseLineFields(trimmed, trimmed.toUtf8())), fields);
        // And the same through decode.
        const QList<ParsedUnit> units = parser.decode(line.toUtf8() + "\n");
        // A line without fields gives no unit at all, not a unit with an empty message.
        QCOMPARE(describe(units), fields.isEmpty() ? QStringList() : QStringList{fields});
    }

    void checksumIsOverTheLineBytesInItsEncoding()
    {
        // GBK bytes of 中 are D6 D0; XOR of "a=" D6 D0 is 0x5C ^ 0x06 = 0x5A.
        LineParser parser = makeLineParser({{"encoding", "gbk"}});
        QCOMPARE(describe(parser.decode("$a=\xD6\xD0*5A\n")), QStringList{QString::fromUtf8("a='中'")});
        // The same bytes with a checksum off by one, to show that the line above passed because it
        // was checked.
        QVERIFY(parser.decode("$a=\xD6\xD0*5B\n").isEmpty());
    }

    void asciiLinesReplaceHighBytes()
    {
        // In this encoding each byte above 0x7F becomes one U+FFFD. The three UTF-8 bytes of one
        // character therefore give three of them, and the line is kept.
        LineParser parser = makeLineParser({{"encoding", "ascii"}});
        QCOMPARE(describe(parser.decode("t=\xE4\xB8\xAD\n")),
                 QStringList{QString::fromUtf8("t='\uFFFD\uFFFD\uFFFD'")});
    }

    // Lines of 7-bit bytes are read on the bytes, and a line naming the same fields as the
    // one before reuses its layout; the text reader is the reference for both.
    void asciiLinesReadAsTheTextReaderReadsThem_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::newRow("comma, =") << QJsonObject{};
        QTest::newRow("semicolon, :") << QJsonObject{{"separator", ";"}, {"kvSeparator", ":"}};
        QTest::newRow("two-byte separator") << QJsonObject{{"separator", ", "}};
        // Cutting at "=" leaves no part that still holds one, so these lines give numbered fields
        // and never pairs.
        QTest::newRow("separator is the pair sign") << QJsonObject{{"separator", "="}};
    }
    void asciiLinesReadAsTheTextReaderReadsThem()
    {
        QFETCH(QJsonObject, config);
        // Numbers in every form the readers know, texts, blanks, separators, checksums.
        const char *atoms[] = {"0", "7", "-3", "+4", "007", "21.5", "-0.0", ".5", "5.", "1e3", "1E+3",
                               "-1.5e-3", "2e22", "3e23", "1e-22", "1e-400", "123456789012345",
                               "1234567890123456", "99999999999999999999", "0.1", "12345678901234.5",
                               "inf", "-inf", "nan", "NaN", "Infinity", "e5", "-", "+", ".", "1e", "1e+",
                               "0x10", "1,5", "abc", "on", "a", "b", "x y", " ", "\t", "\x1C", "\x01",
                               ",", ";", "=", ":", "$", "!", "*", "*00", "*6D", "1 2", "", "ch0"};
        LineParser parser = makeLineParser(config);
        // Used for parseLineFields only, so it never sees the terminated lines that parser
        // decodes.
        LineParser reference = makeLineParser(config);
        // A fixed start makes each run produce the same lines, so a failure can be repeated.
        quint32 seed = 1;
        auto next = [&seed](quint32 n) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after few steps, so the lowest eight are
            // shifted out before the remainder is taken.
            return (seed >> 8) % n;
        };
        QByteArray previous;
        for (int round = 0; round < 20000; ++round) {
            QByteArray line;
            if (next(3) == 0 && !previous.isEmpty()) {
                line = previous; // the same names again, new values where there are digits
                // Writing through the loop detaches line from previous, so the copy costs nothing
                // until a byte changes. Digits up to 8 may go up by one, so a digit stays a digit
                // and the line keeps its length.
                for (char &c : line) {
                    if (c >= '0' && c <= '8' && next(2) == 0)
                        ++c;
                }
            } else {
                const int pieces = int(next(12));
                for (int i = 0; i < pieces; ++i)
                    line += atoms[next(sizeof atoms / sizeof *atoms)];
            }
            previous = line;
            const QString text = trimLineText(QString::fromLatin1(line));
            // A line that trims to nothing is skipped by decode without reading fields, so the
            // expected text is set to empty here instead of asking the reference.
            const QString expected =
                text.isEmpty() ? QString() : describe(reference.parseLineFields(text, line));
            const QList<ParsedUnit> units = parser.decode(line + "\n");
            const QString got = units.isEmpty() ? QString() : describe(units.first().message);
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("line \"%1\": %2 instead of %3")
                                     .arg(QString::fromLatin1(line), got, expected)));
        }
    }

    // A JSON line naming the same members as the one before reuses its layout; each line
    // must still read as parseJsonMessage reads it alone.
    void jsonLinesInARowReadAsEachAlone()
    {
        // Neighbours are chosen to tempt a wrong reuse: the same names in another order, a name
        // twice, the array [1,2] beside an object with the names 0 and 1, an empty name, and "ab"
        // written once with an escape and once without.
        const char *lines[] = {
            R"({"a":1,"b":"x"})", R"({"a":2,"b":"y"})", R"({"b":3,"a":4})", R"({"a":5,"a":6})",
            R"({"a":7,"b":8})", R"({"a":9})", R"([1,2])", R"([3,4])", R"([5])", R"({"0":1,"1":2})",
            R"([6,7])", R"({})", R"({"a":10,"b":11})", R"({"a":12,"b":{"c":1}})", R"({"a":"","b":null})",
            R"({"a\u0062":1,"b":2})", R"({"ab":3,"b":4})", R"({"ab":5,"\u0062":6})", R"({"":7})", R"({"":8})",
        };
        LineParser parser = makeLineParser({});
        for (const char *line : lines) {
            // A static call on the text alone, so it can't be influenced by the lines before.
            const Message alone = LineParser::parseJsonMessage(QString::fromUtf8(line));
            const QList<ParsedUnit> units = parser.decode(QByteArray(line) + "\n");
            // "{}" has no fields, so the message is empty and decode gives no unit for it.
            QCOMPARE(describe(units), alone.isEmpty() ? QStringList() : QStringList{describe(alone)});
        }
    }

    // Lines after each other whose fields differ from the previous line's in kind, count,
    // names or types, read in one call and one line per call.
    void linesInARowGiveTheirOwnFields_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("units");
        QTest::newRow("numbered after pairs of the same count")
            << QJsonObject{} << QByteArray("a=1,b=2\n1,2\nc=3,d=4\n")
            << QStringList{"a=i1; b=i2", "ch0=i1; ch1=i2", "c=i3; d=i4"};
        // The count and the names stay the same while each field changes its type, so nothing of
        // the old value's type may survive. "1e400" is too large for a double and stays a text; a
        // JSON number of that size becomes infinity instead.
        QTest::newRow("values change type in place")
            << QJsonObject{} << QByteArray("1,2.5,x\nx,1,2.5\n2.5,x,1\n,,\n-0.0,nan,1e400\n")
            << QStringList{"ch0=i1; ch1=d2.5; ch2='x'", "ch0='x'; ch1=i1; ch2=d2.5",
                           "ch0=d2.5; ch1='x'; ch2=i1", "ch0=''; ch1=''; ch2=''",
                           "ch0=d0; ch1=dnan; ch2='1e400'"};
        // The largest and the smallest 64-bit integer stay integers. One step beyond either
        // becomes a double and loses its last digits.
        QTest::newRow("integer bounds and beyond")
            << QJsonObject{}
            << QByteArray("9223372036854775807,-9223372036854775808,9223372036854775808,-9223372036854775809\n")
            << QStringList{"ch0=i9223372036854775807; ch1=i-9223372036854775808; "
                           "ch2=d9.2233720368547758e+18; ch3=d-9.2233720368547758e+18"};
        // "1." and "-.5" are numbers in a line field, although JSON refuses both forms.
        QTest::newRow("signs and exponents")
            << QJsonObject{} << QByteArray("1e22,1e23,-1e-22,+1.5,-.5,1.,1e+3,1E-3,123456789012345.6\n")
            << QStringList{"ch0=d1e+22; ch1=d9.9999999999999992e+22; ch2=d-1e-22; ch3=d1.5; ch4=d-0.5; "
                           "ch5=d1; ch6=d1000; ch7=d0.001; ch8=d123456789012345.59"};
        // Only "\r\n" together ends a line. A "\r" elsewhere is a blank that is trimmed from its
        // field, so the field holding nothing else is empty.
        QTest::newRow("blank fields and a trailing separator, CR LF")
            << QJsonObject{{"terminator", "\r\n"}} << QByteArray("1, ,\t,\r\n 2 ,\r,x\r,\r\r\n")
            << QStringList{"ch0=i1; ch1=''; ch2=''; ch3=''", "ch0=i2; ch1=''; ch2='x'; ch3=''"};
        // In "|||" the first two bytes are the separator, so the third is the text of the second
        // field.
        QTest::newRow("two-byte separator, empty last field")
            << QJsonObject{{"separator", "||"}} << QByteArray("1||\n||2\n|||\n")
            << QStringList{"ch0=i1; ch1=''", "ch0=''; ch1=i2", "ch0=''; ch1='|'"};
        // '1', ',' and '2' are 0x31, 0x2C and 0x32; their XOR is 0x2F. The second line has no
        // checksum and must not be treated as if it had one.
        QTest::newRow("checksum line, then a plain line of the same count")
            << QJsonObject{} << QByteArray("$1,2*2F\n3,4\n") << QStringList{"ch0=i1; ch1=i2", "ch0=i3; ch1=i4"};
        // The first line has two parts but one field. The count of parts and the count of fields
        // differ, and the next line must still get exactly one field.
        QTest::newRow("repeated keys, then the same names once")
            << QJsonObject{} << QByteArray("a=1,a=2\na=3\na=4,a=5\n") << QStringList{"a=i2", "a=i3", "a=i5"};
        QTest::newRow("JSON members added, dropped and repeated")
            << QJsonObject{}
            << QByteArray("{\"a\":1,\"b\":2}\n{\"a\":3,\"b\":4,\"c\":5}\n{\"a\":6,\"b\":7}\n"
                          "{\"a\":8}\n{\"a\":9,\"b\":10,\"a\":11}\n{\"b\":12,\"a\":13}\n")
            << QStringList{"a=i1; b=i2", "a=i3; b=i4; c=i5", "a=i6; b=i7", "a=i8", "a=i11; b=i10", "b=i12; a=i13"};
        // A shorter array must not keep elements of a longer one before it, and "[]" gives no
        // unit. The last line has the same name 0 as an array but comes from an object.
        QTest::newRow("JSON arrays that grow and shrink")
            << QJsonObject{} << QByteArray("[1,2]\n[3,4,5]\n[6]\n[]\n[7]\n{\"0\":8}\n")
            << QStringList{"0=i1; 1=i2", "0=i3; 1=i4; 2=i5", "0=i6", "0=i7", "0=i8"};
        // Both refused lines end in a comma before the bracket, so they fail after some members
        // were already read. None of those may show up in the next value: a is 7 and there is no
        // c.
        QTest::newRow("a refused JSON value leaves the next one whole")
            << QJsonObject{} << QByteArray("{\"a\":1,\"b\":2}\n{\"a\":3,\"b\":4,}\n{\"a\":5,\"c\":6,}\n{\"a\":7,\"b\":8}\n")
            << QStringList{"a=i1; b=i2", "a=i7; b=i8"};
        // An empty JSON string becomes a null QString, whereas an empty line field is empty but
        // not null. The null must not be replaced by leftovers from a text that stood in the same
        // place.
        QTest::newRow("empty JSON strings stay null beside texts")
            << QJsonObject{} << QByteArray("{\"a\":\"\",\"b\":\"x\"}\n{\"a\":\"y\",\"b\":\"\"}\n[\"\"]\n")
            << QStringList{"a=null''; b='x'", "a='y'; b=null''", "0=null''"};
        // Brackets inside a string must not end the value, and an escaped quote must not end the
        // string. "\\\\" followed by a quote does end it, as the backslash itself is escaped.
        QTest::newRow("quotes, escapes and brackets in JSON strings")
            << QJsonObject{} << QByteArray("{\"a\\\"b\":\"}]\\\\\",\"c\":\"\\u0041\"}\n{\"a\\\"b\":\"[{\",\"c\":\"\\\"\\\"\\\"\\\"\\\"\\\"\"}\n")
            << QStringList{"a\"b='}]\\'; c='A'", "a\"b='[{'; c='\"\"\"\"\"\"'"};
        // Equal texts in a row, one letter more or less, another case and a number in between: a
        // text may only be taken over from the line before if it is the same in full.
        QTest::newRow("numbered texts that repeat, grow, shrink and change")
            << QJsonObject{} << QByteArray("ok,run\nok,run\nok,runs\nok,ru\nok,Run\nok,1\nok,run\n")
            << QStringList{"ch0='ok'; ch1='run'", "ch0='ok'; ch1='run'", "ch0='ok'; ch1='runs'",
                           "ch0='ok'; ch1='ru'",  "ch0='ok'; ch1='Run'", "ch0='ok'; ch1=i1",
                           "ch0='ok'; ch1='run'"};
        const QByteArray longText(6000, 'x');
        // The short values follow a text of 6000 letters and must not carry any of it.
        QTest::newRow("a long JSON value, then short ones")
            << QJsonObject{} << QByteArray("{\"a\":\"" + longText + "\"}\n{\"a\":\"y\"}\n{\"a\":1}\n")
            << QStringList{"a='" + QString::fromLatin1(longText) + "'", "a='y'", "a=i1"};
        // The lines alternate between 7-bit and multi-byte content, so the way one line is read
        // must not be kept for the next.
        QTest::newRow("UTF-8 JSON values between 7-bit ones")
            << QJsonObject{}
            << QByteArray("{\"a\":\"b\"}\n{\"\xE5\x90\x8D\":\"\xE9\x98\x80\"}\n{\"a\":\"c\"}\n[\"\xE9\x98\x80\"]\n[1]\n")
            << QStringList{"a='b'", QString::fromUtf8("名='阀'"), "a='c'", QString::fromUtf8("0='阀'"), "0=i1"};
        QTest::newRow("GBK JSON values between 7-bit ones")
            << QJsonObject{{"encoding", "gbk"}}
            << QByteArray("{\"a\":1}\n{\"a\":\"" + encodeGbk(QString::fromUtf8("阀门")) + "\"}\n{\"a\":2}\n")
            << QStringList{"a=i1", QString::fromUtf8("a='阀门'"), "a=i2"};
    }
    void linesInARowGiveTheirOwnFields()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, units);
        const QByteArray terminator = lineTerminatorBytes(config);
        LineParser whole = makeLineParser(config);
        QStringList got;
        for (const ParsedUnit &u : whole.decode(stream))
            got << describeExactly(u.message);
        // describeExactly is used on both ways of feeding, so a text that is null in one and empty
        // in the other fails.
        QCOMPARE(got, units);
        LineParser byLine = makeLineParser(config);
        got.clear();
        // Cuts after each terminator and keeps it with its line; a tail without one would go in as
        // it is. Fed this way, anything remembered from the line before has to last across calls.
        for (qsizetype from = 0; from < stream.size();) {
            const qsizetype at = stream.indexOf(terminator, from);
            const qsizetype to = at < 0 ? stream.size() : at + terminator.size();
            for (const ParsedUnit &u : byLine.decode(stream.mid(from, to - from)))
                got << describeExactly(u.message);
            from = to;
        }
        QCOMPARE(got, units);
    }

    // Past the first hundred names and past the size at which messages index their names.
    void wideNumberedLinesNameEveryField()
    {
        constexpr int kFields = 130;
        QByteArray first;
        QByteArray second;
        for (int i = 0; i < kFields; ++i) {
            // The comma goes before each number except the first, so there is no empty field at
            // the end.
            first += (i ? "," : "") + QByteArray::number(i);
            second += (i ? "," : "") + QByteArray::number(i * 2);
        }
        LineParser parser{LineFormat()};
        const QList<ParsedUnit> units = parser.decode(first + "\n" + second + "\n");
        QCOMPARE(units.size(), 2);
        for (int k = 0; k < 2; ++k) {
            const Message &m = units.at(k).message;
            QCOMPARE(m.size(), kFields);
            for (int i = 0; i < kFields; ++i) {
                const QString name = QStringLiteral("ch%1").arg(i);
                QCOMPARE(m.entries().at(i).first, name);
                // The second line holds doubled numbers, so field 5 must be 5 in the first message
                // and 10 in the second. Values left over from the first line would show at each
                // field but 0.
                QCOMPARE(m.value(name), QVariant(qint64(i) * (k + 1)));
            }
        }
    }

    void emptyTerminatorBecomesALineFeed()
    {
        LineFormat f;
        // Set directly on the struct, past readLineFormat, which refuses an empty terminator. The
        // constructor has to replace it, as an empty terminator would mark no end of a line.
        f.terminator.clear();
        LineParser parser(f);
        QCOMPARE(parser.format().terminator, QString("\n"));
        QCOMPARE(describe(parser.decode("a=1\n")), QStringList{"a=i1"});
    }

    void textsBecomeValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("integer") << "42" << "i42";
        QTest::newRow("plus") << "+42" << "i42";
        QTest::newRow("minus") << "-42" << "i-42";
        QTest::newRow("int64 max") << "9223372036854775807" << "i9223372036854775807";
        // One more than the largest 64-bit integer; the text is still a number, so it becomes a
        // double and not a text.
        QTest::newRow("beyond int64") << "9223372036854775808" << "d9.2233720368547758e+18";
        QTest::newRow("double") << "21.5" << "d21.5";
        QTest::newRow("exponent") << "-1.5E-3" << "d-0.0015";
        // The reading doesn't depend on a locale: neither a decimal comma nor a group separator is
        // accepted, and the text is kept as it stands.
        QTest::newRow("comma is no decimal point") << "1,5" << "'1,5'";
        QTest::newRow("group separator refused") << "1,000" << "'1,000'";
        QTest::newRow("hex is text") << "0x1F" << "'0x1F'";
        QTest::newRow("text") << "on" << "'on'";
        QTest::newRow("empty") << "" << "''";
    }
    void textsBecomeValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(describe(textToVariant(text)), value);
    }

    void trimsUnicodeBlanksAndInformationSeparators()
    {
        // The blanks in front, U+3000, U+2028, tab and space, go, and so do the separators 0x1C to
        // 0x1F and U+0085 at the end. The blank between a and b stays.
        QCOMPARE(trimLineText(QString::fromUtf8("\u3000\u2028\t a b \u001C\u001D\u001E\u001F\u0085")),
                 QString("a b"));
        QCOMPARE(trimLineText(QString::fromUtf8("\u200Bx")), QString::fromUtf8("\u200Bx")); // not White_Space
        // U+001B comes right before the range of separators that count as blanks. It isn't
        // trimmed, so the space behind it isn't at the edge and stays too.
        QCOMPARE(trimLineText(QString::fromUtf8("\u001B x")), QString::fromUtf8("\u001B x"));
        QCOMPARE(trimLineText(QString(" ")), QString());
    }

    // ---- JSON messages ----

    void readsJsonMessages_data()
    {
        QTest::addColumn<QString>("text");
        // Refused text and an empty value look the same in this column, since parseJsonMessage
        // returns a message without fields for both.
        QTest::addColumn<QString>("fields"); // empty: no fields (refused or empty value)
        QTest::newRow("object") << "{\"a\":1,\"b\":\"x\"}" << "a=i1; b='x'";
        QTest::newRow("array") << "[1,\"x\",true,false,null]" << "0=i1; 1='x'; 2=true; 3=false; 4=null";
        QTest::newRow("white space around tokens") << " \t{ \"a\" :\r\n 1 , \"b\":[ ] } \n" << "a=i1; b=[]";
        QTest::newRow("repeated key") << "{\"a\":1,\"b\":2,\"a\":3}" << "a=i3; b=i2";
        // The nested object becomes a map, so b keeps only its last value and a comes first. At
        // the top level the message keeps the document order instead.
        QTest::newRow("nested repeated key keeps last, sorted") << "{\"n\":{\"b\":1,\"b\":2,\"a\":0}}" << "n={a:i0,b:i2}";
        QTest::newRow("nested list of maps") << "{\"l\":[{\"y\":1},[2,[3]]]}" << "l=[{y:i1},[i2,[i3]]]";
        QTest::newRow("empty key") << "{\"\":1}" << "=i1";
        // There is no fraction or exponent, so it is read as a 64-bit integer, which has no
        // negative zero.
        QTest::newRow("minus zero is an integer") << "{\"a\":-0}" << "a=i0";
        // A fraction makes the value a double even if it is whole, so 1 and 1.0 differ in type.
        QTest::newRow("fraction") << "{\"a\":1.0}" << "a=d1";
        QTest::newRow("exponent") << "{\"a\":1e2,\"b\":2E-1,\"c\":-3e+0}" << "a=d100; b=d0.20000000000000001; c=d-3";
        QTest::newRow("int64 max") << "{\"a\":9223372036854775807}" << "a=i9223372036854775807";
        QTest::newRow("int64 min") << "{\"a\":-9223372036854775808}" << "a=i-9223372036854775808";
        QTest::newRow("beyond int64 is a double") << "{\"a\":9223372036854775808}" << "a=d9.2233720368547758e+18";
        // The number is valid JSON but too large for a double. It isn't refused and doesn't become
        // a text.
        QTest::newRow("overflow is infinity") << "{\"a\":1e400,\"b\":-1e400}" << "a=dinf; b=d-inf";
        QTest::newRow("escapes") << "{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}" << "a='\"\\/\b\f\n\r\t'";
        // The two escapes D83D and DE00 form a surrogate pair and give one character outside the
        // 16-bit range.
        QTest::newRow("unicode escapes") << "{\"a\":\"\\u4e2D\\ud83d\\ude00\"}" << QString::fromUtf8("a='中😀'");
        QTest::newRow("lone surrogate escape is kept") << "{\"a\":\"\\ud83d\"}" << "a='" + QString(QChar(0xD83D)) + "'";
        QTest::newRow("empty object") << "{}" << "";
        QTest::newRow("empty array") << "[]" << "";
        QTest::newRow("trailing comma in object") << "{\"a\":1,}" << "";
        QTest::newRow("trailing comma in array") << "[1,]" << "";
        QTest::newRow("something after the value") << "{\"a\":1} x" << "";
        QTest::newRow("two values") << "[1][2]" << "";
        QTest::newRow("leading zero") << "{\"a\":01}" << "";
        QTest::newRow("plus sign") << "{\"a\":+1}" << "";
        QTest::newRow("bare fraction") << "{\"a\":.5}" << "";
        QTest::newRow("dot without digits") << "{\"a\":1.}" << "";
        QTest::newRow("exponent without digits") << "{\"a\":1e}" << "";
        QTest::newRow("minus alone") << "{\"a\":-}" << "";
        // A raw tab is refused inside a string, although it is allowed as white space between
        // tokens.
        QTest::newRow("control character in string") << "{\"a\":\"x\ty\"}" << "";
        QTest::newRow("unknown escape") << "{\"a\":\"\\x\"}" << "";
        QTest::newRow("short unicode escape") << "{\"a\":\"\\u12\"}" << "";
        QTest::newRow("non-hex unicode escape") << "{\"a\":\"\\u12G4\"}" << "";
        QTest::newRow("unterminated string") << "{\"a\":\"x" << "";
        QTest::newRow("unterminated object") << "{\"a\":1" << "";
        QTest::newRow("capital True") << "{\"a\":True}" << "";
        QTest::newRow("short null") << "{\"a\":nul}" << "";
        QTest::newRow("number key") << "{1:2}" << "";
        QTest::newRow("missing colon") << "{\"a\" 1}" << "";
        QTest::newRow("single quotes") << "{'a':1}" << "";
        // Only an object or an array gives fields; other values are valid JSON but have nothing to
        // name.
        QTest::newRow("a string is no message") << "\"x\"" << "";
        QTest::newRow("a number is no message") << "5" << "";
        QTest::newRow("empty text") << "" << "";
    }
    void readsJsonMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, fields);
        QCOMPARE(describe(LineParser::parseJsonMessage(text)), fields);
    }

    void nullIsTheNullPointerType()
    {
        const Message m = LineParser::parseJsonMessage(QStringLiteral("[null]"));
        // Checks the type itself, since a missing field would also give a variant that is null,
        // but one without a type.
        QCOMPARE(m.value("0").typeId(), int(QMetaType::Nullptr));
    }

    void depthCountsEveryLevel()
    {
        QVERIFY(!LineParser::parseJsonMessage(nestedArrays(512)).isEmpty());
        QVERIFY(LineParser::parseJsonMessage(nestedArrays(513)).isEmpty());
        QString objects;
        // 511 objects around the innermost "{}" make 512 levels, the same limit as for arrays.
        // Wrapping the text once more gives 513, and it is refused.
        for (int i = 0; i < 511; ++i)
            objects += "{\"a\":";
        objects += "{}" + QString(511, '}');
        QVERIFY(!LineParser::parseJsonMessage(objects).isEmpty());
        QVERIFY(LineParser::parseJsonMessage("{\"a\":" + objects + "}").isEmpty());
        // Far deeper text is refused at 513 without going deeper.
        QVERIFY(LineParser::parseJsonMessage(nestedArrays(60000)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLineParser)
#include "tst_lineparser.moc"
