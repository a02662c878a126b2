/*
 * Spools timing samples to a temporary file, exports that spool as CSV or JSON, and reads such
 * files back into memory. TimingHistory::append writes fixed-size records; writeTimingFile walks
 * them from the start and builds its rows with timingRowFields, as the continuous CSV export does.
 * Both readers pass each row through appendTimingSample, which holds the rule on times, and refuse
 * the file at its first bad row. An export moves the spool's file position, which append puts
 * right before its next record.
 */
#include "runtime/charts/timingdata.h"

#include "core/common/pathtext.h"
#include "core/parsing/textcodec.h"
#include "runtime/charts/chartdatatext.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryFile>

#include <cmath>

namespace vtl {

namespace {

// Eight bytes of time and four each for levels and known. The size must match what append streams
// out and writeTimingFile streams in.
constexpr qint64 kRecordBytes = 16;
constexpr qint64 kReadChunkRecords = 4096;

// Unbuffered, so that a failed write shows at the sample that failed and not at some
// later flush with many counted samples lost.
class SpoolFile : public QTemporaryFile
{
public:
    using QTemporaryFile::QTemporaryFile;
    // The base class keeps its open overload with mode flags protected, so a subclass is needed to
    // reach it.
    bool openUnbuffered() { return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};
const QString kTimeColumn = QStringLiteral("time_s");

QStringList timingColumns(const QStringList &channels)
{
    return QStringList{kTimeColumn} + channels;
}

QStringList timingRowFields(const TimingSample &sample, int channelCount, const QString &unknownText)
{
    QStringList fields;
    fields.reserve(channelCount + 1);
    // Rounding to six decimals keeps the order of times, though two close ones may become equal,
    // which the readers accept.
    fields.append(QString::number(sample.time, 'f', 6));
    for (int i = 0; i < channelCount; ++i) {
        const quint32 bit = quint32(1) << i;
        if (sample.known & bit)
            fields.append((sample.levels & bit) ? QStringLiteral("1") : QStringLiteral("0"));
        else
            fields.append(unknownText);
    }
    return fields;
}

void writeTimingRow(ChunkedWriter &writer, bool json, bool first, const TimingSample &sample, int channelCount)
{
    // An unknown level is null in JSON and an empty field in CSV; the readers turn both back into
    // a channel without a level. Such fields need no quoting.
    const QStringList fields = timingRowFields(sample, channelCount, json ? QStringLiteral("null") : QString());
    if (json)
        writer.append((first ? QByteArray("[") : QByteArray(",[")) + fields.join(u',').toUtf8() + "]");
    else
        writer.append(fields.join(u',').toUtf8() + "\r\n");
}

bool checkTimingColumns(const QStringList &columns)
{
    return columns.size() >= 2 && columns.size() <= kTimingMaxChannels + 1 && columns.first() == kTimeColumn;
}

bool appendTimingSample(std::deque<TimingSample> *samples, const TimingSample &sample)
{
    // The finite test is needed for NaN, which would slip past both comparisons because they are
    // false for it. Equal times are allowed.
    if (!std::isfinite(sample.time) || sample.time < 0)
        return false;
    if (!samples->empty() && sample.time < samples->back().time)
        return false;
    samples->push_back(sample);
    return true;
}

std::optional<TimingData> failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

QString headerMessage()
{
    return QCoreApplication::translate("vtl", "时序文件首列须为 time_s，并包含 1–%1 个通道")
        .arg(kTimingMaxChannels);
}

QString rowMessage(qsizetype row)
{
    return QCoreApplication::translate("vtl", "时序数据第 %1 行无效：检查时间、列数和 0/1 状态").arg(row);
}

QString noSamplesMessage()
{
    return QCoreApplication::translate("vtl", "文件没有时序样本");
}

std::optional<TimingData> readTimingCsv(const QByteArray &bytes, QString *error)
{
    bool valid = false;
    QString text = decodeUtf8(bytes, &valid);
    if (!valid)
        return failWith(error, QCoreApplication::translate("vtl", "文件不是 UTF-8 文本"));
    // The CSV export starts with this mark. If it is still there after decoding, it would stick to
    // the first column name and the header check would fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QList<QStringList> records = splitCsvRows(text);
    if (records.isEmpty() || !checkTimingColumns(records.first()))
        return failWith(error, headerMessage());

    TimingData data;
    data.channels = records.first().mid(1);
    const int channelCount = int(data.channels.size());
    QLocale cLocale = QLocale::c();
    // Without this option a quoted cell such as "1,000" would be read as one thousand.
    cLocale.setNumberOptions(QLocale::RejectGroupSeparator);
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &record = records.at(r);
        // A skipped empty record still counts in the row number of a later error; the header is
        // record 0, so the first data row is 1.
        if (record.isEmpty())
            continue;
        bool ok = false;
        TimingSample sample;
        sample.time = cLocale.toDouble(record.first().trimmed(), &ok);
        ok = ok && record.size() == channelCount + 1;
        for (int i = 0; ok && i < channelCount; ++i) {
            const QString level = record.at(i + 1).trimmed();
            if (level.isEmpty())
                sample.setChannel(i, std::nullopt);
            else if (level == QLatin1String("0") || level == QLatin1String("1"))
                sample.setChannel(i, level == QLatin1String("1"));
            else
                ok = false;
        }
        if (!ok || !appendTimingSample(&data.samples, sample))
            return failWith(error, rowMessage(r));
    }
    if (data.samples.empty())
        return failWith(error, noSamplesMessage());
    return data;
}

std::optional<TimingData> readTimingJson(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failWith(error, parseError.errorString());
    // A root that is no object yields an empty one here, so both lookups miss and the header
    // message is given.
    const QJsonObject root = doc.object();

    const QJsonValue columnsValue = root.value(QLatin1String("columns"));
    const QJsonValue rowsValue = root.value(QLatin1String("rows"));
    QStringList columns;
    bool headerOk = columnsValue.isArray() && rowsValue.isArray();
    if (headerOk) {
        const QJsonArray columnArray = columnsValue.toArray();
        for (const QJsonValue &column : columnArray) {
            if (!column.isString()) {
                headerOk = false;
                break;
            }
            columns.append(column.toString());
        }
    }
    if (!headerOk || !checkTimingColumns(columns))
        return failWith(error, headerMessage());

    TimingData data;
    data.channels = columns.mid(1);
    const int channelCount = int(data.channels.size());
    const QJsonArray rows = rowsValue.toArray();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A row that is no array becomes an empty one and fails the size test, which also guards
        // the indexing below.
        const QJsonArray row = rows.at(r).toArray();
        bool ok = row.size() == channelCount + 1 && row.at(0).isDouble();
        TimingSample sample;
        if (ok)
            sample.time = row.at(0).toDouble();
        for (int i = 0; ok && i < channelCount; ++i) {
            const QJsonValue level = row.at(i + 1);
            if (level.isNull())
                sample.setChannel(i, std::nullopt);
            else if (level.isDouble() && (level.toDouble() == 0 || level.toDouble() == 1))
                sample.setChannel(i, level.toDouble() == 1);
            else
                ok = false;
        }
        if (!ok || !appendTimingSample(&data.samples, sample))
            return failWith(error, rowMessage(r + 1));
    }
    if (data.samples.empty())
        return failWith(error, noSamplesMessage());
    return data;
}

} // namespace

