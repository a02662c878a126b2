#pragma once

// What the property panel asks of editors and reviews that live elsewhere in the Studio.
// Each entry starts with a stand-in; the Studio puts the real one in place and tests put
// fakes, so the panel's own rules are checked without those dialogs.
#include "studio/designer/projectedits.h"
#include "studio/previews/commandpreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QFormLayout;
class QWidget;

namespace SableQt {
class ComboBox;
} // namespace SableQt

namespace vtl {

class PropertyEditor;

struct PanelServices
{
    // Changes a connection card's sub-channel list (key: "canChannels", "tcpTargets") and
    // moves the routes that used vanishing sub-channels, as one undo step after the user
    // reviewed it; true when the change was applied. The stand-in applies the card change
    // alone when no route is affected and refuses otherwise.
    std::function<bool(const ProjectEdits &edits, const QJsonObject &card, const QString &key,
                       const QJsonArray &routes, QWidget *parent)>
        editCardRoutes;
    // The transmit frame format of a send widget (header, tail, sample payload, length mode,
    // checksum): the changed properties, nothing when cancelled. The stand-in has no dialog.
    std::function<std::optional<QJsonObject>(const QJsonObject &properties, bool canFd, QWidget *parent)>
        editTransmitFrameFormat;
    // The command template proposed for a command's inputs; empty when there is none.
    std::function<QString(const QJsonObject &properties, const QList<CanPreviewSource> &sources,
                          const QMap<QString, QVariant> &samples)>
        suggestedCommandTemplate;
    // Refills a template chooser: first (caption, empty id), then the templates of the kind.
    std::function<void(SableQt::ComboBox *combo, const QJsonObject &frameTemplates, const QString &currentId,
                       const QString &firstCaption, const QString &frameKind)>
        fillTemplateChoices;
    // The receive-and-binding rows of the selected item, registered in the panel's rows and
    // binding editors. The stand-in adds none.
    std::function<void(PropertyEditor &panel, QFormLayout *layout)> buildBindingForm;
};

// The process-wide services, GUI thread only.
PanelServices &panelServices();
// The stand-ins, for restoring after a test.
PanelServices standInPanelServices();

} // namespace vtl
