/*
 * Gathers the outcomes of one command sent to several devices into a single report. Each slot from
 * expect settles once, by an answer, a cancel or the loss of its last copy, and finishIfDone
 * reports when none is outstanding and whenAnswered has armed it. Unsettled slots keep the
 * CommandAnswers alive, so its creator may let go of it.
 */
#include "runtime/commandanswers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace vtl {

struct AnswerSlot::State
{
    std::shared_ptr<CommandAnswers> answers;
    bool settled = false;

    ~State()
    {
        // The last holder went without an answer: a link torn down with its request, an S7
        // card registered anew. Told through the event loop, never from inside that teardown.
        if (!settled && answers)
            answers->record(false, QCoreApplication::translate("vtl::CommandAnswers", "设备无响应"), true);
    }
};

void AnswerSlot::operator()(bool ok, const QString &error) const
{
    if (!m_state || m_state->settled)
        return;
    m_state->settled = true;
    m_state->answers->record(ok, error, false);
}

void AnswerSlot::cancel() const
{
    if (!m_state || m_state->settled)
        return;
    m_state->settled = true;
    m_state->answers->cancelOne();
}

std::shared_ptr<CommandAnswers> CommandAnswers::create(QObject *context)
{
    return std::shared_ptr<CommandAnswers>(new CommandAnswers(context));
}

AnswerSlot CommandAnswers::expect()
{
    ++m_expected;
    ++m_outstanding;
    AnswerSlot slot;
    slot.m_state = std::make_shared<AnswerSlot::State>();
    slot.m_state->answers = shared_from_this();
    return slot;
}

void CommandAnswers::whenAnswered(Report report)
{
    m_report = std::move(report);
    // Until armed, nothing is reported: if the first device answers before the second expect, the
    // outstanding count touches 0 too early.
    m_armed = true;
    finishIfDone(false);
}

void CommandAnswers::record(bool ok, const QString &error, bool dropped)
{
    --m_outstanding;
    if (!ok && !m_failed) {
        m_failed = true;
        m_error = error;
    }
    finishIfDone(dropped);
}

void CommandAnswers::cancelOne()
{
    // Unlike an answer, a cancel also lowers the expected count and can never mark the command as
    // failed.
    --m_expected;
    --m_outstanding;
    finishIfDone(false);
}

void CommandAnswers::finishIfDone(bool deferred)
{
    if (!m_armed || m_reported || m_outstanding > 0)
        return;
    m_reported = true;
    Report report = std::move(m_report);
    if (!report)
        return;
    const bool ok = !m_failed;
    const QString error = m_error;
    if (!deferred) {
        report(ok, error);
        return;
    }
    // If the context is already gone, a deferred report is dropped.
    if (m_context)
        QMetaObject::invokeMethod(
            m_context.data(), [report, ok, error] { report(ok, error); }, Qt::QueuedConnection);
}

} // namespace vtl
