#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

namespace SableQt {

// The clickable base of the bar's parts: hover and press feedback, clicked on every release.
class BreadcrumbWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BreadcrumbWidget(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    friend class BreadcrumbBar;
    bool m_hovered = false;
    bool m_pressed = false;
};

// The button in front of the row while leading items are elided; it opens their menu.
class ElideButton : public BreadcrumbWidget
{
    Q_OBJECT

public:
    explicit ElideButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One entry of the path. With the spacing flag it keeps twice the bar's spacing in front of
// its text for the separator chevron.
class BreadcrumbItem : public BreadcrumbWidget
{
    Q_OBJECT

public:
    BreadcrumbItem(const QString &routeKey, const QString &text, bool spacingFlag, int spacing,
                   QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    QString text() const { return m_text; }
    bool isSelected() const { return m_selected; }
    bool hasSpacing() const { return m_spacingFlag; }
    int spacing() const { return m_spacing; }

    void setText(const QString &text);
    void setSpacing(int spacing);
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_routeKey;
    QString m_text;
    bool m_spacingFlag;
    int m_spacing;
    bool m_selected = false;
};

// A navigation path as a row of items; when the row is wider than the bar the leading items
// hide behind an elision button whose menu lists them. Choosing an item makes it current and
// drops every item after it.
class BreadcrumbBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)

public:
    Q_INVOKABLE explicit BreadcrumbBar(QWidget *parent = nullptr);

    // Appends an item for the route key (a key already present is replaced) and lays out.
    BreadcrumbItem *addItem(const QString &routeKey, const QString &text);
    BreadcrumbItem *item(const QString &routeKey) const { return m_itemMap.value(routeKey); }
    QList<BreadcrumbItem *> items() const { return m_items; }
    QList<BreadcrumbItem *> hiddenItems() const { return m_hiddenItems; }
    BreadcrumbItem *currentItem() const;
    ElideButton *elideButton() const { return m_elideButton; }
    int currentIndex() const { return m_currentIndex; }
    int spacing() const { return m_spacing; }

Q_SIGNALS:
    void currentIndexChanged(int index);
    void currentItemChanged(const QString &routeKey);

public Q_SLOTS:
    void setCurrentIndex(int index);
    void setCurrentItem(const QString &routeKey);
    void setSpacing(int spacing);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layoutItems();
    void showHiddenItemsMenu();
    void removeItem(BreadcrumbItem *item);

    QHash<QString, BreadcrumbItem *> m_itemMap;
    QList<BreadcrumbItem *> m_items;
    QList<BreadcrumbItem *> m_hiddenItems;
    ElideButton *m_elideButton = nullptr;
    int m_spacing = 10;
    int m_currentIndex = -1;
};

} // namespace SableQt
