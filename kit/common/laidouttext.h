#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

namespace SableQt {

// One line of text drawn as QPainter::drawText(rect, flags, text) draws it, laid out once and
// kept while the text, the painter's font and its device's resolution stay: a value on a page
// is painted again at every change beside it, its own text the same as before. Flags beyond
// alignment, a single line and no clipping, text that breaks into lines, a font with lines
// drawn through it and right-to-left painting are drawn by the painter as they come.
class LaidOutText
{
public:
    LaidOutText();
    ~LaidOutText();
    LaidOutText(const LaidOutText &) = delete;
    LaidOutText &operator=(const LaidOutText &) = delete;

    void draw(QPainter &painter, const QRectF &rect, int flags, const QString &text);

    // How many texts were laid out for drawing in this process (for the tests).
    static int layoutsForTests();

private:
    bool keeps(const QPainter &painter, const QString &text) const;

    QString m_text;
    QFont m_font;
    int m_dpi = -1;
    std::unique_ptr<QTextLayout> m_layout;
    double m_width = 0;   // the line's natural width
    double m_advance = 0; // what it advances, centring and right alignment go by
    double m_height = 0;
};

// A text's advance in a font, measured again only when one of the two changes.
class KeptAdvance
{
public:
    double of(const QString &text, const QFont &font);

private:
    QString m_text;
    QFont m_font;
    double m_advance = -1;
};

} // namespace SableQt
