#pragma once

// A bus for transport tests: frames handed to a node's send function are queued, then the
// adapter confirms them to the sender and delivers them to every other node. Time is the
// wire's own clock; `run` jumps it to the next armed deadline, so waits cost nothing.
#include "core/can/canframe.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vtltest {

class FakeCanWire
{
public:
    struct Node
    {
        std::function<std::optional<vtl::CanFrame>(const vtl::CanFrame &)> receive;
        std::function<void(const vtl::CanFrame &)> confirmed;
        std::function<bool(const vtl::CanFrame &, const QString &)> refused;
        std::function<std::optional<qint64>()> deadline;
        std::function<void()> timer;
        // What the adapter does with this node's frames.
        bool accept = true;   // the send function's answer
        bool confirm = true;  // false: the frame goes out but is never confirmed
        bool refuse = false;  // the adapter refuses it after accepting
        QString refusal;
        QList<vtl::CanFrame> messages; // complete messages the node's transport returned
    };

    struct Sent
    {
        int from = 0;
        vtl::CanFrame frame;
        qint64 at = 0;
    };

    qint64 now = 1000;
    QList<Node> nodes;
    QList<Sent> log;
    // Called for each frame before it is delivered; false drops it from the bus.
    std::function<bool(const Sent &)> filter;

    std::function<qint64()> clock()
    {
        return [this] { return now; };
    }

    std::function<bool(const vtl::CanFrame &, QString *)> sender(int node)
    {
        return [this, node](const vtl::CanFrame &frame, QString *error) {
            if (!nodes[node].accept) {
                if (error)
                    *error = nodes[node].refusal;
                return false;
            }
            m_queue.append(Sent{node, frame, now});
            log.append(Sent{node, frame, now});
            return true;
        };
    }

    // Delivers a frame as if a node outside the test's transports had sent it.
    void inject(const vtl::CanFrame &frame, int from = -1)
    {
        m_queue.append(Sent{from, frame, now});
        log.append(Sent{from, frame, now});
    }

    // Processes queued frames and due deadlines until nothing is left before `until`.
    void run(qint64 until)
    {
        for (int guard = 0; guard < 10000000; ++guard) {
            if (!m_queue.isEmpty()) {
                const Sent sent = m_queue.takeFirst();
                deliver(sent);
                continue;
            }
            std::optional<qint64> next;
            int due = -1;
            for (int i = 0; i < nodes.size(); ++i) {
                const std::optional<qint64> d = nodes[i].deadline ? nodes[i].deadline() : std::nullopt;
                if (d && (!next || *d < *next)) {
                    next = d;
                    due = i;
                }
            }
            if (!next || *next > until)
                break;
            now = qMax(now, *next);
            nodes[due].timer();
        }
        now = qMax(now, until);
    }

    QList<vtl::CanFrame> sentBy(int node) const
    {
        QList<vtl::CanFrame> out;
        for (const Sent &s : log) {
            if (s.from == node)
                out.append(s.frame);
        }
        return out;
    }

private:
    void deliver(const Sent &sent)
    {
        if (sent.from >= 0) {
            Node &source = nodes[sent.from];
            if (source.refuse) {
                if (source.refused)
                    source.refused(sent.frame, source.refusal);
                return;
            }
            if (source.confirm && source.confirmed)
                source.confirmed(sent.frame);
        }
        if (filter && !filter(sent))
            return;
        for (int i = 0; i < nodes.size(); ++i) {
            if (i == sent.from || !nodes[i].receive)
                continue;
            if (const std::optional<vtl::CanFrame> message = nodes[i].receive(sent.frame))
                nodes[i].messages.append(*message);
        }
    }

    QList<Sent> m_queue;
};

} // namespace vtltest
