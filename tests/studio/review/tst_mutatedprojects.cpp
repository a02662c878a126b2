/*
 * Feeds 300 damaged projects through the project review and the route code, and checks that the
 * calls return and keep a few basic promises. A seed picks a fixture, mutate() corrupts a copy of
 * it, and the resulting Project is reviewed, searched for routes, and given a migration that is
 * planned and then applied. The random choices of one seed come from a single generator, so the
 * order of draws matters: adding or moving a draw changes what the rest of that seed produces.
 */
#include "core/project/project.h"
#include "studio/review/projectreview.h"
#include "studio/routes/cardroutes.h"
#include "studio/routes/projectroutes.h"
#include "studio/routes/routemigration.h"
#include "common/testpaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

using namespace vtl;

namespace {

// A file that cannot be opened aborts the run through qFatal, but one that holds no JSON object
// comes back as an empty object without a message.
QJsonObject readFixture(const char *path)
{
    QFile file(vtltest::sourcePath("tests/studio/") + QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", path);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonValue nested(QJsonValue inner, int depth, bool arrays)
{
    for (int i = 0; i < depth; ++i)
        inner = arrays ? QJsonValue(QJsonArray{inner}) : QJsonValue(QJsonObject{{"x", inner}});
    return inner;
}

// A value of some type other than the one expected, now and then nested 64 deep.
QJsonValue wrongValue(QRandomGenerator &rng)
{
    // bounded(14) yields 0 to 13, so 13 lands in default. Case 11 draws a second number to choose
    // between nested arrays and nested objects.
    switch (rng.bounded(14)) {
    case 0: return QJsonValue(QJsonValue::Null);
    case 1: return true;
    case 2: return -1e308;
    case 3: return std::numeric_limits<double>::infinity();
    case 4: return std::numeric_limits<double>::quiet_NaN();
    case 5: return 0.5;
    case 6: return QString();
    case 7: return QStringLiteral("@all");
    case 8: return QJsonArray{1, "a", QJsonObject{}};
    case 9: return QJsonObject{{"id", 5}, {"type", QJsonArray{}}};
    case 10: return QString(4096, QLatin1Char('Z'));
    case 11: return nested(QStringLiteral("T[\"A\"]"), 64, rng.bounded(2) == 0);
    // One more than the largest signed 32-bit integer: a whole number that does not fit an int.
    case 12: return 2147483648.0;
    default: return QStringLiteral("T[\"A\"] + (");
    }
}

QJsonValue mutate(const QJsonValue &value, QRandomGenerator &rng, int depth)
{
    // The number is drawn before depth is tested, so the root uses one up but is never replaced. A
    // deeper value has a 4 in 100 chance of being swapped whole, and its children are then not
    // visited.
    if (rng.bounded(100) < 4 && depth > 0)
        return wrongValue(rng);
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        // keys() returns a separate list, so writing to o inside the loop does not disturb the
        // iteration.
        for (const QString &key : o.keys())
            o.insert(key, mutate(o.value(key), rng, depth + 1));
        // For an empty object this is bounded(1), so index 0 of an empty list, which falls back to
        // QString(); removing an absent key does nothing.
        if (rng.bounded(100) < 3)
            o.remove(o.keys().value(int(rng.bounded(qMax(1, int(o.size())))), QString()));
        return o;
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            a.replace(i, mutate(a.at(i), rng, depth + 1));
        // Appended after the loop, so the extra element is not mutated a second time.
        if (rng.bounded(100) < 5)
            a.append(wrongValue(rng));
        return a;
    }
    return value;
}

// A container chain 64 levels deep whose innermost widget holds the given widgets.
QJsonArray deepTree(const QJsonArray &widgets)
{
    QJsonArray level = widgets;
    // L0 directly holds the given widgets; L63 is the single widget in the returned array.
    for (int i = 0; i < 64; ++i)
        level = QJsonArray{QJsonObject{{"id", QStringLiteral("L%1").arg(i)}, {"type", "GroupBox"}, {"children", level}}};
    return level;
}

} // namespace

class TestMutatedProjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reviewAndRoutesSurviveMutatedProjects();
};

void TestMutatedProjects::reviewAndRoutesSurviveMutatedProjects()
{
    const QList<QJsonObject> fixtures{readFixture("review/data/broken_project.json"),
                                      readFixture("routes/data/routes.json"),
                                      readFixture("routes/data/migration.json")};
    for (quint32 seed = 1; seed <= 300; ++seed) {
        QRandomGenerator rng(seed);
        // Seed 1 uses routes.json, seed 2 migration.json, seed 3 broken_project.json, and so on in
        // turn. Depth 0 keeps the root an object, so toObject() loses nothing here.
        const QJsonObject root = mutate(fixtures.at(int(seed % 3)), rng, 0).toObject();
        Project p;
        p.logic = root.value("logic").toObject();
        p.widgets = root.value("widgets").toArray();
        if (seed % 4 == 0)
            p.widgets = deepTree(p.widgets);
        p.enumTables = root.value("enumTables").toObject();
        // Depth 1 lets the whole logic object be replaced too; if the replacement is no object,
        // toObject() leaves logic empty.
        if (seed % 7 == 0)
            p.logic = mutate(QJsonObject{{"points", wrongValue(rng)}, {"alarms", wrongValue(rng)},
                                         {"rules", wrongValue(rng)}},
                             rng, 1)
                          .toObject();

        // With true the review returns issues and no references; with false it returns references
        // to the named point and no issues.
        const ProjectReview issues = reviewProject(p, true, QString());
        QVERIFY(issues.references.isEmpty());
        for (const ProjectIssue &issue : issues.issues)
            QVERIFY(!issue.code.isEmpty() && !issue.message.isEmpty());
        const ProjectReview references = reviewProject(p, false, QStringLiteral("A"));
        QVERIFY(references.issues.isEmpty());
        for (const PointReference &reference : references.references)
            QCOMPARE(reference.point, QStringLiteral("A"));

        const QList<ProjectRoute> routes = collectRoutes(p);
        // The result is dropped on purpose of the loop's checks: the call only has to return.
        collectRouteSources(p);
        RouteContext context(p);
        RouteMigrationSpec spec;
        for (const ProjectRoute &route : routes) {
            checkConnectionReference(context, route, route.cardId, route.endpoint);
            spec.routes.append(RouteMapping{route.cardId, route.endpoint, QStringLiteral("C2"), QString(), seed % 2 == 0});
        }
        for (const QJsonValue &widget : p.widgets) {
            cardRoutes(widget.toObject());
            cardRouteChanges(p, widget.toObject(), QJsonObject{{"type", "CanConfigCard"}});
        }
        const RouteMigrationPlan plan = planRouteMigration(p, spec, &p);
        // Changes that carry a problem are left out, so applyRouteMigration() gets only those the
        // plan found no problem with.
        RouteMigrationPlan clean;
        for (const RouteChange &change : plan.changes) {
            if (change.problem.isEmpty())
                clean.changes.append(change);
        }
        Project target = p;
        // A failed apply must leave the project as it was. Comparing the serialized bytes covers
        // whatever toJson() writes, and non-finite numbers compare equal because Qt writes them as
        // null.
        const QByteArray before = QJsonDocument(target.toJson()).toJson();
        QString error;
        if (!applyRouteMigration(target, clean, &error))
            QCOMPARE(QJsonDocument(target.toJson()).toJson(), before);
    }
}

QTEST_GUILESS_MAIN(TestMutatedProjects)
#include "tst_mutatedprojects.moc"
