/*
 * Finds the files a tree of widgets refers to, checks them, lists them and copies them for an
 * export. A table of rules says which widget properties hold paths, and one recursive walk hands
 * each non-empty path to a visitor; validating, listing and copying differ just in the visitor
 * they pass. Each visitor first makes the value absolute against the base folder. Validating and
 * listing walk a copy of the array, so the caller's widgets change only when copying rewrites
 * their paths. The caller owns the set of used names and passes the same one for all copies that
 * share a folder.
 */
#include "services/export/assetfiles.h"

#include "comm/modbus/modbusmap.h"
#include "core/can/candatabase.h"
#include "core/common/errortext.h"
#include "core/common/pathtext.h"
#include "core/common/regularfile.h"
#include "core/i18n/translator.h"
#include "runtime/hmi/widgets/picturefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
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

// Visits one path value with the widget's id and the property's name (a list element's as
// "list[index].key"); may replace it. False ends the walk.
using PathVisitor =
    std::function<bool(const AssetRule &rule, const QString &widgetId, const QString &property, QString &value)>;

// Applies the rules to one widget's properties; true when the walk may go on.
bool visitWidget(QJsonObject &widget, const PathVisitor &visit)
{
    // A missing key, or a value of another type, reads as empty, so a malformed widget matches no
    // rule or has no path and the walk goes on.
    const QString type = widget.value(QLatin1String("type")).toString();
    const QString id = widget.value(QLatin1String("id")).toString();
    // This is a copy, as are the list and its elements below: a change reaches the widget only
    // through the inserts that follow it.
    QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
    bool propertiesChanged = false;
    // The loop does not stop at a match, so one widget type may have several rows in the table.
    for (const AssetRule &rule : assetRules()) {
        if (type != QLatin1String(rule.widgetType))
            continue;
        const QString key = QLatin1String(rule.propertyKey);
        QString value = properties.value(key).toString();
        if (!value.isEmpty()) {
            const QString old = value;
            // A refusal leaves at once, before the changed properties are put back into this
            // widget.
            if (!visit(rule, id, key, value))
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
            // The index counts from zero: the third TCP target is reported as
            // "tcpTargets[2].modbusMapFile".
            if (!visit(rule, id, QStringLiteral("%1[%2].%3").arg(listKey, QString::number(i), key), path))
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
        // Kept for the comparison below, so that a widget nothing changed is not written back.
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

// An absolute value ignores the base folder. With base "/proj", "../img/a.png" gives "/img/a.png";
// "../../img/a.png" is first cleaned to "/../img/a.png", and the loop then cuts the leading "/..".
QString absolutePathOf(const QString &baseFolder, const QString &value)
{
    QString path = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(value));
    // Climbing above the root stays at the root, as the file system takes it.
    while (path.startsWith(QLatin1String("/../")))
        path.remove(0, 3);
    // The loop looks for a slash after the dots, so a path that is nothing but "/.." is left for
    // this test.
    if (path == QLatin1String("/.."))
        path = QStringLiteral("/");
    return path;
}

// The path with its links resolved: the canonical path of the longest part that exists,
// followed by the rest.
QString resolvedPath(const QString &path)
{
    // With "/a/link" pointing to "/b" and nothing yet at "/a/link/new", the path
    // "/a/link/new/x.png" moves "x.png" and then "new" into the rest, resolves "/a/link" and gives
    // "/b/new/x.png".
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!existing.isEmpty()) {
        // Qt returns an empty canonical path for an entry that does not exist, a dangling link
        // included.
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        const qsizetype cut = existing.lastIndexOf(u'/');
        // No slash is left but a leading one, so no shorter part remains to try and the cleaned
        // path is returned unresolved.
        if (cut <= 0)
            break;
        rest = rest.isEmpty() ? existing.mid(cut + 1) : existing.mid(cut + 1) + u'/' + rest;
        existing.truncate(cut);
    }
    return QDir::cleanPath(path);
}

} // namespace

