#include "gui/elidedwidgets.h"

#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>

#include <cmath>
#include <vector>

namespace vtl {

namespace {

const QChar kEllipsis(0x2026);
constexpr int kShortText = 6;

// Device and peer texts are shown as written, never as markup.
QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// While its text is cut, a widget's tool tip holds the whole text; a tool tip its owner set
// (anything but the one last set here) is left alone.
void followElision(QWidget *widget, QString &autoToolTip, bool elided, const QString &text)
{
    if (!widget->toolTip().isEmpty() && widget->toolTip() != autoToolTip)
        return;
    const QString tip = elided ? plainToolTip(text) : QString();
    autoToolTip = tip;
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

int elisions = 0;

} // namespace

const QString &ElidedText::shown(const QString &text, const QFont &font, int width) const
{
    if (width != m_width || text != m_text || font != m_font) {
        m_shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
        m_text = text;
        m_font = font;
        m_width = width;
        ++elisions;
    }
    return m_shown;
}

int elisionsForTests()
{
    return elisions;
}

// ---------------------------------------------------------------- ElidedLabel

ElidedLabel::ElidedLabel(QWidget *parent)
    : SableQt::CaptionLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setTextAndToolTip(const QString &text, const QString &toolTip)
{
    m_ownToolTip = toolTip;
    setText(text);
    updateToolTip();
}

QString ElidedLabel::shownText() const
{
    return m_elided.shown(text(), font(), std::max(0, contentsRect().width()));
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis; the rest of the text is cut rather than asked for.
    const QSize base = SableQt::CaptionLabel::minimumSizeHint();
    return QSize(std::min(base.width(), fontMetrics().horizontalAdvance(kEllipsis)), base.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, contentsRect(), int(align), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    SableQt::CaptionLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    SableQt::CaptionLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    QString tip = m_ownToolTip;
    if (isElided() && text() != m_ownToolTip)
        tip = m_ownToolTip.isEmpty() ? text() : text() + QLatin1Char('\n') + m_ownToolTip;
    tip = plainToolTip(tip);
    if (toolTip() != tip)
        setToolTip(tip);
}

// ---------------------------------------------------------------- ElidedComboBox

ElidedComboBox::ElidedComboBox(QWidget *parent)
    : SableQt::ComboBox(parent)
{
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    connect(this, &SableQt::ComboBox::currentTextChanged, this, [this] { updateToolTip(); });
}

QSize ElidedComboBox::minimumSizeHint() const
{
    const QSize full = SableQt::ComboBox::minimumSizeHint();
    // A short value (a rate, a percentage, a digit) asks for its whole width; a longer text
    // may be cut down to its first character, which still hints at it.
    const QString least = text().size() <= kShortText ? text() : text().left(1) + kEllipsis;
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = least;
    // A pixel either side: eliding measures the whole string, which hinting can make wider.
    const QSize contents(fontMetrics().horizontalAdvance(least) + 2, fontMetrics().height());
    const int width = style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this).width();
    return QSize(std::min(full.width(), width), full.height());
}

int ElidedComboBox::textWidth() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return std::max(0, style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width());
}

QString ElidedComboBox::shownText() const
{
    return m_elided.shown(text(), font(), textWidth());
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);

    // The drop-down arrow, as the kit's combo box draws it.
    painter.setRenderHints(QPainter::Antialiasing);
    if (isHover())
        painter.setOpacity(0.8);
    else if (isPressed())
        painter.setOpacity(0.7);
    const QRect rect = QRectF(width() - 22, height() * 0.5 - 5 + arrowAni()->y(), 10, 10).toRect();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : devicePixelRatioF();
    const bool dark = SableQt::ThemeManager::instance()->effectiveTheme() == SableQt::Theme::Dark;
    painter.drawPixmap(rect, chevron(rect.size(), dark, ratio));
    painter.end();
    // Items can be renamed without a signal: the tool tip follows what was drawn.
    updateToolTip();
}

int ElidedComboBox::s_chevronRenders = 0;

// Every box of a page draws the same arrow: it is made once per size, theme and device ratio.
QPixmap ElidedComboBox::chevron(QSize size, bool dark, qreal ratio)
{
    struct Made
    {
        QSize size;
        bool dark;
        qreal ratio;
        QPixmap pixmap;
    };
    static std::vector<Made> made;
    for (const Made &m : made) {
        if (m.size == size && m.dark == dark && qFuzzyCompare(m.ratio, ratio))
            return m.pixmap;
    }
    const QIcon icon = dark ? SableQt::sableIconToIcon(SableQt::SableIcon::ChevronDown, SableQt::Theme::Dark)
                            : SableQt::sableIconToThemedColoredIcon(SableQt::SableIcon::ChevronDown,
                                                                    SableQt::Theme::Light, QColor(0x64, 0x64, 0x64));
    ++s_chevronRenders;
    // A handful of sizes and ratios in a session; a few more never hurt.
    if (made.size() >= 16)
        made.erase(made.begin());
    // Painted as a paint into the box would, onto a clear pixmap of the same ratio.
    QPixmap pixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        icon.paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    made.push_back({size, dark, ratio, pixmap});
    return made.back().pixmap;
}

void ElidedComboBox::resizeEvent(QResizeEvent *event)
{
    SableQt::ComboBox::resizeEvent(event);
    updateToolTip();
}

void ElidedComboBox::updateToolTip()
{
    followElision(this, m_autoToolTip, isElided(), text());
}

// ---------------------------------------------------------------- ElidedPushButton

ElidedPushButton::ElidedPushButton(const QString &text, QWidget *parent)
    : SableQt::PushButton(text, parent)
{
}

QSize ElidedPushButton::minimumSizeHint() const
{
    const QSize full = SableQt::PushButton::minimumSizeHint();
    const QString least = text().size() <= 1 ? text() : text().left(1) + kEllipsis;
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = least;
    option.icon = QIcon();
    // A pixel either side: eliding measures the whole string, which hinting can make wider.
    const QSize contents(fontMetrics().horizontalAdvance(least) + 2, fontMetrics().height());
    const int width = style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this).width();
    return QSize(std::min(full.width(), width), full.height());
}

int ElidedPushButton::textWidth() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return std::max(0, style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width());
}

QString ElidedPushButton::shownText() const
{
    return m_elided.shown(text(), font(), textWidth());
}

void ElidedPushButton::paintEvent(QPaintEvent *event)
{
    // An icon needs the kit's own placement; these buttons carry text only.
    if (!icon().isNull()) {
        SableQt::PushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.end();
    // The text can change without a signal: the tool tip follows what was drawn.
    updateToolTip();
}

void ElidedPushButton::resizeEvent(QResizeEvent *event)
{
    SableQt::PushButton::resizeEvent(event);
    updateToolTip();
}

void ElidedPushButton::updateToolTip()
{
    followElision(this, m_autoToolTip, isElided(), text());
}

} // namespace vtl
