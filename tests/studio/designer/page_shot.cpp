// The whole design page on a project file, one widget selected so that its form shows in the
// property panel, for looking at by eye (and comparing before and after a change):
//   studio_designer_page_shot --project file.orvp [--select id] [--theme light|dark]
//                             [--language zh_CN|en_US] [--screenshot file.png]
//                             [--open large.orvp] [--undo-delete]
// With --open the page then opens that file, its progress shown at once: a shot taken while
// it is read or made shows the progress box. With --undo-delete every widget is deleted and
// the delete undone, its progress shown at once: on a large project the shot shows that box.
#include "core/project/project.h"
#include "studio/app/startup.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir settings;
    shotkit::keepSettingsIn(settings);
    QCommandLineParser parser;
    shotkit::setUp(app, parser, {{"project", "the project file to show", "file"},
                                 {"select", "the id of the widget to select", "id"},
                                 {"open", "a file to open after the first, with its progress shown", "file"},
                                 {"undo-delete", "delete every widget and undo that, with its progress shown", ""}});
    vtl::installStudioEditors();

    vtl::Project project;
    QString error;
    if (!vtl::loadProjectFileForEditing(parser.value("project"), project, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    vtl::DesignerPage page;
    if (!page.loadProject(project))
        return 1;
    shotkit::showWindow(page, QSize(1500, 900));
    const QString id = parser.value("select");
    QTimer::singleShot(300, &page, [&page, id] {
        if (!id.isEmpty())
            page.scene()->selectIds({id});
    });
    const QString later = parser.value("open");
    if (!later.isEmpty()) {
        QTimer::singleShot(500, &page, [&page, later] {
            page.setProgressDelay(0);
            page.openProject(later);
        });
    }
    if (parser.isSet("undo-delete")) {
        QTimer::singleShot(500, &page, [&page] {
            page.scene()->selectItems(page.scene()->topLevelItems());
            page.scene()->deleteSelection();
            page.setProgressDelay(0);
            page.undoAction()->trigger();
        });
    }
    shotkit::saveLater(parser, page, 2500);
    return app.exec();
}
