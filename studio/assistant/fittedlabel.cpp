/*
 * Cuts long text to at most 2000 characters and 40 lines, marking the cut with an ellipsis.
 */
#include "studio/assistant/fittedlabel.h"

namespace vtl {

ShownText shownText(const QString &text)
{
    const qsizetype limit = qMin(text.size(), kShownChars);
    qsizetype end = 0;
    int lines = 1;
    for (; end < limit; ++end) {
        if (text.at(end) == u'\n' && ++lines > kShownLines)
            break;
    }
    if (end == text.size())
        return ShownText{text, false};
    // Half a surrogate pair would show as a broken character.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return ShownText{text.left(end) + QChar(0x2026), true};
}

} // namespace vtl
