#include "fakepcanlibrary.h"
#include "sessionexchange.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/cansession.h"
#include "comm/can/cansettings.h"
#include "comm/can/pcan/pcanbackend.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vtl;
using vtltest::FakePcan;

namespace {

// Default settings for a classic channel. Expected values elsewhere, such as 0x401c, "@ 500k" and
// the FD nominal timing, follow from this bitrate and sample point, so changing them here breaks
// those comparisons.
CanSettings pcanSettings(const QString &device = QStringLiteral("0x51"))
{
    CanSettings s;
    s.adapter = QStringLiteral("PCAN");
    s.device = device;
    s.bitrate = 500000;
    s.samplePoint = 0.875;
    return s;
}

// Calls the worker's hooks directly, without opening (no worker runs then).
class ProbePcanBackend : public PcanBackend
{
public:
    using PcanBackend::busState;
    using PcanBackend::pollReceive;
    using PcanBackend::transmit;
};

// Scripts one driver read. Byte i of the payload holds i, and all 64 bytes are filled whatever the
// dlc, so a test can tell from the size and content how much the backend took. A nonzero status
// stands for a read that gave no ordinary frame.
FakePcan::Read readOf(quint32 id, quint8 type, int dlc, quint32 status = 0)
{
    FakePcan::Read r;
    r.status = status;
    r.message.id = id;
    r.message.type = type;
    r.message.dlc = quint8(dlc);
    for (int i = 0; i < 64; ++i)
        r.message.data[i] = quint8(i);
    return r;
}

// The name is cut at the size of the field and then has no terminating zero; shorter names are
// ended by the zero-initialised struct. This lets a test check that the backend stops reading at
// the field's end.
PcanChannelInformation channelInfo(quint16 handle, const char *name, quint32 condition)
{
    PcanChannelInformation info{};
    info.channelHandle = handle;
    std::memcpy(info.deviceName, name, std::min(std::strlen(name), sizeof info.deviceName));
    info.channelCondition = condition;
    return info;
}

} // namespace

class TstPcanBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readsTheChannelHandle_data();
    void readsTheChannelHandle();
    void initialisesAClassicChannel();
    void initialisesAnFdChannel_data();
    void initialisesAnFdChannel();
    void refusesTimings_data();
    void refusesTimings();
    void setsListenOnly_data();
    void setsListenOnly();
    void failsWhenAutoResetIsRefused_data();
    void failsWhenAutoResetIsRefused();
    void reportsInitialisationStatus();
    void closesItsEvents();
    void waitsWithoutEventsWhenRegistrationFails();
    void readsAtMost256FramesPerCall();
    void dropsErrorAndStatusMessages();
    void stopsWhenTheChannelIsLost();
    void reportsBusOffWhileReading();
    void writesMessages();
    void refusesFdOnAClassicChannel();
    void reportsWriteFailures();
    void readsBusState_data();
    void readsBusState();
    void listsAttachedChannels();
    void probesChannelsOfOlderDrivers();
    void formatsChannelTexts();
    void carriesFramesThroughASession();

private:
    // Replaced for every test row. It has to outlive the backends, which are locals of the test
    // functions and so are gone before cleanup() resets it.
    std::unique_ptr<FakePcan> m_fake;
};

// Qt Test runs this before each data row too, so call logs and scripted statuses never leak from
// one row into the next.
void TstPcanBackend::init()
{
    m_fake = std::make_unique<FakePcan>();
    FakePcan::current() = m_fake.get();
    usePcanFunctions(FakePcan::functions(), FakePcan::events());
}

// The test's local backend has already been destroyed here, so comparing the counts also covers
// events that only its destructor closes. The comparison must come before the fake is released.
void TstPcanBackend::cleanup()
{
    QCOMPARE(m_fake->eventsClosed, m_fake->eventsCreated);
    FakePcan::current() = nullptr;
    m_fake.reset();
}

// The base follows the prefix: 0x51, 81 and octal 0121 (64 + 16 + 1) are all the same handle.
// 0x10000 is the first value that no longer fits 16 bits, and zero counts as no channel chosen.
void TstPcanBackend::readsTheChannelHandle_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("opens");
    QTest::newRow("hex") << "0x51" << true;
    QTest::newRow("decimal") << "81" << true;
    QTest::newRow("spaces") << "  0x51 " << true;
    QTest::newRow("octal") << "0121" << true;
    QTest::newRow("beyond 16 bits") << "0x10000" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("name") << "PCAN-USB" << false;
}

