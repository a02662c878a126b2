// The program icon of an export: ".ico" files read as icotool writes them, seven sizes
// rendered from any other picture, and the icon group written as the MinGW resource
// compiler writes it, replacing every group the Runtime had.
#include "services/export/iconresource.h"

#include "common/files.h"
#include "fakeresources.h"
#include "peoracle.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace vtl;
using vtltest::FakeResource;
using vtltest::FakeResourceEditor;
using vtltest::readBytes;
using vtltest::writeBytes;

namespace {

// A picture of the size with an opaque colour and a few translucent pixels.
QString writePng(const QString &folder, const QString &name, int width, int height, QColor color)
{
    // ARGB32 keeps an alpha channel, which the two corner pixels below need: the top left becomes
    // fully transparent, the bottom right about half. Tests that check the fill colour therefore
    // sample well inside the picture.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(width - 1, height - 1, QColor(255, 255, 255, 128));
    const QString path = QDir(folder).filePath(name);
    // A failed save is reported only by an empty path.
    return image.save(path, "PNG") ? path : QString();
}

// icotool's ICO of the pictures; those after "-r" are stored as PNG streams.
bool makeIco(const QString &output, const QStringList &arguments, QString *error)
{
    // Needs the icotool program on the PATH. The output option goes first, then the caller's
    // arguments in their order, which decides the order of the images in the file.
    QProcess icotool;
    icotool.start(QStringLiteral("icotool"), QStringList{"-c", "-o", output} + arguments);
    // waitForFinished() also returns false when the program could not be started, so a missing
    // icotool ends here too, with errorString() giving the reason. A crash and a non-zero exit
    // code are told apart from success separately.
    if (!icotool.waitForFinished(60000) || icotool.exitStatus() != QProcess::NormalExit || icotool.exitCode() != 0) {
        *error = "icotool (icoutils) failed: " + icotool.errorString() + " " + icotool.readAllStandardError();
        return false;
    }
    return true;
}

// The six bytes that open an ICO file, all little endian: reserved at 0, type at 2 (1 for icons, 2
// for cursors), number of images at 4. The values are not checked, so that tests can build
// malformed headers with it.
QByteArray icoHeader(quint16 reserved, quint16 type, quint16 count)
{
    QByteArray bytes(6, '\0');
    qToLittleEndian(reserved, bytes.data());
    qToLittleEndian(type, bytes.data() + 2);
    qToLittleEndian(count, bytes.data() + 4);
    return bytes;
}

// One 16-byte directory entry. Bytes 2 and 3, colour count and reserved, stay zero. Width and
// height have one byte each, so 256 is written as 0. The offset counts from the start of the file,
// not from the end of the directory.
QByteArray icoDirEntry(quint8 w, quint8 h, quint16 planes, quint16 bits, quint32 size, quint32 offset)
{
    QByteArray bytes(16, '\0');
    bytes[0] = char(w);
    bytes[1] = char(h);
    qToLittleEndian(planes, bytes.data() + 4);
    qToLittleEndian(bits, bytes.data() + 6);
    qToLittleEndian(size, bytes.data() + 8);
    qToLittleEndian(offset, bytes.data() + 12);
    return bytes;
}

// One entry back as a picture, through a one-image ICO file.
QImage decodeEntry(const IconEntry &entry)
{
    // With a single image the data starts right after the header and one entry: 6 + 16 = 22. The
    // entry's own width and height go in unchanged, so a stored 0 still means 256.
    QByteArray file = icoHeader(0, 1, 1) + icoDirEntry(entry.width, entry.height, entry.planes, entry.bitCount,
                                                       quint32(entry.data.size()), 22);
    file += entry.data;
    return QImage::fromData(file, "ICO");
}

} // namespace

// Qt Test runs initTestCase() first and feeds each "_data" slot's rows to the slot of the same
// name without the suffix. The files made in initTestCase() are shared by the later tests, which
// read them but must not change them.
class TestIconResource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsIcoFileAsItStands();
    void refusesMalformedIcoFiles_data();
    void refusesMalformedIcoFiles();
    void rendersSevenSizesCentred();
    void choosesTheIcoFilesOwnImagesOrRenders_data();
    void choosesTheIcoFilesOwnImagesOrRenders();
    void loadsTheLargestPicture_data();
    void loadsTheLargestPicture();
    void replacesEveryGroupAsTheResourceCompilerWrites();
    void namesTheGroupWhenTheRuntimeHasNone();
    void keepsOldIconsWhenAStepFails_data();
    void keepsOldIconsWhenAStepFails();
    void leavesElfProgramAlone();

