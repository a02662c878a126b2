/*
 * Holds CAN frames as table rows, either as a summary with one row per key or as a log with one
 * row per frame, and filters them through a proxy. addFrames() collects: new rows wait in pending
 * containers, while summary rows already shown are updated in place. Views learn of it when
 * refresh() moves the pending rows over and emits the model signals, so refresh() has to follow
 * for new frames to appear. A running sequence number records age and decides which rows go when
 * the row limit is reached. In summary mode the rows stay sorted by rowOrderLess(), and a key
 * index holds their positions.
 */
#include "runtime/hmi/can/canmonitormodel.h"

#include "comm/can/canlink.h"
#include "core/can/canadaptercaps.h"
#include "core/can/canreceivefilter.h"
#include "core/can/cansignalset.h"
#include "core/parsing/hextext.h"
#include "runtime/capturewriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <vector>

namespace vtl {

namespace {

// payloadText() and lineCount() both build on these limits, so the text and the row height agree
// only while they share them.
constexpr int kBytesPerLine = 8;
constexpr int kMaxLines = 12;
constexpr int kWholePayloadBytes = kBytesPerLine * kMaxLines; // 96
// New summary keys of one hand-over announced one by one; above that the model resets.
constexpr int kMaxSingleInsertions = 256;

QString trCanLink(const char *text)
{
    return QCoreApplication::translate("CanLink", text);
}

QString messageNameOf(const std::shared_ptr<const CanSignalSet> &set, quint32 id, bool extended)
{
    return set ? set->messageName(CanId{id, extended}) : QString();
}

// Each added frame gets the next sequence number, so a higher number means a more recent row.
bool lessBySequence(const CanMonitorRow &a, const CanMonitorRow &b)
{
    return a.sequence < b.sequence;
}

} // namespace

// ---- row ----

double CanMonitorRow::averagePeriodMs() const
{
    // The ring fills from slot 0, so the first intervalCount slots are the valid ones, both before
    // and after it wraps. That holds only while intervalPos and intervalCount are reset together.
    if (intervalCount <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < intervalCount; ++i)
        sum += intervalsMs[size_t(i)];
    return sum / intervalCount;
}

QString CanMonitorRow::payloadText() const
{
    if (frame.remote)
        return QString();
    const QByteArray &data = frame.data;
    const int shown = data.size() > kWholePayloadBytes ? kWholePayloadBytes - kBytesPerLine
                                                       : int(data.size());
    QStringList lines;
    for (int at = 0; at < shown; at += kBytesPerLine)
        lines << bytesToHex(data.mid(at, std::min(kBytesPerLine, shown - at)), true);
    if (data.size() > kWholePayloadBytes)
        lines << QString(QChar(0x2026));
    return lines.join(QLatin1Char('\n'));
}

// Has to match payloadText() without building the text. 9 bytes give (9 + 7) / 8 = 2 lines, an
// empty payload still takes 1, and 100 bytes give 13, cut to the 12 lines shown.
int CanMonitorRow::lineCount() const
{
    if (frame.remote)
        return 1;
    return std::clamp(int((frame.data.size() + kBytesPerLine - 1) / kBytesPerLine), 1, kMaxLines);
}

// Takes a further frame into the row. The row's id and extended must be set before, as the name
// lookup uses them, and the caller assigns the sequence number.
void CanMonitorRow::mergeFrame(const CanFrame &next, const std::shared_ptr<const CanSignalSet> &set)
{
    const qint64 stamp = next.timestampMs;
    // An interval needs an earlier positive timestamp and a clock that did not step back. Stamps
    // 1000, 1010, 1005, 1015 record 10 and 10; the step back is skipped, but 1005 becomes the new
    // base.
    if (lastTimeMs > 0 && stamp >= lastTimeMs) {
        intervalsMs[size_t(intervalPos)] = double(stamp - lastTimeMs);
        intervalPos = (intervalPos + 1) % int(intervalsMs.size());
        intervalCount = std::min(intervalCount + 1, int(intervalsMs.size()));
    }
    lastTimeMs = stamp;
    frame = next;
    signalSet = set;
    name = messageNameOf(signalSet, id, extended);
    ++count;
    // Tells refresh() to decode this row's signals again and to include it in the changed range.
    changed = true;
}

// ---- key and order ----

CanMonitorKey CanMonitorKey::of(quint64 token, const CanFrame &frame, bool sent)
{
    CanMonitorKey key;
    key.token = token;
    // Packs the flags around the id: bit 0 transport payload, bit 1 sent, the id from bit 2, and
    // bit 34 extended, above a full 32-bit id. A received standard frame 0x123 gives 0x48C; the
    // same frame sent gives 0x48E.
    key.bits = (quint64(frame.extended) << 34) | (quint64(frame.id) << 2) | (quint64(sent) << 1)
               | quint64(frame.transportFrames != 0);
    return key;
}

// Must give a row the same key as its frames got from the other overload: the index is built from
// rows but searched by frame.
CanMonitorKey CanMonitorKey::of(const CanMonitorRow &row)
{
    CanMonitorKey key;
    key.token = row.source.token;
    key.bits = (quint64(row.extended) << 34) | (quint64(row.id) << 2) | (quint64(row.sent) << 1)
               | quint64(row.isTransportPayload());
    return key;
}

size_t qHash(const CanMonitorKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.token, key.bits);
}

