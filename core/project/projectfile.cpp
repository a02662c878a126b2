#include "core/project/project.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace vtl {

bool Project::loadFile(const QString &path, Project &target, QString *error, bool forEditing)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return setError(error,
                        translateText("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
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
        loaded = fromJson(checked);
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
    // A small file sits in the device's buffer until the commit, whose flush failure Qt 6.4
    // does not report: flushed here, a full disk fails instead of leaving a cut file.
    if (file.write(data) != data.size() || !file.flush()) {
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
