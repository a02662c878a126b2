/*
 * Drives ImageLabel and AvatarWidget through their setters, then checks sizes, signals and grabbed
 * pixels. initTestCase writes solid-colour PNGs, a text file and a two-frame GIF into one
 * temporary directory, and a Python child process serves that directory over HTTP on a loopback
 * port. The tests reach the same fixtures as local paths through file() or as URLs through
 * served(), so served() is usable only once the setup has learned the port. init puts the light
 * theme back before each test row, which is why avatarLetter can end on another theme.
 */
#include "common/files.h"
#include "common/peers.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/imagelabel.h"
#include "kit/kittest.h"

#include <QNetworkProxy>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace SableQt;

namespace {

using kittest::grabOf;

// Compares each channel separately, bounds included: with the default tolerance 128 matches 132
// but not 133. Alpha is ignored, so callers compare pixels grabbed from painted widgets, where
// only the visible colour matters.
bool imageNear(const QColor &a, const QColor &b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The QImage constructor leaves the pixels uninitialised, so the fill is what makes the content
// defined. The PNG fixtures and the in-memory images both come from here.
QImage filled(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A two-frame 8x4 GIF (red, then blue), written without an imaging library: 3-bit LZW codes with
// a clear code before every pixel, so the code size never grows.
const char *const gifScript = R"(
import struct, sys
w, h = 8, 4
out = b'GIF89a' + struct.pack('<HHBBB', w, h, 0xF1, 0, 0) + bytes([255,0,0, 0,0,255, 0,255,0, 255,255,255])
out += b'\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'
for index in (0, 1):
    out += b'\x21\xf9\x04\x00' + struct.pack('<H', 5) + b'\x00\x00'
    out += b'\x2c' + struct.pack('<HHHHB', 0, 0, w, h, 0)
    codes = []
    for _ in range(w * h):
        codes += [4, index]
    codes.append(5)
    bits = n = 0
    data = bytearray()
    for c in codes:
        bits |= c << n
        n += 3
        while n >= 8:
            data.append(bits & 255); bits >>= 8; n -= 8
    if n:
        data.append(bits & 255)
    out += b'\x02'
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    out += b'\x00'
open(sys.argv[1], 'wb').write(out + b'\x3b')
)";

// An opaque parent of one colour, so semi-transparent painting has a known background.
void paintBehind(QWidget &backdrop, const QColor &color, QSize size)
{
    // The automatic fill paints with the palette's Window role before the children draw, so this
    // flag and the colour below belong together.
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, color);
    backdrop.setPalette(palette);
    backdrop.resize(size);
}

} // namespace

// Qt Test runs initTestCase once, then init and the test function for each data row, and
// cleanupTestCase last. A slot ending in _data only fills the table that the slot of the same name
// reads with QFETCH.
class TestImageLabel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the directory is not removed while the
    // process object still exists.
    QProcess m_server;
    // Zero means the port is not known yet; the loop in initTestCase runs until this changes or
    // time is up.
    int m_port = 0;

    QString file(const QString &name) const { return m_dir.filePath(name); }
    // The two-string overload of arg fills both markers in one pass, so a marker-like sequence
    // inside name would not be substituted again.
    QUrl served(const QString &name) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(QString::number(m_port), name));
    }

