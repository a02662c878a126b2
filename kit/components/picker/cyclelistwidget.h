#pragma once

#include "kit/common/sableicon.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QToolButton>

namespace SableQt {

class SmoothScrollBar;

// The arrow buttons at the top and bottom of a cycle list.
class ScrollButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(bool isPressed READ isPressed)

public:
    explicit ScrollButton(SableIcon icon, QWidget *parent = nullptr);

    SableIcon sableIcon() const { return m_icon; }
    void setSableIcon(SableIcon icon);
    bool isPressed() const { return m_isPressed; }
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SableIcon m_icon;
    bool m_isPressed = false;
};

// A picker column: a fixed number of equal rows with the current value in the middle one. It steps
// one value at a time with eased scrolling and loops endlessly when it holds more values than it
// shows.
class CycleListWidget : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(QSize itemSize READ itemSize WRITE setItemSize)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int visibleNumber READ visibleNumber WRITE setVisibleNumber)
    Q_PROPERTY(int scrollDuration READ scrollDuration WRITE setScrollDuration)
    Q_PROPERTY(bool cycle READ isCycle)
    Q_PROPERTY(bool scrollButtonRepeatEnabled READ isScrollButtonRepeatEnabled WRITE setScrollButtonRepeatEnabled)

public:
    CycleListWidget(const QStringList &items, const QSize &itemSize, Qt::Alignment alignment = Qt::AlignCenter,
                    QWidget *parent = nullptr);

    QSize itemSize() const { return m_itemSize; }
    void setItemSize(const QSize &size);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    int visibleNumber() const { return m_visibleNumber; }
    void setVisibleNumber(int number);
    int scrollDuration() const { return m_scrollDuration; }
    void setScrollDuration(int ms);
    bool isCycle() const { return m_cycle; }
    bool isScrollButtonRepeatEnabled() const { return m_repeatEnabled; }
    void setScrollButtonRepeatEnabled(bool enabled);

    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    int currentIndex() const { return m_currentIndex; }
    // Makes the row current without any signal; in cycle mode near either end it jumps to the same
    // value in the other copy.
    void setCurrentIndex(int index);
    void setSelectedItem(const QString &text);
    // Smooth-scrolls the item to the middle row and announces it; the hint is ignored.
    void scrollToItem(const QListWidgetItem *item, QAbstractItemView::ScrollHint hint = PositionAtCenter);

    ScrollButton *upButton() const { return m_upButton; }
    ScrollButton *downButton() const { return m_downButton; }
    SmoothScrollBar *smoothScrollBar() const { return m_vScrollBar; }

Q_SIGNALS:
    void cycleCurrentItemChanged(QListWidgetItem *item);
    void currentItemChanged(QListWidgetItem *item);

public Q_SLOTS:
    void scrollUp();
    void scrollDown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void stepTo(int row);
    void centreNow(int row);
    void onItemClicked(QListWidgetItem *item);

    QSize m_itemSize;
    Qt::Alignment m_alignment;
    int m_visibleNumber = 9;
    int m_scrollDuration = 250;
    bool m_cycle = false;
    bool m_repeatEnabled = true;
    QStringList m_items;
    int m_currentIndex = 0;
    QElapsedTimer m_timer;
    ScrollButton *m_upButton;
    ScrollButton *m_downButton;
    SmoothScrollBar *m_vScrollBar;
};

} // namespace SableQt
