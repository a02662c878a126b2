#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace vtl {

// Delivers the next sample into *value and returns true, or returns false at the end.
using ChartSampleReader = std::function<bool(double *value)>;

// Every value of one realtime-chart curve, spooled to a temporary file as 8-byte native
// doubles (value k at byte 8 k); only the newest values stay in memory for drawing.
class ChartHistory
{
public:
    explicit ChartHistory(int recentLimit);
    ~ChartHistory();
    ChartHistory(const ChartHistory &) = delete;
    ChartHistory &operator=(const ChartHistory &) = delete;

    // Refuses a value that is not finite without a message; a file that cannot be made
    // or written gives its error text, and the value is then neither counted nor kept.
    bool append(double value, QString *error = nullptr);
    void clear();

    std::optional<double> last() const;
    // The newest n values in memory, oldest first.
    QList<double> recent(int n) const;
    qint64 count() const { return m_count; }
    int recentLimit() const { return m_recentLimit; }

    // A reader over the values stored now, in the order of appending. A read fault ends
    // it and sets *failed (never cleared here). Readers must be dropped before the
    // history is cleared or destroyed; copies of one reader advance together.
    ChartSampleReader samples(bool *failed = nullptr) const;

    // The spool's path, empty before the first append.
    QString spoolPath() const;

private:
    int m_recentLimit = 1;
    std::deque<double> m_recentValues;
    qint64 m_count = 0;
    std::unique_ptr<QTemporaryFile> m_file;
};

} // namespace vtl
