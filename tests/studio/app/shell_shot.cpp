// The Studio's window with its pages, for looking at by
// eye under Xvfb:
//   studio_app_shell_shot [--theme light|dark] [--language zh_CN|en_US] [--project file.orvp]
//                         [--page design|data|preview|settings] [--run] [--connect]
//                         [--screenshot file.png]
// It prints the window's size and minimum once shown. The kit settings go to a private
// folder, so nothing of the user's is read or changed.
#include "studio/app/mainwindow.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/runtimesurface.h"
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
    QTemporaryDir config;
    shotkit::keepSettingsIn(config);
    QCommandLineParser parser;
    shotkit::setUp(app, parser,
                   {{"project", "open this project", "file"},
                    {"page", "design, data, preview or settings", "page", "design"},
                    {"run", "start the preview"},
                    {"connect", "with --run: press Connect on every connection card"}});

    MainWindow window;
    window.show();
    if (parser.isSet("project"))
        window.openProject(parser.value("project"));
    window.switchTo(parser.value("page"));
    if (parser.isSet("run"))
        window.previewPage()->startPreview();
    if (parser.isSet("run") && parser.isSet("connect")) {
        QTimer::singleShot(300, &window, [&window] {
            for (const QPointer<HmiWidget> &widget : window.previewPage()->surface()->widgets()) {
                if (auto *card = dynamic_cast<LinkCardBase *>(widget.data()))
                    card->connectButton()->click();
            }
        });
    }
    QTimer::singleShot(500, &window, [&window] {
        std::printf("window %dx%d minimum %dx%d\n", window.width(), window.height(), window.minimumWidth(),
                    window.minimumHeight());
        std::fflush(stdout);
    });
    shotkit::saveLater(parser, window, 2500);
    return app.exec();
}
