#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace vtl {

namespace {

QString &activeLanguage()
{
    static QString language = kLanguageChinese;
    return language;
}

} // namespace

TableTranslator::TableTranslator(QObject *parent)
    : QTranslator(parent)
{
}

TableTranslator::~TableTranslator() = default;

bool TableTranslator::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    auto table = std::make_unique<QHash<QString, QString>>();
    const QJsonObject obj = doc.object();
    table->reserve(obj.size());
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
        const QString english = it.value().toString();
        if (!english.isEmpty())
            table->insert(it.key(), english);
    }
    m_table = std::move(table);
    return true;
}

QString TableTranslator::translate(const char *, const char *sourceText, const char *disambiguation, int) const
{
    if (!sourceText || !m_table || m_table->isEmpty())
        return QString();
    const QString source = QString::fromUtf8(sourceText);
    if (disambiguation && *disambiguation) {
        const auto found = m_table->constFind(source + QLatin1Char('|') + QString::fromUtf8(disambiguation));
        if (found != m_table->constEnd())
            return *found;
    }
    return m_table->value(source);
}

bool TableTranslator::isEmpty() const
{
    return !m_table || m_table->isEmpty();
}

QString normalizeLanguage(const QString &setting, const QStringList &uiLanguages,
                          const QLocale &systemLocale)
{
    if (setting == kLanguageChinese || setting == kLanguageEnglish)
        return setting;
    const QLocale locale = uiLanguages.isEmpty() ? systemLocale : QLocale(uiLanguages.first());
    return locale.language() == QLocale::Chinese ? kLanguageChinese : kLanguageEnglish;
}

QString normalizeLanguage(const QString &setting)
{
    const QLocale system = QLocale::system();
    return normalizeLanguage(setting, system.uiLanguages(), system);
}

QString setupTranslator(QCoreApplication *app, const QString &setting)
{
    activeLanguage() = normalizeLanguage(setting);
    if (activeLanguage() == kLanguageEnglish && app) {
        auto *translator = new TableTranslator(app);
        if (translator->load(kEnglishTablePath))
            QCoreApplication::installTranslator(translator);
    }
    return activeLanguage();
}

QString currentLanguage()
{
    return activeLanguage();
}

QString translateText(const char *sourceText)
{
    return QCoreApplication::translate("vtl", sourceText);
}

QString translateString(const QString &sourceText)
{
    if (sourceText.isEmpty())
        return sourceText;
    const QByteArray utf8 = sourceText.toUtf8();
    return translateText(utf8.constData());
}

QString translateChoice(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QByteArray utf8 = value.toUtf8();
    return QCoreApplication::translate("vtl", utf8.constData(), kChoiceMeaning);
}

} // namespace vtl
