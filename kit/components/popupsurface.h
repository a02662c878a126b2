#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRegion>

class QGraphicsEffect;
class QWidget;

namespace SableQt {

// How a popup window (a menu, a drop-down list, a tool tip, a flyout, a picker, a frameless
// dialog) shows its card, the child that is all the user sees of it. Where windows are
// composited the window stays translucent, its shadow around the card. Elsewhere what a window
// leaves transparent shows black, so the window is cut to the pixels the card paints, laid
// over the card's own background where it paints them half (its border, the edge of its
// corners): the card with its rounded corners and nothing around it. The card's graphics effect
// (a shadow, a fade) is off while it is. Which of the two is decided each time the window shows.
class PopupSurface : public QObject
{
    Q_OBJECT

public:
    // The card is a child of the window or the window itself. The surface is a child of the
    // window and watches both.
    PopupSurface(QWidget *window, QWidget *card);

    void setCard(QWidget *card);
    QWidget *card() const { return m_card; }
    // Whether the window is cut to its card, as decided at its last showing.
    bool isOpaque() const { return m_opaque; }
    // A mask the popup gives its window itself (a reveal): the window shows its part of the
    // card. An empty region is no mask.
    void setWindowMask(const QRegion &mask);
    // What the window shows now of itself, in its own coordinates: the card's pixels (within
    // the popup's own mask), or an empty region for all of it.
    QRegion shownRegion() const;

    // The surface of a popup window; null for a window without one.
    static PopupSurface *of(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void measureCard();
    void applyMask();
    void setCardEffectOff(bool off);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_card;
    QRegion m_cardPixels; // the pixels the card paints, in the card's coordinates
    QColor m_cardBackground;
    QRegion m_windowMask;
    QPointer<QGraphicsEffect> m_effectTurnedOff;
    bool m_opaque = false;
};

} // namespace SableQt
