/*
 * Draws a binary frame as a strip that scrolls sideways: a band of part names, a cell per byte and
 * lines under the bytes that the length and the checksum cover. setFrame works out the coverages
 * and the owner of each byte in advance; selecting, highlighting and scrolling then change a
 * little state and ask for a repaint. Painting, clicks and scrolling share one scale, byte index
 * times kBytePitch less the scroll value. diagramChanged is emitted when frame, selection or
 * highlight is set. Colours follow the theme in force when they are asked for, so whoever stores
 * one has to renew it on a theme change.
 */
#include "gui/frame/framebytesview.h"

#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/scroll/scrollbar.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>
#include <algorithm>

namespace vtl {

namespace {

bool darkTheme()
{
    return SableQt::ThemeManager::instance()->effectiveTheme() == SableQt::Theme::Dark;
}

struct KindColors
{
    QRgb light;
    QRgb dark;
};

// Indexed by the FramePartKind value, so the rows must keep the order of the kinds. The Field row
// is a placeholder that framePartColor never reads.
constexpr KindColors kKindColors[] = {
    {0xE8ECEF, 0x393E44}, // data
    {0xD7EFFA, 0x244956}, // header
    {0xF9E9A9, 0x544825}, // length
    {0xEDE1F8, 0x4B3A5D}, // fixed
    {0, 0},               // field: by tint
    {0xFBE1D3, 0x593D33}, // checksum
    {0xE0E7FA, 0x384463}, // footer
    {0xEBEBEB, 0x414144}, // padding
};

// framePartColor wraps tints with a literal 6, which must match the number of entries here.
constexpr KindColors kFieldTints[] = {
    {0xD6EEDD, 0x2C493D}, {0xCFEFE9, 0x214B49}, {0xE7ECCA, 0x454B31},
    {0xF4DFEA, 0x573948}, {0xD8E8F8, 0x2F465E}, {0xE7E1FA, 0x463D5D},
};

ByteCoverage toCoverage(const std::optional<HexByteRange> &range)
{
    // No range gives a default coverage; a range that exists is marked valid even if its length is
    // 0, so users of a coverage test both.
    if (!range)
        return {};
    return {range->start, range->length, true};
}

} // namespace

ByteCoverage lengthCoverage(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize)
{
    return toCoverage(layout.frame.lengthRange(frameSize));
}

ByteCoverage checksumCoverage(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize)
{
    return toCoverage(layout.frame.checksumRange(frameSize));
}

// The tint counts for Field only, and a kind outside the table gets the Data colour instead of
// reading past its end.
QColor framePartColor(int kind, int tint)
{
    const bool dark = darkTheme();
    KindColors colors = kKindColors[FramePartKind::Data];
    if (kind == FramePartKind::Field) {
        // Negative tints wrap the same way as positive ones.
        const int t = ((tint % 6) + 6) % 6;
        // For example tint 7 gives 1, and tint -1 gives (-1 + 6) % 6 = 5, the last entry.
        colors = kFieldTints[t];
    } else if (kind >= 0 && kind <= FramePartKind::Padding) {
        colors = kKindColors[kind];
    }
    return QColor::fromRgb(dark ? colors.dark : colors.light);
}

void applyPartSwatchStyle(QWidget *widget, int kind, int tint)
{
    if (!widget)
        return;
    // The style sheet below holds a finished colour, so kind and tint are kept as properties from
    // which the theme handler in makePartSwatch can work it out again.
    widget->setProperty("byteKind", kind);
    widget->setProperty("byteTint", tint);
    widget->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(framePartColor(kind, tint).name()));
}

QLabel *makePartSwatch(QWidget *parent, int kind, int tint)
{
    auto *swatch = new QLabel(parent);
    swatch->setFixedSize(10, 10);
    applyPartSwatchStyle(swatch, kind, tint);
    // Reads its properties back, so a caller that restyled it keeps its own colour.
    QObject::connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, swatch,
                     [swatch] {
                         applyPartSwatchStyle(swatch, swatch->property("byteKind").toInt(),
                                              swatch->property("byteTint").toInt());
                     });
    return swatch;
}

