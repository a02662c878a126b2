/*
 * Logs the traffic of the matching links as coloured lines and opens a parse preview for a chosen
 * or the latest sample. Hub signals build PacketRecords, enqueue() holds them in a bounded queue,
 * and flushPending() moves them into the text document on a timer. Each record has its own block,
 * and the block owns the record if it carries bytes or a sample, so the payload can be redrawn in
 * another format and the sample found again. m_selected is a mere handle to a block and must not
 * be read once that block has left the document.
 */
#include "runtime/hmi/widgets/datarecvcard.h"

#include "comm/can/canlink.h"
#include "comm/link/link.h"
#include "core/parsing/hextext.h"
#include "core/parsing/parser.h"
#include "core/parsing/textcodec.h"
#include "gui/dialoghelpers.h"
#include "gui/preview/canpacketpreview.h"
#include "gui/preview/hexframepreview.h"
#include "gui/preview/modbuspacketpreview.h"
#include "gui/preview/parsepreview.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/layout/flowlayout.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/consoleview.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vtl {

namespace {

const QColor kRxColour(QStringLiteral("#a6e3a1"));
const QColor kTxColour(QStringLiteral("#f9e2af"));
const QColor kInfoColour(QStringLiteral("#74c7ec"));
const QColor kDropColour(QStringLiteral("#ffae91"));
// Most lines moved into the document per timer tick, so a burst can't hold up the interface for
// long. With 1300 lines waiting, three ticks take 512, 512 and 276.
constexpr int kBatch = 512;
// Limits the bytes copied into a preview sample; the record of a packet still keeps all its bytes.
constexpr int kSampleBytes = 65536;
// Limits the bytes written out as hex in wire and dropped-frame notes. Their samples are cut from
// the full bytes, not from this shortened text.
constexpr int kHexTextBytes = 512;

// Lists the parse modes that showReceiveSample() has a preview for. A mode added here needs a
// branch there too, or the button would be enabled and open nothing.
bool isSampleMode(const QString &mode)
{
    return mode == QLatin1String("hex") || mode == QLatin1String("hex_group") || isModbusMode(mode)
        || mode == QLatin1String("line");
}

// The cast holds because flushPending() is where user data is set on the log's blocks, and it
// stores PacketRecords. Null means an invalid block or a line that kept no record, such as a link
// event.
DataRecvCardWidget::PacketRecord *recordOf(const QTextBlock &block)
{
    return block.isValid() ? static_cast<DataRecvCardWidget::PacketRecord *>(block.userData()) : nullptr;
}

} // namespace

