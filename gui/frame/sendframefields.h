#pragma once

#include <QJsonObject>
#include <optional>

class QWidget;

namespace vtl {

// What the primary button of the send frame fields dialog does.
enum class SendFrameAction : int {
    Preview = 0,       // look only: "Close", no Cancel, always closes
    SendOnce = 1,      // "Send"
    StartPeriodic = 2, // "Start sending"
    Apply = 3,         // new values for a running periodic job
};

// Asks for the values of the widget's HEX send template fields and shows the frame they
// make while typing. Accepted: field name -> text of every field left non-empty. No value
// when cancelled, and at once, without a dialog, when the widget has no such template or
// the template has no field to fill.
std::optional<QJsonObject> editSendFrameFields(const QJsonObject &properties, const QJsonObject &frameTemplates,
                                               const QJsonObject &currentValues, QWidget *parent,
                                               SendFrameAction action);

} // namespace vtl
