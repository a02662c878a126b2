/*
 * Turns each catalog entry into the WidgetMeta that describes it: type, name, category, sizes and
 * property rows. buildIndustrialMetas walks the cached catalog, industrialWidgetMeta fills in one
 * entry, and industrialRows picks the rows from the IndustrialSpec, the entry's own fields and a
 * few type names. Small helpers fix the limits of a row and convert its key and label. Labels stay
 * in the source language here, since QT_TRANSLATE_NOOP only marks them for translation. The
 * finished list is sorted by category.
 */
#include "core/catalog/industrialmetas.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/industrialcatalog.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>

namespace vtl {

namespace {

// 2^53 - 1: the largest count a JSON number holds exactly.
constexpr double kMaxSafeInteger = 9007199254740991.0;
// Limit on either side of the decimal rows; near it a double still resolves steps of about
// 0.00012.
constexpr double kDecimalBound = 1e12;

// The numbers also set the order of the finished list, as buildIndustrialMetas sorts by them:
// equipment, 5, comes before instrument, 6.
int categoryOfGroup(const QString &group)
{
    if (group == QLatin1String("equipment"))
        return 5;
    if (group == QLatin1String("automotive"))
        return 7;
    if (group == QLatin1String("diy"))
        return 8;
    if (group == QLatin1String("embedded"))
        return 9;
    return 6; // "instrument", and any group the palette does not know
}

int wholeNumberOr(const QJsonValue &v, int fallback)
{
    return jsonWholeInt(v).value_or(fallback);
}

PropDef decimalRow(const char *key, const char *label, double defaultValue)
{
    return makeRealPropDef(QLatin1String(key), QString::fromUtf8(label), defaultValue, -kDecimalBound,
                           kDecimalBound);
}

PropDef wholeNumberRow(const char *key, const char *label, int defaultValue)
{
    return makeIntPropDef(QLatin1String(key), QString::fromUtf8(label), defaultValue, -2000, 2000);
}

PropDef percentRow(const char *key, const char *label, double defaultValue)
{
    return makeRealPropDef(QLatin1String(key), QString::fromUtf8(label), defaultValue, 0, 100);
}

PropDef switchRow(const char *key, const char *label, bool defaultValue)
{
    return makeSwitchPropDef(QLatin1String(key), QString::fromUtf8(label), defaultValue);
}

PropDef colourRow(const char *key, const char *label, const char *defaultColour)
{
    PropDef def;
    def.key = QLatin1String(key);
    def.label = QString::fromUtf8(label);
    def.kind = PropKind::Color;
    def.defaultValue = QLatin1String(defaultColour);
    return def;
}

PropDef choiceRow(const char *key, const char *label, const QStringList &options)
{
    // The first option becomes the default, so the order in the call matters and the list must not
    // be empty; Motor starts on 转速 because that is listed first.
    return makeChoicePropDef(QLatin1String(key), QString::fromUtf8(label), options.first(), options);
}

QStringList options(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

PropDef valueRow(const QString &type, const IndustrialSpec &spec)
{
    PropDef def;
    // Symbols with named states or a byte or word limit get a whole-number row from 0 to maxState;
    // three states allow 0, 1 and 2.
    if (spec.maxState >= 0) {
        def = makeIntPropDef(QStringLiteral("value"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "设计示意值")),
                             0, 0, spec.maxState, true);
        def.defaultValue = spec.sampleValue;
    } else if (type == QLatin1String("RotaryEncoder")) {
        // An encoder's value is a count, so its limit is the largest exact count and not the 1e12
        // used for the other decimal values.
        def = makeRealPropDef(QStringLiteral("value"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "设计示意值")),
                              spec.sampleValue, -kMaxSafeInteger, kMaxSafeInteger, true);
    } else {
        def = makeRealPropDef(QStringLiteral("value"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "设计示意值")),
                              spec.sampleValue, -kDecimalBound, kDecimalBound, true);
    }
    return def;
}

