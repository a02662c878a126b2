#pragma once

// A label and a combo box for places narrower than their text: they cut it on the right with
// an ellipsis and then show it whole as tool tip, where Qt would clip it (a right-aligned
// label at its start, a combo box in the middle of a word).
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"

namespace vtl {

// A text as cut to a width in a font, cut again only when one of the three changes: a widget
// beside a change on a page is painted with it, its text the same as before.
class ElidedText
{
public:
    const QString &shown(const QString &text, const QFont &font, int width) const;

private:
    mutable QString m_text;
    mutable QFont m_font;
    mutable int m_width = -1;
    mutable QString m_shown;
};

// How many times a text was cut to a width in this process, for tests.
int elisionsForTests();

// One line of caption text.
class ElidedLabel : public SableQt::CaptionLabel
{
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The text, and a plain-text tool tip of the caller's that shows whatever the width; a cut
    // text comes first in the tool tip.
    void setTextAndToolTip(const QString &text, const QString &toolTip);
    // The text as drawn now.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateToolTip();

    QString m_ownToolTip;
    ElidedText m_elided;
};

// A combo box whose current text is cut on the right when the box is too narrow for it.
class ElidedComboBox : public SableQt::ComboBox
{
public:
    explicit ElidedComboBox(QWidget *parent = nullptr);

    // The current text as drawn now.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    // A short text's whole width; for a longer one room for its first character and an
    // ellipsis: a layout may make the box narrower than such a text.
    QSize minimumSizeHint() const override;

    // How often a drop-down arrow was drawn anew, by any box (for the tests).
    static int chevronRenders() { return s_chevronRenders; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QPixmap chevron(QSize size, bool dark, qreal ratio);
    static int s_chevronRenders;

    int textWidth() const;
    void updateToolTip();

    // The tool tip this box set itself; a tool tip the owner sets is never replaced.
    QString m_autoToolTip;
    ElidedText m_elided;
};

// A push button that a layout may make narrower than its text: the text is cut on the right
// with an ellipsis and then shown whole as tool tip. It asks for its whole text's width.
class ElidedPushButton : public SableQt::PushButton
{
public:
    explicit ElidedPushButton(const QString &text, QWidget *parent = nullptr);

    // The text as drawn now.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    // Room for the first character and an ellipsis: a row of buttons may share less than
    // their texts need.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textWidth() const;
    void updateToolTip();

    // The tool tip this button set itself; a tool tip the owner sets is never replaced.
    QString m_autoToolTip;
    ElidedText m_elided;
};

} // namespace vtl
