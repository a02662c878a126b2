/*
 * Shows still or animated pictures in a label, and builds a round avatar on top that can also
 * download its picture. Whatever the source, the current picture ends up in m_image, and painting
 * reads nothing else; a movie overwrites it with each frame. Setting a new picture first stops the
 * running movie, and the avatar also drops a pending download, so an old source cannot overwrite a
 * newer one. The base class sizes itself to the picture, so the avatar calls applyRadius
 * afterwards to get its circle's size back.
 */
#include "kit/components/basic/imagelabel.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace SableQt {

namespace {

// A rectangle whose corners are quarter circles of the given radii.
QPainterPath roundedPath(const QRectF &r, const int radii[4])
{
    const qreal tl = radii[0], tr = radii[1], bl = radii[2], br = radii[3];
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Angles run counter-clockwise from three o'clock, so each corner sweeps -90 degrees to follow
    // the clockwise outline. The arc's box is twice the radius wide; with radius 0 it shrinks to a
    // point and the corner stays square.
    path.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

ImageLabel::ImageLabel(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    applyStyleClass(this, QStringLiteral("ImageLabel"));
}

ImageLabel::ImageLabel(const QImage &image, QWidget *parent)
    : ImageLabel(parent)
{
    // Qualified, as a virtual call in a constructor would not reach a subclass override anyway.
    ImageLabel::setImage(image);
}

void ImageLabel::stopMovie()
{
    if (!m_movie)
        return;
    QMovie *movie = m_movie;
    // Cleared before stop(), so that a signal sent while stopping finds no current movie and the
    // frame handler does nothing.
    m_movie = nullptr;
    movie->stop();
    movie->disconnect(this);
    // May run from the movie's own signal: let it return first.
    movie->deleteLater();
}

void ImageLabel::setImage(const QImage &image)
{
    stopMovie();
    m_image = image;
    setFixedSize(image.size());
    update();
}

void ImageLabel::setPixmap(const QPixmap &pixmap)
{
    setImage(pixmap.toImage());
}

// Looks for animation support first, since QImage would read just one frame of such a file. On
// failure it returns false with the picture shown so far left in place. The still image goes
// through the virtual setImage, so a subclass override applies.
bool ImageLabel::setImagePath(const QString &path)
{
    if (QImageReader(path).supportsAnimation()) {
        auto *movie = new QMovie(path, QByteArray(), this);
        if (!movie->isValid()) {
            delete movie;
            return false;
        }
        setMovie(movie);
        return true;
    }
    const QImage image(path);
    if (image.isNull())
        return false;
    setImage(image);
    return true;
}

void ImageLabel::setMovie(QMovie *movie)
{
    // Setting the current movie again must do nothing: stopMovie would schedule the deletion of
    // the very object about to be used.
    if (!movie || movie == m_movie)
        return;
    stopMovie();
    m_movie = movie;
    movie->setParent(this);
    connect(movie, &QMovie::frameChanged, this, [this] {
        if (m_movie) {
            m_image = m_movie->currentImage();
            update();
        }
    });
    movie->start();
    // Fetches a frame at once, because the label takes its fixed size from it.
    m_image = movie->currentImage();
    setFixedSize(m_image.size());
    update();
}

void ImageLabel::scaleKeepingMovie(const QSize &size)
{
    setFixedSize(size);
    if (m_movie)
        m_movie->setScaledSize(size);
}

void ImageLabel::scaledToWidth(int width)
{
    // Keeps the proportions: an image of 400 x 200 at width 100 becomes 100 x 50. The null check
    // also prevents a division by zero.
    if (!m_image.isNull())
        scaleKeepingMovie(QSize(width, int(width * qreal(m_image.height()) / m_image.width())));
}

void ImageLabel::scaledToHeight(int height)
{
    if (!m_image.isNull())
        scaleKeepingMovie(QSize(int(height * qreal(m_image.width()) / m_image.height()), height));
}

void ImageLabel::setScaledSize(const QSize &size)
{
    if (m_image.isNull())
        return;
    setFixedSize(size);
}

// Index order is that of m_radii: top-left, top-right, bottom-left, bottom-right. Negative radii
// become 0.
void ImageLabel::setRadius(int index, int radius)
{
    m_radii[index] = std::max(0, radius);
    update();
}

void ImageLabel::setBorderRadius(int radius)
{
    setBorderRadius(radius, radius, radius, radius);
}

void ImageLabel::setBorderRadius(int topLeft, int topRight, int bottomLeft, int bottomRight)
{
    setRadius(0, topLeft);
    setRadius(1, topRight);
    setRadius(2, bottomLeft);
    setRadius(3, bottomRight);
}

void ImageLabel::setTopLeftRadius(int radius) { setRadius(0, radius); }
void ImageLabel::setTopRightRadius(int radius) { setRadius(1, radius); }
void ImageLabel::setBottomLeftRadius(int radius) { setRadius(2, radius); }
void ImageLabel::setBottomRightRadius(int radius) { setRadius(3, radius); }

// Smooth scaling is costly, so the result is reused until size, mode or picture changes. The
// cacheKey differs for each new movie frame. The returned reference points at the member and its
// content changes with the next rescale.
const QImage &ImageLabel::scaledImage(const QSize &size, Qt::AspectRatioMode mode)
{
    if (m_scaled.isNull() || m_scaled.size() != size || m_scaledKey != m_image.cacheKey() || m_scaledMode != mode) {
        m_scaled = m_image.scaled(size, mode, Qt::SmoothTransformation);
        m_scaledKey = m_image.cacheKey();
        m_scaledMode = mode;
    }
    return m_scaled;
}

void ImageLabel::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal dpr = devicePixelRatioF();
    // Scales to device pixels and draws into the logical rectangle, which keeps the picture sharp:
    // a 100 x 50 label at ratio 1.5 gets 150 x 75 pixels.
    const QImage &scaled =
        scaledImage(QSize(qRound(width() * dpr), qRound(height() * dpr)), Qt::IgnoreAspectRatio);
    if (*std::max_element(m_radii, m_radii + 4) > 0)
        painter.setClipPath(roundedPath(rect(), m_radii));
    painter.drawImage(rect(), scaled);
}

void ImageLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label does not count, so the user can cancel a click by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

AvatarWidget::AvatarWidget(QWidget *parent)
    : ImageLabel(parent)
{
    applyStyleClass(this, QStringLiteral("AvatarWidget"));
    applyRadius();
    // The disc and letter colours depend on the theme, which paintEvent reads anew each time, so a
    // repaint is enough.
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, qOverload<>(&QWidget::update));
}

