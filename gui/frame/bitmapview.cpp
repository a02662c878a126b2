/*
 * Fills a table of eight bit columns from a small model and converts between cells and bit
 * numbers. showMessage turns a signal into ranges of one bit and hands over to showRanges, which
 * updates the model through setContent and then scrolls to the focus bit. The model keeps its own
 * copies, so the payload pointer is needed during the call only. The formula row * 8 + 7 - column
 * recurs in the cell text, the colouring and the reported clicks, and must stay the inverse of the
 * one in showRanges.
 */
#include "gui/frame/bitmapview.h"

#include "core/can/cansignaldef.h"
#include "gui/frame/framebytesview.h"
#include "kit/common/stylesheet.h"
#include "kit/components/scroll/scrollarea.h"

#include <QBrush>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>

namespace vtl {

BitMapView::Model::Model(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int BitMapView::Model::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_byteCount;
}

int BitMapView::Model::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 8;
}

// A bit of the payload, a dash where the payload is shorter than the table, or the bit number
// without a payload. Byte 0xA0 gives 1, 0, 1 in columns 0 to 2; row 1, column 2 without a payload
// gives 8 + 7 - 2 = 13.
QString BitMapView::Model::cellText(int row, int column) const
{
    if (row < m_payload.size())
        return (quint8(m_payload.at(row)) >> (7 - column)) & 1 ? QStringLiteral("1") : QStringLiteral("0");
    if (m_hasPayload)
        return QStringLiteral("\u2014");
    return QString::number(row * 8 + 7 - column);
}

QVariant BitMapView::Model::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.model() != this)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const int bit = row * 8 + 7 - column;
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // A range may run across rows: first bit 4 with count 8 colours columns 0 to 3 of row 0
        // and columns 4 to 7 of row 1. A bit in no range returns nothing, which leaves the
        // alternating row colour visible.
        for (const Range &range : m_ranges) {
            if (range.firstBit <= bit && bit < range.firstBit + range.bitCount)
                return QBrush(range.color);
        }
        return QVariant();
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // Model has no Q_OBJECT, so a bare tr() would look the text up in the context of its Qt
        // base class.
        return BitMapView::tr("第 %1 位 · %2").arg(QString::number(bit), cellText(row, column));
    default:
        return QVariant();
    }
}

QVariant BitMapView::Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return QStringLiteral("B%1").arg(7 - section);
    if (section >= 0 && section < m_payload.size()) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed; the
        // padding makes 0x0A read 0A.
        const QString hex = QStringLiteral("%1").arg(quint8(m_payload.at(section)), 2, 16, QLatin1Char('0')).toUpper();
        return BitMapView::tr("字节 %1 · %2").arg(QString::number(section), hex);
    }
    return BitMapView::tr("字节 %1").arg(section);
}

void BitMapView::Model::setContent(int byteCount, const QByteArray *payload, const QList<Range> &ranges)
{
    // Only a new row count needs a reset. It must begin before the first member changes and end
    // after the last, since views read the model again when it ends.
    const bool resized = byteCount != m_byteCount;
    if (resized)
        beginResetModel();
    m_byteCount = byteCount;
    m_payload = payload ? *payload : QByteArray();
    m_hasPayload = payload != nullptr;
    m_ranges = ranges;
    if (resized) {
        endResetModel();
        return;
    }
    // Same rows: announce a change so the view keeps its current cell and scroll position.
    if (m_byteCount > 0) {
        // dataChanged does not cover headers, and the row headers show byte values. With no rows
        // there is nothing to announce.
        Q_EMIT headerDataChanged(Qt::Vertical, 0, m_byteCount - 1);
        Q_EMIT dataChanged(index(0, 0), index(m_byteCount - 1, 7));
    }
}

BitMapView::BitMapView(QWidget *parent)
    : SableQt::TableView(parent),
      m_model(new Model(this))
{
    setModel(m_model);
    setAccessibleName(tr("报文位图"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(false);
    setBorderVisible(true);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The table is never sorted: without the room the kit's header keeps for sort arrows,
    // "B7" to "B0" fit the narrowest (32 px) column.
    const QString sheet = QStringLiteral("QTableView::item { padding-left: 2px; padding-right: 2px; }"
                                         " QHeaderView::down-arrow:horizontal, QHeaderView::up-arrow:horizontal"
                                         " { image: none; width: 0px; margin: 0px; }");
    SableQt::setCustomStyleSheet(this, sheet, sheet);
    // Columns share the width evenly, but at less than 8 * 32 = 256 px they stop shrinking and the
    // table scrolls sideways.
    horizontalHeader()->setMinimumSectionSize(32);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    scrollDelegate()->setSmoothMode(SableQt::SmoothMode::NoSmooth);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT bitClicked(index.row() * 8 + 7 - index.column());
    });
}

void BitMapView::showRanges(int byteCount, const QByteArray *payload, const QList<Range> &ranges, int focusBit)
{
    m_model->setContent(byteCount, payload, ranges);
    // A negative focus bit, or one beyond the last row, leaves the scroll position alone. Bit 13
    // lies in row 13 / 8 = 1 and column 7 - 13 % 8 = 2.
    if (focusBit >= 0 && focusBit / 8 < byteCount) {
        // After a reset the scroll range is only known once the rows are laid out.
        executeDelayedItemsLayout();
        scrollTo(m_model->index(focusBit / 8, 7 - focusBit % 8), QAbstractItemView::EnsureVisible);
    }
}

void BitMapView::showMessage(int byteCount, const QByteArray *payload, const CanSignalDef *signal, int focusBit)
{
    QList<Range> ranges;
    if (signal) {
        const QColor color = framePartColor(FramePartKind::Field, 1);
        // One range per bit, so a signal whose bits do not follow one another in this numbering
        // needs no special case.
        for (int bit : signal->bitPositions())
            ranges.append({bit, 1, color});
    }
    showRanges(byteCount, payload, ranges, focusBit);
}

void BitMapView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // Selection is off, but the view still has a current cell that the arrow keys move through the
    // base class; these keys report that cell as a click would.
    if (current.isValid() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        Q_EMIT bitClicked(current.row() * 8 + 7 - current.column());
        return;
    }
    SableQt::TableView::keyPressEvent(event);
}

} // namespace vtl
