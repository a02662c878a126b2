#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

namespace vtl {

inline const QString kAppearanceFileName = QStringLiteral("appearance.json");

// What the export hands to the writer: the kit's theme mode, accent colour and language
// setting as they stand ("Auto" stays "Auto").
struct ExportAppearance
{
    int themeMode = 0;
    QColor themeColor;
    QString language;
};

// 1 "Dark", 2 "Auto", anything else "Light".
QString themeModeName(int mode);

// Writes appearance.json into the folder; false with "无法写入 %1" when it cannot.
bool writeAppearanceFile(const QString &folder, int themeMode, const QColor &themeColor,
                         const QString &language, QString *error = nullptr);

// The kit settings the export writes.
ExportAppearance readAppearance();

// The folder's appearance.json as an object; empty when missing, unreadable or not an object.
QJsonObject loadAppearance(const QString &folder);
// The "Language" text; empty when missing or not a string.
QString readAppearanceLanguage(const QString &folder);
// Sets the theme and accent colour it names on the theme manager (the kit settings file is
// left alone); false, with nothing changed, when the file gives no object.
bool applyAppearance(const QString &folder);

} // namespace vtl
