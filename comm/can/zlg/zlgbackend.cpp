/*
 * Runs one CAN channel through the ZLG function table and shares the opened device with other
 * channels in the same process. Opening checks the settings, loads the libraries, claims the
 * channel in the device map, applies the timing, then initialises and starts the channel before
 * the worker begins. The polling overrides use the channel handle set up there. Closing goes the
 * other way, and the device itself is closed when its last channel is released. The map and the
 * open and close sequences are covered by zlgMutex.
 */
#include "comm/can/zlg/zlgbackend.h"

#include "comm/can/cansettings.h"
#include "comm/can/zlg/zlgrecords.h"
#include "comm/can/zlgtiming.h"
#include "core/can/canid.h"
#include "core/can/zlgmodel.h"
#include "core/i18n/translator.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vtl {

namespace {

quint64 deviceKey(const ZlgModel &model, int deviceIndex)
{
    // The casts to quint32 keep a negative index from spreading its sign bits into the type half.
    // Type 41 with index 1 gives 41 in the upper 32 bits and 1 in the lower.
    return quint64(quint32(model.deviceType)) << 32 | quint32(deviceIndex);
}

const ZlgFunctions &zlg()
{
    // The table is filled by loadZlgLibrary, so calls through it must come after that has
    // succeeded.
    return zlgLibrary().functions;
}

QString invalidCountText(const char *call, quint32 count)
{
    return translateText("ZLG %1 返回无效接收数量 %2，通道可能已断开；已停止接收")
        .arg(QString::fromLatin1(call), QString::number(count));
}

// Upper limit for one read of one kind. With 250 frames waiting, 100 are asked for and the others
// are left for later polls.
constexpr int kReceiveBatch = 100;

// Reads what waits of one kind (0 classic, 1 CAN FD) into a fixed array; error frames are
// dropped. false when the library reports a count that cannot be (the channel is gone).
template<typename Record, typename ReceiveCall>
bool receiveBatch(ZlgHandle channel, quint8 type, ReceiveCall receive, QList<CanFrame> &frames,
                  QString &error)
{
    constexpr bool fd = std::is_same_v<Record, ZlgRxFdFrame>;
    const quint32 waiting = zlg().getReceiveNum(channel, type);
    // This value is a failure report and must be caught before it is taken as a very large count.
    if (waiting == 0xFFFFFFFF) {
        error = invalidCountText(fd ? "ZCAN_GetReceiveNum(FD)" : "ZCAN_GetReceiveNum", waiting);
        return false;
    }
    if (waiting == 0)
        return true;
    Record records[kReceiveBatch];
    const quint32 asked = std::min<quint32>(waiting, kReceiveBatch);
    const quint32 got = receive(channel, records, asked, 10);
    // The returned count bounds the loop over the fixed array, so a count above what was asked for
    // is refused before any record is read.
    if (got > asked) {
        error = invalidCountText(fd ? "ZCAN_ReceiveFD" : "ZCAN_Receive", got);
        return false;
    }
    for (quint32 i = 0; i < got; ++i) {
        const Record &r = records[i];
        if (r.id & kZlgErrorFlag)
            continue;
        CanFrame frame;
        frame.id = r.id & kZlgIdMask;
        frame.extended = r.id & kZlgExtendedFlag;
        // Chosen at compile time, because only the FD branch reads the flags field, and the remote
        // flag is looked at for classic records alone.
        if constexpr (fd) {
            frame.fd = true;
            frame.brs = r.flags & 1;
        } else {
            frame.remote = r.id & kZlgRemoteFlag;
        }
        // The reported length is capped at the record's own data array, and the bytes are copied
        // because the records live on the stack.
        frame.data = QByteArray(reinterpret_cast<const char *>(r.data),
                                std::min<int>(r.length, int(sizeof r.data)));
        frames.append(frame);
    }
    return true;
}

} // namespace

QHash<quint64, ZlgDeviceEntry> &zlgDevices()
{
    // Allocated once and never deleted, so the map stays usable while other objects are torn down
    // at process exit.
    static auto *devices = new QHash<quint64, ZlgDeviceEntry>;
    return *devices;
}

ZlgBackend::ZlgBackend() = default;

ZlgBackend::~ZlgBackend()
{
    // The worker has to stop while this class's overrides still exist, so the base destructor
    // would be too late for it.
    close();
}

bool ZlgBackend::open(const CanSettings &settings, QString *error)
{
    QMutexLocker lock(&zlgMutex());
    return openLocked(settings, error);
}

