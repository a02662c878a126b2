// The user guide or a field help dialog over a plain window, for looking at by eye:
//   gui_guide_shot [--theme light|dark] [--language zh_CN|en_US] [--help-topic key]
//                  [--anchor name] [--screenshot file.png]
#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/fieldhelp.h"
#include "gui/language.h"
#include "gui/userguide.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"theme", "light or dark", "theme", "light"});
    parser.addOption({"language", "zh_CN or en_US", "language", "zh_CN"});
    parser.addOption({"help-topic", "show this help topic instead of the guide", "key"});
    parser.addOption({"anchor", "scroll the guide to this anchor", "name"});
    parser.addOption({"screenshot", "save the window to this file and quit", "file"});
    parser.process(app);

    installLanguage(&app, parser.value("language"));
    const bool dark = parser.value("theme").compare("dark", Qt::CaseInsensitive) == 0;
    SableQt::ThemeManager::instance()->setTheme(dark ? SableQt::Theme::Dark : SableQt::Theme::Light);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    auto *layout = new QVBoxLayout(&window);
    auto *label = new SableQt::BodyLabel(&window);
    label->setText(QStringLiteral("Vantelo Studio"));
    layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    window.resize(1100, 860);
    window.show();

    if (parser.isSet("help-topic")) {
        const std::optional<HelpTopic> topic = findHelpTopic(parser.value("help-topic"));
        if (!topic)
            return 2;
        showFieldHelp(helpTip(*topic), &window);
    } else {
        AppDialog *guide = showUserGuide(&window, {});
        if (parser.isSet("anchor"))
            guide->findChild<QTextBrowser *>()->scrollToAnchor(parser.value("anchor"));
    }

    const QString shot = parser.value("screenshot");
    if (!shot.isEmpty()) {
        QTimer::singleShot(800, &window, [&window, shot] {
            QCoreApplication::exit(window.grab().save(shot) ? 0 : 1);
        });
    }
    return app.exec();
}
