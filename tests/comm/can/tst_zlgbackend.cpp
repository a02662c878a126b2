/*
 * Runs the ZLG backend against a fake driver library that records calls and records, hands out
 * queued frames and fails on request. init installs a new fake for each test and cleanup requires
 * the table of open devices to be empty, so a backend must be closed or destroyed before its test
 * ends. Tests set the fake up before open, because opening starts the polling that reads its
 * queues. From then on the fake is shared with that polling, and its fields are changed under its
 * mutex.
 */
#include "fakezlglibrary.h"
#include "sessionexchange.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/cansession.h"
#include "comm/can/cansettings.h"
#include "comm/can/zlg/zlgbackend.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace vtl;
using vtltest::FakeZlg;

namespace {

// Gives the settings that the cases have in common; a test changes single fields on the returned
// copy before it opens the backend.
CanSettings zlgSettings(const QString &model, int channel = 0)
{
    CanSettings s;
    s.adapter = QStringLiteral("ZLG");
    s.model = model;
    s.channelIndex = channel;
    s.bitrate = 500000;
    return s;
}

// Exposes the worker's hooks for the bus-state table.
class ProbeZlgBackend : public ZlgBackend
{
public:
    using ZlgBackend::busState;
};

// Fills the whole data array whatever the length says, so a reader that trusts a wrong length or
// copies too little shows up in the result.
ZlgRxFrame rxFrame(quint32 id, quint8 length, quint8 fill)
{
    ZlgRxFrame r{};
    r.id = id;
    r.length = length;
    std::memset(r.data, fill, sizeof r.data);
    return r;
}

// Lets byte values above 0x7F be written as plain ints, which a braced list of char would reject
// as narrowing.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// The tests compare the exact calls and bytes that reach the driver, so a change in call order or
// record layout fails here even when frames still get through.
class TstZlgBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sharesOneDeviceBetweenChannels();
    void refusesAChannelInUse();
    void checksTheChannelNumber_data();
    void checksTheChannelNumber();
    void writesTheClassicRecord();
    void writesRatesBeforeInitAndTerminationAfter();
    void warnsWhenTerminationIsRefused();
    void releasesTheDeviceWhenOpeningFails_data();
    void releasesTheDeviceWhenOpeningFails();
    void namesTheKernelLibraryWhenTheDeviceDoesNotOpen();
    void receivesByTheRecordRules();
    void stopsOnAnInvalidReceiveCount();
    void transmitsRecords();
    void readsBusStateThresholds_data();
    void readsBusStateThresholds();
    void carriesFramesThroughASession();

private:
    // Replaced by init for each test, so recorded calls and failure switches don't carry over.
    std::unique_ptr<FakeZlg> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstZlgBackend::init()
{
    m_fake = std::make_unique<FakeZlg>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_fake->install(m_dir->path()));
}

void TstZlgBackend::cleanup()
{
    // zlgDevices is shared by all backends of the process. An entry left behind would make the
    // next test find its device already open.
    QVERIFY(zlgDevices().isEmpty());
    // The fake is uninstalled before it is destroyed, so the installed hooks don't outlive the
    // object behind them.
    FakeZlg::uninstall();
    m_fake.reset();
}

// The first channel opens the device and the last one to close releases it. Channel 1 is added
// without a second OpenDevice, and closing channel 0 leaves channel 1 running.
void TstZlgBackend::sharesOneDeviceBetweenChannels()
{
    ZlgBackend a, b;
    QString error;
    QVERIFY2(a.open(zlgSettings("USBCANFD-200U", 0), &error), qPrintable(error));
    QVERIFY2(b.open(zlgSettings("USBCANFD-200U", 1), &error), qPrintable(error));
    QCOMPARE(m_fake->callsNamed("OpenDevice"), QStringList{"OpenDevice 41 0 0"});
    QCOMPARE(zlgDevices().size(), 1);
    a.close();
    QVERIFY(!a.isOpen());
    QVERIFY(b.isOpen());
    QVERIFY(m_fake->callsNamed("CloseDevice").isEmpty());
    b.close();
    QCOMPARE(m_fake->callsNamed("CloseDevice").size(), 1);
    // A second close must not give the device back twice.
    b.close();
    QCOMPARE(m_fake->callsNamed("CloseDevice").size(), 1);
}

