// The template filler: catalog SVG + current state + theme -> finished SVG document.
#include "runtime/hmi/symbols/industrialwidget.h"

#include "core/catalog/industrialtemplate.h"
#include "runtime/hmi/widgets/ledtheme.h"

#include <QColor>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

// NaN becomes 0 here because std::clamp would hand it through unchanged. Infinities end at 0 or 1,
// so the result is a usable fraction.
double clamp01(double x)
{
    return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
}

// The digits are significant digits, not decimals. QString::number ignores the user's locale, so
// the SVG gets a dot as decimal point.
QString g(double x, int digits)
{
    return QString::number(x, 'g', digits);
}

QString bitText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A colour text as "#rrggbb"; the fallback when it is no colour.
QString colorName(const QString &text, const QString &fallback)
{
    // QColor also parses colour names and forms with alpha. HexRgb drops the alpha, so "red" and
    // "#80ff0000" both come out as "#ff0000".
    const QColor color(text);
    return color.isValid() ? color.name(QColor::HexRgb) : fallback;
}

// Relative width of a bit name at font size 1: wide glyphs count 1, the rest 0.68.
double nameWeight(const QString &name)
{
    // Iterating over UCS-4 counts a surrogate pair as one glyph. Codes 37, 64, 77 and 87 are %, @,
    // M and W. "AB%" weighs 0.68 + 0.68 + 1 = 2.36.
    double s = 0;
    for (const char32_t c : name.toUcs4())
        s += (c >= 128 || c == 37 || c == 64 || c == 77 || c == 87) ? 1.0 : 0.68;
    return s;
}

} // namespace

// Replaces every occurrence and leaves the text alone if there is none. The inserted value becomes
// part of the text that later calls scan, so free text has to be escaped before it comes here.
void replacePlaceholder(QString &text, const QString &name, const QString &value)
{
    text.replace(QLatin1String("{{") + name + QLatin1String("}}"), value);
}

// Works on a copy, so one template serves many items. Roles go in before variables, and variables
// in list order. The hash order of the roles does not matter as long as no role value contains a
// placeholder itself.
QString expandItemTemplate(const QString &itemTemplate, const QHash<QString, QString> &roles,
                           const QList<QPair<QString, QString>> &variables)
{
    QString out = itemTemplate;
    for (auto it = roles.begin(); it != roles.end(); ++it)
        replacePlaceholder(out, it.key(), it.value());
    for (const auto &variable : variables)
        replacePlaceholder(out, variable.first, variable.second);
    return out;
}