// Order of the summary: id, standard before extended, received before sent, plain before
// transport, then card. The token comes last, so rows with different keys never tie. refresh()
// finds insertion places by binary search with this order, so the rows must always be sorted by
// it.
bool rowOrderLess(const CanMonitorRow &a, const CanMonitorRow &b)
{
    if (a.id != b.id)
        return a.id < b.id;
    if (a.extended != b.extended)
        return !a.extended;
    if (a.sent != b.sent)
        return !a.sent;
    if (a.isTransportPayload() != b.isTransportPayload())
        return !a.isTransportPayload();
    const int card = QString::compare(a.source.cardId, b.source.cardId, Qt::CaseSensitive);
    if (card != 0)
        return card < 0;
    return a.source.token < b.source.token;
}

// ---- channel text ----

QString deviceChannelText(const CanLink *link, const DataSource &source)
{
    // A subchannel named by the source wins over anything the link's settings say; without a link
    // only the card id is left.
    if (!source.subchannel.isEmpty())
        return source.subchannel;
    if (!link)
        return source.cardId;
    const CanSettings &settings = link->settings();
    const QString device = settings.device.trimmed();
    if (settings.adapter == kAdapterZlg) {
        // A device index below 1 is left out: index 0 with channel 1 reads "CAN1", index 2 with
        // channel 1 reads "#2 CAN1".
        if (settings.deviceIndex < 1)
            return QStringLiteral("CAN%1").arg(settings.channelIndex);
        return QStringLiteral("#%1 CAN%2").arg(settings.deviceIndex).arg(settings.channelIndex);
    }
    if (settings.adapter == kAdapterPcan) {
        if (!device.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            return device.isEmpty() ? QStringLiteral("PCAN") : device;
        // PCAN numbers its USB handles in two blocks: 0x51 to 0x58 are USB1 to USB8, and 0x509 to
        // 0x510 are USB9 to USB16, as 0x510 - 0x500 is 16. Any other value is shown as stored.
        bool ok = false;
        const uint value = device.mid(2).toUInt(&ok, 16);
        if (ok && value >= 0x51 && value <= 0x58)
            return QStringLiteral("USB%1").arg(value - 0x50);
        if (ok && value >= 0x509 && value <= 0x510)
            return QStringLiteral("USB%1").arg(value - 0x500);
        return device;
    }
    if (settings.adapter == kAdapterVirtual) {
        if (device.isEmpty() || device.compare(QLatin1String("loopback"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("vcan");
        return device;
    }
    return device.isEmpty() ? link->description() : device;
}

// ---- model: read side ----

CanMonitorModel::CanMonitorModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int CanMonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CanMonitorModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Lowering the count hides the last column, so the optional signals column has to keep the
    // highest number.
    return m_showSignals ? 12 : 11;
}

QVariant CanMonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0
        || index.column() >= columnCount())
        return QVariant();
    const CanMonitorRow &r = m_rows.at(index.row());
    const int column = index.column();

    switch (role) {
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case LineCountRole:
        return r.lineCount();
    case Qt::ToolTipRole:
        if (column == ChannelColumn) {
            // Joins the parts that exist, such as "card · subchannel / link"; an empty card id and
            // subchannel leave the link description without a leading separator.
            QString tip = r.source.cardId;
            if (!r.source.subchannel.isEmpty())
                tip += QStringLiteral(" · ") + r.source.subchannel;
            if (!r.linkDescription.isEmpty())
                tip = tip.isEmpty() ? r.linkDescription : tip + QStringLiteral(" / ") + r.linkDescription;
            return tip;
        }
        if (column == DataColumn && r.frame.data.size() > kWholePayloadBytes)
            return trCanLink("双击查看完整报文（%1 字节）").arg(r.frame.data.size());
        if (column == SignalsColumn && !r.signalsText.isEmpty())
            return r.signalsText;
        return QVariant();
    case Qt::DisplayRole:
        switch (column) {
        case SequenceColumn:
            return QString::number(r.sequence);
        case TimeColumn:
            // A timestamp of 0 or less counts as no time and leaves the cell empty.
            return r.frame.timestampMs > 0
                       ? QDateTime::fromMSecsSinceEpoch(r.frame.timestampMs).toString(QStringLiteral("HH:mm:ss.zzz"))
                       : QString();
        case IdColumn:
            return formatCanId(r.id, r.extended);
        case DirectionColumn:
            return r.sent ? trCanLink("发") : trCanLink("收");
        case TypeColumn:
            return canFrameTypeText(r.frame);
        case LengthColumn:
            return int(r.frame.data.size());
        case DataColumn:
            return r.payloadText();
        case PeriodColumn:
            return r.intervalCount > 0 ? QString::number(r.averagePeriodMs(), 'f', 1) : QString();
        case CountColumn:
            // The fixed locale groups thousands the same way on every system: 12345 reads
            // "12,345".
            return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(r.count));
        case NameColumn:
            return r.name;
        case ChannelColumn:
            return r.channelText;
        case SignalsColumn:
            return r.signalsText;
        }
        return QVariant();
    // Hands out numbers where the cell shows numeric text, so that 9 sorts before 10.
    case SortRole:
        switch (column) {
        case SequenceColumn:
            return QVariant::fromValue<qulonglong>(r.sequence);
        case TimeColumn:
            return QVariant::fromValue<qlonglong>(r.frame.timestampMs);
        case IdColumn:
            // Puts the flags below the id as rowOrderLess() ranks them. For id 0x123 (291), a
            // received standard frame gives 2328, the same one sent 2330, and a received extended
            // one 2332.
            return QVariant::fromValue<qulonglong>(
                ((quint64(r.id) * 2 + quint64(r.extended)) * 2 + quint64(r.sent)) * 2
                + quint64(r.isTransportPayload()));
        case DirectionColumn:
            return r.sent;
        case LengthColumn:
            return int(r.frame.data.size());
        case PeriodColumn:
            // Measured periods are never negative, so -1 keeps rows without an interval below all
            // of them.
            return r.intervalCount > 0 ? r.averagePeriodMs() : -1.0;
        case CountColumn:
            return QVariant::fromValue<qulonglong>(r.count);
        default:
            return data(index, Qt::DisplayRole);
        }
    default:
        return QVariant();
    }
}

