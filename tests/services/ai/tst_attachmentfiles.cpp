// Files and pictures attached to a chat message: limits, kinds by suffix, image encoding
// and text cutting.
#include "services/ai/aiattachment.h"

#include "common/files.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vtl;

namespace {

// The left half is red and the right half blue, so a test can tell sides after scaling.
// Format_RGB32 carries no alpha channel, which is what makes the encoder's JPEG branch the
// expected one.
QImage opaqueImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h, QColor(220, 40, 40));
    return image;
}

// The format is recognised from the bytes themselves; bytes that are no picture give a null image,
// which callers see through isNull() or a wrong size.
QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

// The format has to be named because a buffer, unlike a file, has no suffix to choose the image
// writer by.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A record with recognisable contents, handed in as the output argument. When a load is refused,
// comparing it with a fresh sentinel shows that nothing was written into it on the way.
AiAttachment sentinel()
{
    AiAttachment a;
    a.kind = AiAttachment::Text;
    a.name = QStringLiteral("untouched");
    a.text = QStringLiteral("before");
    return a;
}

// Compares field by field. A field added to AiAttachment must be added here too, or the refusal
// tests will not notice it being changed.
bool sameRecord(const AiAttachment &a, const AiAttachment &b)
{
    return a.kind == b.kind && a.name == b.name && a.mimeType == b.mimeType && a.data == b.data && a.text == b.text;
}

} // namespace

