#include "runtime/hmi/pagememory.h"

#include "core/catalog/widgetmeta.h"
#include "core/common/regularfile.h"
#include "core/common/spendcpu.h"
#include "runtime/hmi/texthead.h"
#include "runtime/hmi/widgets/picturefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QJsonObject>
#include <QScreen>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace vtl {

namespace {

// Heap in use per widget, in KB, as bench_widgetmemory measures a page of the catalog's
// defaults: built by the Runtime, and on the Studio's canvas.
struct PageWidgetCost
{
    const char *type;
    int runtimeKb;
    int designerKb;
};

const PageWidgetCost kPageWidgetCosts[] = {
    {"PushButton", 86, 136},
    {"Label", 24, 69},
    {"LineEdit", 134, 191},
    {"ComboBox", 100, 155},
    {"ToggleSwitch", 86, 134},
    {"Slider", 53, 103},
    {"SpinBox", 134, 188},
    {"HBoxLayout", 3, 133},
    {"VBoxLayout", 4, 210},
    {"FlexLayout", 4, 371},
    {"GroupBox", 4, 265},
    {"TabWidget", 164, 570},
    {"Separator", 4, 21},
    {"CardContainer", 5, 305},
    {"LEDIndicator", 26, 115},
    {"AlarmBanner", 182, 371},
    {"AlarmList", 1014, 2064},
    {"NumericDisplay", 126, 238},
    {"ProgressBar", 28, 70},
    {"ProgressRingDisplay", 50, 158},
    {"ImageDisplay", 31, 209},
    {"RealtimeChart", 816, 980},
    {"GaugeMeter", 4, 181},
    {"DataTable", 700, 1124},
    {"S7ConfigCard", 760, 1215},
    {"SerialConfigCard", 733, 1239},
    {"TcpConfigCard", 569, 987},
    {"UdpConfigCard", 631, 1002},
    {"MqttConfigCard", 1263, 1891},
    {"CanConfigCard", 2003, 2469},
    {"DataSendCard", 414, 653},
    {"DataRecvCard", 624, 1031},
    {"LogBox", 429, 797},
    {"CanMonitor", 1489, 2171},
    {"ModbusSlaveTable", 518, 874},
    {"GearPosition", 5, 147},
    {"SteeringAngle", 5, 147},
    {"TractionBattery", 6, 148},
    {"TurnIndicators", 5, 147},
    {"PedalPosition", 5, 147},
    {"DoorStatus", 5, 147},
    {"TirePressure", 5, 147},
    {"FuelLevel", 5, 147},
    {"CoolantTemperature", 5, 146},
    {"HeadlightMode", 5, 147},
    {"ChargeState", 5, 146},
    {"BmsCellMatrix", 5, 383},
    {"ServoPosition", 5, 146},
    {"Potentiometer", 5, 147},
    {"RelayModule", 5, 147},
    {"RgbLed", 5, 147},
    {"UltrasonicDistance", 5, 146},
    {"Illuminance", 6, 147},
    {"SevenSegmentDisplay", 5, 147},
    {"Buzzer", 5, 146},
    {"TouchPad", 5, 146},
    {"AirHumidity", 5, 146},
    {"LoadCellScale", 5, 147},
    {"IrBeam", 5, 146},
    {"RotaryEncoder", 5, 225},
    {"DcPowerSupply", 6, 246},
    {"GpioBank", 5, 147},
    {"AdcChannel", 5, 147},
    {"PwmDuty", 5, 146},
    {"CpuLoad", 5, 146},
    {"MemoryUsage", 5, 147},
    {"BusStatus", 5, 147},
    {"ResetCause", 5, 147},
    {"UartRxBuffer", 5, 147},
    {"UartErrors", 5, 147},
    {"WirelessRssi", 5, 147},
    {"RtosTaskState", 5, 147},
    {"I2cAddress", 5, 147},
    {"StatusWordPanel", 5, 334},
    {"DigitalTimingChart", 469, 1097},
};
// The industrial symbols draw themselves: one figure for all of them.
constexpr int kSymbolRuntimeKb = 6;
constexpr int kSymbolDesignerKb = 220;
// A type not measured: the dearer widgets' figure.
constexpr int kOtherRuntimeKb = 800;
constexpr int kOtherDesignerKb = 1300;
// What building a page takes besides its widgets: the window, the engine, the first paint.
constexpr qint64 kPageBaseBytes = 32LL * 1024 * 1024;

// What a widget makes of its content, per item, in bytes (bench_pagememory, rounded up): the
// record columns of a table in row mode, the options of a choice in each of its looks.
struct ItemCost
{
    const char *type;
    const char *key;        // the array of items
    const char *styleKey;   // the property that picks the look, or null
    const char *style;      // the look the figures are for; null: any other
    int runtimeBytes;
    int designerBytes;
};

const ItemCost kItemCosts[] = {
    {"DataTable", "recordColumns", "recordMode", "逐行记录", 768, 512},
    {"ComboBox", "options", "selectionStyle", "分段", 34 * 1024, 34 * 1024},
    {"ComboBox", "options", "selectionStyle", "单选组", 60 * 1024, 60 * 1024},
    {"ComboBox", "options", "selectionStyle", nullptr, 704, 352},
};
// A widget's own texts, per byte as stored: the project's copy and what the widget keeps.
constexpr qint64 kTextBytesPerByte = 2;
// The canvas gives each widget a picture of its own size, besides the one its view keeps of it
// (at most the size of the screen); a chart draws into one more of its own size.
constexpr int kDesignerPictures = 1;
constexpr int kChartPictures = 1;
// An image shown is held decoded, four bytes a pixel.
constexpr qint64 kImageBytesPerPixel = 4;
// Qt's largest widget side.
constexpr double kLargestSide = 16777215;

std::atomic<qint64> g_availableMemoryOverride{-1};
std::atomic<int> g_widgetEstimatedUs{0};

void spendEstimateCost()
{
    spendCpuUs(g_widgetEstimatedUs.load());
}

const QHash<QString, PageWidgetCost> &pageWidgetCosts()
{
    static const QHash<QString, PageWidgetCost> costs = [] {
        QHash<QString, PageWidgetCost> made;
        for (const PageWidgetCost &cost : kPageWidgetCosts)
            made.insert(QString::fromLatin1(cost.type), cost);
        return made;
    }();
    return costs;
}

qint64 widgetCostKb(const QString &type, PageBuilder builder)
{
    const auto found = pageWidgetCosts().constFind(type);
    if (found != pageWidgetCosts().constEnd())
        return builder == PageBuilder::Runtime ? found->runtimeKb : found->designerKb;
    const WidgetMeta *meta = findWidgetMeta(type);
    if (meta && isIndustrialCategory(meta->category))
        return builder == PageBuilder::Runtime ? kSymbolRuntimeKb : kSymbolDesignerKb;
    return builder == PageBuilder::Runtime ? kOtherRuntimeKb : kOtherDesignerKb;
}

// The items of the widget's content that its type builds, at what each costs.
qint64 contentBytes(const QString &type, const QJsonObject &properties, PageBuilder builder)
{
    qint64 bytes = storedTextBytes(properties) * kTextBytesPerByte;
    for (const ItemCost &cost : kItemCosts) {
        if (type != QLatin1String(cost.type))
            continue;
        const QString look = properties.value(QLatin1String(cost.styleKey)).toString();
        // The table's columns count in row mode only; a choice's figures by its look, the
        // last row of the type taking any look not named before it.
        if (cost.style && look != QString::fromUtf8(cost.style)) {
            if (type == QLatin1String("DataTable"))
                break;
            continue;
        }
        const qint64 items = properties.value(QLatin1String(cost.key)).toArray().size();
        bytes += items * (builder == PageBuilder::Runtime ? cost.runtimeBytes : cost.designerBytes);
        break;
    }
    return bytes;
}

double boundedSide(double side)
{
    return std::isfinite(side) ? std::clamp(side, 0.0, kLargestSide) : 0.0;
}

double sideOf(const QJsonObject &geometry, const char *key, int fallback)
{
    const QJsonValue value = geometry.value(QLatin1String(key));
    return boundedSide(value.isDouble() ? value.toDouble() : fallback);
}

double pixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// The pictures of the widget's size that the canvas keeps, past those of the catalog's size
// that the type's figure already holds; the Runtime draws its page into a picture of the
// window's size, whatever the widgets' sizes.
qint64 pictureBytes(const WidgetMeta *meta, const QJsonObject &geometry, PageBuilder builder)
{
    if (builder == PageBuilder::Runtime || !meta)
        return 0;
    const double ratio = pixelRatio();
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double screenArea = screen ? double(screen->size().width()) * screen->size().height() : 1920.0 * 1080.0;
    const double area = sideOf(geometry, "w", meta->defaultWidth) * sideOf(geometry, "h", meta->defaultHeight);
    const double usual = double(std::max(meta->defaultWidth, 0)) * std::max(meta->defaultHeight, 0);
    const int own = kDesignerPictures + (meta->type == QLatin1String("RealtimeChart") ? kChartPictures : 0);
    const double pixels = std::max(0.0, area - usual) * own
                          + std::max(0.0, std::min(area, screenArea) - std::min(usual, screenArea));
    return qint64(std::min(pixels * 4 * ratio * ratio, 1e18));
}

// The image a widget shows, decoded whole, as its file's header gives its size: the header is
// all that is read. A file that is no regular file, or whose size the header does not tell,
// shows the placeholder and counts nothing.
class ImageSizes
{
public:
    explicit ImageSizes(const QString &baseDirectory)
        : m_base(baseDirectory)
    {
    }