QVariant CanMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    switch (section) {
    case SequenceColumn:
        return trCanLink("序号");
    case TimeColumn:
        return trCanLink("时间");
    case IdColumn:
        return QStringLiteral("ID");
    case DirectionColumn:
        return trCanLink("方向");
    case TypeColumn:
        return trCanLink("类型");
    case LengthColumn:
        return trCanLink("长度");
    case DataColumn:
        return trCanLink("数据");
    case PeriodColumn:
        return trCanLink("周期(ms)");
    case CountColumn:
        return trCanLink("次数");
    case NameColumn:
        return trCanLink("名称");
    case ChannelColumn:
        return trCanLink("通道");
    case SignalsColumn:
        return trCanLink("信号");
    }
    return QVariant();
}

// ---- model: write side ----

CanMonitorRow CanMonitorModel::newRow(const CanLink *link, const DataSource &source, bool sent,
                                      const CanFrame &frame) const
{
    // Fills what depends on the link, source and direction, plus the first frame's id. The name,
    // count, times and sequence are left to the caller.
    CanMonitorRow row;
    row.source = source;
    row.linkDescription = link ? link->description() : QString();
    row.channelText = deviceChannelText(link, source);
    row.sent = sent;
    row.id = frame.id;
    row.extended = frame.extended;
    return row;
}

