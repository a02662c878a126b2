/*
 * Wraps QStackedWidget's own switch in an animation, in two ways. The first stack keeps a record
 * per page with an offset and a reusable position animation; a switch takes the record of the
 * incoming or the outgoing page, remembers the target index and starts the slide, and the end
 * handler makes the target current. The second animates the opacity of one page through a
 * temporary effect. In both, a new switch first completes the running one.
 */
#include "kit/components/stack/popupanistackedwidget.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace SableQt {

PopUpAniStackedWidget::PopUpAniStackedWidget(QWidget *parent) : QStackedWidget(parent)
{
    connect(this, &QStackedWidget::widgetRemoved, this, &PopUpAniStackedWidget::onWidgetRemoved);
}

PopUpAniStackedWidget::~PopUpAniStackedWidget()
{
    // Pages removed while the stack is torn down must not reach the records any more.
    disconnect(this, &QStackedWidget::widgetRemoved, this, &PopUpAniStackedWidget::onWidgetRemoved);
}

PopUpAniStackedWidget::PageAnimation &PopUpAniStackedWidget::record(QWidget *page)
{
    for (PageAnimation &entry : m_records) {
        if (entry.page == page)
            return entry;
    }
    // The stack owns the animation, not the page, so it outlives a deleted page until
    // onWidgetRemoved deletes it.
    auto *animation = new QPropertyAnimation(page, "pos", this);
    m_records.append({page, 0, 76, animation});
    return m_records.last();
}

QPoint PopUpAniStackedWidget::pageOffset(QWidget *page) const
{
    for (const PageAnimation &entry : m_records) {
        if (entry.page == page)
            return QPoint(entry.deltaX, entry.deltaY);
    }
    // A page without a record is reported with the offset that record() would give it, so the two
    // defaults must stay equal.
    return QPoint(0, 76);
}

int PopUpAniStackedWidget::addWidget(QWidget *page, int deltaX, int deltaY)
{
    const int index = QStackedWidget::addWidget(page);
    if (index >= 0) {
        PageAnimation &entry = record(page);
        entry.deltaX = deltaX;
        entry.deltaY = deltaY;
    }
    return index;
}

void PopUpAniStackedWidget::setAnimationEnabled(bool enabled)
{
    m_animationEnabled = enabled;
}

void PopUpAniStackedWidget::setCurrentWidget(QWidget *widget, bool needPopOut, bool showNextWidgetDirectly,
                                             int duration, QEasingCurve::Type easingCurve)
{
    setCurrentIndex(indexOf(widget), needPopOut, showNextWidgetDirectly, duration, easingCurve);
}

void PopUpAniStackedWidget::setCurrentIndex(int index, bool needPopOut, bool showNextWidgetDirectly, int duration,
                                            QEasingCurve::Type easingCurve)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    if (!m_animationEnabled) {
        QStackedWidget::setCurrentIndex(index);
        return;
    }
    if (m_currentAnimation && m_currentAnimation->state() == QAbstractAnimation::Running) {
        // Finish the running slide where it was going, so no page stays half-way.
        QPropertyAnimation *running = m_currentAnimation;
        // Stopping a slide midway does not emit finished, so the end position is written and the
        // end handler is called by hand.
        running->stop();
        if (QObject *target = running->targetObject())
            target->setProperty("pos", running->endValue());
        onAnimationFinished();
    }

    m_nextIndex = index;
    QWidget *nextPage = widget(index);
    QWidget *current = currentWidget();
    // Copied, not referenced: the record() call for the old page below may append to the list and
    // move its entries.
    const PageAnimation next = record(nextPage);
    QPropertyAnimation *animation = nullptr;
    if (needPopOut && current) {
        const PageAnimation old = record(current);
        animation = old.animation;
        animation->setStartValue(current->pos());
        animation->setEndValue(current->pos() + QPoint(old.deltaX, old.deltaY));
        nextPage->setVisible(showNextWidgetDirectly);
    } else {
        animation = next.animation;
        // With the offset (0, 76), a page at (0, 0) starts at (0, 76) and ends at (0, 0). The
        // position is read before the switch below.
        animation->setStartValue(nextPage->pos() + QPoint(next.deltaX, next.deltaY));
        animation->setEndValue(QPoint(nextPage->x(), 0));
        QStackedWidget::setCurrentIndex(index);
    }
    m_currentAnimation = animation;
    animation->setEasingCurve(easingCurve);
    animation->setDuration(duration);
    // The animation is reused whenever its page slides again; dropping earlier connections keeps
    // the handler at one call per run.
    disconnect(animation, nullptr, this, nullptr);
    connect(animation, &QAbstractAnimation::finished, this, &PopUpAniStackedWidget::onAnimationFinished);
    animation->start();
    Q_EMIT aniStart();
}

