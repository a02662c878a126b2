// The swap script run for real through the system shell on temporary installations: a
// `sleep` stands in for the exiting Studio and a small script for the relaunched one. What
// the package's manifests name is replaced; the user's own files move over, and what cannot
// is reported with the backup kept where the user finds it. A `mv` put first on the search
// path stops the whole script at a chosen move, and the next run of the script, or the next
// start of the Studio in place, finishes the swap.
#include "services/update/swapscript.h"
#include "services/update/updateinstaller.h"
#include "updatefixtures.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

using namespace vtl;
using vtltest::Tree;

namespace {

using vtltest::processAlive;

// Waits until the process has ended; false after the limit.
bool waitForEnd(qint64 pid, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (processAlive(pid)) {
        if (timer.elapsed() > limitMs)
            return false;
        // qWait, unlike a plain sleep, runs the event loop, so m_studio can take note of its
        // child's end while the script is waited for. A process that is already gone returns true
        // without a wait; the limit is checked once per round, so a timeout can come about 50 ms
        // late.
        QTest::qWait(50);
    }
    return true;
}

// Entries of more win where both trees name a path. The rows count on it to swap one file of a
// shared base, such as package-files.txt, for their own.
Tree with(Tree tree, const Tree &more)
{
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        tree.insert(it.key(), it.value());
    return tree;
}

} // namespace

