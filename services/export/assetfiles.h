#pragma once

#include "services/export/exportfilesystem.h"

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vtl {

// What a referenced file must be for the property that names it: a project can come from
// someone else, and its export is handed on, so nothing else is copied into one.
enum class AssetKind
{
    Image,     // a picture the image widget shows
    Dbc,       // a CAN database the CAN card reads
    ModbusMap, // a point map the connection cards read
};

// One kind of file a widget refers to: the widget type, the property holding the path,
// and the list of records (CAN channels, TCP targets) that may hold more of them.
struct AssetRule
{
    const char *widgetType;
    const char *propertyKey;
    const char *missingMessage;
    const char *copyFailedMessage;
    const char *listKey; // null when the rule has no list
    AssetKind kind;
    // %1 the widget's id, %2 the property (with its list element), %3 the file and, for the
    // readers that give one, %4 the reason.
    const char *wrongKindMessage;
};

// The fixed table, in the order it is searched.
const QList<AssetRule> &assetRules();

// The names already given to copies in "assets" during one export. Names are compared as
// the file system compares them: case-insensitively on Windows, exactly elsewhere.
using AssetNames = QSet<QString>;

// True when the path is an existing, readable file; else the rule's missing-file message.
bool checkReadableFile(const QString &path, const AssetRule &rule, QString *error);

// True when the file is what the rule's property expects (an image decodes, a DBC file or a
// point map is accepted by its reader); else the reason, empty where the reader gives none.
bool checkAssetKind(const QString &path, const AssetRule &rule, QString *reason = nullptr);

// True when every file the widgets refer to can be read and is what its property expects;
// else the message naming the widget, the property and the file. Changes nothing.
bool validateAssetFiles(const QJsonArray &widgets, const QString &baseFolder, QString *error);

// Every file the widgets refer to, each once, in tree order, as absolute paths.
QStringList assetFilePaths(const QJsonArray &widgets, const QString &baseFolder);

// The files the widgets refer to that lie outside the base folder (links resolved), each once,
// in tree order, as absolute paths.
QStringList assetFilesOutside(const QJsonArray &widgets, const QString &baseFolder);

// Whether the path lies inside the folder, links resolved as far as the path exists.
bool isInsideFolder(const QString &path, const QString &folder);

// Copies every referenced file into the assets folder and points the widgets at
// "assets/<name>"; false at the first failure.
bool copyAssetFiles(QJsonArray &widgets, const QString &baseFolder, const QString &assetsFolder,
                    AssetNames &usedNames, QString *error, const ExportFileSystem &files = ExportFileSystem::real());

// The name under which the file is stored in "assets"; the name joins the used names.
QString uniqueAssetName(const QString &filePath, AssetNames &usedNames);

} // namespace vtl
