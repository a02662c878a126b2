#include "gui/language.h"

#include "core/i18n/translator.h"
#include "kit/common/sabletranslator.h"

#include <QCoreApplication>
#include <QLocale>

namespace vtl {

QString installLanguage(QCoreApplication *app, const QString &setting)
{
    const QString language = setupTranslator(app, setting);
    // The kit's sources are English, so Chinese needs the kit's own table.
    if (language == kLanguageChinese)
        SableQt::installSableTranslator(app, QLocale(QLocale::Chinese, QLocale::China));
    return language;
}

} // namespace vtl
