#pragma once

// The work behind the Modbus import dialog's preview as one function of plain values: reading
// the source, converting a table into a point map and planning the map against the project.
// It touches no widget, so a large table is worked on a worker thread while the window stays
// live, and a small one in place.
#include "comm/modbus/dataroute.h"
#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusmapbinding.h"
#include "comm/modbus/pointtableimport.h"
#include "comm/modbus/xlsxreader.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vtl {

// The inputs of one preview. A stage that does not run takes its result from the fields of
// the stages before it.
struct ModbusImportJob
{
    enum class Source { Clipboard, JsonMap, Workbook, Table };

    // Reading: the clipboard's text (taken on the GUI thread) or a file.
    bool readSource = false;
    Source source = Source::Table;
    QString path;
    QString clipboardText;

    // Converting a table into a map (after reading one, or after an option changed).
    bool reparse = false;
    ModbusTable rows;
    ModbusCellSet unknownCells;
    QSet<int> hiddenRows; // rows the sheet hides; its hidden columns are in the options
    QString tableProblem; // why the text read as no table (the decoder's line and reason)
    ModbusTableImportOptions options;

    // Planning: the map as loaded or converted, with its messages and load notice.
    std::optional<ModbusMap> map;
    QList<int> pointRows; // the table row of each point of a converted map
    QList<ModbusMapIssue> messages;
    QString notice;
    bool keepGroup = true;
    QString group;         // the shared group when keepGroup is off (trimmed)
    QJsonObject project;   // "widgets", "logic" and "enumTables" of the snapshot
    DataRoute route;

    // Whether the work is small enough to do at once on the GUI thread.
    bool isSmall() const;
};

struct ModbusImportResult
{
    // The source state after reading and converting.
    QList<XlsxSheet> sheets;
    QStringList chartSheets;
    int activeSheet = 0; // the sheet of sheets whose rows are read
    ModbusTable rows;
    ModbusCellSet unknownCells;
    QSet<int> hiddenRows;
    QSet<int> hiddenColumns;
    QString tableProblem;
    std::optional<ModbusMap> map;
    QList<int> pointRows;
    QList<ModbusMapIssue> messages;
    QString notice;
    bool converted = false; // the table was converted into the map
    bool mapValid = false;  // present, without messages, and passing the map checks (after
                            // reading or converting; else the caller's stays)

    // The preview: the plan, the points as shown (shared group applied), the project name
    // each plan row writes, the first message of each point and the message for the whole.
    std::optional<ModbusMapBindPlan> plan;
    QList<ModbusMapPoint> shownPoints;
    QStringList planNames;
    QHash<qint64, QString> rowMessages;
    QString blockingMessage;
    // The update rows that change whether and which slave the point names: row -> (its slave
    // filter before, after), -1 following the connection; and the connection's slave.
    QHash<qint64, QPair<int, int>> slaveChanges;
    int cardSlave = 1;
};

enum class ModbusImportStage { Reading, Converting, Planning };

// Runs the stages the job asks for, telling each as it starts. cancelled() is asked between
// the steps; once it says yes the result is incomplete and to be dropped.
ModbusImportResult runModbusImportJob(const ModbusImportJob &job, const std::function<bool()> &cancelled,
                                      const std::function<void(ModbusImportStage)> &stage = {});

// Tests make a job on a worker long on any machine: each stage it tells of then lasts at least
// this long. Zero (the default) adds nothing.
void setModbusImportStageMsForTests(int ms);

} // namespace vtl