    qint64 bytesOf(const QString &type, const QJsonObject &properties)
    {
        if (type != QLatin1String("ImageDisplay"))
            return 0;
        const QString path = pictureFilePath(properties.value(QLatin1String("imagePath")).toString(), m_base);
        if (path.isEmpty())
            return 0;
        const auto known = m_bytes.constFind(path);
        if (known != m_bytes.constEnd())
            return *known;
        qint64 bytes = 0;
        QFile file;
        if (openRegularFile(path, file, kMaxAssetFileBytes)) {
            QImageReader reader(&file);
            reader.setDecideFormatFromContent(true);
            const QSize size = reader.size();
            if (size.isValid())
                bytes = qint64(size.width()) * size.height() * kImageBytesPerPixel;
        }
        m_bytes.insert(path, bytes);
        return bytes;
    }

private:
    QString m_base;
    // Many widgets may show one file: its header is read once.
    QHash<QString, qint64> m_bytes;
};

qint64 widgetCostBytes(const QJsonValue &value, PageBuilder builder, ImageSizes &images);

qint64 widgetsCostBytes(const QJsonArray &widgets, PageBuilder builder, ImageSizes &images)
{
    qint64 bytes = 0;
    for (const QJsonValue &value : widgets)
        bytes = std::min<qint64>(bytes + widgetCostBytes(value, builder, images), qint64(1) << 60);
    return bytes;
}

qint64 widgetCostBytes(const QJsonValue &value, PageBuilder builder, ImageSizes &images)
{
    spendEstimateCost();
    const QJsonObject object = value.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    const QJsonObject properties = object.value(QLatin1String("properties")).toObject();
    qint64 bytes = widgetCostKb(type, builder) * 1024;
    bytes += pictureBytes(findWidgetMeta(type), object.value(QLatin1String("geometry")).toObject(), builder);
    bytes += contentBytes(type, properties, builder);
    bytes += images.bytesOf(type, properties);
    bytes += widgetsCostBytes(object.value(QLatin1String("children")).toArray(), builder, images);
    // Far past any memory: the sum stays a number.
    return std::min<qint64>(bytes, qint64(1) << 60);
}

// A "Key:   123 kB" line of a /proc file, in bytes; -1 when absent.
qint64 procFileBytes(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

qint64 megabytes(qint64 bytes)
{
    return (bytes + 1024 * 1024 - 1) / (1024 * 1024);
}

} // namespace

qint64 estimatePageMemory(const QJsonArray &widgets, PageBuilder builder, const QSize &canvas,
                          const QString &baseDirectory, const EstimatePacer &pace)
{
    ImageSizes images(baseDirectory);
    qint64 bytes = kPageBaseBytes;
    // At 20,000 widgets the estimate alone held the window about 300 ms: it lets it turn
    // between top-level trees.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        bytes = std::min<qint64>(bytes + widgetCostBytes(widgets.at(i), builder, images), qint64(1) << 60);
        if (pace && !pace(0, widgets.size()))
            return -1;
    }
    if (builder == PageBuilder::Runtime && canvas.isValid()) {
        const double ratio = pixelRatio();
        bytes += qint64(std::min(boundedSide(canvas.width()) * boundedSide(canvas.height()) * 4 * ratio * ratio, 1e18));
    }
    return bytes;
}

