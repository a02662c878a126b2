/*
 * Fills the whole widget with one flat colour that depends on the effective theme and keeps an
 * icon child centred on it. Resizing and a new icon size both go through placeIcon, so the icon
 * stays in the middle. A title bar that is handed in becomes a child, starts hidden and then
 * follows the splash's width.
 */
#include "kit/components/splashscreen.h"

#include "kit/common/thememanager.h"
#include "kit/components/iconwidget.h"
#include "kit/components/window/titlebar.h"

#include <QPainter>

namespace SableQt {

SplashScreen::SplashScreen(const QIcon &icon, QWidget *parent)
    : QWidget(parent), m_iconWidget(new IconWidget(this))
{
    setIconSize(m_iconSize);
    setIcon(icon);
}

void SplashScreen::setIcon(const QIcon &icon)
{
    m_icon = icon;
    m_iconWidget->setIcon(icon);
    update();
}

void SplashScreen::setIconSize(const QSize &size)
{
    m_iconSize = size;
    m_iconWidget->setFixedSize(size);
    m_iconWidget->setIconSize(size);
    placeIcon();
}

void SplashScreen::placeIcon()
{
    // Both halves are integer divisions: a splash 400 px wide with a 96 px icon gets its left edge
    // at 200 - 48 = 152.
    m_iconWidget->move(width() / 2 - m_iconSize.width() / 2, height() / 2 - m_iconSize.height() / 2);
}

SableTitleBar *SplashScreen::titleBar() const
{
    return m_titleBar;
}

void SplashScreen::setTitleBar(SableTitleBar *titleBar)
{
    if (m_titleBar && m_titleBar != titleBar)
        m_titleBar->deleteLater();
    m_titleBar = titleBar;
    if (!titleBar)
        return;
    titleBar->setParent(this);
    titleBar->raise();
    titleBar->resize(width(), titleBar->height());
    titleBar->hide();
}

void SplashScreen::finish()
{
    close();
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeIcon();
    if (m_titleBar)
        m_titleBar->resize(width(), m_titleBar->height());
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(32, 32, 32)
                                                                                       : QColor(243, 243, 243));
}

} // namespace SableQt
