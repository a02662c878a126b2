// The settings page after a change whose save failed (the settings file is a FIFO), for
// looking at by eye under Xvfb:
//   studio_app_settingssave_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
#include "studio/app/settingspage.h"
#include "kit/common/sableconfig.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/settings/settingcard.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    shotkit::keepSettingsIn(settingsFolder);
    QCommandLineParser parser;
    const bool dark = shotkit::setUp(app, parser);

    const QString file = settingsFolder.filePath(QStringLiteral("sable.json"));
    ::mkfifo(QFile::encodeName(file).constData(), 0600);
    SableQt::SableConfig::instance()->setFileName(file);

    QWidget window;
    shotkit::paintPageBackground(window, dark);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SettingsPage(&window, SettingsLinks());
    layout->addWidget(page);
    shotkit::showWindow(window, QSize(1100, 760));
    // A language change: the look the shot asked for stays.
    QTimer::singleShot(300, page, [page] {
        SableQt::ComboBox *combo = page->languageCard()->comboBox();
        combo->setCurrentIndex(combo->currentIndex() == 2 ? 1 : 2);
    });
    shotkit::saveLater(parser, window, 1500);
    return app.exec();
}
