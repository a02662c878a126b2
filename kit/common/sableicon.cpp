/*
 * Turns icon ids into names, stored keys and resource paths, and draws them on demand through two
 * QIcon engines. In the first engine, painting and both pixmap requests choose a pixel ratio and
 * meet in one rendering step, which asks QPixmapCache, draws the SVG, tints and centres it, and
 * stores the result. The second engine hands its drawing to one of two ready QIcons. An Auto theme
 * is resolved through ThemeManager at each use, not at construction, so existing icons follow a
 * theme change when next drawn.
 */
#include "kit/common/sableicon.h"

#include "kit/common/thememanager.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace SableQt {

namespace {

// Indexed by the enumerator's number, so the order must match SableIcon entry for entry. The size
// is fixed by SableIconCount: a dropped name would leave a null pointer at the end that inTable()
// still accepts.
const char *const kIconNames[SableIconCount] = {
    "Up", "Add", "Bus", "Car", "Cut", "IOT", "Pin", "Tag",
    "VPN", "Cafe", "Chat", "Copy", "Code", "Down", "Edit", "Flag",
    "Font", "Game", "Help", "Hide", "Home", "Info", "Leaf", "Link",
    "Mail", "Menu", "Mute", "More", "Move", "Play", "Save", "Send",
    "Sync", "Unit", "View", "Wifi", "Zoom", "Album", "Brush", "Broom",
    "Close", "Cloud", "Embed", "Globe", "Heart", "Label", "Media", "Movie",
    "Music", "Robot", "Pause", "Paste", "Photo", "Phone", "Print", "Share",
    "Tiles", "Unpin", "Video", "Train", "AddTo", "Accept", "Camera", "Cancel",
    "Delete", "Folder", "Filter", "Market", "Scroll", "Layout", "GitHub", "Update",
    "Remove", "Return", "People", "QRCode", "Ringer", "Rotate", "Search", "Volume",
    "Frigid", "SaveAs", "ZoomIn", "Connect", "History", "Setting", "Palette", "Message",
    "FitPage", "ZoomOut", "Airplane", "Asterisk", "Calories", "Calendar", "Feedback", "BookShelf",
    "Minimize", "CheckBox", "Document", "Language", "Download", "Question", "Speakers", "DateTime",
    "FontSize", "HomeFill", "PageLeft", "SaveCopy", "SendFill", "SkipBack", "SpeedOff", "Alignment",
    "Bluetooth", "Completed", "Constract", "Headphone", "Megaphone", "Projector", "Education", "LeftArrow",
    "EraseTool", "PageRight", "PlaySolid", "BookShelf", "Highlight", "FolderAdd", "PauseBold", "PencilInk",
    "PieSingle", "QuickNote", "SpeedHigh", "StopWatch", "ZipFolder", "Basketball", "Brightness", "Dictionary",
    "Microphone", "ChevronDown", "FullScreen", "MixVolumes", "RemoveFrom", "RightArrow", "QuietHours", "Fingerprint",
    "Application", "Certificate", "Transparent", "ImageExport", "SpeedMedium", "LibraryFill", "MusicFolder", "PowerButton",
    "SkipForward", "CareUpSolid", "AcceptMedium", "CancelMedium", "ChevronRight", "ClippingTool", "SearchMirror", "ShoppingCart",
    "FontIncrease", "BackToWindow", "CommandPrompt", "CloudDownload", "DictionaryAdd", "CareDownSolid", "CareLeftSolid", "ClearSelection",
    "DeveloperTools", "BackgroundColor", "CareRightSolid", "ChevronDownMed", "ChevronRightMed", "EmojiTabSymbols", "ExpressiveInputEntry",
};

// Guards the array lookup, since a SableIcon can be cast from an int that has no enumerator.
bool inTable(SableIcon icon)
{
    const int id = static_cast<int>(icon);
    return id >= 0 && id < SableIconCount;
}

// CamelCase to snake case: a break before a capital after a lower-case letter, and before the
// last capital of a run that a lower-case letter follows ("QRCode" gives "qr_code").
QString snakeCase(const QString &name)
{
    QString key;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (i > 0 && c.isUpper()) {
            const bool afterLower = name.at(i - 1).isLower();
            // In "QRCode" the R gets no break because a capital follows it, while the C does
            // because "o" follows. "VPN" has no lower-case letter and becomes "vpn".
            const bool endsRun = name.at(i - 1).isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
            if (afterLower || endsRun)
                key += QLatin1Char('_');
        }
        key += c.toLower();
    }
    return key;
}

