/*
 * Turns incoming readings into checked state and draws that state as an SVG symbol with title,
 * text and motion. A reading enters through setValue, or as the design sample while no runtime is
 * attached. storeValue parses it, then validateValue decides whether it counts as known. Texts,
 * motion and the filled template all depend on that flag, so a new kind of value has to be parsed
 * and validated before anything reads it. paintEvent rebuilds the SVG from the current state each
 * time, while a timer advances the motion phase and requests repaints.
 */
#include "runtime/hmi/symbols/industrialwidget.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/bitprofile.h"
#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "gui/dialoghelpers.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/ledtheme.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

// Up to this size every whole number has an exact double, so counts can be compared and cast to
// qint64 without loss.
constexpr double kMaxWholeCount = 9007199254740991.0; // 2^53 - 1

// The finite test is needed because infinity equals its own truncation and would pass as whole.
bool isWhole(double v)
{
    return std::isfinite(v) && v == std::trunc(v);
}

bool isEnglish()
{
    return currentLanguage() == kLanguageEnglish;
}

// A JSON value handed over as QJsonValue, QJsonArray or QJsonObject reads like its
// plain variant form.
QVariant plainVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QJsonValue: return value.toJsonValue().toVariant();
    case QMetaType::QJsonArray: return value.toJsonArray().toVariantList();
    case QMetaType::QJsonObject: return value.toJsonObject().toVariantMap();
    default: return value;
    }
}

// Numeric storage types only: a text that looks like a number does not count.
bool isNumericVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

// The catalog entry and mode are fixed by the type for the widget's lifetime. The timer is a child
// of the widget and stays idle until updateMotion starts it; 40 ms means at most 25 steps a
// second.
IndustrialWidget::IndustrialWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    m_catalogEntry = industrialSample(meta.type);
    m_mode = m_catalogEntry.value(QStringLiteral("mode")).toString();
    m_motionTimer = new QTimer(this);
    m_motionTimer->setInterval(40);
    QObject::connect(m_motionTimer, &QTimer::timeout, this, [this] { advanceMotion(); });
    connectThemeAndAccentRepaint(this);
}

IndustrialWidget::~IndustrialWidget() = default;

// Forgetting the shown reading makes the next setValue redraw even if the value is the same, since
// the new properties may show it differently.
void IndustrialWidget::applyProperties()
{
    m_readingShown = false;
    // The spec depends on the feedback mode and supplies the state limit, so it has to be renewed
    // before storeValue or validateValue runs.
    m_spec = industrialSpec(typeName(), stringProperty(QStringLiteral("feedbackMode")));
    if (!isAttached()) {
        const QVariant sample = m_spec.structuredValue
                                    ? m_catalogEntry.value(QStringLiteral("value")).toVariant()
                                    : property(QStringLiteral("value")).toVariant();
        storeValue(sample);
    }
    // A changed property can make a stored value invalid. The reverse does not happen here:
    // validateValue never restores a value, so an unknown one waits for the next reading.
    const bool wasKnown = m_valueKnown;
    validateValue();
    if (wasKnown && !m_valueKnown)
        m_invalidData = true;
    updateToolTip();
    updateMotion();
    update();
}

void IndustrialWidget::setValue(const QVariant &value, const BindingSpec &)
{
    QVariant v = value;
    const QString type = typeName();
    const bool countOrWord =
        type == QLatin1String("RotaryEncoder") || type == QLatin1String("StatusWordPanel");
    // A bool is no count and no status word. The empty variant takes its place before the
    // comparison below and before parsing.
    if (countOrWord && v.typeId() == QMetaType::Bool)
        v = QVariant();
    // The same reading again (a poll that changed nothing): nothing new to draw, unless an
    // encoder that turned stops now.
    const bool encoder = type == QLatin1String("RotaryEncoder");
    // The types are compared too because QVariant treats an int 1 and a double 1.0 as equal. An
    // encoder whose last direction was not 0 lets the repeat through, which sets the direction to
    // 0; further repeats are then skipped.
    if (m_readingShown && v == m_lastReading && v.metaType() == m_lastReading.metaType()
        && (!encoder || !m_valueKnown || (m_directionKnown && m_direction == 0)))
        return;
    // The direction compares the new m_value with the previous one, so the value has to be stored
    // and validated first.
    storeValue(v);
    if (encoder)
        updateDirection();
    updateToolTip();
    update();
    m_lastReading = v;
    m_readingShown = true;
}

