#include "gui/settingsfiles.h"

#include "core/i18n/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vtl {

namespace {

// The files of one scope under its folder, as the settings object names them.
QStringList scopeFiles(const QString &folder)
{
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QStringList files;
    if (organisation.isEmpty())
        return files;
    if (!application.isEmpty())
        files.append(QDir(folder).filePath(organisation + QLatin1Char('/') + application + QStringLiteral(".conf")));
    files.append(QDir(folder).filePath(organisation + QStringLiteral(".conf")));
    return files;
}

QString userSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString systemSettingsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::SettingsPath);
}

bool isIrregular(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

} // namespace

QStringList avoidIrregularSettingsFiles()
{
    QStringList refused;
    const std::pair<QSettings::Scope, QString> scopes[] = {{QSettings::UserScope, userSettingsFolder()},
                                                            {QSettings::SystemScope, systemSettingsFolder()}};
    for (const auto &[scope, folder] : scopes) {
        QStringList irregular;
        for (const QString &file : scopeFiles(folder)) {
            if (isIrregular(file))
                irregular.append(file);
        }
        if (irregular.isEmpty())
            continue;
        // Lives until the process ends, then goes with what was stored in it.
        static QTemporaryDir privateFolder;
        const QString scopeFolder = privateFolder.filePath(scope == QSettings::UserScope ? QStringLiteral("user")
                                                                                         : QStringLiteral("system"));
        QDir().mkpath(scopeFolder);
        QSettings::setPath(QSettings::NativeFormat, scope, scopeFolder);
        refused += irregular;
    }
    return refused;
}

QString settingsFileRefusal(const QString &path)
{
    return translateText("设置文件 %1 不是普通文件，本次运行不读取也不保存设置")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace vtl