void TstPcanBackend::readsTheChannelHandle()
{
    QFETCH(QString, device);
    QFETCH(bool, opens);
    PcanBackend backend;
    QString error;
    QCOMPARE(backend.open(pcanSettings(device), &error), opens);
    if (opens) {
        // filter() matches substrings with case, so "Uninitialize" entries are not picked up by
        // "Initialize". A classic channel passes zeros for the three arguments after the timing.
        QCOMPARE(m_fake->calls.filter("Initialize"), QStringList{"Initialize 0x51 0x401c 0 0 0"});
    } else {
        QCOMPARE(error, QStringLiteral("请先选择 PCAN 通道"));
        QVERIFY(m_fake->calls.filter("Initialize").isEmpty());
    }
}

void TstPcanBackend::initialisesAClassicChannel()
{
    PcanBackend backend;
    QVERIFY(backend.open(pcanSettings(), nullptr));
    QVERIFY(backend.isOpen());
    QCOMPARE(m_fake->initBtr, 0x401C);
    QCOMPARE(backend.description(), QStringLiteral("PCAN-USB FD 0x51 @ 500k"));
    // The worker may still be adding calls. Being declared after the backend, the lock is released
    // before the backend's destructor calls the driver again.
    QMutexLocker lock(&m_fake->mutex);
    // Only set-up calls are kept, because the worker's own calls land in the log at moments the
    // test can't predict.
    QStringList setup;
    for (const QString &call : m_fake->calls)
        if (call.startsWith("SetValue") || call.startsWith("Init") || call.startsWith("GetValue"))
            setup << call;
    // The order is part of the check: parameter 8, listen-only, is written before Initialize,
    // while auto-reset and the receive event follow it. The last call reads the hardware name used
    // in the description.
    QCOMPARE(setup, (QStringList{"SetValue 0x51 8 0", "Initialize 0x51 0x401c 0 0 0", "SetValue 0x51 7 0",
                                 "SetValue 0x51 3 event 8", "GetValue 0x51 14 33"}));
}

void TstPcanBackend::initialisesAnFdChannel_data()
{
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QByteArray>("init");
    QTest::addColumn<QString>("description");
    // Nominal: 80 MHz / 10 / (1 + 13 + 2) = 500k, sampled at 14/16 = 0.875. Data: 80 MHz / 5 / (1
    // + 5 + 2) = 2M, sampled at 6/8 = 0.75.
    QTest::newRow("searched")
        << QString()
        << QByteArray("f_clock_mhz=80,nom_brp=10,nom_tseg1=13,nom_tseg2=2,nom_sjw=2,"
                      "data_brp=5,data_tseg1=5,data_tseg2=2,data_sjw=2")
        << "PCAN-USB FD 0x51 @ 500k/2M";
    // Without a second group the data phase is still searched, so its values equal those of the
    // row above. The nominal group gives 80 MHz / 2 / (1 + 63 + 16) = 500k.
    QTest::newRow("custom nominal only")
        << "2,63,16,16"
        << QByteArray("f_clock_mhz=80,nom_brp=2,nom_tseg1=63,nom_tseg2=16,nom_sjw=16,"
                      "data_brp=5,data_tseg1=5,data_tseg2=2,data_sjw=2")
        << "PCAN-USB FD 0x51 @ 500k/2M";
    // The part after the semicolon sets the data phase: 80 MHz / 2 / (1 + 15 + 4) = 2M.
    QTest::newRow("custom both")
        << "2,63,16,16;2,15,4,4"
        << QByteArray("f_clock_mhz=80,nom_brp=2,nom_tseg1=63,nom_tseg2=16,nom_sjw=16,"
                      "data_brp=2,data_tseg1=15,data_tseg2=4,data_sjw=4")
        << "PCAN-USB FD 0x51 @ 500k/2M";
}

void TstPcanBackend::initialisesAnFdChannel()
{
    QFETCH(QString, custom);
    QFETCH(QByteArray, init);
    QFETCH(QString, description);
    PcanBackend backend;
    CanSettings s = pcanSettings();
    s.canFd = true;
    s.dataBitrate = 2000000;
    s.dataSamplePoint = 0.75;
    s.customTiming = custom;
    QString error;
    QVERIFY2(backend.open(s, &error), qPrintable(error));
    QCOMPARE(m_fake->initString, init);
    QCOMPARE(backend.description(), description);
}

