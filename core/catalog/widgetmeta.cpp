#include "core/catalog/widgetmeta.h"

#include "core/catalog/catalogbuilders.h"
#include "core/catalog/industrialmetas.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <utility>

namespace vtl {

namespace {

// The catalog with an index by type name, built together once.
struct CatalogStore
{
    QList<WidgetMeta> entries;
    QHash<QString, qsizetype> byType;
};

// Set once the store exists, so that a look-up in some other list never has to
// build the catalog (nor re-enter its construction) just to compare addresses.
std::atomic<const CatalogStore *> builtStore{nullptr};

const CatalogStore &catalogStore()
{
    // Static local: one thread builds, concurrent first callers wait.
    static const CatalogStore store = [] {
        CatalogStore s;
        s.entries = buildWidgetCatalog();
        for (qsizetype i = s.entries.size() - 1; i >= 0; --i)
            s.byType.insert(s.entries.at(i).type, i); // the first entry of a type wins
        return s;
    }();
    builtStore.store(&store, std::memory_order_release);
    return store;
}

qsizetype indexOfKey(const QList<PropDef> &rows, const QString &key)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).key == key)
            return i;
    }
    return -1;
}

bool hasKey(const QList<PropDef> &rows, const QString &key)
{
    return indexOfKey(rows, key) >= 0;
}

void addTimingChartRows(WidgetMeta &meta)
{
    if (meta.type != QLatin1String("DigitalTimingChart"))
        return;
    meta.props += withHelpTopic(
        makeChoicePropDef("timingSource", "绑定方式", "状态字", {"状态字", "逐路绑定"}),
        "chart.timing");
    meta.props += bindingPropDefs(true);
}

void addCommandRoutingRows(WidgetMeta &meta)
{
    const bool isSendCard = meta.type == QLatin1String("DataSendCard");
    if (!hasKey(meta.props, QStringLiteral("commandMode")) && !isSendCard)
        return;
    const PropDef endpoint = makePropDef("commandEndpoint", "发送子通道", QString());
    const qsizetype target = indexOfKey(meta.props, QStringLiteral("commandTargetId"));
    if (target < 0) {
        meta.props += withHelpTopic(makePropDef("commandTargetId", "发送连接", QString()),
                                    "data.routing");
        meta.props += endpoint;
    } else {
        meta.props[target].helpTopic = QStringLiteral("data.routing");
        meta.props.insert(target + 1, endpoint);
    }
    if (meta.type == QLatin1String("PushButton") || isSendCard) {
        meta.props += withHelpTopic(makeIntPropDef("sendIntervalMs", "发送间隔", 0, 0, 60000),
                                    "command.periodic");
    }
    meta.props += makeSwitchPropDef("confirmBeforeSend", "下发前确认", false);
    meta.props += withVisibilityRule(
        makeSwitchPropDef("showSendConfirmationDetails", "确认时显示详情", false),
        "confirmBeforeSend", {true}, false);
}

void addReplyRows(WidgetMeta &meta)
{
    if (!hasKey(meta.props, QStringLiteral("commandMode"))
        || meta.type == QLatin1String("DataSendCard")) {
        return;
    }
    meta.props += QList<PropDef>{
        withHelpTopic(makeSwitchPropDef("waitForReply", "等待设备回复", false), "command.reply"),
        makeIntPropDef("replyTimeoutMs", "回复超时(ms)", 1000, 10, 60000),
        withDescription(makePropDef("replyCanId", "回复报文 ID", QString()),
                        "期望接收回复的十六进制 CAN ID（如 7E8）；ISO-TP 配对通道留空时自动匹配响应 ID"),
        makePropDef("replySuccess", "成功条件", QString()),
        makePropDef("replyFailure", "失败条件", QString()),
        makePropDef("replySuccessText", "成功提示", "设置成功"),
        makePropDef("replyFailureText", "失败提示", "设置失败"),
    };
}

void addSourceRoutingRows(WidgetMeta &meta)
{
    static const QStringList receivers{"DataTable", "DataRecvCard", "LogBox", "CanMonitor",
                                       "ModbusSlaveTable"};
    if (!receivers.contains(meta.type))
        return;
    if (meta.type != QLatin1String("ModbusSlaveTable"))
        meta.props.prepend(makePropDef("sourceEndpoint", "来源子通道", QString()));
    meta.props.prepend(
        withHelpTopic(makePropDef("sourceCardId", "来源连接", QString()), "data.routing"));
}

