/*
 * Replaces the ZLG function table with lambdas that capture nothing and find their state through
 * current(). install() publishes one FakeZlg, writes a kernel list and hands over the table; after
 * that each call locks the fake's mutex and answers from the fields a test has set, and all calls
 * but getReceiveNum are logged. Frames flow the other way: a test fills classicQueue or fdQueue
 * and the receive calls drain them. The fake must outlive its use, because current() holds a plain
 * pointer to it.
 */
#pragma once

// A recording stand-in for zlgcan.dll: every call is logged in order, records passed in are
// kept as bytes, and the answers are scripted per test.
#include "comm/can/zlg/zlglibrary.h"
#include "comm/can/zlg/zlgrecords.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <cstring>

namespace vtltest {

struct FakeZlg
{
    // Guards the state when library calls come from another thread. It is not recursive, so code
    // that already holds it must not call callsNamed(), which locks it again.
    QMutex mutex;
    QStringList calls;
    QList<QByteArray> initConfigs;
    QList<QByteArray> sentRecords; // ZlgTxFrame or ZlgTxFdFrame bytes
    QList<vtl::ZlgRxFrame> classicQueue;
    QList<vtl::ZlgRxFdFrame> fdQueue;
    quint32 receiveNumOverride = 0; // returned instead of the queue size when not 0
    // When not 0, receive() returns this count without writing a frame or touching classicQueue;
    // receiveFd() ignores it.
    quint32 receiveCountOverride = 0;
    QStringList refusedKeys; // setValue keys answered with 0
    bool openDeviceFails = false;
    bool initFails = false;
    bool startFails = false;
    quint32 errorCode = 0;
    quint32 errInfoResult = 1;
    quint32 statusResult = 1;
    quint8 rxErrors = 0;
    quint8 txErrors = 0;
    // Advances only when an open succeeds: the first device is logged as 256 (0x100), the next as
    // 257.
    int nextHandle = 0x100;

    // Returned by reference so that install() and uninstall() can assign it. The table's lambdas
    // dereference it unchecked, so it must be set before any of them runs.
    static FakeZlg *&current()
    {
        static FakeZlg *fake = nullptr;
        return fake;
    }

