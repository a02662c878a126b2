#include "core/project/project.h"

#include "core/catalog/widgetsemantics.h"
#include "core/command/commandencoder.h"
#include "core/project/jsonread.h"
#include "core/project/modbuschecks.h"
#include "core/project/writepoints.h"
#include "core/project/widgetwalk.h"

namespace vtl {

namespace {

const QLatin1String kSendKeys[] = {
    QLatin1String("commandMode"), QLatin1String("commandTargetId"), QLatin1String("commandEndpoint"),
    QLatin1String("onCommand"), QLatin1String("offCommand"),
};
const QLatin1String kSendModeKey("commandMode");
const QLatin1String kSendConfiguration("sendConfiguration");
const QString kWrapped = QStringLiteral("requiresSendConfiguration");

bool needsWrapping(const QString &type, const QJsonObject &props, const QString &mode)
{
    if (!sendsCommands(type, props))
        return false;
    if (CommandEncoder::usesFrameSequence(props) || usesRegisterBitCommand(type, props))
        return true;
    const QString kindKey = writePointKindKey(mode);
    return !kindKey.isEmpty() && !jsonread::text(props, kindKey).isEmpty();
}

// Moves the send settings into or out of their file form; true when it did.
bool normalizeWidget(QJsonObject &widget, bool forSave)
{
    QJsonObject props = widget.value(QLatin1String("properties")).toObject();
    const QString mode = jsonread::text(props, kSendModeKey);
    const QString type = jsonread::text(widget, QLatin1String("type"));

    if (forSave) {
        if (!needsWrapping(type, props, mode))
            return false;
        QJsonObject moved;
        for (QLatin1String key : kSendKeys) {
            if (props.contains(key))
                moved.insert(key, props.take(key));
        }
        props.insert(kSendModeKey, kWrapped);
        if (type == QLatin1String("ToggleSwitch")) {
            props.insert(QLatin1String("onCommand"), kWrapped);
            props.insert(QLatin1String("offCommand"), kWrapped);
        }
        props.insert(kSendConfiguration, moved);
    } else {
        if (mode != kWrapped || !props.value(kSendConfiguration).isObject())
            return false;
        const QJsonObject moved = props.take(kSendConfiguration).toObject();
        for (QLatin1String key : kSendKeys) {
            if (moved.contains(key))
                props.insert(key, moved.value(key));
            else if (key != kSendModeKey)
                props.remove(key);
        }
    }
    widget.insert(QLatin1String("properties"), props);
    return true;
}

} // namespace

// Only what changes is rebuilt, so a project without send settings to move keeps
// its arrays shared.
QJsonArray normalizeWidgetTree(const QJsonArray &widgets, bool forSave)
{
    return editWidgetTree(widgets, [forSave](QJsonObject &widget) { return normalizeWidget(widget, forSave); });
}

QJsonObject normalizeLogic(const QJsonObject &logic)
{
    QJsonObject out = logic;
    const QJsonValue groupsValue = out.value(QLatin1String("dataPointGroups"));
    if (groupsValue.isArray()) {
        QJsonArray groups = groupsValue.toArray();
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (groups.at(i).isString())
                groups.replace(i, groups.at(i).toString().trimmed());
        }
        out.insert(QLatin1String("dataPointGroups"), groups);
    }

    const QJsonArray pointsBefore = out.value(QLatin1String("points")).toArray();
    QJsonArray points = pointsBefore;
    bool changed = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        QJsonObject point = points.at(i).toObject();
        const QJsonValue group = point.value(QLatin1String("group"));
        if (!group.isString())
            continue;
        const QString trimmed = group.toString().trimmed();
        if (trimmed.isEmpty())
            point.remove(QLatin1String("group"));
        else if (trimmed != group.toString())
            point.insert(QLatin1String("group"), trimmed);
        else
            continue;
        points.replace(i, point);
        changed = true;
    }
    if (changed)
        out.insert(QLatin1String("points"), points);
    return out;
}

} // namespace vtl
