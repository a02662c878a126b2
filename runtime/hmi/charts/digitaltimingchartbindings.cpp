// Per-channel mode of the timing chart: every channel's binding, read and resolved at attach,
// sets that channel's level from data points or CAN signals through its own arbitration.
#include "runtime/hmi/charts/digitaltimingchartwidget.h"

#include "comm/can/canlink.h"
#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/can/cansignalset.h"
#include "core/project/widgetsettingchecks.h"
#include "runtime/commhub.h"
#include "runtime/hmi/charts/digitaltimingplot.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/projectdata.h"

namespace vtl {

// Rebuilds the list from the properties, so each channel starts with fresh arbitration. A channel
// whose binding cannot be read or whose source does not resolve keeps an empty spec, and the
// handlers below pass over it.
void DigitalTimingChartWidget::bindChannels()
{
    RuntimeContext *context = runtime();
    if (!context)
        return;
    const QJsonObject props = properties();
    const int n = vtl::curveCount(typeName(), props);
    m_channelBindings = QList<ChannelBinding>(n);
    for (int i = 0; i < n; ++i) {
        // readBindingSpec expects a whole widget, so each channel's binding is wrapped in one of
        // its own.
        QJsonObject widget;
        widget.insert(QStringLiteral("type"), typeName());
        widget.insert(QStringLiteral("binding"), readBindingObject(props, i));
        widget.insert(QStringLiteral("properties"), props); // marks the channels as per-channel
        std::optional<BindingSpec> spec = readBindingSpec(widget);
        if (spec && context->resolveBindingSource(*spec, nullptr))
            m_channelBindings[i].spec = std::move(spec);
    }
    // All three signals are connected whatever modes the channels use; each handler picks out the
    // channels it concerns.
    trackConnection(connect(context->projectData(), &ProjectData::valuesChanged, this,
                            [this](const Message &values) { onPointValues(values); }));
    trackConnection(connect(context->commHub(), &CommHub::canFrameDecoded, this,
                            [this](const CanFrame &frame, const Message &decoded, const DataSource &source) {
                                onCanFrameDecoded(frame, decoded, source);
                            }));
    trackConnection(connect(context->commHub(), &CommHub::streamClosed, this,
                            [this](const DataSource &source, Link *) { onStreamClosed(source); }));
}

// Starts a new sample at the current time from the newest plotted levels, so a handler sets only
// the channels its event concerns and the others carry on unchanged. With nothing plotted yet the
// levels keep their defaults.
TimingSample DigitalTimingChartWidget::workingSample() const
{
    TimingSample sample;
    sample.time = clockSeconds();
    if (!m_plot->samples().empty()) {
        sample.levels = m_plot->samples().back().levels;
        sample.known = m_plot->samples().back().known;
    }
    return sample;
}

// The level is judged after the spec's conversion, and only exact values count: 0 is low, 1 is
// high, while 0.5, 2 or a text that is no number give no level.
std::optional<bool> DigitalTimingChartWidget::levelOf(const BindingSpec &spec, const QVariant &raw) const
{
    const std::optional<double> x = variantToFiniteDouble(spec.convert(raw));
    if (x && *x == 0.0)
        return false;
    if (x && *x == 1.0)
        return true;
    return std::nullopt;
}

// Reads the level the arbiter currently accepts; an accepted state that is not valid, or has no
// value, gives no level.
std::optional<bool> DigitalTimingChartWidget::arbitratedLevel(const SourceArbiter &state)
{
    const PointState accepted = state.state();
    if (accepted.quality != ProjectData::Valid || !accepted.value.isValid())
        return std::nullopt;
    return accepted.value.toBool();
}

void DigitalTimingChartWidget::onPointValues(const Message &values)
{
    const RuntimeContext *context = runtime();
    if (m_channelBindings.isEmpty() || !context || !context->isActive())
        return;
    // One sample for the whole message, so channels that change together share one time.
    TimingSample sample = workingSample();
    for (int i = 0; i < m_channelBindings.size() && i < kTimingMaxChannels; ++i) {
        const std::optional<BindingSpec> &spec = m_channelBindings[i].spec;
        // A key missing from the message leaves the channel as it is, while a key with an unusable
        // value takes its level away. These channels bypass sourceState, which serves the CAN
        // modes only.
        if (!spec || spec->parseMode != kParseModeDataPoint || !values.contains(spec->key))
            continue;
        sample.setChannel(i, levelOf(*spec, values.value(spec->key)));
    }
    recordSample(sample);
}

void DigitalTimingChartWidget::onCanFrameDecoded(const CanFrame &frame, const Message &decoded,
                                                 const DataSource &source)
{
    RuntimeContext *context = runtime();
    // Remote frames carry no data and error frames no signal, so neither may touch a level.
    if (!context || !context->isActive() || frame.remote || frame.error)
        return;
    TimingSample sample = workingSample();
    for (int i = 0; i < m_channelBindings.size() && i < kTimingMaxChannels; ++i) {
        ChannelBinding &channel = m_channelBindings[i];
        if (!channel.spec)
            continue;
        const BindingSpec &spec = *channel.spec;
        // An empty card id and "@all" both accept every card.
        const bool cardOk = spec.sourceCardId.isEmpty() || spec.sourceCardId == QLatin1String("@all")
            || spec.sourceCardId == source.cardId;
        // An empty endpoint accepts any source. The peer counts only if the source also names a
        // subchannel: endpoint "A" matches subchannel "B" with peer "A", but not an empty
        // subchannel with peer "A".
        const bool endpointOk = spec.sourceEndpoint.isEmpty() || spec.sourceEndpoint == source.subchannel
            || (!source.subchannel.isEmpty() && spec.sourceEndpoint == source.peer);
        if (!cardOk || !endpointOk)
            continue;
        QVariant raw;
        if (spec.parseMode == kParseModeCanSignalName) {
            raw = spec.extractValue(decoded);
            if (!raw.isValid()) {
                // A signal the link's database lists for this frame but the decoding missed has
                // no level; one it does not list leaves the channel as it is.
                const auto *link = qobject_cast<const CanLink *>(context->commHub()->linkForSource(source));
                // The shared pointer keeps the signal set alive during the lookup. Without a CAN
                // link or a set nothing shows that the signal belongs to this frame, so the
                // channel stays unchanged.
                const std::shared_ptr<const CanSignalSet> set = link ? link->signalSet() : nullptr;
                if (!set || !set->containsSignal(CanId{frame.id, frame.extended}, spec.key))
                    continue;
            }
        } else if (spec.parseMode == kParseModeCanSignal) {
            // Another id, or data that does not begin with the prefix, means the frame is not this
            // channel's: its level stays.
            if (!spec.matchesCanFrameId(frame) || (!spec.canPrefix.isEmpty() && !frame.data.startsWith(spec.canPrefix)))
                continue;
            raw = spec.valueFromCanFrame(frame);
        } else {
            continue;
        }
        // From here the frame does concern the channel. A value that yields no level is offered as
        // invalid instead of being skipped, so the arbiter learns that this source has lost its
        // value.
        const std::optional<bool> level = raw.isValid() ? levelOf(spec, raw) : std::nullopt;
        channel.sourceState.offer(level ? QVariant(*level) : QVariant(), source, QDateTime(),
                                  level ? ProjectData::Valid : ProjectData::Invalid, QString());
        // Takes the arbiter's decision, not this frame's level, because the accepted state may
        // come from another source.
        sample.setChannel(i, arbitratedLevel(channel.sourceState));
    }
    recordSample(sample);
}

// Withdraws what a closed stream had contributed. Channels whose arbiter held nothing under the
// token keep their level; the others are read again and may end up without one.
void DigitalTimingChartWidget::onStreamClosed(const DataSource &source)
{
    const RuntimeContext *context = runtime();
    if (source.token == 0 || !context || !context->isActive())
        return;
    TimingSample sample = workingSample();
    for (int i = 0; i < m_channelBindings.size() && i < kTimingMaxChannels; ++i) {
        ChannelBinding &channel = m_channelBindings[i];
        if (channel.sourceState.forgetToken(source.token))
            sample.setChannel(i, arbitratedLevel(channel.sourceState));
    }
    recordSample(sample);
}

} // namespace vtl
