// The update dialog in one of its states over a plain window, for looking at by eye:
//   services_update_dialog_shot [--state offer|blocked|locked|working|ready|failed]
//                               [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
// The release is served by a stub on 127.0.0.1 that holds the package back, and the
// installation is a temporary folder.
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "services/update/updatedialog.h"
#include "services/update/updateinstaller.h"
#include "services/update/updateservice.h"
#include "shotkit.h"
#include "updatefixtures.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace vtl;

// Prepares an installation and a release server, opens the dialog on a hand-made release, then
// drives it to the wanted state by clicking its button and sending the signals that the service
// and the installer would send.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"state", "offer, blocked, locked, working, ready or failed", "state", "offer"}});
    const QString state = parser.value("state");

    QTemporaryDir folder;
    const QString root = folder.path() + QStringLiteral("/Vantelo Studio");
    // The executable and the two lists make the folder pass for an installed Studio.
    vtltest::writeTree(root, {{studioExecutableName(), "#!/bin/sh\n"}, {QStringLiteral("runtime-files.txt"), "x\n"},
                              {QStringLiteral("package-files.txt"), "VanteloStudio\n"}});
    overrideInstallRoot(root);
    // A folder where the update lock goes: the dialog says so, with the path.
    if (state == QLatin1String("locked"))
        QDir().mkpath(folder.path() + QStringLiteral("/.vantelo-update.lock"));

    vtltest::ReleaseServer server;
    if (!server.start())
        return 3;
    // For "blocked" the release is served without a package for this platform, matching the empty
    // asset fields further down.
    server.serve(QStringLiteral("v0.11.0"), state != QLatin1String("blocked"), true);
    // Set before the service is created, so that it cannot see another feed address first.
    qputenv("VTL_UPDATE_URL", server.feedUrl().toEncoded());
    UpdateService service;
    UpdateInstaller installer;

    ReleaseInfo release;
    release.tag = QStringLiteral("v0.11.0");
    release.version = QVersionNumber(0, 11, 0);
    release.notes = QStringLiteral(
        "### 新功能\n- 设计画布支持多选对齐与等间距分布\n- 数据点页面可按分组批量导出\n- AI 助手可附带 PDF 手册\n\n"
        "### 修复\n- 修复 Modbus TCP 从站在断线重连后不再应答的问题\n- 修复深色主题下表格表头颜色\n\n"
        "## English\n### New\n- Align and distribute several widgets on the canvas\n"
        "- Export data points by group\n- Attach PDF manuals to the AI assistant\n\n### Fixed\n"
        "- A Modbus TCP slave answers again after a reconnect\n- Table header colours in the dark theme");
    release.pageUrl = QUrl(QStringLiteral("https://releases.example.invalid/v0.11.0"));
    if (state != QLatin1String("blocked")) {
        release.assetName = server.assetName();
        release.assetUrl = server.stub.url(QStringLiteral("/pkg"));
        // 48 MiB, the same total that the progress signal below reports.
        release.assetSize = 48 * 1048576;
        release.checksumUrl = server.stub.url(QStringLiteral("/sum"));
    }

    // Declared after the service and the installer, so it is destroyed before them and takes the
    // dialog, its child, along while both still exist.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo Studio"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new SableQt::BodyLabel(QStringLiteral("Vantelo Studio"), &window), 0, Qt::AlignTop | Qt::AlignLeft);
    window.resize(1000, 720);
    window.show();

    auto *dialog = new UpdateDialog(release, &service, &installer, true, &window);
    dialog->show();
    // These three states show the dialog as it opens. Any other state goes through the click, so a
    // new state that must stay unclicked has to be added here.
    if (state != QLatin1String("offer") && state != QLatin1String("blocked") && state != QLatin1String("locked")) {
        dialog->yesButton()->click();
        // 18125792 of 50331648 bytes, about 36 percent. The server holds the package back, so no
        // real download finishes and replaces this picture.
        if (state == QLatin1String("working"))
            Q_EMIT service.progress(17 * 1048576 + 300000, 48 * 1048576);
        // What the download would have ended with.
        if (state == QLatin1String("ready") || state == QLatin1String("failed"))
            service.cancel();
        if (state == QLatin1String("ready"))
            Q_EMIT installer.prepared();
        // The text is looked up in the service's own translation context, so it follows the chosen
        // language.
        if (state == QLatin1String("failed"))
            Q_EMIT service.failed(QCoreApplication::translate("vtl::UpdateService", "连接超时"));
    }
    // Arranged before exec(), which does not return until the program ends.
    shotkit::saveLater(parser, window, 900);
    return app.exec();
}
