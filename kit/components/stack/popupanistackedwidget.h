#pragma once

#include <QEasingCurve>
#include <QList>
#include <QPointer>
#include <QStackedWidget>

class QPropertyAnimation;

namespace SableQt {

// A page stack that slides the new page into place from its own offset (or slides the old
// page out) instead of jumping. A new switch during a slide finishes the running one first.
class PopUpAniStackedWidget : public QStackedWidget
{
    Q_OBJECT
    Q_PROPERTY(bool animationEnabled READ isAnimationEnabled WRITE setAnimationEnabled)

public:
    explicit PopUpAniStackedWidget(QWidget *parent = nullptr);
    ~PopUpAniStackedWidget() override;

    // Adds the page with the offset it slides in from; returns its index.
    int addWidget(QWidget *page, int deltaX = 0, int deltaY = 76);
    bool isAnimationEnabled() const { return m_animationEnabled; }
    // The page that becomes current when the running slide ends; -1 when none.
    int pendingIndex() const { return m_nextIndex; }
    QPropertyAnimation *currentAnimation() const { return m_currentAnimation; }
    QPoint pageOffset(QWidget *page) const;

Q_SIGNALS:
    void aniFinished();
    void aniStart();

public Q_SLOTS:
    void setAnimationEnabled(bool enabled);
    void setCurrentIndex(int index, bool needPopOut = false, bool showNextWidgetDirectly = true, int duration = 250,
                         QEasingCurve::Type easingCurve = QEasingCurve::OutQuad);
    void setCurrentWidget(QWidget *widget, bool needPopOut = false, bool showNextWidgetDirectly = true,
                          int duration = 250, QEasingCurve::Type easingCurve = QEasingCurve::OutQuad);

private Q_SLOTS:
    void onAnimationFinished();

private:
    struct PageAnimation
    {
        QWidget *page;
        int deltaX;
        int deltaY;
        QPropertyAnimation *animation;
    };

    PageAnimation &record(QWidget *page);
    void onWidgetRemoved(int index);

    QList<PageAnimation> m_records;
    bool m_animationEnabled = true;
    int m_nextIndex = -1;
    QPropertyAnimation *m_currentAnimation = nullptr;
};

// A page stack that cross-fades: forward the new page fades in, backward the old one fades out.
class OpacityAniStackedWidget : public QStackedWidget
{
    Q_OBJECT

public:
    explicit OpacityAniStackedWidget(QWidget *parent = nullptr);

    int pendingIndex() const { return m_nextIndex; }

public Q_SLOTS:
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *widget);

private Q_SLOTS:
    void onAnimationFinished();

private:
    int m_nextIndex = -1;
    QPointer<QWidget> m_fadedPage;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace SableQt
