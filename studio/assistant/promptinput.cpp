#include "studio/assistant/promptinput.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vtl {

namespace {

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

PromptInput::PromptInput(QWidget *parent)
    : SableQt::PlainTextEdit(parent)
{
}

PromptFit PromptInput::fit(const QTextCursor &cursor, const QString &text)
{
    PromptFit result;
    const QTextDocument *document = cursor.document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    // The parts of the lines at both ends of the selection that stay.
    const qsizetype before = cursor.selectionStart() - first.position();
    const qsizetype after = last.position() + last.length() - 1 - cursor.selectionEnd();

    qsizetype line = before;
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!endsLine(c)) {
            ++line;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        ++breaks;
        result.longestLine = qMax(result.longestLine, line);
        line = 0;
    }
    result.longestLine = qMax(result.longestLine, line + after);

    result.textChars = text.size();
    result.textLines = breaks + 1;
    result.chars = document->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart()) + text.size();
    result.lines = document->blockCount() - (last.blockNumber() - first.blockNumber()) + breaks;
    if (result.chars > kMaxChars)
        result.outcome = PromptFit::TooManyChars;
    else if (result.lines > kMaxLines)
        result.outcome = PromptFit::TooManyLines;
    else if (result.longestLine > kMaxLineChars)
        result.outcome = PromptFit::LineTooLong;
    return result;
}

// Pastes from the keyboard, the context menu and the selection, and drops, all come here,
// with the text read once from their data.
void PromptInput::insertPastedText(const QString &text)
{
    const PromptFit result = fit(textCursor(), text);
    if (!result.fits()) {
        if (m_refused)
            m_refused(result);
        return;
    }
    SableQt::PlainTextEdit::insertPastedText(text);
}

// A drop's text is read once, checked, and what goes in is that text: the source may answer
// one request for its data and go, and its data object with it. A refused drop is not
// accepted, so that a source that moves its text keeps it.
void PromptInput::dropEvent(QDropEvent *event)
{
    const QMimeData *source = event->mimeData();
    if (!source || !source->hasText() || isReadOnly()) {
        SableQt::PlainTextEdit::dropEvent(event);
        return;
    }
    const QString text = source->text(); // the source's data may be gone from here on
    const PromptFit result = fit(cursorForPosition(event->position().toPoint()), text);
    if (text.isNull() || !result.fits()) {
        event->ignore();
        // Takes away the caret the drag showed.
        QDragLeaveEvent leave;
        SableQt::PlainTextEdit::dragLeaveEvent(&leave);
        if (!text.isNull() && m_refused)
            m_refused(result);
        return;
    }
    QMimeData read;
    read.setText(text);
    QDropEvent drop(event->position(), event->possibleActions(), &read, event->buttons(), event->modifiers());
    drop.setDropAction(event->dropAction());
    drop.setAccepted(event->isAccepted());
    SableQt::PlainTextEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

} // namespace vtl