private:
    // Removed with the test object, so the two paths below are valid for the whole run.
    QTemporaryDir m_dir;
    QString m_ico; // 16 and 32 as bitmaps, 256 as PNG
    // Kept beside the ICO because the stored 256 image must equal this file's bytes.
    QString m_png256;
};

// A failure here keeps the other tests from running, so they use m_ico without checking that it
// exists.
void TestIconResource::initTestCase()
{
    QString error;
    const QString p16 = writePng(m_dir.path(), "16.png", 16, 16, QColor(200, 30, 30));
    const QString p32 = writePng(m_dir.path(), "32.png", 32, 32, QColor(30, 200, 30));
    m_png256 = writePng(m_dir.path(), "256.png", 256, 256, QColor(30, 30, 200));
    m_ico = m_dir.filePath("app.ico");
    // "-r" applies to the 256 picture alone. The argument order fixes the entry order 16, 32, 256
    // that other tests index by position.
    QVERIFY2(makeIco(m_ico, {p16, p32, "-r", m_png256}, &error), qPrintable(error));
}

void TestIconResource::readsIcoFileAsItStands()
{
    const QByteArray file = readBytes(m_ico);
    const QList<IconEntry> entries = readIcoEntries(file);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).width, quint8(16));
    QCOMPARE(entries.at(1).width, quint8(32));
    QCOMPARE(entries.at(2).width, quint8(0)); // 256
    QCOMPARE(entries.at(2).height, quint8(0));
    QCOMPARE(entries.at(2).data, readBytes(m_png256)); // the PNG stream, byte for byte
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(entries.at(i).bitCount, quint16(32));
        QCOMPARE(entries.at(i).planes, quint16(1));
        // Entry i starts at 6 + 16 * i, with its size at +8 and its offset at +12. For i = 2 that
        // is 38, so the fields are read at 46 and 50. Reading them here directly gives an
        // expectation that does not depend on readIcoEntries().
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + 6 + 16 * i + 8);
        const quint32 offset = qFromLittleEndian<quint32>(file.constData() + 6 + 16 * i + 12);
        QCOMPARE(entries.at(i).data, file.mid(offset, size));
    }
    // Pixel (5, 5) lies away from the two corners that writePng() makes translucent.
    QCOMPARE(decodeEntry(entries.at(0)).pixelColor(5, 5), QColor(200, 30, 30));
}

void TestIconResource::refusesMalformedIcoFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");

    const QByteArray data(40, 'x');
    // Fits a file with one image: the data starts at 22 and its 40 bytes end exactly at the file's
    // end, 62. The refused rows that use it differ from the well-formed file only in the header or
    // the length.
    const QByteArray oneGood = icoDirEntry(16, 16, 1, 32, 40, 22);
    QTest::newRow("well formed") << QByteArray(icoHeader(0, 1, 1) + oneGood + data) << 1;
    // Zero in these two fields is accepted and must come back as usable values, so the
    // expectations are the same as for the row above.
    QTest::newRow("planes and bits 0 read as 1 and 32")
        << QByteArray(icoHeader(0, 1, 1) + icoDirEntry(16, 16, 0, 0, 40, 22) + data) << 1;
    // One byte short of a whole header, so not even the count can be read completely.
    QTest::newRow("five bytes") << icoHeader(0, 1, 0).left(5) << 0;
    QTest::newRow("reserved not 0") << QByteArray(icoHeader(1, 1, 1) + oneGood + data) << 0;
    QTest::newRow("cursor file") << QByteArray(icoHeader(0, 2, 1) + oneGood + data) << 0;
    QTest::newRow("no images") << icoHeader(0, 1, 0) << 0;
    // Two entries need 6 + 2 * 16 = 38 bytes, but the file has 6 + 16 + 10 = 32. The second entry
    // would be read partly from beyond the end.
    QTest::newRow("directory cut short") << QByteArray(icoHeader(0, 1, 2) + oneGood + data.left(10)) << 0;
    QTest::newRow("image of 0 bytes") << QByteArray(icoHeader(0, 1, 1) + icoDirEntry(16, 16, 1, 32, 0, 22) + data) << 0;
    // Two entries put the data at 38 and the end of the file at 78. The first image takes 38 to
    // 58; the second starts at 58 with 21 bytes and would end at 79, one too far. The expected
    // count is 0, not 1: a single bad entry refuses the whole file.
    QTest::newRow("last entry past the end")
        << QByteArray(icoHeader(0, 1, 2) + icoDirEntry(16, 16, 1, 32, 20, 38) + icoDirEntry(32, 32, 1, 32, 21, 58) + data)
        << 0;
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32-bit arithmetic, which would look as if it lay inside
    // the file. The bounds check must therefore not add the two fields as 32-bit numbers.
    QTest::newRow("offset plus size beyond 32 bits")
        << QByteArray(icoHeader(0, 1, 1) + icoDirEntry(16, 16, 1, 32, 0x20, 0xFFFFFFF0u) + data) << 0;
}

