// Paths whose text names on disk what it says, and the rest refused: names that are not
// valid UTF-8 come in as text with replacement characters (as the command line and the
// file dialogs give them), and such a text names another file or none.
#include "core/common/atomicfile.h"
#include "core/common/pathtext.h"
#include "core/project/project.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace vtl;

namespace {

// The path as a program receives it: the bytes decoded as this system decodes names.
QString receivedPath(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

QString refusal(const QString &shown)
{
    return QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1").arg(QDir::toNativeSeparators(shown));
}

QString readsAsAnother(const QByteArray &path, const QByteArray &other)
{
    return QStringLiteral("路径 %1 无法按原样使用：同一文件夹中的另一个名称 %2 读起来与它相同（不是有效 UTF-8），"
                          "无法确定指的是哪一个")
        .arg(printablePathBytes(path), printablePathBytes(other));
}

QByteArray readRawFile(const QByteArray &path)
{
    QByteArray bytes;
    if (FILE *raw = std::fopen(path.constData(), "rb")) {
        char buffer[256];
        bytes.append(buffer, qsizetype(std::fread(buffer, 1, sizeof buffer, raw)));
        std::fclose(raw);
    }
    return bytes;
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
    // A name is judged by the bytes its text stands for: refused only where another name of
    // its folder reads the same, and then the message names the path as given and that other
    // name, each by its bytes, not the other as if it were the path.
    void tellsTextFromOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("name");       // below the temporary folder, as bytes
        QTest::addColumn<QByteArrayList>("created"); // folders made on disk first, by their bytes
        QTest::addColumn<QByteArray>("other");      // the name that reads the same; empty: taken

        QTest::newRow("plain, not there yet") << QByteArray("plain/file") << QByteArrayList() << QByteArray();
        QTest::newRow("Chinese, not there yet") << QByteArray("项目/泵站.orvp") << QByteArrayList() << QByteArray();
        // A new name of valid UTF-8 that holds the replacement character, with nothing anywhere
        // that reads the same: the name the user typed.
        QTest::newRow("a real replacement character, not there yet")
            << QByteArray("r\xef\xbf\xbd") << QByteArrayList() << QByteArray();
        QTest::newRow("real replacement characters in new folders")
            << QByteArray("n\xef\xbf\xbd/m\xef\xbf\xbd/x\xef\xbf\xbd.orvp") << QByteArrayList() << QByteArray();
        QTest::newRow("a real replacement character, there")
            << QByteArray("r\xef\xbf\xbd/x") << QByteArrayList{"r\xef\xbf\xbd"} << QByteArray();
        QTest::newRow("a new name in a folder of a real replacement character")
            << QByteArray("r\xef\xbf\xbd/n\xef\xbf\xbd") << QByteArrayList{"r\xef\xbf\xbd"} << QByteArray();
        // Text that lost its bytes, where nothing on disk holds them either: only the text is
        // known, and it names a new file of its own bytes.
        QTest::newRow("not UTF-8, nothing there") << QByteArray("target\xff\xfe") << QByteArrayList() << QByteArray();
        // The name on disk reads as the text, which names another: refused, naming it.
        QTest::newRow("not UTF-8, the folder there")
            << QByteArray("target\xff\xfe") << QByteArrayList{"target\xff\xfe"} << QByteArray("target\xff\xfe");
        QTest::newRow("not UTF-8 above the name") << QByteArray("a\xff/b") << QByteArrayList{"a\xff"}
                                                  << QByteArray("a\xff");
        QTest::newRow("a new name beside one of other bytes that reads the same")
            << QByteArray("t\xef\xbf\xbd") << QByteArrayList{"t\xff"} << QByteArray("t\xff");
        // Beside a name that reads the same (as a file dialog shows both), the text may stand
        // for either: refused, naming the other.
        QTest::newRow("not UTF-8, its twin beside it")
            << QByteArray("t\xff") << QByteArrayList{"t\xff", "t\xef\xbf\xbd"} << QByteArray("t\xff");
        QTest::newRow("the twin itself, beside a name that reads the same")
            << QByteArray("t\xef\xbf\xbd/x") << QByteArrayList{"t\xff", "t\xef\xbf\xbd"} << QByteArray("t\xff");
        QTest::newRow("twins above the name") << QByteArray("a\xff/b\xef\xbf\xbd")
                                              << QByteArrayList{"a\xff", "a\xef\xbf\xbd", "a\xef\xbf\xbd/b\xef\xbf\xbd"}
                                              << QByteArray("a\xff");
        QTest::newRow("a twin below a real replacement character")
            << QByteArray("r\xef\xbf\xbd/t\xef\xbf\xbd") << QByteArrayList{"r\xef\xbf\xbd", "r\xef\xbf\xbd/t\xfe"}
            << QByteArray("r\xef\xbf\xbd/t\xfe");
    }

    void tellsTextFromOtherBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArrayList, created);
        QFETCH(QByteArray, other);
        const bool survives = other.isEmpty();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        const auto cleanUp = qScopeGuard([&] {
            for (const QByteArray &folder : created)
                removeRawTree(base + folder);
        });
        for (const QByteArray &folder : created)
            QVERIFY(makeRawFolder(base + folder));

