/*
 * Checks how signal definitions, taken from DBC text and from separate signal text, turn CAN
 * frames into named values and commands back into frames. The helpers build the inputs: DBC text
 * becomes a shared database, database and signal text become a CanSignalSet, and the tests feed it
 * frames, IDs or commands. Two tests call parseCanSignalCommand and canPayloadLimitText directly,
 * because encoding reports the same error texts. The tests share only constant fixture text and
 * build their own sets, so they can run in any order. Expected error texts are compared in full,
 * so a changed wording in the library must be changed here as well.
 */
#include "core/can/cansignalset.h"
#include "core/can/isotppairmap.h"
#include "core/command/encodedcommand.h"

#include <QTest>

using namespace vtl;

namespace {

// Ends the whole run through qFatal when the DBC text does not parse, so a broken fixture cannot
// pass for a failed expectation. Use it only with text that has to be valid.
QSharedPointer<const CanDatabase> database(const QByteArray &dbc)
{
    QString error;
    std::optional<CanDatabase> db = parseDbc(dbc, &error);
    if (!db)
        qFatal("fixture DBC does not parse: %s", qPrintable(error));
    // The parsed database is moved into the shared object, after which db holds only a moved-from
    // value.
    return QSharedPointer<const CanDatabase>::create(std::move(*db));
}

// Accepts a null database, which gives a set made of text signals alone. Tests that expect a
// refusal call buildCanSignalSet themselves, since a refused set would end the run here.
CanSignalSet build(const QSharedPointer<const CanDatabase> &db, const QString &text)
{
    QString error;
    const std::optional<CanSignalSet> set = buildCanSignalSet(db, text, &error);
    if (!set)
        qFatal("fixture signal set does not build: %s", qPrintable(error));
    return *set;
}

// Leaves the remote, error, FD and ISO-TP members at their defaults; a test that needs them sets
// them afterwards.
CanFrame frame(quint32 id, bool extended, const QByteArray &data)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.data = data;
    return f;
}

QStringList namesOf(const Message &m)
{
    return m.names();
}

// Fills only the parts of a signal command. Payload, cycle time, template flag and prepared error
// keep their defaults until a test sets them.
CanMessageCommand command(const QString &message, const QString &signalText, bool fd = false)
{
    CanMessageCommand c;
    c.message = message;
    c.signalText = signalText;
    c.fd = fd;
    return c;
}

// Engine (0x100): Speed 16-bit Intel, Gear with a value table, Flags as two overlapping
// views of byte 3. Cells (0x200): V_1..V_3 and V_x. Fd13 (0x300): 13-byte CAN FD.
// Eec1 (0x18F00417, extended). Starts (0x400): start values.
const QByteArray kDbc =
    "BO_ 256 Engine: 8 ECU\n"
    " SG_ Speed : 0|16@1+ (0.5,0) [0|0] \"km/h\" N\n"
    " SG_ Gear : 16|8@1+ (1,0) [0|0] \"\" N\n"
    " SG_ Low : 24|4@1+ (1,0) [0|0] \"\" N\n"
    " SG_ Byte : 24|8@1+ (1,0) [0|0] \"\" N\n"
    "BO_ 512 Cells: 8 BMS\n"
    " SG_ V_3 : 32|16@1+ (1,0) [0|0] \"\" N\n"
    " SG_ V_1 : 0|16@1+ (1,0) [0|0] \"\" N\n"
    " SG_ V_2 : 16|16@1+ (1,0) [0|0] \"\" N\n"
    " SG_ V_x : 48|8@1+ (1,0) [0|0] \"\" N\n"
    "BO_ 768 Fd13: 13 N\n"
    " SG_ Tail : 96|8@1+ (1,0) [0|0] \"\" N\n"
    "BO_ 2565866519 Eec1: 8 N\n"
    " SG_ Rpm : 24|16@1+ (0.125,0) [0|0] \"rpm\" N\n"
    "BO_ 1024 Starts: 8 N\n"
    " SG_ Count : 0|8@1+ (1,0) [0|0] \"\" N\n"
    " SG_ Level : 8|32@1+ (1,0) [0|0] \"\" N\n"
    "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 100;\n"
    "BA_ \"GenSigStartValue\" SG_ 1024 Count 3.6;\n"
    "BA_ \"GenSigStartValue\" SG_ 1024 Level 2.5;\n"
    "SIG_VALTYPE_ 1024 Level : 1;\n"
    "VAL_ 256 Gear 0 \"P\" 1 \"R\" 2 \"N\" 3 \"D\" ;\n";

} // namespace

