/*
 * Checks the Gaussian blur, the brush that paints an acrylic background and the thread that blurs
 * an image file. The blur is compared byte by byte with a Python script's result on reproducible
 * noise, then on plain colours whose outcome can be worked out by hand. The brush is tested inside
 * a small widget that counts its paint events, and by grabbing or painting pixels. The thread is
 * tested through its finished signal, for a readable file and for a missing one.
 */
#include "kit/components/acrylic/acrylicbrush.h"
#include "common/pythonoracle.h"
#include "common/testpaths.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace SableQt;

namespace {

// Counts its paint events and paints the brush.
class Surface : public QWidget
{
public:
    // The second argument is the blur radius; 0 keeps the backdrop unblurred, so the painted
    // colours can be predicted.
    AcrylicBrush brush{this, 0};
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        brush.paint(&painter);
    }
};

// The same seed gives the same picture on each run, so a failure can be repeated. The inner loop
// also fills the padding at the end of a row, which packed() leaves out later.
QImage noiseImage(int width, int height, bool alpha, quint32 seed)
{
    QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.bytesPerLine(); ++x)
            row[x] = uchar(random.bounded(256));
    }
    return image;
}

// QImage pads each row to a multiple of 4 bytes: 37 RGB pixels take 111 bytes but occupy 112. The
// script's output has no such gap, so only width times pixel size is copied per row. Any format
// but RGBA8888 is read as 3 bytes per pixel.
QByteArray packed(const QImage &image)
{
    const int bytes = image.format() == QImage::Format_RGBA8888 ? 4 : 3;
    QByteArray data;
    for (int y = 0; y < image.height(); ++y)
        data.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * bytes);
    return data;
}

} // namespace

