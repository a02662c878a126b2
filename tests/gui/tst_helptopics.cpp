// The help-tip table and its look-ups: one row per topic, exact key matches, the online
// addresses, guide anchors, and the installed copies of online example links.
#include "gui/fieldhelp.h"
#include "gui/helptopics.h"
#include "gui/userguide.h"
#include "common/testpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace vtl;

// The expected values are written out as literals, so a change to the help table or its enum has
// to be repeated here on purpose.
class TestHelpTopics : public QObject
{
    Q_OBJECT

private:
    // Creates missing parent folders and then an empty file; for the example look-up only its
    // presence counts.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void everyTopicHasOneRow()
    {
        const std::vector<HelpTip> &tips = helpTips();
        QCOMPARE(int(tips.size()), kHelpTopicCount);
        QSet<int> topics;
        QSet<QString> keys;
        // Keys are lower-case letters and digits in groups joined by single dots or hyphens:
        // "industrial.text-layout" fits, "CAN.timing" does not.
        const QRegularExpression keyShape(QStringLiteral("^[a-z0-9]+([.-][a-z0-9]+)*$"));
        for (const HelpTip &tip : tips) {
            topics.insert(int(tip.topic));
            keys.insert(QLatin1String(tip.key));
            QVERIFY2(keyShape.match(QLatin1String(tip.key)).hasMatch(), tip.key);
            // The look-up by topic must lead back to the same topic, which fails if the table and
            // the look-up disagree on order.
            QCOMPARE(int(helpTip(tip.topic).topic), int(tip.topic));
            // docPathEn is not checked here because it may be null.
            QVERIFY(tip.title && *tip.title && tip.summary && *tip.summary && tip.docPath && *tip.docPath);
        }
        // Row count, distinct topics and distinct keys all equal the constant, so no topic is
        // missing, doubled or sharing a key.
        QCOMPARE(topics.size(), kHelpTopicCount);
        QCOMPARE(keys.size(), kHelpTopicCount);
        // The order the program lists them in: layout.pages first, data.recording last.
        QCOMPARE(QLatin1String(tips.front().key), QLatin1String("layout.pages"));
        QCOMPARE(QLatin1String(tips.back().key), QLatin1String("data.recording"));
    }

    void findByExactKey_data()
    {
        // The numbers fix the enum values, and -1 stands for no match. They are not table
        // positions: can.initial-state is 0, although the table opens with layout.pages.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("topic");
        QTest::newRow("can.timing") << "can.timing" << 3;
        QTest::newRow("industrial.text-layout") << "industrial.text-layout" << 17;
        QTest::newRow("data.recording") << "data.recording" << 35;
        QTest::newRow("can.initial-state") << "can.initial-state" << 0;
        QTest::newRow("other case") << "CAN.timing" << -1;
        QTest::newRow("trailing space") << "can.timing " << -1;
        QTest::newRow("prefix") << "can" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void findByExactKey()
    {
        QFETCH(QString, key);
        QFETCH(int, topic);
        const std::optional<HelpTopic> found = findHelpTopic(key);
        // 0 is a valid topic, so the optional is tested for presence first and only a missing one
        // becomes -1.
        QCOMPARE(found ? int(*found) : -1, topic);
    }

    void rowsAsListed()
    {
        const HelpTip &recovery = helpTip(HelpTopic::CanRecovery);
        QCOMPARE(QString::fromUtf8(recovery.docPath), QStringLiteral("orvp/can.md#设备识别自动恢复与负载"));
        // A null English path is a legal entry, which readers of the table have to allow for.
        QVERIFY(!recovery.docPathEn);
        const HelpTip &routing = helpTip(HelpTopic::DataRouting);
        QVERIFY(routing.examples.empty());
        QCOMPARE(int(routing.sections.size()), 2);
        const HelpTip &modbus = helpTip(HelpTopic::ModbusAddressing);
        // This value holds a real line break between two assignments.
        QCOMPARE(QByteArray(modbus.examples.at(0).value), QByteArray("hr10=1234\nco3=1"));
        const HelpTip &framing = helpTip(HelpTopic::ReceiveFraming);
        // By contrast, this value is two characters, a backslash and an n, not a line break.
        QCOMPARE(QByteArray(framing.examples.at(0).value), QByteArray("\\n"));
        QCOMPARE(int(helpTip(HelpTopic::ProjectLogic).sections.size()), 4);
        QCOMPARE(QString::fromUtf8(helpTip(HelpTopic::CommandReply).title), QStringLiteral("等待设备回复"));
    }

    void documentationAddresses()
    {
        const QUrl base = documentationUrl(QString());
        QCOMPARE(base.scheme(), QStringLiteral("https"));
        // The closing slash matters for resolving relative paths: without it the last segment
        // would be replaced instead of extended.
        QVERIFY(base.path().endsWith(QLatin1Char('/')));
        const QUrl page = documentationUrl(QStringLiteral("guide.en.md#can-monitor-and-auto-scroll"));
        QCOMPARE(page.fragment(), QStringLiteral("can-monitor-and-auto-scroll"));
        // Taking off the file name and the fragment must give the base address again, so the page
        // lies directly in it.
        QCOMPARE(page.adjusted(QUrl::RemoveFragment | QUrl::RemoveFilename), base);
        const QUrl examples = documentationUrl(QStringLiteral("../examples/"));
        QCOMPARE(examples.host(), base.host());
        QVERIFY(examples.path().endsWith(QLatin1String("/examples/")));
        // The parent step has to be resolved in the address itself, because later code compares
        // and extends this path.
        QVERIFY(!examples.path().contains(QLatin1String("..")));
    }

    // Together the rows give the rule: trim, lower the case, drop punctuation, turn spaces into
    // hyphens, keep _ and -. So "a_b-c (d)" loses its brackets and becomes "a_b-c-d".
    void anchorNames_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("Chinese punctuation") << "发送、确认与周期任务" << "发送确认与周期任务";
        QTest::newRow("English") << "Commands, confirmation, and periodic tasks" << "commands-confirmation-and-periodic-tasks";
        QTest::newRow("mixed") << "HEX 发送换算" << "hex-发送换算";
        QTest::newRow("trimmed") << "  CAN 监控与自动滚动 " << "can-监控与自动滚动";
        QTest::newRow("keeps _ and -") << "a_b-c (d)" << "a_b-c-d";
        // Nothing is left once the spaces are trimmed and the comma dropped, so the anchor is
        // empty.
        QTest::newRow("empty") << " , " << "";
    }
    void anchorNames()
    {
        QFETCH(QString, heading);
        QFETCH(QString, anchor);
        QCOMPARE(guideAnchorName(heading), anchor);
    }

