/*
 * Keeps one list of bars per parent widget and turns a bar's index in that list into its place on
 * the parent. Adding a bar appends it, slides it in from the position's own start point and ties
 * its closing and destruction to its removal; the bars left behind then glide to their recomputed
 * places. Resizes of the parent arrive through an event filter and move the bars at once. The
 * subclasses supply only the geometry, and since that reads the list, a bar must be listed before
 * its place is asked for.
 */
#include "kit/components/infobar/infobarmanager.h"

#include "kit/components/infobar/infobar.h"

#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace SableQt {

InfoBarManager *InfoBarManager::managerFor(InfoBarPosition position)
{
    // Built on first use, never deleted: bars may still report to them during shutdown.
    static InfoBarManager *managers[6] = {};
    const int index = int(position);
    // Checked before the lookup, because the position's value is used directly as the slot number,
    // 0 to 5.
    if (index < 0 || index > 5)
        return nullptr;
    if (!managers[index]) {
        switch (position) {
        case InfoBarPosition::Top:
            managers[index] = new TopInfoBarManager;
            break;
        case InfoBarPosition::TopRight:
            managers[index] = new TopRightInfoBarManager;
            break;
        case InfoBarPosition::TopLeft:
            managers[index] = new TopLeftInfoBarManager;
            break;
        case InfoBarPosition::Bottom:
            managers[index] = new BottomInfoBarManager;
            break;
        case InfoBarPosition::BottomRight:
            managers[index] = new BottomRightInfoBarManager;
            break;
        case InfoBarPosition::BottomLeft:
            managers[index] = new BottomLeftInfoBarManager;
            break;
        case InfoBarPosition::None:
            break;
        }
    }
    return managers[index];
}

// A null bar, a bar without a parent and a bar already listed are ignored. The connections capture
// the parent, since remove() needs it as the key of the list.
void InfoBarManager::add(QWidget *bar)
{
    QWidget *parent = bar ? bar->parentWidget() : nullptr;
    if (!parent)
        return;
    // Done once per parent: an emptied list keeps its entry, so a later bar does not install the
    // filter again.
    if (!m_infoBars.contains(parent)) {
        parent->installEventFilter(this);
        m_infoBars.insert(parent, {});
        m_aniGroups.insert(parent, new QParallelAnimationGroup(this));
        // The pointer is only a key here: the parent is gone when this runs.
        connect(parent, &QObject::destroyed, this, [this, parent] { removeParent(parent); });
    }
    QList<QWidget *> &bars = m_infoBars[parent];
    if (bars.contains(bar))
        return;

    // The first bar has no gap above it to close, and bars are only appended, so it needs no drop
    // animation.
    if (!bars.isEmpty()) {
        // It joins the group once it has its values: a group already running would start it
        // at once, with no end to move to.
        auto *drop = new QPropertyAnimation(bar, "pos", this);
        drop->setDuration(200);
        // The manager is the parent of this animation, not the bar, so remove() and removeParent()
        // have to delete it.
        m_dropAnis.insert(bar, drop);
        bar->setProperty("dropAni", QVariant::fromValue(static_cast<QObject *>(drop)));
    }
    // Listed before the places are computed: an unlisted bar gets offset 0 and would land on the
    // first one.
    bars.append(bar);

    auto *slide = new QPropertyAnimation(bar, "pos", bar);
    slide->setEasingCurve(QEasingCurve::OutQuad);
    slide->setDuration(200);
    slide->setStartValue(slideStartPos(bar));
    slide->setEndValue(pos(bar));
    // The slide is a child of the bar and dies with it; this hash only refers to it and never
    // deletes it.
    m_slideAnis.insert(bar, slide);
    bar->setProperty("slideAni", QVariant::fromValue(static_cast<QObject *>(slide)));

    if (auto *infoBar = qobject_cast<InfoBar *>(bar)) {
        // A closed bar that is destroyed later reports a second time; remove() then returns false
        // and nothing is re-stacked again.
        connect(infoBar, &InfoBar::closedSignal, this, [this, parent, bar] {
            if (remove(parent, bar))
                updateDropAni(parent);
        });
    }
    connect(bar, &QObject::destroyed, this, [this, parent, bar] {
        if (!remove(parent, bar))
            return;
        // Never re-stack inside the destruction; and the parent may be the one going away
        // (its children die before it reports), so it is looked at only if still alive.
        const QPointer<QWidget> alive(parent);
        QMetaObject::invokeMethod(
            this,
            [this, alive] {
                if (alive)
                    updateDropAni(alive);
            },
            Qt::QueuedConnection);
    });
    slide->start();
}

bool InfoBarManager::remove(QWidget *parent, QWidget *bar)
{
    auto it = m_infoBars.find(parent);
    if (it == m_infoBars.end() || !it->contains(bar))
        return false;
    it->removeAll(bar);
    // Taken out of the group before deletion, because the group goes on serving the parent's other
    // bars.
    if (QPropertyAnimation *drop = m_dropAnis.take(bar)) {
        if (QAnimationGroup *group = drop->group())
            group->removeAnimation(drop);
        delete drop;
    }
    m_slideAnis.remove(bar);
    return true;
}

