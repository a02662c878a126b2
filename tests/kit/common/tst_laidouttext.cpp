// One line of text kept laid out between paints: drawn pixel for pixel as the painter draws
// it, and laid out again only when its text, font or resolution change.
#include "kit/common/laidouttext.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include "kit/kittest.h"

using namespace SableQt;

namespace {

// Gives a blank image of 160 by 60 logical units, so ratio 2 makes 320 by 120 pixels. The fill is
// needed because a new QImage holds undefined bytes, which would make two equal drawings compare
// as different.
QImage canvas(qreal ratio)
{
    QImage image(QSize(160, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Sizes in pixels keep the font the same height whatever the resolution of the device it is drawn
// on.
QFont pixelFont(int pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

class TestLaidOutText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::quietPlatformNotes(); }

    // The painter's own drawText is the reference, at both ratios, each text drawn twice so
    // the kept layout is drawn too, once in a second place.
    void drawsAsThePainterDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("flags");
        const QFont value = pixelFont(28, QFont::Bold);
        const QFont small = pixelFont(13, QFont::Normal);
        // A point size becomes pixels through the resolution of the device, a path the pixel fonts
        // do not take.
        QFont points;
        points.setPointSizeF(10.5);
        // The fractions put the text off the pixel grid, so a difference in rounding between the
        // two ways of drawing shows up in the pixels.
        const QRectF middle(10.3, 4.6, 120.2, 40.7);
        const int centre = Qt::AlignCenter;
        QTest::newRow("a value, centred") << "12.3" << value << middle << centre;
        QTest::newRow("a dash") << QStringLiteral("—") << value << middle << centre;
        QTest::newRow("a unit under the value") << QStringLiteral("m³/h °C") << small << middle
                                                << int(Qt::AlignHCenter | Qt::AlignTop);
        QTest::newRow("spaces around") << "  7.5  " << value << middle << centre;
        QTest::newRow("trailing spaces, right") << "7.5   " << small << middle
                                                << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("left, bottom") << "Feed" << small << middle << int(Qt::AlignLeft | Qt::AlignBottom);
        QTest::newRow("Chinese") << QStringLiteral("温度 给水") << small << middle << centre;
        QTest::newRow("right-to-left text") << QStringLiteral("درجة 12") << small << middle << centre;
        QTest::newRow("point size") << "1,234.5 kPa" << points << middle << centre;
        QTest::newRow("wider than its place: clipped") << "12345678901234567890" << value << middle << centre;
        QTest::newRow("wider, not clipped") << "12345678901234567890" << value << middle
                                            << int(Qt::AlignCenter | Qt::TextDontClip);
        QTest::newRow("lower than its place") << "88.8" << value << QRectF(5, 5, 100, 12) << centre;
        QTest::newRow("an ampersand") << "A & B" << small << middle << centre;
        QTest::newRow("an empty place") << "9.9" << small << QRectF(40, 20, 0, 0) << centre;
        QTest::newRow("a line break, left to the painter") << "7.5\nbar" << small << middle << centre;
        QTest::newRow("word wrap, left to the painter") << "one two three four five six seven" << small
                                                        << QRectF(10, 4, 60, 50)
                                                        << int(Qt::AlignCenter | Qt::TextWordWrap);
    }
    void drawsAsThePainterDoes()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(QRectF, rect);
        QFETCH(int, flags);
        for (const qreal ratio : {1.0, 2.0}) {
            QImage expected = canvas(ratio);
            QImage drawn = canvas(ratio);
            // A new object for each ratio, so the first draw lays the text out afresh and the
            // second can use what was kept.
            LaidOutText kept;
            // Both draws land on the same pair of images, so the second comparison covers the two
            // together. The fractional shift moves the kept layout to another position within a
            // pixel.
            for (const QPointF shift : {QPointF(0, 0), QPointF(3.25, 1.5)}) {
                {
                    // The inner scope ends the painter before the image is compared.
                    QPainter p(&expected);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setFont(font);
                    p.setPen(QColor(26, 26, 26));
                    p.drawText(rect.translated(shift), flags, text);
                }
                {
                    QPainter p(&drawn);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setFont(font);
                    p.setPen(QColor(26, 26, 26));
                    kept.draw(p, rect.translated(shift), flags, text);
                }
                QCOMPARE(drawn, expected);
            }
        }
    }

    void laidOutAgainOnlyWhenSomethingChanges()
    {
        QImage image = canvas(1);
        LaidOutText kept;
        // The count belongs to the class and may already have grown in earlier tests, so the
        // checks use the difference from here.
        const int before = LaidOutText::layoutsForTests();
        auto draw = [&](const QString &text, const QFont &font, const QRectF &rect) {
            QPainter p(&image);
            p.setFont(font);
            kept.draw(p, rect, Qt::AlignCenter, text);
        };
        const QFont font = pixelFont(20, QFont::Bold);
        draw("12.3", font, QRectF(0, 0, 100, 40));
        draw("12.3", font, QRectF(0, 0, 100, 40));
        // Another position and another size of the rectangle: neither calls for a new layout, so
        // three draws cost one.
        draw("12.3", font, QRectF(20, 5, 80, 30));
        QCOMPARE(LaidOutText::layoutsForTests() - before, 1);
        draw("12.4", font, QRectF(20, 5, 80, 30));
        QCOMPARE(LaidOutText::layoutsForTests() - before, 2);
        draw("12.4", pixelFont(21, QFont::Bold), QRectF(20, 5, 80, 30));
        QCOMPARE(LaidOutText::layoutsForTests() - before, 3);
        QImage sharper(QSize(50, 50), QImage::Format_ARGB32_Premultiplied);
        // Twice the dots per metre doubles the vertical resolution, which changes the pixel height
        // of a point-sized font. The text stays "12.4" while font and resolution both differ from
        // the last draw, and together they cost one layout.
        sharper.setDotsPerMeterY(sharper.dotsPerMeterY() * 2);
        {
            QPainter p(&sharper);
            QFont points;
            points.setPointSize(10);
            p.setFont(points);
            kept.draw(p, QRectF(0, 0, 50, 50), Qt::AlignCenter, "12.4");
        }
        QCOMPARE(LaidOutText::layoutsForTests() - before, 4);
    }

    // Compares the kept width with a fresh measurement after a repeat, after a change of text and
    // after a change of font. A width left over from the previous call would differ from the fresh
    // one in the last two cases.
    void advanceMeasuredOnceWhileTextAndFontStay()
    {
        KeptAdvance advance;
        const QFont font = pixelFont(20, QFont::Bold);
        const double width = advance.of("12.3", font);
        QCOMPARE(width, QFontMetricsF(font).horizontalAdvance("12.3"));
        QCOMPARE(advance.of("12.3", font), width);
        QCOMPARE(advance.of("123.4", font), QFontMetricsF(font).horizontalAdvance("123.4"));
        QCOMPARE(advance.of("123.4", pixelFont(10, QFont::Bold)),
                 QFontMetricsF(pixelFont(10, QFont::Bold)).horizontalAdvance("123.4"));
    }
};

QTEST_MAIN(TestLaidOutText)
#include "tst_laidouttext.moc"
