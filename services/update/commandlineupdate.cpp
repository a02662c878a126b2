/*
 * Runs an update as a chain of signals inside a local event loop: check, download, unpack, then
 * launch the swap. Each handler starts the next step or ends the loop, and the value given to
 * loop.exit becomes the function's result.
 */
#include "services/update/commandlineupdate.h"

#include "services/studioversion.h"
#include "services/update/updateinstaller.h"
#include "services/update/updateservice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextStream>

namespace vtl {

int runCommandLineUpdate(FILE *out, FILE *err)
{
    QTextStream output(out);
    QTextStream errors(err);
    output.setEncoding(QStringConverter::Utf8);
    errors.setEncoding(QStringConverter::Utf8);
    UpdateService service;
    UpdateInstaller installer;
    // Declared after the service and the installer, so it is destroyed before them; being the
    // context of every connection, it takes the handlers with it.
    QEventLoop loop;

    // Shared by both failed signals and the handlers' own early exits, so each failure prints its
    // reason, discards the installer's work and gives 1.
    auto fail = [&](const QString &message) {
        errors << message << Qt::endl;
        installer.discard();
        loop.exit(1);
    };
    QObject::connect(&service, &UpdateService::failed, &loop, fail);
    QObject::connect(&installer, &UpdateInstaller::failed, &loop, fail);
    QObject::connect(&service, &UpdateService::checked, &loop, [&](const ReleaseInfo &release) {
        if (!isNewerRelease(release, kRunningStudioVersion)) {
            output << "Vantelo Studio " << kRunningStudioVersion << " is up to date (latest " << release.tag << ")"
                   << Qt::endl;
            loop.exit(0);
            return;
        }
        // A newer release lacking either the package or its checksum is a failure, not "up to
        // date".
        if (!release.assetUrl.isValid() || !release.checksumUrl.isValid()) {
            fail(QCoreApplication::translate("vtl", "%1 没有适用于本平台的安装包").arg(release.tag));
            return;
        }
        QString message;
        if (!installer.canInstall(&message)) {
            fail(message);
            return;
        }
        output << "downloading " << release.assetName << Qt::endl;
        service.download(release, stagingDirectory());
    });
    QObject::connect(&service, &UpdateService::downloaded, &loop, [&](const QString &path) {
        output << "checksum verified, unpacking" << Qt::endl;
        installer.unpack(path);
    });
    QObject::connect(&installer, &UpdateInstaller::prepared, &loop, [&] {
        QString message;
        if (!installer.launchSwap(false, &message)) {
            fail(message);
            return;
        }
        output << "installing: the new version replaces this one once this process has exited" << Qt::endl;
        loop.exit(0);
    });

    service.check();
    return loop.exec();
}

} // namespace vtl
