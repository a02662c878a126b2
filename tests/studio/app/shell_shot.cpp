// The Studio's window with its pages, for looking at by
// eye under Xvfb:
//   studio_app_shell_shot [--theme light|dark] [--language zh_CN|en_US] [--project file.orvp]
//                         [--page design|data|preview|settings] [--run] [--connect]
//                         [--ask-export] [--export-left] [--export-put-back] [--export-put-back-done]
//                         [--screenshot file.png]
// It prints the window's size and minimum once shown. The kit settings go to a private
// folder, so nothing of the user's is read or changed.
#include "studio/app/mainwindow.h"
#include "core/common/appfilename.h"
#include "core/project/project.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/runtimesurface.h"
#include "studio/app/previewpage.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace vtl;

// Everything up to app.exec() is set-up: options, an optional project written to disk, an optional
// replacement for the export, then the window. What needs a settled window runs from timers
// counted from there: Connect at 300 ms, the export at 400, the printed size at 500 and the
// picture at 2500. A new step has to fit in before the picture.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared before the window, so the folder is removed only after the window is gone. The same
    // holds for `work` below.
    QTemporaryDir config;
    shotkit::keepSettingsIn(config);
    QCommandLineParser parser;
    shotkit::setUp(app, parser,
                   {{"project", "open this project", "file"},
                    {"page", "design, data, preview or settings", "page", "design"},
                    {"run", "start the preview"},
                    {"connect", "with --run: press Connect on every connection card"},
                    {"ask-export", "export a project that names files from outside its folder, up to its question"},
                    {"export-left", "export into a folder that holds a user's folder at a working folder's name, up to "
                                    "the notice (the export itself a stand-in that names it)"},
                    {"export-put-back", "export where an interrupted export left the application aside, up to the "
                                        "refusal that says it was put back (the export a stand-in)"},
                    {"export-put-back-done", "the same, up to the notice of a finished export that says it was put "
                                             "back (the export a stand-in)"}});

    // A project whose pictures lie beside its folder, not in it.
    QTemporaryDir work;
    QString project = parser.value("project");
    // Each of these options presses export, so each needs the folder dialog answered. They differ
    // only in the project opened or in the export function used.
    const bool asking = parser.isSet("ask-export") || parser.isSet("export-left") || parser.isSet("export-put-back")
        || parser.isSet("export-put-back-done");
    QDir().mkpath(work.filePath("out"));
    if (parser.isSet("ask-export")) {
        QDir().mkpath(work.filePath("Line 3/project"));
        QDir().mkpath(work.filePath("shared pictures"));
        QDir().mkpath(work.filePath("out"));
        QJsonArray widgets;
        for (const char *name : {"pump.png", "valve.png", "tank overview.png"}) {
            // Taken before the append, so it is the index of this picture: 0, 1, 2 give img1 to
            // img3 at x = 40, 260 and 480, which leaves 20 pixels between widgets 200 wide.
            const int n = int(widgets.size());
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            picture.save(work.filePath(QStringLiteral("shared pictures/") + QLatin1String(name)));
            widgets.append(QJsonObject{{"id", QStringLiteral("img%1").arg(n + 1)},
                                       {"type", "ImageDisplay"},
                                       {"geometry", QJsonObject{{"x", 40 + 220 * n}, {"y", 40}, {"w", 200}, {"h", 150}}},
                                       {"properties", QJsonObject{{"imagePath", QString(QStringLiteral("../../shared pictures/") + QLatin1String(name))}}}});
        }
        // Takes the place of a file given with --project.
        project = work.filePath("Line 3/project/line3.orvp");
        // Leaving this block closes the file, so its content is on disk before openProject() reads
        // it.
        QFile file(project);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonObject{{"version", "1.5"}, {"appName", "Line 3"}, {"widgets", widgets}}).toJson());
    }

    // To be filled in before the window is constructed from it. The export options are separate
    // ifs, so when several are given the last one assigned wins.
    StudioParts parts;
    if (parser.isSet("export-left")) {
        parts.exportApplication = [](const Project &project, const QString &folder, QString *error, bool,
                                     const std::optional<ExportAppearance> &) {
            const QString target = QDir(folder).filePath(defaultAppName(project.appName));
            *error = QCoreApplication::translate("vtl", "%1 不是导出留下的，没有删除")
                         .arg(QDir::toNativeSeparators(target + QStringLiteral(".k2x9qa.partial")));
            // A path together with an error text stands for an export that finished with something
            // to tell. Nothing is written at that path.
            return target;
        };
    }
    if (parser.isSet("export-put-back")) {
        parts.exportApplication = [](const Project &project, const QString &folder, QString *error, bool,
                                     const std::optional<ExportAppearance> &) {
            // In native form at once, since this path is only shown. The two-argument arg() fills
            // both places in one pass, so a %2 inside a path is left alone.
            const QString target = QDir::toNativeSeparators(QDir(folder).filePath(defaultAppName(project.appName)));
            *error = QCoreApplication::translate("vtl", "上一次中断的导出把 %1 留在了 %2，现已放回原处。")
                         .arg(target, target + QStringLiteral(".old"))
                     + u' ' + QCoreApplication::translate("vtl", "目标已存在: %1").arg(target);
            // The empty path makes this a refusal, with the text as its reason.
            return QString();
        };
    }
    if (parser.isSet("export-put-back-done")) {
        parts.exportApplication = [](const Project &project, const QString &folder, QString *error, bool,
                                     const std::optional<ExportAppearance> &) {
            const QString target = QDir(folder).filePath(defaultAppName(project.appName));
            // Only the text gets native separators; the path returned keeps Qt's forward slashes.
            const QString shown = QDir::toNativeSeparators(target);
            *error = QCoreApplication::translate("vtl", "上一次中断的导出把 %1 留在了 %2，现已放回原处。")
                         .arg(shown, shown + QStringLiteral(".old"));
            return target;
        };
    }
    MainWindow window(parts);
    window.show();
    if (!project.isEmpty())
        window.openProject(project);
    if (asking) {
        // The folder dialog answered with the output folder, then the question stays open.
        auto *answer = new QTimer(&window);
        // Polls, because the dialog comes up only later and then runs its own event loop, in which
        // this timer still fires. Ticks before that find no file dialog and do nothing.
        QObject::connect(answer, &QTimer::timeout, &window, [answer, out = work.filePath("out")] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->setDirectory(out);
            // With the name field empty, the dialog answers with the folder it shows rather than
            // with a name left in the field.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->clear();
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
            // One answer is enough; whatever opens after the folder dialog is left for the
            // picture.
            answer->stop();
        });
        answer->start(50);
        // Delayed, because the call waits in the folder dialog: made directly, it would hold up
        // the page switch and the timers set below.
        QTimer::singleShot(400, &window, [&window] { window.exportApplication(); });
    }
    window.switchTo(parser.value("page"));
    if (parser.isSet("run"))
        window.previewPage()->startPreview();
    // The connection cards are looked up on the preview's surface, so --connect without --run does
    // nothing.
    if (parser.isSet("run") && parser.isSet("connect")) {
        QTimer::singleShot(300, &window, [&window] {
            // The cast gives null for a widget already deleted as well as for one that is no
            // connection card, so both are skipped.
            for (const QPointer<HmiWidget> &widget : window.previewPage()->surface()->widgets()) {
                if (auto *card = dynamic_cast<LinkCardBase *>(widget.data()))
                    card->connectButton()->click();
            }
        });
    }
    QTimer::singleShot(500, &window, [&window] {
        std::printf("window %dx%d minimum %dx%d\n", window.width(), window.height(), window.minimumWidth(),
                    window.minimumHeight());
        // Output to a pipe or file is buffered, so without this a script reading the size would
        // wait until the program ends.
        std::fflush(stdout);
    });
    // Later than every timer above, so the picture shows their effect. Without --screenshot the
    // window stays open until it is closed by hand.
    shotkit::saveLater(parser, window, 2500);
    return app.exec();
}
