#include "gui/language.h"

#include "core/common/pathtext.h"
#include "core/i18n/translator.h"
#include "kit/common/sabletranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace vtl {

namespace {

// Qt's own dialogs (the file dialogs above all) in the chosen language too: Qt's translation
// as the system installs it, else one shipped beside the program.
void installQtTranslation(QCoreApplication *app, const QLocale &locale)
{
    auto *translator = new QTranslator(app);
    QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    const QString ownFolder = runningProgramFolder(nullptr);
    if (!ownFolder.isEmpty())
        folders << ownFolder + QStringLiteral("/translations");
    for (const QString &folder : folders) {
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator))
            return;
    }
    delete translator;
}

} // namespace

QString installLanguage(QCoreApplication *app, const QString &setting)
{
    const QString language = setupTranslator(app, setting);
    // The kit's and Qt's sources are English, so Chinese needs their own tables; the kit's,
    // installed last, is asked first.
    if (language == kLanguageChinese && app) {
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        installQtTranslation(app, chinese);
        SableQt::installSableTranslator(app, chinese);
    }
    return language;
}

} // namespace vtl
