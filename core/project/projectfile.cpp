#include "core/project/project.h"

#include "core/common/atomicfile.h"
#include "core/common/errortext.h"
#include "core/common/pathtext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"
#include "core/project/documentnesting.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace vtl {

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
    // What the reader would refuse is not written: a save must open again.
    QString reason;
    if (!documentNestingWithin(root, &reason))
        return refuse(reason);
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (data.size() > kMaxProjectFileBytes)
        return refuse(translateText("文件超过 %1 MB 上限").arg(kMaxProjectFileBytes / (1024 * 1024)));
    return writeFileAtomically(path, data, error);
}

} // namespace vtl