DataRecvCardWidget::DataRecvCardWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    m_title = new SableQt::StrongBodyLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_counter = new SableQt::CaptionLabel(this);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_counter);
    layout->addLayout(header);

    auto *tools = new SableQt::FlowLayout(0, 6, 4);
    m_format = new SableQt::ComboBox(this);
    m_format->setObjectName(QStringLiteral("receiveLogFormat"));
    m_format->setAccessibleName(tr("报文显示格式"));
    // The item data is what formatPayload() compares with, so the labels may be translated but
    // "auto", "hex" and "text" must stay as they are.
    m_format->addItem(tr("自动显示"), QIcon(), QStringLiteral("auto"));
    m_format->addItem(QStringLiteral("HEX"), QIcon(), QStringLiteral("hex"));
    m_format->addItem(tr("文本"), QIcon(), QStringLiteral("text"));
    m_format->setCurrentIndex(0);
    m_format->setMinimumWidth(m_format->sizeHint().width());
    m_wireBytes = new SableQt::CheckBox(tr("线路字节"), this);
    m_wireBytes->setObjectName(QStringLiteral("showWireBytes"));
    m_autoScroll = new SableQt::CheckBox(tr("自动滚动"), this);
    m_autoScroll->setObjectName(QStringLiteral("receiveLogAutoScroll"));
    m_autoScroll->setChecked(true);
    m_inspect = new SableQt::PushButton(tr("试解析"), this);
    m_inspect->setObjectName(QStringLiteral("inspectReceivedSample"));
    m_inspect->setEnabled(false);
    auto *clear = new SableQt::PushButton(tr("清空"), this);
    clear->setObjectName(QStringLiteral("clearReceiveLog"));
    for (QWidget *w : {static_cast<QWidget *>(m_format), static_cast<QWidget *>(m_wireBytes),
                       static_cast<QWidget *>(m_autoScroll), static_cast<QWidget *>(m_inspect),
                       static_cast<QWidget *>(clear)})
        tools->addWidget(w);
    tools->setAlignment(Qt::AlignVCenter);
    layout->addLayout(tools);

    m_log = createConsoleTextEdit(this);
    m_log->setObjectName(QStringLiteral("receivePacketLog"));
    m_log->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(m_log, 1);

    m_timer = new QTimer(this);
    m_timer->setInterval(40);
    m_timer->setTimerType(Qt::PreciseTimer);

    // The connections come last, after the initial index and check state are set and m_log exists.
    // Made earlier, those setters could call slots that use m_log before it is assigned.
    connect(m_timer, &QTimer::timeout, this, [this] { flushPending(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearLog(); });
    connect(m_format, &SableQt::ComboBox::currentIndexChanged, this, [this] { redrawPayloads(); });
    connect(m_wireBytes, &QAbstractButton::toggled, this, [this] { updateCounters(); });
    connect(m_autoScroll, &QAbstractButton::toggled, this, [this](bool on) {
        // Jumps to the end at once, because changeKeepingView() follows new lines only if the view
        // is already at the bottom.
        if (on)
            m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    });
    connect(m_inspect, &QPushButton::clicked, this, [this] { showReceiveSample(); });
    connect(m_log, &QTextEdit::cursorPositionChanged, this, [this] { onCursorMoved(); });
}

DataRecvCardWidget::~DataRecvCardWidget() = default;

// Read from the properties for each signal, so a changed source takes effect without connecting
// anew.
SourceFilter DataRecvCardWidget::filter() const
{
    return SourceFilter{stringProperty(QStringLiteral("sourceCardId")),
                        stringProperty(QStringLiteral("sourceEndpoint"))};
}

void DataRecvCardWidget::paintEvent(QPaintEvent *)
{
    paintCardFrame(this);
}

void DataRecvCardWidget::applyProperties()
{
    m_title->setText(shownStringProperty(QStringLiteral("title")));
    updateCounters();
    // A setting below 50 counts as 50. The same limit bounds the waiting queue and the document.
    m_maxLines = std::max(50, intProperty(QStringLiteral("maxLines")));
    while (int(m_pending.size()) > m_maxLines)
        m_pending.pop_front();
    // Lowering the limit removes blocks from the top. With 1000 blocks and a new limit of 600,
    // blocks 0 to 399 go, so a selection among them is dropped before the document is trimmed.
    if (m_selected.isValid() && m_selected.blockNumber() < m_log->document()->blockCount() - m_maxLines)
        m_selected = QTextBlock();
    // Trimming can move the text cursor; with signals blocked, onCursorMoved() doesn't change the
    // selection in the middle of this.
    const bool blocked = m_log->blockSignals(true);
    m_log->document()->setMaximumBlockCount(m_maxLines);
    updateInspectButton();
    m_log->blockSignals(blocked);
}

