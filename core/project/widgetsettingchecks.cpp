#include "core/project/widgetsettingchecks.h"

#include "core/i18n/translator.h"
#include "core/project/curvebinding.h"
#include "core/project/jsonread.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace vtl {

bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

int curveCount(const QString &type, const QJsonObject &properties)
{
    const int maximum = type == QLatin1String("DigitalTimingChart") ? 32 : 8;
    const QJsonValue v = properties.value(QLatin1String("curveCount"));
    if (!isWholeNumber(v))
        return 1;
    return int(std::clamp(v.toDouble(), 1.0, double(maximum)));
}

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

bool usesModbusPollParameters(const QJsonObject &binding)
{
    return !jsonread::text(binding, QLatin1String("mbPollEnableParameter")).isEmpty()
        || !jsonread::text(binding, QLatin1String("mbPollPeriodParameter")).isEmpty();
}

bool inputsHaveNoExpressions(const QJsonObject &object, const QString &listKey)
{
    const QJsonArray entries = object.value(listKey).toArray();
    return std::none_of(entries.begin(), entries.end(), [](const QJsonValue &entry) {
        return !jsonread::isBlank(jsonread::text(entry.toObject(), QLatin1String("valueExpression")));
    });
}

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
    const QString type = jsonread::text(widget, QLatin1String("type"));
    const QJsonObject props = widget.value(QLatin1String("properties")).toObject();
    if (type == QLatin1String("LineEdit")) {
        const QString inputType = jsonread::text(props, QLatin1String("inputType"));
        if (inputType == QLatin1String("integer") || inputType == QLatin1String("decimal")
            || !jsonread::text(props, QLatin1String("inputHint")).isEmpty())
            return false;
    }
    if (type == QLatin1String("ToggleSwitch") && !jsonread::text(props, QLatin1String("parameterName")).isEmpty())
        return false;
    if (usesModbusPollParameters(widget.value(QLatin1String("binding")).toObject()))
        return false;
    if (!hasNoSendExpressions(props))
        return false;
    const int curves = chartCurveSlots(type);
    for (int i = 0; i < curves; ++i) {
        if (usesModbusPollParameters(curveBinding(props, i)))
            return false;
    }
    return true;
}

} // namespace vtl
