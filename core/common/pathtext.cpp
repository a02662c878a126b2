#include "core/common/pathtext.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace vtl {

bool pathSurvivesText(const QString &path)
{
    // Text that no bytes stand for (a lone surrogate) comes back as something else.
    if (QFile::decodeName(QFile::encodeName(path)) != path)
        return false;
    const QString separators = QDir::separator() == u'/' ? QStringLiteral("/") : QStringLiteral("/\\");
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = path.indexOf(QChar::ReplacementCharacter, from);
        if (at < 0)
            return true;
        qsizetype end = at;
        while (end < path.size() && !separators.contains(path.at(end)))
            ++end;
        // Up to the end of the name that holds it, as the system resolves it.
        const QFileInfo named(path.left(end));
        if (!named.exists() && !named.isSymLink())
            return false;
        from = end;
    }
}

namespace {

bool notAsItStands(const QString &path, QString *error)
{
    return setError(error, translateText("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1")
                               .arg(QDir::toNativeSeparators(path)));
}

} // namespace

bool checkPathText(const QString &path, QString *error)
{
    return pathSurvivesText(path) || notAsItStands(path, error);
}

bool checkPathBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return QFile::encodeName(path) == bytes || notAsItStands(path, error);
}

QByteArray programFolderBytes()
{
#if defined(Q_OS_LINUX)
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n > 0 && size_t(n) < sizeof buffer) {
        const QByteArray program(buffer, int(n));
        const qsizetype slash = program.lastIndexOf('/');
        if (slash >= 0)
            return slash == 0 ? QByteArray("/") : program.left(slash);
    }
#endif
    return QFile::encodeName(QCoreApplication::applicationDirPath());
}

} // namespace vtl