// Collects the numbers that fillTemplate hands to the slots. Flags are stored as 0 or 1 in the
// same double map. With an unknown value the value flags, level and magnitude are 0, while phase,
// limit marks and pipe layout keep their settings.
QHash<QString, double> IndustrialWidget::templateVariables() const
{
    QHash<QString, double> vars;
    const bool k = m_valueKnown;
    const double v = m_value;
    const double lo = doubleProperty(QStringLiteral("minimum"));
    const double hi = doubleProperty(QStringLiteral("maximum"));
    const bool endPositions = typeName() == QLatin1String("Cylinder") && !m_spec.plainNumber;

    // A cylinder with end positions is full at state 2 and empty otherwise. Other types scale
    // linearly: range 20 to 120 and value 45 give 0.25. An empty or reversed range leaves 0 and
    // avoids the division by zero.
    double level = 0;
    if (endPositions)
        level = k && v == 2 ? 1 : 0;
    else if (k && lo < hi)
        level = clamp01((v - lo) / (hi - lo));
    vars.insert(QStringLiteral("level"), level);
    // Rises eight times as fast as the level and stays at 1 from level 0.125 on; level 0.05 gives
    // 0.4.
    vars.insert(QStringLiteral("meniscus"), std::min(level * 8, 1.0));
    vars.insert(QStringLiteral("partial"), k && level > 0 && level < 1);
    vars.insert(QStringLiteral("magnitude"), magnitude());
    vars.insert(QStringLiteral("phase"), m_motionPhase);
    vars.insert(QStringLiteral("known"), k);
    vars.insert(QStringLiteral("active"), isActive());
    vars.insert(QStringLiteral("positive"), k && v > 0);
    vars.insert(QStringLiteral("negative"), k && v < 0);
    vars.insert(QStringLiteral("zero"), k && v == 0);
    for (int i = 0; i <= 7; ++i)
        vars.insert(QStringLiteral("state%1").arg(i), k && v == i);
    // The range test comes before the cast because converting a double that does not fit into int
    // is undefined. Values outside 0 to 255 light no bit; 5 lights bits 0 and 2.
    const int byte = k && v >= 0 && v <= 255 ? int(v) : 0;
    for (int i = 0; i <= 7; ++i)
        vars.insert(QStringLiteral("bit%1").arg(i), k && (byte & (1 << i)));
    // Segment i turns on once the level reaches i twelfths, so level 0.5 lights segments 1 to 6.
    for (int i = 1; i <= 12; ++i)
        vars.insert(QStringLiteral("seg%1").arg(i), k && level >= i / 12.0);

    const bool limitsOn = limitsShown();
    const double lowLimit = doubleProperty(QStringLiteral("lowLimit"));
    const double highLimit = doubleProperty(QStringLiteral("highLimit"));
    vars.insert(QStringLiteral("limitsOn"), limitsOn);
    // Marks use the same scale as the level: range 0 to 200 with a low limit of 50 puts the mark
    // at 0.25. A limit outside the range sticks to the nearer end.
    vars.insert(QStringLiteral("lowMark"), limitsOn && lo < hi ? clamp01((lowLimit - lo) / (hi - lo)) : 0.0);
    vars.insert(QStringLiteral("highMark"), limitsOn && lo < hi ? clamp01((highLimit - lo) / (hi - lo)) : 0.0);
    // Touching a limit already counts as an alarm, the same comparison that limitText uses. Keep
    // the two in step, or drawing and text will disagree.
    vars.insert(QStringLiteral("lowAlarm"), k && limitsOn && v <= lowLimit);
    vars.insert(QStringLiteral("highAlarm"), k && limitsOn && v >= highLimit);

    const QString shape = stringProperty(QStringLiteral("pipeShape"));
    vars.insert(QStringLiteral("straight"), shape == QStringLiteral("直管"));
    // Any text other than the straight one selects the elbow, an empty property included, so
    // exactly one of the two flags is set.
    vars.insert(QStringLiteral("elbow"), shape != QStringLiteral("直管"));
    vars.insert(QStringLiteral("mirrored"), stringProperty(QStringLiteral("pipeDirection")) == QStringLiteral("镜像布局"));
    // Maps widths 8 to 26 onto 0 to 1; a width of 17 gives 0.5.
    vars.insert(QStringLiteral("thickness"), clamp01((doubleProperty(QStringLiteral("pipeWidth")) - 8) / 18));
    // With end positions, a known value other than 1 or 2 still leaves the piston position
    // unknown.
    vars.insert(QStringLiteral("pistonKnown"), endPositions ? k && (v == 1 || v == 2) : k);
    return vars;
}