// A channel has one user at a time. The refused backend never owned channel 1, so neither its
// failed open nor its close may change the set of channels in use.
void TstZlgBackend::refusesAChannelInUse()
{
    ZlgBackend a, b;
    QVERIFY(a.open(zlgSettings("USBCANFD-200U", 1), nullptr));
    QString error;
    QVERIFY(!b.open(zlgSettings("USBCANFD-200U", 1), &error));
    QCOMPARE(error, QStringLiteral("该 ZLG 设备的 CAN 通道已被另一张连接卡使用"));
    QVERIFY(a.isOpen());
    QCOMPARE(zlgDevices().begin()->channels, QSet<int>{1});
    b.close(); // must not take the first user's channel away
    QCOMPARE(zlgDevices().begin()->channels, QSet<int>{1});
    QVERIFY(m_fake->callsNamed("CloseDevice").isEmpty());
}

// Channel 2 is the first one past a two-channel model. The mini has no known count, so even
// channel 5 is passed on to the driver. An empty error marks a row that must open.
void TstZlgBackend::checksTheChannelNumber_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("error");
    QTest::newRow("beyond two") << "USBCANFD-200U" << 2 << "USBCANFD-200U 只有 2 路 CAN（通道 0–1）";
    QTest::newRow("mini has no count") << "USBCANFD-100U-mini" << 5 << QString();
    QTest::newRow("unknown model") << "USBCAN-9" << 0 << "未知的 ZLG 型号: USBCAN-9";
}

void TstZlgBackend::checksTheChannelNumber()
{
    QFETCH(QString, model);
    QFETCH(int, channel);
    QFETCH(QString, error);
    ZlgBackend backend;
    QString message;
    QCOMPARE(backend.open(zlgSettings(model, channel), &message), error.isEmpty());
    QCOMPARE(message, error);
    // Bad numbers and models are turned down before the driver is asked, so no device is left open
    // that would have to be released.
    if (!error.isEmpty())
        QVERIFY(m_fake->callsNamed("OpenDevice").isEmpty());
}

// On this model the bit timing travels inside the init record, which is why no SetValue call is
// expected.
void TstZlgBackend::writesTheClassicRecord()
{
    ZlgBackend backend;
    CanSettings s = zlgSettings("USBCAN-II", 1);
    s.deviceStandardTiming = true;
    s.listenOnly = true;
    s.deviceIndex = 2;
    QVERIFY(backend.open(s, nullptr));
    QVERIFY(m_fake->callsNamed("SetValue").isEmpty());
    // Bytes 17 and 18 hold the timing pair 00 and 1C, the same pair the description shows as BTR,
    // and byte 19 holds the listen-only mode. Bytes not set here must be zero.
    QByteArray expected(32, '\0');
    expected.replace(8, 4, bytesOf({0xFF, 0xFF, 0xFF, 0xFF}));
    expected[17] = 0x00;
    expected[18] = 0x1C;
    expected[19] = 1;
    QCOMPARE(m_fake->initConfigs, QList<QByteArray>{expected});
    QCOMPARE(backend.description(), QStringLiteral("USBCAN-II #2 CAN1 @ 500k · 87.5% · BTR 00,1C 只听"));
}

// The rates have to be set before InitCAN and the termination after it but before StartCAN, so the
// whole sequence is compared and not just the presence of each call.
void TstZlgBackend::writesRatesBeforeInitAndTerminationAfter()
{
    ZlgBackend backend;
    CanSettings s = zlgSettings("USBCANFD-200U", 0);
    s.canFd = true;
    s.termination = true;
    QVERIFY(backend.open(s, nullptr));
    QStringList order;
    for (const QString &call : m_fake->callsNamed(QString()))
        if (!call.startsWith(QLatin1String("ReadChannel")) && !call.startsWith(QLatin1String("Receive")))
            order << call;
    QCOMPARE(order, (QStringList{"OpenDevice 41 0 0", "SetValue 256 0/canfd_abit_baud_rate=500000",
                                 "SetValue 256 0/canfd_dbit_baud_rate=2000000", "InitCAN 256 0",
                                 "SetValue 256 0/initenal_resistance=1", "StartCAN 4096"}));
    // Only the first byte is set: the rates went through SetValue, so this record carries no
    // timing.
    QByteArray expected(32, '\0');
    expected[0] = 1;
    QCOMPARE(m_fake->initConfigs, QList<QByteArray>{expected});
    QCOMPARE(backend.description(), QStringLiteral("USBCANFD-200U #0 CAN0 @ 500k/2M"));
}

