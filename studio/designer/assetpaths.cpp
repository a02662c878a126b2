/*
 * Rewrites the relative file paths stored in widget JSON so that they name the same files from
 * another folder. The tree function recurses through the widgets and passes each one's properties
 * on; the widget type then decides which keys, and which arrays of entries, hold paths. The
 * arguments stay unchanged, since the work is done on copies that are returned.
 */
#include "studio/designer/assetpaths.h"

namespace vtl {

namespace {

// Rewrites the key when it holds a non-empty relative path; true when it did.
bool rebaseKey(QJsonObject &object, const QString &key, const QDir &from, const QDir &to)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    const QString path = value.toString();
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return false;
    object.insert(key, rebaseAssetPath(path, from, to));
    return true;
}

// Each object entry of the array under the key gets its own key rebased.
void rebaseEntries(QJsonObject &properties, const QString &arrayKey, const QString &key, const QDir &from,
                   const QDir &to)
{
    QJsonArray entries = properties.value(arrayKey).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).isObject())
            continue;
        // A copy, so a changed entry has to be written back into the array.
        QJsonObject entry = entries.at(i).toObject();
        if (rebaseKey(entry, key, from, to))
            entries[i] = entry;
    }
    // A missing or non-array value reads as empty; skipping the insert keeps the key from
    // appearing where there was none.
    if (!entries.isEmpty())
        properties.insert(arrayKey, entries);
}

} // namespace

QString rebaseAssetPath(const QString &path, const QDir &from, const QDir &to)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // Going from /a/one to /a/two, img/x.png becomes /a/one/img/x.png and then ../one/img/x.png.
    // On Windows a folder on another drive gives an absolute path, as no relative one exists.
    return to.relativeFilePath(from.absoluteFilePath(path));
}

QJsonObject rebaseWidgetAssets(const QString &type, const QJsonObject &properties, const QDir &from, const QDir &to)
{
    QJsonObject out = properties;
    if (type == QLatin1String("ImageDisplay")) {
        rebaseKey(out, QStringLiteral("imagePath"), from, to);
    } else if (type == QLatin1String("CanConfigCard")) {
        rebaseKey(out, QStringLiteral("dbcFile"), from, to);
        rebaseEntries(out, QStringLiteral("canChannels"), QStringLiteral("dbcFile"), from, to);
    } else if (type == QLatin1String("SerialConfigCard") || type == QLatin1String("TcpConfigCard")
               || type == QLatin1String("UdpConfigCard") || type == QLatin1String("MqttConfigCard")) {
        rebaseKey(out, QStringLiteral("modbusMapFile"), from, to);
        if (type == QLatin1String("TcpConfigCard"))
            rebaseEntries(out, QStringLiteral("tcpTargets"), QStringLiteral("modbusMapFile"), from, to);
    }
    return out;
}

QJsonArray rebaseWidgetTreeAssets(const QJsonArray &widgets, const QDir &from, const QDir &to)
{
    QJsonArray out;
    // An entry that is not an object comes out as an empty object, so the positions in the array
    // are kept.
    for (const QJsonValue &value : widgets) {
        QJsonObject widget = value.toObject();
        const QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        const QJsonObject rebased =
            rebaseWidgetAssets(widget.value(QStringLiteral("type")).toString(), properties, from, to);
        // Compared first, so a widget without properties is not given an empty object.
        if (rebased != properties)
            widget.insert(QStringLiteral("properties"), rebased);
        if (widget.contains(QStringLiteral("children")))
            widget.insert(QStringLiteral("children"),
                          rebaseWidgetTreeAssets(widget.value(QStringLiteral("children")).toArray(), from, to));
        out.append(widget);
    }
    return out;
}

} // namespace vtl
