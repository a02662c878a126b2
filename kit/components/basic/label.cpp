/*
 * Builds the kit's text labels on one base that sets the font, the style class and a text colour
 * for each theme, and adds a link button and a pixmap label. The label constructors all end in
 * setTypography(), which has to come before setTextColor(), because the colour sheet's selector
 * reads the style class back from the sqw property. Size, strike-out and underline each edit a
 * copy of the current font, so they add up. The link button keeps its URL and checks it only on a
 * click.
 */
#include "kit/components/basic/label.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/components/menu/menuvariants.h"

#include <QContextMenuEvent>

#include <QDesktopServices>
#include <QPainter>

namespace SableQt {


// The multi-string arg() fills all places in one pass, so a %2 inside the selector would not be
// replaced. A selector S with opaque red gives S{color:rgba(255, 0, 0, 255)}; alpha runs from 0 to
// 255.
QString labelColorSheet(const QString &selector, const QColor &color)
{
    return QStringLiteral("%1{color:rgba(%2, %3, %4, %5)}")
        .arg(selector, QString::number(color.red()), QString::number(color.green()), QString::number(color.blue()),
             QString::number(color.alpha()));
}

SableLabelBase::SableLabelBase(QWidget *parent)
    : SableLabelBase(QStringLiteral("BodyLabel"), 14, 400, parent)
{
}

SableLabelBase::SableLabelBase(const QString &styleClass, int pixelSize, int weight, QWidget *parent)
    : QLabel(parent)
{
    setTypography(styleClass, pixelSize, weight);
}

SableLabelBase::SableLabelBase(const QString &text, QWidget *parent)
    : SableLabelBase(parent)
{
    setText(text);
}

void SableLabelBase::setTypography(const QString &styleClass, int pixelSize, int weight)
{
    setFont(getFont(pixelSize, weight));
    applyStyleClass(this, styleClass);
    // Recorded only: no colour sheet is written until setTextColor() is called.
    m_lightColor = QColor(0, 0, 0);
    m_darkColor = QColor(255, 255, 255);
}

void SableLabelBase::setTextColor(QColor light, QColor dark)
{
    m_lightColor = light;
    m_darkColor = dark;
    // Read at call time, so the sheets match the class the label has now.
    const QString selector = QStringLiteral("QLabel[sqw=\"%1\"]").arg(property("sqw").toString());
    setCustomStyleSheet(this, labelColorSheet(selector, light), labelColorSheet(selector, dark));
}

void SableLabelBase::contextMenuEvent(QContextMenuEvent *event)
{
    // By default a QLabel's text is not selectable, so the copy menu needs one of these flags set
    // first.
    if (!(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
        QLabel::contextMenuEvent(event);
        return;
    }
    auto *menu = new LabelContextMenu(this);
    // The menu deletes itself when closed, so each request builds a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

void SableLabelBase::setLightColor(QColor color)
{
    setTextColor(color, m_darkColor);
}

void SableLabelBase::setDarkColor(QColor color)
{
    setTextColor(m_lightColor, color);
}

void SableLabelBase::setPixelFontSize(int size)
{
    QFont f = font();
    // Qt ignores a size of 0 or less with a warning and keeps the old one.
    f.setPixelSize(size);
    setFont(f);
}

void SableLabelBase::setStrikeOut(bool strikeOut)
{
    QFont f = font();
    f.setStrikeOut(strikeOut);
    setFont(f);
}

void SableLabelBase::setUnderline(bool underline)
{
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

// #Class turns the class name into the style class, so renaming a class also changes which style
// rules match it.
#define SABLE_LABEL_CONSTRUCTORS(Class, pixelSize, weight)                                                         \
    Class::Class(QWidget *parent)                                                                                  \
        : SableLabelBase(QStringLiteral(#Class), pixelSize, weight, parent)                                        \
    {                                                                                                              \
    }                                                                                                              \
    Class::Class(const QString &text, QWidget *parent)                                                             \
        : Class(parent)                                                                                            \
    {                                                                                                              \
        setText(text);                                                                                             \
    }

SABLE_LABEL_CONSTRUCTORS(CaptionLabel, 12, 400)
SABLE_LABEL_CONSTRUCTORS(BodyLabel, 14, 400)
SABLE_LABEL_CONSTRUCTORS(StrongBodyLabel, 14, 600)
SABLE_LABEL_CONSTRUCTORS(SubtitleLabel, 20, 600)
#undef SABLE_LABEL_CONSTRUCTORS

TitleLabel::TitleLabel(const QString &text, QWidget *parent)
    : SableLabelBase(QStringLiteral("TitleLabel"), 28, 600, parent)
{
    setText(text);
}

HyperlinkLabel::HyperlinkLabel(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(getFont(14, 400));
    applyStyleClass(this, QStringLiteral("HyperlinkLabel"));
    connect(this, &QPushButton::clicked, this, [this] {
        // A QUrl that was never set is invalid, so a click then does nothing.
        if (m_url.isValid())
            QDesktopServices::openUrl(m_url);
    });
}

HyperlinkLabel::HyperlinkLabel(const QUrl &url, const QString &text, QWidget *parent)
    : HyperlinkLabel(parent)
{
    setText(text);
    setUrl(url);
}

void HyperlinkLabel::setUrl(const QUrl &url)
{
    m_url = url;
}

void HyperlinkLabel::setUrl(const QString &url)
{
    m_url = QUrl(url);
}

void HyperlinkLabel::setUnderlineVisible(bool visible)
{
    m_underlineVisible = visible;
    setProperty("underline", visible);
    QFont f = font();
    f.setUnderline(visible);
    setFont(f);
    // Qt does not match property selectors again by itself when a property changes, so the style
    // is refreshed after it is set.
    repolish(this);
}

PixmapLabel::PixmapLabel(QWidget *parent)
    : QLabel(parent)
{
}

// Hides QLabel's non-virtual setPixmap(): the base is never given the pixmap, and a call through a
// QLabel pointer would reach the base one instead.
void PixmapLabel::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    setFixedSize(pixmap.size());
    update();
}

void PixmapLabel::paintEvent(QPaintEvent *event)
{
    // Without a pixmap QLabel does the painting.
    if (m_pixmap.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.drawPixmap(rect(), m_pixmap);
}

} // namespace SableQt
