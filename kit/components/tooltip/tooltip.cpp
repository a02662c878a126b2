#include "kit/components/tooltip/tooltip.h"

#include "kit/common/stylesheet.h"
#include "kit/components/acrylic/acrylicbrush.h"
#include "kit/components/kitpaint.h"
#include "kit/components/popupsurface.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

namespace SableQt {

namespace {

QScreen *screenAtOrPrimary(const QPoint &pos)
{
    QScreen *screen = QGuiApplication::screenAt(pos);
    return screen ? screen : QGuiApplication::primaryScreen();
}

void setUpAcrylicContainer(QFrame *frame, std::unique_ptr<AcrylicBrush> &brush)
{
    brush = std::make_unique<AcrylicBrush>(frame, 30, QColor(242, 242, 242, 150), QColor(255, 255, 255, 10), 0.03);
    frame->setProperty("transparent", true);
}

} // namespace

// ---------------------------------------------------------------- ToolTip

ToolTip::ToolTip(QWidget *parent)
    : QFrame(parent)
{
    build(new QFrame, QString());
}

ToolTip::ToolTip(const QString &text, QWidget *parent)
    : QFrame(parent)
{
    build(new QFrame, text);
}

ToolTip::ToolTip(QFrame *container, QWidget *parent)
    : QFrame(parent)
{
    build(container ? container : new QFrame, QString());
}

void ToolTip::build(QFrame *container, const QString &text)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);

    // The outer margins leave room for the shadow.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(0);
    m_container = container;
    m_container->setParent(this);
    m_container->setObjectName(QStringLiteral("container"));
    layout->addWidget(m_container);

    m_containerLayout = new QHBoxLayout(m_container);
    m_containerLayout->setContentsMargins(8, 6, 8, 6);
    m_containerLayout->setSpacing(0);
    m_label = new QLabel(text, m_container);
    m_label->setObjectName(QStringLiteral("contentLabel"));
    m_containerLayout->addWidget(m_label);

    m_shadowEffect = new QGraphicsDropShadowEffect(this);
    m_shadowEffect->setBlurRadius(25);
    m_shadowEffect->setColor(QColor(0, 0, 0, 50));
    m_shadowEffect->setOffset(0, 5);
    m_container->setGraphicsEffect(m_shadowEffect);
    new PopupSurface(this, m_container);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    m_opacityAni = new QPropertyAnimation(this, "windowOpacity", this);
    m_opacityAni->setDuration(150);

    applyStyleClass(this, QStringLiteral("ToolTip"));
    m_container->adjustSize();
    adjustSize();
}

QString ToolTip::text() const
{
    return m_label->text();
}

void ToolTip::setText(const QString &text)
{
    m_label->setText(text);
    m_container->adjustSize();
    adjustSize();
}

void ToolTip::showEvent(QShowEvent *event)
{
    m_opacityAni->stop();
    setWindowOpacity(0);
    m_opacityAni->setStartValue(0.0);
    m_opacityAni->setEndValue(1.0);
    m_opacityAni->start();
    m_timer->stop();
    // The tip stays fully visible for `duration` ms after it has faded in.
    if (m_duration > 0)
        m_timer->start(m_opacityAni->duration() + m_duration);
    QFrame::showEvent(event);
}

void ToolTip::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QFrame::hideEvent(event);
    if (m_deleteOnHide)
        deleteLater();
}

// ---------------------------------------------------------------- acrylic

AcrylicToolTipContainer::AcrylicToolTipContainer(QWidget *parent)
    : QFrame(parent)
{
    setUpAcrylicContainer(this, m_acrylicBrush);
}

AcrylicToolTipContainer::~AcrylicToolTipContainer() = default;

void AcrylicToolTipContainer::paintEvent(QPaintEvent *event)
{
    const bool dark = isDarkTheme();
    m_acrylicBrush->setTintColor(dark ? QColor(32, 32, 32, 200) : QColor(255, 255, 255, 180));
    m_acrylicBrush->setLuminosityColor(dark ? QColor(0, 0, 0, 0) : QColor(255, 255, 255, 0));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    m_acrylicBrush->setClipPath(path);
    {
        QPainter painter(this);
        m_acrylicBrush->paint(&painter);
    }
    QFrame::paintEvent(event);
}

