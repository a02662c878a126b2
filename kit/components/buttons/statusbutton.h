/*
 * Declares push and tool buttons that draw themselves in a status colour, with the colour and
 * layout functions they share. In the classes that accept a severity, setSeverity() converts it
 * and hands over to setStatus(), the one place that stores the value and refreshes the widget. The
 * push and tool variants have different base classes, so each holds its own m_status and repeats
 * the same small interface. Subclasses change the look by overriding paintEvent() and, where more
 * than a repaint is needed, setStatus().
 */
#pragma once

#include "kit/components/buttons/button.h"

#include <QMetaType>

namespace SableQt {

// The status colour of a self-painted button: 0 information, 1 success, 2 attention, 3 warning, 4 error.
enum class ButtonStatus { Information = 0, Success = 1, Attention = 2, Warning = 3, Error = 4 };
// Four-level severity of notifications: 0 information, 1 success, 2 warning, 3 error.
enum class InfoBarSeverity { Information = 0, Success = 1, Warning = 2, Error = 3 };

// A value outside the known severities gives Information.
ButtonStatus statusForSeverity(InfoBarSeverity severity);
// Depends on the current theme, so ask again for each paint instead of storing the result.
QColor buttonStatusColor(ButtonStatus status);
QString buttonStatusName(ButtonStatus status);
// Sets "severity", re-polishes and repaints.
void applyButtonStatus(QWidget *button, ButtonStatus status);
// With several flags set, disabled goes before pressed and pressed before hover.
QColor buttonFillColor(bool enabled, bool hover, bool pressed);
QColor buttonBorderColor(bool enabled, bool pressed);
// Icon and elided text laid out in the button rect less 12 px on each side.
void drawButtonContent(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &textColor,
                       const QColor &iconColor);

// Solid face in the status colour with content in the inverse colour.
class FilledPushButton : public PrimaryPushButton
{
    Q_OBJECT

public:
    explicit FilledPushButton(QWidget *parent = nullptr);
    ButtonStatus status() const { return m_status; }

public Q_SLOTS:
    // The slots spell out SableQt:: because string-based connect() compares parameter types as
    // text, and the qualified name has to match on both sides.
    virtual void setSeverity(SableQt::InfoBarSeverity severity);
    virtual void setStatus(SableQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;
    // Writing this directly changes neither the "severity" property nor the screen; follow it with
    // applyButtonStatus(), or use setStatus().
    ButtonStatus m_status = ButtonStatus::Information;
};

// Tool counterpart of FilledPushButton: the same face, with the icon alone.
class FilledToolButton : public PrimaryToolButton
{
    Q_OBJECT

public:
    explicit FilledToolButton(QWidget *parent = nullptr);
    ButtonStatus status() const { return m_status; }

public Q_SLOTS:
    virtual void setSeverity(SableQt::InfoBarSeverity severity);
    virtual void setStatus(SableQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;
    ButtonStatus m_status = ButtonStatus::Information;
};

// A tinted face with a soft glow in the status colour.
class LuminaPushButton : public FilledPushButton
{
    Q_OBJECT

public:
    explicit LuminaPushButton(QWidget *parent = nullptr);

public Q_SLOTS:
    void setSeverity(SableQt::InfoBarSeverity severity) override;
    void setStatus(SableQt::ButtonStatus status) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Brings the glow in line with m_status, so it has to run after the status was stored.
    void refreshShadow();
};

// Checkable pill that shows its status colour while checked and a neutral outline otherwise.
class OutlinedPushButton : public PushButton
{
    Q_OBJECT

public:
    explicit OutlinedPushButton(QWidget *parent = nullptr);
    ButtonStatus status() const { return m_status; }

public Q_SLOTS:
    virtual void setSeverity(SableQt::InfoBarSeverity severity);
    virtual void setStatus(SableQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;
    // Starts as Attention, unlike the filled and text buttons, which start as Information.
    ButtonStatus m_status = ButtonStatus::Attention;
};

class OutlinedToolButton : public ToolButton
{
    Q_OBJECT

public:
    explicit OutlinedToolButton(QWidget *parent = nullptr);
    ButtonStatus status() const { return m_status; }

public Q_SLOTS:
    virtual void setSeverity(SableQt::InfoBarSeverity severity);
    virtual void setStatus(SableQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;
    ButtonStatus m_status = ButtonStatus::Attention;
};

// Reuses the status handling of OutlinedPushButton but is not checkable, starts as Information and
// shows its status tint all the time. It adds no signals, slots or properties, so it does without
// Q_OBJECT.
class Tag : public OutlinedPushButton
{
public:
    explicit Tag(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// No border or face of its own: the status colours the content, over a background for hover.
class TextPushButton : public PushButton
{
    Q_OBJECT

public:
    explicit TextPushButton(QWidget *parent = nullptr);
    ButtonStatus status() const { return m_status; }

public Q_SLOTS:
    virtual void setSeverity(SableQt::InfoBarSeverity severity);
    virtual void setStatus(SableQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;
    ButtonStatus m_status = ButtonStatus::Information;
};

// Icon-only counterpart of TextPushButton.
class TextToolButton : public ToolButton
{
    Q_OBJECT

public:
    explicit TextToolButton(QWidget *parent = nullptr);
    ButtonStatus status() const { return m_status; }

public Q_SLOTS:
    virtual void setSeverity(SableQt::InfoBarSeverity severity);
    virtual void setStatus(SableQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;
    ButtonStatus m_status = ButtonStatus::Information;
};

// Neutral pill without a status; the ends are rounded by half the height.
class RoundPushButton : public PushButton
{
public:
    explicit RoundPushButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Fixed at 32 x 32 by its constructor, which makes the rounded face a circle.
class RoundToolButton : public ToolButton
{
public:
    explicit RoundToolButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A checkable status label with an optional close glyph.
class Chip : public PushButton
{
    Q_OBJECT
    Q_PROPERTY(bool closable READ closable WRITE setClosable)

public:
    explicit Chip(QWidget *parent = nullptr);
    bool closable() const { return m_closable; }
    ButtonStatus status() const { return m_status; }
    // In widget coordinates, and computed from the current size and layout direction even when the
    // chip is not closable.
    QRect closeRect() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // Emitted after a left press and a release that both fall on the close glyph, just before the
    // chip hides itself; calling hide() or close() from code does not emit it.
    void closedSignal();

public Q_SLOTS:
    void setClosable(bool closable);
    void setStatus(SableQt::ButtonStatus status);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_closable = true;
    // True from a press on the close glyph until the next release; meanwhile mouse releases are
    // kept from the base class.
    bool m_closePressed = false;
    ButtonStatus m_status = ButtonStatus::Information;
};

} // namespace SableQt

// Has to stand outside the namespace with the full type name; it lets the enums be stored in a
// QVariant.
Q_DECLARE_METATYPE(SableQt::ButtonStatus)
Q_DECLARE_METATYPE(SableQt::InfoBarSeverity)
