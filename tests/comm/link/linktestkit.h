#pragma once

// Shared by the link tests: a recorder that writes every signal of a link as one line,
// so the order of emissions can be compared as a transcript, and helpers to start
// loopback peers with socat.

#include "comm/link/link.h"
#include "common/jsonfixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>
#include <vector>
#include <utility>

namespace linktest {

inline QString messageText(const vtl::Message &message)
{
    QStringList parts;
    for (const auto &entry : message.entries())
        parts << entry.first + QLatin1Char('=') + entry.second.toString();
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

inline QJsonObject json(const char *text)
{
    return vtltest::value(text).toObject();
}

inline QString zh(const char *text)
{
    return QString::fromUtf8(text);
}

// A HEX frame format: header AA, footer 55 and one byte between.
constexpr const char *kFooterFormat = R"({"header":"AA","footer":"55","fields":[["v",0,1,"uint8"]]})";

// Every signal of a link as one line: "<signal> <bytes hex> <message> @<endpoint>".
class Transcript : public QObject
{
public:
    // prefix: put before every line; sink: a list shared by several links; skip: signal
    // names ("raw", "msg", "unit", ...) left out.
    explicit Transcript(vtl::Link *link, bool withTokens = false, const QString &prefix = QString(),
                        QStringList *sink = nullptr, const QStringList &skip = {})
        : m_link(link), m_withTokens(withTokens), m_prefix(prefix), m_sink(sink ? sink : &lines), m_skip(skip)
    {
        using vtl::DataSource;
        connect(link, &vtl::Link::wireReceived, this,
                [this](const QByteArray &b, const DataSource &s) { add("wire", b, s); });
        connect(link, &vtl::Link::rawReceived, this,
                [this](const QByteArray &b, const DataSource &s) { add("raw", b, s); });
        connect(link, &vtl::Link::messageReceived, this,
                [this](const vtl::Message &m, const DataSource &s) {
                    add("msg " + linktest::messageText(m), QByteArray(), s);
                });
        connect(link, &vtl::Link::unitReceived, this,
                [this](const QByteArray &b, const vtl::Message &m, const DataSource &s) {
                    add("unit " + linktest::messageText(m), b, s);
                });
        connect(link, &vtl::Link::frameRejected, this,
                [this](const vtl::FrameNotice &n, const DataSource &s) {
                    add(QStringLiteral("rejected %1").arg(n.reason), n.bytes, s);
                });
        connect(link, &vtl::Link::bytesSent, this,
                [this](const QByteArray &b, const DataSource &s) { add("sent", b, s); });
        connect(link, &vtl::Link::streamClosed, this,
                [this](const DataSource &s) { add("closed", QByteArray(), s); });
        connect(link, &vtl::Link::connectedChanged, this, [this](bool c) {
            put(c ? QStringLiteral("connected") : QStringLiteral("disconnected"));
        });
        connect(link, &vtl::Link::canSendChanged, this,
                [this] { put(QStringLiteral("canSendChanged")); });
        connect(link, &vtl::Link::errorOccurred, this, [this](const QString &m, const QString &e) {
            put(QStringLiteral("error %1 @%2").arg(m, e));
        });
        connect(link, &vtl::Link::infoMessage, this, [this](const QString &m, const QString &e) {
            put(QStringLiteral("info %1 @%2").arg(m, e));
        });
    }

    QStringList lines;
    QList<vtl::DataSource> sources; // one per line that carried a source

    QStringList take() { return std::exchange(lines, {}); }

    // A receiver that closes the link: inside the n-th emission whose line starts with this
    // word ("wire", "closed", "error" ...), after recording it, it notes "-- close" and
    // calls close().
    void closeAt(const QString &word, int occurrence = 1)
    {
        m_closeWord = word;
        m_closeCountdown = occurrence;
    }
    // What followed the close: endpoints and tokens left out, a run of equal lines as
    // "<line> ×<count>". Empty when the link was not closed.
    QStringList afterClose() const
    {
        const qsizetype at = m_sink->indexOf(QStringLiteral("-- close"));
        QStringList out;
        QString last;
        int run = 0;
        const auto flush = [&] {
            if (run > 0)
                out << (run == 1 ? last : last + QStringLiteral(" ×%1").arg(run));
        };
        for (qsizetype i = at < 0 ? m_sink->size() : at + 1; i < m_sink->size(); ++i) {
            const QString line = m_sink->at(i).section(QStringLiteral(" @"), 0, 0);
            if (run > 0 && line == last) {
                ++run;
                continue;
            }
            flush();
            last = line;
            run = 1;
        }
        flush();
        return out;
    }
    // A line of the test's own, e.g. for a signal of a subclass; a close may follow it too.
    void note(const QString &line) { put(line); }

private:
    void add(const QString &what, const QByteArray &bytes, const vtl::DataSource &source)
    {
        QString line = what;
        if (!bytes.isEmpty())
            line += QLatin1Char(' ') + QString::fromLatin1(bytes.toHex());
        line += QStringLiteral(" @") + source.subchannel;
        if (m_withTokens)
            line += QStringLiteral(" #%1").arg(source.token);
        if (put(line))
            sources << source;
    }
    bool put(const QString &line)
    {
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        if (m_skip.contains(word))
            return false;
        *m_sink << m_prefix + line;
        if (m_closeCountdown > 0 && word == m_closeWord && --m_closeCountdown == 0) {
            *m_sink << QStringLiteral("-- close");
            m_link->close();
        }
        return true;
    }

    vtl::Link *m_link = nullptr;
    QString m_closeWord;
    int m_closeCountdown = 0;
    bool m_withTokens = false;
    QString m_prefix;
    QStringList *m_sink = nullptr;
    QStringList m_skip;
};

// socat is a Debian package the tests rely on; a missing one is a failure, not a skip.
inline QString socatPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("socat"));
}