// Maps placeholder names to "#rrggbb" texts. The neutral tones follow the theme, the signal
// colours are fixed. The values need no escaping because each is a literal or comes from QColor.
QHash<QString, QString> IndustrialWidget::colorRoles() const
{
    const bool dark = isDarkTheme();
    QHash<QString, QString> roles{
        {QStringLiteral("ink"), dark ? QStringLiteral("#e8edf4") : QStringLiteral("#273549")},
        {QStringLiteral("edge"), dark ? QStringLiteral("#718198") : QStringLiteral("#708297")},
        {QStringLiteral("muted"), dark ? QStringLiteral("#a4b3c5") : QStringLiteral("#64748b")},
        {QStringLiteral("body"), dark ? QStringLiteral("#39495e") : QStringLiteral("#dbe4ed")},
        {QStringLiteral("surface"), dark ? QStringLiteral("#172332") : QStringLiteral("#f4f7fa")},
        {QStringLiteral("accent"), themeAccentColor().name(QColor::HexRgb)},
        {QStringLiteral("liquid"), QStringLiteral("#29a9d6")},
        {QStringLiteral("warm"), QStringLiteral("#f49b38")},
        {QStringLiteral("danger"), QStringLiteral("#e55252")},
        {QStringLiteral("green"), QStringLiteral("#3dbd84")},
        {QStringLiteral("yellow"), QStringLiteral("#e8b643")},
        {QStringLiteral("grain"), QStringLiteral("#cfa568")},
    };
    // A battery with charge colours replaces the green role as a whole, so everything drawn in
    // that role changes with the charge.
    if (typeName() == QLatin1String("TractionBattery") && boolProperty(QStringLiteral("chargeColors"))
        && m_valueKnown) {
        // The low threshold is tested first and both bounds are inclusive. With thresholds 20 and
        // 50, a value of 20 takes the low colour, 35 the warning colour and 60 the normal one. An
        // unreadable colour keeps the default green.
        QString key = QStringLiteral("chargeNormalColor");
        if (m_value <= doubleProperty(QStringLiteral("chargeLow")))
            key = QStringLiteral("chargeLowColor");
        else if (m_value <= doubleProperty(QStringLiteral("chargeWarning")))
            key = QStringLiteral("chargeWarningColor");
        roles.insert(QStringLiteral("green"), colorName(stringProperty(key), roles.value(QStringLiteral("green"))));
    }
    return roles;
}

// Builds one SVG fragment per bit, bit 0 at the top left and then row by row. The roles are passed
// in so that the items match the colours of the surrounding symbol.
QString IndustrialWidget::statusBitItems(const QHash<QString, QString> &roles) const
{
    const QString itemSvg = m_catalogEntry.value(QStringLiteral("itemSvg")).toString();
    const QJsonObject profile = bitProfileObject();
    const int width = profile.value(QStringLiteral("width")).toInt();
    const QJsonArray bits = profile.value(QStringLiteral("bits")).toArray();
    // The cells share a width of 304 with a gap of 4: 16 bits give 4 columns of width 72, other
    // widths 2 columns of width 148.
    const int c = width == 16 ? 4 : 2;
    const double w = 304.0 / c - 4;
    const quint32 word = m_valueKnown ? quint32(qint64(m_value)) : 0;
    QString out;
    for (int i = 0; i < width; ++i) {
        // An index past the end of the array yields an empty object, so a bit without an entry
        // still gets a cell, with a blank name and the default colour.
        const QJsonObject bit = bits.at(i).toObject();
        const QString name = bit.value(QStringLiteral("name")).toString();
        // Shrinks long names to the cell width less 28. Eight narrow letters weigh 5.44, so width
        // 72 gives 44 / 5.44, about 8.1. The lower bound of 1 keeps an empty name from dividing by
        // zero.
        const double size = std::min(11.0, (w - 28) / std::max(nameWeight(name), 1.0));
        // Shifting a 32-bit value by 32 or more is undefined, hence the test on i before the
        // shift.
        const bool lit = m_valueKnown && i < 32 && (word & (quint32(1) << i));
        // In 4 columns, bit 5 lands in column 1 of row 1, at x = 76 + 8 = 84 and y = 36 + 8 = 44.
        out += expandItemTemplate(
            itemSvg, roles,
            {{QStringLiteral("x"), g((i % c) * 304.0 / c + 8, 14)},
             {QStringLiteral("y"), g((i / c) * 36.0 + 8, 14)},
             {QStringLiteral("w"), g(w, 14)},
             {QStringLiteral("nameSize"), g(size, 14)},
             // Escaped braces: a bit name can never form a placeholder.
             {QStringLiteral("name"), escapeSvgText(name)},
             // Goes into an attribute: only a parsed colour, never the text as stored.
             {QStringLiteral("color"), colorName(bit.value(QStringLiteral("color")).toString(), QStringLiteral("#228866"))},
             {QStringLiteral("lit"), bitText(lit)}});
    }
    return out;
}

