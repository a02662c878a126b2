#pragma once

// What the X server shows of a popup window beside its card (the list of a menu, the frame of
// a tool tip), read back from the screen. A translucent window on a screen without a
// compositing manager shows black wherever it leaves a pixel transparent or half so: around
// the card, where its shadow would be, and in the card's rounded corners. A popup drawn as an
// opaque card shows there what lies beneath it.
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace popupscreen {

inline bool nearlyBlack(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

inline bool nearColour(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The screen's pixels of an area in global coordinates.
inline QImage screenPixels(const QWidget *onScreen, const QRect &global)
{
    QScreen *screen = onScreen->screen();
    const QRect local = global.translated(-screen->geometry().topLeft());
    return screen->grabWindow(0, local.x(), local.y(), local.width(), local.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The card's place in global coordinates, from its window's geometry: under a window manager
// that places a frameless dialog itself, Qt's mapping to the screen may still hold the place
// the window was made at.
inline QRect cardRect(const QWidget *window, const QWidget *card)
{
    return QRect(window->geometry().topLeft() + card->mapTo(window, QPoint(0, 0)), card->size());
}

// What the screen shows of the popup's window outside its card: the window's pixels beside
// the card's rectangle and the card's four corner pixels, as far as they lie over `beneath`
// (global coordinates; what lies elsewhere may be black of its own), and how many of them
// show the colour expected there (when one is given).
struct Beside
{
    int looked = 0;
    int black = 0;
    int cornersBlack = 0;
    int expected = 0;
    QImage shown;
    QRect window; // global

    double blackShare() const { return looked ? double(black) / looked : 0; }
    double expectedShare() const { return looked ? double(expected) / looked : 0; }
    QString describe() const
    {
        return QStringLiteral("%1 of %2 pixels beside the card black, %3 of its corners")
            .arg(black).arg(looked).arg(cornersBlack);
    }
};

inline Beside besideCard(const QWidget *window, const QWidget *cardWidget, const QRegion &beneath, QRgb expected = 0)
{
    Beside beside;
    beside.window = window->frameGeometry();
    beside.shown = screenPixels(window, beside.window);
    if (beside.shown.isNull())
        return beside;
    const QRect card = cardRect(window, cardWidget);
    const QPoint corners[] = {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight()};
    for (int y = 0; y < beside.shown.height(); ++y) {
        for (int x = 0; x < beside.shown.width(); ++x) {
            const QPoint at = beside.window.topLeft() + QPoint(x, y);
            if (!beneath.contains(at))
                continue;
            bool corner = false;
            for (const QPoint &c : corners)
                corner = corner || c == at;
            if (card.contains(at) && !corner)
                continue;
            const QRgb pixel = beside.shown.pixel(x, y);
            const bool black = nearlyBlack(pixel);
            ++beside.looked;
            beside.black += black ? 1 : 0;
            beside.expected += expected && nearColour(pixel, expected, 12) ? 1 : 0;
            beside.cornersBlack += black && corner ? 1 : 0;
        }
    }
    return beside;
}

} // namespace popupscreen
