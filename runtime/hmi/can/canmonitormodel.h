#pragma once

#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/common/datasource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace vtl {

class CanLink;
class CanSignalSet;

// One line of the CAN monitor: a whole identifier (summary) or one frame (scrolling log).
struct CanMonitorRow
{
    DataSource source;
    QString linkDescription;
    QString channelText;
    bool sent = false;
    quint32 id = 0;
    bool extended = false;
    QString name;
    CanFrame frame; // the latest frame
    std::shared_ptr<const CanSignalSet> signalSet;
    QString signalsText; // decoded at hand-over, so scrolling never decodes
    quint64 count = 0;
    quint64 sequence = 0;
    qint64 lastTimeMs = 0;
    std::array<double, 10> intervalsMs{};
    int intervalPos = 0;
    int intervalCount = 0;
    bool changed = false;

    bool isTransportPayload() const { return frame.transportFrames != 0; }
    double averagePeriodMs() const;
    // Lines of 8 bytes; above 96 bytes the first 88 and a line "…".
    QString payloadText() const;
    // Lines the data cell needs, 1-12.
    int lineCount() const;
    void mergeFrame(const CanFrame &frame, const std::shared_ptr<const CanSignalSet> &signalSet);
};

// Summary rows are kept apart by link, identifier, direction and transport payload.
struct CanMonitorKey
{
    quint64 token = 0;
    quint64 bits = 0;

    static CanMonitorKey of(const CanMonitorRow &row);
    static CanMonitorKey of(quint64 token, const CanFrame &frame, bool sent);
    bool operator==(const CanMonitorKey &o) const { return token == o.token && bits == o.bits; }
};

size_t qHash(const CanMonitorKey &key, size_t seed = 0) noexcept;

// Identifier, standard before extended, received before sent, single frames before
// payloads, then card id and token.
bool rowOrderLess(const CanMonitorRow &a, const CanMonitorRow &b);

// The "通道" text of a row; link may be null.
QString deviceChannelText(const CanLink *link, const DataSource &source);

// Collects frames cheaply and hands them to the view in batches (refresh).
class CanMonitorModel : public QAbstractTableModel
{
public:
    enum Column {
        SequenceColumn = 0,
        TimeColumn,
        IdColumn,
        DirectionColumn,
        TypeColumn,
        LengthColumn,
        DataColumn,
        PeriodColumn,
        CountColumn,
        NameColumn,
        ChannelColumn,
        SignalsColumn,
    };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int LineCountRole = Qt::UserRole + 1;
    static constexpr int DefaultRowLimit = 1000;
    static constexpr int MaxRowLimit = 50000;

    explicit CanMonitorModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // One batch of one link (may be null); nothing is announced to the view.
    void addFrames(const CanLink *link, const QList<CanFrame> &frames, bool sent,
                   const DataSource &source);
    // Hands everything collected since the last call to the view; true when anything was.
    bool refresh();
    void setScrollingLog(bool on);
    // Kept within 1-50000.
    void setRowLimit(int limit);
    void setShowSignals(bool on);
    void clear();
    // The successor of a frozen view (scrolling log): shares the rows, takes the pending frames.
    CanMonitorModel *detachCopy(QObject *parent);

    const CanMonitorRow &row(int position) const { return m_rows.at(position); }
    const QList<CanMonitorRow> &rows() const { return m_rows; }
    int rowLimit() const { return m_maxRows; }
    int shownRowCount() const { return int(m_rows.size()); }
    int pendingFrameCount() const { return int(m_pendingFrames.size()); }
    int pendingRowCount() const { return int(m_pendingRows.size()); }
    quint64 lastSequence() const { return m_lastSequence; }
    bool isScrollingLog() const { return m_scrollingLog; }
    bool showsSignals() const { return m_showSignals; }
    bool isDirty() const { return m_dirty; }
    // Position of a summary key in rows(), -1 when not shown.
    int indexOf(const CanMonitorKey &key) const { return m_keyIndex.value(key, -1); }

private:
    CanMonitorRow newRow(const CanLink *link, const DataSource &source, bool sent,
                         const CanFrame &frame) const;
    void refreshSignals(CanMonitorRow &row) const;
    void trimRows();
    void rebuildIndex();
    void evictOldestPendingRow();

    QList<CanMonitorRow> m_rows;
    QHash<CanMonitorKey, int> m_keyIndex;
    QHash<CanMonitorKey, CanMonitorRow> m_pendingRows;
    std::deque<CanMonitorRow> m_pendingFrames;
    // Pending summary rows by the sequence they had when touched, oldest first; an entry
    // whose row moved on is stale and skipped, so eviction needs no scan of the hash.
    std::deque<std::pair<quint64, CanMonitorKey>> m_pendingAge;
    int m_maxRows = DefaultRowLimit;
    quint64 m_lastSequence = 0;
    bool m_scrollingLog = false;
    bool m_showSignals = false;
    bool m_dirty = false;
};

// One term of the identifier filter: a range, an exact identifier with its text, or text.
struct CanMonitorFilterTerm
{
    std::optional<QList<CanIdRange>> ranges;
    std::optional<CanId> exactId;
    QString text; // emptied for a range that failed: such a term matches nothing
};

// error may be null; a message is written only into an empty error.
QList<CanMonitorFilterTerm> parseCanIdFilter(const QString &text, QString *error);

class CanMonitorProxy : public QSortFilterProxyModel
{
public:
    enum TypeFilter { AllTypes = 0, DataFrames, RemoteFrames, FdFrames, TransportPayloads };

    explicit CanMonitorProxy(QObject *parent = nullptr);

    void setFilter(const QList<CanMonitorFilterTerm> &terms, int typeFilter);
    // The filter applied to a row of any model (an export reads a model the proxy may not show).
    bool acceptsRow(const CanMonitorModel &model, int sourceRow) const;

    const QList<CanMonitorFilterTerm> &terms() const { return m_terms; }
    int typeFilter() const { return m_typeFilter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QList<CanMonitorFilterTerm> m_terms;
    int m_typeFilter = AllTypes;
};

} // namespace vtl
