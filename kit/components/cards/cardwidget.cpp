/*
 * Draws card panels and their header, separator and group variants. Mouse events first set the
 * hover and pressed flags, then repolish the widget and start a colour fade, because the fade
 * picks its target from those flags. Each animation tick only asks for a repaint, and the paint
 * code fetches the colour through backgroundColor(). Subclasses change the look by overriding the
 * virtual colour methods or paintEvent, while the event handling stays in the base class. The
 * elevated card adds a slide and a shadow that run on animations of their own.
 */
#include "kit/components/cards/cardwidget.h"

#include "kit/common/sableconfig.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyle>
#include <QVariantAnimation>

namespace SableQt {

namespace {

// A style does not look at a widget's properties again by itself. Removing and reapplying it makes
// style sheet rules that depend on a property, such as selected, match the present state.
void repolishCard(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

// ---------------------------------------------------------------- CardWidget

CardWidget::CardWidget(QWidget *parent)
    : QFrame(parent),
      m_bgAni(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(false);
    applyStyleClass(this, QStringLiteral("CardWidget"));
    m_bgAni->setDuration(120);
    m_bgAni->setEasingCurve(QEasingCurve::Linear);
    // The animation has no target property. Its value is read while painting, so a repaint is all
    // that a tick has to trigger.
    connect(m_bgAni, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QColor CardWidget::normalBackgroundColor() const
{
    return themed(QColor(255, 255, 255, 170), QColor(255, 255, 255, 13));
}

QColor CardWidget::hoverBackgroundColor() const
{
    return themed(QColor(255, 255, 255, 64), QColor(255, 255, 255, 21));
}

// The first colour equals the first hover colour, so where themed() picks it, pressing a hovered
// card leaves the fill as it is and only the border shows the press.
QColor CardWidget::pressedBackgroundColor() const
{
    return themed(QColor(255, 255, 255, 64), QColor(255, 255, 255, 8));
}

// Pressed is tested before hover because a pressed card normally has the pointer over it too, and
// both flags are then set.
QColor CardWidget::selectedBackgroundColor() const
{
    if (m_isPressed)
        return colorShade(themeColor(), ThemeColorShade::Dark1);
    if (m_isHover)
        return colorShade(themeColor(), ThemeColorShade::Light1);
    return themeColor();
}

// The order of the tests is the priority. Selection wins over a running fade, so a selected card
// changes its colour at once. The animation value counts only while the fade runs; after that the
// flags decide, and they lead to the colour the fade ended on.
QColor CardWidget::backgroundColor() const
{
    if (m_selected)
        return selectedBackgroundColor();
    if (m_bgAni->state() == QAbstractAnimation::Running)
        return m_bgAni->currentValue().value<QColor>();
    if (m_isPressed)
        return pressedBackgroundColor();
    if (m_isHover)
        return hoverBackgroundColor();
    return normalBackgroundColor();
}

void CardWidget::startBackgroundFade()
{
    // A running fade is continued from its present colour, so reversing it does not make the card
    // jump. With alpha going from 170 to 64 in 120 ms, a leave after 60 ms starts the way back at
    // about 117. The state has to be read before stop(), which would make the fade look finished.
    QColor start = m_bgAni->state() == QAbstractAnimation::Running ? m_bgAni->currentValue().value<QColor>()
                                                                    : m_bgAni->endValue().value<QColor>();
    const QColor end = m_isPressed ? pressedBackgroundColor()
                                   : (m_isHover ? hoverBackgroundColor() : normalBackgroundColor());
    m_bgAni->stop();
    // Before the first fade the animation has no end value, which converts to an invalid colour;
    // the card then starts from its normal one.
    if (!start.isValid())
        start = normalBackgroundColor();
    m_bgAni->setStartValue(start);
    m_bgAni->setEndValue(end);
    m_bgAni->start();
    update();
}

void CardWidget::setBorderRadius(int radius)
{
    // Negative radii are stored as 0, since the paint code uses the radius to size its arcs.
    radius = std::max(0, radius);
    if (radius == m_borderRadius)
        return;
    m_borderRadius = radius;
    update();
}

void CardWidget::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // The member must change before setProperty(). The property's WRITE method is this very
    // function, so the call below comes straight back here and ends only because the value is
    // already equal.
    m_selected = selected;
    setProperty("selected", selected);
    repolishCard(this);
    update();
    // Emitted last, so that slots find the new state and style in place.
    Q_EMIT selectedChanged(selected);
}

void CardWidget::enterEvent(QEnterEvent *event)
{
    m_isHover = true;
    repolishCard(this);
    startBackgroundFade();
    QFrame::enterEvent(event);
}

void CardWidget::leaveEvent(QEvent *event)
{
    // Pressed is dropped together with hover, so a release that arrives after the leave does not
    // count as a click.
    m_isHover = false;
    m_isPressed = false;
    repolishCard(this);
    startBackgroundFade();
    QFrame::leaveEvent(event);
}

// Any button gives the pressed look; the test for the left button is made on release.
void CardWidget::mousePressEvent(QMouseEvent *event)
{
    m_isPressed = true;
    repolishCard(this);
    startBackgroundFade();
    QFrame::mousePressEvent(event);
}

void CardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left button release inside the card, clicks enabled and a press that is
    // still held. A release elsewhere only ends the pressed look. The flag is cleared after the
    // signal, so slots connected directly still see isPressed() as true.
    const bool wasPressed = m_isPressed;
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_clickEnabled
        && wasPressed)
        Q_EMIT clicked();
    if (wasPressed) {
        m_isPressed = false;
        repolishCard(this);
        startBackgroundFade();
    }
    QFrame::mouseReleaseEvent(event);
}

// Strokes the outline in two parts, so that the bottom edge can have its own colour, and then lays
// the fill over them. All shapes keep one pixel away from the widget's edge.
void CardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = m_borderRadius;
    // arcTo() takes the bounding box of the full circle, so the corners need the diameter: a
    // radius of 5 gives boxes of 10 by 10.
    const int d = 2 * r;
    const int w = width();
    const int h = height();
    const bool dark = isDarkTheme();

