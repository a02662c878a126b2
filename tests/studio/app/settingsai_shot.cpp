// The settings page with a key store that fails, for looking at by eye under Xvfb:
//   studio_app_settingsai_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                              [--view timeout|plain]
// timeout: the store never answers; the key typed serves the session and the page says the
//          store did not answer in time.
// plain:   an older version left the key in the clear and there is no store to take it.
#include "services/ai/aikeyring.h"
#include "studio/app/settingspage.h"
#include "kit/components/edit/lineedit.h"
#include "tests/services/ai/memorycredentialstore.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace vtl;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    shotkit::keepSettingsIn(settingsFolder);
    QCommandLineParser parser;
    const bool dark = shotkit::setUp(app, parser, {{"view", "timeout or plain", "view", "timeout"}});
    const bool plain = parser.value("view") == QLatin1String("plain");

    vtltest::MemoryCredentialStore store;
    vtltest::ScopedCredentialStore scope(&store);
    {
        QSettings settings;
        settings.setValue(QStringLiteral("ai/provider"), QStringLiteral("deepseek"));
        if (plain)
            settings.setValue(QStringLiteral("ai/apiKey"), QStringLiteral("sk-left-in-the-clear"));
    }
    if (plain) {
        store.unavailable = true;
    } else {
        store.block(60000);
        AiKeyring::instance().setTimeout(1200);
    }

    QWidget window;
    shotkit::paintPageBackground(window, dark);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SettingsPage(&window, SettingsLinks());
    layout->addWidget(page);
    shotkit::showWindow(window, QSize(1100, 760));
    if (!plain) {
        QTimer::singleShot(300, page, [page] {
            page->aiApiKeyEdit()->setText(QStringLiteral("sk-typed-just-now"));
            Q_EMIT page->aiApiKeyEdit()->editingFinished();
        });
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&store] { store.release(); });
    shotkit::saveLater(parser, window, plain ? 1500 : 2600);
    return app.exec();
}
