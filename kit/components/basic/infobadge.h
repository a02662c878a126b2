/*
 * Declares the badge widgets and the managers that hold them in place. A badge and its manager
 * refer to each other through QPointers, which turn null when the other side is destroyed; by
 * default the manager is also a child of the badge. The position subclasses add no state of their
 * own and override position(), and the navigation item one filters events as well. info(), make()
 * and attach() set up the whole link in one call.
 */
#pragma once

#include "kit/common/laidouttext.h"
#include "kit/common/sableicon.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPointer>

namespace SableQt {

enum class InfoLevel { Info = 0, Success = 1, Attention = 2, Warning = 3, Error = 4 };
enum class InfoBadgePosition { TopRight = 0, BottomRight, Right, TopLeft, Left, BottomLeft, NavigationItem };

class InfoBadgeManager;

// A small coloured pill with a count or a short text that marks another widget.
class InfoBadge : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)

public:
    explicit InfoBadge(QWidget *parent = nullptr);

    InfoLevel level() const { return m_level; }
    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }
    InfoBadgeManager *manager() const { return m_manager; }
    QColor backgroundColor() const;
    void setCustomBackgroundColor(QColor light, QColor dark);

    // Shorthand for make() with a number at Info level, while make() itself defaults to Attention.
    static InfoBadge *info(int value, QWidget *parent = nullptr, QWidget *target = nullptr,
                           InfoBadgePosition position = InfoBadgePosition::TopRight);
    static InfoBadge *make(const QString &text, QWidget *parent = nullptr, InfoLevel level = InfoLevel::Attention,
                           QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);

Q_SIGNALS:
    // Spelled with the namespace because moc keeps the type's text in the signature, which
    // string-based connections compare.
    void levelChanged(SableQt::InfoLevel level);

public Q_SLOTS:
    void setLevel(SableQt::InfoLevel level);
    void setLightBackgroundColor(QColor color);
    void setDarkBackgroundColor(QColor color);
    // Only records the manager: the old one is neither detached nor deleted here, which the
    // InfoBadgeManager constructor does before calling this.
    void setManager(SableQt::InfoBadgeManager *manager);

protected:
    void paintEvent(QPaintEvent *event) override;
    void applyLevelStyle();

private:
    InfoLevel m_level = InfoLevel::Attention;
    QColor m_lightBackground;
    QColor m_darkBackground;
    QPointer<InfoBadgeManager> m_manager;
    // The text, laid out again only when it or the font changes.
    LaidOutText m_line;
};

class DotInfoBadge : public InfoBadge
{
    Q_OBJECT

public:
    explicit DotInfoBadge(QWidget *parent = nullptr, InfoLevel level = InfoLevel::Attention);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Two icon sources share m_icon: a plain QIcon, painted as it is, and a kit icon, rendered again
// at each paint for the current theme.
class IconInfoBadge : public InfoBadge
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    explicit IconInfoBadge(QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    QSize iconSize() const { return m_iconSize; }

Q_SIGNALS:
    void iconChanged(QIcon icon);

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    void setIcon(SableQt::SableIcon icon);
    void setIconSize(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    // Only read while m_isSableIcon is true, so the starting value is never drawn.
    SableIcon m_sableIcon = SableIcon::Up;
    bool m_isSableIcon = false;
    // Half the badge's fixed 16 by 16 size, which leaves a margin of 4 on each side.
    QSize m_iconSize = QSize(8, 8);
};

// Keeps a badge pinned to a target: re-parented beside it and moved with it.
class InfoBadgeManager : public QObject
{
    Q_OBJECT

public:
    // Without a parent argument the badge owns the manager, which then dies with it.
    InfoBadgeManager(QWidget *target, InfoBadge *badge, QObject *parent = nullptr);

    QWidget *target() const { return m_target; }
    InfoBadge *badge() const { return m_badge; }
    // The base answer is the origin; subclasses supply the real place, in the coordinates of the
    // target's parent.
    virtual QPoint position() const;

    // Attaches a badge to a target at a position; returns the badge.
    static InfoBadge *attach(InfoBadge *badge, QWidget *target, InfoBadgePosition position);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    QPointer<QWidget> m_target;
    QPointer<InfoBadge> m_badge;
};

// Inheriting the constructors gives each class the (target, badge) form that factory() calls.
// There is no Q_OBJECT, so metaObject() reports these classes as InfoBadgeManager.
#define SABLE_BADGE_MANAGER(Name)                                                                                  \
    class Name : public InfoBadgeManager                                                                           \
    {                                                                                                              \
    public:                                                                                                        \
        using InfoBadgeManager::InfoBadgeManager;                                                                  \
        QPoint position() const override;                                                                          \
    };
SABLE_BADGE_MANAGER(TopRightInfoBadgeManager)
SABLE_BADGE_MANAGER(BottomRightInfoBadgeManager)
SABLE_BADGE_MANAGER(RightInfoBadgeManager)
SABLE_BADGE_MANAGER(TopLeftInfoBadgeManager)
SABLE_BADGE_MANAGER(LeftInfoBadgeManager)
SABLE_BADGE_MANAGER(BottomLeftInfoBadgeManager)
#undef SABLE_BADGE_MANAGER

class NavigationItemInfoBadgeManager : public InfoBadgeManager
{
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace SableQt

// Has to stand outside the namespace; it lets both enums be stored in a QVariant.
Q_DECLARE_METATYPE(SableQt::InfoLevel)
Q_DECLARE_METATYPE(SableQt::InfoBadgePosition)
