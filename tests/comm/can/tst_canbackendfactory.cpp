// The adapter-name table, the device lists, the SocketCAN hint and the custom-timing check.
#include "comm/can/canbackend.h"
#include "comm/can/canbackendfactory.h"
#include "comm/link/seriallink.h"

#include <QTest>
#include <memory>

using namespace vtl;

// Qt Test finds the private slots through the meta-object and runs each test once per row of the
// table that its _data slot builds. The columns are fetched by name and type, so a change to a
// column must be made in both slots.
class TstCanBackendFactory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mapsAdapterNames_data();
    void mapsAdapterNames();
    void writesNoErrorWithoutPointer();
    void listsDevices_data();
    void listsDevices();
    void buildsSocketCanCommand_data();
    void buildsSocketCanCommand();
    void showsNoCommandForUnsafeInterface_data();
    void showsNoCommandForUnsafeInterface();
    void decidesCustomTimingUse_data();
    void decidesCustomTimingUse();
};

// Names must match exactly: case counts and spaces are not trimmed. The unknown name is put into
// the message as given, which is why " ZLG " shows two spaces after the colon and the empty name
// leaves the message ending in a space. SocketCAN is a known name with an error of its own, and
// that row expects a build for a platform other than Linux.
void TstCanBackendFactory::mapsAdapterNames_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("error");
    QTest::newRow("virtual") << QStringLiteral("虚拟 CAN") << true << QString();
    QTest::newRow("socketcan") << QStringLiteral("SocketCAN") << false
                               << QStringLiteral("SocketCAN 只在 Linux 上可用");
    QTest::newRow("pcan") << QStringLiteral("PCAN") << true << QString();
    QTest::newRow("zlg") << QStringLiteral("ZLG") << true << QString();
    QTest::newRow("slcan") << QStringLiteral("slcan") << true << QString();
    QTest::newRow("lower case") << QStringLiteral("pcan") << false
                                << QStringLiteral("未知的 CAN 适配器: pcan");
    QTest::newRow("other case") << QStringLiteral("Slcan") << false
                                << QStringLiteral("未知的 CAN 适配器: Slcan");
    QTest::newRow("spaces kept") << QStringLiteral(" ZLG ") << false
                                 << QStringLiteral("未知的 CAN 适配器:  ZLG ");
    QTest::newRow("socketcan case") << QStringLiteral("socketcan") << false
                                    << QStringLiteral("未知的 CAN 适配器: socketcan");
    QTest::newRow("empty") << QString() << false << QStringLiteral("未知的 CAN 适配器: ");
}

void TstCanBackendFactory::mapsAdapterNames()
{
    QFETCH(QString, adapter);
    QFETCH(bool, created);
    QFETCH(QString, error);
    // The marker text proves that success leaves the error string alone; an empty start value
    // could not tell "not written" from "cleared".
    QString message = QStringLiteral("untouched");
    std::unique_ptr<CanBackend> backend(createCanBackend(adapter, &message));
    QCOMPARE(bool(backend), created);
    if (created) {
        QCOMPARE(message, QStringLiteral("untouched"));
        QVERIFY(!backend->isOpen());
        // Without a parent, the unique_ptr is the sole owner, so the backend is not deleted twice.
        QCOMPARE(backend->parent(), nullptr);
    } else {
        QCOMPARE(message, error);
    }
}

// Covers both ways to fail, a known adapter that is unavailable and an unknown name, because each
// has its own message that must be skipped when the pointer is null.
void TstCanBackendFactory::writesNoErrorWithoutPointer()
{
    QCOMPARE(createCanBackend(QStringLiteral("SocketCAN"), nullptr), nullptr);
    QCOMPARE(createCanBackend(QStringLiteral("nope"), nullptr), nullptr);
}