void PopUpAniStackedWidget::onAnimationFinished()
{
    if (m_currentAnimation)
        disconnect(m_currentAnimation, nullptr, this, nullptr);
    // After a slide-in the target is already current and this changes nothing; after a pop-out
    // this is the actual switch.
    if (m_nextIndex >= 0 && m_nextIndex < count())
        QStackedWidget::setCurrentIndex(m_nextIndex);
    m_currentAnimation = nullptr;
    m_nextIndex = -1;
    Q_EMIT aniFinished();
}

void PopUpAniStackedWidget::onWidgetRemoved(int index)
{
    // Runs backwards because removeAt shifts the later entries. The page pointer is just compared,
    // since the page may already be in destruction.
    for (int i = m_records.size() - 1; i >= 0; --i) {
        const PageAnimation entry = m_records.at(i);
        if (indexOf(entry.page) >= 0)
            continue;
        m_records.removeAt(i);
        if (entry.animation == m_currentAnimation) {
            entry.animation->stop();
            m_currentAnimation = nullptr;
            m_nextIndex = -1;
        }
        delete entry.animation;
    }
    // Keeps the pending index on the same page: with 3 pending, removing page 1 makes it 2, and
    // removing page 3 itself cancels the switch.
    if (index == m_nextIndex)
        m_nextIndex = -1;
    else if (index < m_nextIndex)
        --m_nextIndex;
}

OpacityAniStackedWidget::OpacityAniStackedWidget(QWidget *parent) : QStackedWidget(parent) {}

void OpacityAniStackedWidget::setCurrentWidget(QWidget *widget)
{
    setCurrentIndex(indexOf(widget));
}

void OpacityAniStackedWidget::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    if (m_animation) {
        // Disconnected first, so the end handler runs once, by the direct call below.
        disconnect(m_animation, nullptr, this, nullptr);
        m_animation->stop();
        onAnimationFinished();
    }
    const bool forward = currentIndex() < index;
    QWidget *faded = forward ? widget(index) : currentWidget();
    // A widget holds one graphics effect, and setting another deletes the first. A page that
    // brings its own is therefore switched without a fade.
    if (!faded || faded->graphicsEffect()) {
        QStackedWidget::setCurrentIndex(index);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(faded);
    effect->setOpacity(forward ? 0 : 1);
    faded->setGraphicsEffect(effect);
    m_fadedPage = faded;
    m_nextIndex = index;

    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(220);
    animation->setStartValue(forward ? 0.0 : 1.0);
    animation->setEndValue(forward ? 1.0 : 0.0);
    connect(animation, &QAbstractAnimation::finished, this, &OpacityAniStackedWidget::onAnimationFinished);
    m_animation = animation;
    if (forward) {
        QStackedWidget::setCurrentIndex(index);
    } else {
        // Going back, the old page stays current and on top while it fades, and the target shows
        // through beneath it. The end handler then switches.
        widget(index)->show();
        faded->raise();
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OpacityAniStackedWidget::onAnimationFinished()
{
    // Removing the effect also deletes it. The guarded pointer is null if the page was deleted
    // during the fade.
    if (m_fadedPage)
        m_fadedPage->setGraphicsEffect(nullptr);
    m_fadedPage = nullptr;
    m_animation = nullptr;
    if (m_nextIndex >= 0 && m_nextIndex < count())
        QStackedWidget::setCurrentIndex(m_nextIndex);
    m_nextIndex = -1;
}

} // namespace SableQt
