// The version block an exported program gets: byte for byte the block the MinGW resource
// compiler builds for the same texts, the Runtime's fixed information kept, every length
// right, and the program left alone when it has no block or a step fails.
#include "services/export/versionresource.h"

#include "common/files.h"
#include "fakeresources.h"
#include "peoracle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace vtl;
using vtltest::FakeResource;
using vtltest::FakeResourceEditor;

namespace {

// The version resources in these tests are named by the number 1, the same as "1 VERSIONINFO" in
// the resource scripts below.
const ResourceName kVersion = ResourceName::fromNumber(1);

// fileVersion is written with commas, as in 0,10,6,3. The product version stays at 9,8,7,6, which
// no test uses as a file version, so version texts taken from the wrong field would not match.
QByteArray fixedInfoRc(const QByteArray &fileVersion)
{
    return "FILEVERSION " + fileVersion + "\nPRODUCTVERSION 9,8,7,6\nFILEFLAGSMASK 0x3f\nFILEFLAGS 0x2\n"
           "FILEOS 0x40004\nFILETYPE 0x1\nFILESUBTYPE 0x0\n";
}

// The Runtime's own block: more texts than an export keeps, in two languages.
QByteArray runtimeRc(const QByteArray &fileVersion)
{
    // LANGUAGE 0x09, 0x01 becomes language 1033 (1 shifted left by 10, plus 9) and LANGUAGE 0x04,
    // 0x02 becomes 2052. Both blocks have the same name, so only the language tells them apart.
    return "#pragma code_page(65001)\nLANGUAGE 0x09, 0x01\n1 VERSIONINFO\n" + fixedInfoRc(fileVersion)
           + "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n"
             "   VALUE \"CompanyName\", \"Vantelo\"\n   VALUE \"FileDescription\", \"Vantelo Runtime\"\n"
             "   VALUE \"LegalCopyright\", \"(c) Vantelo\"\n   VALUE \"OriginalFilename\", \"VanteloRuntime.exe\"\n"
             "  END\n END\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x409, 1200\n END\nEND\n"
             "LANGUAGE 0x04, 0x02\n1 VERSIONINFO\n"
           + fixedInfoRc(fileVersion)
           + "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"080404b0\"\n  BEGIN\n"
             "   VALUE \"FileDescription\", \"运行时\"\n  END\n END\nEND\n";
}

// What the export must write, as the resource compiler builds it.
QByteArray expectedRc(const QByteArray &fileVersion, const QString &appName, const QString &fileName,
                      const QString &versionText)
{
    const QByteArray name = appName.toUtf8();
    const QByteArray version = versionText.toUtf8();
    return "#pragma code_page(65001)\nLANGUAGE 0x09, 0x01\n1 VERSIONINFO\n" + fixedInfoRc(fileVersion)
           + "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n"
             "   VALUE \"FileDescription\", \"" + name + "\"\n   VALUE \"FileVersion\", \"" + version + "\"\n"
             "   VALUE \"InternalName\", \"" + name + "\"\n   VALUE \"OriginalFilename\", \"" + fileName.toUtf8() + "\"\n"
             "   VALUE \"ProductName\", \"" + name + "\"\n   VALUE \"ProductVersion\", \"" + version + "\"\n"
             "  END\n END\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x409, 1200\n END\nEND\n";
}

// One node of the block's tree. valueLength keeps the number as stored, which counts 16-bit units
// when type is 1 and bytes otherwise, while value holds the raw bytes.
struct Node
{
    QString key;
    quint16 valueLength = 0;
    quint16 type = 0;
    QByteArray value;
    QList<Node> children;
};

// Reads one node back, checking on the way that every length matches its bytes.
bool readNode(const QByteArray &bytes, int at, int end, Node *node, QString *problem)
{
    // The header is three 16-bit numbers. Padding counted in a parent's length after its last
    // child fails here too, because the loop below then tries to read a child where no header
    // fits.
    if (end - at < 6)
        return (*problem = QStringLiteral("node header cut at %1").arg(at)), false;
    const int length = qFromLittleEndian<quint16>(bytes.constData() + at);
    node->valueLength = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
    node->type = qFromLittleEndian<quint16>(bytes.constData() + at + 4);
    if (at + length > end)
        return (*problem = QStringLiteral("wLength %1 at %2 runs past its parent").arg(length).arg(at)), false;
    const int nodeEnd = at + length;
    int pos = at + 6;
    while (pos + 1 < nodeEnd) {
        const quint16 c = qFromLittleEndian<quint16>(bytes.constData() + pos);
        pos += 2;
        if (c == 0)
            break;
        node->key.append(QChar(c));
    }
    // A text of 13 units, such as "Pump Station" with its terminator, is stored as length 13 but
    // takes 26 bytes.
    const int valueBytes = node->type == 1 ? node->valueLength * 2 : node->valueLength;
    // Offsets are rounded up to a multiple of 4 from the node's own start. This agrees with
    // rounding from the block's start because each child begins on such a multiple itself.
    pos = at + ((pos - at + 3) & ~3);
    if (valueBytes) {
        // mid() cuts off at the end of the array, so a length that is too large does no harm
        // before the check below reports it.
        node->value = bytes.mid(pos, valueBytes);
        pos += valueBytes;
    }
    // A stored length that is too small also ends here: with wLength 0 the key loop does not run
    // and pos becomes at + 8, past nodeEnd. An accepted node is therefore at least 8 bytes long,
    // and the loop over the children moves forward each time.
    if (pos > nodeEnd)
        return (*problem = QStringLiteral("value of %1 runs past its node").arg(node->key)), false;
    while (pos < nodeEnd) {
        pos = at + ((pos - at + 3) & ~3);
        Node child;
        if (!readNode(bytes, pos, nodeEnd, &child, problem))
            return false;
        // The child does not hand back its size, so its wLength is read again from its first two
        // bytes.
        pos += qFromLittleEndian<quint16>(bytes.constData() + pos);
        node->children << child;
    }
    if (pos != nodeEnd)
        return (*problem = QStringLiteral("children of %1 end at %2, wLength says %3").arg(node->key).arg(pos).arg(nodeEnd)), false;
    return true;
}

// Builds 52 bytes of fixed information with the file version in two 32-bit numbers, the earlier
// part in the high half: 0, 10, 6, 3 gives 0x0000000A and 0x00060003.
QByteArray fixedInfo(quint16 a, quint16 b, quint16 c, quint16 d)
{
    QByteArray info(52, '\0');
    qToLittleEndian<quint32>(0xFEEF04BD, info.data());
    qToLittleEndian<quint32>(0x00010000, info.data() + 4);
    qToLittleEndian<quint32>((quint32(a) << 16) | b, info.data() + 8);
    qToLittleEndian<quint32>((quint32(c) << 16) | d, info.data() + 12);
    for (int i = 16; i < 52; ++i)
        info[i] = char(i); // recognisable, must come back unchanged
    return info;
}

// Does not stop at a zero unit, so the terminator stays in the result and the callers can check
// that there is exactly one.
QString utf16Value(const QByteArray &value)
{
    QString text;
    for (int i = 0; i + 1 < value.size(); i += 2)
        text.append(QChar(qFromLittleEndian<quint16>(value.constData() + i)));
    return text;
}

} // namespace

