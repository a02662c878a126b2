#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

// One named value decoded from a frame; the offset counts from the first byte after
// the header.
struct HexField
{
    QString name;
    int offset = 0;
    int length = 1;
    QString type;
    bool littleEndian = false;
};

struct HexByteRange
{
    qint64 start = 0;
    qint64 length = 0;

    bool operator==(const HexByteRange &o) const { return start == o.start && length == o.length; }
};

// Where the parts of a frame sit, for encoders, previews and byte views.
struct HexFrameLayout
{
    qint64 headerSize = 0;
    qint64 footerSize = 0;
    qint64 checksumSize = 0;
    qint64 lengthOffset = -1;
    qint64 lengthSize = 0; // 0 without a length field
    qint64 checksumStart = 0;
    int checksumKind = 0;
    int lengthCovers = 0;

    // What is added to the length value to get the whole frame length.
    qint64 extraLength() const;
    std::optional<HexByteRange> checksumRange(qint64 frameLength) const;
    // The bytes the length value counts.
    std::optional<HexByteRange> lengthRange(qint64 frameLength) const;
};

struct HexFrameFormat
{
    enum LengthCover { CoversData = 0, CoversAfterLength = 1, CoversWholeFrame = 2 };
    enum ChecksumKind { NoChecksum = 0, Sum = 1, Xor = 2, Crc8 = 3, Crc16Modbus = 4, Crc16Ccitt = 5 };

    QByteArray header = QByteArray("\xAA\x55", 2);
    QByteArray footer = QByteArray("\x55\xAA", 2);
    QByteArray matchBytes;
    int matchOffset = 0;
    int lengthOffset = -1;
    int lengthSize = 1;
    bool lengthLittleEndian = false;
    int lengthCovers = CoversData;
    int fixedLength = 0;
    int maxFrameLength = 65536;
    int checksum = NoChecksum;
    int checksumStart = 0;
    bool checksumLittleEndian = false;
    int idleTimeout = 0;
    QList<HexField> fields;

    bool hasLengthField() const { return lengthOffset >= 0; }
    HexFrameLayout layout() const;
};

// Stored label texts; the JSON holds them untranslated.
const QStringList &byteOrderNames();
const QStringList &lengthCoverOptions();
const QStringList &checksumNames();
const QStringList &fieldDataTypeNames();

int checksumSize(int kind);
// Byte width of a field data type; 0 means any length of at least 1.
int fieldDataTypeSize(const QString &type);

std::optional<HexFrameFormat> readHexFrameFormat(const QJsonObject &object,
                                                 QString *error = nullptr);
// Reads and checks the length-field, fixed-length and checksum settings into format.
bool checkHexLengthAndChecksum(const QJsonObject &object, HexFrameFormat &format,
                               QString *error = nullptr);
std::optional<QByteArray> readHexBytes(const QJsonObject &object, const QString &key,
                                       const QString &defaultText);

// The two byte runs overlap in frame positions and differ somewhere in the overlap.
bool hexRangesConflict(qint64 position1, const QByteArray &bytes1, qint64 position2,
                       const QByteArray &bytes2);
// Leading bytes needed before a frame can be recognised: header and identifier.
qint64 hexPrefixLength(const HexFrameFormat &format);
qint64 hexMinimumFrameLength(const HexFrameFormat &format);

enum HexPrefixMatch { PrefixMismatch = 0, PrefixPartial = 1, PrefixComplete = 2 };
// Whether the view, taken as the start of a frame, begins like the format's frames.
int matchFramePrefix(QByteArrayView view, const HexFrameFormat &format);

} // namespace vtl