// Lays the cells out as a grid filling 304 by 144 and outlines the lowest and highest ones. The
// early return also guarantees that the divisions and the minimum and maximum searches below see
// at least one cell.
QString IndustrialWidget::cellItems(const QHash<QString, QString> &roles) const
{
    if (!m_valueKnown || m_cells.isEmpty())
        return QString();
    const QString itemSvg = m_catalogEntry.value(QStringLiteral("itemSvg")).toString();
    const int n = int(m_cells.size());
    // About twice as many columns as rows suits the wide area. 16 cells give ceil(5.66) = 6
    // columns and 3 rows. The minimum with n stops a single cell from getting 2 columns.
    const int c = std::min(int(std::ceil(std::sqrt(2.0 * n))), n);
    const int r = (n + c - 1) / c;
    const double pw = 304.0 / c;
    const double ph = 144.0 / r;
    // The gap is a tenth of the shorter side but at most 2, so small cells do not lose most of
    // their area to it.
    const double gap = std::min(0.1 * std::min(pw, ph), 2.0);
    const double w = pw - gap;
    const double h = ph - gap;
    const double lowV = *std::min_element(m_cells.begin(), m_cells.end());
    const double highV = *std::max_element(m_cells.begin(), m_cells.end());
    QString out;
    for (int k = 0; k < n; ++k) {
        const double u = m_cells.at(k);
        // If all cells are equal none is highlighted. Cells that tie for an extreme are all
        // outlined, whereas compositeText names just the first.
        QString role = QStringLiteral("muted");
        if (lowV != highV && u == lowV)
            role = QStringLiteral("liquid");
        else if (lowV != highV && u == highV)
            role = QStringLiteral("warm");
        // x and y place the cell in the panel; cx, nameY and valueY are measured within the cell.
        // Font sizes are bounded by both height and width, so text shrinks with the grid.
        out += expandItemTemplate(
            itemSvg, roles,
            {{QStringLiteral("x"), g((k % c) * pw + 8, 14)},
             {QStringLiteral("y"), g((k / c) * ph + 8, 14)},
             {QStringLiteral("w"), g(w, 14)},
             {QStringLiteral("h"), g(h, 14)},
             {QStringLiteral("cx"), g(w * 0.5, 14)},
             {QStringLiteral("nameY"), g(h * 0.39, 14)},
             {QStringLiteral("valueY"), g(h * 0.79, 14)},
             {QStringLiteral("nameSize"), g(std::min({11.0, h * 0.3, w * 0.2}), 14)},
             {QStringLiteral("valueSize"), g(std::min({16.0, h * 0.33, w * 0.23}), 14)},
             {QStringLiteral("name"), QStringLiteral("C%1").arg(k + 1)},
             {QStringLiteral("valueText"), QString::number(u, 'f', 3)},
             {QStringLiteral("outline"), roles.value(role)}});
    }
    return out;
}

