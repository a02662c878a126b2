/*
 * Computes slot texts from a table of variables and turns SVG templates into finished markup by
 * replacing their "{{name}}" placeholders. The slot texts of an entry come out keyed by
 * placeholder name, so they can be passed straight to the fill function. Listing and filling
 * recognise placeholders through the same helper, so both agree on what counts as one. The only
 * state is the static name lists, built on first use and then handed out by const reference.
 */
#include "core/catalog/industrialtemplate.h"

#include <QJsonArray>

namespace vtl {

namespace {

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Length of the placeholder "{{name}}" at pos, with its name; 0 when there is none.
qsizetype placeholderAt(const QString &svg, qsizetype pos, QString *name)
{
    // mid() clips at the end of the string, so a position on the last character simply fails the
    // test.
    if (!svg.mid(pos, 2).startsWith(QLatin1String("{{")))
        return 0;
    qsizetype end = pos + 2;
    while (end < svg.size() && isNameChar(svg.at(end)))
        ++end;
    // Refuses "{{}}" and any name broken by another character, such as "{{a-b}}" or "{{ a }}";
    // *name is then left untouched.
    if (end == pos + 2 || svg.mid(end, 2) != QLatin1String("}}"))
        return 0;
    *name = svg.mid(pos + 2, end - pos - 2);
    // For "{{ink}}" at position 0 the name ends at 5, so the length is 7, both pairs of braces
    // included.
    return end + 2 - pos;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

const QStringList &industrialColorRoles()
{
    static const QStringList roles = {
        QStringLiteral("ink"),    QStringLiteral("edge"),   QStringLiteral("muted"),
        QStringLiteral("body"),   QStringLiteral("surface"), QStringLiteral("accent"),
        QStringLiteral("liquid"), QStringLiteral("warm"),   QStringLiteral("danger"),
        QStringLiteral("green"),  QStringLiteral("yellow"), QStringLiteral("grain"),
    };
    return roles;
}

const QStringList &industrialTextPlaceholders()
{
    static const QStringList names = {
        QStringLiteral("reading"),     QStringLiteral("readingSize"), QStringLiteral("unit"),
        QStringLiteral("minLabel"),    QStringLiteral("maxLabel"),    QStringLiteral("degrees"),
        QStringLiteral("encoderAngle"), QStringLiteral("forwardOn"),  QStringLiteral("reverseOn"),
        QStringLiteral("voltageText"), QStringLiteral("currentText"), QStringLiteral("cvOn"),
        QStringLiteral("ccOn"),        QStringLiteral("items"),
    };
    return names;
}

const QStringList &industrialSlotSources()
{
    // The lambda runs once, on first use, so the numbered names are appended before anyone can see
    // the list. Segments count from 1 to 12, while states and bits count from 0 to 7.
    static const QStringList sources = [] {
        QStringList out = {
            QStringLiteral("level"),    QStringLiteral("meniscus"),  QStringLiteral("partial"),
            QStringLiteral("magnitude"), QStringLiteral("lowMark"),  QStringLiteral("highMark"),
            QStringLiteral("phase"),    QStringLiteral("known"),     QStringLiteral("active"),
            QStringLiteral("positive"), QStringLiteral("negative"),  QStringLiteral("zero"),
            QStringLiteral("lowAlarm"), QStringLiteral("highAlarm"), QStringLiteral("limitsOn"),
            QStringLiteral("thickness"), QStringLiteral("mirrored"), QStringLiteral("elbow"),
            QStringLiteral("straight"), QStringLiteral("pistonKnown"),
        };
        for (int i = 1; i <= 12; ++i)
            out.append(QStringLiteral("seg%1").arg(i));
        for (int i = 0; i <= 7; ++i)
            out.append(QStringLiteral("state%1").arg(i));
        for (int i = 0; i <= 7; ++i)
            out.append(QStringLiteral("bit%1").arg(i));
        return out;
    }();
    return sources;
}

QString escapeSvgText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Walks code points rather than UTF-16 units: a character above U+FFFF then arrives whole,
    // whereas its two surrogate halves would both fail isXmlChar and be dropped.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        // Braces could form a placeholder when a caller fills in several steps.
        case '{': out += QLatin1String("&#123;"); break;
        case '}': out += QLatin1String("&#125;"); break;
        default:
            if (isXmlChar(c))
                out += QString::fromUcs4(&c, 1);
            break;
        }
    }
    return out;
}

QString industrialSlotText(const QJsonValue &slot, const QHash<QString, double> &variables)
{
    // Elements that are missing or of the wrong type read as 0, so a slot that is no array yields
    // "0". Example: ["level", 10, 60] with level 0.5 gives 10 + 50 x 0.5 = "35". The variable is
    // not limited to 0..1; a value outside extrapolates.
    const QJsonArray parts = slot.toArray();
    const double a = parts.at(1).toDouble(0);
    const double b = parts.at(2).toDouble(0);
    const double q = variables.value(parts.at(0).toString(), 0.0);
    return QString::number(a + (b - a) * q, 'g', 12);
}

QHash<QString, QString> industrialSlotTexts(const QJsonObject &entry,
                                            const QHash<QString, double> &variables)
{
    QHash<QString, QString> out;
    const QJsonObject slots = entry.value(QStringLiteral("slots")).toObject();
    for (auto it = slots.begin(); it != slots.end(); ++it)
        out.insert(it.key(), industrialSlotText(it.value(), variables));
    return out;
}

QStringList svgPlaceholders(const QString &svg)
{
    QStringList names;
    QString name;
    // Resumes one character after each hit, because "{{" may overlap: in "{{{ink}}" the hit at 0
    // fails and the one at 1 is the placeholder.
    for (qsizetype pos = svg.indexOf(QLatin1String("{{")); pos >= 0;
         pos = svg.indexOf(QLatin1String("{{"), pos + 1)) {
        if (placeholderAt(svg, pos, &name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString fillSvgTemplate(const QString &svg, const QHash<QString, QString> &texts,
                        const QHash<QString, QString> &markup)
{
    QString out;
    out.reserve(svg.size() + svg.size() / 4);
    QString name;
    qsizetype done = 0;
    for (qsizetype pos = svg.indexOf(QLatin1String("{{")); pos >= 0;
         pos = svg.indexOf(QLatin1String("{{"), pos)) {
        const qsizetype length = placeholderAt(svg, pos, &name);
        if (length == 0) {
            ++pos;
            continue;
        }
        auto text = texts.constFind(name);
        auto raw = markup.constFind(name);
        if (text == texts.constEnd() && raw == markup.constEnd()) {
            // Nothing is copied here. The unknown placeholder stays in the pending stretch that
            // starts at done and goes out with the next copy.
            pos += length;
            continue;
        }
        out += QStringView(svg).mid(done, pos - done);
        // A name present in both tables takes the escaped text, so texts win over raw markup.
        out += text != texts.constEnd() ? escapeSvgText(*text) : *raw;
        pos += length;
        // done marks how much of the template has been emitted. The search runs over svg and never
        // over out, which is why inserted values cannot be expanded.
        done = pos;
    }
    out += QStringView(svg).mid(done);
    return out;
}

} // namespace vtl
