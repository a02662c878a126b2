/*
 * Declares a check box and a radio button that replace Qt's painting but keep its behaviour. Both
 * hold a light and a dark value for each colour and choose between them when painting, so a theme
 * change needs no new values, just a repaint. Hover and keyboard focus are tracked in flags set by
 * the event overrides. Setters store a value and schedule a repaint; nothing is drawn outside
 * paintEvent.
 */
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QRadioButton>

namespace SableQt {

// A painted check box: an 18 px rounded box that fills with the accent colour.
class CheckBox : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(QColor lightTextColor READ lightTextColor WRITE setLightTextColor)
    Q_PROPERTY(QColor darkTextColor READ darkTextColor WRITE setDarkTextColor)
    Q_PROPERTY(QColor lightCheckedColor READ lightCheckedColor WRITE setLightCheckedColor)
    Q_PROPERTY(QColor darkCheckedColor READ darkCheckedColor WRITE setDarkCheckedColor)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)

public:
    explicit CheckBox(QWidget *parent = nullptr);
    CheckBox(const QString &text, QWidget *parent = nullptr);

    QColor lightTextColor() const { return m_lightTextColor; }
    QColor darkTextColor() const { return m_darkTextColor; }
    QColor lightCheckedColor() const { return m_lightCheckedColor; }
    QColor darkCheckedColor() const { return m_darkCheckedColor; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    // True only if the focus came by Tab, Shift+Tab or a shortcut; hasFocus() alone does not tell
    // that.
    bool hasKeyboardFocus() const { return m_keyboardFocus; }
    // 0..7: normal, hover, pressed, checked, checked hover, checked pressed, disabled, disabled checked.
    int visualState() const;
    // Both colours are worked out from visualState() and the current theme on every call and are
    // not cached.
    QColor borderColor() const;
    QColor fillColor() const;

public Q_SLOTS:
    void setLightTextColor(QColor color);
    void setDarkTextColor(QColor color);
    void setTextColor(QColor light, QColor dark);
    void setLightCheckedColor(QColor color);
    void setDarkCheckedColor(QColor color);
    void setCheckedColor(QColor light, QColor dark);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The arguments are ThemeColorShade values as int, one for each theme, with 0 for the unshaded
    // theme colour.
    QColor accent(int shadeLight, int shadeDark) const;

    // Kept apart from Qt's isDown(): it is set and cleared by the mouse handlers, so a press made
    // with the keyboard does not change it.
    bool m_isPressed = false;
    bool m_isHover = false;
    bool m_keyboardFocus = false;
    // Left invalid by default, which makes accent() follow the theme colour. Setting an invalid
    // QColor again returns to that.
    QColor m_lightCheckedColor;
    QColor m_darkCheckedColor;
    // Text colours have real defaults, black on light and white on dark, because paintEvent has no
    // fallback to the theme for them.
    QColor m_lightTextColor = QColor(0, 0, 0);
    QColor m_darkTextColor = QColor(255, 255, 255);
};

// A painted radio button: a ring of radius 10 around a movable centre, with the text to its right.
// Its press state is read from isDown(), so it overrides no mouse press or release handler.
class RadioButton : public QRadioButton
{
    Q_OBJECT
    Q_PROPERTY(QColor lightTextColor READ lightTextColor WRITE setLightTextColor)
    Q_PROPERTY(QColor darkTextColor READ darkTextColor WRITE setDarkTextColor)
    Q_PROPERTY(QColor lightIndicatorColor READ lightIndicatorColor WRITE setLightIndicatorColor)
    Q_PROPERTY(QColor darkIndicatorColor READ darkIndicatorColor WRITE setDarkIndicatorColor)
    Q_PROPERTY(QPoint indicatorPos READ indicatorPos WRITE setIndicatorPos)
    Q_PROPERTY(bool isHover READ isHover)

public:
    explicit RadioButton(QWidget *parent = nullptr);
    RadioButton(const QString &text, QWidget *parent = nullptr);

    QColor lightTextColor() const { return m_lightTextColor; }
    QColor darkTextColor() const { return m_darkTextColor; }
    QColor lightIndicatorColor() const { return m_lightIndicatorColor; }
    QColor darkIndicatorColor() const { return m_darkIndicatorColor; }
    QPoint indicatorPos() const { return m_indicatorPos; }
    bool isHover() const { return m_isHover; }

public Q_SLOTS:
    void setLightTextColor(QColor color);
    void setDarkTextColor(QColor color);
    void setTextColor(QColor light, QColor dark);
    void setLightIndicatorColor(QColor color);
    void setDarkIndicatorColor(QColor color);
    void setIndicatorColor(QColor light, QColor dark);
    void setIndicatorPos(QPoint pos);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_lightTextColor = QColor(0, 0, 0);
    QColor m_darkTextColor = QColor(255, 255, 255);
    // Start out invalid; paintEvent hands both to pickThemeColor to get the ring colour of a
    // checked button.
    QColor m_lightIndicatorColor;
    QColor m_darkIndicatorColor;
    // The centre of the ring in widget coordinates. With radius 10 it spans x 1 to 21 and y 2 to
    // 22, which leaves 8 px before the text at 29.
    QPoint m_indicatorPos = QPoint(11, 12);
    bool m_isHover = false;
    bool m_keyboardFocus = false;
};

// The focus frame of keyboard focus around a small control.
void drawFocusFrame(QPainter *painter, const QWidget *widget);

} // namespace SableQt
