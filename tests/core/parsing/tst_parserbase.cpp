/*
 * Pins down what the Parser base class does when a subclass supplies nothing but reset(), then
 * checks the two Modbus helpers on their own: the mode test and the reading of field names.
 */
#include "core/parsing/parser.h"

#include <QJsonArray>
#include <QTest>

using namespace vtl;

namespace {
class BareParser : public Parser
{
public:
    void reset() override {}
};
} // namespace

class TestParserBase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void baseOperationsDoNothing()
    {
        BareParser p;
        // feed() hands its input back as a single chunk, while decode(), flush() and
        // feedMessages() give nothing.
        QCOMPARE(p.feed("abc"), QList<QByteArray>{"abc"});
        QVERIFY(p.decode("abc").isEmpty());
        QVERIFY(p.flush().isEmpty());
        QCOMPARE(p.idleWaitMs(), 0);
        QVERIFY(!p.endsOnIdle());
        QVERIFY(!p.takeNotice().has_value());
        QCOMPARE(p.pending().buffered, 0);
        QCOMPARE(p.pending().expected, 0);
        QVERIFY(p.feedMessages("abc").isEmpty());
    }

    void modbusModesAreExact_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("modbus");
        QTest::newRow("rtu") << "modbus" << true;
        QTest::newRow("tcp") << "modbus_tcp" << true;
        QTest::newRow("ascii") << "modbus_ascii" << true;
        // The comparison is case-sensitive, so "Modbus" is not a Modbus mode.
        QTest::newRow("upper") << "Modbus" << false;
        QTest::newRow("line") << "line" << false;
        QTest::newRow("empty") << "" << false;
    }
    void modbusModesAreExact()
    {
        QFETCH(QString, mode);
        QFETCH(bool, modbus);
        QCOMPARE(isModbusMode(mode), modbus);
    }

    void modbusFieldNamesAreReadLeniently()
    {
        // The 5 becomes an empty name instead of being dropped, which keeps "p" at index 2.
        QJsonObject cfg{{"fields", QJsonArray{"t", 5, "p"}}};
        QCOMPARE(readModbusParserOptions(cfg), (QStringList{"t", "", "p"}));
        QVERIFY(readModbusParserOptions(QJsonObject{{"fields", "t"}}).isEmpty());
        QVERIFY(readModbusParserOptions(QJsonObject{}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestParserBase)
#include "tst_parserbase.moc"
