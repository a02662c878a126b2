#pragma once

#include "kit/components/buttons/button.h"

#include <QHash>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QPropertyAnimation;
class QVariantAnimation;

namespace SableQt {

// One header of a pivot; "isSelected" tells the sheet whether it is the current one.
class PivotItem : public PushButton
{
    Q_OBJECT
    Q_PROPERTY(QString routeKey READ routeKey WRITE setRouteKey)

public:
    explicit PivotItem(QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    void setRouteKey(const QString &key) { m_routeKey = key; }

private:
    QString m_routeKey;
};

// A row of text headers with a short accent bar under the current one; the bar stretches
// over to a newly chosen header and shrinks onto it.
class Pivot : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString currentItem READ currentItem WRITE setCurrentItem NOTIFY currentItemChanged)
    Q_PROPERTY(QRect indicatorGeometry READ indicatorGeometry WRITE setIndicatorGeometry)

public:
    explicit Pivot(QWidget *parent = nullptr);

    QAbstractButton *addItem(const QString &routeKey, const QString &text);
    QAbstractButton *insertItem(int index, const QString &routeKey, const QString &text);
    QAbstractButton *item(const QString &routeKey) const;
    QString currentItem() const { return m_currentRouteKey; }
    QRect indicatorGeometry() const { return m_indicatorGeometry; }
    void setIndicatorGeometry(const QRect &rect);
    QVariantAnimation *animation() const { return m_ani; }
    // Where the bar belongs under the current item; null without one.
    QRect currentIndicatorRect() const;

Q_SIGNALS:
    void currentItemChanged(const QString &routeKey);
    void itemClicked(const QString &routeKey);

public Q_SLOTS:
    virtual QAbstractButton *createItem(const QString &routeKey, const QString &text);
    void setCurrentItem(const QString &routeKey);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Slide straight instead of stretching (the segmented widgets).
    void setSlideMode(bool slide) { m_slideMode = slide; }
    QAbstractButton *currentButton() const { return m_items.value(m_currentRouteKey); }

private:
    void step(const QVariant &value);
    void followLayout();

    QButtonGroup *m_buttonGroup;
    QHBoxLayout *m_hBoxLayout;
    QHash<QString, QAbstractButton *> m_items;
    QString m_currentRouteKey;
    QVariantAnimation *m_ani;
    QRect m_indicatorGeometry;
    QRectF m_startRect;
    QRectF m_endRect;
    bool m_slideMode = false;
};

class SegmentedItem : public PivotItem
{
    Q_OBJECT

public:
    explicit SegmentedItem(QWidget *parent = nullptr);
};

class SegmentedToolItem : public PivotItem
{
    Q_OBJECT

public:
    explicit SegmentedToolItem(const QIcon &icon, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A framed row of equal segments: the current one is a raised box with a short accent bar,
// and the selection glides to a newly chosen segment.
class SegmentedWidget : public Pivot
{
    Q_OBJECT

public:
    explicit SegmentedWidget(QWidget *parent = nullptr);

    QAbstractButton *createItem(const QString &routeKey, const QString &text) override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Icon segments; the item factory makes icon-less segments, icons are set on the items.
class SegmentedToolWidget : public SegmentedWidget
{
    Q_OBJECT

public:
    explicit SegmentedToolWidget(QWidget *parent = nullptr);

    QAbstractButton *createItem(const QString &routeKey, const QString &text) override;
};

// A row of icon toggles whose current one sits on a filled accent box that glides.
class SegmentedToggleToolWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString currentItem READ currentItem WRITE setCurrentItem NOTIFY currentItemChanged)
    Q_PROPERTY(QRect selectionGeometry READ selectionGeometry WRITE setSelectionGeometry)

public:
    explicit SegmentedToggleToolWidget(QWidget *parent = nullptr);

    // Adds an icon toggle; null for an empty or a used route key.
    QAbstractButton *addItem(const QString &routeKey, const QIcon &icon);
    QAbstractButton *item(const QString &routeKey) const { return m_items.value(routeKey); }
    QString currentItem() const { return m_currentRouteKey; }
    QRect selectionGeometry() const { return m_selectionGeometry; }
    void setSelectionGeometry(const QRect &rect);
    QPropertyAnimation *slideAnimation() const { return m_slideAni; }

Q_SIGNALS:
    void currentItemChanged(const QString &routeKey);
    void itemClicked(const QString &routeKey);

public Q_SLOTS:
    void setCurrentItem(const QString &routeKey);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect currentButtonGeometry() const;

    QButtonGroup *m_buttonGroup;
    QHBoxLayout *m_hBoxLayout;
    QPropertyAnimation *m_slideAni;
    QList<QAbstractButton *> m_itemList;
    QHash<QString, QAbstractButton *> m_items;
    QString m_currentRouteKey;
    QRect m_selectionGeometry;
};

} // namespace SableQt
