#pragma once

#include <QEasingCurve>
#include <QHash>
#include <QLayout>
#include <QList>

class QParallelAnimationGroup;
class QPropertyAnimation;
class QTimer;

namespace SableQt {

// Places items left to right and wraps them into rows; with animation, moved widgets slide
// to their new places and bursts of geometry changes collapse into one pass per 80 ms.
class FlowLayout : public QLayout
{
    Q_OBJECT
    Q_PROPERTY(int horizontalSpacing READ horizontalSpacing WRITE setHorizontalSpacing)
    Q_PROPERTY(int verticalSpacing READ verticalSpacing WRITE setVerticalSpacing)
    Q_PROPERTY(Qt::Alignment verticalAlignment READ verticalAlignment WRITE setVerticalAlignment)
    Q_PROPERTY(bool animationEnabled READ animationEnabled WRITE setAnimationEnabled)
    Q_PROPERTY(bool tight READ tight WRITE setTight)

public:
    explicit FlowLayout(QWidget *parent = nullptr, bool animationEnabled = false, bool tight = false);
    FlowLayout(int margin, int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr,
               bool animationEnabled = false, bool tight = false);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    int horizontalSpacing() const { return m_horizontalSpacing; }
    int verticalSpacing() const { return m_verticalSpacing; }
    Qt::Alignment verticalAlignment() const { return m_verticalAlignment; }
    bool animationEnabled() const { return m_animationEnabled; }
    bool tight() const { return m_tight; }
    int animationDuration() const { return m_duration; }
    QEasingCurve::Type animationEasing() const { return m_easing; }
    // The geometry animation of a widget, null when it has none.
    QPropertyAnimation *animationOf(QWidget *widget) const { return m_animations.value(widget); }

public Q_SLOTS:
    void setHorizontalSpacing(int spacing);
    void setVerticalSpacing(int spacing);
    void setVerticalAlignment(Qt::Alignment alignment);
    void setAnimationEnabled(bool enabled);
    void setTight(bool tight);
    void setAnimation(int durationMs, QEasingCurve::Type easing = QEasingCurve::Linear);

protected:
    // Places the items in rect when move is true; returns the height used either way.
    virtual int doLayout(const QRect &rect, bool move) const;

    struct RowEntry
    {
        QLayoutItem *item;
        QRect rect;
    };
    // Puts one row at y; returns whether an animation received a new end value.
    bool placeRow(const QList<RowEntry> &row, int y, int height, bool move) const;
    bool skips(QLayoutItem *item) const;
    void restartAnimations() const;

private:
    void ensureAnimation(QWidget *widget);
    void watchParent(QWidget *parent);

    QList<QLayoutItem *> m_items;
    QHash<QWidget *, QPropertyAnimation *> m_animations;
    QParallelAnimationGroup *m_aniGroup;
    QTimer *m_debounceTimer;
    QWidget *m_watchedParent = nullptr;
    int m_horizontalSpacing = 10;
    int m_verticalSpacing = 10;
    Qt::Alignment m_verticalAlignment = Qt::AlignTop;
    int m_duration = 300;
    QEasingCurve::Type m_easing = QEasingCurve::Linear;
    bool m_animationEnabled = false;
    bool m_tight = false;
};

// A flow layout of equal-width columns whose number follows the available width.
class AdaptiveFlowLayout : public FlowLayout
{
    Q_OBJECT
    Q_PROPERTY(int widgetMinimumWidth READ widgetMinimumWidth WRITE setWidgetMinimumWidth)
    Q_PROPERTY(int widgetMaximumWidth READ widgetMaximumWidth WRITE setWidgetMaximumWidth)

public:
    explicit AdaptiveFlowLayout(QWidget *parent = nullptr, bool animationEnabled = false, bool tight = false);

    int widgetMinimumWidth() const { return m_widgetMinimumWidth; }
    int widgetMaximumWidth() const { return m_widgetMaximumWidth; }

public Q_SLOTS:
    void setWidgetMinimumWidth(int width);
    void setWidgetMaximumWidth(int width);
    void clearWidgetMaximumWidth();

protected:
    int doLayout(const QRect &rect, bool move) const override;

private:
    int m_widgetMinimumWidth = 200;
    int m_widgetMaximumWidth = -1;
};

} // namespace SableQt
