#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QTableWidget;
class QVariant;

namespace vtl {

class Message;
class ReceivePreview;
struct HexFrameFormat;
struct MessageFieldPath;

// One row of the HEX sample table: a frame part, the identifier or a template field.
struct FrameFieldRow
{
    QString key;       // "header", "length", "checksum", "footer", "identifier" or "rx:<n>"
    QString name;
    qint64 offset = 0; // from byte 0 of the whole frame
    qint64 length = 0; // bytes shown; 0 for a field that does not fit
    int kind = 0;      // 1 header, 2 length, 3 identifier, 4 field, 5 checksum, 6 footer
    int partIndex = 0;
    QString typeText;
    QString valueText;
    int fieldIndex = -1; // the length row takes the index of a field merged into it
    int fieldLength = 0;
    QString fieldName;
};

// The rows of a checked sample frame, sorted by offset. checkResult is the frame
// check's answer (0 valid, 3 length, 6 checksum ...); showAllFields lists the template
// fields even when the frame did not parse.
QList<FrameFieldRow> frameFieldTable(const HexFrameFormat &format, const QByteArray &frame,
                                     const Message &decoded, int checkResult, bool showAllFields);
// The sample frame a HEX preview shows before the user types one: the template's send
// defaults, else counting bytes with the identifier in place; empty when the payload
// would pass 256 bytes or the frame cannot be built.
QByteArray templateSampleFrame(const HexFrameFormat &format, const QJsonObject &parserConfig);

void fillFrameFieldTable(QTableWidget *table, const QList<FrameFieldRow> &rows, const QByteArray &frame,
                         bool bindable);
void addTextFieldRow(QTableWidget *table, const MessageFieldPath &entry);

// The re-checks of a receive preview: status line, field table and value line.
void checkHexSample(ReceivePreview &preview);
void checkTextSample(ReceivePreview &preview);
void sampleValueText(ReceivePreview &preview, const QString &source, const QVariant &value);

} // namespace vtl
