// The user guide or a field help dialog over a plain window, for looking at by eye:
//   gui_guide_shot [--theme light|dark] [--language zh_CN|en_US] [--help-topic key]
//                  [--anchor name] [--screenshot file.png]
#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/fieldhelp.h"
#include "gui/userguide.h"
#include "kit/components/basic/label.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace vtl;

// Shows either one help topic or the whole guide over a plain window, then hands over to the event
// loop. The window comes first because it is the parent of whichever dialog opens. A help topic
// wins over the guide, and --anchor is then ignored.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser,
                   {{"help-topic", "show this help topic instead of the guide", "key"},
                    {"anchor", "scroll the guide to this anchor", "name"}});

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new SableQt::BodyLabel(&window);
    label->setText(QStringLiteral("Vantelo Studio"));
    layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    shotkit::showWindow(window, QSize(1100, 860));

    if (parser.isSet("help-topic")) {
        const std::optional<HelpTopic> topic = findHelpTopic(parser.value("help-topic"));
        // An unknown key ends the program with code 2 before saveLater is reached.
        if (!topic)
            return 2;
        showFieldHelp(helpTip(*topic), &window);
    } else {
        AppDialog *guide = showUserGuide(&window, {});
        // The text browser is looked up inside the returned dialog, so the guide must exist before
        // it can be scrolled.
        if (parser.isSet("anchor"))
            guide->findChild<QTextBrowser *>()->scrollToAnchor(parser.value("anchor"));
    }

    shotkit::saveLater(parser, window, 800);
    return app.exec();
}
