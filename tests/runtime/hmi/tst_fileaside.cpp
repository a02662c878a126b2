// Moving a file aside to a name beside it that nothing holds: the first free one of a numbered
// row, never over a file, a folder or a link to nothing that holds a name (nor through it), a
// link moved itself, and on a file system that takes no change nothing moved at all. Core's
// mover and the kit's, one behaviour in two libraries, take the same rows.
#include "core/common/atomicfile.h"
#include "kit/common/kitfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>


#include "common/filenodes.h"
#include "common/files.h"

namespace {

// What stands at each entry of the folder, "name: what": a link's target, a folder, or a
// file's bytes; sorted.
QStringList entriesAsTheyStand(const QString &folder)
{
    QStringList entries;
    for (const QString &name : vtltest::entriesIn(folder)) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        QString entry = name + QLatin1String(": ");
        if (info.isSymLink())
            entry += QLatin1String("link to ") + info.symLinkTarget();
        else if (info.isDir())
            entry += QLatin1String("folder");
        else
            entry += QString::fromUtf8(vtltest::readBytes(path));
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

QString movedAside(const QString &mover, const QString &path, const QString &name)
{
    return mover == QLatin1String("core") ? vtl::moveFileAside(path, name) : SableQt::moveKitFileAside(path, name);
}

} // namespace

class TestFileAside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movesToTheFirstNameNothingHolds_data()
    {
        QTest::addColumn<QString>("mover");      // core's or the kit's
        QTest::addColumn<QString>("shape");      // of what is at the path: file, link, or nothing
        QTest::addColumn<QStringList>("taken");  // names taken beforehand, each as "name=kind"
        QTest::addColumn<QString>("kept");       // the name it goes to; empty: nothing moves
        const QString name = QStringLiteral("sable.json.broken-20240305-140709");
        for (const char *mover : {"core", "kit"}) {
            const auto row = [mover](const char *what) -> QTestData & { return QTest::addRow("%s: %s", mover, what) << QString::fromLatin1(mover); };
            row("a free name") << "file" << QStringList() << name;
            row("the name taken by a file") << "file" << QStringList{name + "=file"} << name + "-2";
            row("the name taken by a link to nothing") << "file" << QStringList{name + "=dangling link"} << name + "-2";
            row("the name taken by a folder") << "file" << QStringList{name + "=folder"} << name + "-2";
            row("the name and the next taken") << "file" << QStringList{name + "=file", name + "-2=file"} << name + "-3";
            row("a later number free, an earlier taken") << "file" << QStringList{name + "-2=file"} << name;
            row("a link in the file's place") << "link" << QStringList() << name;
            row("nothing at the path") << "nothing" << QStringList() << QString();
        }
    }
    void movesToTheFirstNameNothingHolds()
    {
        QFETCH(QString, mover);
        QFETCH(QString, shape);
        QFETCH(QStringList, taken);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = dir.filePath(QStringLiteral("sable.json"));
        const QString linkedFile = elsewhere.filePath(QStringLiteral("sable.json"));
        if (shape == QLatin1String("file")) {
            QVERIFY(vtltest::writeFileAt(path, "{ broken"));
        } else if (shape == QLatin1String("link")) {
            QVERIFY(vtltest::writeFileAt(linkedFile, "{ broken"));
            QVERIFY(QFile::link(linkedFile, path));
        }
        for (const QString &entry : taken) {
            const QString at = dir.filePath(entry.section(u'=', 0, 0));
            const QString kind = entry.section(u'=', 1);
            if (kind == QLatin1String("file"))
                QVERIFY(vtltest::writeFileAt(at, "someone else's"));
            else if (kind == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(at + QStringLiteral("/inside")));
            else
                QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone")), at));
        }
        QStringList before = entriesAsTheyStand(dir.path());
        const QStringList elsewhereBefore = entriesAsTheyStand(elsewhere.path());

        const QString moved = movedAside(mover, path, QStringLiteral("sable.json.broken-20240305-140709"));

        QCOMPARE(moved, kept.isEmpty() ? QString() : dir.filePath(kept));
        // Only the file's own entry changed its name; everything else stands as it stood.
        if (!kept.isEmpty()) {
            qsizetype own = 0;
            while (own < before.size() && !before.at(own).startsWith(QLatin1String("sable.json: ")))
                ++own;
            QVERIFY(own < before.size());
            before.append(kept + QLatin1String(": ") + before.takeAt(own).section(QLatin1String(": "), 1));
            before.sort();
        }
        QCOMPARE(entriesAsTheyStand(dir.path()), before);
        QCOMPARE(entriesAsTheyStand(elsewhere.path()), elsewhereBefore);
    }

    void movesNothingOnAReadOnlyFileSystem_data()
    {
        QTest::addColumn<QString>("mover");
        QTest::newRow("core") << QStringLiteral("core");
        QTest::newRow("kit") << QStringLiteral("kit");
    }
    // A file system that takes no change: the file stays where it is, and nothing is made.
    void movesNothingOnAReadOnlyFileSystem()
    {
        QFETCH(QString, mover);
        vtltest::SmallFileSystem files;
        if (!files.isMounted())
            QSKIP("mounting a file system needs root");
        const QString path = files.filePath(QStringLiteral("sable.json"));
        QVERIFY(vtltest::writeFileAt(path, "{ broken"));
        QVERIFY(files.makeReadOnly());
        QCOMPARE(movedAside(mover, path, QStringLiteral("sable.json.broken-20240305-140709")), QString());
        QCOMPARE(vtltest::entriesIn(files.path()), QStringList{QStringLiteral("sable.json")});
        QCOMPARE(vtltest::readBytes(path), QByteArray("{ broken"));
    }
};

QTEST_MAIN(TestFileAside)
#include "tst_fileaside.moc"
