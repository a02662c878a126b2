#include "core/can/canid.h"
#include "core/can/cansignaldef.h"
#include "cantestkit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include <cmath>

using namespace vtl;
using cantest::hex;

namespace {

using vtltest::pythonProgram;

CanSignalDef signal(int start, int length, bool motorola = false, bool isSigned = false,
                    double factor = 1, double offset = 0,
                    CanValueType type = CanValueType::Integer)
{
    CanSignalDef s;
    s.name = QStringLiteral("Sig");
    s.startBit = start;
    s.bitLength = length;
    s.motorola = motorola;
    s.isSigned = isSigned;
    s.factor = factor;
    s.offset = offset;
    s.valueType = type;
    return s;
}

struct OracleCase
{
    CanSignalDef def;
    QString order;
    int oracleStart = 0;
    QByteArray data;
};

} // namespace

class TestCanSignalDef : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesLikeCanmatrixOnRandomFrames()
    {
        QRandomGenerator rng(20240611);
        const double factors[] = {1, 0.1, 0.5, 2, -1, 0.001, 3, 0.25, 1e-6, 10, -0.5};
        const double offsets[] = {0, -40, 12.5, 1000, -273.15, 5, 1e6};
        QList<OracleCase> cases;
        QJsonArray requests;
        const QString orders[] = {QStringLiteral("intel"), QStringLiteral("motorola_msb"),
                                  QStringLiteral("motorola_lsb")};
        while (cases.size() < 900) {
            const int size = rng.bounded(2) ? 8 : 64;
            const QString order = orders[rng.bounded(3)];
            // lengths of 64 and 1 and byte multiples matter most; mix them in
            const int pick = rng.bounded(10);
            const int length = pick == 0 ? 64 : pick == 1 ? 1 : pick == 2 ? 8 * (1 + rng.bounded(8))
                                                                          : 1 + rng.bounded(64);
            const int position = rng.bounded(size * 8);
            OracleCase c;
            c.order = order;
            c.oracleStart = position;
            int start = position;
            if (order == QLatin1String("motorola_lsb")) {
                const std::optional<int> msb = motorolaMsbStartBit(position, length);
                if (!msb)
                    continue;
                start = *msb;
            }
            const bool isSigned = rng.bounded(2) == 1;
            const double factor = rng.bounded(3) == 0 ? 1.0 : factors[rng.bounded(int(std::size(factors)))];
            const double offset = rng.bounded(3) == 0 ? 0.0 : offsets[rng.bounded(int(std::size(offsets)))];
            c.def = signal(start, length, order != QLatin1String("intel"), isSigned, factor, offset);
            if (!c.def.fitsPayload(size))
                continue;
            c.data.resize(size);
            for (char &b : c.data)
                b = char(rng.bounded(256));
            cases.append(c);
            QJsonObject r;
            r[QStringLiteral("length")] = length;
            r[QStringLiteral("order")] = order;
            r[QStringLiteral("start")] = c.oracleStart;
            r[QStringLiteral("signed")] = isSigned;
            r[QStringLiteral("factor")] = QString::number(factor, 'g', 17);
            r[QStringLiteral("offset")] = QString::number(offset, 'g', 17);
            r[QStringLiteral("data")] = QString::fromLatin1(c.data.toHex());
            requests.append(r);
        }

        const QString python = pythonProgram();
        QVERIFY2(!python.isEmpty(), "python3 with canmatrix is needed for this test");
        QProcess oracle;
        oracle.start(python, {vtltest::sourcePath("tests/core/can/data/cansignal_oracle.py")});
        QVERIFY2(oracle.waitForStarted(10000), "python3 could not be started");
        oracle.write(QJsonDocument(requests).toJson(QJsonDocument::Compact));
        oracle.closeWriteChannel();
        QVERIFY(oracle.waitForFinished(60000));
        QVERIFY2(oracle.exitStatus() == QProcess::NormalExit && oracle.exitCode() == 0,
                 oracle.readAllStandardError().constData());
        const QJsonArray answers = QJsonDocument::fromJson(oracle.readAllStandardOutput()).array();
        QCOMPARE(answers.size(), cases.size());

        int integers = 0;
        for (int i = 0; i < cases.size(); ++i) {
            const OracleCase &c = cases.at(i);
            const QJsonObject answer = answers.at(i).toObject();
            const QVariant ours = c.def.decode(c.data);
            const QString where = QStringLiteral("%1 start %2 length %3 signed %4 factor %5 offset %6 data %7: ours %8, canmatrix %9")
                                      .arg(c.order).arg(c.oracleStart).arg(c.def.bitLength)
                                      .arg(c.def.isSigned).arg(c.def.factor).arg(c.def.offset)
                                      .arg(QString::fromLatin1(c.data.toHex()), ours.toString(),
                                           answer.value(QStringLiteral("value")).toString());
            QVERIFY2(ours.isValid(), qPrintable(where));
            if (ours.typeId() == QMetaType::LongLong) {
                ++integers;
                QVERIFY2(answer.value(QStringLiteral("int")).toString() == QString::number(ours.toLongLong()),
                         qPrintable(where));
                continue;
            }
            QCOMPARE(ours.typeId(), int(QMetaType::Double));
            const double expected = answer.value(QStringLiteral("value")).toString().toDouble();
            const double scale = std::max({1.0, std::fabs(expected), std::fabs(c.def.offset),
                                           std::fabs(expected - c.def.offset)});
            QVERIFY2(std::fabs(ours.toDouble() - expected) <= 1e-12 * scale, qPrintable(where));
        }
        // both result kinds were exercised
        QVERIFY(integers > 100 && integers < cases.size() - 100);
    }

    void readsSignalText()
    {
        QString error;
        const QString text = QStringLiteral(
            "# speed\n\n0x18FF50E5 SG_ Speed : 7|16@0+ (0.1,0) [0|250] \"km/h\"\n"
            "  // comment\n123 Temp:0|8@1- (1,-40) [-40|215]\n7E0 Text : 7|32@0a\n");
        const auto lines = parseCanSignalLines(text, &error);
        QVERIFY2(lines, qPrintable(error));
        QCOMPARE(lines->size(), 3);
        const CanSignalLine &speed = lines->at(0);
        QCOMPARE(speed.line, 2);
        QCOMPARE(speed.id, (CanId{0x18FF50E5, true}));
        QCOMPARE(speed.signal.name, QStringLiteral("Speed"));
        QCOMPARE(speed.signal.startBit, 7);
        QCOMPARE(speed.signal.bitLength, 16);
        QVERIFY(speed.signal.motorola);
        QVERIFY(!speed.signal.isSigned);
        QCOMPARE(speed.signal.factor, 0.1);
        QCOMPARE(speed.signal.maximum, 250.0);
        QCOMPARE(speed.signal.unit, QStringLiteral("km/h"));
        const CanSignalLine &temp = lines->at(1);
        QCOMPARE(temp.line, 4);
        QCOMPARE(temp.id, (CanId{0x123, false}));
        QVERIFY(temp.signal.isSigned);
        QCOMPARE(temp.signal.offset, -40.0);
        QCOMPARE(lines->at(2).signal.valueType, CanValueType::Ascii);
        QVERIFY(!lines->at(2).signal.isSigned);

        QCOMPARE(canSignalDefText(speed),
                 QStringLiteral("0x18FF50E5 Speed : 7|16@0+ (0.1,0) [0|250] \"km/h\""));
        QCOMPARE(canSignalDefText(temp), QStringLiteral("0x123 Temp : 0|8@1- (1,-40) [-40|215] \"\""));
        QCOMPARE(canSignalRefText(speed.id, speed.signal.name), QStringLiteral("0x18FF50E5.Speed"));

        // the text form reads back to the same definition
        const auto again = parseCanSignalLines(canSignalDefText(speed) + QLatin1Char('\n')
                                               + canSignalDefText(lines->at(2)));
        QVERIFY(again && again->size() == 2);
        QCOMPARE(again->at(0).signal.factor, 0.1);
        QCOMPARE(again->at(1).signal.valueType, CanValueType::Ascii);

        const auto empty = parseCanSignalLines(QStringLiteral("\n  # only\n// comments\n"), &error);
        QVERIFY(empty && empty->isEmpty());
    }

    void refusesBadSignalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString line = QStringLiteral("CAN 信号第 %1 行: %2");
        QTest::newRow("bad id on third line")
            << "123 A : 0|8@1+\n# note\nXYZ B : 0|8@1+\n"
            << line.arg("3", QStringLiteral("CAN ID 无效: %1（十六进制，如 102 或 18FF50E5）").arg("XYZ"));
        QTest::newRow("no body") << "123" << line.arg("1", "信号格式错误");
        QTest::newRow("body mismatch") << "123 A : 0|8@2+" << line.arg("1", "信号格式错误");
        QTest::newRow("multiplexer mark") << "123 A m1 : 0|8@1+" << line.arg("1", "信号格式错误");
        QTest::newRow("receivers after unit") << "123 A : 0|8@1+ (1,0) [0|0] \"\" ECU" << line.arg("1", "信号格式错误");
        QTest::newRow("start bit above int") << "123 A : 99999999999|8@1+" << line.arg("1", "信号格式错误");
        QTest::newRow("factor zero") << "123 A : 0|8@1+ (0,0)" << line.arg("1", "信号 A 的因子、偏移或范围不是数字");
        QTest::newRow("empty factor") << "123 A : 0|8@1+ (,1)" << line.arg("1", "信号 A 的因子、偏移或范围不是数字");
        QTest::newRow("maximum not number") << "123 A : 0|8@1+ (1,0) [0|x]" << line.arg("1", "信号 A 的因子、偏移或范围不是数字");
        QTest::newRow("length 72 text form") << "123 A : 0|72@1+" << line.arg("1", "信号 A 的长度必须在 1–64 位之间");
        QTest::newRow("length 0") << "123 A : 0|0@1+" << line.arg("1", "信号 A 的长度必须在 1–64 位之间");
        QTest::newRow("float length") << "123 A : 0|16@1f" << line.arg("1", "信号 A 是 float，长度必须是 32 位");
        QTest::newRow("double length") << "123 A : 0|32@1d" << line.arg("1", "信号 A 是 double，长度必须是 64 位");
        QTest::newRow("ascii intel unaligned") << "123 A : 4|16@1a" << line.arg("1", "ASCII 信号 A 需要字节对齐，长度为 1–255 字节");
        QTest::newRow("ascii motorola unaligned") << "123 A : 8|16@0a" << line.arg("1", "ASCII 信号 A 需要字节对齐，长度为 1–255 字节");
        QTest::newRow("ascii odd length") << "123 A : 0|12@1a" << line.arg("1", "ASCII 信号 A 需要字节对齐，长度为 1–255 字节");
        QTest::newRow("beyond 4096 bytes") << "123 A : 32767|8@1+" << line.arg("1", "信号 A 的位置超出 4096 字节");
    }
    void refusesBadSignalText()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!parseCanSignalLines(text, &message));
        QCOMPARE(message, error);
    }

    void bodyParserDatabaseForm()
    {
        CanSignalDef def = signal(3, 3);
        QString mark;
        QString rest;
        QString error;
        QVERIFY(parseCanSignalBody(QStringLiteral("Mux m12 : 8|8@1+ (1,0) [0|0] \"\"  ECU1,ECU2 "),
                                   &def, &mark, &rest, &error, true));
        QCOMPARE(mark, QStringLiteral("m12"));
        QCOMPARE(rest, QStringLiteral("ECU1,ECU2"));
        QCOMPARE(def.startBit, 8);

        // long integer or a STRING unit becomes ASCII in the database form only
        QVERIFY(parseCanSignalBody(QStringLiteral("Vin : 0|72@1+"), &def, &mark, &rest, &error, true));
        QCOMPARE(def.valueType, CanValueType::Ascii);
        QVERIFY(parseCanSignalBody(QStringLiteral("Name : 7|16@0- (1,0) [0|0] \"string\""), &def,
                                   &mark, &rest, &error, true));
        QCOMPARE(def.valueType, CanValueType::Ascii);
        QVERIFY(!def.isSigned);
        QVERIFY(parseCanSignalBody(QStringLiteral("Name : 7|16@0- (1,0) [0|0] \"string\""), &def,
                                   &mark, &rest, &error, false));
        QCOMPARE(def.valueType, CanValueType::Integer);

        // defaults without parentheses, brackets and unit; a failure leaves the output alone
        QVERIFY(parseCanSignalBody(QStringLiteral("  Plain : 0|8@1+  "), &def, &mark, &rest, &error, false));
        QCOMPARE(def.factor, 1.0);
        QCOMPARE(def.offset, 0.0);
        QCOMPARE(def.minimum, 0.0);
        QCOMPARE(def.maximum, 0.0);
        QCOMPARE(def.unit, QString());
        QVERIFY(!parseCanSignalBody(QStringLiteral("Other : 4|16@1a"), &def, &mark, &rest, &error, false));
        QCOMPARE(def.name, QStringLiteral("Plain"));
        // the unit keeps its backslash sequences as written
        QVERIFY(parseCanSignalBody(QStringLiteral("U : 0|8@1+ (1,0) [0|0] \"a\\\"b\""), &def, &mark,
                                   &rest, &error, false));
        QCOMPARE(def.unit, QStringLiteral("a\\\"b"));
    }

    void laysOutBits()
    {
        const CanSignalDef intel = signal(4, 8);
        QCOMPARE(intel.bitPositions(), (QList<int>{4, 5, 6, 7, 8, 9, 10, 11}));
        QCOMPARE(intel.bytesNeeded(), 2);
        const CanSignalDef moto = signal(4, 8, true);
        QCOMPARE(moto.bitPositions(), (QList<int>{4, 3, 2, 1, 0, 15, 14, 13}));
        QCOMPARE(moto.bytesNeeded(), 2);
        const CanSignalDef moto16 = signal(7, 16, true);
        QCOMPARE(moto16.bitPositions().first(), 7);
        QCOMPARE(moto16.bitPositions().last(), 8);
        QCOMPARE(moto16.bytesNeeded(), 2);
        QVERIFY(moto16.fitsPayload(2));
        QVERIFY(!moto16.fitsPayload(1));
        QVERIFY(!signal(-1, 8).fitsPayload(8));
        QVERIFY(!signal(32768, 8).fitsPayload(100000));
        QVERIFY(!signal(0, 65).fitsPayload(9));
    }

    void convertsLsbToMotorolaStart_data()
    {
        QTest::addColumn<int>("lsb");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("start"); // -1: none
        QTest::newRow("leaves payload") << 0 << 9 << -1;
        QTest::newRow("16 bits at 8") << 8 << 16 << 7;
        QTest::newRow("8 bits at 16") << 16 << 8 << 23;
        QTest::newRow("9 bits at 16") << 16 << 9 << 8;
        QTest::newRow("one bit") << 13 << 1 << 13;
        QTest::newRow("negative") << -1 << 1 << -1;
        QTest::newRow("length 0") << 8 << 0 << -1;
        QTest::newRow("length 2041") << 32767 << 2041 << -1;
        QTest::newRow("start above range") << 32768 << 1 << -1;
    }
    void convertsLsbToMotorolaStart()
    {
        QFETCH(int, lsb);
        QFETCH(int, length);
        QFETCH(int, start);
        const std::optional<int> msb = motorolaMsbStartBit(lsb, length);
        QCOMPARE(msb.value_or(-1), start);
        if (msb) {
            // the walk from the start bit ends at the given least significant bit
            QCOMPARE(signal(*msb, length, true).bitPositions().last(), lsb);
        }
    }

    void decodesEdgeValues_data()
    {
        QTest::addColumn<CanSignalDef>("def");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("u64 all set is not negative") << signal(0, 64) << hex("ffffffffffffffff")
                                                      << QVariant(18446744073709551616.0);
        QTest::newRow("12-bit signed min") << signal(0, 12, false, true) << hex("0008")
                                           << QVariant(qint64(-2048));
        QTest::newRow("12-bit signed scaled") << signal(0, 12, false, true, 0.5) << hex("0008")
                                              << QVariant(-1024.0);
        QTest::newRow("s64 min") << signal(0, 64, false, true) << hex("0000000000000080")
                                 << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("integer overflow falls back to double") << signal(0, 64, false, true, 2) << hex("ffffffffffffff7f")
                                                               << QVariant(2.0 * 9223372036854775807.0);
        QTest::newRow("integral factor and offset") << signal(0, 8, false, false, 2, -40) << hex("0a")
                                                    << QVariant(qint64(-20));
        QTest::newRow("ascii cut at nul") << signal(0, 64, false, false, 1, 0, CanValueType::Ascii)
                                          << hex("4142004320202020") << QVariant(QStringLiteral("AB"));
        QTest::newRow("ascii trailing ff and blanks") << signal(0, 64, false, false, 1, 0, CanValueType::Ascii)
                                                      << hex("4142ffff20ff2020") << QVariant(QStringLiteral("AB"));
        QTest::newRow("ascii latin1") << signal(7, 16, true, false, 1, 0, CanValueType::Ascii)
                                      << hex("e941") << QVariant(QStringLiteral("éA"));
        QTest::newRow("float") << signal(0, 32, false, false, 2, 1, CanValueType::Float) << hex("00002041")
                               << QVariant(21.0);
        QTest::newRow("motorola float") << signal(7, 32, true, false, 1, 0, CanValueType::Float) << hex("41200000")
                                        << QVariant(10.0);
        QTest::newRow("double") << signal(0, 64, false, false, 1, 0, CanValueType::Double)
                                << hex("000000000000f03f") << QVariant(1.0);
        QTest::newRow("too short") << signal(0, 16) << hex("01") << QVariant();
    }
    void decodesEdgeValues()
    {
        QFETCH(CanSignalDef, def);
        QFETCH(QByteArray, payload);
        QFETCH(QVariant, value);
        const QVariant out = def.decode(payload);
        QCOMPARE(out.isValid(), value.isValid());
        if (value.isValid()) {
            QCOMPARE(out.typeId(), value.typeId());
            QCOMPARE(out, value);
        }
    }

    void looksUpValueTable()
    {
        CanSignalDef def = signal(0, 4, false, true);
        auto table = QSharedPointer<QMap<qint64, QString>>::create();
        table->insert(-1, QStringLiteral("Error"));
        table->insert(2, QStringLiteral("On"));
        def.valueTable = table;
        QCOMPARE(def.valueText(hex("0f")), QStringLiteral("Error"));
        QCOMPARE(def.valueText(hex("02")), QStringLiteral("On"));
        QCOMPARE(def.valueText(hex("03")), QString());
        QCOMPARE(def.valueText(QByteArray()), QString());
        // a copy shares the same entries
        const CanSignalDef copy = def;
        QCOMPARE(copy.valueTable.data(), def.valueTable.data());
        // names are accepted only when the text is no number
        QCOMPARE(def.rawFromText(QStringLiteral("On")).value_or(99), 2u);
        QCOMPARE(def.rawFromText(QStringLiteral(" Error ")).value_or(99), 0xFu);
        QCOMPARE(def.rawFromText(QStringLiteral("2")).value_or(99), 2u);
        def.valueType = CanValueType::Float;
        def.bitLength = 32;
        QString error;
        QVERIFY(!def.rawFromText(QStringLiteral("On"), &error));
        QCOMPARE(error, QStringLiteral("信号 Sig 的值无效: On"));
    }

    void encodesValues_data()
    {
        QTest::addColumn<CanSignalDef>("def");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("mask");
        const QByteArray none = QByteArray();
        QTest::newRow("hex out of range") << signal(0, 4, false, false, 0.5, 3) << QVariant("0x1F")
                                          << "信号 Sig 的值 0x1F 超出范围" << none << none;
        QTest::newRow("hex is raw") << signal(0, 4, false, false, 0.5, 3) << QVariant("0x0F") << ""
                                    << hex("0f") << hex("0f");
        QTest::newRow("hex with sign") << signal(0, 8) << QVariant("0x-1") << "信号 Sig 的值无效: 0x-1"
                                       << none << none;
        QTest::newRow("minus one signed") << signal(0, 8, false, true) << QVariant(-1) << "" << hex("ff") << hex("ff");
        QTest::newRow("minus one unsigned") << signal(0, 8) << QVariant(-1) << "信号 Sig 的值 -1 超出范围"
                                            << none << none;
        QTest::newRow("half rounds away") << signal(0, 8, false, true) << QVariant(2.5) << "" << hex("03") << hex("ff");
        QTest::newRow("minus half rounds away") << signal(0, 8, false, true) << QVariant(-2.5) << "" << hex("fd") << hex("ff");
        QTest::newRow("offset exact integer") << signal(0, 8, false, false, 1, -40) << QVariant("-40") << ""
                                              << hex("00") << hex("ff");
        QTest::newRow("scaled") << signal(4, 8, false, false, 0.1) << QVariant("1.5") << "" << hex("f000") << hex("f00f");
        QTest::newRow("u64 max exact") << signal(0, 64) << QVariant("18446744073709551615") << ""
                                       << hex("ffffffffffffffff") << hex("ffffffffffffffff");
        QTest::newRow("s64 min exact") << signal(0, 64, false, true) << QVariant("-9223372036854775808") << ""
                                       << hex("0000000000000080") << hex("ffffffffffffffff");
        QTest::newRow("s64 above max") << signal(0, 64, false, true) << QVariant("9223372036854775808")
                                       << "信号 Sig 的值 9223372036854775808 超出范围" << none << none;
        QTest::newRow("not a number") << signal(0, 8) << QVariant("abc") << "信号 Sig 的值无效: abc" << none << none;
        QTest::newRow("motorola 16") << signal(7, 16, true) << QVariant(0x1234) << "" << hex("1234") << hex("ffff");
        QTest::newRow("float") << signal(0, 32, false, false, 1, 0, CanValueType::Float) << QVariant(10.0) << ""
                               << hex("00002041") << hex("ffffffff");
        QTest::newRow("float too big") << signal(0, 32, false, false, 1, 0, CanValueType::Float) << QVariant(1e39)
                                       << "信号 Sig 的值 1e+39 超出范围" << none << none;
        QTest::newRow("ascii too long") << signal(0, 32, false, false, 1, 0, CanValueType::Ascii) << QVariant("ABCDE")
                                        << "ASCII 信号 Sig 最多可写入 4 字节" << none << none;
        QTest::newRow("ascii padded") << signal(0, 32, false, false, 1, 0, CanValueType::Ascii) << QVariant("AB") << ""
                                      << hex("4142ffff") << hex("ffffffff");
        QTest::newRow("beyond payload") << signal(56, 16) << QVariant(1) << "信号 Sig 超出载荷长度" << none << none;
        QTest::newRow("invalid definition") << signal(0, 16, false, false, 1, 0, CanValueType::Float) << QVariant(1)
                                            << "信号 Sig 是 float，长度必须是 32 位" << none << none;
    }
    void encodesValues()
    {
        QFETCH(CanSignalDef, def);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, mask);
        const int size = payload.isEmpty() ? 8 : int(payload.size());
        QByteArray outPayload(size, '\0');
        QByteArray outMask(size, '\0');
        QString message;
        const bool ok = def.encodeValue(value, outPayload, outMask, &message);
        QCOMPARE(message, error);
        QCOMPARE(ok, error.isEmpty());
        if (ok) {
            QCOMPARE(outPayload.toHex(), payload.toHex());
            QCOMPARE(outMask.toHex(), mask.toHex());
            // what was written decodes back
            if (def.valueType == CanValueType::Integer)
                QVERIFY(def.decode(outPayload).isValid());
        } else {
            QCOMPARE(outPayload, QByteArray(size, '\0'));
        }
    }

    void writesOnlyItsOwnBits()
    {
        const CanSignalDef def = signal(12, 10, true);
        QByteArray payload(4, char(0xA5));
        def.writeRaw(payload, 0);
        for (int p = 0; p < 32; ++p) {
            const bool own = def.bitPositions().contains(p);
            const bool set = (uchar(payload[p / 8]) >> (p % 8)) & 1;
            const bool before = (0xA5 >> (p % 8)) & 1;
            QCOMPARE(set, own ? false : before);
        }
        def.writeRaw(payload, 0x2AB);
        QCOMPARE(def.readRaw(payload), quint64(0x2AB));
    }

    void convertsPhysicalAndIntegerValues()
    {
        QString error;
        const CanSignalDef ascii = signal(0, 8, false, false, 1, 0, CanValueType::Ascii);
        QVERIFY(!ascii.rawFromPhysical(1, &error));
        QCOMPARE(error, QStringLiteral("信号 Sig 需要按 ASCII 字节写入"));
        QVERIFY(!ascii.rawFromText(QStringLiteral("1"), &error));
        QCOMPARE(error, QStringLiteral("信号 Sig 需要按 ASCII 字节写入"));
        QVERIFY(!signal(0, 8).rawFromPhysical(qInf(), &error));
        QCOMPARE(error, QStringLiteral("信号 Sig 的值无效: inf"));
        QVERIFY(!signal(0, 8, false, false, 0.1).rawFromPhysical(25.6, &error));
        QCOMPARE(error, QStringLiteral("信号 Sig 的值 25.6 超出范围"));
        QCOMPARE(signal(0, 8, false, false, 0.1).rawFromPhysical(25.5).value_or(0), 255u);
        QCOMPARE(signal(0, 64).rawFromPhysical(1e19).value_or(0), quint64(1e19));

        const CanSignalDef s8 = signal(0, 8, false, true);
        QCOMPARE(s8.rawFromInteger(-128, false).value_or(0), 0x80u);
        QVERIFY(!s8.rawFromInteger(128, false));
        QVERIFY(!s8.rawFromInteger(-1, true)); // an unsigned 2^64-1
        const CanSignalDef u64 = signal(0, 64);
        QCOMPARE(u64.rawFromInteger(-1, true).value_or(0), ~quint64(0));
        QVERIFY(!u64.rawFromInteger(-1, false));
        const CanSignalDef u4 = signal(0, 4);
        QVERIFY(!u4.rawFromInteger(16, false));
        QCOMPARE(u4.rawFromInteger(15, true).value_or(0), 15u);
    }
};

QTEST_GUILESS_MAIN(TestCanSignalDef)
#include "tst_cansignaldef.moc"
