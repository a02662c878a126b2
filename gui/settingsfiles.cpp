#include "gui/settingsfiles.h"

#include "core/common/lockfiles.h"
#include "core/common/pathtext.h"
#include "core/i18n/translator.h"
#include "kit/common/kitfile.h"
#include "kit/common/sableconfig.h"
#include "kit/components/infobar/infobar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace vtl {

namespace {

// The private folder's name in the system's temporary folder: the prefix and the six letters
// or digits QTemporaryDir puts in place of its pattern.
const QString kPrivatePrefix = QStringLiteral("vantelo-settings-");
constexpr int kPrivateNameLetters = 6;
// Held by the folder's process while it runs; its pid and host tell whether that still runs.
const QString kOwnerLock = QStringLiteral("owner.lock");

bool isPrivateFolderName(const QString &name)
{
    if (name.size() != kPrivatePrefix.size() + kPrivateNameLetters || !name.startsWith(kPrivatePrefix))
        return false;
    for (const QChar c : QStringView(name).mid(kPrivatePrefix.size())) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

// Everything in the folder but its owner's lock, then the lock (released), then the folder:
// while anything of it is left, the lock says whose it is.
void removeHeldFolder(const QString &path, QLockFile &lock)
{
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == kOwnerLock)
            continue;
        // A link is removed itself, never what it leads to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    lock.unlock();
    QDir().rmdir(path);
}

// The private folder's pattern in the system's temporary folder, where its name is what its
// text says; otherwise one below a file, where nothing can be made.
QString privateFolderPattern()
{
    const QString temp = temporaryFolder(nullptr);
    return QDir(temp.isEmpty() ? QStringLiteral("/dev/null") : temp).filePath(kPrivatePrefix + QStringLiteral("XXXXXX"));
}

class PrivateSettingsFolder;
// The one this process made, which no sweep takes for a left one.
const PrivateSettingsFolder *g_ownFolder = nullptr;

// Takes this run's settings in place of refused files; removed at exit. A run that ends
// without its exit (a signal) leaves it for the next start to remove.
class PrivateSettingsFolder
{
public:
    PrivateSettingsFolder() : m_dir(privateFolderPattern())
    {
        m_dir.setAutoRemove(false);
        if (!m_dir.isValid())
            return;
        m_lock = std::make_unique<QLockFile>(m_dir.filePath(kOwnerLock));
        m_lock->setStaleLockTime(0);
        if (!m_lock->tryLock(0)) {
            m_lock.reset();
            m_dir.remove();
            return;
        }
        g_ownFolder = this;
    }

    ~PrivateSettingsFolder()
    {
        g_ownFolder = nullptr;
        if (m_lock)
            removeHeldFolder(m_dir.path(), *m_lock);
    }

    PrivateSettingsFolder(const PrivateSettingsFolder &) = delete;
    PrivateSettingsFolder &operator=(const PrivateSettingsFolder &) = delete;

