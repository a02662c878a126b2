/*
 * Reviews one widget's JSON against the whole project, handing the points it names and the
 * problems found to the shared ProjectReview. reviewCanvasWidget is the entry: it first stores the
 * widget's id and type in the review, and the helpers read them from there, so a helper called on
 * its own needs those fields set beforehand. Bindings and chart curves go through reviewBinding,
 * and routes of any kind end in reviewConnectionRefs, which remembers its results for the widgets
 * that follow. Point references are visited in both modes, while routes and settings are checked
 * just when issueMode is set.
 */
#include "studio/review/canvaswidgetreview.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/binding/canbindingfields.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/widgetreview.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/writepoints.h"
#include "core/s7/s7settings.h"
#include "studio/review/curvefields.h"
#include "studio/review/pointreview.h"
#include "studio/review/projectreview.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>

namespace vtl {

namespace {

using jsonread::k;

// Both write point keys are looked at whatever commandMode says, so a point left under the kind
// that is not in use still counts as a reference.
void reviewWritePoints(ProjectReview &review, const QString &type, const QJsonObject &props)
{
    const QString &id = review.currentOwner;
    for (const char *key : {"s7WritePoint", "mbWritePoint"}) {
        const QString field = QLatin1String(key);
        const QString name = jsonread::text(props, k(key));
        if (name.isEmpty())
            continue;
        review.visitPointReference(field, name, translateText("%1 · 写入地址").arg(id), QString());
        const auto point = review.pointsByName.constFind(name);
        // The write rules need the point's own definition. A name that is not in the project
        // therefore stops here, after visitPointReference has been told of it.
        if (!review.issueMode || point == review.pointsByName.constEnd())
            continue;
        // The copy forces the mode that belongs to the key. A widget now set to "Modbus" that
        // still holds an s7WritePoint has that point judged as an S7 write, and props itself stays
        // unchanged.
        QJsonObject command = props;
        command.insert(QStringLiteral("commandMode"), field == k("s7WritePoint") ? QStringLiteral("S7")
                                                                                  : QStringLiteral("Modbus"));
        QString problem;
        // The result is not used; the text left in problem is what gets reported.
        resolveWritePointOf(command, point.value(), review.routeCards, review.serialParseMode, &problem, type, true);
        review.addIssue(QStringLiteral("widget.writePoint"), field, name, problem, false);
    }
}

void reviewRecordPoints(ProjectReview &review, const QJsonObject &props)
{
    const QString &id = review.currentOwner;
    review.visitPointReference(QStringLiteral("recordTriggerPoint"), jsonread::text(props, k("recordTriggerPoint")),
                               translateText("%1 · 记录触发点").arg(id), QString());
    const QJsonArray columns = props.value(k("recordColumns")).toArray();
    const QString label = translateText("%1 · 记录列").arg(id);
    // The index in the field path is the position in the stored array, so skipped columns still
    // count: for "@time" followed by "T1", the point is reported at recordColumns[1].field.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString field = jsonread::text(columns.at(i).toObject(), k("field"));
        if (field == k("@time"))
            continue;
        review.visitPointReference(QStringLiteral("recordColumns[%1].field").arg(i), field, label, QString());
    }
}

// Picks the kind of route a listening widget needs; a type not named here is treated as a text
// listener.
int monitorMode(const QString &type)
{
    if (type == k("CanMonitor"))
        return int(RouteMode::Can);
    if (type == k("ModbusSlaveTable"))
        return int(RouteMode::LocalSlave);
    return int(RouteMode::Text);
}

void reviewS7Command(ProjectReview &review, const QString &type, const QJsonObject &props)
{
    QString problem;
    const std::optional<S7::Address> address = s7BindingFromJson(props.value(k("s7Command")).toObject(), &problem);
    if (address && address->address.area == S7Area::I)
        problem = translateText("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
    else if (address)
        problem = checkS7Command(props, address->type, type);
    review.addIssue(QStringLiteral("widget.s7Command"), QStringLiteral("s7Command"), QString(), problem, false);
}

// The checks that only the issue list needs: property rules, S7 card, listened and sent routes.
void reviewWidgetSettings(ProjectReview &review, const QJsonObject &widget, const QString &type,
                          const QJsonObject &props)
{
    ProjectIssues found = checkWidgetProperties(widget, review.project);
    found += reviewWidget(widget, review.project.enumTables);
    for (const ProjectIssue &issue : found)
        review.addIssue(issue.code, issue.field, issue.value, issue.message, true);

    // The card is parsed just for the message; the settings it yields are dropped.
    if (type == k("S7ConfigCard")) {
        QString problem;
        s7SettingsFromCard(props, &problem);
        review.addIssue(QStringLiteral("widget.s7Config"), QStringLiteral("properties"), QString(), problem, false);
    }

    const QString sourceCard = jsonread::text(props, k("sourceCardId"));
    const QString sourceEndpoint = jsonread::text(props, k("sourceEndpoint"));
    // Either half of the route is enough to start the check. With RoutePurpose::Check a result
    // without a card is accepted, so a monitor that gives just an endpoint is not told to choose a
    // connection.
    if (!sourceCard.isEmpty() || !sourceEndpoint.isEmpty())
        reviewConnectionRefs(review, QStringLiteral("widget.sourceRoute"), QStringLiteral("sourceCardId"),
                             RouteRequest{monitorMode(type), 0, 0, false}, sourceCard, sourceEndpoint,
                             RoutePurpose::Check);

    if (!sendsCommands(type, props))
        return;
    const QString mode = jsonread::text(props, k("commandMode"));
    // An empty writeKey is handled like an unfilled write point: in both cases the command has to
    // bring its own target, and its route is checked below.
    const QString writeKey = writePointKindKey(mode);
    // A command that writes a data point takes its route from the point.
    if ((writeKey.isEmpty() || jsonread::text(props, writeKey).isEmpty())
        && CommandEncoder::isCommandSender(props, type))
        reviewConnectionRefs(review, QStringLiteral("widget.sendRoute"), QStringLiteral("commandTargetId"),
                             commandRouteRequest(props, type), jsonread::text(props, k("commandTargetId")),
                             jsonread::text(props, k("commandEndpoint")), RoutePurpose::Send);
    // The inline address matters just while no write point is chosen; otherwise the address
    // belongs to the point, which reviewWritePoints has already checked.
    if (mode == k("S7") && jsonread::text(props, k("s7WritePoint")).isEmpty())
        reviewS7Command(review, type, props);
}

} // namespace

void reviewCanvasWidget(ProjectReview &review, const QJsonObject &widget)
{
    const QString id = jsonread::text(widget, k("id"));
    const QString type = jsonread::text(widget, k("type"));
    const QJsonObject props = widget.value(k("properties")).toObject();
    // These three fields have to be set before the first helper runs, because labels and wording
    // are built from them.
    review.currentOwnerKind = ProjectIssue::Widget;
    review.currentOwner = id;
    review.currentWidgetType = type;

    // A switch that edits a parameter is that parameter and nothing else.
    if (type == k("ToggleSwitch") && !sendsCommands(type, props)) {
        checkControlParameter(review, QStringLiteral("parameterName"), jsonread::text(props, k("parameterName")), id,
                              ParameterKind::Boolean);
        // Leaving here also skips bindings, write points and reviewWidgetSettings, even in issue
        // mode.
        return;
    }

    const bool perChannel = type == k("DigitalTimingChart") && isPerChannelTiming(props);
    // A chart with per-channel timing reads through its channels, so its own binding raises no
    // issues. Outside issue mode it is still visited, which keeps the points named in it among the
    // references.
    if (!(review.issueMode && perChannel))
        reviewBinding(review, widget.value(k("binding")).toObject(), -1);
    reviewWritePoints(review, type, props);

    if (type == k("RealtimeChart") || perChannel) {
        const int count = curveCount(type, props);
        for (int curve = 0; curve < count; ++curve) {
            // Most curves read a data point or nothing: their mode and key say all there is.
            const QString mode = curveParseMode(props, curve);
            // The full binding object is built just where reviewBinding needs it. A data point
            // curve is judged by mode and key alone. A Modbus curve is read in both modes because
            // its poll parameters are reviewed in both. The rest matter for issues only, so a
            // key-value curve is skipped entirely outside issue mode.
            if (mode == kParseModeDataPoint)
                reviewBinding(review,
                              QJsonObject{{QStringLiteral("parseMode"), mode},
                                          {QStringLiteral("key"), curveField(props, curve, k("key"), QString())}},
                              curve);
            else if (mode == kParseModeModbus || (review.issueMode && mode != kParseModeUnbound))
                reviewBinding(review, readBindingObject(props, curve), curve);
        }
    } else if (type == k("LineEdit")) {
        const QString name = jsonread::text(props, k("parameterName"));
        review.visitPointReference(QStringLiteral("parameterName"), name, translateText("%1 · 参数输入").arg(id),
                                   QString());
        const auto point = review.pointsByName.constFind(name);
        // A name without a point is not reported here, as the visit above has already received it;
        // this catches a point that exists but is not a parameter.
        if (point != review.pointsByName.constEnd() && !isParameterPoint(point.value()))
            review.addIssue(QStringLiteral("widget.parameter"), QStringLiteral("parameterName"), name,
                            translateText("请选择已有的工程参数"), false);
    } else if (type == k("PushButton")) {
        reviewCommandInputs(review, props);
    } else if (type == k("DataTable") && jsonread::text(props, k("recordSource")) == k("points")) {
        reviewRecordPoints(review, props);
    }

    if (review.issueMode)
        reviewWidgetSettings(review, widget, type, props);
}

// The order of the exits matters: a data point binding ends after its visit, poll parameters come
// before the issue mode test so that both modes see them, and what follows serves issues alone.
void reviewBinding(ProjectReview &review, const QJsonObject &binding, int curve)
{
    // An empty binding names nothing and reads from nowhere: nothing to check.
    if (binding.isEmpty())
        return;
    const QString &id = review.currentOwner;
    const QString mode = bindingParseMode(binding);
    // Field names count curves from 0 and labels from 1: curve 0 is "_curve_0" in the field and 1
    // in the text shown to the user.
    const QString field = curve < 0 ? QStringLiteral("binding") : QStringLiteral("_curve_%1").arg(curve);
    const auto bindingLabel = [&] {
        return curve < 0 ? id : translateText("%1 的曲线 %2").arg(id, QString::number(curve + 1));
    };

    if (mode == kParseModeDataPoint) {
        QString place;
        if (curve < 0)
            place = translateText("%1 · 控件绑定").arg(id);
        else if (review.currentWidgetType == k("DigitalTimingChart"))
            place = translateText("%1 · 通道 %2").arg(id, QString::number(curve + 1));
        else
            place = translateText("%1 · 曲线 %2").arg(id, QString::number(curve + 1));
        const QString name = jsonread::text(binding, k("key"));
        // The message only matters for a point that is missing.
        const bool missing = review.issueMode && !review.hasPoint(name);
        review.visitPointReference(
            field, name, place,
            missing ? translateText("%1 绑定的数据点不存在：%2").arg(bindingLabel(), name) : QString());
        return;
    }
    if (mode == kParseModeModbus)
        reviewPollParameters(review, binding, field, bindingLabel());
    if (!review.issueMode || mode == kParseModeUnbound)
        return;

    // Only the inline signal mode carries a frame prefix; the signal-name mode takes it from the database.
    if (mode == kParseModeCanSignal) {
        QString problem;
        parseCanPrefix(binding, &problem);
        review.addIssue(QStringLiteral("binding.canPrefix"), field + QStringLiteral(".canPrefix"), QString(), problem,
                        false);
    }

    // This asks whether the binding can be read at all. The fixed type "NumericDisplay" is used
    // for the test whatever widget holds the binding.
    const bool readable = readBindingSource(QStringLiteral("NumericDisplay"), binding).has_value();
    const QString card = jsonread::text(binding, k("sourceCardId"));
    const QString endpoint = jsonread::text(binding, k("sourceEndpoint"));
    // An unreadable binding with no card and no endpoint gets no route check, since asking for a
    // connection would hide the real problem. S7 is the exception and has its route checked
    // regardless.
    if (readable || !card.isEmpty() || !endpoint.isEmpty() || mode == kParseModeS7)
        reviewConnectionRefs(review, QStringLiteral("widget.bindingRoute"), field,
                             RouteRequest{routeModeOfParseMode(mode), 0, 0, false}, card, endpoint,
                             RoutePurpose::Source);
    // For these two modes the reason can be worked out again, so the binding is examined a second
    // time just to obtain the message.
    if (!readable && (mode == kParseModeS7 || mode == kParseModeCanSignal)) {
        QString problem;
        if (mode == kParseModeS7)
            s7BindingFromJson(binding.value(k("s7")).toObject(), &problem);
        else
            problem = canBindingError(binding);
        review.addIssue(QStringLiteral("binding.invalid"), field, QString(), problem, false);
    }
    reviewConversion(review, binding, field + QStringLiteral(".expression"));
}

// Checks one card and endpoint pair against what the caller requires. The outcome is remembered as
// text, but addIssue runs for each call, so two widgets with the same bad route are both reported.
void reviewConnectionRefs(ProjectReview &review, const QString &code, const QString &field,
                          const RouteRequest &requirement, const QString &cardId, const QString &endpoint,
                          RoutePurpose use)
{
    // The length of the card id keeps two pairs apart that would otherwise join to the same text:
    // "ab" with "c" ends in 2:abc, "a" with "bc" in 1:abc. Route cards, serial mode and the widget
    // list are not in the key, so the stored results hold just as long as those stay unchanged.
    const QString memoKey = QStringLiteral("%1|%2|%3|%4|%5|%6:")
                                .arg(int(use))
                                .arg(requirement.mode)
                                .arg(requirement.slave)
                                .arg(requirement.functionCode)
                                .arg(int(requirement.matchLocalSlave))
                                .arg(cardId.size())
        + cardId + endpoint;
    auto memo = review.connectionChecks.find(memoKey);
    if (memo == review.connectionChecks.end()) {
        QString problem;
        // An empty card and the broadcast route name no widget, so they go straight to resolving;
        // another id has to exist in the project first.
        if (cardId.isEmpty() || cardId == kBroadcastRoute || review.widgetsById.contains(cardId)) {
            const std::optional<DataRoute> route = resolveRoute(review.routeCards, review.serialParseMode, requirement,
                                                                DataRoute{cardId, endpoint}, use, &problem, true);
            // A route may resolve to no card at all; only a listener may stay without one.
            if (route && (!route->cardId.isEmpty() || use == RoutePurpose::Check))
                problem.clear();
            else if (route)
                problem =
                    use == RoutePurpose::Send ? translateText("请选择目标连接") : translateText("请选择来源连接");
        } else {
            problem = translateText("连接引用不存在：%1").arg(cardId);
        }
        // An empty text is stored as well, so a route without problems is not resolved again
        // either.
        memo = review.connectionChecks.insert(memoKey, problem);
    }
    review.addIssue(code, field, endpoint.isEmpty() ? cardId : endpoint, memo.value(), false);
}

void reviewCommandInputs(ProjectReview &review, const QJsonObject &properties)
{
    const QList<CommandInputRef> rows = CommandEncoder::commandInputRecords(properties);
    // Rows of frame steps and template fields that read the same source are one input.
    const bool shared =
        CommandEncoder::usesFrameSequence(properties) || CommandEncoder::usesTemplateFields(properties);
    QHash<QString, int> numbers;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CommandInputRef &row = rows.at(i);
        int number = int(i);
        if (shared) {
            // A source met again keeps its first number. For inputs a, b, a the rows are 0, 1, 0
            // when shared and 0, 1, 2 otherwise, which decides the row shown in the messages.
            const auto it = numbers.constFind(row.inputId);
            number = it != numbers.constEnd() ? it.value() : int(numbers.size());
            numbers.insert(row.inputId, number);
        }
        reviewWidgetInputs(review, row.inputId, row.path, number);
    }
}