// Fills the placeholders step by step in one text. The order matters because each step also sees
// what earlier steps inserted. Without a catalog SVG the result is empty, and paintEvent then
// draws just the text lines.
QByteArray IndustrialWidget::fillTemplate() const
{
    QString svg = m_catalogEntry.value(QStringLiteral("svg")).toString();
    if (svg.isEmpty())
        return QByteArray();
    const double lo = doubleProperty(QStringLiteral("minimum"));
    const double hi = doubleProperty(QStringLiteral("maximum"));
    const QHash<QString, double> vars = templateVariables();

    // Slots come before the colour roles, so a colour placeholder within a slot's text would still
    // be filled by the next loop.
    const QJsonObject slots = m_catalogEntry.value(QStringLiteral("slots")).toObject();
    for (auto it = slots.begin(); it != slots.end(); ++it)
        replacePlaceholder(svg, it.key(), industrialSlotText(it.value(), vars));

    const QHash<QString, QString> roles = colorRoles();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        replacePlaceholder(svg, it.key(), it.value());

    QString reading;
    if (!m_valueKnown)
        reading = QStringLiteral("—");
    else if (m_mode == QLatin1String("byte") || m_mode == QLatin1String("flags"))
        reading = stateText();
    else
        reading = readingText();
    // Texts are escaped with their braces, so nothing inserted can form a placeholder
    // for a later step, and characters XML does not allow are dropped.
    replacePlaceholder(svg, QStringLiteral("reading"), escapeSvgText(reading));
    // 17 significant digits reproduce a double exactly. An unknown value points to 0.
    replacePlaceholder(svg, QStringLiteral("degrees"), g(m_valueKnown ? m_value : 0.0, 17));

    const bool encoder = typeName() == QLatin1String("RotaryEncoder");
    double r = 0;
    const double n = pulsesPerTurn();
    if (m_valueKnown && encoder) {
        // The remainder takes the sign of the count in C++, so negative counts are lifted by one
        // turn. With 1024 pulses, -1 becomes 1023 and 256 becomes 90 degrees. pulsesPerTurn
        // returns at least 1, so neither division meets a zero.
        const qint64 turns = qint64(n);
        qint64 rest = qint64(m_value) % turns;
        if (rest < 0)
            rest += turns;
        r = double(rest);
    }
    replacePlaceholder(svg, QStringLiteral("encoderAngle"), g(r / n * 360, 17));
    // Both lamps stay off when the encoder stands still or its direction is unknown.
    replacePlaceholder(svg, QStringLiteral("forwardOn"), bitText(m_directionKnown && m_direction > 0));
    replacePlaceholder(svg, QStringLiteral("reverseOn"), bitText(m_directionKnown && m_direction < 0));

    const auto number = [this](const char *key) {
        return m_compositeValues.value(QString::fromLatin1(key)).toDouble();
    };
    const QString dash = QStringLiteral("—");
    replacePlaceholder(svg, QStringLiteral("voltageText"),
                       m_valueKnown ? QString::number(number("voltage"), 'f', 2) : dash);
    replacePlaceholder(svg, QStringLiteral("currentText"),
                       m_valueKnown ? QString::number(number("current"), 'f', 3) : dash);
    const QString mode = m_compositeValues.value(QStringLiteral("mode")).toString();
    // An exact comparison is enough because storeSupply has already trimmed and upper-cased the
    // mode.
    replacePlaceholder(svg, QStringLiteral("cvOn"), bitText(m_valueKnown && mode == QLatin1String("CV")));
    replacePlaceholder(svg, QStringLiteral("ccOn"), bitText(m_valueKnown && mode == QLatin1String("CC")));

    // Longer readings get a smaller font: 6 characters would give 30 and are capped at 28, 9
    // characters give 20. The length is that of the unescaped text, so XML entities do not count.
    if (typeName() == QLatin1String("PressureGauge")) {
        const double size = std::min(180.0 / double(reading.size()), 28.0);
        replacePlaceholder(svg, QStringLiteral("readingSize"), g(size, 12));
    }
    replacePlaceholder(svg, QStringLiteral("unit"), escapeSvgText(shownStringProperty(QStringLiteral("unit"))));
    replacePlaceholder(svg, QStringLiteral("minLabel"), g(lo, 6));
    replacePlaceholder(svg, QStringLiteral("maxLabel"), g(hi, 6));

    // The fragments are already expanded and go in last, so no later replacement scans them. Other
    // types get an empty text in this place.
    QString items;
    if (typeName() == QLatin1String("StatusWordPanel"))
        items = statusBitItems(roles);
    else if (typeName() == QLatin1String("BmsCellMatrix"))
        items = cellItems(roles);
    replacePlaceholder(svg, QStringLiteral("items"), items);
    return svg.toUtf8();
}

} // namespace vtl
