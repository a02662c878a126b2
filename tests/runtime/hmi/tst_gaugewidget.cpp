// The gauge: its measures for a size, tick marks at the range bounds, the value text that
// keeps a reading in its band, and the arc's colours for good, bad and stale values.
#include "runtime/hmi/widgets/gaugewidget.h"

#include "runtime/hmi/widgets/ledtheme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QTest>
#include <QToolTip>

#include <cmath>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;
using displaytest::bands;
using displaytest::DS;
using displaytest::kGreen;
using displaytest::kYellow;
using displaytest::PaintCounter;

namespace {

// The pixel on the middle of the arc at an angle (degrees, counter-clockwise from 3 o'clock).
QColor arcPixel(const QImage &image, const GaugeGeometry &g, double degrees)
{
    // Image rows grow downwards, so the sine is subtracted from the centre's y. The radius is half
    // of arcRect's width, which is the middle of the stroke and not its edge. For a 180 x 180
    // gauge the centre is (90, 94) and the radius 79.57, so 180 degrees lands near x 10, y 94 and
    // -30 degrees near x 158, y 133.
    const double theta = degrees * 3.14159265358979323846 / 180;
    const QPointF c = g.arcRect.center();
    const double r = g.diameter / 2;
    return image.pixelColor(int(c.x() + r * std::cos(theta)), int(c.y() - r * std::sin(theta)));
}

} // namespace

