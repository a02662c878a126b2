/*
 * Checks the icon tables, the rendering engine and the QIcon wrappers by rendering icons and
 * reading their pixels back. Many tests build an engine with engine(), request a pixmap for a
 * logical size and a ratio, and reduce it with coverage() to a bounding box and its most opaque
 * pixel. Others compare cache keys, which spell out drawing, pixel size, ratio and colour. The
 * ThemeManager singleton and the global QPixmapCache are shared between the tests. Light is the
 * base state: a test that switches to Dark sets Light again at its end, because checks on
 * Theme::Auto depend on it.
 */
#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QtMath>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace SableQt;

namespace {

// Bounding box of the covered pixels, with inclusive edges, so a box from 2 to 13 is 12 pixels
// wide. right stays -1 until a pixel counts as covered, and empty() relies on that.
struct Box
{
    int left = -1, top = -1, right = -1, bottom = -1;
    int maxAlpha = 0;
    // The first pixel, row by row, that reaches maxAlpha. Colour checks read this one because the
    // colour of a faint edge pixel is distorted by rounding when premultiplied alpha is undone.
    QRgb strongest = 0;
    bool empty() const { return right < 0; }
};

// The pixels a rendering covers (alpha above 8, as the engine counts them).
Box coverage(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Box box;
    // Start past the far edges so that the first covered pixel wins both std::min calls. right and
    // bottom keep their -1, which serves std::max in the same way and leaves a blank image
    // empty().
    box.left = image.width();
    box.top = image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Runs before the threshold below, so maxAlpha is also right for an image whose pixels
            // are all too faint to count as covered.
            if (qAlpha(pixel) > box.maxAlpha) {
                box.maxAlpha = qAlpha(pixel);
                box.strongest = pixel;
            }
            if (qAlpha(pixel) <= 8)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Takes a plain int so that loops over the table and ids outside it, such as 175 or -1, can be
// passed through the same cast.
SableIconEngine engine(int id, Theme theme = Theme::Auto, QColor color = QColor())
{
    return SableIconEngine(SableIcon(id), theme, color);
}

} // namespace

class TestSableIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests. The explicit Light theme makes Theme::Auto resolve the
    // same way whatever the desktop uses.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void namesAndKeys_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("first") << 0 << "Up" << "up";
        QTest::newRow("all capitals") << 5 << "IOT" << "iot";
        QTest::newRow("vpn") << 8 << "VPN" << "vpn";
        QTest::newRow("two words") << 60 << "AddTo" << "add_to";
        QTest::newRow("brand") << 70 << "GitHub" << "git_hub";
        QTest::newRow("run of capitals") << 75 << "QRCode" << "qr_code";
        // The key can't be derived from the name: ids 95 and 123 are both named BookShelf, yet
        // their keys are library and book_shelf. The rows for 97, 124, 137 and 169 pin further
        // keys that differ from the snake case of their name.
        QTest::newRow("library") << 95 << "BookShelf" << "library";
        QTest::newRow("checkbox") << 97 << "CheckBox" << "checkbox";
        QTest::newRow("book shelf") << 123 << "BookShelf" << "book_shelf";
        QTest::newRow("hightlight") << 124 << "Highlight" << "hightlight";
        QTest::newRow("arrow down") << 137 << "ChevronDown" << "arrow_down";
        QTest::newRow("library fill") << 149 << "LibraryFill" << "library_fill";
        QTest::newRow("background fill") << 169 << "BackgroundColor" << "background_fill";
        QTest::newRow("three words") << 171 << "ChevronDownMed" << "chevron_down_med";
        QTest::newRow("last") << 174 << "ExpressiveInputEntry" << "expressive_input_entry";
        // 175 is the first id after the table. Ids on either side of the range get the fallback
        // pair Icon and icon instead of reading outside the table.
        QTest::newRow("past the end") << 175 << "Icon" << "icon";
        QTest::newRow("negative") << -1 << "Icon" << "icon";
    }

    void namesAndKeys()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(sableIconName(SableIcon(id)), name);
        QCOMPARE(sableIconKey(SableIcon(id)), key);
    }

    void everyIdHasADistinctKeyAndBothDrawings()
    {
        // The full table: keys are lower-case snake case, one per id, and name the id back.
        const QRegularExpression keyForm(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*$"));
        QSet<QString> keys;
        QSet<QString> names;
        for (int id = 0; id < SableIconCount; ++id) {
            const QString key = sableIconKey(SableIcon(id));
            const QString name = sableIconName(SableIcon(id));
            QVERIFY2(keyForm.match(key).hasMatch(), qPrintable(key));
            // Keys must be unique, while names are only collected here, since one name occurs
            // twice; the totals after the loop check both.
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
            names.insert(name);
            for (Theme theme : {Theme::Light, Theme::Dark})
                QVERIFY2(QFile::exists(sableIconPath(SableIcon(id), theme)), qPrintable(name));
        }
        QCOMPARE(keys.size(), 175);
        QCOMPARE(names.size(), 174); // 95 and 123 share one drawing
        // 174 distinct names times two themes, one black and one white drawing each, gives 348
        // files. A stray or missing file changes the total, even if each path looked up above
        // exists.
        QCOMPARE(QDir(":/qsablewidgets/images/icons").entryList(QDir::Files).size(), 348);
        // The numeric values are pinned at three places, so inserting or removing an enumerator
        // before one of them shifts it and fails here.
        QCOMPARE(int(SableIcon::Library), 95);
        QCOMPARE(int(SableIcon::BookShelf), 123);
        QCOMPARE(int(SableIcon::ExpressiveInputEntry), 174);
    }

    void pathsFollowTheTheme()
    {
        QCOMPARE(sableIconPath(SableIcon::Home, Theme::Dark), QStringLiteral(":/qsablewidgets/images/icons/Home_white.svg"));
        QCOMPARE(sableIconPath(SableIcon::Home, Theme::Light), QStringLiteral(":/qsablewidgets/images/icons/Home_black.svg"));
        // Holds only while the effective theme is Light, as initTestCase() left it; the same
        // comparison is repeated against Dark after the switch.
        QCOMPARE(sableIconPath(SableIcon::Home, Theme::Auto), sableIconPath(SableIcon::Home, Theme::Light));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(sableIconPath(SableIcon::Home, Theme::Auto), sableIconPath(SableIcon::Home, Theme::Dark));
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Drawings that stand for different commands look different: Cancel (undo, reset) is no
    // cross like Close, and it differs from its own mirror image, which stands for redo.
    void distinctCommandsHaveDistinctDrawings_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("other"); // -1: the icon itself, mirrored left to right
        QTest::addColumn<int>("theme");
        for (Theme theme : {Theme::Light, Theme::Dark}) {
            const char *name = theme == Theme::Light ? "light" : "dark";
            QTest::addRow("cancel and close, %s", name) << int(SableIcon::Cancel) << int(SableIcon::Close) << int(theme);
            QTest::addRow("cancel and cancel medium, %s", name)
                << int(SableIcon::Cancel) << int(SableIcon::CancelMedium) << int(theme);
            QTest::addRow("cancel and its mirror image, %s", name) << int(SableIcon::Cancel) << -1 << int(theme);
        }
    }

    void distinctCommandsHaveDistinctDrawings()
    {
        QFETCH(int, icon);
        QFETCH(int, other);
        QFETCH(int, theme);
        // Renders at ratio 1.0, so the picture is 32 by 32 real pixels on any screen. The theme is
        // explicit and thus independent of the ThemeManager.
        const auto picture = [theme](int id) {
            return engine(id, Theme(theme)).scaledPixmap(QSize(32, 32), QIcon::Normal, QIcon::Off, 1.0).toImage()
                .convertToFormat(QImage::Format_ARGB32);
        };
        const QImage first = picture(icon);
        // Flips horizontally only. A drawing symmetric about its vertical axis would equal its
        // mirror image and give a difference near zero.
        const QImage second = other < 0 ? first.mirrored(true, false) : picture(other);
        // The loop below uses the bounds of the first picture to read both, so the sizes have to
        // match before it starts.
        QCOMPARE(first.size(), second.size());
        // Counts pixels whose alpha differs by more than 96 of 255. Colour is ignored, since both
        // pictures are drawn in the same theme and only their shapes matter.
        int differing = 0;
        for (int y = 0; y < first.height(); ++y) {
            for (int x = 0; x < first.width(); ++x)
                differing += std::abs(qAlpha(first.pixel(x, y)) - qAlpha(second.pixel(x, y))) > 96 ? 1 : 0;
        }
        // A 32-pixel drawing of 2-pixel strokes: a whole stroke's worth apart, not a pixel of
        // antialiasing.
        QVERIFY2(differing >= 40, qPrintable(QString::number(differing)));
    }

    void everyIconRendersInBothThemesAtEveryRatio_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("logical");
        QTest::addColumn<int>("pixels");
        QTest::newRow("light 1") << Theme::Light << 1.0 << 16 << 16;
        // The pixel size is rounded up: 15 * 1.25 = 18.75 becomes 19. The other rows multiply out
        // exactly, such as 16 * 1.5 = 24.
        QTest::newRow("light 1.25") << Theme::Light << 1.25 << 15 << 19;
        QTest::newRow("light 1.5") << Theme::Light << 1.5 << 16 << 24;
        QTest::newRow("light 2") << Theme::Light << 2.0 << 16 << 32;
        QTest::newRow("dark 1") << Theme::Dark << 1.0 << 16 << 16;
        QTest::newRow("dark 1.25") << Theme::Dark << 1.25 << 15 << 19;
        QTest::newRow("dark 1.5") << Theme::Dark << 1.5 << 16 << 24;
        QTest::newRow("dark 2") << Theme::Dark << 2.0 << 16 << 32;
    }

    void everyIconRendersInBothThemesAtEveryRatio()
    {
        QFETCH(Theme, theme);
        QFETCH(qreal, ratio);
        QFETCH(int, logical);
        QFETCH(int, pixels);
        // Untinted drawings are white in the dark theme and black in the light one. Reading the
        // red channel of the strongest pixel is enough to tell them apart.
        const int expectedGrey = theme == Theme::Dark ? 255 : 0;
        for (int id = 0; id < SableIconCount; ++id) {
            const QString what = sableIconName(SableIcon(id));
            const QPixmap pixmap = engine(id, theme).scaledPixmap(QSize(logical, logical), QIcon::Normal, QIcon::Off, ratio);
            QVERIFY2(!pixmap.isNull(), qPrintable(what));
            QCOMPARE(pixmap.size(), QSize(pixels, pixels));
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
            const Box box = coverage(pixmap);
            QVERIFY2(!box.empty(), qPrintable(what));
            QVERIFY2(box.maxAlpha > 200, qPrintable(what));
            QCOMPARE(qRed(box.strongest), expectedGrey);
            // The visible part ends up centred, never cut off.
            QVERIFY2(std::abs(box.left - (pixels - 1 - box.right)) <= 1, qPrintable(what));
            QVERIFY2(std::abs(box.top - (pixels - 1 - box.bottom)) <= 1, qPrintable(what));
        }
    }

    void idsPastTheTableRenderNothing()
    {
        // Checked both on the engine and through a QIcon: an id outside the table gives a null
        // pixmap, not a blank one of the requested size.
        for (int id : {175, 176, 1000, -1}) {
            QVERIFY(engine(id, Theme::Light).pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).isNull());
            QVERIFY(sableIconToIcon(SableIcon(id)).pixmap(16, 16).isNull());
        }
        // Id 1 is valid, so here the size alone causes the null result: one zero side is enough,
        // and so is a negative size.
        QVERIFY(engine(1).scaledPixmap(QSize(0, 16), QIcon::Normal, QIcon::Off, 1).isNull());
        QVERIFY(engine(1).scaledPixmap(QSize(-1, -1), QIcon::Normal, QIcon::Off, 1).isNull());
    }

    void cacheKeyHoldsEveryInput()
    {
        const SableIconEngine plain = engine(int(SableIcon::Add), Theme::Light);
        // 16 * 1.5 gives 24x24 pixels, the ratio is stored in thousandths as 1500, and the last
        // part reads original when no colour is set.
        QVERIFY(plain.cacheKey(QSize(16, 16), 1.5).endsWith(QStringLiteral("/24x24/1500/original")));
        QCOMPARE(plain.cacheKey(QSize(16, 16), 1.5),
                 QStringLiteral("SableQt.SableIcon/:/qsablewidgets/images/icons/Add_black.svg/24x24/1500/original"));
        // The colour is written as hexadecimal alpha, red, green, blue without leading zeros:
        // alpha 0a, red 00, green 10 and blue 20 make 0a001020, shortened to a001020.
        QVERIFY(engine(1, Theme::Light, QColor(0, 0x10, 0x20, 0x0a)).cacheKey(QSize(8, 8), 1).endsWith("/8x8/1000/a001020"));
        QVERIFY(plain.cacheKey(QSize(16, 16), 0).endsWith("/16x16/1000/original"));
        QVERIFY(plain.cacheKey(QSize(16, 16), std::numeric_limits<qreal>::quiet_NaN()).endsWith("/16x16/1000/original"));
        QVERIFY(plain.cacheKey(QSize(16, 16), -2).endsWith("/16x16/1000/original"));
        // Size and ratio are rounded separately: 10 * 1.0005 = 10.005 goes up to 11 pixels, and
        // 1000.5 thousandths become 1001.
        QVERIFY(plain.cacheKey(QSize(10, 10), 1.0005).endsWith("/11x11/1001/original"));
    }

    void plainPixmapsUseThePrimaryScreenRatio()
    {
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        const QPixmap pixmap = engine(int(SableIcon::Home), Theme::Light).pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
        QCOMPARE(pixmap.size(), QSize(qCeil(16 * ratio), qCeil(16 * ratio)));
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
    }

    void invalidRatiosRenderAsOne()
    {
        // Each of these falls back to ratio 1 in the pixel size as well as in the ratio stored on
        // the pixmap. Multiplying by NaN or infinity would leave no usable size.
        for (qreal ratio : {0.0, -1.0, std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::infinity()}) {
            const QPixmap pixmap = engine(1, Theme::Light).scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, ratio);
            QCOMPARE(pixmap.size(), QSize(16, 16));
            QCOMPARE(pixmap.devicePixelRatio(), 1.0);
        }
    }

    void secondRequestComesFromTheCache()
    {
        // The cache is global to the process, so it is emptied first; otherwise an earlier
        // rendering could make the probe for a miss fail.
        QPixmapCache::clear();
        SableIconEngine icon = engine(int(SableIcon::Globe), Theme::Dark);
        const QString key = icon.cacheKey(QSize(20, 20), 2);
        QPixmap probe;
        QVERIFY(!QPixmapCache::find(key, &probe));
        const QPixmap first = icon.scaledPixmap(QSize(20, 20), QIcon::Normal, QIcon::Off, 2);
        QVERIFY(QPixmapCache::find(key, &probe));
        const QPixmap second = icon.scaledPixmap(QSize(20, 20), QIcon::Normal, QIcon::Off, 2);
        // QPixmap::cacheKey() identifies the pixmap's contents, not how they look. Equal values
        // mean that the second call returned the stored pixmap and didn't draw an identical one.
        QCOMPARE(second.cacheKey(), first.cacheKey());
        // Another engine for the same inputs shares the entry too.
        QCOMPARE(engine(int(SableIcon::Globe), Theme::Dark).scaledPixmap(QSize(20, 20), QIcon::Normal, QIcon::Off, 2).cacheKey(),
                 first.cacheKey());
    }

    void tintKeepsCoverageAndMultipliesAlpha()
    {
        const QPixmap solid = engine(int(SableIcon::PauseBold), Theme::Light, QColor(255, 0, 0))
                                  .scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, 1);
        const Box full = coverage(solid);
        QCOMPARE(full.maxAlpha, 255);
        QCOMPARE(qRed(full.strongest), 255);
        QCOMPARE(qGreen(full.strongest), 0);

        const QPixmap half = engine(int(SableIcon::PauseBold), Theme::Light, QColor(255, 0, 0, 128))
                                 .scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, 1);
        const Box halfBox = coverage(half);
        // The colour's alpha scales the drawing's own: a fully opaque pixel becomes 255 * 128 /
        // 255 = 128, with 1 allowed for rounding. The left and right edges must stay where they
        // were.
        QVERIFY2(std::abs(halfBox.maxAlpha - 128) <= 1, qPrintable(QString::number(halfBox.maxAlpha)));
        QCOMPARE(halfBox.left, full.left);
        QCOMPARE(halfBox.right, full.right);
    }

    void autoIconsFollowTheThemeAtPaintTime()
    {
        // One QIcon is kept across the theme switch and asked twice. Had it fixed its drawing on
        // creation, the second request would still come out black.
        const QIcon icon = sableIconToIcon(SableIcon::Accept, Theme::Auto);
        QCOMPARE(qRed(coverage(icon.pixmap(QSize(16, 16), 1.0)).strongest), 0);
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(qRed(coverage(icon.pixmap(QSize(16, 16), 1.0)).strongest), 255);
        ThemeManager::instance()->setTheme(Theme::Light);

        // Forced themes ignore the effective one; a colour tints either.
        QCOMPARE(qRed(coverage(sableIconToIcon(SableIcon::Accept, Theme::Dark).pixmap(16, 16)).strongest), 255);
        const QIcon tinted = sableIconToThemedColoredIcon(SableIcon::Accept, Theme::Dark, QColor(0, 0, 255));
        QCOMPARE(qBlue(coverage(tinted.pixmap(16, 16)).strongest), 255);
        QCOMPARE(qBlue(coverage(sableIconToColoredIcon(SableIcon::Accept, Qt::blue).pixmap(16, 16)).strongest), 255);
    }

    void paintUsesTheDevicePixelRatio()
    {
        // 40 pixels at ratio 2 are 20 logical units, so the 20 by 20 rectangle below fills the
        // whole image. The block ends the painter before the image is read.
        QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2);
        target.fill(Qt::transparent);
        {
            QPainter painter(&target);
            engine(int(SableIcon::Tiles), Theme::Light).paint(&painter, QRect(0, 0, 20, 20), QIcon::Normal, QIcon::Off);
            // A null painter and an empty rectangle have to be accepted without a crash. The
            // visible result checked below comes from the first call.
            engine(int(SableIcon::Tiles), Theme::Light).paint(nullptr, QRect(0, 0, 20, 20), QIcon::Normal, QIcon::Off);
            engine(int(SableIcon::Tiles), Theme::Light).paint(&painter, QRect(), QIcon::Normal, QIcon::Off);
        }
        QPixmap cached;
        // The entry is looked up under ratio 2, the ratio of the image. A paint that used ratio 1
        // would have stored its pixmap under 20x20/1000 and the lookup would miss.
        QVERIFY(QPixmapCache::find(engine(int(SableIcon::Tiles), Theme::Light).cacheKey(QSize(20, 20), 2), &cached));
        QCOMPARE(cached.size(), QSize(40, 40));
        QVERIFY(!coverage(QPixmap::fromImage(target)).empty());
    }

    void cloneKeepsIconThemeAndColour()
    {
        const SableIconEngine original = engine(int(SableIcon::Heart), Theme::Dark, QColor(1, 2, 3));
        // clone() hands over ownership, hence the scoped pointer. Comparing one cache key covers
        // all three inputs, as it contains the path, which depends on icon and theme, and the
        // colour.
        QScopedPointer<QIconEngine> copy(original.clone());
        QCOMPARE(static_cast<SableIconEngine *>(copy.data())->cacheKey(QSize(16, 16), 1), original.cacheKey(QSize(16, 16), 1));
    }

    void themedPathIconPicksTheImageOfTheTheme()
    {
        QTemporaryDir dir;
        // Plain red and blue images make the chosen file readable from a single pixel: red stands
        // for light, blue for dark.
        QImage red(8, 8, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QImage blue(8, 8, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(red.save(dir.filePath("light.png")));
        QVERIFY(blue.save(dir.filePath("dark.png")));
        const QIcon icon = themedPathIcon(dir.filePath("light.png"), dir.filePath("dark.png"));
        QCOMPARE(icon.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::red));
        QVERIFY(!icon.isNull());
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(icon.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::blue));
        // Back to Light before the copy is tested, which is why the copy is expected to be red and
        // not blue.
        ThemeManager::instance()->setTheme(Theme::Light);
        // A streamed icon starts with its engine's key.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << icon;
        }
        QDataStream in(bytes);
        QString key;
        in >> key;
        QCOMPARE(key, QStringLiteral("SableQt.ThemedIcon"));
        QIcon copy = icon;
        QCOMPARE(copy.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::red));
        // Null exactly as the icon of the theme is.
        QCOMPARE(themedPathIcon(dir.filePath("none.png"), dir.filePath("none2.png")).isNull(),
                 QIcon(dir.filePath("none.png")).isNull());
    }
};

QTEST_MAIN(TestSableIcon)
#include "tst_sableicon.moc"
