/*
 * Draws a fixed-size tile with an idle, a hovered and a pressed look, and a variant with an icon
 * in the middle. The event handlers only set two flags and request a repaint; paintTile reads the
 * flags and chooses the look. The variant calls paintTile first and goes on with the same painter,
 * so its icon lies on top.
 */
#include "kit/components/clickablewindow.h"

#include "kit/common/thememanager.h"

#include <QMouseEvent>
#include <QPainter>

namespace SableQt {

namespace {

bool darkTheme()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

ClickableWindow::ClickableWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Lets whatever is behind the window show through at the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(292, 72);
}

void ClickableWindow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void ClickableWindow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void ClickableWindow::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Any button gives the pressed look, though only the left one reports a click on release.
    m_pressed = true;
    update();
}

void ClickableWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Reset before the signal, so slots already see the tile as released.
    m_pressed = false;
    update();
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void ClickableWindow::paintTile(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkTheme();
    const int base = dark ? 51 : 204;
    const int w = width();
    const int h = height();
    painter.setPen(Qt::NoPen);
    if (!m_hovered) {
        painter.setBrush(QColor(base, base, base));
        painter.drawRoundedRect(rect(), 4, 4);
        return;
    }
    // A 2-pixel pen is centred on its path, so the rectangle inset by 1 puts the border on the
    // outermost two pixels.
    QPen border(QColor(base, base, base), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(1, 1, w - 2, h - 2);
    painter.setPen(Qt::NoPen);
    if (m_pressed) {
        painter.setBrush(QColor(153, 153, 153));
        // The wider inset at the sides leaves a see-through strip between border and fill.
        painter.drawRoundedRect(QRect(5, 1, w - 10, h - 2), 2, 2);
    } else {
        painter.setBrush(dark ? QColor(24, 24, 24) : QColor(230, 230, 230));
        painter.drawRect(2, 2, w - 4, h - 4);
    }
}

void ClickableWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter);
}

AddFolderCard::AddFolderCard(QWidget *parent)
    : ClickableWindow(parent)
{
    const QString path = QStringLiteral(":/qsablewidgets/images/folder_list_dialog/%1_%2.png")
                             .arg(QStringLiteral("Add"), darkTheme() ? QStringLiteral("white") : QStringLiteral("black"));
    // If the image cannot be loaded the pixmap stays null, and paintEvent then draws the bare
    // tile.
    m_icon = QPixmap(path).scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void AddFolderCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter);
    if (m_icon.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int pw = m_icon.width();
    const int ph = m_icon.height();
    if (isPressed()) {
        // The icon shrinks while pressed: one 22 pixels wide is drawn 18 wide, still centred.
        const int sw = pw - 4;
        const int sh = ph - 4;
        painter.drawPixmap(static_cast<int>(width() * 0.5 - sw * 0.5), static_cast<int>(height() * 0.5 - sh * 0.5),
                           sw, sh, m_icon);
    } else {
        painter.drawPixmap(static_cast<int>(width() * 0.5 - pw * 0.5), static_cast<int>(height() * 0.5 - ph * 0.5),
                           m_icon);
    }
}

} // namespace SableQt