// Each signal covers one part of the traffic, and the handlers filter so that a received packet
// gets one packet line: CAN through canFrames, Modbus through unitReceived, other modes through
// rawReceived. Wire bytes, rejected frames and parsed messages add further lines while the wire
// bytes box is ticked.
void DataRecvCardWidget::onRuntimeAttached()
{
    persistComboBox(m_format, QStringLiteral("format"));
    persistCheckable(m_wireBytes, QStringLiteral("wireBytes"));
    persistCheckable(m_autoScroll, QStringLiteral("autoScroll"));

    CommHub *hub = runtime()->commHub();
    const auto linkMode = [hub](const DataSource &source) -> QString {
        Link *link = hub->linkForSource(source);
        return link ? link->parseMode() : QString();
    };
    trackConnection(connect(hub, &CommHub::wireReceived, this, [this, hub](const QByteArray &bytes,
                                                                         const DataSource &source) {
        if (!matchesSource(filter(), source))
            return;
        // Counted before the box is tested, so ticking it later shows a total that includes the
        // bytes received while it was off.
        m_wireTotal += bytes.size();
        if (!m_wireBytes->isChecked())
            return;
        QString text = QStringLiteral("%1 B · %2").arg(bytes.size()).arg(bytesToHex(bytes.left(kHexTextBytes), true));
        if (Link *link = hub->linkForSource(source)) {
            // Tells how far a frame has been assembled: with 6 bytes buffered of 20 expected, the
            // line starts with "等待整帧 6/20 B". Nothing is added while no length is expected.
            const PendingFrame pending = link->pendingFrameState(source.token);
            if (pending.expected > 0)
                text = tr("等待整帧 %1/%2 B · ").arg(pending.buffered).arg(pending.expected) + text;
        }
        appendNote(tr("线路"), text, bytes, source, kInfoColour);
    }));
    trackConnection(connect(hub, &CommHub::frameRejected, this, [this](const FrameNotice &notice,
                                                                     const DataSource &source) {
        if (!m_wireBytes->isChecked() || !matchesSource(filter(), source))
            return;
        QString reason;
        switch (notice.reason) {
        case 0: reason = tr("帧长超限或不合法"); break;
        case 1: reason = tr("组帧超时"); break;
        case 2: reason = tr("校验值不匹配"); break;
        case 3: reason = tr("帧尾不匹配"); break;
        default: break;
        }
        // A negative declared length means there is none to show: 7 bytes with -1 give "已收 7 B",
        // and 7 bytes with 12 declared give "已收 7 B · 声明 12 B".
        const QString count = notice.declaredLength < 0
                                  ? tr("已收 %1 B").arg(notice.byteCount)
                                  : tr("已收 %1 B · 声明 %2 B").arg(notice.byteCount).arg(notice.declaredLength);
        appendNote(tr("丢帧"),
                   reason + QStringLiteral(" · ") + count + QStringLiteral(" · ")
                       + bytesToHex(notice.bytes.left(kHexTextBytes), true),
                   notice.bytes, source, kDropColour);
    }));
    trackConnection(connect(hub, &CommHub::rawReceived, this, [this, linkMode](const QByteArray &bytes,
                                                                             const DataSource &source) {
        // Modbus packets are left to the unitReceived handler, which has the decoded message as
        // well; taking them here too would log them twice.
        if (source.fromCan || !matchesSource(filter(), source) || isModbusMode(linkMode(source)))
            return;
        appendPacket(bytes, true, source, Message());
        ++m_receivedCount;
    }));
    trackConnection(connect(hub, &CommHub::unitReceived, this,
                            [this, hub](const QByteArray &bytes, const Message &message, const DataSource &source) {
                                if (bytes.isEmpty() || !matchesSource(filter(), source))
                                    return;
                                Link *link = hub->linkForSource(source);
                                if (!link || !isModbusMode(link->parseMode()))
                                    return;
                                appendPacket(bytes, true, source, message);
                                ++m_receivedCount;
                            }));
    trackConnection(connect(hub, &CommHub::messageReceived, this, [this](const Message &message,
                                                                       const DataSource &source) {
        // These lines carry text alone, with neither bytes nor a sample, so they keep no record in
        // the document and can't be selected for the preview.
        if (!m_wireBytes->isChecked() || message.isEmpty() || !matchesSourceLoose(filter(), source))
            return;
        auto record = std::make_unique<PacketRecord>();
        record->time = QTime::currentTime();
        record->kind = tr("解析");
        record->source = source;
        record->colour = kInfoColour;
        record->text = messageText(message);
        enqueue(std::move(record));
    }));
    trackConnection(connect(hub, &CommHub::canFrames, this,
                            [this](CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source) {
                                if (matchesSource(filter(), source))
                                    addCanFrames(link, frames, sent, source);
                            }));
    trackConnection(connect(hub, &CommHub::bytesSent, this, [this](const QByteArray &bytes, const DataSource &source) {
        if (!source.fromCan && matchesSource(filter(), source))
            appendPacket(bytes, false, source, Message());
    }));
    // Shared by the link signals. Its parameters match linkInfo and linkError, so those connect to
    // it directly, while connect and disconnect wrap it to add their wording.
    const auto event = [this](const QString &text, const DataSource &source) {
        if (!matchesSourceLoose(filter(), source))
            return;
        auto record = std::make_unique<PacketRecord>();
        record->time = QTime::currentTime();
        record->kind = tr("事件");
        record->source = source;
        record->colour = kInfoColour;
        record->text = text;
        enqueue(std::move(record));
    };
    trackConnection(connect(hub, &CommHub::linkConnected, this, [event](const QString &d, const DataSource &s) {
        event(tr("已连接: %1").arg(d), s);
    }));
    trackConnection(connect(hub, &CommHub::linkDisconnected, this,
                            [event](const QString &d, const DataSource &s) { event(tr("已断开: %1").arg(d), s); }));
    trackConnection(connect(hub, &CommHub::linkInfo, this, event));
    trackConnection(connect(hub, &CommHub::linkError, this, event));
}

