#pragma once

#include "kit/common/sableicon.h"

#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QAbstractScrollArea;
class QPropertyAnimation;
class QScrollBar;

namespace SableQt {

enum class ScrollBarHandleDisplayMode { Always = 0, OnHover = 1 };

// The paint opacity of the nearest widget up the chain with a "paintOpacity" property, else 1.
double effectivePaintOpacity(const QWidget *widget);

// A chevron mark at an end of the groove.
class ArrowButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QColor lightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(QColor darkColor READ darkColor WRITE setDarkColor)

public:
    ArrowButton(SableIcon direction, QWidget *parent = nullptr);
    double opacity() const { return m_opacity; }
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }
    SableIcon direction() const { return m_direction; }

public Q_SLOTS:
    void setOpacity(double opacity);
    void setLightColor(QColor color);
    void setDarkColor(QColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SableIcon m_direction;
    double m_opacity = 1.0;
    QColor m_lightColor = QColor(0, 0, 0, 114);
    QColor m_darkColor = QColor(255, 255, 255, 139);
};

class ScrollBarGroove : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)

public:
    ScrollBarGroove(Qt::Orientation orientation, QWidget *parent = nullptr);
    double opacity() const { return m_opacity; }
    QColor lightBackgroundColor() const { return m_lightColor; }
    QColor darkBackgroundColor() const { return m_darkColor; }
    ArrowButton *upButton() const { return m_upButton; }
    ArrowButton *downButton() const { return m_downButton; }

Q_SIGNALS:
    void opacityChanged(double opacity);

public Q_SLOTS:
    void setOpacity(double opacity);
    void setLightBackgroundColor(QColor color);
    void setDarkBackgroundColor(QColor color);
    void fadeIn();
    void fadeOut();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    double m_opacity = 0;
    QColor m_lightColor = QColor(252, 252, 252, 217);
    QColor m_darkColor = QColor(44, 44, 44, 245);
    ArrowButton *m_upButton;
    ArrowButton *m_downButton;
    QPropertyAnimation *m_opacityAni;
};

class ScrollBarHandle : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QColor lightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(QColor darkColor READ darkColor WRITE setDarkColor)

public:
    ScrollBarHandle(Qt::Orientation orientation, QWidget *parent = nullptr);
    double opacity() const { return m_opacity; }
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }

public Q_SLOTS:
    void setOpacity(double opacity);
    void setLightColor(QColor color);
    void setDarkColor(QColor color);
    void fadeIn();
    void fadeOut();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    double m_opacity = 1.0;
    QColor m_lightColor = QColor(0, 0, 0, 114);
    QColor m_darkColor = QColor(255, 255, 255, 139);
    QPropertyAnimation *m_opacityAni;
};

// The kit's overlay scroll bar: a 12 px strip over an edge of a scroll area with a thin handle;
// hovering fades in a groove with arrow marks. Bound to an area, it mirrors one of the area's
// hidden native bars and writes its changes back.
class ScrollBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int val READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool forceHidden READ isForceHidden WRITE setForceHidden)
    Q_PROPERTY(double paintOpacity READ paintOpacity WRITE setPaintOpacity)

public:
    explicit ScrollBar(QWidget *parent = nullptr);
    ScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    int pageStep() const { return m_pageStep; }
    int singleStep() const { return m_singleStep; }
    int trackInset() const { return m_trackInset; }
    bool isSliderDown() const { return m_isPressed; }
    bool isForceHidden() const { return m_forceHidden; }
    bool isBound() const { return m_bound; }
    double paintOpacity() const { return m_paintOpacity; }
    ScrollBarHandleDisplayMode handleDisplayMode() const { return m_handleDisplayMode; }
    ScrollBarGroove *groove() const { return m_groove; }
    ScrollBarHandle *handle() const { return m_handle; }
    // The handle's length along the bar and the length it can slide.
    int handleLength() const;
    int slideLength() const;

    void bindToScrollArea(QAbstractScrollArea *area, Qt::Orientation orientation);

