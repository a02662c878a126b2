/*
 * Stores the samples of one curve in a temporary file and keeps the newest in a deque. append
 * makes the file on first use, writes the value at the slot given by m_count and only then updates
 * the deque and the count. samples reads the same file back in chunks, so readers and append share
 * one file position and each seeks before using it.
 */
#include "runtime/charts/charthistory.h"

#include "core/common/pathtext.h"

#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vtl {

namespace {

constexpr qint64 kValueBytes = sizeof(double);
// A multiple of 8, so a full chunk holds 8192 whole values and splits none.
constexpr qint64 kReadChunkBytes = 65536;

struct ReadCursor
{
    qint64 consumed = 0;
    QByteArray buffer;
    qsizetype position = 0;
};

} // namespace

// The limit is at least 1, so last() has a value after any successful append.
ChartHistory::ChartHistory(int recentLimit) : m_recentLimit(recentLimit < 2 ? 1 : recentLimit) {}

ChartHistory::~ChartHistory() = default;

bool ChartHistory::append(double value, QString *error)
{
    if (!std::isfinite(value))
        return false;
    if (!m_file) {
        // Never in the twin of a temporary folder whose name is not valid UTF-8.
        QString refusal;
        const QString temp = temporaryFolder(&refusal);
        if (temp.isEmpty()) {
            if (error)
                *error = refusal;
            return false;
        }
        auto file = std::make_unique<QTemporaryFile>(temp + QLatin1String("/vtl-chart-XXXXXX"));
        if (!file->open()) {
            if (error)
                *error = file->errorString();
            return false;
        }
        // Taken over only once it is open; after a failure the next append tries again.
        m_file = std::move(file);
    }
    // Every write goes to its own slot: a reader or a short write may have moved the
    // position, and a value must never land after a torn one.
    const qint64 offset = kValueBytes * m_count;
    if (m_file->pos() != offset && !m_file->seek(offset)) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    char bytes[kValueBytes];
    std::memcpy(bytes, &value, sizeof bytes);
    if (m_file->write(bytes, kValueBytes) != kValueBytes) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    m_recentValues.push_back(value);
    if (m_recentValues.size() > size_t(m_recentLimit))
        m_recentValues.pop_front();
    // Counted last: a failed write leaves m_count alone, and the next value reuses the same slot.
    ++m_count;
    return true;
}

void ChartHistory::clear()
{
    // Destroying the QTemporaryFile also removes it from disk; the next append starts a new one.
    m_file.reset();
    m_recentValues.clear();
    m_count = 0;
}

std::optional<double> ChartHistory::last() const
{
    if (m_recentValues.empty())
        return std::nullopt;
    return m_recentValues.back();
}

QList<double> ChartHistory::recent(int n) const
{
    // A negative n counts as 0, and a larger n than is stored gives all values in memory.
    const size_t k = std::min(size_t(std::max(n, 0)), m_recentValues.size());
    QList<double> out;
    out.reserve(qsizetype(k));
    for (auto it = m_recentValues.end() - std::ptrdiff_t(k); it != m_recentValues.end(); ++it)
        out.append(*it);
    return out;
}

ChartSampleReader ChartHistory::samples(bool *failed) const
{
    if (!m_file)
        return [](double *) { return false; };
    m_file->flush();
    QTemporaryFile *file = m_file.get();
    // Fixed now, so values appended later are not delivered by this reader.
    const qint64 end = kValueBytes * m_count;
    auto cursor = std::make_shared<ReadCursor>();
    return [file, end, failed, cursor](double *out) {
        if (cursor->buffer.size() < cursor->position + kValueBytes) {
            if (cursor->consumed >= end)
                return false;
            if (file->seek(cursor->consumed))
                cursor->buffer = file->read(std::min(end - cursor->consumed, kReadChunkBytes));
            else
                cursor->buffer.clear();
            // Nothing read, or a torn value at the end, is a fault. A shorter read of whole values
            // is fine: the next refill goes on from consumed.
            if (cursor->buffer.isEmpty() || cursor->buffer.size() % kValueBytes != 0) {
                if (failed)
                    *failed = true;
                return false;
            }
            cursor->consumed += cursor->buffer.size();
            cursor->position = 0;
        }
        std::memcpy(out, cursor->buffer.constData() + cursor->position, kValueBytes);
        cursor->position += kValueBytes;
        return true;
    };
}

QString ChartHistory::spoolPath() const
{
    return m_file ? m_file->fileName() : QString();
}

} // namespace vtl
