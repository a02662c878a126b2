#include "kit/components/popupsurface.h"

#include "kit/common/compositing.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QVector>
#include <QWidget>

namespace SableQt {

namespace {

// What the card paints: the pixels it covers at all, one rectangle per run of a line, and the
// colour most of its fully covered pixels have (its background).
struct CardPixels
{
    QRegion covered;
    QColor background;
};

CardPixels cardPixels(const QImage &image)
{
    CardPixels pixels;
    QVector<QRect> runs;
    QHash<QRgb, int> opaque;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(line[x]) == 0)
                ++x;
            const int start = x;
            for (; x < image.width() && qAlpha(line[x]) != 0; ++x) {
                if (qAlpha(line[x]) == 255)
                    ++opaque[line[x]];
            }
            if (x > start)
                runs.append(QRect(start, y, x - start, 1));
        }
    }
    pixels.covered.setRects(runs.constData(), int(runs.size()));
    int most = 0;
    for (auto it = opaque.cbegin(); it != opaque.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            pixels.background = QColor::fromRgb(it.key());
        }
    }
    return pixels;
}

} // namespace

PopupSurface::PopupSurface(QWidget *window, QWidget *card)
    : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    setCard(card);
}

PopupSurface *PopupSurface::of(const QWidget *window)
{
    return window ? window->findChild<PopupSurface *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void PopupSurface::setCard(QWidget *card)
{
    if (card == m_card)
        return;
    setCardEffectOff(false);
    if (m_card && m_card != m_window)
        m_card->removeEventFilter(this);
    m_card = card ? card : m_window.data();
    if (m_card && m_card != m_window)
        m_card->installEventFilter(this);
    if (m_opaque && m_window && m_window->isVisible()) {
        setCardEffectOff(true);
        measureCard();
        applyMask();
    }
}

void PopupSurface::setWindowMask(const QRegion &mask)
{
    m_windowMask = mask;
    applyMask();
}

QRegion PopupSurface::shownRegion() const
{
    if (!m_opaque)
        return m_windowMask;
    // A card that paints nothing yet (not laid out) shows as its rectangle.
    QRegion shown = m_cardPixels.isEmpty() && m_card ? QRegion(m_card->rect()) : m_cardPixels;
    if (m_card && m_window && m_card != m_window)
        shown.translate(m_card->mapTo(m_window, QPoint(0, 0)));
    return m_windowMask.isEmpty() ? shown : shown & m_windowMask;
}

bool PopupSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show) {
        // Before the window is mapped: it never shows a frame with the black around the card.
        m_opaque = !windowsComposited();
        setCardEffectOff(m_opaque);
        if (m_opaque)
            measureCard();
        else
            m_cardPixels = QRegion();
        applyMask();
    } else if (m_opaque && watched == m_window && event->type() == QEvent::Paint) {
        // Beneath the card, before the window and the card paint: what the card paints half
        // covered (its border, the edge of its corners) is laid over its own background, not
        // over the nothing that shows black.
        QPainter painter(m_window);
        painter.setClipRegion(shownRegion() & static_cast<QPaintEvent *>(event)->region());
        painter.fillRect(m_window->rect(), m_cardBackground);
    } else if (m_opaque && watched == m_card && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // A card that slides inside its window (a menu's list) keeps its shape; a new size may
        // give it another.
        if (event->type() == QEvent::Resize && m_window && m_window->isVisible())
            measureCard();
        applyMask();
    }
    return QObject::eventFilter(watched, event);
}

void PopupSurface::measureCard()
{
    if (!m_card || m_card->size().isEmpty()) {
        m_cardPixels = QRegion();
        return;
    }
    // In the window's own pixels (one to a unit): the mask is given in those. As the window
    // draws it, with no background the card does not fill itself.
    QImage image(m_card->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    m_card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const CardPixels pixels = cardPixels(image);
    m_cardPixels = pixels.covered;
    m_cardBackground = pixels.background.isValid() ? pixels.background : m_card->palette().color(QPalette::Window);
}

void PopupSurface::setCardEffectOff(bool off)
{
    if (off) {
        QGraphicsEffect *effect = m_card ? m_card->graphicsEffect() : nullptr;
        if (effect && effect->isEnabled()) {
            effect->setEnabled(false);
            m_effectTurnedOff = effect;
        }
    } else if (m_effectTurnedOff) {
        m_effectTurnedOff->setEnabled(true);
        m_effectTurnedOff = nullptr;
    }
}

void PopupSurface::applyMask()
{
    if (!m_window)
        return;
    const QRegion shown = shownRegion();
    if (shown.isEmpty() && !m_opaque)
        m_window->clearMask();
    else if (!shown.isEmpty())
        m_window->setMask(shown);
    m_window->update();
}

} // namespace SableQt