// Header and length are placed from the front, checksum and footer from the end: with a frame size
// of 10, a checksum of 2 and a footer of 1 byte, the checksum starts at 7 and the footer at 9. A
// part the layout lacks stays in the list with size 0; it then owns no byte in setFrame. The keys
// are fixed, only the labels are translated.
QList<FramePart> framePartKinds(const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize)
{
    const HexFrameLayout &l = layout.frame;
    return {
        {QStringLiteral("header"), translateText("帧头"), 0, l.headerSize, FramePartKind::Header, 0},
        {QStringLiteral("length"), translateText("长度"), l.lengthOffset, l.lengthSize, FramePartKind::Length, 0},
        {QStringLiteral("checksum"), translateText("校验"), frameSize - l.checksumSize - l.footerSize, l.checksumSize,
         FramePartKind::Checksum, 0},
        {QStringLiteral("footer"), translateText("帧尾"), frameSize - l.footerSize, l.footerSize,
         FramePartKind::Footer, 0},
    };
}

// 0 is the length line, any other value the checksum line; paintEvent lists its coverages in that
// order.
QPen coveragePen(int which)
{
    const bool dark = darkTheme();
    if (which == 0) {
        QPen pen(dark ? QColor(0x86, 0xB9, 0xF6) : QColor(0x28, 0x69, 0xB2), 3, Qt::CustomDashLine, Qt::FlatCap,
                 Qt::BevelJoin);
        // Dash lengths count in pen widths: at 3 px a dash is 6 px and a gap 4.5 px. The flat cap
        // keeps dashes from growing into the gaps.
        pen.setDashPattern({2, 1.5});
        return pen;
    }
    return QPen(dark ? QColor(0xF1, 0xA3, 0x76) : QColor(0xBB, 0x57, 0x1F), 3, Qt::SolidLine, Qt::RoundCap,
                Qt::BevelJoin);
}

FrameBytesView::FrameBytesView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("frameBytesView"));
    setFrameShape(QFrame::NoFrame);
    // Both native bars are hidden, yet the horizontal one still holds range and value for the
    // whole class; the kit's bar is bound to this area in its place.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(kBytePitch);
    auto *bar = new SableQt::ScrollBar(Qt::Horizontal, this);
    bar->bindToScrollArea(this, Qt::Horizontal);
    viewport()->setAutoFillBackground(false);
    setFixedHeight(kHeight);
    setAccessibleName(translateText("字节布局"));

    // Cells are painted at positions that depend on the scroll value, and in theme colours, so a
    // change of either redraws the viewport.
    auto repaint = [this] { viewport()->update(); };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    SableQt::ThemeManager *theme = SableQt::ThemeManager::instance();
    connect(theme, &SableQt::ThemeManager::effectiveThemeChanged, this, repaint);
    connect(theme, &SableQt::ThemeManager::accentColorChanged, this, repaint);
}

FrameBytesView::~FrameBytesView() = default;

