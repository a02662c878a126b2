// Moving a file aside to a name beside it that nothing holds: the first free one of a numbered
// row, never over a file, a folder or a link to nothing that holds a name, a link moved itself,
// and on a file system that takes no change nothing moved at all.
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

} // namespace

class TestKitFileAside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movesToTheFirstNameNothingHolds_data()
    {
        QTest::addColumn<QString>("shape");      // of what is at the path: file, link, or nothing
        QTest::addColumn<QStringList>("taken");  // names taken beforehand, each as "name=kind"
        QTest::addColumn<QString>("kept");       // the name it goes to; empty: nothing moves
        const QString name = QStringLiteral("sable.json.broken-20240305-140709");
        QTest::newRow("a free name") << "file" << QStringList() << name;
        QTest::newRow("the name taken by a file") << "file" << QStringList{name + "=file"} << name + "-2";
        QTest::newRow("the name taken by a link to nothing")
            << "file" << QStringList{name + "=dangling link"} << name + "-2";
        QTest::newRow("the name taken by a folder") << "file" << QStringList{name + "=folder"} << name + "-2";
        QTest::newRow("the name and the next taken")
            << "file" << QStringList{name + "=file", name + "-2=file"} << name + "-3";
        QTest::newRow("a later number free, an earlier taken")
            << "file" << QStringList{name + "-2=file"} << name;
        QTest::newRow("a link in the file's place") << "link" << QStringList() << name;
        QTest::newRow("nothing at the path") << "nothing" << QStringList() << QString();
    }
    void movesToTheFirstNameNothingHolds()
    {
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

        const QString moved = SableQt::moveKitFileAside(path, QStringLiteral("sable.json.broken-20240305-140709"));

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

    // A file system that takes no change: the file stays where it is, and nothing is made.
    void movesNothingOnAReadOnlyFileSystem()
    {
        vtltest::SmallFileSystem files;
        if (!files.isMounted())
            QSKIP("mounting a file system needs root");
        const QString path = files.filePath(QStringLiteral("sable.json"));
        QVERIFY(vtltest::writeFileAt(path, "{ broken"));
        QVERIFY(files.makeReadOnly());
        QCOMPARE(SableQt::moveKitFileAside(path, QStringLiteral("sable.json.broken-20240305-140709")), QString());
        QCOMPARE(vtltest::entriesIn(files.path()), QStringList{QStringLiteral("sable.json")});
        QCOMPARE(vtltest::readBytes(path), QByteArray("{ broken"));
    }
};

QTEST_MAIN(TestKitFileAside)
#include "tst_kitfileaside.moc"
