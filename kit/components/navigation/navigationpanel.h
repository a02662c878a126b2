/*
 * Declares the three widgets of a side navigation: the panel that holds the items, the bar that
 * marks the selection, and a host widget that wraps one panel. Items are filed in a hash under a
 * route key, and later calls use that string to look up, select or remove one. The display mode,
 * the current route key and the item records all live in the panel. The host repeats part of the
 * panel's interface and hands out the panel pointer for everything else.
 */
#pragma once

#include "kit/components/navigation/navigationwidget.h"

#include <memory>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QRectF>

class QPropertyAnimation;
class QVariantAnimation;
class QVBoxLayout;

namespace SableQt {

// How the navigation panel shows itself.
enum class NavigationDisplayMode {
    Compact = 0, // icon strip, 48 px wide
    Expand = 1,  // expanded in place, beside the content
    Menu = 2     // expanded as a pop-out over the content
};

// Where an item goes; any value other than Top and Bottom means Scroll.
enum NavigationItemPosition { Top = 0, Scroll = 1, Bottom = 2 };

class AcrylicBrush;
class ScrollArea;

// The bar that slides from the old selection to the new one.
class NavigationIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationIndicator(QWidget *parent = nullptr);

    // The animation types are only forward-declared here, so a caller that connects to the
    // returned object has to include the Qt header itself.
    QVariantAnimation *animation() const { return m_ani; }
    QRectF startRect() const { return m_startRect; }
    QRectF endRect() const { return m_endRect; }
    void setSlide(const QRectF &start, const QRectF &end);
    void setColors(const QColor &light, const QColor &dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step(const QVariant &value);

    QVariantAnimation *m_ani;
    QRectF m_startRect;
    QRectF m_endRect;
    QColor m_lightColor;
    QColor m_darkColor;
};

// The framed column of navigation items: menu and return buttons, a scrolling middle, a
// sliding selection indicator; a 48-pixel strip or expanded in place or as a pop-out menu.
class NavigationPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool menu READ isMenu WRITE setMenu NOTIFY menuChanged)
    Q_PROPERTY(bool acrylicEnabled READ isAcrylicEnabled WRITE setAcrylicEnabled)

public:
    // One record per route key. The widget pointer is plain, so copying a record does not copy the
    // widget, and a default-constructed record, which is what QHash::value() returns for an
    // unknown key, has a null widget.
    struct NavigationItem
    {
        QString routeKey;
        QString parentRouteKey;
        NavigationWidget *widget = nullptr;
    };

    explicit NavigationPanel(QWidget *parent = nullptr);
    // Has to be defined where AcrylicBrush is a complete type. Defaulted in this header, the
    // unique_ptr member would try to delete an incomplete type and the build would fail.
    ~NavigationPanel() override;

    // The position is an int, not the enum, so values outside the enum can be passed too. The enum
    // is unscoped for the same reason: Top converts to int without a cast.
    NavigationTreeWidget *addItem(int index, const QString &routeKey, const QIcon &icon, const QString &text,
                                  int position = Top, const QString &parentRouteKey = QString(),
                                  bool selectable = true);
    NavigationWidget *insertWidget(int index, const QString &routeKey, NavigationWidget *widget, int position = Top,
                                   const QString &parentRouteKey = QString());
    void insertWidgetToLayout(int index, QWidget *widget, int position);
    NavigationWidget *widget(const QString &routeKey) const;
    int layoutMinHeight() const;

    bool isMenu() const { return m_menu; }
    bool isAcrylicEnabled() const { return m_acrylicEnabled; }
    NavigationDisplayMode displayMode() const { return m_displayMode; }
    QString currentRouteKey() const { return m_currentRouteKey; }
    int expandWidth() const { return m_expandWidth; }
    int minimumExpandWidth() const { return m_minimumExpandWidth; }
    bool isCollapsible() const { return m_collapsible; }
    bool isMenuButtonVisible() const { return m_menuButtonVisible; }
    NavigationToolButton *menuButton() const { return m_menuButton; }
    NavigationToolButton *returnButton() const { return m_returnButton; }
    NavigationIndicator *indicator() const { return m_indicator; }
    QPropertyAnimation *expandAnimation() const { return m_expandAni; }
    // The keys come out of a QHash, so their order is arbitrary and says nothing about the order
    // of the items on screen.
    QList<QString> routeKeys() const { return m_items.keys(); }

Q_SIGNALS:
    // The parameter type is written with its namespace because moc stores signatures as text, and
    // string-based connections match on that text.
    void displayModeChanged(SableQt::NavigationDisplayMode mode);
    void menuChanged(bool menu);
    void itemClicked(const QString &routeKey);
    void returnRequested();

