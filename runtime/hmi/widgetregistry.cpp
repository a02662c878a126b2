/*
 * Turns a catalog type name into a ready widget: a shared table maps names to factories, and
 * createWidget picks one, builds the widget, applies the merged properties and gives it a starting
 * size. Types without a usable entry fall back to the industrial symbol or to the dashed
 * placeholder defined here. Connection cards also pass through cardContentHeight, which creation,
 * fittedWidgetSize and refitCardHeight share, so all three measure a card the same way. A factory
 * registered later affects only widgets created after it.
 */
#include "runtime/hmi/widgetregistry.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/alarms/alarmbanner.h"
#include "runtime/hmi/alarms/alarmlist.h"
#include "runtime/hmi/can/canmonitorwidget.h"
#include "runtime/hmi/cards/cancard.h"
#include "runtime/hmi/cards/mqttcard.h"
#include "runtime/hmi/cards/s7card.h"
#include "runtime/hmi/cards/serialcard.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/cards/udpcard.h"
#include "runtime/hmi/charts/digitaltimingchartwidget.h"
#include "runtime/hmi/charts/realtimechartwidget.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/symbols/industrialwidget.h"
#include "runtime/hmi/widgets/combobox.h"
#include "runtime/hmi/widgets/container.h"
#include "runtime/hmi/widgets/datarecvcard.h"
#include "runtime/hmi/widgets/datasendcard.h"
#include "runtime/hmi/widgets/datatablewidget.h"
#include "runtime/hmi/widgets/gaugewidget.h"
#include "runtime/hmi/widgets/imagewidget.h"
#include "runtime/hmi/widgets/labelwidget.h"
#include "runtime/hmi/widgets/ledwidget.h"
#include "runtime/hmi/widgets/lineedit.h"
#include "runtime/hmi/widgets/logboxwidget.h"
#include "runtime/hmi/widgets/modbusslavetable.h"
#include "runtime/hmi/widgets/numericdisplaywidget.h"
#include "runtime/hmi/widgets/progressbarwidget.h"
#include "runtime/hmi/widgets/progressringwidget.h"
#include "runtime/hmi/widgets/pushbutton.h"
#include "runtime/hmi/widgets/separator.h"
#include "runtime/hmi/widgets/slider.h"
#include "runtime/hmi/widgets/spinbox.h"
#include "runtime/hmi/widgets/tabcontainer.h"
#include "runtime/hmi/widgets/toggleswitch.h"

#include <QCoreApplication>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// Stands for a catalog type that has no class (yet): a dashed frame with the type's name.
// Outside any named namespace so that the style sheet's plain type selector finds it.
class PlaceholderWidget : public vtl::HmiWidget
{
    Q_OBJECT

public:
    // Builds the frame with an empty caption; the text comes in applyProperties.
    PlaceholderWidget(const vtl::WidgetMeta &meta, QWidget *parent)
        : HmiWidget(meta, parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        m_caption = new SableQt::CaptionLabel(this);
        m_caption->setAlignment(Qt::AlignCenter);
        m_caption->setWordWrap(true);
        layout->addWidget(m_caption);
        // The type selector matches the class name in the meta object, so it relies on Q_OBJECT
        // above. It also keeps the border off the caption, which a declaration without a selector
        // would reach as well.
        setStyleSheet(QStringLiteral(
            "PlaceholderWidget { border: 1px dashed rgba(128,128,128,0.5); border-radius: 6px; }"));
        // A plain QWidget subclass paints a style sheet's border and background only with this
        // attribute set.
        setAttribute(Qt::WA_StyledBackground, true);
    }

protected:
    void applyProperties() override
    {
        // displayName is the source text of the lookup in the "vtl" context; an empty one skips
        // the lookup and leaves the caption's first line blank.
        const QString name = meta()->displayName.isEmpty()
                                 ? QString()
                                 : QCoreApplication::translate("vtl", meta()->displayName.toUtf8().constData());
        // The name goes in after the lookup, because the text with its %1 is the translation key.
        m_caption->setText(QCoreApplication::translate("vtl::HmiWidget", "%1\n运行时暂不支持此控件类型").arg(name));
    }

private:
    SableQt::CaptionLabel *m_caption = nullptr;
};

} // namespace