// Checks the writer from several sides: against real compiler output, by reading the built block
// back node by node, through a fake editor that records calls and fails on request, and on a real
// program file with the default editor.
class TestVersionResource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalsResourceCompilerBlock_data();
    void equalsResourceCompilerBlock();
    void keepsEveryLengthRight_data();
    void keepsEveryLengthRight();
    void leavesProgramWithoutUsableBlock_data();
    void leavesProgramWithoutUsableBlock();
    void keepsOldBlockWhenAStepFails_data();
    void keepsOldBlockWhenAStepFails();
    void leavesElfProgramAlone();
};

void TestVersionResource::equalsResourceCompilerBlock_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QByteArray>("fileVersion");
    QTest::addColumn<QString>("versionText");

    // With the terminator the four names take 13, 15, 2 and 6 units. The first two (26 and 30
    // bytes) need two bytes of padding before the next text, the others (4 and 12 bytes) need
    // none. The fourth number of the file version does not appear in the text.
    QTest::newRow("Pump Station, 0.10.6.3") << "Pump Station" << QByteArray("0,10,6,3") << "0.10.6";
    // 65535 and 65534 use all 16 bits of their halves; read as signed numbers they would print as
    // -1 and -2.
    QTest::newRow("odd length, large numbers") << "Line_3 _ Pump_" << QByteArray("65535,1,65534,9") << "65535.1.65534";
    QTest::newRow("one character") << "A" << QByteArray("1,0,0,0") << "1.0.0";
    QTest::newRow("Chinese name") << "泵站 1号" << QByteArray("0,10,6,0") << "0.10.6";
}