// QtTest runs each private slot as a test and pairs a slot named x with x_data, which supplies its
// rows. In several tables one column holds either the expected result or the expected error text,
// and the test compares whichever the call produced.
class TestCanSignalSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Names have to be unique among the text signals, even under different IDs, and within one
    // message once text signals join a database message.
    void refusesRepeatedSignalNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("same name under two ids")
            << QStringLiteral("123 A : 0|8@1+\n124 A : 8|8@1+") << QStringLiteral("CAN 信号 A 定义了两次");
        // 100 is hexadecimal and so is message 256 of the DBC, Engine, which already has a Gear.
        // The bits do not matter: 40|8 overlaps nothing there.
        QTest::newRow("repeats a signal of the database message")
            << QStringLiteral("100 Gear : 40|8@1+") << QStringLiteral("CAN 信号 Gear 定义了两次");
        QTest::newRow("bad line") << QStringLiteral("\n# c\nXYZ A : 0|8@1+")
                                  << QStringLiteral("CAN 信号第 3 行: CAN ID 无效: XYZ（十六进制，如 102 或 18FF50E5）");
    }

    void refusesRepeatedSignalNames()
    {
        // QFETCH finds the column by the variable's name, so the variable and the column in the
        // _data slot must keep the same name and type.
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!buildCanSignalSet(database(kDbc), text, &message));
        QCOMPARE(message, error);
    }

    // Without a database and text the build still succeeds, and the result behaves like a
    // default-constructed set: lookups give empty results instead of errors.
    void emptySetDecodesNothing()
    {
        const std::optional<CanSignalSet> set = buildCanSignalSet({}, QString());
        QVERIFY(set);
        QVERIFY(set->decode(frame(0x100, false, QByteArray(8, 1))).isEmpty());
        QVERIFY(CanSignalSet().decode(frame(0x100, false, QByteArray(8, 1))).isEmpty());
        QVERIFY(set->messageNames().isEmpty());
    }

    // Every signal is entered twice, first under its message and then under its bare name; a
    // signal with a value table adds the same pair with .text.
    void decodesUnderPlainAndQualifiedNames()
    {
        // A text signal may share its name with a database signal of another message.
        const CanSignalSet set = build(database(kDbc), QStringLiteral("100 Extra : 56|8@1+ (1,0) [0|0] \"\"\n"
                                                                      "123 Speed : 0|8@1+"));
        // Traced by byte: C8 00 is 200 in Intel order, times 0.5 gives 100.0; 02 is N in the Gear
        // table; 0F feeds both Low and Byte; the last byte, 07, is Extra.
        const Message m = set.decode(frame(0x100, false, QByteArray::fromHex("C800020F00000007")));
        // The order follows the definitions, with the database signals before the text signal.
        // Extra is qualified by the ID, not by Engine, although it belongs to the same frame.
        QCOMPARE(namesOf(m), (QStringList{"Engine.Speed", "Speed", "Engine.Gear", "Gear", "Engine.Gear.text",
                                          "Gear.text", "Engine.Low", "Low", "Engine.Byte", "Byte",
                                          "0x100.Extra", "Extra"}));
        // A factor of 0.5 gives a floating-point value, while the unscaled signals below are
        // expected as qint64.
        QCOMPARE(m.value("Speed"), QVariant(100.0));
        QCOMPARE(m.value("Gear.text"), QVariant("N"));
        QCOMPARE(m.value("Byte"), QVariant(qint64(15)));
        QCOMPARE(m.value("0x100.Extra"), QVariant(qint64(7)));
        // The one-line text uses bare names, puts the value name in place of the number and
        // appends the unit where the signal has one.
        QCOMPARE(set.frameSignalsText(frame(0x100, false, QByteArray::fromHex("C800020F00000007"))),
                 QStringLiteral("Speed=100.0 km/h, Gear=N, Low=15, Byte=15, Extra=7"));

        // A short payload decodes the signals that fit it only.
        QCOMPARE(namesOf(set.decode(frame(0x100, false, QByteArray::fromHex("C800")))),
                 (QStringList{"Engine.Speed", "Speed"}));
        // 0x123 carries its own Speed, without scaling, and does not pick up the Speed of Engine.
        const Message text = set.decode(frame(0x123, false, QByteArray::fromHex("05")));
        QCOMPARE(namesOf(text), (QStringList{"0x123.Speed", "Speed"}));
    }

    // Signals named with a common stem, an underscore and a number are also offered as one list
    // under the stem. The DBC declares V_3 first, so the list 1, 2, 3 shows that the number
    // decides the order, not the declaration.
    void decodesArraysOfNumberedSignals()
    {
        const CanSignalSet set = build(database(kDbc), QString());
        const Message m = set.decode(frame(0x200, false, QByteArray::fromHex("0100020003000900")));
        // The single signals keep declaration order and the list entries follow them, the bare
        // name first. V_x has no number, so its value 9 stays out of the list.
        QCOMPARE(namesOf(m), (QStringList{"Cells.V_3", "V_3", "Cells.V_1", "V_1", "Cells.V_2", "V_2",
                                          "Cells.V_x", "V_x", "V", "Cells.V"}));
        const QVariantList expected{qint64(1), qint64(2), qint64(3)};
        QCOMPARE(m.value("V").toList(), expected);
        QCOMPARE(m.value("Cells.V").toList(), expected);
        // Only the members that decode count; one member is no array.
        const Message shortFrame = set.decode(frame(0x200, false, QByteArray::fromHex("01000200")));
        // Four bytes hold V_1 at bit 0 and V_2 at bit 16; V_3 starts at bit 32 and drops out. With
        // two bytes only V_1 is left, so no list is made.
        QCOMPARE(shortFrame.value("V").toList(), (QVariantList{qint64(1), qint64(2)}));
        QVERIFY(!set.decode(frame(0x200, false, QByteArray::fromHex("0100"))).contains("V"));
    }

    // A real signal wins over a list of the same name, otherwise its value would be replaced by
    // the list of its numbered neighbours.
    void arrayNamesNeverHideSignals()
    {
        // "Cells.V" is a signal name of the text here; the array goes under "V" only.
        const CanSignalSet set = build({}, QStringLiteral("300 A_1 : 0|8@1+\n300 A_2 : 8|8@1+\n"
                                                          "300 A : 16|8@1+\n301 B_1 : 0|8@1+\n301 B_01 : 8|8@1+"));
        const Message m = set.decode(frame(0x300, false, QByteArray::fromHex("010203")));
        QCOMPARE(m.value("A"), QVariant(qint64(3)));
        QCOMPARE(m.value("0x300.A"), QVariant(qint64(3)));
        // Three signals give six entries, bare and qualified, so the list of A_1 and A_2 has added
        // nothing.
        QCOMPARE(m.size(), 6);
        // B_1 and B_01 are the same number: the later one gives the value, and one member is no array.
        QVERIFY(!set.decode(frame(0x301, false, QByteArray::fromHex("0102"))).contains("B"));
    }

    // A message holds each name once, even when two different signals lead to the same name.
    void namesAlikeInOneMessageGiveOneEntry()
    {
        // In message Gear, the text name of signal Gear is also the qualified name of signal text:
        // one entry, in its first place, holding the later value.
        const CanSignalSet set = build(database("BO_ 256 Gear: 8 N\n"
                                                " SG_ Gear : 0|8@1+ (1,0) [0|0] \"\" N\n"
                                                " SG_ text : 8|8@1+ (1,0) [0|0] \"\" N\n"
                                                "VAL_ 256 Gear 1 \"R\" ;\n"),
                                       QString());
        // Byte 0 is 1, so signal Gear first stores R as Gear.text; byte 1 is 7, and signal text
        // then overwrites that entry under its qualified name. That leaves five entries instead of
        // six.
        const Message m = set.decode(frame(0x100, false, QByteArray::fromHex("0107")));
        QCOMPARE(namesOf(m), (QStringList{"Gear.Gear", "Gear", "Gear.Gear.text", "Gear.text", "text"}));
        QCOMPARE(m.value("Gear.text"), QVariant(qint64(7)));
    }

    void skipsFramesWithoutDecodableData_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("remote") << 0;
        QTest::newRow("error") << 1;
        QTest::newRow("iso-tp segment") << 2;
        QTest::newRow("unknown id") << 3;
    }

    // The payload of eight bytes would decode under 0x100, so each row spoils exactly one
    // condition: a flag, or the ID.
    void skipsFramesWithoutDecodableData()
    {
        QFETCH(int, kind);
        const CanSignalSet set = build(database(kDbc), QString());
        CanFrame f = frame(0x100, false, QByteArray(8, 1));
        f.remote = kind == 0;
        f.error = kind == 1;
        f.isoTp = kind == 2;
        if (kind == 3)
            f.id = 0x101;
        QVERIFY(set.decode(f).isEmpty());
        QVERIFY(set.frameSignalsText(f).isEmpty());
        // A reassembled ISO-TP payload decodes.
        f.transportFrames = 3;
        // A non-zero transportFrames lifts the ISO-TP refusal only. Remote frames, error frames
        // and the unknown ID still give nothing.
        QCOMPARE(set.decode(f).isEmpty(), kind != 2);
    }

    // The priority sits in bits 26 to 28 of an extended ID, so 0x18F00417 has priority 6 and
    // 0x0CF00417 has 3, with the remaining bits equal. Lookup has to ignore that difference.
    void decodesJ1939PriorityVariants()
    {
        const CanSignalSet set = build(database(kDbc), QStringLiteral("18FEF100 Wheel : 8|16@1+ (0.00390625,0) [0|0] \"\""));
        // Priority 3 instead of 6: the database message and the text message still match.
        const Message db = set.decode(frame(0x0CF00417, true, QByteArray::fromHex("000000401F000000")));
        // Rpm starts at bit 24, so it reads bytes 40 1F as 0x1F40, which is 8000, and 8000 times
        // 0.125 is 1000.
        QCOMPARE(db.value("Eec1.Rpm"), QVariant(1000.0));
        QCOMPARE(set.messageName(CanId{0x0CF00417, true}), QStringLiteral("Eec1"));
        QVERIFY(set.containsSignal(CanId{0x0CF00417, true}, QStringLiteral("Eec1.Rpm")));
        const Message text = set.decode(frame(0x0CFEF100, true, QByteArray::fromHex("0000010000000000")));
        // The qualified name keeps the ID as defined, not the ID received. Users of that name
        // therefore see one signal, whatever priority the sender chose.
        QCOMPARE(namesOf(text), (QStringList{"0x18FEF100.Wheel", "Wheel"}));
        // A message defined by text has no name of its own, so this is empty even though its
        // signals are known.
        QVERIFY(set.messageName(CanId{0x0CFEF100, true}).isEmpty());
        QVERIFY(set.containsSignal(CanId{0x0CFEF100, true}, QStringLiteral("0x18FEF100.Wheel")));
        QVERIFY(!set.containsSignal(CanId{0x0CFEF100, true}, QStringLiteral("Rpm")));
        // The transport composes with the registered priority.
        QCOMPARE(set.composeJ1939Id(7, 0xF004, 0xFF, 0x17), 0x18F00417u);
        QCOMPARE(set.composeJ1939Id(3, 0xFEF1, 0xFF, 0x00), 0x18FEF100u);
        QCOMPARE(set.composeJ1939Id(3, 0xFEF2, 0xFF, 0x00), 0x0CFEF200u);
    }

    // An empty name leaves a leading space in the expected view, and a dash stands for a flag that
    // is off.
    void findsMessages_data()
    {
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("view"); // name requested defined fd length j1939, or the error
        QTest::newRow("database name") << true << QString() << QStringLiteral(" Fd13 ")
                                       << QStringLiteral("Fd13 0x300 0x300 fd 13 -");
        // A reference that matches no message name is tried as hexadecimal. ABC is above 0x7FF and
        // so becomes an extended ID shown with eight digits; without a definition it is a classic
        // message of 8 bytes.
        QTest::newRow("misspelt name is a hex id") << true << QString() << QStringLiteral("ABC")
                                                   << QStringLiteral(" 0x00000ABC 0x00000ABC - 8 -");
        QTest::newRow("neither name nor id, with a database")
            << true << QString() << QStringLiteral("Engin")
            << QStringLiteral("DBC 中没有报文 Engin，它也不是有效的 CAN ID");
        QTest::newRow("neither name nor id, without a database")
            << false << QString() << QStringLiteral("Engin")
            << QStringLiteral("CAN ID 无效: Engin（十六进制，如 102 或 18FF50E5）");
        // Both IDs are reported: the one asked for, priority included, and the one under which the
        // message is defined.
        QTest::newRow("priority variant resolves")
            << true << QString() << QStringLiteral("0CF00417")
            << QStringLiteral("Eec1 0x0CF00417 0x18F00417 - 8 -");
        // The length comes from the last bit used: 40 + 8 is 48 bits, or 6 bytes, which a classic
        // frame of 8 holds.
        QTest::newRow("text signals of 6 bytes: classic 8")
            << false << QStringLiteral("123 A : 40|8@1+") << QStringLiteral("123")
            << QStringLiteral(" 0x123 0x123 - 8 -");
        // 72 + 8 bits need 10 bytes. CAN FD has no such length, so the next valid one, 12, is
        // taken.
        QTest::newRow("text signals of 10 bytes: CAN FD 12")
            << false << QStringLiteral("123 A : 72|8@1+") << QStringLiteral("0x123")
            << QStringLiteral(" 0x123 0x123 fd 12 -");
        // 160 bits are 20 bytes, kept unpadded because J1939 carries them as a multi-frame
        // message. An extended ID alone does not lead here: a 10-byte numeric signal is sent as
        // CAN FD in encodesForTheLinksTransport.
        QTest::newRow("extended with a 20-byte ASCII signal: J1939 20")
            << false << QStringLiteral("18FF0001 Vin : 0|160@1a") << QStringLiteral("18FF0001")
            << QStringLiteral(" 0x18FF0001 0x18FF0001 - 20 j1939");
        QTest::newRow("extended with 70 bytes: J1939 70")
            << false << QStringLiteral("18FF0001 A : 552|8@1+") << QStringLiteral("18FF0001")
            << QStringLiteral(" 0x18FF0001 0x18FF0001 - 70 j1939");
        // 552 + 8 bits are 70 bytes, more than a CAN FD frame holds. The lookup still reports the
        // length; the 64-byte limit is enforced when encoding.
        QTest::newRow("standard with 70 bytes stays as long as it is")
            << false << QStringLiteral("123 A : 552|8@1+") << QStringLiteral("123")
            << QStringLiteral(" 0x123 0x123 fd 70 -");
    }

    void findsMessages()
    {
        QFETCH(bool, withDatabase);
        QFETCH(QString, text);
        QFETCH(QString, reference);
        QFETCH(QString, view);
        const CanSignalSet set = build(withDatabase ? database(kDbc) : QSharedPointer<const CanDatabase>(), text);
        QString error;
        const std::optional<CanSignalSet::MessageView> v = set.findMessage(reference, &error);
        // Rows that expect a refusal keep the error text in the view column, so the comparison
        // ends here for them.
        if (!v) {
            QCOMPARE(error, view);
            return;
        }
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(v->name, formatCanId(v->requestedId), formatCanId(v->definedId),
                          v->fd ? QStringLiteral("fd") : QStringLiteral("-"), QString::number(v->length),
                          v->j1939 ? QStringLiteral("j1939") : QStringLiteral("-")),
                 view);
        QCOMPARE(v->hasSignals, !v->signals.isEmpty());
    }

    // Comma, semicolon and line break all separate assignments, spaces around names and values are
    // dropped, and empty parts are skipped.
    void parsesSignalCommands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pairs"); // "name=value|..." or the error
        const QString ab = QStringLiteral("A=1|B=2");
        QTest::newRow("commas") << QStringLiteral("A=1, B=2") << ab;
        QTest::newRow("semicolons") << QStringLiteral("A=1;B=2") << ab;
        QTest::newRow("lines") << QStringLiteral("A = 1\nB= 2\n") << ab;
        QTest::newRow("empty parts") << QStringLiteral("A=1,,B=2") << ab;
        QTest::newRow("second equals sign is the value's") << QStringLiteral("A=x=y") << QStringLiteral("A=x=y");
        // The error quotes the faulty part trimmed, so " =1" appears as "=1". When no assignment
        // is found at all, the whole text is quoted untouched.
        const QString form = QStringLiteral("CAN 命令应写成 信号=值，用逗号分隔: %1");
        QTest::newRow("no equals sign") << QStringLiteral("A=1, B") << form.arg("B");
        QTest::newRow("nothing before it") << QStringLiteral(" =1") << form.arg("=1");
        QTest::newRow("nothing after it") << QStringLiteral("A= ") << form.arg("A=");
        QTest::newRow("empty") << QStringLiteral(" ,; ") << form.arg(" ,; ");
    }

    void parsesSignalCommands()
    {
        QFETCH(QString, text);
        QFETCH(QString, pairs);
        QString error;
        const auto parsed = parseCanSignalCommand(text, &error);
        if (!parsed) {
            QCOMPARE(error, pairs);
            return;
        }
        QStringList joined;
        // Joining the pairs again checks names, values and order in a single comparison.
        for (const auto &[name, value] : *parsed)
            joined.append(name + QLatin1Char('=') + value);
        QCOMPARE(joined.join(QLatin1Char('|')), pairs);
    }

    // The limit depends on the transport: ISO-TP is tested first, then the FD flag, and what
    // remains beyond 8 bytes counts as a J1939 multi-frame message, which needs an extended ID.
    void limitsPayloads_data()
    {
        QTest::addColumn<bool>("isoTp");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        const QString j1939Max = QStringLiteral("J1939 / GB/T 27930 多帧报文最大支持 1785 字节");
        const QString j1939Ext = QStringLiteral("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID");
        QTest::newRow("classic 8") << false << false << false << 8 << QString();
        QTest::newRow("classic 9 standard") << false << false << false << 9 << j1939Ext;
        QTest::newRow("j1939 9") << false << false << true << 9 << QString();
        // 1785 is 255 packets of 7 bytes, the most a J1939 transport session can number.
        QTest::newRow("j1939 1785") << false << false << true << 1785 << QString();
        QTest::newRow("j1939 1786") << false << false << true << 1786 << j1939Max;
        // Size is judged before the ID: at 9 bytes a standard ID gets the extended-ID error, at
        // 1786 it gets the size error.
        QTest::newRow("1786 standard") << false << false << false << 1786 << j1939Max;
        QTest::newRow("fd 64") << false << true << false << 64 << QString();
        // An FD frame over 64 bytes is refused even with an extended ID; it does not turn into a
        // J1939 message.
        QTest::newRow("fd 65") << false << true << true << 65 << QStringLiteral("CAN FD 数据最多 64 字节");
        QTest::newRow("iso-tp 16384") << true << false << false << 16384 << QString();
        QTest::newRow("iso-tp fd 16384") << true << true << false << 16384 << QString();
        QTest::newRow("iso-tp 16385") << true << false << true << 16385
                                      << QStringLiteral("ISO-TP 报文最大支持 16384 字节");
    }

    void limitsPayloads()
    {
        QFETCH(bool, isoTp);
        QFETCH(bool, fd);
        QFETCH(bool, extended);
        QFETCH(int, size);
        QFETCH(QString, error);
        CanFrame f;
        f.fd = fd;
        f.extended = extended;
        QCOMPARE(canPayloadLimitText(isoTp, f, size), error);
    }

    // The mask marks the bits the command writes, so bytes that merely fill the frame stay 00 in
    // it.
    void encodesSignalCommands_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("result"); // "payload mask [fd]" in hex, or the error
        // The physical value is divided by the factor: 100 / 0.5 is 200, or C8 00 in Intel order,
        // and the mask covers all 16 bits.
        QTest::newRow("one signal") << QStringLiteral("Engine") << QStringLiteral("Speed=100") << false
                                    << QStringLiteral("c800000000000000 ffff000000000000");
        QTest::newRow("value name") << QStringLiteral("Engine") << QStringLiteral("Gear=D") << false
                                    << QStringLiteral("0000030000000000 0000ff0000000000");
        // Overlapping signals are accepted when the shared bits agree. Low fills the lower half of
        // Byte, so 0x0F and 15 fit together, while 14 would need bit 24 to be both 1 and 0.
        QTest::newRow("overlap that agrees") << QStringLiteral("Engine") << QStringLiteral("Byte=0x0F, Low=15")
                                             << false << QStringLiteral("0000000f00000000 000000ff00000000");
        QTest::newRow("overlap that differs")
            << QStringLiteral("Engine") << QStringLiteral("Byte=0x0F; Low=14") << false
            << QStringLiteral("报文 Engine 的信号 Low 与同帧其他赋值在重叠位上冲突");
        // The raw values are compared, not the texts: R is 1 in the Gear table, so both
        // assignments agree.
        QTest::newRow("same signal twice, same value") << QStringLiteral("Engine") << QStringLiteral("Gear=1,Gear=R")
                                                       << false << QStringLiteral("0000010000000000 0000ff0000000000");
        QTest::newRow("same signal twice, other value")
            << QStringLiteral("Engine") << QStringLiteral("Gear=1,Gear=2") << false
            << QStringLiteral("报文 Engine 的信号 Gear 与同帧其他赋值在重叠位上冲突");
        QTest::newRow("unknown signal") << QStringLiteral("0x100") << QStringLiteral("Rpm=1") << false
                                        << QStringLiteral("报文 Engine 没有信号 Rpm");
        QTest::newRow("bad command") << QStringLiteral("Engine") << QStringLiteral("Gear") << false
                                     << QStringLiteral("CAN 命令应写成 信号=值，用逗号分隔: Gear");
        QTest::newRow("value out of range") << QStringLiteral("Engine") << QStringLiteral("Gear=256") << false
                                            << QStringLiteral("信号 Gear 的值 256 超出范围");
        // Tail starts at bit 96, which is byte 12. After twelve zero bytes come 7f and three bytes
        // of padding up to 16, and the frame is FD although the command does not ask for it.
        QTest::newRow("fd message of 13 bytes is sent in 16")
            << QStringLiteral("Fd13") << QStringLiteral("Tail=0x7F") << false
            << QString("00").repeated(12) + "7f000000 " + QString("00").repeated(12) + "ff000000 fd";
        QTest::newRow("text message asked as FD") << QStringLiteral("0x123") << QStringLiteral("A=1") << true
                                                  << QStringLiteral("0100000000000000 ff00000000000000 fd");
        // Wide ends at bit 1032, so the message needs 129 bytes and the payload limit refuses it.
        QTest::newRow("standard text message beyond 64 bytes")
            << QStringLiteral("0x124") << QStringLiteral("Wide=1") << false << QStringLiteral("CAN FD 数据最多 64 字节");
        // Name has 32 bits, or 4 bytes. The unused rest is written as FF and counts in the mask,
        // so a shorter text leaves nothing of an earlier longer one.
        QTest::newRow("ascii fills with FF") << QStringLiteral("0x125") << QStringLiteral("Name=ab") << false
                                             << QStringLiteral("6162ffff00000000 ffffffff00000000");
        QTest::newRow("ascii too long") << QStringLiteral("0x125") << QStringLiteral("Name=abcde") << false
                                        << QStringLiteral("ASCII 信号 Name 最多可写入 4 字节");
        QTest::newRow("ascii outside latin-1 is refused, not sent as '?'")
            << QStringLiteral("0x125") << QStringLiteral("Name=温度") << false
            << QStringLiteral("ASCII 信号 Name 只能写入 Latin-1 字符: 温度");
        QTest::newRow("latin-1 ascii is sent as it is") << QStringLiteral("0x125") << QStringLiteral("Name=é") << false
                                                        << QStringLiteral("e9ffffff00000000 ffffffff00000000");
    }

    void encodesSignalCommands()
    {
        QFETCH(QString, message);
        QFETCH(QString, assignments);
        QFETCH(bool, fd);
        QFETCH(QString, result);
        const CanSignalSet set = build(database(kDbc), QStringLiteral("123 A : 0|8@1+\n124 Wide : 1024|8@1+\n"
                                                                      "125 Name : 0|32@1a"));
        QString error;
        // The third argument tells that the link's transport is J1939, the fourth gives the ISO-TP
        // pairs; here neither applies.
        const std::optional<CanSignalSet::Encoded> e = set.encode(command(message, assignments, fd), &error,
                                                                  false, nullptr);
        if (!e) {
            QCOMPARE(error, result);
            return;
        }
        QCOMPARE(QString::fromLatin1(e->frame.data.toHex() + ' ' + e->writeMask.toHex())
                     + (e->frame.fd ? QStringLiteral(" fd") : QString()),
                 result);
        QCOMPARE(e->frame.extended, false);
        // Frame data and base data must have the same length so that the mask can be applied to
        // them byte by byte.
        QCOMPARE(e->baseData.size(), e->frame.data.size());
    }

    // The base data holds the start values of the message, not the values of the command: Count=1
    // is assigned, yet byte 0 of the base stays 4.
    void encodesStartValuesAndLabels()
    {
        const CanSignalSet set = build(database(kDbc), QString());
        CanMessageCommand c = command(QStringLiteral("Starts"), QStringLiteral("Count=1"));
        const std::optional<CanSignalSet::Encoded> e = set.encode(c, nullptr, false, nullptr);
        QVERIFY(e);
        // The integer start value 3.6 rounds to 4; the float one stays 0.
        QCOMPARE(e->baseData.toHex(), QByteArray("0400000000000000"));
        // The label is the database name, also when the command refers to the message by ID. A
        // text message has no name and is labelled with its formatted ID.
        QCOMPARE(e->label, QStringLiteral("Starts"));
        QCOMPARE(e->cycleMs, 0);
        // The DBC sets no cycle time for Starts, which gives 0 above; a cycle time in the command
        // is passed on.
        c.cycleMs = 250;
        QCOMPARE(set.encode(c, nullptr, false, nullptr)->cycleMs, 250);

        const std::optional<CanSignalSet::Encoded> byId =
            set.encode(command(QStringLiteral("0x400"), QStringLiteral("Count=1")), nullptr, false, nullptr);
        QCOMPARE(byId->label, QStringLiteral("Starts"));
        const CanSignalSet text = build({}, QStringLiteral("18FF0001 A : 0|8@1+"));
        QCOMPARE(text.encode(command(QStringLiteral("18FF0001"), QStringLiteral("A=1")), nullptr, false, nullptr)->label,
                 QStringLiteral("0x18FF0001"));
    }

    // The same definition gives different frames depending on the link, so length and FD flag are
    // settled only when encoding. A at bit 72 needs 10 bytes: J1939 keeps them as they are, a
    // plain link needs an FD frame of 12.
    void encodesForTheLinksTransport()
    {
        const CanSignalSet set = build({}, QStringLiteral("18FF0001 A : 72|8@1+\n7E0 B : 80|8@1+\n123 C : 72|8@1+"));
        // An extended FD text message goes classic when the transport is J1939.
        std::optional<CanSignalSet::Encoded> e =
            set.encode(command(QStringLiteral("18FF0001"), QStringLiteral("A=1")), nullptr, true, nullptr);
        QVERIFY(e);
        QCOMPARE(e->frame.fd, false);
        QCOMPARE(e->frame.data.size(), 10);
        e = set.encode(command(QStringLiteral("18FF0001"), QStringLiteral("A=1")), nullptr, false, nullptr);
        QCOMPARE(e->frame.fd, true);
        QCOMPARE(e->frame.data.size(), 12);
        // Over ISO-TP the payload is as long as the signals need, unpadded.
        const std::optional<IsoTpPairMap> pairs = parseIsoTpPairs(QStringLiteral("7E0:7E8"));
        QVERIFY(pairs);
        // B ends at bit 88, which is 11 bytes. The pair map contains 7E0, so ISO-TP does the
        // segmenting and no valid FD length has to be reached, while the FD flag of the command is
        // kept.
        e = set.encode(command(QStringLiteral("7E0"), QStringLiteral("B=1"), true), nullptr, false, &*pairs);
        QVERIFY(e);
        QCOMPARE(e->frame.fd, true);
        QCOMPARE(e->frame.data.size(), 11);
        QCOMPARE(e->frame.isoTp, false);
        // Without ISO-TP the same message is a plain FD frame of 12 bytes.
        e = set.encode(command(QStringLiteral("7E0"), QStringLiteral("B=1")), nullptr, false, nullptr);
        QCOMPARE(e->frame.data.size(), 12);
        QVERIFY(e->frame.fd);
    }

    // Raw bytes are padded with 00 only for FD, where 10 is not a valid length; classic data keeps
    // its length, and the limits are the same as for signals.
    void encodesRawData_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("result");
        QTest::newRow("fd padded to 12") << QStringLiteral("0x7FF") << QByteArray(10, 1) << true
                                         << QStringLiteral("010101010101010101010000");
        QTest::newRow("classic as it is") << QStringLiteral("0x7FF") << QByteArray(3, 2) << false
                                          << QStringLiteral("020202");
        QTest::newRow("classic long standard") << QStringLiteral("0x7FF") << QByteArray(9, 2) << false
                                               << QStringLiteral("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID");
        QTest::newRow("fd too long") << QStringLiteral("0x7FF") << QByteArray(65, 2) << true
                                     << QStringLiteral("CAN FD 数据最多 64 字节");
    }

    void encodesRawData()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, data);
        QFETCH(bool, fd);
        QFETCH(QString, result);
        const CanSignalSet set = build(database(kDbc), QString());
        CanMessageCommand c = command(message, QString(), fd);
        // The command has no signal text, so the payload itself is what gets encoded.
        c.payload = data;
        QString error;
        const std::optional<CanSignalSet::Encoded> e = set.encode(c, &error, false, nullptr);
        QCOMPARE(e ? QString::fromLatin1(e->frame.data.toHex()) : error, result);
        if (e)
            QVERIFY(e->writeMask.isEmpty() && e->baseData.isEmpty());
    }

    // Both refusals happen before any frame is made.
    void refusesCommandsTheMessageCannotTake()
    {
        const CanSignalSet set = build(database(kDbc), QString());
        CanMessageCommand c = command(QStringLiteral("Engine"), QStringLiteral("Gear=1"));
        // Engine is defined by signals, so a payload marked as a template is rejected even though
        // its 8 bytes would fit.
        c.templatePayload = true;
        c.payload = QByteArray(8, 0);
        QString error;
        QVERIFY(!set.encode(c, &error, false, nullptr));
        QCOMPARE(error, QStringLiteral("报文 Engine 使用 CAN 信号定义，无法按 HEX 模板字段发送"));
        // Assigning a fresh command also clears the template flag and payload set above.
        c = command(QStringLiteral("0x7FF"), QStringLiteral("Gear=1"));
        // An error found while the command was prepared is handed through word for word, ahead of
        // any complaint about the unknown ID or signal.
        c.payloadError = QStringLiteral("prepared text");
        QVERIFY(!set.encode(c, &error, false, nullptr));
        QCOMPARE(error, QStringLiteral("prepared text"));
    }

    // Different messages may each have a Gear. The bare names Gear and Gear.text are then listed
    // once, at their first place, while the qualified names keep the signals apart.
    void listsNames()
    {
        const CanSignalSet set = build(
            database("BO_ 1 Msg: 8 N\n SG_ Gear : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 2 Other: 8 N\n"
                     " SG_ Gear : 0|8@1+ (1,0) [0|0] \"\" N\nVAL_ 1 Gear 1 \"R\" ;\nVAL_ 2 Gear 2 \"N\" ;\n"),
            QStringLiteral("123 Gear : 8|8@1+\n123 Aux : 16|8@1+"));
        // Only messages with a name are listed, so 0x123, known from text alone, does not appear.
        QCOMPARE(set.messageNames(), (QStringList{"Msg", "Other"}));
        QCOMPARE(set.signalNames(), (QStringList{"Msg.Gear", "Gear", "Msg.Gear.text", "Gear.text", "Other.Gear",
                                                 "Other.Gear.text", "0x123.Gear", "0x123.Aux", "Aux"}));
        // The question is asked per ID: Other.Gear is a known name but belongs to ID 2, so ID 1
        // does not contain it.
        QVERIFY(set.containsSignal(CanId{1, false}, QStringLiteral("Gear")));
        QVERIFY(set.containsSignal(CanId{1, false}, QStringLiteral("Msg.Gear")));
        QVERIFY(!set.containsSignal(CanId{1, false}, QStringLiteral("Other.Gear")));
        QVERIFY(set.containsSignal(CanId{0x123, false}, QStringLiteral("0x123.Aux")));
        QVERIFY(!set.containsSignal(CanId{0x124, false}, QStringLiteral("Aux")));
    }
};

QTEST_GUILESS_MAIN(TestCanSignalSet)
#include "tst_cansignalset.moc"
