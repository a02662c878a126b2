#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QPropertyAnimation;

namespace SableQt {

// The base of the navigation items: a route key, compacted to the 48-pixel strip or not,
// selected, or about to be selected while the panel's indicator slides towards it.
class NavigationWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString routeKey READ routeKey WRITE setRouteKey)
    Q_PROPERTY(bool compacted READ isCompacted WRITE setCompacted)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool aboutSelected READ isAboutSelected WRITE setAboutSelected)

public:
    explicit NavigationWidget(bool isSelectable = true, QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    bool isCompacted() const { return m_isCompacted; }
    bool isSelected() const { return m_isSelected; }
    bool isAboutSelected() const { return m_isAboutSelected; }
    bool isSelectable() const { return m_isSelectable; }
    bool isPressed() const { return m_isPressed; }
    bool isEnter() const { return m_isEnter; }
    int expandWidth() const { return m_expandWidth; }
    void setExpandWidth(int width);

    QSize sizeHint() const override;
    // Where the panel's indicator sits on this item, in item coordinates.
    virtual QRectF indicatorRect() const;

Q_SIGNALS:
    void clicked(bool triggered = true);
    void selectedChanged(bool selected);

public Q_SLOTS:
    void setRouteKey(const QString &key);
    virtual void setCompacted(bool compacted);
    virtual void setSelected(bool selected);
    virtual void setAboutSelected(bool aboutSelected);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    void drawHoverBackground(QPainter *painter) const;
    static void drawNavigationIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, bool disabled);

    QString m_routeKey;
    int m_expandWidth = 312;
    bool m_isSelectable;
    bool m_isCompacted = true;
    bool m_isSelected = false;
    bool m_isAboutSelected = false;
    bool m_isPressed = false;
    bool m_isEnter = false;
};

// The menu and return buttons of the panel: an icon, never wider than the strip.
class NavigationToolButton : public NavigationWidget
{
    Q_OBJECT

public:
    explicit NavigationToolButton(const QIcon &icon, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    void setCompacted(bool compacted) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
};

// A page entry of the panel: icon and text, and child entries below it behind a chevron.
class NavigationTreeWidget : public NavigationWidget
{
    Q_OBJECT
    Q_PROPERTY(double arrowAngle READ arrowAngle WRITE setArrowAngle)

public:
    NavigationTreeWidget(const QIcon &icon, const QString &text, bool isSelectable, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    QString text() const { return m_text; }
    bool isExpanded() const { return m_isExpanded; }
    double arrowAngle() const { return m_arrowAngle; }
    NavigationTreeWidget *treeParent() const { return m_treeParent; }
    QList<NavigationTreeWidget *> treeChildren() const { return m_treeChildren; }
    int depth() const;

    QSize sizeHint() const override;
    QRectF indicatorRect() const override;
    void insertChild(int index, NavigationTreeWidget *child);
    void removeChild(NavigationTreeWidget *child);

public Q_SLOTS:
    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void setCompacted(bool compacted) override;
    void setExpanded(bool expanded, bool ani = false);
    void setArrowAngle(double angle);
    void onExpandAnimationFinished();

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateChildrenGeometry();
    bool isRowHovered() const;
    void updateHeaderHover();
    // Selected itself, or holding a hidden child whose branch holds the selection.
    bool showsIndicator() const;
    bool hasSelectionInSubtree() const;

    QIcon m_icon;
    QString m_text;
    bool m_isExpanded = false;
    double m_arrowAngle = 0.0;
    bool m_headerHovered = false;
    NavigationTreeWidget *m_treeParent = nullptr;
    QList<NavigationTreeWidget *> m_treeChildren;
    QPropertyAnimation *m_expandAni;
    QPropertyAnimation *m_rotateAni;
};

} // namespace SableQt
