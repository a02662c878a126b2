#pragma once
// Opening animations of RoundMenu, one class per MenuAnimationType; private to the menu.

#include "kit/components/menu/roundmenu.h"

#include <QObject>
#include <QPointer>

class QParallelAnimationGroup;
class QPropertyAnimation;

namespace SableQt {

class MenuAnimationManager : public QObject
{
public:
    MenuAnimationManager(RoundMenu *menu, QObject *parent);

    virtual QSize availableViewSize(const QPoint &pos) const;
    // Where the menu's top-left finally stands, kept inside the screen.
    virtual QPoint endPosition(const QPoint &pos) const;
    virtual void exec(const QPoint &pos) = 0;

    QPropertyAnimation *ani() const { return m_ani; }
    QPropertyAnimation *opacityAni() const { return m_opacityAni; }
    QParallelAnimationGroup *aniGroup() const { return m_aniGroup; }

    static MenuAnimationManager *make(MenuAnimationType type, RoundMenu *menu);

protected:
    bool isMenuReady() const;
    QPoint baseEndPosition(const QPoint &pos) const;
    void startViewAnimation(const QPoint &pos, int offset);

    QPointer<RoundMenu> m_menu;
    QPropertyAnimation *m_ani;
    QPropertyAnimation *m_opacityAni;
    QParallelAnimationGroup *m_aniGroup;
};

class DropDownMenuAnimationManager : public MenuAnimationManager
{
public:
    using MenuAnimationManager::MenuAnimationManager;
    QSize availableViewSize(const QPoint &pos) const override;
    void exec(const QPoint &pos) override;
};

class PullUpMenuAnimationManager : public MenuAnimationManager
{
public:
    using MenuAnimationManager::MenuAnimationManager;
    QSize availableViewSize(const QPoint &pos) const override;
    QPoint endPosition(const QPoint &pos) const override;
    void exec(const QPoint &pos) override;
};

class FadeInDropDownMenuAnimationManager : public DropDownMenuAnimationManager
{
public:
    using DropDownMenuAnimationManager::DropDownMenuAnimationManager;
    void exec(const QPoint &pos) override;
};

class FadeInPullUpMenuAnimationManager : public PullUpMenuAnimationManager
{
public:
    using PullUpMenuAnimationManager::PullUpMenuAnimationManager;
    QPoint endPosition(const QPoint &pos) const override;
    void exec(const QPoint &pos) override;
};

} // namespace SableQt
