#include "kit/components/iconwidget.h"

#include "kit/common/stylesheet.h"

#include <QPainter>

#include <algorithm>

namespace SableQt {

IconWidget::IconWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(this, QStringLiteral("IconWidget"));
}

IconWidget::IconWidget(const QIcon &icon, QWidget *parent)
    : IconWidget(parent)
{
    setIcon(icon);
}

IconWidget::IconWidget(SableIcon icon, QWidget *parent)
    : IconWidget(parent)
{
    setIcon(icon);
}

void IconWidget::setIcon(const QIcon &icon)
{
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    update();
    Q_EMIT iconChanged(m_icon);
}

void IconWidget::setIcon(SableIcon icon)
{
    setIcon(sableIconToIcon(icon, Theme::Auto));
}

void IconWidget::setIconSize(const QSize &size)
{
    const QSize bounded(std::max(1, size.width()), std::max(1, size.height()));
    if (bounded == m_iconSize)
        return;
    m_iconSize = bounded;
    updateGeometry();
    update();
}

QSize IconWidget::sizeHint() const
{
    return m_iconSize.isValid() ? m_iconSize : QWidget::sizeHint();
}

void IconWidget::paintEvent(QPaintEvent *)
{
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QSize size = m_iconSize.isValid() ? m_iconSize.boundedTo(this->size()) : this->size();
    const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    m_icon.paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

} // namespace SableQt
