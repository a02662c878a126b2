// A second process for the tests that need a real X server (Xvfb, started by the test):
//   copy <fixture.json>  copies the fixture's widgets, says "copied", then answers
//                        "paste" (the pasted widgets as one JSON line) and "quit"
//   paste                pastes into an empty project, prints the widgets, exits
//   pan                  a design view at (0, 0), says "ready <hscroll> <vscroll>", then
//                        answers "report" ("<x> <y> <hscroll> <vscroll> <menus> <panning>")
//                        and "quit"
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/designview.h"
#include "studio/designer/widgetclipboard.h"

#include "tests/studio/designer/childlines.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTextStream>


using namespace vtl;
using childlines::onCommands;
using childlines::say;

namespace {

QByteArray pasted()
{
    Project project;
    DesignScene scene;
    WidgetClipboard clipboard;
    QString title;
    QString content;
    if (!clipboard.pasteWidgets(project, scene, &title, &content))
        return "warning " + title.toUtf8();
    return QJsonDocument(scene.widgetsJson()).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);

    if (mode == QLatin1String("paste")) {
        say(pasted());
        return 0;
    }

    if (mode == QLatin1String("copy")) {
        QFile file(args.value(2));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        const QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
        Project project;
        project.widgets = fixture.value(QStringLiteral("widgets")).toArray();
        project.enumTables = fixture.value(QStringLiteral("enumTables")).toObject();
        project.frameTemplates = fixture.value(QStringLiteral("frameTemplates")).toObject();
        // Widgets die before the application object, so the scene lives on the stack.
        DesignScene scene;
        if (!scene.loadProject(project.widgets))
            return 3;
        for (CanvasItem *item : scene.topLevelItems())
            item->setSelected(true);
        WidgetClipboard clipboard;
        clipboard.copySelection(project, scene);
        onCommands(&app, [](const QByteArray &line) {
            if (line == "paste")
                say(pasted());
            else if (line == "quit")
                QCoreApplication::exit(0);
        });
        say("copied");
        return app.exec();
    }

    if (mode == QLatin1String("pan")) {
        DesignScene scene;
        scene.setCanvasSize(QSize(3000, 3000));
        scene.loadProject(QJsonDocument::fromJson(
                               R"([{"id":"a","type":"Label","geometry":{"x":100,"y":100,"w":120,"h":30}}])")
                               .array());
        DesignView view(&scene);
        setUpDesignView(&view);
        view.setWindowFlag(Qt::FramelessWindowHint);
        int menus = 0;
        view.setContextMenuHandler([&menus](const QPoint &, const QPointF &, bool) { ++menus; });
        view.setGeometry(0, 0, 800, 600);
        view.show();
        view.horizontalScrollBar()->setValue(0);
        view.verticalScrollBar()->setValue(0);
        CanvasItem *item = scene.itemById(QStringLiteral("a"));
        onCommands(&app, [&](const QByteArray &line) {
            if (line == "report") {
                say(QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(item->pos().x())
                        .arg(item->pos().y())
                        .arg(view.horizontalScrollBar()->value())
                        .arg(view.verticalScrollBar()->value())
                        .arg(menus)
                        .arg(view.isPanning() ? 1 : 0)
                        .toUtf8());
            } else if (line == "quit") {
                QCoreApplication::exit(0);
            }
        });
        say(QStringLiteral("ready %1 %2")
                .arg(view.horizontalScrollBar()->value())
                .arg(view.verticalScrollBar()->value())
                .toUtf8());
        return app.exec();
    }
    return 1;
}