// Runs after remove(), since pos() counts the bars still listed: with Top bars 50 high, closing
// the first changes the second's end value from y 90 to y 24.
void InfoBarManager::updateDropAni(QWidget *parent)
{
    auto it = m_infoBars.constFind(parent);
    if (it == m_infoBars.constEnd())
        return;
    QParallelAnimationGroup *group = m_aniGroups.value(parent);
    for (QWidget *bar : *it) {
        QPropertyAnimation *drop = m_dropAnis.value(bar);
        if (!drop)
            continue;
        drop->setStartValue(bar->pos());
        drop->setEndValue(pos(bar));
        // Joined at the bar's first re-stack; from then on it stays in the group until the bar
        // goes.
        if (group && !drop->group())
            group->addAnimation(drop);
    }
    if (group)
        group->start();
}

void InfoBarManager::removeParent(QWidget *parent)
{
    const QList<QWidget *> bars = m_infoBars.take(parent);
    for (QWidget *bar : bars) {
        // Deleted before the group, which would otherwise delete the animations it holds and leave
        // stale pointers in m_dropAnis.
        delete m_dropAnis.take(bar);
        m_slideAnis.remove(bar);
    }
    delete m_aniGroups.take(parent);
}

// Moves the bars without animation, so they keep to their edge while the parent is being resized.
// The event is only observed and still reaches the parent.
bool InfoBarManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) {
        auto *parent = qobject_cast<QWidget *>(watched);
        auto it = parent ? m_infoBars.constFind(parent) : m_infoBars.constEnd();
        if (it != m_infoBars.constEnd()) {
            const QSize size = parent->size();
            for (QWidget *bar : *it)
                bar->move(pos(bar, size));
        }
    }
    return QObject::eventFilter(watched, event);
}

// With bars 50 and 40 high before it, the third gets 50 + 16 + 40 + 16 = 122. An unlisted bar has
// index -1, so the loop does not run.
int InfoBarManager::stackOffset(QWidget *bar) const
{
    QWidget *parent = bar ? bar->parentWidget() : nullptr;
    const auto it = m_infoBars.constFind(parent);
    if (it == m_infoBars.constEnd())
        return 0;
    const int index = it->indexOf(bar);
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += it->at(i)->height() + m_spacing;
    return offset;
}

QSize InfoBarManager::parentSize(QWidget *bar, const QSize &given)
{
    // The default QSize() is -1 x -1 and so invalid; a given 0 x 0 is valid and used as it is.
    if (given.isValid())
        return given;
    QWidget *parent = bar ? bar->parentWidget() : nullptr;
    return parent ? parent->size() : QSize(0, 0);
}

QPoint TopInfoBarManager::pos(QWidget *bar, const QSize &parentSize) const
{
    // The parameter hides the helper of the same name, hence the qualified call.
    const QSize size = InfoBarManager::parentSize(bar, parentSize);
    return QPoint((size.width() - bar->width()) / 2, margin() + stackOffset(bar));
}

QPoint TopInfoBarManager::slideStartPos(QWidget *bar) const
{
    return pos(bar) - QPoint(0, 16);
}

QPoint TopRightInfoBarManager::pos(QWidget *bar, const QSize &parentSize) const
{
    const QSize size = InfoBarManager::parentSize(bar, parentSize);
    return QPoint(size.width() - margin() - bar->width(), margin() + stackOffset(bar));
}

// Starts with its left edge on the parent's right edge, just out of view, and at its final y, so
// the slide is purely horizontal.
QPoint TopRightInfoBarManager::slideStartPos(QWidget *bar) const
{
    const int parentWidth = bar->parentWidget() ? bar->parentWidget()->width() : 0;
    return QPoint(parentWidth, pos(bar).y());
}

// Both distances run from the top left corner, so the parent's size plays no part.
QPoint TopLeftInfoBarManager::pos(QWidget *bar, const QSize &) const
{
    return QPoint(margin(), margin() + stackOffset(bar));
}

QPoint TopLeftInfoBarManager::slideStartPos(QWidget *bar) const
{
    return QPoint(-bar->width(), pos(bar).y());
}

// Measured from the bottom edge, so later bars sit higher: in a parent 600 high, bars 50 high get
// y 526, then 460.
QPoint BottomInfoBarManager::pos(QWidget *bar, const QSize &parentSize) const
{
    const QSize size = InfoBarManager::parentSize(bar, parentSize);
    return QPoint((size.width() - bar->width()) / 2,
                  size.height() - margin() - bar->height() - stackOffset(bar));
}

QPoint BottomInfoBarManager::slideStartPos(QWidget *bar) const
{
    return pos(bar) + QPoint(0, 16);
}

QPoint BottomRightInfoBarManager::pos(QWidget *bar, const QSize &parentSize) const
{
    const QSize size = InfoBarManager::parentSize(bar, parentSize);
    return QPoint(size.width() - margin() - bar->width(),
                  size.height() - margin() - bar->height() - stackOffset(bar));
}

QPoint BottomRightInfoBarManager::slideStartPos(QWidget *bar) const
{
    const int parentWidth = bar->parentWidget() ? bar->parentWidget()->width() : 0;
    return QPoint(parentWidth, pos(bar).y());
}

QPoint BottomLeftInfoBarManager::pos(QWidget *bar, const QSize &parentSize) const
{
    const QSize size = InfoBarManager::parentSize(bar, parentSize);
    return QPoint(margin(), size.height() - margin() - bar->height() - stackOffset(bar));
}

// Starts with its right edge at x 0, just outside the parent.
QPoint BottomLeftInfoBarManager::slideStartPos(QWidget *bar) const
{
    return QPoint(-bar->width(), pos(bar).y());
}

} // namespace SableQt