void TstZlgBackend::warnsWhenTerminationIsRefused()
{
    m_fake->refusedKeys << QStringLiteral("initenal_resistance");
    ZlgBackend backend;
    // The warning is emitted while open runs, so the spy has to be attached first. A refused
    // termination doesn't stop the channel from opening, unlike a refused rate.
    QSignalSpy warnings(&backend, &CanBackend::sendFailed);
    QVERIFY(backend.open(zlgSettings("USBCANFD-100U"), nullptr));
    QVERIFY(backend.isOpen());
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("终端电阻设置失败"));
}

// Each row stops the opening one step later: at the rate, at the custom timing, at InitCAN, at
// StartCAN. With custom timing filled in, its own key is used and its refusal has its own message.
void TstZlgBackend::releasesTheDeviceWhenOpeningFails_data()
{
    QTest::addColumn<QString>("refusedKey");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<bool>("initFails");
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<QString>("error");
    QTest::newRow("rate refused") << "baud_rate" << QString() << false << false
                                  << "USBCAN-2E-U 拒绝了波特率设置";
    QTest::newRow("custom refused") << "baud_rate_custom" << "500kbps(80%),(0x1c)" << false << false
                                    << "USBCAN-2E-U 拒绝了自定义位时序，请核对 ZCANPRO 中选择的型号及驱动版本";
    QTest::newRow("init fails") << QString() << QString() << true << false << "USBCAN-2E-U 通道 1 初始化失败";
    QTest::newRow("start fails") << QString() << QString() << false << true << "USBCAN-2E-U 通道 1 启动失败";
}

void TstZlgBackend::releasesTheDeviceWhenOpeningFails()
{
    QFETCH(QString, refusedKey);
    QFETCH(QString, custom);
    QFETCH(bool, initFails);
    QFETCH(bool, startFails);
    QFETCH(QString, error);
    m_fake->refusedKeys << refusedKey;
    m_fake->initFails = initFails;
    m_fake->startFails = startFails;
    ZlgBackend backend;
    CanSettings s = zlgSettings("USBCAN-2E-U", 1);
    s.customTiming = custom;
    QString message;
    QVERIFY(!backend.open(s, &message));
    QCOMPARE(message, error);
    QVERIFY(!backend.isOpen());
    // However far the opening came, the device is closed exactly once.
    QCOMPARE(m_fake->callsNamed("CloseDevice").size(), 1);
    // Only a failed start leaves an initialised channel behind, so only that row expects a reset.
    QCOMPARE(m_fake->callsNamed("ResetCAN").size(), startFails ? 1 : 0);
}

void TstZlgBackend::namesTheKernelLibraryWhenTheDeviceDoesNotOpen()
{
    QFile kernel(m_dir->filePath(QStringLiteral("kerneldlls/USBCANFD.DLL")));
    QVERIFY(kernel.open(QIODevice::WriteOnly));
    kernel.close();
    m_fake->openDeviceFails = true;
    ZlgBackend backend;
    QString error;
    QVERIFY(!backend.open(zlgSettings("USBCANFD-200U"), &error));
    // The stand-in loader reports the name it was asked for: the bare kernel name.
    QCOMPARE(error, QStringLiteral("无法打开 USBCANFD-200U（设备 0）：zlgcan.dll 和 usbcanfd.dll 都已加载，"
                                   "请检查设备是否已连接、是否被 ZCANPRO 等其他程序占用、驱动是否与这版接口函数库匹配"));
}