// Replaces the frame but keeps the selected key and the highlight, which then apply to the new
// bytes. A negative frameSize means the size of bytes; another size lets the layout be worked out
// for a frame that differs in length from the bytes shown.
void FrameBytesView::setFrame(const QByteArray &bytes, const QList<FramePart> &parts,
                              const CommandEncoder::BinaryFrameLayout &layout, qint64 frameSize)
{
    m_bytes = bytes;
    m_parts = parts;
    const qint64 n = frameSize >= 0 ? frameSize : m_bytes.size();
    m_lengthCoverage = lengthCoverage(layout, n);
    m_checksumCoverage = checksumCoverage(layout, n);
    // The same condition decides in paintEvent whether a line takes a row, so the widget is as
    // high as its lines need.
    const bool twoLines = m_lengthCoverage.valid && m_checksumCoverage.valid && m_lengthCoverage.length > 0
        && m_checksumCoverage.length > 0;
    setFixedHeight(twoLines ? kHeightTwoLines : kHeight);

    // The first part in list order that covers a byte owns it.
    const qint64 count = m_bytes.size();
    // With 6 bytes, part 0 on bytes 0 to 1 and part 1 on bytes 1 to 3, the owners are 0, 0, 1, 1,
    // -1, -1. Parts that reach past either end are cut to the bytes present.
    m_partIndexByByte = QList<int>(count, -1);
    for (int j = 0; j < m_parts.size(); ++j) {
        const FramePart &part = m_parts.at(j);
        const qint64 from = std::max<qint64>(part.start, 0);
        const qint64 to = part.length > 0 ? std::min(count, part.start + part.length) : from;
        for (qint64 k = from; k < to; ++k) {
            if (m_partIndexByByte.at(k) < 0)
                m_partIndexByByte[k] = j;
        }
    }
    setAccessibleDescription(bytesToHex(m_bytes, true));
    updateScrollRange();
    viewport()->update();
    Q_EMIT diagramChanged();
}

// Scrolling asks for a part with a length, since an empty one has no bytes to show; the outline in
// paintEvent takes the first match even if it is empty.
int FrameBytesView::firstPartWithKey(const QString &key, bool needsLength) const
{
    for (int j = 0; j < m_parts.size(); ++j) {
        const FramePart &part = m_parts.at(j);
        if (part.key == key && (!needsLength || part.length != 0))
            return j;
    }
    return -1;
}

// Selects from code, so partClicked is not emitted. An empty key clears the selection; an unknown
// one is stored and simply matches no part.
void FrameBytesView::selectPart(const QString &key)
{
    m_selectedKey = key;
    const int j = firstPartWithKey(key, true);
    if (j >= 0)
        scrollRangeIntoView(m_parts.at(j).start, m_parts.at(j).length);
    viewport()->update();
    Q_EMIT diagramChanged();
}

// A slot may delete this view or give it a new frame. Hence the QPointer tests after the signals,
// the part lookup only after byteClicked has returned, and the key taken as a copy that survives a
// change of m_parts.
void FrameBytesView::clickByte(int offset)
{
    QPointer<FrameBytesView> self(this);
    Q_EMIT byteClicked(offset);
    if (!self)
        return;
    const int i = partIndexAt(offset);
    if (i < 0 || m_parts.at(i).key.isEmpty())
        return;
    const QString key = m_parts.at(i).key;
    m_selectedKey = key;
    const int j = firstPartWithKey(key, true);
    if (j >= 0)
        scrollRangeIntoView(m_parts.at(j).start, m_parts.at(j).length);
    viewport()->update();
    Q_EMIT diagramChanged();
    if (!self)
        return;
    Q_EMIT partClicked(key);
}

// Does not scroll; scrollToHighlight does that separately. A length of 0 or less draws no mark.
void FrameBytesView::setHighlight(qint64 start, qint64 length)
{
    m_highlightStart = start;
    m_highlightLength = length;
    viewport()->update();
    Q_EMIT diagramChanged();
}

void FrameBytesView::scrollToHighlight()
{
    if (m_highlightLength > 0)
        scrollRangeIntoView(m_highlightStart, m_highlightLength);
}