// Clears both bits before setting any, so a channel without a level has 0 in levels as well as in
// known. setChannel(2, true) sets the bit of value 4 in both masks; an index outside the range
// changes nothing.
void TimingSample::setChannel(int index, std::optional<bool> level)
{
    if (index < 0 || index >= kTimingMaxChannels)
        return;
    const quint32 bit = quint32(1) << index;
    levels &= ~bit;
    known &= ~bit;
    if (level) {
        known |= bit;
        if (*level)
            levels |= bit;
    }
}

// Constructor and destructor are defined here because the header only declares QTemporaryFile, and
// destroying the unique_ptr needs the full type.
TimingHistory::TimingHistory() = default;

TimingHistory::~TimingHistory() = default;

bool TimingHistory::append(const TimingSample &sample, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        // Only the first failure time is kept, and later successes do not erase it; clear does.
        if (!m_failedAt)
            m_failedAt = sample.time;
        return false;
    };
    if (!m_file) {
        // Never in the twin of a temporary folder whose name is not valid UTF-8.
        QString refusal;
        const QString temp = temporaryFolder(&refusal);
        if (temp.isEmpty())
            return fail(refusal);
        auto file = std::make_unique<SpoolFile>(temp + QLatin1String("/vtl-timing-XXXXXX"));
        if (!file->openUnbuffered())
            return fail(file->errorString());
        // Stored only once open, so after a failed open the next append tries again with a new
        // file.
        m_file = std::move(file);
    }
    // The place follows from the count, not from where the file stands. With 3 records it is 48:
    // if a write broke off after 5 bytes, the position is 53 and the next append goes back to 48
    // and overwrites the torn record.
    const qint64 offset = kRecordBytes * m_count;
    if (m_file->pos() != offset && !m_file->seek(offset))
        return fail(m_file->errorString());
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream << sample.time << qint32(sample.levels) << qint32(sample.known);
    if (m_file->write(record) != record.size())
        return fail(m_file->errorString());
    ++m_count;
    return true;
}

