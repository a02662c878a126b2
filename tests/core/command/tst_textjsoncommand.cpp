// Text and JSON commands: placeholders, line endings, value rendering, the JSON syntax
// check with its nesting limit, and GBK lines against python3's cp936 codec.
#include "core/command/commandencoder.h"
#include "core/command/jsonchecker.h"
#include "commandoracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "common/jsonfixture.h"

using namespace vtl;
namespace CE = vtl::CommandEncoder;

namespace {

using vtltest::obj;

// depth counts repeats of open, not levels: three repeats of "[" and "]" around nothing give
// "[[[]]]", but an open text such as "[{"k":" adds two levels per repeat.
QString nested(int depth, const QString &open, const QString &inner, const QString &close)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

// The text goes into the template as it stands, so callers pass something that is already a JSON
// value, such as 5, or run it through jsonValueText() first.
QHash<QString, QString> valueVar(const QString &text)
{
    return {{QStringLiteral("value"), text}};
}

// The mark tells a variable from literal text that looks alike: {x} is "$x" as a variable and
// "'{x}" as text. An empty list gives "", while one empty literal would give "'", so the "empty"
// row proves that no piece is made.
QString describePieces(const QList<TemplatePiece> &pieces)
{
    QStringList parts;
    for (const TemplatePiece &p : pieces)
        parts.append((p.isVariable ? QStringLiteral("$") : QStringLiteral("'")) + p.text);
    return parts.join(u'|');
}

} // namespace

class TestTextJsonCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsTemplates_data();
    void splitsTemplates();
    void textLineEndings_data();
    void textLineEndings();
    void jsonLineEndings_data();
    void jsonLineEndings();
    void valuesEnterJsonAsJsonOrString_data();
    void valuesEnterJsonAsJsonOrString();
    void checkerAcceptsOnlyJson_data();
    void checkerAcceptsOnlyJson();
    void nestingLimitIs512();
    void rendersTemplates_data();
    void rendersTemplates();
    void refusesPlaceholderInsideString();
    void lineTemplateOverridesNewline();
    void asciiLineTemplateRefusesNonAscii();
    void gbkLinesMatchPythonCp936();
};

void TestTextJsonCommand::splitsTemplates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pieces");
    QTest::newRow("literal, two variables, literal") << "a{x}{y}b" << "'a|$x|$y|'b";
    QTest::newRow("leading digit is text") << "{1x}" << "'{1x}";
    QTest::newRow("spaces inside braces are text") << "{ x }" << "'{ x }";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only placeholder") << "{value}" << "$value";
    // The first brace is followed by another brace, which cannot start a name, so it stays text
    // and the placeholder {a} is found one character later.
    QTest::newRow("nested braces") << "{{a}}" << "'{|$a|'}";
    QTest::newRow("non-ASCII name is text") << QString::fromUtf8("{值}") << QString::fromUtf8("'{值}");
    QTest::newRow("unclosed") << "AA {value" << "'AA {value";
}

void TestTextJsonCommand::splitsTemplates()
{
    QFETCH(QString, text);
    QFETCH(QString, pieces);
    QCOMPARE(describePieces(CE::templateVariables(text)), pieces);
}

// The settings hold line endings as typed escapes. The C++ text \\\\n is \\n in the JSON source
// and reaches the encoder as two characters, a backslash and an n.
void TestTextJsonCommand::textLineEndings_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("default CR LF") << "{}" << QByteArray("ab\r\n");
    QTest::newRow("none") << "{\"commandNewline\":\"无\"}" << QByteArray("ab");
    QTest::newRow("LF") << "{\"commandNewline\":\"\\\\n\"}" << QByteArray("ab\n");
    QTest::newRow("CR") << "{\"commandNewline\":\"\\\\r\"}" << QByteArray("ab\r");
    QTest::newRow("CR LF typed") << "{\"commandNewline\":\"\\\\r\\\\n\"}" << QByteArray("ab\r\n");
    // A value of the wrong type or an unknown text falls back to CR LF, like a missing key. A real
    // LF character is such an unknown text, because the setting is the two-character spelling.
    QTest::newRow("number") << "{\"commandNewline\":5}" << QByteArray("ab\r\n");
    QTest::newRow("unknown text") << "{\"commandNewline\":\"LF\"}" << QByteArray("ab\r\n");
    QTest::newRow("real LF character is not the setting") << "{\"commandNewline\":\"\\n\"}"
                                                          << QByteArray("ab\r\n");
}