void TstPcanBackend::refusesTimings_data()
{
    QTest::addColumn<bool>("fd");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("error");
    QTest::newRow("no exact classic timing") << false << 33333u << QString() << "此适配器无法实现波特率 33.333k";
    // The upper limit for SJW is the TSEG2 given with it, here 2, which is why the message names
    // the range 1–2.
    QTest::newRow("sjw beyond tseg2") << false << 500000u << "1,13,2,5"
                                      << "自定义位时序 SJW=5 超出此适配器的范围 1–2";
    QTest::newRow("malformed") << false << 500000u << "1,2"
                               << "自定义位时序格式错误: 1,2（应为 BRP,TSEG1,TSEG2,SJW）";
    // The nominal group is one that the FD test accepts, so the refusal comes from the data group
    // alone.
    QTest::newRow("fd data tseg1 beyond 32") << true << 500000u << "2,63,16,16;1,40,4,4"
                                             << "自定义位时序 TSEG1=40 超出此适配器的范围 1–32";
}

void TstPcanBackend::refusesTimings()
{
    QFETCH(bool, fd);
    QFETCH(quint32, rate);
    QFETCH(QString, custom);
    QFETCH(QString, error);
    PcanBackend backend;
    CanSettings s = pcanSettings();
    s.canFd = fd;
    s.bitrate = rate;
    s.customTiming = custom;
    QString message;
    QVERIFY(!backend.open(s, &message));
    QCOMPARE(message, error);
    // Timings are checked before the driver is touched, so a refusal leaves no channel to
    // uninitialise.
    QVERIFY(m_fake->calls.filter("Initialize").isEmpty());
    QVERIFY(!backend.isOpen());
}

// Each answer is the driver's status for one attempt to switch listen-only on. A refusal before
// Initialize leads to a second try after it; only a second refusal makes open() fail.
void TstPcanBackend::setsListenOnly_data()
{
    QTest::addColumn<QList<quint32>>("answers");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("error");
    QTest::newRow("accepted before init") << QList<quint32>{0} << 1 << QString();
    QTest::newRow("accepted after init") << QList<quint32>{0x8000000, 0} << 2 << QString();
    QTest::newRow("refused twice") << QList<quint32>{0x8000000, 0x8000000} << 2
                                   << "此 PCAN 设备不支持只听模式";
}

void TstPcanBackend::setsListenOnly()
{
    QFETCH(QList<quint32>, answers);
    QFETCH(int, calls);
    QFETCH(QString, error);
    m_fake->listenOnlyStatuses = answers;
    PcanBackend backend;
    CanSettings s = pcanSettings();
    s.listenOnly = true;
    QString message;
    QCOMPARE(backend.open(s, &message), error.isEmpty());
    QCOMPARE(message, error);
    QCOMPARE(m_fake->calls.filter("SetValue 0x51 8 1").size(), calls);
    // The second refusal comes when the channel is already initialised, so open() has to release
    // it again. On success the count is 0 because the backend is still open here.
    QCOMPARE(m_fake->calls.filter("Uninitialize").size(), error.isEmpty() ? 0 : 1);
    if (error.isEmpty())
        QVERIFY(backend.description().endsWith(QStringLiteral(" 只听")));
}

void TstPcanBackend::failsWhenAutoResetIsRefused_data()
{
    QTest::addColumn<bool>("autoRecover");
    QTest::newRow("wanted") << true;
    QTest::newRow("not wanted") << false;
}

// A refused auto-reset is fatal only when recovery was asked for; open() then undoes the
// initialisation. Otherwise the same refusal is ignored and the channel opens.
void TstPcanBackend::failsWhenAutoResetIsRefused()
{
    QFETCH(bool, autoRecover);
    m_fake->setStatus[Pcan::BusOffAutoReset] = 0x8000000;
    PcanBackend backend;
    CanSettings s = pcanSettings();
    s.autoRecover = autoRecover;
    QString error;
    QCOMPARE(backend.open(s, &error), !autoRecover);
    if (autoRecover) {
        QCOMPARE(error, QStringLiteral("PCAN 自动恢复设置失败：driver says (0x8000000)"));
        QCOMPARE(m_fake->calls.filter("Uninitialize").size(), 1);
    }
}

void TstPcanBackend::reportsInitialisationStatus()
{
    m_fake->initStatus = 0x4;
    PcanBackend backend;
    QString error;
    QVERIFY(!backend.open(pcanSettings(), &error));
    // An empty driver text falls back to the bare status.
    QCOMPARE(error, QStringLiteral("PCAN 通道 0x51 打开失败: 0x4"));
    QVERIFY(!backend.isOpen());
}

