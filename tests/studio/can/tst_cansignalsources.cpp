// CAN signal sources and the DBC cache: which cards and channels a route collects and what
// they carry; one read per unchanged file, failures cached alike, a change of time or size
// read again; the signal sets kept beside it, dropped with a file read again; the payload
// check of a bit binding and the problem line of a CAN binding.
#include "core/can/candatabase.h"
#include "core/can/cansignalset.h"
#include "core/project/project.h"
#include "studio/can/cansignalsources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "common/jsonfixture.h"
#include "common/testpaths.h"
#include "tests/studio/can/cantestkit.h"

using namespace vtl;
using cantest::bitField;
using cantest::kDbcPath;

namespace {

const QByteArray kValidDbc = "VERSION \"\"\nBO_ 416 Engine: 8 ECU\n SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" HMI\n";

// Two cards around a container holding a third with three channels; a number and a plain
// widget in between; a card with a broken channel list and one without properties.
QJsonArray tree()
{
    return vtltest::quoted(R"([
        {'id': 'alpha', 'type': 'CanConfigCard', 'properties': {'title': 'Alpha', 'dbcFile': ' a.dbc ', 'canFd': true}},
        {'id': 'box', 'type': 'Container', 'properties': {}, 'children': [
            {'id': 'beta', 'type': 'CanConfigCard', 'properties': {
                'dbcFile': ' card.dbc ', 'canFd': true, 'canTransport': 'ISO-TP', 'canChannels': [
                    {'id': 'CAN0', 'dbcFile': 'b0.dbc', 'canFd': false},
                    {'id': 'CAN1', 'name': 'Body', 'canTransport': 'J1939'},
                    {'id': 'CAN2'}]}}]},
        5,
        {'id': 'label', 'type': 'Label', 'properties': {}},
        {'id': 'gamma', 'type': 'CanConfigCard', 'properties': {'defaultAdapter': 'slcan', 'canFd': true,
            'canChannels': [{'id': 'CAN0', 'canFd': true}]}},
        {'id': 'delta', 'type': 'CanConfigCard', 'properties': {'canChannels': 'broken', 'dbcFile': 'd.dbc'}},
        {'id': 'eps', 'type': 'canconfigcard', 'properties': {}},
        {'id': 'zeta', 'type': 'CanConfigCard'}
    ])")
        .toArray();
}

// card|endpoint|label|dbcFile|canFd|canTransport, "-" for a key that is absent.
QString describe(const CanSignalSource &s)
{
    const auto text = [&s](const char *key) {
        const QJsonValue v = s.properties.value(QLatin1String(key));
        if (v.isUndefined())
            return QStringLiteral("-");
        return v.isBool() ? QString::fromLatin1(v.toBool() ? "true" : "false") : v.toString();
    };
    return QStringList{s.cardId, s.endpoint, s.label, text("dbcFile"), text("canFd"), text("canTransport")}
        .join(QLatin1Char('|'));
}

QStringList describeAll(const QList<CanSignalSource> &sources)
{
    QStringList out;
    for (const CanSignalSource &s : sources)
        out << describe(s);
    return out;
}

CanSignalSet fixtureSet(const QString &signalText = QString())
{
    const std::optional<CanDatabase> db = readDbcFile(kDbcPath);
    if (!db)
        qFatal("fixture DBC does not read");
    QString error;
    const std::optional<CanSignalSet> set =
        buildCanSignalSet(QSharedPointer<const CanDatabase>::create(*db), signalText, &error);
    if (!set)
        qFatal("fixture set: %s", qPrintable(error));
    return *set;
}

