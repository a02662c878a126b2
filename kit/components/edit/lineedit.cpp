#include "kit/components/edit/lineedit.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/buttons/button.h"

namespace SableQt {

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setUp();
}

LineEdit::LineEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setUp();
}

void LineEdit::setUp()
{
    applyStyleClass(this, QStringLiteral("LineEdit"));
    setFont(getFont(14));
    auto *button = new TransparentToolButton(sableIconToIcon(SableIcon::Close, Theme::Auto), this);
    button->setFixedSize(29, 25);
    button->setIconSize(QSize(10, 10));
    button->setCursor(Qt::ArrowCursor);
    button->hide();
    m_clearButton = button;
    connect(button, &QToolButton::clicked, this, [this] {
        clear();
        Q_EMIT textEdited(QString());
    });
    connect(this, &QLineEdit::textChanged, this, [this] { updateClearButton(); });
}

void LineEdit::setClearButtonEnabled(bool enabled)
{
    m_clearButtonEnabled = enabled;
    const QMargins m = textMargins();
    setTextMargins(0, m.top(), enabled ? 28 : 0, m.bottom());
    updateClearButton();
}

void LineEdit::updateClearButton()
{
    // Shown only while there is something to clear.
    m_clearButton->setVisible(m_clearButtonEnabled && !text().isEmpty() && !isReadOnly());
}

void LineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    m_clearButton->move(width() - m_clearButton->width() - 4, (height() - m_clearButton->height()) / 2);
}

} // namespace SableQt
