#pragma once

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QPainterPath>
#include <QThread>

class QPainter;
class QWidget;

namespace SableQt {

// Separable Gaussian blur of the colour channels (alpha untouched), mirrored at the edges,
// kernel up to four standard deviations. An invalid maxSize keeps the size.
QImage gaussianBlur(const QImage &image, double radius, double brightness = 1.0, const QSize &maxSize = QSize());

// The acrylic material of one widget: the screen behind it, blurred once per grab, under a
// luminosity, a tint and a faint noise layer.
class AcrylicBrush
{
public:
    AcrylicBrush(QWidget *device, int blurRadius, const QColor &tintColor = QColor(242, 242, 242, 150),
                 const QColor &luminosityColor = QColor(255, 255, 255, 10), double noiseOpacity = 0.03);

    // Screen grabbing is not possible on Wayland.
    static bool isAvailable();
    void grabImage(const QRect &globalRect);
    void setImage(const QImage &image);
    void paint(QPainter *painter = nullptr);

    void setClipPath(const QPainterPath &path);
    void setTintColor(const QColor &color);
    void setLuminosityColor(const QColor &color);

    QWidget *device() const { return m_device; }
    QImage blurredImage() const { return m_blurredImage; }
    int blurRadius() const { return m_blurRadius; }
    QColor tintColor() const { return m_tintColor; }
    QColor luminosityColor() const { return m_luminosityColor; }
    double noiseOpacity() const { return m_noiseOpacity; }
    QPainterPath clipPath() const { return m_clipPath; }

private:
    void paintOn(QPainter *painter);
    void repaint();

    QWidget *m_device;
    QImage m_blurredImage;
    int m_blurRadius;
    QColor m_tintColor;
    QColor m_luminosityColor;
    double m_noiseOpacity;
    QPainterPath m_clipPath;
};

// Blurs an image file in a worker thread; the latest request posted while it runs wins.
class BlurCoverThread : public QThread
{
    Q_OBJECT

public:
    explicit BlurCoverThread(QObject *parent = nullptr);
    ~BlurCoverThread() override;

    // Posts a request (under the mutex) and starts the thread when it is idle.
    void request(const QString &imagePath, int blurRadius = 7, const QSize &maxSize = QSize());

Q_SIGNALS:
    void blurFinished(QImage image);

protected:
    void run() override;

private:
    QMutex m_mutex;
    QString m_imagePath;
    int m_blurRadius = 7;
    QSize m_maxSize;
    bool m_pending = false;
    bool m_running = false;
};

} // namespace SableQt
