#include "core/common/appfilename.h"

#include <utility>

namespace vtl {

namespace {

// How many UTF-16 units the character at i takes (2 for a whole surrogate pair) and how many
// bytes of UTF-8 (a lone surrogate is written as three).
std::pair<qsizetype, int> characterAt(const QString &text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return {1, 1};
    if (c < 0x800)
        return {1, 2};
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {2, 4};
    return {1, 3};
}

// The length of the beginning of the text that ends at a whole character within maxBytes of
// UTF-8; the whole text's length when it fits.
qsizetype fittingLength(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const auto [units, size] = characterAt(text, end);
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += units;
    }
    return end;
}

bool startsWithDrive(const QString &name)
{
    return name.size() >= 2 && name.at(1) == u':' && name.at(0).unicode() < 0x80 && name.at(0).isLetter();
}

} // namespace

QString defaultAppName(const QString &appName)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString name = appName.trimmed();
    for (QChar &c : name) {
        if (c.unicode() < 32 || forbidden.contains(c))
            c = u'_';
    }
    name.truncate(fittingLength(name, kMaxAppFileNameBytes));
    while (name.endsWith(u'.'))
        name.chop(1);
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("Vantelo App") : name;
}

bool isPlainEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'.') || startsWithDrive(name))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || c == u'/' || c == u'\\')
            return false;
    }
    return fittingLength(name, kMaxAppFileNameBytes) == name.size();
}

QString applicationFileName(const QString &appName)
{
    if (appName.isEmpty() || isPlainEntryName(appName))
        return appName;
    return defaultAppName(appName);
}

} // namespace vtl
