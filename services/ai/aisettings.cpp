/*
 * Holds the table of provider presets and reads and writes the settings of each provider through
 * QSettings, with the API keys kept apart in AiKeyring. Values live under ai/<id>/<name>, and
 * ai/provider names the selected id. Loads and saves first run the migration on the store they
 * have opened, so the code after it deals with the per-provider layout alone. A stored value wins
 * over the preset, which fills in for an absent one.
 */
#include "services/ai/aisettings.h"

#include "core/i18n/translator.h"
#include "services/ai/aikeyring.h"

#include <QSettings>

namespace vtl {

namespace {

// The longest a load keeps its caller for a key the store has not given yet; the key then
// comes later (AiKeyring::keyLoaded).
constexpr int kKeyWaitMs = 80;

// One row of the table. The model list must not be empty, because its first element serves as the
// provider's default model.
struct ProviderPreset
{
    const char *id;
    const char *displayName; // a source text, translated unless it is a brand name
    bool translated;
    // Plain ASCII, since it is read back as Latin-1; empty where the user has to supply the
    // address.
    const char *baseUrl;
    QStringList models;
    bool local;
};

const QList<ProviderPreset> &presets()
{
    // Built once, on the first call, and never changed, so references to its rows stay valid while
    // the program runs. The "custom" row must stay last: preset() falls back to the last row, not
    // to a row found by its id.
    static const QList<ProviderPreset> table = {
        {"deepseek", "DeepSeek", false, "https://api.deepseek.com/v1",
         {"deepseek-v4-pro", "deepseek-v4-flash", "deepseek-flash", "deepseek-chat", "deepseek-reasoner"}, false},
        {"qwen", "通义千问 (DashScope)", true, "https://dashscope.aliyuncs.com/compatible-mode/v1",
         {"qwen4-max", "qwen3.8-max", "qwen3.8-flash", "qwen3.7-plus", "qwen3-coder-plus", "qwen-plus", "qwen-max"},
         false},
        {"siliconflow", "硅基流动 (SiliconFlow)", true, "https://api.siliconflow.cn/v1",
         {"deepseek-ai/DeepSeek-V4-Pro", "deepseek-ai/DeepSeek-V4-Flash", "Qwen/Qwen4-Max", "Qwen/Qwen3.8-Max",
          "zai-org/GLM-5.4", "zai-org/GLM-5.3-Flash"},
         false},
        {"zhipu", "智谱清言 (GLM)", true, "https://open.bigmodel.cn/api/paas/v4",
         {"glm-5.4", "glm-5.3", "glm-5.3-flash", "glm-5-plus", "glm-4.5"}, false},
        {"moonshot", "月之暗面 (Kimi)", true, "https://api.moonshot.cn/v1",
         {"kimi-k2.5", "kimi-k2-thinking", "kimi-k2-0711-preview", "kimi-latest"}, false},
        {"doubao", "火山方舟 (豆包)", true, "https://ark.cn-beijing.volces.com/api/v3",
         {"doubao-2.0-pro", "doubao-2.0-flash", "doubao-seed-1.8", "deepseek-v4-pro"}, false},
        {"openai", "OpenAI", false, "https://api.openai.com/v1",
         {"gpt-6.2-astra", "gpt-6.2-sol", "gpt-6.2", "gpt-6.1-terra", "gpt-6-luna", "gpt-6-cyber", "gpt-5.2"}, false},
        {"gemini", "Google Gemini", false, "https://generativelanguage.googleapis.com/v1beta/openai",
         {"gemini-4-argon", "gemini-4-carbon", "gemini-4-neon", "gemini-4-hydrogen", "gemini-3.8-flash",
          "gemini-3.5-pro"},
         false},
        {"ollama", "Ollama (本地离线)", true, "http://127.0.0.1:11434/v1",
         {"qwen4:14b", "qwen4:32b", "qwen3.8-coder:14b", "qwen3.8-coder:32b", "deepseek-v4:14b", "deepseek-v4:32b",
          "glm-5.3-flash:9b", "llama4:8b"},
         true},
        {"lmstudio", "LM Studio (本地离线)", true, "http://127.0.0.1:1234/v1",
         {"qwen4-14b-instruct", "qwen3.8-coder-14b-instruct", "deepseek-v4-flash", "glm-5.3-flash"}, true},
        {"custom", "自定义 OpenAI 兼容", true, "",
         {"gpt-6.2-astra", "gpt-6.2-sol", "gemini-4-argon", "gemini-4-carbon", "claude-opus-5", "claude-sonnet-5",
          "deepseek-v4-pro", "qwen4-max", "glm-5.4"},
         false},
    };
    return table;
}

// The id's row; the "custom" row for an id the table does not know.
const ProviderPreset &preset(const QString &id)
{
    for (const ProviderPreset &row : presets()) {
        // An exact, case-sensitive match: "OpenAI" does not find "openai" and ends at the fallback
        // row.
        if (id == QLatin1String(row.id))
            return row;
    }
    return presets().constLast();
}

// Needed beside preset(), whose fallback row hides whether the id was found.
bool isKnownProvider(const QString &id)
{
    for (const ProviderPreset &row : presets()) {
        if (id == QLatin1String(row.id))
            return true;
    }
    return false;
}

QString providerKey(const QString &id, const QString &name)
{
    return QStringLiteral("ai/%1/%2").arg(id, name);
}

// The same text names the entry in the keyring and the settings key where a clear key may still
// lie, which is why the migration can pass it for both.
QString credentialEntry(const QString &id)
{
    return providerKey(id, QStringLiteral("apiKey"));
}

QString storedProvider(const QSettings &settings)
{
    return settings.value(QStringLiteral("ai/provider"), QStringLiteral("deepseek")).toString();
}

// A key held in the clear leaves the settings file whatever the store makes of it; the
// keyring moves it into the store, or keeps it for the session when the store cannot take it.
void moveKeyToStore(QSettings &settings, const QString &settingsKey, const QString &entry)
{
    const QString key = settings.value(settingsKey).toString();
    // Must follow the read above, which takes the only copy out of the settings; an empty value is
    // removed too, but not handed on.
    settings.remove(settingsKey);
    if (!key.isEmpty())
        AiKeyring::instance().adoptPlainKey(entry, key);
}

} // namespace

QStringList aiProviderIds()
{
    QStringList ids;
    for (const ProviderPreset &row : presets())
        ids << QLatin1String(row.id);
    return ids;
}

QString aiProviderDisplayName(const QString &id)
{
    const ProviderPreset &row = preset(id);
    return row.translated ? translateText(row.displayName) : QString::fromUtf8(row.displayName);
}

QString aiProviderBaseUrl(const QString &id)
{
    return QLatin1String(preset(id).baseUrl);
}

QStringList aiProviderModels(const QString &id)
{
    return preset(id).models;
}

QString aiProviderDefaultModel(const QString &id)
{
    return preset(id).models.constFirst();
}

bool isLocalAiProvider(const QString &id)
{
    return preset(id).local;
}

void migrateAiSettings(QSettings &settings)
{
    // The flat values carry no provider id, so they are credited to the one selected now.
    const QString provider = storedProvider(settings);
    for (const QString &name : {QStringLiteral("baseUrl"), QStringLiteral("model")}) {
        const QString flat = QStringLiteral("ai/") + name;
        if (!settings.contains(flat))
            continue;
        const QString target = providerKey(provider, name);
        // A value already in the new layout wins; the flat one is then dropped. With "qwen"
        // selected, ai/model moves to ai/qwen/model unless that key exists.
        if (!settings.contains(target))
            settings.setValue(target, settings.value(flat));
        settings.remove(flat);
    }

    if (settings.contains(QStringLiteral("ai/apiKey")))
        moveKeyToStore(settings, QStringLiteral("ai/apiKey"), credentialEntry(provider));
    settings.beginGroup(QStringLiteral("ai"));
    // A copy of the group names, taken before the loop removes keys, so emptying a group cannot
    // disturb the iteration. It comes from the store rather than the presets, so ids the table
    // does not know are covered too.
    const QStringList groups = settings.childGroups();
    settings.endGroup();
    for (const QString &id : groups) {
        const QString key = credentialEntry(id);
        if (settings.contains(key))
            moveKeyToStore(settings, key, key);
    }
}

namespace {

AiSettings loadProviderSettings(const QString &id, bool withKey)
{
    QSettings settings;
    migrateAiSettings(settings);
    AiSettings result;
    result.provider = id;
    // The preset stands in for an absent key only: an address saved as empty comes back empty.
    result.baseUrl = settings.value(providerKey(id, QStringLiteral("baseUrl")), aiProviderBaseUrl(id)).toString();
    result.model = settings.value(providerKey(id, QStringLiteral("model")), aiProviderDefaultModel(id)).toString();
    // When the wait runs out, apiKey stays empty and the other fields are still valid.
    if (withKey)
        AiKeyring::instance().key(credentialEntry(id), &result.apiKey, kKeyWaitMs);
    return result;
}

AiSettings loadSelectedSettings(bool withKey)
{
    QString id;
    {
        QSettings settings;
        id = storedProvider(settings);
    }
    // Loads under the id as stored, before it is renamed below. For an unknown "foo" this reads
    // ai/foo/model and the key entry of "foo", with the "custom" presets as defaults; the result
    // then says "custom", so saving it writes to ai/custom/ instead.
    AiSettings result = loadProviderSettings(id, withKey);
    if (!isKnownProvider(id))
        result.provider = QStringLiteral("custom");
    return result;
}

} // namespace

AiSettings loadAiProviderSettings(const QString &id)
{
    return loadProviderSettings(id, true);
}

AiSettings loadAiSettings()
{
    return loadSelectedSettings(true);
}

AiSettings loadAiSettingsWithoutKey()
{
    return loadSelectedSettings(false);
}

void saveAiSettingsWithoutKey(const AiSettings &record)
{
    QSettings settings;
    // Has to run before ai/provider is overwritten: flat values belong to the provider selected so
    // far, and would otherwise be filed under the new one.
    migrateAiSettings(settings);
    settings.setValue(QStringLiteral("ai/provider"), record.provider);
    settings.setValue(providerKey(record.provider, QStringLiteral("baseUrl")), record.baseUrl.trimmed());
    settings.setValue(providerKey(record.provider, QStringLiteral("model")), record.model.trimmed());
}

void saveAiSettings(const AiSettings &record)
{
    // Goes first because its migration may hand an old clear key to the keyring; the key set below
    // then comes after it.
    saveAiSettingsWithoutKey(record);
    AiKeyring::instance().setKey(credentialEntry(record.provider), record.apiKey);
}

QString aiCredentialEntry(const QString &id)
{
    return credentialEntry(id);
}

QString selectedAiCredentialEntry()
{
    QSettings settings;
    return credentialEntry(storedProvider(settings));
}

} // namespace vtl
