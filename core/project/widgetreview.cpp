/*
 * Collects the setting problems of one widget into a list, without stopping at the first. Each
 * block hands a property to its parser or rule, which writes any complaint into a local text, and
 * files that text under an issue key and a field name. The order of the blocks matters to
 * checkWidgetBindings(), which reports just the first issue. noLineEditWithId() is separate: it
 * searches a widget tree.
 */
#include "core/project/widgetreview.h"

#include "core/can/canchannel.h"
#include "core/can/tcptarget.h"
#include "core/catalog/colorrange.h"
#include "core/catalog/inputrule.h"
#include "core/command/commandencoder.h"
#include "core/common/jsonnumber.h"
#include "core/i18n/translator.h"
#include "core/project/jsonread.h"
#include "core/project/valuemaps.h"
#include "core/project/widgetwalk.h"

namespace vtl {

namespace {

using jsonread::k;

} // namespace

ProjectIssues reviewWidget(const QJsonObject &widget, const QJsonObject &enumTables)
{
    return reviewWidget(WidgetEntry(widget), enumTables);
}

ProjectIssues reviewWidget(const WidgetEntry &widget, const QJsonObject &enumTables)
{
    WidgetIssueList review(widget.id);
    const QJsonObject &props = widget.properties;
    const QString &type = widget.type;

    // The reply rule is tested only for CAN commands that wait for a reply; leftover reply fields
    // in other modes raise nothing.
    if (jsonread::text(props, k("commandMode")) == k("CAN") && CommandEncoder::waitForReply(props)) {
        QString problem;
        if (!CommandEncoder::replyRule(props, &problem))
            review.addPrefixed("widget.reply", QStringLiteral("waitForReply"), problem);
    }

    if (type == k("TcpConfigCard")) {
        QString problem;
        parseTcpTargets(props.value(k("tcpTargets")), &problem);
        review.addPrefixed("widget.tcpTargets", QStringLiteral("tcpTargets"), problem);
    } else if (type == k("CanConfigCard")) {
        QString problem;
        parseCanChannels(props.value(k("canChannels")), &problem, props);
        review.addPrefixed("widget.canChannels", QStringLiteral("canChannels"), problem);
    } else {
        if (type == k("ProgressBar") || type == k("GaugeMeter") || type == k("NumericDisplay")) {
            QString problem;
            parseColorRanges(props.value(k("colorRanges")), &problem);
            review.addPrefixed("widget.colorRanges", QStringLiteral("colorRanges"), problem);
        }
        if (type == k("LineEdit")) {
            const InputRule rule(props);
            if (rule.hasProblem())
                review.addPrefixed("widget.lineInput", rule.problemKey(), rule.problemMessage());
        }
    }

    // An empty name means no table is chosen and passes. A value that is not text, or a name
    // missing from enumTables, is an issue.
    if (props.contains(k("enumTable"))) {
        const QJsonValue table = props.value(k("enumTable"));
        const QString name = jsonread::text(table);
        if (!table.isString() || (!name.isEmpty() && !enumTables.contains(name)))
            review.add("widget.enumTable", QStringLiteral("enumTable"), translateText("枚举表引用无效：%1").arg(name),
                       name);
    }

    // A missing stateMode passes; a present one must be a multi-state mode or the plain on/off
    // text compared here.
    const bool led = type == k("LEDIndicator");
    if (led && props.contains(k("stateMode")) && !isMultiStateDisplay(props)
        && jsonread::text(props, k("stateMode")) != QStringLiteral("开关量"))
        review.add("widget.stateMode", QStringLiteral("stateMode"), translateText("小灯状态模式无效"));

    if ((led && isMultiStateDisplay(props)) || jsonread::text(props, k("displayFormat")) == QStringLiteral("枚举")) {
        // textList is examined only when no table is named.
        if (jsonread::text(props, k("enumTable")).isEmpty()) {
            const QJsonValue textList = props.value(k("textList"));
            QString problem;
            // An absent textList is parsed as empty text, which leaves it to parseEnumMapping() to
            // say whether that will do.
            if (textList.isUndefined() || textList.isString())
                parseEnumMapping(textList.toString(), &problem);
            else
                problem = translateText("枚举映射必须是文本");
            review.add("widget.enumMapping", QStringLiteral("textList"), problem);
        }
        if (led) {
            QString problem;
            parseLedEffects(props.value(k("ledEffects")), &problem);
            review.add("widget.ledEffects", QStringLiteral("ledEffects"), problem);
        }
    }

    if (jsonread::flag(props.value(k("chargeColors")))) {
        const double low = numberOr(props.value(k("chargeLow")), 20);
        const double warning = numberOr(props.value(k("chargeWarning")), 40);
        // Low 40 with warning 40 passes, low 50 with warning 40 does not. The negated form also
        // catches a NaN, for which every comparison is false.
        if (!(0 <= low && warning <= 100 && low <= warning))
            review.add("widget.chargeThreshold", QStringLiteral("chargeLow"),
                       translateText("电量阈值必须满足 0 ≤ 低电量 ≤ 预警 ≤ 100"));
    }
    return review.issues();
}

bool noLineEditWithId(const QJsonArray &widgets, const QString &id)
{
    // The callback returns false on a match, which ends the walk and becomes the result.
    return forEachWidget(widgets, [&](const QJsonObject &widget) {
        return !(jsonread::text(widget, k("type")) == k("LineEdit") && jsonread::text(widget, k("id")) == id);
    });
}

} // namespace vtl