// The part to show for a byte, -1 for none. Normally that is its owner, but where parts overlap
// the selected one comes to the front: if A owns bytes 4 and 5 and B covers them too, selecting B
// shows them as B. Painting and clicks both ask here, so a click hits the part that is seen.
int FrameBytesView::partIndexAt(qint64 byte) const
{
    if (byte < 0 || byte >= m_partIndexByByte.size())
        return -1;
    const int i = m_partIndexByByte.at(byte);
    if (m_selectedKey.isEmpty())
        return i;
    if (i >= 0) {
        const int kind = m_parts.at(i).kind;
        // Bytes of header, length, checksum and the other frame parts are never taken over by a
        // selection; those of data, of fields or without an owner can be.
        if (kind != FramePartKind::Data && kind != FramePartKind::Field)
            return i;
    }
    for (int j = 0; j < m_parts.size(); ++j) {
        const FramePart &part = m_parts.at(j);
        if (part.key == m_selectedKey && part.start <= byte && byte < part.start + part.length)
            return j;
    }
    return i;
}

// Leaves a range alone that is fully visible, else moves its start to the left edge as far as the
// bar allows. If the pitch were 40, a view 400 px wide at value 0 would stay put for bytes 8 and
// 9, which end at 400, and go to 400 for byte 10.
void FrameBytesView::scrollRangeIntoView(qint64 start, qint64 count)
{
    QScrollBar *bar = horizontalScrollBar();
    const qint64 value = bar->value();
    if (start * kBytePitch >= value && viewport()->width() + value >= (start + count) * kBytePitch)
        return;
    bar->setValue(int(std::clamp<qint64>(start * kBytePitch, bar->minimum(), bar->maximum())));
}

void FrameBytesView::updateScrollRange()
{
    QScrollBar *bar = horizontalScrollBar();
    const int width = viewport()->width();
    bar->setPageStep(width);
    const qint64 total = qint64(m_bytes.size()) * kBytePitch;
    // A maximum of 0 means that all bytes fit, which wheelEvent relies on. The product is formed
    // in 64 bits and clamped before it becomes an int.
    bar->setRange(0, int(std::clamp<qint64>(total - width, 0, std::numeric_limits<int>::max())));
}

