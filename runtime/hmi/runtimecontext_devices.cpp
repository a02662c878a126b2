// The receive entries of a running page for data that does not arrive as plain units:
// decoded CAN frames, the block polling of the Modbus poller and the samples of S7 cards.

#include "runtime/hmi/runtimecontext.h"

#include "comm/link/link.h"
#include "comm/s7/s7client.h"
#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/can/canid.h"
#include "core/common/sourcefilter.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/modbuspoller.h"
#include "runtime/projectdata.h"
#include "runtime/replywaiter.h"

#include <QEvent>

namespace vtl {

namespace {

constexpr quint32 kJ1939PriorityStep = 0x4000000; // the lowest of the three priority bits
// Keeps the low 26 bits of a 29-bit identifier, so that adding 0 to 7 priority steps to the result
// names the same message at every priority.
constexpr quint32 kJ1939BelowPriority = 0x3FFFFFF;
const QString kS7Good = QStringLiteral("good");

} // namespace

// Feeds one frame to its takers in a fixed order: data points that read the decoded message,
// bindings keyed by identifier, then the general message road. Formulas are recalculated once
// after all of them, and the reply waiter sees the frame last, when its values are already in
// place. An inactive page drops the frame for the reply waiter too.
void RuntimeContext::onCanFrameDecoded(const CanFrame &frame, const Message &message, const DataSource &source)
{
    if (!m_active)
        return;
    // The loop walks its own copy of the positions, and each one is checked against the bindings,
    // because applying a value runs code outside this method.
    const QList<int> positions = m_pointBindingIndexes;
    for (int position : positions) {
        if (position < 0 || size_t(position) >= m_bindings.size())
            continue;
        const BindingSpec &binding = m_bindings[size_t(position)];
        if (!bindingMatchesSource(binding, message, source))
            continue;
        const QVariant value = binding.extractValue(message);
        if (value.isValid())
            applyValue(binding, value, source);
    }
    applyCanIdBindings(frame, message, source, canIdKey(frame.id, frame.extended));
    // A reassembled transport payload keeps the priority its sender chose; a signal defined
    // with another priority names the same message.
    const bool internalSegment = frame.isoTp && frame.transportFrames == 0;
    if (frame.extended && frame.transportFrames != 0 && !internalSegment) {
        // For 0x18FEF100 the base is 0x00FEF100. Priority 6 gives the received identifier back and
        // is skipped, since its bindings were served above; priority 3 gives 0x0CFEF100, which is
        // looked up as another key.
        const quint32 base = frame.id & kJ1939BelowPriority;
        for (quint32 priority = 0; priority < 8; ++priority) {
            const quint32 candidate = base + priority * kJ1939PriorityStep;
            if (candidate != frame.id)
                applyCanIdBindings(frame, message, source, canIdKey(candidate, true));
        }
    }
    if (!message.isEmpty())
        applyMessage(message, source);
    // One pass for the whole frame, however many bindings it fed.
    m_projectData->recalculate();
    m_replyWaiter->onCanReply(frame, source);
}

// Values are taken from the raw frame, not from the decoded message. A key without bindings yields
// an empty list, so trying the other priorities costs only a look-up each.
void RuntimeContext::applyCanIdBindings(const CanFrame &frame, const Message &, const DataSource &source,
                                        quint64 key)
{
    const QList<int> positions = m_canBindingIndex.value(key);
    for (int position : positions) {
        if (position < 0 || size_t(position) >= m_bindings.size())
            continue;
        const BindingSpec &binding = m_bindings[size_t(position)];
        if (!matchesSource(SourceFilter{binding.sourceCardId, binding.sourceEndpoint}, source))
            continue;
        // Only the first 16 bytes of the prefix are compared. A frame shorter than that part does
        // not match, and an empty prefix accepts every frame.
        if (!binding.canPrefix.isEmpty() && !frame.data.startsWith(binding.canPrefix.left(16)))
            continue;
        const QVariant value = binding.valueFromCanFrame(frame);
        // A point learns that its signal did not decode; a remote or error frame carries no signal.
        if (value.isValid() || (!binding.pointName.isEmpty() && !frame.remote && !frame.error))
            applyValue(binding, value, source);
    }
}

namespace {

// One hook shared by all contexts of the process, created empty on first use.
std::function<void()> &readPointsCost()
{
    static std::function<void()> cost;
    return cost;
}

} // namespace

void RuntimeContext::setReadPointsCostForTests(std::function<void()> cost)
{
    readPointsCost() = std::move(cost);
}

// Lists the page's bindings first, then the reads registered by other owners. A hidden widget's
// point stays in the list with enabled off instead of being left out.
QList<ModbusReadPoint> RuntimeContext::modbusReadPoints() const
{
    if (readPointsCost())
        readPointsCost()();
    QList<ModbusReadPoint> points;
    for (const BindingSpec &binding : m_bindings) {
        std::optional<ModbusReadPoint> point = modbusReadPointFromBinding(binding);
        if (!point)
            continue;
        // Data points are always read; a widget only while it is shown.
        point->enabled = !binding.pointName.isEmpty() || widgetShown(binding.widgetId);
        points.append(*point);
    }
    for (const auto &entry : m_extraModbusReads) {
        QString ownerId;
        // The registry maps id to object, so the owner's id needs a reverse search. An owner that
        // is not registered leaves the id empty, and its points are still listed.
        for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
            if (it.value() && it.value().data() == entry.first) {
                ownerId = it.key();
                break;
            }
        }
        // Each point is copied, so id and enabled are set on the copy and the registered entry
        // stays as it was. Visibility of the owner is not considered here.
        for (ModbusReadPoint point : entry.second) {
            point.id = ownerId;
            point.enabled = true;
            points.append(point);
        }
    }
    return points;
}

