/*
 * Runs page switches as a fixed sequence with one replaceable step. setCurrentIndex completes a
 * running transition, stores the target, lets the virtual prepareTransition fill the shared
 * parallel group and starts it; the end handler hides the snapshots, empties the group and shows
 * the real target page. The two styles animate pictures of pages in two labels owned by the base
 * class, so the live pages can stay hidden meanwhile. A style must add its animations to the
 * shared group, because the group's end completes the switch.
 */
#include "kit/components/stack/transitionstackedwidget.h"

#include "kit/common/stylesheet.h"
#include "kit/components/navigation/indicatorslide.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace SableQt {

namespace {

QEasingCurve standardCurve()
{
    return cubicBezierEasing(QPointF(0.1, 0.9), QPointF(0.2, 1.0));
}

QEasingCurve fadeCurve()
{
    return cubicBezierEasing(QPointF(0.17, 0.17), QPointF(0.0, 1.0));
}

QEasingCurve backCurve()
{
    return cubicBezierEasing(QPointF(0.12, 0.0), QPointF(0.0, 1.0));
}

QEasingCurve exitCurve()
{
    return cubicBezierEasing(QPointF(0.7, 0.0), QPointF(1.0, 0.5));
}

QLabel *makeSnapshotLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // The effect supplies the "opacity" property that the styles animate; the label itself has
    // none.
    auto *effect = new QGraphicsOpacityEffect(label);
    effect->setOpacity(1);
    label->setGraphicsEffect(effect);
    label->hide();
    return label;
}

QPropertyAnimation *animate(QObject *target, const QByteArray &property, int duration, const QVariant &from,
                            const QVariant &to, const QEasingCurve &curve)
{
    // Created without a parent: the group it is added to takes ownership, and clearing the shared
    // group deletes it.
    auto *animation = new QPropertyAnimation(target, property);
    animation->setDuration(duration);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    return animation;
}

QRect scaled(const QRect &r, double factor)
{
    // The result is centred in a rectangle whose origin is (0, 0), as rect() gives it. A 400x300
    // area at 1.04 becomes 416x312 at (-8, -6).
    const int w = int(r.width() * factor);
    const int h = int(r.height() * factor);
    return QRect((r.width() - w) / 2, (r.height() - h) / 2, w, h);
}

} // namespace

TransitionStackedWidget::TransitionStackedWidget(QWidget *parent)
    : QStackedWidget(parent),
      m_group(new QParallelAnimationGroup(this)),
      m_oldSnapshot(makeSnapshotLabel(this)),
      m_newSnapshot(makeSnapshotLabel(this))
{
    connect(m_group, &QAbstractAnimation::finished, this, &TransitionStackedWidget::onAnimationFinished);
}

void TransitionStackedWidget::setAnimationEnabled(bool enabled)
{
    m_animationEnabled = enabled;
}

void TransitionStackedWidget::setCurrentWidget(QWidget *widget, int duration, bool isBack)
{
    setCurrentIndex(indexOf(widget), duration, isBack);
}

void TransitionStackedWidget::setCurrentIndex(int index, int duration, bool isBack)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    if (!m_animationEnabled || count() <= 1) {
        QStackedWidget::setCurrentIndex(index);
        return;
    }
    if (m_group->state() == QAbstractAnimation::Running) {
        // A group stopped midway does not emit finished, so the handler is called directly. It
        // makes the interrupted target current, and the new transition starts from that page. It
        // also resets m_nextIndex, which is why the new target is stored afterwards.
        m_group->stop();
        onAnimationFinished();
    }
    m_nextIndex = index;
    prepareTransition(index, duration, isBack);
    m_group->start();
    Q_EMIT aniStart();
}

void TransitionStackedWidget::prepareTransition(int index, int, bool)
{
    QStackedWidget::setCurrentIndex(index);
}

void TransitionStackedWidget::onAnimationFinished()
{
    m_oldSnapshot->hide();
    m_newSnapshot->hide();
    m_group->clear();
    // Taken and cleared before the switch, so slots that run during it or on aniFinished see no
    // pending index.
    const int next = m_nextIndex;
    m_nextIndex = -1;
    if (next >= 0 && next < count()) {
        QStackedWidget::setCurrentIndex(next);
        // A style may have left the page hidden or displaced, so it is put back over the full area
        // and shown.
        currentWidget()->setGeometry(rect());
        currentWidget()->show();
    }
    Q_EMIT aniFinished();
}