// Makes one record per frame. The readable frame text is stored as the record's bytes, which
// formatPayload() returns unchanged for a CAN source, so the format choice has no effect on these
// lines. Sent frames can be selected for the preview too, but don't count as received.
void DataRecvCardWidget::addCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent,
                                      const DataSource &source)
{
    for (const CanFrame &frame : frames) {
        auto record = std::make_unique<PacketRecord>();
        record->time = QTime::currentTime();
        record->kind = sent ? tr("发") : tr("收");
        record->colour = sent ? kTxColour : kRxColour;
        record->source = source;
        record->received = !sent;
        record->bytes = canFrameText(frame).toUtf8();
        ReceivedSample sample;
        sample.source = source;
        sample.canFrame = frame;
        if (link)
            sample.canSignals = link->signalSet();
        if (!sent) {
            // Copied here because the sample is moved into the record further down.
            m_lastSample = sample;
            m_wireTotal += frame.data.size();
            ++m_receivedCount;
        }
        record->sample = std::move(sample);
        enqueue(std::move(record));
    }
}

// Makes a record for one whole packet in either direction. A sent packet gets a sample just in the
// Modbus modes, and it never replaces m_lastSample, so the unselected preview stays with received
// data.
void DataRecvCardWidget::appendPacket(const QByteArray &bytes, bool received, const DataSource &source,
                                      const Message &message)
{
    if (bytes.isEmpty())
        return;
    auto record = std::make_unique<PacketRecord>();
    record->time = QTime::currentTime();
    record->kind = received ? tr("收") : tr("发");
    record->colour = received ? kRxColour : kTxColour;
    record->source = source;
    record->bytes = bytes;
    record->received = received;
    Link *link = isAttached() ? runtime()->commHub()->linkForSource(source) : nullptr;
    const QString mode = link ? link->parseMode() : QString();
    // Tells the automatic format to use hex without trying to decode. Modbus ASCII is left out
    // because its frames are made of printable characters.
    record->binary = mode == QLatin1String("hex") || mode == QLatin1String("hex_group")
                     || (isModbusMode(mode) && mode != QLatin1String("modbus_ascii"));
    if (received || isModbusMode(mode)) {
        record->sample = makeSample(bytes, source, link, received, message);
        if (received && record->sample)
            m_lastSample = record->sample;
    }
    enqueue(std::move(record));
}

