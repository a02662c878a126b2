#include "runtime/hmi/pagememory.h"

#include "core/catalog/widgetmeta.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonObject>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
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

std::atomic<qint64> g_availableMemoryOverride{-1};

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

qint64 widgetsCostKb(const QJsonArray &widgets, PageBuilder builder)
{
    qint64 kb = 0;
    for (const QJsonValue &value : widgets) {
        const QJsonObject object = value.toObject();
        kb += widgetCostKb(object.value(QLatin1String("type")).toString(), builder);
        kb += widgetsCostKb(object.value(QLatin1String("children")).toArray(), builder);
    }
    return kb;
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

qint64 estimatePageMemory(const QJsonArray &widgets, PageBuilder builder)
{
    return kPageBaseBytes + widgetsCostKb(widgets, builder) * 1024;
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

void setAvailableMemoryOverride(qint64 bytes)
{
    g_availableMemoryOverride.store(bytes < 0 ? -1 : bytes);
}

bool pageFitsInMemory(const QJsonArray &widgets, PageBuilder builder, QString *error)
{
    const qint64 available = availableMemory();
    if (available < 0)
        return true;
    const qint64 needed = estimatePageMemory(widgets, builder);
    if (needed <= available)
        return true;
    if (error) {
        *error = QCoreApplication::translate("vtl", "这个页面估计需要 %1 MB 内存，而本机可用的只有 %2 MB：为免程序崩溃，没有打开它。")
                     .arg(QString::number(megabytes(needed)), QString::number(available / (1024 * 1024)));
    }
    return false;
}

} // namespace vtl
