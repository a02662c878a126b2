#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <optional>

class QIODevice;
class QTemporaryFile;

namespace vtl {

constexpr int kTimingMaxChannels = 32;

// One sample of the timing chart: channel i is bit i; a channel whose `known` bit is
// clear has no level in this sample.
struct TimingSample
{
    double time = 0.0; // seconds
    quint32 levels = 0;
    quint32 known = 0;

    void setChannel(int index, std::optional<bool> level);
};

// An imported recording: 1 to 32 channels, samples with finite, non-negative times that
// never go back.
struct TimingData
{
    QStringList channels;
    std::deque<TimingSample> samples;
};

// Every recorded sample of a timing chart, spooled to a temporary file as 16-byte
// big-endian records (time, levels, known); record n starts at byte 16 n.
class TimingHistory
{
public:
    TimingHistory();
    ~TimingHistory();
    TimingHistory(const TimingHistory &) = delete;
    TimingHistory &operator=(const TimingHistory &) = delete;

    // On failure the record is not counted and the earlier ones stay valid; the time of
    // the first failed sample is kept, since the recording is no longer whole from there.
    bool append(const TimingSample &sample, QString *error = nullptr);
    void clear();

    qint64 count() const { return m_count; }
    std::optional<double> failedAt() const { return m_failedAt; }
    QString spoolPath() const;

private:
    friend bool writeTimingFile(TimingHistory &history, QIODevice *output, bool json, const QStringList &channels,
                                double endTime, QString *error, QString *warning);

    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_count = 0;
    std::optional<double> m_failedAt;
};

// Writes the whole spool as CSV (with a byte-order mark) or JSON. When endTime lies after
// the last record, a closing row repeats the last state at endTime. After a spool failure
// the closing row stops at the failure time instead, and *warning says that the file
// ends there.
bool writeTimingFile(TimingHistory &history, QIODevice *output, bool json, const QStringList &channels,
                     double endTime, QString *error = nullptr, QString *warning = nullptr);

// The continuous CSV export: the header with its byte-order mark, then one line a sample.
QByteArray timingCsvHeader(const QStringList &channels);
QByteArray timingCsvRow(const TimingSample &sample, int channelCount);

std::optional<TimingData> readTimingFile(const QByteArray &bytes, bool json, QString *error = nullptr);

} // namespace vtl