void RuntimeContext::onModbusReadUnavailable(Link &link, const QString &endpoint, const ModbusReadBlock &block,
                                             int fallbackSlave)
{
    // Marking values stale can run other code while the link is only borrowed. If the link is
    // deleted meanwhile, the loop ends before using it again and the signal is not emitted.
    const QPointer<Link> guard(&link);
    for (size_t i = 0; i < m_bindings.size() && guard; ++i) {
        const BindingSpec &binding = m_bindings[i];
        if (binding.parseMode != kParseModeModbus)
            continue;
        if (!binding.pointName.isEmpty()) {
            // The failed block is compared with the source of the value now held, so a value that
            // has since come from another device keeps its state.
            const PointState state = m_projectData->pointState(binding.pointName);
            if (blockCoversSource(binding, state.source, link, endpoint, block, fallbackSlave))
                m_projectData->markStale(binding.pointName, state.source.token);
            continue;
        }
        auto it = m_widgetStates.find(binding.widgetId);
        if (it == m_widgetStates.end())
            continue;
        const PointState state = it->state();
        if (blockCoversSource(binding, state.source, link, endpoint, block, fallbackSlave)
            && it->markStale(state.source.token)) {
            // Read again after marking, because the copy taken above still holds the state from
            // before. The display is touched only when markStale reports true.
            const PointState stale = it->state();
            showPointState(binding, stale);
        }
    }
    m_projectData->recalculate();
    if (guard)
        Q_EMIT modbusReadUnavailable(link, endpoint, block, fallbackSlave);
}

// True only if the held value came from this very link and endpoint, and the block asked the same
// slave with the same function for the binding's whole address range. A zero token matches
// nothing.
bool RuntimeContext::blockCoversSource(const BindingSpec &binding, const DataSource &source, Link &link,
                                       const QString &endpoint, const ModbusReadBlock &block,
                                       int fallbackSlave) const
{
    if (source.token == 0 || source.cardId != link.cardId() || !link.matchesEndpoint(source.token, endpoint))
        return false;
    const std::optional<ModbusReadPoint> point = modbusReadPointFromBinding(binding);
    if (!point)
        return false;
    // A slave number below 1 means that the binding names none, so the poller's fallback slave is
    // used.
    const int slave = point->slave < 1 ? fallbackSlave : point->slave;
    if (slave != block.slave || block.function != modbusReadFunctionForArea(point->area))
        return false;
    // A negative filter accepts any function code.
    if (binding.mbFcFilter >= 0 && binding.mbFcFilter != block.function)
        return false;
    // The range must lie entirely inside the block. With start 100 and count 10, a point at 108 of
    // 2 registers ends at 110 and is covered; one at 109 would end at 111 and is not.
    return point->address >= block.start && point->address + point->count <= block.start + block.count;
}

// Unlike the Modbus list, hidden widgets are left out altogether. Items of registered owners are
// added whatever their visibility, and duplicates are not merged here.
QList<S7::ReadItem> RuntimeContext::s7ReadItems() const
{
    QList<S7::ReadItem> items;
    for (const BindingSpec &binding : m_bindings) {
        if (!binding.s7 || (binding.pointName.isEmpty() && !widgetShown(binding.widgetId)))
            continue;
        items.append(S7::ReadItem{binding.sourceCardId, *binding.s7});
    }
    for (auto it = m_extraS7Reads.cbegin(); it != m_extraS7Reads.cend(); ++it)
        items += it.value();
    return items;
}