void TestTextJsonCommand::textLineEndings()
{
    QFETCH(QString, props);
    QFETCH(QByteArray, bytes);
    const CommandResult r = CE::encodeTextLine(obj(props), QStringLiteral("ab"));
    QVERIFY(r.ok());
    QCOMPARE(r.command->bytes, bytes);
    QVERIFY(r.command->encoding.isEmpty());
}

void TestTextJsonCommand::jsonLineEndings_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<QByteArray>("bytes");
    // Unlike text lines, JSON commands have no line ending by default, and an unknown text or a
    // null also gives none.
    QTest::newRow("missing: none") << "{}" << QByteArray("5");
    QTest::newRow("LF") << "{\"commandJsonNewline\":\"\\\\n\"}" << QByteArray("5\n");
    QTest::newRow("CR LF") << "{\"commandJsonNewline\":\"\\\\r\\\\n\"}" << QByteArray("5\r\n");
    QTest::newRow("CR") << "{\"commandJsonNewline\":\"\\\\r\"}" << QByteArray("5\r");
    QTest::newRow("unknown text: none") << "{\"commandJsonNewline\":\"x\"}" << QByteArray("5");
    QTest::newRow("null: none") << "{\"commandJsonNewline\":null}" << QByteArray("5");
}

void TestTextJsonCommand::jsonLineEndings()
{
    QFETCH(QString, props);
    QFETCH(QByteArray, bytes);
    // The settings hold no commandTemplate, so the sent text is the value itself, 5, plus the line
    // ending.
    const CommandResult r = CE::encodeJsonTemplate(obj(props), valueVar(QStringLiteral("5")));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.command->bytes, bytes);
}

// A value that is itself a JSON document goes in as JSON with its spacing removed; other text
// becomes a quoted string.
void TestTextJsonCommand::valuesEnterJsonAsJsonOrString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("json");
    QTest::newRow("integer") << "12" << "12";
    QTest::newRow("true") << "true" << "true";
    QTest::newRow("null") << "null" << "null";
    QTest::newRow("word") << "abc" << "\"abc\"";
    QTest::newRow("empty") << "" << "\"\"";
    // JSON forbids leading zeros, so 01 is sent as a string and keeps both digits.
    QTest::newRow("leading zero") << "01" << "\"01\"";
    QTest::newRow("exponent") << "1.5e3" << "1.5e3";
    QTest::newRow("padded number") << " 7 " << "7";
    QTest::newRow("array with spaces") << "[1, \"a b\" , 2]" << "[1,\"a b\",2]";
    QTest::newRow("quoted string") << "\"x\"" << "\"x\"";
    QTest::newRow("two values") << "1 2" << "\"1 2\"";
    QTest::newRow("tab") << "a\tb" << "\"a\\tb\"";
    QTest::newRow("unit separator") << QString(QChar(0x1F)) << "\"\\u001f\"";
    QTest::newRow("quote and backslash") << "a\"\\" << "\"a\\\"\\\\\"";
    QTest::newRow("control set") << QStringLiteral("\b\f\n\r\x01") << "\"\\b\\f\\n\\r\\u0001\"";
    QTest::newRow("slash, DEL and non-ASCII unchanged")
        << QString::fromUtf8("/\x7f温度") << QString::fromUtf8("\"/\x7f温度\"");
    QTest::newRow("NaN is no JSON") << "NaN" << "\"NaN\"";
    QTest::newRow("truncated literal") << "tru" << "\"tru\"";
}

void TestTextJsonCommand::valuesEnterJsonAsJsonOrString()
{
    QFETCH(QString, value);
    QFETCH(QString, json);
    QCOMPARE(CE::jsonValueText(value), json);
}

