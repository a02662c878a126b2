/*
 * Declares an on/off switch in two parts: a tool button that paints the pill, and a widget that
 * pairs it with a text label. The indicator keeps the thumb position, hover and pressed state. The
 * outer widget stores both texts, the side and the text colours, but no checked flag of its own.
 * Both classes have a checkedChanged signal, so a listener can connect at either level.
 */
#pragma once

#include <QColor>
#include <QToolButton>
#include <QWidget>

// Only pointers to these two are used here, so code that calls into label() has to include QLabel
// itself.
class QHBoxLayout;
class QLabel;

namespace SableQt {

enum class IndicatorPosition { Left = 0, Right = 1 };

// The pill of a switch with its sliding thumb; sliderX is 5 when off and 25 when on.
class SwitchIndicator : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(double sliderX READ sliderX WRITE setSliderX)
    Q_PROPERTY(QColor lightCheckedColor READ lightCheckedColor WRITE setLightCheckedColor)
    Q_PROPERTY(QColor darkCheckedColor READ darkCheckedColor WRITE setDarkCheckedColor)

public:
    explicit SwitchIndicator(QWidget *parent = nullptr);

    // Exposed as a property, so a property animation can drive the thumb by name; halfway between
    // 5 and 25 it reads 15.
    double sliderX() const { return m_sliderX; }
    QColor lightCheckedColor() const { return m_lightCheckedColor; }
    QColor darkCheckedColor() const { return m_darkCheckedColor; }
    bool isHover() const { return m_hover; }
    bool isPressedFlag() const { return m_pressed; }
    QColor fillColor() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void checkedChanged(bool checked);

public Q_SLOTS:
    void toggleIndicator();
    // Hides the non-virtual QAbstractButton::setDown: a call through a base pointer reaches the
    // base version and not this one.
    void setDown(bool isDown);
    void setHover(bool isHover);
    void setLightCheckedColor(QColor color);
    void setDarkCheckedColor(QColor color);
    void setCheckedColor(QColor light, QColor dark);
    void setSliderX(double x);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_sliderX = 5.0;
    bool m_hover = false;
    bool m_pressed = false;
    QColor m_lightCheckedColor;
    QColor m_darkCheckedColor;
};

// An on/off switch: the indicator and a label showing the on or off text.
class SwitchButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString onText READ onText WRITE setOnText)
    Q_PROPERTY(QString offText READ offText WRITE setOffText)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(SableQt::IndicatorPosition indicatorPosition READ indicatorPosition WRITE setIndicatorPosition)
    Q_PROPERTY(SableQt::IndicatorPosition indicatorPos READ indicatorPosition WRITE setIndicatorPos)
    Q_PROPERTY(QColor lightTextColor READ lightTextColor WRITE setLightTextColor)
    Q_PROPERTY(QColor darkTextColor READ darkTextColor WRITE setDarkTextColor)

public:
    explicit SwitchButton(QWidget *parent = nullptr, IndicatorPosition position = IndicatorPosition::Left);

    bool isChecked() const;
    QString text() const;
    QString onText() const { return m_onText; }
    QString offText() const { return m_offText; }
    int spacing() const;
    IndicatorPosition indicatorPosition() const { return m_position; }
    QColor lightTextColor() const { return m_lightTextColor; }
    QColor darkTextColor() const { return m_darkTextColor; }
    SwitchIndicator *indicator() const { return m_indicator; }
    QLabel *label() const { return m_label; }

Q_SIGNALS:
    void checkedChanged(bool checked);

public Q_SLOTS:
    void setChecked(bool checked);
    void toggle();
    void toggleChecked();
    void setText(const QString &text);
    void setOnText(const QString &text);
    void setOffText(const QString &text);
    void setSpacing(int spacing);
    void setLightTextColor(QColor color);
    void setDarkTextColor(QColor color);
    void setTextColor(QColor light, QColor dark);
    void setCheckedIndicatorColor(QColor light, QColor dark);
    // The parameter type is written with its namespace because moc records it as text, and
    // string-based connects and invocations must match that spelling.
    void setIndicatorPosition(SableQt::IndicatorPosition pos);
    void setIndicatorPos(SableQt::IndicatorPosition pos);

protected:
    // Sees only events of objects on which this widget was installed as a filter; returning true
    // keeps the event from its target.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateText();

    // These three pointers have no initialiser, so the constructor must assign them before any
    // method uses them.
    SwitchIndicator *m_indicator;
    QLabel *m_label;
    QHBoxLayout *m_layout;
    QString m_onText;
    QString m_offText;
    IndicatorPosition m_position = IndicatorPosition::Left;
    QColor m_lightTextColor;
    QColor m_darkTextColor;
};

} // namespace SableQt

// Must stand at global scope, outside the namespace, and lets the enum travel in a QVariant, as
// property access needs.
Q_DECLARE_METATYPE(SableQt::IndicatorPosition)
