// The SVG templates of the industrial catalog: their placeholder vocabulary, and
// that every one, filled with sample values, is well-formed and draws a picture
// with Qt, xmllint and librsvg alike. Set VTL_INDUSTRIAL_SHEET=<file.png> to
// write a contact sheet of all of them.
#include "core/catalog/industrialcatalog.h"
#include "core/catalog/industrialtemplate.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>
#include <vector>

using namespace vtl;

namespace {

// The table is a function-local static returned by reference, so the separate begin() and end()
// calls in sampleDocument() walk the same container.
const QHash<QString, QString> &lightRoles()
{
    static const QHash<QString, QString> roles = {
        {"ink", "#273549"},    {"edge", "#708297"},   {"muted", "#64748b"}, {"body", "#dbe4ed"},
        {"surface", "#f4f7fa"}, {"accent", "#2f7de1"}, {"liquid", "#29a9d6"}, {"warm", "#f49b38"},
        {"danger", "#e55252"}, {"green", "#3dbd84"},  {"yellow", "#e8b643"}, {"grain", "#cfa568"},
    };
    return roles;
}

double clamp01(double x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

// Template variables of a symbol showing its catalog sample, as the widget derives them.
QHash<QString, double> sampleVariables(const QJsonObject &e)
{
    // Flags are stored as 0 or 1 among the fractions, so a slot can interpolate on a flag just as
    // it does on a level.
    const QString type = e.value("type").toString();
    const double v = e.value("value").toDouble(0);
    const double lo = e.value("minimum").toDouble(0);
    const double hi = e.value("maximum").toDouble(100);
    QHash<QString, double> q;
    // Without a real range (lo >= hi) the level is 0 and the division is skipped. With a range of
    // 0 to 200, a value of 50 gives 0.25 and a value of 250 is held at 1.
    const double level = lo < hi ? clamp01((v - lo) / (hi - lo)) : 0;
    q["level"] = level;
    // Rises from 0 to 1 over the first eighth of the range: level 0.0625 gives 0.5, and from 0.125
    // upwards it stays 1.
    q["meniscus"] = std::min(level * 8, 1.0);
    // Strictly between the ends, so both an empty and a full symbol get 0.
    q["partial"] = level > 0 && level < 1;
    // Measured from zero against the larger absolute end, not from the minimum: in a range of -50
    // to 100 the value -50 has magnitude 0.5 but level 0.
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    q["magnitude"] = m > 0 ? clamp01(std::fabs(v) / m) : 0;
    q["phase"] = 0.2;
    q["known"] = 1;
    q["pistonKnown"] = 1;
    // What counts as active depends on the type: a Pump only in state 1, an AirCompressor in
    // states 1 and 3, the others at a value other than zero.
    q["active"] = type == "Pump" ? v == 1 : (type == "AirCompressor" ? (v == 1 || v == 3) : v != 0);
    q["positive"] = v > 0;
    q["negative"] = v < 0;
    q["zero"] = v == 0;
    // At most one of state0 to state7 is 1. A fractional value or one outside 0 to 7 leaves all
    // eight at 0.
    for (int i = 0; i < 8; ++i)
        q[QStringLiteral("state%1").arg(i)] = v == i;
    // A value outside 0 to 255 shows no bits at all instead of its low byte. Value 5 sets bit0 and
    // bit2.
    const int bits = v >= 0 && v <= 255 ? int(v) : 0;
    for (int i = 0; i < 8; ++i)
        q[QStringLiteral("bit%1").arg(i)] = (bits >> i) & 1;
    // Segment i lights once the level reaches i twelfths, so level 0.5 lights seg1 to seg6 and
    // level 0 lights none.
    for (int i = 1; i <= 12; ++i)
        q[QStringLiteral("seg%1").arg(i)] = level >= i / 12.0;
    const QJsonArray limits = e.value("limits").toArray();
    const bool limitsOn = limits.size() == 2 && e.value("limitsOn").toBool()
        && isIncreasingRange(limits.at(0).toDouble(), limits.at(1).toDouble());
    q["limitsOn"] = limitsOn;
    // The marks and alarms are set only with valid limits and a real range. Otherwise their names
    // are absent from the hash, and industrialSlotText() falls back to the first end of a slot, as
    // the "unknown source" row of slotText_data() shows.
    if (limitsOn && lo < hi) {
        q["lowMark"] = clamp01((limits.at(0).toDouble() - lo) / (hi - lo));
        q["highMark"] = clamp01((limits.at(1).toDouble() - lo) / (hi - lo));
        // Both alarms include the limit itself: a value equal to the low or high limit already
        // raises them.
        q["lowAlarm"] = v <= limits.at(0).toDouble();
        q["highAlarm"] = v >= limits.at(1).toDouble();
    }
    q["elbow"] = 1;
    q["straight"] = 0;
    q["mirrored"] = 0;
    q["thickness"] = (16 - 8) / 18.0;
    return q;
}

QString num(double x)
{
    // Fourteen significant digits in the 'g' format leave out trailing zeros, so 76.0 is written
    // as "76".
    return QString::number(x, 'g', 14);
}

QString expandItem(const QJsonObject &e, const QHash<QString, QString> &texts,
                   const QHash<QString, QString> &vars)
{
    // Starts from the colour roles and lets vars replace a role of the same name. The texts stay
    // in a hash of their own because fillSvgTemplate() escapes them, while markup goes in as it
    // is.
    QHash<QString, QString> markup = lightRoles();
    for (auto it = vars.begin(); it != vars.end(); ++it)
        markup.insert(it.key(), it.value());
    return fillSvgTemplate(e.value("itemSvg").toString(), texts, markup);
}

QString sampleItems(const QJsonObject &e)
{
    // Only the three types handled here repeat an item template; for the others the result stays
    // empty.
    const QString type = e.value("type").toString();
    QString items;
    if (type == "StatusWordPanel") {
        // A 16-bit profile with names of several scripts and lengths.
        const QStringList names = {"运行", "故障", "Ready", "Overload", "急停", "B5", "门开 <1>", "W&M"};
        const int word = e.value("value").toInt();
        // The 320 wide panel keeps 8 free on each side, which leaves 304 for four columns of 76.
        // Taking 4 off as the gap makes a field 72 wide.
        const double w = 304 / 4 - 4;
        for (int i = 0; i < 16; ++i) {
            const QString name = i < names.size() ? names.at(i) : QStringLiteral("B%1").arg(i);
            double s = 0;
            // Estimates the text width in units of the font size. Going by code points counts a
            // surrogate pair once; non-ASCII characters and the wide %, @, M and W count 1, the
            // others 0.68.
            for (char32_t c : name.toUcs4())
                s += (c >= 128 || c == 37 || c == 64 || c == 77 || c == 87) ? 1 : 0.68;
            // The name gets the 44 units left of the field, at a size of at most 11: "Overload"
            // measures 5.44 and is set at about 8.1, while two CJK characters would allow 22 and
            // are held at 11. Bit 0 is at the top left, and bit 5 lands at x 84, y 44.
            items += expandItem(e, {{"name", name}},
                                {{"x", num((i % 4) * 304 / 4 + 8)},
                                 {"y", num((i / 4) * 36 + 8)},
                                 {"w", num(w)},
                                 {"nameSize", num(std::min(11.0, (w - 28) / std::max(s, 1.0)))},
                                 {"color", "#228866"},
                                 {"lit", (word >> i) & 1 ? "1" : "0"}});
        }
    } else if (type == "BmsCellMatrix") {
        const QJsonArray cells = e.value("value").toArray();
        const int n = int(cells.size());
        // The area is about twice as wide as high, so about twice as many columns as rows keeps
        // the cells nearly square. For 16 cells, the root of 32 rounds up to 6 columns, and the
        // next line rounds up to 3 rows. The cap at n matters for a single cell, which would
        // otherwise get 2 columns.
        const int c = std::min(int(std::ceil(std::sqrt(2.0 * n))), n);
        const int r = (n + c - 1) / c;
        const double pw = 304.0 / c, ph = 144.0 / r;
        // A tenth of the shorter pitch, but no more than 2, so that small cells do not lose much
        // of their area to gaps.
        const double gap = std::min(0.1 * std::min(pw, ph), 2.0);
        const double w = pw - gap, h = ph - gap;
        double low = 1e9, high = -1e9;
        for (const QJsonValue &u : cells) {
            low = std::min(low, u.toDouble());
            high = std::max(high, u.toDouble());
        }
        for (int k = 0; k < n; ++k) {
            const double u = cells.at(k).toDouble();
            // Exact comparison of doubles works here because low and high are copies of cell
            // values. Cells that tie for an extreme all get its colour, and if all are equal they
            // take "liquid", which is tested first.
            const QString outline = lightRoles().value(u == low ? "liquid" : (u == high ? "warm" : "muted"));
            // Each font size is the smallest of a fixed cap, a share of the height and a share of
            // the width. With 16 cells of about 48.7 by 46 the width decides: names at about 9.7,
            // values at about 11.2.
            items += expandItem(e, {{"name", QStringLiteral("C%1").arg(k + 1)}},
                                {{"x", num((k % c) * pw + 8)},
                                 {"y", num((k / c) * ph + 8)},
                                 {"w", num(w)},
                                 {"h", num(h)},
                                 {"cx", num(w * 0.5)},
                                 {"nameY", num(h * 0.39)},
                                 {"valueY", num(h * 0.79)},
                                 {"nameSize", num(std::min({11.0, h * 0.3, w * 0.2}))},
                                 {"valueSize", num(std::min({16.0, h * 0.33, w * 0.23}))},
                                 {"valueText", QString::number(u, 'f', 3)},
                                 {"outline", outline}});
        }
    } else if (type == "DigitalTimingChart") {
        // The paths use lane coordinates, switching between y 8 and y 24. They start at 64,
        // leaving room for the label, and end at 312, which is 8 short of the panel's edge. The
        // last trace has no edges at all.
        const QStringList traces = {"M64 24H120V8H200V24H260V8H312", "M64 8H90V24H180V8H312",
                                    "M64 24H150V8H170V24H312", "M64 8H312"};
        for (int i = 0; i < traces.size(); ++i)
            items += expandItem(e, {{"name", QStringLiteral("D%1").arg(i)}},
                                {{"y", num(8 + i * 36)},
                                 {"h", "24"},
                                 {"labelY", "20"},
                                 {"fontSize", "11"},
                                 {"trace", traces.at(i)},
                                 {"color", "#228866"}});
    }
    return items;
}

// The filled document of an entry showing its sample.
QString sampleDocument(const QJsonObject &e)
{
    const QString mode = e.value("mode").toString();
    const double v = e.value("value").toDouble(0);
    // A missing decimals entry means one decimal, and other values are held within 0 to 6.
    QString reading = QString::number(v, 'f', qBound(0, e.value("decimals").toInt(1), 6));
    if (mode == "byte" || mode == "flags")
        reading = QStringLiteral("0x%1").arg(int(v), 2, 16, QLatin1Char('0')).toUpper();
    // Later inserts replace earlier ones, so a slot named like a role or a fixed name would lose
    // its text here. templateUsesOnlyItsVocabulary() rejects such slots.
    QHash<QString, QString> markup = industrialSlotTexts(e, sampleVariables(e));
    for (auto it = lightRoles().begin(); it != lightRoles().end(); ++it)
        markup.insert(it.key(), it.value());
    // Longer readings shrink to fit: 4 characters would allow 45 and are held at 28, while 10
    // characters give 18.
    markup.insert("readingSize", num(std::min(180.0 / reading.size(), 28.0)));
    markup.insert("minLabel", QString::number(e.value("minimum").toDouble(), 'g', 6));
    markup.insert("maxLabel", QString::number(e.value("maximum").toDouble(), 'g', 6));
    // Seventeen significant digits carry a double without loss.
    markup.insert("degrees", QString::number(v, 'g', 17));
    // One turn is 1024 counts, so 256 gives 90 degrees and so does 1280. fmod keeps the sign, so
    // -256 gives -90.
    markup.insert("encoderAngle", QString::number(std::fmod(v, 1024) / 1024 * 360, 'g', 17));
    markup.insert("forwardOn", "1");
    markup.insert("reverseOn", "0");
    markup.insert("voltageText", "12.00");
    markup.insert("currentText", "0.425");
    markup.insert("cvOn", "1");
    markup.insert("ccOn", "0");
    // The items are already filled, with their names escaped, and must go in as markup: passed as
    // a text, their tags would be escaped too.
    markup.insert("items", sampleItems(e));
    const QHash<QString, QString> texts = {{"reading", reading}, {"unit", e.value("unit").toString()}};
    return fillSvgTemplate(e.value("svg").toString(), texts, markup);
}

// Share of pixels that are drawn at all.
double coverage(const QImage &image)
{
    // The loop below reads 32-bit QRgb pixels, but an image loaded from a PNG may have another
    // layout.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    qint64 drawn = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        // Any alpha above zero counts as one whole pixel, so a faint tint weighs as much as solid
        // ink.
        for (int x = 0; x < argb.width(); ++x)
            drawn += qAlpha(line[x]) > 0;
    }
    // A null image has no pixels and would divide zero by zero. The 64-bit product keeps a large
    // image from overflowing int.
    return argb.isNull() ? 0 : double(drawn) / (qint64(argb.width()) * argb.height());
}

void addEntryRows()
{
    // The column name and type must match the QFETCH(QJsonObject, entry) of the tests that use
    // these rows.
    QTest::addColumn<QJsonObject>("entry");
    for (const QJsonValue &v : industrialCatalog()) {
        const QJsonObject e = v.toObject();
        QTest::newRow(qPrintable(e.value("type").toString())) << e;
    }
}

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

// Qt Test runs the private slots in the order of declaration, once for each row of the matching
// _data slot. filledTemplateRendersWithQt() collects its images in m_pictures, and
// cleanupTestCase(), which runs after the tests, lays them out on the contact sheet.
class TestIndustrialTemplates : public QObject
{
    Q_OBJECT