// A socat child that is killed when the object goes.
class Socat
{
public:
    ~Socat() { stop(); }

    bool start(const QStringList &arguments,
               QProcess::ProcessChannelMode mode = QProcess::ForwardedErrorChannel)
    {
        const QString program = socatPath();
        if (program.isEmpty())
            return false;
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(mode);
        m_process.start();
        return m_process.waitForStarted(5000);
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess &process() { return m_process; }

    // Starts socat with "-d -d" and the given addresses, the first one listening on port 0,
    // and returns the port the system chose (read from socat's own report), or 0.
    quint16 startListening(const QStringList &addresses)
    {
        if (!start(QStringList{QStringLiteral("-d"), QStringLiteral("-d")} + addresses,
                   QProcess::SeparateChannels))
            return 0;
        static const QRegularExpression listening(
            QStringLiteral("(?:listening on|prepared local socket) AF=\\d+ [^\\n]*?:(\\d+)\\s*$"),
            QRegularExpression::MultilineOption);
        QByteArray err;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            m_process.waitForReadyRead(50);
            err += m_process.readAllStandardError();
            const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(err));
            if (m.hasMatch())
                return quint16(m.captured(1).toUInt());
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        qWarning("socat did not report its port: %s", err.constData());
        return 0;
    }

private:
    QProcess m_process;
};

