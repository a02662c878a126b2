/*
 * Passes frames to a writer on another thread through queued calls, so batches, a failure request
 * and the closing request run there in the order they were posted. Stopping does not wait: an
 * earlier writer may still be working through its queue while the next capture runs. Each capture
 * therefore has its own writer, thread and count of pending frames.
 */
#include "runtime/canrecorder.h"

#include "core/can/canframe.h"
#include "core/can/cansignalset.h"
#include "core/common/datasource.h"

#include <QCoreApplication>
#include <QThread>

namespace vtl {

CanRecorder::CanRecorder(QObject *parent)
    : QObject(parent)
{
}

CanRecorder::~CanRecorder()
{
    stop();
}

void CanRecorder::start(const QString &folder, int rowsPerFile)
{
    stop();
    // A new counter, so a backlog left by an earlier capture does not count towards this one's
    // limit.
    m_pending = std::make_shared<CapturePending>(0);
    auto *writer = new CaptureWriter(folder, rowsPerFile, m_pending);
    auto *thread = new QThread;
    m_writer = writer;
    m_recording = true;
    writer->moveToThread(thread);

    connect(writer, &CaptureWriter::failed, this,
            [this, writer](const QString &reason, quint64 unsaved) {
                // The pointer only identifies the capture and is compared, not dereferenced, since
                // its writer may be gone by then.
                onWriterFailed(writer, reason, unsaved);
            },
            Qt::QueuedConnection);
    connect(thread, &QThread::finished, this, &CanRecorder::finished);
    connect(thread, &QThread::finished, writer, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The close request is queued to the writer before the GUI thread starts to wait,
    // so everything queued before quit is written first.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, writer, [writer, thread] {
            if (!writer->hasFailed())
                writer->closeFile();
            thread->quit();
        });
        // Slots run in connection order: were this one first, it would block before quit was
        // queued and never return.
        connect(app, &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    }
    thread->start(QThread::InheritPriority);
}

void CanRecorder::stop()
{
    m_recording = false;
    CaptureWriter *writer = m_writer.data();
    if (!writer)
        return;
    QThread *thread = writer->thread();
    // Makes a second stop return early, and a late failure of this writer count as not current.
    m_writer.clear();
    QMetaObject::invokeMethod(
        writer,
        [writer, thread] {
            if (!writer->hasFailed())
                writer->closeFile();
            thread->quit();
        },
        Qt::QueuedConnection);
}

void CanRecorder::record(const QList<CanFrame> &frames, bool sent, const DataSource &source,
                         const QString &linkLabel,
                         const std::shared_ptr<const CanSignalSet> &database)
{
    CaptureWriter *writer = m_writer.data();
    if (!m_recording || !writer || frames.isEmpty())
        return;
    // fetch_add returns the old value, so the batch is added again: 249900 pending plus 200 gives
    // 250100, over the limit, and the batch is not queued.
    const quint64 pending = m_pending->fetch_add(quint64(frames.size())) + quint64(frames.size());
    if (pending > MaxPendingFrames) {
        // Refuses further batches at once; m_writer stays set so that the failure still matches
        // the current capture.
        m_recording = false;
        const QString reason = tr("磁盘写入跟不上 CAN 报文，自动保存已停止");
        QMetaObject::invokeMethod(writer, [writer, reason] { writer->fail(reason); },
                                  Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        writer,
        [writer, frames, sent, source, linkLabel, database] {
            writer->writeFrames(frames, sent, source, linkLabel, database);
        },
        Qt::QueuedConnection);
}

void CanRecorder::onWriterFailed(CaptureWriter *writer, const QString &reason,
                                 quint64 unsavedFrames)
{
    // A writer of an earlier capture may fail after a new one started; that one goes on.
    const bool current = m_writer && m_writer.data() == writer;
    if (current)
        stop();
    Q_EMIT failed(reason, unsavedFrames, current);
}

} // namespace vtl