    // Does not lock; the caller must already hold the mutex, as the table's lambdas do.
    void log(const QString &call)
    {
        calls << call;
    }
    // Matches by case-sensitive prefix, so "Receive" also finds the "ReceiveFD" entries, while
    // "Receive " with the space finds the classic calls alone.
    QStringList callsNamed(const QString &prefix)
    {
        QMutexLocker lock(&mutex);
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

    // Installs this fake as the library, with a kernel library list in `directory` that names
    // a module for every model and a loader that loads any module.
    bool install(const QString &directory)
    {
        current() = this;
        if (!QDir(directory).mkpath(QStringLiteral("kerneldlls")))
            return false;
        QFile list(directory + QStringLiteral("/kerneldlls/dll_cfg.ini"));
        if (!list.open(QIODevice::WriteOnly))
            return false;
        list.write("[KERNELDLL]\n3=usbcan.dll 3\n4=usbcan.dll 4\n20=usbcan_e.dll 20\n21=usbcan_e.dll 21\n"
                   "31=usbcan_4e.dll 31\n34=usbcan_8e.dll 34\n41=usbcanfd.dll 41\n42=usbcanfd.dll 42\n"
                   "43=usbcanfd.dll 43\n59=usbcanfd800u.dll 59\n76=usbcanfd.dll 76\n");
        // Closing flushes the buffered text, so the list is complete on disk before the directory
        // is handed on.
        list.close();
        vtl::useZlgFunctions(functions(), directory);
        vtl::setZlgModuleLoader(loadsAnyModule);
        return true;
    }

    // Drops the loader and the pointer but leaves the function table in place, so calls through it
    // need another install() first.
    static void uninstall()
    {
        vtl::setZlgModuleLoader(nullptr);
        current() = nullptr;
    }

    // Reports the requested name as the loaded path. The last argument stays untouched, since this
    // loader has no failure to describe.
    static bool loadsAnyModule(const QString &name, QString *loadedPath, QString *)
    {
        if (loadedPath)
            *loadedPath = name;
        return true;
    }

    static vtl::ZlgFunctions functions()
    {
        vtl::ZlgFunctions f;
        f.openDevice = [](quint32 type, quint32 index, quint32 reserved) -> vtl::ZlgHandle {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("OpenDevice %1 %2 %3").arg(type).arg(index).arg(reserved));
            return z.openDeviceFails ? nullptr : reinterpret_cast<vtl::ZlgHandle>(quintptr(z.nextHandle++));
        };
        f.closeDevice = [](vtl::ZlgHandle device) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("CloseDevice %1").arg(quintptr(device)));
            return 1;
        };
        f.initCan = [](vtl::ZlgHandle device, quint32 channel, void *config) -> vtl::ZlgHandle {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("InitCAN %1 %2").arg(quintptr(device)).arg(channel));
            // Copies the bytes, so the caller may reuse its buffer; the pointer must cover a whole
            // ZlgInitConfig.
            z.initConfigs << QByteArray(static_cast<const char *>(config), sizeof(vtl::ZlgInitConfig));
            // The handle depends on the channel alone: channel 1 gives 0x1001, logged as 4097, on
            // any device.
            return z.initFails ? nullptr : reinterpret_cast<vtl::ZlgHandle>(quintptr(0x1000 + channel));
        };
        f.startCan = [](vtl::ZlgHandle channel) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("StartCAN %1").arg(quintptr(channel)));
            return z.startFails ? 0 : 1;
        };
        f.resetCan = [](vtl::ZlgHandle channel) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("ResetCAN %1").arg(quintptr(channel)));
            return 1;
        };
        f.readChannelErrInfo = [](vtl::ZlgHandle, void *info) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("ReadChannelErrInfo"));
            // Fills only the first four bytes of the caller's record; the rest keeps what the
            // caller put there.
            std::memcpy(info, &z.errorCode, 4);
            return z.errInfoResult;
        };
        f.readChannelStatus = [](vtl::ZlgHandle, void *status) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("ReadChannelStatus"));
            // Only bytes 6 and 7 are written, so the other status bytes stay as the caller left
            // them.
            static_cast<quint8 *>(status)[6] = z.rxErrors;
            static_cast<quint8 *>(status)[7] = z.txErrors;
            return z.statusResult;
        };
        f.getReceiveNum = [](vtl::ZlgHandle, quint8 type) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            if (z.receiveNumOverride)
                return z.receiveNumOverride;
            // A type other than 0 selects the FD queue. The override above applies to both types.
            return quint32(type ? z.fdQueue.size() : z.classicQueue.size());
        };
        f.receive = [](vtl::ZlgHandle, void *frames, quint32 capacity, qint32 wait) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("Receive %1 %2").arg(capacity).arg(wait));
            if (z.receiveCountOverride)
                return z.receiveCountOverride;
            quint32 n = 0;
            // Stops at the capacity or at an empty queue. With three frames queued and a capacity
            // of 2, the first call returns 2 and the next returns 1.
            for (; n < capacity && !z.classicQueue.isEmpty(); ++n)
                static_cast<vtl::ZlgRxFrame *>(frames)[n] = z.classicQueue.takeFirst();
            return n;
        };
        f.receiveFd = [](vtl::ZlgHandle, void *frames, quint32 capacity, qint32 wait) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("ReceiveFD %1 %2").arg(capacity).arg(wait));
            quint32 n = 0;
            for (; n < capacity && !z.fdQueue.isEmpty(); ++n)
                static_cast<vtl::ZlgRxFdFrame *>(frames)[n] = z.fdQueue.takeFirst();
            return n;
        };
        f.transmit = [](vtl::ZlgHandle, void *frames, quint32 count) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("Transmit %1").arg(count));
            // Keeps the bytes of the first record and answers 1 whatever the count; the count
            // itself shows up only in the log.
            z.sentRecords << QByteArray(static_cast<const char *>(frames), sizeof(vtl::ZlgTxFrame));
            return 1;
        };
        f.transmitFd = [](vtl::ZlgHandle, void *frames, quint32 count) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("TransmitFD %1").arg(count));
            z.sentRecords << QByteArray(static_cast<const char *>(frames), sizeof(vtl::ZlgTxFdFrame));
            return 1;
        };
        f.setValue = [](vtl::ZlgHandle device, const char *path, const char *value) -> quint32 {
            FakeZlg &z = *current();
            QMutexLocker lock(&z.mutex);
            z.log(QStringLiteral("SetValue %1 %2=%3")
                      .arg(quintptr(device))
                      .arg(QString::fromLatin1(path), QString::fromLatin1(value)));
            // Drops the part before the first slash, so refusedKeys holds keys without it: "0/a/b"
            // is looked up as "a/b". The call is logged before this, so refused keys appear in the
            // log too.
            const QString key = QString::fromLatin1(path).section(QLatin1Char('/'), 1);
            return z.refusedKeys.contains(key) ? 0 : 1;
        };
        return f;
    }
};

} // namespace vtltest
