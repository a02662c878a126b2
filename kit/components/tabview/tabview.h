/*
 * Declares a tab strip and a paged widget built on it, in three layers. A TabItem is one button
 * that holds its own key and look but no index; TabBar keeps the items in an ordered list plus a
 * hash by route key and deals in indexes; TabWidget pairs a bar with a QStackedWidget. User
 * actions show up as signals without arguments on the item and as signals with an index on the
 * bar, most of which TabWidget offers under the same names. The list, the hash and the current
 * index describe the same tabs, so a change to one has to be matched in the others.
 */
#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

// Only pointers to these classes appear below, so their names are enough here. Code that calls
// into shadowEffect() or scrollArea() needs the matching Qt header itself.
class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace SableQt {

enum class TabCloseButtonDisplayMode { Always = 0, OnHover = 1, Never = 2 };

// "Always", "OnHover" or "Never"; any other value gives "Always".
QString tabCloseButtonDisplayModeName(TabCloseButtonDisplayMode mode);

// The MIME type of a dragged tab's index.
inline constexpr char TabIndexMimeType[] = "application/x-sable-tab-index";

// Where a tab dropped at x (view coordinates) goes: the first tab whose middle lies right of x,
// else the end; clamped to the last index. widths are the tabs' widths in display order.
int tabDropIndex(const QList<int> &widths, int x);

class TransparentToolButton;

// One browser-like tab: icon, text that fades out when too long, and a close button.
class TabItem : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString routeKey READ routeKey WRITE setRouteKey)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(SableQt::TabCloseButtonDisplayMode closeButtonDisplayMode READ closeButtonDisplayMode WRITE
                   setCloseButtonDisplayMode)

public:
    explicit TabItem(QWidget *parent = nullptr);
    TabItem(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    // Changes the item's own copy only. TabBar's hash is keyed separately, so the bar's tab() goes
    // on finding the item under the key it was stored with.
    void setRouteKey(const QString &key) { m_routeKey = key; }
    bool isSelected() const { return m_isSelected; }
    bool isHover() const { return m_isHover; }
    bool isShadowEnabled() const { return m_isShadowEnabled; }
    TabCloseButtonDisplayMode closeButtonDisplayMode() const { return m_closeButtonDisplayMode; }
    QColor textColor() const { return m_textColor; }
    // Defined out of line because TransparentToolButton is only declared at this point, and a
    // pointer to an incomplete class can't be converted to its base QAbstractButton.
    QAbstractButton *closeButton() const;
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    QPropertyAnimation *slideAnimation() const { return m_slideAnimation; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // These signals carry no index, as an item doesn't know its place; TabBar::indexOf() turns an
    // item into one.
    void closed();
    void doubleClicked();
    void dragStarted();

public Q_SLOTS:
    void setSelected(bool selected);
    void setTextColor(const QColor &color);
    void setSelectedBackgroundColor(const QColor &light, const QColor &dark);
    // The parameter type is spelled with its namespace because moc stores signatures as text, and
    // string-based connections and invocations compare that text.
    void setCloseButtonDisplayMode(SableQt::TabCloseButtonDisplayMode mode);
    void setShadowEnabled(bool enabled);
    void slideTo(int x, int duration = 250);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();
    void updateCloseButton();
    void updateShadow();

    QString m_routeKey;
    bool m_isSelected = false;
    bool m_isHover = false;
    bool m_isShadowEnabled = true;
    QPoint m_pressPos;
    TabCloseButtonDisplayMode m_closeButtonDisplayMode = TabCloseButtonDisplayMode::Always;
    // This pointer and the two after it start out null under both constructors, until they are
    // assigned.
    TransparentToolButton *m_closeButton = nullptr;
    QGraphicsDropShadowEffect *m_shadowEffect = nullptr;
    QPropertyAnimation *m_slideAnimation = nullptr;
    // A default QColor is invalid, so isValid() can tell an unset text colour from a chosen one.
    QColor m_textColor;
    // Both theme variants are kept, so a theme switch needs no new call. The defaults equal those
    // in TabBar; change them together, or a tab and its bar start out with different colours.
    QColor m_lightSelectedBackgroundColor = QColor(249, 249, 249);
    QColor m_darkSelectedBackgroundColor = QColor(40, 40, 40);
};

// A strip of tabs with an add button, optional horizontal scrolling and drag reordering.
class TabBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(bool tabsClosable READ tabsClosable WRITE setTabsClosable)
    Q_PROPERTY(bool movable READ isMovable WRITE setMovable)
    Q_PROPERTY(bool scrollable READ isScrollable WRITE setScrollable)
    Q_PROPERTY(bool tabShadowEnabled READ isTabShadowEnabled WRITE setTabShadowEnabled)
    Q_PROPERTY(int tabMaximumWidth READ tabMaximumWidth WRITE setTabMaximumWidth)
    Q_PROPERTY(bool addButtonVisible READ isAddButtonVisible WRITE setAddButtonVisible)

public:
    explicit TabBar(QWidget *parent = nullptr);
    ~TabBar() override;

    // The route key should be unique within a bar: the hash behind tab() holds one item per key,
    // so a second item stored under the same key would displace the first.
    int addTab(const QString &routeKey, const QString &text, const QIcon &icon = QIcon());
    int insertTab(int index, const QString &routeKey, const QString &text, const QIcon &icon = QIcon());
    // Takes the tab out of the bar and deletes it; the current index follows as for a move.
    void removeTab(int index);
    void moveTab(int from, int to);

    // The cast narrows QList's size type, which is wider than int on 64-bit Qt 6. Valid indexes
    // run from 0 to count() - 1.
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_currentIndex; }
    TabItem *tabItem(int index) const;
    TabItem *currentTab() const;
    // Gives null for an unknown key, since value() returns a default pointer and, unlike
    // operator[], adds no entry. Check the result before using it.
    TabItem *tab(const QString &routeKey) const { return m_itemMap.value(routeKey); }
    int indexOf(const TabItem *item) const;
    bool tabsClosable() const { return m_tabsClosable; }
    bool isMovable() const { return m_movable; }
    bool isScrollable() const { return m_scrollable; }
    bool isTabShadowEnabled() const { return m_tabShadowEnabled; }
    int tabMaximumWidth() const { return m_tabMaximumWidth; }
    int tabMinimumWidth() const { return m_tabMinimumWidth; }
    bool isAddButtonVisible() const;
    TabCloseButtonDisplayMode closeButtonDisplayMode() const { return m_closeButtonDisplayMode; }
    // Out of line for the same reason as TabItem::closeButton().
    QAbstractButton *addButton() const;
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *view() const { return m_view; }
    void setTabsClosable(bool closable);
    void setTabMaximumWidth(int width);
    void setCloseButtonDisplayMode(TabCloseButtonDisplayMode mode);
    void setSelectedBackgroundColor(const QColor &light, const QColor &dark);

