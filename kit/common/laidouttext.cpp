/*
 * Draws one line of text from a stored QTextLayout and builds that layout again when the text, the
 * font or the device's vertical DPI differs from the last draw. draw() first hands what it does
 * not reproduce to QPainter::drawText, then asks keeps() whether the layout still fits, then
 * places the line from the stored measurements. The rectangle and the flags are no part of that
 * test, as they move or clip the line without changing its glyphs. KeptAdvance does the same for a
 * width alone.
 */
#include "kit/common/laidouttext.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <atomic>

namespace SableQt {

namespace {

std::atomic<int> g_layouts{0};

// Justified text is taken out of the mask, so that flag sends draw() to the painter.
constexpr int kKeptFlags = Qt::AlignHorizontal_Mask & ~Qt::AlignJustify;
constexpr int kHandledFlags = kKeptFlags | Qt::AlignVertical_Mask | Qt::TextSingleLine | Qt::TextDontClip;

// What the painter would turn into a line break, a space, a tab stop or a choice between
// length variants: such text is left to it.
bool breaksLines(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9c || u == QChar::LineSeparator
            || u == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

int deviceDpi(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    return device ? device->logicalDpiY() : -1;
}

} // namespace

LaidOutText::LaidOutText() = default;
LaidOutText::~LaidOutText() = default;

int LaidOutText::layoutsForTests()
{
    return g_layouts.load();
}

bool LaidOutText::keeps(const QPainter &painter, const QString &text) const
{
    // The null test comes first: before the first layout the empty members could match a request.
    return m_layout && m_text == text && m_dpi == deviceDpi(painter) && m_font == painter.font();
}

void LaidOutText::draw(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    if (text.isEmpty() || painter.pen().style() == Qt::NoPen)
        return;
    const QFont &font = painter.font();
    if ((flags & ~kHandledFlags) || painter.layoutDirection() == Qt::RightToLeft || font.underline()
        || font.overline() || font.strikeOut() || breaksLines(text)) {
        // The stored layout is left alone here, so a later plain draw can still use it.
        painter.drawText(rect, flags, text);
        return;
    }
    if (!keeps(painter, text)) {
        ++g_layouts;
        m_text = text;
        m_font = font;
        m_dpi = deviceDpi(painter);
        // Laid out as the painter lays out one line: left to right, left aligned, as wide
        // as it runs.
        m_layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        m_layout->beginLayout();
        QTextLine line = m_layout->createLine();
        // So wide that the line does not wrap and createLine() takes the whole text.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        m_layout->endLayout();
        // The line's own height, not rounded up to a whole pixel as QTextLine::height() is.
        m_height = line.ascent() + line.descent();
        m_width = line.naturalTextWidth();
        m_advance = line.horizontalAdvance();
    }

    // For a height of 20 and a line of 14, bottom gives 6 and centre 3; a line taller than the
    // rectangle gives a negative offset and sticks out above.
    double yoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = rect.height() - m_height;
    else if (flags & Qt::AlignVCenter)
        yoff = (rect.height() - m_height) / 2;
    // Two offsets: the natural width decides whether the text overflows, the advance decides where
    // it is drawn. With a width of 100, a natural width of 40 and an advance of 44, right
    // alignment gives 60 and 56.
    double boundsX = 0;
    double xoff = 0;
    if (flags & Qt::AlignRight) {
        boundsX = rect.width() - m_width;
        xoff = rect.width() - m_advance;
    } else if (flags & Qt::AlignHCenter) {
        boundsX = (rect.width() - m_width) / 2;
        xoff = (rect.width() - m_advance) / 2;
    }
    const QRectF bounds(rect.x() + boundsX, rect.y() + yoff, m_width, m_height);
    const bool clip = !(flags & Qt::TextDontClip) && !rect.contains(bounds);
    if (clip) {
        painter.save();
        // Intersecting keeps a clip the caller has already set.
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    m_layout->lineAt(0).draw(&painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    if (clip)
        painter.restore();
}

double KeptAdvance::of(const QString &text, const QFont &font)
{
    // A negative advance means nothing is measured yet; without this test, empty text in a default
    // font would return -1.
    if (m_advance < 0 || m_text != text || !(m_font == font)) {
        m_text = text;
        m_font = font;
        m_advance = QFontMetricsF(font).horizontalAdvance(text);
    }
    return m_advance;
}

} // namespace SableQt
