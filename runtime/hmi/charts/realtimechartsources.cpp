// The run-time half of the realtime chart: the curves' sources at attach and the road of every
// incoming value into a curve's history.
#include "runtime/hmi/charts/realtimechartwidget.h"

#include "comm/can/canlink.h"
#include "comm/link/link.h"
#include "comm/modbus/modbusreadplan.h"
#include "comm/s7/s7records.h"
#include "core/binding/bindingobject.h"
#include "core/common/sourcefilter.h"
#include "kit/components/basic/label.h"
#include "runtime/charts/charthistory.h"
#include "runtime/commhub.h"
#include "runtime/hmi/charts/chartplot.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/projectdata.h"

#include <QSet>
#include <QTimer>

namespace vtl {

// Restores the user's view settings, rebuilds the curves from the properties, tells the context
// which registers to poll, and then connects only the signals that some curve can use. The curves
// must be final before the connections are made, because both the read lists and the choice of
// signals are taken from them.
void RealtimeChartWidget::onRuntimeAttached()
{
    RuntimeContext *context = runtime();
    if (!context)
        return;
    // The current m_displayPoints is the fallback when nothing was stored, and setDisplayPoints
    // clamps whatever comes back.
    setDisplayPoints(loadUiState(QStringLiteral("displayPoints"), m_displayPoints).toInt());
    for (int i = 0; i < m_plot->seriesCount(); ++i)
        m_plot->setSeriesVisible(i, loadUiState(QStringLiteral("visibleCurve%1").arg(i), true).toBool());
    refresh();

    // Fresh curves start with no quality and no source state from an earlier attach. Histories and
    // plot series are not rebuilt here; they are matched to the curves by index.
    m_curves = buildCurves();
    for (ChartCurve &curve : m_curves) {
        // Without its binding the curve is skipped by the loops below and by the handlers, so the
        // quality set here is what remains to explain it.
        if (curve.binding && !context->resolveBindingSource(*curve.binding, nullptr)) {
            curve.quality = ProjectData::SourceMisconfigured;
            curve.binding.reset();
        }
    }
    // What reaches the curves through the hub: curves of data points take none of it, and a page
    // of many such charts would hand each received message and each closed stream to all of them.
    m_hasCanSignalCurves = false;
    bool takesMessages = false;
    bool takesBytes = false;
    bool takesStreams = false;
    for (const ChartCurve &curve : m_curves) {
        if (!curve.binding || curve.binding->parseMode == kParseModeDataPoint)
            continue;
        const QString &mode = curve.binding->parseMode;
        // Kept in a member, unlike the other flags, because onCanFrames tests it again for each
        // batch.
        m_hasCanSignalCurves = m_hasCanSignalCurves || mode == kParseModeCanSignal;
        takesBytes = takesBytes || mode == kParseModeHexBytes;
        takesMessages = takesMessages || parseModeReadsMessages(mode);
        takesStreams = true;
    }

    // Connected whatever the curves are; onPointValues picks out the data point curves and their
    // keys itself.
    trackConnection(connect(context->projectData(), &ProjectData::valuesChanged, this,
                            [this](const Message &values) { onPointValues(values); }));

    QList<S7::ReadItem> s7Reads;
    QList<ModbusReadPoint> modbusReads;
    for (const ChartCurve &curve : m_curves) {
        if (!curve.binding)
            continue;
        if (curve.binding->s7)
            s7Reads.append(S7::ReadItem{curve.binding->sourceCardId, *curve.binding->s7});
        // A binding that describes no Modbus read adds nothing to the list.
        if (std::optional<ModbusReadPoint> point = modbusReadPointFromBinding(*curve.binding))
            modbusReads.append(*point);
    }
    // Registered under this chart, even with an empty list. Detaching and the destructor pass
    // empty lists to withdraw the reads again.
    context->registerS7Reads(this, s7Reads);
    trackConnection(connect(context, &RuntimeContext::s7Sample, this,
                            [this](const S7::Sample &sample) { onS7Sample(sample); }));
    context->registerModbusReads(this, modbusReads);

    CommHub *hub = context->commHub();
    if (takesMessages) {
        // The messages of the cards the curves read, each once: a curve of every card's takes
        // them all.
        QSet<QString> cards;
        for (const ChartCurve &curve : m_curves) {
            if (!curve.binding || !parseModeReadsMessages(curve.binding->parseMode))
                continue;
            const QString &card = curve.binding->sourceCardId;
            // "@all" and an empty card id fall together into one entry, the one that stands for
            // every card.
            cards.insert(card == QLatin1String("@all") ? QString() : card);
        }
        // Curves on card A and on "@all" would otherwise give two relays, and a message from A
        // would reach onMessage twice and be plotted twice on each curve it matches.
        if (cards.contains(QString()))
            cards = {QString()};
        for (const QString &card : std::as_const(cards)) {
            trackConnection(connect(context->messagesOf(card), &MessageRelay::messageReceived, this,
                                    [this](const Message &message, const DataSource &source) {
                                        onMessage(message, source);
                                    }));
        }
    }
    if (takesStreams) {
        trackConnection(connect(context, &RuntimeContext::modbusReadUnavailable, this,
                                [this](Link &link, const QString &endpoint, const ModbusReadBlock &block, int slave) {
                                    onModbusReadUnavailable(link, endpoint, block, slave);
                                }));
    }
    if (takesBytes) {
        trackConnection(connect(hub, &CommHub::rawReceived, this,
                                [this](const QByteArray &bytes, const DataSource &source) { onRawBytes(bytes, source); }));
    }
    if (m_hasCanSignalCurves) {
        trackConnection(connect(hub, &CommHub::canFrames, this,
                                [this](CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source) {
                                    onCanFrames(link, frames, sent, source);
                                }));
    }
    if (takesStreams) {
        trackConnection(connect(hub, &CommHub::streamClosed, this,
                                [this](const DataSource &source, Link *) { onStreamClosed(source); }));
    }
    trackConnection(connect(context, &RuntimeContext::activeChanged, this,
                            [this](bool active) { onActiveChanged(active); }));
}

// Withdraws the polling and empties the histories, so a later attach starts with no old samples.
// The clearing comes before refresh(), which then draws empty windows; loaded comparison curves
// stay.
void RealtimeChartWidget::onRuntimeDetached()
{
    if (RuntimeContext *context = runtime()) {
        context->registerModbusReads(this, {});
        context->registerS7Reads(this, {});
    }
    for (const auto &history : m_histories)
        history->clear();
    refresh();
}

// False without a runtime context as well, so a handler that has passed this check may use
// runtime() directly, as onPointValues does.
bool RealtimeChartWidget::pageActive() const
{
    const RuntimeContext *context = runtime();
    return context && context->isActive();
}

// The common entry for S7 samples, messages, raw bytes and CAN frames. The value is turned into a
// number by the binding, passed to the curve's source arbiter, and the state that results goes to
// recordState. A curve without a binding takes nothing.
void RealtimeChartWidget::offerSample(int index, const QVariant &value, const DataSource &source)
{
    if (index < 0 || size_t(index) >= m_curves.size() || !m_curves[size_t(index)].binding)
        return;
    ChartCurve &curve = m_curves[size_t(index)];
    const std::optional<double> x = curve.binding->numericValue(value);
    // A value with no numeric reading is dropped before the arbiter sees it, so it changes neither
    // the curve's quality nor its source.
    if (!x)
        return;
    curve.sourceState.offer(QVariant(*x), source, QDateTime(), ProjectData::Valid, QString());
    recordState(index, curve.sourceState.state());
}

// Every change of a curve's state while attached ends here, whichever handler it came from. A
// valid state adds a sample to the history; another quality adds no point and only changes what
// the legend says.
void RealtimeChartWidget::recordState(int index, const PointState &state)
{
    if (index < 0 || size_t(index) >= m_curves.size())
        return;
    // Read before it is overwritten, for the comparison at the end.
    const int previous = m_curves[size_t(index)].quality;
    m_curves[size_t(index)].quality = state.quality;
    if (state.quality == ProjectData::Valid) {
        // During a pause the quality is still followed, but samples are dropped, not queued:
        // resuming leaves no gap on the sample axis and brings nothing back.
        if (m_paused || size_t(index) >= m_histories.size())
            return;
        QString error;
        if (m_histories[size_t(index)]->append(state.value.toDouble(), &error)) {
            scheduleRefresh();
        } else if (!error.isEmpty()) {
            // Only a refusal that gives a reason is reported; one without a reason passes silently
            // and asks for no refresh.
            m_statusLabel->setText(tr("记录失败: %1").arg(error));
        }
        return;
    }
    // Repeated reports of the same bad quality, such as one for each failed poll, cost no redraw.
    if (state.quality != previous)
        scheduleRefresh();
}

// Data point curves bypass the source arbiter: the project data already holds one state for each
// key. Only curves whose key is among the changed values are touched.
void RealtimeChartWidget::onPointValues(const Message &values)
{
    if (!pageActive())
        return;
    ProjectData *data = runtime()->projectData();
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const std::optional<BindingSpec> &binding = m_curves[i].binding;
        if (!binding || binding->parseMode != kParseModeDataPoint || !values.contains(binding->key))
            continue;
        PointState state = data->pointState(binding->key);
        // The quality comes from the stored state and the number from the change itself, converted
        // by the binding. A state that is not valid goes on without a number, so the curve can
        // still show its quality.
        if (state.quality == ProjectData::Valid) {
            const std::optional<double> x = binding->numericValue(values.value(binding->key));
            if (!x)
                continue;
            state.value = *x;
        }
        recordState(int(i), state);
    }
}

