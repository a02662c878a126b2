#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace vtl {

class CommandAnswers;

// One device answer a command waits for (a Modbus master's reply, an S7 write's outcome).
// Copies share it; the first call counts. Dropped uncalled by everyone who held it (the
// connection went with the request), it counts as silence.
class AnswerSlot
{
public:
    // An empty error with ok false: a failure already shown to the user by its own road.
    void operator()(bool ok, const QString &error) const;
    // The device never took the command: there is nothing to wait for.
    void cancel() const;

private:
    friend class CommandAnswers;
    struct State;
    std::shared_ptr<State> m_state;
};

// The answers of the devices one command went to. Reports once, when the last has come in:
// success when every device accepted the command, else the text of the first failure.
// GUI thread only.
class CommandAnswers : public std::enable_shared_from_this<CommandAnswers>
{
public:
    using Report = std::function<void(bool ok, const QString &error)>;

    // Answers that can no longer come are reported through the event loop of `context`.
    static std::shared_ptr<CommandAnswers> create(QObject *context);

    AnswerSlot expect();
    // Slots made and not cancelled.
    int expected() const { return m_expected; }
    // Reports once every expected answer is in: at once when none is outstanding.
    void whenAnswered(Report report);

private:
    friend class AnswerSlot;
    explicit CommandAnswers(QObject *context) : m_context(context) {}
    void record(bool ok, const QString &error, bool dropped);
    void cancelOne();
    void finishIfDone(bool deferred);

    QPointer<QObject> m_context;
    int m_expected = 0;
    int m_outstanding = 0;
    bool m_failed = false;
    QString m_error;
    Report m_report;
    bool m_armed = false;
    bool m_reported = false;
};

} // namespace vtl
