/*
 * Judges the settings of one widget at a time. Small predicates at the top are shared by two
 * larger checks: checkWidgetProperties() gathers every issue it finds into a list, while
 * checkWidgetBindings() runs reviewWidget() first and stops at the first problem. The overloads
 * that take a QJsonObject wrap it in a WidgetEntry and forward, so the rules live in the
 * WidgetEntry versions. Nothing here changes the widget or the project.
 */
#include "core/project/widgetsettingchecks.h"

#include "core/binding/bindingobject.h"
#include "core/binding/canbindingfields.h"
#include "core/can/isotppairmap.h"
#include "core/can/nodeaddress.h"
#include "core/catalog/catalogoptions.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/parserfactory.h"
#include "core/project/connectionrouting.h"
#include "core/project/curvebinding.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"
#include "core/project/modbuschecks.h"
#include "core/project/project.h"
#include "core/project/widgetreview.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace vtl {

// Accepts 3 and 3.0 but not the text "3". The isfinite test is needed because floor(d) == d also
// holds for infinity.
bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

QString fieldTypeError(const QString &label, const QString &key)
{
    return translateText("%1 的字段 %2 类型错误").arg(label, key);
}

// A missing or null value counts as not set and passes. message may be null and is written only on
// failure.
bool checkChoice(const QJsonObject &object, const QString &key, const QStringList &allowed, const QString &label,
                 QString *message)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull() || allowed.contains(jsonread::text(v)))
        return true;
    if (message)
        *message = translateText("控件 %1 的 %2 只能是 %3").arg(label, key, allowed.join(translateText("、")));
    return false;
}

// Gives a count that is usable as a loop bound whatever the file holds: 0 gives 1, 2.5 gives 1, 12
// gives 8, and 40 gives 32 on a timing chart but 8 elsewhere.
int curveCount(const QString &type, const QJsonObject &properties)
{
    const int maximum = type == QLatin1String("DigitalTimingChart") ? 32 : 8;
    const QJsonValue v = properties.value(QLatin1String("curveCount"));
    if (!isWholeNumber(v))
        return 1;
    // Clamps while still a double: converting something like 1e300 to int first would be
    // undefined.
    return int(std::clamp(v.toDouble(), 1.0, double(maximum)));
}

// A missing key or an empty id means no template. An explicit null or a number fails, as it is
// neither undefined nor text.
bool checkFrameTemplateRef(const QJsonValue &value, const QJsonObject &frameTemplates, const QString &label,
                           QString *message)
{
    if (value.isUndefined())
        return true;
    if (value.isString() && (value.toString().isEmpty() || frameTemplates.contains(value.toString())))
        return true;
    if (message)
        *message = translateText("%1 引用的帧格式模板不存在：%2").arg(label, jsonread::text(value));
    return false;
}

// One named parameter is enough. The parse mode is not looked at, so names left in a binding of
// another mode count as well.
bool usesModbusPollParameters(const QJsonObject &binding)
{
    return !jsonread::text(binding, QLatin1String("mbPollEnableParameter")).isEmpty()
        || !jsonread::text(binding, QLatin1String("mbPollPeriodParameter")).isEmpty();
}

// A missing list, or a value that is no array, becomes an empty array and passes. Expressions made
// of blanks count as none.
bool inputsHaveNoExpressions(const QJsonObject &object, const QString &listKey)
{
    const QJsonArray entries = object.value(listKey).toArray();
    return std::none_of(entries.begin(), entries.end(), [](const QJsonValue &entry) {
        return !jsonread::isBlank(jsonread::text(entry.toObject(), QLatin1String("valueExpression")));
    });
}

