/*
 * Answers the property panel's questions about a design: it reads loosely typed JSON settings,
 * fills choice boxes, and tells which rows belong to a send mode or need a rebuilt form. The
 * functions are free and keep no state beyond constant tables built on first use; projects,
 * widgets and bindings come in as arguments and are never written. The longest path is
 * bindingReceiveContext, which narrows a binding to one connection card and then takes the receive
 * format from cardReceiveContext, or from projectReceiveContext when no card applies.
 */
#include "studio/property/propertylookups.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/dialoghelpers.h"
#include "gui/sharedkeys.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/connectionchoices.h"

#include <QSignalBlocker>

#include <algorithm>

namespace vtl {

using jsonread::k;

// Accepts the forms in which a number may be stored: a JSON number, a bool as 1 or 0, or text, so
// " 12.5 " gives 12.5. Null, a missing value, arrays, objects and text that does not parse as a
// whole ("12 mm") give the fallback.
double propertyNumber(const QJsonValue &value, double fallback)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

QString jsonKeyText(const QJsonObject &object, const char *key)
{
    return jsonValueText(object.value(QLatin1String(key)));
}

// Unlike propertyNumber, text is not converted: "5" gives the fallback, as does a missing key. The
// fallback does not cover a number with a fraction, because toInt then returns its own default:
// 2.5 gives 0.
int jsonKeyInt(const QJsonObject &object, const char *key, int fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toInt() : fallback;
}

QString itemPropertyText(const CanvasItem &item, const char *key)
{
    return jsonValueText(item.property(QLatin1String(key)));
}

// Strict on purpose of type: only a stored JSON true counts, so a missing property, the number 1
// and the text "true" all read as false.
bool itemPropertyFlag(const CanvasItem &item, const char *key)
{
    const QJsonValue value = item.property(QLatin1String(key));
    return value.isBool() && value.toBool();
}

bool isLineOrHexParser(const QString &parseMode)
{
    return parseMode == LinkParser::kModeLine || parseMode == LinkParser::kModeHex;
}

// The type alone decides for a RealtimeChart; a DigitalTimingChart depends on its current
// properties as well, so the answer can change while the same item stays selected.
bool hasCurveBindings(const QString &type, const QJsonObject &properties)
{
    return type == QLatin1String("RealtimeChart")
        || (type == QLatin1String("DigitalTimingChart") && isPerChannelTiming(properties));
}

// Offers the data points whose initial value has the given JSON type, passed as the int of a
// QJsonValue::Type. The first entry carries firstLabel with empty data and stands for no point.
// Without a project it is the only entry besides a possible one for current. The box belongs to
// parent.
PointChoiceBox *createPointChoiceBox(QWidget *parent, const Project *project, const QString &current,
                                     int initialValueType, const QString &firstLabel)
{
    auto *box = new PointChoiceBox(parent);
    box->addItem(firstLabel, QIcon(), QString());
    if (project) {
        for (const QJsonValue &value : project->logic.value(k("points")).toArray()) {
            const QJsonObject point = value.toObject();
            // A point without an initial value has type Undefined here, so it is left out of a
            // list of, say, Double points.
            if (point.value(k("initialValue")).type() == QJsonValue::Type(initialValueType))
                box->addItem(pointChoiceLabel(point), QIcon(), jsonread::text(point, k("name")));
        }
    }
    if (!selectComboValue(box, current)) {
        // A point that is gone stays visible under its name, so nothing changes silently.
        box->addItem(current, QIcon(), current);
        // The entry was just appended, so it is the last one.
        box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

// Each entry's data is the code itself, with -1 for no restriction, so a caller reads the filter
// from the data and not from the position.
SableQt::ComboBox *createFunctionCodeFilterBox(QWidget *parent, int code)
{
    auto *box = new SableQt::ComboBox(parent);
    box->addItem(translateText("不限功能码"), QIcon(), -1);
    box->addItem(translateText("01 读线圈"), QIcon(), 1);
    box->addItem(translateText("02 读离散输入"), QIcon(), 2);
    box->addItem(translateText("03 读保持寄存器"), QIcon(), 3);
    box->addItem(translateText("04 读输入寄存器"), QIcon(), 4);
    int index = box->findData(code);
    // A stored code outside the standard list gets an entry of its own, so that opening the form
    // does not show a different filter. Code 6 is not found among the five entries, is appended,
    // and is selected at index 5.
    if (index < 0) {
        box->addItem(translateText("功能码 %1").arg(code), QIcon(), code);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    return box;
}

// The pattern is not anchored, so it finds numbers inside longer text: "T=-12.5C" yields "-12.5".
// It also takes "12.", ".5" and "1e-3". A caller that needs the whole text to be a number must
// check the match's extent itself.
const QRegularExpression &numberRegex()
{
    static const QRegularExpression pattern(QStringLiteral("[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    return pattern;
}

// The index counts from 0 and the shown channel from 1. For a timing chart, index 2 named "Motor"
// gives "通道 3 · Motor"; when the name already is "通道 3", it is not repeated. The item must not be
// null.
QString curveChoiceLabel(const CanvasItem *item, int index)
{
    const QString name = channelDisplayName(item->properties(), index);
    if (item->typeName() != QLatin1String("DigitalTimingChart"))
        return name;
    const QString channel = translateText("通道 %1").arg(index + 1);
    return name == channel ? channel : channel + QStringLiteral(" · ") + name;
}

QStringList projectPointNames(const Project *project)
{
    return project ? dataPointNames(project->logic, false) : QStringList();
}

// The card id stays empty, which marks the context as the project's own. Both template ids hold
// the same value here, whereas cardReceiveContext can fill them differently.
ReceiveContext projectReceiveContext(const Project &project)
{
    ReceiveContext context;
    context.format = project.serialParserFormat();
    context.templateId = jsonread::text(project.serial, kReceiveFrameTemplateIdKey);
    context.receiveFrameTemplateId = context.templateId;
    return context;
}

bool isCanTransportName(const QString &transport)
{
    return transport == kCanTransportJ1939 || transport == kCanTransportGbt27930 || transport == kCanTransportIsoTp;
}

// Maps a curve row's key to the member name without the "curve" prefix, its first letter in lower
// case: "curveMbRegOrder" becomes "mbRegOrder". A key that is not listed looks up as an empty
// string, so a new curve row needs its entry here.
const QHash<QString, QString> &curveKeyMap()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("curveName"), QStringLiteral("name")},
        {QStringLiteral("curveSourceCardId"), QStringLiteral("sourceCardId")},
        {QStringLiteral("curveSourceEndpoint"), QStringLiteral("sourceEndpoint")},
        {QStringLiteral("curveS7"), QStringLiteral("s7")},
        {QStringLiteral("curveExpression"), QStringLiteral("expression")},
        {QStringLiteral("curveParseMode"), QStringLiteral("parseMode")},
        {QStringLiteral("curveKey"), QStringLiteral("key")},
        {QStringLiteral("curveJsonPath"), QStringLiteral("jsonPath")},
        {QStringLiteral("curveByteOffset"), QStringLiteral("byteOffset")},
        {QStringLiteral("curveDataType"), QStringLiteral("dataType")},
        {QStringLiteral("curveByteOrder"), QStringLiteral("byteOrder")},
        {QStringLiteral("curveFrameHeader"), QStringLiteral("frameHeader")},
        {QStringLiteral("curveFrameTail"), QStringLiteral("frameTail")},
        {QStringLiteral("curveRegIndex"), QStringLiteral("regIndex")},
        {QStringLiteral("curveMbBit"), QStringLiteral("mbBit")},
        {QStringLiteral("curveMbDataType"), QStringLiteral("mbDataType")},
        {QStringLiteral("curveMbPeriod"), QStringLiteral("mbPeriod")},
        {QStringLiteral("curveMbPollEnableParameter"), QStringLiteral("mbPollEnableParameter")},
        {QStringLiteral("curveMbPollPeriodParameter"), QStringLiteral("mbPollPeriodParameter")},
        {QStringLiteral("curveMbFcFilter"), QStringLiteral("mbFcFilter")},
        {QStringLiteral("curveMbSlaveFilter"), QStringLiteral("mbSlaveFilter")},
        {QStringLiteral("curveMbArea"), QStringLiteral("mbArea")},
        {QStringLiteral("curveCanId"), QStringLiteral("canId")},
        {QStringLiteral("curveCanPrefix"), QStringLiteral("canPrefix")},
        {QStringLiteral("curveCanStartBit"), QStringLiteral("canStartBit")},
        {QStringLiteral("curveCanBitLength"), QStringLiteral("canBitLength")},
        {QStringLiteral("curveCanByteOrder"), QStringLiteral("canByteOrder")},
        {QStringLiteral("curveCanSigned"), QStringLiteral("canSigned")},
        {QStringLiteral("curveCanValueType"), QStringLiteral("canValueType")},
        {QStringLiteral("curveCanFactor"), QStringLiteral("canFactor")},
        {QStringLiteral("curveCanOffset"), QStringLiteral("canOffset")},
        {QStringLiteral("curveMbRegOrder"), QStringLiteral("mbRegOrder")},
    };
    return table;
}

// For these keys reshapesForm answers true whatever the widget type; keys that matter only for
// some widgets are tested there instead, so they do not cause needless rebuilds elsewhere.
const QSet<QString> &rebuildKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("bitProfile"), QStringLiteral("currentCurve"),   QStringLiteral("curveCount"),
        QStringLiteral("timingSource"), QStringLiteral("tabNames"),    QStringLiteral("defaultParser"),
        QStringLiteral("options"),    QStringLiteral("recordColumns"), QStringLiteral("commandInputs"),
        QStringLiteral("enumTable"),  QStringLiteral("colorRanges"),   QStringLiteral("feedbackMode"),
        QStringLiteral("parameterName"),
    };
    return keys;
}

bool reshapesForm(const WidgetMeta &meta, const QString &key)
{
    if (rebuildKeys().contains(key))
        return true;
    // The Modbus function and data type count only for a widget whose catalog entry also defines
    // "mbValue"; without that property a change to them does not reshape the form.
    if ((key == QLatin1String("mbFunc") || key == QLatin1String("mbDataType")) && meta.findProp(QStringLiteral("mbValue")))
        return true;
    return meta.type == QLatin1String("SpinBox") && (key == QLatin1String("numberMode") || key == QLatin1String("decimals"));
}

// Pairs a connection choice with the endpoint row that goes with it. An empty result means the key
// has no such partner, so callers must test for it before looking up a row.
QString endpointKeyFor(const QString &key)
{
    if (key == QLatin1String("commandTargetId"))
        return QStringLiteral("commandEndpoint");
    if (key == QLatin1String("curveSourceCardId"))
        return QStringLiteral("curveSourceEndpoint");
    if (key == QLatin1String("sourceCardId"))
        return QStringLiteral("sourceEndpoint");
    return QString();
}

// Builds one map from reference text to sample value, for input widgets and data points together.
// Widgets without an id and combo boxes without a valid selection get no entry. A null project is
// allowed: the logic and enum tables are then empty and the widgets' own properties supply the
// values.
QMap<QString, QVariant> inputSampleValues(const QJsonArray &widgets, const Project *project)
{
    QMap<QString, QVariant> samples;
    const QJsonObject logic = project ? project->logic : QJsonObject();
    const QJsonObject enumTables = project ? project->enumTables : QJsonObject();
    forEachWidget(widgets, [&](const QJsonObject &widget) {
        const QString id = jsonread::text(widget, k("id"));
        if (id.isEmpty())
            return true;
        const QString type = jsonread::text(widget, k("type"));
        const QJsonObject properties = widget.value(k("properties")).toObject();
        if (type == QLatin1String("LineEdit")) {
            // A line edit bound to a data point takes that point's initial value. If there is no
            // project, no parameter name, no such point or a null initial value, the edit's own
            // "text" is used.
            const QString parameter = jsonread::text(properties, k("parameterName"));
            // A widget id that looks like a reference is escaped, so it never stands for a point.
            const QJsonValue initial = project && !parameter.isEmpty()
                                           ? findDataPoint(logic, parameter).value(k("initialValue"))
                                           : QJsonValue(QJsonValue::Undefined);
            samples.insert(widgetReference(id), initial.isUndefined() || initial.isNull()
                                                    ? QVariant(jsonValueText(properties.value(k("text"))))
                                                    : initial.toVariant());
        } else if (type == QLatin1String("ComboBox")) {
            const QList<ComboOption> options =
                CommandEncoder::comboOptions(properties.value(k("options")).toArray(),
                                             jsonread::text(properties, k("enumTable")), enumTables);
            // A missing index counts as 0. The range check matters because the options can be
            // fewer than the stored index expects: with three options, index 3 or -1 adds no
            // sample instead of reading outside the list.
            const int index = int(properties.value(k("currentIndex")).toDouble(0));
            if (index >= 0 && index < options.size())
                samples.insert(widgetReference(id), options.at(index).value);
        }
        return true;
    });
    // Points go in after the widgets, and insert replaces an existing key, so of two points with
    // the same name the later one supplies the sample.
    for (const QJsonValue &value : logic.value(k("points")).toArray()) {
        const QJsonObject point = value.toObject();
        samples.insert(pointReference(jsonread::text(point, k("name"))), point.value(k("initialValue")).toVariant());
    }
    return samples;
}

// With a project, the project resolves the card's parser. Without one there is nothing to inherit
// from, so a card that names no parser, or defers to the project, falls back to line mode with an
// empty configuration.
LinkParser::Format resolveCardParser(const Project *project, const QJsonObject &cardProperties)
{
    if (project)
        return project->cardParserFormat(cardProperties);
    const QString name = jsonread::text(cardProperties, k("defaultParser"));
    if (name.isEmpty() || name == kParserFromProject)
        return LinkParser::Format{LinkParser::kModeLine, QJsonObject()};
    return LinkParser::Format{name, cardProperties.value(k("parserConfig")).toObject()};
}

ReceiveContext cardReceiveContext(const Project &project, const QString &cardId, const QJsonObject &cardProperties)
{
    ReceiveContext context;
    context.cardId = cardId;
    context.format = project.cardParserFormat(cardProperties);
    const QStringList ids = receiveTemplateIds(cardProperties);
    // With several templates no single one describes the format, so templateId stays empty; with
    // none it is empty too. receiveFrameTemplateId below is copied from its own property
    // regardless of the count.
    if (ids.size() == 1)
        context.templateId = ids.constFirst();
    context.receiveFrameTemplateId = jsonValueText(cardProperties.value(kReceiveFrameTemplateIdKey));
    return context;
}

// Resolves in a fixed order: the card the binding names, else the sole matching card, else the
// project default. A non-empty problem means that the user must choose a source first and that the
// other fields are unset. A null project gives an empty context without a problem.
ReceiveContext bindingReceiveContext(const Project *project, const QJsonArray &widgets, const QJsonObject &binding,
                                     int frameKind)
{
    if (!project)
        return ReceiveContext();
    QString cardId = jsonValueText(binding.value(k("sourceCardId")));
    const QString endpoint = jsonValueText(binding.value(k("sourceEndpoint")));
    RouteRequest request;
    request.mode = frameKind;
    // The candidates are needed even when the binding names a card, but they decide something only
    // when it names none.
    const QList<QPair<QString, QString>> candidates =
        matchingConnectionCards(widgets, request, !endpoint.isEmpty(), project->serialParseMode());
    // One format cannot stand for several cards, so both "all cards" and an unset source with two
    // or more candidates end here. With exactly one candidate the choice is clear and it is
    // adopted below.
    if (cardId == kAllCards || (cardId.isEmpty() && candidates.size() > 1)) {
        ReceiveContext context;
        context.problem = translateText("请先选定要编辑的来源连接");
        return context;
    }
    if (cardId.isEmpty() && candidates.size() == 1)
        cardId = candidates.constFirst().first;
    // Still empty only when no card matched, so the project's own format applies.
    if (cardId.isEmpty())
        return projectReceiveContext(*project);
    const QJsonObject card = findWidgetObject(widgets, cardId);
    // A named card that is not a stream connection, or whose id finds no typed widget, has no
    // receive format to report. The context then carries just the card id, so callers should not
    // take a set id as proof of a usable format.
    if (isConnectionCardType(jsonread::text(card, k("type")), int(RouteMode::Stream)))
        return cardReceiveContext(*project, cardId, card.value(k("properties")).toObject());
    ReceiveContext context;
    context.cardId = cardId;
    return context;
}

// The outer keys are the mode names as stored text, so they must match exactly and are not
// translated. A key may belong to several modes: "dataType" and "byteOrder" appear under both HEX
// and CAN. An unknown mode looks up as an empty set.
const QHash<QString, QSet<QString>> &sendKeysByMode()
{
    static const QHash<QString, QSet<QString>> table{
        {QStringLiteral("文本"),
         {QStringLiteral("command"), QStringLiteral("onCommand"), QStringLiteral("offCommand"),
          QStringLiteral("commandNewline"), QStringLiteral("commandTemplate")}},
        {QStringLiteral("HEX"),
         {QStringLiteral("command"), QStringLiteral("onCommand"), QStringLiteral("offCommand"),
          QStringLiteral("commandTemplate"), QStringLiteral("frameHeader"), QStringLiteral("frameTail"),
          QStringLiteral("dataType"), QStringLiteral("byteOrder")}},
        {QStringLiteral("JSON"),
         {QStringLiteral("command"), QStringLiteral("onCommand"), QStringLiteral("offCommand"),
          QStringLiteral("commandTemplate"), QStringLiteral("commandJsonNewline")}},
        {QStringLiteral("S7"), {QStringLiteral("s7Command")}},
        {QStringLiteral("Modbus"),
         {QStringLiteral("mbSlave"), QStringLiteral("mbFunc"), QStringLiteral("mbAddress"), QStringLiteral("mbBit"),
          QStringLiteral("mbBitAction"), QStringLiteral("mbValue"), QStringLiteral("mbDataType"),
          QStringLiteral("mbRegOrder"), QStringLiteral("mbArea")}},
        {QStringLiteral("CAN"),
         {QStringLiteral("command"), QStringLiteral("onCommand"), QStringLiteral("offCommand"),
          QStringLiteral("commandTemplate"), QStringLiteral("dataType"), QStringLiteral("byteOrder"),
          QStringLiteral("canId"), QStringLiteral("canFd"), QStringLiteral("canCycle")}},
    };
    return table;
}

// The union is computed from the table once, so a key added to a mode is included without a second
// edit. The two release keys are listed by hand because no mode in the table contains them.
const QSet<QString> &allSendKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> all{QStringLiteral("releaseCommand"), QStringLiteral("releaseMbBitAction")};
        for (const QSet<QString> &modeKeys : sendKeysByMode())
            all.unite(modeKeys);
        return all;
    }();
    return keys;
}