// Logs a ready-made text while keeping the raw bytes in the sample. record->bytes stays empty,
// which makes flushPending() use the text and redrawPayloads() pass the line over.
void DataRecvCardWidget::appendNote(const QString &kind, const QString &text, const QByteArray &bytes,
                                    const DataSource &source, const QColor &colour)
{
    auto record = std::make_unique<PacketRecord>();
    record->time = QTime::currentTime();
    record->kind = kind;
    record->source = source;
    record->colour = colour;
    record->text = text;
    Link *link = isAttached() ? runtime()->commHub()->linkForSource(source) : nullptr;
    record->sample = makeSample(bytes, source, link, true, Message());
    if (record->sample)
        m_lastSample = record->sample;
    enqueue(std::move(record));
}

// Returns nothing for CAN, empty bytes, an unknown link or a mode without a preview;
// addCanFrames() builds the CAN samples itself. The parser configuration is stored with the bytes,
// so the preview uses the settings read when the packet was logged.
std::optional<ReceivedSample> DataRecvCardWidget::makeSample(const QByteArray &bytes, const DataSource &source,
                                                             Link *link, bool received,
                                                             const Message &message) const
{
    if (source.fromCan || bytes.isEmpty() || !link || !isSampleMode(link->parseMode()))
        return std::nullopt;
    ReceivedSample sample;
    sample.bytes = bytes.left(kSampleBytes);
    sample.parseMode = link->parseMode();
    sample.parserConfig = link->parserConfig();
    sample.source = source;
    // A slave receives requests and a master sends them. Received on a slave is true == true and
    // sent by a master is false == false, so both are requests; the two other pairs are responses.
    sample.request = received == link->isModbusSlave();
    sample.message = message;
    return sample;
}

// At the limit the oldest waiting record is discarded, since its line would be the first to leave
// the log anyway. The timer runs only while there is work and is started again here.
void DataRecvCardWidget::enqueue(std::unique_ptr<PacketRecord> record)
{
    m_pending.push_back(std::move(record));
    if (int(m_pending.size()) > m_maxLines)
        m_pending.pop_front();
    if (!m_timer->isActive())
        m_timer->start();
}

