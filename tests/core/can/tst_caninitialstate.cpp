#include "core/can/caninitialstate.h"
#include "core/can/candatabase.h"
#include "core/can/canreceivefilter.h"
#include "core/can/cansignalset.h"

#include <QtTest>

using namespace vtl;

namespace {

// HMI (0x100) is sent, IO (0x200) is its feedback; Other (0x300) shares no encoding with
// HMI; Wide (0x400) differs from IO's Speed only by its factor.
const QByteArray kFeedbackDbc =
    "BO_ 256 HMI: 8 N\n"
    " SG_ Speed : 0|16@1+ (1,0) [0|0] \"\" N\n"
    " SG_ Mode : 16|8@1+ (1,0) [0|0] \"\" N\n"
    " SG_ Cmd : 24|8@1+ (1,0) [0|0] \"\" N\n"
    "BO_ 512 IO: 8 N\n"
    " SG_ Mode : 40|8@1+ (1,0) [0|0] \"\" N\n"
    " SG_ Speed : 23|16@0+ (1,0) [0|0] \"\" N\n"
    " SG_ Signed : 48|8@1- (1,0) [0|0] \"\" N\n"
    "BO_ 768 Other: 8 N\n"
    " SG_ Foo : 0|8@1+ (1,0) [0|0] \"\" N\n"
    "BO_ 1024 Wide: 8 N\n"
    " SG_ Speed : 0|16@1+ (2,0) [0|0] \"\" N\n"
    " SG_ Low : 0|8@1+ (1,0) [0|0] \"\" N\n";

const QString kInline = QStringLiteral("0x500 Tag : 8|32@1a\n0x501 Tag2 : 16|32@1a");

CanSignalSet signalSet(const QByteArray &dbc = kFeedbackDbc)
{
    auto db = parseDbc(dbc);
    if (!db)
        qFatal("fixture database does not parse");
    auto set = buildCanSignalSet(QSharedPointer<const CanDatabase>::create(*db), kInline);
    if (!set)
        qFatal("fixture signal set does not build");
    return *set;
}

CanInitialMapping parse(const QString &text)
{
    QString error;
    auto mapping = parseCanInitialMapping(signalSet(), text, &error);
    if (!mapping)
        qFatal("fixture mapping does not parse: %s", qPrintable(error));
    return *mapping;
}

CanFrame feedbackFrame(quint32 id, const QByteArray &data)
{
    CanFrame f;
    f.id = id;
    f.data = data;
    return f;
}

QStringList pairs(const CanInitialMapping &mapping, quint32 target)
{
    QStringList out;
    for (const auto &pair : mapping.targets.value(canIdKey(target, false)).pairs)
        out << pair.target.name + QLatin1Char('=') + pair.source.name;
    return out;
}

} // namespace

