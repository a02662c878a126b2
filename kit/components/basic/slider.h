/*
 * Declares a painted slider with a separate handle widget, and a lighter variant of QSlider that
 * jumps to a click. The handle is a child that only reports presses and releases; Slider owns the
 * mapping between pixels and values, and moves the handle whenever its value changes or it is
 * resized. Both sliders announce a press through clicked, after the value has been set.
 */
#pragma once

#include <QColor>
#include <QSlider>

class QPropertyAnimation;

namespace SableQt {

// The round handle of the kit slider; its inner dot grows on hover and shrinks while pressed.
class SliderHandle : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double radius READ radius WRITE setRadius)
    Q_PROPERTY(QColor lightHandleColor READ lightHandleColor WRITE setLightHandleColor)
    Q_PROPERTY(QColor darkHandleColor READ darkHandleColor WRITE setDarkHandleColor)

public:
    // The parent becomes both owner and coordinate frame: Slider places the handle with move() in
    // its own coordinates.
    explicit SliderHandle(QSlider *parent);

    double radius() const { return m_radius; }
    QColor lightHandleColor() const { return m_lightColor; }
    QColor darkHandleColor() const { return m_darkColor; }
    QPropertyAnimation *radiusAnimation() const { return m_radiusAnimation; }

    void setRadius(double radius);
    void setLightHandleColor(QColor color);
    void setDarkHandleColor(QColor color);

Q_SIGNALS:
    void pressed();
    void released();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateTo(double radius);

    // Resting size; leaveEvent animates back to the same 5.0, so keep the two equal.
    double m_radius = 5.0;
    QColor m_lightColor;
    QColor m_darkColor;
    QPropertyAnimation *m_radiusAnimation;
};

// The kit's painted slider: a press anywhere on the groove jumps there, a drag follows the mouse.
// Vertical sliders grow downwards.
class Slider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(QColor lightGrooveColor READ lightGrooveColor WRITE setLightGrooveColor)
    Q_PROPERTY(QColor darkGrooveColor READ darkGrooveColor WRITE setDarkGrooveColor)
    Q_PROPERTY(QPoint pressedPos READ pressedPos)
    Q_PROPERTY(int grooveLength READ grooveLength)

public:
    explicit Slider(QWidget *parent = nullptr);
    Slider(Qt::Orientation orientation, QWidget *parent = nullptr);

    QColor lightGrooveColor() const { return m_lightGrooveColor; }
    QColor darkGrooveColor() const { return m_darkGrooveColor; }
    // The last position handled in a left press on the slider or in a drag, in slider coordinates;
    // moves update it as well.
    QPoint pressedPos() const { return m_pressedPos; }
    // The distance the handle can travel, which is the slider's length less the handle's width:
    // 200 for a length of 222.
    int grooveLength() const;
    SliderHandle *handle() const { return m_handle; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // Comes from a left press on the slider itself, even if the value stays the same. Pressing the
    // handle emits sliderPressed instead.
    void clicked(int value);

public Q_SLOTS:
    void setLightGrooveColor(QColor color);
    void setDarkGrooveColor(QColor color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();
    void placeHandle();
    int valueAt(const QPoint &pos) const;
    int length() const;

    // Created in the constructors' initialiser lists, before setUp connects to it.
    SliderHandle *m_handle;
    QColor m_lightGrooveColor;
    QColor m_darkGrooveColor;
    QPoint m_pressedPos;
    // Gates mouseMoveEvent, so moves without a press leave the value alone.
    bool m_isPressed = false;
};

// A plain QSlider that jumps to the clicked point; vertical values grow upwards.
class ClickableSlider : public QSlider
{
    Q_OBJECT

public:
    explicit ClickableSlider(QWidget *parent = nullptr);
    ClickableSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace SableQt
