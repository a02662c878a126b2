/*
 * Declares settings cards with a header row and a panel that unfolds below it, the chevron button
 * that drives them, and two specialised cards built by inheritance. The base card owns the
 * expanded state and the height animation; the group card adds an ordered list of rows, and the
 * colour card fills two such rows with its controls. Subclasses reach the panel through protected
 * members and call the size adjustment after changing its content.
 */
#pragma once

#include "kit/components/settings/settingcard.h"

#include <QColor>
#include <QScrollArea>
#include <QToolButton>

class QButtonGroup;
class QPropertyAnimation;
class QVariantAnimation;

namespace SableQt {

class RadioButton;
class ExpandSettingCard;

// The chevron that turns to 180 degrees when its card expands.
class ExpandButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle)
    Q_PROPERTY(bool hover READ isHover WRITE setHover)
    Q_PROPERTY(bool pressed READ isPressed WRITE setPressed)

public:
    explicit ExpandButton(QWidget *parent = nullptr);

    double angle() const { return m_angle; }
    bool isHover() const { return m_hover; }
    bool isPressed() const { return m_pressed; }
    QPropertyAnimation *rotateAnimation() const { return m_rotateAni; }

public Q_SLOTS:
    void setAngle(double angle);
    void setHover(bool hover);
    void setPressed(bool pressed);
    // Starts turning towards 180 or 0 degrees and returns at once; angle() reaches the target
    // later.
    void setExpand(bool expand);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Drives the angle property by name, so renaming that property would stop the rotation.
    QPropertyAnimation *m_rotateAni;
    double m_angle = 0;
    // Hover and pressed are set by the button's own mouse events and also by the header row around
    // it.
    bool m_hover = false;
    bool m_pressed = false;
};

// The header row of an expandable card; the whole row acts as its expand button.
class HeaderSettingCard : public SettingCard
{
    Q_OBJECT

public:
    HeaderSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    ExpandButton *expandButton() const { return m_expandButton; }

public Q_SLOTS:
    // Places the widget before the expand button, which stays last in the row; null is ignored.
    void addWidget(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ExpandButton *m_expandButton;
    // True between a left press on the row and the next left release, so a release without a press
    // does nothing.
    bool m_armed = false;
};

// A setting card that folds open a panel below its header with an animated height.
class ExpandSettingCard : public QScrollArea
{
    Q_OBJECT
    Q_PROPERTY(bool expanded READ isExpanded WRITE setExpanded NOTIFY expandedChanged)

public:
    ExpandSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent = nullptr);

    // Tells the state aimed for, not the height on show: it changes before the animation starts.
    bool isExpanded() const { return m_isExpand; }
    HeaderSettingCard *card() const { return m_card; }
    QFrame *view() const { return m_view; }
    QVBoxLayout *viewLayout() const { return m_viewLayout; }
    ExpandButton *expandButton() const { return m_expandButton; }
    QVariantAnimation *expandAnimation() const { return m_expandAni; }
    // The height the panel needs.
    virtual int viewHeight() const;

Q_SIGNALS:
    // Emitted once per change of state, after the animation has been started, so the card's height
    // may still be on its way.
    void expandedChanged(bool expanded);

public Q_SLOTS:
    void addWidget(QWidget *widget);
    // Asking for the current state does nothing; a call during an animation reverses it from the
    // present height.
    void setExpanded(bool expanded);
    void toggleExpanded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // Pass false to fit just the panel and leave the card's own height alone.
    void adjustViewSize(bool animated = true);

    // These members are created in the constructor as children of the card or of its inner
    // widgets, so Qt's parent ownership deletes them.
    QFrame *m_scrollWidget;
    QFrame *m_view;
    QWidget *m_spaceWidget;
    QWidget *m_borderWidget;
    HeaderSettingCard *m_card;
    QVBoxLayout *m_scrollLayout;
    QVBoxLayout *m_viewLayout;
    ExpandButton *m_expandButton;
    QVariantAnimation *m_expandAni;
    bool m_isExpand = false;
    // Set while adjustViewSize works, so that layout requests it causes do not start it again.
    bool m_inAdjust = false;

private:
    // Takes the visible panel height, without the header, for each animation step.
    void applyViewHeight(int value);
};

