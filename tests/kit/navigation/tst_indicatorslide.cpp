/*
 * Checks the rectangle that indicatorSlideRect gives for a selection bar on its way from one place
 * to another at a time t. Two cases are told apart by the places: on a shared line the bar first
 * stretches over both and then shrinks onto the end, and between different lines it does not
 * travel but grows at the end place. Each test passes fixed rectangles and times straight in, so
 * no animation or window takes part.
 */
#include "kit/components/navigation/indicatorslide.h"

#include <QTest>

using namespace SableQt;

class TestIndicatorSlide : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slideOnOneColumn_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QRectF>("end");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        // Both bars are 16 high, so their bottoms are 26 and 116; the expected edges in the rows
        // are these four numbers.
        const QRectF at10(0, 10, 3, 16);
        const QRectF at100(0, 100, 3, 16);
        // Down: the top stays while the bar stretches, then the top follows.
        QTest::newRow("down, start") << at10 << at100 << 0.0 << 10.0 << 26.0;
        // At 200 the bar reaches from the start's top (10) to the end's bottom (116), so it is 106
        // high.
        QTest::newRow("down, stretched") << at10 << at100 << 200.0 << 10.0 << 116.0;
        QTest::newRow("down, done") << at10 << at100 << 600.0 << 100.0 << 116.0;
        // Times outside the slide are held at its ends: 900 gives the same as 600, and -50 below
        // the same as 0.
        QTest::newRow("down, after the end") << at10 << at100 << 900.0 << 100.0 << 116.0;
        // Up: the top moves first, then the bottom follows.
        QTest::newRow("up, start") << at100 << at10 << 0.0 << 100.0 << 116.0;
        QTest::newRow("up, stretched") << at100 << at10 << 200.0 << 10.0 << 116.0;
        QTest::newRow("up, done") << at100 << at10 << 600.0 << 10.0 << 26.0;
        QTest::newRow("negative time") << at10 << at100 << -50.0 << 10.0 << 26.0;
    }

    void slideOnOneColumn()
    {
        QFETCH(QRectF, start);
        QFETCH(QRectF, end);
        QFETCH(double, t);
        QFETCH(double, top);
        QFETCH(double, bottom);
        const QRectF r = indicatorSlideRect(start, end, t, Qt::Vertical);
        QCOMPARE(r.top(), top);
        QCOMPARE(r.bottom(), bottom);
        // The slide runs along one axis only; across it the bar keeps its place and thickness.
        QCOMPARE(r.x(), 0.0);
        QCOMPARE(r.width(), 3.0);
    }

    void slideMovesMonotonically()
    {
        const QRectF start(0, 10, 3, 16);
        const QRectF end(0, 100, 3, 16);
        double lastTop = 10;
        double lastBottom = 26;
        for (int t = 0; t <= 600; t += 10) {
            const QRectF r = indicatorSlideRect(start, end, t, Qt::Vertical);
            // The 1e-9 leaves room for floating-point rounding between two steps; the message
            // names the time that failed.
            QVERIFY2(r.top() >= lastTop - 1e-9 && r.bottom() >= lastBottom - 1e-9, qPrintable(QString::number(t)));
            QVERIFY(r.top() >= 10 && r.bottom() <= 116);
            lastTop = r.top();
            lastBottom = r.bottom();
        }
    }

    void slideOnOneRow()
    {
        // Two 80-pixel pivot items in a 40-pixel-high pivot.
        const QRectF first(32, 37, 16, 3);
        const QRectF second(112, 37, 16, 3);
        // Stretched, the bar runs from 32 to the right edge of the second, 112 + 16 = 128, which
        // makes it 96 wide.
        QCOMPARE(indicatorSlideRect(first, second, 200, Qt::Horizontal), QRectF(32, 37, 96, 3));
        QCOMPARE(indicatorSlideRect(first, second, 600, Qt::Horizontal), second);
    }

    void slideBetweenLinesGrowsAtTheEnd_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<double>("t");
        QTest::addColumn<QRectF>("expected");
        // x is 28 here and 0 in the starts, which is what puts the two on different lines. The
        // test function repeats this rectangle, so both must change together.
        const QRectF end(28, 100, 3, 16);
        // End below the start: it grows downwards from its top.
        QTest::newRow("below, start") << QRectF(0, 10, 3, 16) << 0.0 << QRectF(28, 100, 3, 0);
        QTest::newRow("below, done") << QRectF(0, 10, 3, 16) << 600.0 << end;
        // End above the start: it grows upwards from its bottom.
        QTest::newRow("above, start") << QRectF(0, 200, 3, 16) << 0.0 << QRectF(28, 116, 3, 0);
        QTest::newRow("above, done") << QRectF(0, 200, 3, 16) << 600.0 << end;
    }

    void slideBetweenLinesGrowsAtTheEnd()
    {
        QFETCH(QRectF, start);
        QFETCH(double, t);
        QFETCH(QRectF, expected);
        QCOMPARE(indicatorSlideRect(start, QRectF(28, 100, 3, 16), t, Qt::Vertical), expected);
    }

    void halfWayBetweenLinesIsMostlyGrown()
    {
        // OutQuint: at half time 1 - 0.5^5 of the way.
        const QRectF r = indicatorSlideRect(QRectF(0, 10, 3, 16), QRectF(28, 100, 3, 16), 300, Qt::Vertical);
        // 0.5^5 is 1/32, so 31/32 of the 16 pixels are there: 15.5.
        QVERIFY(qAbs(r.height() - 16 * (1 - 1.0 / 32)) < 1e-6);
        QCOMPARE(r.top(), 100.0);
    }
};

QTEST_MAIN(TestIndicatorSlide)
#include "tst_indicatorslide.moc"
