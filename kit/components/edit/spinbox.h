/*
 * Declares themed versions of Qt's number, date and time fields, five normal and five compact,
 * together with the arrow buttons, the flyout view and the helper that positions a field's inner
 * edit. Each field derives straight from its own Qt class, holds a SpinBoxCore pointer and names
 * that class as a friend. The error, symbol, read-only and button members are repeated in each
 * field, because moc does not accept Q_OBJECT in a class template. A change to that shared set
 * therefore has to be made in all ten classes. The compact fields differ in their declarations by
 * one more override, for focus-in.
 */
#pragma once

#include "kit/components/buttons/button.h"
#include "kit/components/flyout/flyout.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

class QAbstractSpinBox;
class QLineEdit;

namespace SableQt {

class Flyout;
// Stays an incomplete type in this header, so an inline accessor that dereferenced m_core would
// not compile here. Such a body belongs in a source file that sees the full class, and layout
// changes there do not reach the users of this header.
class SpinBoxCore;

// The enumerator names match the start of the image names, so Down leads to Down_white.svg or
// Down_black.svg. A scoped enum does not convert to int by itself, so using 0 or 1 as an index
// takes a cast.
enum class SpinIconType { Up = 0, Down = 1 };

// Draws the spin arrow for the effective theme; the renderers are cached for the process.
void drawSpinIcon(QPainter *painter, SpinIconType type, const QRectF &rect);
// ":/qsablewidgets/images/spin_box/<Up|Down>_<white|black>.svg" for the effective theme.
QString spinIconPath(SpinIconType type);

// The up or down button inside a spin box.
class SpinButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(SableQt::SpinIconType iconType READ iconType WRITE setIconType)
    Q_PROPERTY(bool isPressed READ isPressed)

public:
    explicit SpinButton(SpinIconType type, QWidget *parent = nullptr);
    SpinIconType iconType() const { return m_iconType; }
    void setIconType(SpinIconType type);
    bool isPressed() const { return m_isPressed; }

protected:
    // Qt's button base does its down state, auto-repeat and clicked() in the press and release
    // handlers, so both overrides have to pass the event on for the button to keep emitting
    // clicked().
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SpinIconType m_iconType;
    // Kept apart from Qt's own isDown(). The property has no WRITE function, so generic code can
    // query the state by name but cannot set it.
    bool m_isPressed = false;
};

