#pragma once

#include <QEvent>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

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
        Base::setText(text);
    }

    int heightForWidth(int width) const override
    {
        for (const auto &known : m_heights) {
            if (known.first == width)
                return known.second;
        }
        const int height = Base::heightForWidth(width);
        if (m_heights.size() >= 4)
            m_heights.removeFirst();
        m_heights.append({width, height});
        return height;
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
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_heights.clear();
        Base::changeEvent(event);
    }

private:
    mutable QList<QPair<int, int>> m_heights;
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
