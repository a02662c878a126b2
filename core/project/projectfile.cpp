#include "core/project/project.h"

#include "core/common/errortext.h"
#include "core/common/pathtext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"
#include "core/project/documentnesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>
#include <limits>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace vtl {

namespace {

// Writes and flushes all of data. A write the system cuts short (a file size limit, a full
// disk) leaves no reason in the device; the next attempt fails at once with it, so a short
// step is followed by another until one fails outright.
bool writeWhole(QSaveFile &file, const QByteArray &data)
{
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 step = file.write(data.constData() + written, data.size() - written);
        if (step <= 0)
            return false;
        written += step;
    }
    // A small file sits in the device's buffer until the commit, whose flush failure Qt 6.4
    // does not report: flushed here, a full disk fails instead of leaving a cut file.
    for (;;) {
        const qint64 left = file.bytesToWrite();
        if (file.flush())
            return true;
        if (file.bytesToWrite() >= left)
            return false;
    }
}

// The save file's temporary name is the target's followed by a dot and six characters.
constexpr int kSaveFileSuffixLength = 7;

// The file a save of path writes: where its links lead, followed as the save file follows
// them (a link to a missing file creates that file; a loop of links is replaced itself).
QString savedFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    int hops = 128;
    while (--hops > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return hops > 0 ? info.filePath() : path;
}

// The longest file name the folder's file system takes, in the units fileNameLength counts.
int fileNameLimit(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (limit > 0)
        return int(std::min<long>(limit, std::numeric_limits<int>::max()));
#else
    Q_UNUSED(folder);
#endif
    return 255;
}

int fileNameLength(const QString &name)
{
#if defined(Q_OS_UNIX)
    return int(QFile::encodeName(name).size());
#else
    return int(name.size());
#endif
}

// Writes data through a save file on file, so that every failure leaves the old file as it
// was; messages name shownPath, the path the user saved to.
bool writeAtomically(const QString &file, const QString &shownPath, const QByteArray &data, QString *error)
{
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly)) {
        return setError(error,
                        translateText("无法写入 %1: %2").arg(QDir::toNativeSeparators(shownPath), save.errorString()));
    }
    if (!writeWhole(save, data)) {
        if (error)
            *error = translateText("保存失败: %1").arg(save.errorString());
        save.cancelWriting();
        return false;
    }
    if (!save.commit())
        return setError(error, translateText("保存失败: %1").arg(save.errorString()));
    return true;
}

// A name within seven characters of the limit leaves no room for the save file's temporary
// name: the project is saved whole under a short name beside the target, which then
// replaces the target in one rename.
bool writeUnderShortName(const QFileInfo &target, const QString &shownPath, const QByteArray &data,
                         QString *error)
{
    const QDir folder = target.absoluteDir();
    QString beside;
    do {
        beside = folder.filePath(QStringLiteral(".vantelo-save-%1")
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    } while (QFileInfo::exists(beside) || QFileInfo(beside).isSymLink());
    if (!writeAtomically(beside, shownPath, data, error))
        return false;
    if (target.exists())
        QFile::setPermissions(beside, target.permissions());
    std::error_code failure;
    std::filesystem::rename(QFileInfo(beside).filesystemAbsoluteFilePath(), target.filesystemAbsoluteFilePath(),
                            failure);
    if (failure) {
        QFile::remove(beside);
        return setError(error, translateText("保存失败: %1").arg(qt_error_string(failure.value())));
    }
    return true;
}

} // namespace

bool Project::loadFile(const QString &path, Project &target, QString *error, bool forEditing)
{
    if (!checkPathText(path, error))
        return false;
    QString reason;
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxProjectFileBytes, &reason);
    if (!bytes)
        return setError(error, translateText("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), reason));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return setError(error, translateText("JSON 格式错误: %1").arg(parseError.errorString()));
    }
    if (!doc.isObject()) {
        return setError(error, translateText("项目根节点必须是对象"));
    }

    Project loaded;
    const QJsonObject root = doc.object();
    if (forEditing) {
        if (!loadFromFileJson(root, &loaded, error))
            return false;
    } else {
        QJsonObject checked = root;
        if (!validateJson(checked, error, false, ProjectCheckMode::Load))
            return false;
        loaded = fromCheckedJson(checked);
    }
    loaded.filePath = QFileInfo(path).absoluteFilePath();
    target = loaded;
    return true;
}

bool loadProjectFile(const QString &path, Project &target, QString *error)
{
    return Project::loadFile(path, target, error, false);
}

bool loadProjectFileForEditing(const QString &path, Project &target, QString *error)
{
    return Project::loadFile(path, target, error, true);
}

bool writeProjectFile(const QString &path, const QJsonObject &root, QString *error)
{
    const auto refuse = [&path, error](const QString &reason) {
        return setError(error, translateText("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), reason));
    };
    // The save file renames its temporary file over whatever the path leads to: a device, a
    // FIFO or a socket there would be replaced by the project.
    const QFileInfo target(savedFile(path));
    if (target.exists() && !target.isFile())
        return refuse(translateText("不是普通文件"));
    const int nameLimit = fileNameLimit(target.absolutePath());
    const int nameLength = fileNameLength(target.fileName());
    if (nameLength > nameLimit)
        return refuse(translateText("文件名过长"));
    // What the reader would refuse is not written: a save must open again.
    QString reason;
    if (!documentNestingWithin(root, &reason))
        return refuse(reason);
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (data.size() > kMaxProjectFileBytes)
        return refuse(translateText("文件超过 %1 MB 上限").arg(kMaxProjectFileBytes / (1024 * 1024)));
    if (nameLength + kSaveFileSuffixLength > nameLimit)
        return writeUnderShortName(target, path, data, error);
    return writeAtomically(path, path, data, error);
}

} // namespace vtl