qint64 availableMemory()
{
    const qint64 forced = g_availableMemoryOverride.load();
    if (forced >= 0)
        return forced;
    qint64 available = procFileBytes(QStringLiteral("/proc/meminfo"), "MemAvailable:");
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // The limit counts the address space already taken, not what is resident.
        const qint64 taken = std::max<qint64>(0, procFileBytes(QStringLiteral("/proc/self/status"), "VmSize:"));
        const qint64 cap = limit.rlim_cur > rlim_t(std::numeric_limits<qint64>::max())
                               ? std::numeric_limits<qint64>::max()
                               : qint64(limit.rlim_cur);
        const qint64 left = std::max<qint64>(0, cap - taken);
        available = available < 0 ? left : std::min(available, left);
    }
    return available;
}

void setEstimateCostForTests(int widgetEstimatedUs)
{
    g_widgetEstimatedUs.store(std::max(0, widgetEstimatedUs));
}

void setAvailableMemoryOverride(qint64 bytes)
{
    g_availableMemoryOverride.store(bytes < 0 ? -1 : bytes);
}

bool pageFitsInMemory(const QJsonArray &widgets, PageBuilder builder, QString *error, const QSize &canvas,
                      const QString &baseDirectory, const EstimatePacer &pace)
{
    const qint64 available = availableMemory();
    if (available < 0)
        return true;
    const qint64 needed = estimatePageMemory(widgets, builder, canvas, baseDirectory, pace);
    if (needed < 0)
        return false;
    if (needed <= available)
        return true;
    if (error) {
        *error = QCoreApplication::translate("vtl", "这个页面估计需要 %1 MB 内存，而本机可用的只有 %2 MB：为免程序崩溃，没有打开它。")
                     .arg(QString::number(megabytes(needed)), QString::number(available / (1024 * 1024)));
    }
    return false;
}

} // namespace vtl
