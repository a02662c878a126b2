// The settings files a program refuses to open: what counts as one, Qt's own file dialogs'
// among them, the notice in the window, and the private folders that runs ended by a signal
// leave behind, which the next start removes only where they are provably a program's own and
// their owner is gone. And a kit settings file that cannot be read, kept beside itself before
// a save could replace it.
#include "gui/settingsfiles.h"

#include "core/common/pathtext.h"

#include "core/i18n/translator.h"
#include "kit/common/sableconfig.h"
#include "kit/components/infobar/infobar.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLockFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/kittest.h"
#include "common/filenodes.h"
#include "common/englishtable.h"
#include "common/files.h"
#include "common/forkedchild.h"
#include "common/savedialogs.h"

using namespace vtl;

namespace {

// Holds a lock in a child process of its own until destroyed.
class LockInAnotherProcess
{
public:
    explicit LockInAnotherProcess(const QString &path)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            QLockFile lock(path);
            const char taken = lock.tryLock(0) ? '1' : '0';
            if (::write(ready[1], &taken, 1) != 1)
                _exit(2);
            char byte;
            while (::read(release[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char taken = '0';
        m_locked = ::read(ready[0], &taken, 1) == 1 && taken == '1';
        ::close(ready[0]);
    }

    ~LockInAnotherProcess()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_temp;
    QByteArray m_oldTemp;

    // A private folder's fixture: what a run keeps in it, and a link inside to a file of the
    // user's that must outlive any removal.
    bool fillFolder(const QString &folder)
    {
        return vtltest::writeFileAt(folder + QStringLiteral("/user/Vantelo/Files.conf"), "[General]\nk=1\n")
            && QFile::link(m_dir.filePath(QStringLiteral("keep.txt")), folder + QStringLiteral("/user/outside"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QVERIFY(m_dir.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        QVERIFY(vtltest::writeFileAt(m_dir.filePath(QStringLiteral("keep.txt")), "the user's"));
    }

    void init()
    {
        static int round = 0;
        m_temp = m_dir.filePath(QStringLiteral("tmp%1").arg(++round));
        QVERIFY(QDir().mkpath(m_temp));
        qputenv("TMPDIR", QFile::encodeName(m_temp));
        QCOMPARE(QDir::tempPath(), QDir(m_temp).absolutePath());
    }

    void cleanupTestCase()
    {
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }

    void whatIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a regular file") << "file" << false;
        QTest::newRow("nothing yet") << "missing" << false;
        QTest::newRow("a FIFO") << "fifo" << true;
        QTest::newRow("a device node") << "device" << true;
        QTest::newRow("a folder") << "folder" << true;
        QTest::newRow("a link to a FIFO") << "link to fifo" << true;
        QTest::newRow("a link to a device node") << "link to device" << true;
        QTest::newRow("a link to a regular file") << "link to file" << false;
        QTest::newRow("a link to nothing") << "dangling link" << false;
    }
    void whatIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        // A device node of its own needs rights a test lacks: /dev/null stands for one.
        const QString path = kind == QLatin1String("device")
            ? QStringLiteral("/dev/null")
            : m_dir.filePath(QStringLiteral("settings-") + QString(kind).replace(u' ', u'-'));
        const QString file = m_dir.filePath(QStringLiteral("regular.conf"));
        const QString fifo = m_dir.filePath(QStringLiteral("fifo.conf"));
        QVERIFY(vtltest::writeFileAt(file, "[General]\n"));
        if (!QFileInfo::exists(fifo))
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == QLatin1String("file"))
            QVERIFY(vtltest::writeFileAt(path, "[General]\n"));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("link to fifo"))
            QVERIFY(QFile::link(fifo, path));
        else if (kind == QLatin1String("link to device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        else if (kind == QLatin1String("link to file"))
            QVERIFY(QFile::link(file, path));
        else if (kind == QLatin1String("dangling link"))
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone")), path));
        QCOMPARE(isIrregularSettingsFile(path), refused);
    }

    // Said once: one warning naming every file, which stays until the user closes it.
    void refusalsAreSaidOnceInTheWindow()
    {
        QWidget window;
        window.resize(900, 600);
        window.show();
        showSettingsFileRefusals(&window, {});
        QVERIFY(window.findChildren<SableQt::InfoBar *>().isEmpty());

        // The application's name in the first comes from its project, and reads as markup.
        const QStringList paths{QStringLiteral("/home/op/.config/Vantelo/<i>Files.conf"),
                                QStringLiteral("/home/op/.config/Vantelo/sable.json")};
        showSettingsFileRefusals(&window, paths);
        const QList<SableQt::InfoBar *> bars = window.findChildren<SableQt::InfoBar *>();
        QCOMPARE(bars.size(), 1);
        SableQt::InfoBar *bar = bars.first();
        QCOMPARE(bar->kind(), SableQt::InfoBarIcon::Warning);
        QVERIFY(bar->duration() < 0);
        QVERIFY(bar->isClosable());
        QCOMPARE(bar->content(), settingsFileRefusal(paths.at(0)) + u'\n' + settingsFileRefusal(paths.at(1)));
        QVERIFY(!bar->title().isEmpty());
        QCOMPARE(bar->contentLabel()->textFormat(), Qt::PlainText);
        QVERIFY(bar->contentLabel()->text().contains(QStringLiteral("<i>Files.conf")));
    }

    // Qt's file dialogs keep their history and places in the settings of the organisation
    // "QtProject", the user's and every system folder's, which they read when they open and
    // write, under a lock at "<file>.lock", when they close. One that is no regular file, and
    // anything but a lock at the user's lock's names, is refused as the program's own are: no
    // dialog opens a FIFO there (which would hold it for ever), waits on a folder or a link at
    // the lock, deletes a file of the user's there or replaces the device a link leads to, and
    // a dialog opens, is cancelled and saves as without it. A regular file, a lock a killed
    // process left and a system folder's lock (never written) are used as before. In a child,
    // whose settings paths stay its own.
    void fileDialogsLeaveQtsOwnSettingsAlone_data()
    {
        QTest::addColumn<QString>("where"); // user, or system: the second folder of XDG_CONFIG_DIRS
        QTest::addColumn<QString>("at");    // the name in that folder
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        const QString file = QStringLiteral("QtProject.conf");
        const QString lock = QStringLiteral("QtProject.conf.lock");
        QTest::newRow("the user's, a FIFO") << "user" << file << "fifo" << true;
        QTest::newRow("the user's, a link to a FIFO") << "user" << file << "link to fifo" << true;
        QTest::newRow("the user's, a link to a device node") << "user" << file << "link to device" << true;
        QTest::newRow("the user's, a folder") << "user" << file << "folder" << true;
        QTest::newRow("the system's, a FIFO") << "system" << file << "fifo" << true;
        QTest::newRow("the system's, a link to a device node") << "system" << file << "link to device" << true;
        QTest::newRow("the user's, a regular file") << "user" << file << "file" << false;
        QTest::newRow("the user's lock, a FIFO") << "user" << lock << "fifo" << true;
        QTest::newRow("the user's lock, a link to a FIFO") << "user" << lock << "link to fifo" << true;
        QTest::newRow("the user's lock, a folder") << "user" << lock << "folder" << true;
        QTest::newRow("the user's lock, a link to nothing") << "user" << lock << "dangling link" << true;
        QTest::newRow("the user's lock, a link to a lock") << "user" << lock << "link to ended lock" << true;
        QTest::newRow("the user's lock, a file of the user's") << "user" << lock << "notes" << true;
        // Taken to remove a stale lock: a FIFO there holds the one that found the lock stale.
        QTest::newRow("the lock's remover, a FIFO beside a lock a killed process left")
            << "user" << lock + ".rmlock" << "fifo beside ended lock" << true;
        QTest::newRow("the user's lock, left by a killed process") << "user" << lock << "ended lock" << false;
        QTest::newRow("the user's lock, empty as one being made") << "user" << lock << "empty" << false;
        QTest::newRow("the system's lock, a FIFO") << "system" << lock << "fifo" << false;
    }
    void fileDialogsLeaveQtsOwnSettingsAlone()
    {
        QFETCH(QString, where);
        QFETCH(QString, at);
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        const QString config = m_temp + QStringLiteral("/config");
        const QString systemFolders = m_temp + QStringLiteral("/system-a:") + m_temp + QStringLiteral("/system-b");
        const QString folder = where == QLatin1String("user") ? config : m_temp + QStringLiteral("/system-b");
        const QString settings = folder + QStringLiteral("/QtProject.conf");
        const QString path = folder + u'/' + at;
        QVERIFY(QDir().mkpath(folder));
        QString target = path;
        if (kind == QLatin1String("fifo")) {
            QVERIFY(vtltest::makeNode(kind, path));
        } else if (kind == QLatin1String("fifo beside ended lock")) {
            QVERIFY(vtltest::leaveLockOfEndedProcess(settings + QStringLiteral(".lock")));
            QVERIFY(vtltest::makeNode(QStringLiteral("fifo"), path));
        } else if (kind == QLatin1String("link to fifo")) {
            target = m_temp + QStringLiteral("/elsewhere.fifo");
            QVERIFY(vtltest::makeNode(QStringLiteral("fifo"), target));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("link to device")) {
            // A node of the test's own: one that a fault replaced would be no loss.
            target = m_temp + QStringLiteral("/null");
            if (!vtltest::makeNode(QStringLiteral("device"), target))
                QSKIP("making a device node needs root");
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(m_temp + QStringLiteral("/gone"), path));
        } else if (kind == QLatin1String("link to ended lock")) {
            target = m_temp + QStringLiteral("/elsewhere.lock");
            QVERIFY(vtltest::leaveLockOfEndedProcess(target));
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("ended lock")) {
            QVERIFY(vtltest::leaveLockOfEndedProcess(path));
        } else if (kind == QLatin1String("notes")) {
            QVERIFY(vtltest::writeFileAt(path, "the operator's notes\n"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(vtltest::writeFileAt(path, QByteArray()));
        } else {
            QVERIFY(vtltest::writeFileAt(path, "[General]\nkept=1\n"));
        }
        // Old enough for a lock's reader to take it for a stale one and remove it.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const QString &name : QStringList{path, target, settings + QStringLiteral(".lock")}) {
            QFile entry(name);
            if (QFileInfo(name).isFile() && entry.open(QIODevice::ReadWrite))
                entry.setFileTime(old, QFileDevice::FileModificationTime);
        }
        const QString nodeBefore = vtltest::nodeOf(path);
        const QString targetBefore = vtltest::nodeOf(target);
        const QByteArray targetBytes = QFileInfo(target).isFile() ? vtltest::readBytes(target) : QByteArray();
        std::optional<vtltest::FifoWatch> watch;
        if (kind.contains(QLatin1String("fifo")))
            watch.emplace(path);

        const QString temp = m_temp;
        const vtltest::ChildResult result = vtltest::runInChildWithin(
            60000,
            [&] {
                qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
                qputenv("XDG_CONFIG_DIRS", QFile::encodeName(systemFolders));
            },
            [&](QString *message) {
                QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
                QCoreApplication::setApplicationName(QStringLiteral("Dialogs"));
                const QStringList refused = avoidIrregularSettingsFiles();
                QTimer cancel;
                QObject::connect(&cancel, &QTimer::timeout, [] {
                    if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                        dialog->reject();
                });
                cancel.start(20);
                const QString opened =
                    QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open"), temp, QStringLiteral("*.orvp"));
                cancel.stop();
                QString saved;
                {
                    vtltest::SaveDialogAnswers answers(temp + QStringLiteral("/pump.orvp"), false);
                    saved = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save as"), temp,
                                                         QStringLiteral("*.orvp"));
                }
                *message = refused.join(u',') + u'|' + opened + u'|' + saved + u'|'
                           + QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
                return true;
            });
        QVERIFY2(!result.timedOut, "a file dialog waits on the node");
        QVERIFY(result.ok);
        const QStringList parts = result.message.split(u'|');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(1), QString());
        QCOMPARE(parts.at(2), temp + QStringLiteral("/pump.orvp"));
        if (watch)
            QVERIFY2(!watch->opened(), "a file dialog opened the FIFO");
        QCOMPARE(parts.at(0), refused ? path : QString());
        if (refused || kind == QLatin1String("file")) {
            QCOMPARE(vtltest::nodeOf(path), nodeBefore);
            QCOMPARE(vtltest::nodeOf(target), targetBefore);
            if (refused && !targetBytes.isEmpty())
                QCOMPARE(vtltest::readBytes(target), targetBytes);
        }
        if (!refused && where == QLatin1String("user")) {
            // The dialogs kept their history in the user's file, beside what was there.
            QCOMPARE(parts.at(3), settings);
            const QByteArray kept = vtltest::readBytes(settings);
            QVERIFY2(kept.contains("[FileDialog]"), kept.constData());
            if (kind == QLatin1String("file"))
                QVERIFY2(kept.contains("kept=1"), kept.constData());
        }
    }

    // A settings folder named with bytes that are not valid UTF-8 reaches the program as text
    // that names a twin, which a settings object would make and write: the folder is refused,
    // named by its bytes, and this run's settings are kept privately (nowhere, where the
    // temporary folder is named so too); no twin is made. In a child, whose environment and
    // settings paths stay its own.
    void aSettingsFolderNotInUtf8MakesNoTwin_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("suffix"); // what Qt puts after the variable's folder
        QTest::addColumn<bool>("tempToo");      // the temporary folder named so as well
        QTest::newRow("the user's configuration folder") << QByteArray("XDG_CONFIG_HOME") << QByteArray() << false;
        QTest::newRow("the home folder") << QByteArray("HOME") << QByteArray("/.config") << false;
        QTest::newRow("a system folder") << QByteArray("XDG_CONFIG_DIRS") << QByteArray() << false;
        QTest::newRow("the configuration and temporary folders")
            << QByteArray("XDG_CONFIG_HOME") << QByteArray() << true;
    }
    void aSettingsFolderNotInUtf8MakesNoTwin()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, suffix);
        QFETCH(bool, tempToo);
        const QByteArray mine = QFile::encodeName(m_temp) + "/c\xff";
        const QByteArray temp = QFile::encodeName(m_temp) + "/t\xff";
        const auto removeMine = qScopeGuard([&] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(mine.toStdString()), ignored);
            std::filesystem::remove_all(std::filesystem::path(temp.toStdString()), ignored);
        });
        QCOMPARE(::mkdir(mine.constData(), 0700), 0);
        QCOMPARE(::mkdir(temp.constData(), 0700), 0);
        const QString folder = QFile::decodeName(mine + suffix);
        const vtltest::ChildResult result = vtltest::runInChildWithin(
            60000,
            [&] {
                // The run's own folders, of plain names, but for the one the row names so.
                qputenv("HOME", QFile::encodeName(m_temp + QStringLiteral("/home")));
                if (variable == "HOME")
                    qunsetenv("XDG_CONFIG_HOME");
                else
                    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp + QStringLiteral("/config")));
                qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_temp + QStringLiteral("/system")));
                qputenv(variable.constData(), mine);
                if (tempToo)
                    qputenv("TMPDIR", temp);
            },
            [&](QString *message) {
                QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
                QCoreApplication::setApplicationName(QStringLiteral("Folders"));
                const QStringList refused = avoidIrregularSettingsFiles();
                {
                    QSettings settings;
                    settings.setValue(QStringLiteral("k"), 1);
                    QSettings dialogs(QSettings::UserScope, QStringLiteral("QtProject"));
                    dialogs.setValue(QStringLiteral("k"), 1);
                }
                *message = refused.join(u',') + u'|' + (refused.isEmpty() ? QString() : settingsFileRefusal(refused.first()));
                return true;
            });
        QVERIFY2(!result.timedOut, "the settings wait on something");
        QVERIFY(result.ok);
        QCOMPARE(result.message,
                 folder + u'|'
                     + QStringLiteral("设置文件夹 %1 的名称不是有效 UTF-8，本次运行不读取也不保存设置")
                           .arg(printablePathBytes(mine + suffix)));
        // Neither twin, nor anything in the folders themselves.
        QVERIFY(!QFileInfo::exists(QFile::decodeName(mine)));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(temp)));
        QVERIFY(std::filesystem::is_empty(std::filesystem::path(mine.toStdString())));
        QVERIFY(std::filesystem::is_empty(std::filesystem::path(temp.toStdString())));
    }

    // A kit settings file that holds something the load could not take is moved aside to a
    // name that nothing holds before anything saves, and said once, naming both paths in the
    // interface's language; the next save then writes a new file and leaves it be. A file of
    // no bytes or blanks alone holds no choice: nothing is said or kept.
    void unreadKitSettingsAreKeptBesideThem_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("taken"); // names beside it that hold someone else's file
        QTest::addColumn<QString>("kept");      // the name it is kept under; empty: none
        QTest::addColumn<bool>("english");
        const QString name = QStringLiteral("sable.json.broken-20240305-140709");
        // Not raw strings: moc reads their open quote as one that runs on.
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe garbage", 12) << QStringList() << name << false;
        QTest::newRow("garbage, English") << QByteArray("\x00\xff\xfe garbage", 12) << QStringList() << name << true;
        QTest::newRow("cut short") << QByteArray("{\"SableQtWidgets\": {\"LocaleName\": \"en_")
                                   << QStringList() << name << false;
        QTest::newRow("an array") << QByteArray("[\"Dark\"]") << QStringList() << name << false;
        QTest::newRow("the kept name taken") << QByteArray("{ broken") << QStringList{name} << name + "-2" << false;
        QTest::newRow("the kept name and the next taken")
            << QByteArray("{ broken") << QStringList{name, name + "-2"} << name + "-3" << true;
        QTest::newRow("empty") << QByteArray() << QStringList() << QString() << false;
        QTest::newRow("blanks only") << QByteArray("\n  \n") << QStringList() << QString() << false;
        QTest::newRow("settings it takes") << QByteArray("{\"SableQtWidgets\": {\"ThemeMode\": \"Light\"}}")
                                           << QStringList() << QString() << false;
    }
    void unreadKitSettingsAreKeptBesideThem()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, taken);
        QFETCH(QString, kept);
        QFETCH(bool, english);
        std::optional<vtltest::EnglishTable> table;
        if (english) {
            table.emplace();
            QVERIFY(table->loaded());
        }
        const QString folder = m_temp + QStringLiteral("/config/Vantelo");
        const QString file = folder + QStringLiteral("/sable.json");
        QVERIFY(vtltest::writeFileAt(file, content));
        for (const QString &name : taken)
            QVERIFY(vtltest::writeFileAt(folder + u'/' + name, "someone else's"));
        SableQt::SableConfig *config = SableQt::SableConfig::instance();
        config->reset();
        config->setFileName(file);
        config->load();
        const QStringList before = vtltest::entriesIn(folder);

        const QString notice =
            keepUnreadKitSettings(config, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));

        const QString keptPath = folder + u'/' + kept;
        if (kept.isEmpty()) {
            QCOMPARE(notice, QString());
            QCOMPARE(vtltest::entriesIn(folder), before);
            QCOMPARE(vtltest::readBytes(file), content);
        } else {
            const QString wanted = english ? QStringLiteral("The settings file %1 could not be read: it was kept as %2, "
                                                            "and this run starts from the default settings")
                                           : QStringLiteral("无法读取设置文件 %1，已将它保留为 %2；本次运行从默认设置开始");
            QCOMPARE(notice, wanted.arg(file, keptPath));
            QCOMPARE(vtltest::readBytes(keptPath), content);
            QVERIFY(!QFileInfo::exists(file));
        }
        for (const QString &name : taken)
            QCOMPARE(vtltest::readBytes(folder + u'/' + name), QByteArray("someone else's"));

        // A change saved later writes the file anew and leaves the kept one as it was.
        QCOMPARE(config->fileName(), file);
        config->setThemeMode(SableQt::Theme::Dark);
        QVERIFY(config->save());
        const QJsonObject saved = QJsonDocument::fromJson(vtltest::readBytes(file)).object();
        QCOMPARE(saved.value(QStringLiteral("SableQtWidgets")).toObject().value(QStringLiteral("ThemeMode")).toString(),
                 QStringLiteral("Dark"));
        if (!kept.isEmpty())
            QCOMPARE(vtltest::readBytes(keptPath), content);
        config->reset();
    }

    // Where the file cannot be moved aside, it is said, and no save of the run replaces it:
    // the run's kit settings go to its private folder.
    void unreadKitSettingsThatCannotBeKeptAreNotReplaced()
    {
        vtltest::SmallFileSystem files;
        if (!files.isMounted())
            QSKIP("mounting a file system needs root");
        const QString file = files.filePath(QStringLiteral("sable.json"));
        QVERIFY(vtltest::writeFileAt(file, "{ broken"));
        QVERIFY(files.makeReadOnly());
        SableQt::SableConfig *config = SableQt::SableConfig::instance();
        config->reset();
        config->setFileName(file);
        QVERIFY(!config->load());

        const QString notice = keepUnreadKitSettings(config, QDateTime::currentDateTime());

        QCOMPARE(notice, QStringLiteral("无法读取设置文件 %1，也无法将它另存；本次运行从默认设置开始，不保存设置").arg(file));
        QVERIFY(config->fileName() != file);
        config->setThemeMode(SableQt::Theme::Dark);
        config->save();
        QCOMPARE(vtltest::entriesIn(files.path()), QStringList{QStringLiteral("sable.json")});
        QCOMPARE(vtltest::readBytes(file), QByteArray("{ broken"));
        config->reset();
    }

    void leftFoldersGoOnlyWhenProvablyOurs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shape"); // of the entry at that name
        QTest::addColumn<QString>("lock");  // of its owner's lock
        QTest::addColumn<bool>("removed");
        const QString ours = QStringLiteral("vantelo-settings-aB3xY9");
        QTest::newRow("left by a run that was killed") << ours << "folder" << "dead" << true;
        QTest::newRow("its run goes on") << ours << "folder" << "live" << false;
        QTest::newRow("no owner's lock") << ours << "folder" << "none" << false;
        QTest::newRow("a lock that names no owner") << ours << "folder" << "empty" << false;
        QTest::newRow("a lock of another computer") << ours << "folder" << "other host" << false;
        QTest::newRow("the lock is a link to a dead one") << ours << "folder" << "link" << false;
        QTest::newRow("a link by the folder's name") << ours << "link" << "dead" << false;
        QTest::newRow("a file by the folder's name") << ours << "file" << "none" << false;
        QTest::newRow("a name a letter short") << "vantelo-settings-aB3xY" << "folder" << "dead" << false;
        QTest::newRow("a name a letter long") << "vantelo-settings-aB3xY90" << "folder" << "dead" << false;
        QTest::newRow("a name with a stranger sign") << "vantelo-settings-aB3-Y9" << "folder" << "dead" << false;
    }
    void leftFoldersGoOnlyWhenProvablyOurs()
    {
        QFETCH(QString, name);
        QFETCH(QString, shape);
        QFETCH(QString, lock);
        QFETCH(bool, removed);
        const QString entry = QDir(m_temp).filePath(name);
        // A link's folder lies elsewhere; the link alone carries the name.
        const QString folder = shape == QLatin1String("link") ? m_temp + QStringLiteral("-elsewhere") : entry;
        if (shape == QLatin1String("file")) {
            QVERIFY(vtltest::writeFileAt(entry, "not a folder"));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(fillFolder(folder));
            if (shape == QLatin1String("link"))
                QVERIFY(QFile::link(folder, entry));
        }
        const QString ownerLock = folder + QStringLiteral("/owner.lock");
        std::unique_ptr<LockInAnotherProcess> live;
        if (lock == QLatin1String("dead")) {
            QVERIFY(vtltest::leaveLockOfEndedProcess(ownerLock));
        } else if (lock == QLatin1String("live")) {
            live = std::make_unique<LockInAnotherProcess>(ownerLock);
            QVERIFY(live->locked());
        } else if (lock == QLatin1String("empty")) {
            QVERIFY(vtltest::writeFileAt(ownerLock, QByteArray()));
        } else if (lock == QLatin1String("other host")) {
            QVERIFY(vtltest::writeFileAt(ownerLock, "999999\nVanteloRuntime\nplant-floor-7\n"));
        } else if (lock == QLatin1String("link")) {
            const QString elsewhere = m_temp + QStringLiteral("-dead.lock");
            QVERIFY(vtltest::leaveLockOfEndedProcess(elsewhere));
            QVERIFY(QFile::link(elsewhere, ownerLock));
        }

        removeLeftPrivateSettingsFolders();

        const QFileInfo after(entry);
        QCOMPARE(after.exists() || after.isSymLink(), !removed);
        if (!removed) {
            // Left as it was, to the last file.
            QVERIFY(shape == QLatin1String("file") || QFileInfo::exists(folder + QStringLiteral("/user/Vantelo/Files.conf")));
        }
        QCOMPARE(vtltest::readBytes(m_dir.filePath(QStringLiteral("keep.txt"))), QByteArray("the user's"));
    }
};

QTEST_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
