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
// presets for absent keys), the key from the credential store.
AiSettings loadAiProviderSettings(const QString &id);
// The selected provider's settings; an unknown stored id comes back as "custom".
AiSettings loadAiSettings();
// The same without the key, for what only shows the provider and model: the secret store
// may keep the caller waiting.
AiSettings loadAiSettingsWithoutKey();
// Stores the record as the selected provider and its values; an empty key clears the
// provider's credential entry. False when the key could not be stored or cleared (the rest
// is stored all the same), with the reason in *error when asked.
bool saveAiSettings(const AiSettings &settings, QString *error = nullptr);
// Moves the values of the older flat layout into the per-provider layout, and API keys still
// held in the settings store into the credential store.
void migrateAiSettings(QSettings &settings);

} // namespace vtl
