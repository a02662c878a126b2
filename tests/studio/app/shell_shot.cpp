// The Studio's window with its pages (the data page still a stand-in), for looking at by
// eye under Xvfb:
//   studio_app_shell_shot [--theme light|dark] [--language zh_CN|en_US] [--project file.orvp]
//                         [--page design|data|preview|settings] [--run] [--screenshot file.png]
// It prints the window's size and minimum once shown. The kit settings go to a private
// folder, so nothing of the user's is read or changed.
#include "kit/common/sableconfig.h"
#include "studio/app/mainwindow.h"
#include "studio/app/previewpage.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::addOptions(parser);
    parser.addOption({"project", "open this project", "file"});
    parser.addOption({"page", "design, data, preview or settings", "page", "design"});
    parser.addOption({"run", "start the preview"});
    parser.process(app);

    QTemporaryDir config;
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio shots"));
    SableQt::SableConfig::instance()->setFileName(config.filePath(QStringLiteral("sable.json")));
    shotkit::apply(app, parser);

    MainWindow window;
    window.show();
    if (parser.isSet("project"))
        window.openProject(parser.value("project"));
    window.switchTo(parser.value("page"));
    if (parser.isSet("run"))
        window.previewPage()->startPreview();
    QTimer::singleShot(500, &window, [&window] {
        std::printf("window %dx%d minimum %dx%d\n", window.width(), window.height(), window.minimumWidth(),
                    window.minimumHeight());
        std::fflush(stdout);
    });
    shotkit::saveLater(parser, window, 2500);
    return app.exec();
}