// A sample belongs to a curve when card, address text and data type all agree, so two curves
// reading one address as different types stay apart, and two with equal settings both get it.
void RealtimeChartWidget::onS7Sample(const S7::Sample &sample)
{
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const std::optional<BindingSpec> &binding = m_curves[i].binding;
        if (!binding || !binding->s7 || binding->sourceCardId != sample.cardId
            || binding->s7->address.text != sample.address || binding->s7->type.name != sample.dataType)
            continue;
        if (sample.quality == QLatin1String("good")) {
            DataSource source;
            source.cardId = sample.cardId;
            offerSample(int(i), sample.value, source);
        } else {
            // A failed read goes straight to recordState, past the arbiter. It carries no value,
            // which recordState reads only for valid states.
            PointState stale;
            stale.quality = ProjectData::Stale;
            recordState(int(i), stale);
        }
    }
}

// One message may feed several curves; each binding decides on its own whether the source matches
// and which value to take.
void RealtimeChartWidget::onMessage(const Message &message, const DataSource &source)
{
    RuntimeContext *context = runtime();
    if (!context || !context->isActive())
        return;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const std::optional<BindingSpec> &binding = m_curves[i].binding;
        if (binding && context->bindingMatchesSource(*binding, message, source))
            offerSample(int(i), binding->extractValue(message), source);
    }
}

