/*
 * Shows one frame as a byte strip or as a bit table and keeps the table in step with the strip.
 * The strip owns the bytes, the parts and the selection; refreshBits reads them from there when
 * the strip reports a change, the theme changes or the selector switches. A click on a bit is
 * passed to the strip as a click on its byte, and the table follows from the strip's signal. The
 * last shown range is kept so that the table scrolls only when the range moves.
 */
#include "gui/frame/framediagram.h"

#include "gui/frame/bitmapview.h"
#include "gui/frame/framebytesview.h"
#include "kit/common/thememanager.h"
#include "kit/components/navigation/pivot.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <algorithm>

namespace vtl {

FrameDiagram::FrameDiagram(QWidget *parent, QBoxLayout *headerLayout)
    : QWidget(parent),
      m_bytesView(new FrameBytesView(this)),
      m_bitView(new BitMapView(this)),
      m_selector(new SableQt::SegmentedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_selector->setObjectName(QStringLiteral("frameDiagramMode"));
    m_selector->addItem(QStringLiteral("bytes"), tr("字节"));
    m_selector->addItem(QStringLiteral("bits"), tr("位图"));
    m_selector->setCurrentItem(QStringLiteral("bytes"));
    if (headerLayout)
        headerLayout->addWidget(m_selector, 0, Qt::AlignLeft);
    else
        layout->addWidget(m_selector, 0, Qt::AlignLeft);

    layout->addWidget(m_bytesView);
    m_bitView->setObjectName(QStringLiteral("hexFrameBits"));
    m_bitView->verticalHeader()->setDefaultSectionSize(20);
    m_bitView->hide();
    layout->addWidget(m_bitView);

    connect(m_selector, &SableQt::Pivot::currentItemChanged, this, [this](const QString &key) {
        const bool bits = key == QLatin1String("bits");
        // Visibility changes before refreshBits runs, because that returns at once while the table
        // is hidden.
        m_bytesView->setVisible(!bits);
        m_bitView->setVisible(bits);
        // A new showing scrolls to the selection again.
        m_lastBitStart = 0;
        m_lastBitLength = 0;
        refreshBits();
    });
    connect(m_bytesView, &FrameBytesView::diagramChanged, this, &FrameDiagram::refreshBits);
    // Integer division finds the byte: bits 8 to 15 all belong to byte 1.
    connect(m_bitView, &BitMapView::bitClicked, this, [this](int bit) { m_bytesView->clickByte(bit / 8); });
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            &FrameDiagram::refreshBits);
}

FrameDiagram::~FrameDiagram() = default;

void FrameDiagram::refreshBits()
{
    // isHidden, not isVisible: the diagram itself may not be on screen yet.
    if (m_bitView->isHidden())
        return;
    // The strip's highlight is the fallback. A selected part replaces it, and of several parts
    // with the same key only the first one that has bytes is marked.
    qint64 start = m_bytesView->highlightStart();
    qint64 length = m_bytesView->highlightLength();
    int kind = FramePartKind::Field;
    int tint = 1;
    const QString &key = m_bytesView->selectedKey();
    if (!key.isEmpty()) {
        for (const FramePart &part : m_bytesView->parts()) {
            if (part.key == key && part.length > 0) {
                start = part.start;
                length = part.length;
                kind = part.kind;
                tint = part.tint;
                break;
            }
        }
    }

    QList<BitMapView::Range> ranges;
    if (length > 0)
        ranges.append({int(start * 8), int(length * 8), framePartColor(kind, tint)});
    const bool moved = start != m_lastBitStart || length != m_lastBitLength;
    // A part at byte 3 has focus bit 24. An unchanged range, as after a theme change, passes -1
    // and so names no bit to scroll to.
    const int focusBit = length > 0 && moved ? int(start * 8) : -1;
    const QByteArray bytes = m_bytesView->bytes();
    // The height first: the scroll to the focus bit is measured against it.
    const int rows = std::clamp(int(bytes.size()), 1, 9);
    m_bitView->setFixedHeight(m_bitView->verticalHeader()->defaultSectionSize() * rows
                              + m_bitView->horizontalHeader()->sizeHint().height() + 2 * m_bitView->frameWidth());
    // The remembered range is updated after this call, since the test for a moved range needs the
    // old one.
    m_bitView->showRanges(int(bytes.size()), &bytes, ranges, focusBit);
    m_lastBitStart = start;
    m_lastBitLength = length;
}

} // namespace vtl