// A loopback port whose accept queue is full, so a connection attempt to it hangs: the
// listener never accepts, and the one connection its queue holds is already made.
class HangingPort
{
public:
    ~HangingPort()
    {
        for (int fd : m_fds)
            ::close(fd);
    }
    // On 127.0.0.1, or on ::1 when ipv6 is set.
    quint16 open(bool ipv6 = false)
    {
        const int family = ipv6 ? AF_INET6 : AF_INET;
        const int listener = ::socket(family, SOCK_STREAM, 0);
        m_fds.push_back(listener);
        sockaddr_storage storage{};
        auto *a4 = reinterpret_cast<sockaddr_in *>(&storage);
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        if (ipv6) {
            a6->sin6_family = AF_INET6;
            a6->sin6_addr = in6addr_loopback;
        } else {
            a4->sin_family = AF_INET;
            a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        auto *a = reinterpret_cast<sockaddr *>(&storage);
        const socklen_t size = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        socklen_t len = size;
        if (::bind(listener, a, len) != 0 || ::listen(listener, 0) != 0
            || ::getsockname(listener, a, &len) != 0)
            return 0;
        // Fill the queue; later handshakes are left unanswered.
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_fds.push_back(c);
            ::connect(c, a, size);
        }
        QTest::qWait(50);
        return ntohs(ipv6 ? a6->sin6_port : a4->sin_port);
    }

private:
    std::vector<int> m_fds;
};

// A peer in a thread of its own that writes a burst as fast as the socket takes it, then
// closes: listening on 127.0.0.1 for one connection, or connecting to a port there.
class BurstPeer
{
public:
    // Listens; the link connects to port().
    explicit BurstPeer(const QByteArray &payload) : m_payload(payload)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        socklen_t len = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), len);
        ::listen(m_listen, 1);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { pour(::accept(m_listen, nullptr, nullptr)); });
    }
    // Connects to a listening link.
    BurstPeer(const QByteArray &payload, quint16 port) : m_payload(payload)
    {
        m_thread = std::thread([this, port] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in a = loopback(port);
            pour(::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 ? fd : (::close(fd), -1));
        });
    }
    ~BurstPeer()
    {
        m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }
    void pour(int fd)
    {
        qsizetype at = 0;
        while (fd >= 0 && at < m_payload.size()) {
            const ssize_t n = ::send(fd, m_payload.constData() + at, size_t(m_payload.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += n;
        }
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_payload;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// Numbered lines "n=<i>,v=<text>" for the line parser: a burst whose order can be checked.
inline QByteArray numberedLines(qint64 count)
{
    QByteArray out;
    for (qint64 i = 0; i < count; ++i)
        out += "n=" + QByteArray::number(i) + ",v=temperature and pressure\n";
    return out;
}

// Counts the numbered lines a link hands on and notes whether each came in its place.
struct NumberedReceiver
{
    explicit NumberedReceiver(vtl::Link *link)
    {
        QObject::connect(link, &vtl::Link::messageReceived, &context, [this](const vtl::Message &message) {
            inOrder = inOrder && message.value(QStringLiteral("n")).toLongLong() == next;
            ++next;
        });
    }
    QObject context;
    qint64 next = 0;
    bool inOrder = true;
};

// A receiver that spends 20 µs on each message, so that a burst outlasts the peer's
// hang-up; `lines` counts what it was handed.
inline void receiveSlowly(vtl::Link *link, QObject *context, qint64 &lines)
{
    QObject::connect(link, &vtl::Link::messageReceived, context, [&lines] {
        ++lines;
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 20000)
            ;
    });
}

// What a link hands to its receivers between two turns of the event loop: a zero timer
// ticks once per turn, and the bytes read in between are added up.
class TurnMeter
{
public:
    explicit TurnMeter(vtl::Link *link)
    {
        QObject::connect(link, &vtl::Link::wireReceived, &m_timer,
                         [this](const QByteArray &bytes) { m_thisTurn += bytes.size(); });
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            widest = std::max(widest, m_thisTurn);
            m_thisTurn = 0;
        });
        m_timer.start(0);
    }
    qint64 widestTurn() const { return std::max(widest, m_thisTurn); }
    // A slice is at most 256 KiB and a read chunk; the socket's notice and the link's own
    // continuation may both come in one turn.
    static constexpr qint64 kSliceTurnLimit = 2 * (256 + 8) * 1024;
    qint64 widest = 0;

private:
    QTimer m_timer;
    qint64 m_thisTurn = 0;
};

// A loopback port nothing listens on: bound for a moment and released.
inline quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), len);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace linktest