// Marks the curves stale whose current source lies in the block that could not be read. The
// coverage test comes first, so the arbiter of a curve fed from elsewhere is left alone.
void RealtimeChartWidget::onModbusReadUnavailable(Link &link, const QString &endpoint, const ModbusReadBlock &block,
                                                  int fallbackSlave)
{
    RuntimeContext *context = runtime();
    if (!context)
        return;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        ChartCurve &curve = m_curves[i];
        if (!curve.binding)
            continue;
        // A copy taken before markStale, so the token compared is that of the source the curve had
        // when the failure arrived.
        const PointState state = curve.sourceState.state();
        if (context->blockCoversSource(*curve.binding, state.source, link, endpoint, block, fallbackSlave)
            && curve.sourceState.markStale(state.source.token))
            recordState(int(i), curve.sourceState.state());
    }
}

// Bytes that came from CAN are left out here; CAN signal curves get theirs as frames through
// onCanFrames.
void RealtimeChartWidget::onRawBytes(const QByteArray &bytes, const DataSource &source)
{
    if (!pageActive() || source.fromCan)
        return;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        // Not const, because the binding keeps unfinished frames between calls, apart for each
        // stream token.
        std::optional<BindingSpec> &binding = m_curves[i].binding;
        if (!binding || binding->parseMode != kParseModeHexBytes
            || !matchesSource(SourceFilter{binding->sourceCardId, binding->sourceEndpoint}, source))
            continue;
        const QList<QVariant> values = binding->valuesFromBytes(bytes, source.token, false);
        // One chunk may complete no frame or several: three values in the list become three
        // offers, in order.
        for (const QVariant &value : values)
            offerSample(int(i), value, source);
    }
}

// Only received frames are plotted; those the program sent itself are ignored. Each frame is tried
// on every CAN signal curve whose card and endpoint match.
void RealtimeChartWidget::onCanFrames(CanLink *, const QList<CanFrame> &frames, bool sent, const DataSource &source)
{
    if (!m_hasCanSignalCurves || sent || !pageActive())
        return;
    for (const CanFrame &frame : frames) {
        // Segments of a multi-frame transfer count only once reassembled.
        if (frame.isoTp && frame.transportFrames == 0)
            continue;
        for (size_t i = 0; i < m_curves.size(); ++i) {
            const std::optional<BindingSpec> &binding = m_curves[i].binding;
            if (!binding || binding->parseMode != kParseModeCanSignal
                || !matchesSource(SourceFilter{binding->sourceCardId, binding->sourceEndpoint}, source))
                continue;
            // valueFromCanFrame checks the identifier and the data prefix itself.
            offerSample(int(i), binding->valueFromCanFrame(frame), source);
        }
    }
}

// The closed stream's half-received frame is dropped, so its bytes cannot be joined to later ones.
// If the arbiter knew the token, the state it falls back to is recorded and the legend can follow.
void RealtimeChartWidget::onStreamClosed(const DataSource &source)
{
    for (size_t i = 0; i < m_curves.size(); ++i) {
        ChartCurve &curve = m_curves[i];
        if (curve.binding)
            curve.binding->dropFrameBuffer(source.token);
        if (curve.sourceState.forgetToken(source.token))
            recordState(int(i), curve.sourceState.state());
    }
}

// While the page is inactive the message, byte and CAN handlers discard their input. Source states
// and partial frames are therefore reset on leaving, or a frame begun before the gap would be
// continued with bytes from after it. Histories and the last quality stay.
void RealtimeChartWidget::onActiveChanged(bool active)
{
    if (active)
        return;
    for (ChartCurve &curve : m_curves) {
        curve.sourceState = SourceArbiter();
        if (curve.binding)
            curve.binding->clearFrameBuffers();
    }
}

} // namespace vtl