private Q_SLOTS:
    // A failed check here returns early, and Qt Test then runs none of the test functions, so they
    // can rely on every fixture and on the port.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        // Nothing may leave the machine: no proxy from the environment.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(m_dir.isValid());
        // The format follows from the file suffix. The sizes matter to later tests: still.png must
        // be 40x20 for imagePath, and red.png 10x10 for avatarDownload.
        QVERIFY(filled(QSize(40, 20), Qt::green).save(file(QStringLiteral("still.png"))));
        QVERIFY(filled(QSize(10, 10), Qt::red).save(file(QStringLiteral("red.png"))));
        QVERIFY(filled(QSize(10, 10), Qt::blue).save(file(QStringLiteral("blue.png"))));
        // Has an image suffix but text content, so it exists and can be served yet fails to
        // decode. That is a different failure from a missing file.
        QVERIFY(vtltest::writeBytes(file(QStringLiteral("notimage.png")), "this is plain text, not a picture\n"));
        QByteArray output;
        QString error;
        // With -c, Python puts the argument after the script in sys.argv[1], which is where the
        // script takes its output path from.
        QVERIFY2(vtltest::runPython({QStringLiteral("-c"), QString::fromLatin1(gifScript),
                                     file(QStringLiteral("anim.gif"))},
                                    QByteArray(), &output, &error),
                 qPrintable(error));

        // Merging the channels makes start-up errors arrive in the same buffer as the banner, so
        // the final check can print them.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system pick a free port, so parallel runs do not collide, but the number
        // is then known only from the server's output. The -u switch keeps Python from holding
        // that line back in its buffer when writing to a pipe.
        m_server.start(vtltest::pythonProgram(), {QStringLiteral("-u"), QStringLiteral("-m"),
                                                  QStringLiteral("http.server"), QStringLiteral("0"),
                                                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                  QStringLiteral("--directory"), m_dir.path()});
        QVERIFY(m_server.waitForStarted(10000));
        // Captures the digits after the word port, so a banner containing "port 49152" gives
        // 49152.
        const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        QByteArray banner;
        QElapsedTimer timer;
        timer.start();
        // A started process is not yet a listening server, so the port line is awaited as well.
        // Output may come in pieces and is therefore collected in banner and matched as a whole;
        // each wait lasts at most 500 ms and the loop about 15 s. The server binds its socket
        // before printing the line, so requests can follow at once.
        while (m_port == 0 && timer.elapsed() < 15000) {
            m_server.waitForReadyRead(500);
            banner += m_server.readAll();
            const auto match = portLine.match(QString::fromUtf8(banner));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
        }
        QVERIFY2(m_port > 0, banner.constData());
    }
    void cleanupTestCase() { vtltest::stopPeer(m_server); }
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    // The operation column selects the call made after setImage: 1 scales to argument's width, 2
    // to its height, 3 sets the size outright, and 0 does nothing. The dimension that a row does
    // not use is left at 0.
    void imageSizes_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QSize>("argument");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("set image") << QSize(40, 20) << 0 << QSize() << QSize(40, 20);
        QTest::newRow("to width") << QSize(40, 20) << 1 << QSize(30, 0) << QSize(30, 15);
        // The height is 20 * 20 / 30 = 13.33, expected as 13; the truncated height row below
        // mirrors it for the width.
        QTest::newRow("to width, truncated") << QSize(30, 20) << 1 << QSize(20, 0) << QSize(20, 13);
        QTest::newRow("to height") << QSize(40, 20) << 2 << QSize(0, 50) << QSize(100, 50);
        QTest::newRow("to height, truncated") << QSize(20, 30) << 2 << QSize(0, 20) << QSize(13, 20);
        QTest::newRow("scaled size") << QSize(40, 20) << 3 << QSize(7, 9) << QSize(7, 9);
        // A null image has no proportions to scale by, so the label must stay at 0x0 whatever is
        // asked of it.
        QTest::newRow("null: width ignored") << QSize() << 1 << QSize(30, 0) << QSize(0, 0);
        QTest::newRow("null: size ignored") << QSize() << 3 << QSize(7, 9) << QSize(0, 0);
    }

    void imageSizes()
    {
        QFETCH(QSize, imageSize);
        QFETCH(int, operation);
        QFETCH(QSize, argument);
        QFETCH(QSize, expected);
        ImageLabel label;
        // QSize() is -1 x -1 and counts as empty, which turns the null rows into a null image.
        label.setImage(imageSize.isEmpty() ? QImage() : filled(imageSize, Qt::green));
        switch (operation) {
        case 1: label.scaledToWidth(argument.width()); break;
        case 2: label.scaledToHeight(argument.height()); break;
        case 3: label.setScaledSize(argument); break;
        default: break;
        }
        // Minimum and maximum are checked along with the size because the label must be fixed to
        // its image; a plain resize would satisfy only the first comparison.
        QCOMPARE(label.size(), expected);
        QCOMPARE(label.minimumSize(), expected);
        QCOMPARE(label.maximumSize(), expected);
    }

    // The size column is compared only for rows with ok true, since imagePath returns early for
    // the others.
    void imagePath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QSize>("size");
        QTest::newRow("still") << "still.png" << true << false << QSize(40, 20);
        QTest::newRow("animated") << "anim.gif" << true << true << QSize(8, 4);
        QTest::newRow("missing") << "nothing-here.png" << false << false << QSize(0, 0);
        QTest::newRow("not an image") << "notimage.png" << false << false << QSize(0, 0);
    }

    void imagePath()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QFETCH(bool, animated);
        QFETCH(QSize, size);
        ImageLabel label;
        QCOMPARE(label.setImagePath(file(name)), ok);
        QCOMPARE(label.movie() != nullptr, animated);
        // A failed load must leave no image behind, besides returning false.
        if (!ok) {
            QVERIFY(label.image().isNull());
            return;
        }
        QCOMPARE(label.size(), size);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const QImage shot = grabOf(label);
        // The GIF starts with its red frame, and the centre pixel of its 8x4 area is (4, 2).
        QVERIFY(imageNear(shot.pixelColor(size.width() / 2, size.height() / 2), animated ? Qt::red : Qt::green));
        if (animated) {
            // The next frame is copied in and shown; scaling keeps the movie in step.
            QTRY_VERIFY(imageNear(grabOf(label).pixelColor(4, 2), Qt::blue));
            // Doubling the width of the 8x4 movie gives 16x8, which both the label and the movie
            // must report.
            label.scaledToWidth(16);
            QCOMPARE(label.size(), QSize(16, 8));
            QCOMPARE(label.movie()->scaledSize(), QSize(16, 8));
            // A still image stops and drops the movie.
            QPointer<QMovie> movie = label.movie();
            label.setImage(filled(QSize(5, 5), Qt::green));
            // movie() has to be null straight away, while the object itself may be deleted later.
            // The QPointer is therefore polled, which lets the event loop run in between.
            QVERIFY(!label.movie());
            QTRY_VERIFY(movie.isNull());
            QCOMPARE(label.size(), QSize(5, 5));
        }
    }

    // Both lists use the order top-left, top-right, bottom-left, bottom-right, which is also the
    // argument order of setBorderRadius and the order of the corners array in the test.
    void cornerRadii_data()
    {
        QTest::addColumn<QList<int>>("radii"); // top-left, top-right, bottom-left, bottom-right
        QTest::addColumn<QList<bool>>("cut"); // whether each outer corner pixel is clipped away
        QTest::newRow("none") << QList<int>{0, 0, 0, 0} << QList<bool>{false, false, false, false};
        QTest::newRow("all") << QList<int>{10, 10, 10, 10} << QList<bool>{true, true, true, true};
        QTest::newRow("top right") << QList<int>{0, 12, 0, 0} << QList<bool>{false, true, false, false};
        QTest::newRow("bottom left") << QList<int>{0, 0, 12, 0} << QList<bool>{false, false, true, false};
        // -5 and -1 are clamped to 0, so those two corners keep their pixel while the corners of
        // radius 8 lose it.
        QTest::newRow("negative is 0") << QList<int>{-5, 8, -1, 8} << QList<bool>{false, true, false, true};
    }

    void cornerRadii()
    {
        QFETCH(QList<int>, radii);
        QFETCH(QList<bool>, cut);
        QWidget backdrop;
        paintBehind(backdrop, Qt::white, QSize(60, 60));
        ImageLabel label(filled(QSize(40, 40), Qt::blue), &backdrop);
        label.move(10, 10);
        label.setBorderRadius(radii[0], radii[1], radii[2], radii[3]);
        QCOMPARE(label.topLeftRadius(), std::max(0, radii[0]));
        QCOMPARE(label.topRightRadius(), std::max(0, radii[1]));
        QCOMPARE(label.bottomLeftRadius(), std::max(0, radii[2]));
        QCOMPARE(label.bottomRightRadius(), std::max(0, radii[3]));
        // The single-value getter reports the top-left radius, even when the other corners differ.
        QCOMPARE(label.borderRadius(), label.topLeftRadius());
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        const QImage shot = grabOf(backdrop);
        // The 40x40 label at (10, 10) covers pixels 10 to 49, so these are its outermost corner
        // pixels. Even at radius 8, the smallest non-zero one used, such a pixel lies wholly
        // outside the arc: its nearest point is 7 * 1.41, about 9.9, from the arc's centre. A cut
        // corner thus shows plain white without a blended edge.
        const QPoint corners[4] = {{10, 10}, {49, 10}, {10, 49}, {49, 49}};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(imageNear(shot.pixelColor(corners[i]), cut[i] ? Qt::white : Qt::blue), qPrintable(QString::number(i)));
        QVERIFY(imageNear(shot.pixelColor(30, 30), Qt::blue));
        QVERIFY(imageNear(shot.pixelColor(30, 10), Qt::blue)); // edges between the arcs stay
    }

    // One write to the property sets all four radii; a later change to one corner must leave the
    // others at 6.
    void borderRadiusProperty()
    {
        ImageLabel label;
        // setProperty returns true only for a declared property; an unknown name would become a
        // dynamic property and return false.
        QVERIFY(label.setProperty("borderRadius", 6));
        QCOMPARE(label.bottomRightRadius(), 6);
        label.setBottomRightRadius(-3);
        QCOMPARE(label.bottomRightRadius(), 0);
        QCOMPARE(label.property("topRightRadius").toInt(), 6);
    }

    void clicked()
    {
        ImageLabel label(filled(QSize(30, 30), Qt::green));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QSignalSpy spy(&label, &ImageLabel::clicked);
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(15, 15));
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(15, 15));
        QCOMPARE(spy.count(), 1);
        // Pressed inside but released at x 45, beyond the 30 pixel width, so it must not count as
        // a click.
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(15, 15));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(45, 15));
        QCOMPARE(spy.count(), 1);
    }

    // The radius drives the rest: the diameter gives size and size hint (48 gives 96x96) and the
    // radius itself is the font's pixel size. Values below 1 become 1.
    void avatarRadius()
    {
        AvatarWidget avatar;
        QCOMPARE(avatar.radius(), 48);
        QCOMPARE(avatar.size(), QSize(96, 96));
        QCOMPARE(avatar.sizeHint(), QSize(96, 96));
        QCOMPARE(avatar.font().pixelSize(), 48);
        QSignalSpy spy(&avatar, &AvatarWidget::radiusChanged);
        // Setting the current value again must not emit radiusChanged.
        avatar.setRadius(48);
        QCOMPARE(spy.count(), 0);
        avatar.setRadius(-4);
        QCOMPARE(avatar.radius(), 1);
        QCOMPARE(avatar.size(), QSize(2, 2));
        // 0 is clamped to 1, which is already the radius after -4, so the count stays at one
        // signal. That signal carries the clamped value, not the requested one.
        avatar.setRadius(0);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        avatar.setRadius(20);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), 20);
        QCOMPARE(avatar.size(), QSize(40, 40));
        QCOMPARE(avatar.sizeHint(), QSize(40, 40));
        QCOMPARE(avatar.font().pixelSize(), 20);
        QCOMPARE(avatar.font().weight(), QFont::Normal);
    }

    void avatarLetter_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Works out the expected disc colour from the background actually grabbed, then finds the
    // letter by scanning for pixels close to the ink colour.
    void avatarLetter()
    {
        QFETCH(bool, dark);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget backdrop;
        paintBehind(backdrop, QColor(128, 128, 128), QSize(48, 48));
        AvatarWidget avatar(&backdrop);
        // Radius 24 makes the avatar fill the 48x48 backdrop, so pixel (0, 0) lies outside the
        // circle and shows the plain grey.
        avatar.setRadius(24);
        avatar.setText(QStringLiteral("wolf"));
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        const QImage shot = grabOf(backdrop);
        // The disc is the theme's colour at alpha 50 over the grey behind the corner.
        const QColor behind = shot.pixelColor(0, 0);
        QVERIFY(imageNear(behind, QColor(128, 128, 128)));
        // The disc is black in the light theme and white in the dark one. Over grey 128 that gives
        // 128 * 205 / 255 = 103 for light, and 103 + 50 = 153 for dark.
        const int c = dark ? 255 : 0;
        const double a = 50 / 255.0;
        const QColor disc(qRound(behind.red() * (1 - a) + c * a), qRound(behind.green() * (1 - a) + c * a),
                          qRound(behind.blue() * (1 - a) + c * a));
        // Both points lie just inside the rim, at the top and at the left, clear of the centred
        // letter.
        QVERIFY2(imageNear(shot.pixelColor(24, 3), disc), qPrintable(shot.pixelColor(24, 3).name()));
        QVERIFY(imageNear(shot.pixelColor(3, 24), disc));
        // The letter, upper case, centred: an upper-case W tops out near y 14, a lower-case w near 18.
        const QColor ink = dark ? Qt::white : Qt::black;
        // Starting at 48, one past the last row, makes the position check fail too if no ink is
        // found. The tolerance of 60 takes in smoothed glyph edges but not the disc, which is
        // about 100 levels away from the ink in either theme.
        int inkTop = 48, inkPixels = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (imageNear(shot.pixelColor(x, y), ink, 60)) {
                    ++inkPixels;
                    inkTop = std::min(inkTop, y);
                }
        QVERIFY(inkPixels > 20);
        QVERIFY2(inkTop < 16, qPrintable(QString::number(inkTop)));
        // Switching the theme repaints with the other colours.
        ThemeManager::instance()->setTheme(dark ? Theme::Light : Theme::Dark);
        QVERIFY(!imageNear(grabOf(backdrop).pixelColor(24, 3), disc));
    }

    void avatarImageCircle()
    {
        // Green margins, red|blue centre: expanding 120x40 to 40x40 keeps 120x40, the centre square is red|blue.
        QImage image(120, 40, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QPainter p(&image);
        // Red covers x 40 to 59 and blue 60 to 79, so cropping to the middle 40 columns puts red
        // in the avatar's left half and blue in its right half.
        p.fillRect(40, 0, 20, 40, Qt::red);
        p.fillRect(60, 0, 20, 40, Qt::blue);
        // Ended before the image is handed over, so nothing is still painting on it.
        p.end();
        AvatarWidget avatar(image);
        avatar.setRadius(20);
        avatar.setText(QStringLiteral("x"));
        QCOMPARE(avatar.size(), QSize(40, 40));
        avatar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&avatar));
        const QImage shot = grabOf(avatar);
        QVERIFY(imageNear(shot.pixelColor(8, 20), Qt::red));
        QVERIFY(imageNear(shot.pixelColor(32, 20), Qt::blue));
        // Checks the whole middle row: squeezing all 120 columns into 40 would leave green in the
        // outer thirds and fail here.
        for (int x = 0; x < 40; ++x)
            QVERIFY(!imageNear(shot.pixelColor(x, 20), Qt::green, 60));
        // Outside the circle nothing of the image is drawn.
        for (const QPoint corner : {QPoint(1, 1), QPoint(38, 1), QPoint(1, 38), QPoint(38, 38)}) {
            // These pixels lie about 26 from the centre (20, 20), beyond the radius of 20. Only
            // the absence of image colours is tested, because the window's own background colour
            // is not set here.
            const QColor c = shot.pixelColor(corner);
            QVERIFY(!imageNear(c, Qt::red, 60) && !imageNear(c, Qt::blue, 60));
        }
    }

    // The two failing rows differ in where they fail: one gets an HTTP error, the other a
    // successful reply whose body is no image.
    void avatarDownload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("png") << "red.png" << true;
        QTest::newRow("404") << "absent.png" << false;
        QTest::newRow("not an image") << "notimage.png" << false;
    }

    void avatarDownload()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        AvatarWidget avatar;
        avatar.setRadius(16);
        QSignalSpy loaded(&avatar, &AvatarWidget::imageLoaded);
        QSignalSpy failed(&avatar, &AvatarWidget::imageLoadFailed);
        avatar.setImageUrl(served(name));
        // Waiting for the sum of both signals ends as soon as either outcome arrives; the next
        // line then tells which one it was.
        QTRY_COMPARE(loaded.count() + failed.count(), 1);
        QCOMPARE(loaded.count(), ok ? 1 : 0);
        QCOMPARE(avatar.size(), QSize(32, 32));
        if (!ok) {
            QCOMPARE(failed.at(0).at(0).toUrl(), served(name));
            QVERIFY(avatar.image().isNull());
            return;
        }
        // The signal carries the picture at its own 10x10 size, not scaled to the 32x32 avatar.
        QCOMPARE(loaded.at(0).at(0).value<QImage>().size(), QSize(10, 10));
        avatar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&avatar));
        QVERIFY(imageNear(grabOf(avatar).pixelColor(16, 16), Qt::red));
    }

    // A new source replaces a pending download, and the replaced request must stay silent: it may
    // neither load nor report a failure.
    void avatarLatestDownloadCounts()
    {
        AvatarWidget avatar;
        QSignalSpy loaded(&avatar, &AvatarWidget::imageLoaded);
        QSignalSpy failed(&avatar, &AvatarWidget::imageLoadFailed);
        avatar.setImageUrl(served(QStringLiteral("red.png")));
        avatar.setImageUrl(served(QStringLiteral("blue.png")));
        QTRY_COMPARE(loaded.count(), 1);
        // Gives a late reply for the first URL time to show up as an extra signal before the
        // counts are checked again.
        QTest::qWait(300);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(avatar.image().pixelColor(5, 5), QColor(Qt::blue));

        // A local image set meanwhile drops the pending download.
        avatar.setImageUrl(served(QStringLiteral("red.png")));
        avatar.setImage(filled(QSize(4, 4), Qt::green));
        // An absent signal cannot be polled for, so a fixed wait stands in for the time the
        // dropped reply might have needed.
        QTest::qWait(500);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(avatar.image().pixelColor(1, 1), QColor(Qt::green));
        // The 4x4 image does not resize the avatar, which keeps the 96x96 of its default radius.
        QCOMPARE(avatar.size(), QSize(96, 96));
    }

    // A %1 in the text is replaced by the server's port in the test, because the port is not
    // fixed. The download column marks sources whose image arrives later through imageLoaded
    // instead of being set on return.
    void avatarTextSource_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("animated");
        QTest::newRow("http upper case") << QStringLiteral("HTTP://127.0.0.1:%1/red.png") << true << true << false;
        QTest::newRow("gif file") << QStringLiteral("anim.gif") << true << false << true;
        QTest::newRow("still file") << QStringLiteral("still.png") << true << false << false;
        QTest::newRow("no host") << QStringLiteral("http:///red.png") << false << false << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1:%1/red.png") << false << false << false;
    }

    void avatarTextSource()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, download);
        QFETCH(bool, animated);
        // Three kinds of text: one with a marker gets the port, one without a colon is a fixture
        // name and becomes a full path, and the rest, such as the URL without a host, is passed
        // unchanged.
        if (text.contains(QLatin1String("%1")))
            text = text.arg(QString::number(m_port));
        else if (!text.contains(QLatin1Char(':')))
            text = file(text);
        AvatarWidget avatar;
        avatar.setRadius(12);
        QSignalSpy loaded(&avatar, &AvatarWidget::imageLoaded);
        // For a web source the result only says that the address was accepted, since imageLoaded
        // is still awaited below.
        QCOMPARE(avatar.setImage(text), ok);
        QCOMPARE(avatar.movie() != nullptr, animated);
        if (download)
            QTRY_COMPARE(loaded.count(), 1);
        else
            QCOMPARE(avatar.image().isNull(), !ok);
        QCOMPARE(avatar.size(), QSize(24, 24));
        if (animated) {
            // The movie is scaled to the avatar's square, 24x24 for radius 12, although its frames
            // are 8x4.
            QCOMPARE(avatar.movie()->scaledSize(), QSize(24, 24));
            // An image set afterwards stops the movie.
            avatar.setImage(filled(QSize(3, 3), Qt::green));
            QVERIFY(!avatar.movie());
        }
        // Rows without a download wait 200 ms to show that no imageLoaded follows; local sources
        // must not emit it.
        QTest::qWait(download ? 0 : 200);
        QCOMPARE(loaded.count(), download ? 1 : 0);
    }
};

QTEST_MAIN(TestImageLabel)
#include "tst_imagelabel.moc"
