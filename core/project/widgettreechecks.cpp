/*
 * Validates the JSON of a widget tree and stops at the first problem, whose translated message
 * goes out through the error pointer. Two drivers, one recursive over a JSON array and one flat
 * over indexed entries, hand each widget to the same single-widget check. Type mode tests ids and
 * JSON field types, while settings mode swaps the field types for the per-type setting checks. The
 * caller's id set is shared by the whole walk, so an id clashes with an earlier one anywhere in
 * the tree, and each new pass needs an empty set.
 */
#include "core/project/widgettreechecks.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/project/curvebinding.h"
#include "core/project/jsonread.h"
#include "core/project/modbuschecks.h"
#include "core/project/project.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/widgetwalk.h"

#include <QJsonArray>
#include <cmath>

namespace vtl {

namespace {

using jsonread::k;

// Looks at the JSON type alone: the text "5" is no Number, and null or undefined matches none of
// the types.
bool hasType(const QJsonValue &value, JsonType type)
{
    switch (type) {
    case JsonType::Bool:
        return value.isBool();
    case JsonType::Number:
        return value.isDouble();
    case JsonType::String:
        return value.isString();
    case JsonType::Array:
        return value.isArray();
    case JsonType::Object:
        return value.isObject();
    }
    return false;
}

// Whole and fractional JSON numbers share one type, so 5 matches a default of 0.5.
bool sameJsonType(const QJsonValue &a, const QJsonValue &b)
{
    return a.type() == b.type();
}

// Files before format 1.3 keep these two lists in an older, non-array form that
// the run-time still reads; the designer must be able to open such files.
bool isOlderListForm(const QString &type, const QString &key, const QJsonValue &value)
{
    // Undefined gets past this test, so a missing list also counts as the older form. That does no
    // harm to the list checks, which pass an absent key anyway.
    if (value.isArray() || value.isObject() || value.isNull())
        return false;
    return (type == k("ComboBox") && key == k("options")) || (type == k("DataTable") && key == k("recordColumns"));
}

bool checkStringKeys(const QJsonObject &object, const QStringList &keys, const QString &label, QString *error)
{
    return checkJsonFieldTypes(object, JsonType::String, keys, label, error);
}

// Tests just the keys that are present, so a partial or missing geometry passes. x and y may be
// negative.
bool checkGeometry(const QJsonObject &widget, QString *error)
{
    if (!widget.contains(k("geometry")))
        return true;
    const QJsonValue geometry = widget.value(k("geometry"));
    if (!geometry.isObject())
        return setError(error, translateText("控件位置必须是对象"));
    const QJsonObject g = geometry.toObject();
    for (const char *key : {"x", "y", "w", "h"}) {
        if (!g.contains(k(key)))
            continue;
        const QJsonValue v = g.value(k(key));
        // Being a number is not enough: a QJsonValue built from a double can hold NaN, and NaN <=
        // 0 is false, so it would slip through the size test below.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return setError(error, translateText("控件位置必须是有限数值"));
        if ((key[0] == 'w' || key[0] == 'h') && v.toDouble() <= 0)
            return setError(error, translateText("控件尺寸必须大于零"));
    }
    return true;
}

// Type mode compares trimmed ids, so " a " and "a" clash there, while settings mode takes them as
// two ids. An accepted id joins the set in the form that was compared.
bool checkWidgetId(const QJsonObject &widget, QSet<QString> &ids, bool typeMode, QString *error)
{
    const QJsonValue id = widget.value(k("id"));
    // Type mode demands an id; undefined and null become empty text here. A number such as 7
    // becomes "7" and is turned down by the isString test below instead.
    if (typeMode && jsonread::isBlank(id.toVariant().toString()))
        return setError(error, translateText("控件 ID 无效或重复"));
    // In settings mode a widget may lack an id. It passes without entering the set, so several
    // such widgets do not clash.
    if (id.isUndefined() || id.isNull())
        return true;
    const QString candidate = typeMode ? id.toString().trimmed() : id.toString();
    if (!id.isString() || candidate.isEmpty() || candidate == k("@all") || ids.contains(candidate))
        return setError(error, translateText("控件 ID 无效或重复"));
    ids.insert(candidate);
    return true;
}

// Channel ids are compared trimmed and in upper case, so "can0" and "CAN0" are duplicates.
bool checkCanChannelEntries(const QJsonObject &props, const QString &label, QString *error)
{
    QSet<QString> names;
    const QJsonArray channels = props.value(k("canChannels")).toArray();
    for (const QJsonValue &value : channels) {
        const QJsonObject channel = value.toObject();
        if (!checkJsonFieldTypes(channel, JsonType::Number, {QStringLiteral("zlgChannel")}, label, error)
            || !checkJsonFieldTypes(channel, JsonType::Bool, {QStringLiteral("canFd")}, label, error))
            return false;
        QString name = channel.value(k("id")).toVariant().toString().trimmed().toUpper();
        // Each earlier entry added one name, so the set's size is this entry's position. With
        // "can1" first and a channel without an id second, the second is named CAN1 and is
        // reported as a duplicate.
        if (name.isEmpty())
            name = QStringLiteral("CAN%1").arg(names.size());
        if (names.contains(name))
            return setError(error, translateText("重复的 CAN 子通道 %1").arg(name));
        names.insert(name);
    }
    return true;
}

} // namespace

bool checkJsonFieldTypes(const QJsonObject &object, JsonType type, const QStringList &keys, const QString &label,
                         QString *error)
{
    for (const QString &key : keys) {
        // contains() comes first because value() gives undefined for a missing key, which hasType
        // refuses. This is what lets callers list optional fields.
        if (object.contains(key) && !hasType(object.value(key), type))
            return setError(error, fieldTypeError(label, key));
    }
    return true;
}

// An absent or empty list passes. Entry fields that stringKeys does not name are not looked at.
bool checkObjectListFields(const QJsonObject &object, const QString &listKey, const QStringList &stringKeys,
                           const QString &label, QString *error)
{
    if (!object.contains(listKey))
        return true;
    const QJsonValue list = object.value(listKey);
    if (!list.isArray())
        return setError(error, fieldTypeError(label, listKey));
    for (const QJsonValue &entry : list.toArray()) {
        if (!entry.isObject())
            return setError(error, translateText("%1 的字段 %2 必须是对象列表").arg(label, listKey));
        if (!checkStringKeys(entry.toObject(), stringKeys, label, error))
            return false;
    }
    return true;
}

bool checkBindingFieldTypes(const QJsonObject &binding, const QString &label, QString *error)
{
    if (!checkModbusWriteFields(binding, label, error))
        return false;
    // A null expression is allowed, which the string list below would refuse, so this key is
    // tested on its own.
    const QJsonValue expression = binding.value(k("expression"));
    if (!expression.isUndefined() && !expression.isNull() && !expression.isString())
        return setError(error, fieldTypeError(label, QStringLiteral("expression")));
    static const QStringList strings{
        QStringLiteral("parseMode"), QStringLiteral("key"), QStringLiteral("jsonPath"),
        QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"), QStringLiteral("dataType"),
        QStringLiteral("byteOrder"), QStringLiteral("frameHeader"), QStringLiteral("frameTail"),
        QStringLiteral("mbArea"), QStringLiteral("mbDataType"), QStringLiteral("mbRegOrder"),
        QStringLiteral("canId"), QStringLiteral("canPrefix"), QStringLiteral("canByteOrder"),
        QStringLiteral("canValueType")};
    static const QStringList numbers{
        QStringLiteral("byteOffset"), QStringLiteral("mbPeriod"), QStringLiteral("mbBit"),
        QStringLiteral("mbRegIndex"), QStringLiteral("mbSlaveFilter"), QStringLiteral("mbFcFilter"),
        QStringLiteral("canStartBit"), QStringLiteral("canBitLength"), QStringLiteral("canFactor"),
        QStringLiteral("canOffset")};
    // The Object test on s7 is needed because toObject() turns any other value into an empty
    // object, whose field checks would pass.
    return checkStringKeys(binding, strings, label, error)
        && checkJsonFieldTypes(binding, JsonType::Number, numbers, label, error)
        && checkJsonFieldTypes(binding, JsonType::Bool, {QStringLiteral("canSigned")}, label, error)
        && checkJsonFieldTypes(binding, JsonType::Object, {QStringLiteral("s7")}, label, error)
        && checkStringKeys(binding.value(k("s7")).toObject(), {QStringLiteral("address"), QStringLiteral("dataType")},
                           label, error)
        && checkJsonFieldTypes(binding.value(k("s7")).toObject(), JsonType::Number, {QStringLiteral("period")},
                               label, error);
}

// Tests the properties declared in the meta first, then fixed key lists that apply whether or not
// the type declares those keys. A key in neither group passes untested.
bool checkWidgetFieldTypes(const QJsonObject &widget, const WidgetMeta &meta, const QString &label, QString *error)
{
    const QJsonObject props = widget.value(k("properties")).toObject();
    const QString type = jsonread::text(widget, k("type"));

    for (const PropDef &def : meta.props) {
        if (!props.contains(def.key))
            continue;
        const QJsonValue v = props.value(def.key);
        // A number is accepted for these keys whatever type the default has; a value of another
        // type still goes on to the comparison with the default.
        if (v.isDouble()
            && (def.key == k("mbValue") || def.key == k("onValue") || def.key == k("offValue")
                || def.key == k("decimals") || def.key == k("value")))
            continue;
        // A switch may be stored as a number: 1 passes against a default of true, while 2 goes on
        // to the comparison and fails there.
        if (v.isDouble() && def.kind == PropKind::Switch && (v.toDouble() == 0 || v.toDouble() == 1))
            continue;
        // Without a default there is no type to compare with, so the property passes here, though
        // the fixed lists below may still test it.
        if (def.defaultValue.isNull() || def.defaultValue.isUndefined() || isOlderListForm(type, def.key, v))
            continue;
        if (!sameJsonType(v, def.defaultValue))
            return setError(error, fieldTypeError(label, def.key));
    }

    // Has to run as well as the loops below: toArray() turns a value of another type into an empty
    // array, and the loops would find nothing to refuse.
    if (!checkJsonFieldTypes(props, JsonType::Array,
                             {QStringLiteral("receiveFrameTemplateIds"), QStringLiteral("colorRanges")}, label, error))
        return false;
    for (const QJsonValue &id : props.value(k("receiveFrameTemplateIds")).toArray()) {
        if (!id.isString())
            return setError(error, fieldTypeError(label, QStringLiteral("receiveFrameTemplateIds")));
    }
    if (!checkObjectListFields(props, QStringLiteral("colorRanges"), {QStringLiteral("color")}, label, error))
        return false;
    for (const QJsonValue &range : props.value(k("colorRanges")).toArray()) {
        // min may be missing, null, text or a number, which no single-type check can express.
        const QJsonValue min = range.toObject().value(k("min"));
        if (!min.isUndefined() && !min.isNull() && !min.isString() && !min.isDouble())
            return setError(error, fieldTypeError(label, QStringLiteral("colorRanges.min")));
    }
    // A binding that is no object arrives here as an empty one; checkTreeWidget refuses it after
    // this function returns.
    if (!checkBindingFieldTypes(widget.value(k("binding")).toObject(), label, error))
        return false;

    static const QStringList stringProps{
        QStringLiteral("commandTargetId"), QStringLiteral("commandEndpoint"), QStringLiteral("sourceCardId"),
        QStringLiteral("sourceEndpoint"), QStringLiteral("mbWritePoint"), QStringLiteral("s7WritePoint"),
        QStringLiteral("s7InputId"), QStringLiteral("mbInputId"), QStringLiteral("parameterName"),
        QStringLiteral("recordTriggerPoint"), QStringLiteral("enumTable"), QStringLiteral("sendFrameTemplateId"),
        QStringLiteral("receiveFrameTemplateId"), QStringLiteral("sendValueExpression")};
    if (!checkStringKeys(props, stringProps, label, error)
        || !checkStringKeys(props.value(k("s7Command")).toObject(),
                            {QStringLiteral("address"), QStringLiteral("dataType")}, label, error)
        || !checkJsonFieldTypes(props, JsonType::Object, {QStringLiteral("sendConfiguration")}, label, error)
        || !checkStringKeys(props.value(k("sendConfiguration")).toObject(),
                            {QStringLiteral("commandMode"), QStringLiteral("commandTargetId"),
                             QStringLiteral("commandEndpoint"), QStringLiteral("onCommand"),
                             QStringLiteral("offCommand")},
                            label, error))
        return false;

    // Shared by three of the lists below, so a key added here is tested in all three.
    const QStringList inputKeys{QStringLiteral("inputId"), QStringLiteral("dataType"), QStringLiteral("variable"),
                                QStringLiteral("valueExpression")};
    const struct { const char *list; QStringList keys; } lists[] = {
        {"commandInputs", inputKeys},
        {"mbWriteInputs", inputKeys},
        {"sendFrameFieldBindings", inputKeys},
        {"recordColumns", {QStringLiteral("field"), QStringLiteral("label")}},
        {"tcpTargets", {QStringLiteral("name"), QStringLiteral("host"), QStringLiteral("modbusMapFile")}},
        {"canChannels",
         {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("channel"), QStringLiteral("bitrate"),
          QStringLiteral("dataBitrate"), QStringLiteral("dbcFile"), QStringLiteral("canTransport"),
          QStringLiteral("canLocalAddress"), QStringLiteral("canIsoTpRole")}},
        {"sendFrameSequence", {QStringLiteral("sendFrameTemplateId")}},
    };
    for (const auto &list : lists) {
        // Text in recordColumns passes on a DataTable as the older form; on another type the same
        // text fails as no array.
        if (isOlderListForm(type, QLatin1String(list.list), props.value(k(list.list))))
            continue;
        if (!checkObjectListFields(props, QLatin1String(list.list), list.keys, label, error))
            return false;
    }
    // The table above tests text fields only, so the numeric port needs its own pass. By now the
    // entries are known to be objects.
    for (const QJsonValue &target : props.value(k("tcpTargets")).toArray()) {
        if (!checkJsonFieldTypes(target.toObject(), JsonType::Number, {QStringLiteral("port")}, label, error))
            return false;
    }
    // Relies on the table above having shown canChannels to be a list of objects whose ids, where
    // present, are text.
    if (!checkCanChannelEntries(props, label, error))
        return false;
    // A step holds a list of its own, one level deeper than the table reaches. Fewer fields are
    // tested in it than in the widget's list of the same name.
    for (const QJsonValue &step : props.value(k("sendFrameSequence")).toArray()) {
        if (!checkObjectListFields(step.toObject(), QStringLiteral("sendFrameFieldBindings"),
                                   {QStringLiteral("inputId"), QStringLiteral("valueExpression")}, label, error))
            return false;
    }
    // Chart curves keep their bindings inside the properties, one per slot, and each must meet the
    // same rules as the widget's own binding.
    const int curves = chartCurveSlots(type);
    for (int i = 0; i < curves; ++i) {
        if (!checkBindingFieldTypes(readBindingObject(props, i), label, error))
            return false;
    }
    return true;
}

namespace {

// The tree check of one widget, without its children.
bool checkTreeWidget(const WidgetEntry &entry, QSet<QString> &ids, const Project &project, QString *error,
                     bool typeMode)
{
    const QJsonObject &widget = entry.widget;
    if (!entry.isObject || !entry.typeIsText)
        return setError(error, translateText("控件缺少有效类型"));
    // The meta must be found before the field checks, which take it by reference.
    const WidgetMeta *meta = findWidgetMeta(entry.type);
    if (!meta)
        return setError(error, translateText("未知控件类型: %1").arg(entry.type));
    // The id enters the set even when a later check of this widget fails, so the set of a failed
    // run cannot serve a second one.
    if (!checkWidgetId(widget, ids, typeMode, error))
        return false;
    // A null here is refused, since contains() is true for it and null is no object. The binding
    // below is treated more loosely and may be null.
    if (widget.contains(k("properties")) && !widget.value(k("properties")).isObject())
        return setError(error, translateText("控件属性必须是对象"));
    if (typeMode) {
        if (!checkWidgetFieldTypes(widget, *meta, entry.id, error))
            return false;
    } else {
        // The setting checks gather every issue, but there is room for one message, so the first
        // is passed on.
        const ProjectIssues issues = checkWidgetProperties(entry, project);
        if (!issues.isEmpty())
            return setError(error, issues.constFirst().message);
    }
    const QJsonValue binding = widget.value(k("binding"));
    if (!binding.isUndefined() && !binding.isNull() && !binding.isObject())
        return setError(error, translateText("控件绑定必须是对象"));
    if (!checkGeometry(widget, error))
        return false;
    // No upper bound is tested, as this check sees one widget and not the parent that holds the
    // tabs.
    if (widget.contains(k("tabIndex"))) {
        const QJsonValue tab = widget.value(k("tabIndex"));
        if (!isWholeNumber(tab) || tab.toDouble() < 0)
            return setError(error, translateText("无效选项卡索引"));
    }
    return true;
}

} // namespace

// depth is the level of the array in value, and a depth equal to the limit is still allowed.
bool checkWidgetTree(const QJsonValue &value, int depth, QSet<QString> &ids, const Project &project,
                     QString *error, bool typeMode)
{
    // The pipeline bounds the depth without recursion first, so this recursion
    // never goes deeper than the limit.
    if (!value.isArray() || depth > kMaxWidgetTreeDepth)
        return setError(error, translateText("无效控件树"));
    for (const QJsonValue &element : value.toArray()) {
        const WidgetEntry entry(element);
        if (!checkTreeWidget(entry, ids, project, error, typeMode))
            return false;
        // A children key that is present but null fails, because the recursive call refuses what
        // is no array. The parent is checked first, so its id is taken before those below it.
        if (entry.widget.contains(k("children"))
            && !checkWidgetTree(entry.widget.value(k("children")), depth + 1, ids, project, error, typeMode))
            return false;
    }
    return true;
}

// Gives the same verdict as checkWidgetTree for a tree within the depth limit, but reuses entries
// already parsed. It has no depth test of its own.
bool checkWidgetEntries(const WidgetEntries &entries, QSet<QString> &ids, const Project &project, QString *error,
                        bool typeMode)
{
    // Walk order is the recursion's order: a widget, then the widgets below it. A
    // "children" that is no array fails right after its widget, as the recursion would.
    for (const WidgetEntry &entry : entries) {
        if (!checkTreeWidget(entry, ids, project, error, typeMode))
            return false;
        if (entry.childrenNotArray)
            return setError(error, translateText("无效控件树"));
    }
    return true;
}

} // namespace vtl