// An unknown adapter gives an empty list and no error here, unlike createCanBackend(). The PCAN
// row holds only where PCANBasic.dll cannot be found, although creating the backend is expected to
// work even there.
void TstCanBackendFactory::listsDevices_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    QTest::newRow("zlg") << QStringLiteral("ZLG") << QStringList() << QString();
    QTest::newRow("socketcan") << QStringLiteral("SocketCAN") << QStringList() << QString();
    QTest::newRow("virtual") << QStringLiteral("虚拟 CAN") << QStringList() << QString();
    QTest::newRow("unknown") << QStringLiteral("other") << QStringList() << QString();
    QTest::newRow("pcan without library")
        << QStringLiteral("PCAN") << QStringList()
        << QStringLiteral("找不到 PCANBasic.dll：请安装 PEAK 的设备驱动（包含 PCAN-Basic）");
    // The ports are read while the table is built and again when the row runs, so this row needs
    // the same ports in the same order both times.
    QTest::newRow("slcan: the system's ports") << QStringLiteral("slcan") << SerialLink::systemPorts()
                                               << QString();
}

void TstCanBackendFactory::listsDevices()
{
    QFETCH(QString, adapter);
    QFETCH(QStringList, names);
    QString error;
    const QList<CanDeviceChoice> devices = canAdapterDevices(adapter, &error);
    QStringList values;
    for (const CanDeviceChoice &device : devices) {
        // For these adapters the text shown to the user is the value itself.
        QCOMPARE(device.label, device.value);
        values << device.value;
    }
    QCOMPARE(values, names);
    QFETCH(QString, message);
    QCOMPARE(error, message);
}

// The sample point is written without trailing zeros, so 0.8 stays "0.8" and 1.0 becomes "1". The
// FD options come before restart-ms, and the expected strings fix that order.
void TstCanBackendFactory::buildsSocketCanCommand_data()
{
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<quint32>("bitrate");
    QTest::addColumn<double>("samplePoint");
    QTest::addColumn<bool>("canFd");
    QTest::addColumn<bool>("autoRecover");
    QTest::addColumn<QString>("command");
    QTest::newRow("empty interface is can0")
        << QString() << 500000u << 0.875 << false << false
        << QStringLiteral("sudo ip link set can0 up type can bitrate 500000 sample-point 0.875");
    QTest::newRow("short sample point")
        << QStringLiteral("can1") << 250000u << 0.8 << false << false
        << QStringLiteral("sudo ip link set can1 up type can bitrate 250000 sample-point 0.8");
    QTest::newRow("whole sample point")
        << QStringLiteral("vcan0") << 125000u << 1.0 << false << false
        << QStringLiteral("sudo ip link set vcan0 up type can bitrate 125000 sample-point 1");
    // The test sets no data-phase values, so 2000000 and 0.75 are what a default CanSettings leads
    // to; changing those defaults breaks this row.
    QTest::newRow("fd before restart")
        << QStringLiteral("can0") << 500000u << 0.875 << true << true
        << QStringLiteral("sudo ip link set can0 up type can bitrate 500000 sample-point 0.875"
                          " dbitrate 2000000 dsample-point 0.75 fd on restart-ms 1000");
    // Shows that underscore, dot, colon and hyphen are accepted in a name, besides letters and
    // digits.
    QTest::newRow("restart only")
        << QStringLiteral("slcan_0.1:a-b") << 1000000u << 0.75 << false << true
        << QStringLiteral("sudo ip link set slcan_0.1:a-b up type can bitrate 1000000 sample-point 0.75"
                          " restart-ms 1000");
    // Fifteen characters is the longest name Linux takes, as its 16-byte limit includes the
    // terminating zero; the sixteen-character row of the next table is the other side of this
    // boundary.
    QTest::newRow("fifteen characters")
        << QStringLiteral("abcdefghijklmno") << 500000u << 0.875 << false << false
        << QStringLiteral("sudo ip link set abcdefghijklmno up type can bitrate 500000 sample-point 0.875");
}

