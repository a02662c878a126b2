#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace SableQt {

// The base of the kit's text labels: the body type style, a text colour per theme.
// The text format stays Qt's automatic one: a caller showing device, peer or project text sets
// Qt::PlainText itself.
class SableLabelBase : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor lightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(QColor darkColor READ darkColor WRITE setDarkColor)
    Q_PROPERTY(int pixelFontSize READ pixelFontSize WRITE setPixelFontSize)
    Q_PROPERTY(bool strikeOut READ strikeOut WRITE setStrikeOut)
    Q_PROPERTY(bool underline READ underline WRITE setUnderline)

public:
    explicit SableLabelBase(QWidget *parent = nullptr);
    SableLabelBase(const QString &text, QWidget *parent = nullptr);

    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }
    int pixelFontSize() const { return font().pixelSize(); }
    bool strikeOut() const { return font().strikeOut(); }
    bool underline() const { return font().underline(); }

public Q_SLOTS:
    void setLightColor(QColor color);
    void setDarkColor(QColor color);
    void setTextColor(QColor light, QColor dark);
    void setPixelFontSize(int size);
    void setStrikeOut(bool strikeOut);
    void setUnderline(bool underline);

protected:
    // For the type styles: the label is styled once, with its own class.
    SableLabelBase(const QString &styleClass, int pixelSize, int weight, QWidget *parent);
    void setTypography(const QString &styleClass, int pixelSize, int weight);
    // Selectable text gets the kit's copy menu.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QColor m_lightColor = QColor(0, 0, 0);
    QColor m_darkColor = QColor(255, 255, 255);
};

class CaptionLabel : public SableLabelBase
{
public:
    explicit CaptionLabel(QWidget *parent = nullptr);
    CaptionLabel(const QString &text, QWidget *parent = nullptr);
};

class BodyLabel : public SableLabelBase
{
public:
    explicit BodyLabel(QWidget *parent = nullptr);
    BodyLabel(const QString &text, QWidget *parent = nullptr);
};

class StrongBodyLabel : public SableLabelBase
{
public:
    explicit StrongBodyLabel(QWidget *parent = nullptr);
    StrongBodyLabel(const QString &text, QWidget *parent = nullptr);
};

class SubtitleLabel : public SableLabelBase
{
public:
    explicit SubtitleLabel(QWidget *parent = nullptr);
    SubtitleLabel(const QString &text, QWidget *parent = nullptr);
};

class TitleLabel : public SableLabelBase
{
public:
    TitleLabel(const QString &text, QWidget *parent = nullptr);
};

// "QLabel[sqw=\"<class>\"]{color:rgba(r, g, b, a)}".
QString labelColorSheet(const QString &selector, const QColor &color);

// A flat button shown as a link; a click opens a valid url with the desktop services.
class HyperlinkLabel : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(bool underlineVisible READ isUnderlineVisible WRITE setUnderlineVisible)

public:
    explicit HyperlinkLabel(QWidget *parent = nullptr);
    HyperlinkLabel(const QUrl &url, const QString &text, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }
    bool isUnderlineVisible() const { return m_underlineVisible; }

public Q_SLOTS:
    void setUrl(const QUrl &url);
    void setUrl(const QString &url);
    void setUnderlineVisible(bool visible);

private:
    QUrl m_url;
    bool m_underlineVisible = false;
};

// Holds a pixmap, sized to it, drawn smoothly scaled into the label.
class PixmapLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PixmapLabel(QWidget *parent = nullptr);
    void setPixmap(const QPixmap &pixmap);
    QPixmap pixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};

} // namespace SableQt
