#pragma once

#include "kit/common/sableicon.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/flyout/flyout.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/tooltip/tooltip.h"

#include <QFrame>
#include <QPointer>

class QAction;
class QHBoxLayout;

namespace SableQt {

// A flat command button standing for one action.
class CommandButton : public TransparentToggleToolButton
{
    Q_OBJECT
    Q_PROPERTY(QAction *action READ action WRITE setAction)
    Q_PROPERTY(bool tight READ isTight WRITE setTight)

public:
    explicit CommandButton(QWidget *parent = nullptr);

    QAction *action() const { return m_action; }
    bool isTight() const { return m_tight; }
    // Only the icon is painted: no text, or an icon-only (or follow-style) button.
    bool paintsIconOnly() const;
    QSize sizeHint() const override;

public Q_SLOTS:
    void setAction(QAction *action);
    void setTight(bool tight);
    void updateFromAction();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void paintButton(QPainter *painter);

private:
    QPointer<QAction> m_action;
    bool m_tight = false;
};

// The three dots after the last visible item of an overflowing bar.
class MoreActionsButton : public CommandButton
{
    Q_OBJECT

public:
    explicit MoreActionsButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

public Q_SLOTS:
    void clearState();

protected:
    void paintEvent(QPaintEvent *event) override;
};

class CommandSeparator : public QWidget
{
    Q_OBJECT

public:
    explicit CommandSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class CommandMenu : public RoundMenu
{
    Q_OBJECT

public:
    explicit CommandMenu(QWidget *parent = nullptr);
};

class CommandViewMenu : public CommandMenu
{
    Q_OBJECT

public:
    explicit CommandViewMenu(QWidget *parent = nullptr);
};

// Shows the tip only for buttons that paint their icon alone.
class CommandToolTipFilter : public ToolTipFilter
{
    Q_OBJECT

public:
    using ToolTipFilter::ToolTipFilter;

protected:
    bool canShowToolTip(QObject *object) const override;
};

// A strip of command buttons, separators and widgets; what does not fit goes into a more menu.
class CommandBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(Qt::ToolButtonStyle toolButtonStyle READ toolButtonStyle WRITE setToolButtonStyle)
    Q_PROPERTY(bool buttonTight READ isButtonTight WRITE setButtonTight)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(bool menuDropDown READ isMenuDropDown WRITE setMenuDropDown)

public:
    explicit CommandBar(QWidget *parent = nullptr);
    ~CommandBar() override;

    QAction *addAction(const QIcon &icon, const QString &text);
    QAction *addSableIconAction(SableIcon icon, const QString &text);
    void addAction(QAction *action);
    QAction *addSeparator();
    void addWidget(QWidget *widget);

    Qt::ToolButtonStyle toolButtonStyle() const { return m_toolButtonStyle; }
    bool isButtonTight() const { return m_buttonTight; }
    QSize iconSize() const { return m_iconSize; }
    int spacing() const { return m_spacing; }
    bool isMenuDropDown() const;
    MenuAnimationType menuAnimation() const { return m_menuAnimation; }
    MoreActionsButton *moreButton() const { return m_moreButton; }
    QList<QWidget *> commandWidgets() const { return m_commandWidgets; }
    QList<QAction *> commandActions() const { return m_commandActions; }
    QList<QWidget *> hiddenWidgets() const { return m_hiddenWidgets; }
    // The width that shows every item.
    int suitableWidth() const;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setToolButtonStyle(Qt::ToolButtonStyle style);
    void setButtonTight(bool tight);
    void setIconSize(const QSize &size);
    void setSpacing(int spacing);
    void setSpaing(int spacing) { setSpacing(spacing); }
    virtual void setMenuDropDown(bool down);
    void resizeToSuitableWidth();
    void clear();

protected:
    virtual CommandButton *createButton(QAction *action);
    virtual RoundMenu *createMoreActionsMenu();
    virtual void showMoreActionsMenu();

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    void layoutItems();
    void updateFixedHeight();
    QList<QAction *> hiddenActions() const;

    MenuAnimationType m_menuAnimation = MenuAnimationType::DropDown;

private:
    void onActionChanged(QAction *action);
    void onActionDestroyed(QObject *action);
    void detach(CommandButton *button);
    void relayout();
    // Each item's width and height as the layout pass measures them.
    QList<QSize> itemSizes() const;
    // Sizes or visibility differ from what the last layout pass left.
    bool placementChanged() const;

    QList<QWidget *> m_commandWidgets;
    QList<QAction *> m_commandActions;
    QList<QWidget *> m_customWidgets;
    QList<QWidget *> m_hiddenWidgets;
    Qt::ToolButtonStyle m_toolButtonStyle = Qt::ToolButtonIconOnly;
    bool m_buttonTight = false;
    QSize m_iconSize = QSize(16, 16);
    int m_spacing = 4;
    MoreActionsButton *m_moreButton = nullptr;
    bool m_isDestroying = false;
    // What the last layout pass placed the items by.
    QSize m_placedBarSize;
    QList<QSize> m_placedItemSizes;
    int m_placedVisibleCount = 0;
};

class CommandBarView;

// The bar inside a command bar view; its more menu fades in and joins the view's outline.
class CommandViewBar : public CommandBar
{
    Q_OBJECT

public:
    explicit CommandViewBar(QWidget *parent = nullptr);

public Q_SLOTS:
    void setMenuDropDown(bool down) override;

protected:
    RoundMenu *createMoreActionsMenu() override;
    void showMoreActionsMenu() override;
};

// A flyout view holding a command view bar.
class CommandBarView : public FlyoutViewBase
{
    Q_OBJECT
    Q_PROPERTY(bool menuVisible READ isMenuVisible WRITE setMenuVisible)

public:
    explicit CommandBarView(QWidget *parent = nullptr);

    CommandViewBar *bar() const { return m_bar; }
    bool isMenuVisible() const { return m_menuVisible; }
    void setMenuVisible(bool visible);
    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft) override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CommandViewBar *m_bar;
    QHBoxLayout *m_hBoxLayout;
    bool m_menuVisible = false;
};

} // namespace SableQt
