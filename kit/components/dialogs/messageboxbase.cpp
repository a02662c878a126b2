/*
 * Fills the frame of the masked dialog with a growing content area above a fixed-height button
 * row, and turns button clicks into dialog results. The constructor builds the whole tree, so
 * subclasses can insert their widgets into the content layout straight away. A click is dropped
 * while the dialog fades out; otherwise it ends in accept() or reject(), and the matching signal
 * follows if the dialog still exists. OK must also pass validate() first.
 */
#include "kit/components/dialogs/messageboxbase.h"

#include "kit/common/stylesheet.h"
#include "kit/components/buttons/button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace SableQt {

MessageBoxBase::MessageBoxBase(QWidget *parent)
    : MaskDialogBase(parent)
{
    applyStyleClass(this, QStringLiteral("MessageBoxPopup"));
    applyStyleClass(widget(), QStringLiteral("MessageBox"));
    setShadowEffect(60, QPoint(0, 10), QColor(0, 0, 0, 50));
    setMaskColor(QColor(0, 0, 0, 76));

    m_buttonGroup = new QFrame(widget());
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // The vertical margins of 24 + 24 leave 33 pixels of the 81 for the buttons.
    m_buttonGroup->setFixedHeight(81);
    m_yesButton = new PrimaryPushButton(tr("OK"), m_buttonGroup);
    m_cancelButton = new QPushButton(tr("Cancel"), m_buttonGroup);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    m_yesButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_cancelButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_yesButton->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_yesButton->setFocus(Qt::OtherFocusReason);

    // Adding the frame again gives it a centre alignment, so the layout keeps it at its own size
    // instead of stretching it over the dialog.
    hBoxLayout()->removeWidget(widget());
    hBoxLayout()->addWidget(widget(), 1, Qt::AlignCenter);

    m_vBoxLayout = new QVBoxLayout(widget());
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_vBoxLayout->setSpacing(0);
    m_viewLayout = new QVBoxLayout;
    m_viewLayout->setContentsMargins(24, 24, 24, 24);
    m_viewLayout->setSpacing(12);
    m_vBoxLayout->addLayout(m_viewLayout, 1);
    m_vBoxLayout->addWidget(m_buttonGroup, 0, Qt::AlignBottom);

    m_buttonLayout = new QHBoxLayout(m_buttonGroup);
    m_buttonLayout->setContentsMargins(24, 24, 24, 24);
    m_buttonLayout->setSpacing(12);
    m_buttonLayout->addWidget(m_yesButton, 1, Qt::AlignVCenter);
    m_buttonLayout->addWidget(m_cancelButton, 1, Qt::AlignVCenter);

    connect(m_yesButton, &QPushButton::clicked, this, &MessageBoxBase::onYesClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &MessageBoxBase::onCancelClicked);
}

bool MessageBoxBase::validate()
{
    return true;
}

void MessageBoxBase::hideCancelButton()
{
    m_cancelButton->hide();
    // The stretch shares the row equally with OK, which then fills the right half. The flag keeps
    // repeated calls from adding further stretches and narrowing OK.
    if (!m_cancelStretchAdded) {
        m_buttonLayout->insertStretch(0, 1);
        m_cancelStretchAdded = true;
    }
}

void MessageBoxBase::replaceCancelButton(QPushButton *button)
{
    if (!button || button == m_cancelButton)
        return;
    // Slot and visibility must be read before the old button is deleted. The slot is looked up
    // because it moves from 1 to 2 once hideCancelButton() has put a stretch in front.
    const int slot = m_buttonLayout->indexOf(m_cancelButton);
    const bool hidden = m_cancelButton->isHidden();
    m_buttonLayout->removeWidget(m_cancelButton);
    delete m_cancelButton;
    m_cancelButton = button;
    button->setParent(m_buttonGroup);
    m_buttonLayout->insertWidget(slot, button, 1, Qt::AlignVCenter);
    // setParent() hides a widget, so visibility is set explicitly; a row whose Cancel was hidden
    // stays without one.
    button->setHidden(hidden);
    connect(button, &QPushButton::clicked, this, &MessageBoxBase::onCancelClicked);
}

void MessageBoxBase::onYesClicked()
{
    // The closing test comes first so that validate() does not run again during the fade-out.
    if (isClosing() || !validate())
        return;
    // A handler of accepted() or finished() may delete a hidden dialog.
    const QPointer<MessageBoxBase> alive(this);
    accept();
    if (alive)
        Q_EMIT yesSignal();
}

void MessageBoxBase::onCancelClicked()
{
    if (isClosing())
        return;
    // reject() has the same hazard as accept(): a hidden dialog finishes inside the call, and its
    // handlers may delete it.
    const QPointer<MessageBoxBase> alive(this);
    reject();
    if (alive)
        Q_EMIT cancelSignal();
}

} // namespace SableQt