bool ZlgBackend::openLocked(const CanSettings &settings, QString *error)
{
    // Opening again first gives up the channel held so far. close takes zlgMutex a second time on
    // this thread, which works because the mutex is recursive.
    close();
    const auto failWith = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString modelName = settings.model;
    const ZlgModel *model = findZlgModel(modelName);
    if (!model)
        return failWith(translateText("未知的 ZLG 型号: %1").arg(modelName));
    // A model with a channel count below 1 skips this check. For a count of 2, index 2 is refused
    // and the message names channels 0–1.
    if (model->channelCount >= 1 && settings.channelIndex >= model->channelCount)
        return failWith(translateText("%1 只有 %2 路 CAN（通道 0–%3）")
                                    .arg(modelName, QString::number(model->channelCount),
                                         QString::number(model->channelCount - 1)));
    const auto kind = ZlgTimingKind(model->timingKind);
    if (settings.canFd && kind != ZlgTimingKind::Fd)
        return failWith(translateText("%1 不支持 CAN FD").arg(modelName));
    const ZlgTimingResult timing = ZlgTiming::resolve(*model, settings, error);
    if (!timing.ok)
        return false;
    if (!loadZlgLibrary(error))
        return false;

    QHash<quint64, ZlgDeviceEntry> &devices = zlgDevices();
    const quint64 key = deviceKey(*model, settings.deviceIndex);
    // Indexing creates an empty entry for a new device, so each failure before the device is open
    // must remove it again. The reference is invalid after that removal.
    ZlgDeviceEntry &entry = devices[key];
    // Only the first channel on a device loads the kernel library and opens the device; later
    // channels reuse the handle.
    if (!entry.handle) {
        const ZlgKernelCheck check =
            zlgKernelDllCheck(zlgLibrary().directory, modelName, model->deviceType);
        QString kernel = check.kernelPath.isEmpty() ? check.kernelName : check.kernelPath;
        QString problem = check.error;
        if (problem.isEmpty())
            problem = loadKernelDll(check, modelName, &kernel);
        if (!problem.isEmpty()) {
            devices.remove(key);
            return failWith(problem);
        }
        entry.handle = zlg().openDevice(quint32(model->deviceType), quint32(settings.deviceIndex), 0);
        if (!entry.handle) {
            devices.remove(key);
            return failWith(translateText("无法打开 %1（设备 %2）：zlgcan.dll 和 %3 都已加载，请检查设备是否已连接、"
                                          "是否被 ZCANPRO 等其他程序占用、驱动是否与这版接口函数库匹配")
                                        .arg(modelName, QString::number(settings.deviceIndex), displayPath(kernel)));
        }
    }
    // The entry stays in place here, since another connection is using it.
    if (entry.channels.contains(settings.channelIndex))
        return failWith(translateText("该 ZLG 设备的 CAN 通道已被另一张连接卡使用"));
    // The channel is claimed from here on, so later failures must go through releaseChannel. It
    // finds the entry by m_model and m_deviceIndex and does nothing while m_device is null.
    entry.channels.insert(settings.channelIndex);
    m_channelIndex = settings.channelIndex;
    m_model = model;
    m_device = entry.handle;
    m_deviceIndex = settings.deviceIndex;

    ZlgInitConfig config;
    std::memset(&config, 0, sizeof config);
    if (kind == ZlgTimingKind::Fd) {
        config.canType = 1;
        config.fdMode = settings.listenOnly ? 1 : 0;
    } else {
        config.accMask = 0xFFFFFFFF;
        config.classicMode = settings.listenOnly ? 1 : 0;
        if (timing.hasBtr) {
            // The high byte of the 16-bit value goes to timing0 and the low byte to timing1:
            // 0x031C gives 0x03 and 0x1C.
            config.timing0 = quint8(timing.btr >> 8);
            config.timing1 = quint8(timing.btr & 0xFF);
        }
    }
    // Property paths start with the channel number, so channel 1 uses the prefix 1/.
    const QByteArray prefix = QByteArray::number(m_channelIndex) + '/';
    // The timing values are set before initCan, in the order ZlgTiming::resolve returned them, and
    // the first refusal ends the opening.
    for (const auto &value : timing.values) {
        if (zlg().setValue(m_device, QByteArray(prefix + value.first).constData(), value.second.constData()) != 1) {
            releaseChannel();
            return failWith(settings.customTiming.trimmed().isEmpty()
                                ? translateText("%1 拒绝了波特率设置").arg(modelName)
                                : translateText("%1 拒绝了自定义位时序，请核对 ZCANPRO 中选择的型号及驱动版本").arg(modelName));
        }
    }
    m_channel = zlg().initCan(m_device, quint32(m_channelIndex), &config);
    if (!m_channel) {
        releaseChannel();
        return failWith(translateText("%1 通道 %2 初始化失败").arg(modelName, QString::number(m_channelIndex)));
    }
    QStringList warnings;
    // A refused termination setting is only a warning: the channel still opens, and the text is
    // emitted once the worker is running.
    if (model->termination) {
        const char *on = settings.termination ? "1" : "0";
        if (zlg().setValue(m_device, QByteArray(prefix + "initenal_resistance").constData(), on) != 1)
            warnings << translateText("终端电阻设置失败");
    }
    if (zlg().startCan(m_channel) != 1) {
        zlg().resetCan(m_channel);
        // isOpen goes by this handle, so it is cleared on failure before the device is released.
        m_channel = nullptr;
        releaseChannel();
        return failWith(translateText("%1 通道 %2 启动失败").arg(modelName, QString::number(m_channelIndex)));
    }
    m_description = QStringLiteral("%1 #%2 CAN%3 @ %4")
                        .arg(modelName, QString::number(m_deviceIndex),
                             QString::number(m_channelIndex), timing.description);
    if (settings.listenOnly)
        m_description += translateText(" 只听");
    // Set before the worker starts, so that it does not begin with the value of an earlier
    // connection.
    autoRecover = settings.autoRecover;
    startWorker();
    if (!warnings.isEmpty())
        Q_EMIT sendFailed(warnings.join(QStringLiteral("; ")));
    return true;
}

