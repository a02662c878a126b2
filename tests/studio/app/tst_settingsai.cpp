// The settings page's AI group against a chat service stub on 127.0.0.1 and a credential
// store in memory: presets of a provider never used, the key placeholder of local services,
// requests cancelled by typing, the test and refresh bars, the masked key that is kept only
// in the credential store, and the start-up check switch.
#include "studio/app/settingspage.h"

#include "common/httpstub.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/settings/settingcard.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aiservice.h"
#include "services/ai/aisettings.h"
#include "services/ai/memorycredentialstore.h"
#include "studio/app/updatecontrol.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QVBoxLayout>

#include "kit/kittest.h"
#include "studio/app/shellfakes.h"

using namespace vtl;
using vtltest::HttpStub;

namespace {

// Builds the smallest completion body these tests need: one choice whose assistant message carries
// the text. An empty text still gives a well-formed reply, which the "test empty reply" row uses
// to tell a useless answer from an HTTP error.
QByteArray chatReply(const QString &text)
{
    const QJsonObject reply{
        {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"role", "assistant"}, {"content", text}}}}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The ids keep their order in "data", and the refresh rows rely on it: when the current model is
// not listed, the first id is expected in the model field. An empty list gives an empty array, not
// a missing member.
QByteArray modelList(const QStringList &ids)
{
    QJsonArray data;
    for (const QString &id : ids)
        data.append(QJsonObject{{"id", id}, {"object", "model"}});
    return QJsonDocument(QJsonObject{{"object", "list"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// The page in a window of its own, its settings and keys kept apart from the user's.
struct AiPageFixture
{
    // The configuration file is redirected before the page is built, so nothing the page saves
    // through SableConfig reaches another folder. That instance is shared: a second fixture in the
    // same test points it at its own folder. The AI values themselves live in QSettings, which
    // init() clears.
    AiPageFixture()
    {
        SableQt::SableConfig::instance()->setFileName(dir.filePath(QStringLiteral("sable.json")));
        page = new SettingsPage(&window, SettingsLinks());
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.resize(1100, 900);
    }

    // The search goes through all levels below the window and counts bars whether visible or not,
    // so a size of 1 also proves that no second bar was raised.
    QList<SableQt::InfoBar *> bars() const { return window.findChildren<SableQt::InfoBar *>(); }

    // Selects by the id kept as item data, so the tests do not depend on the names shown in the
    // list.
    void chooseProvider(const QString &id) const
    {
        SableQt::ComboBox *combo = page->aiProviderCombo();
        combo->setCurrentIndex(combo->findData(id));
    }

    // The order of these members matters: they are destroyed from last to first, so the window
    // goes, and the page with it, before the folder holding the configuration file is removed.
    QTemporaryDir dir;
    QWidget window;
    SettingsPage *page = nullptr;
};

// Every file under the folder, read whole.
QByteArray allFilesUnder(const QString &folder)
{
    QByteArray all;
    // Hidden files and subfolders are included, because settings may lie in a dot folder or
    // several levels down.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is skipped without a word, so an empty result proves
        // nothing about what the files hold.
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

// Each test builds its own fixture, but three things are shared by all of them: the QSettings
// store, the AiKeyring instance and m_store. init() resets them before a test and cleanup() lets
// background key work finish after it, so a new test must not leave other global state behind.
class TestSettingsAi : public QObject
{
    Q_OBJECT

    QString m_configHome;
    // Registered by address, so it must stay alive while the key ring may use it. Tests fill
    // entries directly before a page exists and mostly read through entriesNow() once key work may
    // be running in the background.
    vtltest::MemoryCredentialStore m_store;

private Q_SLOTS:
    void initTestCase()
    {
        m_configHome = kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // A QSettings built without arguments finds its file through these two names, so they are
        // set before init() creates the first one.
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        setAiCredentialStore(&m_store);
    }

    // The store is a member of this object, so its address is withdrawn before the object goes
    // away.
    void cleanupTestCase() { setAiCredentialStore(nullptr); }

    void init()
    {
        // With nothing stored the page starts on deepseek, which many tests take for granted in
        // keys such as ai/deepseek/model.
        QSettings().clear();
        // The release comes before the wait: a store still blocked would keep the key ring busy
        // for the whole 5000 ms. The wait comes before the assignment below, so that no background
        // call is using the store while it is replaced.
        m_store.release();
        AiKeyring::instance().waitIdle(5000);
        // Assigning a fresh store resets entries, the write count and the failure switches in
        // place; the address stays the same.
        m_store = vtltest::MemoryCredentialStore();
        setAiCredentialStore(&m_store);
    }

    // Qt Test calls this after a failed test too, so a store blocked by a test that returned early
    // is still released.
    void cleanup()
    {
        m_store.release();
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        // Restores the limit that hungKeyStoreFreezesNothing lowers to 3000.
        AiKeyring::instance().setTimeout(5000);
    }

    // The stored provider's values fill the form; building it stores nothing.
    void storedValuesFillTheForm()
    {
        QSettings settings;
        settings.setValue("ai/provider", "moonshot");
        settings.setValue("ai/moonshot/baseUrl", "https://proxy.example.invalid/v1");
        settings.setValue("ai/moonshot/model", "my-own-model");
        settings.sync();
        m_store.entries.insert(QStringLiteral("ai/moonshot/apiKey"), QStringLiteral("sk-stored"));
        // Taken after the direct insert and before the page is built, so any difference later
        // comes from the page.
        const int writes = m_store.writes;
        AiPageFixture f;
        QCOMPARE(f.page->aiProviderCombo()->currentData().toString(), QStringLiteral("moonshot"));
        QCOMPARE(f.page->aiProviderCombo()->count(), aiProviderIds().size());
        QCOMPARE(f.page->aiBaseUrlEdit()->text(), QStringLiteral("https://proxy.example.invalid/v1"));
        QCOMPARE(f.page->aiBaseUrlEdit()->placeholderText(), aiProviderBaseUrl(QStringLiteral("moonshot")));
        QCOMPARE(f.page->aiModelEdit()->text(), QStringLiteral("my-own-model"));
        QCOMPARE(f.page->aiModelEdit()->count(), aiProviderModels(QStringLiteral("moonshot")).size());
        QCOMPARE(f.page->aiModelEdit()->maxVisibleItems(), 10);
        // Read from the store in the background: at once, or as soon as the store answers.
        QTRY_COMPARE(f.page->aiApiKeyEdit()->text(), QStringLiteral("sk-stored"));
        // Compared only after the key has arrived in the field, because filling the field is a
        // moment at which it could wrongly be written back.
        QCOMPARE(m_store.writes, writes);
        QCOMPARE(settings.value("ai/moonshot/model").toString(), QStringLiteral("my-own-model"));

        // An id this build does not know is served as the custom provider.
        settings.setValue("ai/provider", "retired-vendor");
        settings.sync();
        AiPageFixture unknown;
        QCOMPARE(unknown.page->aiProviderCombo()->currentData().toString(), QStringLiteral("custom"));
    }

    // A provider never used shows its presets and stores them at once; the key placeholder
    // says when a local service needs no key.
    void providerNeverUsedShowsItsPresets_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("keyPlaceholder");
        // Qt Test turns plain literals into QString from UTF-8 for these columns, so the non-ASCII
        // placeholders depend on this source being saved as UTF-8.
        QTest::newRow("qwen") << "qwen" << "sk-…";
        QTest::newRow("gemini") << "gemini" << "AIza…";
        QTest::newRow("ollama") << "ollama" << "本地模型服务无需密钥";
        QTest::newRow("lmstudio") << "lmstudio" << "本地模型服务无需密钥";
    }

    void providerNeverUsedShowsItsPresets()
    {
        QFETCH(QString, provider);
        QFETCH(QString, keyPlaceholder);
        AiPageFixture f;
        QCOMPARE(f.page->aiProviderCombo()->currentData().toString(), QStringLiteral("deepseek"));
        QCOMPARE(f.page->aiApiKeyEdit()->placeholderText(), QStringLiteral("sk-…"));
        // The edit is left unfinished, with no Return key. The provider change that follows must
        // still get this key stored, and under deepseek, not under the provider being chosen.
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-deepseek"));

        f.chooseProvider(provider);
        QCOMPARE(f.page->aiBaseUrlEdit()->text(), aiProviderBaseUrl(provider));
        QCOMPARE(f.page->aiBaseUrlEdit()->placeholderText(), aiProviderBaseUrl(provider));
        QCOMPARE(f.page->aiModelEdit()->text(), aiProviderDefaultModel(provider));
        QCOMPARE(f.page->aiModelEdit()->placeholderText(), aiProviderDefaultModel(provider));
        QCOMPARE(f.page->aiModelEdit()->count(), aiProviderModels(provider).size());
        // The key typed for deepseek must not stay in the field, or it would be taken for the new
        // provider's key.
        QCOMPARE(f.page->aiApiKeyEdit()->text(), QString());
        QCOMPARE(f.page->aiApiKeyEdit()->placeholderText(), keyPlaceholder);

        QSettings settings;
        QCOMPARE(settings.value("ai/provider").toString(), provider);
        // The provider id is part of each settings key: for "qwen" this reads ai/qwen/baseUrl.
        QCOMPARE(settings.value(QStringLiteral("ai/%1/baseUrl").arg(provider)).toString(), aiProviderBaseUrl(provider));
        QCOMPARE(settings.value(QStringLiteral("ai/%1/model").arg(provider)).toString(),
                 aiProviderDefaultModel(provider));
        // The first provider keeps its key; the new one has none.
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        QCOMPARE(m_store.entriesNow().value(QStringLiteral("ai/deepseek/apiKey")), QStringLiteral("sk-deepseek"));
        QVERIFY(!m_store.entriesNow().contains(QStringLiteral("ai/%1/apiKey").arg(provider)));

        // Back to the first: its own values, and the cloud key sample again.
        f.chooseProvider(QStringLiteral("deepseek"));
        // A plain comparison without retry: the key must be back as soon as the provider changes,
        // with no turn of the event loop.
        QCOMPARE(f.page->aiApiKeyEdit()->text(), QStringLiteral("sk-deepseek"));
        QCOMPARE(f.page->aiApiKeyEdit()->placeholderText(), QStringLiteral("sk-…"));
        QCOMPARE(f.page->aiBaseUrlEdit()->text(), aiProviderBaseUrl(QStringLiteral("deepseek")));
    }

    // Edits are stored as they are typed; an empty model is stored as the default one.
    void editsAreStoredAtOnce()
    {
        AiPageFixture f;
        // The blanks around the address are deliberate: the stored value is expected without the
        // two in front and the one behind.
        f.page->aiBaseUrlEdit()->setText(QStringLiteral("  https://gateway.example.invalid/v1 "));
        f.page->aiModelEdit()->setText(QString());
        QSettings settings;
        QCOMPARE(settings.value("ai/deepseek/baseUrl").toString(), QStringLiteral("https://gateway.example.invalid/v1"));
        QCOMPARE(settings.value("ai/deepseek/model").toString(), aiProviderDefaultModel(QStringLiteral("deepseek")));
        f.page->aiModelEdit()->setText(QStringLiteral("deepseek-custom"));
        QCOMPARE(settings.value("ai/deepseek/model").toString(), QStringLiteral("deepseek-custom"));
        // Picking from the list stores too.
        f.page->aiModelEdit()->setCurrentIndex(1);
        // Entry 1 is the second in the list, so the provider needs at least two preset models for
        // this check.
        QCOMPARE(settings.value("ai/deepseek/model").toString(), aiProviderModels(QStringLiteral("deepseek")).at(1));
    }

    // The key is masked, and its text goes to the credential store and nowhere else.
    void keyIsMaskedAndKeptOnlyInTheStore()
    {
        AiPageFixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        SableQt::PasswordLineEdit *key = f.page->aiApiKeyEdit();
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        const QString secret = QStringLiteral("sk-4f8e-very-secret");
        key->setFocus();
        QTest::keyClicks(key, secret);
        QCOMPARE(key->text(), secret);
        // displayText() is what the field draws, while text() holds the real key. Looking for a
        // piece of the key also catches a field that masks only part of it.
        QVERIFY(!key->displayText().contains(QStringLiteral("secret")));
        // Written once, when the editing ends, not once per keystroke.
        QCOMPARE(m_store.writes, 0);
        QTest::keyClick(key, Qt::Key_Return);
        // The write runs in the background, so entries and the write count are read only after the
        // key ring is idle.
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        QCOMPARE(m_store.entriesNow().value(QStringLiteral("ai/deepseek/apiKey")), secret);
        QCOMPARE(m_store.writes, 1);

        // Both configuration stores are flushed first, because the search below reads files and
        // would miss values still held in memory.
        QSettings().sync();
        SableQt::SableConfig::instance()->save();
        const QByteArray files = allFilesUnder(m_configHome) + allFilesUnder(f.dir.path());
        // Without this check the two below would also pass if no file had been found or read.
        QVERIFY(!files.isEmpty());
        // The two pieces come from either end of the key, so a copy cut short on one side is found
        // as well.
        QVERIFY(!files.contains("very-secret"));
        QVERIFY(!files.contains("sk-4f8e"));

        // Clearing the field clears the entry, once the typing rests.
        key->clear();
        QTRY_VERIFY(!m_store.entriesNow().contains(QStringLiteral("ai/deepseek/apiKey")));
    }

    // A key the store refuses is said once, not on every edit; the rest is stored, and the
    // session keeps the key.
    void refusedKeyIsSaidOnce()
    {
        AiPageFixture f;
        // Switched on after the page is built, so the refusal meets the write that Return starts.
        m_store.refuseWrites = true;
        QTest::keyClicks(f.page->aiApiKeyEdit(), QStringLiteral("sk-abc"));
        QTest::keyClick(f.page->aiApiKeyEdit(), Qt::Key_Return);
        QTRY_COMPARE(f.bars().size(), 1);
        QList<SableQt::InfoBar *> bars = f.bars();
        QCOMPARE(bars.at(0)->title(), QStringLiteral("API 密钥未保存"));
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Error);
        QCOMPARE(bars.at(0)->content(), QStringLiteral("API 密钥无法安全保存（write refused），只在本次运行中有效"));
        QVERIFY(!m_store.entriesNow().contains(QStringLiteral("ai/deepseek/apiKey")));
        // The refused key is missing from the store but must still be served to the rest of the
        // application during this session.
        QCOMPARE(loadAiSettings().apiKey, QStringLiteral("sk-abc"));
        f.page->aiBaseUrlEdit()->setText(QStringLiteral("https://b.example.invalid/v1"));
        QCOMPARE(QSettings().value("ai/deepseek/baseUrl").toString(), QStringLiteral("https://b.example.invalid/v1"));
        // The field now holds "sk-abce", a changed key, so a new write is tried and refused again.
        QTest::keyClick(f.page->aiApiKeyEdit(), Qt::Key_E);
        QTest::keyClick(f.page->aiApiKeyEdit(), Qt::Key_Return);
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        // waitIdle() covers only the background work; the outcome may still be queued for this
        // thread. Events are processed so that a second bar would have appeared before the count
        // is checked.
        QCoreApplication::processEvents();
        QCOMPARE(f.bars().size(), 1);

        m_store.refuseWrites = false;
        // Adds "d" to "sk-abce". The stored "sk-abced" therefore shows that the letter typed
        // during the refusal was kept too.
        QTest::keyClick(f.page->aiApiKeyEdit(), Qt::Key_D);
        QTest::keyClick(f.page->aiApiKeyEdit(), Qt::Key_Return);
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        QCOMPARE(m_store.entriesNow().value(QStringLiteral("ai/deepseek/apiKey")), QStringLiteral("sk-abced"));
        QCoreApplication::processEvents();
        // Still the first bar from the refusal: a write that succeeds adds none of its own.
        QCOMPARE(f.bars().size(), 1);
    }

    // A key store that never answers freezes nothing: the page is built, edited and switched
    // while each call to the store waits on a thread of its own, and the time-out is shown.
    // The typed key serves the session and reaches the store once it answers.
    void hungKeyStoreFreezesNothing()
    {
        m_store.entries.insert(QStringLiteral("ai/deepseek/apiKey"), QStringLiteral("sk-stored"));
        m_store.block(20000);
        // A call that waited for the store would hold the thread this long: far past the
        // bounds below, which leave a busy machine room.
        AiKeyring::instance().setTimeout(3000);

        // The longest the GUI thread went without turning its event loop.
        QElapsedTimer beat;
        qint64 longest = 0;
        QTimer heart;
        heart.setInterval(5);
        // restart() returns the time since the previous tick and begins the next span. While the
        // loop turns freely the spans stay near the 5 ms interval; if something holds this thread
        // for 400 ms, the next tick reports at least about 400, and the maximum keeps it.
        QObject::connect(&heart, &QTimer::timeout, &heart, [&] {
            longest = qMax(longest, beat.restart());
        });

        QElapsedTimer timer;
        timer.start();
        AiPageFixture f;
        // Building the page is bounded on its own, because the heart timer is not running yet.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The store holds "sk-stored" but cannot answer, so the field has to stay empty instead of
        // waiting.
        QCOMPARE(f.page->aiApiKeyEdit()->text(), QString());

        // Started only now, so that opening the window does not count as a pause.
        beat.start();
        heart.start();
        SableQt::PasswordLineEdit *key = f.page->aiApiKeyEdit();
        key->setFocus();
        QTest::keyClicks(key, QStringLiteral("sk-new"));
        QTest::keyClick(key, Qt::Key_Return);
        // Lets the event loop turn while the write hangs. Without these waits the timer would get
        // no ticks between the steps and would not measure them.
        QTest::qWait(50);
        f.chooseProvider(QStringLiteral("qwen"));
        QTest::qWait(50);
        // Away and back while the write is still pending: the store cannot supply the key, so the
        // one shown must come from the session.
        f.chooseProvider(QStringLiteral("deepseek"));
        QCOMPARE(key->text(), QStringLiteral("sk-new"));

        // The bar is due once the key ring's 3000 ms have passed; the wider limit allows for a
        // slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(f.bars().size(), 1, 20000);
        QCOMPARE(f.bars().at(0)->title(), QStringLiteral("API 密钥未保存"));
        QCOMPARE(f.bars().at(0)->content(),
                 QStringLiteral("API 密钥无法安全保存（系统密钥存储没有及时响应），只在本次运行中有效"));
        QCOMPARE(f.bars().at(0)->duration(), -1);
        // Gives the timer another tick, so that a pause ending just as the bar appeared is also
        // recorded.
        QTest::qWait(100);
        heart.stop();
        // A single call waiting out the time-out on this thread would give about 3000, twice the
        // bound.
        QVERIFY2(longest < 1500, qPrintable(QString::number(longest)));
        // The timing alone could miss a short call, so the store's own count must show that none
        // came from the GUI thread.
        QCOMPARE(m_store.guiThreadCalls(), 0);
        QCOMPARE(loadAiSettings().apiKey, QStringLiteral("sk-new"));

        // The store answers: the late read leaves the typed key, which is written after it.
        m_store.release();
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        QCOMPARE(m_store.entriesNow().value(QStringLiteral("ai/deepseek/apiKey")), QStringLiteral("sk-new"));
        // The late read finds "sk-stored", and letting it into the field would overwrite what was
        // typed in the meantime.
        QCOMPARE(key->text(), QStringLiteral("sk-new"));
    }

    // A key left in the clear by an older version leaves the settings file in every case;
    // when the key store cannot take it, the session keeps it and the page says so.
    void plainKeyLeavesTheSettingsFile_data()
    {
        // "ok" sets neither failure switch below, and an empty message means that no bar is
        // expected.
        QTest::addColumn<QString>("storeMode");
        QTest::addColumn<QString>("message");
        QTest::newRow("store takes it") << "ok" << QString();
        QTest::newRow("no store") << "unavailable"
                                  << "配置文件中以明文保存的 API 密钥已删除，但无法安全保存（没有可用的系统密钥存储），只在本次运行中有效";
        QTest::newRow("store refuses") << "refuse"
                                       << "配置文件中以明文保存的 API 密钥已删除，但无法安全保存（write refused），只在本次运行中有效";
    }

    void plainKeyLeavesTheSettingsFile()
    {
        QFETCH(QString, storeMode);
        QFETCH(QString, message);
        m_store.unavailable = storeMode == QLatin1String("unavailable");
        m_store.refuseWrites = storeMode == QLatin1String("refuse");
        {
            QSettings settings;
            settings.setValue("ai/provider", "moonshot");
            // The old key lies directly under "ai", with no provider in its name. The provider
            // stored beside it decides where the key goes: here to ai/moonshot/apiKey.
            settings.setValue("ai/apiKey", "sk-plain-legacy");
            settings.sync();
        }
        AiPageFixture f;
        QTRY_COMPARE(f.page->aiApiKeyEdit()->text(), QStringLiteral("sk-plain-legacy"));
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        // A bar could be raised from a queued event, so events run before the success case checks
        // that there is none.
        QCoreApplication::processEvents();
        QSettings settings;
        settings.sync();
        QVERIFY(!settings.contains("ai/apiKey"));
        // contains() looks up just one name, while this search of the raw files also finds the
        // text under any other name.
        QVERIFY(!allFilesUnder(m_configHome).contains("sk-plain-legacy"));
        if (message.isEmpty()) {
            QVERIFY(f.bars().isEmpty());
            QCOMPARE(m_store.entriesNow().value(QStringLiteral("ai/moonshot/apiKey")), QStringLiteral("sk-plain-legacy"));
            return;
        }
        QTRY_COMPARE(f.bars().size(), 1);
        QCOMPARE(f.bars().at(0)->title(), QStringLiteral("API 密钥未保存"));
        QCOMPARE(f.bars().at(0)->content(), message);
        // The file no longer has the key and the store did not take it, so this can come only from
        // the session.
        QCOMPARE(loadAiSettings().apiKey, QStringLiteral("sk-plain-legacy"));
    }

    // The connection test and the model refresh against the stub, with their bars.
    void testAndRefreshShowTheirBars_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("model");
        // Read from the presets, so the rows stay valid when the default model changes.
        const QString deflt = aiProviderDefaultModel(QStringLiteral("deepseek"));
        // Qt Test checks the type of each value against its column, so the enum values are
        // converted to int to match the "kind" column.
        QTest::newRow("test works") << "test" << 200 << chatReply("OK") << "AI 连接成功"
                                    << int(SableQt::InfoBarIcon::Success) << 3000
                                    << QStringLiteral("连接成功（模型：%1）").arg(deflt) << deflt;
        // The server's own message is expected after the status. The 404 row sends "{}", with no
        // message, and its text ends at the status.
        QTest::newRow("test refused key") << "test" << 401 << QByteArray(R"({"error":{"message":"bad key"}})")
                                          << "AI 连接失败" << int(SableQt::InfoBarIcon::Error) << 5000
                                          << "认证失败 (HTTP 401): bad key" << deflt;
        // Status 200 is not enough: a reply without text must count as a failed connection.
        QTest::newRow("test empty reply") << "test" << 200 << chatReply("") << "AI 连接失败"
                                          << int(SableQt::InfoBarIcon::Error) << 5000
                                          << "接口未返回有效的模型回复，请检查接口地址和模型。" << deflt;
        // The current model stands in the middle of the list, so keeping it cannot be confused
        // with simply taking the first entry.
        QTest::newRow("refresh keeps the current model")
            << "refresh" << 200 << modelList({"deepseek-x", deflt, "deepseek-y"}) << "模型列表已更新"
            << int(SableQt::InfoBarIcon::Success) << 3000 << "已获取 3 个模型" << deflt;
        // The current model is missing here, so the first id returned replaces it.
        QTest::newRow("refresh without the current model")
            << "refresh" << 200 << modelList({"deepseek-x", "deepseek-y"}) << "模型列表已更新"
            << int(SableQt::InfoBarIcon::Success) << 3000 << "已获取 2 个模型"
            << "deepseek-x";
        // A valid answer with no models is an error and must leave the current model in place.
        QTest::newRow("refresh, empty list") << "refresh" << 200 << modelList({}) << "获取模型列表失败"
                                             << int(SableQt::InfoBarIcon::Error) << 4000
                                             << "服务端未返回可用模型列表" << deflt;
        QTest::newRow("refresh, server error") << "refresh" << 404 << QByteArray("{}") << "获取模型列表失败"
                                               << int(SableQt::InfoBarIcon::Error) << 4000
                                               << "接口地址或模型不存在 (HTTP 404)" << deflt;
    }

    void testAndRefreshShowTheirBars()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(int, duration);
        QFETCH(QString, content);
        QFETCH(QString, model);

        HttpStub stub;
        QVERIFY(stub.listen());
        // Both routes give the same answer, and the count of requests further down shows that the
        // action used just one of them.
        stub.route("/v1/chat/completions", HttpStub::text(status, body));
        stub.route("/v1/models", HttpStub::text(status, body));
        AiPageFixture f;
        f.page->aiBaseUrlEdit()->setText(stub.origin() + QStringLiteral("/v1"));
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-stub"));

        // The casts give both branches one type, so the rest of the test can treat the two buttons
        // alike.
        QAbstractButton *button = action == QLatin1String("test")
            ? static_cast<QAbstractButton *>(f.page->aiTestButton())
            : static_cast<QAbstractButton *>(f.page->aiRefreshButton());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        if (action == QLatin1String("test"))
            QCOMPARE(f.page->aiTestButton()->text(), QStringLiteral("测试中…"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 10000);
        QCOMPARE(f.page->aiTestButton()->text(), QStringLiteral("测试连接"));

        // Read once, without retry: the bar must already be there when the button is enabled
        // again.
        const QList<SableQt::InfoBar *> bars = f.bars();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->title(), title);
        QCOMPARE(int(bars.at(0)->kind()), kind);
        QCOMPARE(bars.at(0)->duration(), duration);
        QCOMPARE(bars.at(0)->content(), content);
        QCOMPARE(f.page->aiModelEdit()->text(), model);
        // The field and the settings must agree. In the row without the current model, both must
        // have moved to "deepseek-x".
        QCOMPARE(QSettings().value("ai/deepseek/model").toString(), model);

        // The request went to the stub with the key in its own header only.
        QCOMPARE(stub.requests.size(), 1);
        const HttpStub::Request &request = stub.requests.constFirst();
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-stub"));
        QVERIFY(!request.body.contains("sk-stub"));
        QVERIFY(!request.path.contains("sk-stub"));
        if (action == QLatin1String("refresh") && kind == int(SableQt::InfoBarIcon::Success)) {
            QStringList listed;
            for (int i = 0; i < f.page->aiModelEdit()->count(); ++i)
                listed << f.page->aiModelEdit()->itemText(i);
            // A count of 1 means that the fetched id was added and not listed twice, as could
            // happen when it also becomes the current model.
            QCOMPARE(listed.join(QLatin1Char(',')).count(QStringLiteral("deepseek-x")), 1);
        }
    }

    // Typing into the address (or the key) while a request runs cancels it silently.
    void typingCancelsARunningRequest_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("field");
        QTest::newRow("test, address") << "test" << "address";
        QTest::newRow("test, key") << "test" << "key";
        QTest::newRow("refresh, address") << "refresh" << "address";
    }

    void typingCancelsARunningRequest()
    {
        QFETCH(QString, action);
        QFETCH(QString, field);
        HttpStub stub;
        QVERIFY(stub.listen());
        // The body is held back, so the request cannot finish by itself and is still running when
        // the key is pressed.
        HttpStub::Response answer = HttpStub::text(200, chatReply("OK"));
        answer.sendOnly = 0; // headers only, then silence
        stub.route("/v1/chat/completions", answer);
        stub.route("/v1/models", answer);
        AiPageFixture f;
        f.page->aiBaseUrlEdit()->setText(stub.origin() + QStringLiteral("/v1"));
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-stub"));
        // The page keeps one service for the test and another for the model list, so the spies
        // must watch the one the action uses.
        AiService *service = action == QLatin1String("test") ? f.page->aiTestService() : f.page->aiModelService();
        QSignalSpy tested(service, &AiService::testFinished);
        QSignalSpy fetched(service, &AiService::modelsFetched);

        if (action == QLatin1String("test"))
            QTest::mouseClick(f.page->aiTestButton(), Qt::LeftButton);
        else
            QTest::mouseClick(f.page->aiRefreshButton(), Qt::LeftButton);
        // Waits until the request has reached the stub, so that the typing cancels one really
        // under way and not one still to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(stub.requests.size(), 1, 10000);
        QVERIFY(service->isBusy());

        if (field == QLatin1String("address"))
            QTest::keyClick(f.page->aiBaseUrlEdit(), Qt::Key_Slash);
        else
            QTest::keyClick(f.page->aiApiKeyEdit(), Qt::Key_X);
        // No wait before these checks: the cancel and the reset of both buttons must be done when
        // the key press returns.
        QVERIFY(!service->isBusy());
        QVERIFY(f.page->aiTestButton()->isEnabled());
        QCOMPARE(f.page->aiTestButton()->text(), QStringLiteral("测试连接"));
        QVERIFY(f.page->aiRefreshButton()->isEnabled());
        // Leaves time for a late signal or bar, since checking for nothing at once would prove
        // little.
        QTest::qWait(300);
        QCOMPARE(tested.size(), 0);
        QCOMPARE(fetched.size(), 0);
        QVERIFY(f.bars().isEmpty());
    }

    // The model field is edited without cancelling anything.
    void modelEditsDoNotCancel()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        HttpStub::Response answer = HttpStub::text(200, chatReply("OK"));
        answer.sendOnly = 0;
        stub.route("/v1/chat/completions", answer);
        AiPageFixture f;
        f.page->aiBaseUrlEdit()->setText(stub.origin());
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-stub"));
        QTest::mouseClick(f.page->aiTestButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(stub.requests.size(), 1, 10000);
        f.page->aiModelEdit()->setText(QStringLiteral("other"));
        // The test keeps running with the model it was started with; only the address, the key and
        // the provider make a running request pointless.
        QVERIFY(f.page->aiTestService()->isBusy());
        QVERIFY(!f.page->aiTestButton()->isEnabled());
        // A provider change resets it.
        f.chooseProvider(QStringLiteral("ollama"));
        QVERIFY(!f.page->aiTestService()->isBusy());
        QVERIFY(f.page->aiTestButton()->isEnabled());
    }

    // A cloud provider without a key fails before sending, with the service's own message.
    void missingKeyFailsBeforeSending()
    {
        HttpStub stub;
        QVERIFY(stub.listen());
        AiPageFixture f;
        // Only the address is set; init() left the credential store empty, so there is no key from
        // anywhere.
        f.page->aiBaseUrlEdit()->setText(stub.origin());
        QTest::mouseClick(f.page->aiTestButton(), Qt::LeftButton);
        QTRY_COMPARE(f.bars().size(), 1);
        QCOMPARE(f.bars().at(0)->title(), QStringLiteral("AI 连接失败"));
        QCOMPARE(f.bars().at(0)->content(), QStringLiteral("请先填写 API 密钥"));
        // The stub is listening at the very address in use, so a request that did go out would be
        // recorded here.
        QVERIFY(stub.requests.isEmpty());
    }

    // The start-up check switch shows the control's setting and changes it.
    void startupCheckSwitch_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void startupCheckSwitch()
    {
        QFETCH(bool, stored);
        AiPageFixture f;
        SableQt::SwitchSettingCard *card = f.page->startupCheckCard();
        // Without an update control there is nothing to switch, so the card starts disabled.
        QVERIFY(!card->isEnabled());

        QWidget host;
        // Declared after the fixture and the host, so it is destroyed first, and the page is still
        // alive when its control goes.
        ReleaseUpdateControl control(&host);
        // Set before the page gets the control, so the card must take over an existing value and
        // cannot rely on a change signal.
        control.setCheckAtStartup(stored);
        f.page->setUpdateControl(&control);
        QVERIFY(card->isEnabled());
        QCOMPARE(card->isChecked(), stored);
        QCOMPARE(QSettings().value("update/checkAtStartup").toBool(), stored);
        // The other direction: the card must change both the control and the stored setting.
        // Running with both start values rules out a card that always ends up in the same state.
        card->setChecked(!stored);
        QCOMPARE(control.checkAtStartup(), !stored);
        QCOMPARE(QSettings().value("update/checkAtStartup").toBool(), !stored);
    }
};

// The class is declared in this source file, so the moc output has to be included here for its
// signal and slot code to be compiled.
QTEST_MAIN(TestSettingsAi)
#include "tst_settingsai.moc"