        const QString path = receivedPath(base + name);
        QCOMPARE(pathSurvivesText(path), survives);
        QString error;
        QCOMPARE(checkPathText(path, &error), survives);
        QCOMPARE(error, survives ? QString() : readsAsAnother(QFile::encodeName(path), base + other));
        // Relative to the current folder, the same.
        QVERIFY(QDir::setCurrent(dir.path()));
        const auto back = qScopeGuard([] { QDir::setCurrent(QDir::rootPath()); });
        QCOMPARE(pathSurvivesText(receivedPath(name)), survives);
        // A name taken is written where its text's bytes say, and nowhere else.
        if (survives) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY2(writeFileAtomically(path, "kept", &error), qPrintable(error));
            QCOMPARE(readRawFile(QFile::encodeName(path)), QByteArray("kept"));
        }
    }

    // Bytes as a message shows them: valid UTF-8 as it reads, anything else escaped.
    void showsBytesPrintably_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("/srv/plant/out") << QStringLiteral("/srv/plant/out");
        QTest::newRow("Chinese and beyond the plane") << QByteArray("/项目/\xf0\x9f\x8f\xad")
                                                      << QStringLiteral("/项目/\U0001F3ED");
        QTest::newRow("a real replacement character") << QByteArray("r\xef\xbf\xbd") << QStringLiteral("r\uFFFD");
        QTest::newRow("not UTF-8") << QByteArray("inst\xff") << QStringLiteral("inst\\xff");
        QTest::newRow("two bad bytes") << QByteArray("bad\xff\xfe/x") << QStringLiteral("bad\\xff\\xfe/x");
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QStringLiteral("a\\xc0\\xaf");
        QTest::newRow("a surrogate's bytes") << QByteArray("s\xed\xa0\x80") << QStringLiteral("s\\xed\\xa0\\x80");
        QTest::newRow("cut short") << QByteArray("\xe6\xb3") << QStringLiteral("\\xe6\\xb3");
        QTest::newRow("beyond the last code point") << QByteArray("\xf4\x90\x80\x80")
                                                    << QStringLiteral("\\xf4\\x90\\x80\\x80");
        QTest::newRow("control bytes") << QByteArray("a\nb\x7f") << QStringLiteral("a\\x0ab\\x7f");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void showsBytesPrintably()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(printablePathBytes(bytes), shown);
    }

    // A relative path is resolved by the system from the current folder, and by Qt from the
    // current folder's text: from a folder named with other bytes those two differ, and the
    // relative path is refused, naming the folder by its bytes.
    void relativePathsFromACurrentFolderOfOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<bool>("twin"); // a folder named with the text made beside it
        QTest::addColumn<bool>("taken");
        QTest::newRow("not UTF-8") << QByteArray("c\xff") << false << false;
        QTest::newRow("not UTF-8, its twin beside it") << QByteArray("c\xff") << true << false;
        QTest::newRow("a real replacement character") << QByteArray("c\xef\xbf\xbd") << false << true;
        QTest::newRow("plain") << QByteArray("c") << false << true;
    }

    void relativePathsFromACurrentFolderOfOtherBytes()
    {
        QFETCH(QByteArray, current);
        QFETCH(bool, twin);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + '/' + current;
        const QByteArray twinFolder = QFile::encodeName(QFile::decodeName(folder));
        const auto cleanUp = qScopeGuard([&] {
            QDir::setCurrent(QDir::rootPath());
            removeRawTree(folder);
            removeRawTree(twinFolder);
        });
        QVERIFY(makeRawFolder(folder));
        if (twin)
            QVERIFY(makeRawFolder(twinFolder));
        QCOMPARE(::chdir(folder.constData()), 0);

        const QString expected = taken ? QString() : refusal(printablePathBytes(folder));
        QString error;
        QCOMPARE(checkCurrentFolder(&error), taken);
        QCOMPARE(error, expected);
        error.clear();
        QCOMPARE(checkPathText(QStringLiteral("out/app"), &error), taken);
        QCOMPARE(error, expected);
        error.clear();
        QCOMPARE(checkPathBytes(QStringLiteral("pump.orvp"), QByteArray("pump.orvp"), &error), taken);
        QCOMPARE(error, expected);
        // An absolute path does not depend on it.
        QVERIFY(checkPathText(dir.path() + QStringLiteral("/out"), nullptr));
        QVERIFY(checkPathBytes(dir.path(), QFile::encodeName(dir.path()), nullptr));
    }

    // What the file dialogs pick to save goes through the one writer, which writes nowhere
    // but where the text names: not into the twin of a folder named with other bytes.
    void theWriterRefusesATwinsPath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray mine = QFile::encodeName(dir.path()) + "/target\xff";
        const QByteArray twin = QFile::encodeName(dir.path()) + "/target\xef\xbf\xbd";
        const auto cleanUp = qScopeGuard([&] { removeRawTree(mine); });
        QVERIFY(makeRawFolder(mine));
        QVERIFY(makeRawFolder(twin));
        const QString answer = QFile::decodeName(twin) + QStringLiteral("/table.csv");
        QString error;
        QVERIFY(!writeFileAtomically(answer, "a;b\n", &error));
        QCOMPARE(error, readsAsAnother(twin + "/table.csv", mine));
        QVERIFY(QDir(QFile::decodeName(twin)).isEmpty());
        // Once the twin stands alone, its text is its own.
        removeRawTree(mine);
        QVERIFY(writeFileAtomically(answer, "a;b\n", &error));
        QVERIFY(QFileInfo::exists(answer));
    }

    // The program's own folders come from its environment as bytes: where those are not valid
    // UTF-8, Qt's text for the folder (and all below it) names a twin, which is refused naming
    // the bytes, while the folders of valid names, a real replacement character among them,
    // are taken. The twin is made first, as an earlier run would have left it.
    void takesTheProgramsOwnFoldersByTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value"); // below the temporary folder
        QTest::addColumn<int>("location");     // a QStandardPaths location; -1 home, -2 temporary folder
        QTest::addColumn<QByteArray>("shown"); // what the refusal names below the temporary folder; empty: taken
        QTest::newRow("home, its configuration folder") << QByteArray("HOME") << QByteArray("h\xff")
                                                        << int(QStandardPaths::GenericConfigLocation)
                                                        << QByteArray("h\xff/.config");
        QTest::newRow("home itself") << QByteArray("HOME") << QByteArray("h\xff") << -1 << QByteArray("h\xff");
        QTest::newRow("home, the application's data")
            << QByteArray("HOME") << QByteArray("h\xff/") << int(QStandardPaths::AppLocalDataLocation)
            << QByteArray("h\xff/.local/share/Vantelo/Paths");
        QTest::newRow("the configuration folder") << QByteArray("XDG_CONFIG_HOME") << QByteArray("c\xfe\xff")
                                                  << int(QStandardPaths::GenericConfigLocation)
                                                  << QByteArray("c\xfe\xff");
        QTest::newRow("the data folder") << QByteArray("XDG_DATA_HOME") << QByteArray("d\xff")
                                         << int(QStandardPaths::AppLocalDataLocation)
                                         << QByteArray("d\xff/Vantelo/Paths");
        QTest::newRow("the temporary folder") << QByteArray("TMPDIR") << QByteArray("t\xff") << -2 << QByteArray("t\xff");
        QTest::newRow("home, a real replacement character")
            << QByteArray("HOME") << QByteArray("h\xef\xbf\xbd") << int(QStandardPaths::GenericConfigLocation)
            << QByteArray();
        QTest::newRow("the temporary folder, plain") << QByteArray("TMPDIR") << QByteArray("plain") << -2 << QByteArray();
    }
    void takesTheProgramsOwnFoldersByTheirBytes()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(int, location);
        QFETCH(QByteArray, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        const QByteArray folder = base + value;
        const QByteArray twin = QFile::encodeName(QFile::decodeName(folder));
        const auto cleanUp = qScopeGuard([&] { removeRawTree(folder); });
        QVERIFY(makeRawFolder(folder));
        if (twin != folder)
            QVERIFY(makeRawFolder(twin));
        const QByteArray keep = qgetenv(variable.constData());
        const QByteArrayList others{"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
        QList<QByteArray> kept;
        for (const QByteArray &other : others)
            kept.append(qgetenv(other.constData()));
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < others.size(); ++i)
                kept.at(i).isNull() ? qunsetenv(others.at(i).constData()) : qputenv(others.at(i).constData(), kept.at(i));
            keep.isNull() ? qunsetenv(variable.constData()) : qputenv(variable.constData(), keep);
            QCoreApplication::setOrganizationName(QString());
            QCoreApplication::setApplicationName(QString());
        });
        // Only the one variable decides.
        for (const QByteArray &other : others)
            qunsetenv(other.constData());
        qputenv(variable.constData(), folder);
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Paths"));

        QString error;
        QString got;
        if (location == -1)
            got = homeFolder(&error);
        else if (location == -2)
            got = temporaryFolder(&error);
        else
            got = standardFolder(QStandardPaths::StandardLocation(location), &error);
        const QString text = location == -1 ? QDir::homePath()
            : location == -2                ? QDir::tempPath()
                                            : QStandardPaths::writableLocation(QStandardPaths::StandardLocation(location));
        QCOMPARE(got, shown.isEmpty() ? text : QString());
        QCOMPARE(error, shown.isEmpty() ? QString() : refusal(printablePathBytes(base + shown)));
        QCOMPARE(checkEnvironmentPath(text + QStringLiteral("/below"), nullptr), shown.isEmpty());
        QCOMPARE(environmentPathBytes(text + QStringLiteral("/below")),
                 (shown.isEmpty() ? QFile::encodeName(text) : base + shown) + "/below");
    }

    // A dropped file's address names its bytes by its percent-encoding: one that is not valid
    // UTF-8 is refused by those bytes, not taken for the twin its text names.
    void takesADroppedFileByItsBytes_data()
    {
        QTest::addColumn<QString>("address"); // %DIR%: the temporary folder
        QTest::addColumn<QString>("taken");   // the path taken; empty: none
        QTest::addColumn<QString>("shown");   // what the refusal names; empty: none
        QTest::newRow("plain") << "file://%DIR%/pump.orvp" << "%DIR%/pump.orvp" << QString();
        QTest::newRow("Chinese") << "file://%DIR%/%E6%B3%B5.orvp" << QStringLiteral("%DIR%/泵.orvp") << QString();
        QTest::newRow("a real replacement character")
            << "file://%DIR%/p%EF%BF%BD.orvp" << QStringLiteral("%DIR%/p\uFFFD.orvp") << QString();
        QTest::newRow("not UTF-8") << "file://%DIR%/p%FF.orvp" << QString() << "%DIR%/p\\xff.orvp";
        QTest::newRow("not UTF-8 above") << "file://%DIR%/a%FE/p.orvp" << QString() << "%DIR%/a\\xfe/p.orvp";
        QTest::newRow("no local file") << "https://example.org/p%FF.orvp" << QString() << QString();
    }
    void takesADroppedFileByItsBytes()
    {
        QFETCH(QString, address);
        QFETCH(QString, taken);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QUrl url(QString(address).replace(QLatin1String("%DIR%"), dir.path()), QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QString error;
        QCOMPARE(localFileOfUrl(url, &error), QString(taken).replace(QLatin1String("%DIR%"), dir.path()));
        QCOMPARE(error, shown.isEmpty() ? QString() : refusal(QString(shown).replace(QLatin1String("%DIR%"), dir.path())));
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
        QCOMPARE(error, readsAsAnother(QFile::encodeName(path), folder));
        QVERIFY(!loadProjectFileForEditing(path, project, &error));
        QCOMPARE(error, readsAsAnother(QFile::encodeName(path), folder));
    }
};

QTEST_GUILESS_MAIN(TestPathText)
#include "tst_pathtext.moc"
