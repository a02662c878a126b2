/*
 * Builds the dark log view and writes its lines, and also paints the card face behind it.
 * createConsoleTextEdit() sets up the read-only editor, which belongs to the parent passed in.
 * insertPacketLine() appends one record at the caller's cursor, passing payload and source label
 * through escapeControlChars() so that the record stays on one line. The caller starts the new
 * block and picks the text to show, for example from messageText().
 */
#include "runtime/hmi/widgets/consoleview.h"

#include "core/binding/valueconversion.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "kit/common/stylesheet.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/scroll/scrollbar.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgets/ledtheme.h"

#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTime>

namespace vtl {

QTextEdit *createConsoleTextEdit(HmiWidget *parent)
{
    auto *edit = new SableQt::TextEdit(parent);
    edit->setReadOnly(true);
    // Same face in both themes: a console reads best light-on-dark.
    const QString qss = QStringLiteral(
        "QTextEdit[sqw=\"TextEdit\"], QTextEdit[sqw=\"TextEdit\"]:hover, QTextEdit[sqw=\"TextEdit\"]:focus "
        "{font: 12px Menlo, Consolas, 'Courier New', monospace; color: #cdd6f4; background-color: #1e1e2e; "
        "border: 1px solid #333; border-radius: 6px; padding: 4px;}");
    SableQt::setCustomStyleSheet(edit, qss, qss);
    if (QWidget *layer = edit->layer())
        layer->hide();
    // The kit's bars are drawn for the page's theme; on the dark console they take its tint.
    const QColor handle(168, 216, 234, 110);
    const QColor arrows(168, 216, 234, 160);
    const QColor groove(36, 36, 60, 235);
    if (SableQt::SmoothScrollDelegate *delegate = edit->scrollDelegate()) {
        for (SableQt::ScrollBar *bar : {static_cast<SableQt::ScrollBar *>(delegate->vScrollBar()),
                                        static_cast<SableQt::ScrollBar *>(delegate->hScrollBar())}) {
            if (!bar)
                continue;
            bar->setHandleColor(handle, handle);
            bar->setArrowColor(arrows, arrows);
            bar->setGrooveColor(groove, groove);
        }
    }
    return edit;
}

// Card "c1" with subchannel "2" gives "[c1/2] text"; with an empty card id the subchannel stands
// alone as "[2] text", without a slash.
QString withSourceLabel(const QString &text, const DataSource &source)
{
    QString label = source.cardId;
    if (!source.subchannel.isEmpty())
        label = label.isEmpty() ? source.subchannel : label + QLatin1Char('/') + source.subchannel;
    if (label.isEmpty())
        return text;
    // Both arguments go into one arg() call, so a "%2" inside the label is left as it is and not
    // filled with the text.
    return QStringLiteral("[%1] %2").arg(label, text);
}

QString messageText(const Message &message)
{
    QStringList parts;
    parts.reserve(message.size());
    for (const auto &entry : message.entries())
        parts << QStringLiteral("%1=%2").arg(entry.first, valueToText(entry.second));
    return parts.join(QStringLiteral(", "));
}

// QTextCursor::insertText() starts a new block at a line feed or U+2029, which would split one
// record over several blocks. The receive card finds its records by block, so payloads must pass
// through here first.
QString escapeControlChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void insertPacketLine(QTextCursor &cursor, const QTime &time, const QString &kind, const QString &text,
                      const DataSource &source, const QColor &colour)
{
    static const QColor dim(QStringLiteral("#9399b2"));
    QTextCharFormat format;
    format.setForeground(dim);
    cursor.insertText(time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  "), format);
    format.setForeground(colour);
    cursor.insertText(kind + QStringLiteral("  ") + escapeControlChars(text), format);
    // With an empty text the helper returns "[label] ", and trimmed() takes off the trailing
    // space. It returns an empty string when the source names nothing, and then no label is
    // written.
    const QString label = withSourceLabel(QString(), source).trimmed();
    if (!label.isEmpty()) {
        format.setForeground(dim);
        cursor.insertText(QStringLiteral("  ") + escapeControlChars(label), format);
    }
}

// Opens its own painter, so call it from the widget's paintEvent() while no other painter is
// active on that widget.
void paintCardFrame(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    painter.setPen(dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 18));
    painter.setBrush(dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 200));
    // The half-pixel inset centres the one-pixel pen inside the widget: at a width of 200 the
    // edges run at 0.5 and 199.5, so neither is cut off.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace vtl
