#include "kit/components/window/titlebar.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/kitpaint.h"
#include "kit/components/tooltip/tooltip.h"
#include "kit/components/window/windowsystem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace SableQt {

// One of the three window buttons; it paints itself in the Windows 11 manner.
class TitleBarToolButton : public TransparentToolButton
{
public:
    enum Kind { Minimize = 0, Maximize = 1, Restore = 2, Close = 3 };

    TitleBarToolButton(Kind kind, QWidget *parent) : TransparentToolButton(parent), m_kind(kind)
    {
        ToolButton::setIcon(QIcon());
        setText(QString());
        setIconSize(QSize(10, 10));
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAutoRaise(true);
        setAttribute(Qt::WA_StyledBackground, false);
        // Not a kit style class: the button paints everything itself.
        setProperty("sqw", QStringLiteral("TitleBarButton"));
        QWidget::setStyleSheet(QString());
    }

    Kind kind() const { return m_kind; }
    void setKind(Kind kind)
    {
        if (kind == m_kind)
            return;
        m_kind = kind;
        update();
    }

    QSize sizeHint() const override { return QSize(46, 32); }
    QSize minimumSizeHint() const override { return QSize(46, 32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const bool dark = isDarkTheme();
        const bool hovered = underMouse();
        QColor background(0, 0, 0, 0);
        if (hovered) {
            if (m_kind == Close)
                background = isDown() ? QColor(241, 112, 122) : QColor(232, 17, 35);
            else
                background = dark ? QColor(255, 255, 255, isDown() ? 51 : 26) : QColor(0, 0, 0, isDown() ? 51 : 26);
        }
        painter.fillRect(rect(), background);

        const QColor iconColor = (dark || (m_kind == Close && hovered)) ? QColor(Qt::white) : QColor(Qt::black);
        static const SableIcon icons[] = {SableIcon::Minimize, SableIcon::FullScreen, SableIcon::BackToWindow,
                                          SableIcon::Close};
        const QIcon icon = sableIconToColoredIcon(icons[m_kind], iconColor);
        const QSize size = iconSize();
        const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
        icon.paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }

private:
    Kind m_kind;
};

SableTitleBar::SableTitleBar(QWidget *parent)
    : QFrame(parent),
      m_titleLabel(new CaptionLabel(this)),
      m_iconLabel(new QLabel(this)),
      m_minBtn(new TitleBarToolButton(TitleBarToolButton::Minimize, this)),
      m_maxBtn(new TitleBarToolButton(TitleBarToolButton::Maximize, this)),
      m_closeBtn(new TitleBarToolButton(TitleBarToolButton::Close, this)),
      m_hBoxLayout(new QHBoxLayout(this))
{
    setFixedHeight(48);
    setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(this, QStringLiteral("SableTitleBar"));

    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // A window title is plain text, as in a native title bar.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setContentsMargins(4, 0, 4, 0);
    setCustomStyleSheet(m_titleLabel, QStringLiteral("QLabel#titleLabel { color: black; font-size: 13px; }"),
                        QStringLiteral("QLabel#titleLabel { color: white; font-size: 13px; }"));
    m_iconLabel->setFixedSize(18, 18);
    m_minBtn->setObjectName(QStringLiteral("MinimizeButton"));
    m_maxBtn->setObjectName(QStringLiteral("MaximizeButton"));
    m_closeBtn->setObjectName(QStringLiteral("CloseButton"));
    for (QWidget *button : {static_cast<QWidget *>(m_minBtn), static_cast<QWidget *>(m_maxBtn),
                            static_cast<QWidget *>(m_closeBtn)}) {
        button->setFixedSize(46, 32);
        // The kit's own tip, below the button: the bar lies at the top of the screen.
        button->installEventFilter(new ToolTipFilter(button, 300, ToolTipPosition::Bottom));
    }

    m_hBoxLayout->setContentsMargins(16, 0, 0, 0);
    m_hBoxLayout->setSpacing(0);
    m_hBoxLayout->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    m_hBoxLayout->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    m_hBoxLayout->addStretch(1);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setAlignment(Qt::AlignTop);
    buttonRow->addWidget(m_minBtn);
    buttonRow->addWidget(m_maxBtn);
    buttonRow->addWidget(m_closeBtn);
    buttonColumn->addLayout(buttonRow);
    buttonColumn->addStretch(1);
    m_hBoxLayout->addLayout(buttonColumn);

    retranslateToolTips();
    attachToWindow();

    connect(m_minBtn, &QAbstractButton::clicked, this, [this] {
        if (QWidget *w = window())
            w->showMinimized();
    });
    connect(m_maxBtn, &QAbstractButton::clicked, this, &SableTitleBar::toggleMaximized);
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] {
        if (QWidget *w = window())
            w->close();
    });
}

