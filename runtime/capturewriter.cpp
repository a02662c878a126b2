/*
 * Turns batches of CAN frames into quoted CSV rows and spreads them over numbered files.
 * writeFrames opens a file only when a row needs one, and closeFile ends it once it holds its full
 * number of rows, so the next frame starts the next file. Failures to make the folder or to open,
 * write or flush a file end in fail, which sets m_failed; after that writeFrames returns at once.
 */
#include "runtime/capturewriter.h"

#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/can/cansignalset.h"
#include "core/common/datasource.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <QUuid>

namespace vtl {

namespace {

// The column order must match the field list in writeFrames, which fills these eleven columns by
// position.
const char kHeader[] = "\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\","
                       "\"name\",\"timestamp_ms\",\"connection_id\",\"channel\"\r\n";

} // namespace

QString canFrameTypeText(const CanFrame &frame)
{
    // The order of the tests decides: a frame with a transport count shows it even when it is also
    // remote or FD, and brs counts only together with fd.
    if (frame.transportFrames != 0)
        return QStringLiteral("TP (%1)").arg(frame.transportFrames);
    if (frame.remote)
        return QStringLiteral("RTR");
    if (frame.fd)
        return frame.brs ? QStringLiteral("FD BRS") : QStringLiteral("FD");
    return QStringLiteral("Data");
}

QString captureTimeText(qint64 msSinceEpoch)
{
    if (msSinceEpoch <= 0)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::systemTimeZone())
        .toString(Qt::ISODateWithMs);
}

QString captureChannelText(const DataSource &source, const QString &linkLabel)
{
    if (source.subchannel.isEmpty())
        return linkLabel;
    return source.subchannel + QStringLiteral(" \u00B7 ") + linkLabel;
}

QByteArray encodeCsvRow(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += QLatin1Char('"');
        // A copy, because replace edits in place: the field a"b goes out as "a""b".
        QString field = fields.at(i);
        line += field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        line += QLatin1Char('"');
    }
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

// A row limit below 1 becomes 1. The base name is fixed here, so the files of one writer differ
// only in their index, and the UUID keeps apart writers made in the same millisecond.
CaptureWriter::CaptureWriter(const QString &directory, int rowsPerFile,
                             std::shared_ptr<CapturePending> pending)
    : m_directory(directory),
      m_rowsPerFile(rowsPerFile > 1 ? rowsPerFile : 1),
      m_pending(std::move(pending)),
      m_baseName(QStringLiteral("can-%1-%2").arg(
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")),
          QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128))))
{
}

CaptureWriter::~CaptureWriter() = default;

void CaptureWriter::writeFrames(const QList<CanFrame> &frames, bool sent,
                                const DataSource &source, const QString &linkLabel,
                                const std::shared_ptr<const CanSignalSet> &database)
{
    if (m_failed)
        return;
    // The same for every row of the batch.
    const QString direction = sent ? QStringLiteral("TX") : QStringLiteral("RX");
    const QString channel = captureChannelText(source, linkLabel);
    for (const CanFrame &frame : frames) {
        if (!m_file.isOpen() && !openNextFile())
            return;
        // Runs on across files and is not reset, so rows of several files can be put back in
        // order.
        ++m_sequence;
        const QByteArray row = encodeCsvRow({
            QString::number(m_sequence),
            captureTimeText(frame.timestampMs),
            formatCanId(frame.id, frame.extended),
            direction,
            canFrameTypeText(frame),
            QString::number(frame.data.size()),
            frame.remote ? QString() : QString::fromLatin1(frame.data.toHex(' ').toUpper()),
            database ? database->messageName(CanId{frame.id, frame.extended}) : QString(),
            QString::number(frame.timestampMs),
            source.cardId,
            channel,
        });
        if (m_file.write(row) != row.size()) {
            fail(m_file.errorString());
            return;
        }
        // The row now moves from the pending counter to m_rowsInFile; fail adds both, so it is
        // still reported if the file breaks later.
        ++m_rowsInFile;
        m_pending->fetch_sub(1);
        if (m_rowsInFile >= quint64(m_rowsPerFile) && !closeFile())
            return;
    }
    // One flush per batch. The file may already be closed here, when the last row reached the
    // limit.
    if (m_file.isOpen() && !m_file.flush())
        fail(m_file.errorString());
}

bool CaptureWriter::openNextFile()
{
    if (!QDir().mkpath(m_directory)) {
        fail(QCoreApplication::translate("vtl::CaptureWriter", "无法创建 CAN 自动保存目录"));
        return false;
    }
    // Counted up before use, so the first file ends in -00001.csv; the zero padding keeps names in
    // order when sorted as text.
    ++m_fileIndex;
    const QString name = QStringLiteral("%1-%2.csv")
                             .arg(m_baseName)
                             .arg(m_fileIndex, 5, 10, QLatin1Char('0'));
    m_file.setFileName(QDir(m_directory).filePath(name));
    // NewOnly: never append to or overwrite a file that is already there.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(m_file.errorString());
        return false;
    }
    m_rowsInFile = 0;
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding.
    const QByteArray head = QByteArray("\xEF\xBB\xBF") + QByteArray(kHeader);
    if (m_file.write(head) != head.size()) {
        fail(m_file.errorString());
        return false;
    }
    return true;
}

bool CaptureWriter::closeFile()
{
    if (!m_file.isOpen())
        return true;
    // Flushed separately because close() returns nothing that would tell of a failed write.
    if (!m_file.flush()) {
        fail(m_file.errorString());
        return false;
    }
    m_file.close();
    m_rowsInFile = 0;
    return true;
}

void CaptureWriter::fail(const QString &reason)
{
    if (m_failed)
        return;
    // Set before the signal, so the first reason is the only one reported, even if a directly
    // connected slot calls back. With 30 frames pending and 20 rows in the open file, 50 are
    // reported as unsaved.
    m_failed = true;
    Q_EMIT failed(reason, m_pending->load() + m_rowsInFile);
    m_file.close();
}

} // namespace vtl