void CanMonitorModel::addFrames(const CanLink *link, const QList<CanFrame> &frames, bool sent,
                                const DataSource &source)
{
    if (frames.isEmpty())
        return;
    // Each row keeps a shared pointer to this set, so its signals are later decoded with the set
    // in force when the frame arrived, even if the link has another by then.
    const std::shared_ptr<const CanSignalSet> set = link ? link->signalSet() : nullptr;
    // Description and channel text are the same for the whole batch.
    CanMonitorRow prototype;
    bool havePrototype = false;
    for (const CanFrame &frame : frames) {
        if (!havePrototype) {
            prototype = newRow(link, source, sent, frame);
            havePrototype = true;
        }
        if (m_scrollingLog) {
            CanMonitorRow row = prototype;
            row.id = frame.id;
            row.extended = frame.extended;
            row.frame = frame;
            row.signalSet = set;
            row.name = messageNameOf(set, frame.id, frame.extended);
            row.count = 1;
            row.lastTimeMs = frame.timestampMs;
            row.changed = true;
            row.sequence = ++m_lastSequence;
            // Waiting frames are capped at the row limit by dropping the oldest. With a limit of
            // 1000, 1500 frames between two refreshes leave numbers 501 to 1500, so the gap stays
            // visible in the sequence column.
            m_pendingFrames.push_back(std::move(row));
            if (m_pendingFrames.size() > size_t(m_maxRows))
                m_pendingFrames.pop_front();
        } else {
            // A key is in one of three states: already shown, waiting in m_pendingRows, or new.
            // The index holds positions in m_rows and is valid only until rows are inserted,
            // removed or reordered.
            const CanMonitorKey key = CanMonitorKey::of(source.token, frame, sent);
            const auto shown = m_keyIndex.constFind(key);
            if (shown != m_keyIndex.constEnd()) {
                CanMonitorRow &row = m_rows[*shown];
                row.mergeFrame(frame, set);
                row.sequence = ++m_lastSequence;
            } else {
                auto pending = m_pendingRows.find(key);
                if (pending == m_pendingRows.end()) {
                    CanMonitorRow row = prototype;
                    row.id = frame.id;
                    row.extended = frame.extended;
                    pending = m_pendingRows.insert(key, std::move(row));
                }
                pending->mergeFrame(frame, set);
                pending->sequence = ++m_lastSequence;
                // Every update adds an age entry, and the entries left by earlier updates of the
                // same key go stale. evictOldestPendingRow() recognises them by their sequence
                // number.
                m_pendingAge.emplace_back(pending->sequence, key);
                if (m_pendingRows.size() > m_maxRows)
                    evictOldestPendingRow();
            }
        }
        m_dirty = true;
    }
}

void CanMonitorModel::evictOldestPendingRow()
{
    // An entry counts only if its number is still the row's current one. After A at 1, B at 2 and
    // A at 3, the entry for A at 1 is stale and skipped, so B is evicted as the least recently
    // updated.
    while (!m_pendingAge.empty()) {
        const auto [sequence, key] = m_pendingAge.front();
        m_pendingAge.pop_front();
        const auto it = m_pendingRows.constFind(key);
        if (it != m_pendingRows.constEnd() && it->sequence == sequence) {
            m_pendingRows.erase(it);
            return;
        }
    }
}

// Decoding happens here and not in addFrames(), so a summary row that took many frames since the
// last refresh is decoded once.
void CanMonitorModel::refreshSignals(CanMonitorRow &row) const
{
    row.changed = false;
    row.signalsText = (m_showSignals && row.signalSet) ? row.signalSet->frameSignalsText(row.frame)
                                                        : QString();
}