AcrylicToolTip::AcrylicToolTip(QWidget *parent)
    : ToolTip(new AcrylicToolTipContainer, parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicToolTip"));
}

AcrylicToolTip::AcrylicToolTip(const QString &text, QWidget *parent)
    : AcrylicToolTip(parent)
{
    setText(text);
}

void AcrylicToolTip::showEvent(QShowEvent *event)
{
    if (auto *acrylic = qobject_cast<AcrylicToolTipContainer *>(container()))
        acrylic->acrylicBrush()->grabImage(QRect(container()->pos() + pos(), container()->size()));
    ToolTip::showEvent(event);
}

// ---------------------------------------------------------------- placement

QPoint toolTipPosition(const QWidget *toolTip, const QWidget *target, ToolTipPosition position)
{
    if (!toolTip || !target)
        return QPoint();
    const QPoint p = target->mapToGlobal(QPoint(0, 0));
    const int tw = target->width();
    const int th = target->height();
    const QSize hint = toolTip->sizeHint();
    const int w = hint.width();
    const int h = hint.height();
    const QMargins m = toolTip->layout() ? toolTip->layout()->contentsMargins() : QMargins();

    int x = 0;
    int y = 0;
    switch (position) {
    case ToolTipPosition::Top:
        x = p.x() + (tw - w) / 2;
        y = p.y() - h;
        break;
    case ToolTipPosition::Bottom:
        x = p.x() + (tw - w) / 2;
        y = p.y() + th;
        break;
    case ToolTipPosition::Left:
        x = p.x() - w;
        y = p.y() + (th - h) / 2;
        break;
    case ToolTipPosition::Right:
        x = p.x() + tw;
        y = p.y() + (th - h) / 2;
        break;
    case ToolTipPosition::TopLeft:
        x = p.x() - m.left();
        y = p.y() - h;
        break;
    case ToolTipPosition::TopRight:
        x = p.x() + tw - w + m.right();
        y = p.y() - h;
        break;
    case ToolTipPosition::BottomLeft:
        x = p.x() - m.left();
        y = p.y() + th;
        break;
    case ToolTipPosition::BottomRight:
        x = p.x() + tw - w + m.right();
        y = p.y() + th;
        break;
    }

    QScreen *screen = screenAtOrPrimary(p);
    if (!screen)
        return QPoint(x, y);
    const QRect a = screen->availableGeometry();
    x = std::max(a.left(), std::min(x, a.right() - w - 4));
    y = std::max(a.top(), std::min(y, a.bottom() - h - 4));
    return QPoint(x, y);
}

// ---------------------------------------------------------------- ToolTipFilter

ToolTipFilter::ToolTipFilter(QWidget *parent, int showDelay, ToolTipPosition position)
    : QObject(parent),
      m_position(position),
      m_showDelay(std::max(0, showDelay))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ToolTipFilter::showToolTip);
}

