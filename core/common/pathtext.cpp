#include "core/common/pathtext.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QUrl>

#include <climits>
#include <dirent.h>
#include <unistd.h>

namespace vtl {

namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || (QDir::separator() != u'/' && c == QDir::separator());
}

// Another name of the folder whose bytes read as the name, or empty: the name on disk the
// user may have meant.
QByteArray otherNameReadingSame(const QString &folder, const QString &name)
{
    const QByteArray own = QFile::encodeName(name);
    DIR *dir = ::opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (!dir)
        return QByteArray();
    QByteArray other;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != own && QFile::decodeName(entryName) == name) {
            other = entryName;
            break;
        }
    }
    ::closedir(dir);
    return other;
}

bool notAsItStands(const QByteArray &bytes, QString *error)
{
    return setError(error, translateText("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1")
                               .arg(QDir::toNativeSeparators(printablePathBytes(bytes))));
}

// The text is the user's; the other name is one of its folder on disk, whose bytes are not
// valid UTF-8 and read as the same text: either may be the one meant.
bool readsAsAnother(const QByteArray &path, const QByteArray &other, QString *error)
{
    return setError(error,
                    translateText("路径 %1 无法按原样使用：同一文件夹中的另一个名称 %2 读起来与它相同（不是有效 "
                                  "UTF-8），无法确定指的是哪一个")
                        .arg(QDir::toNativeSeparators(printablePathBytes(path)),
                             QDir::toNativeSeparators(printablePathBytes(other))));
}

// Whether the text names what it says; otherwise false with the message. A name is taken by
// the bytes its text stands for: one that holds a replacement character is refused only where
// another name of its folder reads the same, and one that is not there yet is a new name of
// those bytes (valid UTF-8, whatever the characters).
bool namesWhatItSays(const QString &path, QString *error)
{
    const QByteArray own = QFile::encodeName(path);
    // Text that no bytes stand for (a lone surrogate) comes back as something else.
    if (QFile::decodeName(own) != path)
        return notAsItStands(own, error);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = path.indexOf(QChar::ReplacementCharacter, from);
        if (at < 0)
            return true;
        qsizetype start = at;
        while (start > 0 && !isSeparator(path.at(start - 1)))
            --start;
        qsizetype end = at;
        while (end < path.size() && !isSeparator(path.at(end)))
            ++end;
        const QString folder = path.left(start);
        const QByteArray other = otherNameReadingSame(folder, path.mid(start, end - start));
        if (!other.isEmpty())
            return readsAsAnother(own, QFile::encodeName(folder) + other, error);
        from = end;
    }
}

// A relative path is taken from the current folder by the system, and made absolute by
// Qt from the current folder's text.
bool checkFolderOfRelative(const QString &path, QString *error)
{
    return path.isEmpty() || !QDir::isRelativePath(path) || checkCurrentFolder(error);
}

// The length of the valid UTF-8 sequence at the byte, or 0.
int utf8SequenceAt(const QByteArray &bytes, qsizetype at)
{
    const auto lead = uchar(bytes.at(at));
    if (lead < 0x80)
        return 1;
    int length = 0;
    uint code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto next = uchar(bytes.at(at + k));
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool pathSurvivesText(const QString &path)
{
    return checkPathText(path, nullptr);
}

bool checkPathText(const QString &path, QString *error)
{
    return checkFolderOfRelative(path, error) && namesWhatItSays(path, error);
}

bool checkPathBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return checkFolderOfRelative(path, error) && (QFile::encodeName(path) == bytes || notAsItStands(bytes, error));
}

bool checkCurrentFolder(QString *error)
{
    char buffer[PATH_MAX];
    // Gone or too long to tell: the system's own answer to a relative path says so.
    if (!::getcwd(buffer, sizeof buffer))
        return true;
    const QByteArray bytes(buffer);
    return QFile::encodeName(QDir::currentPath()) == bytes || notAsItStands(bytes, error);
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

QString runningProgramFolder(QString *error)
{
    // Qt gives no folder when the text it read for the program names no file.
    const QString folder = QCoreApplication::applicationDirPath();
    const QByteArray bytes = programFolderBytes();
    if (folder.isEmpty() || QFile::encodeName(folder) != bytes) {
        notAsItStands(bytes, error);
        return QString();
    }
    return folder;
}

namespace {

// The variables the program's own folders come from; those that hold a list of folders.
constexpr const char *kFolderVariables[] = {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                            "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
constexpr const char *kFolderListVariables[] = {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "PATH"};

// Each folder of the environment whose bytes its text does not give back, as Qt cleans it
// (no separator at its end), with its bytes.
QList<std::pair<QString, QByteArray>> foldersOfOtherBytes()
{
    QList<QByteArray> folders;
    for (const char *name : kFolderVariables)
        folders.append(qgetenv(name));
    for (const char *name : kFolderListVariables)
        folders += qgetenv(name).split(':');
    QList<std::pair<QString, QByteArray>> found;
    for (QByteArray folder : folders) {
        while (folder.size() > 1 && folder.endsWith('/'))
            folder.chop(1);
        const QString text = QFile::decodeName(folder);
        if (!folder.isEmpty() && QFile::encodeName(text) != folder)
            found.append({text, folder});
    }
    return found;
}

QString checkedFolder(const QString &folder, QString *error)
{
    return folder.isEmpty() || checkEnvironmentPath(folder, error) ? folder : QString();
}

} // namespace

QByteArray environmentPathBytes(const QString &path)
{
    qsizetype longest = -1;
    QByteArray bytes = QFile::encodeName(path);
    for (const auto &[text, folder] : foldersOfOtherBytes()) {
        const bool within = path == text || (path.startsWith(text) && (text.endsWith(u'/') || isSeparator(path.at(text.size()))));
        if (within && text.size() > longest) {
            longest = text.size();
            bytes = folder + QFile::encodeName(path.mid(text.size()));
        }
    }
    return bytes;
}

bool checkEnvironmentPath(const QString &path, QString *error)
{
    return checkPathBytes(path, environmentPathBytes(path), error);
}

QString standardFolder(QStandardPaths::StandardLocation location, QString *error)
{
    return checkedFolder(QStandardPaths::writableLocation(location), error);
}

QString homeFolder(QString *error)
{
    return checkedFolder(QDir::homePath(), error);
}

QString temporaryFolder(QString *error)
{
    return checkedFolder(QDir::tempPath(), error);
}

QString localFileOfUrl(const QUrl &url, QString *error)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    // What the percent-encoding stands for is the name's bytes; a host makes it a share.
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty())
        bytes = "//" + url.host().toUtf8() + bytes;
    return checkPathBytes(path, bytes, error) ? path : QString();
}

QString printablePathBytes(const QByteArray &bytes)
{
    QString shown;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const int length = utf8SequenceAt(bytes, at);
        const auto byte = uchar(bytes.at(at));
        if (length == 0 || (length == 1 && (byte < 0x20 || byte == 0x7F))) {
            shown += QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
            ++at;
        } else {
            shown += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return shown;
}

} // namespace vtl