void TransitionStackedWidget::snapshot(QWidget *page, QLabel *label)
{
    if (!page || !label)
        return;
    // The page may never have been laid out at the stack's present size; resizing and styling it
    // first makes the picture match what is shown later.
    page->resize(size());
    StyleSheetManager::instance()->applyIfDirty(page);
    QPixmap pixmap = page->grab(QRect(QPoint(0, 0), QSize(-1, -1)));
    if (pixmap.isNull() || pixmap.size().isEmpty()) {
        // An empty page gives no usable picture. Growing the size to at least 1x1 gives render() a
        // valid pixmap to paint on.
        pixmap = QPixmap(page->size().expandedTo(QSize(1, 1)));
        pixmap.fill(Qt::transparent);
        page->render(&pixmap, QPoint(0, 0), QRegion(),
                     QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren));
    }
    label->setPixmap(pixmap);
    label->setGeometry(rect());
    label->show();
    // The label raised last lies on top, so the order of snapshot() calls decides which picture
    // covers the other.
    label->raise();
}

EntranceTransitionStackedWidget::EntranceTransitionStackedWidget(QWidget *parent) : TransitionStackedWidget(parent) {}

void EntranceTransitionStackedWidget::prepareTransition(int index, int duration, bool isBack)
{
    QWidget *next = widget(index);
    if (QWidget *current = currentWidget()) {
        snapshot(current, oldSnapshot());
        current->hide();
        animationGroup()->addAnimation(
            animate(oldSnapshot()->graphicsEffect(), "opacity", 150, 1.0, 0.0, exitCurve()));
        if (isBack)
            animationGroup()->addAnimation(
                animate(oldSnapshot(), "pos", 150, QPoint(0, 0), QPoint(0, 140), exitCurve()));
    }
    next->hide();
    // The incoming page waits out the 150 ms in which the old picture fades. Going forward it then
    // rises 140 px, by default for 300 ms, which makes 450 ms in total. Going back it just appears
    // in place, and the duration is not used.
    auto *sequence = new QSequentialAnimationGroup(this);
    QPauseAnimation *pause = sequence->addPause(150);
    QPointer<QWidget> guarded(next);
    connect(pause, &QAbstractAnimation::finished, next, [guarded] {
        if (guarded)
            guarded->show();
    });
    animationGroup()->addAnimation(sequence);
    if (isBack) {
        next->setGeometry(rect());
    } else {
        next->setGeometry(0, 140, width(), height());
        sequence->addAnimation(animate(next, "pos", duration > 0 ? duration : 300, QPoint(0, 140), QPoint(0, 0),
                                       standardCurve()));
    }
}

DrillInTransitionStackedWidget::DrillInTransitionStackedWidget(QWidget *parent) : TransitionStackedWidget(parent) {}

void DrillInTransitionStackedWidget::prepareTransition(int index, int duration, bool isBack)
{
    const QRect r = rect();
    // Forward, the old picture grows to 1.04 while the new one grows from 0.94 to full size. Back,
    // both shrink: the old one to 0.96, the new one from 1.06.
    const double oldFactor = isBack ? 0.96 : 1.04;
    const double newFactor = isBack ? 1.06 : 0.94;
    if (QWidget *current = currentWidget()) {
        oldSnapshot()->setScaledContents(true);
        snapshot(current, oldSnapshot());
        current->hide();
        animationGroup()->addAnimation(animate(oldSnapshot(), "geometry", 100, r, scaled(r, oldFactor), standardCurve()));
        animationGroup()->addAnimation(animate(oldSnapshot()->graphicsEffect(), "opacity", 100, 1.0, 0.0, fadeCurve()));
    }
    QWidget *next = widget(index);
    // The picture must stretch with the label, because the animation changes the label's geometry
    // and not the pixmap.
    newSnapshot()->setScaledContents(true);
    snapshot(next, newSnapshot());
    next->hide();
    // snapshot() has just laid the label over the whole stack; this puts it at the start size
    // before the first frame.
    newSnapshot()->setGeometry(scaled(r, newFactor));
    const int d = duration > 0 ? duration : 333;
    animationGroup()->addAnimation(
        animate(newSnapshot(), "geometry", d, scaled(r, newFactor), r, isBack ? backCurve() : standardCurve()));
    animationGroup()->addAnimation(animate(newSnapshot()->graphicsEffect(), "opacity", d, 0.0, 1.0, fadeCurve()));
}

} // namespace SableQt