void addCaptureSavingRows(WidgetMeta &meta)
{
    if (meta.type != QLatin1String("CanMonitor"))
        return;
    meta.props += QList<PropDef>{
        withHelpTopic(makeSwitchPropDef("autoSave", "自动保存", false), "can.monitor-modes"),
        withHelpTopic(makeIntPropDef("autoSaveRows", "每文件行数", 100000, 1, 1000000),
                      "can.monitor-modes"),
        withHelpTopic(makePropDef("autoSaveDirectory", "自动保存目录", QString()),
                      "can.monitor-modes"),
    };
}

} // namespace

WidgetMeta::WidgetMeta(const QString &type, const QString &displayName, int category,
                       const QString &icon, int defaultWidth, int defaultHeight,
                       QList<PropDef> props, int minWidth, int minHeight, bool container)
    : type(type)
    , displayName(displayName)
    , category(category)
    , icon(icon)
    , defaultWidth(defaultWidth)
    , defaultHeight(defaultHeight)
    , props(std::move(props))
    , minWidth(minWidth)
    , minHeight(minHeight)
    , container(container)
{
}

const PropDef *WidgetMeta::findProp(const QString &key) const
{
    const qsizetype i = indexOfKey(props, key);
    return i < 0 ? nullptr : &props.at(i);
}

QJsonObject WidgetMeta::defaultProperties() const
{
    QJsonObject out;
    for (const PropDef &def : props)
        out.insert(def.key, def.defaultValue);
    return out;
}

QString WidgetMeta::valueProperty() const
{
    if (isIndustrialCategory(category))
        return QStringLiteral("value");
    static const QHash<QString, QString> table{
        {QStringLiteral("Label"), QStringLiteral("text")},
        {QStringLiteral("PushButton"), QStringLiteral("text")},
        {QStringLiteral("ComboBox"), QStringLiteral("currentIndex")},
        {QStringLiteral("LEDIndicator"), QStringLiteral("on")},
        {QStringLiteral("NumericDisplay"), QStringLiteral("value")},
        {QStringLiteral("ProgressBar"), QStringLiteral("value")},
        {QStringLiteral("ProgressRingDisplay"), QStringLiteral("value")},
        {QStringLiteral("GaugeMeter"), QStringLiteral("value")},
        {QStringLiteral("ToggleSwitch"), QStringLiteral("checked")},
        {QStringLiteral("Slider"), QStringLiteral("value")},
        {QStringLiteral("SpinBox"), QStringLiteral("value")},
    };
    return table.value(type);
}

bool WidgetMeta::isPropVisible(const PropDef &row, const QJsonObject &properties) const
{
    if (row.visibleWhenKey.isEmpty())
        return true;
    QJsonValue current = properties.value(row.visibleWhenKey);
    if (current.isUndefined()) {
        const PropDef *controlling = findProp(row.visibleWhenKey);
        current = controlling ? controlling->defaultValue : QJsonValue();
    }
    return row.visibleWhenValues.contains(current) != row.visibleWhenNot;
}

WidgetMeta makeWidgetMeta(const QString &type, const QString &displayName, int category,
                          const QString &icon, int defaultWidth, int defaultHeight,
                          QList<PropDef> props, int minWidth, int minHeight, bool container)
{
    return WidgetMeta(type, displayName, category, icon, defaultWidth, defaultHeight,
                      std::move(props), minWidth, minHeight, container);
}

bool isIndustrialCategory(int category)
{
    return category >= 5 && category <= 9;
}

const QList<WidgetMeta> &widgetCatalog()
{
    return catalogStore().entries;
}

const WidgetMeta *findWidgetMeta(const QList<WidgetMeta> &catalog, const QString &type)
{
    const CatalogStore *store = builtStore.load(std::memory_order_acquire);
    if (store && &catalog == &store->entries) {
        const auto it = store->byType.constFind(type);
        return it == store->byType.cend() ? nullptr : &store->entries.at(*it);
    }
    const auto it = std::find_if(catalog.cbegin(), catalog.cend(),
                                 [&type](const WidgetMeta &m) { return m.type == type; });
    return it == catalog.cend() ? nullptr : &*it;
}

const WidgetMeta *findWidgetMeta(const QString &type)
{
    return findWidgetMeta(widgetCatalog(), type);
}

QList<WidgetMeta> buildWidgetCatalog()
{
    QList<WidgetMeta> catalog;
    catalog += buildControlMetas();
    catalog += buildLayoutMetas();
    catalog += buildDisplayMetas();
    catalog += buildChartMetas();
    catalog += buildConnectionCardMetas();
    catalog += buildIndustrialMetas();
    for (WidgetMeta &meta : catalog) {
        addTimingChartRows(meta);
        addCommandRoutingRows(meta);
        addReplyRows(meta);
        addSourceRoutingRows(meta);
        addCaptureSavingRows(meta);
    }
    return catalog;
}

} // namespace vtl