    // Where a scope's settings go: below the private folder, or where nothing can be made at
    // all when there is none (a full or unwritable temporary folder).
    QString scopeFolder(const QString &name) const
    {
        if (!m_lock)
            return QStringLiteral("/dev/null");
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

    QString path() const { return m_lock ? m_dir.path() : QString(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_lock;
};

// Made on first use only; lives until the process ends.
PrivateSettingsFolder &privateSettingsFolder()
{
    static PrivateSettingsFolder folder;
    return folder;
}

// A file below a settings folder, joined as the settings object joins it: an empty folder
// is the root, a relative one lies in the current folder.
QString settingsFileIn(const QString &folder, const QString &name)
{
    return QDir::cleanPath(QFileInfo(folder + QLatin1Char('/') + name).absoluteFilePath());
}

// The files of one scope under its folders, as the settings objects name them: Qt's file and
// colour dialogs keep theirs in that of the organisation "QtProject", with no application.
QStringList scopeFiles(const QStringList &folders, SettingsFiles which)
{
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QStringList names;
    if (which == SettingsFiles::ProgramAndQtDialogs && !organisation.isEmpty()) {
        if (!application.isEmpty())
            names.append(organisation + QLatin1Char('/') + application + QStringLiteral(".conf"));
        names.append(organisation + QStringLiteral(".conf"));
    }
    names.append(QStringLiteral("QtProject.conf"));
    QStringList files;
    for (const QString &folder : folders) {
        for (const QString &name : names)
            files.append(settingsFileIn(folder, name));
    }
    files.removeDuplicates();
    return files;
}

// Where a settings object locks the file while it writes it.
QString settingsLockOf(const QString &file)
{
    return file + QStringLiteral(".lock");
}

QStringList userSettingsFolders()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

// Qt reads the system's settings from every folder of XDG_CONFIG_DIRS when it is set, and
// from the settings path it was built with only when it is not.
QStringList systemSettingsFolders()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString folders = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (!folders.isEmpty())
        return folders.split(QLatin1Char(':'));
#endif
    return {QLibraryInfo::path(QLibraryInfo::SettingsPath)};
}

bool ownedByThisUser(const QFileInfo &info)
{
#if defined(Q_OS_UNIX)
    return info.ownerId() == ::getuid();
#else
    Q_UNUSED(info);
    return true;
#endif
}

} // namespace

bool isIrregularSettingsFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

QStringList avoidIrregularSettingsFiles(SettingsFiles which)
{
    QStringList refused;
    const std::pair<QSettings::Scope, QStringList> scopes[] = {{QSettings::UserScope, userSettingsFolders()},
                                                                {QSettings::SystemScope, systemSettingsFolders()}};
    for (const auto &[scope, folders] : scopes) {
        QStringList irregular;
        QStringList named;
        // A folder whose name its text does not give back (not valid UTF-8) names its twin:
        // nothing of it is read, and the settings object would make it.
        for (const QString &folder : folders) {
            if (checkEnvironmentPath(folder, nullptr))
                named.append(folder);
            else
                irregular.append(folder);
        }
        for (const QString &file : scopeFiles(named, which)) {
            if (isIrregularSettingsFile(file))
                irregular.append(file);
            // Only the user's files are written, each under its lock.
            if (scope != QSettings::UserScope)
                continue;
            const QString lock = entryInTheWayOfLock(settingsLockOf(file));
            if (!lock.isEmpty())
                irregular.append(lock);
        }
        if (irregular.isEmpty())
            continue;
        const QString scopeFolder = privateSettingsFolder().scopeFolder(
            scope == QSettings::UserScope ? QStringLiteral("user") : QStringLiteral("system"));
        QSettings::setPath(QSettings::NativeFormat, scope, scopeFolder);
        refused += irregular;
    }
    return refused;
}

void removeLeftPrivateSettingsFolders()
{
    const QString tempFolder = temporaryFolder(nullptr);
    if (tempFolder.isEmpty())
        return;
    const QDir temp(tempFolder);
    const QFileInfoList entries = temp.entryInfoList({kPrivatePrefix + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link, another user's folder or a name not quite ours is left alone, as is one
        // without its owner's lock (being made, or not ours at all).
        if (entry.isSymLink() || !entry.isDir() || !isPrivateFolderName(entry.fileName()) || !ownedByThisUser(entry))
            continue;
        const QString path = entry.filePath();
        if (g_ownFolder && path == g_ownFolder->path())
            continue;
        const QFileInfo lockInfo(QDir(path).filePath(kOwnerLock));
        if (lockInfo.isSymLink() || !lockInfo.isFile())
            continue;
        // Taken only when its owner is gone from this machine: a lock of a running process,
        // of another host or one that tells no owner stays.
        QLockFile lock(lockInfo.filePath());
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            removeHeldFolder(path, lock);
    }
}

QString settingsFileRefusal(const QString &path)
{
    if (!checkEnvironmentPath(path, nullptr)) {
        return translateText("设置文件夹 %1 的名称不是有效 UTF-8，本次运行不读取也不保存设置")
            .arg(QDir::toNativeSeparators(printablePathBytes(environmentPathBytes(path))));
    }
    // A settings file's own name never ends as its lock's does.
    if (path.endsWith(QLatin1String(".lock")) || path.endsWith(QLatin1String(".rmlock"))) {
        return translateText("设置文件的锁的位置上有不是锁的条目 %1，本次运行不读取也不保存设置")
            .arg(QDir::toNativeSeparators(path));
    }
    return translateText("设置文件 %1 不是普通文件，本次运行不读取也不保存设置")
        .arg(QDir::toNativeSeparators(path));
}

QString kitSettingsFile(const QString &configFolder)
{
    if (checkEnvironmentPath(configFolder, nullptr))
        return configFolder + QStringLiteral("/sable.json");
    return privateSettingsFolder().scopeFolder(QStringLiteral("kit")) + QStringLiteral("/sable.json");
}

QString keepUnreadKitSettings(SableQt::SableConfig *config, const QDateTime &now)
{
    if (!config->foundUnreadableFile())
        return QString();
    const QString path = config->fileName();
    const QString name = QFileInfo(path).fileName() + QStringLiteral(".broken-")
                         + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString kept = SableQt::moveKitFileAside(path, name);
    if (!kept.isEmpty()) {
        return translateText("无法读取设置文件 %1，已将它保留为 %2；本次运行从默认设置开始")
            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept));
    }
    // Left where it is, it would be replaced by the first change of a setting.
    config->setFileName(privateSettingsFolder().scopeFolder(QStringLiteral("kit")) + QLatin1Char('/')
                        + QFileInfo(path).fileName());
    return translateText("无法读取设置文件 %1，也无法将它另存；本次运行从默认设置开始，不保存设置")
        .arg(QDir::toNativeSeparators(path));
}

namespace {

SableQt::InfoBar *settingsFileNoticeBar(QWidget *parent, const QStringList &lines, SableQt::InfoBarPosition position)
{
    SableQt::InfoBar *bar = SableQt::InfoBar::warning(translateText("设置文件不可用"), lines.join(QLatin1Char('\n')),
                                                      Qt::Vertical, true, -1, position, parent);
    bar->setObjectName(QStringLiteral("settingsFileRefusal"));
    // A path holds the project's application name, which may read as markup.
    bar->contentLabel()->setTextFormat(Qt::PlainText);
    return bar;
}

QStringList refusalLines(const QStringList &paths)
{
    QStringList lines;
    for (const QString &path : paths)
        lines.append(settingsFileRefusal(path));
    return lines;
}

} // namespace

void showSettingsFileNotices(QWidget *window, const QStringList &lines)
{
    if (window && !lines.isEmpty())
        settingsFileNoticeBar(window, lines, SableQt::InfoBarPosition::TopRight);
}

void showSettingsFileRefusals(QWidget *window, const QStringList &paths)
{
    showSettingsFileNotices(window, refusalLines(paths));
}

void showSettingsFileRefusalsInDialog(QFileDialog *dialog, const QStringList &paths)
{
    if (!dialog || paths.isEmpty())
        return;
    // A row of its own below the dialog's buttons, where it hides none of them: the system's
    // own dialog, which has no such row, is not used then.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    SableQt::InfoBar *bar = settingsFileNoticeBar(dialog, refusalLines(paths),
                                                  grid ? SableQt::InfoBarPosition::None : SableQt::InfoBarPosition::TopRight);
    if (grid)
        grid->addWidget(bar, grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
}

} // namespace vtl
