#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;

namespace vtl {

class PackageCheck;
class Unpacker;

// The Studio executable's name in an installation and in a package.
QString studioExecutableName();
// The manifest of a package's own files. Only a package carries it (a build folder holds the
// programs and the Runtime's list, but not this), so it marks an installed Studio.
inline const QString kPackageManifestName = QStringLiteral("package-files.txt");
// The installation of the running Studio: the folder of its executable when this platform
// has packages and the folder holds the Studio, "runtime-files.txt" and the package's
// manifest; otherwise empty.
QString installRoot();
// Points installRoot at another folder (empty: back to the running executable's). The tests
// update temporary installations this way.
void overrideInstallRoot(const QString &folder);
// The folder beside the installation where an update is prepared; empty without one.
QString stagingDirectory();
// True when the staging folder holds what a swap left for the user: a notice or a backup,
// or the journal of a swap that is not finished.
bool stagingHasLeftovers(const QString &folder);
// Reads a notice of the last swap once: the text, or the fallback for an empty one, and the
// file gone; the staging folder goes too unless it still holds leftovers.
QString takeStagingNotice(const QString &folder, const QString &fileName, const QString &fallback);
QString readUpdateFailure(const QString &stagingFolder);
QString readRestoreNotice();

// The journal a swap keeps in the staging folder until it is done. While it is there the
// staging folder may hold the old installation itself: nothing in it is cleared, and no new
// update starts, until the swap is finished.
inline const QString kSwapJournalName = QStringLiteral("swap-journal.txt");
bool swapIsUnfinished(const QString &stagingFolder);
// Finishes, or rolls back, a swap that was stopped half done (its journal is still in the
// staging folder and no swap works on it any more), so that the installation in place is
// whole and the user's files are where the notices say. Blocks for at most limitMs; true
// when there was such a swap and it ran to its end. Called as the Studio starts.
bool finishInterruptedSwap(int limitMs = 120000);

// Turns a verified package archive into a prepared new installation beside the current one
// (unpacked, its programs executable and its Studio tried) and, as the Studio exits, hands
// the replacement to the detached swap script.
//
// One update at a time per installation: from the check that it can be installed until this
// installer is discarded or ends (after the swap is started, as the Studio exits), it holds a
// lock beside the staging folder. Another installer (a second window, a second --update) is
// told that an update is in progress, and nothing it does touches the staging folder.
class UpdateInstaller : public QObject
{
    Q_OBJECT

public:
    using UnpackerFactory = std::function<Unpacker *(QObject *parent)>;

    explicit UpdateInstaller(QObject *parent = nullptr);
    ~UpdateInstaller() override;

    bool canInstall(QString *message = nullptr);
    void unpack(const QString &archivePath);
    bool launchSwap(bool relaunch, QString *message = nullptr);
    void discard();
    void abortUnpack();
    // Leaves the reason an update could not be installed as the failure notice that the next
    // start shows; false when it cannot be written.
    bool recordFailure(const QString &reason) const;

    // The folder of the unpacked new installation; empty while nothing is prepared.
    QString preparedRoot() const { return m_preparedRoot; }
    // The process of the swap script last started.
    qint64 swapProcessId() const { return m_swapProcessId; }
    // Makes the unpackers (the system's archive tool unless a test gives its own).
    void setUnpackerFactory(UnpackerFactory factory);

Q_SIGNALS:
    void prepared();
    void failed(const QString &message);

private:
    void onUnpackError(Unpacker *unpacker);
    void onUnpacked(Unpacker *unpacker, int exitCode, bool crashed, const QByteArray &output,
                    const QString &archivePath, const QString &folder);
    void onChecked(PackageCheck *check, const QString &reason, const QString &archivePath,
                   const QString &packageRoot);
    void stopCheck();
    // Takes the installation's update lock (kept until discard or the end), false with the
    // message when another update holds it or a swap it started still runs.
    bool holdUpdateLock(const QString &staging, QString *message);

    UnpackerFactory m_factory;
    QPointer<Unpacker> m_unpacker;
    QPointer<PackageCheck> m_check;
    QString m_preparedRoot;
    qint64 m_swapProcessId = 0;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace vtl
