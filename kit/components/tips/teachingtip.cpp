#include "kit/components/tips/teachingtip.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/textwrap.h"
#include "kit/components/basic/imagelabel.h"
#include "kit/components/iconwidget.h"
#include "kit/components/kitpaint.h"
#include "kit/components/popupsurface.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace SableQt {

namespace {

bool tailOnTop(TeachingTipTailPosition tail)
{
    return tail == TeachingTipTailPosition::Top || tail == TeachingTipTailPosition::TopLeft
        || tail == TeachingTipTailPosition::TopRight;
}

bool tailOnBottom(TeachingTipTailPosition tail)
{
    return tail == TeachingTipTailPosition::Bottom || tail == TeachingTipTailPosition::BottomLeft
        || tail == TeachingTipTailPosition::BottomRight;
}

bool tailOnLeft(TeachingTipTailPosition tail)
{
    return tail == TeachingTipTailPosition::Left || tail == TeachingTipTailPosition::LeftTop
        || tail == TeachingTipTailPosition::LeftBottom;
}

bool tailOnRight(TeachingTipTailPosition tail)
{
    return tail == TeachingTipTailPosition::Right || tail == TeachingTipTailPosition::RightTop
        || tail == TeachingTipTailPosition::RightBottom;
}

// Takes a child layout out of its parent so that it can be added again elsewhere.
void detachLayout(QBoxLayout *from, QLayout *layout)
{
    if (from->indexOf(layout) >= 0) {
        from->removeItem(layout);
        layout->setParent(nullptr);
    }
}

} // namespace

QString teachingTipTailPositionName(TeachingTipTailPosition position)
{
    static const char *names[] = {"Top",         "Bottom",  "Left",       "Right",    "TopLeft",     "TopRight",
                                  "BottomLeft",  "BottomRight", "LeftTop", "LeftBottom", "RightTop", "RightBottom",
                                  "None"};
    const int index = int(position);
    return index >= 0 && index < int(std::size(names)) ? QLatin1String(names[index]) : QStringLiteral("Bottom");
}

QPoint teachingTipPosition(TeachingTipTailPosition tail, const QPoint &targetTopLeft, const QSize &targetSize,
                           const QSize &tipSize, int viewHeight, const QMargins &margins,
                           const QRect &availableGeometry)
{
    const int tx = targetTopLeft.x(), ty = targetTopLeft.y();
    const int tw = targetSize.width(), th = targetSize.height();
    const int w = tipSize.width(), h = tipSize.height(), bh = viewHeight;
    const int ml = margins.left(), mt = margins.top(), mr = margins.right(), mb = margins.bottom();
    QPoint pos;
    switch (tail) {
    case TeachingTipTailPosition::Top:
        pos = {tx + tw / 2 - w / 2, ty + th - mt};
        break;
    case TeachingTipTailPosition::Bottom:
        pos = {tx + tw / 2 - w / 2, ty + mb - h};
        break;
    case TeachingTipTailPosition::Left:
        pos = {tx + tw - ml, ty + th / 2 - bh / 2 - mt};
        break;
    case TeachingTipTailPosition::Right:
        pos = {tx + mr - w, ty + th / 2 - bh / 2 - mt};
        break;
    case TeachingTipTailPosition::TopLeft:
        pos = {tx - ml, ty + th - mt};
        break;
    case TeachingTipTailPosition::TopRight:
        pos = {tx + tw + ml - w, ty + th - mt};
        break;
    case TeachingTipTailPosition::BottomLeft:
        pos = {tx - ml, ty + mb - h};
        break;
    case TeachingTipTailPosition::BottomRight:
        pos = {tx + tw + ml - w, ty + mb - h};
        break;
    case TeachingTipTailPosition::LeftTop:
        pos = {tx + tw - ml, ty - mt};
        break;
    case TeachingTipTailPosition::LeftBottom:
        pos = {tx + tw - ml, ty + th + mb - h};
        break;
    case TeachingTipTailPosition::RightTop:
        pos = {tx + mr - w, ty - mt};
        break;
    case TeachingTipTailPosition::RightBottom:
        pos = {tx + mr - w, ty + th + mb - h};
        break;
    default:
        pos = {tx + (tw - w) / 2, ty + th + 8};
        break;
    }
    if (availableGeometry.isEmpty())
        return pos;
    const QRect &a = availableGeometry;
    pos.setX(qBound(a.left(), pos.x(), std::max(a.left(), a.left() + a.width() - w)));
    pos.setY(qBound(a.top(), pos.y(), std::max(a.top(), a.top() + a.height() - h)));
    return pos;
}

