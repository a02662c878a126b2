#include "studio/templates/grouptemplatemenu.h"

#include "core/parsing/hexframegroupparser.h"
#include "kit/components/menu/menuvariants.h"

#include <QAction>
#include <QJsonArray>
#include <QWidget>
#include <memory>

namespace vtl {

QString chooseGroupTemplate(const QJsonObject &groupConfig, const QString &fieldKey, QWidget *anchor)
{
    // The round menu in its variant that draws the check mark of the current member.
    auto menu = std::make_unique<SableQt::CheckableMenu>();
    const QJsonArray templates = groupConfig.value(QLatin1String("templates")).toArray();
    for (const QJsonValue &entry : templates) {
        const QJsonObject object = entry.toObject();
        const QString id = object.value(QLatin1String("id")).toString();
        QAction *action = menu->addAction(object.value(QLatin1String("name")).toString());
        action->setData(id);
        // The encoded id ends at its own dot, so one member never claims another's keys.
        if (!fieldKey.isEmpty() && fieldKey.startsWith(qualifiedFieldKey(id, QString()))) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QPoint();
    QAction *chosen = menu->execAndWait(at, true, SableQt::MenuAnimationType::DropDown);
    return chosen ? chosen->data().toString() : QString();
}

} // namespace vtl
