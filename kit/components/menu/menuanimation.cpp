#include "kit/components/menu/menuanimation_p.h"

#include <QHBoxLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace SableQt {

MenuAnimationManager::MenuAnimationManager(RoundMenu *menu, QObject *parent)
    : QObject(parent),
      m_menu(menu),
      m_ani(new QPropertyAnimation(menu, "pos", this)),
      m_opacityAni(new QPropertyAnimation(menu, "windowOpacity", this)),
      m_aniGroup(new QParallelAnimationGroup(this))
{
    m_ani->setDuration(250);
    m_ani->setEasingCurve(QEasingCurve::OutQuad);
    m_opacityAni->setDuration(150);
    m_opacityAni->setEasingCurve(QEasingCurve::OutQuad);
    m_aniGroup->addAnimation(m_ani);
}

MenuAnimationManager *MenuAnimationManager::make(MenuAnimationType type, RoundMenu *menu)
{
    switch (type) {
    case MenuAnimationType::DropDown:
        return new DropDownMenuAnimationManager(menu, menu);
    case MenuAnimationType::PullUp:
        return new PullUpMenuAnimationManager(menu, menu);
    case MenuAnimationType::FadeInDropDown:
        return new FadeInDropDownMenuAnimationManager(menu, menu);
    case MenuAnimationType::FadeInPullUp:
        return new FadeInPullUpMenuAnimationManager(menu, menu);
    case MenuAnimationType::None:
        break;
    }
    return nullptr;
}

bool MenuAnimationManager::isMenuReady() const
{
    return m_menu && m_menu->hBoxLayout() && m_menu->view();
}

QSize MenuAnimationManager::availableViewSize(const QPoint &pos) const
{
    const QRect a = availableScreenGeometry(pos);
    return QSize(a.width() - 100, a.height() - 100);
}

QPoint MenuAnimationManager::baseEndPosition(const QPoint &pos) const
{
    const QRect a = availableScreenGeometry(pos);
    const QMargins m = m_menu->hBoxLayout()->contentsMargins();
    const int x = std::min(pos.x() - m.left(), a.right() - (m_menu->width() + 5));
    const int y = std::min(pos.y() - 4, a.bottom() - m_menu->height() + 10);
    return QPoint(x, y);
}

QPoint MenuAnimationManager::endPosition(const QPoint &pos) const
{
    return isMenuReady() ? baseEndPosition(pos) : pos;
}

void MenuAnimationManager::startViewAnimation(const QPoint &pos, int offset)
{
    if (!isMenuReady())
        return;
    RoundMenu *menu = m_menu;
    menu->setWindowOpacity(1);
    menu->move(endPosition(pos));

    // Lay the list out once at its final place, then let it move freely.
    QHBoxLayout *layout = menu->hBoxLayout();
    layout->setEnabled(true);
    layout->invalidate();
    layout->activate();
    layout->setEnabled(false);

    MenuActionListWidget *view = menu->view();
    const QPoint p = view->pos();
    m_ani->setTargetObject(view);
    m_ani->setStartValue(p + QPoint(0, offset));
    m_ani->setEndValue(p);
    m_ani->setDuration(250);
    m_ani->setEasingCurve(QEasingCurve::OutQuad);
    // The painted shadow follows the list.
    connect(m_ani, &QPropertyAnimation::valueChanged, menu, qOverload<>(&QWidget::update));
    connect(m_ani, &QPropertyAnimation::finished, this, [this] {
        if (isMenuReady()) {
            QHBoxLayout *l = m_menu->hBoxLayout();
            l->setEnabled(true);
            l->invalidate();
            l->activate();
        }
        deleteLater();
    });
    m_ani->start();
}

QSize DropDownMenuAnimationManager::availableViewSize(const QPoint &pos) const
{
    const QRect a = availableScreenGeometry(pos);
    return QSize(a.width() - 100, std::max(1, a.bottom() - pos.y() - 10));
}

void DropDownMenuAnimationManager::exec(const QPoint &pos)
{
    if (!isMenuReady())
        return;
    startViewAnimation(pos, -((m_menu->height() + 5) / 2));
}

QSize PullUpMenuAnimationManager::availableViewSize(const QPoint &pos) const
{
    const QRect a = availableScreenGeometry(pos);
    return QSize(a.width() - 100, std::max(1, pos.y() - a.top() - 28));
}

QPoint PullUpMenuAnimationManager::endPosition(const QPoint &pos) const
{
    if (!isMenuReady())
        return pos;
    const QRect a = availableScreenGeometry(pos);
    const QPoint base = baseEndPosition(pos);
    return QPoint(base.x(), std::max(pos.y() - m_menu->height() + 13, a.top() + 4));
}

void PullUpMenuAnimationManager::exec(const QPoint &pos)
{
    if (!isMenuReady())
        return;
    startViewAnimation(pos, (m_menu->height() + 5) / 2);
}

namespace {

void startFade(MenuAnimationManager *manager, RoundMenu *menu, const QPoint &end, int dy, int duration)
{
    QPropertyAnimation *ani = manager->ani();
    ani->setTargetObject(menu);
    ani->setStartValue(end + QPoint(0, dy));
    ani->setEndValue(end);
    ani->setDuration(duration);
    ani->setEasingCurve(QEasingCurve::OutQuad);
    menu->setWindowOpacity(0);
    QPropertyAnimation *opacity = manager->opacityAni();
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    opacity->setDuration(150);
    QObject::connect(manager->aniGroup(), &QParallelAnimationGroup::finished, manager, &QObject::deleteLater);
    manager->aniGroup()->start();
}

} // namespace

void FadeInDropDownMenuAnimationManager::exec(const QPoint &pos)
{
    if (!isMenuReady())
        return;
    startFade(this, m_menu, endPosition(pos), -8, 150);
}

QPoint FadeInPullUpMenuAnimationManager::endPosition(const QPoint &pos) const
{
    if (!isMenuReady())
        return pos;
    const QRect a = availableScreenGeometry(pos);
    const QPoint base = baseEndPosition(pos);
    return QPoint(base.x(), std::max(pos.y() - m_menu->height() + 15, a.top() + 4));
}

void FadeInPullUpMenuAnimationManager::exec(const QPoint &pos)
{
    if (!isMenuReady())
        return;
    startFade(this, m_menu, endPosition(pos), 8, 200);
}

} // namespace SableQt
