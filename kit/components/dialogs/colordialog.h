#pragma once

#include "kit/components/basic/slider.h"
#include "kit/components/dialogs/maskdialogbase.h"
#include "kit/components/edit/lineedit.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace SableQt {

class PrimaryPushButton;
class SingleDirectionScrollArea;

// Hue (left to right) and saturation (bottom to top) at full value, with a round picker.
class HuePanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QPoint pickerPosition READ pickerPosition)

public:
    explicit HuePanel(const QColor &color = QColor(), QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QPoint pickerPosition() const { return m_pickerPosition; }

Q_SIGNALS:
    void colorChanged(const QColor &color);

public Q_SLOTS:
    // Shows the colour without announcing it.
    void setColor(const QColor &color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void pick(const QPoint &pos);

    QColor m_color;
    QPoint m_pickerPosition;
    QPixmap m_pixmap;
};

// The HSV value of a colour on a slider whose groove runs from black to the full colour.
class BrightnessSlider : public ClickableSlider
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit BrightnessSlider(const QColor &color = QColor(), QWidget *parent = nullptr);

    QColor color() const { return m_color; }

Q_SIGNALS:
    void colorChanged(const QColor &color);

public Q_SLOTS:
    void setColor(const QColor &color);

private:
    void updateStyle();

    QColor m_color;
};

// A swatch, over a checkerboard when the alpha is shown.
class ColorCard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled WRITE setAlphaEnabled)

public:
    explicit ColorCard(const QColor &color = QColor(), QWidget *parent = nullptr, bool alphaEnabled = false);

    QColor color() const { return m_color; }
    bool isAlphaEnabled() const { return m_alphaEnabled; }

public Q_SLOTS:
    void setColor(const QColor &color);
    void setAlphaEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_alphaEnabled = false;
};

// A 0..255 component edit; announces only what the user types and the validator accepts.
class ColorLineEdit : public LineEdit
{
    Q_OBJECT

public:
    explicit ColorLineEdit(int value = 0, QWidget *parent = nullptr);

Q_SIGNALS:
    void valueChanged(const QString &text);
};

class HexColorLineEdit : public ColorLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QColor::NameFormat colorFormat READ colorFormat)

public:
    HexColorLineEdit(const QColor &color, QWidget *parent = nullptr, bool alphaEnabled = false);

    QColor::NameFormat colorFormat() const { return m_colorFormat; }
    QLabel *prefixLabel() const { return m_prefixLabel; }

public Q_SLOTS:
    void setColor(const QColor &color);

private:
    QColor::NameFormat m_colorFormat;
    QLabel *m_prefixLabel;
};

class OpacityLineEdit : public ColorLineEdit
{
    Q_OBJECT

public:
    explicit OpacityLineEdit(int alpha = 255, QWidget *parent = nullptr);

    QLabel *suffixLabel() const { return m_suffixLabel; }
    // Puts the "%" just after the text.
    void placeSuffix();

protected:
    void showEvent(QShowEvent *event) override;

private:

    QLabel *m_suffixLabel;
};

// Picks a colour on a hue panel and brightness slider or as hexadecimal, red, green, blue and
// opacity values; announces it only when OK is pressed and it changed.
class ColorDialog : public MaskDialogBase
{
    Q_OBJECT
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled)
    Q_PROPERTY(QColor oldColor READ oldColor)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    ColorDialog(const QColor &color, const QString &title, QWidget *parent = nullptr, bool alphaEnabled = false);

    bool isAlphaEnabled() const { return m_alphaEnabled; }
    QColor oldColor() const { return m_oldColor; }
    QColor color() const { return m_color; }
    PrimaryPushButton *yesButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    HuePanel *huePanel() const { return m_huePanel; }
    BrightnessSlider *brightnessSlider() const { return m_brightnessSlider; }
    ColorCard *newColorCard() const { return m_newColorCard; }
    ColorCard *oldColorCard() const { return m_oldColorCard; }
    HexColorLineEdit *hexLineEdit() const { return m_hexLineEdit; }
    ColorLineEdit *redLineEdit() const { return m_redLineEdit; }
    ColorLineEdit *greenLineEdit() const { return m_greenLineEdit; }
    ColorLineEdit *blueLineEdit() const { return m_blueLineEdit; }
    OpacityLineEdit *opacityLineEdit() const { return m_opacityLineEdit; }
    QLabel *opacityLabel() const { return m_opacityLabel; }
    QWidget *scrollWidget() const { return m_scrollWidget; }

Q_SIGNALS:
    void colorChanged(const QColor &color);

public Q_SLOTS:
    void setColor(const QColor &color, bool movePicker = true);
    void updateStyle();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectControls();

    bool m_alphaEnabled;
    QColor m_oldColor;
    QColor m_color;
    SingleDirectionScrollArea *m_scrollArea;
    QWidget *m_scrollWidget;
    QFrame *m_buttonGroup;
    PrimaryPushButton *m_yesButton;
    QPushButton *m_cancelButton;
    QLabel *m_titleLabel;
    QLabel *m_editLabel;
    QLabel *m_redLabel;
    QLabel *m_greenLabel;
    QLabel *m_blueLabel;
    QLabel *m_opacityLabel;
    HuePanel *m_huePanel;
    ColorCard *m_newColorCard;
    ColorCard *m_oldColorCard;
    BrightnessSlider *m_brightnessSlider;
    HexColorLineEdit *m_hexLineEdit;
    ColorLineEdit *m_redLineEdit;
    ColorLineEdit *m_greenLineEdit;
    ColorLineEdit *m_blueLineEdit;
    OpacityLineEdit *m_opacityLineEdit;
};

// The HSV components of a colour, each clamped (a negative hue counts as 0).
QColor clampedHsv(int hue, int saturation, int value, int alpha);

} // namespace SableQt
