#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>
#include <memory>

class QCoreApplication;
class QLocale;

namespace vtl {

inline const QString kLanguageChinese = QStringLiteral("zh_CN");
inline const QString kLanguageEnglish = QStringLiteral("en_US");
inline const QString kEnglishTablePath = QStringLiteral(":/vantelo/i18n/en.json");
// The meaning under which option values look themselves up: a choice or state in a list.
inline constexpr char kChoiceMeaning[] = "choice";

// English texts keyed by the Chinese source text; one table serves every context. A source
// text with two meanings keeps its first under its own name and the second under
// "text|meaning", looked up for a translation asked with that disambiguation ("关闭" is
// "Close" on a button, "关闭|choice" is "Off" among a setting's options).
class TableTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit TableTranslator(QObject *parent = nullptr);
    ~TableTranslator() override;

    bool load(const QString &path);
    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    std::unique_ptr<QHash<QString, QString>> m_table;
};

// "zh_CN" or "en_US"; anything else follows the system's user-interface language.
QString normalizeLanguage(const QString &setting);
// The same decision for a given list of user-interface languages and system locale.
QString normalizeLanguage(const QString &setting, const QStringList &uiLanguages,
                          const QLocale &systemLocale);
// Stores the chosen language and installs the English table for "en_US".
QString setupTranslator(QCoreApplication *app, const QString &setting);
QString currentLanguage();

QString translateText(const char *sourceText);
QString translateString(const QString &sourceText);
// An option value as shown in a choice: its entry as a choice when the table has one, else
// its plain entry; an empty value stays empty.
QString translateChoice(const QString &value);

} // namespace vtl