// Looks in the four places that checkSendExpressions() also visits: the single value, the two
// input lists, and the field bindings inside each step of the sequence. A new place for
// expressions has to be added to both functions.
bool hasNoSendExpressions(const QJsonObject &properties)
{
    if (properties.contains(QLatin1String("sendValueExpression"))
        && !jsonread::isBlank(jsonread::text(properties, QLatin1String("sendValueExpression"))))
        return false;
    if (!inputsHaveNoExpressions(properties, QStringLiteral("commandInputs"))
        || !inputsHaveNoExpressions(properties, QStringLiteral("sendFrameFieldBindings")))
        return false;
    const QJsonArray sequence = properties.value(QLatin1String("sendFrameSequence")).toArray();
    return std::all_of(sequence.begin(), sequence.end(), [](const QJsonValue &step) {
        return inputsHaveNoExpressions(step.toObject(), QStringLiteral("sendFrameFieldBindings"));
    });
}

bool widgetFitsBelowFormat15(const QJsonObject &widget)
{
    return widgetFitsBelowFormat15(WidgetEntry(widget));
}

// Returns false at the first setting that does not fit: a numeric input type or a hint on a line
// edit, a parameter on a switch, Modbus poll parameters, or a send expression.
bool widgetFitsBelowFormat15(const WidgetEntry &widget)
{
    const QString &type = widget.type;
    const QJsonObject &props = widget.properties;
    if (type == QLatin1String("LineEdit")) {
        const QString inputType = jsonread::text(props, QLatin1String("inputType"));
        if (inputType == QLatin1String("integer") || inputType == QLatin1String("decimal")
            || !jsonread::text(props, QLatin1String("inputHint")).isEmpty())
            return false;
    }
    if (type == QLatin1String("ToggleSwitch") && !jsonread::text(props, QLatin1String("parameterName")).isEmpty())
        return false;
    if (usesModbusPollParameters(widget.binding))
        return false;
    if (!hasNoSendExpressions(props))
        return false;
    // Goes over everything curves() returns without the limit of curveCount(), so a curve beyond
    // the configured count still matters here.
    for (const QJsonObject &curve : widget.curves()) {
        if (usesModbusPollParameters(curve))
            return false;
    }
    return true;
}

namespace {

using jsonread::k;

// Builds the field path of an issue. Prefix "sendFrameSequence[2].", list
// "sendFrameFieldBindings", index 0 and member "valueExpression" give
// "sendFrameSequence[2].sendFrameFieldBindings[0].valueExpression".
QString listPath(const QString &prefix, const QString &listKey, qsizetype index, const char *member)
{
    return prefix + listKey + QStringLiteral("[%1].").arg(index) + QLatin1String(member);
}

// Entries without the key are skipped; for the others the text from conversionExpression() becomes
// the issue message, filed under the exact path of the entry.
void checkInputExpressions(WidgetIssueList &issues, const QJsonObject &object, const QString &listKey,
                           const QString &prefix)
{
    const QJsonArray entries = object.value(listKey).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        if (!entry.contains(k("valueExpression")))
            continue;
        issues.add("widget.sendExpression", listPath(prefix, listKey, i, "valueExpression"),
                   CommandEncoder::conversionExpression(entry.value(k("valueExpression"))));
    }
}

// Reports each expression under its own path, where hasNoSendExpressions() just answers yes or no
// over the same places.
void checkSendExpressions(WidgetIssueList &issues, const QJsonObject &props)
{
    if (props.contains(k("sendValueExpression")))
        issues.add("widget.sendExpression", QStringLiteral("sendValueExpression"),
                   CommandEncoder::conversionExpression(props.value(k("sendValueExpression"))));
    checkInputExpressions(issues, props, QStringLiteral("commandInputs"), QString());
    checkInputExpressions(issues, props, QStringLiteral("sendFrameFieldBindings"), QString());
    const QJsonArray sequence = props.value(k("sendFrameSequence")).toArray();
    // The prefix carries the index of the step, counted from 0, so equal lists in different steps
    // get different paths.
    for (qsizetype i = 0; i < sequence.size(); ++i)
        checkInputExpressions(issues, sequence.at(i).toObject(), QStringLiteral("sendFrameFieldBindings"),
                              QStringLiteral("sendFrameSequence[%1].").arg(i));
}

