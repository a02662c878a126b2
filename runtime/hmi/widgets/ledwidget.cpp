/*
 * Decodes a value into a "known" and an "on" flag, and paints a lamp with an elided caption from
 * them. A value enters through setValue, which compares it with the on and off texts or hands it
 * to applyStateValue for a table lookup. applyDataState then joins the flags with the data state
 * into the caption, and updates the blink timer, the label's layout and the painting.
 * relayoutLabel and paintEvent both take the lamp's size from ledDiameter, so caption and lamp
 * keep clear of each other only while their geometry is changed together.
 */
#include "runtime/hmi/widgets/ledwidget.h"

#include "core/binding/bindingspec.h"
#include "core/binding/valueconversion.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/widgets/ledtheme.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

#include <algorithm>

namespace vtl {

namespace {

QString ledTr(const char *text)
{
    return QCoreApplication::translate("vtl::LedWidget", text);
}

// These are compared with the stored property texts, so they must match them exactly and are not
// run through ledTr.
const QString kShapeSquare = QStringLiteral("方形");
const QString kShapeRounded = QStringLiteral("圆角方形");
const QString kShapePill = QStringLiteral("胶囊灯牌");
const QString kPositionRight = QStringLiteral("右侧");
const QString kPositionBottom = QStringLiteral("底部");
const QString kPositionInside = QStringLiteral("内部居中");
const QString kPositionHidden = QStringLiteral("隐藏");

// A missing position counts as the right side.
bool isRightOf(const QString &position)
{
    return position.isEmpty() || position == kPositionRight;
}

// In the other states the lamp is painted unlit and does not blink, though m_on keeps its value.
bool isShowable(HmiWidget::DataState state)
{
    return state == HmiWidget::DataState::NotBound || state == HmiWidget::DataState::Current;
}

} // namespace

LedWidget::LedWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    // Starting margins only; relayoutLabel replaces them whenever the caption is shown.
    layout->setContentsMargins(34, 0, 4, 0);
    m_label = new SableQt::BodyLabel(this);
    // Caption and state texts come from the project and the device.
    m_label->setTextFormat(Qt::PlainText);
    // The lamp decides the room; a long caption is elided or clipped, never widens the widget.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_label);

    m_blinkTimer = new QTimer(this);
    // Qt's default coarse timer may be off by about 5 %, some 12 ms at the fastest blink of 250
    // ms.
    m_blinkTimer->setTimerType(Qt::PreciseTimer);
    connect(m_blinkTimer, &QTimer::timeout, this, [this] { onBlinkTimeout(); });
    connectThemeAndAccentRepaint(this);
}

// The order matters: the mode and its tables come before the value is decoded with them, and the
// font is set before applyDataState, whose layout step measures the caption in that font.
void LedWidget::applyProperties()
{
    m_multiState = isMultiStateDisplay(properties());
    if (m_multiState) {
        m_mappingRows = enumMapByValue(widgetEnumText(properties(), valueMaps()));
        m_effects = parseLedEffects(property(QStringLiteral("ledEffects")));
        // Unbound, the designer's stateValue is shown; bound, the last value is looked up again
        // because the tables may have changed.
        const QVariant value = dataState() != DataState::NotBound
                                   ? m_lastValue
                                   : property(QStringLiteral("stateValue")).toVariant();
        applyStateValue(value);
    } else {
        m_stateText.clear();
        // The interval is one phase, not a whole cycle: 450 ms lit and 450 ms dark.
        m_blinkIntervalMs = boolProperty(QStringLiteral("blink")) ? 450 : 0;
        // Bound lamps keep what the last value decoded to.
        if (dataState() == DataState::NotBound) {
            m_on = boolProperty(QStringLiteral("on"));
            m_known = true;
        }
    }

    int pixelSize = intProperty(QStringLiteral("fontSize"));
    if (pixelSize <= 0)
        pixelSize = 14;
    // Sizes outside 10 to 64 are pulled to the nearer end, so 5 becomes 10 and 80 becomes 64.
    m_label->setPixelFontSize(std::clamp(pixelSize, 10, 64));

    applyDataState(dataState());
}