// The narrow up-and-down glyph of the compact spin boxes; a click opens their flyout.
class CompactSpinButton : public QToolButton
{
    Q_OBJECT

public:
    explicit CompactSpinButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Not a SpinButton: upButton() of a field and upButton() of the flyout view return unrelated
// types. There is no setter for the direction either, so it is chosen in the constructor.
class SpinFlyoutButton : public TransparentToolButton
{
    Q_OBJECT

public:
    explicit SpinFlyoutButton(SpinIconType type, QWidget *parent = nullptr);
    SpinIconType iconType() const { return m_iconType; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpinIconType m_iconType;
};

// The flyout of the compact spin boxes: an up and a down button.
class SpinFlyoutView : public FlyoutViewBase
{
    Q_OBJECT

public:
    explicit SpinFlyoutView(QWidget *parent = nullptr);
    // The view's constructor takes no spin box, so these getters are what lets its owner connect
    // the two buttons to a field.
    SpinFlyoutButton *upButton() const { return m_upButton; }
    SpinFlyoutButton *downButton() const { return m_downButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpinFlyoutButton *m_upButton;
    SpinFlyoutButton *m_downButton;
};

// Keeps a spin box's inner edit on the style's contents rectangle (the sheet's padding keeps the
// text clear of the buttons).
class EditFieldKeeper : public QObject
{
    Q_OBJECT

public:
    // Both pointers are held raw, so the spin box and the edit have to outlive any use of the
    // keeper.
    EditFieldKeeper(QAbstractSpinBox *spinBox, QLineEdit *edit);
    void adjust();
    // Qt calls this before the watched object handles the event, and only for objects on which the
    // keeper was installed with installEventFilter(). Returning true would withhold the event from
    // that object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractSpinBox *m_spinBox;
    QLineEdit *m_edit;
};

// Integer field. Its setReadOnly() hides the non-virtual function of the same name in
// QAbstractSpinBox: a call through a base pointer or through Qt's readOnly property runs Qt's
// version and skips this one. Call it on the concrete type; the same goes for the other nine
// fields.
class SpinBox : public QSpinBox
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit SpinBox(QWidget *parent = nullptr);
    // Runs while the base widget and its child widgets still exist, since Qt deletes children
    // later, in the QWidget destructor.
    ~SpinBox() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    // Notifies for isError only. The symbolVisible property has no NOTIFY signal, so code that
    // follows it gets no change message through the property system.
    void errorChanged(bool isError);

protected:
    // The inner line edit is a child widget that paints itself after this handler, so the text
    // does not have to be drawn here and appears on top of what is.
    void paintEvent(QPaintEvent *event) override;
    // The QAbstractSpinBox handler builds and shows Qt's own menu, so calling it from here would
    // bring that menu up as well.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Opens protected Qt members to the core through this class, for example lineEdit(), which
    // QAbstractSpinBox does not make public.
    friend class SpinBoxCore;
    // Has no initializer, so the constructor must set it before anything reads it, including event
    // handlers that Qt may call early.
    SpinBoxCore *m_core;
};

// Unrelated to SpinBox by inheritance: a cast to SpinBox fails, and its value and valueChanged()
// signal use double. The nearest common base of the two is QAbstractSpinBox, which lacks the error
// and symbol members.
class DoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit DoubleSpinBox(QWidget *parent = nullptr);
    ~DoubleSpinBox() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Stepping follows QDateTimeEdit and acts on the section that holds the cursor: with the cursor in
// the month, one step up moves the month and not the day.
class DateEdit : public QDateEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit DateEdit(QWidget *parent = nullptr);
    ~DateEdit() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Shares QDateTimeEdit with DateEdit, so code for both can take that pointer. The error state is
// then still reachable by property name, as in setProperty("isError", true).
class TimeEdit : public QTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit TimeEdit(QWidget *parent = nullptr);
    ~TimeEdit() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Neither program builds this one.
class DateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    // Qt's constructors that take a start value are not carried over, so set one with
    // setDateTime() afterwards. DateEdit and TimeEdit do not derive from this class, although
    // their Qt bases derive from QDateTimeEdit.
    explicit DateTimeEdit(QWidget *parent = nullptr);
    ~DateTimeEdit() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Neither program builds this one.
class CompactSpinBox : public QSpinBox
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    // Derives from QSpinBox and not from SpinBox, so a cast to SpinBox fails and an edit to
    // SpinBox changes nothing here.
    explicit CompactSpinBox(QWidget *parent = nullptr);
    ~CompactSpinBox() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Called for every way of gaining focus, be it a click, Tab or setFocus(); event->reason()
    // tells them apart.
    void focusInEvent(QFocusEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Neither program builds this one.
class CompactDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit CompactDoubleSpinBox(QWidget *parent = nullptr);
    ~CompactDoubleSpinBox() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // QAbstractSpinBox forwards the focus event to the inner edit, which needs it to show its
    // cursor, so an override has to include the base call.
    void focusInEvent(QFocusEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Neither program builds this one.
class CompactDateEdit : public QDateEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit CompactDateEdit(QWidget *parent = nullptr);
    ~CompactDateEdit() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The QDateTimeEdit handler also picks the section to select, the first after Tab and the last
    // after Backtab. Keyboard entry depends on that base behaviour.
    void focusInEvent(QFocusEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Neither program builds this one.
class CompactTimeEdit : public QTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit CompactTimeEdit(QWidget *parent = nullptr);
    ~CompactTimeEdit() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    // The accessor names and return types are the same in all ten fields, so a function template
    // can treat them alike. Keep them matching when one is changed.
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

// Neither program builds this one.
class CompactDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)

public:
    explicit CompactDateTimeEdit(QWidget *parent = nullptr);
    ~CompactDateTimeEdit() override;

    bool isError() const;
    void setError(bool isError);
    bool isSymbolVisible() const;
    void setSymbolVisible(bool visible);
    // Read-only fields show no step buttons.
    void setReadOnly(bool readOnly);
    SpinButton *upButton() const;
    SpinButton *downButton() const;
    CompactSpinButton *compactButton() const;
    Flyout *flyout() const;

Q_SIGNALS:
    void errorChanged(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Friendship is not inherited, so a new field class needs this line of its own.
    friend class SpinBoxCore;
    SpinBoxCore *m_core;
};

} // namespace SableQt

// Has to stand outside the namespace and use the qualified name, as the iconType property of
// SpinButton does. It lets the enum travel in a QVariant, which property() and setProperty() need.
Q_DECLARE_METATYPE(SableQt::SpinIconType)