TeachingTipView::TeachingTipView(const QString &title, const QString &content, const QIcon &icon,
                                 const QImage &image, bool closable, TeachingTipTailPosition tail, QWidget *parent)
    : QFrame(parent), m_title(title), m_content(content), m_closable(closable), m_image(image), m_tailPosition(tail)
{
    m_iconWidget = new IconWidget(icon, this);
    m_iconWidget->setFixedWidth(icon.isNull() ? 0 : 36);
    m_iconWidget->setIconSize(QSize(20, 20));
    m_iconWidget->setVisible(!icon.isNull());
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_closeButton = new QToolButton(this);
    m_closeButton->setFixedSize(32, 32);
    m_closeButton->setIconSize(QSize(12, 12));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(sableIconToIcon(SableIcon::Close));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setVisible(closable);
    connect(m_closeButton, &QToolButton::clicked, this, &TeachingTipView::closed);
    m_imageLabel = new ImageLabel(this);
    if (!image.isNull())
        m_imageLabel->setImage(image);

    m_outerLayout = new QVBoxLayout(this);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(0);
    m_viewLayout = new QHBoxLayout;
    m_viewLayout->setSpacing(4);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 6, 0, 6);
    texts->setSpacing(4);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_contentLabel);
    m_widgetLayout = new QVBoxLayout;
    m_widgetLayout->setContentsMargins(0, 4, 0, 4);
    texts->addLayout(m_widgetLayout);
    m_viewLayout->addWidget(m_iconWidget, 0, Qt::AlignTop);
    m_viewLayout->addLayout(texts, 1);
    m_viewLayout->addWidget(m_closeButton, 0, Qt::AlignTop | Qt::AlignRight);
    m_sideLayout = new QHBoxLayout;
    m_sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sideLayout->setSpacing(0);
    m_outerLayout->addLayout(m_viewLayout);

    applyStyleClass(this, QStringLiteral("TeachingTipView"));
    adjustLayout();
}

TeachingTipView::~TeachingTipView()
{
    // The side layout is in use only beside an image; out of use it belongs to nobody else.
    if (m_sideLayout && !m_sideLayout->parent())
        delete m_sideLayout;
}

void TeachingTipView::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    m_widgetLayout->addWidget(widget, stretch, alignment);
}

void TeachingTipView::setTitle(const QString &title)
{
    m_title = title;
    adjustLayout();
}

void TeachingTipView::setContent(const QString &content)
{
    m_content = content;
    adjustLayout();
}

void TeachingTipView::setClosable(bool closable)
{
    m_closable = closable;
    m_closeButton->setVisible(closable);
    adjustLayout();
}

void TeachingTipView::setIcon(const QIcon &icon)
{
    m_iconWidget->setIcon(icon);
    m_iconWidget->setFixedWidth(icon.isNull() ? 0 : 36);
    m_iconWidget->setVisible(!icon.isNull());
    adjustLayout();
}

void TeachingTipView::setImage(const QImage &image)
{
    m_image = image;
    m_imageLabel->setImage(image);
    adjustLayout();
}

void TeachingTipView::setTailPosition(TeachingTipTailPosition position)
{
    m_tailPosition = position;
    adjustLayout();
}