void TestTextJsonCommand::checkerAcceptsOnlyJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("object") << " {\"a\" : [1, -0.5e-3, true, null, \"x\"]} " << true;
    QTest::newRow("empty containers") << "[{},[]]" << true;
    QTest::newRow("escapes") << "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00aF\"" << true;
    QTest::newRow("bad escape") << "\"\\x\"" << false;
    QTest::newRow("short unicode escape") << "\"\\u12\"" << false;
    QTest::newRow("raw control character") << "\"a\tb\"" << false;
    QTest::newRow("unterminated string") << "\"abc" << false;
    QTest::newRow("leading zero") << "01" << false;
    QTest::newRow("minus alone") << "-" << false;
    QTest::newRow("dot without digits") << "1." << false;
    QTest::newRow("exponent without digits") << "1e+" << false;
    QTest::newRow("trailing comma") << "[1,]" << false;
    QTest::newRow("key not a string") << "{a:1}" << false;
    QTest::newRow("missing colon") << "{\"a\" 1}" << false;
    QTest::newRow("second value") << "{} {}" << false;
    // JSON white space is just space, tab, LF and CR, so a general white-space test would accept
    // too much here.
    QTest::newRow("vertical tab is no white space") << "\v1" << false;
    QTest::newRow("empty text") << "" << false;
    QTest::newRow("trueish") << "truex" << false;
}

void TestTextJsonCommand::checkerAcceptsOnlyJson()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(JsonChecker::isDocument(text), ok);
}

// Each array or object counts as one level. In the mixed case below, 256 repeats of "[{" make 512
// levels and the inner [0] is the 513th.
void TestTextJsonCommand::nestingLimitIs512()
{
    const QString arrays512 = nested(512, QStringLiteral("["), QString(), QStringLiteral("]"));
    const QString arrays513 = nested(513, QStringLiteral("["), QString(), QStringLiteral("]"));
    QVERIFY(JsonChecker::isDocument(arrays512));
    QVERIFY(!JsonChecker::isDocument(arrays513));
    QVERIFY(JsonChecker::isDocument(nested(512, QStringLiteral("{\"a\":"), QStringLiteral("1"), QStringLiteral("}"))));
    QVERIFY(!JsonChecker::isDocument(nested(513, QStringLiteral("{\"a\":"), QStringLiteral("1"), QStringLiteral("}"))));
    // Mixed containers count alike.
    QVERIFY(!JsonChecker::isDocument(nested(256, QStringLiteral("[{\"k\":"), QStringLiteral("[0]"),
                                            QStringLiteral("}]"))));

    // The command template: 512 levels around the value pass, 513 fail.
    QJsonObject props;
    // The inner "[{value}]" adds a level of its own: 511 + 1 = 512 passes here, and 512 + 1 = 513
    // fails below.
    props.insert(QStringLiteral("commandTemplate"),
                 nested(511, QStringLiteral("["), QStringLiteral("[{value}]"), QStringLiteral("]")));
    CommandResult r = CE::encodeJsonTemplate(props, valueVar(QStringLiteral("1")));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.command->bytes, nested(512, QStringLiteral("["), QStringLiteral("1"), QStringLiteral("]")).toUtf8());
    const QString deep = nested(512, QStringLiteral("["), QStringLiteral("[{value}]"), QStringLiteral("]"));
    props.insert(QStringLiteral("commandTemplate"), deep);
    r = CE::encodeJsonTemplate(props, valueVar(QStringLiteral("1")));
    QVERIFY(!r.ok());
    // The error quotes the template as configured, with {value} still in it, not the rendered
    // text.
    QCOMPARE(r.error, QStringLiteral("JSON 模板无效: %1").arg(deep));

    // A value nested too deeply is no JSON value, so it is sent as a string.
    QCOMPARE(CE::jsonValueText(arrays512), arrays512);
    // Brackets need no escaping, so the string form is the same text between two quotes.
    QCOMPARE(CE::jsonValueText(arrays513), u'"' + arrays513 + u'"');
}