qreal validRatio(qreal ratio)
{
    // NaN, infinities, zero and negative values become 1.0, so the size arithmetic works on a
    // finite positive factor.
    return (std::isfinite(ratio) && ratio > 0) ? ratio : 1.0;
}

qreal primaryScreenRatio()
{
    // QGuiApplication::primaryScreen() needs a GUI application; with none, or with a plain
    // QCoreApplication, the ratio is 1.0.
    if (!QCoreApplication::instance() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? validRatio(screen->devicePixelRatio()) : 1.0;
}

} // namespace

QString sableIconName(SableIcon icon)
{
    if (!inTable(icon))
        return QStringLiteral("Icon");
    // Id 95 draws the book shelf too; its enumerator alone is named Library.
    return QLatin1String(kIconNames[static_cast<int>(icon)]);
}

QString sableIconKey(SableIcon icon)
{
    // These ids have fixed keys that snakeCase() would not produce: 97 would give "check_box" and
    // 137 "chevron_down". Id 95 needs its own because its table name, BookShelf, would give it the
    // same key as id 123. Applications store these keys, so changing one orphans stored values.
    switch (static_cast<int>(icon)) {
    case 95:
        return QStringLiteral("library");
    case 97:
        return QStringLiteral("checkbox");
    case 124:
        return QStringLiteral("hightlight");
    case 137:
        return QStringLiteral("arrow_down");
    case 169:
        return QStringLiteral("background_fill");
    default:
        break;
    }
    if (!inTable(icon))
        return QStringLiteral("icon");
    return snakeCase(sableIconName(icon));
}

QString sableIconPath(SableIcon icon, Theme theme)
{
    const Theme resolved = theme == Theme::Auto ? ThemeManager::instance()->effectiveTheme() : theme;
    return QStringLiteral(":/qsablewidgets/images/icons/%1_%2.svg")
        .arg(sableIconName(icon), resolved == Theme::Dark ? QStringLiteral("white") : QStringLiteral("black"));
}

// An invalid colour means no tint; renderPixmap() and cacheKey() both test for it.
SableIconEngine::SableIconEngine(SableIcon icon, Theme theme, const QColor &color)
    : m_icon(static_cast<int>(icon)), m_theme(theme), m_color(color)
{
}

SableIconEngine::~SableIconEngine() = default;

// Mode and state are ignored, so a disabled or selected icon looks like a normal one.
void SableIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    if (!painter || !rect.isValid())
        return;
    // The target's own ratio keeps the icon sharp on a screen whose scale differs from the primary
    // one's.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : primaryScreenRatio();
    const QPixmap pixmap = renderPixmap(rect.size(), ratio);
    if (!pixmap.isNull())
        painter->drawPixmap(rect, pixmap);
}

// No target is known here, so the primary screen decides: 16x16 at ratio 2 gives 32x32 pixels
// marked with ratio 2.
QPixmap SableIconEngine::pixmap(const QSize &size, QIcon::Mode, QIcon::State)
{
    return renderPixmap(size, primaryScreenRatio());
}

QPixmap SableIconEngine::scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale)
{
    return renderPixmap(size, scale);
}

QIconEngine *SableIconEngine::clone() const
{
    return new SableIconEngine(static_cast<SableIcon>(m_icon), m_theme, m_color);
}

QString SableIconEngine::cacheKey(const QSize &logicalSize, qreal ratio) const
{
    // Normalised here too, so a direct caller with a bad ratio gets the key that renderPixmap()
    // stores under.
    ratio = validRatio(ratio);
    const int width = std::max(1, static_cast<int>(std::ceil(logicalSize.width() * ratio)));
    const int height = std::max(1, static_cast<int>(std::ceil(logicalSize.height() * ratio)));
    const QString colour = m_color.isValid() ? QString::number(m_color.rgba(), 16) : QStringLiteral("original");
    // The path carries the resolved theme, which keeps light and dark renderings apart under Auto.
    // The ratio is part of the key because 32x32 at 1 and 16x16 at 2 have equal pixel sizes but
    // must carry different device pixel ratios.
    return QStringLiteral("SableQt.SableIcon/%1/%2x%3/%4/%5")
        .arg(sableIconPath(static_cast<SableIcon>(m_icon), m_theme), QString::number(width),
             QString::number(height), QString::number(std::lround(ratio * 1000)), colour);
}