    QPainterPath path;
    path.arcMoveTo(1, h - d - 1, d, d, 240);
    path.arcTo(1, h - d - 1, d, d, 225, -60);
    path.lineTo(1, r);
    path.arcTo(1, 1, d, d, -180, -90);
    path.lineTo(w - r, 1);
    path.arcTo(w - d - 1, 1, d, d, 90, -90);
    path.lineTo(w - 1, h - r);
    // Angles count counterclockwise from three o'clock. This arc stops at -60, which is 300
    // degrees, the same point where the bottom path ends with 270 plus 30, so the two strokes meet
    // inside the corner.
    path.arcTo(w - d - 1, h - d - 1, d, d, 0, -60);

    QColor border(0, 0, 0, 15);
    if (dark)
        border = m_isPressed ? QColor(255, 255, 255, 18)
                             : (m_isHover ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 20));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    QPainterPath bottom;
    bottom.arcMoveTo(1, h - d - 1, d, d, 240);
    bottom.arcTo(1, h - d - 1, d, d, 240, 30);
    bottom.lineTo(w - r - 1, h - 1);
    bottom.arcTo(w - d - 1, h - d - 1, d, d, 270, 30);
    QColor bottomColor = border;
    // Outside the dark theme a hovered card gets a stronger bottom edge, alpha 27 instead of 15,
    // and loses it again while pressed.
    if (!dark && m_isHover && !m_isPressed)
        bottomColor = QColor(0, 0, 0, 27);
    painter.setPen(QPen(bottomColor, 1));
    painter.drawPath(bottom);

    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), r, r);
}

// Draws fill and border in one call, for cards that need no separate bottom edge. The caller owns
// the painter and must have it open on this widget.
void CardWidget::paintSimple(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(backgroundColor());
    painter->setPen(themed(QColor(0, 0, 0, 12), QColor(0, 0, 0, 48)));
    painter->drawRoundedRect(rect().adjusted(1, 1, -1, -1), m_borderRadius, m_borderRadius);
}

// ---------------------------------------------------------------- SimpleCardWidget

SimpleCardWidget::SimpleCardWidget(QWidget *parent)
    : CardWidget(parent)
{
    applyStyleClass(this, QStringLiteral("SimpleCardWidget"));
}