// The local address comes first because the ISO-TP pair check takes it as input; a bad address
// ends the check before the pairs are read.
void checkCanCard(WidgetIssueList &issues, const QJsonObject &props)
{
    const QJsonValue address = props.value(k("canLocalAddress"));
    if (!address.isUndefined() && !address.isString()) {
        issues.add("widget.canAddress", QStringLiteral("canLocalAddress"), translateText("本地节点地址必须是十六进制文本"));
        return;
    }
    QString error;
    const std::optional<quint8> local = parseLocalNodeAddress(address.toString(), &error);
    // Failure is told by the error text and not by the optional, so an empty optional without an
    // error goes on to checkIsoTpPairs().
    if (!error.isEmpty()) {
        issues.addPrefixed("widget.canAddress", QStringLiteral("canLocalAddress"), error);
        return;
    }
    if (jsonread::text(props, k("canTransport")) != k("ISO-TP"))
        return;
    const QJsonValue pairsValue = props.value(k("canIsoTpPairs"));
    const QJsonValue roleValue = props.value(k("canIsoTpRole"));
    const QJsonValue listenValue = props.value(k("listenOnly"));
    // A pair list or role that is missing or of another type takes the default; text is used as
    // written. listenOnly counts as set only for a real JSON true.
    const QString pairsText = pairsValue.isString() ? pairsValue.toString() : kDefaultIsoTpPairs;
    const QString role = roleValue.isString() ? roleValue.toString() : kIsoTpRoleTester;
    const bool listenOnly = listenValue.isBool() && listenValue.toBool();
    const std::optional<IsoTpPairMap> pairs = parseIsoTpPairs(pairsText, &error);
    // error is filled by the failed parse when there are no pairs; otherwise the rules for the
    // parsed pairs decide.
    const QString problem = pairs ? checkIsoTpPairs(*pairs, role, local, listenOnly) : error;
    issues.addPrefixed("widget.isoTp", QStringLiteral("canIsoTpPairs"), problem);
}

} // namespace

// Applies to bindings in CAN signal mode only; others pass without their prefix being read.
bool checkCanPrefix(QString *error, const QJsonObject &binding, const QString &label)
{
    if (jsonread::text(binding, k("parseMode")) != QStringLiteral("CAN信号"))
        return true;
    QString problem;
    if (parseCanPrefix(binding, &problem))
        return true;
    return setError(error, label + QStringLiteral(" · ") + problem);
}

bool checkCardParserConfig(const QJsonObject &widget, const Project &project, QString *message)
{
    return checkCardParserConfig(WidgetEntry(widget), project, message);
}