public Q_SLOTS:
    void removeWidget(const QString &routeKey);
    void setCurrentItem(const QString &routeKey);
    void expand(bool useAni = true);
    void collapse(bool useAni = true);
    void toggle();
    void setMenu(bool menu);
    void setAcrylicEnabled(bool enabled);
    void setIndicatorAnimationEnabled(bool enabled);
    void setExpandWidth(int width);
    void setMinimumExpandWidth(int width);
    void setMenuButtonVisible(bool visible);
    void setReturnButtonVisible(bool visible);
    void setCollapsible(bool collapsible);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void watchWindow();
    void retranslateToolTips();
    void onItemClicked(NavigationWidget *widget);
    void onIndicatorFinished();
    void finishIndicatorAnimation();
    void onPanelAnimationFinished();
    void finishCollapse();
    void restorePanelParent();
    void setWidgetCompacted(bool compacted);
    void updateTransparentProperty();
    bool acrylicShown() const;
    // NavigationWidget::indicatorRect() is relative to its own item, so the rects of two items can
    // be compared or slid between only once both are mapped to one common widget.
    QRectF indicatorRectInPanel(NavigationWidget *widget) const;

    QPropertyAnimation *m_expandAni;
    QVBoxLayout *m_vBoxLayout;
    QVBoxLayout *m_topLayout;
    QVBoxLayout *m_bottomLayout;
    QVBoxLayout *m_scrollLayout;
    QWidget *m_scrollWidget;
    ScrollArea *m_scrollArea;
    NavigationToolButton *m_menuButton;
    NavigationToolButton *m_returnButton;
    NavigationIndicator *m_indicator;
    std::unique_ptr<AcrylicBrush> m_acrylicBrush;
    QHash<QString, NavigationItem> m_items;
    QString m_currentRouteKey;
    // Matches NavigationWidget, whose compacted flag also starts out true, so a new item and a new
    // panel agree before any mode change. Change one default and the other has to follow.
    NavigationDisplayMode m_displayMode = NavigationDisplayMode::Compact;
    // A QPointer turns null by itself when the widget it refers to is destroyed, so this and the
    // next member need a null test before use.
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_parentWidget;
    bool m_menu = false;
    bool m_acrylicEnabled = false;
    bool m_indicatorAnimationEnabled = true;
    bool m_menuButtonVisible = true;
    bool m_returnButtonVisible = false;
    bool m_collapsible = true;
    bool m_expanding = false;
    // Ten pixels more than the 312 that NavigationWidget starts with as its own expanded width.
    int m_expandWidth = 322;
    int m_minimumExpandWidth = 1008;
};

// The left navigation of the frameless main window: one panel, laid out as a column that is
// as wide as the panel except while the panel pops out over the content.
class NavigationInterface : public QWidget
{
    Q_OBJECT

public:
    // The three flags default to the same values as the matching panel members: menu button shown,
    // return button not shown, collapsible.
    explicit NavigationInterface(QWidget *parent = nullptr, bool showMenuButton = true, bool showReturnButton = false,
                                 bool collapsible = true);

    NavigationPanel *panel() const { return m_panel; }
    NavigationTreeWidget *addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                  int position = Top, const QString &parentRouteKey = QString(),
                                  bool selectable = true);
    NavigationWidget *widget(const QString &routeKey) const;
    // Goes through m_panel, which has no default value, so the constructor has to set it before
    // anything can call this.
    NavigationToolButton *returnButton() const { return m_panel->returnButton(); }

Q_SIGNALS:
    void displayModeChanged(SableQt::NavigationDisplayMode mode);

public Q_SLOTS:
    void removeWidget(const QString &routeKey);
    void setCurrentItem(const QString &routeKey);
    // There is no collapse() beside it. To force the narrow state, call panel()->collapse();
    // toggle() depends on the current state.
    void expand(bool useAni = true);
    void toggle();
    void setExpandWidth(int width);
    void setMinimumExpandWidth(int width);
    void setMenuButtonVisible(bool visible);
    void setReturnButtonVisible(bool visible);
    void setCollapsible(bool collapsible);
    void setAcrylicEnabled(bool enabled);
    void setIndicatorAnimationEnabled(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NavigationPanel *m_panel;
};

} // namespace SableQt

// Has to stand outside the namespace, since the macro specializes a Qt template. It lets the mode
// travel in a QVariant.
Q_DECLARE_METATYPE(SableQt::NavigationDisplayMode)