void CanMonitorModel::trimRows()
{
    // Positions are sorted, not the rows: a row is large, and each is moved only once.
    std::vector<int> order(size_t(m_rows.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return lessBySequence(m_rows.at(a), m_rows.at(b)); });
    // Drops positions from the old end. With sequences 4, 1, 5, 2, 3 and a limit of 3, the sorted
    // positions are 1, 3, 4, 0, 2, and the last three keep sequences 3, 4 and 5.
    if (order.size() > size_t(m_maxRows))
        order.erase(order.begin(), order.end() - m_maxRows);
    // The log stays in order of age, while the summary needs its display order back for the binary
    // search in refresh().
    if (!m_scrollingLog) {
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return rowOrderLess(m_rows.at(a), m_rows.at(b)); });
    }
    QList<CanMonitorRow> kept;
    kept.reserve(qsizetype(order.size()));
    for (int position : order)
        kept.append(std::move(m_rows[position]));
    m_rows = std::move(kept);
}

void CanMonitorModel::rebuildIndex()
{
    m_keyIndex.clear();
    // In the log one key can occur in many rows, so no index is kept there.
    if (m_scrollingLog)
        return;
    m_keyIndex.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_keyIndex.insert(CanMonitorKey::of(m_rows.at(i)), i);
}

bool CanMonitorModel::refresh()
{
    if (!m_dirty)
        return false;
    m_dirty = false;

    if (m_scrollingLog) {
        // With 900 rows, 300 waiting frames and a limit of 1000, the excess is 200: rows 0 to 199
        // go first, then the new ones become rows 700 to 999. Removing before inserting keeps the
        // views within the limit.
        const qsizetype excess = m_rows.size() + qsizetype(m_pendingFrames.size()) - m_maxRows;
        if (excess > 0) {
            const qsizetype removed = std::min(excess, m_rows.size());
            if (removed > 0) {
                beginRemoveRows(QModelIndex(), 0, int(removed - 1));
                m_rows.remove(0, removed);
                endRemoveRows();
            }
        }
        if (!m_pendingFrames.empty()) {
            const int first = int(m_rows.size());
            beginInsertRows(QModelIndex(), first, first + int(m_pendingFrames.size()) - 1);
            // No reserve(): on a list with room freed at its front it copies every row.
            for (CanMonitorRow &row : m_pendingFrames) {
                refreshSignals(row);
                m_rows.append(std::move(row));
            }
            m_pendingFrames.clear();
            endInsertRows();
        }
        return true;
    }

    // All pending rows move into m_rows below, so their age entries have no further use.
    m_pendingAge.clear();
    // Many new keys at once (a flood of identifiers) are merged in one go: one insertion
    // each would move the whole list per key and stall the GUI thread for seconds.
    if (m_rows.size() + m_pendingRows.size() > m_maxRows || m_pendingRows.size() > kMaxSingleInsertions) {
        beginResetModel();
        for (auto it = m_pendingRows.begin(); it != m_pendingRows.end(); ++it)
            m_rows.append(std::move(*it));
        m_pendingRows.clear();
        // Trimming comes before decoding so that no work goes into rows about to be dropped, and
        // the index comes last because trimming changes the positions.
        trimRows();
        for (CanMonitorRow &row : m_rows)
            refreshSignals(row);
        rebuildIndex();
        endResetModel();
        return true;
    }

    if (!m_pendingRows.isEmpty()) {
        QList<CanMonitorRow> incoming;
        incoming.reserve(m_pendingRows.size());
        for (auto it = m_pendingRows.begin(); it != m_pendingRows.end(); ++it)
            incoming.append(std::move(*it));
        m_pendingRows.clear();
        std::sort(incoming.begin(), incoming.end(), rowOrderLess);
        for (CanMonitorRow &row : incoming) {
            // The search runs again for each row, since every insertion shifts the positions
            // behind it.
            const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), row, rowOrderLess);
            const int position = int(at - m_rows.begin());
            beginInsertRows(QModelIndex(), position, position);
            m_rows.insert(position, std::move(row));
            endInsertRows();
        }
        // One rebuild after all insertions is enough, because the index is next read in
        // addFrames().
        rebuildIndex();
    }

    // Covers updated rows and those just inserted, as mergeFrame() marked both. A single signal
    // spans the first to the last change: changes in rows 3 and 9 announce 3 to 9, but only the
    // marked rows are decoded.
    int firstChanged = -1;
    int lastChanged = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows.at(i).changed)
            continue;
        refreshSignals(m_rows[i]);
        if (firstChanged < 0)
            firstChanged = i;
        lastChanged = i;
    }
    if (firstChanged >= 0) {
        Q_EMIT dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1),
                           {Qt::DisplayRole, SortRole, LineCountRole});
    }
    return true;
}