    QList<QPair<QString, QImage>> m_pictures;

private Q_SLOTS:
    void templateUsesOnlyItsVocabulary_data() { addEntryRows(); }
    void templateUsesOnlyItsVocabulary()
    {
        QFETCH(QJsonObject, entry);
        const QString svg = entry.value("svg").toString();
        const QJsonObject slots = entry.value("slots").toObject();

        // Root element: size, matching view box, round caps and joins.
        static const QRegularExpression root(
            QStringLiteral("^<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"(\\d+)\" height=\"(\\d+)\" "
                           "viewBox=\"0 0 (\\d+) (\\d+)\""));
        // The pattern is anchored at the start and fixes the attribute order, so a declaration, a
        // comment or reordered attributes before the view box fail here.
        const QRegularExpressionMatch m = root.match(svg);
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(3), m.captured(1));
        QCOMPARE(m.captured(4), m.captured(2));
        const QString type = entry.value("type").toString();
        const QString size = m.captured(1) + 'x' + m.captured(2);
        if (type == "StatusWordPanel" || type == "DigitalTimingChart" || type == "BmsCellMatrix")
            QCOMPARE(size, QStringLiteral("320x160"));
        else if (type == "DcPowerSupply")
            QCOMPARE(size, QStringLiteral("220x124"));
        else if (type == "DirectionalValve")
            QCOMPARE(size, QStringLiteral("220x100"));
        else
            QCOMPARE(size, QStringLiteral("180x110"));
        // Only the root tag is searched; caps and joins set on an inner element do not count.
        const QString head = svg.left(svg.indexOf('>'));
        QVERIFY(head.contains(QLatin1String("stroke-linecap=\"round\"")));
        QVERIFY(head.contains(QLatin1String("stroke-linejoin=\"round\"")));

