// The send configuration editor over a plain window, for looking at by eye:
//   studio_send_shot [--theme light|dark] [--language zh_CN|en_US]
//                    [--show hexfields|hexparts|can|modbus|sequence|text|s7] [--screenshot file.png]
#include "studio/designer/canvasitem.h"
#include "studio/send/frametemplateeditor.h"
#include "tests/shotkit.h"

#include "sendtestkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // setUp() has to come before any parser.value() call, since it is given the parser and the
    // extra option. Without --show the choice is "hexfields"; a name showcase() does not know is
    // passed on and ends as its text command.
    shotkit::setUp(app, parser, {{"show", "hexfields, hexparts, can, modbus, sequence, text or s7", "show", "hexfields"}});

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.resize(1440, 900); // the Studio window's preferred size
    window.move(0, 0);
    window.show();

    const QString which = parser.value("show");
    const Project project = sendtest::showcasePlant();
    const QMap<QString, CommandInputSample> samples = sendtest::showcaseSamples();
    // The CAN database is read for the CAN view alone, so a fixture that does not load cannot stop
    // the other views.
    QList<CanPreviewSource> sources;
    if (which == QLatin1String("can"))
        sources.append(sendtest::canSource());

    CanvasItem item(QStringLiteral("PushButton"), sendtest::showcase(which), QStringLiteral("sendButton"), QString());
    // The item and the window live on main's stack until exec() returns, so the pointers handed
    // over stay valid while the event loop runs. The callback ignores its arguments and answers
    // with a default verdict.
    openFrameTemplateEditor(&item, project, sources, samples, true, &window,
                            [](const QJsonObject &, const QMap<QString, PendingCommandInput> &) {
                                return SendConfigurationVerdict{};
                            });
    shotkit::saveLater(parser, window, 1500);
    return app.exec();
}