void CanMonitorModel::setScrollingLog(bool on)
{
    if (on == m_scrollingLog)
        return;
    // Pending rows belong to the mode being left, so they are handed over before the flag changes.
    // refresh() sends its own model signals and therefore has to finish before the reset begins.
    refresh();
    beginResetModel();
    m_scrollingLog = on;
    if (on) {
        // Each summary row becomes the log line of its latest frame, so the count falls back to 1
        // and the collected intervals are discarded.
        std::stable_sort(m_rows.begin(), m_rows.end(), lessBySequence);
        for (CanMonitorRow &row : m_rows) {
            row.count = 1;
            row.intervalPos = 0;
            row.intervalCount = 0;
        }
    } else {
        QList<CanMonitorRow> merged;
        QHash<CanMonitorKey, int> where;
        for (const CanMonitorRow &row : std::as_const(m_rows)) {
            const CanMonitorKey key = CanMonitorKey::of(row);
            const auto hit = where.constFind(key);
            if (hit == where.constEnd()) {
                where.insert(key, int(merged.size()));
                merged.append(row);
                continue;
            }
            // Log rows run from oldest to newest, so the latest frame wins. Three rows of one key
            // at 100, 110 and 130 ms merge into a count of 3 and an average period of 15 ms.
            // Frames that had already left the log are not counted.
            CanMonitorRow &kept = merged[*hit];
            kept.mergeFrame(row.frame, row.signalSet);
            kept.sequence = row.sequence;
        }
        std::stable_sort(merged.begin(), merged.end(), rowOrderLess);
        m_rows = std::move(merged);
        for (CanMonitorRow &row : m_rows)
            refreshSignals(row);
    }
    rebuildIndex();
    endResetModel();
}

void CanMonitorModel::setRowLimit(int limit)
{
    // The new limit has to be set first, because refresh() trims against it. The trim further down
    // handles the case where nothing was pending and refresh() returned early.
    m_maxRows = std::clamp(limit, 1, MaxRowLimit);
    while (m_pendingFrames.size() > size_t(m_maxRows))
        m_pendingFrames.pop_front();
    refresh();
    if (m_rows.size() > m_maxRows) {
        beginResetModel();
        trimRows();
        rebuildIndex();
        endResetModel();
    }
}

void CanMonitorModel::setShowSignals(bool on)
{
    if (on == m_showSignals)
        return;
    // The column count changes, so a full reset is used. Rows keep their signal set, which lets
    // text be decoded for frames that arrived while the column was hidden.
    beginResetModel();
    m_showSignals = on;
    for (CanMonitorRow &row : m_rows)
        refreshSignals(row);
    endResetModel();
}

void CanMonitorModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_keyIndex.clear();
    m_pendingRows.clear();
    m_pendingFrames.clear();
    m_pendingAge.clear();
    // Numbering starts over, so the next frame gets sequence 1.
    m_lastSequence = 0;
    m_dirty = false;
    endResetModel();
}

CanMonitorModel *CanMonitorModel::detachCopy(QObject *parent)
{
    auto *copy = new CanMonitorModel(parent);
    copy->m_rows = m_rows; // shared until one side changes it
    copy->m_pendingFrames = std::move(m_pendingFrames);
    // A moved-from container has no guaranteed content, so it is emptied explicitly.
    m_pendingFrames.clear();
    copy->m_maxRows = m_maxRows;
    copy->m_lastSequence = m_lastSequence;
    copy->m_scrollingLog = m_scrollingLog;
    copy->m_showSignals = m_showSignals;
    copy->m_dirty = std::exchange(m_dirty, false);
    return copy;
}

