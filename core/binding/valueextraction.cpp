/*
 * Pulls the value of one binding out of whatever its source delivered; an invalid QVariant means
 * there is none. Parsed messages enter through extractValue, which chooses by parseMode between a
 * plain lookup, jsonPathValue and valueFromModbusMessage. Raw bytes enter through valuesFromBytes,
 * which cuts them into frames, and decodeBytes then reads the field that sliceBytes locates. CAN
 * frames enter through valueFromCanFrame, which filters by id and prefix before decoding. The only
 * state changed here is frameBuffers, with one splitter for each source key.
 */
#include "core/binding/valueextraction.h"

#include "core/binding/bindingobject.h"
#include "core/binding/bindingspec.h"
#include "core/binding/valueconversion.h"
#include "core/command/modbusvalue.h"
#include "core/parsing/hexframeformat.h"

#include <QtEndian>
#include <cstring>

namespace vtl {

namespace {

constexpr quint32 kJ1939IdentityMask = 0x03FFFFFF; // all but the three priority bits

// Reads the same bits as a double instead of converting the number. memcpy is used because access
// through a cast pointer would break the aliasing rules.
double bitsToDouble(quint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The 32-bit counterpart of bitsToDouble: 0x3F800000 gives 1.0.
float bitsToFloat(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A single ISO-TP segment: its bytes mean something only once reassembled.
bool isTransportSegment(const CanFrame &frame)
{
    return frame.isoTp && frame.transportFrames == 0;
}

} // namespace

QVariant modbusRegistersToValue(const QList<quint16> &registers, const QString &dataType,
                                const QString &registerOrder, double scale, double offset)
{
    // The empty test matters for a type whose register count is 0: an empty list would match that
    // count and pass.
    if (registers.isEmpty() || registers.size() != CommandEncoder::modbusRegisterCount(dataType))
        return QVariant();
    const std::optional<quint64> bits = CommandEncoder::registersToBits(registers, registerOrder);
    if (!bits)
        return QVariant();
    const quint64 raw = *bits;
    // NaN compares unequal, so it scales too.
    const bool scaled = scale != 1.0 || offset != 0.0;
    // With scaling the result is a double; without it the integer keeps its type and all its
    // digits. An int16 register of 0xFF9C is -100, and a scale of 0.1 makes it about -10.
    const auto result = [&](double number, const QVariant &unscaled) {
        return scaled ? QVariant(number * scale + offset) : unscaled;
    };
    if (dataType == QLatin1String("uint16") || dataType == QLatin1String("uint32"))
        return result(double(raw), QVariant(qlonglong(raw)));
    if (dataType == QLatin1String("int16")) {
        // Cut to 16 bits first, so that the top bit of the register becomes the sign: 0xFFFE gives
        // -2.
        const qlonglong v = qint16(quint16(raw));
        return result(double(v), QVariant(v));
    }
    if (dataType == QLatin1String("int32")) {
        const qlonglong v = qint32(quint32(raw));
        return result(double(v), QVariant(v));
    }
    if (dataType == QLatin1String("int64")) {
        const qlonglong v = qlonglong(raw);
        return result(double(v), QVariant(v));
    }
    if (dataType == QLatin1String("uint64")) {
        // Values that fit are stored signed like the other integer types; only larger ones stay
        // unsigned, as they would turn negative.
        const QVariant unscaled = raw > quint64(std::numeric_limits<qint64>::max())
            ? QVariant(qulonglong(raw))
            : QVariant(qlonglong(raw));
        return result(double(raw), unscaled);
    }
    if (dataType == QLatin1String("float32")) {
        const double v = double(bitsToFloat(quint32(raw)));
        return result(v, QVariant(v));
    }
    // Any type that passed the register count check and has no branch above is read as a 64-bit
    // double.
    const double v = bitsToDouble(raw);
    return result(v, QVariant(v));
}

std::optional<quint16> modbusRegisterFromMessage(const Message &message, const QString &areaCode,
                                                 int address)
{
    const QVariant v = message.value(areaCode + QString::number(address));
    // The key is the area code followed by the decimal address, such as "co5". A bool, a double or
    // an invalid entry is not taken as a register.
    if (!isIntegerType(v))
        return std::nullopt;
    // Compared as unsigned, so that a huge value cannot pass as a small or negative one after a
    // signed conversion.
    if (v.typeId() == QMetaType::ULongLong) {
        const qulonglong u = v.toULongLong();
        return u <= 65535 ? std::optional<quint16>(quint16(u)) : std::nullopt;
    }
    const qlonglong n = v.toLongLong();
    if (n < 0 || n > 65535)
        return std::nullopt;
    return quint16(n);
}

QVariant jsonPathValue(const QVariant &root, const QString &path, bool *found)
{
    // Cleared first so that each early return reports a miss. It lets the caller tell a null
    // stored at the end of the path, which is found, from a path that leads nowhere.
    if (found)
        *found = false;
    // Walks by pointer into the shared containers: every received unit goes through here.
    const QVariant *current = &root;
    qsizetype from = 0;
    for (;;) {
        qsizetype dot = path.indexOf(QLatin1Char('.'), from);
        if (dot < 0)
            dot = path.size();
        const QStringView part = QStringView(path).mid(from, dot - from);
        // A null in the middle of the path has nothing below it, so the walk ends as not found.
        if (!current->isValid() || current->isNull())
            return QVariant();
        // The container decides how a part is read: "0" is a key in a map but an index in a list.
        if (current->typeId() == QMetaType::QVariantMap) {
            const auto *map = static_cast<const QVariantMap *>(current->constData());
            const auto it = map->constFind(part.toString());
            if (it == map->constEnd())
                return QVariant();
            current = &it.value();
        } else if (current->typeId() == QMetaType::QVariantList) {
            const auto *list = static_cast<const QVariantList *>(current->constData());
            bool ok = false;
            qlonglong index = part.trimmed().toLongLong(&ok, 10);
            if (!ok)
                return QVariant();
            // Negative indexes count from the end: in a list of 3, -1 becomes 2, while -4 becomes
            // -1 and is refused below.
            if (index < 0)
                index += list->size();
            if (index < 0 || index >= list->size())
                return QVariant();
            current = &list->at(qsizetype(index));
        } else {
            return QVariant();
        }
        // dot equals the path size only for the last part. A path ending in a dot goes round once
        // more with an empty part.
        if (dot == path.size())
            break;
        from = dot + 1;
    }
    if (found)
        *found = true;
    return *current;
}

// sliceBytes accepts only these names, so a type added here also needs a size and a branch in
// decodeBytes, whose last line treats what is left as float32.
const QStringList &bindingDataTypeNames()
{
    static const QStringList names{
        QStringLiteral("uint8"),  QStringLiteral("int8"),  QStringLiteral("uint16"),
        QStringLiteral("int16"),  QStringLiteral("uint32"), QStringLiteral("int32"),
        QStringLiteral("float32"), QStringLiteral("ASCII"),
    };
    return names;
}

QVariant BindingSpec::extractValue(const Message &message) const
{
    if (parseMode == kParseModeKeyValue || parseMode == kParseModeDataPoint
        || parseMode == kParseModeCanSignalName) {
        return message.value(key);
    }
    if (parseMode == kParseModeJsonPath) {
        // The first part names a message field and the rest is walked inside its value:
        // "data.items.0" takes "data" and then follows "items.0".
        const qsizetype dot = jsonPath.indexOf(QLatin1Char('.'));
        const QString field = dot < 0 ? jsonPath : jsonPath.left(dot);
        if (!message.contains(field))
            return QVariant();
        const QVariant value = message.value(field);
        return dot < 0 ? value : jsonPathValue(value, jsonPath.mid(dot + 1));
    }
    if (parseMode == kParseModeModbus)
        return valueFromModbusMessage(message);
    return QVariant();
}

QVariant BindingSpec::valueFromModbusMessage(const Message &message) const
{
    if (mbAccess == QLatin1String("W"))
        return QVariant();
    // A negative filter lets any slave through; the function code filter below works the same way.
    if (mbSlaveFilter >= 0 && message.value(QStringLiteral("slave")).toLongLong() != mbSlaveFilter)
        return QVariant();
    if (mbFcFilter >= 0 && message.value(QStringLiteral("fc")).toLongLong() != mbFcFilter)
        return QVariant();
    const QString area = modbusAreaCode(mbArea);
    // The cast turns a negative index into a huge one, so a single comparison covers both ends of
    // the range.
    if (area.isEmpty() || quint32(mbRegIndex) > 65535)
        return QVariant();
    // These two areas return the message entry as it is; bit, data type and scale play no part.
    if (area == QLatin1String("co") || area == QLatin1String("di"))
        return message.value(area + QString::number(mbRegIndex));
    // Bit 0 is the lowest: a register of 0x0004 with bit 2 gives 1. Scale and offset are not
    // applied. An mbBit outside 0 to 15 selects the typed read below.
    if (mbBit >= 0 && mbBit <= 15) {
        const std::optional<quint16> reg = modbusRegisterFromMessage(message, area, mbRegIndex);
        if (!reg)
            return QVariant();
        return QVariant(qlonglong((*reg >> mbBit) & 1));
    }
    const int count = CommandEncoder::modbusRegisterCount(mbDataType);
    // The last register must still have a valid address: index 65534 with two registers is
    // accepted, 65535 is not.
    if (count == 0 || mbRegIndex + count > 65536)
        return QVariant();
    QList<quint16> registers;
    registers.reserve(count);
    // All registers must come from this one message; if one is missing there is no value, rather
    // than a mix of old and new halves.
    for (int i = 0; i < count; ++i) {
        const std::optional<quint16> reg = modbusRegisterFromMessage(message, area, mbRegIndex + i);
        if (!reg)
            return QVariant();
        registers.append(*reg);
    }
    return modbusRegistersToValue(registers, mbDataType, mbRegOrder, mbScale, mbOffset);
}

QList<QVariant> BindingSpec::valuesFromBytes(const QByteArray &bytes, quint64 sourceKey,
                                             bool keepInvalid)
{
    // Each source has its own splitter, so partial frames of two streams never join. Header and
    // tail are copied when it is created; later changes to them take effect only after the buffer
    // is dropped.
    auto it = frameBuffers.find(sourceKey);
    if (it == frameBuffers.end()) {
        FrameSplitter splitter;
        splitter.header = frameHeader;
        splitter.tail = frameTail;
        it = frameBuffers.insert(sourceKey, splitter);
    }
    const QList<QByteArray> frames = it->split(bytes);
    QList<QVariant> values;
    values.reserve(frames.size());
    for (const QByteArray &frame : frames) {
        const QVariant value = decodeBytes(frame);
        // With keepInvalid the list has one entry per frame, so positions still match the frames
        // when some cannot be decoded.
        if (keepInvalid || value.isValid())
            values.append(value);
    }
    return values;
}

// Gives the field's position in the frame and its length. With header AA 55, tail 0D, byteOffset 1
// and a 2-byte type, the frame AA 55 01 02 03 0D gives begin 2, end 5 and the result (3, 2).
std::optional<std::pair<int, int>> BindingSpec::sliceBytes(const QByteArray &frame) const
{
    if (parseMode != kParseModeHexBytes || byteOffset < 0)
        return std::nullopt;
    qsizetype begin = 0;
    if (!frameHeader.isEmpty()) {
        // Searched for rather than expected at 0, because without a tail the splitter passes on
        // whole chunks that may hold bytes before the header.
        const qsizetype h = frame.indexOf(frameHeader);
        if (h < 0)
            return std::nullopt;
        begin = h + frameHeader.size();
    }
    qsizetype end = frame.size();
    if (!frameTail.isEmpty()) {
        const qsizetype t = frame.indexOf(frameTail, begin);
        if (t < 0)
            return std::nullopt;
        end = t;
    }
    // An offset exactly at the end passes: text is then empty, and a number fails the width check
    // below.
    if (end - begin < byteOffset)
        return std::nullopt;
    const qsizetype start = begin + byteOffset;
    if (dataType == QLatin1String("ASCII")) {
        // Text stops at the first NUL, but a NUL behind the tail does not count.
        qsizetype stop = frame.indexOf('\0', start);
        if (stop < 0 || stop > end)
            stop = end;
        return std::make_pair(int(start), int(stop - start));
    }
    if (!bindingDataTypeNames().contains(dataType))
        return std::nullopt;
    const int width = fieldDataTypeSize(dataType);
    if (width <= 0 || end - start < width)
        return std::nullopt;
    return std::make_pair(int(start), width);
}

QVariant BindingSpec::decodeBytes(const QByteArray &frame) const
{
    const std::optional<std::pair<int, int>> slice = sliceBytes(frame);
    if (!slice)
        return QVariant();
    const char *data = frame.constData() + slice->first;
    if (dataType == QLatin1String("ASCII"))
        return QString::fromLatin1(data, slice->second);
    quint64 raw = 0;
    const bool bigEndian = byteOrder == kByteOrderBigEndian;
    // Takes the most significant byte first in either order: the bytes 12 34 give 0x1234 as big
    // endian and 0x3412 otherwise.
    for (int i = 0; i < slice->second; ++i) {
        const int at = bigEndian ? i : slice->second - 1 - i;
        raw = (raw << 8) | quint8(data[at]);
    }
    if (dataType == QLatin1String("uint8") || dataType == QLatin1String("uint16")
        || dataType == QLatin1String("uint32")) {
        return QVariant(qlonglong(raw));
    }
    if (dataType == QLatin1String("int8"))
        return QVariant(qlonglong(qint8(quint8(raw))));
    if (dataType == QLatin1String("int16"))
        return QVariant(qlonglong(qint16(quint16(raw))));
    if (dataType == QLatin1String("int32"))
        return QVariant(qlonglong(qint32(quint32(raw))));
    return QVariant(double(bitsToFloat(quint32(raw))));
}

bool BindingSpec::matchesCanFrameId(const CanFrame &frame) const
{
    // Standard and extended ids are separate number ranges, so equal numbers do not make them the
    // same message.
    if (frame.extended != canId.extended)
        return false;
    // A plain frame must match in full, priority included. For a reassembled one, 0x18FEF100 and
    // 0x0CFEF100 are the same message, as both give 0x00FEF100 under the mask.
    if (frame.id == canId.id)
        return true;
    // A reassembled J1939 payload keeps the priority its sender chose; it does not name the message.
    return frame.extended && frame.transportFrames != 0 && !isTransportSegment(frame)
        && (frame.id & kJ1939IdentityMask) == (canId.id & kJ1939IdentityMask);
}

QVariant BindingSpec::valueFromCanFrame(const CanFrame &frame) const
{
    if (parseMode != kParseModeCanSignal || frame.remote || frame.error)
        return QVariant();
    if (isTransportSegment(frame))
        return QVariant();
    if (!matchesCanFrameId(frame))
        return QVariant();
    // The prefix tells apart payloads that share one id. It is not cut off before decoding, so the
    // signal's start bit counts from the beginning of the frame.
    if (!canPrefix.isEmpty() && !frame.data.startsWith(canPrefix))
        return QVariant();
    return canSignal.decode(frame.data);
}

void BindingSpec::dropFrameBuffer(quint64 sourceKey)
{
    // Any partial frame of this source is lost, and its next chunk creates a new splitter with the
    // current header and tail.
    frameBuffers.remove(sourceKey);
}

void BindingSpec::clearFrameBuffers()
{
    frameBuffers.clear();
}

} // namespace vtl