void TstPcanBackend::closesItsEvents()
{
    PcanBackend backend;
    QVERIFY(backend.open(pcanSettings(), nullptr));
    // Every open() creates two events, of which one is registered with the driver for receiving.
    QCOMPARE(m_fake->eventsCreated, 2);
    QVERIFY(m_fake->registeredEvent);
    QVERIFY(backend.open(pcanSettings(), nullptr)); // reopening closes the first pair
    QCOMPARE(m_fake->eventsCreated, 4);
    QCOMPARE(m_fake->eventsClosed, 2);
    backend.close();
    QCOMPARE(m_fake->eventsClosed, 4);
    QVERIFY(!m_fake->registeredEvent);
}

// A refused registration is not an error: open() succeeds, closes both events at once, and the
// worker goes on receiving without them.
void TstPcanBackend::waitsWithoutEventsWhenRegistrationFails()
{
    m_fake->setStatus[Pcan::ReceiveEvent] = 0x8000000;
    PcanBackend backend;
    QSignalSpy received(&backend, &CanBackend::framesReceived);
    QVERIFY(backend.open(pcanSettings(), nullptr));
    QCOMPARE(m_fake->eventsCreated, 2);
    QCOMPARE(m_fake->eventsClosed, 2);
    m_fake->deliver(readOf(0x10, 0, 1));
    // The 5000 ms are only an upper limit; wait() returns as soon as the signal arrives.
    QVERIFY(received.wait(5000));
}

void TstPcanBackend::readsAtMost256FramesPerCall()
{
    for (int i = 0; i < 300; ++i)
        m_fake->reads << readOf(quint32(i), 0, 8);
    ProbePcanBackend backend;
    QList<CanFrame> frames;
    QString error;
    QVERIFY(backend.pollReceive(frames, error));
    QCOMPARE(frames.size(), 256);
    // The cap also stops the reading itself: no 257th message is taken from the driver and lost.
    QCOMPARE(m_fake->readCalls, 256);
    QCOMPARE(frames.last().id, 255u);
    // pollReceive() appends to the list, so the remaining 44 frames bring it to 300.
    QVERIFY(backend.pollReceive(frames, error));
    QCOMPARE(frames.size(), 300);
    QCOMPARE(frames.last().id, 299u);
}

void TstPcanBackend::dropsErrorAndStatusMessages()
{
    // Six reads give two frames. The first three are dropped for their type bits and the fourth
    // for its status, yet none of them ends the call, since the two good messages behind them
    // still arrive.
    m_fake->reads << readOf(0x1, 0x40, 2) << readOf(0x2, 0x80, 2) << readOf(0x3, 0x20, 2)
                  << readOf(0x4, 0, 2, 0x1) // some other status
                  << readOf(0x18FF0001, Pcan::MessageExtended | 0x10, 12)
                  << readOf(0x5, Pcan::MessageRtr, 3);
    ProbePcanBackend backend;
    QList<CanFrame> frames;
    QString error;
    QVERIFY(backend.pollReceive(frames, error));
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].id, 0x18FF0001u);
    QVERIFY(frames[0].extended);
    QCOMPARE(frames[0].data.size(), 8); // classic: the length clipped to 8
    QVERIFY(frames[1].remote);

    // Bus off ends the call; what follows waits for the next one.
    m_fake->reads << readOf(0, 0, 0, Pcan::BusOff) << readOf(0x6, 0, 1);
    frames.clear();
    QVERIFY(backend.pollReceive(frames, error));
    QVERIFY(frames.isEmpty());
    // Frame 0x6 is still queued. Bus off makes the call return early but with true, unlike a lost
    // channel.
    QCOMPARE(m_fake->reads.size(), 1);
}

void TstPcanBackend::stopsWhenTheChannelIsLost()
{
    m_fake->reads << readOf(0x1, 0, 1) << readOf(0, 0, 0, 0x1400);
    ProbePcanBackend backend;
    QList<CanFrame> frames;
    QString error;
    // False reports the loss, but the frame read before it stays in the list, so it can still be
    // passed on.
    QVERIFY(!backend.pollReceive(frames, error));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(error, QStringLiteral("PCAN 通道已断开: driver says (0x1400)"));
}