CanSignalSource channel(const QString &label, bool fd, const QString &transport = QString(),
                        const QString &pairs = QString())
{
    CanSignalSource source;
    source.cardId = QStringLiteral("can1");
    source.endpoint = label.section(QLatin1Char(' '), 0, 0);
    source.label = label;
    source.properties.insert(QStringLiteral("canFd"), fd);
    if (!transport.isEmpty())
        source.properties.insert(QStringLiteral("canTransport"), transport);
    if (!pairs.isEmpty())
        source.properties.insert(QStringLiteral("canIsoTpPairs"), pairs);
    return source;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QDateTime modifiedOf(const QString &path)
{
    return QFileInfo(path).lastModified();
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

Q_DECLARE_METATYPE(vtl::CanSignalSource)

class TestCanSignalSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collectsSourcesOfTheRoute_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("expected");
        const QStringList every{"alpha||| a.dbc |true|-",
                                "beta|CAN0|CAN0|b0.dbc|false|ISO-TP",
                                "beta|CAN1|CAN1 · Body|card.dbc|true|J1939",
                                "beta|CAN2|CAN2|card.dbc|true|ISO-TP",
                                "gamma|CAN0|CAN0||false|-",
                                "delta|||d.dbc|false|-",
                                "zeta|||-|false|-"};
        QTest::newRow("empty route: every card, depth first") << "" << "" << every;
        QTest::newRow("@all as the empty route") << "@all" << "" << every;
        QTest::newRow("one channel of every card") << "" << "CAN1" << QStringList{every.at(2)};
        QTest::newRow("@all and a channel") << "@all" << "CAN0" << QStringList{every.at(1), every.at(4)};
        QTest::newRow("card with channels") << "beta" << "" << every.mid(1, 3);
        QTest::newRow("one channel of the card") << "beta" << "CAN2" << QStringList{every.at(3)};
        QTest::newRow("card without channels") << "alpha" << "" << QStringList{every.at(0)};
        QTest::newRow("card without channels, any endpoint") << "alpha" << "CAN0" << QStringList();
        QTest::newRow("broken channel list counts as none") << "delta" << "CAN0" << QStringList();
        QTest::newRow("unknown card") << "nobody" << "" << QStringList();
        QTest::newRow("type compared exactly") << "eps" << "" << QStringList();
        QTest::newRow("unknown channel") << "beta" << "CAN5" << QStringList();
    }
    void collectsSourcesOfTheRoute()
    {
        QFETCH(QString, cardId);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, expected);
        QCOMPARE(describeAll(collectCanSignalSources(tree(), DataRoute{cardId, endpoint})), expected);
    }

    void sourcesKeepTheCardsOtherKeys()
    {
        const QList<CanSignalSource> sources = collectCanSignalSources(tree(), DataRoute{"beta", "CAN0"});
        QCOMPARE(sources.size(), 1);
        QCOMPARE(sources.first().properties.value("canChannels").toArray().size(), 3);
        const QList<CanSignalSource> alpha = collectCanSignalSources(tree(), DataRoute{"alpha", ""});
        QCOMPARE(alpha.first().properties.value("title").toString(), QStringLiteral("Alpha"));
        QVERIFY(collectCanSignalSources(QJsonArray(), DataRoute()).isEmpty());
    }

    void blankPathLeavesTheMessageAlone()
    {
        QString error = QStringLiteral("earlier");
        QVERIFY(!loadCanDatabase(nullptr, QStringLiteral("  "), &error));
        QCOMPARE(error, QStringLiteral("earlier"));
        QVERIFY(!loadCanDatabase(nullptr, QString()));
    }

    void resolvesAgainstTheProjectFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(kDbcPath, dir.filePath("signals.dbc")));
        Project project;
        project.filePath = dir.filePath("panel.orvp");
        QString error = QStringLiteral("earlier");
        const QSharedPointer<const CanDatabase> db = loadCanDatabase(&project, QStringLiteral(" signals.dbc "), &error);
        QVERIFY(db);
        QCOMPARE(error, QString());
        QCOMPARE(db->messages.size(), 6);
        // An absolute path needs no project; a relative one without it reads from the current folder.
        QCOMPARE(loadCanDatabase(nullptr, dir.filePath("signals.dbc")), db);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QSharedPointer<const CanDatabase> fromCurrent = loadCanDatabase(nullptr, QStringLiteral("signals.dbc"));
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(fromCurrent, db);
    }

    void missingFileReportsItsAbsolutePathEachTime()
    {
        QTemporaryDir dir;
        Project project;
        project.filePath = dir.filePath("panel.orvp");
        const QString expected = QStringLiteral("无法读取 DBC 文件: %1").arg(dir.filePath("sub/none.dbc"));
        for (int i = 0; i < 2; ++i) {
            QString error;
            QVERIFY(!loadCanDatabase(&project, QStringLiteral("sub/none.dbc"), &error));
            QCOMPARE(error, expected);
        }
    }

    void unchangedFileIsReadOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("one.dbc");
        QVERIFY(writeFile(path, kValidDbc));
        const QSharedPointer<const CanDatabase> first = loadCanDatabase(nullptr, path);
        QVERIFY(first);
        QCOMPARE(loadCanDatabase(nullptr, path), first);

        // New text of the same size under the old time is not seen: the time and size decide.
        const QDateTime time = modifiedOf(path);
        QByteArray renamed = kValidDbc;
        renamed.replace("Engine", "Motor_");
        QVERIFY(writeFile(path, renamed));
        QVERIFY(setModified(path, time));
        QCOMPARE(loadCanDatabase(nullptr, path), first);

        // Another time: read again.
        QVERIFY(setModified(path, time.addSecs(5)));
        const QSharedPointer<const CanDatabase> second = loadCanDatabase(nullptr, path);
        QVERIFY(second && second != first);
        QCOMPARE(second->messages.first().name, QStringLiteral("Motor_"));
        QCOMPARE(first->messages.first().name, QStringLiteral("Engine")); // still alive for its holder

        // Another size under the same time: read again.
        QVERIFY(writeFile(path, kValidDbc + "\n"));
        QVERIFY(setModified(path, time.addSecs(5)));
        const QSharedPointer<const CanDatabase> third = loadCanDatabase(nullptr, path);
        QVERIFY(third && third != second);
        QCOMPARE(third->messages.first().name, QStringLiteral("Engine"));
    }

    void failuresAreCachedLikeSuccesses()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.dbc");
        QByteArray broken = "VERSION \"\"";
        broken.append(QByteArray(kValidDbc.size() - broken.size(), ' '));
        QVERIFY(writeFile(path, broken));
        const QDateTime time = modifiedOf(path);
        QString error;
        QVERIFY(!loadCanDatabase(nullptr, path, &error));
        QCOMPARE(error, QStringLiteral("DBC 文件中没有报文"));

        // Repaired with the same size and time: the failure stands.
        QVERIFY(writeFile(path, kValidDbc));
        QVERIFY(setModified(path, time));
        error.clear();
        QVERIFY(!loadCanDatabase(nullptr, path, &error));
        QCOMPARE(error, QStringLiteral("DBC 文件中没有报文"));

        // Deleted, then back: read again each time.
        QVERIFY(QFile::remove(path));
        QVERIFY(!loadCanDatabase(nullptr, path, &error));
        QCOMPARE(error, QStringLiteral("无法读取 DBC 文件: %1").arg(path));
        QVERIFY(writeFile(path, kValidDbc));
        QVERIFY(setModified(path, time));
        QVERIFY(loadCanDatabase(nullptr, path, &error));
        QCOMPARE(error, QString());
    }

    void signalSetsFollowTheFileAndTheText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sets.dbc");
        QVERIFY(writeFile(path, kValidDbc));
        const QDateTime time = modifiedOf(path);
        const QString text = QStringLiteral("0x201 Door : 0|8@1+");
        const QString more = text + QStringLiteral("\n0x202 Seat : 0|8@1+");
        QSharedPointer<const CanDatabase> db = loadCanDatabase(nullptr, path);
        QSharedPointer<const CanSignalSet> set = loadCanSignalSet(db, text);
        QVERIFY(set);
        QCOMPARE(loadCanSignalSet(loadCanDatabase(nullptr, path), text), set);

        // Another text has its own set; going back to the first finds it again.
        QSharedPointer<const CanSignalSet> other = loadCanSignalSet(db, more);
        QVERIFY(other && other != set);
        QVERIFY(other->containsSignal(CanId{0x202, false}, QStringLiteral("Seat")));
        QVERIFY(!set->containsSignal(CanId{0x202, false}, QStringLiteral("Seat")));
        QCOMPARE(loadCanSignalSet(db, text), set);

        // Kept while nobody else holds it, until the file is read again: then the sets and
        // the old database are gone, and the new sets describe the new file.
        const QWeakPointer<const CanSignalSet> oldSet = set;
        const QWeakPointer<const CanDatabase> oldDb = db;
        set.reset();
        other.reset();
        db.reset();
        QVERIFY(oldSet.toStrongRef());
        QByteArray shorter = kValidDbc;
        shorter.replace("Engine: 8", "Engine: 6");
        QVERIFY(writeFile(path, shorter));
        QVERIFY(setModified(path, time.addSecs(5)));
        db = loadCanDatabase(nullptr, path);
        QVERIFY(oldSet.toStrongRef().isNull());
        QVERIFY(oldDb.toStrongRef().isNull());
        set = loadCanSignalSet(db, text);
        QCOMPARE(set->findMessage(QStringLiteral("Engine"))->length, 6);

        // The problem line of a binding follows both.
        QJsonObject binding = bitField("0x1A0", 48, 8);
        binding.insert("sourceCardId", "can1");
        QJsonObject properties{
            {"dbcFile", path}, {"canSignals", text}, {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}}}}};
        const auto problem = [&] {
            const QJsonArray widgets{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", properties}}};
            return canBindingRouteProblem(nullptr, widgets, binding);
        };
        QCOMPARE(problem(), QStringLiteral("CAN0 的信号位域超出 6 字节的报文范围"));
        QVERIFY(writeFile(path, kValidDbc));
        QVERIFY(setModified(path, time.addSecs(10)));
        QCOMPARE(problem(), QString());
        properties.insert("canSignals", QString(text + QStringLiteral("\n0x203 Door : 0|8@1+")));
        QCOMPARE(problem(), QStringLiteral("CAN 信号 Door 定义了两次"));
    }

    void keepsOnlySetsItCanDrop()
    {
        // A text that does not build gives its message every time; success leaves it alone.
        const QString twice = QStringLiteral("0x201 A : 0|8@1+\n0x202 A : 0|8@1+");
        for (int i = 0; i < 2; ++i) {
            QString error;
            QVERIFY(!loadCanSignalSet({}, twice, &error));
            QCOMPARE(error, QStringLiteral("CAN 信号 A 定义了两次"));
        }
        QString error = QStringLiteral("earlier");
        const QSharedPointer<const CanSignalSet> inlineOnly =
            loadCanSignalSet({}, QStringLiteral("0x201 A : 0|8@1+"), &error);
        QVERIFY(inlineOnly);
        QCOMPARE(error, QStringLiteral("earlier"));
        QCOMPARE(loadCanSignalSet({}, QStringLiteral("0x201 A : 0|8@1+")), inlineOnly);

        // A database that is not the cache's would never be dropped: built each time, never kept.
        std::optional<CanDatabase> read = readDbcFile(kDbcPath);
        QVERIFY(read);
        QSharedPointer<const CanDatabase> foreign = QSharedPointer<const CanDatabase>::create(std::move(*read));
        QSharedPointer<const CanSignalSet> built = loadCanSignalSet(foreign, QString());
        QVERIFY(built);
        QVERIFY(loadCanSignalSet(foreign, QString()) != built);
        const QWeakPointer<const CanDatabase> weak = foreign;
        foreign.reset();
        built.reset();
        QVERIFY(weak.toStrongRef().isNull());
    }

    void checksBitFieldAgainstTheSource_data()
    {
        QTest::addColumn<CanSignalSource>("source");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<bool>("withSet");
        QTest::addColumn<QString>("expected");
        const QString beyond = QStringLiteral("%1 的信号位域超出 %2 字节的报文范围");
        const QString fdMessage = QStringLiteral("报文 FdWide 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接");
        CanSignalSource cardLevel = channel("x", false);
        cardLevel.endpoint.clear();
        cardLevel.label.clear();
        QTest::newRow("card-level source: no test") << cardLevel << bitField("0x201", 2000, 8) << true << "";
        QTest::newRow("classic, ends in byte 8") << channel("CAN0", false) << bitField("0x201", 56, 8) << true << "";
        QTest::newRow("classic, ends in byte 9")
            << channel("CAN0 · Body", false) << bitField("0x201", 64, 8) << true << beyond.arg("CAN0 · Body", "8");
        QTest::newRow("Motorola into byte 9")
            << channel("CAN0", false) << bitField("0x201", 63, 9, "Motorola MSB") << true << beyond.arg("CAN0", "8");
        QTest::newRow("FD message on a classic channel") << channel("CAN0", false) << bitField("0x300", 0, 8) << true
                                                         << fdMessage;
        QTest::newRow("FD, field ending in byte 50 of a 48-byte message")
            << channel("CAN1", true) << bitField("0x301", 392, 8) << true << beyond.arg("CAN1", "48");
        QTest::newRow("FD, field ending in byte 48") << channel("CAN1", true) << bitField("0x301", 376, 8) << true << "";
        QTest::newRow("FD without a message, byte 65")
            << channel("CAN1", true) << bitField("0x123", 512, 8) << true << beyond.arg("CAN1", "64");
        QTest::newRow("FD message unknown without a set")
            << channel("CAN1", false) << bitField("0x300", 0, 8) << false << "";
        QTest::newRow("ISO-TP default pairing, byte 100")
            << channel("CAN0", false, "ISO-TP") << bitField("0x7E8", 800, 8) << true << "";
        QTest::newRow("ISO-TP, id outside the pairing")
            << channel("CAN0", false, "ISO-TP") << bitField("0x123", 800, 8) << true << beyond.arg("CAN0", "8");
        QTest::newRow("ISO-TP, own pairing")
            << channel("CAN0", false, "ISO-TP", "123:456") << bitField("0x123", 800, 8) << true << "";
        QTest::newRow("ISO-TP keeps the FD message's length")
            << channel("CAN0", false, "ISO-TP", "300:301") << bitField("0x300", 504, 8) << true << "";
        QTest::newRow("ISO-TP beyond the FD message's length")
            << channel("CAN0", false, "ISO-TP", "300:301") << bitField("0x300", 512, 8) << true
            << beyond.arg("CAN0", "64");
        QTest::newRow("J1939 on an 11-bit id stays classic")
            << channel("CAN0", false, "J1939") << bitField("0x123", 64, 8) << true << beyond.arg("CAN0", "8");
        QTest::newRow("J1939 on an 11-bit id, FD")
            << channel("CAN0", true, "J1939") << bitField("0x123", 512, 8) << true << beyond.arg("CAN0", "64");
        QTest::newRow("J1939 on a 29-bit id") << channel("CAN0", false, "J1939") << bitField("0x18FEF100", 14272, 8)
                                              << true << "";
        QTest::newRow("J1939 beyond 1785 bytes") << channel("CAN0", false, "J1939")
                                                 << bitField("0x18FEF100", 14280, 8) << true
                                                 << beyond.arg("CAN0", "1785");
        QTest::newRow("GB/T 27930 on a 29-bit id") << channel("CAN0", false, "GB/T 27930")
                                                   << bitField("18FEF100", 800, 8) << true << "";
        QTest::newRow("transport name compared exactly")
            << channel("CAN0", false, "j1939") << bitField("0x18FEF100", 800, 8) << true << beyond.arg("CAN0", "8");
        QTest::newRow("unreadable id: reported elsewhere")
            << channel("CAN0", false) << bitField("0xZZ", 800, 8) << true << "";
        QTest::newRow("unreadable field: reported elsewhere")
            << channel("CAN0", false) << bitField("0x201", 800, 0) << true << "";
    }
    void checksBitFieldAgainstTheSource()
    {
        QFETCH(CanSignalSource, source);
        QFETCH(QJsonObject, binding);
        QFETCH(bool, withSet);
        const CanSignalSet set = fixtureSet();
        QTEST(checkSignalMessages(binding, source, withSet ? &set : nullptr), "expected");
    }

    void bindingProblemLine_data()
    {
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("expected");
        const QString two = R"([{'id': 'CAN0', 'dbcFile': 'signals.dbc'}, {'id': 'CAN1', 'name': 'Aux', 'dbcFile': 'none.dbc'}])";
        const QString brokenText = R"([{'id': 'CAN0', 'dbcFile': 'signals.dbc'}])";
        QJsonObject far = bitField("0x201", 64, 8);
        far.insert("sourceCardId", "can1");
        QJsonObject onCan0 = far;
        onCan0.insert("sourceEndpoint", "CAN0");
        QJsonObject onCan1 = far;
        onCan1.insert("sourceEndpoint", "CAN1");
        QJsonObject fits = onCan0;
        fits.insert("canStartBit", 8);
        QJsonObject badId = onCan0;
        badId.insert("canId", "G1");

        QTest::newRow("own fields first") << two << badId << "CAN ID 无效: G1（十六进制，如 102 或 18FF50E5）";
        QTest::newRow("two channels, no endpoint: no line") << two << far << "";
        QTest::newRow("one channel, beyond its payload")
            << two << onCan0 << "CAN0 的信号位域超出 8 字节的报文范围";
        QTest::newRow("one channel, fitting") << two << fits << "";
        QTest::newRow("DBC file missing") << two << onCan1 << "MISSING";
        QTest::newRow("broken signal text") << brokenText << onCan0
                                            << "CAN 信号第 1 行: CAN ID 无效: Engine（十六进制，如 102 或 18FF50E5）";
        QTest::newRow("card without channels") << "" << far << "";
    }
    void bindingProblemLine()
    {
        QFETCH(QString, channels);
        QFETCH(QJsonObject, binding);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(kDbcPath, dir.filePath("signals.dbc")));
        Project project;
        project.filePath = dir.filePath("panel.orvp");
        QJsonObject properties{{"canSignals", QTest::currentDataTag() == QByteArray("broken signal text")
                                                  ? "Engine ready : 0|1@1+" : ""}};
        if (!channels.isEmpty())
            properties.insert("canChannels", vtltest::quoted(channels.toUtf8().constData()));
        const QJsonArray widgets{
            QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", properties}},
            QJsonObject{{"id", "other"}, {"type", "CanConfigCard"}, {"properties", QJsonObject()}}};
        if (expected == QLatin1String("MISSING"))
            expected = QStringLiteral("无法读取 DBC 文件: %1").arg(dir.filePath("none.dbc"));
        QCOMPARE(canBindingRouteProblem(&project, widgets, binding), expected);
    }
};

QTEST_GUILESS_MAIN(TestCanSignalSources)
#include "tst_cansignalsources.moc"