void TeachingTipView::adjustLayout()
{
    if (!m_outerLayout || !m_viewLayout || !m_sideLayout || !m_imageLabel)
        return;

    m_titleLabel->setVisible(!m_title.isEmpty());
    m_contentLabel->setVisible(!m_content.isEmpty());

    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1100;
    const int m = std::min(screenWidth - 200, 900);
    m_titleLabel->setText(wrapText(m_title, std::max(30, m / 10)));
    m_contentLabel->setText(wrapText(m_content, std::max(30, m / 9)));

    m_iconWidget->setFixedHeight(m_title.isEmpty() || m_content.isEmpty() ? 36 : 54);
    m_viewLayout->setContentsMargins(m_iconWidget->icon().isNull() ? 20 : 5, 5, m_closable ? 6 : 20, 5);

    m_outerLayout->removeWidget(m_imageLabel);
    m_sideLayout->removeWidget(m_imageLabel);
    detachLayout(m_outerLayout, m_viewLayout);
    detachLayout(m_sideLayout, m_viewLayout);
    detachLayout(m_outerLayout, m_sideLayout);
    m_imageLabel->setParent(this);

    if (m_image.isNull()) {
        m_imageLabel->hide();
        m_outerLayout->addLayout(m_viewLayout);
        return;
    }

    const TeachingTipTailPosition tail = m_tailPosition;
    if (tail == TeachingTipTailPosition::Left || tail == TeachingTipTailPosition::Right) {
        m_imageLabel->scaledToHeight(std::max(1, m_viewLayout->sizeHint().height()));
        if (tail == TeachingTipTailPosition::Left) {
            m_imageLabel->setBorderRadius(0, 8, 0, 8);
            m_sideLayout->addLayout(m_viewLayout);
            m_sideLayout->addWidget(m_imageLabel);
        } else {
            m_imageLabel->setBorderRadius(8, 0, 8, 0);
            m_sideLayout->addWidget(m_imageLabel);
            m_sideLayout->addLayout(m_viewLayout);
        }
        m_outerLayout->addLayout(m_sideLayout);
    } else {
        m_imageLabel->scaledToWidth(std::max(1, m_viewLayout->sizeHint().width()));
        const bool imageBelow = tailOnTop(tail) || tail == TeachingTipTailPosition::LeftTop
            || tail == TeachingTipTailPosition::RightTop;
        if (imageBelow) {
            m_imageLabel->setBorderRadius(0, 0, 8, 8);
            m_outerLayout->addLayout(m_viewLayout);
            m_outerLayout->addWidget(m_imageLabel);
        } else {
            m_imageLabel->setBorderRadius(8, 8, 0, 0);
            m_outerLayout->addWidget(m_imageLabel);
            m_outerLayout->addLayout(m_viewLayout);
        }
    }
    m_imageLabel->show();
}

TeachingTipBubble::TeachingTipBubble(QWidget *view, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view)
        layout->addWidget(view);
}

void TeachingTipBubble::setTailPosition(TeachingTipTailPosition position)
{
    if (position == m_tailPosition)
        return;
    m_tailPosition = position;
    const int m = m_tailMargin;
    QMargins margins;
    if (tailOnTop(position))
        margins = QMargins(0, m, 0, 0);
    else if (tailOnBottom(position))
        margins = QMargins(0, 0, 0, m);
    else if (tailOnLeft(position))
        margins = QMargins(m, 0, 0, 0);
    else if (tailOnRight(position))
        margins = QMargins(0, 0, m, 0);
    layout()->setContentsMargins(margins);
    updateGeometry();
    update();
}

void TeachingTipBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    painter.setBrush(dark ? QColor(40, 40, 40) : QColor(248, 248, 248));
    painter.setPen(dark ? QColor(255, 255, 255, 25) : QColor(0, 0, 0, 25));

    const QMargins margins = layout()->contentsMargins();
    const QRectF body = QRectF(rect()).adjusted(margins.left() + 0.5, margins.top() + 0.5, -margins.right() - 0.5,
                                                -margins.bottom() - 0.5);
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);

    const double m = m_tailMargin;
    const TeachingTipTailPosition tail = m_tailPosition;
    QPolygonF triangle;
    auto along = [&](TeachingTipTailPosition start, TeachingTipTailPosition end, double low, double high) {
        return tail == start ? low + 20 : tail == end ? high - 20 : (low + high) / 2;
    };
    if (tailOnTop(tail)) {
        const double x = along(TeachingTipTailPosition::TopLeft, TeachingTipTailPosition::TopRight, body.left(), body.right());
        triangle << QPointF(x - 7, body.top() + 1) << QPointF(x, body.top() - m) << QPointF(x + 7, body.top() + 1);
    } else if (tailOnBottom(tail)) {
        const double x = along(TeachingTipTailPosition::BottomLeft, TeachingTipTailPosition::BottomRight, body.left(),
                               body.right());
        triangle << QPointF(x - 7, body.bottom() - 1) << QPointF(x, body.bottom() + m) << QPointF(x + 7, body.bottom() - 1);
    } else if (tailOnLeft(tail)) {
        const double y = along(TeachingTipTailPosition::LeftTop, TeachingTipTailPosition::LeftBottom, body.top(), body.bottom());
        triangle << QPointF(body.left() + 1, y - 7) << QPointF(body.left() - m, y) << QPointF(body.left() + 1, y + 7);
    } else if (tailOnRight(tail)) {
        const double y = along(TeachingTipTailPosition::RightTop, TeachingTipTailPosition::RightBottom, body.top(),
                               body.bottom());
        triangle << QPointF(body.right() - 1, y - 7) << QPointF(body.right() + m, y) << QPointF(body.right() - 1, y + 7);
    }
    if (!triangle.isEmpty()) {
        QPainterPath tailPath;
        tailPath.addPolygon(triangle);
        tailPath.closeSubpath();
        path = path.united(tailPath);
    }
    painter.drawPath(path);
}

