/*
 * Declares the bar and its button, tied together by route keys: the bar maps each key to a widget
 * and remembers the current one. Selected colours and text visibility exist in both classes, the
 * bar's values being passed down to its buttons. The selected state itself is kept by the
 * NavigationWidget base.
 */
#pragma once

#include "kit/components/navigation/navigationwidget.h"

#include <QColor>
#include <QHash>

class QVBoxLayout;

namespace SableQt {

class ScrollArea;

// A button of the navigation bar: icon above an optional text.
class NavigationBarPushButton : public NavigationWidget
{
    Q_OBJECT
    Q_PROPERTY(double iconOffset READ iconOffset WRITE setIconOffset)
    Q_PROPERTY(bool selectedTextVisible READ isSelectedTextVisible WRITE setSelectedTextVisible)

public:
    NavigationBarPushButton(const QIcon &icon, const QString &text, bool isSelectable, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    double iconOffset() const { return m_iconOffset; }
    bool isSelectedTextVisible() const { return m_selectedTextVisible; }
    void setIconOffset(double offset);

public Q_SLOTS:
    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void setSelectedIcon(const QIcon &icon);
    void setSelectedTextVisible(bool visible);
    void setSelectedColor(const QColor &light, const QColor &dark);
    void setSelected(bool selected) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    // While this is null, the selected button shows m_icon.
    QIcon m_selectedIcon;
    QString m_text;
    // The theme is read at paint time to choose between the two colours, so both are kept.
    QColor m_lightSelectedColor;
    QColor m_darkSelectedColor;
    bool m_selectedTextVisible = true;
    // Pixels added to the icon's y position; the text does not move.
    double m_iconOffset = 0.0;
};

// A narrow vertical bar of navigation buttons with one current route key.
class NavigationBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString currentRouteKey READ currentRouteKey)
    Q_PROPERTY(bool selectedTextVisible READ isSelectedTextVisible WRITE setSelectedTextVisible)

public:
    explicit NavigationBar(QWidget *parent = nullptr);

    QString currentRouteKey() const { return m_currentRouteKey; }
    bool isSelectedTextVisible() const { return m_selectedTextVisible; }
    // Returns null for an unknown key.
    NavigationWidget *widget(const QString &routeKey) const { return m_items.value(routeKey); }

Q_SIGNALS:
    void itemClicked(const QString &routeKey);
    // Sent by setCurrentItem() only when the key differs from the current one.
    void currentItemChanged(const QString &routeKey);

public Q_SLOTS:
    void setCurrentItem(const QString &routeKey);
    void setSelectedTextVisible(bool visible);
    void setIndicatorAnimationEnabled(bool enabled);
    void setSelectedColor(const QColor &light, const QColor &dark);

private:
    QVBoxLayout *m_vBoxLayout;
    QVBoxLayout *m_topLayout;
    QVBoxLayout *m_bottomLayout;
    // Installed on m_scrollWidget, unlike the three layouts above, which belong to the bar itself.
    QVBoxLayout *m_scrollLayout;
    QWidget *m_scrollWidget;
    ScrollArea *m_scrollArea;
    // A hash has no order, so iterating it says nothing about positions on the bar.
    QHash<QString, NavigationWidget *> m_items;
    // Empty until setCurrentItem() first accepts a key.
    QString m_currentRouteKey;
    QColor m_lightSelectedColor;
    QColor m_darkSelectedColor;
    bool m_selectedTextVisible = true;
    bool m_indicatorAnimationEnabled = true;
};

} // namespace SableQt