const QList<AssetRule> &assetRules()
{
    static const char *const kMapMissing = "Modbus 点表不存在或不可读: %1";
    static const char *const kMapCopyFailed = "无法复制 Modbus 点表: %1";
    static const char *const kNoImage = "控件 %1 的 %2 引用的文件不是可显示的图片: %3";
    static const char *const kNoDbc = "控件 %1 的 %2 引用的文件不是可用的 DBC 文件: %3（%4）";
    static const char *const kNoMap = "控件 %1 的 %2 引用的文件不是可用的 Modbus 点表: %3（%4）";
    // The table is built once and keeps the untranslated texts; translateText runs when a message
    // is needed. Each text must have the placeholders its use fills: one for a missing file or a
    // failed copy, three for a picture, four for the other kinds.
    static const QList<AssetRule> rules{
        {"ImageDisplay", "imagePath", "图片不存在或不可读: %1", "无法复制图片: %1", nullptr, AssetKind::Image, kNoImage},
        {"CanConfigCard", "dbcFile", "DBC 文件不存在或不可读: %1", "无法复制 DBC 文件: %1", "canChannels", AssetKind::Dbc,
         kNoDbc},
        {"SerialConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, nullptr, AssetKind::ModbusMap, kNoMap},
        {"TcpConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, "tcpTargets", AssetKind::ModbusMap, kNoMap},
        {"UdpConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, nullptr, AssetKind::ModbusMap, kNoMap},
        {"MqttConfigCard", "modbusMapFile", kMapMissing, kMapCopyFailed, nullptr, AssetKind::ModbusMap, kNoMap},
    };
    return rules;
}

bool checkReadableFile(const QString &path, const AssetRule &rule, QString *error)
{
    // isFile turns folders away but follows links; opening the file then proves that this process
    // may read it.
    const QFileInfo info(path);
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly))
        return true;
    return setError(error, translateText(rule.missingMessage).arg(QDir::toNativeSeparators(path)));
}

bool checkAssetKind(const QString &path, const AssetRule &rule, QString *reason)
{
    QString why;
    bool accepted = false;
    switch (rule.kind) {
    case AssetKind::Image: {
        // Exactly as the image widget reads it, its limit included. Only the file's own
        // problem is a reason worth naming; the decoder's words are the toolkit's.
        const PictureFile picture = readPictureFile(path);
        accepted = !picture.image.isNull();
        why = picture.fileReason;
        break;
    }
    case AssetKind::Dbc: {
        const std::optional<QByteArray> bytes = readRegularFile(path, kMaxAssetFileBytes, &why);
        // The parser runs only when the file was read, so the reason a failed read gave is not
        // overwritten.
        accepted = bytes && parseDbc(*bytes, &why).has_value();
        break;
    }
    case AssetKind::ModbusMap: {
        if (const std::optional<QByteArray> bytes = readRegularFile(path, kMaxAssetFileBytes, &why)) {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
            // A failed parse also leaves a document that is no object, so the parse error is
            // tested first to give the more exact reason.
            if (parseError.error != QJsonParseError::NoError)
                why = parseError.errorString();
            else if (!document.isObject())
                why = translateText("不是 JSON 对象");
            else
                accepted = readModbusMap(document.object(), &why).has_value();
        }
        break;
    }
    }
    if (!accepted && reason)
        *reason = why;
    return accepted;
}

bool validateAssetFiles(const QJsonArray &widgets, const QString &baseFolder, QString *error)
{
    QJsonArray copy = widgets;
    // A file several widgets show is read once for each kind it must be.
    QSet<QString> accepted;
    return walkWidgets(copy, [&](const AssetRule &rule, const QString &widgetId, const QString &property,
                                 QString &value) {
        const QString path = absolutePathOf(baseFolder, value);
        // This runs for every reference, before the lookup below, so only the costlier check of
        // the content is skipped for a repeated file.
        if (!checkPathText(path, error) || !checkReadableFile(path, rule, error))
            return false;
        // Two cards naming one point map both give "2:/proj/p.mbmap.json", and it is parsed once.
        // The same file named as a picture gives "0:/proj/p.mbmap.json" and is checked again as a
        // picture.
        const QString key = QString::number(int(rule.kind)) + u':' + path;
        if (accepted.contains(key))
            return true;
        QString reason;
        if (!checkAssetKind(path, rule, &reason)) {
            const QString file = QDir::toNativeSeparators(path);
            // All four values go into one arg call, which fills the placeholders in a single pass:
            // a "%1" inside a file name stays as it is.
            if (rule.kind != AssetKind::Image)
                return setError(error, translateText(rule.wrongKindMessage).arg(widgetId, property, file, reason));
            // A picture may be refused without a reason; the table's text then avoids an empty
            // pair of brackets.
            if (reason.isEmpty())
                return setError(error, translateText(rule.wrongKindMessage).arg(widgetId, property, file));
            return setError(error, translateText("控件 %1 的 %2 引用的文件不是可显示的图片: %3（%4）")
                                       .arg(widgetId, property, file, reason));
        }
        accepted.insert(key);
        return true;
    });
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    const QString resolvedFolder = resolvedPath(QDir(folder).absolutePath());
    const QString resolved = resolvedPath(QFileInfo(path).absoluteFilePath());
#if defined(Q_OS_WIN)
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The slash keeps "/proj2/a.png" from counting as inside "/proj"; a root folder already ends
    // with one. The folder itself does not count as inside.
    return resolved.startsWith(resolvedFolder.endsWith(u'/') ? resolvedFolder : resolvedFolder + u'/', cs);
}

QStringList assetFilePaths(const QJsonArray &widgets, const QString &baseFolder)
{
    QStringList paths;
    QJsonArray copy = widgets;
    walkWidgets(copy, [&](const AssetRule &, const QString &, const QString &, QString &value) {
        const QString path = absolutePathOf(baseFolder, value);
        // A list rather than a set keeps the order of first use. Nothing is checked here, so paths
        // of missing files are listed too.
        if (!paths.contains(path))
            paths << path;
        return true;
    });
    return paths;
}

QStringList assetFilesOutside(const QJsonArray &widgets, const QString &baseFolder)
{
    QStringList outside;
    for (const QString &path : assetFilePaths(widgets, baseFolder)) {
        // A link inside the base folder that leads out of it counts as outside, though its path as
        // written does not show it.
        if (!isInsideFolder(path, baseFolder))
            outside << path;
    }
    return outside;
}

bool copyAssetFiles(QJsonArray &widgets, const QString &baseFolder, const QString &assetsFolder,
                    AssetNames &usedNames, QString *error, const ExportFileSystem &files)
{
    return walkWidgets(widgets, [&](const AssetRule &rule, const QString &, const QString &, QString &value) {
        const QString path = absolutePathOf(baseFolder, value);
        if (!checkPathText(path, error) || !checkReadableFile(path, rule, error))
            return false;
        // Each reference gets a copy of its own: two widgets naming "a.png" get "a.png" and
        // "a_1.png".
        const QString name = uniqueAssetName(path, usedNames);
        // The folder is made here, so none appears when there is nothing to copy; making it again
        // for the next file succeeds. Copies made before a failure stay, for the caller to remove.
        if (!files.makePath(assetsFolder) || !files.copyFile(path, QDir(assetsFolder).filePath(name)))
            return setError(error, translateText(rule.copyFailedMessage).arg(QDir::toNativeSeparators(path)));
        // Set only after the copy succeeded, and the walk writes it back. The prefix is fixed, so
        // the caller's folder must be named "assets" for the new paths to lead to the copies.
        value = kAssetsPrefix + name;
        return true;
    });
}

QString uniqueAssetName(const QString &filePath, AssetNames &usedNames)
{
    QString name = QFileInfo(filePath).fileName();
    // The point map suffix has two dots and must stay whole: "line.mbmap.json" splits into "line"
    // and ".mbmap.json", so a second one becomes "line_1.mbmap.json". Other names split at their
    // last dot.
    const QString base = name.endsWith(kMbmapSuffix, Qt::CaseInsensitive)
                             ? name.left(name.size() - kMbmapSuffix.size())
                             : QFileInfo(name).completeBaseName();
    const QString suffix = name.mid(base.size());
    // Each try starts again from the base, giving "a_1.png" and then "a_2.png", not "a_1_2.png".
    for (int n = 1; usedNames.contains(nameKey(name)); ++n)
        name = QStringLiteral("%1_%2%3").arg(base, QString::number(n), suffix);
    usedNames.insert(nameKey(name));
    return name;
}

} // namespace vtl
