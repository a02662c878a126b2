// Text encodings: the documented cases, and the UTF-8 decoder against python3's
// bytes.decode('utf-8', 'replace') on random byte strings with a fixed seed.
#include "core/parsing/textcodec.h"
#include "python3peer.h"

#include <QJsonObject>
#include <QTest>
#include <random>

using namespace vtl;

namespace {

// Builds the string one UTF-16 unit at a time, so a table can hold unpaired surrogates and state
// exactly which units it expects.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s.append(QChar(u));
    return s;
}

// Dumps the units in the host's byte order, two bytes each; on a little-endian host U+4E2D gives
// "2d4e", the form python3 prints for utf-16-le.
QByteArray utf16Hex(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2).toHex();
}

// python3's decode of each input, one per line, as UTF-16-LE hex.
QList<QByteArray> pythonUtf8Decode(const QList<QByteArray> &inputs, QString *error)
{
    QByteArray in;
    // The x keeps the line of an empty input from being blank; the script and the loop below each
    // strip it again.
    for (const QByteArray &b : inputs)
        in += 'x' + b.toHex() + '\n';
    // 'surrogatepass' keeps the encoder from raising if a decoded string should hold a surrogate,
    // so a difference would reach the comparison as hex.
    const QString script = QStringLiteral(
        "import sys\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    s = bytes.fromhex(line[1:]).decode('utf-8', 'replace')\n"
        "    print('x' + s.encode('utf-16-le', 'surrogatepass').hex())\n");
    QByteArray out;
    // A failed run gives an empty list, so callers must check the error text before they index the
    // result.
    if (!vtltest::runPython3(script, in, &out, error))
        return {};
    // print ends each line with a newline, so the split leaves an extra empty element at the end;
    // the list is longer than the inputs.
    QList<QByteArray> lines = out.split('\n');
    for (QByteArray &line : lines)
        line = line.mid(1);
    return lines;
}

// Random byte strings with a fixed seed, weighted towards what UTF-8 decoders get wrong:
// valid sequences of every length, lead bytes with cut-short or out-of-range continuations,
// surrogates, overlongs and the edges of each lead byte's first-continuation range.
QList<QByteArray> randomUtf8Inputs()
{
    // The standard fixes the output of mt19937 for a given seed. The values are reduced with %
    // because the results of the library's distributions may differ between implementations.
    std::mt19937 rng(20240611);
    const uchar edges[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                           0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8,
                           0xFE, 0xFF, 0x00, 0x41, 0x7F};
    // Encodes by bit pattern alone: U+4E2D gives E4 B8 AD, and a surrogate such as U+D800 gives
    // the ill-formed ED A0 80 instead of being refused. Code points must stay below 0x110000.
    auto appendCodePoint = [](QByteArray &b, char32_t cp) {
        if (cp < 0x80) {
            b.append(char(cp));
        } else if (cp < 0x800) {
            b.append(char(0xC0 | (cp >> 6))).append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            b.append(char(0xE0 | (cp >> 12))).append(char(0x80 | ((cp >> 6) & 0x3F)))
                .append(char(0x80 | (cp & 0x3F)));
        } else {
            b.append(char(0xF0 | (cp >> 18))).append(char(0x80 | ((cp >> 12) & 0x3F)))
                .append(char(0x80 | ((cp >> 6) & 0x3F))).append(char(0x80 | (cp & 0x3F)));
        }
    };
    QList<QByteArray> inputs;
    for (int n = 0; n < 5000; ++n) {
        QByteArray b;
        // From 0 to 11 pieces, so empty inputs occur too.
        const int pieces = int(rng() % 12);
        for (int k = 0; k < pieces; ++k) {
            switch (rng() % 6) {
            case 0: // any byte
                b.append(char(rng() & 0xFF));
                break;
            case 1: // an edge byte
                // sizeof equals the number of entries only because they are single bytes.
                b.append(char(edges[rng() % sizeof edges]));
                break;
            case 2: { // a valid character of any length (surrogate code points included)
                // The upper limit is drawn first to keep short sequences common. Drawing evenly
                // below 0x110000 would make about 94% of the characters four bytes long.
                const char32_t ranges[] = {0x80, 0x800, 0x10000, 0x110000};
                const char32_t top = ranges[rng() % 4];
                appendCodePoint(b, char32_t(rng() % top));
                break;
            }
            case 3: { // a valid character cut short
                QByteArray c;
                // Starting at 0x80 and ending at 0x10FFFF guarantees at least two bytes, so there
                // is something to cut.
                appendCodePoint(c, char32_t(0x80 + rng() % 0x10FF80));
                // The remainder is below the size, so at least the last byte is lost, and
                // sometimes all of them.
                b.append(c.left(qsizetype(rng() % c.size())));
                break;
            }
            case 4: // a lead byte then a continuation-ish byte
                // The second byte runs from 70 to CF, which straddles the valid continuation range
                // 80 to BF on both sides.
                b.append(char(0xC0 + rng() % 0x40)).append(char(0x70 + rng() % 0x60));
                break;
            default: // a run of continuation bytes
                // Counts down to 0 inclusive, giving one to four bytes.
                for (int r = int(rng() % 4); r >= 0; --r)
                    b.append(char(0x80 + rng() % 0x40));
                break;
            }
        }
        inputs.append(b);
    }
    return inputs;
}

} // namespace

