#include "kit/components/infobar/infobar.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/textwrap.h"
#include "kit/components/buttons/button.h"
#include "kit/components/infobar/infobariconwidget.h"
#include "kit/components/infobar/infobarmanager.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace SableQt {

InfoBar::InfoBar(InfoBarIcon kind, const QString &title, const QString &content, Qt::Orientation orient,
                 bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
    : QFrame(parent),
      m_kind(kind),
      m_title(title),
      m_content(content),
      m_orient(orient),
      m_isClosable(isClosable),
      m_duration(duration),
      m_position(position)
{
    setFrameShape(QFrame::NoFrame);

    m_opacityEffect = new QGraphicsOpacityEffect(this);
    m_opacityEffect->setOpacity(1);
    setGraphicsEffect(m_opacityEffect);
    m_opacityAni = new QPropertyAnimation(m_opacityEffect, "opacity", this);
    connect(m_opacityAni, &QPropertyAnimation::finished, this, &QWidget::close);

    m_closeTimer = new QTimer(this);
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &QTimer::timeout, this, &InfoBar::fadeOut);

    m_hBoxLayout = new QHBoxLayout(this);
    m_iconWidget = new InfoBarIconWidget(kind, this);
    m_titleLabel = new QLabel(this);
    m_contentLabel = new QLabel(this);

    m_closeButton = new TransparentToolButton(sableIconToIcon(SableIcon::Close, Theme::Auto), this);
    m_closeButton->setFixedSize(36, 36);
    m_closeButton->setIconSize(QSize(12, 12));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setVisible(isClosable);
    applyStyleClass(m_closeButton, QStringLiteral("InfoBarCloseButton"));

    if (orient == Qt::Horizontal)
        m_textLayout = new QHBoxLayout;
    else
        m_textLayout = new QVBoxLayout;

    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    setProperty("type", infoBarIconName(kind));
    applyStyleClass(this, QStringLiteral("InfoBar"));

    setUpLayout();
    connect(m_closeButton, &QAbstractButton::clicked, this, &QWidget::close);
}

InfoBar *InfoBar::create(InfoBarIcon kind, const QString &title, const QString &content, Qt::Orientation orient,
                         bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
{
    auto *bar = new InfoBar(kind, title, content, orient, isClosable, duration, position, parent);
    bar->show();
    return bar;
}

InfoBar *InfoBar::info(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                       int duration, InfoBarPosition position, QWidget *parent)
{
    return create(InfoBarIcon::Info, title, content, orient, isClosable, duration, position, parent);
}

InfoBar *InfoBar::success(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                          int duration, InfoBarPosition position, QWidget *parent)
{
    return create(InfoBarIcon::Success, title, content, orient, isClosable, duration, position, parent);
}

InfoBar *InfoBar::warning(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                          int duration, InfoBarPosition position, QWidget *parent)
{
    return create(InfoBarIcon::Warning, title, content, orient, isClosable, duration, position, parent);
}

InfoBar *InfoBar::error(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                        int duration, InfoBarPosition position, QWidget *parent)
{
    return create(InfoBarIcon::Error, title, content, orient, isClosable, duration, position, parent);
}

void InfoBar::setUpLayout()
{
    m_hBoxLayout->setContentsMargins(6, 6, 6, 6);
    m_hBoxLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_hBoxLayout->setSpacing(0);
    m_hBoxLayout->addWidget(m_iconWidget, 0, Qt::AlignLeft | Qt::AlignTop);

    m_textLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_textLayout->setContentsMargins(1, 8, 0, 8);
    m_textLayout->setSpacing(5);
    m_textLayout->setAlignment(Qt::AlignTop);
    m_textLayout->addWidget(m_titleLabel, 1, Qt::AlignTop);
    m_titleLabel->setVisible(!m_title.isEmpty());
    if (m_orient == Qt::Horizontal)
        m_textLayout->addSpacing(7);
    m_textLayout->addWidget(m_contentLabel, 1, Qt::AlignTop);
    m_contentLabel->setVisible(!m_content.isEmpty());

    m_hBoxLayout->addLayout(m_textLayout);
    m_hBoxLayout->addSpacing(12);
    m_hBoxLayout->addWidget(m_closeButton, 0, Qt::AlignLeft | Qt::AlignTop);
    adjustText();
}

int InfoBar::titleColumns() const
{
    const int w = parentWidget() ? parentWidget()->width() - 50 : 900;
    return std::clamp(w / 10, 30, 120);
}

int InfoBar::contentColumns() const
{
    const int w = parentWidget() ? parentWidget()->width() - 50 : 900;
    return std::clamp(w / 9, 30, 120);
}

void InfoBar::adjustText()
{
    m_titleLabel->setText(wrapText(m_title, titleColumns()));
    m_titleLabel->setWordWrap(false);
    m_titleLabel->adjustSize();
    m_contentLabel->setText(wrapText(m_content, contentColumns()));
    m_contentLabel->setWordWrap(false);
    m_contentLabel->adjustSize();
    // The labels' parent layout is the outer one; the text layout would keep its cached sizes
    // and the bar its old width.
    m_textLayout->invalidate();
    m_hBoxLayout->invalidate();
    adjustSize();
    updateGeometry();
}

void InfoBar::showEvent(QShowEvent *event)
{
    adjustText();
    QFrame::showEvent(event);
    // The window restored from minimised: already timed and placed.
    if (event->spontaneous())
        return;
    if (m_duration >= 0)
        m_closeTimer->start(m_duration);
    if (m_position != InfoBarPosition::None) {
        if (InfoBarManager *manager = InfoBarManager::managerFor(m_position))
            manager->add(this);
    }
    if (QWidget *parent = parentWidget())
        parent->installEventFilter(this);
}

bool InfoBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange))
        adjustText();
    return QFrame::eventFilter(watched, event);
}

void InfoBar::fadeOut()
{
    m_opacityAni->setDuration(200);
    m_opacityAni->setStartValue(1.0);
    m_opacityAni->setEndValue(0.0);
    m_opacityAni->start();
}

void InfoBar::closeEvent(QCloseEvent *event)
{
    event->ignore();
    // The close button during the fade would otherwise close (and report) the bar twice.
    if (m_closed)
        return;
    m_closed = true;
    m_closeTimer->stop();
    Q_EMIT closedSignal();
    deleteLater();
}

} // namespace SableQt