AvatarWidget::AvatarWidget(const QImage &image, QWidget *parent)
    : AvatarWidget(parent)
{
    setImage(image);
}

QSize AvatarWidget::sizeHint() const
{
    return QSize(2 * m_radius, 2 * m_radius);
}

// Makes the widget a square of twice the radius, 96 for the default 48, and ties the letter's font
// to the radius. It has to run after every base class call that resizes to the picture.
void AvatarWidget::applyRadius()
{
    setFont(getFont(m_radius, 400));
    setFixedSize(2 * m_radius, 2 * m_radius);
    update();
}

void AvatarWidget::setRadius(int radius)
{
    // Clamped before the comparison, so 0 and -5 both count as 1 and emit nothing if the radius is
    // 1 already.
    radius = std::max(1, radius);
    if (radius == m_radius)
        return;
    m_radius = radius;
    applyRadius();
    Q_EMIT radiusChanged(radius);
}

void AvatarWidget::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void AvatarWidget::setBackgroundColor(QColor light, QColor dark)
{
    m_lightBackground = light;
    m_darkBackground = dark;
    update();
}

void AvatarWidget::setImage(const QImage &image)
{
    abortDownload();
    ImageLabel::setImage(image);
    applyRadius();
}

// For a web address, true means that the download was requested; the outcome comes later through
// imageLoaded or imageLoadFailed.
bool AvatarWidget::setImagePath(const QString &text)
{
    const QUrl url(text);
    if (isWebUrl(url)) {
        setImageUrl(url);
        return true;
    }
    return setMoviePath(text);
}

bool AvatarWidget::setMoviePath(const QString &path)
{
    abortDownload();
    if (!QImageReader(path).supportsAnimation())
        return ImageLabel::setImagePath(path);
    auto *movie = new QMovie(path, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    movie->setScaledSize(size());
    setMovie(movie);
    applyRadius();
    return true;
}

void AvatarWidget::abortDownload()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Disconnected before abort(), because abort() emits finished and would otherwise report a
    // failed load for a download dropped on purpose.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void AvatarWidget::setImageUrl(const QUrl &url)
{
    if (!isWebUrl(url))
        return;
    // Stops the movie but keeps m_image, so its last frame stays visible until the new picture
    // arrives, and also if the download fails.
    stopMovie();
    abortDownload();
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Follows redirects, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReplyFinished(reply, url); });
}

void AvatarWidget::onReplyFinished(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    // A reply that is no longer the current one is dropped without a signal.
    if (reply != m_reply)
        return;
    // Cleared before the signals, so a slot can start another download at once without aborting
    // this finished reply. The reply itself lives on until the event loop deletes it, so readAll()
    // below still works.
    m_reply = nullptr;
    QImage image;
    if (reply->error() != QNetworkReply::NoError || !image.loadFromData(reply->readAll())) {
        Q_EMIT imageLoadFailed(url);
        return;
    }
    ImageLabel::setImage(image);
    applyRadius();
    Q_EMIT imageLoaded(image);
}

void AvatarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    if (m_image.isNull()) {
        if (m_text.isEmpty())
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? m_darkBackground : m_lightBackground);
        painter.drawEllipse(rect());
        painter.setFont(font());
        painter.setPen(dark ? Qt::white : Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, m_text.left(1).toUpper());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // Scales until the picture covers the whole square, then cuts out the middle. With radius 48
    // at ratio 1.5 the side is 144: a 400 x 200 image becomes 288 x 144, and the copy starts at x
    // = 72, y = 0.
    const QImage &scaled =
        scaledImage(QSize(qRound(width() * dpr), qRound(height() * dpr)), Qt::KeepAspectRatioByExpanding);
    const int side = qRound(2 * m_radius * dpr);
    QImage square = scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    painter.drawImage(rect(), square);
}

} // namespace SableQt
