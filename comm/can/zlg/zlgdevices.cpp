/*
 * Collects the names of connected USB devices and hands them to matchZlgModels to find the ZLG
 * models among them. The names come from the system's device list unless setUsbDeviceNameSource
 * has put another function in its place. A list that cannot be read is an error, while a readable
 * list without a match is an empty result.
 */
#include "comm/can/zlg/zlgdevices.h"

#include "comm/can/zlgtiming.h"
#include "core/i18n/translator.h"

#include <QAtomicPointer>
#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#include <setupapi.h>
#endif

namespace vtl {

namespace {

#ifdef Q_OS_WIN
bool systemUsbDeviceNames(QStringList *names)
{
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA info{};
    // SetupAPI requires the structure size to be set before the first enumeration.
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        for (DWORD property : {DWORD(SPDRP_FRIENDLYNAME), DWORD(SPDRP_DEVICEDESC)}) {
            DWORD size = 0;
            // The first call only asks for the size in bytes; 0 means the device lacks this
            // property.
            SetupDiGetDeviceRegistryPropertyW(set, &info, property, nullptr, nullptr, 0, &size);
            if (size == 0)
                continue;
            // Two bytes make one character, and one extra zero keeps the text terminated: 18 bytes
            // give 10 elements.
            std::vector<wchar_t> buffer(size / 2 + 1, 0);
            if (SetupDiGetDeviceRegistryPropertyW(set, &info, property, nullptr,
                                                  reinterpret_cast<PBYTE>(buffer.data()), size, nullptr))
                names->append(QString::fromWCharArray(buffer.data()));
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
}
#else
// The kernel's USB device list: product and manufacturer strings of every device.
bool systemUsbDeviceNames(QStringList *names)
{
    const QDir devices(QStringLiteral("/sys/bus/usb/devices"));
    if (!devices.exists())
        return false;
    for (const QString &entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const char *property : {"product", "manufacturer"}) {
            QFile file(devices.filePath(entry + QLatin1Char('/') + QLatin1String(property)));
            // A device without one of these files simply adds no name for it.
            if (file.open(QIODevice::ReadOnly))
                names->append(QString::fromUtf8(file.read(256)).trimmed());
        }
    }
    return true;
}
#endif

// Atomic, so the source can be replaced while another thread lists devices; null selects the
// system's list.
QAtomicPointer<void> g_source;

} // namespace

void setUsbDeviceNameSource(UsbDeviceNameSource source)
{
    g_source.storeRelease(reinterpret_cast<void *>(source));
}

QStringList listUsbDevices(QString *error)
{
    // Read once, so the test for null and the call use the same function.
    auto source = reinterpret_cast<UsbDeviceNameSource>(g_source.loadAcquire());
    QStringList names;
    if (!(source ? source : systemUsbDeviceNames)(&names)) {
        if (error)
            *error = translateText("无法读取已连接的 USB 设备");
        return {};
    }
    return matchZlgModels(names);
}

} // namespace vtl