void TstCanBackendFactory::buildsSocketCanCommand()
{
    QFETCH(QString, interfaceName);
    QFETCH(quint32, bitrate);
    QFETCH(double, samplePoint);
    QFETCH(bool, canFd);
    QFETCH(bool, autoRecover);
    QFETCH(QString, command);
    CanSettings settings;
    settings.bitrate = bitrate;
    settings.samplePoint = samplePoint;
    settings.canFd = canFd;
    settings.autoRecover = autoRecover;
    QCOMPARE(socketCanSetupCommand(interfaceName, settings), command);
}

// The command is meant for a shell, so a name with characters that a shell would interpret must
// yield no command at all rather than a quoted or shortened one. Names that could not be an
// interface, such as one with a slash, are refused in the same way.
void TstCanBackendFactory::showsNoCommandForUnsafeInterface_data()
{
    QTest::addColumn<QString>("interfaceName");
    QTest::newRow("command separator") << QStringLiteral("can0; rm -rf /");
    QTest::newRow("substitution") << QStringLiteral("$(reboot)");
    QTest::newRow("back quotes") << QStringLiteral("`id`");
    QTest::newRow("space") << QStringLiteral("can 0");
    QTest::newRow("pipe") << QStringLiteral("can0|sh");
    QTest::newRow("line feed") << QStringLiteral("can0\nreboot");
    QTest::newRow("sixteen characters") << QStringLiteral("abcdefghijklmnop");
    QTest::newRow("non-ascii") << QStringLiteral("总线0");
    // Unlike an empty name, which falls back to can0, a name of spaces is refused.
    QTest::newRow("only spaces") << QStringLiteral("   ");
    QTest::newRow("slash") << QStringLiteral("../can0");
}

void TstCanBackendFactory::showsNoCommandForUnsafeInterface()
{
    QFETCH(QString, interfaceName);
    QCOMPARE(socketCanSetupCommand(interfaceName, CanSettings()), QString());
}

// ZLG takes any text that is not blank as covering both phases. PCAN also applies text it cannot
// parse, but counts the data phase as covered only when a second group follows the semicolon. For
// slcan and the virtual adapter the text has no effect.
void TstCanBackendFactory::decidesCustomTimingUse_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<bool>("coversDataPhase");
    // Blank text counts as no custom timing for every adapter. The names are UTF-8 literals, hence
    // fromUtf8() for the Chinese one.
    for (const char *adapter : {"ZLG", "PCAN", "slcan", "SocketCAN", "虚拟 CAN"})
        QTest::addRow("%s spaces only", adapter) << QString::fromUtf8(adapter) << QStringLiteral("   ")
                                                 << false << false;
    QTest::newRow("zlg any text") << QStringLiteral("ZLG") << QStringLiteral("whatever") << true << true;
    QTest::newRow("pcan one group") << QStringLiteral("PCAN") << QStringLiteral("2,63,16,16") << true
                                    << false;
    QTest::newRow("pcan two groups") << QStringLiteral("PCAN") << QStringLiteral("2,63,16,16;2,15,4,4")
                                     << true << true;
    QTest::newRow("pcan unparsable") << QStringLiteral("PCAN") << QStringLiteral("abc") << true << false;
    QTest::newRow("slcan any text") << QStringLiteral("slcan") << QStringLiteral("2,63,16,16;2,15,4,4")
                                    << false << false;
    QTest::newRow("virtual") << QStringLiteral("虚拟 CAN") << QStringLiteral("2,63,16,16") << false << false;
}

void TstCanBackendFactory::decidesCustomTimingUse()
{
    QFETCH(QString, adapter);
    QFETCH(QString, timing);
    QFETCH(bool, applies);
    QFETCH(bool, coversDataPhase);
    const CustomTimingUse use = checkAdapterCustomTiming(adapter, timing);
    QCOMPARE(use.applies, applies);
    QCOMPARE(use.coversDataPhase, coversDataPhase);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstCanBackendFactory)
#include "tst_canbackendfactory.moc"
