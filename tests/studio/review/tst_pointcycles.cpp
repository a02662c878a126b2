/*
 * Checks how cycles between calculated points are found, first for correctness and then for stack
 * use. The first test turns stored graphs into points whose expressions follow the edges, and
 * compares both stronglyConnectedComponents() and the point.cycle issues of the review with the
 * answers of a Python script. The second reviews 100000 linked points on a thread with a small
 * stack. The first test needs python3 on the path.
 */
#include "reviewfixtures.h"

#include "studio/review/pointreview.h"
#include "studio/review/projectreview.h"
#include "common/testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>
#include <algorithm>

using namespace vtl;

namespace {

const QString kGraphs = vtltest::sourcePath("tests/studio/review/data/cycle_graphs.json");
const QString kOracle = vtltest::sourcePath("tests/studio/review/data/cycle_graphs.py");

QStringList texts(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toString());
    return out;
}

// Targets A and B become T["A"] + T["B"]. A node without targets gets 0, which keeps it a point
// with a real expression but no reference.
QString expressionOf(const QStringList &targets)
{
    QStringList terms;
    for (const QString &name : targets)
        terms.append(QStringLiteral("T[\"%1\"]").arg(name));
    return terms.isEmpty() ? QStringLiteral("0") : terms.join(QStringLiteral(" + "));
}

// Neither the order of components nor that of their members carries meaning, so both are sorted
// before comparing. The inner sort has to come first, because the outer one compares the lists by
// their members.
QList<QStringList> sortedComponents(QList<QStringList> components)
{
    for (QStringList &c : components)
        c.sort();
    std::sort(components.begin(), components.end());
    return components;
}

// Calculated points A0 -> A1 -> ... -> A(n-1), closed into a ring when asked.
Project chain(int count, bool ring)
{
    QJsonArray points;
    for (int i = 0; i < count; ++i) {
        // With count 3, A0 refers to A1 and A1 to A2; A2 then refers to A0 in a ring, or gets the
        // plain expression 1 when next is -1.
        const int next = i + 1 < count ? i + 1 : (ring ? 0 : -1);
        points.append(QJsonObject{{"name", QStringLiteral("A%1").arg(i)},
                                  {"expression", next < 0 ? QStringLiteral("1")
                                                          : QStringLiteral("T[\"A%1\"] + 1").arg(next)}});
    }
    Project p;
    p.logic = QJsonObject{{"points", points}};
    return p;
}

} // namespace

class TestPointCycles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void componentsEqualTheGraphLibrary();
    void longChainReviewsOnASmallStack_data();
    void longChainReviewsOnASmallStack();
};

void TestPointCycles::componentsEqualTheGraphLibrary()
{
    QFile file(kGraphs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray graphs = QJsonDocument::fromJson(file.readAll()).array();
    // A file that fails to parse gives an empty array, and the loop below would then pass without
    // testing anything.
    QCOMPARE(graphs.size(), 200);

    QProcess python;
    python.start(QStringLiteral("python3"), {kOracle, QStringLiteral("components"), kGraphs});
    // Also false when python3 cannot be started, not only after the two minutes have run out.
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray expected = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // Graphs and answers are paired by index alone, so the counts must agree before the loop.
    QCOMPARE(expected.size(), graphs.size());

    int cyclicGraphs = 0;
    for (int g = 0; g < graphs.size(); ++g) {
        const QJsonObject graph = graphs.at(g).toObject();
        const QStringList nodes = texts(graph.value("nodes"));
        const QJsonObject edgeObject = graph.value("edges").toObject();
        QHash<QString, QStringList> edges;
        QJsonArray points;
        for (const QString &node : nodes) {
            const QStringList targets = texts(edgeObject.value(node));
            edges.insert(node, targets);
            points.append(QJsonObject{{"name", node}, {"expression", expressionOf(targets)}});
        }
        // These points have a binding and no expression. They are not passed to the component
        // search, but the review sees them after the graph's nodes.
        for (const QString &other : texts(graph.value("others")))
            points.append(QJsonObject{{"name", other}, {"binding", QJsonObject{{"key", "k"}}}});

        QList<QStringList> oracle;
        for (const QJsonValue &c : expected.at(g).toObject().value("components").toArray())
            oracle.append(texts(c));
        QCOMPARE(sortedComponents(stronglyConnectedComponents(nodes, edges)), sortedComponents(oracle));

        // The review reports exactly the members of loops, each once, in point order.
        Project p;
        p.logic = QJsonObject{{"points", points}};
        QStringList reported;
        // The points may raise other issues as well, so only point.cycle is collected.
        for (const ProjectIssue &issue : reviewProjectForSave(p)) {
            if (issue.code == QLatin1String("point.cycle"))
                reported.append(issue.subject);
        }
        QStringList cyclic = texts(expected.at(g).toObject().value("cyclic"));
        QStringList inPointOrder;
        // The points were added in the order of nodes, so filtering nodes gives point order
        // whatever order the script used. A member reported twice would make the lists differ.
        for (const QString &node : nodes) {
            if (cyclic.contains(node))
                inPointOrder.append(node);
        }
        QCOMPARE(reported, inPointOrder);
        cyclicGraphs += cyclic.isEmpty() ? 0 : 1;
    }
    // The stored graphs hold both kinds.
    QVERIFY(cyclicGraphs > 20 && cyclicGraphs < 180);
}

void TestPointCycles::longChainReviewsOnASmallStack_data()
{
    QTest::addColumn<bool>("ring");
    QTest::addColumn<int>("cycleIssues");
    QTest::newRow("chain") << false << 0;
    // In the ring each of the 100000 points lies on the loop and must be reported once.
    QTest::newRow("ring") << true << 100000;
}

void TestPointCycles::longChainReviewsOnASmallStack()
{
    QFETCH(bool, ring);
    QFETCH(int, cycleIssues);
    const Project p = chain(100000, ring);
    ProjectIssues issues;
    // The lambda works on p and issues by reference, so issues may be read only after wait() has
    // returned true.
    QThread *thread = QThread::create([&] { issues = reviewProjectForSave(p); });
    // Must be set before start(). One MiB shared by 100000 points is about 10 bytes each, too
    // little for a call frame, so a search that recurses once per point would overflow.
    thread->setStackSize(1024 * 1024);
    thread->start();
    QVERIFY(thread->wait(300000));
    delete thread;
    const auto cycles = std::count_if(issues.begin(), issues.end(),
                                      [](const ProjectIssue &i) { return i.code == QLatin1String("point.cycle"); });
    QCOMPARE(int(cycles), cycleIssues);
    // The total equals the cycle count, so the review may raise no issue of another kind, and none
    // at all for the open chain.
    QCOMPARE(issues.size(), cycleIssues);
}

QTEST_GUILESS_MAIN(TestPointCycles)
#include "tst_pointcycles.moc"