// Automatic mode falls back to hex when the decoded text holds a replacement character or a
// control character other than tab, LF or CR. Bytes 41 0D 0A stay text, while 41 00 is shown as
// hex because of the NUL. Sent bytes are decoded as UTF-8, received ones with the encoding of
// their source.
QString DataRecvCardWidget::formatPayload(const PacketRecord &record, const QString &format)
{
    if (record.source.fromCan)
        return QString::fromUtf8(record.bytes);
    if (format == QLatin1String("hex") || (format == QLatin1String("auto") && record.binary))
        return bytesToHex(record.bytes, true);
    const QString text = decodeText(record.bytes, record.received ? record.source.encoding : QStringLiteral("utf-8"));
    if (format == QLatin1String("auto")) {
        for (const QChar c : text) {
            if (c == QChar(0xFFFD)
                || (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r'))
                return bytesToHex(record.bytes, true);
        }
    }
    return text;
}

// Runs a change to the document without making the reader lose their place. At the bottom with
// auto scroll on, the view stays at the bottom; otherwise the line at the top of the view is kept
// where it is. The log's signals are blocked meanwhile, so cursor moves caused by the change don't
// count as a selection.
void DataRecvCardWidget::changeKeepingView(const std::function<void()> &change)
{
    const bool blocked = m_log->blockSignals(true);
    QScrollBar *vbar = m_log->verticalScrollBar();
    QScrollBar *hbar = m_log->horizontalScrollBar();
    const int vValue = vbar->value();
    const int hValue = hbar->value();
    if (m_autoScroll->isChecked() && vValue == vbar->maximum()) {
        change();
        vbar->setValue(vbar->maximum());
    } else {
        QTextCursor anchor = m_log->cursorForPosition(QPoint(0, 0));
        // Text inserted exactly at the anchor would otherwise push it along, and the shift would
        // be measured from the wrong line.
        anchor.setKeepPositionOnInsert(true);
        QAbstractTextDocumentLayout *layout = m_log->document()->documentLayout();
        const double before = layout->blockBoundingRect(anchor.block()).top();
        change();
        const double after = layout->blockBoundingRect(anchor.block()).top();
        const double delta = after - before;
        // Scrolls by as much as the anchor line moved. If 150 pixels of old lines vanish above it,
        // delta is -150 and a scroll value of 400 becomes 250. Halves round away from zero in both
        // directions, so 2.5 gives 3 and -2.5 gives -3.
        vbar->setValue(vValue + int(delta < 0 ? -std::floor(-delta + 0.5) : std::floor(delta + 0.5)));
    }
    hbar->setValue(hValue);
    m_log->blockSignals(blocked);
}

void DataRecvCardWidget::flushPending()
{
    // The counters are refreshed once per tick and not for each packet. The timer stops on the
    // first tick that finds the queue empty, so the final totals are shown by then.
    updateCounters();
    const int n = int(m_pending.size());
    if (n == 0) {
        m_timer->stop();
        return;
    }
    const int take = std::min(n, kBatch);
    // Blocks that the limit will push out from the top: 100 new lines on 950 blocks with a limit
    // of 1000 drop 50. A selection among them must be cleared now, as its handle is useless once
    // the block is gone.
    const int dropping = take + m_log->document()->blockCount() - m_maxLines;
    if (dropping > 0 && m_selected.isValid() && m_selected.blockNumber() < dropping)
        m_selected = QTextBlock();
    const QString format = m_format->currentData().toString();
    changeKeepingView([&] {
        QTextDocument *document = m_log->document();
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        for (int i = 0; i < take; ++i) {
            std::unique_ptr<PacketRecord> record = std::move(m_pending.front());
            m_pending.pop_front();
            // An empty document already has one block, which takes the first line. Later lines
            // open a new block with default formats, which keeps one record per block.
            if (!document->isEmpty())
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            const QString text = record->bytes.isEmpty() ? record->text : formatPayload(*record, format);
            insertPacketLine(cursor, record->time, record->kind, text, record->source, record->colour);
            if (!record->bytes.isEmpty() || record->sample)
                cursor.block().setUserData(record.release());
        }
        cursor.endEditBlock();
    });
    updateInspectButton();
}

// Rewrites packet lines in place after a format change. The block itself stays, and with it the
// record and any selection. Lines without bytes are skipped, as their text doesn't depend on the
// format.
void DataRecvCardWidget::redrawPayloads()
{
    const QString format = m_format->currentData().toString();
    changeKeepingView([&] {
        QTextCursor cursor(m_log->document());
        cursor.beginEditBlock();
        for (QTextBlock block = m_log->document()->begin(); block.isValid(); block = block.next()) {
            const PacketRecord *record = recordOf(block);
            if (!record || record->bytes.isEmpty())
                continue;
            cursor.setPosition(block.position());
            // block.length() counts the separator that ends the block, so a block at 100 with
            // length 41 is selected from 100 to 140. Removing the separator as well would merge
            // the line with the next one.
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            insertPacketLine(cursor, record->time, record->kind, formatPayload(*record, format), record->source,
                             record->colour);
        }
        cursor.endEditBlock();
    });
}

void DataRecvCardWidget::onCursorMoved()
{
    // Without focus the cursor was not moved by the operator, so the selection stays as it is.
    if (!m_log->hasFocus())
        return;
    const QTextBlock block = m_log->textCursor().block();
    const PacketRecord *record = recordOf(block);
    // A line without a sample clears the selection, which brings the button back to the latest
    // sample.
    m_selected = record && record->sample ? block : QTextBlock();
    updateInspectButton();
}

void DataRecvCardWidget::updateCounters()
{
    m_counter->setText(m_wireBytes->isChecked()
                           ? tr("线路 %1 B · 收 %2 条").arg(m_wireTotal).arg(m_receivedCount)
                           : tr("收 %1 条").arg(m_receivedCount));
}

// Call this after each change to m_selected or m_lastSample, as the button's text, its enabled
// state and the highlight all follow from them. Passing an empty list removes the old highlight.
void DataRecvCardWidget::updateInspectButton()
{
    const PacketRecord *record = recordOf(m_selected);
    const bool selection = record && record->sample;
    m_inspect->setText(selection ? tr("试解析所选") : tr("试解析"));
    m_inspect->setEnabled(selection || m_lastSample.has_value());
    QList<QTextEdit::ExtraSelection> extras;
    if (selection) {
        QTextEdit::ExtraSelection extra;
        extra.cursor = QTextCursor(m_selected);
        extra.format.setBackground(QColor(QStringLiteral("#343b50")));
        // With this property the background fills the whole width of the view, though the cursor
        // itself selects no text.
        extra.format.setProperty(QTextFormat::FullWidthSelection, true);
        extras << extra;
    }
    m_log->setExtraSelections(extras);
}

// A selected line wins over the latest received sample. The result is a copy, so packets that
// arrive later don't change it.
std::optional<ReceivedSample> DataRecvCardWidget::inspectTarget() const
{
    if (const PacketRecord *record = recordOf(m_selected); record && record->sample)
        return record->sample;
    return m_lastSample;
}

void DataRecvCardWidget::showReceiveSample()
{
    if (!isAttached())
        return;
    const std::optional<ReceivedSample> target = inspectTarget();
    if (!target)
        return;
    const ReceivedSample sample = *target;
    QWidget *parent = dialogParentWindow(this);
    const RuntimeContext::ReceivePointAction pointAction = runtime()->receivePointAction();
    std::function<void(const QString &, bool)> fieldAction;
    // Without a point action fieldAction stays empty, and the previews are handed an empty
    // function.
    if (pointAction) {
        const DataSource source = sample.source;
        fieldAction = [pointAction, source](const QString &text, bool isPath) {
            // The mode names are values stored in the binding, so unlike the button labels they
            // don't go through tr(). A path fills "jsonPath" and a plain name fills "key"; the
            // source fields are added when they are known.
            QJsonObject binding{{QStringLiteral("parseMode"), isPath ? QStringLiteral("JSON路径") : QStringLiteral("键值匹配")},
                                {isPath ? QStringLiteral("jsonPath") : QStringLiteral("key"), text}};
            if (!source.cardId.isEmpty())
                binding.insert(QStringLiteral("sourceCardId"), source.cardId);
            if (!source.subchannel.isEmpty())
                binding.insert(QStringLiteral("sourceEndpoint"), source.subchannel);
            pointAction(binding, text);
        };
    }
    // Tested first because addCanFrames() leaves parseMode unset, so a CAN sample would match none
    // of the mode branches.
    if (sample.canFrame) {
        showCanPacketPreview(*sample.canFrame, sample.canSignals, sample.source, parent, pointAction);
    } else if (isModbusMode(sample.parseMode)) {
        showModbusPacketPreview(sample.bytes, sample.parseMode, sample.request, sample.message, sample.source, parent,
                                pointAction);
    } else if (sample.parseMode == QLatin1String("hex_group")) {
        openHexGroupPreview(sample.parserConfig, parent, fieldAction, sample.bytes);
    } else if (sample.parseMode == QLatin1String("hex")) {
        openHexFramePreview(sample.parserConfig, parent, sample.bytes, fieldAction, QString());
    } else if (sample.parseMode == QLatin1String("line")) {
        showTextParsePreview(sample.parserConfig, parent,
                             decodeText(sample.bytes, sample.parserConfig.value(QStringLiteral("encoding")).toString()),
                             fieldAction);
    }
}

// Puts the card back to its empty state. Waiting records are dropped along with the timer, or the
// next tick would write old lines into the cleared log.
void DataRecvCardWidget::clearLog()
{
    m_timer->stop();
    m_pending.clear();
    // Clearing moves the text cursor; blocking the signals keeps onCursorMoved() from running
    // while the selection and the samples are only half reset.
    const bool blocked = m_log->blockSignals(true);
    m_log->clear();
    m_log->blockSignals(blocked);
    m_receivedCount = 0;
    m_wireTotal = 0;
    m_lastSample.reset();
    m_selected = QTextBlock();
    updateInspectButton();
    updateCounters();
}

} // namespace vtl