void TestTextJsonCommand::rendersTemplates_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sent");  // empty: refused
    // Spacing between tokens is dropped, but the two spaces in "x  y" are data and stay.
    QTest::newRow("object with spaces")
        << "{ \"a\" : {value} , \"b\" : [1, 2], \"c\": \"x  y\" }" << "5"
        << "{\"a\":5,\"b\":[1,2],\"c\":\"x  y\"}";
    QTest::newRow("blank template is the value") << " \t\n" << "abc" << "\"abc\"";
    // A null QString tells the test body to leave the key out of the settings; the blank row above
    // does set it.
    QTest::newRow("missing template is the value") << QString() << "abc" << "\"abc\"";
    // U+001C is not JSON white space, yet a template holding just this character counts as blank,
    // so the value is sent alone.
    QTest::newRow("unit separator counts as blank") << QString(QChar(0x1C)) << "1" << "1";
    // Inside a string, {other} is ordinary text. Outside one, as in a later row, it is not
    // replaced and leaves the result invalid as JSON.
    QTest::newRow("unknown placeholder in string is text") << "{\"t\":\"{other}\",\"v\":{value}}" << "2"
                                                           << "{\"t\":\"{other}\",\"v\":2}";
    // The escaped quote does not end the string, so {x} lies inside it and {value} outside. If
    // that quote were counted, {value} would seem to be inside a string and be refused.
    QTest::newRow("escaped quote keeps string state") << "[\"a\\\" {x} \", {value}]" << "3"
                                                      << "[\"a\\\" {x} \",3]";
    QTest::newRow("trailing value") << "{value} 1" << "1" << "";
    QTest::newRow("unknown placeholder outside string") << "{\"a\":{other}}" << "1" << "";
    QTest::newRow("value that is an object") << "{\"o\":{value}}" << "{ \"k\" : [ 1 ] }"
                                             << "{\"o\":{\"k\":[1]}}";
    // The text is quoted as one value before it is inserted. Inserted raw, a text such as 1,2
    // would become two array elements.
    QTest::newRow("value text spliced as a string") << "[{value}]" << "a,b" << "[\"a,b\"]";
}

void TestTextJsonCommand::rendersTemplates()
{
    QFETCH(QString, templateText);
    QFETCH(QString, value);
    QFETCH(QString, sent);
    QJsonObject props;
    if (!templateText.isNull())
        props.insert(QStringLiteral("commandTemplate"), templateText);
    // jsonValueText() has to run first, because the encoder inserts the text as given: a bare abc
    // would make the JSON invalid.
    const CommandResult r = CE::encodeJsonTemplate(props, valueVar(CE::jsonValueText(value)));
    if (sent.isEmpty()) {
        QVERIFY(!r.ok());
        QCOMPARE(r.error, QStringLiteral("JSON 模板无效: %1").arg(templateText));
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(QString::fromUtf8(r.command->bytes), sent);
}

void TestTextJsonCommand::refusesPlaceholderInsideString()
{
    const QString quoted = QStringLiteral("{\"a\":\"{value}\"}");
    // A known variable within a string is refused whatever its value, even a plain 1. Inserting a
    // JSON string such as "abc" there would close the surrounding string early.
    QVERIFY(!CE::renderJsonTemplate(quoted, valueVar(QStringLiteral("1"))));
    // Without variables the placeholder is text.
    QCOMPARE(CE::renderJsonTemplate(quoted, {}), std::optional<QString>(quoted));
    QJsonObject props{{QStringLiteral("commandTemplate"), quoted}};
    const CommandResult r = CE::encodeJsonTemplate(props, valueVar(QStringLiteral("1")));
    QCOMPARE(r.error, QStringLiteral("JSON 模板无效: %1").arg(quoted));
    // A value that would close the string and inject a member never gets that far.
    const CommandResult injected =
        CE::encodeJsonTemplate(props, valueVar(CE::jsonValueText(QStringLiteral("\",\"admin\":true,\"x\":\""))));
    // The refusal comes from where the placeholder stands; jsonValueText() has already escaped the
    // quotes in this value.
    QVERIFY(!injected.ok());
}

void TestTextJsonCommand::lineTemplateOverridesNewline()
{
    // The settings ask for no line ending on text and LF on JSON. Both differ from the # of the
    // line template, so the bytes show which source was used.
    const QJsonObject props = obj("{\"commandNewline\":\"无\",\"commandJsonNewline\":\"\\\\n\","
                                  "\"commandTargetId\":\"c\"}");
    const QJsonObject gbk{{QStringLiteral("encoding"), QStringLiteral("GBK")},
                          {QStringLiteral("terminator"), QStringLiteral("#")}};
    CommandResult r = CE::encodeTextLine(props, QString::fromUtf8("温度"), gbk);
    QVERIFY(r.ok());
    // GBK writes 温 as CE C2 and 度 as B6 C8; the # comes from the line template.
    QCOMPARE(r.command->bytes, QByteArray("\xCE\xC2\xB6\xC8#"));
    QCOMPARE(r.command->encoding, QStringLiteral("gbk"));
    QCOMPARE(r.command->targetId, QStringLiteral("c"));
    r = CE::encodeJsonTemplate(props, valueVar(CE::jsonValueText(QString::fromUtf8("温度"))), gbk);
    QVERIFY(r.ok());
    QCOMPARE(r.command->bytes, QByteArray("\"\xCE\xC2\xB6\xC8\"#"));
    QCOMPARE(r.command->encoding, QStringLiteral("gbk"));
    // A template without an encoding key: UTF-8 and an empty encoding name.
    r = CE::encodeTextLine(props, QStringLiteral("a"), QJsonObject());
    // The line template is empty but present, so its default LF applies: neither the setting 无 nor
    // the CR LF default for text lines is used.
    QCOMPARE(r.command->bytes, QByteArray("a\n"));
    QVERIFY(r.command->encoding.isEmpty());
}

void TestTextJsonCommand::asciiLineTemplateRefusesNonAscii()
{
    const QJsonObject ascii{{QStringLiteral("encoding"), QStringLiteral("ascii")}};
    CommandResult r = CE::encodeTextLine({}, QString::fromUtf8("é"), ascii);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, QString::fromUtf8("发送内容或行结束符包含 ASCII 无法编码的字符"));
    r = CE::encodeJsonTemplate({}, valueVar(CE::jsonValueText(QString::fromUtf8("é"))), ascii);
    QCOMPARE(r.error, QString::fromUtf8("发送内容或行结束符包含 ASCII 无法编码的字符"));
    r = CE::encodeTextLine({}, QStringLiteral("ok"), ascii);
    QCOMPARE(r.command->bytes, QByteArray("ok\n"));
    QCOMPARE(r.command->encoding, QStringLiteral("ascii"));
}

