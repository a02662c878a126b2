// The receive road of a running page for units (raw frames with their decoded message):
// which bindings a unit concerns, and how a value reaches a data point or a widget.

#include "runtime/hmi/runtimecontext.h"

#include "comm/link/link.h"
#include "comm/s7/s7client.h"
#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/binding/valueconversion.h"
#include "core/binding/valueextraction.h"
#include "core/catalog/widgetmeta.h"
#include "core/common/sourcefilter.h"
#include "gui/longtask.h"
#include "runtime/commhub.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/modbuspoller.h"
#include "runtime/projectdata.h"
#include "runtime/replywaiter.h"

#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace vtl {

namespace {

bool isGood(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

// Widgets that show "no value" themselves, so an invalid value is news to them too.
bool isLenientType(const QString &type)
{
    return type == QLatin1String("DigitalTimingChart") || type == QLatin1String("RotaryEncoder")
        || type == QLatin1String("StatusWordPanel") || type == QLatin1String("BmsCellMatrix")
        || type == QLatin1String("DcPowerSupply");
}

bool isCompositeType(const QString &type)
{
    return type == QLatin1String("BmsCellMatrix") || type == QLatin1String("DcPowerSupply");
}

// Widgets that interpret the raw value themselves.
bool takesRawValue(const QString &type)
{
    return isCompositeType(type) || type == QLatin1String("StatusWordPanel")
        || type == QLatin1String("DigitalTimingChart") || type == QLatin1String("RotaryEncoder")
        || type == QLatin1String("NumericDisplay");
}

// Displays whose look is their last value alone: the same value again changes nothing they
// show. Not the inputs (an operator's edit may stand in for the value last received), nor the
// widgets that take every sample or note when a value comes.
bool showsOnlyItsLastValue(const QString &type)
{
    return type == QLatin1String("NumericDisplay") || type == QLatin1String("GaugeMeter")
        || type == QLatin1String("LEDIndicator") || type == QLatin1String("ProgressBar")
        || type == QLatin1String("ProgressRingDisplay") || type == QLatin1String("Label");
}

// Whether the message carries the binding's field at all, even without a usable value.
bool fieldPresent(const BindingSpec &binding, const Message &message)
{
    if (binding.parseMode == kParseModeKeyValue)
        return message.contains(binding.key);
    if (binding.parseMode != kParseModeJsonPath)
        return false;
    const qsizetype dot = binding.jsonPath.indexOf(QLatin1Char('.'));
    const QString field = dot < 0 ? binding.jsonPath : binding.jsonPath.left(dot);
    if (!message.contains(field))
        return false;
    if (dot < 0)
        return true;
    bool found = false;
    jsonPathValue(message.value(field), binding.jsonPath.mid(dot + 1), &found);
    return found;
}

SourceFilter filterOf(const BindingSpec &binding)
{
    return SourceFilter{binding.sourceCardId, binding.sourceEndpoint};
}

} // namespace

void RuntimeContext::connectReceiveRoads()
{
    connect(m_hub, &CommHub::unitReceived, this, &RuntimeContext::onUnitReceived);
    connect(m_hub, &CommHub::canFrameDecoded, this, &RuntimeContext::onCanFrameDecoded);
    connect(m_hub, &CommHub::streamClosed, this, &RuntimeContext::onStreamClosed);
    connect(m_projectData, &ProjectData::valuesChanged, this, &RuntimeContext::onValuesChanged);
    connect(m_s7Client, &S7Client::sampleReceived, this, &RuntimeContext::onS7Sample);
    connect(m_s7PollTimer, &QTimer::timeout, this, &RuntimeContext::pollS7);
}

void RuntimeContext::onUnitReceived(const QByteArray &bytes, const Message &message, const DataSource &source)
{
    if (!m_active)
        return;
    if (!bytes.isEmpty())
        applyUnit(bytes, source, message.isEmpty());
    if (!message.isEmpty()) {
        applyMessage(message, source);
        m_projectData->recalculate();
    }
}

void RuntimeContext::applyUnit(const QByteArray &bytes, const DataSource &source, bool recalculateEach)
{
    // Points fed from one frame shape change together, frame by frame, so calculated points
    // never see half of a frame.
    using Values = std::vector<std::pair<size_t, QList<QVariant>>>;
    std::map<std::pair<QByteArray, QByteArray>, Values> groups;
    for (const int position : bindingsForCard(source)) {
        const size_t i = size_t(position);
        if (i >= m_bindings.size())
            break; // the page was reset by a widget
        BindingSpec &binding = m_bindings[i];
        if (binding.parseMode != kParseModeHexBytes || !matchesSource(filterOf(binding), source))
            continue;
        if (binding.pointName.isEmpty()) {
            const QList<QVariant> values = binding.valuesFromBytes(bytes, source.token, false);
            for (const QVariant &value : values) {
                if (i >= m_bindings.size())
                    return; // the page was reset by a widget
                applyValue(m_bindings[i], value, source);
            }
            continue;
        }
        groups[std::make_pair(binding.frameHeader, binding.frameTail)].emplace_back(
            i, binding.valuesFromBytes(bytes, source.token, true));
    }
    for (const auto &group : groups) {
        qsizetype passes = 0;
        for (const auto &member : group.second)
            passes = qMax(passes, member.second.size());
        for (qsizetype pass = 0; pass < passes; ++pass) {
            for (const auto &member : group.second) {
                if (pass < member.second.size() && member.first < m_bindings.size())
                    applyValue(m_bindings[member.first], member.second.at(pass), source);
            }
            if (recalculateEach)
                m_projectData->recalculate();
        }
    }
}

MessageRelay *RuntimeContext::messagesOf(const QString &cardId)
{
    const QString key = cardId == QLatin1String("@all") ? QString() : cardId;
    if (m_messageRelays.isEmpty()) {
        connect(m_hub, &CommHub::messageReceived, this, [this](const Message &message, const DataSource &source) {
            // Taken by value: a widget called may ask for a relay of its own meanwhile.
            if (!source.cardId.isEmpty()) {
                if (MessageRelay *const own = m_messageRelays.value(source.cardId))
                    Q_EMIT own->messageReceived(message, source);
            }
            if (MessageRelay *const any = m_messageRelays.value(QString()))
                Q_EMIT any->messageReceived(message, source);
        });
    }
    MessageRelay *&relay = m_messageRelays[key];
    if (!relay)
        relay = new MessageRelay(this);
    return relay;
}

QList<int> RuntimeContext::bindingsForCard(const DataSource &source) const
{
    const QList<int> own = m_bindingsOfCard.value(source.cardId);
    if (own.isEmpty())
        return m_bindingsOfAnyCard;
    if (m_bindingsOfAnyCard.isEmpty())
        return own;
    QList<int> both;
    both.reserve(own.size() + m_bindingsOfAnyCard.size());
    std::merge(own.cbegin(), own.cend(), m_bindingsOfAnyCard.cbegin(), m_bindingsOfAnyCard.cend(),
               std::back_inserter(both));
    return both;
}

void RuntimeContext::applyMessage(const Message &message, const DataSource &source)
{
    std::optional<bool> ofPolledSlave;
    for (const int position : bindingsForCard(source)) {
        if (size_t(position) >= m_bindings.size())
            break; // the page was reset by a widget
        const BindingSpec &binding = m_bindings[size_t(position)];
        if (!bindingMatchesSource(binding, message, source, ofPolledSlave))
            continue;
        // CAN data reaches points through the identifier index only.
        if (source.fromCan && !binding.pointName.isEmpty())
            continue;
        const QVariant value = binding.extractValue(message);
        if (!isGood(value)) {
            const bool lenient = !binding.pointName.isEmpty() || isLenientType(binding.widgetType);
            if (!lenient || !fieldPresent(binding, message))
                continue;
        }
        applyValue(binding, value, source);
    }
}

bool RuntimeContext::bindingMatchesSource(const BindingSpec &binding, const Message &message,
                                          const DataSource &source) const
{
    std::optional<bool> ofPolledSlave;
    return bindingMatchesSource(binding, message, source, ofPolledSlave);
}

bool RuntimeContext::bindingMatchesSource(const BindingSpec &binding, const Message &message,
                                          const DataSource &source, std::optional<bool> &ofPolledSlave) const
{
    LongTask::spendMessageOfferedCost();
    const QString &mode = binding.parseMode;
    if (!parseModeReadsMessages(mode))
        return false;
    if (!matchesSource(filterOf(binding), source))
        return false;
    if (mode != kParseModeModbus)
        return true;
    if (source.fromLocalSlave)
        return true;
    if (!source.fromModbusMaster)
        return false;
    if (binding.mbSlaveFilter >= 0)
        return true; // extractValue applies the binding's own filter
    // Without its own filter a binding takes only the replies of the slave the poller reads.
    if (!ofPolledSlave) {
        Link *link = m_hub->linkForSource(source);
        bool ok = false;
        const qlonglong slave = link ? message.value(QStringLiteral("slave")).toLongLong(&ok) : 0;
        ofPolledSlave = ok && slave == m_modbusPoller->optionsForLink(link).slave;
    }
    return *ofPolledSlave;
}

void RuntimeContext::applyValue(const BindingSpec &binding, const QVariant &value, const DataSource &source)
{
    const bool good = isGood(value);
    if (!binding.pointName.isEmpty()) {
        const QVariant converted = good ? binding.convert(value) : QVariant();
        const ProjectData::Quality quality = !good ? ProjectData::Invalid
            : converted.isValid()                  ? ProjectData::Valid
                                                   : ProjectData::ConversionFailed;
        m_projectData->setPointValue(binding.pointName, converted, source, quality, QDateTime(),
                                     quality == ProjectData::ConversionFailed ? binding.expression : QString());
        return;
    }
    if (!widget(binding.widgetId))
        return;
    if (binding.parseMode == kParseModeDataPoint || binding.parseMode == kParseModeS7) {
        if (good)
            showPointState(binding, PointState{value, source, QDateTime(), ProjectData::Valid, QString()});
        return;
    }
    SourceArbiter &arbiter = m_widgetStates[binding.widgetId];
    arbiter.offer(value, source, QDateTime(), good ? ProjectData::Valid : ProjectData::Invalid, QString());
    showPointState(binding, arbiter.state());
}

void RuntimeContext::showPointState(const BindingSpec &binding, const PointState &state)
{
    HmiWidget *target = widget(binding.widgetId);
    if (!target)
        return;
    const bool repeatsShowNothing = showsOnlyItsLastValue(binding.widgetType);
    if (state.quality != ProjectData::Valid) {
        const bool invalid = state.quality == ProjectData::Invalid;
        target->setDataState(invalid ? HmiWidget::DataState::Current : HmiWidget::DataState::NotCurrent);
        target->setQualityBadge(qualityText(state.quality), state.detail);
        if (invalid)
            target->showValue(QVariant(), binding, repeatsShowNothing);
        return;
    }
    target->setDataState(HmiWidget::DataState::Current);
    const QString &type = binding.widgetType;
    QVariant value = state.value;
    const bool composite = isCompositeType(type)
        && (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList);
    if (!composite && !binding.expression.trimmed().isEmpty()) {
        value = binding.convert(value);
        if (!value.isValid()) {
            target->setQualityBadge(qualityText(ProjectData::ConversionFailed), binding.expression);
            target->showValue(QVariant(), binding, repeatsShowNothing);
            return;
        }
    }
    target->setQualityBadge(QString(), QString());

    bool raw = takesRawValue(type);
    if (!raw && (type == QLatin1String("ProgressBar") || type == QLatin1String("GaugeMeter"))) {
        const QJsonValue ranges = target->property(QStringLiteral("colorRanges"));
        raw = ranges.isArray() && !ranges.toArray().isEmpty();
    }
    if (raw) {
        target->showValue(value, binding, repeatsShowNothing);
    } else if (target->meta() && isIndustrialCategory(target->meta()->category)) {
        const std::optional<double> number = variantToFiniteDouble(value);
        target->showValue(number ? QVariant(*number) : QVariant(), binding, repeatsShowNothing);
    } else {
        target->showValue(binding.valueForWidget(value), binding, repeatsShowNothing);
    }
}

void RuntimeContext::onValuesChanged(const Message &values)
{
    if (!m_active)
        return;
    // The bindings of the changed points, taken in binding order as a walk of all would.
    QVarLengthArray<int, 64> positions;
    for (const Message::Entry &entry : values.entries()) {
        const auto found = m_bindingsOfDataPoint.constFind(entry.first);
        if (found != m_bindingsOfDataPoint.cend())
            positions.append(found->constData(), found->size());
    }
    if (values.size() > 1) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    for (const int position : std::as_const(positions)) {
        const size_t i = size_t(position);
        if (i >= m_bindings.size())
            break; // the page was reset by a widget
        LongTask::spendMessageOfferedCost();
        const QString name = m_bindings[i].key;
        if (HmiWidget *target = widget(m_bindings[i].widgetId)) {
            const PointState state = m_projectData->pointState(name);
            if (state.quality == ProjectData::Waiting || state.quality == ProjectData::Valid)
                target->setQualityBadge(QString(), QString());
            else
                target->setQualityBadge(qualityText(state.quality), state.detail);
            if (state.quality > ProjectData::Valid)
                target->setDataState(HmiWidget::DataState::NotCurrent);
        }
        if (i < m_bindings.size())
            applyValue(m_bindings[i], values.value(name), DataSource());
    }
}

void RuntimeContext::onStreamClosed(const DataSource &source, Link *)
{
    if (!m_active)
        return;
    // Replies that waited on that stream: its send token is gone, so the prune drops them.
    onLinksChanged();
    for (BindingSpec &binding : m_bindings)
        binding.dropFrameBuffer(source.token);
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        auto it = m_widgetStates.find(m_bindings[i].widgetId);
        if (it == m_widgetStates.end() || !it->forgetToken(source.token))
            continue;
        const PointState state = it->state();
        showPointState(m_bindings[i], state);
    }
    m_projectData->forgetSource(source.token);
}

bool RuntimeContext::widgetShown(const QString &id) const
{
    const auto *object = qobject_cast<const QWidget *>(widgetObject(id));
    return object && object->isVisible();
}

} // namespace vtl
