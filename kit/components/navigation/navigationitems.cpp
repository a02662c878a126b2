/*
 * Draws a folding section heading, an avatar with a name, and a larger user card for a navigation
 * panel. Each reacts to setCompacted, which sets the size and decides what gets painted. The
 * heading and the card reach the new state through animations whose steps change a size or an
 * opacity and repaint, while the plain avatar widget switches at once. The card reuses the avatar
 * widget's background painting and overrides placeAvatar, so the inherited setters position the
 * avatar by the card's own rule.
 */
#include "kit/components/navigation/navigationitems.h"

#include "kit/common/theme.h"
#include "kit/components/basic/imagelabel.h"
#include "kit/components/kitpaint.h"

#include <cmath>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>

namespace SableQt {

NavigationItemHeader::NavigationItemHeader(const QString &text, QWidget *parent)
    : NavigationWidget(false, parent), m_heightAni(new QVariantAnimation(this)), m_text(text)
{
    setFont(getFont(12));
    setCursor(Qt::ArrowCursor);
    m_heightAni->setDuration(150);
    m_heightAni->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_heightAni, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedHeight(value.toInt()); });
    // Hiding waits for the end of the fold. A stop() part way does not emit finished, and the flag
    // check keeps a heading that has just opened from being hidden.
    connect(m_heightAni, &QAbstractAnimation::finished, this, [this] {
        if (m_isCompacted)
            hide();
    });
    // With no height the heading takes up no room until setCompacted(false) opens it.
    setFixedSize(40, 0);
    hide();
}

void NavigationItemHeader::setText(const QString &text)
{
    m_text = text;
    update();
}

void NavigationItemHeader::setCompacted(bool compacted)
{
    m_isCompacted = compacted;
    m_heightAni->stop();
    if (compacted) {
        setFixedWidth(40);
    } else {
        setFixedWidth(m_expandWidth);
        // Shown before the animation starts, since a hidden widget would not show the growing
        // height.
        show();
    }
    // Starting from the present height lets a reversal at 12 pixels carry on from 12 instead of
    // jumping.
    m_heightAni->setStartValue(height());
    m_heightAni->setEndValue(compacted ? 0 : 30);
    m_heightAni->start();
    update();
}

// A heading takes no clicks: they belong to what lies under it.
void NavigationItemHeader::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
}

void NavigationItemHeader::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

// Left empty, like leaveEvent, so the base class's hover handling does not run for a heading.
void NavigationItemHeader::enterEvent(QEnterEvent *) {}

void NavigationItemHeader::leaveEvent(QEvent *) {}

void NavigationItemHeader::paintEvent(QPaintEvent *)
{
    if (m_isCompacted || height() == 0 || isHidden())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The text fades with the fold: at a height of 15 the opacity is 0.5, at 30 it is 1.
    painter.setOpacity(qMin(1.0, height() / 30.0));
    painter.setFont(font());
    const int c = isDarkTheme() ? 160 : 96;
    painter.setPen(QColor(c, c, c));
    painter.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

NavigationAvatarWidget::NavigationAvatarWidget(const QString &name, QWidget *parent)
    : NavigationWidget(true, parent), m_name(name), m_avatar(new AvatarWidget(this))
{
    setAttribute(Qt::WA_Hover);
    setFont(getFont(14));
    setCursor(Qt::PointingHandCursor);
    m_avatar->setRadius(12);
    m_avatar->setText(name);
    // A circle of radius 12 is 24 across, so (8, 6) centres it in the compact size of 40 by 36.
    m_avatar->move(8, 6);
    setFixedSize(40, 36);
}

void NavigationAvatarWidget::setName(const QString &name)
{
    m_name = name;
    m_avatar->setText(name);
    update();
}

void NavigationAvatarWidget::setAvatar(const QImage &image)
{
    m_avatar->setImage(image);
    m_avatar->setRadius(12);
    // placeAvatar is virtual, so in a user card the card's placement applies here and in the other
    // overloads.
    placeAvatar();
    update();
}

void NavigationAvatarWidget::setAvatar(const QPixmap &pixmap)
{
    m_avatar->setPixmap(pixmap);
    m_avatar->setRadius(12);
    placeAvatar();
    update();
}

void NavigationAvatarWidget::setAvatar(const QString &path)
{
    m_avatar->setImagePath(path);
    m_avatar->setRadius(12);
    placeAvatar();
    update();
}

void NavigationAvatarWidget::placeAvatar()
{
    m_avatar->move(8, 6);
}

void NavigationAvatarWidget::setCompacted(bool compacted)
{
    m_isCompacted = compacted;
    setFixedSize(compacted ? 40 : m_expandWidth, 36);
    placeAvatar();
    update();
}

void NavigationAvatarWidget::paintBase(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    // The opacity stays on the painter, so what the caller draws with it afterwards is dimmed too
    // while pressed.
    if (m_isPressed)
        painter->setOpacity(0.7);
    drawHoverBackground(painter);
}

void NavigationAvatarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBase(&painter);
    if (m_isCompacted || m_name.isEmpty())
        return;
    const int c = isDarkTheme() ? 255 : 0;
    painter.setPen(QColor(c, c, c));
    painter.setFont(font());
    // 44 is 8 pixels of margin, 24 of avatar and a gap of 12.
    painter.drawText(QRect(44, 0, 255, 36), Qt::AlignVCenter, m_name);
}

