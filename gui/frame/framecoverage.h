#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace SableQt {
class BodyLabel;
}

namespace vtl {

struct ByteCoverage;
struct FramePart;

namespace CommandEncoder {
struct BinaryFrameLayout;
}

// "Frame byte 4" for one byte, "Frame bytes 4–17" for more.
QString frameByteRangeText(qint64 start, qint64 count);
// The pattern filled with the range text and at most the first 12 covered bytes as HEX;
// zeroText for an empty coverage.
QString coverageText(const QByteArray &bytes, const ByteCoverage &coverage, const QString &pattern,
                     const QString &zeroText);
// One piece of a send template as encoded: the variable it fills (empty for fixed bytes)
// and its byte count in the frame.
struct TemplatePieceSize
{
    QString label;
    qint64 size = 0;
};
// The parts of an encoded template frame: the layout's own parts for frameLength bytes,
// padding for the bytes after frameLength, then one part per piece under the key
// "field:<piece index>" (a piece that the length field falls into is split around it).
// The pieces are mapped only when their sizes add up to the payload, so a layout that
// disagrees with the template draws no wrong mapping.
QList<FramePart> templatePieceParts(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameLength,
                                    qint64 byteCount, const QList<TemplatePieceSize> &pieces);

// A row of a coverage line's legend and a label, appended to the layout; returns the label.
QLabel *addCoverageRow(QBoxLayout *layout, int line, const QString &objectName);

// The bytes the length field counts and the checksum covers, in words, with the checksum
// the frame carries (and whether it matches a computed one).
class FrameCoveragePreview : public QWidget
{
    Q_OBJECT

public:
    explicit FrameCoveragePreview(QWidget *parent = nullptr);
    ~FrameCoveragePreview() override;

    // An empty computedChecksum: no computed value to compare with.
    void showFrame(const QByteArray &bytes, const CommandEncoder::BinaryFrameLayout &layout,
                   const QByteArray &computedChecksum = QByteArray());

    QLabel *lengthLabel() const { return m_lengthLabel; }
    QLabel *checksumLabel() const { return m_checksumLabel; }
    SableQt::BodyLabel *valuesLabel() const { return m_valuesLabel; }

private:
    QLabel *m_lengthLabel;
    QLabel *m_checksumLabel;
    SableQt::BodyLabel *m_valuesLabel;
};

} // namespace vtl
