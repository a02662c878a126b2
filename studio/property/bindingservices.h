#pragma once

// The dialogs the binding form, the receive rows and the send preview open. They start as
// the Studio's real dialogs; tests put fakes in their place, so that the panel's own rules
// are checked without driving those dialogs.
#include "core/parsing/parser.h"
#include "gui/preview/hexframepreview.h"
#include "gui/preview/parsepreview.h"
#include "studio/previews/commandpreview.h"
#include "studio/previews/sendtargettext.h"
#include "studio/send/frametemplateeditor.h"
#include "studio/templates/receiveframeeditor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vtl {

class CanvasItem;
class Project;

struct BindingServices
{
    // The new data point on the working copy; true when accepted.
    std::function<bool(Project *project, QJsonObject *point, QWidget *parent, bool showName)> editDevicePoint;
    std::function<void(const QJsonObject &frameTemplates, const QStringList &selectedIds, QWidget *parent,
                       const std::function<bool(const QStringList &)> &apply, const QString &connectionName)>
        editReceiveTemplateSelection;
    std::function<std::optional<ReceiveFrameEdit>(Project &project, const QString &templateId,
                                                  LinkParser::Format format, const QString &note,
                                                  const std::optional<ReceiveValueSettings> &settings,
                                                  QWidget *parent)>
        editProjectFrameTemplate;
    std::function<std::optional<ReceiveFrameEdit>(LinkParser::Format format, const QString &note,
                                                  const std::optional<ReceiveValueSettings> &settings,
                                                  QWidget *parent, const FrameEditorOptions &options)>
        editReceiveFrameFormat;
    std::function<bool(Project *project, QWidget *parent, const LinkParser::Format &format, const QString &id)>
        editFrameTemplateLibrary;
    // Shows what a receive template switch changes; true to go on.
    std::function<bool(const Project &before, Project &after, const QString &cardId, QWidget *parent)>
        reviewTemplateSwitch;
    std::function<QString(const QJsonObject &groupConfig, const QString &fieldKey, QWidget *anchor)>
        chooseGroupTemplate;
    std::function<void(const QJsonObject &config, QWidget *parent, const QByteArray &frame,
                       HexFieldSaveCallback onSave, const QString &name)>
        openHexFramePreview;
    std::function<void(const QJsonObject &config, QWidget *parent, HexFieldSaveCallback onSave,
                       const QByteArray &frame)>
        openHexGroupPreview;
    std::function<void(const QJsonObject &config, QWidget *parent, const QString &sample, FieldSaveCallback onSave)>
        showTextParsePreview;
    std::function<void(const CanvasItem &item, const QList<CanPreviewSource> &sources, const SendTargetText &target,
                       const QMap<QString, CommandInputSample> &samples, QWidget *parent,
                       const QJsonObject &properties, const QJsonObject &frameTemplates,
                       const QJsonObject &enumTables)>
        openSendPreview;
    // The send configuration editor, without blocking; the callback lands an accepted result.
    std::function<void(CanvasItem *item, const Project &project, QList<CanPreviewSource> canSources,
                       QMap<QString, CommandInputSample> inputSamples, bool allowNewInputs, QWidget *parent,
                       SendConfigurationCallback callback)>
        openFrameTemplateEditor;
};

// The process-wide entries, GUI thread only.
BindingServices &bindingServices();
// The real dialogs, for restoring after a test.
BindingServices realBindingServices();

} // namespace vtl
