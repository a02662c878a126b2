/*
 * Declares the paging image view and its two fixed-orientation variants. The appearance and the
 * current index are properties, and the button opacities are properties as well so that the
 * animations can drive them. The variants differ only in the orientation they hand to the
 * protected constructor, which decides the edges the buttons sit on and the arrows they show.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QWidget>

class QPropertyAnimation;

namespace SableQt {

// One image of a list at a time, clipped to a rounded rectangle, with paging buttons over its
// edges that fade in while the mouse is over the view; the wheel pages too.
class FlipView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QSize itemSize READ itemSize WRITE setItemSize)
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(Qt::AspectRatioMode aspectRatioMode READ aspectRatioMode WRITE setAspectRatioMode)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(double previousButtonOpacity READ previousButtonOpacity WRITE setPreviousButtonOpacity)
    Q_PROPERTY(double nextButtonOpacity READ nextButtonOpacity WRITE setNextButtonOpacity)

public:
    Q_INVOKABLE explicit FlipView(QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    QSize itemSize() const { return m_itemSize; }
    int borderRadius() const { return m_borderRadius; }
    int spacing() const { return m_spacing; }
    Qt::AspectRatioMode aspectRatioMode() const { return m_aspectRatioMode; }
    int currentIndex() const { return m_currentIndex; }
    int count() const { return int(m_images.size()); }
    // Returns a null image for an index outside the list, including the -1 of an empty view.
    QImage image(int index) const { return m_images.value(index); }
    double previousButtonOpacity() const { return m_previousOpacity; }
    double nextButtonOpacity() const { return m_nextOpacity; }
    QPropertyAnimation *previousButtonAnimation() const { return m_previousAnimation; }
    QPropertyAnimation *nextButtonAnimation() const { return m_nextAnimation; }
    QRect previousButtonRect() const;
    QRect nextButtonRect() const;
    bool isHovered() const { return m_hovered; }
    bool isWheelLocked() const { return m_wheelLocked; }

    // Together with the fixed size policy this makes a layout give the view exactly the item size.
    QSize sizeHint() const override { return m_itemSize; }

Q_SIGNALS:
    // Emitted from changeIndex only; the first addImage and clear move the index without it.
    void currentIndexChanged(int index);

public Q_SLOTS:
    void setItemSize(const QSize &size);
    void setBorderRadius(int radius);
    void setSpacing(int spacing);
    void setAspectRatioMode(Qt::AspectRatioMode mode);
    void setCurrentIndex(int index);
    void setPreviousButtonOpacity(double opacity);
    void setNextButtonOpacity(double opacity);
    void scrollPrevious();
    void scrollNext();
    void addImage(const QImage &image);
    void addImage(const QPixmap &pixmap);
    // Reads the file (format from its content); false when nothing could be read.
    bool addImage(const QString &path);
    void addImages(const QList<QImage> &images);
    void addImages(const QList<QPixmap> &pixmaps);
    void addImages(const QStringList &paths);
    void clear();

protected:
    // The orientation has no setter, so it is fixed for the life of the view.
    FlipView(Qt::Orientation orientation, QWidget *parent);

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Callers may pass an index one step outside the list; it is dropped there.
    void changeIndex(int index);
    void updateButtons(bool animate);
    void refreshHover(const QPoint &pos);
    QPoint cursorPos() const;
    void paintButton(QPainter &painter, const QRect &rect, double opacity, bool pressed, bool previous);

    Qt::Orientation m_orientation;
    QSize m_itemSize{480, 270};
    int m_borderRadius = 0;
    int m_spacing = 0;
    // The default stretches an image to the item size.
    Qt::AspectRatioMode m_aspectRatioMode = Qt::IgnoreAspectRatio;
    QList<QImage> m_images;
    // It is -1 exactly while the list is empty, otherwise within 0 to count() - 1.
    int m_currentIndex = -1;
    // Both opacities stay within 0 to 1; at 0 the button is not painted.
    double m_previousOpacity = 0;
    double m_nextOpacity = 0;
    bool m_hovered = false;
    // Last known mouse position in widget coordinates; it counts only while m_hovered is true.
    QPoint m_mousePos;
    // Set by a left press on a usable button, and cleared by a release or by leaving.
    bool m_previousPressed = false;
    bool m_nextPressed = false;
    // True for 500 ms after a wheel step, during which further steps are swallowed.
    bool m_wheelLocked = false;
    // Both animations are children of the view, which deletes them.
    QPropertyAnimation *m_previousAnimation = nullptr;
    QPropertyAnimation *m_nextAnimation = nullptr;
};

// Paging buttons at the left and right edges.
class HorizontalFlipView : public FlipView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit HorizontalFlipView(QWidget *parent = nullptr);
};

// Paging buttons at the top and bottom edges.
class VerticalFlipView : public FlipView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit VerticalFlipView(QWidget *parent = nullptr);
};

} // namespace SableQt
