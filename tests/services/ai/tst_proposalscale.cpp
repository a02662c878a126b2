// Proposals of many data points, alarms and rules: each entry is matched against the
// project's list through an index that finds what a scan from the front finds, so a big
// proposal costs time in proportion to its size, when the reply ends and on apply alike.
#include "core/project/project.h"
#include "services/ai/aikeyedentries.h"
#include "services/ai/aiproposal.h"
#include "services/ai/aiproposalapply.h"
#include "services/ai/aitestkit.h"
#include "tests/services/ai/heartbeat.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <ctime>

using namespace vtl;

namespace {

// The thread's own CPU time, so that a busy machine does not count.
qint64 scaleCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

QString scaleKey(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("k")).toString();
}

// What the index stands for: the first entry with the key, from the front.
qsizetype scanFind(const QJsonArray &list, const QString &key)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (scaleKey(list.at(i).toObject()) == key)
            return i;
    }
    return -1;
}

QJsonObject keyed(const QString &key, int serial)
{
    return QJsonObject{{QStringLiteral("k"), key}, {QStringLiteral("n"), serial}};
}

// The project of the fixture with n points, alarms and rules of its own, and a proposal that
// updates every one of them and adds as many again, of each kind.
struct ScaleCase
{
    Project base;
    QJsonObject patch;
};

ScaleCase scaleCase(const QString &kind, int n)
{
    ScaleCase c{aitest::fixtureProject(), {}};
    QJsonArray existing = c.base.logic.value(kind).toArray();
    QJsonArray incoming;
    for (int i = 0; i < 2 * n; ++i) {
        QJsonObject entry;
        if (kind == QLatin1String("points")) {
            entry = QJsonObject{{"name", QStringLiteral("P%1").arg(i)}, {"initialValue", i}};
        } else if (kind == QLatin1String("alarms")) {
            entry = QJsonObject{{"id", QStringLiteral("a%1").arg(i)}, {"point", "T1"}, {"threshold", i}, {"text", "高"}};
        } else {
            entry = QJsonObject{{"id", QStringLiteral("r%1").arg(i)},
                                {"name", QStringLiteral("规则%1").arg(i)},
                                {"trigger", "startup"},
                                {"actions", QJsonArray{QJsonObject{{"kind", "setParameter"}, {"target", "SP"},
                                                                   {"expression", QString::number(i)}}}}};
        }
        if (i < n)
            existing.append(entry);
        incoming.append(entry);
    }
    c.base.logic.insert(kind, existing);
    c.patch.insert(kind, incoming);
    return c;
}

} // namespace

class TestProposalScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Random lists with few keys (so many duplicates), replacements that keep or change an
    // entry's key, and appends: every look-up gives the position a scan gives, and the list
    // ends the same.
    void indexFindsWhatAScanFinds()
    {
        QRandomGenerator random(20261229);
        const QStringList keys{"", "a", "b", "c", " a", "d", "é", "a "};
        for (int round = 0; round < 200; ++round) {
            QJsonArray start;
            const int size = int(random.bounded(12));
            for (int i = 0; i < size; ++i)
                start.append(keyed(keys.at(int(random.bounded(keys.size()))), i));
            QJsonArray scan = start;
            KeyedEntries index(start, scaleKey);
            for (int step = 0; step < 40; ++step) {
                const QString key = keys.at(int(random.bounded(keys.size())));
                const qsizetype found = scanFind(scan, key);
                QCOMPARE(index.find(key), found);
                const QString next = random.bounded(3) == 0 ? keys.at(int(random.bounded(keys.size()))) : key;
                if (found >= 0) {
                    QCOMPARE(index.at(found), scan.at(found).toObject());
                    scan.replace(found, keyed(next, 1000 + step));
                    index.replace(found, keyed(next, 1000 + step));
                } else {
                    scan.append(keyed(next, 1000 + step));
                    index.append(keyed(next, 1000 + step));
                }
                QCOMPARE(index.list(), scan);
            }
            for (const QString &key : keys)
                QCOMPARE(index.find(key), scanFind(scan, key));
        }
    }

    // A proposal of 2 × 10 000 entries (half of them updates) against a project of 10 000
    // takes no more than 100 times one of 2 × 500 against 500: 20 times the entries, with room
    // for the rest of the apply; matching each entry by a scan made it some 370 times (42 s). The
    // dry run when the reply ends and the apply with the conflict check are timed alike.
    void largeProposalsTakeLinearTime_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("data points") << QStringLiteral("points");
        QTest::newRow("alarms") << QStringLiteral("alarms");
        QTest::newRow("rules") << QStringLiteral("rules");
    }

    void largeProposalsTakeLinearTime()
    {
        QFETCH(QString, kind);
        qint64 spent[2] = {0, 0};
        const int sizes[2] = {500, 10000};
        for (int s = 0; s < 2; ++s) {
            const ScaleCase c = scaleCase(kind, sizes[s]);
            const QString reply = QStringLiteral("好的。\n```json\n%1\n```\n")
                                      .arg(QString::fromUtf8(QJsonDocument(c.patch).toJson(QJsonDocument::Compact)));
            vtltest::Heartbeat heartbeat;
            const qint64 start = scaleCpuMs();
            const AiPatchProposal proposal = parseAssistantReply(reply, c.base);
            QVERIFY2(proposal.valid, qPrintable(proposal.error));
            QCOMPARE(proposal.changes.size(), 2 * sizes[s]);
            Project patched;
            QString error;
            QVERIFY2(applyAiPatch(c.base, proposal.patch, &patched, nullptr, nullptr, &error, &c.base), qPrintable(error));
            spent[s] = scaleCpuMs() - start;
            heartbeat.beat();
            QCOMPARE(patched.logic.value(kind).toArray().size(),
                     c.base.logic.value(kind).toArray().size() + sizes[s]);
            qInfo("%s: %d + %d entries: %lld ms of the thread's time, longest stall %lld ms", qPrintable(kind),
                  sizes[s], sizes[s], spent[s], heartbeat.longest());
        }
        QVERIFY2(spent[1] <= 100 * qMax<qint64>(spent[0], 5),
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(spent[1]).arg(spent[0])));
    }
};

QTEST_GUILESS_MAIN(TestProposalScale)
#include "tst_proposalscale.moc"
