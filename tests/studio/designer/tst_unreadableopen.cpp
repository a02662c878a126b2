// Opening a project in the design page never waits on a path that is no regular file: a
// project that is a FIFO or a link to /dev/zero is refused with a message naming it, and an
// image widget whose picture is one opens with its placeholder. Each open runs in a forked
// child with a time limit, so an open that never returns fails its row instead of hanging.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "tests/studio/designer/pagetestkit.h"
#include "common/forkedchild.h"

using namespace vtl;
using namespace pagetest;

namespace {

QByteArray imageProject(const QString &image)
{
    const QJsonObject picture{{"id", "picture"},
                              {"type", "ImageDisplay"},
                              {"geometry", QJsonObject{{"x", 20}, {"y", 20}, {"w", 200}, {"h", 150}}},
                              {"properties", QJsonObject{{"imagePath", image}}}};
    return QJsonDocument(QJsonObject{{"version", "1.5"}, {"appName", "P"}, {"widgets", QJsonArray{picture}}})
        .toJson();
}

bool writeFixture(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestUnreadableOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        setUpTests(QStringLiteral("Vantelo Studio unreadable file tests"));
        QVERIFY(m_dir.isValid());
        const QByteArray fifo = QFile::encodeName(m_dir.filePath("pipe.orvp"));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(m_dir.filePath("pipe.png")).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath("zero.orvp")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath("zero.png")));
        QVERIFY(writeFixture(m_dir.filePath("fifoimage.orvp"), imageProject(QStringLiteral("pipe.png"))));
        QVERIFY(writeFixture(m_dir.filePath("zeroimage.orvp"), imageProject(m_dir.filePath("zero.png"))));
    }

    void opensWithoutWaiting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("project is a FIFO") << "pipe.orvp" << false;
        QTest::newRow("project links to /dev/zero") << "zero.orvp" << false;
        QTest::newRow("image is a FIFO") << "fifoimage.orvp" << true;
        QTest::newRow("image links to /dev/zero") << "zeroimage.orvp" << true;
    }
    void opensWithoutWaiting()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        const QString path = m_dir.filePath(name);
        auto page = pageWith(Project());
        QVERIFY(page);
        const vtltest::ChildResult result = vtltest::runInChildWithin(20000, [] {}, [&](QString *report) {
            SignalLog log(page.get());
            const bool ok = page->openProject(path);
            *report = log.starting(QStringLiteral("notify")).join(QLatin1Char('\n'));
            return ok;
        });
        QVERIFY2(!result.timedOut, "the open never returned");
        QCOMPARE(result.ok, opens);
        if (opens) {
            QCOMPARE(result.message, QStringLiteral("notify 已打开|%1|ok").arg(name));
        } else {
            QCOMPARE(result.message, QStringLiteral("notify 无法打开工程|无法读取 %1: 不是普通文件|error")
                                         .arg(QDir::toNativeSeparators(path)));
        }
    }
};

QTEST_MAIN(TestUnreadableOpen)
#include "tst_unreadableopen.moc"
