#include "services/export/assetfiles.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <functional>

namespace vtl {

namespace {

const QString kMbmapSuffix = QStringLiteral(".mbmap.json");
const QString kAssetsPrefix = QStringLiteral("assets/");

QString nameKey(const QString &name)
{
#if defined(Q_OS_WIN)
    return name.toLower();
#else
    return name;
#endif
}

// Visits one path value; may replace it. False ends the walk.
using PathVisitor = std::function<bool(const AssetRule &rule, QString &value)>;

// Applies the rules to one widget's properties; true when the walk may go on.
bool visitWidget(QJsonObject &widget, const PathVisitor &visit)
{
    const QString type = widget.value(QLatin1String("type")).toString();
    QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
    bool propertiesChanged = false;
    for (const AssetRule &rule : assetRules()) {
        if (type != QLatin1String(rule.widgetType))
            continue;
        const QString key = QLatin1String(rule.propertyKey);
        QString value = properties.value(key).toString();
        if (!value.isEmpty()) {
            const QString old = value;
            if (!visit(rule, value))
                return false;
            if (value != old) {
                properties.insert(key, value);
                propertiesChanged = true;
            }
        }
        if (!rule.listKey)
            continue;
        const QString listKey = QLatin1String(rule.listKey);
        QJsonArray list = properties.value(listKey).toArray();
        bool listChanged = false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject element = list.at(i).toObject();
            QString path = element.value(key).toString();
            if (path.isEmpty())
                continue;
            const QString old = path;
            if (!visit(rule, path))
                return false;
            if (path != old) {
                element.insert(key, path);
                list[i] = element;
                listChanged = true;
            }
        }
        if (listChanged) {
            properties.insert(listKey, list);
            propertiesChanged = true;
        }
    }
    if (propertiesChanged)
        widget.insert(QLatin1String("properties"), properties);
    return true;
}

// Depth first, a parent before its children, siblings in order.
bool walkWidgets(QJsonArray &widgets, const PathVisitor &visit)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject widget = widgets.at(i).toObject();
        const QJsonObject before = widget;
        if (!visitWidget(widget, visit))
            return false;
        QJsonArray children = widget.value(QLatin1String("children")).toArray();
        if (!children.isEmpty()) {
            if (!walkWidgets(children, visit))
                return false;
            widget.insert(QLatin1String("children"), children);
        }
        if (widget != before)
            widgets[i] = widget;
    }
    return true;
}

QString absolutePathOf(const QString &baseFolder, const QString &value)
{
    return QDir(baseFolder).absoluteFilePath(value);
}

} // namespace

const QList<AssetRule> &assetRules()
{
    static const char *const kMapMissing = "Modbus 点表不存在或不可读: %1";
    static const char *const kMapCopyFailed = "无法复制 Modbus 点表: %1";
    static const QList<AssetRule> rules{
        {"ImageDisplay", "imagePath", "图片不存在或不可读: %1", "无法复制图片: %1", nullptr},
        {"CanConfigCard", "dbcFile", "DBC 文件不存在或不可读: %1", "无法复制 DBC 文件: %1", "canChannels"},
        {"SerialConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, nullptr},
        {"TcpConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, "tcpTargets"},
        {"UdpConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, nullptr},
        {"MqttConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, nullptr},
    };
    return rules;
}

bool checkReadableFile(const QString &path, const AssetRule &rule, QString *error)
{
    const QFileInfo info(path);
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly))
        return true;
    return setError(error, translateText(rule.missingMessage).arg(QDir::toNativeSeparators(path)));
}

bool validateAssetFiles(const QJsonArray &widgets, const QString &baseFolder, QString *error)
{
    QJsonArray copy = widgets;
    return walkWidgets(copy, [&](const AssetRule &rule, QString &value) {
        return checkReadableFile(absolutePathOf(baseFolder, value), rule, error);
    });
}

bool copyAssetFiles(QJsonArray &widgets, const QString &baseFolder, const QString &assetsFolder,
                    AssetNames &usedNames, QString *error, const ExportFileSystem &files)
{
    return walkWidgets(widgets, [&](const AssetRule &rule, QString &value) {
        const QString path = absolutePathOf(baseFolder, value);
        if (!checkReadableFile(path, rule, error))
            return false;
        const QString name = uniqueAssetName(path, usedNames);
        if (!files.makePath(assetsFolder) || !files.copyFile(path, QDir(assetsFolder).filePath(name)))
            return setError(error, translateText(rule.copyFailedMessage).arg(QDir::toNativeSeparators(path)));
        value = kAssetsPrefix + name;
        return true;
    });
}

QString uniqueAssetName(const QString &filePath, AssetNames &usedNames)
{
    QString name = QFileInfo(filePath).fileName();
    const QString base = name.endsWith(kMbmapSuffix, Qt::CaseInsensitive)
                             ? name.left(name.size() - kMbmapSuffix.size())
                             : QFileInfo(name).completeBaseName();
    const QString suffix = name.mid(base.size());
    for (int n = 1; usedNames.contains(nameKey(name)); ++n)
        name = QStringLiteral("%1_%2%3").arg(base, QString::number(n), suffix);
    usedNames.insert(nameKey(name));
    return name;
}

} // namespace vtl