// Five frames are queued and three arrive, since the two with the error flag are dropped. Lengths
// beyond the format are cut: 12 becomes 8 for a classic frame and 70 becomes 64 for an FD frame.
void TstZlgBackend::receivesByTheRecordRules()
{
    {
        QMutexLocker lock(&m_fake->mutex);
        m_fake->classicQueue << rxFrame(0x123, 12, 0xAA)
                             << rxFrame(0x1ABCDEF | kZlgExtendedFlag | kZlgRemoteFlag, 2, 0x55)
                             << rxFrame(0x7FF | kZlgErrorFlag, 8, 0);
        ZlgRxFdFrame fd{};
        fd.id = 0x18DAF110 | kZlgExtendedFlag;
        fd.length = 70;
        // This bit comes back as brs in the received frame.
        fd.flags = 1;
        std::memset(fd.data, 0x11, sizeof fd.data);
        m_fake->fdQueue << fd;
        ZlgRxFdFrame fdError = fd;
        fdError.id |= kZlgErrorFlag;
        m_fake->fdQueue << fdError;
    }
    ZlgBackend backend;
    QList<CanFrame> got;
    connect(&backend, &CanBackend::framesReceived, this, [&](const QList<CanFrame> &f) { got << f; });
    QVERIFY(backend.open(zlgSettings("USBCANFD-200U"), nullptr));
    QTRY_COMPARE(got.size(), 3);
    QCOMPARE(got[0].id, 0x123u);
    QCOMPARE(got[0].data, QByteArray(8, char(0xAA)));
    QVERIFY(!got[0].extended && !got[0].remote && !got[0].fd);
    QCOMPARE(got[1].id, 0x1ABCDEFu);
    QVERIFY(got[1].extended && got[1].remote);
    QCOMPARE(got[1].data.size(), 2);
    QCOMPARE(got[2].id, 0x18DAF110u);
    QVERIFY(got[2].extended && got[2].fd && got[2].brs);
    QCOMPARE(got[2].data, QByteArray(64, 0x11));
    QVERIFY(got[2].monotonicMs >= 0);
    for (const QString &call : m_fake->callsNamed("Receive"))
        QVERIFY2(call.endsWith(QLatin1String(" 10")), qPrintable(call));
}

void TstZlgBackend::stopsOnAnInvalidReceiveCount()
{
    // The largest 32-bit value is an error mark, not a count. Taken as a count it would ask for
    // over four billion frames, so receiving has to stop with one message that shows it in
    // decimal.
    m_fake->receiveNumOverride = 0xFFFFFFFF;
    ZlgBackend backend;
    QSignalSpy failed(&backend, &CanBackend::failed);
    QVERIFY(backend.open(zlgSettings("USBCAN-2E-U"), nullptr));
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("ZLG ZCAN_GetReceiveNum 返回无效接收数量 4294967295，通道可能已断开；已停止接收"));
}

void TstZlgBackend::transmitsRecords()
{
    ZlgBackend backend;
    QList<CanFrame> sent;
    connect(&backend, &CanBackend::framesSent, this, [&](const QList<CanFrame> &f) { sent << f; });
    QVERIFY(backend.open(zlgSettings("USBCANFD-200U"), nullptr));
    CanFrame remote;
    remote.id = 0x1234567;
    remote.extended = true;
    remote.remote = true;
    remote.data = QByteArray("\x01\x02\x03", 3);
    CanFrame fd;
    fd.id = 0x321;
    fd.fd = true;
    fd.brs = true;
    fd.data = QByteArray(12, 0x7E);
    QVERIFY(backend.send(remote, nullptr));
    QVERIFY(backend.send(fd, nullptr));
    // The confirmations arrive through the event loop; once both are in, both records have been
    // written.
    QTRY_COMPARE(sent.size(), 2);
    // Declared after the backend, so the lock is released before the backend is destroyed and
    // closes the channel.
    QMutexLocker lock(&m_fake->mutex);
    QCOMPARE(m_fake->sentRecords.size(), 2);
    QByteArray classic(20, '\0');
    // The id is little-endian with the flags in its top byte: 0x01 with 0x80 for extended and 0x40
    // for remote gives 0xC1.
    classic.replace(0, 4, bytesOf({0x67, 0x45, 0x23, 0xC1}));
    // The length 3 is kept, but the bytes 01 02 03 of the frame are not: a remote frame has no
    // data on the bus, so the record's data stays zero.
    classic[4] = 3;
    QCOMPARE(m_fake->sentRecords[0], classic);
    QByteArray fdRecord(76, '\0');
    // Byte 4 is the length, byte 5 the bit-rate switch, and the data starts at byte 8.
    fdRecord.replace(0, 4, bytesOf({0x21, 0x03, 0, 0}));
    fdRecord[4] = 12;
    fdRecord[5] = 1;
    fdRecord.replace(8, 12, QByteArray(12, 0x7E));
    QCOMPARE(m_fake->sentRecords[1], fdRecord);
    QVERIFY(m_fake->calls.contains(QStringLiteral("Transmit 1")));
    QVERIFY(m_fake->calls.contains(QStringLiteral("TransmitFD 1")));
}