Q_SIGNALS:
    void rangeChanged(int minimum, int maximum);
    void valueChanged(int value);
    void sliderPressed();
    void sliderReleased();
    void sliderMoved();

public Q_SLOTS:
    void setValue(int value);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    void setPageStep(int step);
    void setSingleStep(int step);
    void setSliderDown(bool down);
    void setHandleDisplayMode(SableQt::ScrollBarHandleDisplayMode mode);
    void setForceHidden(bool hidden);
    void setPaintOpacity(double opacity);
    void setHandleColor(QColor light, QColor dark);
    void setArrowColor(QColor light, QColor dark);
    void setGrooveColor(QColor light, QColor dark);
    void expand();
    void collapse();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    int clamp(int value) const;

private:
    void setUp();
    void placeHandle();
    void applyVisibility();
    void rebuildSheet();
    void setExpanded(bool expanded);
    void animatePaintOpacity(double to);
    void fitToArea();
    void scheduleSync();
    void syncFromNative();
    void takeNativeValue(int value);
    int along(const QPointF &pos) const;

    Qt::Orientation m_orientation;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_value = 0;
    int m_pageStep = 50;
    int m_singleStep = 1;
    int m_trackInset = 14;
    bool m_isPressed = false;
    QPoint m_pressPos;
    // Drag origin: the value and the position where the drag began (no per-step rounding).
    int m_dragStartValue = 0;
    int m_dragStartPos = 0;
    ScrollBarHandleDisplayMode m_handleDisplayMode = ScrollBarHandleDisplayMode::Always;
    bool m_forceHidden = false;
    bool m_bound = false;
    bool m_syncPending = false;
    bool m_isHovered = false;
    double m_paintOpacity = 1.0;
    QColor m_lightHandleColor = QColor(0, 0, 0, 114);
    QColor m_darkHandleColor = QColor(255, 255, 255, 139);
    QColor m_lightArrowColor = QColor(0, 0, 0, 114);
    QColor m_darkArrowColor = QColor(255, 255, 255, 139);
    QColor m_lightGrooveColor = QColor(252, 252, 252, 217);
    QColor m_darkGrooveColor = QColor(44, 44, 44, 245);
    ScrollBarGroove *m_groove = nullptr;
    ScrollBarHandle *m_handle = nullptr;
    QPointer<QAbstractScrollArea> m_area;
    QPointer<QScrollBar> m_native;
    QPointer<QObject> m_areaObject;
    QPointer<QObject> m_viewportObject;
    QPropertyAnimation *m_opacityAni = nullptr;
};

// A scroll bar whose value changes glide (duration shortened for small moves).
class SmoothScrollBar : public ScrollBar
{
    Q_OBJECT
    Q_PROPERTY(int val READ value WRITE setAnimatedValue)

public:
    explicit SmoothScrollBar(QWidget *parent = nullptr);
    SmoothScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    int duration() const { return m_duration; }
    QEasingCurve::Type easing() const { return m_easing; }
    int target() const { return m_target; }
    QPropertyAnimation *animation() const { return m_ani; }

public Q_SLOTS:
    void setScrollAnimation(int durationMs, QEasingCurve::Type easing = QEasingCurve::OutCubic);
    void setAnimatedValue(int value);
    void setValueWithAnimation(int value, bool useAnimation = true);
    void scrollValue(int delta, bool useAnimation = true);
    void scrollTo(int value, bool useAnimation = true);
    void resetValue(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setUpSmooth();

    int m_duration = 500;
    QEasingCurve::Type m_easing = QEasingCurve::OutCubic;
    int m_target = 0;
    QPropertyAnimation *m_ani = nullptr;
};

// "rgba(r, g, b, a)" with the alpha as a fraction with three decimals.
QString scrollBarRgba(const QColor &color);

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::ScrollBarHandleDisplayMode)
