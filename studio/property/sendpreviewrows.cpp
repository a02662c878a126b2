// The send preview of a send widget: what its command would send, worked out on a copy of
// the project with the live canvas, with the CAN sources of its target and the sample
// values of the inputs it uses.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/command/commandencoder.h"
#include "core/project/project.h"
#include "core/project/writepoints.h"
#include "gui/dialoghelpers.h"
#include "gui/sharedkeys.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/bindingservices.h"
#include "studio/property/cantargets.h"
#include "studio/property/propertylookups.h"

namespace vtl {

void PropertyEditor::previewSend()
{
    if (!item)
        return;
    EditGuard guard(this);
    const QString mode = jsonValueText(item->property(kCommandModeKey));
    Project copy = project ? *project : Project();
    copy.widgets = currentWidgetArray(project, scene);

    QJsonObject properties = item->properties();
    // The mode through the item, so that the type's default counts.
    properties.insert(kCommandModeKey, mode);
    QString error;
    const WritePointResolution resolved = resolveWritePoint(properties, copy.logic, copy.widgets,
                                                            copy.serialParseMode(), &error, item->typeName(), true);
    SendTargetText target;
    if (resolved.ok) {
        target = describeSendTarget(resolved.command, item->typeName(), copy);
    } else {
        target.error = error;
        target.blocked = true;
    }
    QList<CanPreviewSource> sources;
    if (mode == kSendFormatCan)
        sources = canTargetSources(&copy, copy.widgets, target.targetId).sources;

    QMap<QString, CommandInputSample> samples;
    if (item->typeName() == QLatin1String("PushButton") && !CommandEncoder::commandInputIds(properties).isEmpty()) {
        const QMap<QString, QVariant> values = inputSampleValues(copy.widgets, &copy);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            samples.insert(it.key(), CommandInputSample{it.value(), QString(), std::nullopt});
    }
    bindingServices().openSendPreview(*item, sources, target, samples, window(),
                                      resolved.ok ? resolved.command : properties, copy.frameTemplates,
                                      copy.enumTables);
}

} // namespace vtl
