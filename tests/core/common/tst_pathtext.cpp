// Paths whose text names on disk what it says, and the rest refused: names that are not
// valid UTF-8 come in as text with replacement characters (as the command line and the
// file dialogs give them), and such a text names another file or none.
#include "core/common/pathtext.h"
#include "core/project/project.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

using namespace vtl;

namespace {

// The path as a program receives it: the bytes decoded as this system decodes names.
QString receivedPath(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

bool makeRawFolder(const QByteArray &bytes)
{
    return ::mkdir(bytes.constData(), 0755) == 0;
}

// Qt cannot name what is below such a folder to remove it with the temporary folder.
void removeRawTree(const QByteArray &bytes)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(bytes.toStdString()), ignored);
}

} // namespace

class TestPathText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsTextFromOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("name");    // below the temporary folder
        QTest::addColumn<QByteArray>("created"); // made on disk first, by its bytes; empty: nothing
        QTest::addColumn<bool>("survives");

        QTest::newRow("plain, not there yet") << QByteArray("plain/file") << QByteArray() << true;
        QTest::newRow("Chinese, not there yet") << QByteArray("项目/泵站.orvp") << QByteArray() << true;
        QTest::newRow("not UTF-8, nothing there") << QByteArray("target\xff\xfe") << QByteArray() << false;
        QTest::newRow("not UTF-8, the folder there") << QByteArray("target\xff\xfe") << QByteArray("target\xff\xfe")
                                                     << false;
        QTest::newRow("not UTF-8 above the name") << QByteArray("a\xff/b") << QByteArray("a\xff") << false;
        // A name that holds the replacement character itself is text like any other.
        QTest::newRow("a real replacement character") << QByteArray("r\xef\xbf\xbd/x") << QByteArray("r\xef\xbf\xbd")
                                                      << true;
        // Not there, it cannot be told from a name that lost its bytes: refused.
        QTest::newRow("replacement character, not there") << QByteArray("r\xef\xbf\xbd") << QByteArray() << false;
    }

    void tellsTextFromOtherBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, created);
        QFETCH(bool, survives);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        const auto cleanUp = qScopeGuard([&] {
            if (!created.isEmpty())
                removeRawTree(base + created);
        });
        if (!created.isEmpty())
            QVERIFY(makeRawFolder(base + created));

        const QString path = receivedPath(base + name);
        QCOMPARE(pathSurvivesText(path), survives);
        QString error;
        QCOMPARE(checkPathText(path, &error), survives);
        QCOMPARE(error, survives ? QString()
                                 : QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1")
                                       .arg(QDir::toNativeSeparators(path)));
        // Relative to the current folder, the same.
        QVERIFY(QDir::setCurrent(dir.path()));
        QCOMPARE(pathSurvivesText(receivedPath(name)), survives);
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
    }

    void refusesTextThatNoBytesStandFor()
    {
        const QString path = QStringLiteral("/tmp/a") + QChar(0xD800) + QStringLiteral("b");
        QVERIFY(!pathSurvivesText(path));
        QVERIFY(!checkPathText(path, nullptr));
    }

    // A project in such a folder is refused for what it is, not as a missing file.
    void projectInSuchAFolderIsRefusedSo()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + "/plant\xff";
        const auto cleanUp = qScopeGuard([&] { removeRawTree(folder); });
        QVERIFY(makeRawFolder(folder));
        // The file is there, under its own bytes.
        FILE *raw = std::fopen(QByteArray(folder + "/pump.orvp").constData(), "wb");
        QVERIFY(raw);
        std::fputs("{\"version\": \"1.5\", \"widgets\": []}", raw);
        std::fclose(raw);
        const QString path = receivedPath(folder + "/pump.orvp");
        Project project;
        QString error;
        QVERIFY(!loadProjectFile(path, project, &error));
        QCOMPARE(error, QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1").arg(QDir::toNativeSeparators(path)));
        QVERIFY(!loadProjectFileForEditing(path, project, &error));
        QCOMPARE(error, QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1").arg(QDir::toNativeSeparators(path)));
    }
};

QTEST_GUILESS_MAIN(TestPathText)
#include "tst_pathtext.moc"