        // Placeholders: exactly the slots, the colour roles and the fixed names.
        const QSet<QString> used = toSet(svgPlaceholders(svg));
        QSet<QString> allowed = toSet(industrialColorRoles()) + toSet(industrialTextPlaceholders());
        // Slots must be used and must not reuse a fixed name. Each is then added to allowed, so
        // the loop after this one reports only placeholders that belong to nobody.
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            QVERIFY2(used.contains(it.key()), qPrintable("unused slot " + it.key()));
            QVERIFY2(!allowed.contains(it.key()), qPrintable("slot shadows a fixed name " + it.key()));
            allowed.insert(it.key());
            // A slot is [source, text value at 0, text value at 1], with numbers for both ends.
            const QJsonArray def = it.value().toArray();
            QCOMPARE(def.size(), 3);
            QVERIFY2(industrialSlotSources().contains(def.at(0).toString()), qPrintable(it.key()));
            QVERIFY(def.at(1).isDouble() && def.at(2).isDouble());
        }
        for (const QString &name : used)
            QVERIFY2(allowed.contains(name), qPrintable("unknown placeholder " + name));
        // Comparing the two booleans checks both directions: the types that need the placeholder
        // have it, and the others do not.
        QCOMPARE(used.contains("readingSize"), type == "PressureGauge");
        QCOMPARE(used.contains("items"), entry.contains("itemSvg"));