QPixmap SableIconEngine::renderPixmap(const QSize &logicalSize, qreal ratio) const
{
    if (!logicalSize.isValid() || logicalSize.isEmpty())
        return QPixmap();
    const QString path = sableIconPath(static_cast<SableIcon>(m_icon), m_theme);
    // Without this check a missing drawing would be cached as a blank pixmap, and callers could
    // not tell it from a real one by isNull().
    if (!QFile::exists(path))
        return QPixmap();
    ratio = validRatio(ratio);
    // Rounds up so that a fractional size loses no edge: 17 at 1.25 is 21.25 and takes 22 pixels.
    // cacheKey() repeats this arithmetic, and the two must stay equal.
    const int width = std::max(1, static_cast<int>(std::ceil(logicalSize.width() * ratio)));
    const int height = std::max(1, static_cast<int>(std::ceil(logicalSize.height() * ratio)));
    const QString key = cacheKey(logicalSize, ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage drawn(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before drawing.
    drawn.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSvgRenderer renderer(path);
        // The drawing is stretched over the whole canvas, so a size that is not square distorts
        // it.
        renderer.render(&painter, QRectF(0, 0, width, height));
        if (m_color.isValid()) {
            // Every drawn pixel takes the tint and keeps its coverage.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(drawn.rect(), m_color);
        }
    }

    // Centre the visible part: drawings need not sit in the middle of their canvas.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Fainter pixels, such as the outermost antialiased fringe, do not count towards the
            // bounds.
            if (qAlpha(line[x]) > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QImage centred(width, height, QImage::Format_ARGB32_Premultiplied);
    centred.fill(Qt::transparent);
    // The bounds start inverted, so with no visible pixel right stays -1 and the result remains
    // transparent.
    if (right >= left && bottom >= top) {
        const auto offset = [](int extent, int low, int high) {
            // Evens out the two margins. With extent 24, low 2 and high 17 they are 2 and 6; the
            // shift is (23 - 17 - 2) / 2 = 2, which makes both 4. The clamp limits keep the
            // visible part on the canvas.
            const long shift = std::lround((extent - 1 - high - low) / 2.0);
            return static_cast<int>(std::clamp<long>(shift, -low, extent - 1 - high));
        };
        QPainter painter(&centred);
        painter.drawImage(offset(width, left, right), offset(height, top, bottom), drawn);
    }
    QPixmap result = QPixmap::fromImage(centred);
    // Must precede the insert, because later cache hits are returned without setting the ratio
    // again.
    result.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, result);
    return result;
}

namespace {

// Two images, one per theme; the effective theme picks at each use.
class ThemedPathIconEngine : public QIconEngine
{
public:
    // The paths are kept beside the icons because clone() builds its copy from them.
    ThemedPathIconEngine(const QString &lightPath, const QString &darkPath)
        : lightPath(lightPath), darkPath(darkPath), lightIcon(lightPath), darkIcon(darkPath)
    {
    }
    ~ThemedPathIconEngine() override = default;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Unlike SableIconEngine, this passes mode and state on, so QIcon can give a disabled or
        // selected look.
        current().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return current().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return current().pixmap(size, mode, state);
    }
    QString key() const override { return QStringLiteral("SableQt.ThemedIcon"); }
    QIconEngine *clone() const override { return new ThemedPathIconEngine(lightPath, darkPath); }
    // Judges only the image of the theme in effect, so the answer can change with the theme.
    bool isNull() override { return current().isNull(); }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return current().pixmap(size, scale, mode, state);
    }

private:
    const QIcon &current() const
    {
        return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? darkIcon : lightIcon;
    }

    QString lightPath;
    QString darkPath;
    QIcon lightIcon;
    QIcon darkIcon;
};

} // namespace

QIcon sableIconToIcon(SableIcon icon, Theme theme)
{
    // QIcon takes ownership of the engine, here and in the functions below.
    return QIcon(new SableIconEngine(icon, theme, QColor()));
}

QIcon sableIconToColoredIcon(SableIcon icon, const QColor &color)
{
    // The theme still picks which drawing is loaded, but the tint replaces its black or white.
    return QIcon(new SableIconEngine(icon, Theme::Auto, color));
}

QIcon sableIconToThemedColoredIcon(SableIcon icon, Theme theme, const QColor &color)
{
    return QIcon(new SableIconEngine(icon, theme, color));
}

QIcon themedPathIcon(const QString &lightPath, const QString &darkPath)
{
    return QIcon(new ThemedPathIconEngine(lightPath, darkPath));
}

} // namespace SableQt
