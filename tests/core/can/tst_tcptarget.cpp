#include "core/can/tcptarget.h"
#include "cantestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using cantest::json;

namespace {

QString hostPort(int row)
{
    return QStringLiteral("第 %1 行需要有效的主机名或 IP 地址及 1–65535 的端口").arg(row);
}

} // namespace

class TestTcpTarget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalisesHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("endpoint"); // empty: refused
        QTest::newRow("name lower-cased") << "PLC1.Local" << 502 << "plc1.local:502";
        QTest::newRow("blanks") << "  10.0.0.5 " << 502 << "10.0.0.5:502";
        QTest::newRow("ipv6") << "::1" << 502 << "[::1]:502";
        QTest::newRow("ipv6 in brackets") << "[::1]" << 502 << "[::1]:502";
        QTest::newRow("ipv6 long form") << "0:0:0:0:0:0:0:1" << 502 << "[::1]:502";
        QTest::newRow("ipv6 upper") << "FE80::A" << 1 << "[fe80::a]:1";
        QTest::newRow("international name") << QStringLiteral("bücher.example") << 65535 << "xn--bcher-kva.example:65535";
        QTest::newRow("localhost") << "localhost" << 8080 << "localhost:8080";
        QTest::newRow("empty") << "" << 502 << "";
        QTest::newRow("blank") << "   " << 502 << "";
        QTest::newRow("port 0") << "plc" << 0 << "";
        QTest::newRow("port 70000") << "plc" << 70000 << "";
        QTest::newRow("blank inside") << "pl c" << 502 << "";
        QTest::newRow("path") << "plc/x" << 502 << "";
    }
    void normalisesHosts()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, endpoint);
        QList<TcpTarget> targets{TcpTarget{QString(), host, port, QStringLiteral(" map.json ")}};
        const QString error = checkTcpTargets(targets);
        if (endpoint.isEmpty()) {
            QCOMPARE(error, hostPort(1));
            return;
        }
        QCOMPARE(error, QString());
        QCOMPARE(targets[0].endpointText(), endpoint);
        QCOMPARE(targets[0].modbusMapFile, QStringLiteral("map.json"));
    }

    void readsTargetLists_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("endpoints");
        QTest::newRow("no key") << QByteArray("{}") << "" << QStringList();
        QTest::newRow("object") << QByteArray(R"({"tcpTargets":{}})") << "TCP 目标设备必须是列表" << QStringList();
        QTest::newRow("two targets") << QByteArray(R"({"tcpTargets":[{"host":"a","port":1},{"name":" B ","host":"::1","port":502}]})")
                                     << "" << QStringList{"a:1", "[::1]:502"};
        QTest::newRow("port fraction") << QByteArray(R"({"tcpTargets":[{"host":"a","port":502.5}]})") << hostPort(1) << QStringList();
        QTest::newRow("port text") << QByteArray(R"({"tcpTargets":[{"host":"a","port":"502"}]})") << hostPort(1) << QStringList();
        QTest::newRow("port huge") << QByteArray(R"({"tcpTargets":[{"host":"a","port":1e300}]})") << hostPort(1) << QStringList();
        QTest::newRow("number element") << QByteArray(R"({"tcpTargets":[{"host":"a","port":1},5]})") << hostPort(2) << QStringList();
        QTest::newRow("name number") << QByteArray(R"({"tcpTargets":[{"name":1,"host":"a","port":1}]})") << hostPort(1) << QStringList();
        QTest::newRow("map number") << QByteArray(R"({"tcpTargets":[{"host":"a","port":1,"modbusMapFile":2}]})")
                                    << "第 1 行的 modbusMapFile 无效" << QStringList();
        QTest::newRow("duplicate") << QByteArray(R"({"tcpTargets":[{"host":"PLC1.Local","port":502},{"host":"PLC1.LOCAL","port":502}]})")
                                   << "重复的 TCP 目标地址 plc1.local:502" << QStringList();
    }
    void readsTargetLists()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, error);
        QFETCH(QStringList, endpoints);
        const QJsonObject object = json(card.constData());
        QString message;
        const QList<TcpTarget> targets = parseTcpTargets(object.value(QStringLiteral("tcpTargets")), &message);
        QCOMPARE(message, error);
        QStringList got;
        for (const TcpTarget &t : targets)
            got << t.endpointText();
        QCOMPARE(got, endpoints);
        QCOMPARE(readTcpTargets(object).size(), targets.size());
    }

    void serverCardsHaveNoTargets()
    {
        const QJsonObject server = json(R"({"defaultMode":"服务端","tcpTargets":[{"host":"a","port":1}]})");
        QVERIFY(readTcpTargets(server).isEmpty());
        const QJsonObject client = json(R"({"defaultMode":"客户端","tcpTargets":[{"host":"a","port":1}]})");
        QCOMPARE(readTcpTargets(client).size(), 1);
    }

    void findsMapFiles()
    {
        const QJsonObject card = json(R"({"modbusMapFile":" card.json ","tcpTargets":[
            {"host":"a","port":1,"modbusMapFile":"a.json"},{"host":"b","port":2}]})");
        QCOMPARE(cardModbusMapFile(card, QStringLiteral("a:1")), QStringLiteral("a.json"));
        QCOMPARE(cardModbusMapFile(card, QStringLiteral("b:2")), QStringLiteral("card.json"));
        QCOMPARE(cardModbusMapFile(card, QStringLiteral("c:3")), QString());
        QCOMPARE(cardModbusMapFile(card, QString()), QStringLiteral("card.json"));
        const QJsonObject server = json(R"({"defaultMode":"服务端","modbusMapFile":"s.json"})");
        QCOMPARE(cardModbusMapFile(server, QStringLiteral("x:1")), QStringLiteral("s.json"));
        QCOMPARE(tcpTargetMapFile(card, TcpTarget{}), QStringLiteral("card.json"));
        QCOMPARE(formatHostPort(QStringLiteral("fe80::1"), 80), QStringLiteral("[fe80::1]:80"));
        QCOMPARE(formatHostPort(QStringLiteral("plc"), 80), QStringLiteral("plc:80"));
    }
};

QTEST_GUILESS_MAIN(TestTcpTarget)
#include "tst_tcptarget.moc"
