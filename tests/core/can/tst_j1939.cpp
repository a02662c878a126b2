#include "core/can/j1939.h"

#include <QTest>

using namespace vtl;

class TestJ1939 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composesIdentifiers_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<uint>("pgn");
        QTest::addColumn<int>("destination");
        QTest::addColumn<int>("source");
        QTest::addColumn<uint>("id");
        QTest::newRow("pdu1") << 6 << 0xEF00u << 0x20 << 0xF9 << 0x18EF20F9u;
        QTest::newRow("pdu2 ignores destination") << 6 << 0xFEF1u << 0x20 << 0x00 << 0x18FEF100u;
        QTest::newRow("pdu1 ignores low pgn byte") << 3 << 0xEA55u << 0x20 << 0x01 << 0x0CEA2001u;
        QTest::newRow("priority 9 is 1") << 9 << 0xFEF1u << 0 << 0 << 0x04FEF100u;
        QTest::newRow("data page") << 7 << 0x1FECAu << 0 << 0x33 << 0x1DFECA33u;
        QTest::newRow("pgn above 18 bits dropped") << 6 << 0xFC0000u << 0x10 << 0x01 << 0x18001001u;
    }
    void composesIdentifiers()
    {
        QFETCH(int, priority);
        QFETCH(uint, pgn);
        QFETCH(int, destination);
        QFETCH(int, source);
        QFETCH(uint, id);
        QCOMPARE(j1939ComposeId(quint8(priority), pgn, quint8(destination), quint8(source)), quint32(id));
    }

    void decomposesIdentifiers_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("pf");
        QTest::addColumn<int>("ps");
        QTest::addColumn<int>("sa");
        QTest::addColumn<bool>("pdu1");
        QTest::addColumn<int>("da");
        QTest::addColumn<uint>("pgn");
        QTest::addColumn<int>("dp");
        QTest::newRow("pdu2") << 0x18FEF100u << 6 << 0xFE << 0xF1 << 0x00 << false << 0xFF << 0xFEF1u << 0;
        QTest::newRow("pdu1") << 0x18EF20F9u << 6 << 0xEF << 0x20 << 0xF9 << true << 0x20 << 0xEF00u << 0;
        QTest::newRow("data page") << 0x1DFECA33u << 7 << 0xFE << 0xCA << 0x33 << false << 0xFF << 0x1FECAu << 1;
        QTest::newRow("top bits ignored") << 0xF8EF20F9u << 6 << 0xEF << 0x20 << 0xF9 << true << 0x20 << 0xEF00u << 0;
    }
    void decomposesIdentifiers()
    {
        QFETCH(uint, id);
        const J1939IdParts p = j1939DecomposeId(id);
        QTEST(int(p.priority), "priority");
        QTEST(int(p.pf), "pf");
        QTEST(int(p.ps), "ps");
        QTEST(int(p.sa), "sa");
        QTEST(p.pdu1, "pdu1");
        QTEST(int(p.da), "da");
        QTEST(uint(p.pgn), "pgn");
        QTEST(int(p.dp), "dp");
        QCOMPARE(int(p.edp), 0);
        // composing the parts gives the identifier back
        QCOMPARE(j1939ComposeId(p.priority, p.pgn | (quint32(p.edp) << 17), p.da, p.sa), quint32(id & 0x1FFFFFFF));
    }

    void readsAndWritesPgnBytes()
    {
        uchar bytes[3] = {};
        j1939WritePgn(bytes, 0x12FEF1);
        QCOMPARE(int(bytes[0]), 0xF1);
        QCOMPARE(int(bytes[1]), 0xFE);
        QCOMPARE(int(bytes[2]), 0x12);
        QCOMPARE(j1939ReadPgn(bytes), 0x12FEF1u);
    }

    void resolvesByIndex()
    {
        J1939IdIndex index;
        index.add(0x18EF20F9);
        QCOMPARE(index.resolve(0x18EF20F9).value_or(0), 0x18EF20F9u);
        QCOMPARE(index.resolve(0x0CEF20F9).value_or(0), 0x18EF20F9u); // priority
        QCOMPARE(index.resolve(0x18EFFFF9).value_or(0), 0x18EF20F9u); // broadcast
        QVERIFY(!index.resolve(0x18EF30F9));
        QVERIFY(index.contains(0x18EF20F9));
        QVERIFY(!index.contains(0x0CEF20F9));

        index.add(0x18EF21F9);
        QVERIFY(!index.resolve(0x18EFFFF9)); // ambiguous
        QCOMPARE(index.resolve(0x18EF21F9).value_or(0), 0x18EF21F9u);

        index.add(0x18EFFEF9);
        QCOMPARE(index.resolve(0x18EF30F9).value_or(0), 0x18EFFEF9u);

        J1939IdIndex pdu2;
        pdu2.add(0x18FEF100);
        pdu2.add(0x18FEF100);
        pdu2.add(0x0CFEF100);
        QCOMPARE(pdu2.resolve(0x14FEF100).value_or(0), 0x18FEF100u);
        QCOMPARE(pdu2.resolve(0x0CFEF100).value_or(0), 0x0CFEF100u);
        QVERIFY(!pdu2.resolve(0x18FEF101)); // another source is another message
    }
};

QTEST_GUILESS_MAIN(TestJ1939)
#include "tst_j1939.moc"
