#pragma once

#include "kit/common/theme.h"

#include <QColor>
#include <QIcon>
#include <QIconEngine>

namespace SableQt {

// The kit's own icons, numbered from 0; each has a black (light theme) and a white (dark theme)
// drawing. Ids 95 and 123 share the drawing BookShelf.
enum class SableIcon {
    Up = 0, Add, Bus, Car, Cut, IOT, Pin, Tag,
    VPN, Cafe, Chat, Copy, Code, Down, Edit, Flag,
    Font, Game, Help, Hide, Home, Info, Leaf, Link,
    Mail, Menu, Mute, More, Move, Play, Save, Send,
    Sync, Unit, View, Wifi, Zoom, Album, Brush, Broom,
    Close, Cloud, Embed, Globe, Heart, Label, Media, Movie,
    Music, Robot, Pause, Paste, Photo, Phone, Print, Share,
    Tiles, Unpin, Video, Train, AddTo, Accept, Camera, Cancel,
    Delete, Folder, Filter, Market, Scroll, Layout, GitHub, Update,
    Remove, Return, People, QRCode, Ringer, Rotate, Search, Volume,
    Frigid, SaveAs, ZoomIn, Connect, History, Setting, Palette, Message,
    FitPage, ZoomOut, Airplane, Asterisk, Calories, Calendar, Feedback, Library,
    Minimize, CheckBox, Document, Language, Download, Question, Speakers, DateTime,
    FontSize, HomeFill, PageLeft, SaveCopy, SendFill, SkipBack, SpeedOff, Alignment,
    Bluetooth, Completed, Constract, Headphone, Megaphone, Projector, Education, LeftArrow,
    EraseTool, PageRight, PlaySolid, BookShelf, Highlight, FolderAdd, PauseBold, PencilInk,
    PieSingle, QuickNote, SpeedHigh, StopWatch, ZipFolder, Basketball, Brightness, Dictionary,
    Microphone, ChevronDown, FullScreen, MixVolumes, RemoveFrom, RightArrow, QuietHours, Fingerprint,
    Application, Certificate, Transparent, ImageExport, SpeedMedium, LibraryFill, MusicFolder, PowerButton,
    SkipForward, CareUpSolid, AcceptMedium, CancelMedium, ChevronRight, ClippingTool, SearchMirror, ShoppingCart,
    FontIncrease, BackToWindow, CommandPrompt, CloudDownload, DictionaryAdd, CareDownSolid, CareLeftSolid, ClearSelection,
    DeveloperTools, BackgroundColor, CareRightSolid, ChevronDownMed, ChevronRightMed, EmojiTabSymbols, ExpressiveInputEntry
};
constexpr int SableIconCount = 175;

// The CamelCase name (also the stem of the two resource files); "Icon" outside the table.
QString sableIconName(SableIcon icon);
// The lower-case key that application code stores; "icon" outside the table.
QString sableIconKey(SableIcon icon);
// :/qsablewidgets/images/icons/<name>_<black|white>.svg; Auto takes the effective theme.
QString sableIconPath(SableIcon icon, Theme theme = Theme::Auto);

QIcon sableIconToIcon(SableIcon icon, Theme theme = Theme::Auto);
QIcon sableIconToColoredIcon(SableIcon icon, const QColor &color);
QIcon sableIconToThemedColoredIcon(SableIcon icon, Theme theme, const QColor &color);
// An icon that shows one of two images, after the effective theme at each rendering.
QIcon themedPathIcon(const QString &lightPath, const QString &darkPath);

// Renders a kit icon sharp at the target's pixel ratio, optionally tinted, its visible part
// centred, through the process-wide pixmap cache.
class SableIconEngine : public QIconEngine
{
public:
    SableIconEngine(SableIcon icon, Theme theme, const QColor &color);
    ~SableIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;

    // The rendering step shared by the three: null for an empty size or a missing drawing.
    QPixmap renderPixmap(const QSize &logicalSize, qreal ratio) const;
    // The pixmap-cache key of a rendering, exactly as stored.
    QString cacheKey(const QSize &logicalSize, qreal ratio) const;

private:
    int m_icon;
    Theme m_theme;
    QColor m_color;
};

} // namespace SableQt

Q_DECLARE_METATYPE(SableQt::SableIcon)
