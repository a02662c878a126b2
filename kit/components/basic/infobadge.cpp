/*
 * Draws small badges as a text pill, a dot or an icon disc, and keeps a badge pinned to another
 * widget. The fill comes from a custom colour pair, the level or the theme colour, and the three
 * paint routines share that choice. InfoBadgeManager::attach picks a manager by position from a
 * table; the manager takes the badge over from an earlier one, puts it beside the target and
 * watches the target's events. When the target moves, resizes or shows, the virtual position()
 * gives the badge its new place.
 */
#include "kit/components/basic/infobadge.h"

#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/components/kitpaint.h"

#include <QEvent>
#include <QHash>
#include <QPainter>

#include <functional>

namespace SableQt {

namespace {

const char *levelName(InfoLevel level)
{
    switch (level) {
    case InfoLevel::Info:
        return "Info";
    case InfoLevel::Success:
        return "Success";
    case InfoLevel::Attention:
        return "Attention";
    case InfoLevel::Warning:
        return "Warning";
    case InfoLevel::Error:
        return "Error";
    }
    // Reached only by a number cast to InfoLevel that matches no enumerator; it gets the default
    // level's name.
    return "Attention";
}

using Factory = std::function<InfoBadgeManager *(QWidget *, InfoBadge *)>;

template<typename T>
Factory factory()
{
    return [](QWidget *target, InfoBadge *badge) { return new T(target, badge); };
}

// Built on the first call. A position without a row here cannot be attached: attach() returns such
// a badge without a manager.
const QHash<int, Factory> &registry()
{
    static const QHash<int, Factory> table = {
        {int(InfoBadgePosition::TopRight), factory<TopRightInfoBadgeManager>()},
        {int(InfoBadgePosition::BottomRight), factory<BottomRightInfoBadgeManager>()},
        {int(InfoBadgePosition::Right), factory<RightInfoBadgeManager>()},
        {int(InfoBadgePosition::TopLeft), factory<TopLeftInfoBadgeManager>()},
        {int(InfoBadgePosition::Left), factory<LeftInfoBadgeManager>()},
        {int(InfoBadgePosition::BottomLeft), factory<BottomLeftInfoBadgeManager>()},
        {int(InfoBadgePosition::NavigationItem), factory<NavigationItemInfoBadgeManager>()},
    };
    return table;
}

} // namespace

// ---------------------------------------------------------------- InfoBadge

InfoBadge::InfoBadge(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks pass through to the widget beneath, where the badge overlaps its target.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
    setFont(getFont(11, 400));
    applyLevelStyle();
}

void InfoBadge::applyLevelStyle()
{
    // Creates a dynamic property, as the class declares no Q_PROPERTY of this name; it is set
    // first so that it exists when the style class is applied.
    setProperty("level", QString::fromLatin1(levelName(m_level)));
    applyStyleClass(this, QStringLiteral("InfoBadge"));
}

void InfoBadge::setLevel(InfoLevel level)
{
    if (level == m_level)
        return;
    m_level = level;
    applyLevelStyle();
    Q_EMIT levelChanged(level);
}

void InfoBadge::setCustomBackgroundColor(QColor light, QColor dark)
{
    m_lightBackground = light;
    // One colour is enough for both themes: (red, invalid) stores red twice. Two invalid colours
    // bring the level colours back.
    m_darkBackground = dark.isValid() ? dark : light;
    update();
}

void InfoBadge::setLightBackgroundColor(QColor color)
{
    setCustomBackgroundColor(color, m_darkBackground);
}

void InfoBadge::setDarkBackgroundColor(QColor color)
{
    setCustomBackgroundColor(m_lightBackground, color);
}

void InfoBadge::setManager(InfoBadgeManager *manager)
{
    m_manager = manager;
}

// The light colour decides: while it is invalid the level colours apply, whatever the dark one
// holds. Attention has no fixed colour and falls to the default branch, which follows the theme
// colour.
QColor InfoBadge::backgroundColor() const
{
    const bool dark = isDarkTheme();
    if (m_lightBackground.isValid())
        return dark && m_darkBackground.isValid() ? m_darkBackground : m_lightBackground;
    switch (m_level) {
    case InfoLevel::Info:
        return dark ? QColor(157, 157, 157) : QColor(138, 138, 138);
    case InfoLevel::Success:
        return dark ? QColor(108, 203, 95) : QColor(15, 123, 15);
    case InfoLevel::Warning:
        return dark ? QColor(255, 244, 206) : QColor(157, 93, 0);
    case InfoLevel::Error:
        return dark ? QColor(255, 153, 164) : QColor(196, 43, 28);
    default:
        return themeColor();
    }
}

void InfoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    // Half the height makes the ends full half-circles: a badge 16 high gets a radius of 8.
    const double r = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), r, r);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    m_line.draw(painter, rect(), Qt::AlignCenter, text());
}