void TestIconResource::refusesMalformedIcoFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    const QList<IconEntry> entries = readIcoEntries(bytes);
    QCOMPARE(entries.size(), count);
    // first() must not be called on an empty list, so the refused rows stop after the count.
    if (count) {
        QCOMPARE(entries.first().planes, quint16(1));
        QCOMPARE(entries.first().bitCount, quint16(32));
        QCOMPARE(entries.first().data, QByteArray(40, 'x'));
    }
}

void TestIconResource::rendersSevenSizesCentred()
{
    // Twice as wide as high, so fitting it into a square leaves empty bands whose place can be
    // checked.
    QImage wide(300, 150, QImage::Format_ARGB32);
    wide.fill(QColor(10, 120, 240));
    const QList<IconEntry> entries = icoFromImage(wide);
    QCOMPARE(entries.size(), 7);
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i) {
        // The modulo turns 256 into the 0 that the one-byte field holds; the smaller sizes stay as
        // they are. The decoded picture below then proves the real size.
        QCOMPARE(int(entries.at(i).width), sizes[i] % 256);
        QCOMPARE(int(entries.at(i).height), sizes[i] % 256);
        const QImage picture = decodeEntry(entries.at(i));
        QCOMPARE(picture.size(), QSize(sizes[i], sizes[i]));
    }
    // 16 x 8 at y = 4: transparent above and below.
    const QImage small = decodeEntry(entries.first());
    // The scaled picture covers rows 4 to 11. Steps of 5 visit columns 0, 5, 10 and 15, so both
    // outer edges are included.
    for (int y = 0; y < 16; ++y) {
        const bool inside = y >= 4 && y < 12;
        for (int x = 0; x < 16; x += 5) {
            QCOMPARE(small.pixelColor(x, y).alpha(), inside ? 255 : 0);
            if (inside)
                QCOMPARE(small.pixelColor(x, y).blue(), 240);
        }
    }
    // A tall picture goes to the middle sideways: 8 x 16 at x = 4.
    const QImage tall = decodeEntry(icoFromImage(wide.transformed(QTransform().rotate(90))).first());
    // Columns 3 and 12 are the first ones outside the picture, 4 and 11 the last ones inside, so a
    // shift by a single pixel is noticed.
    QCOMPARE(tall.pixelColor(3, 8).alpha(), 0);
    QCOMPARE(tall.pixelColor(4, 8).alpha(), 255);
    QCOMPARE(tall.pixelColor(11, 8).alpha(), 255);
    QCOMPARE(tall.pixelColor(12, 8).alpha(), 0);
}

void TestIconResource::choosesTheIcoFilesOwnImagesOrRenders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content"); // "ico", "png" or "broken ico"
    QTest::addColumn<int>("count");
    QTest::newRow(".ico") << "a.ico" << "ico" << 3;
    QTest::newRow(".ICO in capitals") << "A.ICO" << "ico" << 3;
    // The name alone is not enough: without valid ICO content the icon is rendered in seven sizes.
    QTest::newRow("PNG named .ico") << "b.ico" << "png" << 7;
    QTest::newRow("ICO whose last entry runs past the end") << "c.ico" << "broken ico" << 7;
    // The ICO's own three images are taken only under an .ico name. Under another name the same
    // bytes are treated as a picture and rendered.
    QTest::newRow("ICO named .png") << "d.png" << "ico" << 7;
}

