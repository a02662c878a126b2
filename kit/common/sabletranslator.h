#pragma once

#include <QLocale>
#include <QTranslator>

namespace SableQt {

// The kit's own translation of its interface texts (English sources; zh_CN and zh_HK carried).
class SableTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit SableTranslator(QObject *parent = nullptr);

    // Tries the candidate files for the locale in order; false when none loads.
    bool load(const QLocale &locale);
    static QStringList candidates(const QLocale &locale);
};

// Creates, loads and installs the kit translator under the parent; null (and nothing
// installed) when the parent is null or the locale has no kit translation.
SableTranslator *installSableTranslator(QObject *parent, const QLocale &locale);

} // namespace SableQt