// Every test that touches the installation first removes the parent folder, in startSwap or by
// itself, so no row depends on what an earlier one left there. What outlives a row is m_studio,
// whose process must have ended before the next start, the tools folder, the marker, and the
// search path, which shadowTools changes and unshadowTools puts back. The script is run through
// /bin/sh, so the class needs a POSIX system.
class TestSwapScript : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // One QProcess serves all runs. It refuses a second start while its child still runs, so a
    // caller of startSwap has to wait for the script, which itself waits for this process.
    QProcess m_studio;
    // The search path as it was before the first shadowTools; null until then. It is saved once,
    // or a second call could save a path that already begins with the tools folder.
    QByteArray m_path;

    // The blanks in this name and in root() make each path of the swap one that falls apart in the
    // script wherever a quote is missing.
    QString parentFolder() const { return m_dir.path() + QStringLiteral("/Apps Folder"); }
    QString root() const { return parentFolder() + QStringLiteral("/Vantelo Studio"); }
    // Beside the installation and under the same parent, so that the moves between them stay
    // within one file system and can be plain renames.
    QString staging() const { return parentFolder() + QStringLiteral("/.vantelo-update"); }
    QString newRoot() const { return staging() + QStringLiteral("/new/Vantelo-Studio-0.11.0"); }
    QString marker() const { return m_dir.path() + QStringLiteral("/relaunched.txt"); }

    // The new version's files, its Studio a stub that notes its start.
    Tree newVersion(const Tree &more = Tree()) const
    {
        // The manifest text is fixed. Files passed in more are shipped but not listed, unless more
        // brings its own package-files.txt, so a row can test what happens to a shipped file that
        // only the old manifest names, such as share/x.dat.
        return with({{QStringLiteral("VanteloStudio"), vtltest::stubStudio(marker())},
                     {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\nlib/libvtl.so\nrun"
                                                           "time-files.txt\n"},
                     {QStringLiteral("runtime-files.txt"), "VanteloRuntime\nlib/libvtl.so\n"},
                     {QStringLiteral("VanteloRuntime"), "#!/bin/sh\n# new runtime\n"},
                     {QStringLiteral("lib/libvtl.so"), "new lib"}},
                    more);
    }

    QString tools() const { return m_dir.path() + QStringLiteral("/tools"); }

    // Tools first on the search path of the scripts started next: a `mv` that kills the
    // script that calls it at its n-th call (0: never), and, unless the one-step swap is
    // wanted, a `perl` that cannot do it.
    bool shadowTools(int killAtMove, bool oneStepSwap)
    {
        // Clears the count of an earlier row too; a leftover count would make the kill come at the
        // wrong call, or not at all.
        QDir(tools()).removeRecursively();
        const QByteArray dir = "'" + tools().toUtf8() + "'";
        // Traced with killat 3: the first two calls write 1 and 2 into count and hand over to the
        // real mv; the third writes 3, kills the script and exits, so the third move is not made.
        // The number is written before the test, so count includes the stopped call. /bin/mv is
        // named in full because a plain mv would find this stub again. KILL cannot be trapped, so
        // the script gets no chance to clean up.
        const Tree scripts{
            {QStringLiteral("mv"), "#!/bin/sh\nn=$(cat " + dir + "/count 2>/dev/null || echo 0)\nn=$((n + 1))\n"
                                   "echo \"$n\" >" + dir + "/count\n"
                                   "if [ \"$n\" = \"$(cat " + dir + "/killat)\" ]; then\n"
                                   "    kill -KILL \"$(cat " + dir + "/pid)\"\n    exit 1\nfi\nexec /bin/mv \"$@\"\n"},
            {QStringLiteral("killat"), QByteArray::number(killAtMove) + "\n"}};
        if (!vtltest::writeTree(tools(), scripts))
            return false;
        // A failing perl takes the one-step exchange away from the script, which leaves it the two
        // moves: old version aside, new version in.
        if (!oneStepSwap && !vtltest::writeTree(tools(), {{QStringLiteral("perl"), "#!/bin/sh\nexit 1\n"}}))
            return false;
        if (m_path.isNull())
            m_path = qgetenv("PATH");
        // The change is made in this process's own environment and reaches the script by
        // inheritance, so it has to come before startSwap.
        qputenv("PATH", tools().toUtf8() + ':' + m_path);
        return true;
    }

    void unshadowTools()
    {
        if (!m_path.isNull())
            qputenv("PATH", m_path);
    }

    // Counts calls, not finished moves: a run stopped at call 2 gives 2 although only one move was
    // made.
    int movesMade() const { return vtltest::readBytes(tools() + QStringLiteral("/count")).trimmed().toInt(); }

    // Writes both installations and starts a short sleep as the Studio and the script; the
    // script's process. The old Studio stub notes its start as well.
    qint64 startSwap(const Tree &oldTree, const Tree &newTree, bool relaunch, bool dropNew = false)
    {
        // The folder holds the installation, staging and any kept backups, so one removal clears
        // all traces of the last run there.
        QDir(parentFolder()).removeRecursively();
        QFile::remove(marker());
        if (!vtltest::writeTree(root(), oldTree) || !vtltest::writeTree(newRoot(), newTree))
            return 0;
        // The rows give the old Studio as an empty placeholder. Its real content is the same stub
        // plus a last line, # old, and that line is how the tests tell which of the two versions
        // is in place.
        if (oldTree.contains(QStringLiteral("VanteloStudio")))
            vtltest::writeBytes(root() + QStringLiteral("/VanteloStudio"), vtltest::stubStudio(marker()) + "# old\n");
        QFile::setPermissions(root() + QStringLiteral("/VanteloStudio"),
                              QFile::permissions(root() + QStringLiteral("/VanteloStudio")) | QFile::ExeOwner);
        // Removed only after everything was written, so the script gets a path that looks right
        // but leads nowhere, and its move must fail.
        if (dropNew)
            QDir(newRoot()).removeRecursively();
        // The script lies in staging, so it can be written only after the removal above, and a
        // clean swap removes it together with that folder.
        if (!vtltest::writeBytes(script(), posixSwapScript()))
            return 0;

        // The Studio: a child of this test, so that it is reaped the moment it ends.
        m_studio.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")});
        if (!m_studio.waitForStarted(5000))
            return 0;
        // One second of sleep is the time window of this method: the pid file and the checks below
        // have to be done before it ends and the script begins to move things.
        const qint64 studio = m_studio.processId();
        qint64 pid = 0;
        QString error;
        if (!startSwapScript(script(), swapRun(studio, relaunch), &pid, &error)) {
            qWarning("%s", qPrintable(error));
            return 0;
        }
        // The mv stub reads this file at the call that is to kill the script. It can be written
        // after the start because the script makes no move while the Studio is still running.
        vtltest::writeBytes(tools() + QStringLiteral("/pid"), QByteArray::number(pid));
        // The script waits for the Studio before it touches anything.
        QTest::qWait(300);
        // processAlive comes first since the check holds only while the Studio runs; on a slow
        // machine it may have ended during the wait, and moves are then allowed. The double
        // negation reads: the new version's folder must exist exactly when dropNew is false.
        if (processAlive(studio) && QFileInfo::exists(newRoot()) != !dropNew)
            return 0;
        if (processAlive(studio) && vtltest::readTree(root()).size() != oldTree.size())
            return 0;
        return pid;
    }

    QString script() const { return staging() + QLatin1Char('/') + swapScriptFileName(); }

    SwapRun swapRun(qint64 studio, bool relaunch) const
    {
        // The backup name is fixed, not made from the clock, so that runScriptAgain can hand over
        // the very paths of the first run.
        SwapRun run;
        run.processId = studio;
        run.root = root();
        run.newRoot = newRoot();
        run.backup = staging() + QStringLiteral("/old-20240102-030405-678");
        run.staging = staging();
        run.relaunch = relaunch;
        return run;
    }

    // Runs the swap and waits until the script has ended.
    bool runSwap(const Tree &oldTree, const Tree &newTree, bool relaunch, bool dropNew = false)
    {
        const qint64 pid = startSwap(oldTree, newTree, relaunch, dropNew);
        // True says only that the script ended in time. Its exit code is not known here, so the
        // callers judge the result by the files.
        return pid > 0 && waitForEnd(pid, 60000);
    }

    // The script run once more by hand with the parameters of the first run.
    bool runScriptAgain()
    {
        // The Studio of the first run has ended by now, so process id 0 is given and there is
        // nothing to wait for.
        const SwapRun run = swapRun(0, false);
        QProcess again;
        again.start(QStringLiteral("/bin/sh"), {script(), QStringLiteral("-ProcessId"), QStringLiteral("0"),
                                                QStringLiteral("-Root"), run.root, QStringLiteral("-New"), run.newRoot,
                                                QStringLiteral("-Backup"), run.backup, QStringLiteral("-Staging"),
                                                run.staging, QStringLiteral("-Relaunch"), QStringLiteral("0")});
        return again.waitForFinished(60000) && again.exitCode() == 0;
    }

    // The kept backup folders beside the installation.
    QStringList keptBackups() const
    {
        return QDir(parentFolder()).entryList({QStringLiteral("Vantelo-Studio-backup-*")}, QDir::Dirs);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Both forms of the script are carried as plain ASCII with line feeds.
    void scriptsAreAsciiWithLineFeeds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("PowerShell") << windowsSwapScript();
        QTest::newRow("POSIX shell") << posixSwapScript();
    }

    void scriptsAreAsciiWithLineFeeds()
    {
        QFETCH(QByteArray, text);
        QVERIFY(text.size() > 1000);
        QVERIFY(!text.contains('\r'));
        QVERIFY(text.endsWith('\n'));
        // The cast matters where char is signed: a byte such as 0xE4 would be negative and pass as
        // below 0x80. Tabs are refused as well, since 0x09 is below 0x20 and not a line feed.
        for (const char c : text)
            QVERIFY2(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\n'), "not printable ASCII");
        // The PowerShell form is not run in this class, so for it this search is what ties the
        // parameter names, file names and messages to those the other tests expect of the shell
        // form.
        for (const char *name : {"ProcessId", "Root", "New", "Backup", "Staging", "Relaunch", "update-failed.txt",
                                 "restore-notice.txt", "package-files.txt", "runtime-files.txt",
                                 "Vantelo-Studio-backup-", "already exists in new version",
                                 "conflicts with file in new version", "could not move the new version into place"})
            QVERIFY2(text.contains(name), name);
        QCOMPARE(swapScriptText(), posixSwapScript());
        QCOMPARE(swapScriptFileName(), QStringLiteral("swap.sh"));
    }

    // Clean swaps: the package's files replaced, the user's moved over, nothing left behind.
    void cleanSwaps_data()
    {
        QTest::addColumn<Tree>("oldTree");
        QTest::addColumn<Tree>("newTree");
        QTest::addColumn<Tree>("carried"); // what of the old installation ends up in the new one

        // lib/libold.so is listed here and no longer shipped, so it must vanish with the old
        // version. runtime-files.txt does not count beside package-files.txt: the letter case row
        // takes lib/libold.so out of package-files.txt only, and expects the file to be carried
        // over.
        const Tree oldBase{{QStringLiteral("VanteloStudio"), QByteArray()},
                           {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\nlib/libvtl.so\n"
                                                                 "lib/libold.so\nruntime-files.txt\n"},
                           {QStringLiteral("runtime-files.txt"), "VanteloRuntime\nlib/libvtl.so\nlib/libold.so\n"},
                           {QStringLiteral("VanteloRuntime"), "old runtime"},
                           {QStringLiteral("lib/libvtl.so"), "old lib"},
                           {QStringLiteral("lib/libold.so"), "gone in the new version"}};

        QTest::newRow("a user folder the package does not list moves over whole")
            << with(oldBase, {{QStringLiteral("projects/line 1.orvp"), "{}"},
                              {QStringLiteral("projects/sub/.hidden"), "h"},
                              {QStringLiteral("projects/empty/"), QByteArray()},
                              {QStringLiteral(".settings"), "s"}})
            << newVersion()
            << Tree{{QStringLiteral("projects/line 1.orvp"), "{}"},
                    {QStringLiteral("projects/sub/.hidden"), "h"},
                    {QStringLiteral("projects/empty/"), QByteArray()},
                    {QStringLiteral(".settings"), "s"}};

        QTest::newRow("user files inside a package folder join it")
            << with(oldBase, {{QStringLiteral("lib/my-plugin.so"), "mine"}}) << newVersion()
            << Tree{{QStringLiteral("lib/my-plugin.so"), "mine"}};

        // Three sources count here. LICENSE.txt is in no manifest and is dropped by its core name,
        // lib/libold.so by the old runtime-files.txt, and lib/libvtl.so by the new version's list
        // alone. Only my.orvp is left as the user's.
        QTest::newRow("a legacy installation without package-files.txt uses the core names")
            << Tree{{QStringLiteral("VanteloStudio"), QByteArray()},
                    {QStringLiteral("LICENSE.txt"), "old licence"},
                    {QStringLiteral("runtime-files.txt"), "VanteloRuntime\nlib/libold.so\n"},
                    {QStringLiteral("VanteloRuntime"), "old runtime"},
                    {QStringLiteral("lib/libold.so"), "old"},
                    {QStringLiteral("lib/libvtl.so"), "listed by the new package only"},
                    {QStringLiteral("my.orvp"), "mine"}}
            << newVersion() << Tree{{QStringLiteral("my.orvp"), "mine"}};

        QTest::newRow("manifest paths with / and a leading \\ match")
            << Tree{{QStringLiteral("VanteloStudio"), QByteArray()},
                    {QStringLiteral("package-files.txt"),
                     "  plugins/platforms/libqxcb.so  \r\n\\lib\\libvtl.so\n/share/x.dat\n\nVanteloStudio\n"
                     "VanteloRuntime\r\nruntime-files.txt"},
                    {QStringLiteral("runtime-files.txt"), "x"},
                    {QStringLiteral("VanteloRuntime"), "old"},
                    {QStringLiteral("plugins/platforms/libqxcb.so"), "old"},
                    {QStringLiteral("lib/libvtl.so"), "old"},
                    {QStringLiteral("share/x.dat"), "old"}}
            << newVersion({{QStringLiteral("plugins/platforms/libqxcb.so"), "new"},
                           {QStringLiteral("share/x.dat"), "new"}})
            << Tree();

        // The file system tells names of other letter case apart, and so does the script.
        QTest::newRow("letter case tells a user's file from the package's")
            << with(oldBase, {{QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\nlib/libvtl.so\n"
                                                                    "runtime-files.txt\nREADME.txt\ndocs/Guide.pdf\n"},
                              {QStringLiteral("README.txt"), "old readme"},
                              {QStringLiteral("Readme.TXT"), "the user's notes"},
                              {QStringLiteral("docs/Guide.pdf"), "old guide"},
                              {QStringLiteral("docs/guide.pdf"), "the user's copy"}})
            << newVersion({{QStringLiteral("README.txt"), "new readme"}, {QStringLiteral("docs/Guide.pdf"), "new guide"}})
            << Tree{{QStringLiteral("Readme.TXT"), "the user's notes"},
                    {QStringLiteral("lib/libold.so"), "gone in the new version"},
                    {QStringLiteral("docs/guide.pdf"), "the user's copy"}};

        // Listing a folder does not make everything in it the package's. plugins/libqxcb.so is
        // replaced without a conflict because the new version ships it too, while the two files it
        // does not ship are kept.
        QTest::newRow("a user's plugin inside a folder the package lists whole")
            << Tree{{QStringLiteral("VanteloStudio"), QByteArray()},
                    {QStringLiteral("package-files.txt"), "VanteloStudio\nplugins\nruntime-files.txt\n"},
                    {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                    {QStringLiteral("plugins/libqxcb.so"), "old"},
                    {QStringLiteral("plugins/user-plugin.so"), "mine"},
                    {QStringLiteral("plugins/mine/extra.so"), "mine too"}}
            << newVersion({{QStringLiteral("plugins/libqxcb.so"), "new"}})
            << Tree{{QStringLiteral("plugins/user-plugin.so"), "mine"}, {QStringLiteral("plugins/mine/extra.so"), "mine too"}};

        // A name is the package's only when it is one listed name: two of them joined by a
        // line feed name a user's file.
        QTest::newRow("user files named by listed names joined with a line feed move over")
            << Tree{{QStringLiteral("VanteloStudio"), QByteArray()},
                    {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\nruntime-files.txt\nVERSION\n"},
                    {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                    {QStringLiteral("VanteloRuntime"), "old"},
                    {QStringLiteral("VERSION"), "0.10.6"},
                    {QStringLiteral("VanteloRuntime\nruntime-files.txt"), "mine"},
                    {QStringLiteral("VERSION\npackage-files.txt"), "mine too"}}
            << newVersion({{QStringLiteral("VERSION"), "0.11.0"}})
            << Tree{{QStringLiteral("VanteloRuntime\nruntime-files.txt"), "mine"},
                    {QStringLiteral("VERSION\npackage-files.txt"), "mine too"}};
        QTest::newRow("a legacy installation's core names joined with a line feed name a user's file")
            << Tree{{QStringLiteral("VanteloStudio"), QByteArray()},
                    {QStringLiteral("runtime-files.txt"), "VanteloRuntime\n"},
                    {QStringLiteral("VanteloRuntime"), "old"},
                    {QStringLiteral("LICENSE.txt\npackage-files.txt"), "mine"}}
            << newVersion() << Tree{{QStringLiteral("LICENSE.txt\npackage-files.txt"), "mine"}};

        // The old manifest covers both carried files through their folders. They are still moved,
        // as the listing cannot tell a package's file from one that the user put there; a trailing
        // / in the manifest makes no difference.
        QTest::newRow("files under a listed folder that the new version does not ship move over")
            << Tree{{QStringLiteral("VanteloStudio"), QByteArray()},
                    {QStringLiteral("package-files.txt"), "VanteloStudio\nplatforms/\ntranslations\nruntime-files.txt\n"
                                                          "VanteloRuntime\nlib/libvtl.so\n"},
                    {QStringLiteral("runtime-files.txt"), "platforms\nVanteloRuntime\n"},
                    {QStringLiteral("VanteloRuntime"), "old"},
                    {QStringLiteral("lib/libvtl.so"), "old"},
                    {QStringLiteral("platforms/libqxcb.so"), "old"},
                    {QStringLiteral("platforms/libqoffscreen.so"), "only in the old version"},
                    {QStringLiteral("translations/qt_de.qm"), "old"}}
            << newVersion({{QStringLiteral("platforms/libqxcb.so"), "new"}})
            << Tree{{QStringLiteral("platforms/libqoffscreen.so"), "only in the old version"},
                    {QStringLiteral("translations/qt_de.qm"), "old"}};
    }

    void cleanSwaps()
    {
        QFETCH(Tree, oldTree);
        QFETCH(Tree, newTree);
        QFETCH(Tree, carried);
        QVERIFY(runSwap(oldTree, newTree, false));
        const Tree expected = with(newTree, carried);
        const Tree after = vtltest::readTree(root());
        QCOMPARE(after.keys(), expected.keys());
        QCOMPARE(after, expected);
        QVERIFY2(!QFileInfo::exists(staging()), qPrintable(vtltest::readTree(staging()).keys().join(',')));
        QCOMPARE(keptBackups(), QStringList());
        // Relaunch 0 starts nothing.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(marker()));
    }

    // User items that cannot move are reported; the backup is kept beside the installation
    // and the notice names it.
    void restoreErrorsKeepTheBackup_data()
    {
        QTest::addColumn<Tree>("extraOld");
        QTest::addColumn<Tree>("extraNew");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("leftInBackup");
        QTest::newRow("a user file the new version also ships")
            << Tree{{QStringLiteral("README.md"), "mine"}, {QStringLiteral("notes.txt"), "moves"}}
            << Tree{{QStringLiteral("README.md"), "theirs"}}
            << QStringList{"README.md: already exists in new version"} << QStringList{"README.md"};
        // The conflict is reported once, for the folder, and not for each file below it.
        QTest::newRow("a user folder where the new version has a file")
            << Tree{{QStringLiteral("data/a.csv"), "1"}} << Tree{{QStringLiteral("data"), "file"}}
            << QStringList{"data: conflicts with file in new version"} << QStringList{"data/a.csv"};
        // lib is shared, so the script goes into it; errors found there carry the path from the
        // installation's root, not the bare name.
        QTest::newRow("both, one folder down")
            << Tree{{QStringLiteral("lib/README"), "mine"}, {QStringLiteral("lib/cfg/x"), "1"}}
            << Tree{{QStringLiteral("lib/README"), "theirs"}, {QStringLiteral("lib/cfg"), "file"}}
            << QStringList{"lib/README: already exists in new version", "lib/cfg: conflicts with file in new version"}
            << QStringList{"lib/README", "lib/cfg/x"};
    }

    void restoreErrorsKeepTheBackup()
    {
        QFETCH(Tree, extraOld);
        QFETCH(Tree, extraNew);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, leftInBackup);
        const Tree oldTree = with({{QStringLiteral("VanteloStudio"), QByteArray()},
                                   {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\nlib/libvtl.so\n"},
                                   {QStringLiteral("VanteloRuntime"), "old"},
                                   {QStringLiteral("lib/libvtl.so"), "old"}},
                                  extraOld);
        const Tree newTree = newVersion(extraNew);
        const QDateTime started = QDateTime::currentDateTime();
        QVERIFY(runSwap(oldTree, newTree, false));

        const Tree after = vtltest::readTree(root());
        for (auto it = newTree.constBegin(); it != newTree.constEnd(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        if (extraOld.contains(QStringLiteral("notes.txt")))
            QCOMPARE(after.value(QStringLiteral("notes.txt")), QByteArray("moves"));

        const QStringList kept = keptBackups();
        QCOMPARE(kept.size(), 1);
        static const QRegularExpression stamp(QStringLiteral("^Vantelo-Studio-backup-(\\d{8}-\\d{6})$"));
        const QRegularExpressionMatch match = stamp.match(kept.constFirst());
        QVERIFY2(match.hasMatch(), qPrintable(kept.constFirst()));
        // The stamp is read as local time, like started. The two minutes allowed below leave room
        // for the Studio's sleep and a slow run.
        const QDateTime when = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY(qAbs(when.secsTo(started)) < 120);
        const QString backup = parentFolder() + QLatin1Char('/') + kept.constFirst();
        for (const QString &path : leftInBackup)
            QCOMPARE(vtltest::readBytes(backup + QLatin1Char('/') + path), extraOld.value(path));

        // Staging keeps the notice and the script; nothing else of the swap.
        const QStringList lines =
            QString::fromUtf8(vtltest::readBytes(staging() + QStringLiteral("/restore-notice.txt"))).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("Some user files could not be restored automatically. Backup kept at: ")
                                     + backup);
        // Sorted on both sides, since the order of the reports depends on how the script walks the
        // folders.
        QStringList reported = lines.mid(1);
        reported.sort();
        QStringList expected = errors;
        expected.sort();
        QCOMPARE(reported, expected);
        // The new version is in place, so this is not a failed update: items that could not move
        // go to the notice and not to this file.
        QVERIFY(!QFileInfo::exists(staging() + QStringLiteral("/update-failed.txt")));
        QVERIFY(QDir(staging()).entryList({QStringLiteral("old*")}, QDir::Dirs).isEmpty());
    }

    // With Relaunch 1 the Studio starts again from the installation, in that folder.
    void relaunchStartsTheNewStudio()
    {
        const Tree oldTree{{QStringLiteral("VanteloStudio"), QByteArray()},
                           {QStringLiteral("package-files.txt"), "VanteloStudio\n"}};
        QVERIFY(runSwap(oldTree, newVersion(), true));
        // The relaunched stub runs apart from the script, so the marker is waited for. Its content
        // is polled separately, because the file can exist before the line has been written.
        QTRY_VERIFY(QFileInfo::exists(marker()));
        QTRY_COMPARE(vtltest::readBytes(marker()), (root() + QLatin1Char('\n')).toUtf8());
        QCOMPARE(vtltest::readBytes(root() + QStringLiteral("/VanteloStudio")), vtltest::stubStudio(marker()));
    }

    // A new version that cannot be moved into place leaves the old installation as it was,
    // says why, and the old Studio starts again when asked.
    void failedSwapRollsBack()
    {
        const Tree oldTree{{QStringLiteral("VanteloStudio"), QByteArray()},
                           {QStringLiteral("package-files.txt"), "VanteloStudio\n"},
                           {QStringLiteral("my.orvp"), "mine"}};
        // The last argument removes the new version before the script starts, so no way of putting
        // it in place can work.
        QVERIFY(runSwap(oldTree, newVersion(), true, true));
        QCOMPARE(vtltest::readBytes(root() + QStringLiteral("/my.orvp")), QByteArray("mine"));
        QVERIFY(vtltest::readBytes(root() + QStringLiteral("/VanteloStudio")).endsWith("# old\n"));
        const QString failure = QString::fromUtf8(vtltest::readBytes(staging() + QStringLiteral("/update-failed.txt")));
        QVERIFY2(failure.contains(QStringLiteral("Vantelo-Studio-0.11.0")), qPrintable(failure));
        QVERIFY(QDir(staging()).entryList({QStringLiteral("old*")}, QDir::Dirs).isEmpty());
        QTRY_COMPARE(vtltest::readBytes(marker()), (root() + QLatin1Char('\n')).toUtf8());
        QCOMPARE(keptBackups(), QStringList());
    }

    // A swap stopped at one of its moves (the whole script killed there) is finished by the
    // next run: the script started again by hand, or the Studio in place as it starts. Where
    // the two folders can be swapped in one step there is an installation in place at every
    // moment; a swap stopped before anything moved is rolled back by a starting Studio.
    void interruptedSwapIsFinished_data()
    {
        QTest::addColumn<bool>("oneStepSwap");
        QTest::addColumn<int>("killAtMove");
        QTest::addColumn<QString>("inPlaceMeanwhile"); // "new", "old" or "none"
        QTest::addColumn<bool>("byTheStudio");
        QTest::addColumn<bool>("withConflict");
        // One step: move 1 sets the old version aside, the user's items follow.
        QTest::newRow("swapped in one step, stopped before the old version is set aside, the Studio starts")
            << true << 1 << "new" << true << false;
        QTest::newRow("swapped in one step, stopped before the old version is set aside, run again")
            << true << 1 << "new" << false << false;
        // Move 1 sets the old version aside, move 2 brings over the first of the three user items,
        // and move 3 is stopped, so two items are left for the next run. projects counts as one
        // item, because the new version has no such folder and it moves whole.
        QTest::newRow("stopped while the user's files move, the Studio starts") << true << 3 << "new" << true << false;
        // Again 1 move for the old version and 3 for the user's items make 4; README.md stays in
        // the backup without a move, so the fifth is the one that takes the backup beside the
        // installation.
        QTest::newRow("stopped as the backup goes beside the installation, the Studio starts")
            << true << 5 << "new" << true << true;
        // Two moves: the old version aside, then the new one in its place.
        QTest::newRow("stopped between the two moves, run again") << false << 2 << "none" << false << false;
        // The journal is there but nothing has moved yet, so the old Studio finds itself in place
        // and the update is given up, not carried through.
        QTest::newRow("stopped before the first move, the old Studio starts") << false << 1 << "old" << true << false;
    }

    void interruptedSwapIsFinished()
    {
        QFETCH(bool, oneStepSwap);
        QFETCH(int, killAtMove);
        QFETCH(QString, inPlaceMeanwhile);
        QFETCH(bool, byTheStudio);
        QFETCH(bool, withConflict);
        const Tree user{{QStringLiteral("notes.txt"), "n"},
                        {QStringLiteral("projects/a.orvp"), "{}"},
                        {QStringLiteral("projects/b.orvp"), "{\"b\":1}"},
                        {QStringLiteral("z-last.txt"), "z"}};
        Tree oldTree = with({{QStringLiteral("VanteloStudio"), QByteArray()},
                             {QStringLiteral("package-files.txt"), "VanteloStudio\nVanteloRuntime\nlib/libvtl.so\n"
                                                                   "runtime-files.txt\n"},
                             {QStringLiteral("runtime-files.txt"), "VanteloRuntime\nlib/libvtl.so\n"},
                             {QStringLiteral("VanteloRuntime"), "old runtime"},
                             {QStringLiteral("lib/libvtl.so"), "old lib"}},
                            user);
        Tree newTree = newVersion();
        if (withConflict) {
            oldTree.insert(QStringLiteral("README.md"), "mine");
            newTree.insert(QStringLiteral("README.md"), "theirs");
        }

        QVERIFY(shadowTools(killAtMove, oneStepSwap));
        const qint64 pid = startSwap(oldTree, newTree, false);
        // The running script has its own copy of the environment, so the path can be restored at
        // once; the run that finishes the swap then gets the real mv and perl.
        unshadowTools();
        QVERIFY(pid > 0);
        QVERIFY(waitForEnd(pid, 60000));
        // Shows that the script was stopped at the move the row is about; had it ended earlier,
        // the checks below would test something else.
        QCOMPARE(movesMade(), killAtMove);
        // The journal must exist even when the first move was stopped, so it has to be written
        // before anything is moved.
        QVERIFY(QFileInfo::exists(staging() + QLatin1Char('/') + kSwapJournalName));
        const QByteArray studioInPlace = vtltest::readBytes(root() + QStringLiteral("/VanteloStudio"));
        if (inPlaceMeanwhile == QLatin1String("new"))
            QCOMPARE(studioInPlace, vtltest::stubStudio(marker()));
        else if (inPlaceMeanwhile == QLatin1String("old"))
            QVERIFY(studioInPlace.endsWith("# old\n"));
        else
            QVERIFY(!QFileInfo::exists(root()));

        if (byTheStudio) {
            // The test program does not live in the installation, so the root is set by hand. It
            // is reset before QVERIFY, which leaves the function on failure and would let the
            // override reach later tests.
            overrideInstallRoot(root());
            const bool finished = finishInterruptedSwap(60000);
            overrideInstallRoot(QString());
            QVERIFY(finished);
        } else {
            QVERIFY(runScriptAgain());
        }
        QVERIFY(!QFileInfo::exists(staging() + QLatin1Char('/') + kSwapJournalName));

        const Tree after = vtltest::readTree(root());
        if (inPlaceMeanwhile == QLatin1String("old")) {
            // Nothing had moved: the old installation stays, and the next start says so.
            Tree expected = oldTree;
            expected.insert(QStringLiteral("VanteloStudio"), vtltest::stubStudio(marker()) + "# old\n");
            QCOMPARE(after, expected);
            QCOMPARE(readUpdateFailure(staging()),
                     QStringLiteral("the update was interrupted before the new version was put in place"));
            QCOMPARE(keptBackups(), QStringList());
            return;
        }
        Tree expected = with(newTree, user);
        QCOMPARE(after.keys(), expected.keys());
        QCOMPARE(after, expected);
        if (!withConflict) {
            QVERIFY2(!QFileInfo::exists(staging()), qPrintable(vtltest::readTree(staging()).keys().join(',')));
            QCOMPARE(keptBackups(), QStringList());
            return;
        }
        const QStringList kept = keptBackups();
        QCOMPARE(kept.size(), 1);
        const QString backup = parentFolder() + QLatin1Char('/') + kept.constFirst();
        QCOMPARE(vtltest::readBytes(backup + QStringLiteral("/README.md")), QByteArray("mine"));
        QCOMPARE(QString::fromUtf8(vtltest::readBytes(staging() + QStringLiteral("/restore-notice.txt"))),
                 QStringLiteral("Some user files could not be restored automatically. Backup kept at: %1\n"
                                "README.md: already exists in new version\n")
                     .arg(backup));
    }

    // A staging folder without a journal, or with the start of one only, needs nothing
    // finished; the start of a journal means that the swap stopped before it moved anything.
    void nothingToFinishWithoutAJournal()
    {
        QDir(parentFolder()).removeRecursively();
        QVERIFY(vtltest::writeTree(root(), newVersion()));
        // A version unpacked but not yet swapped in: staging exists, yet there is no journal.
        QVERIFY(vtltest::writeTree(staging(), {{QStringLiteral("new/pkg/VanteloStudio"), "x"}}));
        overrideInstallRoot(root());
        QVERIFY(!finishInterruptedSwap(10000));
        QVERIFY(!QFileInfo::exists(staging() + QLatin1Char('/') + swapScriptFileName()));
        // Cut off in the middle of the third line, as a kill during the writing would leave it. As
        // the moves begin only after the journal is complete, the installation is untouched and
        // only the notice is due.
        QVERIFY(vtltest::writeBytes(staging() + QLatin1Char('/') + kSwapJournalName, "vantelo-swap 1\npid 1\ninode 4"));
        QVERIFY(finishInterruptedSwap(10000));
        overrideInstallRoot(QString());
        QVERIFY(!QFileInfo::exists(staging() + QLatin1Char('/') + kSwapJournalName));
        QCOMPARE(readUpdateFailure(staging()),
                 QStringLiteral("the update was interrupted before the new version was put in place"));
        QCOMPARE(vtltest::readTree(root()), newVersion());
    }

    // A swap the script cannot do (a path it cannot take) is refused at once, nothing moved,
    // and says why where the next start of the Studio looks: no swap ends without a notice.
    void refusedSwapLeavesTheFailureNotice_data()
    {
        // In each row one parameter is spoiled and the other two stay good; @ in a path stands for
        // the parent folder.
        QTest::addColumn<QString>("which"); // the parameter given an unusable path
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("notice");
        const QString lineBreak = QStringLiteral("the update was not started: a path contains a line break");
        QTest::newRow("a line feed in the installation's path") << "-Root" << "@/Vantelo\nStudio" << lineBreak;
        QTest::newRow("a line feed in the new version's path") << "-New" << "@/.vantelo-update/new/a\nb" << lineBreak;
        QTest::newRow("a line feed in the backup's path") << "-Backup" << "@/.vantelo-update/old-\n1" << lineBreak;
        QTest::newRow("an empty installation path")
            << "-Root" << "" << "the update was not started: a path is empty or not absolute: ''";
        QTest::newRow("a relative new version")
            << "-New" << "new/pkg" << "the update was not started: a path is empty or not absolute: 'new/pkg'";
        QTest::newRow("the root folder as the backup")
            << "-Backup" << "/" << "the update was not started: a path names the root folder";
    }

    void refusedSwapLeavesTheFailureNotice()
    {
        QFETCH(QString, which);
        QFETCH(QString, path);
        QFETCH(QString, notice);
        QDir(parentFolder()).removeRecursively();
        const Tree oldTree{{QStringLiteral("VanteloStudio"), "old"}, {QStringLiteral("package-files.txt"), "VanteloStudio\n"}};
        QVERIFY(vtltest::writeTree(root(), oldTree));
        QVERIFY(vtltest::writeTree(newRoot(), newVersion()));
        QVERIFY(vtltest::writeBytes(script(), posixSwapScript()));
        QMap<QString, QString> arguments{{QStringLiteral("-Root"), root()},
                                         {QStringLiteral("-New"), newRoot()},
                                         {QStringLiteral("-Backup"), swapRun(0, false).backup}};
        arguments.insert(which, path.replace(QLatin1Char('@'), parentFolder()));
        QProcess swap;
        // QProcess passes each argument on as it is, with no shell in between, so the line feed
        // reaches the script unchanged. Relaunch is 1 to show that a refused swap starts nothing
        // either.
        swap.start(QStringLiteral("/bin/sh"), {script(), QStringLiteral("-ProcessId"), QStringLiteral("0"),
                                               QStringLiteral("-Root"), arguments.value(QStringLiteral("-Root")),
                                               QStringLiteral("-New"), arguments.value(QStringLiteral("-New")),
                                               QStringLiteral("-Backup"), arguments.value(QStringLiteral("-Backup")),
                                               QStringLiteral("-Staging"), staging(), QStringLiteral("-Relaunch"),
                                               QStringLiteral("1")});
        QVERIFY(swap.waitForFinished(30000));
        QCOMPARE(swap.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(vtltest::readBytes(staging() + QStringLiteral("/update-failed.txt"))),
                 notice + QLatin1Char('\n'));
        QCOMPARE(vtltest::readTree(root()), oldTree);
        QCOMPARE(vtltest::readTree(newRoot()), newVersion());
        // A journal would make the next start of the Studio try to finish a swap that was not
        // begun.
        QVERIFY(!QFileInfo::exists(staging() + QLatin1Char('/') + kSwapJournalName));
        QVERIFY(!QFileInfo::exists(marker()));
    }
};

QTEST_GUILESS_MAIN(TestSwapScript)
#include "tst_swapscript.moc"
