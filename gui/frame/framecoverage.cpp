/*
 * Turns the layout of one binary frame into words and coloured parts: which bytes the length field
 * counts, which the checksum runs over, and which template piece filled which bytes. showFrame
 * gets both byte ranges from the coverage functions, coverageText writes a range with a short HEX
 * sample, and addCoverageRow puts each label beside a drawn sample of the line it explains.
 * templatePieceParts needs no widget and works from sizes alone. Offsets count from byte 0 of the
 * whole frame.
 */
#include "gui/frame/framecoverage.h"

#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "gui/frame/framebytesview.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"

#include <QBoxLayout>
#include <QPainter>

namespace vtl {

namespace {

// The legend of a line that the byte strip draws under its cells.
class CoverageMarker : public QWidget
{
public:
    CoverageMarker(int line, QWidget *parent)
        : QWidget(parent),
          m_line(line)
    {
        setFixedSize(20, 5);
        // The pen is fetched anew in each paint, so a theme change needs no more than a repaint.
        connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
                [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(coveragePen(m_line));
        const int y = height() / 2;
        painter.drawLine(2, y, width() - 2, y);
    }

private:
    int m_line;
};

constexpr int kShownCoverageBytes = 12;

} // namespace

// The end is inclusive: start 4 and count 14 give 4–17. A count of 0 would put the end before the
// start, so coverageText deals with an empty coverage first.
QString frameByteRangeText(qint64 start, qint64 count)
{
    if (count == 1)
        return translateText("整帧字节 %1").arg(start);
    return translateText("整帧字节 %1–%2").arg(QString::number(start), QString::number(start + count - 1));
}

// In the pattern, %1 takes the range and %2 the HEX text. coverage.valid is not looked at here;
// the caller checks it.
QString coverageText(const QByteArray &bytes, const ByteCoverage &coverage, const QString &pattern,
                     const QString &zeroText)
{
    if (coverage.length == 0)
        return zeroText;
    const qint64 shown = std::min<qint64>(coverage.length, kShownCoverageBytes);
    QString hex = bytesToHex(bytes.mid(coverage.start, shown), true);
    if (coverage.length > kShownCoverageBytes)
        hex += QStringLiteral(" \u2026");
    return pattern.arg(frameByteRangeText(coverage.start, coverage.length), hex);
}

QList<FramePart> templatePieceParts(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameLength,
                                    qint64 byteCount, const QList<TemplatePieceSize> &pieces)
{
    QList<FramePart> parts = framePartKinds(layout, frameLength);
    if (frameLength < byteCount)
        parts.append({QString(), translateText("补齐"), frameLength, byteCount - frameLength, FramePartKind::Padding, 0});

    const HexFrameLayout &l = layout.frame;
    qint64 total = 0;
    for (const TemplatePieceSize &piece : pieces) {
        // A negative size is refused before the sum, where it could cancel out against another
        // piece.
        if (piece.size < 0)
            return parts;
        total += piece.size;
    }
    // A 12-byte frame with a 2-byte header, 1 length byte, 1 checksum byte and a 2-byte footer
    // leaves 6 bytes for the pieces. On any other sum, only the layout's parts and the padding are
    // returned.
    if (total != frameLength - l.headerSize - l.lengthSize - l.checksumSize - l.footerSize)
        return parts;

    qint64 b = l.headerSize;
    for (int i = 0; i < pieces.size(); ++i) {
        const TemplatePieceSize &piece = pieces.at(i);
        qint64 size = piece.size;
        if (size <= 0)
            continue;
        const bool variable = !piece.label.isEmpty();
        const int kind = variable ? FramePartKind::Field : FramePartKind::Fixed;
        const int tint = variable ? i : 0;
        // The index counts skipped empty pieces too, so a key keeps pointing at the same piece.
        // Both halves of a split piece share one key.
        const QString key = QStringLiteral("field:%1").arg(i);
        const QString label = variable ? QLatin1Char('{') + piece.label + QLatin1Char('}') : translateText("固定");
        // The length field sits inside this piece's bytes: the piece goes on after it.
        if (l.lengthSize > 0 && l.lengthOffset >= b && l.lengthOffset < b + size) {
            if (l.lengthOffset > b)
                parts.append({key, label, b, l.lengthOffset - b, kind, tint});
            // With b at 2, a piece of 4 bytes and a 1-byte length field at offset 3, byte 2
            // becomes the first half; size drops to 3 and b moves to 4, so the second half is
            // bytes 4 to 6. A field exactly at b gives no first half and only pushes the piece
            // back.
            size -= l.lengthOffset - b;
            b = l.lengthOffset + l.lengthSize;
        }
        parts.append({key, label, b, size, kind, tint});
        b += size;
    }
    return parts;
}

QLabel *addCoverageRow(QBoxLayout *layout, int line, const QString &objectName)
{
    auto *row = new QWidget(layout->parentWidget());
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    rowLayout->addWidget(new CoverageMarker(line, row));
    // The row has to stay the label's direct parent, since showFrame hides the marker through
    // parentWidget().
    auto *label = new SableQt::BodyLabel(row);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    rowLayout->addWidget(label, 1);
    layout->addWidget(row);
    return label;
}

FrameCoveragePreview::FrameCoveragePreview(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_lengthLabel = addCoverageRow(layout, 0, QStringLiteral("frameLengthCoverage"));
    m_checksumLabel = addCoverageRow(layout, 1, QStringLiteral("frameChecksumCoverage"));
    m_valuesLabel = new SableQt::BodyLabel(this);
    m_valuesLabel->setObjectName(QStringLiteral("frameChecksumValues"));
    m_valuesLabel->setWordWrap(true);
    layout->addWidget(m_valuesLabel);
    hide();
}

FrameCoveragePreview::~FrameCoveragePreview() = default;

// bytes has to be the frame alone: the checksum is located from the end, so padding after the
// frame would shift it.
void FrameCoveragePreview::showFrame(const QByteArray &bytes, const CommandEncoder::BinaryFrameLayout &layout,
                                     const QByteArray &computedChecksum)
{
    const qint64 n = bytes.size();
    const ByteCoverage length = lengthCoverage(layout, n);
    const ByteCoverage checksum = checksumCoverage(layout, n);
    // The label's row holds the marker too; it goes with the label.
    m_lengthLabel->parentWidget()->setVisible(length.valid);
    m_checksumLabel->parentWidget()->setVisible(checksum.valid);
    m_valuesLabel->setVisible(checksum.valid);
    if (length.valid)
        m_lengthLabel->setText(coverageText(bytes, length, tr("长度覆盖 · %1 · %2"), tr("长度覆盖 · 0 字节")));
    setVisible(length.valid || checksum.valid);
    if (!checksum.valid)
        return;

    m_checksumLabel->setText(coverageText(bytes, checksum, tr("参与校验 · %1 · %2"), tr("参与校验 · 0 字节")));
    const qint64 size = layout.frame.checksumSize;
    // The checksum sits right before the footer: in 12 bytes with a 2-byte checksum and a 2-byte
    // footer it starts at 8.
    const qint64 p = n - layout.frame.footerSize - size;
    const QByteArray carried = bytes.mid(p, size);
    QString text;
    // Stays false when there is no computed value, so a value that was only written takes the same
    // colours as a matching one.
    bool mismatch = false;
    if (computedChecksum.isEmpty()) {
        text = tr("写入校验值 %1 · %2").arg(bytesToHex(carried, true), frameByteRangeText(p, size));
    } else {
        mismatch = carried != computedChecksum;
        text = tr("报文值 %1 · 计算值 %2 · %3")
                   .arg(bytesToHex(carried, true), bytesToHex(computedChecksum, true),
                        mismatch ? tr("校验值不匹配") : tr("校验通过"));
    }
    // value() gives an empty name for an index outside the list, where at() would assert.
    const QString kind = translateString(checksumNames().value(layout.frame.checksumKind));
    m_valuesLabel->setText(kind + QStringLiteral(" · ") + text);
    if (mismatch)
        m_valuesLabel->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    else
        m_valuesLabel->setTextColor(QColor(0x16, 0x66, 0x3B), QColor(0x72, 0xD4, 0x99));
}

} // namespace vtl
