#include "core/can/isotppairmap.h"

#include <QTest>

using namespace vtl;

namespace {

CanId sid(quint32 id)
{
    return CanId{id, false};
}

CanId xid(quint32 id)
{
    return CanId{id, true};
}

IsoTpPairMap defaults()
{
    const std::optional<IsoTpPairMap> map = parseIsoTpPairs(kDefaultIsoTpPairs);
    if (!map)
        qFatal("the default ISO-TP pairs do not parse");
    return *map;
}

QString invalid(const QString &what)
{
    return QStringLiteral("ISO-TP 通道配对规则无效：%1").arg(what);
}

} // namespace

class TestIsoTpPairMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsDefaultRules()
    {
        const IsoTpPairMap map = defaults();
        QCOMPARE(map.requestToResponse.size(), 1);
        QCOMPARE(map.requestToResponse.value(sid(0x7E0)), sid(0x7E8));
        QCOMPARE(map.responseToRequest.value(sid(0x7E8)), sid(0x7E0));
        QCOMPARE(map.ranges.size(), 1);
        QCOMPARE(map.ranges[0].request, sid(0x7DF));
        QCOMPARE(map.ranges[0].responseLow, 0x7E8u);
        QCOMPARE(map.ranges[0].responseHigh, 0x7EFu);
        QVERIFY(!map.ranges[0].responseExtended);
        QVERIFY(map.normalFixed);
    }

    void readsSeparatorsAndComments()
    {
        QString error;
        const auto map = parseIsoTpPairs(QStringLiteral("7E0 -> 7E8; 7E1=7E9, 7DF : 7E8 - 7EF // note\n# all\n18da"), &error);
        QVERIFY2(map, qPrintable(error));
        QCOMPARE(map->requestToResponse.size(), 2);
        QCOMPARE(map->requestToResponse.value(sid(0x7E1)), sid(0x7E9));
        QCOMPARE(map->ranges.size(), 1);
        QVERIFY(map->normalFixed);

        const auto both = parseIsoTpPairs(QStringLiteral("18da/18DB"));
        QVERIFY(both && both->normalFixed && both->requestToResponse.isEmpty());
        const auto repeated = parseIsoTpPairs(QStringLiteral("7E0:7E8 7E0:7E8"));
        QVERIFY(repeated && repeated->requestToResponse.size() == 1);
        const auto empty = parseIsoTpPairs(QStringLiteral(" // nothing\n"));
        QVERIFY(empty && empty->requestToResponse.isEmpty() && empty->ranges.isEmpty() && !empty->normalFixed);
    }

    void refusesBadRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("18db alone") << "18db" << invalid("18db");
        QTest::newRow("same id") << "7E0:7E0" << invalid("7E0:7E0");
        QTest::newRow("mixed flags") << "7E0:18DAF110" << invalid("7E0:18DAF110");
        QTest::newRow("high below low") << "7DF:7EF-7E8" << invalid("7DF:7EF-7E8");
        QTest::newRow("no separator") << "7E0 7E8" << invalid("7E0");
        QTest::newRow("bad id") << "7E0:XYZ" << invalid("7E0:XYZ");
        QTest::newRow("range end mixed flags") << "7DF:7E8-18DAF110" << invalid("7DF:7E8-18DAF110");
        QTest::newRow("request with two responses") << "7E0:7E8 7E0:7E9" << invalid("7E0:7E9");
        QTest::newRow("response with two requests") << "7E0:7E8 7E1:7E8" << invalid("7E1:7E8");
        QTest::newRow("range request in own range") << "7E8:7E0-7EF" << invalid("0x7E8");
        QTest::newRow("range request is explicit") << "7E0:7E8 7E0:7E9-7EA" << invalid("0x7E0");
        QTest::newRow("18db pair with 18da rule") << "18DA 18DA00F1:18DB33F1" << invalid("0x18DA00F1");
    }
    void refusesBadRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!parseIsoTpPairs(text, &message));
        QCOMPARE(message, error);
    }

    void looksUpDefaultPairs()
    {
        const IsoTpPairMap map = defaults();
        QCOMPARE(map.responseFor(sid(0x7E3)).value_or(CanId{}), sid(0x7EB));
        QCOMPARE(map.requestFor(sid(0x7EB)).value_or(CanId{}), sid(0x7E3));
        QCOMPARE(map.responseFor(sid(0x7E0)).value_or(CanId{}), sid(0x7E8));
        QVERIFY(!map.responseFor(sid(0x7E8)));
        QVERIFY(!map.requestFor(sid(0x7E3)));
        QVERIFY(!map.responseFor(xid(0x7E3)));
        QVERIFY(map.isFunctional(sid(0x7DF)));
        QVERIFY(map.isFunctional(xid(0x18DB33F1)));
        QVERIFY(!map.flowControlId(sid(0x7DF)));
        QCOMPARE(map.flowControlId(xid(0x18DA10F1)).value_or(CanId{}), xid(0x18DAF110));
        QCOMPARE(map.flowControlId(sid(0x7E8)).value_or(CanId{}), sid(0x7E0));
        QCOMPARE(map.dataIdForFlowControl(sid(0x7E8)).value_or(CanId{}), sid(0x7E0));
        QCOMPARE(map.dataIdForFlowControl(sid(0x7E0)).value_or(CanId{}), sid(0x7E8));
        QVERIFY(!map.normalFixedPartner(xid(0x18DAF1F1))); // TA equals SA
        QVERIFY(!map.normalFixedPartner(xid(0x18DAFE10))); // TA above FD
        QCOMPARE(map.normalFixedPartner(xid(0x1CDA10F1)).value_or(CanId{}), xid(0x1CDAF110));

        QVERIFY(map.covers(sid(0x7E5)));
        QVERIFY(map.covers(sid(0x7EF)));
        QVERIFY(map.covers(xid(0x18DAF1F1))); // form only
        QVERIFY(!map.covers(sid(0x123)));
        QVERIFY(!map.covers(xid(0x7E0)));

        QCOMPARE(map.matchesResponse(xid(0x18DB33F1), xid(0x18DAF110)), std::optional<bool>(true));
        QCOMPARE(map.matchesResponse(xid(0x18DB33F1), xid(0x18DAF210)), std::optional<bool>(false));
        QCOMPARE(map.matchesResponse(sid(0x7DF), sid(0x7EA)), std::optional<bool>(true));
        QCOMPARE(map.matchesResponse(sid(0x7DF), sid(0x7F0)), std::optional<bool>(false));
        QCOMPARE(map.matchesResponse(sid(0x7E0), sid(0x7E8)), std::optional<bool>(true));
        QCOMPARE(map.matchesResponse(sid(0x7E0), sid(0x7E9)), std::optional<bool>(false));
        QCOMPARE(map.matchesResponse(sid(0x123), sid(0x7E9)), std::optional<bool>());
    }

    void keysChannels()
    {
        const IsoTpPairMap map = defaults();
        QCOMPARE(map.channelKey(xid(0x18DA10F1)), map.channelKey(xid(0x1CDA10F1)));
        QVERIFY(map.channelKey(xid(0x18DA10F1)) != map.channelKey(xid(0x18DAF110)));
        QCOMPARE(map.channelKey(sid(0x7E0)), quint64(0x7E0));
        QCOMPARE(map.channelKey(xid(0x7E0)), (quint64(1) << 32) | 0x7E0);
        // without the 18DA rule every id is its own channel
        const auto plain = parseIsoTpPairs(QStringLiteral("7E0:7E8"));
        QCOMPARE(plain->channelKey(xid(0x18DA10F1)), (quint64(1) << 32) | 0x18DA10F1);
    }

    void findsFlowControlReplyIds_data()
    {
        QTest::addColumn<CanId>("id");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("local"); // -1 none
        QTest::addColumn<CanId>("reply"); // id 0: none
        QTest::newRow("tester default F1") << xid(0x18DAF110) << kIsoTpRoleTester << -1 << xid(0x18DA10F1);
        QTest::newRow("tester priority 6") << xid(0x1CDAF110) << kIsoTpRoleTester << -1 << xid(0x18DA10F1);
        QTest::newRow("ecu without address") << xid(0x18DAF110) << kIsoTpRoleEcu << -1 << CanId{};
        QTest::newRow("ecu with address") << xid(0x18DA10F1) << kIsoTpRoleEcu << 0x10 << xid(0x18DAF110);
        QTest::newRow("ecu other address") << xid(0x18DA10F1) << kIsoTpRoleEcu << 0x11 << CanId{};
        QTest::newRow("tester pair") << sid(0x7E8) << kIsoTpRoleTester << -1 << sid(0x7E0);
        QTest::newRow("ecu pair") << sid(0x7E0) << kIsoTpRoleEcu << -1 << sid(0x7E8);
        QTest::newRow("listen") << sid(0x7E8) << kIsoTpRoleListen << -1 << CanId{};
        QTest::newRow("listen 18da") << xid(0x18DAF110) << kIsoTpRoleListen << 0xF1 << CanId{};
        QTest::newRow("functional") << sid(0x7DF) << kIsoTpRoleEcu << -1 << CanId{};
        QTest::newRow("explicit id of other side") << sid(0x7E0) << kIsoTpRoleTester << -1 << CanId{};
    }
    void findsFlowControlReplyIds()
    {
        QFETCH(CanId, id);
        QFETCH(QString, role);
        QFETCH(int, local);
        QFETCH(CanId, reply);
        const std::optional<quint8> address = local < 0 ? std::nullopt : std::optional<quint8>(quint8(local));
        const std::optional<CanId> out = defaults().flowControlReplyId(id, role, address);
        QCOMPARE(out.has_value(), reply.id != 0);
        if (out)
            QCOMPARE(*out, reply);
    }

    void checksEnabledRules()
    {
        const QString noRule = QStringLiteral("启用 ISO-TP 时请配置至少一条通道配对规则（如 7E0:7E8 或 18DA）");
        const QString needAddress = QStringLiteral("ISO-TP 模拟节点使用 18DA 通道时请配置本地节点地址");
        const IsoTpPairMap empty = *parseIsoTpPairs(QString());
        QCOMPARE(checkIsoTpPairs(empty, kIsoTpRoleTester, std::nullopt, false), noRule);
        const IsoTpPairMap onlyDa = *parseIsoTpPairs(QStringLiteral("18DA"));
        QCOMPARE(checkIsoTpPairs(onlyDa, kIsoTpRoleEcu, std::nullopt, false), needAddress);
        QCOMPARE(checkIsoTpPairs(onlyDa, kIsoTpRoleEcu, quint8(0x10), false), QString());
        QCOMPARE(checkIsoTpPairs(onlyDa, kIsoTpRoleEcu, std::nullopt, true), QString());
        QCOMPARE(checkIsoTpPairs(onlyDa, kIsoTpRoleTester, std::nullopt, false), QString());
        QCOMPARE(checkIsoTpPairs(defaults(), kIsoTpRoleEcu, std::nullopt, false), QString());
    }
};

QTEST_GUILESS_MAIN(TestIsoTpPairMap)
#include "tst_isotppairmap.moc"