void TestIconResource::choosesTheIcoFilesOwnImagesOrRenders()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(int, count);
    const QString path = m_dir.filePath(name);
    QByteArray bytes = content == "png" ? readBytes(m_png256) : readBytes(m_ico);
    // Entry 2 starts at 6 + 2 * 16 and its offset field is 12 bytes further. Setting it to the
    // file's length leaves no room for the image, while the first two entries stay intact.
    if (content == "broken ico")
        qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 6 + 2 * 16 + 12);
    QVERIFY(writeBytes(path, bytes));

    // Must give a picture for the broken ICO as well, since that picture is what the seven sizes
    // are rendered from.
    const QImage image = loadAppIcon(path);
    QVERIFY(!image.isNull());
    const QList<IconEntry> entries = appIconEntries(path, image);
    QCOMPARE(entries.size(), count);
    // The PNG stream must come through unchanged, which shows the entry was copied and not
    // rendered again.
    if (count == 3)
        QCOMPARE(entries.at(2).data, readBytes(m_png256));
}

void TestIconResource::loadsTheLargestPicture_data()
{
    QTest::addColumn<QStringList>("pictures"); // sizes and colours: "48:red"
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("color");

    QTest::newRow("largest in the middle") << QStringList{"16:red", "48:green", "32:blue"} << QSize(48, 48) << "green";
    // The colours tell the two apart: a later picture replaces the choice only if it is larger,
    // not if it is equal.
    QTest::newRow("equal sizes: the first") << QStringList{"32:red", "32:blue"} << QSize(32, 32) << "red";
    QTest::newRow("one picture") << QStringList{"24:blue"} << QSize(24, 24) << "blue";
}

void TestIconResource::loadsTheLargestPicture()
{
    QFETCH(QStringList, pictures);
    QFETCH(QSize, size);
    QFETCH(QString, color);
    QTemporaryDir dir;
    QStringList pngs;
    for (const QString &p : pictures) {
        // "48:red" gives side 48 and the colour name "red". The files are named by position,
        // 0.png, 1.png and so on, so two pictures of equal size do not overwrite each other.
        const int side = p.section(':', 0, 0).toInt();
        pngs << writePng(dir.path(), QString::number(pngs.size()) + ".png", side, side, QColor(p.section(':', 1)));
    }
    const QString ico = dir.filePath("multi.ico");
    QString error;
    QVERIFY2(makeIco(ico, pngs, &error), qPrintable(error));
    const QImage image = loadAppIcon(ico);
    QCOMPARE(image.size(), size);
    // The centre is clear of the translucent corners, so the colour alone tells which picture was
    // chosen.
    QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2), QColor(color));

    // The format comes from the content, whatever the name says.
    const QString misnamed = dir.filePath("icon.png");
    QVERIFY(QFile::copy(ico, misnamed));
    QCOMPARE(loadAppIcon(misnamed).size(), size);
    // A missing file and one that holds no picture both give a null image, which callers can test
    // for.
    QVERIFY(loadAppIcon(dir.filePath("missing.ico")).isNull());
    QVERIFY(writeBytes(dir.filePath("text.ico"), "not a picture"));
    QVERIFY(loadAppIcon(dir.filePath("text.ico")).isNull());
}

