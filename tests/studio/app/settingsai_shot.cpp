// The settings page with a key store that fails, for looking at by eye under Xvfb:
//   studio_app_settingsai_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                              [--view timeout|plain|modelscut|longids|longerror]
// timeout:   the store never answers; the key typed serves the session and the page says the
//            store did not answer in time.
// plain:     an older version left the key in the clear and there is no store to take it.
// modelscut: a stub service on 127.0.0.1 lists more models than the page keeps; the bar says
//            where the list was cut.
// longids:   the same list with three ids too long to offer, one of them 1.5 MB; the bar says
//            where the list was cut and how many names were left out.
// longerror: the stub refuses the model list with a long log as its error message.
#include "common/httpstub.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "services/ai/aikeyring.h"
#include "studio/app/settingspage.h"
#include "tests/services/ai/memorycredentialstore.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    const bool dark = shotkit::setUp(app, parser,
                                     {{"view", "timeout, plain, modelscut, longids or longerror", "view", "timeout"}});
    const QString view = parser.value("view");
    const bool plain = view == QLatin1String("plain");
    const bool longIds = view == QLatin1String("longids");
    const bool fetch = view == QLatin1String("modelscut") || longIds || view == QLatin1String("longerror");
    vtltest::HttpStub stub;
    if (fetch) {
        if (!stub.listen())
            return 1;
        if (view == QLatin1String("modelscut") || longIds) {
            QJsonArray data;
            for (int i = 0; i < 2600; ++i)
                data.append(QJsonObject{{"id", QStringLiteral("org-%1/model-%2").arg(i / 100).arg(i)}});
            if (longIds) {
                data.insert(0, QJsonObject{{"id", QString(1500 * 1024, QLatin1Char('x'))}});
                data.insert(5, QJsonObject{{"id", QStringLiteral("accounts/plant/deployments/").repeated(12)}});
                data.append(QJsonObject{{"id", QString(SettingsPage::kMaxModelIdLength + 1, QLatin1Char('y'))}});
            }
            stub.route("/v1/models", vtltest::HttpStub::text(200, QJsonDocument(QJsonObject{{"data", data}}).toJson()));
        } else {
            const QString line = QStringLiteral("2031-04-07 08:15:02  gateway  upstream refused the request  code 17\n");
            const QJsonObject error{{"error", QJsonObject{{"message", line.repeated(20000)}}}};
            stub.route("/v1/models", vtltest::HttpStub::text(500, QJsonDocument(error).toJson()));
        }
    }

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
    } else if (!fetch) {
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
    if (fetch) {
        page->aiBaseUrlEdit()->setText(stub.origin() + QStringLiteral("/v1"));
        page->aiApiKeyEdit()->setText(QStringLiteral("sk-shot"));
        QTimer::singleShot(300, page, [page] { page->aiRefreshButton()->click(); });
    } else if (!plain) {
        QTimer::singleShot(300, page, [page] {
            page->aiApiKeyEdit()->setText(QStringLiteral("sk-typed-just-now"));
            Q_EMIT page->aiApiKeyEdit()->editingFinished();
        });
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&store] { store.release(); });
    shotkit::saveLater(parser, window, plain ? 1500 : 2600);
    return app.exec();
}
