/*
 * Produces a blurred backdrop for a widget and blurs image files in a worker thread, both through
 * gaussianBlur. For the backdrop, grabImage captures the screen area and setImage blurs it once
 * and schedules an update; paintOn then only scales the stored result and lays the colour and
 * noise layers over it. The worker keeps a single request slot guarded by a mutex, and its loop
 * takes requests from the slot until none is pending. Results leave the worker through
 * blurFinished.
 */
#include "kit/components/acrylic/acrylicbrush.h"

#include <QGuiApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <vector>

namespace SableQt {

namespace {

const QImage &noiseImage()
{
    static const QImage noise(QStringLiteral(":/qsablewidgets/images/acrylic/noise.png"));
    return noise;
}

// One pass over n values spaced by stride, channel by channel; mirrored padding of r values.
void blurLine(uchar *data, int n, qsizetype stride, int channels, const std::vector<double> &kernel,
              std::vector<double> &buffer)
{
    const int r = int(kernel.size()) - 1;
    // The line is copied first because the results overwrite it in place; the caller's buffer is
    // reused to avoid an allocation per line.
    buffer.resize(size_t(n + 2 * r));
    for (int c = 0; c < channels; ++c) {
        for (int i = -r; i < n + r; ++i) {
            // Mirrors with a period of 2n, the edge value being repeated. For n = 4, index -1
            // becomes 7 and then 0, and index 4 becomes 3. The remainder keeps this valid even
            // when r is larger than n, and the correction below is needed because % can be
            // negative.
            qint64 j = i % (2 * qint64(n));
            if (j < 0)
                j += 2 * qint64(n);
            if (j >= n)
                j = 2 * qint64(n) - j - 1;
            buffer[size_t(i + r)] = data[j * stride + c];
        }
        for (int x = 0; x < n; ++x) {
            // v[0] is the value at x, with r padded values within reach on both sides.
            const double *v = buffer.data() + x + r;
            double sum = kernel[0] * v[0];
            for (int l = 1; l <= r; ++l)
                sum += kernel[size_t(l)] * (v[-l] + v[l]);
            data[qsizetype(x) * stride + c] = uchar(qBound(0.0, sum, 255.0));
        }
    }
}

} // namespace

QImage gaussianBlur(const QImage &source, double radius, double brightness, const QSize &maxSize)
{
    if (source.isNull())
        return QImage();
    QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                  : QImage::Format_RGB888);
    // Shrinks to fit and never enlarges: 800x600 with a limit of 400x400 has f = 0.5 and becomes
    // 400x300.
    if (maxSize.isValid()) {
        const double f = std::min(double(maxSize.width()) / image.width(), double(maxSize.height()) / image.height());
        if (image.width() * f < image.width())
            image = image.scaled(int(image.width() * f), int(image.height() * f), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    }
    // A side that truncates to 0 makes scaled() return a null image: 1000x10 limited to 50x50
    // would be 50x0.
    if (image.isNull())
        return image;
    const int bytes = image.format() == QImage::Format_RGBA8888 ? 4 : 3;
    const int w = image.width();
    const int h = image.height();
    // Zero or negative radii skip the blur, which also keeps the division by radius squared
    // defined.
    if (radius > 1e-15) {
        // The radius acts as the standard deviation. Radius 7 gives r = 28, so 57 values
        // contribute to each result.
        const int r = int(4 * radius + 0.5);
        std::vector<double> kernel(size_t(r) + 1);
        double total = 0;
        for (int i = 0; i <= r; ++i) {
            kernel[size_t(i)] = std::exp(-0.5 * i * i / (radius * radius));
            // Only the centre and one side are stored, so side weights count twice. Dividing by
            // this total makes the full kernel sum to 1, which keeps the overall brightness.
            total += i == 0 ? kernel[0] : 2 * kernel[size_t(i)];
        }
        for (double &k : kernel)
            k /= total;
        std::vector<double> buffer;
        const qsizetype line = image.bytesPerLine();
        // bits() detaches the image, so a source sharing its pixels is not altered.
        uchar *bits = image.bits();
        // Columns first, stepping by whole lines, then rows, stepping by pixels. Two
        // one-dimensional passes equal the two-dimensional Gaussian, apart from rounding, at far
        // lower cost.
        for (int x = 0; x < w; ++x)
            blurLine(bits + qsizetype(x) * bytes, h, line, 3, kernel, buffer);
        for (int y = 0; y < h; ++y)
            blurLine(bits + qsizetype(y) * line, w, bytes, 3, kernel, buffer);
    }
    if (brightness != 1.0) {
        for (int y = 0; y < h; ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    uchar &v = row[x * bytes + c];
                    v = uchar(qBound(0.0, v * brightness, 255.0));
                }
            }
        }
    }
    return image;
}

// The widget is kept as a plain pointer and is not owned, so it must outlive the brush. A negative
// radius becomes 0, which means no blur.
AcrylicBrush::AcrylicBrush(QWidget *device, int blurRadius, const QColor &tintColor, const QColor &luminosityColor,
                           double noiseOpacity)
    : m_device(device),
      m_blurRadius(std::max(blurRadius, 0)),
      m_tintColor(tintColor),
      m_luminosityColor(luminosityColor),
      m_noiseOpacity(qBound(0.0, noiseOpacity, 1.0))
{
}

