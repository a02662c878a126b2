/*
 * Rebuilds an executable's version resource around the fixed information it already holds.
 * writeVersionResource reads the present block, cuts the fixed information out of it and has
 * buildVersionBlock wrap that in new texts before the resource is replaced. The block is a tree
 * built from the inside out: versionBlockNode takes finished children as bytes and joins them
 * under a header and key. Where no fixed information is found, nothing is written and the call
 * still succeeds.
 */
#include "services/export/versionresource.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace vtl {

namespace {

constexpr quint32 kFixedInfoSignature = 0xFEEF04BD;
// The root node's header takes 6 bytes and its key VS_VERSION_INFO 32 (15 characters and a zero, 2
// bytes each); 38 is padded to 40, where the value starts.
constexpr int kFixedInfoOffset = 40;
constexpr int kFixedInfoSize = 52;
constexpr quint16 kVersionId = 1;
constexpr quint16 kBinary = 0;
constexpr quint16 kText = 1;

void appendU16(QByteArray &bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

// Counts from the start of the array, so it aligns correctly only while each node is built in an
// array of its own. Children are placed at multiples of 4, which keeps their inner alignment valid
// in the parent.
void padTo4(QByteArray &bytes)
{
    while (bytes.size() % 4)
        bytes.append('\0');
}

QByteArray utf16WithZero(const QString &text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (const QChar c : text)
        appendU16(bytes, c.unicode());
    appendU16(bytes, 0);
    return bytes;
}

} // namespace

// valueLength is passed separately because its unit depends on the type: 16-bit characters for
// text, bytes for binary data. A node without a value passes 0 and goes straight from key to
// children.
QByteArray versionBlockNode(const QString &key, quint16 type, const QByteArray &value, quint16 valueLength,
                            const QList<QByteArray> &children)
{
    QByteArray node;
    appendU16(node, 0); // wLength, filled in below
    appendU16(node, valueLength);
    appendU16(node, type);
    node.append(utf16WithZero(key));
    if (!value.isEmpty()) {
        padTo4(node);
        node.append(value);
    }
    for (const QByteArray &child : children) {
        padTo4(node);
        node.append(child);
    }
    // The total is known only now; it counts the padding between the parts and all children.
    qToLittleEndian(quint16(node.size()), node.data());
    return node;
}

QByteArray versionStringNode(const QString &key, const QString &text)
{
    return versionBlockNode(key, kText, utf16WithZero(text), quint16(text.size() + 1), {});
}

// The high and low half of each 32-bit word are separate numbers: 0x0001000A at offset 8 and
// 0x00060000 at offset 12 give "1.10.6". The lowest 16 bits, the fourth number, are dropped. Fewer
// than 16 bytes give an empty text.
QString versionTextOfFixedInfo(const QByteArray &fixedInfo)
{
    if (fixedInfo.size() < 16)
        return QString();
    const quint32 ms = qFromLittleEndian<quint32>(fixedInfo.constData() + 8);
    const quint32 ls = qFromLittleEndian<quint32>(fixedInfo.constData() + 12);
    return QStringLiteral("%1.%2.%3").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16);
}

QByteArray buildVersionBlock(const QByteArray &fixedInfo, const QString &appName, const QString &fileName)
{
    const QString version = versionTextOfFixedInfo(fixedInfo);
    const QByteArray strings = versionBlockNode(QStringLiteral("040904b0"), kText, {}, 0,
                                                {versionStringNode(QStringLiteral("FileDescription"), appName),
                                                 versionStringNode(QStringLiteral("FileVersion"), version),
                                                 versionStringNode(QStringLiteral("InternalName"), appName),
                                                 versionStringNode(QStringLiteral("OriginalFilename"), fileName),
                                                 versionStringNode(QStringLiteral("ProductName"), appName),
                                                 versionStringNode(QStringLiteral("ProductVersion"), version)});
    // The same language and code page as the key 040904b0 above, here as two binary numbers; the
    // two must agree for readers to find the texts.
    QByteArray translation;
    appendU16(translation, 0x0409); // US English
    appendU16(translation, 0x04B0); // Unicode
    const QByteArray varInfo = versionBlockNode(
        QStringLiteral("VarFileInfo"), kText, {}, 0,
        {versionBlockNode(QStringLiteral("Translation"), kBinary, translation, quint16(translation.size()), {})});
    return versionBlockNode(QStringLiteral("VS_VERSION_INFO"), kBinary, fixedInfo, quint16(fixedInfo.size()),
                            {versionBlockNode(QStringLiteral("StringFileInfo"), kText, {}, 0, {strings}), varInfo});
}

bool writeVersionResource(const QString &executablePath, const QString &appName, QString *error,
                          const ResourceEditor &editor)
{
    const QString message = translateText("无法写入程序信息: %1").arg(QDir::toNativeSeparators(executablePath));
    const ResourceName versionName = ResourceName::fromNumber(kVersionId);

    QList<quint16> languages;
    QByteArray fixedInfo;
    {
        // The reader lives only in this scope, so it is destroyed before an update of the same
        // file begins.
        const std::unique_ptr<ResourceReader> reader = editor.open(executablePath);
        if (!reader)
            return setError(error, message);
        languages = reader->languages(ResourceType::Version, versionName);
        if (!languages.isEmpty()) {
            const std::optional<QByteArray> block =
                reader->read(ResourceType::Version, versionName, languages.first());
            // The size is tested first, so a block shorter than 92 bytes is never read at offset
            // 40.
            if (block && block->size() >= kFixedInfoOffset + kFixedInfoSize
                && qFromLittleEndian<quint32>(block->constData() + kFixedInfoOffset) == kFixedInfoSignature)
                fixedInfo = block->mid(kFixedInfoOffset, kFixedInfoSize);
        }
    }
    // A program without a usable block keeps what it has.
    if (fixedInfo.isEmpty())
        return true;

    const QByteArray block = buildVersionBlock(fixedInfo, appName, QFileInfo(executablePath).fileName());
    const std::unique_ptr<ResourceUpdate> update = editor.begin(executablePath);
    if (!update)
        return setError(error, message);
    for (qsizetype i = 1; i < languages.size(); ++i)
        update->remove(ResourceType::Version, versionName, languages.at(i));
    // languages has a first entry here, since fixedInfo is filled only when one was found. The new
    // block goes under that language, and the loop above removes the others so that no old texts
    // stay beside it.
    const bool written = update->write(ResourceType::Version, versionName, languages.first(), block);
    // The update is ended after a failed write too, with the flag telling which case it is;
    // success needs both steps.
    const bool ended = update->end(!written);
    if (!written || !ended)
        return setError(error, message);
    return true;
}

} // namespace vtl