Q_SIGNALS:
    void currentChanged(int index);
    void tabBarClicked(int index);
    void tabBarDoubleClicked(int index);
    void tabCloseRequested(int index);
    void tabAddRequested();
    // Lets a holder of data in tab order, such as a stack of pages, repeat the move on its side.
    void tabMoved(int from, int to);

public Q_SLOTS:
    void setCurrentIndex(int index);
    void setCurrentTab(const QString &routeKey);
    void setAddButtonVisible(bool visible);
    void setMovable(bool movable);
    void setScrollable(bool scrollable);
    void setTabShadowEnabled(bool enabled);

protected:
    // Sees the events of watched objects before they do; returning true withholds the event from
    // its target.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onItemClicked(TabItem *item);
    // Takes a plain QObject, as QObject::destroyed() delivers it. By then the TabItem part has
    // already been destructed, so the pointer is good for comparing with stored ones but not for
    // calling TabItem members.
    void onItemDestroyed(QObject *item);
    void refreshSelection();
    void relayoutItems();
    void updateViewWidth();
    void paintSeparators();
    // The drag enter and drag move events derive from QDropEvent, so one test can serve all three
    // drag handlers.
    bool acceptsDrop(const QDropEvent *event) const;

    // Display order: an item's position here is the index used by the signals and slots.
    QList<TabItem *> m_items;
    // Holds the same pointers by route key. An item must leave both containers together, or tab()
    // would hand out a deleted item.
    QHash<QString, TabItem *> m_itemMap;
    // -1 stands for no current tab, as in an empty bar, so it must not be used to index m_items.
    int m_currentIndex = -1;
    bool m_tabsClosable = true;
    bool m_movable = false;
    bool m_scrollable = false;
    bool m_tabShadowEnabled = true;
    // The maximum has a setter but the minimum below has none, so a maximum under 64 would
    // contradict it.
    int m_tabMaximumWidth = 240;
    int m_tabMinimumWidth = 64;
    QColor m_lightSelectedBackgroundColor = QColor(249, 249, 249);
    QColor m_darkSelectedBackgroundColor = QColor(40, 40, 40);
    TabCloseButtonDisplayMode m_closeButtonDisplayMode = TabCloseButtonDisplayMode::Always;
    // The five pointers from here on have no initialiser, so the constructor has to set them
    // before anything reads them.
    QHBoxLayout *m_hBoxLayout;
    QHBoxLayout *m_itemLayout;
    QScrollArea *m_scrollArea;
    TransparentToolButton *m_addButton;
    QWidget *m_view;
};

// A tab bar over a stack of pages.
class TabWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(bool movable READ isMovable WRITE setMovable)

public:
    explicit TabWidget(QWidget *parent = nullptr);

    TabBar *tabBar() const { return m_tabBar; }
    // Pages put straight into the stack get no tab; addPage() is the way in that adds both.
    QStackedWidget *stackedWidget() const { return m_stackedWidget; }
    int currentIndex() const;
    bool isMovable() const;
    void setMovable(bool movable);
    // Adds a page with its tab; returns the index or -1 for a key already present.
    int addPage(QWidget *page, const QString &routeKey, const QString &text, const QIcon &icon = QIcon());

Q_SIGNALS:
    void currentChanged(int index);
    void tabBarClicked(int index);
    void tabBarDoubleClicked(int index);
    void tabCloseRequested(int index);
    void tabAddRequested();

public Q_SLOTS:
    void setCurrentIndex(int index);

private:
    TabBar *m_tabBar;
    QStackedWidget *m_stackedWidget;
    QVBoxLayout *m_vBoxLayout;
};

} // namespace SableQt

// Must stand outside the namespace, because the macro specialises a Qt template; hence the fully
// qualified name. It lets the enum travel in a QVariant, as the closeButtonDisplayMode property
// needs.
Q_DECLARE_METATYPE(SableQt::TabCloseButtonDisplayMode)
