// Proposed data points and alarms in the project's record forms.
#include "services/ai/aipointnormalize.h"

#include "common/jsonfixture.h"

#include <QTest>

using namespace vtl;
using vtltest::quoted;

// The tests are tables of JSON going in and the record expected back. Points go through
// normalizePoint(), which lays a proposal over an existing record; alarms go through
// normalizeAlarm(), which also gets the known point names. Whole objects are compared, so a key
// left over fails a row just as a missing one does, while the order of keys does not matter. The
// fixtures use single quotes to spare the C++ literals their escapes.
class TestPointAlarmNormalize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalisesPoints_data()
    {
        QTest::addColumn<QJsonObject>("existing");
        QTest::addColumn<QJsonObject>("proposed");
        QTest::addColumn<QJsonObject>("stored");
        // An empty existing record stands for a point that is being created.
        const QJsonObject none;
        // The short mode name is replaced by the stored one as the keys move.
        QTest::newRow("top-level binding keys move in")
            << none << quoted("{'name':'p','parseMode':'json','jsonPath':'$.t'}").toObject()
            << quoted("{'name':'p','binding':{'parseMode':'JSON路径','jsonPath':'$.t'}}").toObject();
        // The outer key is dropped, not kept at the top. The binding names no mode, so the
        // key-matching one is written in.
        QTest::newRow("binding key inside wins")
            << none << quoted("{'name':'p','key':'outer','binding':{'key':'inner'}}").toObject()
            << quoted("{'name':'p','binding':{'parseMode':'键值匹配','key':'inner'}}").toObject();
        // One key changes its name on the way: regIndex is stored as mbRegIndex. Byte and Modbus
        // keys stand side by side without a mode here, and the mode for byte extraction is chosen.
        QTest::newRow("every top-level key moves")
            << none
            << quoted("{'name':'p','sourceCardId':'c','sourceEndpoint':'e','byteOffset':1,'dataType':'u8',"
                      "'byteOrder':'b','mbArea':'hr','mbBit':1,'mbPeriod':100,'mbSlaveFilter':1,'mbFcFilter':3,"
                      "'mbDataType':'uint16','mbRegOrder':'o','regIndex':7}")
                   .toObject()
            << quoted("{'name':'p','binding':{'sourceCardId':'c','sourceEndpoint':'e','byteOffset':1,'dataType':'u8',"
                      "'byteOrder':'b','mbArea':'hr','mbBit':1,'mbPeriod':100,'mbSlaveFilter':1,'mbFcFilter':3,"
                      "'mbDataType':'uint16','mbRegOrder':'o','mbRegIndex':7,'parseMode':'HEX字节提取'}}")
                   .toObject();
        // The address and the data type, given as two flat keys, become one nested object, and
        // their presence sets the mode.
        QTest::newRow("S7 short form at the top")
            << none << quoted("{'name':'p','s7':'DB1.DBD4','s7DataType':'REAL'}").toObject()
            << quoted("{'name':'p','binding':{'parseMode':'S7','s7':{'address':'DB1.DBD4','dataType':'REAL'}}}").toObject();
        // Only the key is trimmed; the name keeps its blanks. A binding with nothing but its
        // source falls into key matching, which is the mode that needs a key.
        QTest::newRow("key filled from the trimmed name")
            << none << quoted("{'name':' temperature ','binding':{'sourceCardId':'c1'}}").toObject()
            << quoted("{'name':' temperature ','binding':{'sourceCardId':'c1','parseMode':'键值匹配','key':'temperature'}}")
                   .toObject();
        // A key of blanks counts as missing.
        QTest::newRow("blank key filled") << none << quoted("{'name':'t','binding':{'key':'  '}}").toObject()
                                          << quoted("{'name':'t','binding':{'parseMode':'键值匹配','key':'t'}}").toObject();
        QTest::newRow("own key kept") << none << quoted("{'name':'t','binding':{'key':'raw_t'}}").toObject()
                                      << quoted("{'name':'t','binding':{'parseMode':'键值匹配','key':'raw_t'}}").toObject();
        // The path sets the mode to JSON, and the name is not copied into a key there.
        QTest::newRow("other mode gets no key") << none << quoted("{'name':'t','binding':{'jsonPath':'$.t'}}").toObject()
                                                << quoted("{'name':'t','binding':{'parseMode':'JSON路径','jsonPath':'$.t'}}")
                                                       .toObject();
        // An empty binding asks for no change. It must not be completed with a mode and a key of
        // its own, which would overwrite the Modbus mode.
        QTest::newRow("empty binding object over an existing one")
            << quoted("{'name':'t','binding':{'parseMode':'Modbus','mbRegIndex':2},'unit':'C'}").toObject()
            << quoted("{'name':'t','binding':{}}").toObject()
            << quoted("{'name':'t','binding':{'parseMode':'Modbus','mbRegIndex':2},'unit':'C'}").toObject();
        // The key is renamed before the merge, so 9 replaces the stored 2 instead of standing
        // beside it. Mode and area were not proposed and stay.
        QTest::newRow("binding merged over the existing one")
            << quoted("{'name':'t','binding':{'parseMode':'Modbus','mbRegIndex':2,'mbArea':'hr'}}").toObject()
            << quoted("{'name':'t','regIndex':9}").toObject()
            << quoted("{'name':'t','binding':{'parseMode':'Modbus','mbRegIndex':9,'mbArea':'hr'}}").toObject();
        // Null is the request to delete, unlike an empty object or an absent key, which both leave
        // the binding alone.
        QTest::newRow("null binding removes it")
            << quoted("{'name':'t','binding':{'key':'t'},'unit':'C'}").toObject() << quoted("{'binding':null}").toObject()
            << quoted("{'name':'t','unit':'C'}").toObject();
        // A group has three cases in these rows: blank removes it, text is trimmed and stored, and
        // an absent key keeps the old one.
        QTest::newRow("blank group removes it") << quoted("{'name':'t','group':'g'}").toObject()
                                                << quoted("{'group':'   '}").toObject()
                                                << quoted("{'name':'t'}").toObject();
        QTest::newRow("group trimmed") << quoted("{'name':'t','group':'g'}").toObject()
                                       << quoted("{'group':' 电气 '}").toObject()
                                       << quoted("{'name':'t','group':'电气'}").toObject();
        QTest::newRow("no group keeps it") << quoted("{'name':'t','group':'g'}").toObject()
                                           << quoted("{'unit':'V'}").toObject()
                                           << quoted("{'name':'t','group':'g','unit':'V'}").toObject();
        // A point with an expression gets no binding, although it has a name from which a key
        // could be made.
        QTest::newRow("calculated point passes")
            << none << QJsonObject{{"name", "c"}, {"expression", R"(T["a"] + 1)"}, {"initialValue", 0}}
            << QJsonObject{{"name", "c"}, {"expression", R"(T["a"] + 1)"}, {"initialValue", 0}};
    }
    void normalisesPoints()
    {
        QFETCH(QJsonObject, existing);
        QFETCH(QJsonObject, proposed);
        QFETCH(QJsonObject, stored);
        QCOMPARE(normalizePoint(existing, proposed), stored);
    }

    void readsAlarmLevels_data()
    {
        QTest::addColumn<QJsonValue>("level");
        QTest::addColumn<int>("expected");
        // Pairs of a text and its level as a digit. Latin words match in either case but only as
        // the whole text, so " high " falls to 2. The Chinese characters also match inside a
        // longer text, and high is tested before low, so a text with both gives 3. Unknown and
        // empty texts give 2, and so does "3", as a digit in text is not read as a number.
        const char *const texts[][2] = {
            {"紧急", "3"}, {"High", "3"}, {"CRITICAL", "3"}, {"偏高", "3"}, {"高低", "3"},
            {"一般", "1"}, {"低", "1"},   {"INFO", "1"},     {"Low", "1"},
            {"警告", "2"}, {"warning", "2"}, {"medium", "2"}, {"", "2"}, {" high ", "2"}, {"3", "2"},
        };
        for (const auto &row : texts)
            QTest::addRow("text %s", row[0]) << QJsonValue(QString::fromUtf8(row[0])) << QByteArray(row[1]).toInt();
        // Whole numbers are held to the range 1 to 3, so 0 and -5 rise to 1 and 7 drops to 3.
        QTest::newRow("0") << QJsonValue(0) << 1;
        QTest::newRow("-5") << QJsonValue(-5) << 1;
        QTest::newRow("7") << QJsonValue(7) << 3;
        QTest::newRow("3.0") << QJsonValue(3.0) << 3;
        QTest::newRow("2.5") << QJsonValue(2.5) << 2;
        // 2 to the power of 32 gives the middle level: holding it to the range would give 3, and
        // wrapping it to 32 bits would give 0 and then 1.
        QTest::newRow("beyond 32 bits") << QJsonValue(4294967296.0) << 2;
        // Values that are neither text nor number give the middle level, and nothing inside an
        // array or object is looked at.
        QTest::newRow("boolean") << QJsonValue(true) << 2;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 2;
        QTest::newRow("array") << QJsonValue(QJsonArray{3}) << 2;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"level", 3}}) << 2;
    }
    void readsAlarmLevels()
    {
        QFETCH(QJsonValue, level);
        QFETCH(int, expected);
        // The alarm has an id and no condition, and no point names are given, so only the level is
        // under test.
        const QJsonObject alarm = normalizeAlarm(QJsonObject{{"id", "a"}, {"level", level}}, {});
        QCOMPARE(alarm.value("level"), QJsonValue(expected));
    }

    void normalisesAlarms_data()
    {
        QTest::addColumn<QJsonObject>("proposed");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QJsonObject>("stored");
        const QStringList none;
        // The name is trimmed when it becomes the id, and the name key itself is gone afterwards.
        QTest::newRow("name becomes the id") << quoted("{'name':'  temperature ','level':'高'}").toObject() << none
                                             << quoted("{'id':'temperature','level':3}").toObject();
        // An id that is present stays as written, with its blanks, and the name beside it is
        // dropped.
        QTest::newRow("own id kept untrimmed") << quoted("{'id':' a1 ','name':'other'}").toObject() << none
                                               << quoted("{'id':' a1 '}").toObject();
        // No id is invented: the record passes through without one.
        QTest::newRow("neither id nor name") << quoted("{'text':'t'}").toObject() << none
                                             << quoted("{'text':'t'}").toObject();
        QTest::newRow("message becomes the text") << quoted("{'id':'a','message':'过温'}").toObject() << none
                                                  << quoted("{'id':'a','text':'过温'}").toObject();
        QTest::newRow("text wins over message") << quoted("{'id':'a','text':'t','message':'m'}").toObject() << none
                                                << quoted("{'id':'a','text':'t'}").toObject();
        // An absent level is not filled in, whereas a level that cannot be read becomes 2 in
        // readsAlarmLevels().
        QTest::newRow("no level stays absent") << quoted("{'id':'a','ackRequired':true}").toObject() << none
                                               << quoted("{'id':'a','ackRequired':true}").toObject();
        const QJsonValue ok(true);
        // Builds the proposal as well as the expected record, so a row shows just the condition
        // before and after.
        auto alarm = [](const QString &condition) { return QJsonObject{{"id", "a"}, {"condition", condition}}; };
        // Point, operator and threshold are joined into one condition and their own keys
        // disappear. The point name is trimmed first.
        QTest::newRow("short form") << QJsonObject{{"id", "a"}, {"point", " temperature "}, {"operator", ">"}, {"threshold", 80}}
                                    << none << alarm(R"(T["temperature"] > 80)");
        // A missing operator becomes > and a missing threshold 0.
        QTest::newRow("short form defaults") << QJsonObject{{"id", "a"}, {"point", "p"}} << none << alarm(R"(T["p"] > 0)");
        // The operator is trimmed, and a small number is written in its short exponent form.
        QTest::newRow("short form threshold formats")
            << QJsonObject{{"id", "a"}, {"point", "p"}, {"operator", " <= "}, {"threshold", 0.00001}} << none
            << alarm(R"(T["p"] <= 1e-05)");
        QTest::newRow("short form threshold 80.5")
            << QJsonObject{{"id", "a"}, {"point", "p"}, {"threshold", 80.5}} << none << alarm(R"(T["p"] > 80.5)");
        // An operator that is not text falls back to >. The threshold text goes in with its own
        // blanks, hence two blanks before 80.50 and one after it.
        QTest::newRow("short form threshold text taken as it is")
            << QJsonObject{{"id", "a"}, {"point", "p"}, {"operator", 5}, {"threshold", " 80.50 "}} << none
            << alarm(R"(T["p"] >  80.50 )");
        QTest::newRow("short form threshold of another type")
            << QJsonObject{{"id", "a"}, {"point", "p"}, {"threshold", ok}} << none << alarm(R"(T["p"] > 0)");
        // The written condition is trimmed and used; the short form's keys are removed without a
        // trace.
        QTest::newRow("condition beside the short form wins")
            << QJsonObject{{"id", "a"}, {"condition", R"( T["q"] < 1 )"}, {"point", "p"}, {"threshold", 3}} << none
            << alarm(R"(T["q"] < 1)");
        // Filling in a pattern one value after the other would put the operator in place of the %2
        // in the name.
        QTest::newRow("short form with %2 in the point name")
            << QJsonObject{{"id", "a"}, {"point", "p%2"}, {"operator", "=="}, {"threshold", 1}} << none
            << alarm(R"(T["p%2"] == 1)");
        QTest::newRow("bare names") << alarm("temperature > 80 and pressure < 2")
                                    << QStringList{"temperature", "pressure"}
                                    << alarm(R"(T["temperature"] > 80 and T["pressure"] < 2)");
        // The digit after the known name makes it a different word, so it is left alone.
        QTest::newRow("longer name is no bare name")
            << alarm("temperature2 > 1") << QStringList{"temperature"} << alarm("temperature2 > 1");
        // One reference already in the stored form makes the whole condition count as written, so
        // pressure stays bare although it is a known point.
        QTest::newRow("a written reference stops the search")
            << alarm(R"(T["temperature"] > 1 and pressure < 2)") << QStringList{"temperature", "pressure"}
            << alarm(R"(T["temperature"] > 1 and pressure < 2)");
        // Chinese characters count as letters of a word, so a name with another one directly
        // before or after it is not replaced.
        QTest::newRow("Chinese name inside a longer one stays")
            << alarm(QStringLiteral("出口温度 > 80")) << QStringList{QStringLiteral("温度")}
            << alarm(QStringLiteral("出口温度 > 80"));
        QTest::newRow("Chinese name alone") << alarm(QStringLiteral("温度 > 80")) << QStringList{QStringLiteral("温度")}
                                            << alarm(QStringLiteral("T[\"温度\"] > 80"));
        // The first occurrence is part of a longer word and stays; the second ends at the operator
        // and is replaced.
        QTest::newRow("Chinese name before a Chinese word")
            << alarm(QStringLiteral("温度值 > 80 or 温度>1")) << QStringList{QStringLiteral("温度")}
            << alarm(QStringLiteral("温度值 > 80 or T[\"温度\"]>1"));
        // If A were tried first, the left side would turn into T["A"]-B.
        QTest::newRow("names with other characters, longer first")
            << alarm("A-B > A") << QStringList{"A", "A-B"} << alarm(R"(T["A-B"] > T["A"])");
        // The replacement itself contains the letter T. Going over the condition once per name
        // would find it in the T["x"] just written, so all names must be replaced in a single
        // pass.
        QTest::newRow("a point named T is not found again in what was written")
            << alarm("x > T") << QStringList{"T", "x"} << alarm(R"(T["x"] > T["T"])");
        // A dot and a backslash with a digit have a meaning in patterns and in replacement texts;
        // both must be taken literally here.
        QTest::newRow("names with pattern characters")
            << alarm(R"(a.b > 1 and a\1 < 2)") << QStringList{"a.b", R"(a\1)"}
            << alarm(R"(T["a.b"] > 1 and T["a\1"] < 2)");
        QTest::newRow("name inside quotes stays") << alarm(R"("temp" == 1)") << QStringList{"temp"}
                                                  << alarm(R"("temp" == 1)");
        // References in single quotes are rewritten with double quotes even when no point names
        // are known.
        QTest::newRow("single quotes") << alarm("T['x'] > 80 and T['y z'] < 1") << none
                                       << alarm(R"(T["x"] > 80 and T["y z"] < 1)");
        // Such a reference also counts as already written, so temp stays bare as in the row with
        // double quotes.
        QTest::newRow("single quotes beside bare names") << alarm("T['x'] > temp") << QStringList{"temp"}
                                                         << alarm(R"(T["x"] > temp)");
        // An empty condition remains as a key with empty text and is not taken for a missing one.
        QTest::newRow("empty condition kept") << alarm("") << none << alarm("");
        QTest::newRow("non-text condition stored empty") << QJsonObject{{"id", "a"}, {"condition", 12}} << none
                                                         << alarm("");
        // Without a point there is no short form: no condition is made, and the stray operator is
        // still removed.
        QTest::newRow("no condition, no short form") << QJsonObject{{"id", "a"}, {"operator", ">"}} << none
                                                     << QJsonObject{{"id", "a"}};
    }
    void normalisesAlarms()
    {
        QFETCH(QJsonObject, proposed);
        QFETCH(QStringList, points);
        QFETCH(QJsonObject, stored);
        // A set has no order of its own, so the rows that need the longer name first test the
        // function and not the order of their list.
        const QSet<QString> names(points.cbegin(), points.cend());
        QCOMPARE(normalizeAlarm(proposed, names), stored);
    }
};

QTEST_GUILESS_MAIN(TestPointAlarmNormalize)
#include "tst_pointalarmnormalize.moc"
