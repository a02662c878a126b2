#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QPen>
#include <QString>

class QLabel;

namespace vtl {

namespace CommandEncoder {
struct BinaryFrameLayout;
}

// What a coloured part of a frame is; the value picks its colour.
namespace FramePartKind {
enum Kind : int { Data = 0, Header = 1, Length = 2, Fixed = 3, Field = 4, Checksum = 5, Footer = 6, Padding = 7 };
}

// One coloured part of a frame, as every frame view draws it. Start and length count
// bytes from byte 0 of the whole frame; a part may lie partly or wholly outside it.
struct FramePart
{
    QString key; // empty: the part cannot be selected
    QString label;
    qint64 start = 0;
    qint64 length = 0;
    int kind = FramePartKind::Data;
    int tint = 0; // colour variant of value fields
};

// A byte range of a frame that may not exist for the frame at hand.
struct ByteCoverage
{
    qint64 start = 0;
    qint64 length = 0;
    bool valid = false;
};

// The bytes the length field counts and the bytes the checksum runs over, for a frame
// of frameSize bytes laid out as the encoder reported.
ByteCoverage lengthCoverage(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize);
ByteCoverage checksumCoverage(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize);

// The colour of a part kind (and of a field's tint) in the current effective theme.
QColor framePartColor(int kind, int tint);
// A 10 x 10 colour square for a form row; keeps its colour across theme changes.
QLabel *makePartSwatch(QWidget *parent, int kind, int tint);
void applyPartSwatchStyle(QWidget *widget, int kind, int tint);
// Header, length field, checksum and footer of a frame of frameSize bytes, in this order.
QList<FramePart> framePartKinds(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize);
// The line drawn under the bytes: 0 the length coverage, 1 the checksum coverage.
QPen coveragePen(int which);

// One frame as a strip of byte cells under a band naming its parts, with the bytes the
// length field counts and the checksum covers drawn as lines below. Clicking a byte
// selects the part that owns it.
class FrameBytesView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int kBytePitch = 60;
    static constexpr int kBandHeight = 22;
    static constexpr int kCellTop = 23;
    static constexpr int kCellWidth = 58;
    static constexpr int kCellHeight = 39;
    static constexpr int kFirstLineY = 67;
    static constexpr int kLineGap = 7;
    static constexpr int kClickZone = 62;
    static constexpr int kHeight = 78;
    static constexpr int kHeightTwoLines = 85;

    explicit FrameBytesView(QWidget *parent = nullptr);
    ~FrameBytesView() override;

    // frameSize -1 means the byte count; a caller that shows padding after the frame
    // passes the frame's own length, and the coverages are taken for that length.
    void setFrame(const QByteArray &bytes, const QList<FramePart> &parts,
                  const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize = -1);
    void selectPart(const QString &key);
    void clickByte(int offset);
    void setHighlight(qint64 start, qint64 length);
    void scrollToHighlight();
    // The part shown at a byte: a field or a byte of no part shows the selected part
    // when that covers the byte, so overlapping fields show the selected one.
    int partIndexAt(qint64 byte) const;

    const QByteArray &bytes() const { return m_bytes; }
    const QList<FramePart> &parts() const { return m_parts; }
    const QString &selectedKey() const { return m_selectedKey; }
    qint64 highlightStart() const { return m_highlightStart; }
    qint64 highlightLength() const { return m_highlightLength; }
    ByteCoverage shownLengthCoverage() const { return m_lengthCoverage; }
    ByteCoverage shownChecksumCoverage() const { return m_checksumCoverage; }

Q_SIGNALS:
    void partClicked(const QString &key);
    void byteClicked(int offset);
    void diagramChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int firstPartWithKey(const QString &key, bool needsLength) const;
    void scrollRangeIntoView(qint64 start, qint64 count);
    void updateScrollRange();

    QByteArray m_bytes;
    QList<FramePart> m_parts;
    QList<int> m_partIndexByByte;
    QString m_selectedKey;
    qint64 m_highlightStart = 0;
    qint64 m_highlightLength = 0;
    ByteCoverage m_lengthCoverage;
    ByteCoverage m_checksumCoverage;
};

} // namespace vtl
