#pragma once

#include <QStackedWidget>

class QLabel;
class QParallelAnimationGroup;

namespace SableQt {

// A page stack that animates pictures of the old and the new page; the styles below say how.
// Its own transition just switches.
class TransitionStackedWidget : public QStackedWidget
{
    Q_OBJECT
    Q_PROPERTY(bool animationEnabled READ isAnimationEnabled WRITE setAnimationEnabled)

public:
    explicit TransitionStackedWidget(QWidget *parent = nullptr);

    bool isAnimationEnabled() const { return m_animationEnabled; }
    int pendingIndex() const { return m_nextIndex; }
    QParallelAnimationGroup *animationGroup() const { return m_group; }
    QLabel *oldSnapshot() const { return m_oldSnapshot; }
    QLabel *newSnapshot() const { return m_newSnapshot; }

Q_SIGNALS:
    void aniFinished();
    void aniStart();

public Q_SLOTS:
    virtual void prepareTransition(int index, int duration, bool isBack);
    void setAnimationEnabled(bool enabled);
    void setCurrentIndex(int index, int duration = -1, bool isBack = false);
    void setCurrentWidget(QWidget *widget, int duration = -1, bool isBack = false);

protected:
    // Puts a picture of the page into the label, over the whole stack.
    void snapshot(QWidget *page, QLabel *label);

private Q_SLOTS:
    void onAnimationFinished();

private:
    QParallelAnimationGroup *m_group;
    QLabel *m_oldSnapshot;
    QLabel *m_newSnapshot;
    int m_nextIndex = -1;
    bool m_animationEnabled = true;
};

// The old page fades out; the new one rises into place after a short pause.
class EntranceTransitionStackedWidget : public TransitionStackedWidget
{
    Q_OBJECT

public:
    explicit EntranceTransitionStackedWidget(QWidget *parent = nullptr);

    void prepareTransition(int index, int duration, bool isBack) override;
};

// The old page shrinks (or grows) away while the new one zooms into place.
class DrillInTransitionStackedWidget : public TransitionStackedWidget
{
    Q_OBJECT

public:
    explicit DrillInTransitionStackedWidget(QWidget *parent = nullptr);

    void prepareTransition(int index, int duration, bool isBack) override;
};

} // namespace SableQt
