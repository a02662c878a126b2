/*
 * Checks a project's data points and alarms and records what it finds in one shared ProjectReview.
 * reviewPoints handles a single point: it sets the current owner, then takes the parameter,
 * expression or device binding path. Expression points also leave their referenced names in
 * review.dependencies when issueMode is on. reviewPointCycles reads that map, so it has to run
 * after reviewPoints has seen the points. reviewExpression, reviewConversion and
 * checkControlParameter are the common helpers; they rely on the owner their caller set, and
 * references go through visitPointReference even when issueMode is off.
 */
#include "studio/review/pointreview.h"

#include "core/binding/bindingspec.h"
#include "core/binding/canbindingfields.h"
#include "core/expr/expressionreferences.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/logicchecks.h"
#include "core/project/modbuschecks.h"
#include "studio/review/projectreview.h"

#include <QJsonValue>
#include <QSet>
#include <QVector>
#include <cmath>
#include <optional>

namespace vtl {

namespace {

using jsonread::k;

// A JSON number without a fraction; texts, null and other types are not numbers here.
std::optional<double> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The finite test is needed because floor of infinity equals infinity and would otherwise
    // count as whole.
    if (!std::isfinite(d) || std::floor(d) != d)
        return std::nullopt;
    return d;
}

// Any text passes, an empty one included, as do both booleans and finite numbers. A missing key,
// null, an array or an object does not.
bool isUsableInitialValue(const QJsonValue &value)
{
    if (value.isString() || value.isBool())
        return true;
    return value.isDouble() && std::isfinite(value.toDouble());
}

// A parameter has to carry a usable initial value and neither a binding nor an expression.
// Breaking any of these raises the same issue, so a good initial value beside a leftover "binding"
// key is still reported.
void reviewParameter(ProjectReview &review, const QJsonObject &point, const QString &name)
{
    if (isUsableInitialValue(point.value(k("initialValue"))) && !point.contains(k("binding"))
        && !point.contains(k("expression")))
        return;
    review.addIssue(QStringLiteral("parameter.initialValue"), QStringLiteral("initialValue"), QString(),
                    translateText("工程参数 %1 的初始值无效").arg(name), true);
}

void reviewDevicePoint(ProjectReview &review, const QJsonObject &binding, const QString &name)
{
    const QString parseMode = jsonread::text(binding, k("parseMode"));
    // Poll parameters name other points, so they are visited before the issueMode test below;
    // moving this call under it would lose those references when issueMode is off.
    if (parseMode == QLatin1String("Modbus"))
        reviewPollParameters(review, binding, QStringLiteral("binding"), translateText("数据点 %1").arg(name));
    if (!review.issueMode)
        return;

    const QString card = jsonread::text(binding, k("sourceCardId"));
    const QString endpoint = jsonread::text(binding, k("sourceEndpoint"));
    // The source check depends on the binding's mode, card and endpoint alone.
    const std::optional<BindingSource> source = readBindingSource(QStringLiteral("NumericDisplay"), binding);
    // The lengths in front of mode and card keep different triples apart: card "a" with endpoint
    // "bc" ends in "1:abc", card "ab" with endpoint "c" in "2:abc". The endpoint comes last and
    // needs no length. Bindings without a readable source share the empty key.
    const QString memoKey = source ? QString::number(source->parseMode.size()) + QLatin1Char(':') + source->parseMode
            + QString::number(source->sourceCardId.size()) + QLatin1Char(':') + source->sourceCardId
            + source->sourceEndpoint
                                   : QString();
    // Points with the same source reuse one checkPointSource result. Anything added to that check
    // that depends on other binding fields must also go into the key.
    auto memo = review.pointSourceChecks.find(memoKey);
    if (memo == review.pointSourceChecks.end()) {
        QPair<QString, QString> route;
        const QString message = checkPointSource(binding, review.routeCards, review.serialParseMode, true, &route);
        memo = review.pointSourceChecks.insert(memoKey, {message, route.first});
    }
    // A copy, so the messages chosen below never reach the memo. A card id that is neither the
    // broadcast route nor a known widget replaces whatever the source check said; the request to
    // choose a connection appears only when no other problem was found and no card was resolved.
    QString problem = memo.value().first;
    const QPair<QString, QString> resolved{memo.value().second, QString()};
    if (!card.isEmpty() && card != kBroadcastRoute && !review.widgetsById.contains(card))
        problem = translateText("连接引用不存在：%1").arg(card);
    else if (problem.isEmpty() && resolved.first.isEmpty())
        problem = translateText("请选择来源连接");
    review.addIssue(QStringLiteral("point.source"), QStringLiteral("binding"), endpoint.isEmpty() ? card : endpoint,
                    problem, false);

    if (parseMode == QStringLiteral("CAN信号")) {
        // Only the error text is wanted here; the parsed prefix itself is dropped.
        QString prefixProblem;
        parseCanPrefix(binding, &prefixProblem);
        review.addIssue(QStringLiteral("binding.canPrefix"), QStringLiteral("binding.canPrefix"), QString(),
                        prefixProblem, false);
    } else if (parseMode == QLatin1String("Modbus")) {
        // modbusBindingError is given a widget-shaped object, so the binding is wrapped as a
        // NumericDisplay, the type also used for readBindingSource above, with the point's name as
        // its id.
        const QJsonObject pseudo{{QStringLiteral("type"), QStringLiteral("NumericDisplay")},
                                 {QStringLiteral("id"), name},
                                 {QStringLiteral("binding"), binding}};
        review.addIssue(QStringLiteral("binding.modbus"), QStringLiteral("binding"), QString(),
                        modbusBindingError(pseudo), true);
    }
    reviewConversion(review, binding, QStringLiteral("binding.expression"));
}

} // namespace

