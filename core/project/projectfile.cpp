#include "core/project/project.h"

#include "core/common/errortext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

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

} // namespace

bool Project::loadFile(const QString &path, Project &target, QString *error, bool forEditing)
{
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
    // The data goes to a temporary file that replaces the target only on commit,
    // so every failure below leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return setError(error,
                        translateText("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!writeWhole(file, data)) {
        if (error)
            *error = translateText("保存失败: %1").arg(file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        return setError(error, translateText("保存失败: %1").arg(file.errorString()));
    }
    return true;
}

} // namespace vtl