// Small cases are written out as tables, and bulk input is checked against python3. If python3
// cannot be run and an error is reported, those tests fail instead of being skipped.
class TestTextCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodingNamesInOrder()
    {
        QCOMPARE(textEncodingNames(), (QStringList{"utf-8", "gbk", "ascii"}));
        // Compares addresses: each call must return a reference to the same list, not a fresh one.
        QCOMPARE(&textEncodingNames(), &textEncodingNames());
    }

    // The documented decoding cases, with a few neighbours.
    void decodesTheDocumentedExamples_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("gbk B0A1") << "gbk" << QByteArray("\xB0\xA1") << units({0x554A});
        QTest::newRow("gbk D6D0") << "gbk" << QByteArray("\xD6\xD0") << units({0x4E2D});
        // 7F cannot be a trail byte, so only the lead is replaced and 7F is read again as a
        // character.
        QTest::newRow("gbk 81 7F") << "gbk" << QByteArray("\x81\x7F") << units({0xFFFD, 0x7F});
        QTest::newRow("gbk lone 81") << "gbk" << QByteArray("\x81") << units({0xFFFD});
        QTest::newRow("gbk 80") << "gbk" << QByteArray("\x80") << units({0xFFFD});
        QTest::newRow("gbk FF") << "gbk" << QByteArray("\xFF") << units({0xFFFD});
        // An unmapped pair costs two replacements, one for each byte, although both bytes are in
        // range. The lead alone does not decide it: AA 40 below is mapped.
        QTest::newRow("gbk user-defined AAA1") << "gbk" << QByteArray("\xAA\xA1") << units({0xFFFD, 0xFFFD});
        // The literal is split because a hex escape runs on as long as hex digits follow, and
        // would take the A as well.
        QTest::newRow("gbk user-defined, then ascii") << "gbk" << QByteArray("\xAA\xA1" "A") << units({0xFFFD, 0xFFFD, 'A'});
        QTest::newRow("gbk trail below 0x40") << "gbk" << QByteArray("\x81\x30") << units({0xFFFD, '0'});
        QTest::newRow("gbk GBK/4 AA40 is mapped") << "gbk" << QByteArray("\xAA\x40") << units({0x72DC});
        QTest::newRow("gbk lead at the end") << "gbk" << QByteArray("a\xD6") << units({'a', 0xFFFD});
        QTest::newRow("gbk mixed") << "gbk" << QByteArray("t=\xCE\xC2\xB6\xC8") << units({'t', '=', 0x6E29, 0x5EA6});
        QTest::newRow("ascii 41 C3") << "ascii" << QByteArray("\x41\xC3") << units({'A', 0xFFFD});
        // The length is given because the constructor would otherwise stop at the zero byte.
        QTest::newRow("ascii keeps controls") << "ascii" << QByteArray("\x00\x7F", 2) << units({0, 0x7F});
        // E4 B8 is a valid beginning, so the two bytes become one replacement. C0 can never begin
        // a character, so in the next row each byte is replaced alone.
        QTest::newRow("utf-8 E4 B8 cut short") << "utf-8" << QByteArray("\xE4\xB8") << units({0xFFFD});
        QTest::newRow("utf-8 C0 80") << "utf-8" << QByteArray("\xC0\x80") << units({0xFFFD, 0xFFFD});
        // After ED only 80 to 9F may follow, which shuts out surrogates; A0 breaks the sequence at
        // once and all three bytes are replaced singly.
        QTest::newRow("utf-8 ED A0 80") << "utf-8" << QByteArray("\xED\xA0\x80") << units({0xFFFD, 0xFFFD, 0xFFFD});
        QTest::newRow("utf-8 4 bytes") << "utf-8" << QByteArray("\xF0\x9F\x98\x80") << units({0xD83D, 0xDE00});
        // F4 allows at most 8F next, since F4 90 would lie beyond U+10FFFF.
        QTest::newRow("utf-8 F4 90") << "utf-8" << QByteArray("\xF4\x90\x80\x80") << units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD});
        // The byte that breaks a sequence is not swallowed: E4 B8 gives one replacement and 41 is
        // still read as A.
        QTest::newRow("utf-8 bad continuation kept") << "utf-8" << QByteArray("\xE4\xB8\x41") << units({0xFFFD, 'A'});
        QTest::newRow("upper-case GBK decodes as utf-8") << "GBK" << QByteArray("\xD6\xD0") << units({0xFFFD, 0xFFFD});
        QTest::newRow("unknown name decodes as utf-8") << "latin1" << QByteArray("\xE4\xB8\xAD") << units({0x4E2D});
        QTest::newRow("empty") << "gbk" << QByteArray() << QString();
    }
    void decodesTheDocumentedExamples()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes, encoding), text);
        // The direct decoders must agree with the choice by name. The UTF-8 branch also covers
        // "GBK" and "latin1", which decodeText() does not recognise.
        if (encoding == QLatin1String("gbk"))
            QCOMPARE(decodeGbk(bytes), text);
        else if (encoding != QLatin1String("ascii"))
            QCOMPARE(decodeUtf8(bytes), text);
    }

    void utf8ExamplesMatchPython3()
    {
        // Includes both sides of the range edges: E0 9F 80 is overlong while E0 A0 80 is U+0800,
        // the first three-byte character, and F4 8F BF BF is U+10FFFF, the last code point.
        const QList<QByteArray> inputs{"\xE4\xB8", "\xC0\x80", "\xED\xA0\x80", "\xE4\xB8\xAD\xE6\x96\x87",
                                       "\xF0\x90\x80", "\xF4\x8F\xBF\xBF", "\xE0\x9F\x80", "\xE0\xA0\x80",
                                       "\xF0\x8F\xBF\xBF", "\x80\xBF", "\xFE\xFF", ""};
        QString error;
        const QList<QByteArray> python = pythonUtf8Decode(inputs, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (qsizetype i = 0; i < inputs.size(); ++i)
            QCOMPARE(utf16Hex(decodeUtf8(inputs.at(i))), python.at(i));
    }

    void utf8DecoderMatchesPython3OnRandomBytes()
    {
        const QList<QByteArray> inputs = randomUtf8Inputs();
        QString error;
        const QList<QByteArray> python = pythonUtf8Decode(inputs, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // At least as many, not equal, because of the empty element after the last newline.
        QVERIFY(python.size() >= inputs.size());
        int replaced = 0;
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            bool valid = false;
            const QString ours = decodeUtf8(inputs.at(i), &valid);
            // Adds 0 or 1, so this counts inputs with a replacement, not the replacements
            // themselves.
            replaced += ours.contains(QChar(0xFFFD));
            // Well formed exactly when no replacement was put in (U+FFFD itself may be written).
            QCOMPARE(valid, !ours.contains(QChar(0xFFFD)) || inputs.at(i).contains("\xEF\xBF\xBD"));
            if (utf16Hex(ours) != python.at(i)) {
                QFAIL(qPrintable(QStringLiteral("input %1: ours %2, python3 %3")
                                     .arg(QString::fromLatin1(inputs.at(i).toHex(' ')),
                                          QString::fromLatin1(utf16Hex(ours)),
                                          QString::fromLatin1(python.at(i)))));
            }
        }
        // The sample is not all-valid nor all-broken.
        QVERIFY(replaced > 1000 && replaced < 4500);
    }

    void encodesGbk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("U+4E2D") << units({0x4E2D}) << QByteArray("\xD6\xD0");
        QTest::newRow("euro is not in the table") << units({0x20AC}) << QByteArray("?");
        // A surrogate pair is one character and gives one question mark, not two.
        QTest::newRow("outside the BMP") << units({0xD83D, 0xDE00}) << QByteArray("?");
        QTest::newRow("two outside the BMP") << units({0xD83D, 0xDE00, 0xD83D, 0xDE00}) << QByteArray("??");
        // An unpaired high surrogate is replaced alone; the letter after it must survive.
        QTest::newRow("lone high surrogate") << units({0xD83D, 'a'}) << QByteArray("?a");
        QTest::newRow("lone low surrogate") << units({0xDE00}) << QByteArray("?");
        QTest::newRow("ascii") << QString("a=1\r\n") << QByteArray("a=1\r\n");
        QTest::newRow("U+0080") << units({0x80}) << QByteArray("?");
        QTest::newRow("middle dot A1A4") << units({0xB7}) << QByteArray("\xA1\xA4");
        QTest::newRow("em dash A1AA") << units({0x2014}) << QByteArray("\xA1\xAA");
    }
    void encodesGbk()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeGbk(text), bytes);
        QCOMPARE(encodeText(text, "gbk"), bytes);
    }

    void encodeTextIsUtf8ForOtherNames()
    {
        const QString zhong = units({0x4E2D});
        QCOMPARE(encodeText(zhong, "utf-8"), QByteArray("\xE4\xB8\xAD"));
        // encodeText() does not refuse here: "ascii" falls back to UTF-8, and the strict check
        // belongs to encodeLine().
        QCOMPARE(encodeText(zhong, "ascii"), QByteArray("\xE4\xB8\xAD"));
        QCOMPARE(encodeText(zhong, "GBK"), QByteArray("\xE4\xB8\xAD"));
    }

    void encodesLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QByteArray>("bytes");
        // encodeLine() ignores the case of the encoding name, unlike encodeText(), which treats
        // "GBK" as UTF-8.
        QTest::newRow("GBK upper case, default terminator")
            << units({0x6E29, 0x5EA6}) << QJsonObject{{"encoding", "GBK"}} << QByteArray("\xCE\xC2\xB6\xC8\x0A");
        QTest::newRow("defaults") << QString("a=1") << QJsonObject{} << QByteArray("a=1\n");
        QTest::newRow("crlf") << QString("a") << QJsonObject{{"terminator", "\r\n"}} << QByteArray("a\r\n");
        // An empty string is a deliberate choice of no terminator; only a missing or non-string
        // value falls back to the line feed.
        QTest::newRow("empty terminator stays empty") << QString("a") << QJsonObject{{"terminator", ""}} << QByteArray("a");
        QTest::newRow("number terminator is a line feed") << QString("a") << QJsonObject{{"terminator", 5}} << QByteArray("a\n");
        QTest::newRow("number encoding is utf-8")
            << units({0x4E2D}) << QJsonObject{{"encoding", 936}} << QByteArray("\xE4\xB8\xAD\n");
        QTest::newRow("unknown encoding is utf-8")
            << units({0x4E2D}) << QJsonObject{{"encoding", "big5"}} << QByteArray("\xE4\xB8\xAD\n");
        // The terminator goes through the same encoding as the text: U+3002 becomes A1 A3.
        QTest::newRow("gbk terminator")
            << QString("x") << QJsonObject{{"encoding", "gbk"}, {"terminator", units({0x3002})}} << QByteArray("x\xA1\xA3");
        QTest::newRow("ascii") << QString("x") << QJsonObject{{"encoding", "ASCII"}} << QByteArray("x\n");
    }
    void encodesLines()
    {
        QFETCH(QString, text);
        QFETCH(QJsonObject, config);
        QFETCH(QByteArray, bytes);
        QString error = "untouched";
        const std::optional<QByteArray> line = encodeLine(text, config, &error);
        QVERIFY(line.has_value());
        QCOMPARE(*line, bytes);
        QCOMPARE(error, QString("untouched"));
    }

    void asciiLineRefusesNonAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("config");
        // The text is plain ASCII, so the refusal can only come from the terminator; in the next
        // row it is the other way round.
        QTest::newRow("terminator") << QString("plain") << QJsonObject{{"encoding", "ascii"}, {"terminator", units({0xB6})}};
        QTest::newRow("text") << units({0x4E2D}) << QJsonObject{{"encoding", "ascii"}};
        // U+0080 is the first code point outside ASCII, and the mixed-case name must still select
        // the strict check.
        QTest::newRow("U+0080") << units({0x80}) << QJsonObject{{"encoding", "Ascii"}};
    }
    void asciiLineRefusesNonAscii()
    {
        QFETCH(QString, text);
        QFETCH(QJsonObject, config);
        QString error;
        QVERIFY(!encodeLine(text, config, &error).has_value());
        QCOMPARE(error, QString::fromUtf8("发送内容或行结束符包含 ASCII 无法编码的字符"));
        QVERIFY(!encodeLine(text, config, nullptr).has_value());
    }

    void terminatorBytes()
    {
        QCOMPARE(lineTerminatorBytes(QJsonObject{{"terminator", ""}}), QByteArray());
        QCOMPARE(lineTerminatorBytes(QJsonObject{{"terminator", 7}}), QByteArray("\n"));
        QCOMPARE(lineTerminatorBytes(QJsonObject{}), QByteArray("\n"));
        QCOMPARE(lineTerminatorBytes(QJsonObject{{"terminator", "\r\n"}}), QByteArray("\r\n"));
        QCOMPARE(lineTerminatorBytes(QJsonObject{{"encoding", "gbk"}, {"terminator", units({0x3002})}}),
                 QByteArray("\xA1\xA3"));
        // No ASCII check here.
        QCOMPARE(lineTerminatorBytes(QJsonObject{{"encoding", "ascii"}, {"terminator", units({0xB6})}}),
                 QByteArray("\xC2\xB6"));
    }

    void decodingReservesNoMoreThanTheInput()
    {
        // Long mixed input: the result is exact whatever the mix of sequence lengths.
        QByteArray bytes;
        QString expected;
        for (int i = 0; i < 1000; ++i) {
            // Nine bytes give five units per round. The lone C3 is broken off by the next round's
            // a, or by the end of the input, and becomes one replacement either way.
            bytes += "a\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3";
            expected += units({'a', 0x4E2D, 0xD83D, 0xDE00, 0xFFFD});
        }
        QCOMPARE(decodeUtf8(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
