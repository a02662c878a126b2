/*
 * Layers toggle, pill, drop-down and hyperlink behaviour over the base push and tool buttons,
 * mostly by overriding painting, icon drawing and mouse handling. Four drop-down classes hold a
 * DropDownState and pass their menu and arrow calls through to it, while the arrowOffset property
 * on the button gives an animation something to write by name. RoundMenu is only forward-declared,
 * so whatever needs the complete menu type stays out of the inline bodies. The free function at
 * the end takes a plain widget, so split buttons can use it for their flyout too.
 */
#pragma once

#include "kit/components/buttons/button.h"

#include <QPointer>
#include <QUrl>

class QPropertyAnimation;

namespace SableQt {

class RoundMenu;

// Checkable buttons; while checked they take the accent face and tint their icon to lie on it.
class TogglePushButton : public PushButton
{
    Q_OBJECT

public:
    explicit TogglePushButton(QWidget *parent = nullptr);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

// Adds only a constructor, so the checked look and icon tint come from TogglePushButton.
class ToggleButton : public TogglePushButton
{
    Q_OBJECT

public:
    explicit ToggleButton(QWidget *parent = nullptr);
};

// Declares no overrides, so any difference in look has to come from what its constructor sets up.
class TransparentTogglePushButton : public TogglePushButton
{
    Q_OBJECT

public:
    explicit TransparentTogglePushButton(QWidget *parent = nullptr);
};

// Tool-button counterpart of TogglePushButton. The two families share no toggle base class, so
// each has its own drawIcon and a change to one does not reach the other.
class ToggleToolButton : public ToolButton
{
    Q_OBJECT

public:
    explicit ToggleToolButton(QWidget *parent = nullptr);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
};

class TransparentToggleToolButton : public ToggleToolButton
{
    Q_OBJECT

public:
    explicit TransparentToggleToolButton(QWidget *parent = nullptr);
};

// Pill-shaped toggle buttons: the face is painted here, the sheet adds text and icon.
class PillPushButton : public TogglePushButton
{
    Q_OBJECT

public:
    explicit PillPushButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class PillToolButton : public ToggleToolButton
{
    Q_OBJECT

public:
    explicit PillToolButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// What every drop-down button keeps: its menu (not owned) and the bouncing chevron.
class DropDownState
{
public:
    // DropDownState is a plain class and cannot carry a Qt property, so the owning button is
    // handed in as a QObject.
    explicit DropDownState(QObject *button);

    // Out of line: QPointer needs the complete menu type.
    RoundMenu *menu() const;
    void setMenu(RoundMenu *menu);
    int arrowOffset() const { return m_arrowOffset; }
    // Stores the offset; true when it changed.
    bool setArrowOffset(int offset);
    void animateArrow(int target, int durationMs, int easing);
    QPropertyAnimation *arrowAnimation() const { return m_arrowAnimation; }

private:
    // Becomes null by itself when the menu is destroyed elsewhere, so callers of menu() must be
    // ready for null.
    QPointer<RoundMenu> m_menu;
    // Has no default initialiser, so the constructor must set it.
    QPropertyAnimation *m_arrowAnimation;
    // A whole number, whereas SplitDropButton keeps its offset as a double: the two properties
    // share a name but not a type.
    int m_arrowOffset = 0;
};

class DropDownPushButton : public PushButton
{
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)

public:
    explicit DropDownPushButton(QWidget *parent = nullptr);
    DropDownPushButton(const QString &text, QWidget *parent = nullptr);

    void setMenu(RoundMenu *menu) { m_dropDown.setMenu(menu); }
    RoundMenu *menu() const { return m_dropDown.menu(); }
    int arrowOffset() const { return m_dropDown.arrowOffset(); }
    // DropDownState is not a widget and can only report a change, so any repaint has to be asked
    // for by the button.
    void setArrowOffset(int offset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DropDownState m_dropDown;
};

class TransparentDropDownPushButton : public DropDownPushButton
{
    Q_OBJECT

public:
    explicit TransparentDropDownPushButton(QWidget *parent = nullptr);
};

// Repeats DropDownPushButton's members instead of inheriting them: a QObject class can have only
// one QObject base, and here that is PrimaryPushButton.
class PrimaryDropDownPushButton : public PrimaryPushButton
{
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)

public:
    explicit PrimaryDropDownPushButton(QWidget *parent = nullptr);

    void setMenu(RoundMenu *menu) { m_dropDown.setMenu(menu); }
    RoundMenu *menu() const { return m_dropDown.menu(); }
    int arrowOffset() const { return m_dropDown.arrowOffset(); }
    void setArrowOffset(int offset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DropDownState m_dropDown;
};

class DropDownToolButton : public ToolButton
{
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)

public:
    explicit DropDownToolButton(QWidget *parent = nullptr);

    void setMenu(RoundMenu *menu) { m_dropDown.setMenu(menu); }
    RoundMenu *menu() const { return m_dropDown.menu(); }
    int arrowOffset() const { return m_dropDown.arrowOffset(); }
    void setArrowOffset(int offset);

protected:
    // The tool versions also take over drawIcon, which the drop-down push buttons leave to their
    // base class.
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DropDownState m_dropDown;
};

class TransparentDropDownToolButton : public DropDownToolButton
{
    Q_OBJECT

public:
    explicit TransparentDropDownToolButton(QWidget *parent = nullptr);
};

// Its one QObject base is PrimaryToolButton, so the forwarding is repeated here as well; a change
// to it belongs in all four classes that hold a DropDownState.
class PrimaryDropDownToolButton : public PrimaryToolButton
{
    Q_OBJECT
    Q_PROPERTY(int arrowOffset READ arrowOffset WRITE setArrowOffset)

public:
    explicit PrimaryDropDownToolButton(QWidget *parent = nullptr);

    void setMenu(RoundMenu *menu) { m_dropDown.setMenu(menu); }
    RoundMenu *menu() const { return m_dropDown.menu(); }
    int arrowOffset() const { return m_dropDown.arrowOffset(); }
    void setArrowOffset(int offset);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DropDownState m_dropDown;
};

// Opens its url with the system's handler when clicked; the icon takes the accent colour.
class HyperlinkButton : public PushButton
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)

public:
    explicit HyperlinkButton(QWidget *parent = nullptr);
    HyperlinkButton(const QString &url, const QString &text, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }

public Q_SLOTS:
    // Also the writer of the url property, whose type is QUrl; the QString overload serves callers
    // that hold text.
    void setUrl(const QUrl &url);
    void setUrl(const QString &url);
    void setIcon(const QIcon &icon) override;

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;

private:
    QUrl m_url;
};

// Keeps its own url field, apart from HyperlinkButton's, and takes over paintEvent too, which the
// push version leaves to its base class.
class HyperlinkToolButton : public ToolButton
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)

public:
    explicit HyperlinkToolButton(QWidget *parent = nullptr);

    QUrl url() const { return m_url; }

public Q_SLOTS:
    void setUrl(const QUrl &url);
    void setUrl(const QString &url);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
};

// Opens a drop-down button's menu below it, or above when the rows fit better there (ties go
// down); the menu is at least as wide as the button and centred on it.
void showDropDownMenu(QWidget *button, RoundMenu *menu);

} // namespace SableQt