QList<PropDef> industrialRows(const QJsonObject &entry, const QString &type, const QString &displayName)
{
    // The empty feedback mode gives the spec of the catalog's own mode. The rows are therefore
    // fixed by the entry and do not change when feedbackMode, added below, is switched on a
    // widget.
    const IndustrialSpec spec = industrialSpecFromEntry(entry, {});
    const bool timingChart = type == QLatin1String("DigitalTimingChart");
    QList<PropDef> rows;
    rows += makePropDef(QStringLiteral("title"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "标题")), displayName);
    if (spec.plainNumber)
        rows += makePropDef(QStringLiteral("unit"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "单位")),
                            entry.value(QStringLiteral("unit")).toString());
    // A structured value is JSON, which a number row cannot hold, so symbols of mode cells or
    // supply get no value row.
    if (!spec.structuredValue)
        rows += valueRow(type, spec);
    if (spec.usesRange) {
        rows += decimalRow("minimum", QT_TRANSLATE_NOOP("vtl", "最小值"),
                           entry.value(QStringLiteral("minimum")).toDouble(0));
        rows += decimalRow("maximum", QT_TRANSLATE_NOOP("vtl", "最大值"),
                           entry.value(QStringLiteral("maximum")).toDouble(100));
    }
    if (spec.plainNumber)
        rows += makeIntPropDef(QStringLiteral("decimals"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "小数位数")),
                               entry.value(QStringLiteral("decimals")).toInt(1), 0, 6);
    const QJsonArray limits = entry.value(QStringLiteral("limits")).toArray();
    // limits must hold exactly a low and a high value; with another count, or without the field,
    // the three rows are left out. The switch starts off unless limitsOn is true.
    if (limits.size() == 2) {
        rows += switchRow("showLimits", QT_TRANSLATE_NOOP("vtl", "显示限值"),
                          entry.value(QStringLiteral("limitsOn")).toBool(false));
        rows += decimalRow("lowLimit", QT_TRANSLATE_NOOP("vtl", "低限"), limits.at(0).toDouble(0));
        rows += decimalRow("highLimit", QT_TRANSLATE_NOOP("vtl", "高限"), limits.at(1).toDouble(0));
    }
    if (type == QLatin1String("FlowPipe")) {
        rows += makeRealPropDef(QStringLiteral("pipeWidth"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "管径")),
                                16, 8, 26);
        rows += choiceRow("pipeShape", QT_TRANSLATE_NOOP("vtl", "管道形状"),
                          options({QT_TRANSLATE_NOOP("vtl", "弯管"), QT_TRANSLATE_NOOP("vtl", "直管")}));
        rows += choiceRow("pipeDirection", QT_TRANSLATE_NOOP("vtl", "管道布局"),
                          options({QT_TRANSLATE_NOOP("vtl", "正向布局"), QT_TRANSLATE_NOOP("vtl", "镜像布局")}));
    }
    if (type == QLatin1String("Motor"))
        rows += choiceRow("feedbackMode", QT_TRANSLATE_NOOP("vtl", "反馈模式"),
                          options({QT_TRANSLATE_NOOP("vtl", "转速"), QT_TRANSLATE_NOOP("vtl", "运行位")}));
    if (type == QLatin1String("Cylinder"))
        rows += choiceRow("feedbackMode", QT_TRANSLATE_NOOP("vtl", "反馈模式"),
                          options({QT_TRANSLATE_NOOP("vtl", "行程"), QT_TRANSLATE_NOOP("vtl", "端位状态")}));
    if (type == QLatin1String("StatusWordPanel") || timingChart)
        rows += makePropDef(QStringLiteral("bitProfile"), QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "位配置")),
                            QStringLiteral("default"));
    if (type == QLatin1String("RotaryEncoder"))
        rows += makeRealPropDef(QStringLiteral("pulsesPerTurn"),
                                QString::fromUtf8(QT_TRANSLATE_NOOP("vtl", "每圈脉冲")), 1024, 1, kMaxSafeInteger);
    rows += switchRow("showTitle", QT_TRANSLATE_NOOP("vtl", "显示标题"), true);
    rows += switchRow("showValue", QT_TRANSLATE_NOOP("vtl", "显示读值"), true);
    // The timing chart goes without the rows that place the title and reading around a symbol, and
    // without the hover reading.
    if (!timingChart) {
        rows += withHelpTopic(choiceRow("textLayout", QT_TRANSLATE_NOOP("vtl", "文字定位"),
                                        options({QT_TRANSLATE_NOOP("vtl", "图形周围"),
                                                 QT_TRANSLATE_NOOP("vtl", "中心偏移")})),
                              QStringLiteral("industrial.text-layout"));
        rows += wholeNumberRow("titleOffsetX", QT_TRANSLATE_NOOP("vtl", "标题水平偏移"), 0);
        // The title starts 50 away from the reading vertically, so the two texts do not share one
        // spot when 中心偏移 is chosen.
        rows += wholeNumberRow("titleOffsetY", QT_TRANSLATE_NOOP("vtl", "标题垂直偏移"), -50);
        rows += wholeNumberRow("valueOffsetX", QT_TRANSLATE_NOOP("vtl", "读值水平偏移"), 0);
        rows += wholeNumberRow("valueOffsetY", QT_TRANSLATE_NOOP("vtl", "读值垂直偏移"), 0);
        rows += switchRow("textPositionLocked", QT_TRANSLATE_NOOP("vtl", "锁定文字位置"), false);
        rows += switchRow("showToolTip", QT_TRANSLATE_NOOP("vtl", "悬浮读值"), false);
    }
    if (type == QLatin1String("TractionBattery")) {
        rows += withHelpTopic(switchRow("chargeColors", QT_TRANSLATE_NOOP("vtl", "电量分段变色"), false),
                              QStringLiteral("display.threshold"));
        // By their labels, 20 and 40 are the upper ends of the low and warning bands, so a charge
        // of 30 percent belongs to the warning band and 60 to the normal one.
        rows += percentRow("chargeLow", QT_TRANSLATE_NOOP("vtl", "低电量上限(%)"), 20);
        rows += percentRow("chargeWarning", QT_TRANSLATE_NOOP("vtl", "预警电量上限(%)"), 40);
        rows += colourRow("chargeLowColor", QT_TRANSLATE_NOOP("vtl", "低电量颜色"), "#e55252");
        rows += colourRow("chargeWarningColor", QT_TRANSLATE_NOOP("vtl", "预警颜色"), "#e8b643");
        rows += colourRow("chargeNormalColor", QT_TRANSLATE_NOOP("vtl", "正常颜色"), "#3dbd84");
    }
    return rows;
}

} // namespace