// Makes sure a card can build its receiving parser. A byte-stream card is checked either through
// its template group or through its parser format, never both. Widgets of other types pass unless
// they carry a group.
bool checkCardParserConfig(const WidgetEntry &widget, const Project &project, QString *message)
{
    const auto fail = [&](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    const QString &id = widget.id;
    const QJsonObject &props = widget.properties;
    const QJsonValue group = props.value(k("receiveFrameTemplateIds"));
    // A missing key and an empty array both mean no group. Anything else, even null or text,
    // counts as a group, so that a value of the wrong type is not silently passed over.
    const bool hasGroup = !group.isUndefined() && !(group.isArray() && group.toArray().isEmpty());
    if (!isConnectionCardType(widget.type, int(RouteMode::Stream))) {
        if (hasGroup)
            return fail(translateText("只有字节连接卡可以选择接收模板组"));
        return true;
    }
    if (props.contains(k("parserConfig")) && !props.value(k("parserConfig")).isObject())
        return fail(translateText("卡片 %1 的 parserConfig 必须是对象").arg(id));
    if (hasGroup) {
        // The single template and the group exclude each other, so this conflict is reported
        // before the group itself is examined.
        if (!jsonread::text(props, k("receiveFrameTemplateId")).isEmpty())
            return fail(translateText("卡片 %1 同时设置了单个接收模板和接收模板组").arg(id));
        const QString result = checkReceiveTemplateGroup(project.frameTemplates, group);
        if (!result.isEmpty())
            return fail(translateText("卡片 %1: %2").arg(id, result));
        return true;
    }
    const LinkParser::Format format = project.cardParserFormat(props);
    // The vtl:: is required: the local variable of the same name already hides the function at
    // this point.
    const QString parserError = vtl::parserError(format.parseMode, format.parserConfig);
    if (!parserError.isEmpty())
        return fail(translateText("卡片 %1: %2").arg(id, parserError));
    return true;
}

ProjectIssues checkWidgetProperties(const QJsonObject &widget, const Project &project)
{
    return checkWidgetProperties(WidgetEntry(widget), project);
}

// Collects instead of stopping, so one widget can bring several issues. The exception is a switch
// that sends nothing, which leaves early with what was found so far.
ProjectIssues checkWidgetProperties(const WidgetEntry &widget, const Project &project)
{
    const QString &type = widget.type;
    const QJsonObject &props = widget.properties;
    WidgetIssueList issues(widget.id);

    // Conversion expressions are checked only for HEX commands; left in a widget of another mode
    // they raise no issue here.
    if (jsonread::text(props, k("commandMode")) == k("HEX"))
        checkSendExpressions(issues, props);
    if (type == k("ToggleSwitch")) {
        if (props.contains(k("parameterName")) && !props.value(k("parameterName")).isString())
            issues.add("widget.parameter", QStringLiteral("parameterName"),
                       translateText("%1 的字段 %2 类型错误").arg(issues.id(), QStringLiteral("parameterName")));
        // A switch that sends no commands edits a parameter, so the template, sequence and Modbus
        // checks below are skipped for it.
        if (!sendsCommands(type, props))
            return issues.issues();
    }
    if (type == k("RotaryEncoder") && props.contains(k("pulsesPerTurn"))) {
        const QJsonValue v = props.value(k("pulsesPerTurn"));
        // The upper bound is 2^53 - 1, up to which a double holds every integer exactly.
        // isWholeNumber() comes first, so text and 2.5 are refused before the range is tested.
        if (!isWholeNumber(v) || v.toDouble() < 1 || v.toDouble() > 9007199254740991.0)
            issues.add("widget.pulsesPerTurn", QStringLiteral("pulsesPerTurn"), translateText("每圈脉冲必须是正的安全整数"));
    }
    if (type == k("PushButton")) {
        QString message;
        if (!checkChoice(props, QStringLiteral("triggerMode"),
                         triggerModeOptions(), issues.id(),
                         &message))
            issues.add("widget.triggerMode", QStringLiteral("triggerMode"), message);
        message.clear();
        if (!checkChoice(props, QStringLiteral("releaseMbBitAction"), catalogoptions::bitActionLabels(), issues.id(),
                         &message))
            issues.add("widget.releaseBitAction", QStringLiteral("releaseMbBitAction"), message);
    }
    if (type == k("CanConfigCard"))
        checkCanCard(issues, props);
    // Both references are tested on every widget type that gets this far; a missing key passes in
    // checkFrameTemplateRef().
    for (const char *key : {"receiveFrameTemplateId", "sendFrameTemplateId"}) {
        QString message;
        if (!checkFrameTemplateRef(props.value(k(key)), project.frameTemplates, issues.id(), &message))
            issues.add("widget.template", QLatin1String(key), message, jsonread::text(props, k(key)));
    }
    if (props.contains(k("sendFrameSequence"))) {
        const QJsonValue sequence = props.value(k("sendFrameSequence"));
        // A wrong widget type does not end the check, so the steps are still examined and may add
        // issues of their own. If the value is no array, steps is empty and the loop does nothing.
        if (type != k("PushButton") || !sequence.isArray())
            issues.add("widget.sendSequence", QStringLiteral("sendFrameSequence"),
                       translateText("多模板混发只能配置在按钮上"));
        const QJsonArray steps = sequence.toArray();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QJsonObject step = steps.at(i).toObject();
            const QString templateId = jsonread::text(step, k("sendFrameTemplateId"));
            const std::optional<FrameTemplate> t = frameTemplate(project.frameTemplates, templateId);
            // The step needs a template that exists and is parsed as HEX; the test for a missing
            // one must stay first, as it guards t->parser.
            if (!t || t->parser != LinkParser::kModeHex)
                issues.add("widget.template", listPath(QString(), QStringLiteral("sendFrameSequence"), i,
                                                       "sendFrameTemplateId"),
                           translateText("%1 的混发序列引用了无效的 HEX 模板").arg(issues.id()), templateId);
            // Missing field bindings are fine; just a present value of another type is an issue.
            if (step.contains(k("sendFrameFieldBindings")) && !step.value(k("sendFrameFieldBindings")).isArray())
                issues.add("widget.frameFields", listPath(QString(), QStringLiteral("sendFrameSequence"), i,
                                                          "sendFrameFieldBindings"),
                           translateText("混发模板的字段配置必须是数组"));
        }
    }
    QString message;
    if (!checkCardParserConfig(widget, project, &message))
        issues.add("widget.parser",
                   props.contains(k("receiveFrameTemplateIds")) ? QStringLiteral("receiveFrameTemplateIds")
                                                                : QStringLiteral("parserConfig"),
                   message);
    // modbusBindingError() judges the widget as a whole, so its text is filed under "properties"
    // and not under a single field.
    issues.add("widget.modbus", QStringLiteral("properties"), modbusBindingError(widget));
    return issues.issues();
}

