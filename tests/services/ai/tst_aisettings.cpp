// The AI provider presets and the per-user settings: defaults, unknown ids, the move from the
// older flat layout, and the API key kept out of every file and log in the clear.
#include "common/files.h"
#include "common/httpstub.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aiservice.h"
#include "services/ai/aisettings.h"
#include "services/ai/memorycredentialstore.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vtl;
using vtltest::MemoryCredentialStore;
using vtltest::ScopedCredentialStore;

using Entries = QMap<QString, QString>;

namespace {

// A message handler is a plain function with no object behind it, so the lines it catches have to
// go to a variable at file level. The sentinel test clears the list before it installs the
// handler.
QStringList capturedLog;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog.append(message);
}

// Every key of the settings file as key=value, sorted.
QStringList settingsContent(QSettings &settings)
{
    // The result does not depend on the order of the file, so expected lists must be written in
    // sorted order. A line "qwen\model=kept" under [ai] comes out as "ai/qwen/model=kept".
    QStringList lines;
    for (const QString &key : settings.allKeys())
        lines << key + QLatin1Char('=') + settings.value(key).toString();
    lines.sort();
    return lines;
}

} // namespace

// The tests share one configuration folder, one memory store and the AiKeyring singleton, which
// remembers keys between calls. init() and cleanup() therefore bring file, store and keyring back
// to a known state around each test function and each data row.
class TestAiSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;
    // The keyring is given the address of this object, so tests change or reassign it in place and
    // do not swap it for another one.
    MemoryCredentialStore m_store;

    QString settingsPath() const
    {
        // The folder and file name repeat the organization and application names set in
        // initTestCase(), with the suffix QSettings gives native files on Unix. Change them
        // together, or the tests write and read a file the settings code does not use.
        return m_config.path() + QStringLiteral("/Vantelo/Vantelo Studio.conf");
    }

    // What counts as not holding the caller, with room for a busy machine whose settings
    // file takes a while to reach the disk: a caller held by the store would wait out the
    // time-out below, or the store's whole hang.
    static constexpr qint64 kQuickMs = 1000;
    // This has to stay clearly above kQuickMs, so that a call which waited for the time-out fails
    // the quick check (2000 against 1000), and below the five seconds QTRY_COMPARE waits by
    // default, so that the time-out is still seen.
    static constexpr int kStoreTimeoutMs = 2000;

    // The settings once the store has answered the reads the load starts.
    static AiSettings settledSettings()
    {
        // The first load starts the key reads and its result is dropped. The second one, after the
        // keyring has gone idle, finds the answers, so a test of the key does not depend on how
        // fast the read was.
        loadAiSettings();
        AiKeyring::instance().waitIdle(5000);
        return loadAiSettings();
    }

    // An empty store, and a session that knows no key.
    void freshStore()
    {
        // The order matters: a store still blocked by the previous test has to be released before
        // the keyring can become idle, and the keyring has to be idle before the store object is
        // overwritten, since a pending call may be using it.
        m_store.release();
        AiKeyring::instance().waitIdle(5000);
        m_store = MemoryCredentialStore();
        setAiCredentialStore(&m_store);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // The environment variable and both QSettings paths point into the temporary folder before
        // the first QSettings object exists. Qt works its paths out early and keeps them, so a
        // later change could leave the tests on the real settings of whoever runs them.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        setAiCredentialStore(&m_store);
    }

    // The store is a member of the test object, while the keyring is reached through instance()
    // and may live longer. Taking the pointer away keeps it from being left with a destroyed
    // store.
    void cleanupTestCase() { setAiCredentialStore(nullptr); }

    void init()
    {
        QFile::remove(settingsPath());
        freshStore();
    }

    void cleanup()
    {
        // A test that ends, or fails half way, with the store blocked would keep the keyring busy.
        // Releasing the store first lets the wait below succeed, and the last line undoes the
        // shorter time-out of the hung store test.
        m_store.release();
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        AiKeyring::instance().setTimeout(5000);
    }

    // The last two rows expect just what "custom" gives: no address, the same first model and nine
    // models. Ids are matched with their case, so "DeepSeek" is as unknown as "foo".
    void presetsPerProvider_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("defaultModel");
        QTest::addColumn<int>("modelCount");
        QTest::addColumn<bool>("local");
        QTest::newRow("deepseek") << "deepseek" << "https://api.deepseek.com/v1" << "deepseek-v4-pro" << 5 << false;
        QTest::newRow("qwen") << "qwen" << "https://dashscope.aliyuncs.com/compatible-mode/v1" << "qwen4-max" << 7
                              << false;
        QTest::newRow("zhipu") << "zhipu" << "https://open.bigmodel.cn/api/paas/v4" << "glm-5.4" << 5 << false;
        QTest::newRow("doubao") << "doubao" << "https://ark.cn-beijing.volces.com/api/v3" << "doubao-2.0-pro" << 4
                                << false;
        QTest::newRow("gemini") << "gemini" << "https://generativelanguage.googleapis.com/v1beta/openai"
                                << "gemini-4-argon" << 6 << false;
        QTest::newRow("ollama") << "ollama" << "http://127.0.0.1:11434/v1" << "qwen4:14b" << 8 << true;
        QTest::newRow("lmstudio") << "lmstudio" << "http://127.0.0.1:1234/v1" << "qwen4-14b-instruct" << 4 << true;
        QTest::newRow("custom") << "custom" << "" << "gpt-6.2-astra" << 9 << false;
        QTest::newRow("unknown id") << "foo" << "" << "gpt-6.2-astra" << 9 << false;
        QTest::newRow("other case is unknown") << "DeepSeek" << "" << "gpt-6.2-astra" << 9 << false;
    }

    void presetsPerProvider()
    {
        QFETCH(QString, id);
        QFETCH(QString, baseUrl);
        QFETCH(QString, defaultModel);
        QFETCH(int, modelCount);
        QFETCH(bool, local);
        QCOMPARE(aiProviderBaseUrl(id), baseUrl);
        QCOMPARE(aiProviderDefaultModel(id), defaultModel);
        QCOMPARE(aiProviderModels(id).size(), modelCount);
        // The default model has to head the list. constFirst() must not be called on an empty
        // list; the count check before it leaves the function on a mismatch, and no row expects
        // zero models.
        QCOMPARE(aiProviderModels(id).constFirst(), defaultModel);
        QCOMPARE(isLocalAiProvider(id), local);
    }

    void presetListAndNames()
    {
        // The comparison covers the order as well as the ids, so a provider inserted or moved in
        // the list needs the same change here.
        QCOMPARE(aiProviderIds(),
                 QStringList({"deepseek", "qwen", "siliconflow", "zhipu", "moonshot", "doubao", "openai", "gemini",
                              "ollama", "lmstudio", "custom"}));
        QCOMPARE(aiProviderModels(QStringLiteral("custom")), aiProviderModels(QStringLiteral("anything")));
        QCOMPARE(aiProviderDisplayName(QStringLiteral("nope")), QStringLiteral("自定义 OpenAI 兼容"));
        QCOMPARE(aiProviderDisplayName(QStringLiteral("openai")), QStringLiteral("OpenAI"));
        // Every cloud preset is a secure address.
        for (const QString &id : aiProviderIds()) {
            const QString base = aiProviderBaseUrl(id);
            // Two exceptions are allowed: an empty address, as "custom" has, and plain http for
            // the providers on the local machine.
            QVERIFY2(base.isEmpty() || base.startsWith(QLatin1String("https://")) || isLocalAiProvider(id),
                     qPrintable(id));
        }
    }

    void freshSettingsGiveTheDefaultProvider()
    {
        // One load is enough here. The store is empty, so the key is empty whether or not the read
        // has been answered yet.
        const AiSettings settings = loadAiSettings();
        QCOMPARE(settings.provider, QStringLiteral("deepseek"));
        QCOMPARE(settings.baseUrl, aiProviderBaseUrl(QStringLiteral("deepseek")));
        QCOMPARE(settings.model, QStringLiteral("deepseek-v4-pro"));
        QCOMPARE(settings.apiKey, QString());
    }

    void unknownStoredIdLoadsAsCustom_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withValues");
        QTest::newRow("other case, nothing stored") << "DeepSeek" << false;
        QTest::newRow("foo, nothing stored") << "foo" << false;
        QTest::newRow("foo with its own values") << "foo" << true;
    }

    void unknownStoredIdLoadsAsCustom()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withValues);
        {
            // The inner block ends the life of this QSettings object, whose destructor writes
            // pending values out before the load starts.
            QSettings settings;
            settings.setValue(QStringLiteral("ai/provider"), stored);
            if (withValues) {
                // The values lie under the id as stored, for example "ai/foo/baseUrl", although
                // the load reports the provider as "custom". The row with values thus shows that
                // the lookup still uses "foo" and that just the reported id changes.
                settings.setValue(QStringLiteral("ai/%1/baseUrl").arg(stored), QStringLiteral("https://own.example/v1"));
                settings.setValue(QStringLiteral("ai/%1/model").arg(stored), QStringLiteral("own-model"));
                // The map is filled directly, without going through the keyring. init() has left
                // the keyring idle and no load has begun, so nothing else is using it at this
                // point.
                m_store.entries.insert(QStringLiteral("ai/%1/apiKey").arg(stored), QStringLiteral("sk-own"));
            }
        }
        const AiSettings settings = settledSettings();
        QCOMPARE(settings.provider, QStringLiteral("custom"));
        QCOMPARE(settings.baseUrl, withValues ? QStringLiteral("https://own.example/v1") : QString());
        // Without stored values the model is the first one of the custom preset. An unknown id
        // does not fall back to "deepseek", which is what a missing id gives.
        QCOMPARE(settings.model, withValues ? QStringLiteral("own-model") : QStringLiteral("gpt-6.2-astra"));
        QCOMPARE(settings.apiKey, withValues ? QStringLiteral("sk-own") : QString());
    }

    void migrationOfTheFlatLayout_data()
    {
        // entriesAfter is what the store holds at the end, sessionOnly what the keyring alone
        // knows because the store failed; both are keyed by entry name. A storeMode other than
        // "unavailable" or "refuse" leaves the store working.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<Entries>("entriesBefore");
        QTest::addColumn<QString>("storeMode");
        QTest::addColumn<QStringList>("settingsAfter");
        QTest::addColumn<Entries>("entriesAfter");
        QTest::addColumn<Entries>("sessionOnly");

        // The flat "flat-model" is dropped, not kept beside the other: the file ends with
        // "ai/qwen/model=kept" and no "ai/model".
        QTest::newRow("per-provider model wins over the flat one")
            << QByteArray("[ai]\nprovider=qwen\nmodel=flat-model\nqwen\\model=kept\n") << Entries() << "ok"
            << QStringList{"ai/provider=qwen", "ai/qwen/model=kept"} << Entries() << Entries();
        // The values go to the default provider, but no "ai/provider" line is added to the file.
        QTest::newRow("flat values without a provider go to deepseek")
            << QByteArray("[ai]\nbaseUrl=https://x.example/v1\nmodel=m1\n") << Entries() << "ok"
            << QStringList{"ai/deepseek/baseUrl=https://x.example/v1", "ai/deepseek/model=m1"} << Entries()
            << Entries();
        QTest::newRow("flat values follow an unknown stored id")
            << QByteArray("[ai]\nprovider=foo\nmodel=m2\n") << Entries() << "ok"
            << QStringList{"ai/foo/model=m2", "ai/provider=foo"} << Entries() << Entries();
        QTest::newRow("flat key into the stored provider's entry")
            << QByteArray("[ai]\nprovider=zhipu\napiKey=sk-flat\n") << Entries() << "ok"
            << QStringList{"ai/provider=zhipu"} << Entries{{"ai/zhipu/apiKey", "sk-flat"}} << Entries();
        // Each key is moved under its own id, known or not: "foo" gets the entry "ai/foo/apiKey"
        // just as "qwen" gets its own. The model next to a key stays in the file.
        QTest::newRow("per-provider keys into their own entries")
            << QByteArray("[ai]\nqwen\\apiKey=sk-q\nfoo\\apiKey=sk-foo\nqwen\\model=q\n") << Entries() << "ok"
            << QStringList{"ai/qwen/model=q"} << Entries{{"ai/foo/apiKey", "sk-foo"}, {"ai/qwen/apiKey", "sk-q"}}
            << Entries();
        // The clear "sk-old" is thrown away, since overwriting would replace the key in the store
        // with one from the older layout.
        QTest::newRow("an entry already held wins and the clear copy goes")
            << QByteArray("[ai]\napiKey=sk-old\n") << Entries{{"ai/deepseek/apiKey", "sk-store"}} << "ok"
            << QStringList() << Entries{{"ai/deepseek/apiKey", "sk-store"}} << Entries();
        QTest::newRow("an empty clear key goes without an entry")
            << QByteArray("[ai]\napiKey=\n") << Entries() << "ok" << QStringList() << Entries() << Entries();
        // The clear copies go in every case; the session keeps what the store cannot take.
        QTest::newRow("store unavailable: the clear keys go, the session keeps them")
            << QByteArray("[ai]\napiKey=sk-1\nmoonshot\\apiKey=sk-2\nmodel=m\n") << Entries() << "unavailable"
            << QStringList{"ai/deepseek/model=m"} << Entries()
            << Entries{{"ai/deepseek/apiKey", "sk-1"}, {"ai/moonshot/apiKey", "sk-2"}};
        QTest::newRow("write refused: the clear key goes, the session keeps it")
            << QByteArray("[ai]\nprovider=openai\napiKey=sk-3\n") << Entries() << "refuse"
            << QStringList{"ai/provider=openai"} << Entries() << Entries{{"ai/openai/apiKey", "sk-3"}};
    }

    // The table runs once through a load of another provider and once through the
    // migration on the file opened by itself.
    void migrationOfTheFlatLayout()
    {
        QFETCH(QByteArray, ini);
        QFETCH(Entries, entriesBefore);
        QFETCH(QString, storeMode);
        QFETCH(QStringList, settingsAfter);
        QFETCH(Entries, entriesAfter);
        QFETCH(Entries, sessionOnly);

        // init() runs once per row, not once per pass, so the store is renewed and the file
        // written again here. Otherwise the second pass would start from a file already migrated.
        for (int pass = 0; pass < 2; ++pass) {
            freshStore();
            m_store.entries = entriesBefore;
            // Both switches are set after freshStore(), which replaces the whole store object and
            // would wipe them.
            m_store.unavailable = storeMode == QLatin1String("unavailable");
            m_store.refuseWrites = storeMode == QLatin1String("refuse");
            QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
            QVERIFY(vtltest::writeBytes(settingsPath(), ini));
            // The spy has to exist before the migration starts, or a failure reported early would
            // be missing from the count below.
            QSignalSpy failed(&AiKeyring::instance(), &AiKeyring::keyStoreFailed);

            if (pass == 0) {
                // No row mentions "lmstudio", so loading it shows that the migration covers the
                // whole file and not just the provider asked for. The expected contents also show
                // that the load adds no lines for it.
                loadAiProviderSettings(QStringLiteral("lmstudio"));
            } else {
                // The file object is closed at the end of this block, which writes the migrated
                // state to disk before it is opened again for the comparison.
                QSettings file(settingsPath(), QSettings::IniFormat);
                migrateAiSettings(file);
            }
            QSettings after(settingsPath(), QSettings::IniFormat);
            // This is compared before waiting for the keyring on purpose: the clear keys have to
            // be out of the settings without waiting for the store's answer. The store's entries
            // are checked after the wait.
            QCOMPARE(settingsContent(after), settingsAfter);
            QVERIFY(AiKeyring::instance().waitIdle(5000));
            QCOMPARE(m_store.entriesNow(), entriesAfter);

            // A key the store did not take is the session's, and the user is told, once per key.
            QCOMPARE(failed.size(), int(sessionOnly.size()));
            // The first argument of the signal is the entry name and the second the message. Just
            // the start of the text is compared, so the rest may differ between an unavailable
            // store and a refused write.
            for (const QList<QVariant> &signal : std::as_const(failed))
                QVERIFY2(signal.at(1).toString().startsWith(QStringLiteral("配置文件中以明文保存的 API 密钥已删除")),
                         qPrintable(signal.at(1).toString()));
            for (auto it = sessionOnly.constBegin(); it != sessionOnly.constEnd(); ++it) {
                QString key;
                QVERIFY2(AiKeyring::instance().knownKey(it.key(), &key), qPrintable(it.key()));
                QCOMPARE(key, it.value());
            }
            // The current provider decides which key is expected. The unavailable row stores no
            // provider, so "deepseek" applies and the key is "sk-1"; the refused row stores
            // "openai" and gives "sk-3".
            if (!sessionOnly.isEmpty())
                QCOMPARE(loadAiSettings().apiKey, sessionOnly.value(aiCredentialEntry(loadAiSettings().provider)));
        }
    }

    void saveRunsTheMigrationToo()
    {
        // The flat model belongs to qwen while the save is for openai. The checks look at qwen's
        // side: its own "kept" must survive, and the flat value must be gone although another
        // provider was saved.
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
        QVERIFY(vtltest::writeBytes(settingsPath(), "[ai]\nprovider=qwen\nmodel=flat\nqwen\\model=kept\n"));
        AiSettings other;
        other.provider = QStringLiteral("openai");
        other.model = QStringLiteral("gpt-6.2");
        saveAiSettings(other);
        QSettings after;
        QCOMPARE(after.value("ai/qwen/model").toString(), QStringLiteral("kept"));
        QVERIFY(!after.contains("ai/model"));
    }

    void saveTrimsAddressAndModelButNotTheKey()
    {
        AiSettings record;
        record.provider = QStringLiteral("moonshot");
        record.baseUrl = QStringLiteral("  https://api.example/v1/ ");
        record.model = QStringLiteral(" kimi-latest\t");
        record.apiKey = QStringLiteral(" sk-with-spaces ");
        saveAiSettings(record);

        // There is no wait between save and load, so the key has to come from the session even if
        // the store has not been written yet.
        const AiSettings loaded = loadAiSettings();
        QCOMPARE(loaded.provider, QStringLiteral("moonshot"));
        QCOMPARE(loaded.baseUrl, QStringLiteral("https://api.example/v1/"));
        QCOMPARE(loaded.model, QStringLiteral("kimi-latest"));
        QCOMPARE(loaded.apiKey, QStringLiteral(" sk-with-spaces "));

        // Cleared base address and model stay empty rather than turning back into presets.
        record.baseUrl = QStringLiteral("   ");
        // An empty stored value is not the same as a missing one: a missing model loads as the
        // preset, as in the fresh settings test, while this one must load as empty.
        record.model.clear();
        record.apiKey.clear();
        saveAiSettings(record);
        const AiSettings cleared = loadAiSettings();
        QCOMPARE(cleared.baseUrl, QString());
        QCOMPARE(cleared.model, QString());
        QCOMPARE(cleared.apiKey, QString());
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        // Saving an empty key removes the entry instead of storing an empty string. The wait
        // before this line gives the store time to carry that out.
        QVERIFY(!m_store.entriesNow().contains(QStringLiteral("ai/moonshot/apiKey")));
        // What the store holds reads the same in a later session.
        record.apiKey = QStringLiteral(" sk-with-spaces ");
        saveAiSettings(record);
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        // reset() makes the keyring forget its keys, so the next load must ask the store. The
        // write has to be finished first. The load is then repeated by QTRY_COMPARE, because a
        // single one may return before the read is answered.
        AiKeyring::instance().reset();
        QTRY_COMPARE(loadAiSettings().apiKey, QStringLiteral(" sk-with-spaces "));
    }

    void eachProviderKeepsItsOwnValues()
    {
        AiSettings qwen;
        qwen.provider = QStringLiteral("qwen");
        qwen.baseUrl = QStringLiteral("https://q.example/v1");
        qwen.model = QStringLiteral("qwen-max");
        qwen.apiKey = QStringLiteral("sk-q");
        saveAiSettings(qwen);
        AiSettings local;
        local.provider = QStringLiteral("ollama");
        local.model = QStringLiteral("llama4:8b");
        // The address is filled in by hand because a record saved with an empty address loads with
        // an empty one, not with the preset.
        local.baseUrl = aiProviderBaseUrl(local.provider);
        saveAiSettings(local);

        // The provider saved last is the current one. qwen's record is then read by its id, which
        // shows that the second save did not touch it.
        QCOMPARE(loadAiSettings().provider, QStringLiteral("ollama"));
        const AiSettings back = loadAiProviderSettings(QStringLiteral("qwen"));
        QCOMPARE(back.baseUrl, qwen.baseUrl);
        QCOMPARE(back.model, qwen.model);
        QCOMPARE(back.apiKey, qwen.apiKey);
    }

    void keyThatCannotBeStoredIsReported_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("message");
        QTest::newRow("no store") << true << "API 密钥无法安全保存（没有可用的系统密钥存储），只在本次运行中有效";
        // The text in brackets, "write refused", is the store's own error, so this row also checks
        // that the reason is passed on to the user.
        QTest::newRow("store refuses") << false << "API 密钥无法安全保存（write refused），只在本次运行中有效";
    }

    void keyThatCannotBeStoredIsReported()
    {
        QFETCH(bool, unavailable);
        QFETCH(QString, message);
        m_store.unavailable = unavailable;
        // Exactly one of the two failures is active in each row: either there is no store at all,
        // or there is one that rejects the write.
        m_store.refuseWrites = !unavailable;
        QSignalSpy failed(&AiKeyring::instance(), &AiKeyring::keyStoreFailed);
        AiSettings record;
        record.provider = QStringLiteral("zhipu");
        record.model = QStringLiteral("glm-5.3");
        record.apiKey = QStringLiteral("sk-not-kept");
        saveAiSettings(record);
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("ai/zhipu/apiKey"));
        QCOMPARE(failed.at(0).at(1).toString(), message);
        // The session keeps the key; the rest is stored, and the key nowhere in the clear.
        QCOMPARE(loadAiSettings().apiKey, QStringLiteral("sk-not-kept"));
        QSettings settings;
        QCOMPARE(settings.value("ai/zhipu/model").toString(), QStringLiteral("glm-5.3"));
        // sync() brings pending changes to disk, so that the raw bytes read next are the current
        // file and not an older state.
        settings.sync();
        QVERIFY(!vtltest::readBytes(settingsPath()).contains("sk-not-kept"));
        // A later session has no key.
        AiKeyring::instance().reset();
        // After the reset the keyring has to rely on the store, which never took the key, so the
        // result is empty.
        QCOMPARE(loadAiSettings().apiKey, QString());
    }

    // A key store that does not answer holds no caller: a load waits a moment and goes on
    // without the key, a save is the session's at once, and the time-out is reported. No call
    // reaches the store on the GUI thread; once the store answers, the key is in it.
    void hungStoreHoldsNoCaller()
    {
        AiKeyring &keyring = AiKeyring::instance();
        keyring.setTimeout(kStoreTimeoutMs);
        m_store.entries.insert(QStringLiteral("ai/qwen/apiKey"), QStringLiteral("sk-stored"));
        {
            QSettings settings;
            settings.setValue(QStringLiteral("ai/provider"), QStringLiteral("qwen"));
        }
        // The block of 10000 ms is longer than both the time-out and the quick limit, so the store
        // cannot answer by itself before the time-out checks are through.
        m_store.block(10000);
        QSignalSpy loaded(&keyring, &AiKeyring::keyLoaded);
        QSignalSpy failed(&keyring, &AiKeyring::keyStoreFailed);
        QSignalSpy stored(&keyring, &AiKeyring::keyStored);

        QElapsedTimer timer;
        timer.start();
        AiSettings settings = loadAiSettings();
        QVERIFY2(timer.elapsed() < kQuickMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(settings.apiKey, QString());
        // The empty key alone would look like "no key stored". isReading() tells the two apart:
        // the answer is still to come.
        QVERIFY(keyring.isReading(QStringLiteral("ai/qwen/apiKey")));
        // A read that passes the time-out is reported as over; the key stays unknown.
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(!keyring.isReading(QStringLiteral("ai/qwen/apiKey")));
        timer.restart();
        // The read has timed out but the store still hangs, so this second load must not be held
        // either.
        QCOMPARE(loadAiSettings().apiKey, QString());
        QVERIFY2(timer.elapsed() < kQuickMs, qPrintable(QString::number(timer.elapsed())));

        settings.apiKey = QStringLiteral("sk-typed");
        timer.restart();
        saveAiSettings(settings);
        QCOMPARE(loadAiSettings().apiKey, QStringLiteral("sk-typed"));
        QVERIFY2(timer.elapsed() < kQuickMs, qPrintable(QString::number(timer.elapsed())));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(1).toString(),
                 QStringLiteral("API 密钥无法安全保存（系统密钥存储没有及时响应），只在本次运行中有效"));
        // At this point the failure has been reported but nothing has been written. The typed key
        // lives in the session until the store is released.
        QVERIFY(stored.isEmpty());
        QCOMPARE(m_store.guiThreadCalls(), 0);

        // The store answers at last: the late read does not undo the key typed since, which
        // is written after it.
        m_store.release();
        // The write is not given up at the time-out: the same key that was reported as failed is
        // stored once the store answers. The entry therefore ends as "sk-typed", not the
        // "sk-stored" the late read returns.
        QTRY_COMPARE(stored.size(), 1);
        QVERIFY(keyring.waitIdle(5000));
        QCOMPARE(m_store.entriesNow().value(QStringLiteral("ai/qwen/apiKey")), QStringLiteral("sk-typed"));
        QCOMPARE(loadAiSettings().apiKey, QStringLiteral("sk-typed"));
        QCOMPARE(m_store.guiThreadCalls(), 0);
    }

    // A key saved, migrated from the old layout and sent with a chat request is afterwards in
    // no file of the configuration folder and in no log line, with every category enabled.
    void sentinelKeyIsInNoFileOrLog()
    {
        // Two different keys are used so that both ways in are covered: the legacy one is migrated
        // from the clear file, the other is saved and sent. A hit in a file or log line can then
        // be traced to its path.
        const QString sentinel = QStringLiteral("sk-SENTINEL-7f3a9c");
        const QString legacy = QStringLiteral("sk-LEGACY-SENTINEL-51b2");
        capturedLog.clear();
        // The rule switches on debug output that is off by default, so that the log check also
        // sees messages a normal run would drop.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
        QVERIFY(vtltest::writeBytes(settingsPath(), "[ai]\nprovider=qwen\napiKey=" + legacy.toUtf8() + "\n"));
        QVERIFY(vtltest::writeBytes(m_config.path() + QStringLiteral("/Vantelo/sable.json"), "{\"ThemeMode\":\"Auto\"}"));
        // The loads are repeated until the migrated key is there. This also proves that the legacy
        // key really went through the code before its absence is checked.
        QTRY_COMPARE(loadAiSettings().apiKey, legacy);

        vtltest::HttpStub stub;
        QVERIFY(stub.listen());
        vtltest::HttpStub::Response reply;
        reply.header("Content-Type", "text/event-stream");
        // The reply is an event stream in two pieces, one chunk of text and the end mark, so the
        // request can complete and finished() is emitted.
        reply.pieces = {"data: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\n", "data: [DONE]\n\n"};
        stub.route("/v1/chat/completions", reply);

        AiSettings record;
        record.provider = QStringLiteral("custom");
        record.baseUrl = stub.origin();
        record.apiKey = sentinel;
        saveAiSettings(record);
        QVERIFY(AiKeyring::instance().waitIdle(5000));
        const AiSettings loaded = loadAiSettings();
        QCOMPARE(loaded.apiKey, sentinel);

        AiService service;
        QSignalSpy finished(&service, &AiService::finished);
        service.sendChat(loaded, {AiChatMessage{QStringLiteral("user"), QStringLiteral("hi"), {}}});
        QVERIFY(finished.wait(10000));
        QCOMPARE(stub.requests.size(), 1);
        // The key must reach the server in the header. Without this check the search below would
        // also pass if the key had never been used at all.
        QCOMPARE(stub.requests.constFirst().headers.value("authorization"), "Bearer " + sentinel.toUtf8());
        QVERIFY(!stub.requests.constFirst().body.contains(sentinel.toUtf8()));

        // The old handler comes back before the checks, so that their own output is printed as
        // usual and not added to the list being searched.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantelo"),
                  QStringLiteral("Vantelo Studio"))
            .sync();

        int files = 0;
        // Hidden files and subfolders are included, so a copy of the key in a backup or temporary
        // file left there would be found too.
        QDirIterator it(m_config.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            const QByteArray bytes = vtltest::readBytes(path);
            QVERIFY2(!bytes.contains(sentinel.toUtf8()) && !bytes.contains(legacy.toUtf8()), qPrintable(path));
        }
        // A search over no files would pass without testing anything, so a minimum count is
        // required.
        QVERIFY(files >= 2); // the settings file and sable.json at least
        for (const QString &line : std::as_const(capturedLog))
            QVERIFY2(!line.contains(sentinel) && !line.contains(legacy), qPrintable(line));
    }
};

// The test needs an event loop for signals and the stub server but no windows, so it runs on a
// core application without a display. The include after it adds the moc code, needed because the
// class is declared in a source file.
QTEST_GUILESS_MAIN(TestAiSettings)
#include "tst_aisettings.moc"