void TestIconResource::replacesEveryGroupAsTheResourceCompilerWrites()
{
    QTemporaryDir dir;
    QString error;
    // The pictures differ in size and colour from those in m_ico, so icon data left over from the
    // old groups cannot pass for the new.
    const QString old1 = writePng(dir.path(), "o1.png", 16, 16, Qt::gray);
    const QString old2 = writePng(dir.path(), "o2.png", 48, 48, Qt::gray);
    QVERIFY2(makeIco(dir.filePath("old.ico"), {old1, old2}, &error), qPrintable(error));
    QVERIFY2(makeIco(dir.filePath("other.ico"), {old1, old2, old1}, &error), qPrintable(error));
    QVERIFY(QFile::copy(m_ico, dir.filePath("app.ico")));

    // The Runtime: two groups with five icons between them, and a version block that stays.
    FakeResourceEditor runtime;
    QVERIFY2(vtltest::compileResources(dir.path(),
                                       "LANGUAGE 0x04, 0x02\nAPPICON ICON \"old.ico\"\nZZICON ICON \"other.ico\"\n"
                                       "1 VERSIONINFO\nFILEVERSION 1,2,3,4\nBEGIN\nEND\n",
                                       &runtime.resources, &error),
             qPrintable(error));
    // old.ico has two pictures and other.ico three, hence five icons. Checking this first makes
    // sure that there really are several groups to replace.
    QCOMPARE(runtime.ofType(ResourceType::GroupIcon).size(), 2);
    QCOMPARE(runtime.ofType(ResourceType::Icon).size(), 5);
    const QByteArray version = runtime.ofType(ResourceType::Version).value(0).data;

    QList<FakeResource> expected;
    // The reference: the resource compiler's own output for the new icon, under the group name and
    // language that the Runtime's group is expected to keep.
    QVERIFY2(vtltest::compileResources(dir.path(), "LANGUAGE 0x04, 0x02\nAPPICON ICON \"app.ico\"\n", &expected, &error),
             qPrintable(error));

    QVERIFY2(writeIconResource(dir.filePath("Pump.exe"), readIcoEntries(readBytes(m_ico)), &error, runtime),
             qPrintable(error));
    const QList<FakeResource> groups = runtime.ofType(ResourceType::GroupIcon);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().name.text, QStringLiteral("APPICON"));
    // LANGUAGE 0x04, 0x02 is packed as sublanguage * 1024 + primary language: 2 * 1024 + 4 = 2052.
    QCOMPARE(groups.first().language, quint16(2052));
    QList<FakeResource> expectedGroups;
    QList<FakeResource> expectedIcons;
    // The reference script contains nothing but one icon, so whatever is not the group is an
    // image.
    for (const FakeResource &r : expected)
        (r.type == ResourceType::GroupIcon ? expectedGroups : expectedIcons) << r;
    // Compared as hex so that a mismatch in the binary directory can be read in the test output.
    QCOMPARE(groups.first().data.toHex(), expectedGroups.value(0).data.toHex());
    const QList<FakeResource> icons = runtime.ofType(ResourceType::Icon);
    QCOMPARE(icons.size(), 3);
    // The images are looked up by number, 1 to 3, because their order in the resource list is not
    // part of the expectation. The number is what ties an image to its line in the group
    // directory.
    for (int i = 0; i < 3; ++i) {
        const FakeResource *match = nullptr;
        for (const FakeResource &icon : icons) {
            if (icon.name.number == i + 1)
                match = &icon;
        }
        QVERIFY(match);
        QCOMPARE(match->language, quint16(2052));
        QCOMPARE(match->data, expectedIcons.value(i).data);
    }
    // The update must leave resources of other types as they were.
    QCOMPARE(runtime.ofType(ResourceType::Version).value(0).data, version);
    // Each reader that was opened has to be closed again by the time the update is finished.
    QCOMPARE(runtime.openReaders, 0);
}

void TestIconResource::namesTheGroupWhenTheRuntimeHasNone()
{
    FakeResourceEditor runtime;
    const QList<IconEntry> entries = readIcoEntries(readBytes(m_ico));
    QString error;
    // The resources come from the editor passed in; the test creates no file at this path.
    QVERIFY2(writeIconResource("/x/App.exe", entries, &error, runtime), qPrintable(error));
    const QList<FakeResource> groups = runtime.ofType(ResourceType::GroupIcon);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().name.text, QStringLiteral("IDI_ICON1"));
    QCOMPARE(groups.first().language, quint16(0));
    const QByteArray directory = groups.first().data;
    // The resource form of the directory has 14 bytes per image instead of the file's 16, because
    // a two-byte icon number replaces the four-byte offset. Three images give 6 + 42 = 48 bytes.
    QCOMPARE(directory.size(), 6 + 14 * 3);
    for (int k = 0; k < 3; ++k) {
        // Inside an entry the size is at +8 and the number at +12; with the 6-byte header that
        // makes 14 and 18. For k = 2 they are read at 42 and 46. Numbers count from 1.
        QCOMPARE(qFromLittleEndian<quint32>(directory.constData() + 14 + 14 * k), quint32(entries.at(k).data.size()));
        QCOMPARE(qFromLittleEndian<quint16>(directory.constData() + 18 + 14 * k), quint16(k + 1));
    }
}

