#pragma once

#include <QJsonObject>
#include <functional>

namespace vtl {

class HmiWidget;
struct CommandResult;

// Shared steps of the input widgets on their way to a device. All of them act only while
// the widget is attached to a running page.

// Encodes the widget's command through the data point whose write address it names; a
// point that cannot be written right now gives an error result, never a command.
using PropertyEncoder = std::function<CommandResult(const QJsonObject &properties)>;
CommandResult encodeWithWritePoint(const HmiWidget &widget, const PropertyEncoder &encoder);

// The widget's value command for the value text, through its write point as above.
CommandResult encodeValueWithWritePoint(const HmiWidget &widget, const QString &text);

// Whether a user edit of this widget sends a command at all.
bool userEditSends(const HmiWidget &widget);

// The widget's "notify" notification, when it asks for one.
void showSendNotification(HmiWidget *widget);

// Hands a result to the widget's send path without a dialog and tells whether it went out.
// A result with nothing to send reads as not sent.
bool sendAndTell(HmiWidget *widget, const CommandResult &result);

} // namespace vtl
