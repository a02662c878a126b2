#pragma once

#include <QEvent>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <cmath>

class QWidget;

namespace vtl {

// A word-wrapped label for text that may be long. A plain wrapped label lays its whole text
// out at several trial widths for its size hint, and again for each height a layout asks
// for, on every show; this one takes whatever width its layout gives, and keeps the heights
// it gave until its text, font or style changes.
template <typename Base>
class FittedLabel : public Base
{
public:
    explicit FittedLabel(QWidget *parent = nullptr)
        : Base(parent)
    {
    }

    // The text, with the heights of the old one forgotten.
    void setFittedText(const QString &text)
    {
        m_heights.clear();
        m_stale = false;
        Base::setText(text);
    }

    // From now on a width it has no height for (or any width, after a change of font or
    // style) gets the height it had at a known width, scaled, instead of a layout of the
    // whole text; the owner lays its labels out at the new width a few at a time (fit), so
    // that a wider or narrower window costs no long turn of the event loop.
    void setEstimatesNewWidths(bool on) { m_estimates = on; }
    // Whether the height at the width is the one the text takes there.
    bool fits(int width) const { return !m_stale && knownAt(width) >= 0; }
    // Lays the text out at the width unless its height there is known.
    void fit(int width)
    {
        if (!fits(width))
            measure(width);
    }

    int heightForWidth(int width) const override
    {
        if (const int at = m_stale ? -1 : knownAt(width); at >= 0)
            return m_heights.at(at).second;
        if (m_estimates && !m_heights.isEmpty()) {
            // As many lines as the same text needs at the known width, in proportion.
            const QPair<int, int> &known = m_heights.constLast();
            const int line = qMax(1, this->fontMetrics().lineSpacing());
            const double lines = double(known.second) / line * known.first / qMax(1, width);
            return qMax(line, int(std::ceil(lines)) * line);
        }
        return measure(width);
    }

    QSize sizeHint() const override
    {
        const int width = qMax(this->width(), this->fontMetrics().averageCharWidth() * 40);
        return QSize(width, this->fontMetrics().lineSpacing());
    }
    QSize minimumSizeHint() const override { return QSize(0, this->fontMetrics().lineSpacing()); }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            if (m_estimates && !m_heights.isEmpty())
                m_stale = true;
            else
                m_heights.clear();
        }
        Base::changeEvent(event);
    }

private:
    int knownAt(int width) const
    {
        for (int i = 0; i < m_heights.size(); ++i) {
            if (m_heights.at(i).first == width)
                return i;
        }
        return -1;
    }
    int measure(int width) const
    {
        if (m_stale) {
            m_heights.clear();
            m_stale = false;
        }
        const int height = Base::heightForWidth(width);
        if (m_heights.size() >= 4)
            m_heights.removeFirst();
        m_heights.append({width, height});
        return height;
    }

    mutable QList<QPair<int, int>> m_heights;
    mutable bool m_stale = false; // the heights are those of another font or style
    bool m_estimates = false;
};

// What a label shows of a text: the text, or its start when the whole would hold the window
// too long to lay out, ending in an ellipsis.
struct ShownText
{
    QString text;
    bool cut = false;
};

// The most characters and lines one label shows.
constexpr qsizetype kShownChars = 2000;
constexpr int kShownLines = 40;

ShownText shownText(const QString &text);

} // namespace vtl
