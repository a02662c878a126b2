// A design page in a process of its own, for the tests that drive it through a real X
// server (Xvfb, started by the test):
//   keys   a page with five recorded changes and the focus in the palette's search field;
//          says "ready <index>", then answers "report" ("<index> <repeats> <search text>",
//          repeats = presses of Z seen, flagged as repeats or not) and "quit"
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designerpage.h"
#include "studio/designer/designscene.h"
#include "studio/designer/widgetpalette.h"
#include "kit/components/edit/lineedit.h"

#include "tests/studio/designer/childlines.h"

#include <QApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>


using namespace vtl;
using childlines::onCommands;
using childlines::say;

namespace {

// Counts the presses of Z that reach any widget while the key is held. Whether the platform
// flags a repeat as one depends on how soon the window reads the server's events: an idle
// window often reads a repeat's release before its press arrives and sees two plain events.
class RepeatCounter : public QObject
{
public:
    int repeats = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Z)
                ++repeats;
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().value(1) != QLatin1String("keys"))
        return 1;

    DesignerPage page;
    RepeatCounter counter;
    // The filter installed last runs first: this one sees every press the page sees.
    app.installEventFilter(&counter);
    Project project;
    project.widgets = QJsonDocument::fromJson(
                          R"([{"id":"a","type":"Label","geometry":{"x":10,"y":10,"w":120,"h":30},"properties":{"text":"A"}}])")
                          .array();
    if (!page.loadProject(project))
        return 3;
    for (const char *text : {"A1", "A2", "A3", "A4", "A5"}) {
        page.scene()->itemById(QStringLiteral("a"))->setProperty(QStringLiteral("text"), QString::fromLatin1(text));
        Q_EMIT page.scene()->modified(QString());
    }
    page.setWindowFlag(Qt::FramelessWindowHint);
    page.setGeometry(0, 0, 1200, 800);
    page.show();
    page.activateWindow();
    QLineEdit *field = page.palette()->searchField();

    onCommands(&app, [&](const QByteArray &line) {
        if (line == "report") {
            say(QStringLiteral("%1 %2 %3")
                    .arg(page.history().index())
                    .arg(counter.repeats)
                    .arg(field->text().isEmpty() ? QStringLiteral("-") : field->text())
                    .toUtf8());
        } else if (line == "quit") {
            QCoreApplication::exit(0);
        }
    });
    // Once the window is mapped and active, the field takes the focus.
    QTimer::singleShot(300, &page, [&] {
        page.activateWindow();
        field->setFocus();
        field->setText(QStringLiteral("abc"));
        say(QStringLiteral("ready %1").arg(page.history().index()).toUtf8());
    });
    return app.exec();
}
