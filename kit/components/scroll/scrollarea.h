/*
 * Declares scroll areas that hide Qt's native bars behind overlay bars and smooth the wheel. An
 * area owns one SmoothScrollDelegate, which filters the viewport's wheel events and holds a bar
 * and an engine for each axis. The delegate's mode is copied to both engines, so it is best
 * changed through the delegate. The area classes hide several non-virtual Qt setters, so calls
 * through a Qt base pointer bypass their additions.
 */
#pragma once

#include "kit/components/scroll/scrollbar.h"

#include <deque>
#include <QObject>
#include <QPointer>
#include <QScrollArea>

class QAbstractScrollArea;
class QTimer;
class QWheelEvent;

namespace SableQt {

// How a notch is shared out over its run: Constant gives equal parts (180 / 24 = 7.5), the three
// after it swell towards the middle and fade again. NoSmooth passes the wheel straight to the
// native bar.
enum class SmoothMode { NoSmooth = 0, Constant = 1, Linear = 2, Quadratic = 3, Cosine = 4 };

// Spreads each wheel notch over 24 ticks of 16 ms sent to a native scroll bar.
class SmoothScrollEngine : public QObject
{
public:
    SmoothScrollEngine(QAbstractScrollArea *area, Qt::Orientation orientation, QObject *parent);

    void setSmoothMode(SmoothMode mode) { m_mode = mode; }
    SmoothMode smoothMode() const { return m_mode; }
    void handleWheel(QWheelEvent *event);
    // One tick: the summed share of every queued notch, rounded; exposed for tests.
    int tick();
    bool isRunning() const;

private:
    // One queued notch. delta is its signed total after the gain and stays fixed; remaining counts
    // down to 0, when the notch is dropped.
    struct Step
    {
        double delta;
        int remaining;
    };

    // Not owned. The engine is a child of the delegate, itself a child of the area.
    QAbstractScrollArea *m_area;
    Qt::Orientation m_orientation;
    SmoothMode m_mode = SmoothMode::Linear;
    QTimer *m_timer;
    std::deque<Step> m_pending;
    // Where the latest notch happened; the wheel events made in tick() carry these positions.
    QPoint m_lastPos;
    QPoint m_lastGlobalPos;
    int m_tickRate = 60;
    int m_spreadMs = 400;
    int m_stepCount = 0;
    double m_gain = 1.5;
};

// Hides an area's native bars, shows the kit's overlay bars and smooths the wheel.
class SmoothScrollDelegate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SableQt::SmoothScrollBar *vScrollBar READ vScrollBar)
    Q_PROPERTY(SableQt::SmoothScrollBar *hScrollBar READ hScrollBar)
    Q_PROPERTY(SableQt::SmoothMode smoothMode READ smoothMode WRITE setSmoothMode)

public:
    // The area must not be null and becomes the parent. With useAnimation the wheel drives the
    // overlay bars and the engines stay idle.
    SmoothScrollDelegate(QAbstractScrollArea *area, bool useAnimation = false);
    ~SmoothScrollDelegate() override;

    SmoothScrollBar *vScrollBar() const { return m_vScrollBar; }
    SmoothScrollBar *hScrollBar() const { return m_hScrollBar; }
    SmoothMode smoothMode() const { return m_smoothMode; }
    SmoothScrollEngine *engine(Qt::Orientation orientation) const;

public Q_SLOTS:
    void setSmoothMode(SableQt::SmoothMode mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *m_area;
    bool m_useAnimation;
    // Guarded because the area may destroy the bars before the delegate.
    QPointer<SmoothScrollBar> m_vScrollBar;
    QPointer<SmoothScrollBar> m_hScrollBar;
    SmoothScrollEngine *m_vEngine;
    SmoothScrollEngine *m_hEngine;
    SmoothMode m_smoothMode = SmoothMode::Linear;
};

// The base area: it installs the engine-driven delegate and turns scroll bar policies into showing
// or hiding the overlay bars.
class ScrollArea : public QScrollArea
{
    Q_OBJECT
    Q_PROPERTY(SableQt::ScrollBar *vScrollBar READ vScrollBar)
    Q_PROPERTY(SableQt::ScrollBar *hScrollBar READ hScrollBar)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)
    Q_PROPERTY(SableQt::SmoothScrollDelegate *scrollDelagate READ scrollDelegate)

public:
    explicit ScrollArea(QWidget *parent = nullptr);
    ~ScrollArea() override;

    ScrollBar *vScrollBar() const { return m_vScrollBar; }
    ScrollBar *hScrollBar() const { return m_hScrollBar; }
    SmoothScrollDelegate *scrollDelegate() const { return m_delegate; }

public Q_SLOTS:
    void setWidget(QWidget *widget);
    void enableTransparentBackground(bool enabled = true);
    void setViewportMargins(int left, int top, int right, int bottom);
    void setViewportMargins(const QMargins &margins);
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);

protected:
    void replaceDelegate(SmoothScrollDelegate *delegate);

private:
    QPointer<ScrollBar> m_vScrollBar;
    QPointer<ScrollBar> m_hScrollBar;
    QPointer<SmoothScrollDelegate> m_delegate;
    // Tells "never asked" from "asked for opaque": until it is set, new content keeps its own
    // background.
    bool m_transparentBackgroundSet = false;
    bool m_transparentBackground = false;
};

// Shows the overlay bar of one axis. In horizontal mode wheels that reach the area scroll
// sideways; in vertical mode the Left and Right keys are left to the parent.
class SingleDirectionScrollArea : public ScrollArea
{
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)

public:
    explicit SingleDirectionScrollArea(QWidget *parent = nullptr);
    SingleDirectionScrollArea(Qt::Orientation orientation, QWidget *parent = nullptr);
    Qt::Orientation orientation() const { return m_orientation; }

public Q_SLOTS:
    void setOrientation(Qt::Orientation orientation);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyOrientation();
    Qt::Orientation m_orientation = Qt::Vertical;
};

// A scroll area whose wheel notches animate the overlay bars.
class SmoothScrollArea : public ScrollArea
{
    Q_OBJECT
    Q_PROPERTY(SableQt::SmoothScrollDelegate *delegate READ delegate)

public:
    explicit SmoothScrollArea(QWidget *parent = nullptr);
    SmoothScrollDelegate *delegate() const { return scrollDelegate(); }

public Q_SLOTS:
    void setScrollAnimation(Qt::Orientation orientation, int durationMs,
                            QEasingCurve::Type easing = QEasingCurve::OutCubic);
};

// Transparent (or not) styled background on one widget, followed by a re-polish.
void applyTransparentBackground(QWidget *widget, bool transparent);

} // namespace SableQt

// Lets QVariant carry the mode, as the smoothMode property needs. The macro specialises a Qt
// template, so it stands outside the namespace with the full name.
Q_DECLARE_METATYPE(SableQt::SmoothMode)