// States run from 0 for no trouble over 1 for warning and 2 for passive to 3 for bus off. Bus off
// in the error code wins at once, before any status is read. Otherwise the models that set their
// rate by SetValue go by the counters, with limits at 96 and 128, and the BTR model goes by the
// code.
void TstZlgBackend::readsBusStateThresholds_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<quint32>("errorCode");
    QTest::addColumn<int>("counter");
    QTest::addColumn<quint32>("statusResult");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("statusRead");
    QTest::newRow("btr bus off") << "USBCAN-I" << 0x20u << 200 << 1u << 3 << false;
    QTest::newRow("btr passive from code") << "USBCAN-I" << 0x04u << 0 << 1u << 2 << false;
    QTest::newRow("btr warning from code") << "USBCAN-I" << 0x02u << 0 << 1u << 1 << false;
    // The code says passive, but a readable counter of 95 overrides it and gives 0.
    QTest::newRow("fd counter 95") << "USBCANFD-200U" << 0x04u << 95 << 1u << 0 << true;
    QTest::newRow("fd counter 96") << "USBCANFD-200U" << 0u << 96 << 1u << 1 << true;
    QTest::newRow("rate counter 127") << "USBCAN-2E-U" << 0u << 127 << 1u << 1 << true;
    QTest::newRow("rate counter 128") << "USBCAN-2E-U" << 0u << 128 << 1u << 2 << true;
    // A status result of 0 means the counters could not be read, so the error code decides after
    // all.
    QTest::newRow("status unreadable: code") << "USBCAN-2E-U" << 0x04u << 0 << 0u << 2 << true;
    QTest::newRow("fd bus off first") << "USBCANFD-200U" << 0x20u << 0 << 1u << 3 << false;
}

void TstZlgBackend::readsBusStateThresholds()
{
    QFETCH(QString, model);
    QFETCH(quint32, errorCode);
    QFETCH(int, counter);
    QFETCH(quint32, statusResult);
    QFETCH(int, state);
    QFETCH(bool, statusRead);
    ProbeZlgBackend backend;
    QVERIFY(backend.open(zlgSettings(model), nullptr));
    {
        QMutexLocker lock(&m_fake->mutex);
        m_fake->errorCode = errorCode;
        m_fake->txErrors = quint8(counter);
        // The receive counter is half the other, so the larger of the two must decide: with 96 and
        // 48 the state is a warning.
        m_fake->rxErrors = quint8(counter / 2);
        m_fake->statusResult = statusResult;
        // Forgets the calls made while opening, so that a status read found below comes from
        // busState.
        m_fake->calls.clear();
    }
    QCOMPARE(backend.busState(), state);
    QCOMPARE(m_fake->callsNamed("ReadChannelStatus").isEmpty(), !statusRead);
}

// Goes through the session layer instead of calling the backend directly. The lambda queues the
// frame that the session is then expected to deliver, with id 0x200 and three bytes of 0x42.
void TstZlgBackend::carriesFramesThroughASession()
{
    vtltest::exchangeThroughSession(
        zlgSettings("USBCAN-2E-U"),
        [this] {
            QMutexLocker lock(&m_fake->mutex);
            m_fake->classicQueue << rxFrame(0x200, 3, 0x42);
        },
        0x200, QByteArray(3, 0x42));
    // The session has ended by now and must have released the device once.
    QCOMPARE(m_fake->callsNamed("CloseDevice").size(), 1);
}

QTEST_GUILESS_MAIN(TstZlgBackend)
#include "tst_zlgbackend.moc"