void TimingHistory::clear()
{
    // Destroying the temporary file object also removes the file from disk; the next append
    // creates another.
    m_file.reset();
    m_count = 0;
    m_failedAt.reset();
}

QString TimingHistory::spoolPath() const
{
    return m_file ? m_file->fileName() : QString();
}

bool writeTimingFile(TimingHistory &history, QIODevice *output, bool json, const QStringList &channels,
                     double endTime, QString *error, QString *warning)
{
    if (history.m_count == 0 || !history.m_file) {
        if (error)
            *error = QCoreApplication::translate("vtl", "暂无可导出的时序数据");
        return false;
    }
    QTemporaryFile *spool = history.m_file.get();
    if (!spool->seek(0)) {
        if (error)
            *error = spool->errorString();
        return false;
    }

    const int channelCount = int(std::min<qsizetype>(channels.size(), kTimingMaxChannels));
    ChunkedWriter writer(output);
    if (json) {
        QStringList quoted;
        for (const QString &column : timingColumns(channels))
            quoted.append(quoteJsonString(column));
        writer.append("{\"columns\":[" + quoted.join(u',').toUtf8() + "],\"rows\":[");
    } else {
        writer.append(QByteArray("\xEF\xBB\xBF") + csvRecordLine(timingColumns(channels)).toUtf8());
    }

    // The spool is unbuffered: it is read in chunks of records rather than field by field.
    TimingSample last;
    for (qint64 n = 0; n < history.m_count;) {
        // The last chunk may be shorter: 5000 records are read as 4096 and then 904.
        const qint64 records = std::min(kReadChunkRecords, history.m_count - n);
        const QByteArray chunk = spool->read(records * kRecordBytes);
        QDataStream stream(chunk);
        for (qint64 k = 0; k < records; ++k, ++n) {
            qint32 levels = 0;
            qint32 known = 0;
            stream >> last.time >> levels >> known;
            // A short read leaves the stream past its end and is caught here, when earlier rows
            // have already gone to the writer.
            if (stream.status() != QDataStream::Ok) {
                if (error)
                    *error = QCoreApplication::translate("vtl", "无法读取曲线历史");
                return false;
            }
            last.levels = quint32(levels);
            last.known = quint32(known);
            writeTimingRow(writer, json, n == 0, last, channelCount);
        }
    }

    // Past a spool failure nothing more was recorded, so the last state is only known to
    // have lasted until then.
    double closingTime = endTime;
    // With an end time of 12, a failure at 10.5 and a last record at 10.4, the closing row is
    // written at 10.5.
    if (history.m_failedAt) {
        closingTime = std::min(endTime, *history.m_failedAt);
        if (warning)
            *warning = QCoreApplication::translate("vtl", "时序记录在 %1 秒处中断，导出的数据到此为止")
                           .arg(QString::number(*history.m_failedAt, 'f', 6));
    }
    // Strictly later, so a last record that already lies at the closing time is not written twice.
    if (closingTime > last.time) {
        TimingSample closing = last;
        closing.time = closingTime;
        writeTimingRow(writer, json, false, closing, channelCount);
    }
    if (json)
        writer.append("]}");
    if (!writer.flush()) {
        if (error)
            *error = output ? output->errorString() : QString();
        return false;
    }
    return true;
}

QByteArray timingCsvHeader(const QStringList &channels)
{
    return QByteArray("\xEF\xBB\xBF") + csvRecordLine(timingColumns(channels)).toUtf8();
}

QByteArray timingCsvRow(const TimingSample &sample, int channelCount)
{
    // Keeps the shifts in timingRowFields within 32 bits; a negative count gives a row with the
    // time alone.
    const int count = std::clamp(channelCount, 0, kTimingMaxChannels);
    return timingRowFields(sample, count, QString()).join(u',').toUtf8() + "\r\n";
}

std::optional<TimingData> readTimingFile(const QByteArray &bytes, bool json, QString *error)
{
    return json ? readTimingJson(bytes, error) : readTimingCsv(bytes, error);
}

} // namespace vtl
