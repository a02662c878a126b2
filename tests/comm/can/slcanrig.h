#pragma once

// The scripted SLCAN adapter (data/slcan_adapter.py) on the far end of a socat pty pair,
// and the backend under test on the near end.
#include "comm/can/cansettings.h"
#include "comm/can/slcan/slcanbackend.h"
#include "common/peers.h"
#include "common/testpaths.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

namespace slcantest {

using namespace vtl;

// The adapter script; its reports are collected as lines while the test's event loop runs.
class ScriptedAdapter
{
public:
    ~ScriptedAdapter() { vtltest::stopPeer(m_process); }

    bool start(const QString &device, const QStringList &options)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { collect(); });
        m_process.start(vtltest::pythonProgram(),
                        QStringList{vtltest::sourcePath("tests/comm/can/data/slcan_adapter.py"), device}
                            + options + QStringList{QStringLiteral("--max-seconds"), QStringLiteral("240")});
        if (!m_process.waitForStarted(5000))
            return false;
        return waitFor("READY", 15000);
    }

    // Sends one control line and waits until the script took it.
    bool command(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return waitFor("ok " + line.split(' ').first(), 5000);
    }

    // Waits (running the event loop) for a report line; consumes it and everything before.
    bool waitFor(const QByteArray &line, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            collect();
            const qsizetype at = m_lines.indexOf(line);
            if (at >= 0) {
                m_lines.remove(0, at + 1);
                return true;
            }
            if (m_process.state() != QProcess::Running)
                return false;
            QTest::qWait(2);
        }
        return false;
    }

    // Report lines starting with the prefix, not consumed.
    QList<QByteArray> linesStartingWith(const QByteArray &prefix)
    {
        collect();
        QList<QByteArray> found;
        for (const QByteArray &line : m_lines)
            if (line.startsWith(prefix))
                found << line;
        return found;
    }

    void forget() { m_lines.clear(); }

private:
    void collect()
    {
        while (m_process.canReadLine())
            m_lines << m_process.readLine().chopped(1);
    }

    QProcess m_process;
    QList<QByteArray> m_lines;
};

struct Rig
{
    vtltest::PtyPair pty;
    ScriptedAdapter adapter;
    SlcanBackend backend;
    QString error;

    bool start(const QStringList &options)
    {
        return pty.start() && adapter.start(pty.second, options);
    }

    bool open(quint32 bitrate = 500000, bool listenOnly = false)
    {
        CanSettings settings;
        settings.adapter = QStringLiteral("slcan");
        settings.device = QStringLiteral(" ") + pty.first + QStringLiteral(" ");
        settings.bitrate = bitrate;
        settings.listenOnly = listenOnly;
        return backend.open(settings, &error);
    }
};

inline CanFrame dataFrame(quint32 id, bool extended, const QByteArray &data, quint64 txSequence = 0)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.data = data;
    frame.txSequence = txSequence;
    return frame;
}

// Runs the event loop until the condition holds. QTRY_* sleeps between its checks, which
// would make the one-in-flight traffic measure the test's own pauses.
inline bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    return condition();
}

} // namespace slcantest
