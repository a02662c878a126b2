#include "runtime/hmi/widgets/inputcommand.h"

#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/command/commandresult.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/runtimecontext.h"

#include <memory>
#include <optional>

namespace vtl {

CommandResult encodeWithWritePoint(const HmiWidget &widget, const PropertyEncoder &encoder)
{
    RuntimeContext *context = widget.runtime();
    if (!context)
        return encoder(widget.properties());
    QString error;
    const std::optional<QJsonObject> resolved =
        context->resolveWritePoint(widget.properties(), widget.typeName(), &error);
    if (!resolved)
        return CommandResult::failure(error);
    return encoder(*resolved);
}

CommandResult encodeValueWithWritePoint(const HmiWidget &widget, const QString &text)
{
    const QJsonObject templates = widget.projectJson();
    return encodeWithWritePoint(widget, [&text, &templates](const QJsonObject &props) {
        return CommandEncoder::encodeValue(props, text, nullptr, templates);
    });
}

bool userEditSends(const HmiWidget &widget)
{
    return sendsCommands(widget.typeName(), widget.properties());
}

void showSendNotification(HmiWidget *widget)
{
    if (!widget || !widget->isAttached() || !widget->boolProperty(QStringLiteral("notify")))
        return;
    Q_EMIT widget->runtime()->notificationRequested(
        widget->shownStringProperty(QStringLiteral("notifyTitle")),
        widget->shownStringProperty(QStringLiteral("notifyContent")),
        widget->stringProperty(QStringLiteral("notifyType")), widget->intProperty(QStringLiteral("notifyDuration")));
}

bool sendAndTell(HmiWidget *widget, const CommandResult &result)
{
    // Without a dialog the context answers before it returns: done runs only when the
    // command went out, so its flag tells a refused or failed send from a good one.
    // Shared, so that a callback kept by the context past this call never dangles.
    const auto sent = std::make_shared<bool>(false);
    widget->requestSend(result, [sent] { *sent = true; });
    return *sent;
}

} // namespace vtl
