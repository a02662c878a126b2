/*
 * Declares the drop half, a base widget that joins it to a main part, and four concrete split
 * buttons on top. The base owns the layout, the flyout pointer and the path from a drop click to
 * the menu, and the concrete classes add a main button with its own clicked signal. Drawing
 * differences between the plain and the primary drop half go through small virtual getters that
 * paintEvent reads. RoundMenu is only forward-declared, which keeps flyout() out of line.
 */
#pragma once

#include "kit/components/buttons/button.h"

#include <QPointer>

class QHBoxLayout;
class QPropertyAnimation;

namespace SableQt {

class RoundMenu;

// The drop half of a split button: a chevron (or a custom icon) at state-dependent opacity.
class SplitDropButton : public ToolButton
{
    Q_OBJECT
    Q_PROPERTY(double arrowOffset READ arrowOffset WRITE setArrowOffset)
    Q_PROPERTY(bool customDropIcon READ customDropIcon)

public:
    explicit SplitDropButton(QWidget *parent = nullptr);

    double arrowOffset() const { return m_arrowOffset; }
    bool customDropIcon() const { return m_customDropIcon; }
    QIcon dropIcon() const { return m_dropIcon; }
    QPropertyAnimation *arrowAnimation() const { return m_arrowAnimation; }

    // Read at each paint: it selects the chevron's theme and, when true, keeps the state opacities
    // in use while the button is disabled.
    virtual bool isPrimary() const { return false; }
    virtual double normalOpacity() const { return 0.63; }
    virtual double hoverOpacity() const { return 1.0; }
    virtual double pressedOpacity() const { return 0.5; }

public Q_SLOTS:
    void setArrowOffset(double offset);
    void setDropIcon(const QIcon &icon);
    void setDropIconSize(const QSize &size);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Replaces any running arrow animation; easing is a QEasingCurve::Type passed as an int.
    void moveArrow(double target, int durationMs, int easing);

    // Derived from m_dropIcon by setDropIcon, so the two must change together. While true, press
    // and release leave the arrow still.
    bool m_customDropIcon = false;
    QIcon m_dropIcon;
    // Downward shift in pixels: 0 at rest, 2 when fully pressed.
    double m_arrowOffset = 0.0;
    QPropertyAnimation *m_arrowAnimation = nullptr;
};

class PrimarySplitDropButton : public SplitDropButton
{
    Q_OBJECT

public:
    explicit PrimarySplitDropButton(QWidget *parent = nullptr);

    bool isPrimary() const override { return true; }
    double normalOpacity() const override { return 1.0; }
    double hoverOpacity() const override { return 0.9; }
    double pressedOpacity() const override { return 0.7; }
};

// A main part and a drop button side by side; the drop button opens the flyout menu.
class SplitWidgetBase : public QWidget
{
    Q_OBJECT

public:
    explicit SplitWidgetBase(QWidget *parent = nullptr);

    QWidget *widget() const { return m_widget; }
    // The pointer changes when setDropButton swaps the button, so fetch it again instead of
    // storing it.
    QToolButton *dropButton() const { return m_dropButton; }
    RoundMenu *flyout() const; // out of line: QPointer needs the complete menu type

Q_SIGNALS:
    // Emitted on a drop click even when no flyout is set.
    void dropDownClicked();

public Q_SLOTS:
    void setWidget(QWidget *widget);
    // Takes the button over as a child; it is deleted once another one replaces it.
    void setDropButton(QToolButton *button);
    void setDropIcon(const QIcon &icon);
    void setDropIconSize(const QSize &size);
    // The type is fully qualified because moc records parameter types as written, and lookups by
    // signature compare that text.
    void setFlyout(SableQt::RoundMenu *flyout);
    void showFlyout();
    void setDropDownMenu(SableQt::RoundMenu *menu);

protected:
    // Both halves take the main part's height.
    void syncHeights();

private:
    void onDropButtonClicked();

    QWidget *m_widget = nullptr;
    QToolButton *m_dropButton = nullptr;
    // Not owned: it turns null when the menu is destroyed, and showFlyout checks for that.
    QPointer<RoundMenu> m_flyout;
    QHBoxLayout *m_hBoxLayout = nullptr;
};

class SplitPushButton : public SplitWidgetBase
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    explicit SplitPushButton(QWidget *parent = nullptr);

    // Still the button made by the constructor, even after setWidget has put another main part in
    // view; widget() returns the current one.
    QAbstractButton *button() const { return m_button; }
    QString text() const;
    QIcon icon() const;
    QSize iconSize() const;

Q_SIGNALS:
    // Comes from the main part only; the drop half reports through dropDownClicked.
    void clicked();

public Q_SLOTS:
    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);

private:
    // Held as the abstract type, which is why the icon accessors must cast to reach the kit's
    // icon.
    QAbstractButton *m_button;
};

class PrimarySplitPushButton : public SplitWidgetBase
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    explicit PrimarySplitPushButton(QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }
    QString text() const;
    QIcon icon() const;
    QSize iconSize() const;

Q_SIGNALS:
    void clicked();

public Q_SLOTS:
    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);

private:
    // Starts null in the constructor, because the drop button is swapped before this button is
    // created.
    QAbstractButton *m_button;
};

class SplitToolButton : public SplitWidgetBase
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    explicit SplitToolButton(QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }
    QIcon icon() const;
    QSize iconSize() const;

Q_SIGNALS:
    void clicked();

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    // Sizes the main part's icon; the drop half has its own setDropIconSize.
    void setIconSize(const QSize &size);

private:
    QAbstractButton *m_button;
};

// Pairs a PrimaryToolButton with a PrimarySplitDropButton and, like SplitToolButton, offers no
// text.
class PrimarySplitToolButton : public SplitWidgetBase
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    explicit PrimarySplitToolButton(QWidget *parent = nullptr);

    QAbstractButton *button() const { return m_button; }
    QIcon icon() const;
    QSize iconSize() const;

Q_SIGNALS:
    void clicked();

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);

private:
    QAbstractButton *m_button;
};

} // namespace SableQt
