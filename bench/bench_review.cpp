// The Studio's project review, which the data workspace runs after every change and the
// designer after every save, and the route migration plan of the migration dialog.
// Projects are generated: device points on serial, CAN, TCP and Modbus cards, calculated
// points on earlier points, parameters, alarms and rules, and widgets in containers with
// bindings, chart curves, command inputs, write points and record columns.
// Run by hand: bench_review
#include "bench/benchutil.h"

#include "core/project/project.h"
#include "studio/review/projectreview.h"
#include "studio/routes/projectroutes.h"
#include "studio/routes/routemigration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <vector>

using namespace vtl;
using bench::Figure;
using bench::timeMs;

namespace {

// The points, expressions and widgets all refer to a point by this text, so the same number has to
// give the same name everywhere. The parameter 启用 lies outside the numbering and can't collide
// with it.
QString name(int i)
{
    return QStringLiteral("点%1").arg(i);
}

// The remainder by four picks the card, so neighbouring points sit on different sources. The card
// ids and endpoints written here must match the cards that generatedProject places, otherwise the
// points would name sources the page doesn't have.
QJsonObject devicePoint(int i)
{
    QJsonObject binding;
    switch (i % 4) {
    case 0:
        binding = {{"parseMode", "键值匹配"}, {"key", QStringLiteral("k%1").arg(i)}, {"sourceCardId", "S1"}};
        break;
    case 1:
        // The start bit stays below 56, so an 8-bit signal ends within a 64-bit frame. In this
        // branch i % 8 is either 1 or 5, which alternates the channels: point 1 goes to CAN1,
        // point 5 to CAN2.
        binding = {{"parseMode", "CAN信号"}, {"canId", "0x100"}, {"canStartBit", i % 56}, {"canBitLength", 8},
                   {"sourceCardId", "C1"}, {"sourceEndpoint", i % 8 == 1 ? "CAN1" : "CAN2"}};
        break;
    case 2:
        binding = {{"parseMode", "JSON路径"}, {"jsonPath", "a.b"}, {"sourceCardId", "T1"},
                   {"sourceEndpoint", "10.0.0.1:502"}, {"expression", "value * 0.1"}};
        break;
    default:
        // Register numbers repeat after a thousand points: points 7 and 1007 both read register 7.
        // The enabling parameter is the entry generatedProject puts at the head of the points.
        binding = {{"parseMode", "Modbus"}, {"sourceCardId", "M1"}, {"mbRegIndex", i % 1000},
                   {"mbPollEnableParameter", "启用"}};
        break;
    }
    return QJsonObject{{"name", name(i)}, {"group", QStringLiteral("组%1").arg(i % 20)}, {"binding", binding},
                       {"staleAfterMs", 5000}};
}

// Needs points above zero, because the point is chosen by a remainder. The step of seven spreads
// the references over the list: widgets 0, 1 and 2 take points 0, 7 and 14, and with 5,000 points
// widget 715 wraps round to point 5.
QJsonObject widgetOf(int i, int points)
{
    const QString id = QStringLiteral("w%1").arg(i);
    const QString point = name((i * 7) % points);
    switch (i % 6) {
    case 0:
        return {{"id", id}, {"type", "NumericDisplay"}, {"properties", QJsonObject{}},
                {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", point}}}};
    // Bound straight to the serial card, with no project point between.
    case 1:
        return {{"id", id}, {"type", "NumericDisplay"}, {"properties", QJsonObject{}},
                {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", "v"}, {"sourceCardId", "S1"}}}};
    // One chart mixes both kinds of source: curves 0 and 2 show project points, curve 1 reads the
    // second target of T1 directly.
    case 2:
        return {{"id", id},
                {"type", "RealtimeChart"},
                {"properties", QJsonObject{{"curveCount", 3},
                                           {"_curve_0_parseMode", "工程数据点"}, {"_curve_0_key", point},
                                           {"_curve_1_key", "c"}, {"_curve_1_sourceCardId", "T1"},
                                           {"_curve_1_sourceEndpoint", "10.0.0.2:502"},
                                           {"_curve_2_parseMode", "工程数据点"}, {"_curve_2_key", name(i % points)}}}};
    // Two placeholders and two inputs, one taken from a point and one from the line edit whose id
    // is "edit" in generatedProject.
    case 3:
        return {{"id", id},
                {"type", "PushButton"},
                {"properties", QJsonObject{{"commandMode", "文本"}, {"command", "set {a} {b}"},
                                           {"commandTargetId", "S1"},
                                           {"commandInputs", QJsonArray{QJsonObject{{"inputId", QString(QStringLiteral("@point:") + point)}},
                                                                        QJsonObject{{"inputId", "@widget:edit"}}}}}}};
    // These buttons share one write point, so point 3 is named by about a sixth of the widgets.
    case 4:
        return {{"id", id}, {"type", "PushButton"},
                {"properties", QJsonObject{{"commandMode", "Modbus"}, {"mbWritePoint", name(3)}}}};
    default:
        return {{"id", id},
                {"type", "DataTable"},
                {"properties", QJsonObject{{"recordSource", "points"}, {"recordTriggerPoint", point},
                                           {"recordColumns", QJsonArray{QJsonObject{{"field", "@time"}},
                                                                        QJsonObject{{"field", point}}}}}}};
    }
}

// Builds the same project for the same two counts, so runs can be compared. Point names are
// settled by number alone, which lets alarms, rules and widgets name points without looking them
// up. pointCount must be at least 10, since the rules and write buttons name points 9 and 3.
Project generatedProject(int pointCount, int widgetCount)
{
    QJsonArray points;
    points.append(QJsonObject{{"name", "启用"}, {"initialValue", true}});
    for (int i = 0; i < pointCount; ++i) {
        // The smallest match is 3, which reads points 2 and 0; point 8 reads 7 and 5. Both
        // operands are device points, so no calculated point depends on another and no cycle can
        // arise. Of every ten points two are calculated, one is a parameter and seven are device
        // points.
        if (i % 5 == 3 && i > 2)
            points.append(QJsonObject{{"name", name(i)},
                                      {"expression", QStringLiteral("T[\"%1\"] + T[\"%2\"] * 2")
                                                         .arg(name(i - 1), name(i - 3))}});
        else if (i % 10 == 9)
            points.append(QJsonObject{{"name", name(i)}, {"initialValue", 10}});
        else
            points.append(devicePoint(i));
    }
    QJsonArray alarms;
    // 5,000 points give 250 alarms, on points 0, 20, 40 and so on, with levels running 1, 2, 3 in
    // turn. The highest number used stays below pointCount.
    for (int i = 0; i < pointCount / 20; ++i)
        alarms.append(QJsonObject{{"id", QStringLiteral("a%1").arg(i)},
                                  {"condition", QStringLiteral("T[\"%1\"] > 80").arg(name(i * 20))},
                                  {"level", 1 + i % 3}});
    QJsonArray rules;
    // The action's target is point 9, which the loop above makes a parameter. Changing the i % 10
    // test there would leave setParameter aimed at another kind of point.
    for (int i = 0; i < pointCount / 50; ++i)
        rules.append(QJsonObject{{"name", QStringLiteral("r%1").arg(i)},
                                 {"trigger", "conditionRising"},
                                 {"condition", QStringLiteral("T[\"%1\"] > 1").arg(name(i * 50))},
                                 {"actions", QJsonArray{QJsonObject{{"kind", "setParameter"},
                                                                    {"target", name(9)},
                                                                    {"expression", "1"}}}}});

    // No generated point or widget uses C2; it is here as the destination of a route mapping in
    // main.
    QJsonArray widgets{
        QJsonObject{{"id", "S1"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject{}}},
        QJsonObject{{"id", "M1"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject{{"defaultParser", "modbus"}}}},
        QJsonObject{{"id", "C1"}, {"type", "CanConfigCard"},
                    {"properties", QJsonObject{{"canChannels", QJsonArray{QJsonObject{{"id", "CAN1"}},
                                                                          QJsonObject{{"id", "CAN2"}}}}}}},
        QJsonObject{{"id", "C2"}, {"type", "CanConfigCard"},
                    {"properties", QJsonObject{{"canChannels", QJsonArray{QJsonObject{{"id", "CAN1"}}}}}}},
        QJsonObject{{"id", "T1"}, {"type", "TcpConfigCard"},
                    {"properties", QJsonObject{{"defaultMode", "客户端"},
                                               {"tcpTargets", QJsonArray{QJsonObject{{"host", "10.0.0.1"}, {"port", 502}},
                                                                         QJsonObject{{"host", "10.0.0.2"}, {"port", 502}}}}}}},
        QJsonObject{{"id", "edit"}, {"type", "LineEdit"}, {"properties", QJsonObject{{"inputOnly", true}}}}};
    QJsonArray group;
    for (int i = 0; i < widgetCount; ++i) {
        group.append(widgetOf(i, pointCount));
        // A full group of twenty becomes one container, named after its last widget: g19, g39 and
        // so on.
        if (group.size() == 20) {
            widgets.append(QJsonObject{{"id", QStringLiteral("g%1").arg(i)}, {"type", "GroupBox"},
                                       {"properties", QJsonObject{}}, {"children", group}});
            group = QJsonArray();
        }
    }
    // Widgets left over from an incomplete group go on the page itself. The sizes main uses are
    // multiples of twenty, so nothing is left there.
    for (const QJsonValue &w : group)
        widgets.append(w);

    Project project;
    project.widgets = widgets;
    project.logic = QJsonObject{{"points", points}, {"alarms", alarms}, {"rules", rules}};
    return project;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = 9;

    {
        const Project project = generatedProject(5000, 1000);
        int issues = 0;
        // The project is generated outside the timed call, so the figure covers the review alone.
        // The count is kept for printing.
        const Figure review = timeMs(rounds, [&] { issues = int(reviewProjectForSave(project).size()); });
        int references = 0;
        const Figure refs =
            timeMs(rounds, [&] { references = int(collectPointReferences(project, QString()).size()); });
        std::printf("project review, 5,000 points and 1,000 widgets, medians of %d rounds\n", rounds);
        std::printf("  issues:      %8.1f ms CPU %8.1f ms wall  (goal under 50 ms; %d issues)\n", review.cpuMs,
                    review.wallMs, issues);
        std::printf("  references:  %8.1f ms CPU %8.1f ms wall  (%d references)\n", refs.cpuMs, refs.wallMs,
                    references);
        // This adds two separately taken medians, whereas the table by size below times both calls
        // together in each round.
        std::printf("  both:        %8.1f ms CPU              (goal under 50 ms)\n", review.cpuMs + refs.cpuMs);
    }

    std::printf("review plus references by size (widgets = points / 5; goal: linear)\n");
    // With linear cost the last column stays level as the points grow. For example, 50 ms at 5,000
    // points is 10 us per point.
    for (int points : {1000, 5000, 20000}) {
        const Project project = generatedProject(points, points / 5);
        const Figure both = timeMs(rounds, [&] {
            reviewProjectForSave(project);
            collectPointReferences(project, QString());
        });
        std::printf("  %6d points: %8.1f ms CPU %8.1f ms wall  %6.2f us per point\n", points, both.cpuMs,
                    both.wallMs, both.cpuMs * 1000.0 / points);
    }

    {
        const Project project = generatedProject(11500, 4200);
        const int routes = int(collectRoutes(project).size());
        RouteMigrationSpec spec;
        // The mappings cover a move between CAN cards, one between two targets of the same TCP
        // card, and one from serial to TCP.
        spec.routes = {RouteMapping{"C1", "", "C2", "CAN1", true}, RouteMapping{"T1", "10.0.0.1:502", "T1", "10.0.0.2:502", false},
                       RouteMapping{"S1", "", "T1", "10.0.0.1:502", false}};
        RouteMigrationPlan plan;
        const Figure planning = timeMs(rounds, [&] { plan = planRouteMigration(project, spec); });
        RouteMigrationPlan clean;
        // Changes that carry a problem text are left out, so the apply figure covers only the rest
        // and its count can be lower than the plan's.
        for (const RouteChange &change : plan.changes) {
            if (change.problem.isEmpty())
                clean.changes.append(change);
        }
        const Figure applying = timeMs(rounds, [&] {
            // Each round needs a fresh copy, or later rounds would work on routes already moved.
            // The copying is inside the timed call and counts towards the figure.
            Project copy = project;
            applyRouteMigration(copy, clean);
        });
        std::printf("route migration over %d routes\n", routes);
        std::printf("  plan:        %8.1f ms CPU %8.1f ms wall  (%lld changes, %lld followers; no goal set)\n",
                    planning.cpuMs, planning.wallMs, qlonglong(plan.changes.size()), qlonglong(plan.followers.size()));
        std::printf("  apply:       %8.1f ms CPU %8.1f ms wall  (%lld changes)\n", applying.cpuMs, applying.wallMs,
                    qlonglong(clean.changes.size()));
    }
    // The goals are only printed: a run that misses them still ends with 0.
    return 0;
}
