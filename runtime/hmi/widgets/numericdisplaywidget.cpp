#include "runtime/hmi/widgets/numericdisplaywidget.h"

#include "core/binding/valueconversion.h"
#include "kit/common/laidouttext.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/widgets/ledtheme.h"
#include "runtime/hmi/widgets/numericcard.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

QString numericTr(const char *text)
{
    return QCoreApplication::translate("vtl::NumericDisplayWidget", text);
}

const QString kDash = QStringLiteral("—");
const QString kEnumFormat = QStringLiteral("枚举");
const QColor kSecondaryLight(0x60, 0x60, 0x60);
const QColor kSecondaryDark(0xb3, 0xb3, 0xb3);

} // namespace

// The value text, painted in the colour it is given. A value changes colour on almost every
// band or state change; a colour held by a style sheet would make each of them parse the
// label's sheet anew, so this label keeps its kit sheet for the font and paints the colour.
class NumericValueLabel : public SableQt::BodyLabel
{
public:
    using SableQt::BodyLabel::BodyLabel;

    void setValueColor(const QColor &colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_colour);
        m_line.draw(painter, contentsRect(), int(alignment()), text());
    }

private:
    QColor m_colour;
    // Laid out again only for a new text or font, not for a repaint beside it.
    SableQt::LaidOutText m_line;
};

// The value label's place in the display's layout. A page holds thousands of displays whose
// values change together: a new value of one line in the label's own font changes nothing the
// layout asks of the label (its width is ignored; its height is the font's line), so the
// label's request to lay out again stops here, and the display is laid out again only when the
// label's font, its bounds, or a text that may take more lines or another font's height, do.
class NumericValueSlot : public QWidget
{
public:
    NumericValueSlot(NumericValueLabel *label, QWidget *parent)
        : QWidget(parent)
        , m_label(label)
    {
        label->setParent(this);
        setSizePolicy(label->sizePolicy());
        m_shape = shape();
    }

    QSize sizeHint() const override { return m_label->sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return m_label->minimumSizeHint().expandedTo(m_label->minimumSize()).boundedTo(m_label->maximumSize());
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            const Shape now = shape();
            if (!(now == m_shape) || !now.plainLine) {
                m_shape = now;
                updateGeometry();
            }
            return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override { m_label->setGeometry(rect()); }

private:
    struct Shape
    {
        QFont font;
        QSize minimum;
        QSize maximum;
        QMargins margins;
        int margin = 0;
        bool plainLine = false;
        bool operator==(const Shape &other) const
        {
            return font == other.font && minimum == other.minimum && maximum == other.maximum
                   && margins == other.margins && margin == other.margin && plainLine == other.plainLine;
        }
    };
    // One line of text drawn in the label's font alone, whose height is the font's.
    Shape shape() const
    {
        const QString text = m_label->text();
        bool plainLine = !text.isEmpty();
        const QFontMetrics metrics(m_label->font());
        for (const QChar c : text) {
            if (c.isSurrogate() || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator || !metrics.inFont(c)) {
                plainLine = false;
                break;
            }
        }
        return Shape{m_label->font(),           m_label->minimumSize(), m_label->maximumSize(),
                     m_label->contentsMargins(), m_label->margin(),      plainLine};
    }

    NumericValueLabel *m_label;
    Shape m_shape;
};

// The value as a status badge, its text painted in a colour per theme, for the same reason.
class NumericBadge : public SableQt::InfoBadge
{
public:
    using SableQt::InfoBadge::InfoBadge;

    void setTextColors(const QColor &light, const QColor &dark)
    {
        if (light == m_light && dark == m_dark)
            return;
        m_light = light;
        m_dark = dark;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundColor());
        const double radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setFont(font());
        painter.setPen(isDarkTheme() ? m_dark : m_light);
        m_line.draw(painter, rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_light;
    QColor m_dark;
    SableQt::LaidOutText m_line;
};

NumericDisplayWidget::NumericDisplayWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    m_titleLabel = new SableQt::CaptionLabel(this);
    m_valueLabel = new NumericValueLabel(this);
    m_valueLabel->setObjectName(QStringLiteral("numericDisplayValue"));
    m_valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_valueSlot = new NumericValueSlot(m_valueLabel, this);
    m_badge = new NumericBadge(this);
    m_badge->setObjectName(QStringLiteral("numericDisplayBadge"));
    m_badge->setMargin(3);
    m_badge->setMinimumHeight(22);
    m_badge->hide();
    m_unitLabel = new SableQt::CaptionLabel(this);
    m_thresholdsLabel = new SableQt::CaptionLabel(this);
    m_thresholdsLabel->setObjectName(QStringLiteral("numericDisplayThresholds"));
    m_thresholdsLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_thresholdsLabel->setAlignment(Qt::AlignCenter);
    m_thresholdsLabel->hide();