TeachingTip::TeachingTip(QWidget *view, QWidget *target, int duration, TeachingTipTailPosition tail, QWidget *parent)
    : QWidget(parent), m_view(view), m_target(target), m_bubble(new TeachingTipBubble(view, this)),
      m_duration(duration), m_opacityAnimation(nullptr)
{
    // An effect on the bubble rather than the window's opacity, which not every platform offers.
    auto *effect = new QGraphicsOpacityEffect(m_bubble);
    effect->setOpacity(1.0);
    m_bubble->setGraphicsEffect(effect);
    m_opacityAnimation = new QPropertyAnimation(effect, "opacity", this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 8, 15, 20);
    layout->addWidget(m_bubble);
    new PopupSurface(this, m_bubble);
    applyStyleClass(this, QStringLiteral("TeachingTip"));
    if (auto *tipView = qobject_cast<TeachingTipView *>(view))
        connect(tipView, &TeachingTipView::closed, this, &TeachingTip::fadeOut);
    if (target && target->window())
        target->window()->installEventFilter(this);
    setTailPosition(tail);
}

TeachingTip *TeachingTip::create(QWidget *target, const QString &title, const QString &content, const QIcon &icon,
                                 const QImage &image, bool closable, int duration, TeachingTipTailPosition tail,
                                 QWidget *parent)
{
    auto *view = new TeachingTipView(title, content, icon, image, closable, tail);
    auto *tip = new TeachingTip(view, target, duration, tail, parent);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->show();
    return tip;
}

void TeachingTip::setDuration(int duration)
{
    m_duration = duration;
}

void TeachingTip::setTailPosition(TeachingTipTailPosition position)
{
    if (position == m_tailPosition)
        return;
    m_tailPosition = position;
    setProperty("tailPosition", teachingTipTailPositionName(position));
    if (auto *tipView = qobject_cast<TeachingTipView *>(m_view.data()))
        tipView->setTailPosition(position);
    m_bubble->setTailPosition(position);
    repolish(this);
    reposition();
    update();
}

QPoint TeachingTip::targetPosition() const
{
    if (!m_target)
        return QPoint(0, 0);
    const QPoint topLeft = m_target->mapToGlobal(QPoint(0, 0));
    const QSize tip = sizeHint();
    const int viewHeight = m_view ? m_view->sizeHint().height() : tip.height();
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins(15, 8, 15, 20);
    QScreen *screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return teachingTipPosition(m_tailPosition, topLeft, m_target->size(), tip, viewHeight, margins,
                               screen ? screen->availableGeometry() : QRect());
}

void TeachingTip::reposition()
{
    if (layout())
        layout()->activate();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    if (size.isValid())
        resize(size.boundedTo(maximumSize()).expandedTo(minimumSize()));
    move(targetPosition());
}

void TeachingTip::fadeOut()
{
    m_opacityAnimation->stop();
    m_opacityAnimation->disconnect(this);
    m_opacityAnimation->setDuration(167);
    m_opacityAnimation->setStartValue(1.0);
    m_opacityAnimation->setEndValue(0.0);
    connect(m_opacityAnimation, &QPropertyAnimation::finished, this, &QWidget::close);
    m_opacityAnimation->start();
}

void TeachingTip::showEvent(QShowEvent *event)
{
    reposition();
    m_opacityAnimation->stop();
    m_opacityAnimation->disconnect(this);
    m_opacityAnimation->setDuration(167);
    m_opacityAnimation->setStartValue(0.0);
    m_opacityAnimation->setEndValue(1.0);
    m_opacityAnimation->start();
    if (m_duration >= 0)
        QTimer::singleShot(m_duration, this, &TeachingTip::fadeOut);
    QWidget::showEvent(event);
}

void TeachingTip::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

bool TeachingTip::eventFilter(QObject *watched, QEvent *event)
{
    if (m_target && watched == m_target->window()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        reposition();
    return QWidget::eventFilter(watched, event);
}

} // namespace SableQt