// ---- filter ----

QList<CanMonitorFilterTerm> parseCanIdFilter(const QString &text, QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QString normalized = text;
    // The full-width comma typed with Chinese input methods separates terms like the plain one.
    normalized.replace(QChar(0xFF0C), QLatin1Char(','));
    const QStringList parts = normalized.split(separators, Qt::SkipEmptyParts);
    QList<CanMonitorFilterTerm> terms;
    terms.reserve(parts.size());
    for (const QString &part : parts) {
        CanMonitorFilterTerm term;
        term.text = part;
        const int dash = int(part.indexOf(QLatin1Char('-')));
        // A dash counts only between two other characters, and only if both sides are ids.
        // "100-1FF" becomes a range, while "Motor-Speed" stays a text search.
        if (dash > 0 && dash < part.size() - 1) {
            if (parseCanId(part.left(dash)) && parseCanId(part.mid(dash + 1))) {
                QString message;
                const auto filter = parseCanReceiveFilter(part, &message);
                if (filter) {
                    term.ranges = filter->ranges;
                } else {
                    // A refused range stays in the list as a term that matches nothing. Leaving it
                    // out could empty the list, and an empty list lets every row through. Only the
                    // first message is kept, so the caller's string has to start empty.
                    term.text.clear();
                    if (error && error->isEmpty())
                        *error = message;
                }
            }
        } else if (const auto id = parseCanId(part)) {
            // The text stays set beside the id, so "123" finds that exact id and also a message
            // whose name contains 123.
            term.exactId = *id;
        }
        terms.append(term);
    }
    return terms;
}

CanMonitorProxy::CanMonitorProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void CanMonitorProxy::setFilter(const QList<CanMonitorFilterTerm> &terms, int typeFilter)
{
    // Qt 6.4 has no begin/endFilterChange: store, then filter again.
    m_terms = terms;
    m_typeFilter = typeFilter;
    invalidateFilter();
}

bool CanMonitorProxy::acceptsRow(const CanMonitorModel &model, int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= model.shownRowCount())
        return false;
    const CanMonitorRow &row = model.row(sourceRow);
    // One matching term is enough, but the frame type has to fit as well. No terms means no
    // restriction by id or name.
    if (!m_terms.isEmpty()) {
        bool matched = false;
        for (const CanMonitorFilterTerm &term : m_terms) {
            if (term.ranges) {
                CanReceiveFilter filter;
                filter.ranges = *term.ranges;
                // An empty range list would accept everything; a parsed range never is one.
                if (!filter.ranges.isEmpty() && filter.accepts(row.id, row.extended)) {
                    matched = true;
                    break;
                }
                // A range is matched by id alone and never tried as text.
                continue;
            }
            if (term.exactId && term.exactId->id == row.id && term.exactId->extended == row.extended) {
                matched = true;
                break;
            }
            if (term.text.isEmpty())
                continue;
            if (formatCanId(row.id, row.extended).contains(term.text, Qt::CaseInsensitive)
                || row.name.contains(term.text, Qt::CaseInsensitive)) {
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    const CanFrame &frame = row.frame;
    // The kinds can overlap: an FD frame with a nonzero transportFrames passes both the FD and the
    // transport filter, but not the data filter. A value outside the cases accepts every type.
    switch (m_typeFilter) {
    case DataFrames:
        return !frame.remote && !frame.fd && frame.transportFrames == 0;
    case RemoteFrames:
        return frame.remote;
    case FdFrames:
        return frame.fd;
    case TransportPayloads:
        return frame.transportFrames != 0;
    default:
        return true;
    }
}

bool CanMonitorProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    // With no source model, or one of another class, nothing is accepted.
    const auto *model = dynamic_cast<const CanMonitorModel *>(sourceModel());
    return model && acceptsRow(*model, sourceRow);
}

} // namespace vtl