void FrameBytesView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < kClickZone) {
        const qint64 x = qint64(event->position().x());
        if (x >= 0) {
            // Adding the scroll value turns a view position into a strip position. Clicks below
            // kClickZone or past the last byte go to the base class.
            const qint64 byte = (x + horizontalScrollBar()->value()) / kBytePitch;
            if (byte < m_bytes.size()) {
                event->accept();
                // Must stay the last step: a slot called from here may have deleted the view.
                clickByte(int(byte));
                return;
            }
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void FrameBytesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void FrameBytesView::wheelEvent(QWheelEvent *event)
{
    // Pixel deltas from touchpads take precedence over wheel steps, and sideways movement over
    // vertical, so an ordinary wheel scrolls the strip too.
    const QPoint delta = !event->pixelDelta().isNull() ? event->pixelDelta() : event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar *bar = horizontalScrollBar();
    if (bar->maximum() != 0) {
        bar->setValue(bar->value() - step);
        // Accepted even when the bar is already at its end, so an enclosing area does not start to
        // scroll there.
        event->accept();
        return;
    }
    // Everything fits: let an enclosing scroll area have the wheel.
    event->ignore();
}

void FrameBytesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Page step and maximum both depend on the viewport's width.
    updateScrollRange();
}

void FrameBytesView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);

    const bool dark = darkTheme();
    const QColor textColor = dark ? QColor(0xF3, 0xF3, 0xF3) : QColor(0x17, 0x2B, 0x35);
    const QColor accent = SableQt::ThemeManager::instance()->accentColor();
    QFont indexFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    indexFont.setPixelSize(11);
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    valueFont.setPixelSize(15);
    valueFont.setWeight(QFont::Bold);
    QFont bandFont = font();
    bandFont.setPixelSize(12);

    const qint64 scroll = horizontalScrollBar()->value();
    const qint64 viewWidth = viewport()->width();
    const qint64 count = m_bytes.size();
    const qint64 first = scroll / kBytePitch;
    // One past the last visible byte, rounded up so a partly visible one is drawn. If the pitch
    // were 40, scroll 50 and width 100 would give first = 1 and last = 189 / 40 = 4, thus bytes 1
    // to 3.
    const qint64 last = std::min((scroll + viewWidth + kBytePitch - 1) / kBytePitch, count);
    const QRectF viewRect(0, 0, viewWidth, viewport()->height());
    auto colorOf = [this](int index) {
        if (index < 0)
            return framePartColor(FramePartKind::Data, 0);
        return framePartColor(m_parts.at(index).kind, m_parts.at(index).tint);
    };

    // Band: one run per stretch of visible bytes that show the same part.
    painter.setFont(bandFont);
    for (qint64 h = first; h < last;) {
        const int t = partIndexAt(h);
        qint64 end = h + 1;
        // Runs are compared by part index, so two neighbouring parts stay separate even with the
        // same label or colour.
        while (end < last && partIndexAt(end) == t)
            ++end;
        const QRectF r((h * kBytePitch) - scroll + 1, 0, (end - h) * kBytePitch - 2, kBandHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorOf(t));
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
        const QString label = t >= 0 ? m_parts.at(t).label : translateText("数据");
        // The label is centred in the visible piece of its run, so it stays readable while a long
        // part scrolls through.
        const QRectF textRect = r.intersected(viewRect).adjusted(4, 0, -4, 0);
        if (textRect.width() > 0) {
            const QString shown = QFontMetrics(bandFont).elidedText(label, Qt::ElideRight, int(textRect.width()));
            painter.setPen(textColor);
            painter.drawText(textRect, Qt::AlignCenter, shown);
        }
        h = end;
    }

    // Cells.
    const int selectedPart = m_selectedKey.isEmpty() ? -1 : firstPartWithKey(m_selectedKey, false);
    for (qint64 i = first; i < last; ++i) {
        const QRectF cell(i * kBytePitch - scroll + 1, kCellTop, kCellWidth, kCellHeight);
        bool outlined = false;
        if (selectedPart >= 0) {
            const FramePart &part = m_parts.at(selectedPart);
            // The outline follows the selected part's own range, even over bytes that keep another
            // part's colour.
            outlined = part.start <= i && i < part.start + part.length;
        }
        if (outlined)
            painter.setPen(QPen(accent, 2, Qt::SolidLine));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(colorOf(partIndexAt(i)));
        painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 4, 4);

        painter.setPen(textColor);
        painter.setFont(indexFont);
        painter.drawText(cell.adjusted(0, 3, 0, -19), Qt::AlignCenter, QString::number(i));
        painter.setFont(valueFont);
        painter.drawText(cell.adjusted(0, 15, 0, -2), Qt::AlignCenter,
                         QStringLiteral("%1").arg(quint8(m_bytes.at(i)), 2, 16, QLatin1Char('0')).toUpper());

        if (m_highlightStart <= i && i < m_highlightStart + m_highlightLength) {
            painter.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
            const qreal y = cell.bottom() - 2;
            painter.drawLine(QPointF(cell.left() + 7, y), QPointF(cell.right() - 7, y));
        }
    }

    // Coverage lines; an invalid or empty coverage takes no place.
    qreal y = kFirstLineY;
    const ByteCoverage coverages[] = {m_lengthCoverage, m_checksumCoverage};
    for (int which = 0; which < 2; ++which) {
        const ByteCoverage &c = coverages[which];
        if (!c.valid || c.length == 0)
            continue;
        // Only the visible stretch is drawn; with d >= e the coverage is scrolled out of view.
        const qint64 d = std::max(first, c.start);
        const qint64 e = std::min(c.start + c.length, last);
        if (d < e) {
            painter.setPen(coveragePen(which));
            painter.drawLine(QPointF(d * kBytePitch - scroll + 3, y), QPointF(e * kBytePitch - scroll - 3, y));
        }
        // Moves on even if nothing was drawn, so the checksum line keeps its row while the length
        // line is out of view.
        y += kLineGap;
    }
}

} // namespace vtl
