// The image display: where the image's corners land for each scale mode, rotation and
// mirror, loading relative to the project folder, and the placeholder with its message.
#include "runtime/hmi/widgets/imagewidget.h"

#include "kit/components/basic/label.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;

namespace {

// Left half red, right half blue.
QImage twoColours(int w, int h)
{
    // A new QImage holds undefined pixels, so the whole image is filled before the red half goes
    // over it. The split uses integer division: a 40 pixel wide image is red in columns 0 to 19
    // and blue in columns 20 to 39.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h, Qt::red);
    return image;
}

// Compares with an absolute tolerance because scaling and turning leave rounding errors. Many
// expected coordinates are exactly 0, where a purely relative comparison would reject even a tiny
// difference.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6;
}

} // namespace

class TestImageWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test function, so the settings isolation already holds when the
    // first widget is created.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }
    // Qt Test calls this before each data row as well as before each plain test. A row that
    // switches to the dark theme therefore can't affect the rows and tests after it.
    void init() { displaytest::useTheme(SableQt::Theme::Light); }

    // Where the image's top-left, top-right and bottom-left corners land.
    void cornerMapping_data()
    {
        // Each row below must stream its values in exactly this column order and with these types.
        // Plain string literals are accepted for the QString column because Qt Test converts them
        // from UTF-8.
        QTest::addColumn<QSizeF>("widget");
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("mirrorH");
        QTest::addColumn<bool>("mirrorV");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QPointF>("topLeft");
        QTest::addColumn<QPointF>("topRight");
        QTest::addColumn<QPointF>("bottomLeft");
        // Scale 0.5: drawn 100 × 50, vertically centred.
        QTest::newRow("fit 200x100 in 100x100") << QSizeF(100, 100) << QSizeF(200, 100) << 0 << false << false
                                                << "适应" << QPointF(0, 25) << QPointF(100, 25) << QPointF(0, 75);
        // The smaller of 400/200 and 400/100 is the scale, 2, so the image is drawn 400 × 200. The
        // 200 left over in height are shared, which puts the top edge at 100.
        QTest::newRow("fit enlarges") << QSizeF(400, 400) << QSizeF(200, 100) << 0 << false << false << "适应"
                                      << QPointF(0, 100) << QPointF(400, 100) << QPointF(0, 300);
        // The same sizes as the row before, but the scale stops at 1. The image stays 200 × 100
        // and is centred: (400 - 200) / 2 = 100 from the left and (400 - 100) / 2 = 150 from the
        // top.
        QTest::newRow("original never enlarges") << QSizeF(400, 400) << QSizeF(200, 100) << 0 << false << false
                                                 << "原始大小" << QPointF(100, 150) << QPointF(300, 150)
                                                 << QPointF(100, 250);
        // The cap at 1 is only an upper limit. An image larger than the widget still shrinks, here
        // by 0.5, and lands just where the fit mode puts it.
        QTest::newRow("original shrinks") << QSizeF(100, 100) << QSizeF(200, 100) << 0 << false << false
                                          << "原始大小" << QPointF(0, 25) << QPointF(100, 25) << QPointF(0, 75);
        // A mode text that isn't recognised falls back to the fit result, so these corners equal
        // those of the first row.
        QTest::newRow("unknown mode fits") << QSizeF(100, 100) << QSizeF(200, 100) << 0 << false << false << "铺满"
                                           << QPointF(0, 25) << QPointF(100, 25) << QPointF(0, 75);
        // Each axis has its own scale, 100/20 = 5 across and 50/40 = 1.25 down, so the proportions
        // aren't kept and no margin remains.
        QTest::newRow("stretch") << QSizeF(100, 50) << QSizeF(20, 40) << 0 << false << false << "拉伸"
                                 << QPointF(0, 0) << QPointF(100, 0) << QPointF(0, 50);
        // Clockwise: the image's width runs down the widget's height.
        QTest::newRow("stretch at 90") << QSizeF(100, 50) << QSizeF(200, 100) << 90 << false << false << "拉伸"
                                       << QPointF(100, 0) << QPointF(100, 50) << QPointF(0, 0);
        // Unturned, the image would cover y 25 to 75. The half turn about the widget's centre
        // sends its top-left corner from (0, 25) to (100, 75).
        QTest::newRow("fit at 180") << QSizeF(100, 100) << QSizeF(200, 100) << 180 << false << false << "适应"
                                    << QPointF(100, 75) << QPointF(0, 75) << QPointF(100, 25);
        // A negative angle turns anticlockwise: the top-left corner goes to the bottom left and
        // the top edge runs up the left side. The corners must match those of the 270 row.
        QTest::newRow("-90 is 270") << QSizeF(100, 100) << QSizeF(100, 100) << -90 << false << false << "适应"
                                    << QPointF(0, 100) << QPointF(0, 0) << QPointF(100, 100);
        QTest::newRow("270") << QSizeF(100, 100) << QSizeF(100, 100) << 270 << false << false << "适应"
                             << QPointF(0, 100) << QPointF(0, 0) << QPointF(100, 100);
        // Angles beyond a full turn wrap around: 450 - 360 = 90, which takes the top-left corner
        // to the top right.
        QTest::newRow("450 is 90") << QSizeF(100, 100) << QSizeF(100, 100) << 450 << false << false << "适应"
                                   << QPointF(100, 0) << QPointF(100, 100) << QPointF(0, 0);
        // Mirroring swaps the corners inside the same rectangle. A bare scale by -1 would move the
        // image to negative x, so the transform also has to shift it back into the widget.
        QTest::newRow("mirror left-right") << QSizeF(100, 100) << QSizeF(100, 100) << 0 << true << false << "适应"
                                           << QPointF(100, 0) << QPointF(0, 0) << QPointF(100, 100);
        QTest::newRow("mirror top-bottom") << QSizeF(100, 100) << QSizeF(100, 100) << 0 << false << true << "适应"
                                           << QPointF(0, 100) << QPointF(100, 100) << QPointF(0, 0);
        // Mirrored first, then turned: the top-left corner goes to the bottom right.
        QTest::newRow("mirror then 90") << QSizeF(100, 100) << QSizeF(100, 100) << 90 << true << false << "适应"
                                        << QPointF(100, 100) << QPointF(100, 0) << QPointF(0, 100);
    }
    void cornerMapping()
    {
        QFETCH(QSizeF, widget);
        QFETCH(QSizeF, image);
        QFETCH(int, rotation);
        QFETCH(bool, mirrorH);
        QFETCH(bool, mirrorV);
        QFETCH(QString, mode);
        QFETCH(QPointF, topLeft);
        QFETCH(QPointF, topRight);
        QFETCH(QPointF, bottomLeft);
        // The transform maps image coordinates, with the origin at the image's top-left corner, to
        // widget coordinates. Three corners are enough to pin down an affine transform, so the
        // fourth needs no column of its own.
        const QTransform t = imageTransform(widget, image, rotation, mirrorH, mirrorV, mode);
        QVERIFY2(samePoint(t.map(QPointF(0, 0)), topLeft), qPrintable(QStringLiteral("%1,%2").arg(t.map(QPointF(0, 0)).x()).arg(t.map(QPointF(0, 0)).y())));
        QVERIFY(samePoint(t.map(QPointF(image.width(), 0)), topRight));
        QVERIFY(samePoint(t.map(QPointF(0, image.height())), bottomLeft));
    }

    // At 45 degrees the whole turned image shrinks into the box and touches it.
    void oddAnglesFitTheWholeImage_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("mode");
        QTest::newRow("45 fit") << 45 << "适应";
        QTest::newRow("45 stretch") << 45 << "拉伸";
        // Turned by 30 degrees, the 200 × 100 image needs about 223 × 187, more than the 160 × 100
        // widget. The original size mode must therefore shrink it too, and the touching check
        // below holds for this row as well.
        QTest::newRow("30 original") << 30 << "原始大小";
        QTest::newRow("100 stretch") << 100 << "拉伸";
    }
    void oddAnglesFitTheWholeImage()
    {
        QFETCH(int, rotation);
        QFETCH(QString, mode);
        const QSizeF widget(160, 100);
        const QSizeF image(200, 100);
        const QTransform t = imageTransform(widget, image, rotation, false, false, mode);
        // The bounding rectangle of the turned image. For 45 degrees in fit mode the unscaled
        // bounds are about 212 × 212, so the scale is about 0.47 and the bounds become 100 × 100,
        // at x 30 to 130.
        const QRectF bounds = t.mapRect(QRectF(QPointF(0, 0), image));
        const QRectF box(QPointF(0, 0), widget);
        // The box is widened by the rounding tolerance because contains() compares exactly, and
        // bounds that touch an edge may lie a hair outside it.
        QVERIFY2(box.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(bounds),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
        // At least one side must fill the widget. Without this check an image drawn far too small
        // would pass the containment test.
        QVERIFY(qAbs(bounds.width() - widget.width()) < 1e-6 || qAbs(bounds.height() - widget.height()) < 1e-6);
        QVERIFY(samePoint(bounds.center(), box.center()));
    }

    void emptyWidgetDrawsNothing()
    {
        // Stretching to an empty widget gives a scale of 0/10 = 0 on both axes. The result can't
        // be inverted, but it must hold finite numbers and collapse the image to nothing.
        const QTransform t = imageTransform(QSizeF(0, 0), QSizeF(10, 10), 0, false, false, QStringLiteral("拉伸"));
        QVERIFY(qIsFinite(t.m11()) && qIsFinite(t.dx()));
        QCOMPARE(t.mapRect(QRectF(0, 0, 10, 10)).size(), QSizeF(0, 0));
    }

    void loadsRelativeToTheProjectFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("why"); // in the tool tip, after the file's path
        QTest::newRow("no path") << "" << false << "未选择图片" << "";
        QTest::newRow("relative") << "pictures/pump.png" << true << "" << "";
        // The @ stands for the temporary folder, which doesn't exist yet when the rows are built.
        // The test body replaces it with the real path.
        QTest::newRow("absolute") << "@/pictures/pump.png" << true << "" << "";
        // The file holds PNG data under a .jpg name, so this row passes only if the format is
        // found from the content and not from the suffix.
        QTest::newRow("wrong suffix") << "pictures/pump.jpg" << true << "" << "";
        QTest::newRow("missing") << "pictures/none.png" << false << "无法加载图片" << "";
        QTest::newRow("not an image") << "pictures/notes.png" << false << "无法加载图片" << "";
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here. The loader has to turn it down by its file type, or the test would hang.
        QTest::newRow("a FIFO") << "pictures/pipe.png" << false << "无法加载图片" << "不是普通文件";
    }
    void loadsRelativeToTheProjectFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, loaded);
        QFETCH(QString, message);
        QFETCH(QString, why);
        // Each row gets a fresh folder with the full set of files, which is deleted when the row
        // ends.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pictures")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pictures/pipe.png"))).constData(), 0600), 0);
        const QImage picture = twoColours(40, 20);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("pictures/pump.png")), "PNG"));
        // The explicit format argument overrides the suffix, which would otherwise make Qt write a
        // JPEG.
        QVERIFY(picture.save(dir.filePath(QStringLiteral("pictures/pump.jpg")), "PNG"));
        QFile notes(dir.filePath(QStringLiteral("pictures/notes.png")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture at all");
        // Closing flushes the text to disk before the widget tries to read the file.
        notes.close();

        QString stored = path;
        stored.replace(QLatin1Char('@'), dir.path());
        std::unique_ptr<HmiWidget> created(
            createWidget(QStringLiteral("ImageDisplay"), QJsonObject{{"imagePath", stored}}, nullptr, dir.path()));
        // The cast fails if the type name creates some other class. Ownership stays with the
        // unique_ptr, so w must not be deleted.
        auto *w = dynamic_cast<ImageWidget *>(created.get());
        QVERIFY(w);
        QCOMPARE(!w->image().isNull(), loaded);
        // The label and the picture exclude each other. isHidden() is used because the widget is
        // never shown here, and isVisible() would be false in either case.
        QCOMPARE(w->label()->isHidden(), loaded);
        if (!loaded) {
            QCOMPARE(w->label()->text(), message);
            const QString tip = w->label()->toolTip();
            if (path.isEmpty()) {
                QVERIFY(tip.isEmpty());
            } else {
                // absoluteFilePath() resolves a relative path against the project folder and
                // leaves an absolute one as it is. The tool tip must name that full path, then a
                // colon and the reason.
                QVERIFY2(tip.startsWith(QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath(stored)) + ": "),
                         qPrintable(tip));
                QVERIFY2(tip.size() > stored.size() + 2 && tip.endsWith(why), qPrintable(tip));
            }
        } else {
            QCOMPARE(w->image().size(), QSize(40, 20));
            QVERIFY(w->label()->toolTip().isEmpty());
        }
    }

    void baseDirectoryChangeReloads()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(twoColours(10, 10).save(second.filePath(QStringLiteral("logo.png"))));
        auto w = make<ImageWidget>("ImageDisplay", {{"imagePath", "logo.png"}});
        // Only the second folder holds logo.png. The failed load from the first must not stick:
        // the next change of folder has to try the same relative path again.
        w->setBaseDirectory(first.path());
        QVERIFY(w->image().isNull());
        w->setBaseDirectory(second.path());
        QVERIFY(!w->image().isNull());
    }

    void paintsTheImageWhereTheTransformSays_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QColor>("left");
        QTest::addColumn<QColor>("right");
        QTest::newRow("plain") << QJsonObject() << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("mirrored") << QJsonObject{{"mirrorH", true}} << QColor(Qt::blue) << QColor(Qt::red);
        // A half turn also swaps top and bottom, but the test picture is the same in every row of
        // pixels, so only the swap of left and right shows.
        QTest::newRow("turned") << QJsonObject{{"rotation", 180}} << QColor(Qt::blue) << QColor(Qt::red);
    }
    void paintsTheImageWhereTheTransformSays()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QColor, left);
        QFETCH(QColor, right);
        QTemporaryDir dir;
        // At 200 × 100 in a 100 × 100 widget the scale is 0.5. The image covers y 25 to 75, with
        // red at x 0 to 50 and blue at x 50 to 100.
        QVERIFY(twoColours(200, 100).save(dir.filePath(QStringLiteral("a.png"))));
        QJsonObject props = properties;
        props["imagePath"] = dir.filePath(QStringLiteral("a.png"));
        auto w = make<ImageWidget>("ImageDisplay", props, QSize(100, 100));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QImage shot = kittest::grabOf(*w);
        // Both samples lie in the middle of a colour half, away from the border at x = 50 where
        // smoothing may blend the two.
        QVERIFY(displaytest::near(shot.pixelColor(25, 50), left, 8));
        QVERIFY(displaytest::near(shot.pixelColor(75, 50), right, 8));
        // Above and below the fitted image nothing of it is drawn.
        for (const QPoint p : {QPoint(50, 10), QPoint(50, 90)}) {
            // Both points lie outside y 25 to 75. The check is negated, so the wide tolerance of
            // 60 makes it stricter: a faint trace of red or blue fails too.
            const QColor c = shot.pixelColor(p);
            QVERIFY2(!displaytest::near(c, Qt::red, 60) && !displaytest::near(c, Qt::blue, 60), qPrintable(c.name()));
        }
    }

    void placeholderFollowsTheTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << 0 << QColor(245, 245, 245);
        QTest::newRow("dark") << 1 << QColor(41, 41, 41);
    }
    void placeholderFollowsTheTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, fill);
        // The theme is set before the widget is created and replaces the light theme chosen by
        // init().
        displaytest::useTheme(theme ? SableQt::Theme::Dark : SableQt::Theme::Light);
        auto w = make<ImageWidget>("ImageDisplay", {}, QSize(200, 150));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->label()->text(), QStringLiteral("未选择图片"));
        // The sample is taken near the corner, and the tolerance of 3 is far smaller than the gap
        // between the two themes' fills, 245 and 41.
        const QImage shot = kittest::grabOf(*w);
        QVERIFY2(displaytest::near(shot.pixelColor(10, 10), fill, 3), qPrintable(shot.pixelColor(10, 10).name()));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestImageWidget)
#include "tst_imagewidget.moc"