void TstPcanBackend::reportsBusOffWhileReading()
{
    PcanBackend backend;
    QSignalSpy state(&backend, &CanBackend::busStateChanged);
    QVERIFY(backend.open(pcanSettings(), nullptr));
    {
        QMutexLocker lock(&m_fake->mutex);
        m_fake->busStatus = Pcan::BusOff;
    }
    m_fake->deliver(readOf(0, 0, 0, Pcan::BusOff));
    QVERIFY(state.wait(5000));
    QCOMPARE(state.at(0).at(0).value<CanBusState>(), CanBusState::BusOff);
    QVERIFY(backend.transmitState()->busOff.load());
}

void TstPcanBackend::writesMessages()
{
    PcanBackend backend;
    CanSettings s = pcanSettings();
    s.canFd = true;
    QList<CanFrame> sent;
    // With this as context, frames signalled from another thread are handled on the test's thread
    // by its event loop, so the list needs no lock.
    connect(&backend, &CanBackend::framesSent, this, [&](const QList<CanFrame> &f) { sent << f; });
    QVERIFY(backend.open(s, nullptr));
    CanFrame fd;
    fd.id = 0x18DA00F1;
    fd.extended = true;
    fd.fd = true;
    fd.brs = true;
    fd.data = QByteArray(12, 0x33);
    CanFrame remote;
    remote.id = 0x7DF;
    remote.remote = true;
    remote.data = QByteArray(4, 0x1);
    QVERIFY(backend.send(fd, nullptr));
    QVERIFY(backend.send(remote, nullptr));
    QTRY_COMPARE(sent.size(), 2);
    QMutexLocker lock(&m_fake->mutex);
    QCOMPARE(m_fake->calls.filter("Write"), (QStringList{"WriteFD", "WriteFD"}));
    // The FD record holds the id in 4 bytes, low byte first, then type, length code and 64 data
    // bytes: 70 bytes, padded to 72. From 9 upwards the length code is no longer the byte count.
    QByteArray first(72, '\0');
    first[0] = char(0xF1);
    first[1] = 0x00;
    first[2] = char(0xDA);
    first[3] = 0x18;
    first[4] = Pcan::MessageExtended | Pcan::MessageFd | Pcan::MessageBrs;
    first[5] = 9; // 12 bytes
    first.replace(6, 12, QByteArray(12, 0x33));
    QCOMPARE(m_fake->written[0], first);
    // A remote frame keeps its length of 4, but its data bytes are not copied, so the rest stays
    // zero. It goes through WriteFD as well, without the FD flag.
    QByteArray second(72, '\0');
    second[0] = char(0xDF);
    second[1] = 0x07;
    second[4] = Pcan::MessageRtr;
    second[5] = 4;
    QCOMPARE(m_fake->written[1], second);
}

void TstPcanBackend::refusesFdOnAClassicChannel()
{
    ProbePcanBackend backend;
    CanFrame fd;
    fd.fd = true;
    QString error;
    QVERIFY(!backend.transmit(fd, error));
    QCOMPARE(error, QStringLiteral("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）"));
    CanFrame classic;
    classic.id = 0x123;
    classic.data = QByteArray(10, 0x5);
    QVERIFY(backend.transmit(classic, error));
    // A classic record has 8 data bytes: 4 + 1 + 1 + 8 = 14, padded to 16. The 10 bytes given are
    // cut to 8, and the single record also proves that the refused FD frame was never written.
    QByteArray record(16, '\0');
    record[0] = 0x23;
    record[1] = 0x01;
    record[5] = 8;
    record.replace(6, 8, QByteArray(8, 0x5));
    QCOMPARE(m_fake->written, QList<QByteArray>{record});
}

// One failed write has two effects: the frame is reported as failed with the driver's text, and
// the bus state changes to bus off.
void TstPcanBackend::reportsWriteFailures()
{
    m_fake->writeStatus = Pcan::BusOff;
    m_fake->busStatus = Pcan::BusOff; // what the driver's status says as well
    PcanBackend backend;
    QSignalSpy failed(&backend, &CanBackend::frameSendFailed);
    QSignalSpy state(&backend, &CanBackend::busStateChanged);
    QVERIFY(backend.open(pcanSettings(), nullptr));
    CanFrame frame;
    frame.txSequence = 1;
    QVERIFY(backend.send(frame, nullptr));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("PCAN 发送失败: driver says (0x10)"));
    QTRY_COMPARE(state.size(), 1);
    QCOMPARE(state.at(0).at(0).value<CanBusState>(), CanBusState::BusOff);
}

