#include "studio/send/sendconfigapply.h"

#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace vtl {

SendConfigurationVerdict applySendConfiguration(const SendConfigurationTarget &target, const QJsonObject &changes,
                                                const QMap<QString, PendingCommandInput> &pendingInputs)
{
    CanvasItem *item = target.item.data();
    const auto stale = [&target] {
        if (target.notify)
            target.notify(translateText("编辑期间所选控件已改变，发送配置未应用。"));
        return SendConfigurationVerdict{true, QString()};
    };
    if (!item)
        return stale();
    if (target.selectedItem && target.selectedItem() != item)
        return stale();

    QJsonObject result = changes;
    // Only the pending inputs the result still refers to become widgets.
    QList<QString> used;
    CommandEncoder::mapInputIds(result, [&](const QString &id) {
        if (pendingInputs.contains(id) && !used.contains(id))
            used.append(id);
        return id;
    });
    if (!used.isEmpty()) {
        DesignScene *scene = target.scene.data();
        if (!scene || item->scene() != scene)
            return stale();
        for (const QString &id : std::as_const(used)) {
            const PendingCommandInput &pending = pendingInputs[id];
            if (!findWidgetMeta(pending.widgetType)) {
                return {false, translateText("无法创建输入控件 %1（未知控件类型 %2），发送配置未应用。")
                                   .arg(pending.title.isEmpty() ? id : pending.title, pending.widgetType)};
            }
        }
        QHash<QString, QString> created;
        QList<CanvasItem *> made;
        for (const QString &id : std::as_const(used)) {
            const PendingCommandInput &pending = pendingInputs[id];
            CanvasItem *input = scene->addWidgetBelow(item, pending.widgetType, pending.properties);
            if (!input) {
                // All or nothing: the inputs made so far go again.
                for (CanvasItem *done : std::as_const(made)) {
                    scene->removeItem(done);
                    delete done;
                }
                return {false, translateText("无法创建输入控件 %1，发送配置未应用。")
                                   .arg(pending.title.isEmpty() ? id : pending.title)};
            }
            made.append(input);
            created.insert(id, input->id());
        }
        CommandEncoder::mapInputIds(result, [&created](const QString &id) { return created.value(id, id); });
    }

    bool changed = !used.isEmpty();
    for (auto it = result.constBegin(); it != result.constEnd(); ++it) {
        if (item->property(it.key()) == it.value())
            continue;
        item->setProperty(it.key(), it.value());
        changed = true;
    }
    if (changed) {
        if (target.rebuildForm)
            target.rebuildForm();
        if (target.announce)
            target.announce();
    }
    return {true, QString()};
}

} // namespace vtl