void reviewWidgetInputs(ProjectReview &review, const QString &reference, const QString &field, int row)
{
    const QString &id = review.currentOwner;
    const QString name = pointNameFromReference(reference);
    // "@data:" is the older form that may name a line edit as well as a point.
    if (isDataReference(reference) && review.lineEditIds.contains(name)) {
        // Without a point of that name the reference means the line edit and is fine. When both
        // exist, issue mode reports the ambiguity and stops, while the other mode goes on and
        // counts it as a reference to the point.
        if (!review.hasPoint(name))
            return;
        if (review.issueMode) {
            review.addIssue(QStringLiteral("widget.inputAmbiguous"), field, reference,
                            translateText("%1 的发送来源 %2 有歧义，请重新选择").arg(id, reference), true);
            return;
        }
    }
    if (name.isEmpty()) {
        const QString type = jsonread::text(review.widget(widgetIdFromReference(reference)), k("type"));
        // With no point name the reference has to lead to a widget the user can enter a value in.
        // A widget of another type gets the same message as one that does not exist.
        if (type != k("LineEdit") && type != k("ComboBox"))
            review.addIssue(QStringLiteral("widget.inputMissing"), field, reference,
                            translateText("%1 的发送配置第 %2 行来源不存在：%3")
                                .arg(id, QString::number(row + 1), reference),
                            true);
        return;
    }
    review.visitPointReference(field, name, translateText("%1 · 发送输入第 %2 行").arg(id, QString::number(row + 1)),
                               QString());
}

} // namespace vtl
