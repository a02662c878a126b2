#pragma once

#include <QString>

namespace vtl {

// Connection settings of the selected AI provider. The provider presets and the
// per-user store are added on top of this record; the chat request only reads it.
struct AiSettings
{
    QString provider = QStringLiteral("deepseek"); // a preset id, compared exactly
    QString baseUrl;
    QString apiKey;
    QString model;
};

// Providers whose chat requests carry PDF attachments as files besides their text.
inline bool aiProviderTakesFiles(const QString &provider)
{
    return provider == QLatin1String("openai") || provider == QLatin1String("gemini")
        || provider == QLatin1String("custom");
}

} // namespace vtl
