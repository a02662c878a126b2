#include "kit/components/dialogs/messagebox.h"

#include "kit/common/stylesheet.h"
#include "kit/common/textwrap.h"
#include "kit/components/basic/label.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace SableQt {

MessageBox::MessageBox(const QString &title, const QString &content, QWidget *parent)
    : MessageBoxBase(parent),
      m_content(content)
{
    applyStyleClass(this, QStringLiteral("MessageBoxPopup"));
    applyStyleClass(widget(), QStringLiteral("MessageBox"));

    m_titleLabel = new QLabel(widget());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel = new BodyLabel(widget());
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    viewLayout()->insertWidget(0, m_titleLabel, 0, Qt::AlignTop);
    viewLayout()->insertWidget(1, m_contentLabel, 0, Qt::AlignTop);
    buttonGroup()->setMinimumWidth(280);

    setWindowTitle(title);
    m_titleLabel->setText(title);
    m_contentLabel->setText(content);
    adjustText();
}

int MessageBox::wrapWidth() const
{
    // The width the title needs, not the label's current width: that one follows the wrapped
    // content and would keep the box as wide as it once was when the window narrows.
    const int title = m_titleLabel ? m_titleLabel->sizeHint().width() : 0;
    if (!isWindow())
        return std::clamp(std::max(title, window()->width()) / 9, 30, 100);
    if (QWidget *parent = parentWidget())
        return std::clamp(std::max(title, parent->width()) / 9, 30, 140);
    return 100;
}

void MessageBox::adjustText()
{
    if (!widget() || !m_titleLabel || !m_contentLabel)
        return;
    m_contentLabel->setText(wrapText(m_content, wrapWidth()));
    widget()->ensurePolished();
    m_titleLabel->ensurePolished();
    m_contentLabel->ensurePolished();
    // The labels sit in the inner layout, whose cached sizes a plain invalidate of the outer
    // one keeps: the frame would never shrink.
    viewLayout()->invalidate();
    vBoxLayout()->invalidate();
    // The row's own minimum stands in for what its buttons need: a button added by the caller,
    // or a longer translation, would otherwise be squeezed below its text.
    buttonLayout()->invalidate();
    buttonGroup()->setMinimumWidth(std::max(280, buttonLayout()->minimumSize().width()));
    widget()->setFixedSize(widget()->minimumSizeHint());
}

void MessageBox::showEvent(QShowEvent *event)
{
    adjustText();
    fitToWindow();
    QDialog::showEvent(event);
    fadeIn();
}

bool MessageBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == coveredWindow())
        adjustText();
    return MaskDialogBase::eventFilter(watched, event);
}

} // namespace SableQt