bool ToolTipFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip)
        return true;
    if (auto *widget = qobject_cast<QWidget *>(watched)) {
        if (type == QEvent::MouseButtonPress || type == QEvent::Leave || type == QEvent::Hide) {
            hideToolTip();
        } else if (type == QEvent::Enter) {
            m_isEnter = true;
            m_hoverWidget = widget;
            if (canShowToolTip(widget)) {
                ToolTip *tip = toolTipFor(widget, m_text.isEmpty() ? widget->toolTip() : m_text);
                tip->setDuration(widget->toolTipDuration() > 0 ? widget->toolTipDuration() : -1);
                m_timer.start(m_showDelay);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void ToolTipFilter::hideToolTip()
{
    m_isEnter = false;
    m_timer.stop();
    if (m_tooltip)
        m_tooltip->hide();
}

bool ToolTipFilter::canShowToolTip(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && widget->isEnabled() && (!m_text.isEmpty() || !widget->toolTip().isEmpty());
}

ToolTip *ToolTipFilter::createToolTip(const QString &text, QWidget *parent)
{
    return new ToolTip(text, parent);
}

ToolTip *ToolTipFilter::toolTipFor(QWidget *widget, const QString &text)
{
    QWidget *window = widget->window();
    if (m_tooltip && m_tooltip->parentWidget() != window) {
        const int duration = m_tooltip->duration();
        delete m_tooltip.data();
        m_tooltip = createToolTip(text, window);
        m_tooltip->setDuration(duration);
    } else if (!m_tooltip) {
        m_tooltip = createToolTip(text, window);
    }
    return m_tooltip;
}

void ToolTipFilter::showToolTip()
{
    if (!m_isEnter)
        return;
    QWidget *target = m_hoverWidget;
    if (!target)
        target = qobject_cast<QWidget *>(parent());
    if (!target)
        return;
    const QString text = m_text.isEmpty() ? target->toolTip() : m_text;
    if (text.isEmpty())
        return;
    ToolTip *tip = toolTipFor(target, text);
    tip->setText(text);
    tip->resize(tip->sizeHint());
    tip->move(toolTipPosition(tip, target, m_position));
    tip->show();
}

ToolTip *AcrylicToolTipFilter::createToolTip(const QString &text, QWidget *parent)
{
    return new AcrylicToolTip(text, parent);
}

// ---------------------------------------------------------------- ItemViewToolTipDelegate

ItemViewToolTipDelegate::ItemViewToolTipDelegate(QAbstractItemView *view, int showDelay, ItemViewToolTipType type)
    : QObject(view),
      m_view(view),
      m_type(type),
      m_showDelay(showDelay)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ItemViewToolTipDelegate::showToolTip);
    if (!view)
        return;
    m_viewId = view;
    m_viewportId = view->viewport();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ItemViewToolTipDelegate::hideToolTip);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ItemViewToolTipDelegate::hideToolTip);
}

bool ItemViewToolTipDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewId) {
        if (event->type() == QEvent::Enter)
            m_isEnter = true;
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            hideToolTip();
    } else if (watched == m_viewportId) {
        if (event->type() == QEvent::MouseButtonPress)
            hideToolTip();
    }
    return QObject::eventFilter(watched, event);
}

bool ItemViewToolTipDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &,
                                        const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return false;
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty()) {
        hideToolTip();
        return false;
    }
    m_text = text;
    m_currentIndex = index;
    m_isEnter = true;
    m_timer.start(m_showDelay);
    return true;
}

void ItemViewToolTipDelegate::hideToolTip()
{
    m_isEnter = false;
    m_timer.stop();
    if (m_tooltip)
        m_tooltip->hide();
}

void ItemViewToolTipDelegate::showToolTip()
{
    if (!m_isEnter || !m_view || !m_currentIndex.isValid())
        return;
    QWidget *window = m_view->window();
    if (m_tooltip && m_tooltip->parentWidget() != window)
        delete m_tooltip.data();
    if (m_tooltip) {
        m_tooltip->setText(m_text);
    } else {
        m_tooltip = new ToolTip(m_text, window);
        m_tooltip->setDuration(m_toolTipDuration);
    }
    const QRect rect = m_view->visualRect(m_currentIndex);
    m_tooltip->move(position(m_view, rect));
    m_tooltip->show();
}

QPoint ItemViewToolTipDelegate::position(const QAbstractItemView *view, const QRect &rect) const
{
    if (!view)
        return QPoint();
    const QPoint p = view->mapToGlobal(rect.topLeft());
    int x = p.x();
    int y = p.y() - (m_tooltip ? m_tooltip->height() : 0) + 10;
    if (m_type == ItemViewToolTipType::Table) {
        if (auto *table = qobject_cast<const QTableView *>(view)) {
            if (table->verticalHeader()->isVisible())
                x += table->verticalHeader()->width();
            if (table->horizontalHeader()->isVisible())
                y += table->horizontalHeader()->height();
        }
    }
    QScreen *screen = screenAtOrPrimary(p);
    if (screen && m_tooltip) {
        const QRect a = screen->availableGeometry();
        y = std::max(a.top(), std::min(a.bottom() - m_tooltip->height() - 4, y));
        x = std::max(a.left(), std::min(a.right() - m_tooltip->width() - 4, x));
    }
    return QPoint(x, y);
}

} // namespace SableQt
