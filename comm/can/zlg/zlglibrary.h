#pragma once

#include <QLibrary>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vtl {

#if defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_32)
#define VTL_ZLG_CALL __stdcall
#else
#define VTL_ZLG_CALL
#endif

// The calls of zlgcan.dll the ZLG backend makes; handles are opaque and pointer-sized.
using ZlgHandle = void *;
struct ZlgFunctions
{
    ZlgHandle(VTL_ZLG_CALL *openDevice)(quint32 type, quint32 index, quint32 reserved) = nullptr;
    quint32(VTL_ZLG_CALL *closeDevice)(ZlgHandle device) = nullptr;
    ZlgHandle(VTL_ZLG_CALL *initCan)(ZlgHandle device, quint32 channel, void *config) = nullptr;
    quint32(VTL_ZLG_CALL *startCan)(ZlgHandle channel) = nullptr;
    quint32(VTL_ZLG_CALL *resetCan)(ZlgHandle channel) = nullptr;
    quint32(VTL_ZLG_CALL *readChannelErrInfo)(ZlgHandle channel, void *info) = nullptr;
    quint32(VTL_ZLG_CALL *readChannelStatus)(ZlgHandle channel, void *status) = nullptr;
    quint32(VTL_ZLG_CALL *getReceiveNum)(ZlgHandle channel, quint8 type) = nullptr;
    quint32(VTL_ZLG_CALL *transmit)(ZlgHandle channel, void *frames, quint32 count) = nullptr;
    quint32(VTL_ZLG_CALL *receive)(ZlgHandle channel, void *frames, quint32 capacity, qint32 waitMs) = nullptr;
    quint32(VTL_ZLG_CALL *transmitFd)(ZlgHandle channel, void *frames, quint32 count) = nullptr;
    quint32(VTL_ZLG_CALL *receiveFd)(ZlgHandle channel, void *frames, quint32 capacity, qint32 waitMs) = nullptr;
    quint32(VTL_ZLG_CALL *setValue)(ZlgHandle device, const char *path, const char *value) = nullptr;
};

// The process's one zlgcan.dll; guarded by zlgMutex.
struct ZlgLibrary
{
    QLibrary library;
    bool resolved = false;
    QString directory; // of the loaded library, "/" separators
    ZlgFunctions functions;
};

ZlgLibrary &zlgLibrary();
QRecursiveMutex &zlgMutex();
// Loads zlgcan.dll from the program folder, its zlgcan folder or the system's search.
bool loadZlgLibrary(QString *error);
// For tests: the calls of a stand-in library, with the folder its kerneldlls would be in.
void useZlgFunctions(const ZlgFunctions &functions, const QString &directory);

struct PeFileInfo
{
    bool valid = false;
    quint16 machine = 0;
    QStringList imports;
};

struct ZlgKernelCheck
{
    QString error;
    QString kernelName;
    QString kernelPath;
};

ZlgKernelCheck zlgKernelDllCheck(const QString &libraryDirectory, const QString &model, int deviceType);
QString readKernelDllName(const QString &listPath, int deviceType);
// Empty when the kernel library is loaded; `loadedPath` then names the loaded module.
QString loadKernelDll(const ZlgKernelCheck &check, const QString &model, QString *loadedPath);
QString zlgLoadFailureText(const QString &path, const QString &loaderError);
PeFileInfo readPeFileInfo(const QString &path);
QString zlgDllArchitecture(quint16 machine);
QString zlgMissingRuntime(const QStringList &imports);
QString displayPath(const QString &path);

// The operating system's loader for the kernel libraries: a bare name never searches the
// current folder. Fills the loaded module's path or the system's error text.
using ZlgModuleLoader = bool (*)(const QString &nameOrPath, QString *loadedPath, QString *error);
// For tests; null restores the system's loader.
void setZlgModuleLoader(ZlgModuleLoader loader);

} // namespace vtl