// Several status bits can be set at once and the most severe one wins: off gives 3, passive 2,
// light or heavy 1. An empty receive queue says nothing about the bus and gives 0.
void TstPcanBackend::readsBusState_data()
{
    QTest::addColumn<quint32>("status");
    QTest::addColumn<int>("state");
    QTest::newRow("ok") << 0u << 0;
    QTest::newRow("light") << Pcan::BusLight << 1;
    QTest::newRow("heavy") << Pcan::BusHeavy << 1;
    QTest::newRow("passive over heavy") << (Pcan::BusPassive | Pcan::BusHeavy) << 2;
    QTest::newRow("off over all") << (Pcan::BusOff | Pcan::BusPassive | Pcan::BusLight) << 3;
    QTest::newRow("queue empty") << Pcan::ReceiveEmpty << 0;
}

void TstPcanBackend::readsBusState()
{
    QFETCH(quint32, status);
    QFETCH(int, state);
    m_fake->busStatus = status;
    ProbePcanBackend backend;
    QCOMPARE(backend.busState(), state);
}

void TstPcanBackend::listsAttachedChannels()
{
    // Occupied channels are listed too, with a suffix. The third name fills its 33-byte field
    // without a terminator, so the label must end after "cha".
    m_fake->attached << channelInfo(0x51, "PCAN-USB", Pcan::ChannelAvailable)
                     << channelInfo(0x52, "PCAN-USB FD", Pcan::ChannelOccupied)
                     << channelInfo(0x509, "A-very-long-device-name-of-33-chars-and-more", 3);
    QString error;
    const QList<CanDeviceChoice> list = canAdapterDevices(QStringLiteral("PCAN"), &error);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].value, QStringLiteral("0x51"));
    QCOMPARE(list[0].label, QStringLiteral("PCAN-USB 0x51"));
    QCOMPARE(list[1].label, QStringLiteral("PCAN-USB FD 0x52（已占用）"));
    QCOMPARE(list[2].value, QStringLiteral("0x509"));
    QCOMPARE(list[2].label, QStringLiteral("A-very-long-device-name-of-33-cha 0x509"));
    QVERIFY(error.isEmpty());
}

// When the driver can't report a count of attached channels, the conditions of 16 channels are
// queried one by one. Those with condition 0 are left out, occupied ones stay, and the label is
// built from the channel number.
void TstPcanBackend::probesChannelsOfOlderDrivers()
{
    m_fake->hasAttachedCount = false;
    m_fake->conditions = {{0x52, Pcan::ChannelOccupied}, {0x509, Pcan::ChannelAvailable}, {0x53, 0}};
    const QList<CanDeviceChoice> list = pcanChannels(nullptr);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].value, QStringLiteral("0x52"));
    QCOMPARE(list[0].label, QStringLiteral("PCAN-USB 2 0x52"));
    QCOMPARE(list[1].label, QStringLiteral("PCAN-USB 9 0x509"));
    QCOMPARE(m_fake->calls.filter(QStringLiteral(" 13 4")).size(), 16);
}

void TstPcanBackend::formatsChannelTexts()
{
    QCOMPARE(pcanChannelText(0x51), QStringLiteral("0x51"));
    QCOMPARE(pcanChannelText(0x509), QStringLiteral("0x509"));
    // Handles are padded to at least two hex digits; longer ones such as 0x509 are left as they
    // are.
    QCOMPARE(pcanChannelText(0xA), QStringLiteral("0x0A"));
    QCOMPARE(pcanErrorText(0x4), QStringLiteral("0x4"));
    QCOMPARE(pcanErrorText(0x1400), QStringLiteral("driver says (0x1400)"));
}

void TstPcanBackend::carriesFramesThroughASession()
{
    // The callback delivers a three-byte frame whose bytes count up from 0. The expected array
    // needs its explicit length because it starts with a zero byte.
    vtltest::exchangeThroughSession(
        pcanSettings(), [this] { m_fake->deliver(readOf(0x200, 0, 3)); }, 0x200,
        QByteArray("\x00\x01\x02", 3));
    // By the time the helper returns, the channel has been closed, and closed once only.
    QCOMPARE(m_fake->calls.filter("Uninitialize").size(), 1);
}

// Creates a QCoreApplication without a GUI; signals queued from the worker need its event loop.
QTEST_GUILESS_MAIN(TstPcanBackend)
#include "tst_pcanbackend.moc"