// Refills the box for a row update without announcing it: the blocker keeps handlers on the box's
// signals from treating the refill or the new selection as a user's edit.
void setComboItems(SableQt::ComboBox *combo, const QStringList &values, const QString &current)
{
    const QSignalBlocker blocker(combo);
    // Compares the entries' data in order, and leaves a matching list in place rather than
    // clearing it. Labels are not compared, so a box with the same data but other captions keeps
    // those captions.
    bool same = combo->count() == values.size();
    for (int i = 0; same && i < values.size(); ++i)
        same = combo->itemData(i).toString() == values.at(i);
    if (!same) {
        combo->clear();
        for (const QString &value : values)
            combo->addItem(value, QIcon(), value);
    }
    const int index = combo->findData(current);
    // A value outside the list selects the first entry: with "a" and "b" offered, "c" shows "a".
    // As signals are blocked, the stored value does not follow, so a caller that needs both to
    // agree must write it separately. An empty list selects nothing.
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setCurrentIndex(values.isEmpty() ? -1 : 0);
}

// Works by exclusion: single-byte types, ASCII and hex text have no byte order to choose. Any
// other name answers true, including an empty or unknown one, so a new type without byte order
// must be added here.
bool needsByteOrder(const QString &dataType)
{
    return dataType != QLatin1String("uint8") && dataType != QLatin1String("int8")
        && dataType != QLatin1String("ASCII") && dataType != kFieldTypeHexString;
}

bool isStreamBindingMode(const QString &parseMode)
{
    return parseMode == kParseModeKeyValue || parseMode == kParseModeJsonPath || parseMode == kParseModeHexBytes;
}

QJsonObject findWidgetObject(const QJsonArray &widgets, const QString &id)
{
    return findWidgetById(widgets, id);
}

// The result is a RouteMode as an int, the form in which bindingReceiveContext takes its
// frameKind. Every type other than the two tested, unknown ones included, counts as text.
int widgetFrameKind(const QString &type)
{
    if (type == QLatin1String("CanMonitor"))
        return int(RouteMode::Can);
    if (type == QLatin1String("ModbusSlaveTable"))
        return int(RouteMode::LocalSlave);
    return int(RouteMode::Text);
}

int parseModeFormat(const QString &parseMode)
{
    return routeModeOfParseMode(parseMode);
}

} // namespace vtl