// Functions with a _data twin run once per row, and each QFETCH must match an addColumn in name
// and type. The files live in one temporary folder that is deleted together with this object.
class TestAttachmentFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Stops the whole program on failure: QVERIFY contains a bare return, so it cannot be used in
    // a function that returns a value.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        if (!vtltest::writeBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // When initTestCase fails, Qt Test runs none of the other functions, so they may rely on the
    // folder being there.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void acceptsFilesUpToTheLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // 20 × 1024 × 1024 = 20971520 bytes. The limit is inclusive: this size passes and 20971521
        // is refused.
        QTest::newRow("exactly 20 MB") << qint64(20971520) << true;
        QTest::newRow("one byte more") << qint64(20971521) << false;
        // An empty file is a valid text attachment with no characters, whereas an empty picture
        // file is refused further down.
        QTest::newRow("empty") << qint64(0) << true;
    }
    void acceptsFilesUpToTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        // One byte per character keeps the two limits easy to compare: the file limit counts
        // bytes, the text limit counts characters after decoding.
        const QString path = write(QStringLiteral("big.log"), QByteArray(size, 'a'));
        AiAttachment attachment = sentinel();
        QString message;
        QCOMPARE(loadAttachmentFile(path, &attachment, &message), accepted);
        if (accepted) {
            QCOMPARE(attachment.kind, AiAttachment::Text);
            // The largest accepted file is still cut: 20971520 characters become 60000, while the
            // empty file stays at 0.
            QCOMPARE(attachment.text.size(), qMin<qint64>(size, 60000));
            QVERIFY(message.isEmpty());
        } else {
            QCOMPARE(message, QStringLiteral("文件不能超过 20 MB：big.log"));
            QVERIFY(sameRecord(attachment, sentinel()));
        }
        // Frees the 20 MB at once instead of holding it until the temporary folder goes.
        QFile::remove(path);
    }

    void refusesWhatCannotBeRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Rows with %1 expect the full path, which is known only at run time; the picture rows
        // expect the bare file name. An empty name means that no file is created.
        QTest::newRow("missing") << "" << QByteArray() << "文件不存在：%1";
        QTest::newRow("folder") << "folder" << QByteArray() << "文件不存在：%1";
        QTest::newRow("not a picture") << "fake.png" << QByteArray("not a png at all") << "无法读取图片：fake.png";
        // The suffix alone, in any letter case, sends the file to the picture reader, and zero
        // bytes cannot be decoded there.
        QTest::newRow("empty picture") << "empty.JPEG" << QByteArray() << "无法读取图片：empty.JPEG";
    }
    void refusesWhatCannotBeRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Nothing in this class creates this file, so the path stays missing for the row with the
        // empty name.
        QString path = m_dir.filePath(QStringLiteral("nothing-here.txt"));
        // A folder exists on disk but is reported like a missing file, so a bare existence check
        // would not be enough.
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir(m_dir.path()).mkpath(name));
            path = m_dir.filePath(name);
        } else if (!name.isEmpty()) {
            path = write(name, bytes);
        }
        AiAttachment attachment = sentinel();
        QString got;
        QVERIFY(!loadAttachmentFile(path, &attachment, &got));
        QCOMPARE(got, message.contains(QLatin1String("%1")) ? message.arg(path) : message);
        QVERIFY(sameRecord(attachment, sentinel()));
        // Both outputs are optional, and a refusal must not write through the null pointers.
        QVERIFY(!loadAttachmentFile(path, nullptr, nullptr));
    }

    void refusesFilesItCannotOpen()
    {
        // Root bypasses the permission bits, so the open would succeed and the refusal could not
        // be seen.
        if (geteuid() == 0)
            QSKIP("root opens every file");
        const QString path = write(QStringLiteral("locked.txt"), "secret");
        // With no permission bits the file exists but cannot be opened, which has its own message,
        // distinct from the one for a missing file. Deleting it later needs rights on the folder
        // only, so the cleanup still works.
        QFile::setPermissions(path, QFileDevice::Permissions());
        AiAttachment attachment = sentinel();
        QString message;
        QVERIFY(!loadAttachmentFile(path, &attachment, &message));
        QCOMPARE(message, QStringLiteral("无法打开文件：locked.txt"));
        QVERIFY(sameRecord(attachment, sentinel()));
    }

    void decidesTheKindBySuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mimeType");
        // The picture rows need bytes that really decode, because loading re-encodes the picture
        // instead of passing the file through.
        const QByteArray jpeg = encoded(opaqueImage(40, 20), "JPEG");
        const QByteArray png = encoded(opaqueImage(40, 20), "PNG");
        const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        QTest::newRow("PHOTO.JPG") << "PHOTO.JPG" << jpeg << int(AiAttachment::Image) << "image/jpeg";
        QTest::newRow("jpeg") << "a.jpeg" << jpeg << int(AiAttachment::Image) << "image/jpeg";
        // A PNG goes in and image/jpeg comes out: the type describes the re-encoded data, and an
        // opaque picture becomes JPEG.
        QTest::newRow("png by its content") << "shot.Png" << png << int(AiAttachment::Image) << "image/jpeg";
        QTest::newRow("bmp") << "b.bmp" << encoded(opaqueImage(8, 8), "BMP") << int(AiAttachment::Image)
                             << "image/jpeg";
        // SVG is sent as its source text, although it is a picture format.
        QTest::newRow("logo.svg") << "logo.svg" << svg << int(AiAttachment::Text) << "text/plain";
        // The bytes are a valid PNG, yet the suffix decides and the file is read as text. The
        // expected text comes from the same lossy UTF-8 decoding, and the tiny picture stays far
        // below the 60000 character cut.
        QTest::newRow("scan.tiff") << "scan.tiff" << png << int(AiAttachment::Text) << "text/plain";
        QTest::newRow("no suffix") << "README" << QByteArray("hello") << int(AiAttachment::Text) << "text/plain";
        // Only the part after the last dot counts, so the .jpg in the middle does not make this a
        // picture.
        QTest::newRow("last suffix counts") << "photo.jpg.txt" << QByteArray("hi") << int(AiAttachment::Text)
                                            << "text/plain";
        QTest::newRow("pdf") << "Manual.PDF" << QByteArray("%PDF-1.4\n%%EOF\n") << int(AiAttachment::Pdf)
                             << "application/pdf";
    }
    void decidesTheKindBySuffix()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QString, mimeType);
        const QString path = write(name, bytes);
        AiAttachment attachment;
        QString message;
        QVERIFY2(loadAttachmentFile(path, &attachment, &message), qPrintable(message));
        QCOMPARE(int(attachment.kind), kind);
        QCOMPARE(attachment.name, name);
        QCOMPARE(attachment.mimeType, mimeType);
        // The kind tells which field holds the content: pictures use data with text left empty,
        // PDFs keep their file bytes unchanged in data, and texts use text with data left empty.
        switch (attachment.kind) {
        case AiAttachment::Image:
            QVERIFY(!decoded(attachment.data).isNull());
            QVERIFY(attachment.text.isEmpty());
            break;
        case AiAttachment::Pdf:
            QCOMPARE(attachment.data, bytes);
            break;
        case AiAttachment::Text:
            QVERIFY(attachment.data.isEmpty());
            QCOMPARE(attachment.text, QString::fromUtf8(bytes));
            break;
        }
    }

    void readsWebpPictures()
    {
        if (!QImageWriter::supportedImageFormats().contains("webp"))
            QSKIP("the WebP image plug-in (qt6-image-formats-plugins) is not installed");
        const QString path = write(QStringLiteral("cam.webp"), encoded(opaqueImage(64, 32), "WEBP"));
        AiAttachment attachment;
        QVERIFY(loadAttachmentFile(path, &attachment, nullptr));
        QCOMPARE(attachment.kind, AiAttachment::Image);
        // 64 × 32 is below the scaling limit, so the picture must keep its size.
        QCOMPARE(decoded(attachment.data).size(), QSize(64, 32));
    }

    void cutsLongTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("70,000 characters") << QByteArray(70000, 'x') << QString(60000, u'x');
        QTest::newRow("60,000 characters") << QByteArray(60000, 'y') << QString(60000, u'y');
        const QString emoji = QStringLiteral("😀");
        // The emoji takes two UTF-16 units, here at indexes 59999 and 60000. A cut at 60000 would
        // keep only the first half, so the cut moves back to 59999.
        QTest::newRow("pair across the limit")
            << (QByteArray(59999, 'a') + emoji.toUtf8() + QByteArray(10, 'b')) << QString(59999, u'a');
        // The pair fills indexes 59998 and 59999, so it ends exactly at the limit and is kept
        // whole.
        QTest::newRow("pair before the limit")
            << (QByteArray(59998, 'a') + emoji.toUtf8() + QByteArray(10, 'b')) << (QString(59998, u'a') + emoji);
        // Each character is three bytes in UTF-8 but one UTF-16 unit: 183000 bytes decode to 61000
        // units and are cut to 60000. Counting bytes would cut far too early.
        QTest::newRow("Chinese counts one each") << QStringLiteral("温").repeated(61000).toUtf8()
                                                 << QStringLiteral("温").repeated(60000);
        // The literal is split because b is a hex digit and would otherwise be read as part of the
        // \xfe escape. Each invalid byte becomes one replacement character.
        QTest::newRow("invalid UTF-8") << QByteArray("a\xff\xfe" "b") << QStringLiteral("a\uFFFD\uFFFDb");
    }
    void cutsLongTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString path = write(QStringLiteral("notes.txt"), bytes);
        AiAttachment attachment;
        QVERIFY(loadAttachmentFile(path, &attachment, nullptr));
        // Sizes come first, so a wrong cut shows up as two numbers before any comparison of very
        // long strings.
        QCOMPARE(attachment.text.size(), text.size());
        QCOMPARE(attachment.text, text);
    }

    void replacesWhatIsNotUtf8()
    {
        const QString path = write(QStringLiteral("gbk.txt"), QByteArray("\xc4\xe3\xba\xc3")); // 你好 in GBK
        AiAttachment attachment;
        QVERIFY(loadAttachmentFile(path, &attachment, nullptr));
        // The loop below would pass on an empty text without checking anything.
        QVERIFY(!attachment.text.isEmpty());
        // as_const keeps the range loop from detaching the string.
        for (const QChar c : std::as_const(attachment.text))
            QCOMPARE(c, QChar(QChar::ReplacementCharacter));
    }

    void cutsBetweenCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("cut");
        const QString pair = QStringLiteral("😀");
        QTest::newRow("short") << QStringLiteral("abc") << 5 << QStringLiteral("abc");
        QTest::newRow("plain") << QStringLiteral("abcdef") << 3 << QStringLiteral("abc");
        // The four units are a, b, high half, low half. Limit 3 falls between the halves, so the
        // result is one unit shorter than the limit.
        QTest::newRow("high half at the end") << (QStringLiteral("ab") + pair) << 3 << QStringLiteral("ab");
        QTest::newRow("whole pair fits") << (QStringLiteral("ab") + pair + QStringLiteral("c")) << 4
                                         << (QStringLiteral("ab") + pair);
        // The unit before the cut is a high half, but the next one is 'c', so no pair is split and
        // all three units stay. The cut has to look at both sides.
        QTest::newRow("lone high half kept") << (QStringLiteral("ab") + QChar(0xD83D) + QStringLiteral("cd")) << 3
                                             << (QStringLiteral("ab") + QChar(0xD83D));
        QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
    }
    void cutsBetweenCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, cut);
        QCOMPARE(cutText(text, limit), cut);
    }

    void encodesPictures_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QSize>("size");
        // The longer side is brought to 1536 and the other follows: 1536 / 4000 = 0.384, and 1000
        // × 0.384 = 384.
        QTest::newRow("wide opaque picture") << opaqueImage(4000, 1000) << "image/jpeg" << QSize(1536, 384);
        QTest::newRow("tall opaque picture") << opaqueImage(1000, 4000) << "image/jpeg" << QSize(384, 1536);
        QTest::newRow("at the limit") << opaqueImage(1536, 1536) << "image/jpeg" << QSize(1536, 1536);
        QTest::newRow("one pixel over") << opaqueImage(1537, 1537) << "image/jpeg" << QSize(1536, 1536);
        QImage translucent(40, 30, QImage::Format_ARGB32);
        translucent.fill(QColor(255, 0, 0, 100));
        // Transparency selects PNG, since JPEG cannot store it.
        QTest::newRow("small translucent picture") << translucent << "image/png" << QSize(40, 30);
        // Halved by the limit: 3072 to 1536 and 200 to 100. The premultiplied format must count as
        // having alpha too.
        QImage bigTranslucent(3072, 200, QImage::Format_ARGB32_Premultiplied);
        bigTranslucent.fill(Qt::transparent);
        QTest::newRow("big translucent picture") << bigTranslucent << "image/png" << QSize(1536, 100);
    }
    void encodesPictures()
    {
        QFETCH(QImage, image);
        QFETCH(QString, mimeType);
        QFETCH(QSize, size);
        QString mime = QStringLiteral("unset");
        const QByteArray bytes = encodeAttachmentImage(image, &mime);
        QCOMPARE(mime, mimeType);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The format is found from the bytes, so this checks that the data matches the reported
        // type. It has to be asked before read(), because afterwards the reader returns an empty
        // format.
        QCOMPARE(reader.format(), mimeType == QLatin1String("image/png") ? QByteArray("png") : QByteArray("jpeg"));
        const QImage back = reader.read();
        QCOMPARE(back.size(), size);
        // Pixels correspond one to one only when nothing was scaled, so the big translucent row
        // skips this check. PNG is lossless, so the alpha of 100 must come back exactly.
        if (image.hasAlphaChannel() && image.size() == size)
            QCOMPARE(back.pixelColor(5, 5).alpha(), image.pixelColor(5, 5).alpha());
        if (!image.hasAlphaChannel()) {
            // Red on the left, blue on the right, after scaling and JPEG at quality 88.
            QVERIFY(back.pixelColor(2, size.height() / 2).red() > 180);
            // The samples lie near the outer edges, away from the blurred colour border. Both
            // bounds are 40 below the painted values, 220 for red and 200 for blue, to allow for
            // JPEG loss.
            QVERIFY(back.pixelColor(size.width() - 3, size.height() / 2).blue() > 160);
        }
    }

    // Empty bytes are the only sign of failure: the type keeps its earlier value, and a null
    // pointer for it is accepted.
    void encodesNothingForANullPicture()
    {
        QString mime = QStringLiteral("unset");
        QVERIFY(encodeAttachmentImage(QImage(), &mime).isEmpty());
        QCOMPARE(mime, QStringLiteral("unset"));
        QVERIFY(encodeAttachmentImage(QImage(), nullptr).isEmpty());
    }

    // Joins the two halves tested apart above: a file goes through loading, scaling and
    // re-encoding in one call.
    void scalesPictureFiles()
    {
        const QString path = write(QStringLiteral("wide.png"), encoded(opaqueImage(4000, 1000), "PNG"));
        AiAttachment attachment;
        QVERIFY(loadAttachmentFile(path, &attachment, nullptr));
        QCOMPARE(attachment.mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(decoded(attachment.data).size(), QSize(1536, 384));
    }

    void namesClipboardPictures()
    {
        const AiAttachment opaque = clipboardImageAttachment(opaqueImage(10, 10), 7);
        QCOMPARE(opaque.kind, AiAttachment::Image);
        // The number passed in goes into the name. The name ends in .png even though the data is
        // JPEG here, so the format must be taken from mimeType.
        QCOMPARE(opaque.name, QStringLiteral("剪贴板图片_7.png"));
        QCOMPARE(opaque.mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(decoded(opaque.data).size(), QSize(10, 10));

        QImage translucent(10, 10, QImage::Format_ARGB32);
        translucent.fill(Qt::transparent);
        const AiAttachment png = clipboardImageAttachment(translucent, 12);
        QCOMPARE(png.name, QStringLiteral("剪贴板图片_12.png"));
        QCOMPARE(png.mimeType, QStringLiteral("image/png"));

        // A null picture still gives a record of kind Image, so callers have to look at data to
        // learn that there is nothing to send.
        const AiAttachment none = clipboardImageAttachment(QImage(), 1);
        QCOMPARE(none.kind, AiAttachment::Image);
        QVERIFY(none.data.isEmpty());
        QVERIFY(none.mimeType.isEmpty());
    }
};

// No QGuiApplication is needed, since QImage and filling rectangles with QPainter work without
// one; drawing text or using QPixmap would need it.
QTEST_GUILESS_MAIN(TestAttachmentFiles)
#include "tst_attachmentfiles.moc"