void ZlgBackend::close()
{
    QMutexLocker lock(&zlgMutex());
    // The worker goes first, because its polling uses the channel handle that is reset next.
    stopWorker();
    if (m_channel) {
        zlg().resetCan(m_channel);
        m_channel = nullptr;
    }
    releaseChannel();
}

void ZlgBackend::releaseChannel()
{
    // A null m_device means nothing is claimed, which makes a repeated close harmless.
    if (!m_device || !m_model)
        return;
    QHash<quint64, ZlgDeviceEntry> &devices = zlgDevices();
    const auto it = devices.find(deviceKey(*m_model, m_deviceIndex));
    if (it != devices.end()) {
        it->channels.remove(m_channelIndex);
        // The handle belongs to all channels of the device, so it is closed only when none is
        // left.
        if (it->channels.isEmpty()) {
            zlg().closeDevice(it->handle);
            devices.erase(it);
        }
    }
    m_device = nullptr;
}

bool ZlgBackend::isOpen() const
{
    return m_channel != nullptr;
}

QString ZlgBackend::description() const
{
    return m_description;
}

bool ZlgBackend::pollReceive(QList<CanFrame> &frames, QString &error)
{
    if (!receiveBatch<ZlgRxFrame>(m_channel, 0, zlg().receive, frames, error))
        return false;
    // Other kinds of model have no FD queue to ask. Classic frames are read first, so they come
    // ahead of FD frames in the list whatever their arrival order.
    if (ZlgTimingKind(m_model->timingKind) != ZlgTimingKind::Fd)
        return true;
    return receiveBatch<ZlgRxFdFrame>(m_channel, 1, zlg().receiveFd, frames, error);
}

bool ZlgBackend::transmit(const CanFrame &frame, QString &error)
{
    quint32 id = frame.id & kZlgIdMask;
    if (frame.extended)
        id |= kZlgExtendedFlag;
    if (frame.remote)
        id |= kZlgRemoteFlag;
    quint32 sent = 0;
    if (frame.fd) {
        ZlgTxFdFrame record;
        std::memset(&record, 0, sizeof record);
        record.id = id;
        record.length = quint8(std::min<int>(int(frame.data.size()), 64));
        record.flags = frame.brs ? 1 : 0;
        std::memcpy(record.data, frame.data.constData(), record.length);
        sent = zlg().transmitFd(m_channel, &record, 1);
    } else {
        ZlgTxFrame record;
        std::memset(&record, 0, sizeof record);
        record.id = id;
        record.length = quint8(std::min<int>(int(frame.data.size()), 8));
        // A remote frame sends its length but no data bytes.
        if (!frame.remote)
            std::memcpy(record.data, frame.data.constData(), record.length);
        sent = zlg().transmit(m_channel, &record, 1);
    }
    if (sent == 1)
        return true;
    error = translateText("ZLG 发送失败（%1）").arg(formatCanId(frame.id, frame.extended));
    return false;
}

int ZlgBackend::busState()
{
    ZlgErrInfo info;
    std::memset(&info, 0, sizeof info);
    const quint32 read = zlg().readChannelErrInfo(m_channel, &info);
    // Bit 0x20 gives the highest state and is tested before the counters can report a lower one.
    if (read == 1 && (info.errorCode & 0x20))
        return 3;
    if (ZlgTimingKind(m_model->timingKind) != ZlgTimingKind::Btr) {
        ZlgChannelStatus status;
        std::memset(&status, 0, sizeof status);
        if (zlg().readChannelStatus(m_channel, &status) == 1) {
            // The worse counter decides: 100 received and 30 sent errors give 1, while 130 on
            // either side gives 2. Models of the Btr kind skip this and use the error bits below,
            // as do others when the status read fails.
            const int errors = std::max(status.rxErrors, status.txErrors);
            return errors >= 128 ? 2 : errors >= 96 ? 1 : 0;
        }
    }
    // With neither source readable the state is reported as 0.
    if (read != 1)
        return 0;
    if (info.errorCode & 0x04)
        return 2;
    return (info.errorCode & 0x02) ? 1 : 0;
}

bool ZlgBackend::recoverBus(QString &error)
{
    // The start is attempted only after a successful reset, and the channel handle stays the same.
    if (zlg().resetCan(m_channel) == 1 && zlg().startCan(m_channel) == 1)
        return true;
    error = translateText("CAN 总线自动恢复失败，将在 1 秒后重试");
    return false;
}

} // namespace vtl
