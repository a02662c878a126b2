#pragma once

#include "kit/components/view/itemviews.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QList>

namespace vtl {

struct CanSignalDef;

// A message bit by bit: one row per byte, most significant bit on the left. Bit number
// = byte index x 8 + bit position, position 0 the least significant. Read-only; a click
// or Space / Return / Enter on a cell reports its bit.
class BitMapView : public SableQt::TableView
{
    Q_OBJECT

public:
    // Bits first <= b < first + count in one colour; the first range that covers a bit wins.
    struct Range
    {
        int firstBit = 0;
        int bitCount = 0;
        QColor color;
    };

    class Model : public QAbstractTableModel
    {
    public:
        explicit Model(QObject *parent = nullptr);

        int rowCount(const QModelIndex &parent = QModelIndex()) const override;
        int columnCount(const QModelIndex &parent = QModelIndex()) const override;
        QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        // A null payload means none was supplied: the cells then show bit numbers.
        void setContent(int byteCount, const QByteArray *payload, const QList<Range> &ranges);

    private:
        QString cellText(int row, int column) const;

        int m_byteCount = 0;
        bool m_hasPayload = false;
        QByteArray m_payload;
        QList<Range> m_ranges;
    };

    explicit BitMapView(QWidget *parent = nullptr);

    // Replaces the content, then scrolls the focus bit's cell into view when it lies in it.
    void showRanges(int byteCount, const QByteArray *payload, const QList<Range> &ranges, int focusBit);
    // The bits of one CAN signal in the field colour; none for a null signal.
    void showMessage(int byteCount, const QByteArray *payload, const CanSignalDef *signal, int focusBit);

Q_SIGNALS:
    void bitClicked(int bit);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Model *m_model;
};

} // namespace vtl
