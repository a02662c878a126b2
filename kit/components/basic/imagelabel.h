#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

namespace SableQt {

// Shows an image, a pixmap, an image file or an animated file, optionally with rounded corners.
class ImageLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(int topLeftRadius READ topLeftRadius WRITE setTopLeftRadius)
    Q_PROPERTY(int topRightRadius READ topRightRadius WRITE setTopRightRadius)
    Q_PROPERTY(int bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius)
    Q_PROPERTY(int bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius)

public:
    explicit ImageLabel(QWidget *parent = nullptr);
    ImageLabel(const QImage &image, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // The running movie, or null.
    QMovie *movie() const { return m_movie; }

    virtual void setImage(const QImage &image);
    void setPixmap(const QPixmap &pixmap);
    // An animated file becomes a movie, anything else is read as an image; false when it cannot be shown.
    virtual bool setImagePath(const QString &path);
    // Takes ownership of the movie and starts it.
    void setMovie(QMovie *movie);

    void scaledToWidth(int width);
    void scaledToHeight(int height);
    void setScaledSize(const QSize &size);

    void setBorderRadius(int radius);
    void setBorderRadius(int topLeft, int topRight, int bottomLeft, int bottomRight);
    void setTopLeftRadius(int radius);
    void setTopRightRadius(int radius);
    void setBottomLeftRadius(int radius);
    void setBottomRightRadius(int radius);
    int borderRadius() const { return m_radii[0]; }
    int topLeftRadius() const { return m_radii[0]; }
    int topRightRadius() const { return m_radii[1]; }
    int bottomLeftRadius() const { return m_radii[2]; }
    int bottomRightRadius() const { return m_radii[3]; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void stopMovie();
    // The image scaled to the given device-pixel size, cached while neither changes.
    const QImage &scaledImage(const QSize &size, Qt::AspectRatioMode mode);

    QImage m_image;

private:
    void setRadius(int index, int radius);
    // Fixes the size and scales a running movie alike.
    void scaleKeepingMovie(const QSize &size);

    QImage m_scaled;
    qint64 m_scaledKey = 0;
    Qt::AspectRatioMode m_scaledMode = Qt::IgnoreAspectRatio;
    int m_radii[4] = {0, 0, 0, 0}; // top-left, top-right, bottom-left, bottom-right
    QPointer<QMovie> m_movie;
};

// A circular avatar: an image (also from an http/https URL) or the first letter of a text on a disc.
class AvatarWidget : public ImageLabel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit AvatarWidget(QWidget *parent = nullptr);
    AvatarWidget(const QImage &image, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    int radius() const { return m_radius; }
    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }
    QSize sizeHint() const override;

    void setImage(const QImage &image) override;
    // An http/https URL with a host is downloaded; any other text is a file for setMoviePath.
    bool setImage(const QString &text) { return setImagePath(text); }
    bool setImagePath(const QString &text) override;
    void setImageUrl(const QUrl &url);
    bool setMoviePath(const QString &path);
    void setGif(const QString &path) { setMoviePath(path); }

public Q_SLOTS:
    void setText(const QString &text);
    void setRadius(int radius);
    void setBackgroundColor(QColor light, QColor dark);

Q_SIGNALS:
    void radiusChanged(int radius);
    void imageLoaded(const QImage &image);
    void imageLoadFailed(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyRadius();
    void abortDownload();
    void onReplyFinished(QNetworkReply *reply, const QUrl &url);

    QString m_text;
    int m_radius = 48;
    QColor m_lightBackground = QColor(0, 0, 0, 50);
    QColor m_darkBackground = QColor(255, 255, 255, 50);
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

} // namespace SableQt