    void tableAnchorsExistInTheGuides()
    {
        // Every "#" path into a guide names one of the guide's headings.
        for (const HelpTip &tip : helpTips()) {
            // The second path can be null, hence the check before it is turned into a string.
            for (const char *path : {tip.docPath, tip.docPathEn}) {
                if (!path)
                    continue;
                const QString text = QString::fromUtf8(path);
                if (!text.startsWith(QLatin1String("guide.")) || !text.contains(QLatin1Char('#')))
                    continue;
                // The part before "#" is the file name in the help sources, the part after it the
                // anchor to find.
                QFile guide(vtltest::sourcePath("resources/help/") + text.section(QLatin1Char('#'), 0, 0));
                QVERIFY(guide.open(QIODevice::ReadOnly));
                QSet<QString> anchors;
                // The split relies on CRLF line ends in the guides; with other line ends the
                // headings would not be found.
                for (const QString &line : QString::fromUtf8(guide.readAll()).split(QStringLiteral("\r\n"))) {
                    // Only second- and third-level headings count as targets. Everything after the
                    // first space is the heading text that goes through guideAnchorName.
                    if (line.startsWith(QLatin1String("## ")) || line.startsWith(QLatin1String("### ")))
                        anchors.insert(guideAnchorName(line.section(QLatin1Char(' '), 1)));
                }
                QVERIFY2(anchors.contains(text.section(QLatin1Char('#'), 1)), qPrintable(text));
            }
        }
    }

    void localExamples()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("app/bin");
        QDir().mkpath(program);
        // Two places are searched: an examples folder beside the program, and Resources/examples
        // one level above the program's folder.
        touch(dir.filePath("app/bin/examples/tutorials/01-serial-loopback.orvp"));
        touch(dir.filePath("app/Resources/examples/industrial/pump.orvp"));
        // A folder with a fitting name checks that existence alone is not enough; the result must
        // be a file.
        QDir().mkpath(dir.filePath("app/bin/examples/tutorials/folder.orvp"));
        const QUrl examples = documentationUrl(QStringLiteral("../examples/"));

        const QString found = localExampleForUrl(examples.resolved(QUrl("tutorials/01-serial-loopback.orvp")), program);
        QCOMPARE(found, QDir(dir.filePath("app/bin/examples/tutorials/01-serial-loopback.orvp")).absolutePath());
        QCOMPARE(localExampleForUrl(examples.resolved(QUrl("industrial/pump.orvp")), program),
                 QFileInfo(dir.filePath("app/Resources/examples/industrial/pump.orvp")).absoluteFilePath());
        // Not installed, a folder, another suffix or case, another host, outside the folder.
        QVERIFY(localExampleForUrl(examples.resolved(QUrl("tutorials/missing.orvp")), program).isEmpty());
        QVERIFY(localExampleForUrl(examples.resolved(QUrl("tutorials/folder.orvp")), program).isEmpty());
        // The suffix is compared with its case, so the answer is the same on file systems that
        // ignore case.
        QVERIFY(localExampleForUrl(examples.resolved(QUrl("tutorials/01-serial-loopback.ORVP")), program).isEmpty());
        QVERIFY(localExampleForUrl(examples.resolved(QUrl("tutorials/README.md")), program).isEmpty());
        // The path is right and the file installed, so the changed host is the only reason for the
        // empty result.
        QUrl otherHost = examples.resolved(QUrl("tutorials/01-serial-loopback.orvp"));
        otherHost.setHost(QStringLiteral("127.0.0.1"));
        QVERIFY(localExampleForUrl(otherHost, program).isEmpty());
        // Resolved against the documentation base, this path lacks the examples folder and must
        // not match.
        QVERIFY(localExampleForUrl(documentationUrl(QStringLiteral("tutorials/01-serial-loopback.orvp")), program).isEmpty());
        QUrl escaped = examples;
        // %2E%2E is ".." in percent encoding. Two of them after tutorials/ lead to x.orvp in the
        // folder above examples, which the look-up has to refuse.
        escaped.setPath(examples.path() + QStringLiteral("tutorials/%2E%2E/%2E%2E/x.orvp"), QUrl::TolerantMode);
        QVERIFY(localExampleForUrl(escaped, program).isEmpty());
    }
};

// No slot creates a widget or window, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestHelpTopics)
#include "tst_helptopics.moc"