void LedWidget::setValue(const QVariant &value, const BindingSpec &binding)
{
    if (m_multiState) {
        // QVariant's == can call an int 1 and a double 1.0 equal, so the type must match as well
        // before a value counts as repeated.
        if (value == m_lastValue && value.metaType() == m_lastValue.metaType())
            return;
        applyStateValue(value);
        applyDataState(dataState());
        return;
    }
    // On/off mode does not read this back, but a later change to multi-state mode in
    // applyProperties looks it up.
    m_lastValue = value;
    const std::optional<bool> decoded = boolFromOnOffValues(value, binding.onValue, binding.offValue);
    const bool wasKnown = m_known;
    const bool wasOn = m_on;
    m_known = decoded.has_value();
    // An undecodable value keeps the last on flag; only "known" drops.
    if (decoded)
        m_on = *decoded;
    updateBlinkTimer();
    // Only a change of "known" alters the caption and needs the full pass; going from on to off
    // just needs a repaint.
    if (m_known != wasKnown)
        applyDataState(dataState());
    else if (m_on != wasOn)
        update(); // the same state again (a recalculated point announced unchanged) draws nothing new
}

// Looks the value's key text up twice: in the mapping rows for text and colour, and in the effects
// for the blinking. Callers follow it with applyDataState, since nothing here touches the label,
// timer or screen.
void LedWidget::applyStateValue(const QVariant &value)
{
    m_lastValue = value;
    const QString key = valueKeyText(value);
    const auto row = m_mappingRows.constFind(key);
    if (row != m_mappingRows.constEnd()) {
        m_known = true;
        m_stateText = row->first;
        m_stateColor = QColor(row->second);
    } else {
        m_known = false;
        m_stateColor = QColor();
        // A valid value without a row is quoted in the text, so that 7 can be told from no value
        // at all.
        m_stateText = value.isValid() ? ledTr("未知状态（%1）").arg(valueToText(value)) : ledTr("数据未知");
    }
    const QString effect = m_effects.value(key);
    // A mapped value without an effect entry is lit steadily; an unmapped one is never lit,
    // whatever its effect says.
    m_on = m_known && effect != QLatin1String("off");
    if (effect == QLatin1String("slow"))
        m_blinkIntervalMs = 500;
    else if (effect == QLatin1String("fast"))
        m_blinkIntervalMs = 250;
    else
        m_blinkIntervalMs = 0;
}

// Builds the caption from the "label" property and a status. Waiting and NotCurrent outrank the
// value's own text, so an old state is not shown as if it were current.
void LedWidget::applyDataState(DataState state)
{
    QString status;
    if (state == DataState::Waiting)
        status = ledTr("待采集");
    else if (state == DataState::NotCurrent)
        status = ledTr("数据已过期");
    else if (m_multiState)
        status = m_stateText;
    else if (!m_known)
        status = ledTr("数据未知");
    m_statusLine = status;

    QString caption = shownStringProperty(QStringLiteral("label"));
    // With the label "Pump" and the status "待采集" this gives "Pump · 待采集"; if one part is empty,
    // the other stands alone.
    if (!status.isEmpty())
        caption = caption.isEmpty() ? status : QStringLiteral("%1 · %2").arg(caption, status);
    m_label->setText(caption);
    // In multi-state mode the whole caption is always the tool tip. In on/off mode it is cleared
    // here, and relayoutLabel sets it if the caption does not fit.
    setToolTip(m_multiState ? plainTextToolTip(caption) : QString());
    // Must be set before relayoutLabel, which elides this text and, through ledDiameter, sizes the
    // lamp by whether it is empty.
    m_fullCaption = caption;
    setAccessibleDescription(status);

    updateBlinkTimer();
    relayoutLabel();
    update();
}