void TestIconResource::keepsOldIconsWhenAStepFails_data()
{
    // Selects the step that fails, from 0 for opening to 4 for the commit; the test slot
    // translates it into the fake editor's switches.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QStringList>("lastCalls");
    QTest::newRow("cannot open") << 0 << QStringList{"open"};
    QTest::newRow("update cannot begin") << 1 << QStringList{"begin"};
    // Calls read as type, name, language: 3 is an icon image, 14 an icon group. After the refusal
    // the third image and the group must not be tried, and the update has to end by discarding.
    QTest::newRow("second image refused: no more writes")
        << 2 << QStringList{"write 3 #1 1033", "write 3 #2 1033", "end discard"};
    QTest::newRow("group refused") << 3 << QStringList{"write 3 #3 1033", "write 14 MAIN 1033", "end discard"};
    // All writes went through and the closing call itself fails, so no discard follows it.
    QTest::newRow("commit fails") << 4 << QStringList{"write 14 MAIN 1033", "end"};
}

void TestIconResource::keepsOldIconsWhenAStepFails()
{
    QFETCH(int, failure);
    QFETCH(QStringList, lastCalls);

    FakeResourceEditor runtime;
    const QList<IconEntry> old = readIcoEntries(readBytes(m_ico)).mid(0, 2);
    // The old images have numbers 7 and 8, apart from the 1 to 3 of the new ones, and language
    // 1033, which the expected calls show being reused for the new resources.
    runtime.resources << FakeResource{ResourceType::Icon, ResourceName::fromNumber(7), 1033, old.at(0).data}
                      << FakeResource{ResourceType::Icon, ResourceName::fromNumber(8), 1033, old.at(1).data}
                      << FakeResource{ResourceType::GroupIcon, ResourceName::fromText("MAIN"), 1033,
                                      iconGroupDirectory(old)};
    const QList<FakeResource> before = runtime.resources;
    runtime.failOpen = failure == 0;
    runtime.failBegin = failure == 1;
    // Counts writes from 1, with 0 for no refusal. Three images are written before the group, so 2
    // hits the second image and 4 the group.
    runtime.refuseWrite = failure == 2 ? 2 : failure == 3 ? 4 : 0;
    runtime.failEnd = failure == 4;

    const QString path = QDir::cleanPath(QDir::tempPath() + "/out/Pump.exe");
    QString error;
    QVERIFY(!writeIconResource(path, readIcoEntries(readBytes(m_ico)), &error, runtime));
    // The message names the program with the platform's own separators, whichever step failed.
    QCOMPARE(error, QStringLiteral("无法写入程序图标: %1").arg(QDir::toNativeSeparators(path)));
    // Only the end of the call list is compared, so the rows need not repeat the calls before the
    // failing step.
    QCOMPARE(runtime.calls.mid(runtime.calls.size() - lastCalls.size()), lastCalls);
    // Whatever had been written before the failure must be gone: same number of resources, same
    // data in the same order.
    QCOMPARE(runtime.resources.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(runtime.resources.at(i).data, before.at(i).data);
}

void TestIconResource::leavesElfProgramAlone()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("Pump");
    // The running test program serves as a real ELF file on Linux. Working on a copy keeps the
    // test from touching its own executable.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const QByteArray before = readBytes(program);
    QString error;
    // No editor is passed, so the default one is used. For an ELF program the call must report
    // success and yet leave each byte unchanged.
    QVERIFY2(writeIconResource(program, readIcoEntries(readBytes(m_ico)), &error), qPrintable(error));
    QCOMPARE(readBytes(program), before);
    // Success without writing is not granted to a path that does not exist: this must fail with
    // the same message as a failed update.
    QVERIFY(!writeIconResource(dir.filePath("gone"), {}, &error));
    QCOMPARE(error, QStringLiteral("无法写入程序图标: %1").arg(QDir::toNativeSeparators(dir.filePath("gone"))));
}

// Also creates the application object that applicationFilePath() relies on. Because the Q_OBJECT
// class is defined in this .cpp, its moc output has to be included after it, or the program does
// not link.
QTEST_MAIN(TestIconResource)
#include "tst_iconresource.moc"