void TestVersionResource::equalsResourceCompilerBlock()
{
    QFETCH(QString, appName);
    QFETCH(QByteArray, fileVersion);
    QFETCH(QString, versionText);

    QTemporaryDir dir;
    QString error;
    FakeResourceEditor runtime;
    QVERIFY2(vtltest::compileResources(dir.path(), runtimeRc(fileVersion), &runtime.resources, &error),
             qPrintable(error));
    // Makes sure both languages are there to begin with, otherwise the check for a single block
    // afterwards would prove nothing.
    QCOMPARE(runtime.ofType(ResourceType::Version).size(), 2);
    QList<FakeResource> expected;
    const QString fileName = appName + ".exe";
    QVERIFY2(vtltest::compileResources(dir.path(), expectedRc(fileVersion, appName, fileName, versionText), &expected,
                                       &error),
             qPrintable(error));
    QCOMPARE(expected.size(), 1);

    // OriginalFilename is expected to be the last part of this path, suffix included, while the
    // other names come from appName.
    QVERIFY2(writeVersionResource(dir.filePath(fileName), appName, &error, runtime), qPrintable(error));
    const QList<FakeResource> written = runtime.ofType(ResourceType::Version);
    QCOMPARE(written.size(), 1); // the second language is gone
    QCOMPARE(written.first().language, quint16(1033));
    // Compared as hex so that a mismatch prints readable bytes.
    QCOMPARE(written.first().data.toHex(), expected.first().data.toHex());
    QVERIFY(runtime.calls.contains("remove 16 #1 2052"));
}

void TestVersionResource::keepsEveryLengthRight_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("internalLength");
    QTest::addColumn<int>("originalLength");

    // Lengths are in UTF-16 units with the terminator: 12 + 1 = 13 for the name, and 4 more for
    // ".exe" makes 17. In the last row the second character takes two units, so the name counts 1
    // + 2 + 1 = 4.
    QTest::newRow("Pump Station") << "Pump Station" << "Pump Station.exe" << 13 << 17;
    QTest::newRow("no suffix") << "Pump Station" << "Pump Station" << 13 << 13;
    QTest::newRow("empty name") << "" << ".exe" << 1 << 5;
    QTest::newRow("character beyond 16 bits") << QString::fromUtf8("泵\U0001F600") << QString::fromUtf8("泵\U0001F600.exe")
                                              << 4 << 8;
}

void TestVersionResource::keepsEveryLengthRight()
{
    QFETCH(QString, appName);
    QFETCH(QString, fileName);
    QFETCH(int, internalLength);
    QFETCH(int, originalLength);

    const QByteArray info = fixedInfo(0, 10, 6, 3);
    const QByteArray block = buildVersionBlock(info, appName, fileName);
    Node root;
    QString problem;
    QVERIFY2(readNode(block, 0, block.size(), &root, &problem), qPrintable(problem));
    // readNode only refuses a root length that runs past the end, so a shorter one has to be
    // caught here.
    QCOMPARE(qFromLittleEndian<quint16>(block.constData()), quint16(block.size()));
    QCOMPARE(root.key, QStringLiteral("VS_VERSION_INFO"));
    QCOMPARE(root.value, info); // byte for byte, at offset 40
    // The key has 15 characters and a terminator, 32 bytes after the 6 of the header; 38 rounded
    // up to a multiple of 4 is 40.
    QCOMPARE(block.mid(40, 52), info);
    QCOMPARE(root.children.size(), 2);
    // value(0) gives an empty node when there is no child, so a wrong tree fails in a comparison
    // instead of stopping the program.
    const Node strings = root.children.at(0).children.value(0);
    QCOMPARE(strings.key, QStringLiteral("040904b0"));
    QStringList keys;
    for (const Node &s : strings.children) {
        keys << s.key;
        QCOMPARE(s.type, quint16(1));
        QCOMPARE(int(s.valueLength), s.value.size() / 2);
        QCOMPARE(s.value.right(2), QByteArray(2, '\0'));
    }
    QCOMPARE(keys, (QStringList{"FileDescription", "FileVersion", "InternalName", "OriginalFilename", "ProductName",
                                "ProductVersion"}));
    // Indexes 2 and 3 are InternalName and OriginalFilename; the comparison of the key list above
    // has already made sure that they exist.
    QCOMPARE(int(strings.children.at(2).valueLength), internalLength);
    QCOMPARE(int(strings.children.at(3).valueLength), originalLength);
    QCOMPARE(utf16Value(strings.children.at(3).value), fileName + QChar(0));
    QCOMPARE(utf16Value(strings.children.at(1).value), QStringLiteral("0.10.6") + QChar(0));
    const Node translation = root.children.at(1).children.value(0);
    QCOMPARE(translation.key, QStringLiteral("Translation"));
    // 0x0409 and 0x04b0, each stored low byte first: the same pair that the key "040904b0" spells
    // as text.
    QCOMPARE(translation.value.toHex(), QByteArray("0904b004"));
}

