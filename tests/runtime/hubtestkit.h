/*
 * Stands in for devices on one side of the hub and writes down what comes out on the other. A test
 * adds a fake link to the hub, opens it, and fires the protected reception calls that the link
 * makes public; what the hub sends ends up in the link's list of written bytes. The transcript
 * listens to the hub from its construction on and turns signals into text lines, with sources and
 * messages rendered by the two text helpers. Tests then compare the lines and take them away
 * between steps.
 */
#pragma once

// Shared by the hub tests: a link double whose signals the test fires by hand (and one
// that names its peer), and a transcript of every hub signal, one line each, so orders
// compare as lists.

#include "comm/can/canlink.h"
#include "comm/link/link.h"
#include "core/can/canadaptercaps.h"
#include "core/common/sequence.h"
#include "runtime/commhub.h"

#include <QObject>
#include <QStringList>
#include <utility>

namespace hubtest {

// What the hub answers to a send whose targets changed after it was encoded.
inline const QString kChanged = QStringLiteral("发送目标已变化，请重新下发");

// A connection without a device: the test opens and closes it and fires its signals.
class FakeLink : public vtl::Link
{
public:
    using vtl::Link::Link;
    using vtl::Link::receiveBytes;
    using vtl::Link::registerSource;
    using vtl::Link::endSource;
    using vtl::Link::parser;

    // May be set directly, which changes the state without a signal; connectNow() and close()
    // change it and report it.
    bool open = false;
    // Starts with one channel whose name is empty, which is not the same as having no channels.
    QStringList channels{QString()};
    QString name = QStringLiteral("fake");
    // One entry for each accepted write, in order, so a test can count writes as well as compare
    // their bytes.
    QByteArrayList written;
    bool refuse = false; // the device takes nothing
    // Called inside close(), before the link reports it; lets a test act mid-walk.
    std::function<void()> onClose;