WidgetMeta industrialWidgetMeta(const QJsonObject &entry)
{
    WidgetMeta meta;
    meta.type = entry.value(QStringLiteral("type")).toString();
    // A name that is present is used even if it is empty; only a missing one falls back to the
    // type. The result also becomes the default of the title row.
    meta.displayName = entry.contains(QStringLiteral("name")) ? entry.value(QStringLiteral("name")).toString()
                                                                : meta.type;
    meta.category = categoryOfGroup(entry.value(QStringLiteral("group")).toString());
    meta.icon = QStringLiteral("speed_high");
    meta.defaultWidth = 160;
    meta.defaultHeight = 140;
    const QJsonArray size = entry.value(QStringLiteral("size")).toArray();
    // Each side falls back on its own: a size whose first element is a text and whose second is
    // 200 gives 160 by 200.
    if (size.size() == 2) {
        meta.defaultWidth = wholeNumberOr(size.at(0), 160);
        meta.defaultHeight = wholeNumberOr(size.at(1), 140);
    }
    // That type is drawn by a chart widget of its own, which needs the room.
    if (meta.type == QLatin1String("DigitalTimingChart")) {
        // Set after the size field has been read, so these values win over it.
        meta.defaultWidth = 480;
        meta.defaultHeight = 300;
    }
    meta.resizable = true;
    meta.minWidth = 80;
    meta.minHeight = 72;
    meta.container = false;
    meta.props = industrialRows(entry, meta.type, meta.displayName);
    return meta;
}

QList<WidgetMeta> buildIndustrialMetas()
{
    QList<WidgetMeta> metas;
    const QJsonArray &catalog = industrialCatalog();
    metas.reserve(catalog.size());
    // Works on the array and not on the index, so catalog order is kept and two entries of one
    // type give two metas.
    for (const QJsonValue &v : catalog)
        metas.append(industrialWidgetMeta(v.toObject()));
    // A stable sort keeps the catalog order inside a category: categories 6, 5, 6, 5 become 5, 5,
    // 6, 6, with the first 6 still ahead of the second.
    std::stable_sort(metas.begin(), metas.end(),
                     [](const WidgetMeta &a, const WidgetMeta &b) { return a.category < b.category; });
    return metas;
}

} // namespace vtl