    // Titles, units and values come from the project and the device: never markup.
    for (QLabel *label : {static_cast<QLabel *>(m_titleLabel), static_cast<QLabel *>(m_valueLabel),
                          static_cast<QLabel *>(m_badge), static_cast<QLabel *>(m_unitLabel),
                          static_cast<QLabel *>(m_thresholdsLabel)})
        label->setTextFormat(Qt::PlainText);
    for (SableQt::SableLabelBase *label : {static_cast<SableQt::SableLabelBase *>(m_titleLabel),
                                           static_cast<SableQt::SableLabelBase *>(m_valueLabel),
                                           static_cast<SableQt::SableLabelBase *>(m_unitLabel)})
        label->setAlignment(Qt::AlignCenter);
    m_titleLabel->setTextColor(kSecondaryLight, kSecondaryDark);
    m_unitLabel->setTextColor(kSecondaryLight, kSecondaryDark);
    m_thresholdsLabel->setTextColor(kSecondaryLight, kSecondaryDark);

    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->addStretch();
    m_layout->addWidget(m_titleLabel);
    m_layout->addWidget(m_valueSlot);
    m_layout->addWidget(m_badge);
    m_layout->addWidget(m_unitLabel);
    m_layout->addWidget(m_thresholdsLabel);
    m_layout->addStretch();