void reviewPoints(ProjectReview &review, const QJsonObject &point)
{
    const QString name = jsonread::text(point, k("name"));
    // Owner kind and name are set before the first check because the addIssue calls below do not
    // pass them.
    review.currentOwnerKind = ProjectIssue::DataPoint;
    review.currentOwner = name;

    const std::optional<double> staleAfter = wholeNumber(point.value(k("staleAfterMs")));
    // A missing key is fine, but a present one must be a whole number from 0 to 86400000, both
    // ends included. A text such as "500" or a fraction such as 1.5 gives no number and is
    // reported.
    if (point.contains(k("staleAfterMs")) && !(staleAfter && *staleAfter >= 0 && *staleAfter <= 86400000))
        review.addIssue(QStringLiteral("point.staleAfterMs"), QStringLiteral("staleAfterMs"), QString(),
                        translateText("数据点 %1 的有效时间无效").arg(name), true);

    // The kinds of the project document: parameter, then a non-blank expression; every
    // other point reads from its binding, an incomplete one when it has none.
    if (isParameterPoint(point)) {
        reviewParameter(review, point, name);
        return;
    }
    const QString expression = jsonread::text(point, k("expression"));
    if (!jsonread::isBlank(expression)) {
        const QStringList names =
            reviewExpression(review, QStringLiteral("expression"), expression, translateText("计算点 %1").arg(name));
        // Each entry runs from a point to the points its expression reads. A rejected expression
        // stores an empty list, and a second point of the same name replaces the first one's
        // entry.
        if (review.issueMode)
            review.dependencies.insert(name, names);
        return;
    }
    reviewDevicePoint(review, point.value(k("binding")).toObject(), name);
}

// Returns groups of nodes that can reach each other, in time linear in nodes and edges. With A
// reading B, B reading A and C reading A, the numbers are A 0, B 1, C 2; B's low link drops to 0
// through A, so finishing A pops {B, A}, and C then forms a group of its own.
QList<QStringList> stronglyConnectedComponents(const QStringList &nodes, const QHash<QString, QStringList> &edges)
{
    // Tarjan's search with an explicit call stack: a chain of a hundred thousand points
    // must not exhaust the thread's stack.
    QHash<QString, int> indexOf;
    QStringList names;
    for (const QString &node : nodes) {
        // Nodes without an entry in edges are left out, as they have no outgoing edge and cannot
        // be on a cycle. Repeated names get one index.
        if (edges.contains(node) && !indexOf.contains(node)) {
            indexOf.insert(node, int(names.size()));
            names.append(node);
        }
    }
    const int count = int(names.size());
    QVector<QVector<int>> successors(count);
    for (int v = 0; v < count; ++v) {
        for (const QString &target : edges.value(names.at(v))) {
            const auto it = indexOf.constFind(target);
            // References to names that were not indexed are dropped.
            if (it != indexOf.constEnd())
                successors[v].append(it.value());
        }
    }

    // -1 marks a node not yet visited; visited nodes hold their discovery number.
    QVector<int> order(count, -1);
    QVector<int> lowLink(count, 0);
    QVector<bool> onStack(count, false);
    QVector<int> stack;
    struct Frame
    {
        int node;
        int next;
    };
    QVector<Frame> calls;
    QList<QStringList> components;
    int counter = 0;

    for (int root = 0; root < count; ++root) {
        if (order.at(root) >= 0)
            continue;
        calls.append({root, 0});
        order[root] = lowLink[root] = counter++;
        stack.append(root);
        onStack[root] = true;
        while (!calls.isEmpty()) {
            // This reference is valid only until calls grows. Both v and the advance of next are
            // therefore taken before the append below, which may move the frames.
            Frame &frame = calls.last();
            const int v = frame.node;
            if (frame.next < successors.at(v).size()) {
                const int w = successors.at(v).at(frame.next++);
                if (order.at(w) < 0) {
                    order[w] = lowLink[w] = counter++;
                    stack.append(w);
                    onStack[w] = true;
                    calls.append({w, 0});
                } else if (onStack.at(w)) {
                    // Only nodes still on the stack count. One already popped belongs to a
                    // finished component, and using its lower number would keep v from closing its
                    // own.
                    lowLink[v] = std::min(lowLink.at(v), order.at(w));
                }
                continue;
            }
            calls.removeLast();
            if (!calls.isEmpty()) {
                const int parent = calls.last().node;
                // Stands in for the step after a recursive call returns: the parent takes over the
                // lowest number its child reached.
                lowLink[parent] = std::min(lowLink.at(parent), lowLink.at(v));
            }
            // A lower link means v belongs to a component whose root was discovered earlier, so it
            // stays on the stack until that root finishes.
            if (lowLink.at(v) != order.at(v))
                continue;
            QStringList component;
            int w;
            do {
                w = stack.takeLast();
                onStack[w] = false;
                component.append(names.at(w));
            } while (w != v);
            components.append(component);
        }
    }
    return components;
}

