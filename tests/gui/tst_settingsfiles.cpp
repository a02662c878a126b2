// The settings files a program refuses to open: what counts as one, the notice in the window,
// and the private folders that runs ended by a signal leave behind, which the next start
// removes only where they are provably a program's own and their owner is gone.
#include "gui/settingsfiles.h"

#include "kit/components/infobar/infobar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/kittest.h"
#include "common/files.h"
#include "common/forkedchild.h"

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
