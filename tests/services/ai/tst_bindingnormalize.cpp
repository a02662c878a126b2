// Proposed bindings: merged over the binding held now and brought into the forms the
// binding readers take; normalising twice gives what normalising once gave.
#include "services/ai/aibindingnormalize.h"

#include "common/jsonfixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vtl;
using vtltest::quoted;

// The merge, the parse modes and the expressions are tested on their own as well as through
// normalizeBinding, which combines them. Rows are written as JSON with single quotes to avoid
// escaping.
class TestBindingNormalize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergesByTheProposalRule_data()
    {
        QTest::addColumn<QJsonObject>("base");
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QJsonObject>("merged");
        // The merge works on top-level keys only: the new 'b' replaces the old object whole, so
        // 'y' is lost. A recursive merge would have kept it.
        QTest::newRow("kept, replaced, added")
            << quoted("{'a':1,'b':{'x':1,'y':2}}").toObject() << quoted("{'b':{'x':3},'c':'new'}").toObject()
            << quoted("{'a':1,'b':{'x':3},'c':'new'}").toObject();
        // Null is an instruction to delete; it is not stored as a value.
        QTest::newRow("null removes") << quoted("{'a':1,'b':2}").toObject() << quoted("{'a':null}").toObject()
                                      << quoted("{'b':2}").toObject();
        // Deleting a key that is not there changes nothing and leaves no null behind.
        QTest::newRow("null on a missing key") << quoted("{'b':2}").toObject() << quoted("{'a':null}").toObject()
                                               << quoted("{'b':2}").toObject();
        QTest::newRow("empty patch") << quoted("{'a':[1,2]}").toObject() << QJsonObject()
                                     << quoted("{'a':[1,2]}").toObject();
    }
    void mergesByTheProposalRule()
    {
        QFETCH(QJsonObject, base);
        QFETCH(QJsonObject, patch);
        QFETCH(QJsonObject, merged);
        QCOMPARE(mergePatchObject(base, patch), merged);
    }

    void normalisesBindings_data()
    {
        QTest::addColumn<QJsonObject>("base");
        QTest::addColumn<QJsonObject>("proposed");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject none;
        // regIndex is only accepted as input: its value moves to mbRegIndex, and the presence of a
        // register index selects the Modbus mode.
        QTest::newRow("regIndex alone") << none << quoted("{'regIndex':3}").toObject()
                                        << quoted("{'mbRegIndex':3,'parseMode':'Modbus'}").toObject();
        // With both given, 5 is kept and 3 is dropped along with its key, whatever order they were
        // written in.
        QTest::newRow("mbRegIndex wins over regIndex")
            << none << quoted("{'regIndex':3,'mbRegIndex':5}").toObject()
            << quoted("{'mbRegIndex':5,'parseMode':'Modbus'}").toObject();
        // A plain text s7 becomes the address of an object, and the separate s7DataType moves into
        // that object.
        QTest::newRow("S7 text and data type")
            << none << quoted("{'s7':'DB1.DBD4','s7DataType':'REAL'}").toObject()
            << quoted("{'s7':{'address':'DB1.DBD4','dataType':'REAL'},'parseMode':'S7'}").toObject();
        // s7DataType alone changes one field inside the stored object. The address survives
        // because the type is put into the merged s7 and does not replace it.
        QTest::newRow("S7 data type keeps the address")
            << quoted("{'parseMode':'S7','s7':{'address':'DB1.DBD0','dataType':'REAL'}}").toObject()
            << quoted("{'s7DataType':'INT'}").toObject()
            << quoted("{'parseMode':'S7','s7':{'address':'DB1.DBD0','dataType':'INT'}}").toObject();
        // The proposed object replaces the stored one whole, so the old REAL goes with it, and
        // s7DataType then fills the gap with INT.
        QTest::newRow("S7 object and data type set both")
            << quoted("{'parseMode':'S7','s7':{'address':'DB1.DBD0','dataType':'REAL'}}").toObject()
            << quoted("{'s7':{'address':'DB2.DBW4'},'s7DataType':'INT'}").toObject()
            << quoted("{'parseMode':'S7','s7':{'address':'DB2.DBW4','dataType':'INT'}}").toObject();
        // s7DataType yields to a type inside the proposed object: BOOL stays, and REAL is
        // discarded with its key.
        QTest::newRow("S7 object's own data type wins")
            << none << quoted("{'s7':{'address':'DB1.DBX0.0','dataType':'BOOL'},'s7DataType':'REAL'}").toObject()
            << quoted("{'s7':{'address':'DB1.DBX0.0','dataType':'BOOL'},'parseMode':'S7'}").toObject();
        // The stored mode is still present after the merge, so nothing is inferred, even though
        // the s7 it belonged to is gone.
        QTest::newRow("null s7 removes it, the mode stays")
            << quoted("{'parseMode':'S7','s7':{'address':'DB1.DBD0'}}").toObject() << quoted("{'s7':null}").toObject()
            << quoted("{'parseMode':'S7'}").toObject();
        // A value of the wrong type is passed on unchanged, and the mere presence of the key still
        // selects S7.
        QTest::newRow("s7 number passes") << none << quoted("{'s7':5}").toObject()
                                          << quoted("{'s7':5,'parseMode':'S7'}").toObject();
        QTest::newRow("jsonPath infers") << none << quoted("{'jsonPath':'$.a'}").toObject()
                                         << quoted("{'jsonPath':'$.a','parseMode':'JSON路径'}").toObject();
        // Inference runs only when parseMode is absent. An empty text counts as given and maps to
        // the key-value label, despite the jsonPath.
        QTest::newRow("empty mode is not inferred")
            << none << quoted("{'jsonPath':'$.a','parseMode':''}").toObject()
            << quoted("{'jsonPath':'$.a','parseMode':'键值匹配'}").toObject();
        // Both keys could select a mode; jsonPath is considered before byteOffset.
        QTest::newRow("first inference rule wins")
            << none << quoted("{'jsonPath':'$.a','byteOffset':2}").toObject()
            << quoted("{'jsonPath':'$.a','byteOffset':2,'parseMode':'JSON路径'}").toObject();
        // When no other key selects a mode, the key-value label is the default.
        QTest::newRow("key alone") << none << quoted("{'key':'t'}").toObject()
                                   << quoted("{'key':'t','parseMode':'键值匹配'}").toObject();
        // Null removes the stored mode first, then inference looks at the merged binding, where
        // byteOffset from the base gives the same mode again.
        QTest::newRow("null mode inferred again from the base")
            << quoted("{'parseMode':'HEX字节提取','byteOffset':4}").toObject() << quoted("{'parseMode':null}").toObject()
            << quoted("{'parseMode':'HEX字节提取','byteOffset':4}").toObject();
        // The old JSON mode leaves no trace: only 'key' remains to infer from, so the result is
        // the default.
        QTest::newRow("null mode over a key") << quoted("{'parseMode':'JSON路径','key':'k'}").toObject()
                                              << quoted("{'parseMode':null}").toObject()
                                              << quoted("{'parseMode':'键值匹配','key':'k'}").toObject();
        // A number counts as a given mode but is treated like empty text, so jsonPath does not get
        // to select one.
        QTest::newRow("non-text mode") << none << quoted("{'parseMode':7,'jsonPath':'$'}").toObject()
                                       << quoted("{'parseMode':'键值匹配','jsonPath':'$'}").toObject();
        // An empty result stays empty: the default mode is not added to a binding without any
        // keys.
        QTest::newRow("empty over empty") << none << none << none;
        // The proposal touches only 'key', yet the stored expression is rewritten too, because
        // normalising covers the whole merged binding.
        QTest::newRow("base expression rewritten") << quoted("{'key':'a','expression':'x*2'}").toObject()
                                                   << quoted("{'key':'b'}").toObject()
                                                   << quoted("{'key':'b','expression':'value*2','parseMode':'键值匹配'}")
                                                          .toObject();
        // After trimming, a bare x just means the value itself, so the key is removed and no empty
        // text is stored.
        QTest::newRow("bare expression dropped") << none << quoted("{'key':'a','expression':' x '}").toObject()
                                                 << quoted("{'key':'a','parseMode':'键值匹配'}").toObject();
        QTest::newRow("non-text expression dropped") << none << quoted("{'key':'a','expression':3}").toObject()
                                                     << quoted("{'key':'a','parseMode':'键值匹配'}").toObject();
        // Two changes in one row: the alias 'can' becomes its label, and the byte order becomes
        // the name used for it.
        QTest::newRow("CAN little endian") << none << quoted("{'parseMode':'can','canByteOrder':'little_endian'}").toObject()
                                           << quoted("{'parseMode':'CAN信号','canByteOrder':'Intel'}").toObject();
        QTest::newRow("CAN 大端(BE)") << none << quoted("{'parseMode':'can','canByteOrder':'大端(BE)'}").toObject()
                                      << quoted("{'parseMode':'CAN信号','canByteOrder':'Motorola MSB'}").toObject();
        QTest::newRow("CAN 小端(LE)") << none << quoted("{'parseMode':'can','canByteOrder':'小端(LE)'}").toObject()
                                      << quoted("{'parseMode':'CAN信号','canByteOrder':'Intel'}").toObject();
        // The aliases are case-sensitive. An unmatched spelling is passed through as it is,
        // neither dropped nor replaced by a default.
        QTest::newRow("CAN order compared exactly")
            << none << quoted("{'parseMode':'can','canByteOrder':'Little_Endian'}").toObject()
            << quoted("{'parseMode':'CAN信号','canByteOrder':'Little_Endian'}").toObject();
        QTest::newRow("Motorola LSB passes") << none
                                             << quoted("{'parseMode':'can','canByteOrder':'Motorola LSB'}").toObject()
                                             << quoted("{'parseMode':'CAN信号','canByteOrder':'Motorola LSB'}").toObject();
        // Keys without a rule keep their values. Here byteOrder is not treated like canByteOrder,
        // and none of the three selects a mode, so the default is added.
        QTest::newRow("other keys pass") << none << quoted("{'sourceCardId':'c1','byteOrder':'x','frameTail':'0D'}").toObject()
                                         << quoted("{'sourceCardId':'c1','byteOrder':'x','frameTail':'0D','parseMode':'键值匹配'}")
                                                .toObject();
    }
    void normalisesBindings()
    {
        QFETCH(QJsonObject, base);
        QFETCH(QJsonObject, proposed);
        QFETCH(QJsonObject, expected);
        // QJsonObject compares without regard to the order of keys, so the expected rows may list
        // them in any order.
        QCOMPARE(normalizeBinding(base, proposed), expected);
    }

    void mapsParseModes_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("label");
        // Each pair is a given spelling and its label. Spaces around the spelling are ignored, but
        // case matters: "HEX" and "hex" are known while "Hex" is not. Unknown text comes back
        // trimmed, not replaced by the default.
        const char *const rows[][2] = {
            {"", "键值匹配"},
            {"  kv ", "键值匹配"},
            {"键值", "键值匹配"},
            {"keyValue", "键值匹配"},
            {"key_value", "键值匹配"},
            {"键值匹配", "键值匹配"},
            {"HEX", "HEX字节提取"},
            {"hex", "HEX字节提取"},
            {"Hex", "Hex"},
            {"hexBytes", "HEX字节提取"},
            {"HEX字节", "HEX字节提取"},
            {"数据点", "工程数据点"},
            {"point", "工程数据点"},
            {"Point", "Point"},
            {"json", "JSON路径"},
            {"JSON", "JSON"},
            {"jsonPath", "JSON路径"},
            {"  MODBUS ", "Modbus"},
            {"modbus", "Modbus"},
            {"s7", "S7"},
            {"can", "CAN信号"},
            {"canSignal", "CAN信号"},
            {"CAN信号", "CAN信号"},
            {"CAN信号名称", "CAN 信号名称"},
            {"canField", "CAN 信号名称"},
            {"CAN 信号名称", "CAN 信号名称"},
            {" something else ", "something else"},
        };
        // The rows are UTF-8 bytes and go through fromUtf8, since a Latin-1 conversion would
        // garble the Chinese labels.
        for (const auto &row : rows)
            QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
    }
    void mapsParseModes()
    {
        QFETCH(QString, given);
        QFETCH(QString, label);
        QCOMPARE(normalizeParseMode(given), label);
        // Every label must map to itself; otherwise a stored binding would change when it is
        // normalised again. A new label therefore has to be accepted as input too.
        QCOMPARE(normalizeParseMode(label), label);
    }

    void rewritesExpressions_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        // An expression that changes nothing is stored as empty text, and normalizeBinding then
        // leaves the key out.
        QTest::newRow("x alone") << QStringLiteral(" x ") << QString();
        QTest::newRow("value alone") << QStringLiteral("value") << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
        // Only the x standing alone is replaced; the one inside "max" belongs to a longer name.
        // Spaces within the expression are kept.
        QTest::newRow("inside a call") << QStringLiteral("max(x, 0) * 10") << QStringLiteral("max(value, 0) * 10");
        // A letter or a digit next to x makes it part of another name, so neither term changes.
        QTest::newRow("x in longer names") << QStringLiteral("xx + x1") << QStringLiteral("xx + x1");
        QTest::newRow("every bare x") << QStringLiteral(" x*x+1 ") << QStringLiteral("value*value+1");
        // Chinese letters count as parts of a name as well. A word test limited to ASCII would
        // wrongly rewrite the first x here.
        QTest::newRow("x after a Chinese letter is part of the name") << QStringLiteral("温度x + x")
                                                                      << QStringLiteral("温度x + value");
        QTest::newRow("x between Chinese letters") << QStringLiteral("偏移x值") << QStringLiteral("偏移x值");
    }
    void rewritesExpressions()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QCOMPARE(normalizeExpression(given), stored);
    }

    // Random proposals of known keys and odd values over random stored bindings: a second
    // pass changes nothing.
    void normalisingTwiceEqualsOnce()
    {
        // The fixed seed repeats the same proposals on every run of a build, so a failure can be
        // reproduced.
        QRandomGenerator rng(20240611);
        const char *const keys[] = {"parseMode", "regIndex",  "mbRegIndex", "s7",      "s7DataType", "jsonPath",
                                    "byteOffset", "expression", "canByteOrder", "key", "sourceCardId"};
        // Values are drawn regardless of the key, so most land where they do not fit, such as an
        // array as parseMode or a bool as s7. Wrong types have to settle after one pass too.
        const QJsonValue values[] = {
            QJsonValue(QJsonValue::Null), QJsonValue(3), QJsonValue(2.5), QJsonValue(true), QStringLiteral("x"),
            QStringLiteral(" modbus "), QStringLiteral("canField"), QStringLiteral("little_endian"),
            QStringLiteral("max(x, 0)"), QStringLiteral("DB1.DBD4"), QStringLiteral(""), QStringLiteral("value"),
            QJsonObject{{"address", "DB1.DBW2"}, {"dataType", QJsonValue::Null}}, QJsonArray{1, "x"},
            QJsonObject(),
        };
        for (int round = 0; round < 2000; ++round) {
            QJsonObject base;
            QJsonObject proposed;
            for (QJsonObject *target : {&base, &proposed}) {
                // Draws 0 to 5 insertions, as the bound is exclusive. A key drawn twice keeps its
                // last value, and an object left empty is a case worth having.
                const int count = rng.bounded(6);
                for (int i = 0; i < count; ++i)
                    target->insert(QLatin1String(keys[rng.bounded(int(std::size(keys)))]),
                                   values[rng.bounded(int(std::size(values)))]);
            }
            // The base is normalised first because it plays the part of a stored binding; only the
            // proposal comes in raw.
            base = normalizeBinding(QJsonObject(), base);
            const QJsonObject once = normalizeBinding(base, proposed);
            // Printed when a check fails, it holds the exact pair needed to turn the round into a
            // row of its own.
            const QByteArray context = QJsonDocument(QJsonObject{{"base", base}, {"proposed", proposed}}).toJson();
            // The result has to hold in both roles: proposed again over nothing, and, in the next
            // check, stored and given an empty proposal.
            QVERIFY2(normalizeBinding(QJsonObject(), once) == once, context.constData());
            QVERIFY2(normalizeBinding(once, QJsonObject()) == once, context.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestBindingNormalize)
#include "tst_bindingnormalize.moc"