void TestTextJsonCommand::gbkLinesMatchPythonCp936()
{
    // The last case has a Chinese terminator, so the terminator must be encoded as GBK too; the
    // fourth has none. The emoji does not exist in GBK, but encoding still succeeds, unlike with
    // ASCII, and the bytes expected for it come from the oracle.
    const QList<QPair<QString, QString>> cases{
        {QString::fromUtf8("温度=25.5"), QStringLiteral("\r\n")},
        {QString::fromUtf8("设定值 {\"值\": \"开\"}"), QStringLiteral("\n")},
        {QString::fromUtf8("€ · ― 々 〇 ㈠ ⅰ"), QStringLiteral("\r")},
        {QString::fromUtf8("繁體 鑫 龘 齄"), QString()},
        {QString::fromUtf8("astral 😀 and é"), QStringLiteral("\n")},
        {QString::fromUtf8("ＡＢＣ１２３，。！"), QStringLiteral("\r\n")},
        {QStringLiteral("plain ascii"), QString::fromUtf8("结束")},
    };
    // Each case twice: the text line, then the same text as the JSON string a JSON command sends.
    QByteArray input;
    for (const auto &c : cases) {
        // Each input line is a [text, terminator] array. Compact JSON escapes CR and LF, so a
        // terminator inside the array cannot split the line.
        input += QJsonDocument(QJsonArray{c.first, c.second}).toJson(QJsonDocument::Compact) + '\n';
        input += QJsonDocument(QJsonArray{CE::jsonValueText(c.first), c.second}).toJson(QJsonDocument::Compact)
            + '\n';
    }
    QStringList expected;
    VTL_COMMAND_ORACLE(QStringLiteral("cp936_line_oracle.py"), input, &expected);
    // This must hold before the loop, which reads entries 2 * i and 2 * i + 1; QCOMPARE leaves the
    // function on a mismatch.
    QCOMPARE(expected.size(), cases.size() * 2);

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QJsonObject config{{QStringLiteral("encoding"), QStringLiteral("gbk")},
                                 {QStringLiteral("terminator"), cases.at(i).second}};
        const CommandResult text = CE::encodeTextLine({}, cases.at(i).first, config);
        QVERIFY(text.ok());
        QCOMPARE(text.command->bytes.toHex(), expected.at(2 * i).toLatin1());

        // With no template set, the JSON command is the quoted value itself, which is what the
        // second input line of each case holds. The second case contains quotes, so its JSON form
        // has backslashes that the text line lacks.
        const CommandResult json =
            CE::encodeJsonTemplate({}, valueVar(CE::jsonValueText(cases.at(i).first)), config);
        QVERIFY2(json.ok(), qPrintable(json.error));
        QCOMPARE(json.command->encoding, QStringLiteral("gbk"));
        QCOMPARE(json.command->bytes.toHex(), expected.at(2 * i + 1).toLatin1());
    }
}

QTEST_GUILESS_MAIN(TestTextJsonCommand)
#include "tst_textjsoncommand.moc"