// The plain number is a first guess. In the modes "cells" and "supply" the helpers overwrite both
// m_value and m_valueKnown with their own result.
void IndustrialWidget::storeValue(const QVariant &value)
{
    const std::optional<double> number = variantToFiniteDouble(value);
    m_value = number.value_or(0);
    m_valueKnown = number.has_value();
    if (m_mode == QLatin1String("cells"))
        storeCells(plainVariant(value));
    else if (m_mode == QLatin1String("supply"))
        storeSupply(plainVariant(value));
    validateValue();
    // Set after validation, so it means that a value arrived and could not be used. stateText then
    // reports bad data rather than missing data.
    m_invalidData = !m_valueKnown;
    updateToolTip();
    updateMotion();
    update();
}

// Accepts a list completely or not at all: one element that is not a finite number empties m_cells
// and leaves the value unknown. Otherwise m_value is the mean, so 3.2, 3.3 and 3.4 V give 3.3.
void IndustrialWidget::storeCells(const QVariant &value)
{
    m_cells.clear();
    m_valueKnown = false;
    if (value.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList list = value.toList();
    for (const QVariant &element : list) {
        const std::optional<double> v = isNumericVariant(element) ? variantToFiniteDouble(element)
                                                                  : std::nullopt;
        if (!v) {
            m_cells.clear();
            return;
        }
        m_cells.append(*v);
    }
    if (m_cells.isEmpty())
        return;
    double sum = 0;
    for (double c : std::as_const(m_cells))
        sum += c;
    m_value = sum / double(m_cells.size());
    // The sum of finite numbers can overflow to infinity, which makes the value unknown although
    // the cells stay stored.
    m_valueKnown = std::isfinite(m_value);
}

// Needs a numeric voltage, a numeric current and the mode CV or CC. If one is missing, the
// composite values stay empty and the value unknown, so no half-filled reading is shown.
void IndustrialWidget::storeSupply(const QVariant &value)
{
    m_compositeValues.clear();
    m_valueKnown = false;
    if (value.typeId() != QMetaType::QVariantMap)
        return;
    QVariantMap map = value.toMap();
    const QVariant voltage = map.value(QStringLiteral("voltage"));
    const QVariant current = map.value(QStringLiteral("current"));
    const std::optional<double> volts =
        isNumericVariant(voltage) ? variantToFiniteDouble(voltage) : std::nullopt;
    const std::optional<double> amps =
        isNumericVariant(current) ? variantToFiniteDouble(current) : std::nullopt;
    const QString mode = map.value(QStringLiteral("mode")).toString().trimmed().toUpper();
    if (!volts || !amps || (mode != QLatin1String("CV") && mode != QLatin1String("CC")))
        return;
    // Writes the normalized mode back, " cv " as "CV", because later code compares it exactly. The
    // voltage serves as the widget's single value.
    map.insert(QStringLiteral("mode"), mode);
    m_compositeValues = map;
    m_value = *volts;
    m_valueKnown = true;
}

int IndustrialWidget::statusWordWidth() const
{
    return bitProfileObject().value(QStringLiteral("width")).toInt(8);
}

// Can turn a known value into an unknown one, never the other way round, and leaves m_value itself
// untouched. Encoder counts may be negative but have to be whole and exactly representable.
void IndustrialWidget::validateValue()
{
    if (!m_valueKnown)
        return;
    if (m_mode == QLatin1String("encoder")) {
        if (!isWhole(m_value) || std::fabs(m_value) > kMaxWholeCount)
            m_valueKnown = false;
        return;
    }
    double limit = m_spec.maxState;
    // The profile width overrides the limit of the spec: 300 is valid for 16 bits and unknown for
    // 8.
    if (m_mode == QLatin1String("word"))
        limit = statusWordWidth() == 16 ? 0xFFFF : 0xFF;
    // A negative limit means that no state range applies, and then fractions and negative values
    // are allowed.
    if (limit >= 0 && (m_value < 0 || m_value > limit || !isWhole(m_value)))
        m_valueKnown = false;
}

// Call this once per accepted reading, since it overwrites the previous value. The readings 10,
// 12, 12 give unknown, forward, stopped. An unknown reading breaks the chain, so the one after it
// has no direction either.
void IndustrialWidget::updateDirection()
{
    if (m_valueKnown && m_previousKnown) {
        m_direction = m_value > m_previousValue ? 1 : (m_value < m_previousValue ? -1 : 0);
        m_directionKnown = true;
    } else {
        m_directionKnown = false;
    }
    m_previousValue = m_value;
    m_previousKnown = m_valueKnown;
}

void IndustrialWidget::setBitProfiles(const QJsonObject &profiles)
{
    m_readingShown = false;
    m_bitProfiles = profiles;
    if (!isAttached() && typeName() == QLatin1String("StatusWordPanel")) {
        // The designer's sample may fit the new width where it did not fit the old one.
        storeValue(property(QStringLiteral("value")).toVariant());
        return;
    }
    // A narrower profile can invalidate the stored word. A wider one does not bring back a
    // rejected word; that takes a new reading.
    const bool wasKnown = m_valueKnown;
    validateValue();
    if (wasKnown && !m_valueKnown)
        m_invalidData = true;
    updateToolTip();
    update();
}

QJsonObject IndustrialWidget::bitProfileObject() const
{
    QString name = stringProperty(QStringLiteral("bitProfile"));
    if (name.isEmpty())
        name = QStringLiteral("default");
    return bitProfile(m_bitProfiles, name);
}

// A missing, zero, negative, fractional or too large setting falls back to 1024. Callers can
// therefore divide by the result and cast it to qint64 exactly.
double IndustrialWidget::pulsesPerTurn() const
{
    const std::optional<double> n =
        variantToFiniteDouble(property(QStringLiteral("pulsesPerTurn")).toVariant());
    if (n && *n > 0 && *n <= kMaxWholeCount && isWhole(*n))
        return *n;
    return 1024;
}

QString IndustrialWidget::readingText() const
{
    // Decimals outside 0 to 6 are pulled to the nearer end. The C locale keeps the dot as decimal
    // point in every language.
    const int decimals = std::clamp(intProperty(QStringLiteral("decimals")), 0, 6);
    return QLocale::c().toString(m_value, 'f', decimals);
}

// Expects a known value, which stateText has checked before calling. Types without a composite
// form get an empty text.
QString IndustrialWidget::compositeText() const
{
    const QString type = typeName();
    if (type == QLatin1String("StatusWordPanel")) {
        // One hex digit covers four bits, so the value 10 reads 0x0A for 8 bits and 0x000A for 16.
        const int digits = statusWordWidth() / 4;
        return QStringLiteral("0x%1").arg(QString::number(quint64(m_value), 16).toUpper().rightJustified(digits, QLatin1Char('0')));
    }
    if (type == QLatin1String("RotaryEncoder")) {
        // Works on the absolute count and puts the sign in front, so negative counts round like
        // positive ones. With 1024 pulses, -1536 gives q = 1 and f = (512 + 512000) / 1024 = 500,
        // shown as -1.500.
        const qint64 n = std::max<qint64>(1, qint64(pulsesPerTurn()));
        const qint64 c = qint64(m_value);
        const qint64 m = c < 0 ? -c : c;
        qint64 q = m / n;
        // Thousandths of a turn, rounded half up, in integers: rest < n <= 2^53 - 1, so
        // rest * 1000 stays below 2^63.
        qint64 f = (n / 2 + (m % n) * 1000) / n;
        // Rounding can reach a full turn: with 10000 pulses a count of 9996 gives f = 1000, which
        // has to carry into q to read 1.000 and not 0.1000.
        if (f == 1000) {
            ++q;
            f = 0;
        }
        const QString turns = QStringLiteral("%1%2.%3")
                                  .arg(c < 0 ? QStringLiteral("-") : QString(), QString::number(q),
                                       QString::number(f).rightJustified(3, QLatin1Char('0')));
        QString way;
        if (!m_directionKnown)
            way = tr("方向未知");
        else if (m_direction > 0)
            way = tr("正向");
        else if (m_direction < 0)
            way = tr("反向");
        else
            way = tr("停止");
        return tr("计数 %1 · 圈数 %2 · %3").arg(QString::number(m_value, 'f', 0), turns, way);
    }
    if (type == QLatin1String("DcPowerSupply")) {
        return QStringLiteral("%1 V · %2 A · %3")
            .arg(QString::number(m_value, 'f', 2),
                 QString::number(variantToFiniteDouble(m_compositeValues.value(QStringLiteral("current"))).value_or(0), 'f', 3),
                 m_compositeValues.value(QStringLiteral("mode")).toString());
    }
    if (type == QLatin1String("BmsCellMatrix") && !m_cells.isEmpty()) {
        // The strict comparisons keep the first cell when several share an extreme. Cell numbers
        // in the text start at 1.
        qsizetype low = 0;
        qsizetype high = 0;
        for (qsizetype i = 1; i < m_cells.size(); ++i) {
            if (m_cells.at(i) < m_cells.at(low))
                low = i;
            if (m_cells.at(i) > m_cells.at(high))
                high = i;
        }
        const double spread = (m_cells.at(high) - m_cells.at(low)) * 1000.0;
        return tr("最低 C%1 %2 V · 最高 C%3 %4 V · Δ %5 mV")
            .arg(QString::number(low + 1), QString::number(m_cells.at(low), 'f', 3),
                 QString::number(high + 1), QString::number(m_cells.at(high), 'f', 3),
                 QLocale::c().toString(spread, 'f', 1));
    }
    return QString();
}

// The order of the branches decides: unknown values first, then the composite types, byte and
// flags, named states, and a plain number at the end. The casts further down rely on the first
// check.
QString IndustrialWidget::stateText() const
{
    if (!m_valueKnown)
        return QStringLiteral("— · ") + (m_invalidData ? tr("数据异常") : tr("待数据"));

    const QString type = typeName();
    if (type == QLatin1String("StatusWordPanel") || type == QLatin1String("RotaryEncoder")
        || type == QLatin1String("DcPowerSupply") || type == QLatin1String("BmsCellMatrix")) {
        return compositeText();
    }
    if (m_mode == QLatin1String("byte"))
        return QStringLiteral("0x%1").arg(QString::number(qint64(m_value), 16).toUpper().rightJustified(2, QLatin1Char('0')));
    if (m_mode == QLatin1String("flags")) {
        const qint64 n = qint64(m_value);
        const bool english = isEnglish();
        if (n == 0) {
            return m_catalogEntry.value(english ? QStringLiteral("clearLabelEn") : QStringLiteral("clearLabel"))
                .toString();
        }
        const QJsonArray names =
            m_catalogEntry.value(english ? QStringLiteral("flagsEn") : QStringLiteral("flags")).toArray();
        QStringList set;
        // Value 5 lists names 0 and 2. A set bit without a name in the catalog is left out of the
        // text.
        for (int i = 0; i < 8 && i < names.size(); ++i) {
            if (n & (qint64(1) << i))
                set.append(names.at(i).toString());
        }
        return set.join(english ? QStringLiteral(", ") : QStringLiteral("、"));
    }
    // A state number without an entry gives an empty text.
    if (!m_spec.states.isEmpty())
        return m_spec.states.value(int(m_value));

    QString text = readingText();
    const QString unit = shownStringProperty(QStringLiteral("unit"));
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    const QString separator = QStringLiteral(" · ");
    const QString motion = m_catalogEntry.value(QStringLiteral("motion")).toString();
    // The sign is put into words: for the power meter it means output or input, for signed motion
    // and the tachometer the direction.
    if (type == QLatin1String("PowerMeter")) {
        text += separator + (m_value < 0 ? tr("输出") : (m_value > 0 ? tr("输入") : tr("停止")));
    } else if (motion == QLatin1String("signed") || type == QLatin1String("Tachometer")) {
        QString way;
        if (m_value < 0)
            way = tr("反向");
        else if (m_value > 0)
            way = tr("正向");
        else if (type == QLatin1String("FlowMeter") || type == QLatin1String("FlowPipe"))
            way = tr("零流量");
        else
            way = tr("停止");
        text += separator + way;
    }
    const QString limit = limitText(m_value);
    if (!limit.isEmpty())
        text += separator + limit;
    return text;
}

// Stale data keeps its last state and is marked as old, so the reader can still see what was known
// last.
QString IndustrialWidget::displayText() const
{
    if (dataState() == DataState::NotCurrent)
        return tr("旧值 · %1").arg(stateText());
    return stateText();
}

// Decides whether the symbol counts as running, for the template and for motionSpeed. A pump runs
// in state 1 and a compressor in states 1 and 3; their other nonzero states do not count.
bool IndustrialWidget::isActive() const
{
    if (!m_valueKnown)
        return false;
    const QString type = typeName();
    if (type == QLatin1String("Pump"))
        return m_value == 1;
    if (type == QLatin1String("AirCompressor"))
        return m_value == 1 || m_value == 3;
    return m_value != 0;
}

// The share of the larger absolute range end: with -50 to 100, a value of -50 gives 0.5. It
// ignores the sign, which motionSpeed adds again.
double IndustrialWidget::magnitude() const
{
    if (!m_valueKnown)
        return 0;
    const double m = std::max(std::fabs(doubleProperty(QStringLiteral("maximum"))),
                              std::fabs(doubleProperty(QStringLiteral("minimum"))));
    // Written as a negation so that NaN ends here as well, not just a range of zero.
    if (!(m > 0))
        return 0;
    return std::clamp(std::fabs(m_value) / m, 0.0, 1.0);
}

// Needs a limit pair in the catalog entry, the property switched on and two numbers in rising
// order. Template and limitText both ask here, so marks, alarms and text appear together.
bool IndustrialWidget::limitsShown() const
{
    const QJsonValue limits = m_catalogEntry.value(QStringLiteral("limits"));
    if (!limits.isArray() || limits.toArray().size() != 2)
        return false;
    if (!boolProperty(QStringLiteral("showLimits")))
        return false;
    const std::optional<double> low = variantToFiniteDouble(property(QStringLiteral("lowLimit")).toVariant());
    const std::optional<double> high = variantToFiniteDouble(property(QStringLiteral("highLimit")).toVariant());
    return low && high && isIncreasingRange(*low, *high);
}

QString IndustrialWidget::limitText(double x) const
{
    if (!limitsShown())
        return QString();
    if (x <= doubleProperty(QStringLiteral("lowLimit")))
        return tr("低于限值");
    if (x >= doubleProperty(QStringLiteral("highLimit")))
        return tr("高于限值");
    return QString();
}

// The result is the phase change per second, negative for backward motion. The order matters: a
// motor with coded states gets its fixed speed before the catalog's motion kind is read.
double IndustrialWidget::motionSpeed() const
{
    if (!isActive())
        return 0;
    if (typeName() == QLatin1String("Motor") && !m_spec.plainNumber)
        return 0.55;
    const QString motion = m_catalogEntry.value(QStringLiteral("motion")).toString();
    // The base of 0.15 keeps small values visibly moving. A magnitude of 0.4 gives 0.15 + 0.3 =
    // 0.45.
    if (motion == QLatin1String("signed"))
        return (0.15 + 0.75 * magnitude()) * (m_value < 0 ? -1.0 : 1.0);
    if (motion == QLatin1String("run"))
        return 0.55;
    if (motion == QLatin1String("compressor"))
        return m_value == 3 ? 0.3 : 0.55;
    return 0;
}

void IndustrialWidget::updateToolTip()
{
    const QString text = displayText();
    if (boolProperty(QStringLiteral("showToolTip")))
        setHintToolTip(this, plainTextToolTip(text));
    else
        setToolTip(QString());
    // Screen readers get the title and state even when the tooltip is switched off.
    setAccessibleName(shownStringProperty(QStringLiteral("title")));
    setAccessibleDescription(text);
}

// The single place that starts the timer. It runs while the widget is visible and not fully
// covered, the runtime is active, the data is current and the speed is not zero. Call it after
// changing one of these.
void IndustrialWidget::updateMotion()
{
    RuntimeContext *context = runtime();
    const bool moves = isVisible() && !visibleRegion().isEmpty() && context && context->isActive()
        && dataState() != DataState::NotCurrent && motionSpeed() != 0;
    if (!moves) {
        m_motionTimer->stop();
        return;
    }
    if (!m_motionTimer->isActive()) {
        // Restarting the clock along with the timer keeps the time spent stopped out of the first
        // step, which would otherwise jump.
        m_motionClock.restart();
        m_motionTimer->start();
    }
}

void IndustrialWidget::advanceMotion()
{
    // The conditions may have changed since the last tick, so they are checked again before the
    // phase moves.
    updateMotion();
    if (!m_motionTimer->isActive())
        return;
    // Uses the measured time, so late ticks do not slow the motion: 40 ms at speed 0.55 adds
    // 0.022. Backward motion can fall below 0 and is wrapped up by 1, which keeps the phase in 0
    // to below 1.
    const double dt = double(m_motionClock.restart());
    double phase = std::fmod(motionSpeed() * dt / 1000.0 + m_motionPhase, 1.0);
    if (phase < 0)
        phase += 1.0;
    // fmod of a tiny negative plus 1 can round to exactly 1.
    m_motionPhase = phase >= 1.0 ? 0.0 : phase;
    update();
}

void IndustrialWidget::onRuntimeAttached()
{
    // Drops the design sample and the encoder history, so neither appears as live data nor yields
    // a direction with the first reading.
    m_readingShown = false;
    m_valueKnown = false;
    m_previousKnown = false;
    m_directionKnown = false;
    m_cells.clear();
    m_compositeValues.clear();
    RuntimeContext *context = runtime();
    if (context) {
        setBitProfiles(context->bitProfiles());
        trackConnection(QObject::connect(context, &RuntimeContext::bitProfilesChanged, this, [this] {
            if (RuntimeContext *c = runtime())
                setBitProfiles(c->bitProfiles());
        }));
        trackConnection(QObject::connect(context, &RuntimeContext::activeChanged, this,
                                         [this] { updateMotion(); }));
    }
    // Cleared after setBitProfiles, which can set it. Until the first reading the text then says
    // that data is awaited, not that it is bad.
    m_invalidData = false;
    updateToolTip();
    updateMotion();
    update();
}

void IndustrialWidget::onRuntimeDetached()
{
    m_motionTimer->stop();
}

void IndustrialWidget::applyDataState(HmiWidget::DataState state)
{
    m_readingShown = false;
    // The count may have moved unseen while the data was stale. Without this the first fresh
    // reading would show a direction taken from an old count.
    if (state == DataState::NotCurrent)
        m_previousKnown = false;
    updateToolTip();
    updateMotion();
    update();
}

void IndustrialWidget::showEvent(QShowEvent *event)
{
    HmiWidget::showEvent(event);
    updateMotion();
}

void IndustrialWidget::hideEvent(QHideEvent *event)
{
    m_motionTimer->stop();
    HmiWidget::hideEvent(event);
}

void IndustrialWidget::paintEvent(QPaintEvent *)
{
    // A widget that was covered gets painted when it reappears, possibly without a show event, so
    // motion resumes from here. updateMotion requests no repaint, so this does not loop.
    updateMotion();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(isDarkTheme() ? 0xe8edf4 : 0x273549));
    painter.setFont(font());

    const int g = std::max(QFontMetrics(font()).height(), 22);
    const bool stacked = stringProperty(QStringLiteral("textLayout")) != QStringLiteral("中心偏移");
    const bool showTitle = boolProperty(QStringLiteral("showTitle"));
    const bool showValue = boolProperty(QStringLiteral("showValue"));
    const bool stale = dataState() == DataState::NotCurrent;
    // Reserves room for the title above and the text line below. At height 200 with both lines of
    // 22, the symbol gets 200 - 8 - 24 - 24 = 144. Stale data reserves the lower line in every
    // layout, as its notice appears there.
    const int t = stacked && showTitle ? g + 2 : 0;
    const int b = stale || (stacked && showValue) ? g + 2 : 0;
    const QRectF area(4, 4 + t, width() - 8, std::max(1, height() - 8 - t - b));

    QSvgRenderer renderer(fillTemplate());
    // Preset to the full area, so the text lines have a position even if the SVG cannot be
    // rendered.
    m_symbolRect = area;
    if (renderer.isValid()) {
        QSizeF box = renderer.viewBoxF().size();
        // An SVG without a usable view box is stretched over the area. Otherwise it keeps its
        // proportions and is centred: 320 by 160 in an area of 200 by 144 becomes 200 by 100,
        // moved down by 22.
        if (box.isEmpty())
            box = area.size();
        box.scale(area.size(), Qt::KeepAspectRatio);
        m_symbolRect = QRectF(area.x() + (area.width() - box.width()) / 2,
                              area.y() + (area.height() - box.height()) / 2, box.width(), box.height());
        // Save and restore confine the reduced opacity to the symbol, so the texts stay fully
        // readable.
        painter.save();
        if (stale)
            painter.setOpacity(0.6);
        renderer.render(&painter, m_symbolRect);
        painter.restore();
    }

    const auto drawLine = [&](const QRectF &rect, const QString &text) {
        const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, int(rect.width()));
        painter.drawText(rect, Qt::AlignCenter, shown);
    };
    const double w = width() - 8;
    if (showTitle) {
        QString title = shownStringProperty(QStringLiteral("title"));
        // An empty title falls back to the type's name from the catalog.
        if (title.isEmpty())
            title = m_catalogEntry.value(QStringLiteral("name")).toString();
        const QRectF rect = stacked
            ? QRectF(4, m_symbolRect.top() - 2 - g, w, g)
            : QRectF(intProperty(QStringLiteral("titleOffsetX")) + 4,
                     height() / 2.0 + intProperty(QStringLiteral("titleOffsetY")) - g / 2.0, w, g);
        drawLine(rect, title);
    }
    // Stale data takes precedence over the offset layout and over a hidden value: the line below
    // the symbol shows either the old value or the bare notice.
    if (stale) {
        drawLine(QRectF(4, m_symbolRect.bottom() + 2, w, g), showValue ? displayText() : tr("数据已过期"));
    } else if (showValue) {
        const QRectF rect = stacked
            ? QRectF(4, m_symbolRect.bottom() + 2, w, g)
            : QRectF(intProperty(QStringLiteral("valueOffsetX")) + 4,
                     height() / 2.0 + intProperty(QStringLiteral("valueOffsetY")) - g / 2.0, w, g);
        // The pressure gauge shows its reading inside the dial; the line carries the limit state.
        const bool gauge = typeName() == QLatin1String("PressureGauge") && m_valueKnown;
        // Between the limits the gauge's text is empty, so its line stays blank. An unknown gauge
        // value uses displayText, which gives the reason.
        drawLine(rect, gauge ? limitText(m_value) : displayText());
    }
}

} // namespace vtl