class TestCanInitialState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesMappingText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << QStringList() << QString();
        QTest::newRow("comments only") << QStringLiteral("\n# a\n  // b\n") << QStringList() << QString();
        QTest::newRow("message form pairs same names")
            << QStringLiteral("HMI=IO") << QStringList{"Speed=Speed", "Mode=Mode"} << QString();
        QTest::newRow("signal form") << QStringLiteral(" HMI.Cmd = IO.Mode ")
                                     << QStringList{"Cmd=Mode"} << QString();
        QTest::newRow("lines accumulate") << QStringLiteral("HMI.Cmd=IO.Mode\nHMI.Speed=IO.Speed")
                                          << QStringList{"Cmd=Mode", "Speed=Speed"} << QString();
        QTest::newRow("no common signal on line 3")
            << QStringLiteral("# one\n// two\nHMI=Other") << QStringList()
            << QStringLiteral("发送初值映射第 3 行无效：两个报文没有编码一致的同名信号");
        QTest::newRow("one side with a signal")
            << QStringLiteral("HMI.Speed=IO") << QStringList()
            << QStringLiteral("发送初值映射第 1 行无效：两侧都应为报文名，或都应为报文名.信号名");
        QTest::newRow("both sides end in a dot")
            << QStringLiteral("HMI.=IO.") << QStringList()
            << QStringLiteral("发送初值映射第 1 行无效：两侧都应为报文名，或都应为报文名.信号名");
        QTest::newRow("two equals signs")
            << QStringLiteral("HMI=IO=X") << QStringList()
            << QStringLiteral("发送初值映射第 1 行无效：应为 目标报文=反馈报文，例如 HMI=IO");
        QTest::newRow("missing side") << QStringLiteral("HMI=") << QStringList()
                                      << QStringLiteral("发送初值映射第 1 行无效：应为 目标报文=反馈报文，例如 HMI=IO");
        QTest::newRow("unknown signal")
            << QStringLiteral("HMI.Speed=IO.Nope") << QStringList()
            << QStringLiteral("发送初值映射第 1 行无效：映射的信号不存在，请核对报文名和信号名");
        QTest::newRow("message without signals")
            << QStringLiteral("HMI=0x7AA") << QStringList()
            << QStringLiteral("发送初值映射第 1 行无效：目标和来源均须有 DBC 或内联信号定义");
        QTest::newRow("different factor")
            << QStringLiteral("HMI=Wide") << QStringList()
            << QStringLiteral("发送初值映射第 1 行无效：映射信号 Speed 与 Speed 的编码不一致或超出报文长度");
        QTest::newRow("signed against unsigned")
            << QStringLiteral("HMI.Cmd=IO.Signed") << QStringList()
            << QStringLiteral("发送初值映射第 1 行无效：映射信号 Cmd 与 Signed 的编码不一致或超出报文长度");
        QTest::newRow("overlap across lines")
            << QStringLiteral("HMI.Speed=IO.Speed\nHMI.Speed=IO.Speed") << QStringList()
            << QStringLiteral("发送初值映射第 2 行无效：目标信号 Speed 与其他映射信号重叠");
    }

    void parsesMappingText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pairs);
        QFETCH(QString, error);
        QString message;
        const auto mapping = parseCanInitialMapping(signalSet(), text, &message);
        QCOMPARE(message, error);
        QCOMPARE(mapping.has_value(), error.isEmpty());
        if (mapping)
            QCOMPARE(::pairs(*mapping, 0x100), pairs);
    }

    void unmappedIdentifierAlwaysPasses()
    {
        const CanInitialMapping mapping = parse(QString());
        QByteArray payload(8, '\x11');
        QVERIFY(applyCanInitialState(mapping, CanId{0x100, false}, payload, 0, 2000));
        QCOMPARE(payload, QByteArray(8, '\x11'));
    }

    void sourceMustPassReceiveFilter()
    {
        const CanInitialMapping mapping = parse(QStringLiteral("HMI=IO"));
        QString error;
        QVERIFY(canInitialSourceAllowed(mapping, CanReceiveFilter(), &error));
        QVERIFY(canInitialSourceAllowed(mapping, *parseCanReceiveFilter(QStringLiteral("200")), &error));
        QVERIFY(!canInitialSourceAllowed(mapping, *parseCanReceiveFilter(QStringLiteral("100-1FF")), &error));
        QCOMPARE(error, QStringLiteral("发送初值来源 IO 被接收过滤器排除，请先允许接收此报文"));
    }

    // Feedback at 10000 and maximum age 2000: fresh from 10000 to 12000 inclusive.
    void feedbackIsFreshForExactlyMaxAge_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at arrival") << qint64(10000) << true;
        QTest::newRow("at max age") << qint64(12000) << true;
        QTest::newRow("one ms too late") << qint64(12001) << false;
        QTest::newRow("clock before feedback") << qint64(9999) << false;
    }

    void feedbackIsFreshForExactlyMaxAge()
    {
        QFETCH(qint64, now);
        QFETCH(bool, accepted);
        CanInitialMapping mapping = parse(QStringLiteral("HMI=IO"));
        // IO: Speed Motorola MSB at bit 23 -> bytes 2..3 big-endian 0x1234; Mode byte 5 = 7.
        recordCanInitialFeedback(mapping, feedbackFrame(0x200, QByteArray::fromHex("0000123400070000")), 10000);
        QByteArray payload(8, '\xAA');
        QString error;
        QCOMPARE(applyCanInitialState(mapping, CanId{0x100, false}, payload, now, 2000, &error), accepted);
        if (accepted) {
            QCOMPARE(payload, QByteArray::fromHex("341207AAAAAAAAAA"));
        } else {
            QCOMPARE(error, QStringLiteral("IO 的反馈已过期，不能初始化 HMI，请等待新反馈"));
            QCOMPARE(payload, QByteArray(8, '\xAA'));
        }
    }

    void implausibleFeedbackIsIgnored()
    {
        CanInitialMapping mapping = parse(QStringLiteral("HMI=IO"));
        CanFrame remote = feedbackFrame(0x200, QByteArray(8, 1));
        remote.remote = true;
        CanFrame error = feedbackFrame(0x200, QByteArray(8, 2));
        error.error = true;
        CanFrame fd = feedbackFrame(0x200, QByteArray(8, 3));
        fd.fd = true;
        for (const CanFrame &f : {remote, error, fd, feedbackFrame(0x200, QByteArray(5, 4))})
            recordCanInitialFeedback(mapping, f, 100);
        QByteArray payload(8, 0);
        QString message;
        QVERIFY(!applyCanInitialState(mapping, CanId{0x100, false}, payload, 100, 2000, &message));
        QCOMPARE(message, QStringLiteral("尚未收到 IO 的完整状态，不能初始化 HMI，请先接收反馈"));
        recordCanInitialFeedback(mapping, feedbackFrame(0x200, QByteArray(6, 5)), 100);
        QVERIFY(applyCanInitialState(mapping, CanId{0x100, false}, payload, 100, 2000));
        QCOMPARE(payload.at(2), '\x05');

        clearCanInitialFeedback(mapping);
        QVERIFY(!applyCanInitialState(mapping, CanId{0x100, false}, payload, 100, 2000, &message));
        QCOMPARE(message, QStringLiteral("尚未收到 IO 的完整状态，不能初始化 HMI，请先接收反馈"));
    }

    void shortTargetPayloadIsRefused()
    {
        CanInitialMapping mapping = parse(QStringLiteral("HMI=IO"));
        recordCanInitialFeedback(mapping, feedbackFrame(0x200, QByteArray(8, 1)), 0);
        QByteArray payload(2, 0);
        QString error;
        QVERIFY(!applyCanInitialState(mapping, CanId{0x100, false}, payload, 0, 2000, &error));
        QCOMPARE(error, QStringLiteral("发送初值目标报文长度不匹配"));
    }

    void asciiSignalCopiesBytesVerbatim()
    {
        CanInitialMapping mapping = parse(QStringLiteral("0x500.Tag=0x501.Tag2"));
        recordCanInitialFeedback(mapping, feedbackFrame(0x501, QByteArray("\0\0ABCD\0\0", 8)), 5);
        QByteArray payload(8, '-');
        QVERIFY(applyCanInitialState(mapping, CanId{0x500, false}, payload, 5, 100));
        QCOMPARE(payload, QByteArray("-ABCD---"));
    }

    void rewritesLinesAfterRenames_data()
    {
        QTest::addColumn<QByteArray>("newDbc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("renames"); // ref, new name, ...
        QTest::addColumn<QString>("expected");    // "<none>" for no change
        QByteArray sourceRenamed = kFeedbackDbc;
        sourceRenamed.replace(" SG_ Speed : 23|16@0+", " SG_ Velocity : 23|16@0+");
        QByteArray bothRenamed = sourceRenamed;
        bothRenamed.replace(" SG_ Speed : 0|16@1+ (1,0)", " SG_ Velocity : 0|16@1+ (1,0)");
        QTest::newRow("source renamed")
            << sourceRenamed << QStringLiteral("# keep\nHMI=IO")
            << QStringList{"0x200.Speed", "Velocity"}
            << QStringLiteral("# keep\nHMI.Speed=IO.Velocity\nHMI.Mode=IO.Mode");
        QTest::newRow("both renamed alike")
            << bothRenamed << QStringLiteral("HMI=IO")
            << QStringList{"0x200.Speed", "Velocity", "0x100.Speed", "Velocity"}
            << QStringLiteral("HMI=IO");
        QTest::newRow("no renamed signal involved")
            << kFeedbackDbc << QStringLiteral("HMI=IO") << QStringList{"0x300.Foo", "Bar"}
            << QStringLiteral("<none>");
    }

    void rewritesLinesAfterRenames()
    {
        QFETCH(QByteArray, newDbc);
        QFETCH(QString, text);
        QFETCH(QStringList, renames);
        QFETCH(QString, expected);
        QHash<QString, QString> map;
        for (int i = 0; i + 1 < renames.size(); i += 2)
            map.insert(renames[i], renames[i + 1]);
        const auto result = checkCanInitialMapping(signalSet(), signalSet(newDbc), text, map);
        QCOMPARE(result.value_or(QStringLiteral("<none>")), expected);
    }
};

QTEST_GUILESS_MAIN(TestCanInitialState)
#include "tst_caninitialstate.moc"
