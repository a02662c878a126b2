#pragma once

#include "kit/components/edit/textedit.h"

#include <QString>

#include <functional>

class QTextCursor;

namespace vtl {

// What the prompt would hold with a text put in place of a cursor's selection. A line ends at
// a line feed, a carriage return (with a line feed after it, one end) and a line or paragraph
// separator.
struct PromptFit
{
    enum Outcome { Fits, TooManyChars, TooManyLines, LineTooLong };

    Outcome outcome = Fits;
    qsizetype textChars = 0; // of the text put in
    qsizetype textLines = 0;
    qsizetype chars = 0; // of the prompt with it
    qsizetype lines = 0;
    qsizetype longestLine = 0; // of the lines the text lands on

    bool fits() const { return outcome == Fits; }
};

// The assistant's prompt input: a pasted or dropped text goes in only while the prompt it
// makes stays within limits that it lays out in a small part of the 200 ms a turn of the
// window may take (a line without a break costs the square of its length, every line a
// little). A longer one is not put in, so the clipboard or the drag's source keeps it, and
// the handler hears of it. Typing and texts set by the program are not limited.
class PromptInput : public SableQt::PlainTextEdit
{
public:
    // At most 300 000 characters in 3000 lines of at most 4000 characters each: the slowest
    // prompt within them takes some 65 ms of a current desktop's time, a third of the bound,
    // so that a slower machine stays within it too.
    static constexpr qsizetype kMaxChars = 300000;
    static constexpr qsizetype kMaxLines = 3000;
    static constexpr qsizetype kMaxLineChars = 4000;

    explicit PromptInput(QWidget *parent = nullptr);

    static PromptFit fit(const QTextCursor &cursor, const QString &text);
    void setRefusedHandler(std::function<void(const PromptFit &)> handler) { m_refused = std::move(handler); }

protected:
    void insertPastedText(const QString &text) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::function<void(const PromptFit &)> m_refused;
};

} // namespace vtl