// QTest runs each slot once per row of the slot with the same name and a _data suffix. Rows share
// no gauge: every row makes its own widgets, so a row can be added or removed without touching the
// others.
class TestGaugeWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Done once, before the first gauge is made, so that the desktop's own settings do not
        // reach the sizes and colours compared below.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }
    // Runs before every row. The colour checks count on dark, translucent strokes over a light
    // background, so the theme is set again each time and not taken over from an earlier row.
    void init() { displaytest::useTheme(SableQt::Theme::Light); }

    void geometryForSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("arcWidth");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<int>("valuePx");
        QTest::addColumn<int>("unitPx");
        // t = max(6, 180 / 14) = 12.857, d = 180 − t − 8 = 159.14.
        QTest::newRow("180x180") << QSize(180, 180) << 180.0 / 14 << 172 - 180.0 / 14 << 28 << 14;
        // The shorter side decides: a width of 400 gives the same arc and fonts as 180 x 180, and
        // the extra width just moves the arc to the middle.
        QTest::newRow("wide uses the height") << QSize(400, 180) << 180.0 / 14 << 172 - 180.0 / 14 << 28 << 14;
        // 80 / 14 is 5.71, below the floor of 6, so the arc takes 6 and the diameter is 80 - 6 - 8
        // = 66.
        QTest::newRow("small: arc at least 6") << QSize(80, 80) << 6.0 << 66.0 << 12 << 9;
        // The arc width is at its floor too, which leaves 40 - 6 - 8 = 26 for the diameter. The
        // unit text is 9 pixels here as at 80 x 80, so it has stopped shrinking.
        QTest::newRow("tiny: fonts at their floor") << QSize(40, 40) << 6.0 << 26.0 << 10 << 9;
    }
    void geometryForSize()
    {
        QFETCH(QSize, size);
        QFETCH(double, arcWidth);
        QFETCH(double, diameter);
        QFETCH(int, valuePx);
        QFETCH(int, unitPx);
        const GaugeGeometry g = gaugeGeometry(size.width(), size.height());
        QCOMPARE(g.arcWidth, arcWidth);
        QCOMPARE(g.diameter, diameter);
        // The rectangle is centred across the widget but lies 4 pixels below the middle. For 180 x
        // 180 its top is at 14.43, so the stroke, 6.43 to either side of it, begins 8 pixels below
        // the widget's top edge. The rectangle is that of the stroke's middle line.
        QCOMPARE(g.arcRect, QRectF((size.width() - diameter) / 2, (size.height() - diameter) / 2 + 4, diameter,
                                   diameter));
        QCOMPARE(g.valuePixelSize, valuePx);
        QCOMPARE(g.unitPixelSize, unitPx);
    }

    void tickAngles_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QList<double>>("angles");
        // The scale starts at 225 degrees and runs clockwise over 270. With 20 units each one
        // takes 13.5 degrees, so the bound at 8 lies at 225 - 108 = 117 and the one at 10 at 225 -
        // 135 = 90, the top of the arc.
        QTest::newRow("0..20") << 0.0 << 20.0 << QList<double>{117, 90};
        // A bound that falls on an end of the scale gets no tick, so a scale from 8 to 10 shows
        // none.
        QTest::newRow("bound at minimum and beyond maximum") << 8.0 << 10.0 << QList<double>{};
        // Angles count from the minimum and not from zero: 8 is 28 units above -20 and 10 is 30
        // above it, which gives 36 and 22.5 degrees.
        QTest::newRow("shifted scale") << -20.0 << 20.0 << QList<double>{225 - 28 * 270.0 / 40, 225 - 30 * 270.0 / 40};
        // A span of zero would be a division by zero, and a reversed one would place ticks
        // backwards. Both give an empty list.
        QTest::newRow("empty scale") << 20.0 << 20.0 << QList<double>{};
        QTest::newRow("reversed scale") << 20.0 << 0.0 << QList<double>{};
    }
    void tickAngles()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QList<double>, angles);
        QCOMPARE(gaugeTickAngles(parseColorRanges(bands()), minimum, maximum), angles);
    }

    void valueText_data()
    {
        QTest::addColumn<QJsonArray>("ranges");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one decimal") << QJsonArray() << QVariantList{12.34} << "12.3" << true;
        // One decimal would turn 7.99 into 8.0, a reading of the next band, while the arc still
        // shows the colour of the lower one. The text takes another decimal to stay on its side of
        // the bound.
        QTest::newRow("7.99 keeps its band") << bands() << QVariantList{7.99} << "7.99" << true;
        QTest::newRow("rounding inside a band") << bands() << QVariantList{3.46} << "3.5" << true;
        // With colour ranges a bad value hides the number behind a dash. Without them, as in the
        // next row, the last good number stays readable and the validity flag alone tells that it
        // is bad.
        QTest::newRow("bad value with ranges") << bands() << QVariantList{5, "abc"} << "—" << false;
        QTest::newRow("bad value without ranges keeps the number") << QJsonArray() << QVariantList{5, "abc"} << "5.0"
                                                                   << false;
        // Infinity is a number to QVariant but has no place on a scale, so it is treated like text
        // that cannot be converted.
        QTest::newRow("infinity is bad") << bands() << QVariantList{5, qInf()} << "—" << false;
        QTest::newRow("good again") << bands() << QVariantList{"abc", 11} << "11.0" << true;
    }
    void valueText()
    {
        QFETCH(QJsonArray, ranges);
        QFETCH(QVariantList, values);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        auto g = make<GaugeWidget>("GaugeMeter", {{"colorRanges", ranges}, {"maximum", 20}});
        QVERIFY(g);
        // The values go to one and the same gauge in order, so a row can show what a bad value
        // leaves of the good one before it, and the other way round.
        for (const QVariant &v : values)
            g->setValue(v, displaytest::binding());
        QCOMPARE(g->valueText(), text);
        QCOMPARE(g->isValid(), valid);
        // Applying the properties starts from the property value again.
        g->setProperties(QJsonObject{{"colorRanges", ranges}, {"value", 3}});
        // Rows that ended on a bad value come here with the gauge invalid. The new properties have
        // to clear that state as well as the number.
        QVERIFY(g->isValid());
        QCOMPARE(g->value(), 3.0);
    }

    // A recalculated point is announced at every pass of the page's rules, changed or not.
    void repaintsOnlyForANewReading_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("repaints");
        QTest::newRow("same reading") << QVariant(7.5) << QVariant(7.5) << false;
        // The readings are compared after conversion to a number, so a source that switches
        // between 7.5 and its text costs no paint.
        QTest::newRow("same reading as text") << QVariant(7.5) << QVariant("7.5") << false;
        QTest::newRow("new reading") << QVariant(7.5) << QVariant(7.6) << true;
        QTest::newRow("good to bad") << QVariant(7.5) << QVariant("abc") << true;
        // Two different bad texts look alike on the gauge: what they say is not part of the
        // reading.
        QTest::newRow("still bad") << QVariant("abc") << QVariant("xyz") << false;
        // Comparing numbers alone could miss this change, since a bad value puts no number of its
        // own in place. Validity has to count as part of the reading.
        QTest::newRow("bad to the same good number") << QVariant("abc") << QVariant(0) << true;
    }
    void repaintsOnlyForANewReading()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, repaints);
        auto g = make<GaugeWidget>("GaugeMeter", {}, QSize(180, 180));
        g->setDataState(DS::Current);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        g->setValue(first, displaytest::binding());
        // Delivers the paints that showing the gauge and the first value asked for. Left in the
        // queue, they would be counted as caused by the second value.
        QCoreApplication::processEvents();
        PaintCounter counter;
        g->installEventFilter(&counter);
        g->setValue(second, displaytest::binding());
        // An update is queued and not painted at once, so the events have to run before the count
        // means anything, above all in the rows that expect no paint.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints > 0, repaints);
    }

    // A new reading repaints the gauge with its title as it was: the title is not cut again
    // (a page of gauges changing at every poll did so at each paint); a new size cuts it once.
    void aNewReadingLeavesTheTitleUncut()
    {
        const QString title = QStringLiteral("Boiler feed water temperature at the economiser outlet");
        auto g = make<GaugeWidget>("GaugeMeter", QJsonObject{{"title", title}}, QSize(180, 180));
        g->setDataState(DS::Current);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        // repaint() paints at once, without the event loop. It makes sure that the title has been
        // cut for this size before the counter is read.
        g->repaint();
        const QString cut = g->shownTitle();
        QVERIFY2(cut.endsWith(QChar(0x2026)), qPrintable(cut));
        // The counter runs on for the whole program, so the checks below look at its growth since
        // this point.
        const int before = elisionsForTests();
        for (int reading = 1; reading <= 5; ++reading) {
            // The readings go from 7.5 to 37.5 and no two are alike, so each of the five is a real
            // change that has to be painted.
            g->setValue(reading * 7.5, displaytest::binding());
            g->repaint();
        }
        QCOMPARE(elisionsForTests() - before, 0);
        QCOMPARE(g->shownTitle(), cut);
        g->resize(240, 240);
        g->repaint();
        QCOMPARE(elisionsForTests() - before, 1);
        // chopped(1) takes off the ellipsis, and what is left must be the beginning of the title.
        // The check also holds if the wider gauge happens to show the title whole.
        QVERIFY(title.startsWith(g->shownTitle().chopped(1)));
    }

    // A page repaints a gauge for its neighbours' changes too: only a new value text, font or
    // size lays a text out again.
    void aNewReadingLaysOutItsValueAlone()
    {
        auto g = make<GaugeWidget>("GaugeMeter",
                                   QJsonObject{{"title", "Feed water"}, {"unit", QStringLiteral("°C")}},
                                   QSize(180, 180));
        g->setDataState(DS::Current);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        g->repaint();
        int before = SableQt::LaidOutText::layoutsForTests();
        g->repaint();
        // A paint with nothing changed reuses all the laid out texts. This covers the repaints a
        // gauge gets on account of its neighbours.
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 0);
        for (int reading = 1; reading <= 5; ++reading) {
            g->setValue(reading * 7.5, displaytest::binding());
            g->repaint();
        }
        // Five readings with five different value texts cost five layouts. Ten or more would mean
        // that the title or the unit was laid out along with the value.
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 5);
        // 37.5 again as text: the same value text, nothing laid out.
        g->setValue(QStringLiteral("37.5"), displaytest::binding());
        g->repaint();
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 5);
        before = SableQt::LaidOutText::layoutsForTests();
        g->resize(240, 240);
        g->repaint();
        // A new size changes the fonts and the room, so the title, the value and the unit are each
        // laid out once more.
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, 3);
    }

    // Arc colours sampled on the arc: 180 degrees (9 o'clock) lies at 45/270 of the scale,
    // -30 degrees (near the end) at 255/270.
    void arcColours_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        // The state is held as a plain int and cast to DS in the test: 2 in the rows for fresh
        // data, 3 in the row for stale data.
        QTest::addColumn<int>("state");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("at180");
        QTest::addColumn<QString>("atEnd");
        // On a scale from 0 to 20 the two samples stand for about 3.3 and 18.9. A reading of 7.99
        // therefore colours the first and leaves the bare track at the second.
        const QJsonObject ranged{{"colorRanges", bands()}, {"maximum", 20}};
        QTest::newRow("below minimum: track only") << QJsonObject() << 2 << QVariant(-5) << "track" << "track";
        QTest::newRow("above maximum: full arc") << QJsonObject() << 2 << QVariant(500) << "accent" << "accent";
        QTest::newRow("7.99 in the first band") << ranged << 2 << QVariant(7.99) << "green" << "track";
        QTest::newRow("stale: secondary") << ranged << 3 << QVariant(7.99) << "grey" << "track";
        QTest::newRow("bad value: secondary") << ranged << 2 << QVariant("abc") << "grey" << "track";
        // With minimum and maximum equal there is no fraction to draw. The value 60 lies above
        // both, yet it must not give the full arc that a value above a real scale gives.
        QTest::newRow("empty scale: no arc") << QJsonObject{{"minimum", 50}, {"maximum", 50}} << 2 << QVariant(60)
                                             << "track" << "track";
    }
    void arcColours()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(int, state);
        QFETCH(QVariant, value);
        QFETCH(QString, at180);
        QFETCH(QString, atEnd);
        QJsonObject props = properties;
        props["value"] = 7.99; // what a bad value leaves drawn
        auto g = make<GaugeWidget>("GaugeMeter", props, QSize(180, 180));
        g->setDataState(DS(state));
        g->setValue(value, displaytest::binding());
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        const QImage image = kittest::grabOf(*g);
        const GaugeGeometry geometry = gaugeGeometry(180, 180);
        // The corner is free of the gauge: at this size the stroke's outer edge comes no nearer to
        // the left side than 4 pixels and to the top than 8.
        const QColor background = image.pixelColor(2, 2);
        // Returns an empty string when the colour fits, otherwise a text with the kind, the angle
        // and both colours for the failure message.
        const auto check = [&](const QString &kind, double degrees) {
            const QColor c = arcPixel(image, geometry, degrees);
            const QString where = kind + QLatin1String(" at ") + QString::number(degrees) + QLatin1String(": ")
                                  + c.name() + QLatin1String(" over ") + background.name();
            // Over white, alpha 22 darkens by 22, inside the tolerance of 30. The pixel must also
            // differ from the background, or a gauge without a track would pass.
            if (kind == QLatin1String("track")) // black at alpha 22 over the background
                return displaytest::near(c, background, 30) && c != background ? QString() : where;
            // Over white, alpha 140 darkens by 140, far beyond the 60 asked for, while the track
            // stays well short of it. Red and blue close together rule out a tinted colour.
            if (kind == QLatin1String("grey")) // black at alpha 140
                return c.lightness() < background.lightness() - 60 && qAbs(c.red() - c.blue()) < 8 ? QString() : where;
            const QColor want = kind == QLatin1String("green") ? kGreen : themeAccentColor();
            return displaytest::near(c, want) ? QString() : where;
        };
        QString problem = check(at180, 180);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        problem = check(atEnd, -30);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The title lies clear of the arc, round caps included, whatever the size and however
    // long the title: the pixels the title changes are all off the arc's stroke.
    void titleClearsTheArc_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        QTest::newRow("catalog size, Chinese") << QSize(180, 180) << "仪表";
        QTest::newRow("catalog size, English") << QSize(180, 180) << "Water temperature";
        QTest::newRow("the boiler's gauge") << QSize(240, 240) << "Water temperature";
        QTest::newRow("wide") << QSize(400, 180) << "Water temperature";
        QTest::newRow("tall") << QSize(180, 300) << "锅炉出水温度";
        QTest::newRow("small") << QSize(100, 100) << "Pressure";
        QTest::newRow("low: no line below the arc") << QSize(200, 90) << "Water temperature";
        QTest::newRow("longer than the widget") << QSize(180, 180) << "Temperature of the boiler's feed water";
    }
    void titleClearsTheArc()
    {
        QFETCH(QSize, size);
        QFETCH(QString, title);
        // A full arc: every point of the stroke is drawn.
        const QJsonObject full{{"value", 100}, {"minimum", 0}, {"maximum", 100}};
        QJsonObject titled = full;
        titled["title"] = title;
        QJsonObject untitled = full;
        // The empty title is set outright, because a key left out would read the catalog's
        // default. The two gauges then differ in the title alone, and so do their images.
        untitled["title"] = QString();
        auto with = make<GaugeWidget>("GaugeMeter", titled, size);
        auto without = make<GaugeWidget>("GaugeMeter", untitled, size);
        const QImage a = kittest::grabOf(*with);
        const QImage b = kittest::grabOf(*without);
        QCOMPARE(a.size(), b.size());

        const GaugeGeometry g = gaugeGeometry(size.width(), size.height());
        const QPointF c = g.arcRect.center();
        const double r = g.diameter / 2;
        // The arc ends at 225 and -45 degrees, where sine and cosine are both the root of one half
        // in size. For 180 x 180 the ends lie about 56.3 pixels to the left and right of the
        // centre and as far below it.
        const double reach = r * std::sqrt(0.5);
        const QPointF ends[] = {c + QPointF(-reach, reach), c + QPointF(reach, reach)};
        // The stroke and its caps, half a pixel wider for antialiasing.
        const double half = g.arcWidth / 2 + 0.5;
        int titlePixels = 0;
        QStringList onTheArc;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                // Small differences are passed over: a pixel belongs to the title when its three
                // channels together moved by 30 or more.
                if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) < 30)
                    continue;
                ++titlePixels;
                const QPointF at(x + 0.5, y + 0.5);
                const QPointF v = at - c;
                // atan2 answers from -180 to 180, so the arc's start at 225 degrees appears as
                // -135. The y is negated to make angles grow counter-clockwise, as in arcPixel.
                const double angle = std::atan2(-v.y(), v.x()) * 180 / 3.14159265358979323846;
                // The arc runs from 225 degrees clockwise to -45: all angles but the bottom quarter.
                const bool onSpan = angle > -45 || angle < -135;
                const bool onStroke = onSpan && std::abs(std::hypot(v.x(), v.y()) - r) <= half;
                bool onCap = false;
                for (const QPointF &end : ends)
                    onCap = onCap || std::hypot(at.x() - end.x(), at.y() - end.y()) <= half;
                // Five places are enough for the message, and a single one fails the test.
                if ((onStroke || onCap) && onTheArc.size() < 5)
                    onTheArc << QStringLiteral("(%1,%2)").arg(x).arg(y);
            }
        }
        // Without a count of title pixels, a gauge that draws no title at all would pass as clear
        // of the arc.
        QVERIFY2(titlePixels > 20, "no title drawn");
        QVERIFY2(onTheArc.isEmpty(), qPrintable(onTheArc.join(QLatin1Char(' '))));
    }

    // A title too long for the widget ends in an ellipsis and shows whole as tool tip over
    // it; one that fits has none.
    void cutTitleShowsWholeAsToolTip_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << "Water temperature" << false;
        QTest::newRow("too long") << "Temperature of the boiler's feed water" << true;
        QTest::newRow("too long, Chinese") << "锅炉给水泵出口的水温（经过除氧器后）" << true;
    }
    void cutTitleShowsWholeAsToolTip()
    {
        QFETCH(QString, title);
        QFETCH(bool, cut);
        auto gauge = make<GaugeWidget>("GaugeMeter", QJsonObject{{"title", title}}, QSize(180, 180));
        gauge->show();
        QVERIFY(QTest::qWaitForWindowExposed(gauge.get()));
        QToolTip::hideText();
        // Near the bottom of the 180 x 180 gauge, in the open quarter below the arc, where the
        // title is drawn.
        const QPoint onTitle(90, 174);
        // The help event is sent straight to the gauge, so the test depends neither on the mouse
        // pointer nor on the hover delay.
        QHelpEvent help(QEvent::ToolTip, onTitle, gauge->mapToGlobal(onTitle));
        QApplication::sendEvent(gauge.get(), &help);
        if (cut) {
            QTRY_COMPARE(QToolTip::text(), title);
            QVERIFY(gauge->shownTitle().endsWith(QChar(0x2026)));
            QVERIFY(title.startsWith(gauge->shownTitle().chopped(1)));
        } else {
            // Nothing signals that a tip will not come, so a short wait gives a wrong one time to
            // appear.
            QTest::qWait(50);
            QVERIFY(QToolTip::text().isEmpty());
            QCOMPARE(gauge->shownTitle(), title);
        }
        // The tool tip belongs to the whole application, so it is taken down here and before the
        // event. Otherwise the next row could read this one's text.
        QToolTip::hideText();
    }
};

// Supplies main() with an application object, which widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestGaugeWidget)
#include "tst_gaugewidget.moc"