void RuntimeContext::pollS7()
{
    // Runs every 100 ms, so a widget hidden behind a tab page stops being read within a tick.
    if (m_active)
        m_s7Client->setReadItems(s7ReadItems());
}

// Only observes: the event goes on to the base filter. On show, old values are marked before the
// poller is told to look again, so a fresh reading cannot be overwritten by the stale mark.
bool RuntimeContext::eventFilter(QObject *watched, QEvent *event)
{
    // Not a window coming back from being minimised: the page's own widgets shown again.
    if (event->type() == QEvent::Show && !event->spontaneous() && m_active)
        markUnreadWhileHidden(watched);
    // A widget read only while shown: the poller looks at its read points again.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous()
        && m_modbusPoller)
        m_modbusPoller->readPointsChanged();
    return QObject::eventFilter(watched, event);
}

void RuntimeContext::markUnreadWhileHidden(QObject *object)
{
    // The id travels as a dynamic property on the object. The comparison below rejects an object
    // whose id now belongs to another widget, and one that shows nothing current has nothing to
    // mark.
    const QString id = object->property("vtlWidgetId").toString();
    HmiWidget *target = widget(id);
    if (!target || target != object || target->dataState() != HmiWidget::DataState::Current)
        return;
    // Polled values (Modbus reads, S7 items) are not read while their widget is hidden; values
    // that arrive on their own (received text, a local slave's table) were never held back.
    const QString detail = tr("隐藏期间未读取，等待下一次读取");
    for (const BindingSpec &binding : m_bindings) {
        if (binding.widgetId != id || !binding.pointName.isEmpty())
            continue;
        // The S7 branch sets state and badge on the widget itself, without going through its
        // source arbiter.
        if (binding.s7) {
            target->setDataState(HmiWidget::DataState::NotCurrent);
            target->setQualityBadge(qualityText(ProjectData::Stale), detail);
            continue;
        }
        if (binding.parseMode != kParseModeModbus)
            continue;
        // The arbiter must hold an accepted value that a Modbus master read; a value from any
        // other source stays current.
        const auto it = m_widgetStates.find(id);
        if (it == m_widgetStates.end() || !it->accepted || !it->accepted->source.fromModbusMaster
            || !it->markStale(it->accepted->source.token))
            continue;
        // The explanation is added to a copy for display, and only if the state brings no detail
        // of its own.
        PointState stale = it->state();
        if (stale.detail.isEmpty())
            stale.detail = detail;
        showPointState(binding, stale);
    }
}

void RuntimeContext::onS7Sample(const S7::Sample &sample)
{
    if (!m_active)
        return;
    const bool good = sample.quality == kS7Good;
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        const BindingSpec &binding = m_bindings[i];
        // Card, address text and type name must all be equal, so one address read as two types
        // feeds separate bindings.
        if (!binding.s7 || binding.sourceCardId != sample.cardId || binding.s7->address.text != sample.address
            || binding.s7->type.name != sample.dataType)
            continue;
        if (!binding.pointName.isEmpty()) {
            DataSource source;
            source.cardId = sample.cardId;
            if (good) {
                // A good sample can still fail conversion: the point then gets an invalid value
                // marked ConversionFailed, with the expression as its detail.
                const QVariant converted = binding.convert(sample.value);
                const bool valid = converted.isValid();
                m_projectData->setPointValue(binding.pointName, converted, source,
                                             valid ? ProjectData::Valid : ProjectData::ConversionFailed,
                                             sample.timestamp, valid ? QString() : binding.expression);
            } else {
                m_projectData->setPointValue(binding.pointName, QVariant(), source, ProjectData::Stale,
                                             sample.timestamp, QString());
            }
            continue;
        }
        HmiWidget *target = widget(binding.widgetId);
        if (!target)
            continue;
        // The qualified call picks QObject's own setProperty whatever HmiWidget declares under
        // that name. Both properties are set for bad samples as well, and before the value is
        // applied.
        target->QObject::setProperty("s7Quality", sample.quality);
        target->QObject::setProperty("s7Timestamp", sample.timestamp);
        if (good) {
            target->setToolTip(QString());
            applyValue(binding, sample.value, DataSource());
            continue;
        }
        // A failed read never clears what the widget shows; it only says the value is old.
        if (target->dataState() == HmiWidget::DataState::Current)
            target->setDataState(HmiWidget::DataState::NotCurrent);
        target->setQualityBadge(qualityText(ProjectData::Stale), sample.quality);
    }
    // Recalculated before the signal, so listeners find derived values already up to date. The
    // signal goes out for every sample, even one that no binding takes.
    m_projectData->recalculate();
    Q_EMIT s7Sample(sample);
}

} // namespace vtl