// A 3-pixel line between the rows of a group card.
class GroupSeparator : public QWidget
{
    Q_OBJECT

public:
    explicit GroupSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// An expandable card whose panel holds rows separated by lines.
class ExpandGroupSettingCard : public ExpandSettingCard
{
    Q_OBJECT

public:
    ExpandGroupSettingCard(const QIcon &icon, const QString &title, const QString &content,
                           QWidget *parent = nullptr);

    // Returns the rows in the order they were added; the lines between them are not included.
    QList<QWidget *> groupWidgets() const { return m_widgets; }

public Q_SLOTS:
    // Moves the widget into the panel as its last row, making the panel its parent. Null and rows
    // already present are ignored.
    void addGroupWidget(QWidget *widget);
    // Gives the row back without a parent and does not delete it.
    void removeGroupWidget(QWidget *widget);

private:
    // Rebuilds the lines from scratch after each change, so no line is left before the first row
    // or after the last.
    void refreshSeparators();

    // Decides where lines go, so it has to match the rows held by the panel's layout.
    QList<QWidget *> m_widgets;
};

// Chooses between a default and a custom colour.
class CustomColorSettingCard : public ExpandGroupSettingCard
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor defaultColor READ defaultColor WRITE setDefaultColor NOTIFY defaultColorChanged)
    Q_PROPERTY(QColor customColor READ customColor WRITE setCustomColor NOTIFY customColorChanged)
    Q_PROPERTY(bool customColorEnabled READ isCustomColorEnabled WRITE setCustomColorEnabled NOTIFY
                   customColorEnabledChanged)
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled WRITE setAlphaEnabled)

public:
    // An invalid default or custom colour is replaced by the theme's accent colour.
    CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor, const QIcon &icon,
                           const QString &title, const QString &content, QWidget *parent = nullptr,
                           bool alphaEnabled = false);
    CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor, SableIcon icon,
                           const QString &title, const QString &content, QWidget *parent = nullptr,
                           bool alphaEnabled = false);

    // The colour in effect. Both colours are kept side by side, so switching the mode loses
    // neither.
    QColor color() const { return m_customColorEnabled ? m_customColor : m_defaultColor; }
    QColor defaultColor() const { return m_defaultColor; }
    QColor customColor() const { return m_customColor; }
    bool isCustomColorEnabled() const { return m_customColorEnabled; }
    bool isAlphaEnabled() const { return m_alphaEnabled; }
    QLabel *choiceLabel() const { return m_choiceLabel; }
    RadioButton *customRadioButton() const { return m_customRadioButton; }
    RadioButton *defaultRadioButton() const { return m_defaultRadioButton; }
    QPushButton *chooseColorButton() const { return m_chooseColorButton; }

Q_SIGNALS:
    // Reports changes of color() alone; a change to the colour not in use emits just its own
    // signal.
    void colorChanged(const QColor &color);
    void defaultColorChanged(const QColor &color);
    void customColorChanged(const QColor &color);
    void customColorEnabledChanged(bool enabled);

public Q_SLOTS:
    // Picks the mode as well: the default colour selects default mode, and another colour becomes
    // the custom one.
    void setColor(const QColor &color);
    void setDefaultColor(const QColor &color);
    void setCustomColor(const QColor &color);
    void setCustomColorEnabled(bool enabled);
    // Read when the colour dialog is created, so a change applies from the next time it opens.
    void setAlphaEnabled(bool enabled) { m_alphaEnabled = enabled; }

private:
    void build();
    void showChoice();
    void chooseColor();

    QColor m_defaultColor;
    QColor m_customColor;
    bool m_customColorEnabled = false;
    bool m_alphaEnabled = false;
    QLabel *m_choiceLabel = nullptr;
    RadioButton *m_customRadioButton = nullptr;
    RadioButton *m_defaultRadioButton = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    QLabel *m_customLabel = nullptr;
    QPushButton *m_chooseColorButton = nullptr;
};

} // namespace SableQt
