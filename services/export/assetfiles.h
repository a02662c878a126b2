#pragma once

#include "services/export/exportfilesystem.h"

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

namespace vtl {

// One kind of file a widget refers to: the widget type, the property holding the path,
// and the list of records (CAN channels, TCP targets) that may hold more of them.
struct AssetRule
{
    const char *widgetType;
    const char *propertyKey;
    const char *missingMessage;
    const char *copyFailedMessage;
    const char *listKey; // null when the rule has no list
};

// The fixed table, in the order it is searched.
const QList<AssetRule> &assetRules();

// The names already given to copies in "assets" during one export. Names are compared as
// the file system compares them: case-insensitively on Windows, exactly elsewhere.
using AssetNames = QSet<QString>;

// True when the path is an existing, readable file; else the rule's missing-file message.
bool checkReadableFile(const QString &path, const AssetRule &rule, QString *error);

// True when every file the widgets refer to can be read; changes nothing.
bool validateAssetFiles(const QJsonArray &widgets, const QString &baseFolder, QString *error);

// Copies every referenced file into the assets folder and points the widgets at
// "assets/<name>"; false at the first failure.
bool copyAssetFiles(QJsonArray &widgets, const QString &baseFolder, const QString &assetsFolder,
                    AssetNames &usedNames, QString *error, const ExportFileSystem &files = ExportFileSystem::real());

// The name under which the file is stored in "assets"; the name joins the used names.
QString uniqueAssetName(const QString &filePath, AssetNames &usedNames);

} // namespace vtl