        // One palette: colours come only through the roles.
        static const QRegularExpression literalColour(QStringLiteral("#[0-9a-fA-F]{3}(?:[0-9a-fA-F]{3})?\\b"));
        // Matches three or six hex digits after the hash sign. The same expression is applied to
        // the item template below.
        QVERIFY2(!literalColour.match(svg).hasMatch(), qPrintable(literalColour.match(svg).captured()));
        // One line weight; the wider strokes are bands and bars.
        static const QRegularExpression width(QStringLiteral("stroke-width=\"([^\"]*)\""));
        // A width given by a placeholder is accepted here whatever value it is filled with.
        for (auto it = width.globalMatch(svg); it.hasNext();) {
            const QString w = it.next().captured(1);
            QVERIFY2(w == "2" || w == "4" || w == "8" || w.startsWith("{{"), qPrintable(w));
        }

        if (entry.contains("itemSvg")) {
            const QString item = entry.value("itemSvg").toString();
            QVERIFY(item.startsWith("<g ") && item.endsWith("</g>"));
            const QSet<QString> bit = {"x", "y", "w", "lit", "color", "name", "nameSize"};
            const QSet<QString> cell = {"x", "y", "w", "h", "cx", "outline", "name", "nameSize",
                                        "nameY", "valueText", "valueSize", "valueY"};
            const QSet<QString> lane = {"y", "h", "labelY", "fontSize", "name", "trace", "color"};
            // An entry with an item template that is neither of the two named types is held to the
            // lane names.
            const QSet<QString> own = type == "StatusWordPanel" ? bit : (type == "BmsCellMatrix" ? cell : lane);
            const QSet<QString> itemUsed = toSet(svgPlaceholders(item));
            for (const QString &name : itemUsed)
                QVERIFY2(own.contains(name) || industrialColorRoles().contains(name), qPrintable(name));
            // An item must use its whole set of names, since sampleItems() computes one value for
            // each of them. The colour roles are optional.
            QVERIFY(itemUsed.contains(own));
            QVERIFY2(!literalColour.match(item).hasMatch(), qPrintable(literalColour.match(item).captured()));
        }
    }

    void filledTemplateRendersWithQt_data() { addEntryRows(); }
    void filledTemplateRendersWithQt()
    {
        QFETCH(QJsonObject, entry);
        const QString doc = sampleDocument(entry);
        // Filling leaves an unknown placeholder as it stands, so a leftover "{{" means a name
        // without a value. Braces in inserted texts cannot trigger this, because they are escaped
        // to character references.
        QVERIFY2(!doc.contains("{{"), qPrintable(svgPlaceholders(doc).join(' ')));

        QXmlStreamReader xml(doc);
        // The reader parses as it goes, so it has to run to the end. atEnd() also becomes true at
        // an error, which ends the loop on a malformed document.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

        QSvgRenderer renderer(doc.toUtf8());
        QVERIFY(renderer.isValid());
        const QSize size = renderer.defaultSize();
        QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, and leftover alpha would be counted by
        // coverage().
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Ends painting before the pixels are read and the image is copied into m_pictures.
        painter.end();
        QVERIFY2(coverage(image) > 0.05, qPrintable(QString::number(coverage(image))));
        // A failed check returns from the function earlier, so only symbols that passed reach the
        // contact sheet.
        m_pictures.append({entry.value("type").toString(), image});
    }

    void filledTemplatesPassXmllintAndRsvg()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList files;
        for (const QJsonValue &v : industrialCatalog()) {
            const QJsonObject e = v.toObject();
            // The file object lives for one pass of the loop, and its destructor flushes and
            // closes the file before xmllint opens it.
            QFile f(dir.filePath(e.value("type").toString() + ".svg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(sampleDocument(e).toUtf8());
            files.append(f.fileName());
        }
        // Pins the size of the catalog: adding or removing an entry means changing this number
        // too.
        QCOMPARE(files.size(), 78);

        QProcess lint;
        // With --noout xmllint prints no document and only reports errors. One process takes all
        // the files, and a single malformed one makes its exit code non-zero.
        lint.start(QStringLiteral("xmllint"), QStringList{"--noout"} + files);
        QVERIFY2(lint.waitForStarted(), "xmllint is missing (Debian package libxml2-utils)");
        QVERIFY(lint.waitForFinished(60000));
        QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
                 lint.readAllStandardError().constData());

        // One converter per file, all started at once.
        std::vector<std::unique_ptr<QProcess>> converters;
        // QProcess cannot be copied, hence the vector of pointers. The order follows files, so
        // index i below pairs a converter with its file.
        for (const QString &svg : files) {
            converters.push_back(std::make_unique<QProcess>());
            converters.back()->start(QStringLiteral("rsvg-convert"),
                                     {QStringLiteral("-o"), svg.left(svg.size() - 4) + ".png", svg});
            QVERIFY2(converters.back()->waitForStarted(),
                     "rsvg-convert is missing (Debian package librsvg2-bin)");
        }
        // Waiting in order costs little, as the later converters keep running during the wait for
        // an earlier one.
        for (int i = 0; i < files.size(); ++i) {
            QProcess &rsvg = *converters.at(i);
            QVERIFY(rsvg.waitForFinished(60000));
            QVERIFY2(rsvg.exitStatus() == QProcess::NormalExit && rsvg.exitCode() == 0,
                     qPrintable(files.at(i) + ": " + rsvg.readAllStandardError()));
            const QString png = files.at(i).left(files.at(i).size() - 4) + ".png";
            const QImage image(png);
            QVERIFY2(!image.isNull(), qPrintable(png));
            QVERIFY2(coverage(image) > 0.05, qPrintable(png));
        }
    }

    void textFromTheProjectCannotInjectMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("closing tag and script") << QStringLiteral("</text><script>alert(1)</script><text>");
        QTest::newRow("attribute break") << QStringLiteral("\" onload=\"x");
        QTest::newRow("single quote") << QStringLiteral("a' b='c");
        QTest::newRow("entity") << QStringLiteral("&amp; &#x3c; &lt;");
        QTest::newRow("cdata") << QStringLiteral("<![CDATA[ ]]>");
        // If inserted text were scanned again, {{items}} would bring in a second g element and
        // {{ink}} a colour.
        QTest::newRow("placeholder") << QStringLiteral("{{items}}{{ink}}");
        // The space after \x1f ends the hex escape; without it the b would be read as a third hex
        // digit.
        QTest::newRow("control characters") << QStringLiteral("a\x01\x1f b");
        QTest::newRow("non-BMP and CJK") << QString::fromUtf8("温度 😀 m³/h");
    }
    void textFromTheProjectCannotInjectMarkup()
    {
        QFETCH(QString, text);
        // The text lands both in character data and in an attribute value.
        const QString svg = QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
            "<text id=\"{{unit}}\" fill=\"{{ink}}\">{{unit}}</text>{{items}}</svg>");
        // The text goes in escaped, while items goes in as markup and must appear as a real g
        // element in the list checked below.
        const QString doc = fillSvgTemplate(svg, {{"unit", text}}, {{"ink", "#273549"}, {"items", "<g/>"}});
        QXmlStreamReader xml(doc);
        QStringList elements;
        QString id, content;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                elements.append(xml.name().toString());
                if (xml.name() == QLatin1String("text")) {
                    // The id has to be read first, because readElementText() moves on to the
                    // closing tag. That call also raises an error on a child element, so a tag
                    // that got through inside the text would show up.
                    id = xml.attributes().value("id").toString();
                    content = xml.readElementText();
                }
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + "\n" + doc));
        QCOMPARE(elements, (QStringList{"svg", "text", "g"}));
        // The reader gives back the text itself, less what XML cannot carry.
        QString expected = text;
        expected.remove(QChar(0x01)).remove(QChar(0x1f));
        QCOMPARE(content, expected);
        QCOMPARE(id, expected);
    }

    void escapeSvgText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "MPa" << "MPa";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("markup") << "<a & b>" << "&lt;a &amp; b&gt;";
        QTest::newRow("quotes") << "\"x\" 'y'" << "&quot;x&quot; &#39;y&#39;";
        QTest::newRow("braces") << "{{x}}" << "&#123;&#123;x&#125;&#125;";
        // QStringLiteral keeps the text beyond the embedded NUL, where a conversion from a plain C
        // string would stop. Tab and newline are legal in XML and stay.
        QTest::newRow("control") << QStringLiteral("a\x00\x08\tb\nc") << "a\tb\nc";
        QTest::newRow("unicode kept") << QString::fromUtf8("°C · µs 😀") << QString::fromUtf8("°C · µs 😀");
    }
    void escapeSvgText()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        // The qualifier is needed because this slot has the same name and hides the function of
        // the namespace.
        QCOMPARE(vtl::escapeSvgText(text), escaped);
    }

    void fillingIsOnePass_data()
    {
        QTest::addColumn<QString>("svg");
        QTest::addColumn<QString>("filled");
        QTest::newRow("markup and text") << "<a x=\"{{x}}\">{{t}}</a>" << "<a x=\"1.5\">&lt;b&gt;</a>";
        QTest::newRow("repeated") << "{{x}}{{x}}" << "1.51.5";
        QTest::newRow("unknown stays") << "{{x}}{{nope}}" << "1.5{{nope}}";
        QTest::newRow("malformed stays") << "{{ x}}{{x }}{x}{{}}{{x" << "{{ x}}{{x }}{x}{{}}{{x";
        QTest::newRow("inserted markup not rescanned") << "{{m}}" << "{{t}}";
        // Only the inner pair of braces forms the placeholder; the outer ones stay as plain text.
        QTest::newRow("adjacent braces") << "{{{x}}}" << "{1.5}";
        QTest::newRow("case-sensitive") << "{{X}}" << "{{X}}";
    }
    void fillingIsOnePass()
    {
        QFETCH(QString, svg);
        QFETCH(QString, filled);
        // All rows share these values: t is a text and is escaped, x and m are markup and are not.
        // The value of m looks like a placeholder, to prove that inserted markup is left alone.
        QCOMPARE(fillSvgTemplate(svg, {{"t", "<b>"}}, {{"x", "1.5"}, {"m", "{{t}}"}}), filled);
    }

    void slotText_data()
    {
        QTest::addColumn<QJsonValue>("slot");
        QTest::addColumn<QString>("text");
        // Linear between the ends: 90 + 0.5 * (18 - 90) = 54.
        QTest::newRow("tank half full") << QJsonValue(QJsonArray{"level", 90, 18}) << "54";
        QTest::newRow("ammeter full") << QJsonValue(QJsonArray{"known", 210, 330}) << "330";
        // No variable called mirrored is passed in slotText(), so it counts as 0 and the first end
        // is used.
        QTest::newRow("mirror") << QJsonValue(QJsonArray{"mirrored", 1, -1}) << "1";
        QTest::newRow("twelve digits") << QJsonValue(QJsonArray{"third", 0, 1}) << "0.333333333333";
        QTest::newRow("unknown source") << QJsonValue(QJsonArray{"nothing", 7, 9}) << "7";
        QTest::newRow("missing ends") << QJsonValue(QJsonArray{"level"}) << "0";
        QTest::newRow("not an array") << QJsonValue(5) << "0";
    }
    void slotText()
    {
        QFETCH(QJsonValue, slot);
        QFETCH(QString, text);
        const QHash<QString, double> variables = {{"level", 0.5}, {"known", 1}, {"third", 1.0 / 3}};
        QCOMPARE(industrialSlotText(slot, variables), text);
    }

    void cleanupTestCase()
    {
        // Pages of 4 x 5 symbols: <name>-1.png, <name>-2.png, ...
        QString sheet = qEnvironmentVariable("VTL_INDUSTRIAL_SHEET");
        if (sheet.isEmpty() || m_pictures.isEmpty())
            return;
        // The page number goes before the extension: sheet.png becomes sheet-1.png, sheet-2.png
        // and so on.
        if (sheet.endsWith(QLatin1String(".png")))
            sheet.chop(4);
        const int cellW = 330, cellH = 190, columns = 4, perPage = 20;
        for (int first = 0, page = 1; first < m_pictures.size(); first += perPage, ++page) {
            const int count = std::min(perPage, int(m_pictures.size()) - first);
            // Only as many rows as needed: a last page with 18 symbols gets (18 + 3) / 4 = 5 rows,
            // and one with 3 symbols a single row.
            QImage out(columns * cellW, ((count + columns - 1) / columns) * cellH, QImage::Format_ARGB32);
            out.fill(Qt::white);
            QPainter p(&out);
            for (int i = 0; i < count; ++i) {
                const auto &[type, picture] = m_pictures.at(first + i);
                const QRect cell((i % columns) * cellW, (i / columns) * cellH, cellW, cellH);
                // Leaves 26 pixels of the cell height for the type name. A 360 x 220 picture is
                // limited by the height of 164 and becomes about 268 wide.
                const QImage img = picture.scaled(cellW - 10, cellH - 26, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
                p.drawImage(cell.x() + (cellW - img.width()) / 2, cell.y() + 4, img);
                p.setPen(Qt::black);
                p.drawText(cell.adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom, type);
                p.setPen(QColor(220, 220, 220));
                // drawRect() outlines one pixel beyond the width and height, so the rectangle is
                // made smaller to keep the line inside its cell.
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            p.end();
            out.save(sheet + QStringLiteral("-%1.png").arg(page));
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included
// here after it to supply its meta-object code.
QTEST_MAIN(TestIndustrialTemplates)
#include "tst_industrialtemplates.moc"
