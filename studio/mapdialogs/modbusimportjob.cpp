/*
 * Turns one import job into a preview result by running up to three stages in order: read the
 * source, convert its rows into a map, and plan how the map's points bind to the project. The job
 * is never modified: its earlier results seed the output, and each stage overwrites only what it
 * recomputes, so a job can start at a later stage. Cancellation is polled between stages and
 * returns whatever has been filled in so far. The only state shared between runs is an atomic
 * pause length.
 */
#include "studio/mapdialogs/modbusimportjob.h"

#include "core/common/regularfile.h"
#include "core/i18n/translator.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

#include <atomic>
#include <climits>

namespace vtl {

namespace {

// Delimited files share the workbook reader's input budget.
constexpr qint64 kMaxTableFileBytes = 0x8000000; // 128 MiB

// Up to these sizes the whole preview takes a few milliseconds and is done in place.
constexpr qint64 kSmallFileBytes = 256 * 1024;
constexpr qsizetype kSmallRows = 3000;
constexpr qsizetype kSmallProjectPoints = 20000;

// Atomic because the setter and a running job may be on different threads.
std::atomic<int> s_minimumImportStageMs{0};

void readSource(const ModbusImportJob &job, ModbusImportResult &out)
{
    // Nothing of the previous source's sheet applies to the new one.
    out.unknownCells.clear();
    out.hiddenRows.clear();
    out.hiddenColumns.clear();
    out.pointRows.clear();
    switch (job.source) {
    case ModbusImportJob::Source::Clipboard:
        if (job.clipboardText.trimmed().isEmpty())
            out.notice = translateText("剪贴板中没有点表文本");
        else
            out.rows = decodeTableText(job.clipboardText.toUtf8(), &out.tableProblem);
        break;
    case ModbusImportJob::Source::JsonMap:
        // This source yields a finished map instead of rows, so the conversion stage is skipped
        // for it.
        out.map = loadModbusMapFile(job.path, &out.notice, &out.messages);
        break;
    case ModbusImportJob::Source::Workbook:
        if (std::optional<XlsxWorkbook> book = readXlsxFile(job.path, &out.notice)) {
            out.sheets = book->sheets;
            out.chartSheets = book->chartSheets;
            if (!out.sheets.isEmpty()) {
                // The sheet the workbook opens on, not a hidden list sheet before it.
                out.activeSheet = book->activeSheet;
                out.rows = out.sheets.at(out.activeSheet).rows;
                out.unknownCells = out.sheets.at(out.activeSheet).uncalculated;
                out.hiddenRows = out.sheets.at(out.activeSheet).hiddenRows;
                out.hiddenColumns = out.sheets.at(out.activeSheet).hiddenColumns;
            } else {
                out.notice = translateText("工作簿中没有工作表，只有图表：%1").arg(book->chartSheets.join(QStringLiteral("、")));
            }
        }
        break;
    case ModbusImportJob::Source::Table: {
        // Only a regular file is opened: a FIFO picked by mistake would hold the dialog for good.
        QString reason;
        // A missing file has size 0 here and falls through to the reader, which supplies the
        // reason. The limit is passed on again because this size is only a snapshot taken before
        // the open.
        if (QFileInfo(job.path).size() > kMaxTableFileBytes)
            out.notice = translateText("无法读取表格文件 %1：文件超过 128 MiB").arg(job.path);
        else if (const std::optional<QByteArray> bytes = readRegularFile(job.path, kMaxTableFileBytes, &reason))
            out.rows = decodeTableText(*bytes, &out.tableProblem);
        else
            out.notice = reason;
        break;
    }
    }
}

void convertTable(const ModbusImportJob &job, ModbusImportResult &out)
{
    out.notice.clear();
    out.messages.clear();
    ModbusTableImportOptions options = job.options;
    // After a fresh read, the job's hidden columns describe the previous sheet, so the ones in the
    // result are used. On a plain reparse the two are equal.
    options.hiddenColumns = out.hiddenColumns;
    out.map = importModbusTable(out.rows, options, &out.notice, &out.messages, &out.unknownCells, &out.pointRows);
    // A notice left after this point means failure, since the caller copies it into the blocking
    // message. On failure the decoding problem goes first, ahead of the importer's own text.
    if (out.map)
        out.notice.clear();
    else if (!out.tableProblem.isEmpty())
        out.notice = out.tableProblem + QLatin1Char('\n') + out.notice;
}

// An update that pins a point which followed its connection, or lets a pinned one follow, is
// said as such: nothing else of the row shows the slave.
void noteSlaveChanges(const ModbusImportJob &job, ModbusImportResult &out)
{
    out.cardSlave = cardModbusSlaveAddress(job.project, job.route.cardId);
    const QJsonArray points = job.project.value(QLatin1String("logic")).toObject().value(QLatin1String("points")).toArray();
    const auto slaveOf = [](const QJsonObject &point) {
        return bindingSlaveFilter(point.value(QLatin1String("binding")).toObject(), -1);
    };
    for (qsizetype i = 0; i < out.plan->rows.size(); ++i) {
        const ModbusMapBindRow &row = out.plan->rows.at(i);
        if (row.status != ModbusMapBindStatus::Update)
            continue;
        const int before = slaveOf(points.at(row.pointIndex).toObject());
        const int after = slaveOf(row.point);
        // The key is the index in the plan, not the point's index in the project. If plan row 4
        // updates project point 17 and its slave goes from 3 to 7, entry 4 holds {3, 7}.
        if (before != after)
            out.slaveChanges.insert(i, {before, after});
    }
}

} // namespace

bool ModbusImportJob::isSmall() const
{
    if (readSource) {
        // The text is measured in UTF-16 units of two bytes, so 256 KiB corresponds to 131072
        // units.
        if (source == Source::Clipboard)
            return clipboardText.size() <= kSmallFileBytes / 2;
        // A table file or workbook above the input limit is refused without being read.
        const qint64 size = QFileInfo(path).size();
        return size <= kSmallFileBytes || (source != Source::JsonMap && size > kMaxTableFileBytes);
    }
    if (reparse)
        return rows.size() <= kSmallRows;
    const qsizetype projectPoints =
        project.value(QLatin1String("logic")).toObject().value(QLatin1String("points")).toArray().size();
    return (!map || map->points.size() <= kSmallRows) && projectPoints <= kSmallProjectPoints;
}

// The stage callback may be empty, but cancelled is called unconditionally and must be set. It is
// not polled again once planning starts.
ModbusImportResult runModbusImportJob(const ModbusImportJob &job, const std::function<bool()> &cancelled,
                                      const std::function<void(ModbusImportStage)> &stage)
{
    const auto tell = [&stage](ModbusImportStage s) {
        if (!stage)
            return;
        stage(s);
        if (const int pause = s_minimumImportStageMs.load())
            QThread::msleep(static_cast<unsigned long>(pause));
    };
    ModbusImportResult out;
    out.rows = job.rows;
    out.unknownCells = job.unknownCells;
    out.hiddenRows = job.hiddenRows;
    out.hiddenColumns = job.options.hiddenColumns;
    out.tableProblem = job.tableProblem;
    out.map = job.map;
    out.pointRows = job.pointRows;
    out.messages = job.messages;
    out.notice = job.notice;

    bool convert = job.reparse;
    if (job.readSource) {
        tell(ModbusImportStage::Reading);
        readSource(job, out);
        // A non-empty notice is how a failed read is recognised, so a job that reads a source
        // should arrive with an empty one.
        convert = job.source != ModbusImportJob::Source::JsonMap && out.notice.isEmpty();
    }
    if (cancelled())
        return out;
    if (convert) {
        tell(ModbusImportStage::Converting);
        convertTable(job, out);
        out.converted = true;
    }
    if (out.map && out.map->points.size() > INT_MAX) {
        out.map.reset();
        out.notice = translateText("点表行数超出预览范围");
    }
    // Copied before the early return so that a failed read or conversion still reports why there
    // is no plan.
    out.blockingMessage = out.notice;
    if (!out.map || cancelled())
        return out;
    tell(ModbusImportStage::Planning);
    // Group overrides go into a copy. The result's map keeps its own groups, so a later job can
    // switch keepGroup without converting again.
    ModbusMap shown = *out.map;
    if (!job.keepGroup) {
        for (ModbusMapPoint &point : shown.points)
            point.group = job.group;
    }
    // The planner appends to this copy, leaving the import messages separate for the validity
    // check below.
    QList<ModbusMapIssue> issues = out.messages;
    out.plan = bindModbusMapPoints(job.project, shown, job.route, &out.blockingMessage, &issues,
                                   ModbusBindPoints::MatchedOnly);
    bool checksPassed = out.plan.has_value();
    for (const ModbusMapIssue &issue : std::as_const(issues)) {
        // The first message for a point wins. Issues with a negative index belong to no row but
        // still count towards validity.
        if (issue.pointIndex >= 0 && !out.rowMessages.contains(issue.pointIndex))
            out.rowMessages.insert(issue.pointIndex, issue.message);
        // The planner ran the map checks into this list; its own matching problems are the
        // only ones about bindings, and they leave the map itself valid.
        checksPassed = checksPassed && issue.field == QLatin1String("binding");
    }
    // A job that only replans leaves mapValid at its initial value, as the map was not rebuilt.
    if (job.readSource || job.reparse)
        out.mapValid = out.messages.isEmpty() && checksPassed;
    if (out.plan) {
        // Names stay parallel to the plan's rows: name i belongs to row i.
        out.planNames.reserve(out.plan->rows.size());
        for (const ModbusMapBindRow &row : std::as_const(out.plan->rows))
            out.planNames.append(row.name);
        noteSlaveChanges(job, out);
    }
    out.shownPoints = shown.points;
    return out;
}

void setModbusImportStageMsForTests(int ms)
{
    // Negative values become 0, which means no pause. The setting lasts until the next call.
    s_minimumImportStageMs.store(std::max(0, ms));
}

} // namespace vtl
