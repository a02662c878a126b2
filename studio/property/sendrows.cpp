// The send configuration button of a send widget: opens the send configuration editor on
// a copy of the project and lands its accepted result on the widget as one undo step.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/bindingservices.h"
#include "studio/property/cantargets.h"
#include "studio/property/propertylookups.h"
#include "studio/send/frametemplateeditor.h"
#include "studio/send/sendconfigapply.h"

#include <QPointer>

namespace vtl {

void PropertyEditor::editFrameTemplate()
{
    if (!item)
        return;
    CanvasItem *target = item;
    // New input widgets can only go next to an item of the live canvas.
    const bool onScene = scene && target->scene() == scene;

    Project copy = project ? *project : Project();
    copy.widgets = currentWidgetArray(project, scene);

    QMap<QString, CommandInputSample> samples;
    const QMap<QString, QVariant> values = inputSampleValues(copy.widgets, &copy);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        samples.insert(it.key(), CommandInputSample{it.value(), QString(), std::nullopt});

    // The mode through the item, so that the type's default counts.
    QJsonObject command = target->properties();
    command.insert(QStringLiteral("commandMode"), target->property(QStringLiteral("commandMode")));
    QList<CanPreviewSource> canSources = commandCanSources(&copy, copy.widgets, command);

    const QPointer<PropertyEditor> panel(this);
    SendConfigurationTarget landing;
    landing.item = target;
    landing.scene = onScene ? scene : nullptr;
    landing.selectedItem = [panel]() -> CanvasItem * { return panel ? panel->item.data() : nullptr; };
    landing.rebuildForm = [panel] {
        if (panel)
            panel->refresh();
    };
    landing.announce = [panel] {
        if (panel)
            Q_EMIT panel->modified(QString());
    };
    landing.notify = [panel](const QString &text) {
        if (panel)
            Q_EMIT panel->message(PropertyEditor::tr("编辑发送配置"), text, true);
    };

    bindingServices().openFrameTemplateEditor(target, copy, std::move(canSources), std::move(samples), onScene, window(),
                            [panel, landing](const QJsonObject &changes,
                                             const QMap<QString, PendingCommandInput> &pendingInputs) {
                                // The panel's own window went with it: nothing left to land on.
                                if (!panel)
                                    return SendConfigurationVerdict{};
                                EditGuard guard(panel);
                                const SendConfigurationVerdict verdict =
                                    applySendConfiguration(landing, changes, pendingInputs);
                                // Refused (an input widget that cannot be made): said beside the panel too.
                                if (!verdict.ok && panel)
                                    Q_EMIT panel->message(PropertyEditor::tr("编辑发送配置"), verdict.message, true);
                                return verdict;
                            });
}

void PropertyEditor::openSendTemplateLibrary()
{
    if (!item)
        return;
    const QJsonObject properties = item->properties();
    const QString mode = jsonValueText(properties.value(QStringLiteral("commandMode")));
    const QString kind = commandFrameKind(mode);
    QJsonObject seed;
    if (kind == QLatin1String("hex")) {
        seed = properties.value(QStringLiteral("txFrame")).toObject();
        const QString header = jsonValueText(properties.value(QStringLiteral("frameHeader")));
        const QString footer = jsonValueText(properties.value(QStringLiteral("frameTail")));
        if (mode == QLatin1String("HEX") && (!seed.isEmpty() || !header.isEmpty() || !footer.isEmpty())) {
            seed.insert(QStringLiteral("header"), header);
            seed.insert(QStringLiteral("footer"), footer);
        }
    }
    QString selected = currentSendTemplate();
    const std::optional<FrameTemplate> chosen =
        project ? frameTemplate(project->frameTemplates, selected) : std::optional<FrameTemplate>();
    if (!chosen || chosen->parser != kind)
        selected.clear();
    openFrameTemplateLibrary(LinkParser::Format{kind, seed}, selected);
}

} // namespace vtl