void reviewPointCycles(ProjectReview &review, const QJsonArray &points)
{
    if (!review.issueMode)
        return;
    QStringList nodes;
    nodes.reserve(points.size());
    for (const QJsonValue &value : points)
        nodes.append(jsonread::text(value.toObject(), k("name")));

    QSet<QString> cyclic;
    for (const QStringList &component : stronglyConnectedComponents(nodes, review.dependencies)) {
        const QString &only = component.first();
        // A group of one is a cycle only when the point reads itself; every acyclic expression
        // point also comes back as a group of one.
        if (component.size() > 1 || review.dependencies.value(only).contains(only)) {
            for (const QString &name : component)
                cyclic.insert(name);
        }
    }
    if (cyclic.isEmpty())
        return;
    review.currentOwnerKind = ProjectIssue::DataPoint;
    // Walking the nodes rather than the set reports the cycles in document order.
    for (const QString &name : nodes) {
        review.currentOwner = name;
        if (cyclic.contains(name))
            review.addIssue(QStringLiteral("point.cycle"), QStringLiteral("expression"), name,
                            translateText("数据点表达式存在循环引用"), false);
    }
}

void reviewAlarm(ProjectReview &review, const QJsonObject &alarm)
{
    const QString id = jsonread::text(alarm, k("id"));
    review.currentOwnerKind = ProjectIssue::Alarm;
    review.currentOwner = id;
    reviewExpression(review, QStringLiteral("condition"), jsonread::text(alarm, k("condition")),
                     translateText("报警 %1").arg(id));

    // Missing levels, texts and fractions count as the default level 2.
    const double level = wholeNumber(alarm.value(k("level"))).value_or(2);
    // So 1 and 3 pass, 0 and 4 are reported, and 2.5 passes as level 2.
    if (level < 1 || level > 3)
        review.addIssue(QStringLiteral("alarm.level"), QStringLiteral("level"), QString(),
                        translateText("报警级别必须为 1、2 或 3，3 级最高"), false);
}

// Returns the referenced names only for an expression that parses and does not use value;
// otherwise the list is empty and adds no edges to the cycle search. References found are visited
// either way.
QStringList reviewExpression(ProjectReview &review, const QString &field, const QString &expression,
                             const QString &label)
{
    bool parses = false;
    bool usesValue = false;
    const QStringList names = expressionReferences(expression, &parses, &usesValue);
    if (!parses)
        review.addIssue(QStringLiteral("expression.syntax"), field, QString(),
                        translateText("表达式语法无效：%1").arg(expression), false);
    else if (usesValue)
        review.addIssue(QStringLiteral("expression.value"), field, QString(),
                        translateText("工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换"), false);
    for (const QString &name : names)
        review.visitPointReference(field, name, label, QString());
    return parses && !usesValue ? names : QStringList();
}

void reviewConversion(ProjectReview &review, const QJsonObject &binding, const QString &field)
{
    const QString expression = jsonread::text(binding, k("expression")).trimmed();
    if (expression.isEmpty())
        return;
    bool parses = false;
    const QStringList names = expressionReferences(expression, &parses);
    // A conversion works on its own point's value alone, so a reference to another point is as
    // invalid as a syntax error. A blank conversion has already returned above.
    if (!parses || !names.isEmpty())
        review.addIssue(QStringLiteral("binding.conversion"), field, QString(), translateText("换算表达式无效"), false);
}

void reviewPollParameters(ProjectReview &review, const QJsonObject &binding, const QString &field,
                          const QString &label)
{
    checkControlParameter(review, field + QStringLiteral(".mbPollEnableParameter"),
                          jsonread::text(binding, k("mbPollEnableParameter")), label, ParameterKind::Boolean);
    checkControlParameter(review, field + QStringLiteral(".mbPollPeriodParameter"),
                          jsonread::text(binding, k("mbPollPeriodParameter")), label, ParameterKind::Period);
}

void checkControlParameter(ProjectReview &review, const QString &field, const QString &name, const QString &label,
                           ParameterKind kind)
{
    review.visitPointReference(field, name, label, QString());
    const auto it = review.pointsByName.constFind(name);
    // An empty or unknown name ends here, after the visit, because there is no point whose
    // suitability could be checked.
    if (name.isEmpty() || it == review.pointsByName.constEnd())
        return;
    review.addIssue(QStringLiteral("point.controlParameter"), field, name,
                    checkParameterChoice(it.value(), name, kind == ParameterKind::Period), false);
}

} // namespace vtl
