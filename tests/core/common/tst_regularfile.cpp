// Whole-file reads of projects and the files they name: regular files only, links resolved,
// never more than the limit; images read the same way with their format from the content.
#include "core/common/imagefile.h"
#include "core/common/regularfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

#include "common/forkedchild.h"

using namespace vtl;

namespace {

// True only when the open worked and every byte was accepted, so a short write counts as failure.
// The QFile closes on return, which flushes the content before the caller reads the path.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestRegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsUpToTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("one below") << 99 << true;
        QTest::newRow("at the limit") << 100 << true;
        QTest::newRow("one over") << 101 << false;
        QTest::newRow("far over") << (3 << 20) << false;
    }
    void readsUpToTheLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.bin");
        QByteArray bytes(size, 'x');
        // Multiplying by 7 makes neighbouring bytes differ, and no value repeats within 100 bytes
        // because 7 and 256 share no factor. Shifted or repeated content would therefore fail the
        // comparison, which a constant fill would hide.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        QVERIFY(writeBytes(path, bytes));
        QString reason;
        const std::optional<QByteArray> got = readRegularFile(path, 100, &reason);
        QCOMPARE(got.has_value(), read);
        if (read) {
            QCOMPARE(*got, bytes);
            QVERIFY(reason.isEmpty());
        } else {
            // The text gives the limit in whole megabytes, so the 100 bytes used here appear as 0.
            QCOMPARE(reason, QStringLiteral("文件超过 %1 MB 上限").arg(0));
        }
    }

    void refusesWhatIsNoRegularFile()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Three kinds that a plain read handles badly: opening a pipe without a writer blocks,
        // /dev/zero never ends, and a directory has no bytes to read.
        for (const QString &path : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
            // Runs in a child with a time limit, so a blocked read shows up as timedOut instead of
            // stalling the whole test.
            const vtltest::ChildResult result = vtltest::runInChildWithin(10000, [] {}, [&](QString *reason) {
                return readRegularFile(path, kMaxAssetFileBytes, reason).has_value();
            });
            QVERIFY2(!result.timedOut, qPrintable(path));
            QVERIFY(!result.ok);
            QCOMPARE(result.message, QStringLiteral("不是普通文件"));
        }
        QString reason;
        QVERIFY(!readRegularFile(dir.filePath("missing"), 100, &reason));
        // A missing path must give the system's own text for ENOENT, not the message for a wrong
        // kind of file.
        QCOMPARE(reason, qt_error_string(ENOENT));
    }

    void readsImagesAsAReaderOfThePathWould()
    {
        QTemporaryDir dir;
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString png = dir.filePath("picture.png");
        QVERIFY(image.save(png, "PNG"));
        ImageFileReader file(png);
        QVERIFY(file.reason().isEmpty());
        QCOMPARE(file.reader().format(), QByteArray("png"));
        QImage read = file.reader().read();
        QCOMPARE(read.size(), QSize(4, 3));
        // An exact pixel comparison works because PNG is lossless.
        QCOMPARE(read.pixel(1, 1), QColor(Qt::red).rgb());

        // A PNG behind a suffix that says otherwise reads where the content decides.
        const QString lying = dir.filePath("picture.jpg");
        QVERIFY(image.save(lying, "PNG"));
        ImageFileReader byContent(lying);
        // QImageReader picks its format handler on first use, so this must be set before read().
        byContent.reader().setDecideFormatFromContent(true);
        read = byContent.reader().read();
        QCOMPARE(read.size(), QSize(4, 3));

        const QString fifo = dir.filePath("pipe.png");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const vtltest::ChildResult result = vtltest::runInChildWithin(10000, [] {}, [&](QString *reason) {
            // Constructed inside the child because opening the pipe may already block, not just
            // the decoding.
            ImageFileReader pipe(fifo);
            *reason = pipe.reason();
            return !pipe.reader().read().isNull();
        });
        QVERIFY(!result.timedOut);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("不是普通文件"));
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