QAbstractButton *SableTitleBar::minimizeButton() const
{
    return m_minBtn;
}

QAbstractButton *SableTitleBar::maximizeButton() const
{
    return m_maxBtn;
}

QAbstractButton *SableTitleBar::closeButton() const
{
    return m_closeBtn;
}

void SableTitleBar::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    m_titleLabel->adjustSize();
}

void SableTitleBar::setWindowIcon(const QIcon &icon)
{
    m_iconLabel->setPixmap(icon.pixmap(QSize(18, 18), devicePixelRatioF(), QIcon::Normal, QIcon::Off));
}

void SableTitleBar::updateMaximizeButtonState()
{
    QWidget *w = m_window;
    const bool maximized = w && (w->isMaximized() || w->isFullScreen());
    m_maxBtn->setKind(maximized ? TitleBarToolButton::Restore : TitleBarToolButton::Maximize);
    m_maxBtn->setToolTip(maximized ? tr("Restore") : tr("Maximize"));
    m_maxBtn->setProperty("windowMaximized", maximized);
}

void SableTitleBar::toggleMaximized()
{
    QWidget *w = window();
    if (!w)
        return;
    if (w->isMaximized() || w->isFullScreen())
        w->showNormal();
    else
        w->showMaximized();
    // The system may still hold the button that started this; end it.
    if (WindowSystem *system = windowSystem())
        system->sendMessage(w->winId(), WindowMessage::LButtonUp, 0, 0);
    QTimer::singleShot(0, this, &SableTitleBar::updateMaximizeButtonState);
}

void SableTitleBar::attachToWindow()
{
    QWidget *w = window();
    if (w == m_window)
        return;
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        m_window->removeEventFilter(this);
    }
    m_window = w;
    if (w && w != this) {
        setTitle(w->windowTitle());
        setWindowIcon(w->windowIcon());
        updateMaximizeButtonState();
        connect(w, &QWidget::windowTitleChanged, this, &SableTitleBar::setTitle);
        connect(w, &QWidget::windowIconChanged, this, &SableTitleBar::setWindowIcon);
        w->installEventFilter(this);
    } else {
        m_window = nullptr;
    }
}

void SableTitleBar::retranslateToolTips()
{
    m_minBtn->setToolTip(tr("Minimize"));
    m_closeBtn->setToolTip(tr("Close"));
    updateMaximizeButtonState();
}

bool SableTitleBar::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        attachToWindow();
    return QFrame::event(event);
}

bool SableTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        updateMaximizeButtonState();
    return QFrame::eventFilter(watched, event);
}

bool SableTitleBar::isDragArea(const QPoint &position) const
{
    for (QWidget *w = childAt(position); w && w != this; w = w->parentWidget()) {
        if (w == m_minBtn || w == m_maxBtn || w == m_closeBtn)
            return false;
    }
    return rect().contains(position);
}

void SableTitleBar::mousePressEvent(QMouseEvent *event)
{
    QWidget *w = window();
    if (event->button() == Qt::LeftButton && isDragArea(event->position().toPoint()) && w && !w->isMaximized()
        && !w->isFullScreen()) {
        m_dragOffset = event->globalPosition().toPoint() - w->frameGeometry().topLeft();
        m_dragging = true;
        if (QWindow *handle = w->windowHandle(); handle && handle->startSystemMove())
            m_dragging = false;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void SableTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    QWidget *w = window();
    if (!w || w->isMaximized() || w->isFullScreen())
        return;
    w->move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void SableTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void SableTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isDragArea(event->position().toPoint())) {
        toggleMaximized();
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void SableTitleBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateToolTips();
}

} // namespace SableQt
