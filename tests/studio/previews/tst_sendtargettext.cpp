// Where a command goes, in one line: a resolved card with its Modbus mode, a broadcast to
// every matching card, and the refusals that block the command or only warn.
#include "core/project/project.h"
#include "studio/previews/sendtargettext.h"

#include <QJsonArray>
#include <QTest>

#include "choosertestkit.h"

using namespace vtl;
using choosertest::card;
using choosertest::projectOf;

namespace {

// A page holding cards nested in a container, so that the walk goes into children.
Project streamProject()
{
    // The ids and their order appear literally in the expected texts of the rows with project 0. A
    // text broadcast lists tcp1 and udp1 from inside box, then ser1, while can1 is on the same
    // page but must not be listed.
    return projectOf(QJsonArray{
        QJsonObject{{"id", "button"}, {"type", "PushButton"}},
        QJsonObject{{"id", "box"},
                    {"type", "Container"},
                    {"children", QJsonArray{card("tcp1", "TcpConfigCard", {{"defaultMode", "服务端"}}),
                                            card("udp1", "UdpConfigCard")}}},
        card("ser1", "SerialConfigCard"), card("can1", "CanConfigCard")});
}

Project modbusProject()
{
    // Two cards carry a Modbus parser and plain does not, so a Modbus broadcast must name rtu and
    // mbtcp alone. The mode shown follows defaultParser: modbus reads as Modbus RTU, modbus_tcp as
    // Modbus TCP.
    return projectOf(QJsonArray{card("rtu", "SerialConfigCard", {{"defaultParser", "modbus"}}),
                                card("mbtcp", "TcpConfigCard", {{"defaultParser", "modbus_tcp"}}),
                                card("plain", "UdpConfigCard")});
}

const QJsonObject kModbusWrite{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbAddress", 1}, {"mbValue", "5"}};

// Takes base by value, so the shared objects the rows start from stay unchanged. A key present in
// both gets its value from more: adding commandMode HEX and command 01 to the text object replaces
// 文本 and go.
QJsonObject with(QJsonObject base, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

} // namespace

// Qt Test pairs the _data slot with the test of the same name and runs that test once per row.
// Q_OBJECT in a .cpp file is the reason for the moc include at the end.
class TestSendTargetText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void describesTheDestination_data()
    {
        // Selects the project in the test body: 0 is streamProject(), 1 is modbusProject(), 3 is a
        // page of cards without a parser, and any other number, such as 2, is a page with just a
        // label.
        QTest::addColumn<int>("project");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("targetId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // Kept apart from error because an error text does not imply a block: the rows without a
        // card expect a message with blocked false.
        QTest::addColumn<bool>("blocked");

        const QJsonObject text{{"commandMode", "文本"}, {"command", "go"}};
        QTest::newRow("one card in a container")
            << 0 << with(text, {{"commandTargetId", "udp1"}}) << "udp1" << "目标连接 udp1" << "" << false;
        QTest::newRow("endpoint appended")
            << 0 << with(text, {{"commandTargetId", "tcp1"}, {"commandEndpoint", "10.0.0.2:502"}}) << "tcp1"
            << "目标连接 tcp1 · 10.0.0.2:502" << "" << false;
        QTest::newRow("broadcast: every stream card in tree order")
            << 0 << with(text, {{"commandTargetId", "@all"}}) << "@all" << "广播到 tcp1, udp1, ser1" << ""
            << false;
        // Compared with the row above, ser1 drops out, and the endpoint follows the whole list
        // once instead of each card.
        QTest::newRow("broadcast with endpoint: only cards with sub-channels, endpoint appended")
            << 0 << with(text, {{"commandTargetId", "@all"}, {"commandEndpoint", "a/b"}}) << "@all"
            << "广播到 tcp1, udp1 · a/b" << "" << false;
        QTest::newRow("broadcast waiting for a reply: blocked")
            << 0 << with(text, {{"commandTargetId", "@all"}, {"waitForReply", true}}) << "@all" << ""
            << "等待设备回复不支持广播发送，请选择具体连接" << true;
        QTest::newRow("one card waiting for a reply: fine")
            << 0 << with(text, {{"commandTargetId", "udp1"}, {"waitForReply", true}}) << "udp1" << "目标连接 udp1"
            << "" << false;
        // No commandTargetId is set, and project 0 offers several stream cards, so the automatic
        // choice is ambiguous.
        QTest::newRow("two cards, none chosen: the resolver's refusal blocks")
            << 0 << with(text, {{"commandMode", "HEX"}, {"command", "01"}}) << "" << ""
            << "有多个匹配的发送连接，请选择目标连接或明确启用广播" << true;
        QTest::newRow("a card of another kind: blocked")
            << 0 << with(text, {{"commandMode", "CAN"}, {"canId", "0x100"}, {"commandTargetId", "udp1"}}) << ""
            << "" << "连接 udp1 与收发模式不匹配" << true;
        QTest::newRow("no card at all: not blocked")
            << 2 << with(text, {{"commandTargetId", "@all"}}) << "@all" << "" << "尚未配置发送连接" << false;
        QTest::newRow("no card, automatic: not blocked")
            << 2 << text << "" << "" << "尚未配置发送连接" << false;
        QTest::newRow("Modbus to one card: its Modbus mode")
            << 1 << with(kModbusWrite, {{"commandTargetId", "mbtcp"}}) << "mbtcp" << "目标连接 mbtcp · Modbus TCP"
            << "" << false;
        QTest::newRow("Modbus broadcast: the Modbus cards")
            << 1 << with(kModbusWrite, {{"commandTargetId", "@all"}}) << "@all"
            << "广播到 rtu · Modbus RTU, mbtcp · Modbus TCP" << "" << false;
        // No card in project 3 has a defaultParser, so a hint to choose Modbus parsing on
        // connecting stands where the mode would be. The CAN card stays out even of this fallback.
        QTest::newRow("Modbus broadcast without Modbus cards: the stream cards instead")
            << 3 << with(kModbusWrite, {{"commandTargetId", "@all"}}) << "@all"
            << "广播到 plain · 连接时选择 Modbus 解析, ser · 连接时选择 Modbus 解析" << "" << false;
    }
    void describesTheDestination()
    {
        QFETCH(int, project);
        QFETCH(QJsonObject, properties);
        QFETCH(QString, targetId);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(bool, blocked);
        Project p;
        switch (project) {
        case 0:
            p = streamProject();
            break;
        case 1:
            p = modbusProject();
            break;
        case 3:
            p = projectOf({card("plain", "UdpConfigCard"), card("ser", "SerialConfigCard"), card("can", "CanConfigCard")});
            break;
        default:
            p = projectOf({QJsonObject{{"id", "label"}, {"type", "Label"}}});
            break;
        }
        const SendTargetText t = describeSendTarget(properties, QStringLiteral("PushButton"), p);
        // QCOMPARE leaves the function on the first mismatch, so comparing the error first makes
        // an unexpected refusal show its message.
        QCOMPARE(t.error, error);
        QCOMPARE(t.blocked, blocked);
        QCOMPARE(t.text, text);
        // The targetId column has no effect in blocked rows; the @all in the row that waits for a
        // reply is not compared.
        if (!blocked)
            QCOMPARE(t.targetId, targetId);
    }

    // Covers the target id that the table leaves unchecked for blocked results. The page has no S7
    // card, yet the expected error is the one about the endpoint, so that refusal must win over
    // the missing card, which would not block.
    void blockedCarriesNoText()
    {
        // A resolution failure never half-describes: no target, no text.
        const SendTargetText t = describeSendTarget(
            QJsonObject{{"commandMode", "S7"}, {"commandEndpoint", "x"}}, QStringLiteral("PushButton"), streamProject());
        QVERIFY(t.blocked);
        QCOMPARE(t.error, QStringLiteral("当前模式不支持子通道"));
        QVERIFY(t.targetId.isEmpty() && t.text.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSendTargetText)
#include "tst_sendtargettext.moc"
