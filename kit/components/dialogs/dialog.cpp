/*
 * Builds and runs a modal question box with OK and Cancel. The constructor lays out a frame inside
 * a translucent window, wraps the content to a number of columns and wires the two buttons.
 * Showing it fits the window to its content, centres it over the parent's window and fades it in,
 * while painting adds a thin themed outline around the frame. A button click first closes the
 * dialog through accept() or reject() and then emits the dialog's own signal, provided the object
 * still exists.
 */
#include "kit/components/dialogs/dialog.h"

#include "kit/common/stylesheet.h"
#include "kit/common/textwrap.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/popupsurface.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace SableQt {

Dialog::Dialog(const QString &title, const QString &content, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyleClass(this, QStringLiteral("DialogPopup"));
    // Starts fully transparent so that nothing flashes up before showEvent() runs the fade.
    setWindowOpacity(0);

    m_widget = new QFrame(this);
    applyStyleClass(m_widget, QStringLiteral("Dialog"));
    auto *shadow = new QGraphicsDropShadowEffect(m_widget);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 30));
    m_widget->setGraphicsEffect(shadow);

    // Room around the frame for the shadow, as far as the effect reaches, plus one pixel.
    const QRect probe(0, 0, 100, 100);
    const QRect reach = shadow->boundingRectFor(QRectF(probe)).toAlignedRect();
    auto *outer = new QVBoxLayout(this);
    // The shadow is shifted 8 pixels down, so the bottom margin comes out 16 larger than the top
    // one. The extra pixel also leaves room for the outline that paintEvent() draws just outside
    // the frame.
    outer->setContentsMargins(probe.left() - reach.left() + 1, probe.top() - reach.top() + 1,
                              reach.right() - probe.right() + 1, reach.bottom() - probe.bottom() + 1);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    outer->setSpacing(0);
    outer->addWidget(m_widget);
    new PopupSurface(this, m_widget);

    m_windowTitleLabel = new QLabel(m_widget);
    m_windowTitleLabel->setObjectName(QStringLiteral("windowTitleLabel"));
    m_titleLabel = new QLabel(m_widget);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel = new BodyLabel(m_widget);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    // wrapText() has already put in the line breaks, so the label must not wrap a second time.
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setContextMenuPolicy(Qt::CustomContextMenu);

    m_vBoxLayout = new QVBoxLayout(m_widget);
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_vBoxLayout->setSpacing(0);
    m_vBoxLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_vBoxLayout->addWidget(m_windowTitleLabel, 0, Qt::AlignTop);

    m_textLayout = new QVBoxLayout;
    m_textLayout->setContentsMargins(24, 24, 24, 24);
    m_textLayout->setSpacing(12);
    m_vBoxLayout->addLayout(m_textLayout, 1);
    m_textLayout->addWidget(m_titleLabel, 0, Qt::AlignTop);
    m_textLayout->addWidget(m_contentLabel, 0, Qt::AlignTop);

    m_buttonGroup = new QFrame(m_widget);
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // 81 less the two margins of 24 leaves 33 pixels for the buttons.
    m_buttonGroup->setFixedHeight(81);
    m_vBoxLayout->addWidget(m_buttonGroup, 0, Qt::AlignBottom);
    m_buttonLayout = new QHBoxLayout(m_buttonGroup);
    m_buttonLayout->setContentsMargins(24, 24, 24, 24);
    m_buttonLayout->setSpacing(12);

    m_cancelButton = new QPushButton(tr("Cancel"), m_buttonGroup);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_yesButton = new PrimaryPushButton(tr("OK"), m_buttonGroup);
    m_yesButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_cancelButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_yesButton->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_yesButton->setFocus(Qt::OtherFocusReason);
    m_buttonLayout->addWidget(m_yesButton, 1, Qt::AlignVCenter);
    m_buttonLayout->addWidget(m_cancelButton, 1, Qt::AlignVCenter);

    connect(m_yesButton, &QPushButton::clicked, this, &Dialog::onYesClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &Dialog::onCancelClicked);

    setWindowTitle(title);
    m_windowTitleLabel->setText(title);
    // The title has to be in its label before wrapWidth() runs below, because that reads the
    // label's size hint.
    m_titleLabel->setText(title);
    m_contentLabel->setText(wrapText(content, wrapWidth()));
}

// Counts nine pixels to a column. Under a parent 900 wide, a short title gives 100 columns; a
// parent 1800 wide gives 200, cut to 140. A narrow one never goes below 30.
int Dialog::wrapWidth() const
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

bool Dialog::validate()
{
    return true;
}

void Dialog::hideCancelButton()
{
    m_cancelButton->hide();
    if (!m_cancelStretchAdded) {
        // The stretch takes the left half that Cancel leaves free, so OK keeps its half on the
        // right instead of growing to full width. The flag stops a second call from adding another
        // stretch.
        m_buttonLayout->insertStretch(0, 1);
        m_cancelStretchAdded = true;
    }
}

void Dialog::onYesClicked()
{
    if (!validate())
        return;
    // Slots run by accept() may delete the dialog, so the guard is checked before the signal is
    // emitted.
    const QPointer<Dialog> alive(this);
    accept();
    if (alive)
        Q_EMIT yesSignal();
}

// Only the button leads here. Escape goes to reject() directly and so emits no cancelSignal().
void Dialog::onCancelClicked()
{
    const QPointer<Dialog> alive(this);
    reject();
    if (alive)
        Q_EMIT cancelSignal();
}

void Dialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!m_widget || !m_widget->isVisible())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    QPen pen(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 36), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    // Half a pixel outwards centres the one-pixel pen on the ring just outside the frame, so the
    // line does not cover the frame itself.
    painter.drawRoundedRect(QRectF(m_widget->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 7.5, 7.5);
}

void Dialog::showEvent(QShowEvent *event)
{
    if (layout() && m_widget) {
        // The inner layout goes first: it updates the frame's minimum size, which the outer layout
        // and the size below are based on.
        m_vBoxLayout->activate();
        layout()->activate();
        const QMargins margins = layout()->contentsMargins();
        QSize size = m_widget->minimumSize().expandedTo(QSize(240, 192));
        size = size.grownBy(margins).expandedTo(minimumSize());
        resize(size);
    }
    // The size is settled before this, as the move depends on the frame's place inside the dialog.
    // With the window's centre at (960, 540) and the frame's at (200, 150), the dialog goes to
    // (760, 390).
    if (QWidget *parent = parentWidget()) {
        if (QWidget *window = parent->window()) {
            // Keep the frame's centre on the window's centre, shadow margins aside.
            move(window->frameGeometry().center() - m_widget->geometry().center());
        }
    }
    QDialog::showEvent(event);

    setGraphicsEffect(nullptr);
    // Reset on each show, since an earlier fade left the opacity at 1.
    setWindowOpacity(0);
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(150);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QPropertyAnimation::finished, this, [this] { setWindowOpacity(1); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace SableQt
