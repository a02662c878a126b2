/*
 * Hands DBC bytes to parseDbc and checks what comes back against a compact text picture of the
 * database and a list of expected warnings. Each test with a matching _data slot takes its rows
 * from there; dump turns the parsed database into the picture, and the small builders above the
 * class spell out the warnings. Warnings are mostly compared as whole strings in order, so
 * wording, line numbers and sequence in the builders must agree exactly with the reader. Line
 * numbers count from 1 in the bytes of the row, so text put in front of a fixture shifts every
 * number expected after it. The later slots need no picture: they count messages and signals,
 * compare line endings, look messages up, damage a file and read from disk.
 */
#include "core/can/candatabase.h"
#include "core/parsing/textcodec.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "common/files.h"
#include "common/testpaths.h"

using namespace vtl;

namespace {

// Signedness shows for integers alone: a float, double or ASCII signal returns its mark before
// isSigned is looked at. A 32-bit signal declared "1-" and then made a float therefore prints as
// "F:f", while a signed integer prints as "Wide-".
QString typeMark(const CanSignalDef &s)
{
    switch (s.valueType) {
    case CanValueType::Float: return QStringLiteral(":f");
    case CanValueType::Double: return QStringLiteral(":d");
    case CanValueType::Ascii: return QStringLiteral(":a");
    // Leaves the switch for the signedness test below. An enumerator without a case of its own
    // would end up there too and print like an integer.
    case CanValueType::Integer: break;
    }
    return s.isSigned ? QStringLiteral("-") : QString();
}

// One line per database: "Name 0x064 8 [cyc=N] [fd] [j1939]: signals; ...", each signal
// with its type, unit, value table and start value when it has them.
QString dump(const CanDatabase &db)
{
    // Messages and signals are printed in the order the database holds them, so an expected string
    // also fixes that order. Factor and offset are not printed, and a change in them goes
    // unnoticed by the rows that compare this text.
    QStringList messages;
    for (const CanMessageDef &m : db.messages) {
        QString text = m.name + QLatin1Char(' ') + formatCanId(m.id, m.extended) + QLatin1Char(' ')
                       + QString::number(m.length);
        // Zero means no cycle time and prints nothing, so a message without the attribute and one
        // whose value was cut down to 0 look the same here.
        if (m.cycleMs)
            text += QStringLiteral(" cyc=%1").arg(m.cycleMs);
        if (m.fd)
            text += QStringLiteral(" fd");
        if (m.j1939)
            text += QStringLiteral(" j1939");
        text += QLatin1Char(':');
        for (const CanSignalDef &s : m.signals) {
            text += QLatin1Char(' ') + s.name + typeMark(s);
            if (!s.unit.isEmpty())
                text += QLatin1Char('"') + s.unit + QLatin1Char('"');
            // A table that exists but has no entries still prints "{}". That keeps a VAL_
            // statement whose entries were all unusable apart from a signal that had no VAL_
            // statement.
            if (s.valueTable) {
                QStringList entries;
                // The entries come out by ascending key, not as written: a statement listing 3, 2,
                // 1, 0 is expected as {0=...,1=...,2=...,3=...}.
                for (auto it = s.valueTable->cbegin(); it != s.valueTable->cend(); ++it)
                    entries.append(QString::number(it.key()) + QLatin1Char('=') + it.value());
                text += QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
            }
            // Tests whether a start value is present, not whether it differs from zero, so a start
            // value of 0 would print "=0".
            if (s.startValue)
                text += QLatin1Char('=') + QString::number(*s.startValue);
        }
        messages.append(text);
    }
    return messages.join(QStringLiteral("; "));
}

// The warning for a line or statement that was dropped while reading went on. The number is turned
// into a string first because the form of arg() that takes several values at once accepts strings,
// and it fills them in one pass, so a percent sign inside `what` is not taken for a placeholder.
QString skipped(int line, const QString &what)
{
    return QStringLiteral("DBC 第 %1 行: %2，已跳过").arg(QString::number(line), what);
}

QString unterminated(int line, const char *keyword, int next)
{
    return QStringLiteral("DBC 第 %1 行: %2 语句缺少结尾的分号，在第 %3 行前结束")
        .arg(QString::number(line), QLatin1String(keyword), QString::number(next));
}

// A cut for a missing ';' that lets in messages and signals the lexical rules would have
// kept in the statement up to line `until`.
QString cutLettingIn(int line, const char *keyword, int next, int until, const QStringList &held)
{
    return QStringLiteral("DBC 第 %1 行: %2 语句缺少结尾的分号，在第 %3 行前结束；它本会延续到第 %4 行，其间这些行读作语句: %5")
        .arg(QString::number(line), QLatin1String(keyword), QString::number(next), QString::number(until),
             held.join(QStringLiteral("、")));
}

// Text after a statement's ';' that no statement begins; `held`: what was read up to line
// `until`, where a quote closes.
QString textAfterSemicolon(int line, const char *keyword, int until = 0, const QStringList &held = {})
{
    const QString head = QStringLiteral("DBC 第 %1 行: %2 语句的分号之后还有文字，不是语句，已跳过")
                             .arg(QString::number(line), QLatin1String(keyword));
    // `until` matters only together with `held`. With nothing held no quote closes later, and the
    // default 0 must not reach the text.
    if (held.isEmpty())
        return head;
    return head + QStringLiteral("；引号到第 %1 行才闭合，其间这些行读作语句或跳过: %2")
                      .arg(QString::number(until), held.join(QStringLiteral("、")));
}

// Names a line that is neither a message, a signal nor another statement, such as the last line
// `end";` of a comment that was cut too early.
QString heldText(int line)
{
    return QStringLiteral("文字（第 %1 行）").arg(line);
}

// `held`: the lines its quotes held, as heldMessage and heldStatement name them.
QString unpaired(int line, const char *keyword, int next, const QStringList &held)
{
    // The counterpart of kept: here the lines between the quotes were read as statements, there
    // they stayed text. `line` is the start of the statement, which may lie above the line with
    // the stray quote.
    return QStringLiteral("DBC 第 %1 行: %2 语句的引号未配对，在第 %3 行前结束，引号内的这些行读作语句: %4")
        .arg(QString::number(line), QLatin1String(keyword), QString::number(next), held.join(QStringLiteral("、")));
}

// Keyword lines inside quotes closed as written: kept as text, and said so.
QString kept(int line, const char *keyword, const QStringList &held)
{
    return QStringLiteral("DBC 第 %1 行: %2 语句的引号内有以关键字开头的行，按闭合的引号读作文本，未读作语句: %3")
        .arg(QString::number(line), QLatin1String(keyword), held.join(QStringLiteral("、")));
}

// The expected lists name a signal line only where no message line stands before it in the same
// held text. Signals below a held message are covered by the name of that message.
QString heldSignal(const char *name, int line)
{
    return QStringLiteral("信号 %1（第 %2 行）").arg(QLatin1String(name), QString::number(line));
}

QString heldMessage(const char *name, int line)
{
    return QStringLiteral("报文 %1（第 %2 行）").arg(QLatin1String(name), QString::number(line));
}

// Serves the keywords other than message and signal lines, which have names of their own to show.
// Here the keyword and the line are the whole identification.
QString heldStatement(const char *keyword, int line)
{
    return QStringLiteral("%1 语句（第 %2 行）").arg(QLatin1String(keyword), QString::number(line));
}

// `doubtful`: the values whose entries the warning says may be missing or wrong.
QString valuesByForm(int line, const char *signal, int entries, const QStringList &doubtful = {})
{
    // `entries` counts what was read, not what was written. For `0 "off 1 "on" ;` one entry comes
    // out, so the call is (3, "S", 1, {"0", "1"}): one read, two values in doubt.
    const QString head = QStringLiteral("DBC 第 %1 行: VAL_ 语句的引号未配对，信号 %2 的值描述按 %3 条读取")
                             .arg(QString::number(line), QLatin1String(signal), QString::number(entries));
    if (doubtful.isEmpty())
        return head;
    return head + QStringLiteral("，这些值的描述可能缺失或有误: ") + doubtful.join(QStringLiteral("、"));
}

// Passes the bytes of the literal on as they are, without checking or converting them; one fixture
// puts the byte FF in on purpose. The length comes from the terminating zero, so a literal with a
// zero byte inside would be cut there.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// Two messages of a signal each, lines 1 to 4, for the statements after them.
const char *const kTwoSignals = "BO_ 100 M: 8 N\n SG_ Mode : 0|8@1+ (1,0) [0|0] \"\" N\n"
                                "BO_ 101 B: 8 N\n SG_ B_S : 0|8@1+ (1,0) [0|0] \"\" N\n";

// An attribute value is an index into this list, counted from 0, so the reserved entries are
// needed to hold their places: J1939PG is 3, StandardCAN_FD is 14 and ExtendedCAN_FD is 15.
// Removing one would shift the codes the rows below use.
const char *const kVFrameFormatEnum =
    "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\",\"J1939PG\","
    "\"reserved\",\"reserved\",\"reserved\",\"reserved\",\"reserved\",\"reserved\",\"reserved\","
    "\"reserved\",\"reserved\",\"reserved\",\"StandardCAN_FD\",\"ExtendedCAN_FD\";\n";

} // namespace

class TestDbcReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Many rows end with a message called Again that repeats an id. It is refused with a warning
    // that carries its line number, which shows whether the reader still counts lines correctly
    // after the quoted text in front of it.
    void readsFixtures_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QStringList>("warnings");

        const QByteArray plain = utf8("VERSION \"\"\nBO_ 100 Engine: 8 ECU\n"
                                      " SG_ Speed : 0|16@1+ (0.1,0) [0|250] \"km/h\" Dash\n");
        const QString plainDump = QStringLiteral("Engine 0x064 8: Speed\"km/h\"");
        QTest::newRow("utf-8") << plain << plainDump << QStringList();
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + plain << plainDump
                                         << QStringList();

        // Units, comments and value descriptions in GBK (written by Python's codec); the
        // bytes are not valid UTF-8.
        QTest::newRow("gbk file") << vtltest::readBytes(vtltest::sourcePath("tests/core/can/data/gbk.dbc"))
                                  << QStringLiteral("Pump 0x064 8: T\"摄氏度\" State{0=停止,1=运行,2=故障（需复位）}")
                                  << QStringList();
        // The bytes before FF are valid UTF-8 for two characters. One invalid byte is enough to
        // have the whole file decoded as GBK, so those characters are expected as GBK makes them
        // out. The expected unit goes through decodeGbk itself, hence the row checks the choice of
        // the codec and not its table.
        const QByteArray mixed = utf8("BO_ 100 Pump: 8 N\n SG_ T : 0|8@1+ (1,0) [0|0] \"温度\xFF\" N\n");
        QTest::newRow("one bad byte makes the whole file gbk")
            << mixed
            << QStringLiteral("Pump 0x064 8: T\"%1\"").arg(decodeGbk(QByteArray("\xE6\xB8\xA9\xE5\xBA\xA6\xFF")))
            << QStringList();

        // 2147484159 is 0x80000000 + 0x1FF: bit 31 is the extended mark and is taken off, leaving
        // id 0x1FF printed with eight digits. With 100 bytes and no declared frame format the
        // message counts as J1939.
        QTest::newRow("bit 31 marks an extended id that may be long")
            << utf8("BO_ 2147484159 Big: 100 N\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" N\n")
            << QStringLiteral("Big 0x000001FF 100 j1939: A") << QStringList();
        // 2048 is 0x800, one above the largest 11-bit id. The signal line after the refused
        // message must go with it, without a warning of its own; otherwise it would be attached to
        // some other message.
        QTest::newRow("standard id above 0x7FF skips the message and its signals")
            << utf8("BO_ 2048 M1: 8 N\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 1 M2: 8 N\n")
            << QStringLiteral("M2 0x001 8:")
            << QStringList{skipped(1, QStringLiteral("报文 M1 的 ID 无效或重复"))};
        // This length makes the message line itself malformed, which costs one message. Compare
        // the 100-byte message with a standard id in failsWholeFile, which rejects the file.
        QTest::newRow("1786 bytes is malformed even when extended")
            << utf8("BO_ 2147484159 Big: 1786 N\nBO_ 1 M2: 8 N\n") << QStringLiteral("M2 0x001 8:")
            << QStringList{skipped(1, QStringLiteral("报文格式错误"))};
        // Two ways for the id to fail: it is missing, or it is 4294967296, which is 2^32 and one
        // more than 32 bits can hold. Neither stops the messages after it.
        QTest::newRow("malformed message line")
            << utf8("BO_ Big: 8 N\nBO_ 4294967296 Huge: 8 N\nBO_ 1 M2: 8 N\n")
            << QStringLiteral("M2 0x001 8:")
            << QStringList{skipped(1, QStringLiteral("报文格式错误")), skipped(2, QStringLiteral("报文格式错误"))};
        // The container for signals that belong to no message is dropped together with its signals
        // and without a warning. Its written id is 0xC0000000, with bit 31 set, yet it must not
        // show up as an extended message.
        QTest::newRow("independent signals pseudo-message")
            << utf8("BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n"
                    " SG_ Lost : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 1 M2: 8 N\n")
            << QStringLiteral("M2 0x001 8:") << QStringList();
        // The first message with an id stays. Signal X belongs to the refused second one and must
        // not be added to A.
        QTest::newRow("repeated written id")
            << utf8("BO_ 5 A: 8 N\nBO_ 5 B: 8 N\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" N\n")
            << QStringLiteral("A 0x005 8:") << QStringList{skipped(2, QStringLiteral("报文 B 的 ID 无效或重复"))};
        // The written numbers are 0x80000005 and 0xA0000005. Duplicates are judged by the number
        // as written, so both stay although each has id 5 once the upper bits are taken off.
        QTest::newRow("written ids differing in bits 29 and 30 are two messages")
            << utf8("BO_ 2147483653 A: 8 N\nBO_ 2684354565 B: 8 N\n")
            << QStringLiteral("A 0x00000005 8:; B 0x00000005 8:")
            << QStringList();
        QTest::newRow("signals before any message are dropped")
            << utf8(" SG_ X : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 1 M: 8 N\n") << QStringLiteral("M 0x001 8:")
            << QStringList();
        // "M" alone marks the switch, which is an ordinary signal and stays. "m0", "m1" and also
        // "m2M", a switch that is multiplexed itself, are dropped. The warning comes once for the
        // message, at the first dropped line, 3.
        QTest::newRow("multiplexed signals: switch kept, one warning")
            << utf8("BO_ 1 Mux: 8 N\n SG_ Sw M : 0|8@1+ (1,0) [0|0] \"\" N\n"
                    " SG_ A m0 : 8|8@1+ (1,0) [0|0] \"\" N\n SG_ B m1 : 8|8@1+ (1,0) [0|0] \"\" N\n"
                    " SG_ C m2M : 16|8@1+ (1,0) [0|0] \"\" N\n")
            << QStringLiteral("Mux 0x001 8: Sw")
            << QStringList{skipped(3, QStringLiteral("报文 Mux 的多路复用信号不支持"))};
        QTest::newRow("repeated signal name keeps the first")
            << utf8("BO_ 1 M: 8 N\n SG_ A : 0|8@1- (1,0) [0|0] \"\" N\n SG_ A : 8|8@1+ (1,0) [0|0] \"\" N\n")
            << QStringLiteral("M 0x001 8: A-") << QStringList{skipped(3, QStringLiteral("报文 M 的信号 A 重复"))};
        QTest::newRow("signal body that does not parse")
            << utf8("BO_ 1 M: 8 N\n SG_ A : 0|8@2+ (1,0) [0|0] \"\" N\n SG_ F : 0|16@1f (1,0) [0|0] \"\" N\n")
            << QStringLiteral("M 0x001 8:")
            << QStringList{skipped(2, QStringLiteral("信号格式错误")),
                           skipped(3, QStringLiteral("信号 F 是 float，长度必须是 32 位"))};
        QTest::newRow("comment with ';', escapes and line breaks")
            << utf8("BO_ 1 M: 8 N\nCM_ BO_ 1 \"a; \\\"quoted; \\\" text\nsecond; line\nthird\";\n"
                    "BO_ 1 Again: 8 N\n")
            << QStringLiteral("M 0x001 8:") << QStringList{skipped(5, QStringLiteral("报文 Again 的 ID 无效或重复"))};
        // A statement without its ';' ends before the next line that starts a statement,
        // with a warning naming both lines, instead of swallowing the messages after it.
        QTest::newRow("comment without semicolon")
            << utf8("BO_ 1 A: 8 N\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" N\nCM_ \"Front target\"\n"
                    "BO_ 2 B: 8 N\n SG_ Y : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 3 C: 8 N\nCM_ SG_ 2 Y \"fine\";\n")
            << QStringLiteral("A 0x001 8: X; B 0x002 8: Y; C 0x003 8:")
            << QStringList{cutLettingIn(3, "CM_", 4, 7, {heldMessage("B", 4), heldMessage("C", 6)})};
        QTest::newRow("comment whose quote never closes")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"Front target;\n\nBO_ 2 B: 8 N\n SG_ Y : 0|8@1+ (1,0) [0|0] \"\" N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8: Y") << QStringList{unpaired(2, "CM_", 4, {heldMessage("B", 4)})};
        // Quoted text that closes is read whole, whatever its lines start with; a quote that
        // never closes (it pairs with a later statement's) or a missing ';' after closed text
        // still ends the statement before the messages it would swallow. The warning of an
        // unpaired quote names the messages and statements it held, which are read.
        QTest::newRow("closed comments quoting keyword lines")
            << vtltest::readBytes(vtltest::sourcePath("tests/core/can/data/closed_comments.dbc"))
            << QStringLiteral("Limits 0x201 8 cyc=100: MaxSpeed\"km/h\" MaxTorque\"Nm\"; "
                              "Status 0x202 8 cyc=20: Mode{0=Off,1=Eco,2=Normal,3=Sport} Fault")
            << QStringList{kept(25, "CM_", {heldMessage("OldLimits", 26)}), kept(29, "CM_", {heldStatement("VAL_", 31)})};
        QTest::newRow("unclosed quote, closed comment without semicolon")
            << vtltest::readBytes(vtltest::sourcePath("tests/core/can/data/unclosed_comments.dbc"))
            << QStringLiteral("RADAR_STATUS 0x201 8: STATE{0=off,1=on}; TRACK_0 0x210 8 cyc=50: LONG_DIST\"m\" VALID; "
                              "TRACK_1 0x211 8: LONG_DIST\"m\"")
            << QStringList{unpaired(9, "CM_", 11, {heldMessage("TRACK_0", 11), heldStatement("CM_", 15)}),
                           cutLettingIn(15, "CM_", 19, 22, {heldMessage("TRACK_1", 19)}),
                           kept(15, "CM_", {heldMessage("TRACK_OLD", 16)})};
        QTest::newRow("unclosed quote that pairs with a later comment's")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"unclosed\nBO_ 2 B: 8 N\n SG_ Y : 0|8@1+ (1,0) [0|0] \"\" N\n"
                    "CM_ BO_ 2 \"x; y\";\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8: Y")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldStatement("CM_", 5)})};
        // Paired with the quotes of a later text that escapes quotes, the stray quote seems to
        // close right before a ';': the messages between still count.
        QTest::newRow("unclosed quote, a later comment with escaped quotes")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"unclosed\nBO_ 2 B: 8 N\n SG_ Y : 0|8@1+ (1,0) [0|0] \"km/h\" N\n"
                    "CM_ SG_ 2 Y \"say \\\"hi\\\" now\";\nBO_ 3 C: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8: Y\"km/h\"; C 0x003 8:")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldStatement("CM_", 5)})};
        // The quotes around the unit are escaped here, so the first quote that can close the text
        // is the one before the final ';'. Message B is therefore text, whereas the same line with
        // plain quotes in the row above is read.
        QTest::newRow("closed comment quoting a line with escaped quotes")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"was:\nBO_ 2 B: 8 N\n SG_ Y : 0|8@1+ (1,0) [0|0] \\\"km/h\\\" N\";\n")
            << QStringLiteral("A 0x001 8:") << QStringList{kept(2, "CM_", {heldMessage("B", 3)})};
        // No warning about the missing ';' is expected: the end of the file follows the closed
        // text, and no later statement could have been swallowed.
        QTest::newRow("closed comment without semicolon at the end of the file")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"was:\nBO_ 2 B: 8 N\nuntil V2\"\n")
            << QStringLiteral("A 0x001 8:") << QStringList{kept(2, "CM_", {heldMessage("B", 3)})};
        // An inch mark leaves the quote before the ';' open: it pairs with the quotes of later
        // lines, and the statement ends before the first line it held. Those are read and named.
        QTest::newRow("two comments with inch marks")
            << utf8("BO_ 1 A: 8 N\nCM_ SG_ 1 Pos \"Pipe 2\" diameter\";\nBO_ 2 B: 8 N\n"
                    " SG_ Y : 0|8@1+ (1,0) [0|0] \"mm\" N\nCM_ SG_ 2 Y \"Pipe 3\" diameter\"  ;  \nBO_ 3 C: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8: Y\"mm\"; C 0x003 8:")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldStatement("CM_", 5)}),
                           unpaired(5, "CM_", 6, {heldMessage("C", 6)})};
        QTest::newRow("inch mark at the end of a multi-line comment")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"Pipe 2\" diameter,\nsee the drawing\";\nBO_ 2 B: 8 N\n"
                    "CM_ BO_ 2 \"the 3\" line\";\nBO_ 3 C: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8:; C 0x003 8:")
            << QStringList{unpaired(2, "CM_", 4, {heldMessage("B", 4), heldStatement("CM_", 5)}),
                           unpaired(5, "CM_", 6, {heldMessage("C", 6)})};
        QTest::newRow("inch mark before a comment without its quote closed")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"the 2\" pipe\";\nBO_ 2 B: 8 N\nCM_ BO_ 2 \"open\nBO_ 3 C: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8:; C 0x003 8:")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldStatement("CM_", 4)}),
                           unpaired(4, "CM_", 5, {heldMessage("C", 5)})};
        // The last backslash of a Windows path escapes the closing quote, and an inch mark
        // whose ';' stands alone on the next line leaves a quote open: each pairs with later
        // quotes, and the statement ends before the lines it held. Later line numbers count.
        QTest::newRow("windows path before an inch mark")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"Logged to C:\\can\\logs\\\";\nBO_ 2 B: 8 N\n"
                    " SG_ Y : 0|8@1+ (1,0) [0|0] \"mm\" N\nCM_ SG_ 2 Y \"Pipe 3\" diameter\";\nBO_ 3 C: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8: Y\"mm\"; C 0x003 8:")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldStatement("CM_", 5)}),
                           unpaired(5, "CM_", 6, {heldMessage("C", 6)})};
        QTest::newRow("windows path before a plain comment")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"Logged to C:\\can\\logs\\\"  ;\nBO_ 2 B: 8 N\n"
                    "CM_ BO_ 2 \"plain\";\nBO_ 2 Again: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8:")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldStatement("CM_", 4), heldMessage("Again", 5)}),
                           skipped(5, QStringLiteral("报文 Again 的 ID 无效或重复"))};
        QTest::newRow("inch marks with the semicolon on the next line")
            << utf8("BO_ 1 A: 8 N\nCM_ SG_ 1 Pos \"Pipe 2\" diameter\"\n;\nBO_ 2 B: 8 N\n"
                    " SG_ Y : 0|8@1+ (1,0) [0|0] \"mm\" N\nCM_ SG_ 2 Y \"Pipe 3\" diameter\"\n;\n"
                    "BO_ 3 C: 8 N\nBO_ 3 Again: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8: Y\"mm\"; C 0x003 8:")
            << QStringList{unpaired(2, "CM_", 4, {heldMessage("B", 4), heldStatement("CM_", 6)}),
                           unpaired(6, "CM_", 8, {heldMessage("C", 8), heldMessage("Again", 9)}),
                           skipped(9, QStringLiteral("报文 Again 的 ID 无效或重复"))};
        QTest::newRow("semicolon on the next line, blanks and crlf")
            << QByteArray("BO_ 1 A: 8 N\r\nCM_ BO_ 1 \"the 2\" pipe\" \t\r\n  ;  \r\nBO_ 2 B: 8 N\r\n"
                          "CM_ BO_ 2 \"fine\"\r\n;\r\nCM_ BO_ 2 \"C:\\logs\\\"\r\n;\r\nBO_ 3 C: 8 N\r\n"
                          "BO_ 3 Again: 8 N\r\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8:; C 0x003 8:")
            << QStringList{unpaired(2, "CM_", 4,
                                    {heldMessage("B", 4), heldStatement("CM_", 5), heldStatement("CM_", 7),
                                     heldMessage("C", 9), heldMessage("Again", 10)}),
                           unpaired(7, "CM_", 9, {heldMessage("C", 9), heldMessage("Again", 10)}),
                           skipped(10, QStringLiteral("报文 Again 的 ID 无效或重复"))};
        // A quote that never closes, paired with a later text's quote: where the line that
        // closes the pairing goes on with words and a stray quote after the ';', the lines
        // between are read and named. Whole statements after the ';' show no stray quote.
        QTest::newRow("unclosed quote paired with a text that begins with ';'")
            << utf8("BO_ 100 A: 8 N\nCM_ BO_ 100 \"never closed\nBO_ 101 B: 8 N\n"
                    " SG_ Y : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 102 C: 8 N\n SG_ Z : 0|8@1+ (1,0) [0|0] \"\" N\n"
                    "CM_ SG_ 102 Z \"; separated list\";\nBO_ 103 D: 8 N\n")
            << QStringLiteral("A 0x064 8:; B 0x065 8: Y; C 0x066 8: Z; D 0x067 8:")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldMessage("C", 5), heldStatement("CM_", 7)})};
        QTest::newRow("closed comment, a whole statement after its ';'")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"was:\nBO_ 2 B: 8 N\n"
                    "until V2\"; BA_ \"GenMsgCycleTime\" BO_ 1 50;\n")
            << QStringLiteral("A 0x001 8 cyc=50:") << QStringList{kept(2, "CM_", {heldMessage("B", 3)})};
        QTest::newRow("unclosed quote holding no message line")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"open\nBA_ \"GenMsgCycleTime\" BO_ 1 50;\n")
            << QStringLiteral("A 0x001 8 cyc=50:") << QStringList{unpaired(2, "CM_", 3, {heldStatement("BA_", 3)})};
        {
            QByteArray many = "CM_ \"never closed\n";
            QStringList messages;
            QStringList named;
            for (int i = 1; i <= 10; ++i) {
                many += "BO_ " + QByteArray::number(i) + " M" + QByteArray::number(i) + ": 8 N\n";
                // Rebuilds what formatCanId gives for a standard id, three upper-case hex digits:
                // message 10 becomes "00A".
                const QString id = QString::number(i, 16).toUpper().rightJustified(3, u'0');
                messages.append(QStringLiteral("M%1 0x%2 8:").arg(QString::number(i), id));
                if (i <= 8)
                    named.append(QStringLiteral("报文 M%1（第 %2 行）").arg(i).arg(i + 1));
            }
            // All ten messages must be read even though the warning names eight; the tail after
            // the list gives the full count.
            QTest::newRow("unclosed quote before many messages names the first eight")
                << many << messages.join(QStringLiteral("; "))
                << QStringList{unpaired(1, "CM_", 2, named) + QStringLiteral(" …（共 10 条）")};
        }
        // The attribute takes effect although its ';' is missing. The keyword that ends it is
        // indented by a tab, so the indent must be skipped before the keyword is compared. No
        // message or signal lies before the next ';', hence the short form of the warning.
        QTest::newRow("attribute without semicolon still counts")
            << utf8("BO_ 1 A: 8 N\nBA_ \"GenMsgCycleTime\" BO_ 1 50\n"
                    "\tBA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 100;\nBO_ 2 B: 8 N\n")
            << QStringLiteral("A 0x001 8 cyc=50:; B 0x002 8:") << QStringList{unterminated(2, "BA_", 3)};
        QTest::newRow("signal lines inside a statement do not end it")
            << utf8("BO_ 1 A: 8 N\nBA_ \"GenSigStartValue\"\n SG_ 1 X 5;\nBO_ 2 B: 8 N\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8:") << QStringList();
        // A backslash right before a line break inside quotes escapes nothing: the next line
        // is seen, and counted, in a CRLF file and an LF file alike.
        QTest::newRow("backslash at the end of a line inside quotes")
            << utf8("BO_ 257 A: 8 N\nCM_ BO_ 258 \"Logged to C:\\can\\\nBO_ 258 B: 8 N\n"
                    " SG_ Y : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 258 Again: 8 N\n")
            << QStringLiteral("A 0x101 8:; B 0x102 8: Y")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3), heldMessage("Again", 5)}),
                           skipped(5, QStringLiteral("报文 Again 的 ID 无效或重复"))};
        QTest::newRow("closed text over lines ending in a backslash")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"path C:\\can\\\nlogs\";\nBO_ 1 Again: 8 N\n")
            << QStringLiteral("A 0x001 8:") << QStringList{skipped(4, QStringLiteral("报文 Again 的 ID 无效或重复"))};
        // Escaped quotes keep a text open across a ';' at the end of its line: the lines up to
        // its closing '";' are text, even when they read like statements.
        QTest::newRow("escaped quotes before a line end, then a signal line")
            << utf8("BO_ 100 M: 8 N\n SG_ A : 0|8@1+ (1,0) [0|255] \"\" N\nCM_ BO_ 100 \"Write \\\"A\\\";\n"
                    " SG_ X : 8|8@1+ (1,0) [0|255] \\\"\\\" N\";\n")
            << QStringLiteral("M 0x064 8: A") << QStringList{kept(3, "CM_", {heldSignal("X", 4)})};
        QTest::newRow("escaped quotes before a line end, then a message line")
            << utf8("BO_ 100 M: 8 N\nCM_ BO_ 100 \"Example \\\"frame\\\";\nBO_ 300 Fake: 8 N\";\n")
            << QStringLiteral("M 0x064 8:") << QStringList{kept(2, "CM_", {heldMessage("Fake", 3)})};
        // Value texts with an inch mark before their closing quote: read by the statement's
        // form, value and text after value and text, and said so.
        QTest::newRow("inch marks before the closing quotes of value texts")
            << utf8("BO_ 260 M: 8 N\n SG_ S4b : 0|8@1+ (1,0) [0|0] \"\" N\n"
                    "VAL_ 260 S4b 0 \"1/2\"\" 1 \"3/4\"\" 2 \"1\"\" ;\n")
            << QStringLiteral("M 0x104 8: S4b{0=1/2\",1=3/4\",2=1\"}") << QStringList{valuesByForm(3, "S4b", 3)};
        QTest::newRow("inch marks in value texts before more statements")
            << utf8("BO_ 260 M: 8 N\n SG_ S4b : 0|8@1+ (1,0) [0|0] \"\" N\n SG_ T : 8|8@1+ (1,0) [0|0] \"\" N\n"
                    "VAL_ 260 S4b 0 \"1/2\"\" 1 \"3/4\"\" 2 \"1\"\" ;\nBA_ \"GenMsgCycleTime\" BO_ 260 100;\n"
                    "VAL_ 260 T 0 \"off\" 1 \"on\" ;\n")
            << QStringLiteral("M 0x104 8 cyc=100: S4b{0=1/2\",1=3/4\",2=1\"} T{0=off,1=on}")
            << QStringList{valuesByForm(4, "S4b", 3)};
        // The text of value 0 starts at the first quote and, by the form of the statement, ends at
        // the quote before the ';'. It swallows `1 "on`, so one entry is read and both values are
        // named as doubtful.
        QTest::newRow("value text never closed")
            << utf8("BO_ 260 M: 8 N\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" N\nVAL_ 260 S 0 \"off 1 \"on\" ;\n")
            << QStringLiteral("M 0x104 8: S{0=off 1 \"on}") << QStringList{valuesByForm(3, "S", 1, {"0", "1"})};
        // The quote opens before 50 and takes in the rest of the file, so no cycle time is set.
        // There is no later statement to end at, and the warning speaks of the end of the file.
        QTest::newRow("attribute value open at the end of the file")
            << utf8("BO_ 1 A: 8 N\nBA_ \"GenMsgCycleTime\" BO_ 1 \"50;\n")
            << QStringLiteral("A 0x001 8:")
            << QStringList{QStringLiteral("DBC 第 2 行: BA_ 语句的引号到文件末尾仍未闭合")};
        // The same open quote in a comment is passed over in silence: no line after it starts a
        // statement and no attribute value is lost.
        QTest::newRow("comment open at the end of the file")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"open;\nno statement here\n") << QStringLiteral("A 0x001 8:")
            << QStringList();
        // A text kept whole holds statement lines only when written as one: a multi-line
        // attribute string too, but not a second text after words.
        QTest::newRow("attribute string over lines holding a message line")
            << utf8("BO_ 1 A: 8 N\nBA_ \"Note\" BO_ 1 \"was:\nBO_ 2 Old: 8 N\";\n") << QStringLiteral("A 0x001 8:")
            << QStringList{kept(2, "BA_", {heldMessage("Old", 3)})};
        QTest::newRow("two texts, the second holding a message line")
            << utf8("BO_ 1 A: 8 N\nCM_ BO_ 1 \"Pipe 2\" diameter\"\nBO_ 2 B: 8 N\n\";\n")
            << QStringLiteral("A 0x001 8:; B 0x002 8:")
            << QStringList{unpaired(2, "CM_", 3, {heldMessage("B", 3)})};
        // Value texts written carelessly are read by the form of the statement, value and
        // text after value and text: a ';' inside a text whose line's quotes do not pair ends
        // nothing before the ';' ending the line, and the last backslash of a path before a
        // closing quote followed by the next value and its quote closes its text. Where an
        // entry may still be lost or run into another, the warning names its values.
        const QByteArray twoSignals = kTwoSignals;
        // Strict pairing would join the third quote with the one before x, leaving `x;y` outside
        // the quotes and its ';' free to end the statement after two pairs. Read as value and text
        // in turn, the line gives four entries.
        QTest::newRow("a ';' in a value text after an inch mark")
            << twoSignals + "VAL_ 101 B_S 3 \"12\" pipe\" 2 \"x;y\" 1 \"On\" 0 \"Off\" ;\n"
            << QStringLiteral("M 0x064 8: Mode; B 0x065 8: B_S{0=Off,1=On,2=x;y,3=12\" pipe}")
            << QStringList{valuesByForm(5, "B_S", 4)};
        QTest::newRow("a path's last backslash before a value text's closing quote")
            << twoSignals + "VAL_ 100 Mode 2 \"C:\\cal\\\" 1 \"On\" 0 \"Off\" ;\n"
            << QStringLiteral("M 0x064 8: Mode{0=Off,1=On,2=C:\\cal\\}; B 0x065 8: B_S")
            << QStringList{valuesByForm(5, "Mode", 3)};
        // There are four quotes here, an even number, so counting them does not show the mistake.
        // What does is that the one text read contains something shaped like another value and its
        // quote.
        QTest::newRow("a value text left open before the next entries")
            << twoSignals + "VAL_ 100 Mode 0 \"Open0 1 \"1\" pipe\" ;\n"
            << QStringLiteral("M 0x064 8: Mode{0=Open0 1 \"1\" pipe}; B 0x065 8: B_S")
            << QStringList{valuesByForm(5, "Mode", 1, {"0", "1"})};
        QTest::newRow("a path before entries that a later quote runs together")
            << twoSignals + "VAL_ 100 Mode 0 \"C:\\v0\\\" 1 \"1\" pipe\" 2 \"Value2\" ;\n"
            << QStringLiteral("M 0x064 8: Mode{0=C:\\v0\\,1=1\" pipe,2=Value2}; B 0x065 8: B_S")
            << QStringList{valuesByForm(5, "Mode", 3)};
        // No entry can be told from the next, so the table exists but stays empty. The list names
        // at most eight values, and the total is written into the eighth string because the names
        // are joined with a separator that must not come before the tail.
        QTest::newRow("value texts never closed name the first eight values")
            << twoSignals + "VAL_ 100 Mode 0 \"x 1 \"x 2 \"x 3 \"x 4 \"x 5 \"x 6 \"x 7 \"x 8 \"x 9 \"x ;\n"
            << QStringLiteral("M 0x064 8: Mode{}; B 0x065 8: B_S")
            << QStringList{valuesByForm(5, "Mode", 0, {"0", "1", "2", "3", "4", "5", "6", "7 …（共 10 条）"})};
        QTest::newRow("a value text whose quotes pair holds a ';'")
            << twoSignals + "VAL_ 100 Mode 0 \"a;b\" 1 \"c\" ;\n"
            << QStringLiteral("M 0x064 8: Mode{0=a;b,1=c}; B 0x065 8: B_S") << QStringList();
        // A comment's inch mark closes its quote early, and a ';' in its text then ends the
        // statement: the text after that ';' and the lines up to the quote that closes the
        // text are named with the messages and signals read from them.
        QTest::newRow("an inch mark then ';' in a comment holding a message line")
            << twoSignals + "CM_ BO_ 258 \"Pipe 2\" wide; old layout:\nBO_ 999 Ghost: 8 ECU\nend\";\n"
            << QStringLiteral("M 0x064 8: Mode; B 0x065 8: B_S; Ghost 0x3E7 8:")
            << QStringList{textAfterSemicolon(5, "CM_", 7, {heldMessage("Ghost", 6), heldText(7)})};
        QTest::newRow("an inch mark then ';' in a comment holding a signal line")
            << twoSignals + "CM_ BO_ 258 \"Pipe 2\" wide; old layout:\n SG_ G : 8|8@1+ (1,0) [0|0] \"\" N\nend\";\n"
            << QStringLiteral("M 0x064 8: Mode; B 0x065 8: B_S G")
            << QStringList{textAfterSemicolon(5, "CM_", 7, {heldSignal("G", 6), heldText(7)})};
        QTest::newRow("text after a ';' that no quote closes")
            << twoSignals + "CM_ BO_ 100 \"note\"; see the manual\nBO_ 102 C: 8 N\n"
            << QStringLiteral("M 0x064 8: Mode; B 0x065 8: B_S; C 0x066 8:")
            << QStringList{textAfterSemicolon(5, "CM_")};
        QTest::newRow("more ';' or a statement after a ';' is no text")
            << twoSignals + "CM_ BO_ 100 \"note\";;\nCM_ BO_ 101 \"x\"; BA_ \"GenMsgCycleTime\" BO_ 101 20;\n"
            << QStringLiteral("M 0x064 8: Mode; B 0x065 8 cyc=20: B_S") << QStringList();
        // Any blank that the main loop skips before a keyword also makes a line a statement's
        // for the lexer: a message line indented by it is not swallowed by a careless comment.
        const std::pair<const char *, QByteArray> blanks[] = {
            {"a no-break space", "\xC2\xA0"}, {"an ideographic space", "\xE3\x80\x80"}, {"a form feed", "\f"},
            {"a tab and a no-break space", "\t\xC2\xA0"}};
        // The blank stands before two message lines and a signal line. The no-break and the
        // ideographic space take two and three bytes in UTF-8, so a test for ASCII blanks would
        // miss them and leave B and C inside the comment.
        for (const auto &[name, blank] : blanks) {
            QTest::addRow("a message line indented by %s after a careless comment", name)
                << "BO_ 100 A: 8 N\n SG_ SA : 0|8@1+ (1,0) [0|0] \"\" N\nCM_ BO_ 100 \"never closed;\n" + blank
                       + "BO_ 101 B: 8 N\n" + blank + " SG_ SB : 0|8@1+ (1,0) [0|0] \"\" N\n" + blank
                       + "BO_ 102 C: 8 N\nCM_ BO_ 102 \"x\";\n"
                << QStringLiteral("A 0x064 8: SA; B 0x065 8: SB; C 0x066 8:")
                << QStringList{unpaired(3, "CM_", 4, {heldMessage("B", 4), heldMessage("C", 6), heldStatement("CM_", 7)})};
        }
        // The keywords in this list stand alone without ';', and there is a blank line among them.
        // Read as statements they would produce a warning for a missing ';' each time; none is
        // expected.
        QTest::newRow("symbol list after NS_ is not read as statements")
            << utf8("NS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\n\tVAL_\nBS_:\nBU_: A B\nBO_ 1 M: 8 N\n")
            << QStringLiteral("M 0x001 8:") << QStringList();

        const QByteArray twelveBytes = utf8("BO_ 1 M: 12 N\n");
        // Code 14 is the entry StandardCAN_FD, but the id is written with bit 31. The message
        // becomes FD and stays extended: the frame format does not override what the id says.
        QTest::newRow("vframeformat enum from the file")
            << QByteArray(kVFrameFormatEnum) + "BO_ 2147483649 M: 8 N\nBA_ \"VFrameFormat\" BO_ 2147483649 14;\n"
            << QStringLiteral("M 0x00000001 8 fd:") << QStringList();
        // With no definition in the file there is no list to index, and 14 must still mean FD.
        QTest::newRow("vframeformat code without a definition")
            << utf8("BO_ 1 M: 8 N\nBA_ \"VFrameFormat\" BO_ 1 14;\n") << QStringLiteral("M 0x001 8 fd:")
            << QStringList();
        // Entry 3 is called "reserved" in this file, which says nothing about the format. The code
        // then counts by its number, and 3 means J1939.
        QTest::newRow("vframeformat code 3 through a reserved enum entry")
            << utf8("BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\",\"reserved\";\n"
                    "BO_ 2147483649 M: 8 N\nBA_ \"VFrameFormat\" BO_ 2147483649 3;\n")
            << QStringLiteral("M 0x00000001 8 j1939:") << QStringList();
        QTest::newRow("quoted vframeformat is taken literally")
            << utf8("BO_ 1 M: 8 N\nBA_ \"VFrameFormat\" BO_ 1 \"StandardCAN_FD\";\n")
            << QStringLiteral("M 0x001 8 fd:") << QStringList();
        // Twelve bytes do not fit a classic frame, so the length makes the message FD. The default
        // for the attribute does not prevent this; the next row shows that a value set on the
        // message itself does.
        QTest::newRow("12 bytes without an own frame format is fd despite the default")
            << QByteArray(kVFrameFormatEnum) + "BA_DEF_DEF_ \"VFrameFormat\" \"StandardCAN\";\n" + twelveBytes
            << QStringLiteral("M 0x001 12 fd:") << QStringList();
        QTest::newRow("12 bytes declared standard stays classic")
            << QByteArray(kVFrameFormatEnum) + twelveBytes + "BA_ \"VFrameFormat\" BO_ 1 0;\n"
            << QStringLiteral("M 0x001 12:") << QStringList();
        // Both messages are longer than the 64 bytes FD allows. A has no frame format and is taken
        // for J1939; B declares FD, and the declaration is followed despite the length.
        QTest::newRow("100-byte extended message is j1939, or fd when declared")
            << utf8("BO_ 2147483649 A: 100 N\nBO_ 2147483650 B: 100 N\n"
                    "BA_ \"VFrameFormat\" BO_ 2147483650 \"ExtendedCAN_FD\";\n")
            << QStringLiteral("A 0x00000001 100 j1939:; B 0x00000002 100 fd:") << QStringList();
        // The network-wide attribute makes A a J1939 message although A sets nothing itself. For C
        // its own frame format comes first: code 14 makes it FD and not J1939.
        QTest::newRow("network protocol type j1939")
            << utf8("BA_DEF_ \"ProtocolType\" STRING ;\nBA_ \"ProtocolType\" \"J1939\";\n"
                    "BO_ 2147483649 A: 8 N\nBO_ 2147483650 B: 8 N\nBO_ 3 C: 12 N\n"
                    "BA_ \"ProtocolType\" BO_ 2147483650 \"\";\nBA_ \"VFrameFormat\" BO_ 3 14;\n")
            << QStringLiteral("A 0x00000001 8 j1939:; B 0x00000002 8:; C 0x003 12 fd:") << QStringList();
        // The value is in lower case, so the comparison must ignore case. It comes from the
        // default alone and marks even a message with a standard id.
        QTest::newRow("protocol type default j1939")
            << utf8("BA_DEF_ \"ProtocolType\" STRING ;\nBA_DEF_DEF_ \"ProtocolType\" \"j1939\";\nBO_ 1 A: 8 N\n")
            << QStringLiteral("A 0x001 8 j1939:") << QStringList();
        // Fractions are cut off, so 100.9 gives 100 and the default 0.5 gives 0, which means none.
        // A negative number, a text, and 3000000000, which is above the 2147483647 a 32-bit int
        // can hold, also end as no cycle time, without a warning.
        QTest::newRow("cycle times")
            << utf8("BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\nBA_DEF_DEF_ \"GenMsgCycleTime\" 0.5;\n"
                    "BO_ 1 A: 8 N\nBO_ 2 B: 8 N\nBO_ 3 C: 8 N\nBO_ 4 D: 8 N\nBO_ 5 E: 8 N\n"
                    "BA_ \"GenMsgCycleTime\" BO_ 1 100.9;\nBA_ \"GenMsgCycleTime\" BO_ 2 -20;\n"
                    "BA_ \"GenMsgCycleTime\" BO_ 4 \"x\";\nBA_ \"GenMsgCycleTime\" BO_ 5 3000000000;\n")
            << QStringLiteral("A 0x001 8 cyc=100:; B 0x002 8:; C 0x003 8:; D 0x004 8:; E 0x005 8:")
            << QStringList();
        // 1.5 is no whole number, so Bad gets a table without entries. For Wide,
        // 18446744073709551615 is 2^64 - 1 and becomes -1 as a signed 64-bit key, so "all"
        // replaces "minus"; the value without a quoted text adds nothing. The last statement names
        // no message id and is passed over.
        QTest::newRow("value descriptions")
            << utf8("BO_ 100 M: 8 N\n SG_ Gear : 0|8@1+ (1,0) [0|0] \"\" N\n"
                    " SG_ Bad : 8|8@1+ (1,0) [0|0] \"\" N\n SG_ Wide : 16|8@1- (1,0) [0|0] \"\" N\n"
                    "VAL_ 100 Gear 0 \"P\" 1 \"R\" 2 \"N\" 3 \"D\" ;\nVAL_ 100 Bad 1.5 \"x\" ;\n"
                    "VAL_ 100 Wide -1 \"minus\" 18446744073709551615 \"all\" 2 unquoted ;\n"
                    "VAL_ Env 1 \"ignored\" ;\n")
            << QStringLiteral("M 0x064 8: Gear{0=P,1=R,2=N,3=D} Bad{} Wide-{-1=all}") << QStringList();
        // A type that does not fit the length is refused and the signal stays an integer: Temp has
        // 16 bits where a float needs 32. Type 2 on the 64-bit D gives a double. The warning
        // carries the name of the signal and no line number.
        QTest::newRow("signal value types")
            << utf8("BO_ 100 M: 8 N\n SG_ Temp : 0|16@1+ (1,0) [0|0] \"\" N\n"
                    " SG_ F : 0|32@1- (1,0) [0|0] \"\" N\n SG_ D : 0|64@1+ (1,0) [0|0] \"\" N\n"
                    "SIG_VALTYPE_ 100 Temp : 1;\nSIG_VALTYPE_ 100 F : 1;\nSIG_VALTYPE_ 100 D : 2;\n")
            << QStringLiteral("M 0x064 8: Temp F:f D:d")
            << QStringList{QStringLiteral("信号 Temp 是 float，长度必须是 32 位")};
        // Code 8 lies beyond the two entries of the enum and still means ASCII. Vin starts at bit
        // 0 and is 4 whole bytes; its value table is absent from the picture, as a text signal has
        // none. Odd starts at bit 3 and is removed, not turned back into an integer.
        QTest::newRow("sig type 8 makes ascii; an unaligned one is removed")
            << utf8("BA_DEF_ SG_ \"SigType\" ENUM \"Default\",\"Range\";\nBO_ 100 M: 8 N\n"
                    " SG_ Vin : 0|32@1- (1,0) [0|0] \"\" N\n SG_ Odd : 3|16@1+ (1,0) [0|0] \"\" N\n"
                    "BA_ \"SigType\" SG_ 100 Vin 8;\nBA_ \"SigType\" SG_ 100 Odd 8;\n"
                    "VAL_ 100 Vin 1 \"one\" ;\n")
            << QStringLiteral("M 0x064 8: Vin:a")
            << QStringList{QStringLiteral("ASCII 信号 Odd 需要字节对齐，长度为 1–255 字节")};
        // A has no value of its own and takes the default 2; B keeps 3.6, unrounded, since its own
        // value goes before the default.
        QTest::newRow("start values from the default and the signal")
            << utf8("BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 100;\nBA_DEF_DEF_ \"GenSigStartValue\" 2;\n"
                    "BO_ 100 M: 8 N\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" N\n SG_ B : 8|8@1+ (1,0) [0|0] \"\" N\n"
                    "BA_ \"GenSigStartValue\" SG_ 100 B 3.6;\n")
            << QStringLiteral("M 0x064 8: A=2 B=3.6") << QStringList();
    }

    // Also runs the rows of readsWhatTheEarlierReaderRead, so the three column names and their
    // types must stay the same in both _data slots.
    void readsFixtures()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, messages);
        QFETCH(QStringList, warnings);
        QString error;
        const std::optional<CanDatabase> db = parseDbc(dbc, &error);
        QVERIFY2(db, qPrintable(error));
        // Checked before the warnings, and a failed comparison leaves the function. A row that
        // misreads its messages therefore reports the messages, and its warnings show up only
        // after that is put right.
        QCOMPARE(dump(*db), messages);
        QCOMPARE(db->warnings, warnings);
    }

    // A quote never closed (a text without its end, an inch mark, the last backslash of a
    // Windows path) and an inch mark in a later comment: every message between them is read,
    // and so is every cycle time and value table, and the warning names what the quotes held.
    void keepsWhatStrayQuotesHold_data()
    {
        // `named` holds fragments of warnings, not whole ones. The rows differ in where each
        // statement ends, and the fragments leave that open.
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QStringList>("named");
        const QByteArray head = "VERSION \"\"\n\nBU_: N\n\n";
        const QByteArray a = "BO_ 100 A: 8 N\n SG_ SA : 0|8@1+ (1,0) [0|255] \"\" N\n";
        const QByteArray bc = "BO_ 101 B: 8 N\n SG_ SB : 0|8@1+ (1,0) [0|255] \"\" N\n\n"
                              "BO_ 102 C: 8 N\n SG_ SC : 0|8@1+ (1,0) [0|255] \"\" N\n";
        const QByteArray attributes = "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 1000;\n"
                                      "BA_ \"GenMsgCycleTime\" BO_ 100 10;\nBA_ \"GenMsgCycleTime\" BO_ 101 20;\n"
                                      "VAL_ 100 SA 0 \"off\" 1 \"on\" ;\nVAL_ 101 SB 0 \"off\" 1 \"on\" ;\n";
        // Shared by the rows where nothing may be lost. The 30 for C comes from a statement placed
        // behind the last stray quote, so it also shows that reading is back in step at the end of
        // the file.
        const QString read = QStringLiteral("A 0x064 8 cyc=10: SA{0=off,1=on}; B 0x065 8 cyc=20: SB{0=off,1=on}; "
                                            "C 0x066 8 cyc=30: SC");
        // What follows "CM_ BO_ 100 " in the first comment. Each variant leaves a quote open, by
        // having one quote, three quotes, or a second one that a backslash escapes, and none has a
        // ';'.
        const std::pair<const char *, QByteArray> firsts[] = {
            {"never closed", "\"never closed\n"},
            {"inch mark without ';'", "\"Pipe 2\" diameter\"\n"},
            {"windows path without ';'", "\"logged to C:\\logs\\\"\n"},
        };
        // What follows the words `"2" pipe` in the later comment. Its quote is the third there, so
        // this comment too leaves one open, with the ';' in three different places.
        const std::pair<const char *, QByteArray> seconds[] = {
            {"with ';'", "\";\n"},
            {"';' on the next line", "\"\n;\n"},
            {"without ';'", "\"\n"},
        };
        // Three by three combinations, each in two layouts, make 18 rows that all expect the same
        // database.
        for (const auto &[firstName, first] : firsts) {
            for (const auto &[secondName, second] : seconds) {
                QTest::addRow("between messages: %s, an inch mark %s", firstName, secondName)
                    << head + a + "\nCM_ BO_ 100 " + first + "\n" + bc + "\nCM_ SG_ 102 SC \"2\" pipe" + second
                           + attributes + "BA_ \"GenMsgCycleTime\" BO_ 102 30;\n"
                    << read << QStringList{heldMessage("B", 10), heldMessage("C", 13)};
                QTest::addRow("after the messages: %s, an inch mark %s", firstName, secondName)
                    << head + a + "\n" + bc + "\nCM_ BO_ 100 " + first + attributes + "CM_ SG_ 102 SC \"2\" pipe"
                           + second + "BA_ \"GenMsgCycleTime\" BO_ 102 30;\n"
                    << read << QStringList{heldStatement("BA_", 16), heldStatement("VAL_", 18)};
            }
        }
        const std::pair<const char *, QByteArray> carriers[] = {
            {"value description", "VAL_ 100 SA 0 \"off\" 1 \"on\" 2 \"2\" pipe\" ;\n"},
            {"attribute string", "BA_ \"Note\" BO_ 100 \"Pipe 2\" diameter\";\n"},
            {"signal group", "SIG_GROUP_ 100 Pipe_2\" 1 : SA;\n"},
        };
        // A value description reads its inch mark by its form and ends at its own ';': it
        // holds nothing.
        for (const auto &[name, line] : carriers) {
            // Splits the expectations: the value description is read by its form and gives SA the
            // entry 2, while the other two carriers leave SA without a table and hold messages B
            // and C in their quotes.
            const bool values = line.startsWith("VAL_");
            // The usual table for SA is taken out of the attributes, so that what is printed for
            // SA comes from the carrier line and a second VAL_ statement cannot hide a misread
            // first one.
            QTest::addRow("a stray quote in a %s between messages", name)
                << head + a + "\n" + line + "\n" + bc + "\nCM_ SG_ 102 SC \"2\" pipe\";\n"
                       + QByteArray(attributes).replace("VAL_ 100 SA 0 \"off\" 1 \"on\" ;\n", "")
                       + "BA_ \"GenMsgCycleTime\" BO_ 102 30;\n"
                << QString(read).replace(QStringLiteral("SA{0=off,1=on}"),
                                         values ? QStringLiteral("SA{0=off,1=on,2=2\" pipe}") : QStringLiteral("SA"))
                << (values ? QStringList{valuesByForm(8, "SA", 3)}
                           : QStringList{heldMessage("B", 10), heldMessage("C", 13)});
        }
        // The ';' right after the opening quote of the later text looks like the end of a
        // statement once the stray quote has paired with that opening quote. B and C would then
        // vanish as if the first comment had been closed properly.
        QTest::newRow("a later text that begins with ';' and goes over two lines")
            << head + a + "\nCM_ BO_ 100 \"never closed\n\n" + bc + "\nCM_ SG_ 102 SC \"; separated\nlist\";\n"
                   + attributes + "BA_ \"GenMsgCycleTime\" BO_ 102 30;\n"
            << read << QStringList{heldMessage("B", 10), heldMessage("C", 13)};
    }

    void keepsWhatStrayQuotesHold()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, messages);
        QFETCH(QStringList, named);
        QString error;
        const std::optional<CanDatabase> db = parseDbc(dbc, &error);
        QVERIFY2(db, qPrintable(error));
        QCOMPARE(dump(*db), messages);
        for (const QString &what : std::as_const(named)) {
            // A fragment may appear in whichever warning, and further warnings do not fail the
            // row. The full lists are checked in readsFixtures.
            const bool found = std::any_of(db->warnings.cbegin(), db->warnings.cend(),
                                           [&](const QString &w) { return w.contains(what); });
            QVERIFY2(found, qPrintable(what + QStringLiteral(" not named in: ") + db->warnings.join(u'\n')));
        }
    }

    // Whole files: each reads every message, signal, cycle time and value table its text
    // defines, however far apart its stray quotes stand.
    void readsEveryMessageOfCarelessFiles_data()
    {
        // Counts stand in for the picture, since a picture of thousands of messages would be of no
        // use in a failure report.
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("signalCount");
        QTest::addColumn<int>("cycleTimes");
        QTest::addColumn<int>("valueTables");
        // Its comments carry no ';'; one ends in a Windows path, a later one holds an inch mark.
        QTest::newRow("radar")
            << vtltest::readBytes(vtltest::sourcePath("tests/core/can/data/radar_comments.dbc")) << 19 << 70 << 19
            << 17;
        // One comment never closed, an inch mark in another eight messages later.
        QTest::newRow("adas")
            << vtltest::readBytes(vtltest::sourcePath("tests/core/can/data/adas_comments.dbc")) << 33 << 99 << 33
            << 33;
        // The same signal name in each message is allowed, as names have to differ only within a
        // message.
        const QByteArray signalLine = " SG_ S : 0|8@1+ (1,0) [0|255] \"\" N\n";
        // Extended ids, as 20,000 do not fit in 11 bits.
        const auto extended = [](int i) { return QByteArray::number(0x80000000u + quint32(i)); };
        // The comment has to repeat the id as written, with bit 31 set, and the same helper builds
        // both numbers.
        QByteArray far = "BO_ " + extended(0) + " M0: 8 N\n" + signalLine + "CM_ BO_ " + extended(0) + " \"never closed\n";
        for (int i = 1; i <= 20000; ++i)
            far += "BO_ " + extended(i) + " M" + QByteArray::number(i) + ": 8 N\n" + signalLine;
        // The second comment is in the last message and supplies the quotes the first one could
        // pair with. The cycle time behind it belongs to message 0, so the count of 1 shows that
        // statements after the far quote are still read.
        far += "CM_ SG_ " + extended(20000) + " S \"2\" pipe\";\nBA_ \"GenMsgCycleTime\" BO_ " + extended(0) + " 10;\n";
        // 20001 is message 0 and the 20,000 from the loop, with one signal in each.
        QTest::newRow("an inch mark 20,000 messages after a stray quote") << far << 20001 << 20001 << 1 << 0;
        // Each comment has three quotes and no ';', so an open quote from one runs into the next
        // throughout the file. A cut made one line too late would cost a message.
        QByteArray every;
        for (int i = 0; i < 10000; ++i) {
            const QByteArray id = extended(i);
            every += "BO_ " + id + " M" + QByteArray::number(i) + ": 8 N\n" + signalLine + "CM_ BO_ " + id
                     + " \"Pipe 2\" diameter\"\n";
        }
        QTest::newRow("every comment without ';' and with an inch mark") << every << 10000 << 10000 << 0 << 0;
    }

    void readsEveryMessageOfCarelessFiles()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(int, messages);
        QFETCH(int, signalCount);
        QFETCH(int, cycleTimes);
        QFETCH(int, valueTables);
        QString error;
        const std::optional<CanDatabase> db = parseDbc(dbc, &error);
        QVERIFY2(db, qPrintable(error));
        int signalsRead = 0, cycles = 0, tables = 0;
        for (const CanMessageDef &m : db->messages) {
            signalsRead += int(m.signals.size());
            // Counts messages with a positive cycle time, so a value read as 0 is missing from the
            // sum and shows as a difference.
            cycles += m.cycleMs > 0 ? 1 : 0;
            for (const CanSignalDef &s : m.signals)
                tables += s.valueTable ? 1 : 0;
        }
        QCOMPARE(db->messages.size(), messages);
        QCOMPARE(signalsRead, signalCount);
        QCOMPARE(cycles, cycleTimes);
        QCOMPARE(tables, valueTables);
        // Each of these files has careless comments, so an empty list would mean that something
        // was repaired without telling the user.
        QVERIFY(!db->warnings.isEmpty());
        // Every warning names a line of the file; none counts lines the file does not have.
        const int lines = int(dbc.count('\n')) + 1;
        // Matches a number between the two characters that frame a line number in the warnings.
        // The total in a tail such as "共 10 条" is written differently and is not taken for a line.
        static const QRegularExpression lineNumber(QStringLiteral("第 (\\d+) 行"));
        for (const QString &w : db->warnings) {
            // One warning can carry many line numbers, for the statement, its end and the lines it
            // held, so the check goes through all matches and not just the first.
            for (auto it = lineNumber.globalMatch(w); it.hasNext();)
                QVERIFY2(it.next().captured(1).toInt() <= lines, qPrintable(w));
        }
    }

    // Shapes that the reader before the strict lexical reading read right, each read the same
    // now: value texts whose quotes touch the values after them or hold lines that begin with
    // a keyword, in value descriptions and named value tables, with more entries after them;
    // a comment whose opening quote touches the id; texts with ';', escapes and line breaks;
    // prose lines beginning with a keyword in a closed comment (nothing to name); blanks of
    // every kind before a line. Where a closed text keeps a line that would have made a
    // message, the warning names it.
    void readsWhatTheEarlierReaderRead_data()
    {
        // The same three columns as in readsFixtures_data, because that test's body reads them by
        // name for these rows too.
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QStringList>("warnings");
        const QByteArray h = kTwoSignals;
        const QString plain = QStringLiteral("M 0x064 8: Mode; B 0x065 8: B_S");
        QTest::newRow("a closing quote touching the next value")
            << h + "VAL_ 100 Mode 0 \"Off\"1 \"On\" 2 \"Auto\";\n"
            << QStringLiteral("M 0x064 8: Mode{0=Off,1=On,2=Auto}; B 0x065 8: B_S") << QStringList();
        // "BO_ manual" starts with a keyword but has neither id nor length and could not be a
        // message. It stays part of the text, and no warning is due because nothing was lost.
        QTest::newRow("a value text holding a keyword line, not the last")
            << h + "VAL_ 100 Mode 0 \"Off: see\nBO_ manual\" 1 \"On\";\n"
            << QStringLiteral("M 0x064 8: Mode{0=Off: see\nBO_ manual,1=On}; B 0x065 8: B_S") << QStringList();
        QTest::newRow("a value text holding a keyword line before more entries")
            << h + "VAL_ 101 B_S 0 \"Off\" 1 \"On,\nBO_ mode\" 2 \"Error\" ;\n"
            << QStringLiteral("M 0x064 8: Mode; B 0x065 8: B_S{0=Off,1=On,\nBO_ mode,2=Error}") << QStringList();
        QTest::newRow("a gear position table of eight, one text over two lines")
            << utf8("BO_ 1088 Getriebe_11: 8 Gateway\n SG_ GE_Fahrstufe : 0|4@1+ (1,0) [0|15] \"\" Gateway\n"
                    "VAL_ 1088 GE_Fahrstufe 0 \"P\" 1 \"R\" 2 \"N\" 3 \"D\" 4 \"S: sport program,\n"
                    "BO_ only when selected\" 5 \"M: manual\" 6 \"Init\" 7 \"Error\" ;\n")
            << QStringLiteral("Getriebe_11 0x440 8: GE_Fahrstufe{0=P,1=R,2=N,3=D,4=S: sport program,\n"
                              "BO_ only when selected,5=M: manual,6=Init,7=Error}")
            << QStringList();
        // Named tables do not appear in the picture. What the row shows is that the statement ends
        // at its own ';' and that both messages after it are read, without a warning.
        QTest::newRow("a named value table holding a keyword line")
            << "VAL_TABLE_ Gears 0 \"P: park,\nBO_ lock engaged\" 1 \"R\" 2 \"N\" ;\n" + h << plain << QStringList();
        QTest::newRow("a comment whose opening quote touches the id")
            << h + "CM_ BO_ 100\"Example:\nBO_ 300 Fake: 8 ECU\nend\";\nBO_ 200 Other: 8 N\n"
            << plain + QStringLiteral("; Other 0x0C8 8:") << QStringList{kept(5, "CM_", {heldMessage("Fake", 6)})};
        // Two of the prose lines start with a keyword, and one ends in a ';' as well. Neither
        // would have added a message, so nothing is reported, in contrast to the row before.
        QTest::newRow("prose lines beginning with VERSION and FILTER in a closed comment")
            << h + "CM_ BU_ ECU \"Engine controller.\nVERSION 2 moved the limits;\nFILTER settings are in the tool.\";\n"
                   "BO_ 102 C: 8 N\n"
            << plain + QStringLiteral("; C 0x066 8:") << QStringList();
        // The comment holds a message line and a signal line, and the warning names the message
        // alone, as the signal would have gone with it.
        QTest::newRow("a closed comment quoting a message and its signal")
            << h + "CM_ BO_ 100 \"Replaces:\nBO_ 600 Old: 8 ECU\n SG_ OldS : 0|8@1+ (1,0) [0|1] \\\"\\\" N\nkept\";\n"
                   "BO_ 102 C: 8 N\n"
            << plain + QStringLiteral("; C 0x066 8:") << QStringList{kept(5, "CM_", {heldMessage("Old", 6)})};
        QTest::newRow("a ';' between the paired quotes of a value text")
            << h + "VAL_ 100 Mode 0 \"a;b\" 1 \"c\" ;\n"
            << QStringLiteral("M 0x064 8: Mode{0=a;b,1=c}; B 0x065 8: B_S") << QStringList();
        // The backslashes are gone from the text that is stored: `say \"0\"` in the file gives
        // `say "0"` in the table.
        QTest::newRow("escaped quotes in a value text")
            << h + "VAL_ 100 Mode 0 \"say \\\"0\\\"\" 1 \"x\" ;\n"
            << QStringLiteral("M 0x064 8: Mode{0=say \"0\",1=x}; B 0x065 8: B_S") << QStringList();
        QTest::newRow("escaped quotes and a ';' in a comment")
            << h + "CM_ SG_ 100 Mode \"say \\\"hi\\\"; ok\";\nBO_ 102 C: 8 N\n"
            << plain + QStringLiteral("; C 0x066 8:") << QStringList();
        // In the file each backslash is doubled. The pair before the last quote is one escaped
        // backslash, so the quote behind it closes the text, unlike the single backslash at the
        // end of a Windows path.
        QTest::newRow("escaped backslashes ending a comment")
            << h + "CM_ BO_ 100 \"kept in C:\\\\logs\\\\\";\nBO_ 102 C: 8 N\n"
            << plain + QStringLiteral("; C 0x066 8:") << QStringList();
        QTest::newRow("a comment over lines with ';' in them")
            << h + "CM_ BO_ 100 \"first; still text\nsecond line\nthird\";\nBO_ 102 C: 8 N\n"
            << plain + QStringLiteral("; C 0x066 8:") << QStringList();
        QTest::newRow("an attribute string over lines")
            << "BA_DEF_ BO_ \"Note\" STRING ;\n" + h + "BA_ \"Note\" BO_ 100 \"line one\nline two\";\nBO_ 102 C: 8 N\n"
            << plain + QStringLiteral("; C 0x066 8:") << QStringList();
        QTest::newRow("a signal group")
            << h + "SIG_GROUP_ 100 G 1 : Mode;\nBO_ 102 C: 8 N\n" << plain + QStringLiteral("; C 0x066 8:")
            << QStringList();
        // The literal is split after the ideographic space because a hex escape takes in as many
        // hex digits as follow, and the B of "BO_" is one.
        QTest::newRow("blanks of every kind before lines")
            << utf8("BO_ 100 M: 8 N\n\t\xC2\xA0SG_ Mode : 0|8@1+ (1,0) [0|0] \"\" N\n\xE3\x80\x80"
                    "BO_ 101 B: 8 N\n\f SG_ B_S : 0|8@1+ (1,0) [0|0] \"\" N\n")
            << plain << QStringList();
    }

    // Runs as a plain call, so the columns fetched inside are those of the current row here, and a
    // failure is recorded under this test's name.
    void readsWhatTheEarlierReaderRead()
    {
        readsFixtures();
    }

    // A CRLF file reads as its LF copy: the same messages, values and warnings, with the
    // same line numbers.
    void readsCrlfAsLf_data()
    {
        // One column is enough: what the LF text gives is the expectation for its CRLF copy.
        QTest::addColumn<QByteArray>("dbc");
        QTest::addRow("backslash at the end of a quoted line")
            << utf8("BO_ 257 A: 8 N\nCM_ BO_ 258 \"Logged to C:\\can\\\nBO_ 258 B: 8 N\n"
                    " SG_ Y : 0|8@1+ (1,0) [0|0] \"\" N\nBO_ 258 Again: 8 N\n");
        // The literal is broken before "BO_" so that the B is not read as a further digit of the
        // escape \xA0.
        QTest::addRow("a message line indented by a no-break space")
            << utf8("BO_ 100 A: 8 N\nCM_ BO_ 100 \"never closed;\n\xC2\xA0" "BO_ 101 B: 8 N\n"
                    "\xE3\x80\x80 SG_ SB : 0|8@1+ (1,0) [0|0] \"\" N\n\fBO_ 102 C: 8 N\nCM_ BO_ 102 \"x\";\n");
        QTest::addRow("an inch mark then ';' in a comment")
            << utf8("BO_ 100 A: 8 N\nCM_ BO_ 258 \"Pipe 2\" wide; old layout:\nBO_ 999 Ghost: 8 ECU\nend\";\n");
        QTest::addRow("a ';' in a value text after an inch mark")
            << utf8("BO_ 101 B: 8 N\n SG_ B_S : 0|8@1+ (1,0) [0|0] \"\" N\n"
                    "VAL_ 101 B_S 3 \"12\" pipe\" 2 \"x;y\" 1 \"On\" 0 \"Off\" ;\n");
        // The first table has a line break inside a text, and the picture prints it. The two
        // readings agree only if the CRLF break in the text is brought down to a single line feed.
        QTest::addRow("value texts over lines")
            << utf8("BO_ 1 A: 8 N\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" N\nVAL_ 1 S 0 \"first\nsecond\" 1 \"on\" ;\n"
                    "VAL_ 1 T 0 \"open\nBO_ 2 B: 8 N\n");
    }

    void readsCrlfAsLf()
    {
        QFETCH(QByteArray, dbc);
        const std::optional<CanDatabase> lf = parseDbc(dbc);
        // Works on a copy because replace() changes the array it is called on. The fixtures
        // contain no carriage return, so each line break becomes exactly one CRLF.
        const std::optional<CanDatabase> crlf = parseDbc(QByteArray(dbc).replace("\n", "\r\n"));
        QVERIFY(lf && crlf);
        // Keeps the last comparison from passing on two empty lists: the line numbers are inside
        // the warnings, so each fixture has to cause at least one.
        QVERIFY(!lf->warnings.isEmpty());
        QCOMPARE(dump(*crlf), dump(*lf));
        QCOMPARE(crlf->warnings, lf->warnings);
    }

    void failsWholeFile_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("error");
        // A valid message in front does not save the file. Skipping Big would leave a database
        // that looks complete, so the whole reading fails and the message name is given.
        QTest::newRow("standard message over 64 bytes")
            << utf8("BO_ 1 Fine: 8 N\nBO_ 511 Big: 100 N\n")
            << QStringLiteral("DBC 报文 Big 超过 64 字节，必须使用 29 位扩展帧 ID");
        QTest::newRow("no messages")
            << utf8("VERSION \"1.0\"\n\nNS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\nBS_:\n\nBU_: Node1 Node2\n")
            << QStringLiteral("DBC 文件中没有报文");
        // 4000 is above 0x7FF, so the one message is skipped and none is left. The error is about
        // the empty result, not about the id.
        QTest::newRow("only skipped messages") << utf8("BO_ 4000 M: 8 N\n") << QStringLiteral("DBC 文件中没有报文");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("DBC 文件中没有报文");
    }

    void failsWholeFile()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!parseDbc(dbc, &message));
        QCOMPARE(message, error);
        // The error pointer may be null: the result must be the same, with no text written.
        QVERIFY(!parseDbc(dbc, nullptr));
    }

    void findsMessagesByIdAndName()
    {
        // As written, the ids are 0x98FF50F9, 0x80000005, 0xA0000005 and 5. Without the upper bits
        // A and B are both extended id 5, while S has the same number as a standard id.
        const std::optional<CanDatabase> db = parseDbc(
            "BO_ 2566869241 Req: 8 N\nBO_ 2147483653 A: 8 N\nBO_ 2684354565 B: 8 N\nBO_ 5 S: 8 N\n");
        QVERIFY(db);
        QCOMPARE(db->messageByName(QStringLiteral("Req"))->id, 0x18FF50F9u);
        // Look-up by name tells upper from lower case.
        QVERIFY(!db->messageByName(QStringLiteral("req")));
        // A later message of the same key wins.
        QCOMPARE(db->messageByExactId(CanId{5, true})->name, QStringLiteral("B"));
        // The extended flag is part of the key, so the standard message with number 5 is not
        // hidden by A and B.
        QCOMPARE(db->messageByExactId(CanId{5, false})->name, QStringLiteral("S"));
        // Another priority finds the message through the J1939 index, an exact look-up does not.
        QVERIFY(!db->messageByExactId(CanId{0x0CFF50F9, true}));
        // 0x0CFF50F9 and 0x18FF50F9 differ in the top three bits of the 29, the priority: 3
        // against 6. The rest is equal, so the message is found, and Req needs no J1939 attribute
        // in the file for that.
        QCOMPARE(db->messageById(CanId{0x0CFF50F9, true})->name, QStringLiteral("Req"));
        // J1939 uses 29-bit ids, so the same number without the extended flag must not reach that
        // index.
        QVERIFY(!db->messageById(CanId{0x0CFF50F9, false}));
    }

    void survivesCutAndDamagedFiles()
    {
        // Every cut of a real file, and the same bytes with random damage: a database or a
        // message, never a crash (the sanitizer build runs this too).
        const QByteArray whole = vtltest::readBytes(vtltest::sourcePath("tests/core/can/data/random_1.dbc"));
        // With an unreadable or empty file the loop below would not run once and the test would
        // pass without testing anything.
        QVERIFY(!whole.isEmpty());
        // The fixed seed makes the damage the same on each run, so a failure can be repeated.
        QRandomGenerator rng(5);
        // Starts with a cut of 0, the empty file, and goes on in steps of 37 bytes, which lets the
        // cuts fall at changing places within lines, quotes and numbers.
        for (qsizetype cut = 0; cut < whole.size(); cut += 37) {
            QByteArray bytes = whole.left(cut);
            // Up to four bytes change, fewer when a position comes twice or the new byte equals
            // the old. The empty cut is left alone, as it has no position to choose.
            for (int i = 0; i < 4 && !bytes.isEmpty(); ++i)
                bytes[rng.bounded(int(bytes.size()))] = char(rng.bounded(256));
            QString error;
            const std::optional<CanDatabase> db = parseDbc(bytes, &error);
            // Asks for one or the other: a failure without an error text would leave the user with
            // nothing to go on.
            QVERIFY(db || !error.isEmpty());
        }
    }

    void readsFilesAndReportsMissingOnes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bus.dbc"));
        QVERIFY(vtltest::writeBytes(path, "BO_ 1 M: 8 N\r\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" N\r\n"));
        QString error;
        const std::optional<CanDatabase> db = readDbcFile(path, &error);
        QVERIFY2(db, qPrintable(error));
        // value(0) gives an empty message when the list is empty, so a wrong result fails the
        // comparison and does not index past the end.
        QCOMPARE(db->messages.value(0).signals.size(), 1);
        const QString missing = dir.filePath(QStringLiteral("none.dbc"));
        // `error` is passed in again; the comparison below shows that the failure fills it with
        // the path that could not be read.
        QVERIFY(!readDbcFile(missing, &error));
        QCOMPARE(error, QStringLiteral("无法读取 DBC 文件: %1").arg(missing));
    }
};

// Runs the tests on a core application, without a display. The generated moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDbcReader)
#include "tst_dbcreader.moc"
