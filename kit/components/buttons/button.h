#pragma once

#include <QIcon>
#include <QPushButton>
#include <QToolButton>

namespace SableQt {

// The base of the kit's push buttons. The icon lives in the button, never in QAbstractButton,
// so the style draws frame, background and text and the button paints the icon (drawIcon).
class PushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)

public:
    explicit PushButton(QWidget *parent = nullptr);
    PushButton(const QString &text, QWidget *parent = nullptr);
    PushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    virtual void setIcon(const QIcon &icon);

protected:
    virtual void drawIcon(QPainter *painter, const QRectF &rect);
    // Style class, cursor, icon size, font, size policy, "hasIcon".
    void setUpButton(const QString &styleClass);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    QIcon m_icon;
    bool m_isPressed = false;
    bool m_isHover = false;
};

class ToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)

public:
    explicit ToolButton(QWidget *parent = nullptr);
    ToolButton(const QIcon &icon, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }

public Q_SLOTS:
    virtual void setIcon(const QIcon &icon);

protected:
    virtual void drawIcon(QPainter *painter, const QRectF &rect);
    void setUpButton(const QString &styleClass);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    QIcon m_icon;
    bool m_isPressed = false;
    bool m_isHover = false;
};

// Accent-coloured buttons; their icons are tinted to lie on the accent.
class PrimaryPushButton : public PushButton
{
public:
    explicit PrimaryPushButton(QWidget *parent = nullptr);
    PrimaryPushButton(const QString &text, QWidget *parent = nullptr);
    PrimaryPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

class PrimaryToolButton : public ToolButton
{
public:
    explicit PrimaryToolButton(QWidget *parent = nullptr);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

class TransparentPushButton : public PushButton
{
public:
    explicit TransparentPushButton(QWidget *parent = nullptr);
    TransparentPushButton(const QString &text, QWidget *parent = nullptr);
};

class TransparentToolButton : public ToolButton
{
public:
    explicit TransparentToolButton(QWidget *parent = nullptr);
    TransparentToolButton(const QIcon &icon, QWidget *parent = nullptr);
};

// Painting shared by the button family.
qreal painterPixelRatio(QPainter *painter);
// The icon's shape filled with one colour; the colour's alpha sets the opacity.
void drawTintedIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, const QColor &color,
                    QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off);
void drawCenteredTintedIcon(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &color);
void drawHoverBackground(QPainter *painter, QAbstractButton *button);
// The icon of a primary button: tinted white (light theme) or black (dark theme).
QIcon primaryButtonIcon(const QIcon &icon);

} // namespace SableQt
