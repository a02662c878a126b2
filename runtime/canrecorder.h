#pragma once

#include "runtime/capturewriter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace vtl {

struct CanFrame;
struct DataSource;
class CanSignalSet;

// Saves the frames the CAN monitor observes to CSV files (its automatic saving).
// Lives in the GUI thread; each capture writes through a CaptureWriter on a thread
// of its own, so no file access happens here.
class CanRecorder : public QObject
{
    Q_OBJECT
public:
    // Frames handed over but not yet written beyond which the capture stops.
    static constexpr quint64 MaxPendingFrames = 250000;

    explicit CanRecorder(QObject *parent = nullptr);
    ~CanRecorder() override;

    void start(const QString &folder, int rowsPerFile);
    void stop();
    // The frame list is shared with the writer, not copied; database may be null.
    void record(const QList<CanFrame> &frames, bool sent, const DataSource &source,
                const QString &linkLabel, const std::shared_ptr<const CanSignalSet> &database);

    bool isRecording() const { return m_recording; }

Q_SIGNALS:
    // currentCapture: the failing capture is the one that was running.
    void failed(const QString &reason, quint64 unsavedFrames, bool currentCapture);
    void finished();

private:
    void onWriterFailed(CaptureWriter *writer, const QString &reason, quint64 unsavedFrames);

    QPointer<CaptureWriter> m_writer;
    std::shared_ptr<CapturePending> m_pending;
    bool m_recording = false;
};

} // namespace vtl