void LedWidget::updateBlinkTimer()
{
    if (m_blinkIntervalMs > 0 && isShowable(dataState()) && m_known && m_on) {
        // A timer already running at this interval is left alone; restarting it with each new
        // value would keep resetting the phase and could hold the lamp lit.
        if (m_blinkTimer->isActive() && m_blinkTimer->interval() == m_blinkIntervalMs)
            return;
        m_blinkPhaseOn = true;
        m_blinkTimer->start(m_blinkIntervalMs);
        return;
    }
    m_blinkTimer->stop();
    // Back to the lit phase, or a lamp stopped in its dark half would stay dark when it should be
    // steadily on.
    m_blinkPhaseOn = true;
}

void LedWidget::onBlinkTimeout()
{
    m_blinkPhaseOn = !m_blinkPhaseOn;
    update();
}

// The pill shape always carries its caption inside, whatever the position says; only the hidden
// position, which relayoutLabel tests first, overrides that.
bool LedWidget::isLabelInside() const
{
    return stringProperty(QStringLiteral("ledShape")) == kShapePill
           || stringProperty(QStringLiteral("labelPosition")) == kPositionInside;
}

// Works in three steps that build on each other: margins for the caption's position, a wider right
// margin if the badge is in the way, then eliding to the width that remains.
void LedWidget::relayoutLabel()
{
    auto *box = layout();
    if (!box || !m_label)
        return;
    const QString position = stringProperty(QStringLiteral("labelPosition"));
    if (position == kPositionHidden) {
        m_label->hide();
        return;
    }
    m_label->setVisible(true);

    if (isLabelInside()) {
        box->setContentsMargins(8, 2, 8, 2);
        m_label->setAlignment(Qt::AlignCenter);
    } else if (position == kPositionBottom) {
        const double d = ledDiameter();
        const int lineHeight = QFontMetrics(m_label->font()).height();
        // The caption starts 6 px below the lamp's diameter, but no lower than leaves one line of
        // text. At height 60, line height 16 and d 32.76 that is min(42, 38) = 38.
        const int top = std::min(std::max(0, height() - lineHeight - 2), int(d + 6));
        box->setContentsMargins(4, top, 4, 2);
        m_label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    } else {
        const double d = ledDiameter();
        const double r = std::min(std::min(width(), height()) / 2.0, 0.75 * d);
        // Leaves room for the halo and a gap of 8 px. A 120 x 40 widget with no named lamp size
        // has d = 25.5 and r = 19.125, so left is int(38.25 + 8) = 46.
        const int left = int(std::max(2 * r, d) + 8);
        box->setContentsMargins(std::max(left, 28), 0, 4, 0);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The quality badge sits in the top right corner above everything: the caption ends
    // before it rather than under it.
    QMargins margins = box->contentsMargins();
    // The badge can only widen the right margin, never narrow it.
    if (const int room = badgeRoom(margins); room > margins.right()) {
        margins.setRight(room);
        box->setContentsMargins(margins);
    }
    int available = width() - margins.left() - margins.right();
    if (available < 1)
        available = 0;
    const QString &full = m_fullCaption;
    const QFontMetrics metrics(m_label->font());
    const bool fits = metrics.horizontalAdvance(full) <= available;
    if (m_multiState) {
        // When the room is short, multi-state mode drops the label part and shows only the status,
        // elided in the middle; the tool tip still holds both.
        m_label->setText(fits ? full : metrics.elidedText(m_statusLine, Qt::ElideMiddle, available));
        return;
    }
    // The lamp keeps its size: a caption longer than the room ends in an ellipsis and is
    // shown whole as tool tip, never cut off mid-word.
    m_label->setText(fits ? full : metrics.elidedText(full, Qt::ElideRight, available));
    setToolTip(fits ? QString() : plainTextToolTip(full));
}

int LedWidget::badgeRoom(const QMargins &margins) const
{
    const SableQt::InfoBadge *badge = qualityBadge();
    // isHidden() is true only for a badge hidden explicitly, so room is also kept while the page
    // itself is not yet on screen.
    if (!badge || badge->isHidden())
        return 0;
    // Where the badge will be once placed: its size may have changed with its text.
    const QSize size = badge->sizeHint();
    // The badge sits 2 px from the right edge and 1 px from the top; one wider than the widget
    // starts at x = 1.
    const QRect place(std::max(width() - size.width() - 2, 1), 1, size.width(), size.height());
    const QRect band = rect().marginsRemoved(QMargins(0, margins.top(), 0, margins.bottom()));
    const int lineHeight = QFontMetrics(m_label->font()).height();
    // The text's own line within the band, as the label's alignment puts it.
    QRect line = band;
    if (m_label->alignment() & Qt::AlignBottom)
        line.setTop(band.bottom() - lineHeight + 1);
    else if (m_label->alignment() & Qt::AlignVCenter)
        line = QRect(band.left(), band.center().y() - lineHeight / 2, band.width(), lineHeight);
    if (!line.intersects(place))
        return 0;
    // For a width of 120 and a badge 20 wide, place.left() is 98 and the result 26: the badge, its
    // 2 px edge and a 4 px gap.
    return width() - place.left() + 4;
}

double LedWidget::ledDiameter() const
{
    const QString position = stringProperty(QStringLiteral("labelPosition"));
    // Asks the full caption, not the label's elided text, so the lamp does not change size when
    // the caption is shortened.
    const bool labelShown = position != kPositionHidden && !m_fullCaption.isEmpty();
    const int lineHeight = QFontMetrics(m_label->font()).height();
    double availW = std::max(0, width() - 6);
    double availH = std::max(0, height() - 6);
    if (labelShown && position == kPositionBottom)
        availH = std::max(0, height() - lineHeight - 2);
    else if (labelShown && isRightOf(position))
        availW = std::max(8.0, 0.65 * width());
    const double m = std::min(availH, availW);

    const QString size = stringProperty(QStringLiteral("ledSize"));
    // The named sizes are upper limits: in a widget with only 10 px to spare each of them gives
    // 10.
    if (size == QStringLiteral("小"))
        return std::min(m, 14.0);
    if (size == QStringLiteral("标准"))
        return std::min(m, 18.0);
    if (size == QStringLiteral("大"))
        return std::min(m, 28.0);
    if (size == QStringLiteral("超大"))
        return std::min(m, 44.0);
    double base = 0.78 * m;
    if (labelShown && isRightOf(position))
        base = 0.75 * (height() - 6);
    // At least 12 px, but never more than the room m. With a caption on the right, a 40 x 60
    // widget has m = 26 and base = 40.5, so the lamp is 26.
    return std::min(std::max(base, 12.0), m);
}

void LedWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    QColor base;
    if (m_multiState)
        base = m_stateColor.isValid() ? m_stateColor : themeAccentColor();
    else
        base = ledColorByName(stringProperty(QStringLiteral("color")));
    // An unknown value, an outdated one and the dark half of a blink are all painted like a lamp
    // that is off.
    const bool lit = isShowable(dataState()) && m_known && m_on && m_blinkPhaseOn;
    const QString shape = stringProperty(QStringLiteral("ledShape"));

    // The pill fills the widget and needs no lamp geometry; the label, a child widget, paints its
    // caption on top.
    if (shape == kShapePill) {
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        const double radius = std::min(r.width(), r.height()) / 2;
        if (lit) {
            QColor fill = base;
            fill.setAlpha(dark ? 210 : 230);
            painter.setBrush(fill);
            painter.setPen(QPen(base.lighter(130), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        } else {
            painter.setBrush(dark ? QColor(65, 65, 65) : QColor(210, 210, 210));
            painter.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40), 1, Qt::SolidLine,
                                Qt::SquareCap, Qt::RoundJoin));
        }
        painter.drawRoundedRect(r, radius, radius);
        return;
    }

    const double d = ledDiameter();
    if (d <= 0)
        return;
    // The halo's radius stops at half the shorter side, so the widget's edge does not cut it.
    const double glow = std::min(std::min(width(), height()) / 2.0, 0.78 * d);
    const QString position = stringProperty(QStringLiteral("labelPosition"));
    QPointF centre;
    if (position == kPositionHidden || position == kPositionInside || m_label->text().isEmpty()) {
        centre = QPointF(width() / 2.0, height() / 2.0);
    } else if (position == kPositionBottom) {
        const int lineHeight = QFontMetrics(m_label->font()).height();
        centre = QPointF(width() / 2.0, std::max(0, height() - lineHeight - 2) / 2.0);
    } else {
        // Keeps the halo 1 px and the lamp itself 3 px from the left edge.
        centre = QPointF(std::max(glow + 1, d / 2 + 3), height() / 2.0);
    }
    const QRectF lamp(centre.x() - d / 2, centre.y() - d / 2, d, d);
    const bool square = shape == kShapeSquare;
    const bool rounded = shape == kShapeRounded;

    if (lit) {
        QRadialGradient halo(centre, glow);
        QColor inner = base;
        inner.setAlpha(95);
        // Fading starts at half the halo's radius, which lies under the lamp's edge (d / 2 is
        // about 0.64 of a glow of 0.78 d), so no gap shows between them.
        halo.setColorAt(0.5, inner);
        halo.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        if (square || rounded) {
            const double grow = glow - d / 2;
            const double radius = rounded ? 0.35 * d : 4;
            painter.drawRoundedRect(lamp.adjusted(-grow, -grow, grow, grow), radius, radius);
        } else {
            painter.drawEllipse(centre, glow, glow);
        }
        painter.setBrush(base);
    } else {
        painter.setBrush(dark ? QColor(70, 70, 70) : QColor(205, 205, 205));
    }
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 45) : QColor(0, 0, 0, 45), std::max(1.0, d / 22),
                        Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    if (square)
        painter.drawRoundedRect(lamp, std::max(2.0, 0.08 * d), std::max(2.0, 0.08 * d));
    else if (rounded)
        painter.drawRoundedRect(lamp, std::max(4.0, 0.26 * d), std::max(4.0, 0.26 * d));
    else
        painter.drawEllipse(lamp);

    // Smaller lamps get no highlight, which includes every lamp of the size "小" with its limit of
    // 14.
    if (d < 16)
        return;
    QRadialGradient shine(QPointF(lamp.left() + 0.34 * d, lamp.top() + 0.32 * d), 0.35 * d);
    shine.setColorAt(0, QColor(255, 255, 255, lit ? 115 : 55));
    shine.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    const QRectF inner = lamp.adjusted(1, 1, -1, -1);
    if (rounded)
        painter.drawRoundedRect(inner, 0.22 * d, 0.22 * d);
    else if (square)
        painter.drawRoundedRect(inner, 2, 2);
    else
        painter.drawEllipse(inner);
}

void LedWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    relayoutLabel();
}

// A child may still be under construction when this event arrives, so it is not identified here;
// eventFilter later compares the sender with qualityBadge().
void LedWidget::childEvent(QChildEvent *event)
{
    HmiWidget::childEvent(event);
    // The quality badge comes and goes as the data's quality does; the caption makes room
    // for it each time.
    if (event->added() && event->child()->isWidgetType() && event->child() != m_label)
        event->child()->installEventFilter(this);
}

// Only watches: the event always goes on to the base class.
bool LedWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qualityBadge()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
            relayoutLabel();
            break;
        default:
            break;
        }
    }
    return HmiWidget::eventFilter(watched, event);
}

} // namespace vtl
