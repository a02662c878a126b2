#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace vtl {

struct CanFrame;
struct DataSource;
class CanSignalSet;

// Texts of the capture rows; the CAN monitor's CSV export uses them too.
QString canFrameTypeText(const CanFrame &frame);
// ISO 8601 with milliseconds and the local UTC offset; empty for 0 or a negative time.
QString captureTimeText(qint64 msSinceEpoch);
QString captureChannelText(const DataSource &source, const QString &linkLabel);
// Every field quoted, inner quotes doubled, CR LF at the end, UTF-8.
QByteArray encodeCsvRow(const QStringList &fields);

using CapturePending = std::atomic<quint64>;

// Writes the frames of one capture into numbered CSV files. Lives in a thread of its
// own and is reached only through queued calls; the pending counter is shared with
// the recorder and counts frames handed over but not yet written.
class CaptureWriter : public QObject
{
    Q_OBJECT
public:
    CaptureWriter(const QString &directory, int rowsPerFile,
                  std::shared_ptr<CapturePending> pending);
    ~CaptureWriter() override;

    void writeFrames(const QList<CanFrame> &frames, bool sent, const DataSource &source,
                     const QString &linkLabel,
                     const std::shared_ptr<const CanSignalSet> &database);
    bool openNextFile();
    bool closeFile();
    void fail(const QString &reason);

    bool hasFailed() const { return m_failed; }

Q_SIGNALS:
    void failed(const QString &reason, quint64 unsavedFrames);

private:
    QString m_directory;
    int m_rowsPerFile = 1;
    std::shared_ptr<CapturePending> m_pending;
    QString m_baseName;
    QFile m_file;
    int m_fileIndex = 0;
    quint64 m_rowsInFile = 0;
    quint64 m_sequence = 0;
    bool m_failed = false;
};

} // namespace vtl