namespace vtl {

namespace {

// Lays a connection card out for the width and gives back the height its content needs,
// made its minimum unless the card fixed a maximum of its own.
int cardContentHeight(HmiWidget *widget, int width)
{
    // The width comes first, since wrapped content may need a different height at another width.
    widget->relayoutForWidth(width);
    if (QLayout *layout = widget->layout()) {
        // Drops cached size hints and lays out at once instead of at the next layout event, so the
        // hint read below belongs to the current content.
        layout->invalidate();
        layout->activate();
    }
    const int height = widget->minimumSizeHint().height();
    // QWIDGETSIZE_MAX is Qt's default maximum, so another value means the card limits its own
    // height. Raising the minimum above the current height also makes Qt grow the widget
    // immediately.
    if (widget->maximumHeight() == QWIDGETSIZE_MAX)
        widget->setMinimumHeight(height);
    return height;
}

} // namespace

// Hands out the live table, not a copy: a change made through the reference counts from the next
// createWidget call on.
QHash<QString, WidgetFactory> &widgetFactories()
{
    // The lambda runs once, on the first call, so the table is ready whenever other code asks for
    // it, even during static initialisation.
    static QHash<QString, WidgetFactory> table = [] {
        QHash<QString, WidgetFactory> t;
        // Room for the 36 entries below and some registered later without a rehash.
        t.reserve(48);
        // Three layout names share one class; only the catalog entry passed to the constructor
        // differs.
        t.insert(QStringLiteral("HBoxLayout"), make<BoxContainerWidget>());
        t.insert(QStringLiteral("VBoxLayout"), make<BoxContainerWidget>());
        t.insert(QStringLiteral("FlexLayout"), make<BoxContainerWidget>());
        t.insert(QStringLiteral("CardContainer"), make<CardContainerWidget>());
        t.insert(QStringLiteral("GroupBox"), make<GroupBoxWidget>());
        t.insert(QStringLiteral("Separator"), make<SeparatorWidget>());
        t.insert(QStringLiteral("TabWidget"), make<TabContainerWidget>());
        t.insert(QStringLiteral("Label"), make<LabelWidget>());
        t.insert(QStringLiteral("DataRecvCard"), make<DataRecvCardWidget>());
        t.insert(QStringLiteral("DataSendCard"), make<DataSendCardWidget>());
        t.insert(QStringLiteral("DataTable"), make<DataTableWidget>());
        t.insert(QStringLiteral("LogBox"), make<LogBoxWidget>());
        t.insert(QStringLiteral("ModbusSlaveTable"), make<ModbusSlaveTableWidget>());
        t.insert(QStringLiteral("LEDIndicator"), make<LedWidget>());
        t.insert(QStringLiteral("NumericDisplay"), make<NumericDisplayWidget>());
        t.insert(QStringLiteral("GaugeMeter"), make<GaugeWidget>());
        t.insert(QStringLiteral("ProgressBar"), make<ProgressBarWidget>());
        t.insert(QStringLiteral("ProgressRingDisplay"), make<ProgressRingWidget>());
        t.insert(QStringLiteral("ImageDisplay"), make<ImageWidget>());
        t.insert(QStringLiteral("AlarmBanner"), make<AlarmBannerWidget>());
        t.insert(QStringLiteral("AlarmList"), make<AlarmListWidget>());
        t.insert(QStringLiteral("PushButton"), make<PushButtonWidget>());
        t.insert(QStringLiteral("ToggleSwitch"), make<ToggleSwitchWidget>());
        t.insert(QStringLiteral("LineEdit"), make<LineEditWidget>());
        t.insert(QStringLiteral("ComboBox"), make<ComboBoxWidget>());
        t.insert(QStringLiteral("Slider"), make<SliderWidget>());
        t.insert(QStringLiteral("SpinBox"), make<SpinBoxWidget>());
        t.insert(QStringLiteral("CanMonitor"), make<CanMonitorWidget>());
        t.insert(QStringLiteral("S7ConfigCard"), make<S7ConfigCardWidget>());
        t.insert(QStringLiteral("UdpConfigCard"), make<UdpConfigCardWidget>());
        t.insert(QStringLiteral("MqttConfigCard"), make<MqttConfigCardWidget>());
        t.insert(QStringLiteral("SerialConfigCard"), make<SerialConfigCardWidget>());
        t.insert(QStringLiteral("TcpConfigCard"), make<TcpConfigCardWidget>());
        t.insert(QStringLiteral("RealtimeChart"), make<RealtimeChartWidget>());
        t.insert(QStringLiteral("DigitalTimingChart"), make<DigitalTimingChartWidget>());
        t.insert(QStringLiteral("CanConfigCard"), make<CanConfigCardWidget>());
        return t;
    }();
    return table;
}

void registerWidgetFactory(const QString &type, WidgetFactory factory)
{
    // An empty function is stored too, and createWidget then passes over it to the fallback.
    widgetFactories().insert(type, std::move(factory));
}

HmiWidget *createWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                        const QString &baseDirectory)
{
    // The catalog is asked before the table, so a registered factory alone is not enough: a type
    // without a catalog entry still gives null.
    const WidgetMeta *meta = findWidgetMeta(type);
    if (!meta)
        return nullptr;
    // Every industrial symbol is one class, so only the other types need a table entry.
    WidgetFactory factory = isIndustrialCategory(meta->category) ? make<IndustrialWidget>()
                                                                 : make<PlaceholderWidget>();
    // An entry overrides the fallback, also for an industrial type. The test of *hit matters
    // because calling an empty std::function throws.
    const auto hit = widgetFactories().constFind(type);
    if (hit != widgetFactories().constEnd() && *hit)
        factory = *hit;
    HmiWidget *widget = factory(*meta, parent);
    if (!widget)
        return nullptr;
    widget->setObjectName(type);
    // Nobody is to hear what a widget says while it takes its first properties.
    const bool wasBlocked = widget->blockSignals(true);
    // Applying the bare widget for the directory first cost as much again as the properties.
    widget->m_baseDirectory = baseDirectory;

    QJsonObject merged = meta->defaultProperties();
    // Only the given properties are normalised, not the merged set, so that this object still
    // tells given keys from catalog defaults; the mbFunc test below depends on that. The merge is
    // one level deep: a nested object given here replaces the default one whole.
    const QJsonObject normalized = normalizeWidgetProperties(type, properties, QString());
    for (auto it = normalized.constBegin(); it != normalized.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    // A widget that writes through a named point has only an explicit function code.
    if (!normalized.value(QStringLiteral("mbWritePoint")).toVariant().toString().isEmpty()
        && !normalized.contains(QStringLiteral("mbFunc"))) {
        // With a write point named and no mbFunc given, the default code from the catalog goes; an
        // mbFunc given by the caller stays.
        merged.remove(QStringLiteral("mbFunc"));
    }
    widget->setProperties(merged);
    // Restores the earlier state rather than plain false, so a widget that had blocked its own
    // signals stays blocked.
    widget->blockSignals(wasBlocked);

    // Measured after the properties are applied, since they shape a card's content. A card with
    // minHeight 200 and content of 260 starts at 260; with content of 150 it starts at 200, while
    // its own minimum becomes 150 unless it has a fixed maximum.
    QSize size(meta->defaultWidth, widget->isConnectionCard() ? meta->minHeight : meta->defaultHeight);
    if (widget->isConnectionCard())
        size.setHeight(std::max(size.height(), cardContentHeight(widget, size.width())));
    widget->resize(size);
    return widget;
}

QSize fittedWidgetSize(HmiWidget *widget, const QSize &wanted)
{
    // A null widget simply gives the wanted size back.
    if (!widget || !widget->isConnectionCard())
        return wanted;
    // Only the height can grow; the wanted width is kept and decides how the content wraps.
    return QSize(wanted.width(), std::max(wanted.height(), cardContentHeight(widget, wanted.width())));
}

void refitCardHeight(HmiWidget *widget)
{
    if (!widget)
        return;
    // Both flags are read before cardContentHeight, which can change the minimum and, with it, the
    // height. Take a card at height and minimum 200: content of 150 shrinks it to 150 through the
    // resize below. A card pulled up to 300 stays there for content of 260, but content of 340
    // pushes it to 340 through the new minimum.
    const bool atMinimum = widget->minimumHeight() > 0 && widget->height() == widget->minimumHeight();
    const bool free = widget->maximumHeight() == QWIDGETSIZE_MAX;
    const int height = cardContentHeight(widget, widget->width());
    if (free && atMinimum)
        widget->resize(widget->width(), height);
}

} // namespace vtl

#include "widgetregistry.moc"