InfoBadge *InfoBadge::info(int value, QWidget *parent, QWidget *target, InfoBadgePosition position)
{
    return make(QString::number(value), parent, InfoLevel::Info, target, position);
}

// The text is set before adjustSize(), which fits the badge to it. With a target, attach() gives
// the badge a new parent, so the parent argument then holds only until that call.
InfoBadge *InfoBadge::make(const QString &text, QWidget *parent, InfoLevel level, QWidget *target,
                           InfoBadgePosition position)
{
    auto *badge = new InfoBadge(parent);
    badge->setText(text);
    badge->setLevel(level);
    badge->adjustSize();
    if (target)
        InfoBadgeManager::attach(badge, target, position);
    return badge;
}

// ---------------------------------------------------------------- Dot and icon badges

DotInfoBadge::DotInfoBadge(QWidget *parent, InfoLevel level)
    : InfoBadge(parent)
{
    setLevel(level);
    setFixedSize(4, 4);
    setText(QString());
    applyStyleClass(this, QStringLiteral("DotInfoBadge"));
}

void DotInfoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawEllipse(QRectF(rect()));
}

IconInfoBadge::IconInfoBadge(QWidget *parent)
    : InfoBadge(parent)
{
    setText(QString());
    applyStyleClass(this, QStringLiteral("IconInfoBadge"));
    setFixedSize(16, 16);
}

// Cache keys stand in for equality, which QIcon lacks. The check is skipped while a kit icon is
// shown, since m_icon then holds a rendering of that icon.
void IconInfoBadge::setIcon(const QIcon &icon)
{
    if (!m_isSableIcon && icon.cacheKey() == m_icon.cacheKey())
        return;
    m_isSableIcon = false;
    m_icon = icon;
    update();
    Q_EMIT iconChanged(m_icon);
}

void IconInfoBadge::setIcon(SableIcon icon)
{
    // Kept beside the rendered icon so that paintEvent can render it again for the theme of that
    // moment; m_icon serves icon() and the signal.
    m_sableIcon = icon;
    m_isSableIcon = true;
    // The icon lies on a coloured disc: draw it in the opposite theme's colour.
    m_icon = sableIconToIcon(icon, isDarkTheme() ? Theme::Light : Theme::Dark);
    update();
    Q_EMIT iconChanged(m_icon);
}

void IconInfoBadge::setIconSize(QSize size)
{
    size = size.expandedTo(QSize(1, 1));
    if (size == m_iconSize)
        return;
    m_iconSize = size;
    update();
}

void IconInfoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawEllipse(QRectF(rect()));
    const QIcon icon = m_isSableIcon ? sableIconToIcon(m_sableIcon, isDarkTheme() ? Theme::Light : Theme::Dark)
                                     : m_icon;
    if (icon.isNull())
        return;
    // Never larger than the badge: in a 16 by 16 badge an icon size of 24 by 10 gives a 16 by 10
    // box.
    const QSize size(std::min(width(), m_iconSize.width()), std::min(height(), m_iconSize.height()));
    QRect box(QPoint(0, 0), size);
    box.moveCenter(rect().center());
    icon.paint(&painter, box, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// ---------------------------------------------------------------- managers

InfoBadgeManager::InfoBadgeManager(QWidget *target, InfoBadge *badge, QObject *parent)
    : QObject(parent ? parent : badge),
      m_target(target),
      m_badge(badge)
{
    // A badge has one manager at a time. The earlier one stops filtering at once, so that two
    // managers don't both move the badge, and is deleted from the event loop.
    if (badge && badge->manager() && badge->manager() != this) {
        InfoBadgeManager *previous = badge->manager();
        if (previous->m_target)
            previous->m_target->removeEventFilter(previous);
        previous->deleteLater();
    }
    if (target) {
        target->installEventFilter(this);
        // The manager is by default a child of the badge and can outlive the target, so a
        // destroyed target hides the badge.
        connect(target, &QObject::destroyed, this, [this] {
            if (m_badge)
                m_badge->hide();
        });
    }
    if (target && badge) {
        // The target's geometry is in its parent's coordinates, so the badge becomes a sibling
        // where there is a parent. setParent() hides a widget, which is why show() follows.
        badge->setParent(target->parentWidget() ? target->parentWidget() : target);
        badge->setManager(this);
        badge->raise();
        badge->move(0, 0);
        badge->show();
    }
}

QPoint InfoBadgeManager::position() const
{
    return QPoint(0, 0);
}

// The size is settled first because position() reads it. The move waits until the constructor is
// done, as a base constructor cannot reach the subclass's position().
InfoBadge *InfoBadgeManager::attach(InfoBadge *badge, QWidget *target, InfoBadgePosition position)
{
    if (!badge || !target)
        return badge;
    badge->adjustSize();
    const auto it = registry().constFind(int(position));
    if (it == registry().constEnd())
        return badge;
    InfoBadgeManager *manager = it.value()(target, badge);
    badge->move(manager->position());
    return badge;
}

bool InfoBadgeManager::eventFilter(QObject *watched, QEvent *event)
{
    if (m_target && m_badge && watched == m_target) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)
            m_badge->move(position());
    }
    return QObject::eventFilter(watched, event);
}

namespace {

struct Box
{
    int x, right, y, bottom, centreY, w, h;
};

// right and bottom are the last pixels inside. A target at (10, 20) sized 100 by 30 gives right
// 109, bottom 49 and centreY 34. False means the target or the badge is gone, and b is left unset.
bool box(const QPointer<QWidget> &target, const QPointer<InfoBadge> &badge, Box &b)
{
    if (!target || !badge)
        return false;
    const QRect g = target->geometry();
    b = {g.x(), g.x() + g.width() - 1, g.y(), g.y() + g.height() - 1, g.center().y(), badge->width(), badge->height()};
    return true;
}

} // namespace

// Taking off half the badge's size centres it on the chosen edge or corner. With the target above
// and a 16 by 16 badge, top right is (109 - 8, 20 - 8) = (101, 12).
#define SABLE_BADGE_POSITION(Name, X, Y)                                                                           \
    QPoint Name::position() const                                                                                  \
    {                                                                                                              \
        Box b;                                                                                                     \
        if (!box(m_target, m_badge, b))                                                                            \
            return QPoint(0, 0);                                                                                   \
        return QPoint(X, Y);                                                                                       \
    }
SABLE_BADGE_POSITION(TopRightInfoBadgeManager, b.right - b.w / 2, b.y - b.h / 2)
SABLE_BADGE_POSITION(BottomRightInfoBadgeManager, b.right - b.w / 2, b.bottom - b.h / 2)
SABLE_BADGE_POSITION(RightInfoBadgeManager, b.right - b.w / 2, b.centreY - b.h / 2)
SABLE_BADGE_POSITION(TopLeftInfoBadgeManager, b.x - b.w / 2, b.y - b.h / 2)
SABLE_BADGE_POSITION(LeftInfoBadgeManager, b.x - b.w / 2, b.centreY - b.h / 2)
SABLE_BADGE_POSITION(BottomLeftInfoBadgeManager, b.x - b.w / 2, b.bottom - b.h / 2)
#undef SABLE_BADGE_POSITION

QPoint NavigationItemInfoBadgeManager::position() const
{
    Box b;
    if (!box(m_target, m_badge, b))
        return QPoint(0, 0);
    // Although const, this also shows or hides the badge to match the target.
    m_badge->setVisible(m_target->isVisible());
    // Lies inside the right edge instead of across it: x is 109 - 16 - 10 = 83 with the same
    // numbers.
    return QPoint(b.right - b.w - 10, b.centreY - b.h / 2);
}

bool NavigationItemInfoBadgeManager::eventFilter(QObject *watched, QEvent *event)
{
    if (m_target && m_badge && watched == m_target && event->type() == QEvent::Show)
        m_badge->show();
    return InfoBadgeManager::eventFilter(watched, event);
}

} // namespace SableQt
