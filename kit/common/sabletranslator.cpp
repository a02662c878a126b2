/*
 * Finds the kit's compiled translation for a locale among the resources and installs it in the
 * application. Candidate paths run from the exact locale to broader fallbacks, and the first file
 * that loads ends the search. Installation needs a parent, which owns the translator.
 */
#include "kit/common/sabletranslator.h"

#include <QCoreApplication>

namespace SableQt {

namespace {

QString candidate(const QString &name)
{
    return QStringLiteral(":/qsablewidgets/i18n/qsablewidgets.%1.qm").arg(name);
}

} // namespace

SableTranslator::SableTranslator(QObject *parent)
    : QTranslator(parent)
{
    load(QLocale());
}

// For zh_TW the order is zh_TW, zh_HK, zh, zh_CN: traditional script is preferred before the
// simplified fallback. For de_DE it is de_DE, then de.
QStringList SableTranslator::candidates(const QLocale &locale)
{
    QStringList list;
    const auto add = [&list](const QString &path) {
        if (!path.isEmpty() && !list.contains(path))
            list.append(path);
    };
    const QString name = locale.name();
    const bool chinese = locale.language() == QLocale::Chinese;
    add(candidate(name));
    if (chinese
        && (locale.script() == QLocale::TraditionalHanScript || locale.territory() == QLocale::HongKong
            || locale.territory() == QLocale::Macao || locale.territory() == QLocale::Taiwan))
        add(candidate(QStringLiteral("zh_HK")));
    add(candidate(name.section(QLatin1Char('_'), 0, 0)));
    if (chinese)
        add(candidate(QStringLiteral("zh_CN")));
    return list;
}

bool SableTranslator::load(const QLocale &locale)
{
    const QStringList files = candidates(locale);
    for (const QString &file : files) {
        // The qualified call is needed because this class's load() hides the base overloads.
        if (QTranslator::load(file))
            return true;
    }
    return false;
}

SableTranslator *installSableTranslator(QObject *parent, const QLocale &locale)
{
    if (!parent)
        return nullptr;
    auto *translator = new SableTranslator(parent);
    // The constructor loaded the default locale; only this locale's own file counts.
    if (translator->load(locale) && !translator->isEmpty() && QCoreApplication::installTranslator(translator))
        return translator;
    // Otherwise the unused translator would stay with the parent for the parent's lifetime.
    translator->deleteLater();
    return nullptr;
}

} // namespace SableQt