class TestAcrylic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blurMatchesNumpyReference_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<double>("radius");
        QTest::newRow("rgb r3") << false << 3.0;
        QTest::newRow("rgba r1.5") << true << 1.5;
        QTest::newRow("rgb r0.7") << false << 0.7;
        // A kernel wider than the image mirrors more than once.
        QTest::newRow("rgba r6 on small") << true << 6.0;
    }

    void blurMatchesNumpyReference()
    {
        QFETCH(bool, alpha);
        QFETCH(double, radius);
        // The seed differs between rows yet stays fixed: radius 3.0 without alpha gives 30, radius
        // 1.5 with alpha gives 15 + 1 = 16.
        const QImage source = noiseImage(37, 23, alpha, quint32(radius * 10) + alpha);
        const QImage blurred = gaussianBlur(source, radius);
        QCOMPARE(blurred.format(), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);

        const int channels = alpha ? 4 : 3;
        // The script's input is one line of text, such as "37 23 3 3" for width, height, channels
        // and radius, followed directly by the raw pixel bytes.
        QByteArray input = QStringLiteral("%1 %2 %3 %4\n")
                               .arg(source.width())
                               .arg(source.height())
                               .arg(channels)
                               .arg(radius)
                               .toLatin1();
        input += packed(source);
        QByteArray expected;
        QString error;
        QVERIFY2(vtltest::runPython({vtltest::sourcePath("tests/kit/components/oracles/gaussian_blur.py")},
                                    input, &expected, &error),
                 qPrintable(error));
        const QByteArray actual = packed(blurred);
        QCOMPARE(actual.size(), expected.size());
        int worst = 0;
        // The casts go through uchar because char may be signed, and a byte of 200 would then read
        // as -56. A difference of 2 is allowed for rounding.
        for (int i = 0; i < actual.size(); ++i)
            worst = std::max(worst, std::abs(int(uchar(actual[i])) - int(uchar(expected[i]))));
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
        if (alpha) {
            // Every fourth byte is the alpha value. It has to come through the blur exactly,
            // without the tolerance given to the others.
            for (int i = 3; i < actual.size(); i += 4)
                QCOMPARE(actual[i], packed(source)[i]);
        }
    }

    // Averaging equal pixels must give the same colour, so a darker or lighter edge would show
    // that the border is handled wrongly or that the weights do not sum to one.
    void blurOfOneColourKeepsItEverywhere()
    {
        QImage flat(20, 10, QImage::Format_RGB32);
        flat.fill(QColor(90, 160, 33));
        const QImage blurred = gaussianBlur(flat, 4.0);
        for (int y = 0; y < blurred.height(); ++y) {
            for (int x = 0; x < blurred.width(); ++x) {
                const QColor c = blurred.pixelColor(x, y);
                QVERIFY(std::abs(c.red() - 90) <= 1 && std::abs(c.green() - 160) <= 1 && std::abs(c.blue() - 33) <= 1);
            }
        }
    }

    void radiusZeroOnlyConverts()
    {
        // The source is turned into RGB32 first, so that the conversion to RGB888 is visible even
        // though nothing is blurred.
        const QImage source = noiseImage(8, 6, false, 7).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(gaussianBlur(source, 0), source.convertToFormat(QImage::Format_RGB888));
        QVERIFY(gaussianBlur(QImage(), 3).isNull());
    }

    void brightnessAndDownscale()
    {
        QImage flat(40, 20, QImage::Format_RGB888);
        flat.fill(QColor(200, 100, 10));
        // The 40 x 20 image is fitted into 10 x 10 with its proportions kept, which gives 10 x 5,
        // and each channel is halved: 200, 100, 10 become 100, 50, 5.
        const QImage result = gaussianBlur(flat, 0, 0.5, QSize(10, 10));
        QCOMPARE(result.size(), QSize(10, 5));
        QCOMPARE(result.pixelColor(3, 3), QColor(100, 50, 5));
        // A bound larger than the image keeps its size.
        QCOMPARE(gaussianBlur(flat, 0, 1.0, QSize(400, 400)).size(), flat.size());
    }

    // A negative radius is raised to 0 and a noise opacity above 1 is lowered to 1. The brush also
    // has to cope with having no widget.
    void brushClampsItsSettings()
    {
        AcrylicBrush brush(nullptr, -5, QColor(1, 2, 3), QColor(4, 5, 6), 2.0);
        QCOMPARE(brush.blurRadius(), 0);
        QCOMPARE(brush.noiseOpacity(), 1.0);
        QVERIFY(brush.blurredImage().isNull());
        QVERIFY(brush.clipPath().isEmpty());
        brush.paint(); // no device: nothing happens
    }

    void brushRepaintsOnlyOnChange()
    {
        Surface surface;
        surface.resize(60, 40);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        // Handles the paint events left over from showing the window, so that the count taken next
        // is a steady base.
        QCoreApplication::processEvents();
        const int before = surface.paints;
        surface.brush.setTintColor(surface.brush.tintColor());
        QCoreApplication::processEvents();
        QCOMPARE(surface.paints, before);
        surface.brush.setTintColor(QColor(10, 20, 30, 150));
        // Exactly one more paint is expected, so a setter that triggered several would fail.
        QTRY_COMPARE(surface.paints, before + 1);
    }

    void brushPaintsBackdropAndClips()
    {
        Surface surface;
        surface.resize(60, 40);
        surface.brush.setTintColor(QColor(0, 0, 255, 120));
        surface.brush.setLuminosityColor(QColor(0, 0, 0, 0));
        // No backdrop: the opaque tint under the tint layer.
        QImage plain = surface.grab().toImage();
        QColor c = plain.pixelColor(30, 20);
        QVERIFY2(c.blue() > 200 && c.red() < 30, qPrintable(c.name()));

        // A red backdrop of another aspect ratio covers the whole widget.
        QImage red(10, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        surface.brush.setImage(red);
        const QImage covered = surface.grab().toImage();
        // To cover 60 x 40, the square backdrop must grow to 60 x 60; fitted inside, it would be
        // 40 x 40 and leave the corners bare. The tint of alpha 120 leaves about 135 of the red,
        // hence the limit of 100.
        for (const QPoint &p : {QPoint(0, 0), QPoint(59, 39), QPoint(59, 0), QPoint(0, 39)})
            QVERIFY(covered.pixelColor(p).red() > 100);

        QPainterPath left;
        left.addRect(0, 0, 30, 40);
        surface.brush.setClipPath(left);
        QImage target(60, 40, QImage::Format_ARGB32);
        target.fill(Qt::green);
        {
            // The inner block ends the painter before the pixels of its target are read.
            QPainter painter(&target);
            surface.brush.paint(&painter);
        }
        QCOMPARE(target.pixelColor(45, 20), QColor(Qt::green));
        QVERIFY(target.pixelColor(10, 20) != QColor(Qt::green));
    }

    void workerBlursTheLatestRequest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cover.png"));
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(QColor(100, 100, 100));
        QVERIFY(image.save(path));
        BlurCoverThread worker;
        QSignalSpy done(&worker, &BlurCoverThread::blurFinished);
        worker.request(path, 2, QSize(16, 16));
        // The spy's wait() reports only signals that arrive while it waits, so the count covers a
        // blur that finished before the wait began.
        QVERIFY(done.wait(10000) || done.count() > 0);
        const QImage result = done.first().first().value<QImage>();
        // 64 x 32 fitted into 16 x 16 with its proportions kept.
        QCOMPARE(result.size(), QSize(16, 8));
        // Brightness 0.85 of 100.
        QCOMPARE(result.pixelColor(8, 4), QColor(85, 85, 85));

        // Lets the thread finish before the next request is made.
        worker.wait();
        worker.request(dir.filePath(QStringLiteral("missing.png")));
        QTRY_COMPARE(done.count(), 2);
        // A file that cannot be loaded still produces the signal, with a null image, so a receiver
        // has to check for that.
        QVERIFY(done.last().first().value<QImage>().isNull());
    }
};

QTEST_MAIN(TestAcrylic)
#include "tst_acrylic.moc"
