#pragma once

#include "studio/send/frametemplateeditor.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <functional>

namespace vtl {

class CanvasItem;
class DesignScene;

// What the property panel hands to applySendConfiguration about the widget it opened
// the send configuration editor for.
struct SendConfigurationTarget
{
    QPointer<CanvasItem> item;
    // The scene the item lay on when the editor opened; new inputs are created there.
    QPointer<DesignScene> scene;
    // The item the panel shows now (null when none).
    std::function<CanvasItem *()> selectedItem;
    // The panel rebuilds its form, keeping its scroll position.
    std::function<void()> rebuildForm;
    // One undo step for the whole result (the panel's modified signal, no merge key).
    std::function<void()> announce;
    // A notice for the user outside the dialog.
    std::function<void(const QString &)> notify;
};

// Lands an accepted result on the widget as one change: creates the pending input
// widgets and points the result at their real ids, then sets every key whose value
// differs. A widget no longer selected (or gone) is left alone and the user is told; a
// pending input whose widget cannot be created refuses the whole result, changing
// nothing, so that the dialog stays open with the message.
SendConfigurationVerdict applySendConfiguration(const SendConfigurationTarget &target, const QJsonObject &changes,
                                                const QMap<QString, PendingCommandInput> &pendingInputs);

} // namespace vtl