    connectThemeAndAccentRepaint(this);
    // Value colours depend on the theme and the accent: rebuild them on every change.
    auto *manager = SableQt::ThemeManager::instance();
    connect(manager, &SableQt::ThemeManager::effectiveThemeChanged, this, [this] { applyProperties(); });
    connect(manager, &SableQt::ThemeManager::accentColorChanged, this, [this] { applyProperties(); });
}

SableQt::BodyLabel *NumericDisplayWidget::valueLabel() const
{
    return m_valueLabel;
}

SableQt::InfoBadge *NumericDisplayWidget::badge() const
{
    return m_badge;
}

void NumericDisplayWidget::applyProperties()
{
    const bool badgeStyle = stringProperty(QStringLiteral("displayStyle")) == QStringLiteral("状态徽标");
    m_layout->setDirection(badgeStyle ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(badgeStyle ? 6 : 0);

    const QString title = shownStringProperty(QStringLiteral("title"));
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!badgeStyle || !title.isEmpty());
    m_valueLabel->setVisible(!badgeStyle);
    m_valueSlot->setVisible(!badgeStyle);
    m_badge->setVisible(badgeStyle);

    const QString unit = shownStringProperty(QStringLiteral("unit"));
    m_unitLabel->setText(unit);
    const bool enumFormat = stringProperty(QStringLiteral("displayFormat")) == kEnumFormat;
    m_unitLabel->setVisible(!enumFormat && (!badgeStyle || !unit.isEmpty()));
    m_unitLabel->setMinimumHeight(QFontMetrics(m_unitLabel->font()).height());

    // At run time the last received value stays; the designer shows the property.
    if (!isAttached())
        m_value = property(QStringLiteral("value")).toVariant();

    m_mappingRows = enumFormat ? enumMapByValue(widgetEnumText(properties(), valueMaps())) : EnumMap();
    m_colorRanges = enumFormat ? QList<ColorRange>() : parseColorRanges(property(QStringLiteral("colorRanges")));

    formatIndicatorValue(m_value);
    updateThresholds();
    update();
}

void NumericDisplayWidget::setValue(const QVariant &value, const BindingSpec &)
{
    m_value = value;
    formatIndicatorValue(value);
}

void NumericDisplayWidget::applyDataState(DataState)
{
    formatIndicatorValue(m_value);
}

void NumericDisplayWidget::formatIndicatorValue(const QVariant &value)
{
    const QString format = stringProperty(QStringLiteral("displayFormat"));
    const QVariant formatted = formatDisplayValue(value, format, stringProperty(QStringLiteral("decimals")));
    QString text = formatted.isValid() ? valueToText(formatted) : kDash;
    QColor colour = themeAccentColor();
    const DataState state = dataState();
    bool muted = state == DataState::Waiting || state == DataState::NotCurrent;
    const QString enumTable = stringProperty(QStringLiteral("enumTable"));

    if (!m_colorRanges.isEmpty()) {
        const std::optional<double> x = variantToFiniteDouble(value);
        if (!x) {
            text = kDash;
            muted = true;
        } else {
            const QColor band(colorForValue(m_colorRanges, *x));
            if (band.isValid())
                colour = band;
            if (format == kDisplayFormatAuto)
                text = valueTextForRanges(m_colorRanges, *x, text);
        }
    } else if (format == kEnumFormat && value.isValid()) {
        const auto row = m_mappingRows.constFind(valueKeyText(value));
        if (row != m_mappingRows.constEnd()) {
            text = row->first;
            const QColor rowColour(row->second);
            if (rowColour.isValid())
                colour = rowColour;
        } else {
            const QString unknownText = shownStringProperty(QStringLiteral("unknownText"));
            if (!unknownText.isEmpty())
                text = unknownText;
            else if (!enumTable.isEmpty())
                text = numericTr("未知状态（%1）").arg(text);
            const QColor unknownColour(stringProperty(QStringLiteral("unknownColor")));
            if (unknownColour.isValid())
                colour = unknownColour;
        }
    }

    if (muted) {
        colour = isDarkTheme() ? QColor(0x8a, 0x8a, 0x8a) : QColor(0x90, 0x90, 0x90);
        if (!enumTable.isEmpty() && format == kEnumFormat)
            text = state == DataState::Waiting ? numericTr("待采集") : numericTr("数据已过期");
    }

    m_valueColor = colour;
    m_valueText = text;
    fitValueFont();
    m_valueLabel->setValueColor(colour);
    m_badge->setText(text);

    if (stringProperty(QStringLiteral("displayStyle")) == QStringLiteral("状态徽标")) {
        const QColor lightBackground = blendColor(colour, Qt::white, 0.12);
        const QColor darkBackground = blendColor(colour, QColor(43, 43, 43), 0.2);
        if (m_badge->lightBackgroundColor() != lightBackground || m_badge->darkBackgroundColor() != darkBackground)
            m_badge->setCustomBackgroundColor(lightBackground, darkBackground);
        m_badge->setTextColors(colour, m_colorRanges.isEmpty() ? colour.lighter(160) : colour);
    }
}

QRect NumericDisplayWidget::availableRect() const
{
    const QRect r = contentsRect().marginsRemoved(m_layout->contentsMargins());
    return QRect(r.topLeft(), QSize(std::max(0, r.width()), std::max(0, r.height())));
}

void NumericDisplayWidget::fitValueFont()
{
    QFont font = m_valueLabel->font();
    font.setWeight(QFont::Bold);
    int pixelSize = std::max(8, intProperty(QStringLiteral("fontSize")));
    font.setPixelSize(pixelSize);

    // With ranges the label keeps the height of the full size, so the card does not jump
    // while the value's length changes.
    const bool visible = !m_valueLabel->isHidden();
    m_valueLabel->setMinimumHeight(visible && !m_colorRanges.isEmpty() ? QFontMetrics(font).height() : 0);

    // A text that does not fit shrinks down to 8 pixels; what is still too long is cut on the
    // right with an ellipsis and shows whole as tool tip. A label never cuts it at both ends.
    QString shown = m_valueText;
    QString tip;
    if (visible) {
        const int width = availableRect().width();
        int advance = QFontMetrics(font).horizontalAdvance(m_valueText);
        while (advance > width) {
            if (pixelSize < 9) {
                tip = m_valueText;
                shown = QFontMetrics(font).elidedText(m_valueText, Qt::ElideRight, width);
                break;
            }
            const int d = int(double(pixelSize) * width / advance);
            if (pixelSize - 1 < d)
                pixelSize = pixelSize - 1;
            else
                pixelSize = d > 7 ? d : 8;
            font.setPixelSize(pixelSize);
            advance = QFontMetrics(font).horizontalAdvance(m_valueText);
        }
    }
    if (m_valueLabel->font() != font)
        m_valueLabel->setFont(font);
    // QLabel ignores a text equal to its current one.
    m_valueLabel->setText(shown);
    if (m_valueLabel->toolTip() != tip)
        m_valueLabel->setToolTip(tip);
}

void NumericDisplayWidget::updateThresholds()
{
    const QString unit = shownStringProperty(QStringLiteral("unit")).trimmed();
    QStringList items;
    for (const ColorRange &range : std::as_const(m_colorRanges)) {
        if (std::isfinite(range.min))
            items << QStringLiteral("≥%1%2").arg(QString::number(range.min, 'g', QLocale::FloatingPointShortest),
                                                 unit);
    }
    const QString title = numericTr("阈值");
    const QString separator = QStringLiteral(" · ");
    const QString ellipsis = QStringLiteral(" …");
    const QString full = items.isEmpty() ? QString() : title + QLatin1Char(' ') + items.join(separator);
    setToolTip(plainTextToolTip(full));
    setAccessibleDescription(full);
    m_thresholdsLabel->setAccessibleName(full);

    const QRect avail = availableRect();
    const QFontMetrics metrics(m_thresholdsLabel->font());
    const int needH = m_titleLabel->sizeHint().height() + m_unitLabel->minimumHeight()
                      + m_valueLabel->minimumHeight() + metrics.height();
    if (items.isEmpty() || m_valueLabel->isHidden() || avail.height() < needH
        || metrics.horizontalAdvance(title + ellipsis) > avail.width()) {
        m_thresholdsLabel->hide();
        return;
    }
    QString shown;
    if (metrics.horizontalAdvance(full) <= avail.width()) {
        shown = full;
    } else {
        shown = title + ellipsis;
        QString prefix = title + QLatin1Char(' ');
        for (int i = 0; i < items.size(); ++i) {
            prefix += (i > 0 ? separator : QString()) + items.at(i);
            if (metrics.horizontalAdvance(prefix + ellipsis) > avail.width())
                break;
            shown = prefix + ellipsis;
        }
    }
    m_thresholdsLabel->setText(shown);
    m_thresholdsLabel->show();
}

void NumericDisplayWidget::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, stringProperty(QStringLiteral("cardStyle")));
}

void NumericDisplayWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    fitValueFont();
    updateThresholds();
}

} // namespace vtl