void TestVersionResource::leavesProgramWithoutUsableBlock_data()
{
    QTest::addColumn<QByteArray>("block"); // null: no version resource at all
    QByteArray good = buildVersionBlock(fixedInfo(1, 2, 3, 4), "Vantelo Runtime", "VanteloRuntime.exe");
    QByteArray badSignature = good;
    // Offset 40 is the first byte of the fixed information, the low byte 0xBD of its signature.
    badSignature[40] = 0;
    QTest::newRow("no version resource") << QByteArray();
    // One byte short of the 40 + 52 = 92 that the key and the fixed information need.
    QTest::newRow("91 bytes") << good.left(91);
    QTest::newRow("no signature") << badSignature;
}

void TestVersionResource::leavesProgramWithoutUsableBlock()
{
    QFETCH(QByteArray, block);
    FakeResourceEditor program;
    // The icon keeps the list from being empty in the row without a version resource, so last()
    // below is valid in each row.
    program.resources << FakeResource{ResourceType::Icon, ResourceName::fromNumber(1), 1033, "icon"};
    if (!block.isNull())
        program.resources << FakeResource{ResourceType::Version, kVersion, 1033, block};
    const QList<FakeResource> before = program.resources;

    // Having nothing to replace counts as success, and the preset text shows that error is not
    // written in that case.
    QString error = "untouched";
    QVERIFY(writeVersionResource("/x/App.exe", "App", &error, program));
    QCOMPARE(error, QStringLiteral("untouched"));
    QVERIFY(!program.calls.contains("begin"));
    QCOMPARE(program.resources.size(), before.size());
    QCOMPARE(program.resources.last().data, before.last().data);
}

void TestVersionResource::keepsOldBlockWhenAStepFails_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("cannot open") << 0;
    QTest::newRow("update cannot begin") << 1;
    QTest::newRow("write refused") << 2;
    QTest::newRow("commit fails") << 3;
}

void TestVersionResource::keepsOldBlockWhenAStepFails()
{
    QFETCH(int, failure);
    FakeResourceEditor program;
    const QByteArray old = buildVersionBlock(fixedInfo(0, 10, 6, 3), "Vantelo Runtime", "VanteloRuntime.exe");
    program.resources << FakeResource{ResourceType::Version, kVersion, 1033, old}
                      << FakeResource{ResourceType::Version, kVersion, 2052, old};
    // Each row switches on exactly one failure, chosen by its number.
    program.failOpen = failure == 0;
    program.failBegin = failure == 1;
    program.refuseWrite = failure == 2 ? 1 : 0;
    program.failEnd = failure == 3;

    // Cleaned first, so that the path in the expected message does not depend on how the temporary
    // folder is spelled.
    const QString path = QDir::cleanPath(QDir::tempPath() + "/out/Pump Station.exe");
    QString error;
    QVERIFY(!writeVersionResource(path, "Pump Station", &error, program));
    QCOMPARE(error, QStringLiteral("无法写入程序信息: %1").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(program.resources.size(), 2); // the deletion of the second language went with the update
    QCOMPARE(program.resources.first().data, old);
    // After a refused write the update must be closed by discarding it, or the removal of the
    // other language could still be committed.
    if (failure == 2)
        QCOMPARE(program.calls.last(), QStringLiteral("end discard"));
    QCOMPARE(program.openReaders, 0);
    // No error text asked for: refused all the same.
    QVERIFY(!writeVersionResource(path, "Pump Station", nullptr, program));
}

void TestVersionResource::leavesElfProgramAlone()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("Pump Station");
    // The test's own executable serves as a real program file, and the calls below use the default
    // editor instead of the fake.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const QByteArray before = vtltest::readBytes(program);

    QString error;
    QVERIFY2(writeVersionResource(program, "Pump Station", &error), qPrintable(error));
    QCOMPARE(vtltest::readBytes(program), before);

    const QString missing = dir.filePath("gone");
    // A file that is not there is a failure with a message, unlike a program that simply has no
    // block to replace.
    QVERIFY(!writeVersionResource(missing, "Pump Station", &error));
    QCOMPARE(error, QStringLiteral("无法写入程序信息: %1").arg(QDir::toNativeSeparators(missing)));
}

QTEST_GUILESS_MAIN(TestVersionResource)
#include "tst_versionresource.moc"
