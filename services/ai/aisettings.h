#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace vtl {

// Connection settings of the selected AI provider. The chat request only reads it.
struct AiSettings
{
    QString provider = QStringLiteral("deepseek"); // a preset id, compared exactly
    QString baseUrl;                               // as the user entered it
    QString apiKey;
    QString model;
};

// Providers whose chat requests carry PDF attachments as files besides their text.
inline bool aiProviderTakesFiles(const QString &provider)
{
    return provider == QLatin1String("openai") || provider == QLatin1String("gemini")
        || provider == QLatin1String("custom");
}

// The provider presets, in the order the settings page lists them. An id the table does not
// know is served by the "custom" row.
QStringList aiProviderIds();
QString aiProviderDisplayName(const QString &id);
QString aiProviderBaseUrl(const QString &id);
QStringList aiProviderModels(const QString &id);
QString aiProviderDefaultModel(const QString &id);
// Local model services need no API key.
bool isLocalAiProvider(const QString &id);

// The stored settings of one provider: base address and model from the settings store (the
// presets for absent keys), the key as the session knows it (AiKeyring). A key the store has
// not given yet is waited for a short spell only, then left empty: AiKeyring::keyLoaded says
// when the store has answered.
AiSettings loadAiProviderSettings(const QString &id);
// The selected provider's settings; an unknown stored id comes back as "custom".
AiSettings loadAiSettings();
// The same without the key, for what only shows the provider and model.
AiSettings loadAiSettingsWithoutKey();
// Stores the record as the selected provider and its values. The key is the session's at
// once and goes to the credential store in the background (an empty key clears the entry);
// AiKeyring::keyStoreFailed tells when it could not be stored.
void saveAiSettings(const AiSettings &settings);
// The same without the key: what the user has not edited is not written.
void saveAiSettingsWithoutKey(const AiSettings &settings);
// The credential entry of a provider's key, and that of the provider stored as selected
// (an unknown id keeps its own entry).
QString aiCredentialEntry(const QString &id);
QString selectedAiCredentialEntry();
// Moves the values of the older flat layout into the per-provider layout. API keys still
// held in the settings store leave it in every case, for the credential store when it can
// take them, else for this session only (AiKeyring::adoptPlainKey).
void migrateAiSettings(QSettings &settings);

} // namespace vtl