// Returning the normal colour here and for the pressed state makes the inherited fade run between
// equal colours, so nothing visible changes. A subclass that overrides the normal colour alone
// changes all three. A selected card still shades under the mouse, as that colour comes from
// another method.
QColor SimpleCardWidget::hoverBackgroundColor() const
{
    return normalBackgroundColor();
}

QColor SimpleCardWidget::pressedBackgroundColor() const
{
    return normalBackgroundColor();
}

void SimpleCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSimple(&painter);
}

// ---------------------------------------------------------------- ElevatedCardWidget

ElevatedCardWidget::ElevatedCardWidget(QWidget *parent)
    : SimpleCardWidget(parent),
      m_shadowAni(new QPropertyAnimation(this)),
      m_posAni(new QPropertyAnimation(this, "pos", this))
{
    // Only the property name is fixed here. The target is the shadow effect, which does not exist
    // yet and is set for each fade.
    m_shadowAni->setPropertyName("color");
    m_shadowAni->setDuration(150);
    m_posAni->setDuration(100);
    connect(m_shadowAni, &QPropertyAnimation::finished, this, [this] {
        // This runs at the end of fades in both directions, and the flag lets only a fade-out
        // remove the effect. Removing it makes the widget delete it, which clears the QPointer, so
        // the next hover builds a new one.
        if (!m_shadowOn && m_shadowEffect && graphicsEffect() == m_shadowEffect)
            setGraphicsEffect(nullptr);
    });
    setBorderRadius(8);
}

// Brings back a separate hover fill, which the simple card had set equal to the normal one.
QColor ElevatedCardWidget::hoverBackgroundColor() const
{
    return themed(QColor(255, 255, 255, 255), QColor(255, 255, 255, 16));
}

QColor ElevatedCardWidget::pressedBackgroundColor() const
{
    return themed(QColor(255, 255, 255, 118), QColor(255, 255, 255, 6));
}

// Starts from wherever the card is now, so a slide that is cut short goes on from that spot.
void ElevatedCardWidget::moveTo(const QPoint &end)
{
    m_posAni->stop();
    m_posAni->setStartValue(pos());
    m_posAni->setEndValue(end);
    m_posAni->start();
}

void ElevatedCardWidget::enterEvent(QEnterEvent *event)
{
    CardWidget::enterEvent(event);
    setShadow(true);
    // The resting position is taken only when no slide is running, because pos() is otherwise a
    // point along the way. A card resting at y = 100 stores 100 and rises to 97.
    if (m_posAni->state() != QAbstractAnimation::Running)
        m_originPos = pos();
    moveTo(pos() - QPoint(0, 3));
}

void ElevatedCardWidget::leaveEvent(QEvent *event)
{
    CardWidget::leaveEvent(event);
    setShadow(false);
    // Returns to the stored position and not to pos() plus 3, so a lift that was cut short still
    // ends where the card began.
    moveTo(m_originPos);
}

// Pressing lowers the card and fades the shadow while the pointer is still over it. Release does
// not raise it again; that takes a new enter event.
void ElevatedCardWidget::mousePressEvent(QMouseEvent *event)
{
    CardWidget::mousePressEvent(event);
    setShadow(false);
    moveTo(m_originPos);
}

void ElevatedCardWidget::moveEvent(QMoveEvent *event)
{
    SimpleCardWidget::moveEvent(event);
    // The card's own slide also causes move events. Skipping them while it runs keeps the resting
    // position from following the lift, while a move made by a layout or a caller is taken over.
    if (m_posAni->state() != QAbstractAnimation::Running)
        m_originPos = pos();
}

void ElevatedCardWidget::setShadow(bool on)
{
    m_shadowOn = on;
    // The effect is reused only if it is still the installed one, since other code may have
    // replaced it through setGraphicsEffect(). When there is none, a request to hide has nothing
    // to do.
    if (m_shadowEffect && graphicsEffect() == m_shadowEffect) {
        fadeShadow(on);
        return;
    }
    if (!on)
        return;
    auto *effect = new QGraphicsDropShadowEffect(this);
    effect->setOffset(0, 5);
    effect->setBlurRadius(38);
    // Starts fully transparent so that the first fade-in begins from nothing. The member has to be
    // set before fadeShadow(), which dereferences it.
    effect->setColor(QColor(0, 0, 0, 0));
    m_shadowEffect = effect;
    setGraphicsEffect(effect);
    fadeShadow(true);
}