bool AcrylicBrush::isAvailable()
{
    // The prefix test also covers variants such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void AcrylicBrush::grabImage(const QRect &globalRect)
{
    // The centre decides, so a rectangle spanning two screens is grabbed from one of them.
    QScreen *screen = QGuiApplication::screenAt(globalRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With nothing to grab, the previous image stays.
    if (!screen || globalRect.isEmpty())
        return;
    if (!isAvailable()) {
        // A null image makes paintOn fall back to the plain tint.
        setImage(QImage());
        return;
    }
    // grabWindow expects coordinates relative to the screen: on a screen starting at x = 1920,
    // global 2000 becomes 80.
    const QRect local = globalRect.translated(-screen->geometry().topLeft());
    setImage(screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage());
}

void AcrylicBrush::setImage(const QImage &image)
{
    m_blurredImage = gaussianBlur(image, m_blurRadius, 1.0, QSize());
    repaint();
}

void AcrylicBrush::repaint()
{
    if (m_device)
        m_device->update();
}

void AcrylicBrush::setClipPath(const QPainterPath &path)
{
    // An unchanged path schedules no update, so setting it again during painting does not cause
    // another repaint.
    if (path == m_clipPath)
        return;
    m_clipPath = path;
    repaint();
}

void AcrylicBrush::setTintColor(const QColor &color)
{
    if (color == m_tintColor)
        return;
    m_tintColor = color;
    repaint();
}

void AcrylicBrush::setLuminosityColor(const QColor &color)
{
    if (color == m_luminosityColor)
        return;
    m_luminosityColor = color;
    repaint();
}

void AcrylicBrush::paint(QPainter *painter)
{
    if (!m_device)
        return;
    // Pass the active painter when one is already open on the widget, since a widget cannot have
    // two at once. Without an argument the call must come from within the widget's paint event.
    if (painter) {
        paintOn(painter);
        return;
    }
    QPainter own(m_device);
    paintOn(&own);
}

void AcrylicBrush::paintOn(QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!m_clipPath.isEmpty())
        painter->setClipPath(m_clipPath);
    const QRect area = m_device->rect();
    if (m_blurredImage.isNull()) {
        // Full opacity, as there is no backdrop for the tint to mix with.
        QColor opaque = m_tintColor;
        opaque.setAlpha(255);
        painter->fillRect(area, opaque);
    } else {
        // The image covers the whole area and keeps its proportions; the excess falls off to the
        // right or at the bottom.
        painter->drawImage(QPoint(0, 0), m_blurredImage.scaled(area.size(), Qt::KeepAspectRatioByExpanding,
                                                                Qt::SmoothTransformation));
    }
    QImage texture(64, 64, QImage::Format_ARGB32_Premultiplied);
    texture.fill(m_luminosityColor);
    {
        // The inner block ends this painter before the texture is used as a brush.
        QPainter layer(&texture);
        layer.fillRect(texture.rect(), m_tintColor);
        // Applies to the noise only; the tint above was drawn with its own alpha.
        layer.setOpacity(m_noiseOpacity);
        layer.drawImage(texture.rect(), noiseImage());
    }
    painter->fillRect(area, QBrush(texture));
    painter->restore();
}

BlurCoverThread::BlurCoverThread(QObject *parent)
    : QThread(parent)
{
}

BlurCoverThread::~BlurCoverThread()
{
    // The thread must have left run() before the mutex and the request fields are destroyed.
    wait();
}

void BlurCoverThread::request(const QString &imagePath, int blurRadius, const QSize &maxSize)
{
    {
        QMutexLocker lock(&m_mutex);
        // Replaces a request not yet taken. If B and C arrive while A is being blurred, A is still
        // finished and emitted, B is dropped and C follows.
        m_imagePath = imagePath;
        m_blurRadius = blurRadius;
        m_maxSize = maxSize;
        m_pending = true;
        if (m_running)
            return; // the running loop picks the request up
        m_running = true;
    }
    wait(); // a loop that has just ended may not have left run() yet
    start();
}

void BlurCoverThread::run()
{
    for (;;) {
        QString path;
        int radius;
        QSize maxSize;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending) {
                // Cleared under the same lock that found nothing pending, so a request cannot slip
                // in between unseen: it is either picked up here or starts the thread again.
                m_running = false;
                return;
            }
            m_pending = false;
            // Copied so that the slow blur runs without the lock and request() does not wait for
            // it.
            path = m_imagePath;
            radius = m_blurRadius;
            maxSize = m_maxSize;
        }
        if (path.isEmpty())
            continue;
        // Emitted from the worker thread, so receivers living in another thread get it queued by
        // default. A file that cannot be read yields a null image.
        Q_EMIT blurFinished(gaussianBlur(QImage(path), radius, 0.85, maxSize));
    }
}

} // namespace SableQt