// Checks one binding: first its CAN prefix, then the data point it names. A curveIndex below 0
// stands for the widget's own binding; index 0 is named curve 1 in messages.
bool checkBindingSource(const QJsonObject &binding, int curveIndex, const QString &label,
                        const BindingCheckContext &context)
{
    const QString name = curveIndex < 0 ? label : translateText("%1 的曲线 %2").arg(label, QString::number(curveIndex + 1));
    if (!checkCanPrefix(context.error, binding, name))
        return false;
    const QString key = jsonread::text(binding, k("key"));
    // A failure needs all of these: data point mode, a non-empty key, a whole project, and a key
    // absent from pointNames.
    if (jsonread::text(binding, k("parseMode")) != QStringLiteral("工程数据点") || key.isEmpty() || context.fragment
        || context.pointNames.contains(key))
        return true;
    if (context.error)
        *context.error = translateText("%1 绑定的数据点不存在：%2").arg(name, key);
    return false;
}

bool checkWidgetBindings(const QJsonObject &widget, const BindingCheckContext &context)
{
    return checkWidgetBindings(WidgetEntry(widget), context);
}

// Property issues come before bindings, so a widget with both kinds of problem is reported for its
// properties.
bool checkWidgetBindings(const WidgetEntry &widget, const BindingCheckContext &context)
{
    const ProjectIssues review = reviewWidget(widget, context.enumTables);
    if (!review.isEmpty()) {
        if (context.error)
            *context.error = review.constFirst().message;
        return false;
    }
    const QString &type = widget.type;
    const QString &id = widget.id;
    const QJsonObject &props = widget.properties;
    const bool perChannelTiming = type == k("DigitalTimingChart") && isPerChannelTiming(props);
    const bool parameterSwitch = type == k("ToggleSwitch") && !sendsCommands(type, props);
    // A switch that edits a parameter and a per-channel timing chart do not use the widget-level
    // binding, so what is stored there is not judged.
    if (!parameterSwitch && !perChannelTiming && !checkBindingSource(widget.binding, -1, id, context))
        return false;
    // Uses the same condition as ReferenceCheck::checkCurves(): realtime charts at all times,
    // timing channels under strict only. If one changes, the two checks cover different curves.
    if (type == k("RealtimeChart") || (perChannelTiming && context.strict)) {
        const int curves = curveCount(type, props);
        for (int i = 0; i < curves; ++i) {
            if (!checkBindingSource(widget.curve(i), i, id, context))
                return false;
        }
    }
    return true;
}

} // namespace vtl