NavigationUserCard::NavigationUserCard(QWidget *parent)
    : NavigationAvatarWidget(QString(), parent),
      m_radiusAni(new QPropertyAnimation(m_avatar, "radius", this)),
      m_opacityAni(new QPropertyAnimation(this, "textOpacity", this)),
      m_animationGroup(new QParallelAnimationGroup(this))
{
    setFixedSize(40, 36);
    m_radiusAni->setDuration(m_animationDuration);
    m_radiusAni->setEasingCurve(QEasingCurve::OutCubic);
    // Each step changes the avatar's radius, so its centred position has to be worked out again.
    connect(m_radiusAni, &QVariantAnimation::valueChanged, this, [this] {
        placeAvatar();
        update();
    });
    // 250 * 8 / 10 gives 200 ms, so the text is done before the avatar stops growing.
    m_opacityAni->setDuration(m_animationDuration * 8 / 10);
    m_opacityAni->setEasingCurve(QEasingCurve::InOutQuad);
    m_animationGroup->addAnimation(m_radiusAni);
    m_animationGroup->addAnimation(m_opacityAni);
    connect(m_animationGroup, &QAbstractAnimation::finished, this, [this] { update(); });
}

void NavigationUserCard::placeAvatar()
{
    // Expanded, the avatar stays centred in height: in an 80 pixel card one of 64 sits at y 8, one
    // of 24 at y 28.
    if (m_isCompacted)
        m_avatar->move(8, 6);
    else
        m_avatar->move(16, (height() - m_avatar->height()) / 2);
}

void NavigationUserCard::setCompacted(bool compacted)
{
    // A repeated call does not restart the animation, but an expanded card still takes up a
    // changed m_expandWidth.
    if (compacted == m_isCompacted) {
        if (!compacted)
            setFixedSize(m_expandWidth, 80);
        return;
    }
    // The flag and the fixed size are set before placeAvatar, which reads both the flag and
    // height().
    m_isCompacted = compacted;
    m_animationGroup->stop();
    if (compacted)
        setFixedSize(40, 36);
    else
        setFixedSize(m_expandWidth, 80);
    m_radiusAni->setStartValue(m_avatar->radius());
    m_radiusAni->setEndValue(compacted ? 12 : 32);
    m_opacityAni->setStartValue(m_textOpacity);
    m_opacityAni->setEndValue(compacted ? 0.0 : 1.0);
    placeAvatar();
    m_animationGroup->start();
}

void NavigationUserCard::setTitle(const QString &title)
{
    m_title = title;
    // The title doubles as the name, which also becomes the avatar's text.
    setName(title);
}

void NavigationUserCard::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    update();
}

void NavigationUserCard::setTitleFontSize(int size)
{
    m_titleFontSize = qMax(1, size);
    update();
}

void NavigationUserCard::setSubtitleFontSize(int size)
{
    m_subtitleFontSize = qMax(1, size);
    update();
}

void NavigationUserCard::setAvatarIcon(const QIcon &icon)
{
    // A null icon leaves the present avatar in place. 64 is the avatar's diameter at the expanded
    // radius of 32.
    if (!icon.isNull())
        m_avatar->setPixmap(icon.pixmap(QSize(64, 64), devicePixelRatioF()));
    update();
}

void NavigationUserCard::setAvatarBackgroundColor(const QColor &light, const QColor &dark)
{
    m_avatar->setBackgroundColor(light, dark);
    update();
}

void NavigationUserCard::setTextOpacity(double opacity)
{
    m_textOpacity = opacity;
    update();
}

void NavigationUserCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBase(&painter);
    if (m_isCompacted || m_textOpacity <= 0)
        return;
    const int r = m_avatar->radius();
    // The offsets follow the radius, so the text moves along as the avatar grows. With r = 32 and
    // a width of 312, x is 92 and w is 204, leaving 16 free on the right.
    const double x = 2 * r + 28;
    const double w = width() - 2 * r - 44;
    const int c = isDarkTheme() ? 255 : 0;
    painter.setFont(getFont(m_titleFontSize, 700));
    // Opacity scales the alpha: at 0.5 the title gets 128 and the subtitle 75.
    painter.setPen(QColor(c, c, c, int(std::lround(255 * m_textOpacity))));
    painter.drawText(QRectF(x, 0, w, height() / 2.0 - 2), Qt::AlignLeft | Qt::AlignBottom, m_title);
    if (!m_subtitle.isEmpty()) {
        painter.setFont(getFont(m_subtitleFontSize, 400));
        painter.setPen(QColor(c, c, c, int(std::lround(150 * m_textOpacity))));
        painter.drawText(QRectF(x, height() / 2.0 + 2, w, height() / 2.0 - 2), Qt::AlignLeft | Qt::AlignTop,
                         m_subtitle);
    }
}

} // namespace SableQt