// Needs a live effect. The animation is stopped first because QPropertyAnimation does not accept a
// new target while running, and it starts from the effect's present colour so that a reversal is
// smooth.
void ElevatedCardWidget::fadeShadow(bool on)
{
    m_shadowAni->stop();
    m_shadowAni->setTargetObject(m_shadowEffect);
    m_shadowAni->setStartValue(m_shadowEffect->color());
    m_shadowAni->setEndValue(on ? QColor(0, 0, 0, 20) : QColor(0, 0, 0, 0));
    m_shadowAni->start();
}

// ---------------------------------------------------------------- CardSeparator

CardSeparator::CardSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(3);
}

void CardSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(themed(QColor(0, 0, 0, 12), QColor(255, 255, 255, 46)));
    // Row 1 is the middle one of the three fixed rows, which leaves a pixel of space above and
    // below the line.
    painter.drawLine(2, 1, width() - 2, 1);
}

// ---------------------------------------------------------------- HeaderCardWidget

HeaderCardWidget::HeaderCardWidget(QWidget *parent)
    : SimpleCardWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // With no spacing or margins in the outer layout, the 48-pixel header and the 3-pixel
    // separator put the content area 51 pixels below the top.
    m_headerView = new QWidget(this);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_headerView->setFixedHeight(48);
    m_headerLabel = new QLabel(m_headerView);
    m_headerLabel->setObjectName(QStringLiteral("headerLabel"));
    m_separator = new CardSeparator(this);
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_headerLayout = new QHBoxLayout(m_headerView);
    m_headerLayout->setContentsMargins(24, 0, 16, 0);
    m_viewLayout = new QHBoxLayout(m_view);
    m_viewLayout->setContentsMargins(24, 24, 24, 24);

    QFont font;
    font.setFamilies(resolveFontFamilies(SableConfig::instance()->fontFamilies()));
    font.setPixelSize(15);
    font.setWeight(QFont::Weight(600));
    m_headerLabel->setFont(font);
    setCustomStyleSheet(m_headerLabel, QStringLiteral("QLabel{color:black;}"),
                        QStringLiteral("QLabel{color:white;}"));
    m_headerLayout->addWidget(m_headerLabel);

    layout->addWidget(m_headerView);
    layout->addWidget(m_separator);
    layout->addWidget(m_view);
    applyStyleClass(this, QStringLiteral("HeaderCardWidget"));
}

QString HeaderCardWidget::title() const
{
    return m_headerLabel ? m_headerLabel->text() : QString();
}

void HeaderCardWidget::setTitle(const QString &title)
{
    m_headerLabel->setText(title);
}

// ---------------------------------------------------------------- GroupHeaderCardWidget

GroupHeaderCardWidget::GroupHeaderCardWidget(QWidget *parent)
    : HeaderCardWidget(parent),
      m_groupLayout(new QVBoxLayout)
{
    m_groupLayout->setSpacing(0);
    m_groupLayout->setContentsMargins(0, 0, 0, 0);
    // Drops the 24-pixel margins set by the base class, so groups can reach the edges of the
    // content area.
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    // The group layout was created without a parent; adding it here gives it its owner.
    m_viewLayout->addLayout(m_groupLayout);
}

// ---------------------------------------------------------------- CardGroupWidget

CardGroupWidget::CardGroupWidget(QWidget *parent)
    : QWidget(parent),
      m_titleLabel(new QLabel(this)),
      m_contentLabel(new QLabel(this))
{
    // The object names let style sheet selectors address the two labels separately.
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_contentLabel);
}

QString CardGroupWidget::title() const
{
    return m_titleLabel->text();
}

QString CardGroupWidget::content() const
{
    return m_contentLabel->text();
}

void CardGroupWidget::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

void CardGroupWidget::setContent(const QString &content)
{
    m_contentLabel->setText(content);
}

} // namespace SableQt
