/*
 * Declares a log card that turns packets and notes into PacketRecord objects, which wait in
 * m_pending before they reach the text view. A record is also Qt block user data, so it can travel
 * with the text block that shows it and keep the raw bytes next to the drawn text. That lets a
 * payload be formatted again from its record when another format is chosen. ReceivedSample holds
 * what is needed to parse one packet later, apart from the link it came from.
 */
#pragma once

#include "core/can/canframe.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "core/common/sourcefilter.h"
#include "runtime/hmi/hmiwidget.h"

#include <QColor>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTime>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTextEdit;
class QTimer;

namespace SableQt {
class CaptionLabel;
class CheckBox;
class ComboBox;
class PushButton;
class StrongBodyLabel;
} // namespace SableQt

namespace vtl {

class CanLink;
class CanSignalSet;
class Link;

// What "inspect" opens for one packet: a bounded copy with the link's parse settings.
struct ReceivedSample
{
    QByteArray bytes;
    QString parseMode;
    QJsonObject parserConfig;
    DataSource source;
    bool request = false;
    Message message;
    std::optional<CanFrame> canFrame;
    // Shared ownership keeps the signal set alive for as long as a sample refers to it. shared_ptr
    // also accepts the type while it is only forward declared here, unlike the optional CanFrame
    // above, which needs the full definition.
    std::shared_ptr<const CanSignalSet> canSignals;
};

// "DataRecvCard": a live log of one connection's traffic, batched into a console view.
class DataRecvCardWidget : public HmiWidget
{
public:
    // Once set on a QTextBlock, user data belongs to that block and is deleted with it. A raw
    // pointer to a record must therefore not outlive its line in the document.
    struct PacketRecord : public QTextBlockUserData
    {
        QTime time;
        QString kind;
        DataSource source;
        QColor colour;
        QString text;
        QByteArray bytes;
        bool received = false;
        bool binary = false;
        // Empty for a record that has nothing to inspect, so test it before use.
        std::optional<ReceivedSample> sample;
    };

    explicit DataRecvCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DataRecvCardWidget() override;

    void showReceiveSample();
    void clearLog();
    void flushPending();
    void appendPacket(const QByteArray &bytes, bool received, const DataSource &source, const Message &message);
    void appendNote(const QString &kind, const QString &text, const QByteArray &bytes, const DataSource &source,
                    const QColor &colour);
    static QString formatPayload(const PacketRecord &record, const QString &format);

    // Read-outs for tests and the shot program.
    QTextEdit *logView() const { return m_log; }
    SableQt::ComboBox *formatBox() const { return m_format; }
    SableQt::CheckBox *wireBytesBox() const { return m_wireBytes; }
    SableQt::CheckBox *autoScrollBox() const { return m_autoScroll; }
    SableQt::PushButton *inspectButton() const { return m_inspect; }
    SableQt::CaptionLabel *counterLabel() const { return m_counter; }
    QTimer *refreshTimer() const { return m_timer; }
    int pendingCount() const { return int(m_pending.size()); }
    int maxLines() const { return m_maxLines; }
    int receivedCount() const { return m_receivedCount; }
    qint64 wireByteTotal() const { return m_wireTotal; }
    // Returns a reference to the member, so copy it if it must survive a later change, whereas
    // inspectTarget hands out a copy.
    const std::optional<ReceivedSample> &lastSample() const { return m_lastSample; }
    QTextBlock selectedBlock() const { return m_selected; }
    // The sample "inspect" would open now (selection first); none when disabled.
    std::optional<ReceivedSample> inspectTarget() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void applyProperties() override;
    void onRuntimeAttached() override;

private:
    void enqueue(std::unique_ptr<PacketRecord> record);
    std::optional<ReceivedSample> makeSample(const QByteArray &bytes, const DataSource &source, Link *link,
                                             bool received, const Message &message) const;
    void updateCounters();
    void updateInspectButton();
    // Runs the change with the reader's view kept (or following the end).
    void changeKeepingView(const std::function<void()> &change);
    void redrawPayloads();
    void onCursorMoved();
    void addCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source);
    SourceFilter filter() const;

    SableQt::StrongBodyLabel *m_title = nullptr;
    SableQt::CaptionLabel *m_counter = nullptr;
    SableQt::ComboBox *m_format = nullptr;
    SableQt::CheckBox *m_autoScroll = nullptr;
    SableQt::CheckBox *m_wireBytes = nullptr;
    SableQt::PushButton *m_inspect = nullptr;
    QTextEdit *m_log = nullptr;
    QTimer *m_timer = nullptr;
    // Records are owned here until they are taken out, and a deque lets the oldest leave from the
    // front cheaply.
    std::deque<std::unique_ptr<PacketRecord>> m_pending;
    std::optional<ReceivedSample> m_lastSample;
    // A QTextBlock is only a handle into the document and owns no text. It starts out invalid,
    // which stands for no selection.
    QTextBlock m_selected;
    int m_maxLines = 1000;
    int m_receivedCount = 0;
    // 64 bits wide, because an int byte count would overflow after about 2 GiB of traffic.
    qint64 m_wireTotal = 0;
};

} // namespace vtl