    QString description() const override { return name; }
    bool isConnected() const override { return open; }
    QStringList subchannels() const override { return channels; }
    // The hook runs on every call, even on a link that is already closed, and still sees the old
    // state. The state is looked at only afterwards, so a hook that clears it also suppresses the
    // signal.
    void close() override
    {
        if (onClose)
            onClose();
        if (!open)
            return;
        // Changed before the signal, so that a slot asking isConnected() gets the new answer.
        open = false;
        Q_EMIT connectedChanged(false);
    }
    qint64 writeRaw(const QByteArray &bytes) override
    {
        // A refused write reports -1 and leaves no trace in the list.
        if (refuse)
            return -1;
        written << bytes;
        return bytes.size();
    }
    qint64 write(const QByteArray &bytes, const QString &endpoint) override
    {
        // An endpoint this link does not list is left to the base class. An empty or a listed one
        // ends in the same list of bytes, where the endpoint itself is not noted.
        if (!endpoint.isEmpty() && !channels.contains(endpoint))
            return vtl::Link::write(bytes, endpoint);
        return writeRaw(bytes);
    }
    void connectNow()
    {
        // State first, signal second, as in close(). There is no check for an open link, so a
        // second call reports the connection again.
        open = true;
        Q_EMIT connectedChanged(true);
    }
};

// A serial line that tells which device answers on it.
class PeerLink : public FakeLink
{
public:
    using FakeLink::FakeLink;
    // Empty until the test sets it, and read anew on each call, so the device can change while the
    // link is in use.
    QString peer;
    QString peerText() const override { return peer; }
};

// Empty fields keep their bars, and the flags part appears only when a flag is set. A CAN source
// of card "plc" with encoding "utf-8" and nothing else reads [plc|||utf-8|can]. Several flags come
// in the fixed order can, slave, master.
inline QString sourceText(const vtl::DataSource &s)
{
    QStringList flags;
    if (s.fromCan)
        flags << QStringLiteral("can");
    if (s.fromLocalSlave)
        flags << QStringLiteral("slave");
    if (s.fromModbusMaster)
        flags << QStringLiteral("master");
    return QStringLiteral("[%1|%2|%3|%4%5]")
        .arg(s.cardId, s.subchannel, s.peer, s.encoding,
             flags.isEmpty() ? QString() : QLatin1Char('|') + flags.join(QLatin1Char(',')));
}

inline QString messageText(const vtl::Message &message)
{
    // Fields stay in the message's own order, so two messages with the same fields in another
    // order give different texts, such as {a=1,b=2} and {b=2,a=1}.
    QStringList parts;
    for (const auto &entry : message.entries())
        parts << entry.first + QLatin1Char('=') + entry.second.toString();
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Every hub signal as "<name> <arguments> <source>"; the sources are also kept, in order.
class HubTranscript : public QObject
{
public:
    // Signals that carry a source go through add(), the others through put(). The transcript is
    // the context object of each connection, so the connections end with it and the hub may live
    // longer.
    explicit HubTranscript(vtl::CommHub *hub)
    {
        using vtl::DataSource;
        using vtl::CommHub;
        connect(hub, &CommHub::messageReceived, this, [this](const vtl::Message &m, const DataSource &s) {
            add(QStringLiteral("message ") + hubtest::messageText(m), s);
        });
        connect(hub, &CommHub::rawReceived, this, [this](const QByteArray &b, const DataSource &s) {
            add(QStringLiteral("raw ") + QString::fromLatin1(b.toHex()), s);
        });
        connect(hub, &CommHub::unitReceived, this,
                [this](const QByteArray &b, const vtl::Message &m, const DataSource &s) {
                    add(QStringLiteral("unit %1 %2").arg(QString::fromLatin1(b.toHex()), hubtest::messageText(m)), s);
                });
        connect(hub, &CommHub::wireReceived, this, [this](const QByteArray &b, const DataSource &s) {
            add(QStringLiteral("wire ") + QString::fromLatin1(b.toHex()), s);
        });
        connect(hub, &CommHub::frameRejected, this, [this](const vtl::FrameNotice &n, const DataSource &s) {
            add(QStringLiteral("rejected %1").arg(n.reason), s);
        });
        connect(hub, &CommHub::bytesSent, this, [this](const QByteArray &b, const DataSource &s) {
            add(QStringLiteral("sent ") + QString::fromLatin1(b.toHex()), s);
        });
        // The link may be null here, and a dash then takes the place of its description.
        connect(hub, &CommHub::streamClosed, this, [this](const DataSource &s, vtl::Link *link) {
            add(QStringLiteral("streamClosed ") + (link ? link->description() : QStringLiteral("-")), s);
        });
        connect(hub, &CommHub::linkConnected, this, [this](const QString &d, const DataSource &s) {
            add(QStringLiteral("linkConnected ") + d, s);
        });
        connect(hub, &CommHub::linkDisconnected, this, [this](const QString &d, const DataSource &s) {
            add(QStringLiteral("linkDisconnected ") + d, s);
        });
        connect(hub, &CommHub::linkError, this, [this](const QString &m, const DataSource &s) {
            add(QStringLiteral("linkError ") + m, s);
        });
        connect(hub, &CommHub::linkWarning, this, [this](const QString &m, const DataSource &s) {
            add(QStringLiteral("linkWarning ") + m, s);
        });
        connect(hub, &CommHub::linkInfo, this, [this](const QString &m, const DataSource &s) {
            add(QStringLiteral("linkInfo ") + m, s);
        });
        // Notes how many frames came and whether they were sent, not their contents.
        connect(hub, &CommHub::canFrames, this,
                [this](vtl::CanLink *, const QList<vtl::CanFrame> &frames, bool sent, const DataSource &s) {
                    add(QStringLiteral("canFrames %1 %2").arg(frames.size()).arg(sent), s);
                });
        connect(hub, &CommHub::canFrameDecoded, this,
                [this](const vtl::CanFrame &, const vtl::Message &m, const DataSource &s) {
                    add(QStringLiteral("canFrameDecoded ") + hubtest::messageText(m), s);
                });
        // No source comes with this signal, so nothing is added to the list of sources.
        connect(hub, &CommHub::canLinkConnected, this,
                [this](vtl::CanLink *) { put(QStringLiteral("canLinkConnected")); });
        connect(hub, &CommHub::canPeriodicResult, this,
                [this](qulonglong task, vtl::SendStatus status, const QString &error) {
                    put(QStringLiteral("canPeriodicResult %1 %2 %3").arg(task).arg(int(status)).arg(error));
                });
        connect(hub, &CommHub::canLegacyCyclesChanged, this,
                [this] { put(QStringLiteral("canLegacyCyclesChanged")); });
        connect(hub, &CommHub::slaveLog, this,
                [this](const QString &text, const QString &level, const DataSource &s) {
                    add(QStringLiteral("slaveLog %1 %2").arg(level, text), s);
                });
        connect(hub, &CommHub::slavesChanged, this, [this] { put(QStringLiteral("slavesChanged")); });
        connect(hub, &CommHub::connectionStateChanged, this,
                [this](bool any) { put(QStringLiteral("connectionStateChanged %1").arg(any)); });
        connect(hub, &CommHub::linksChanged, this, [this] { put(QStringLiteral("linksChanged")); });
    }

    QStringList lines;
    // Because some lines have no source, an index into the lines is not an index into this list.
    QList<vtl::DataSource> sources; // one per line that carried a source

    // Hands over the lines and empties both lists, so the next comparison sees just what came
    // after this call.
    QStringList take()
    {
        sources.clear();
        return std::exchange(lines, {});
    }
    // The lines without their source texts.
    QStringList names() const
    {
        // Each line is cut at its first " [", so "raw 0102 [plc|||utf-8]" becomes "raw 0102", and
        // a line without a source stays whole. Nothing is cleared, unlike in take().
        QStringList out;
        for (const QString &line : lines)
            out << line.section(QStringLiteral(" ["), 0, 0);
        return out;
    }

private:
    // The line and its source are stored together, which keeps the sources in the order of the
    // lines that have one.
    void add(const QString &what, const vtl::DataSource &source)
    {
        put(what + QLatin1Char(' ') + sourceText(source));
        sources << source;
    }
    void put(const QString &line) { lines << line; }
};

} // namespace hubtest
