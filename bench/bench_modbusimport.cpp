// The Modbus point-map import at scale: the preview of a 10,000-point map against a project
// that already holds 5,000 of its points (built from the moment the file is chosen), one tick
// of the preview (a check box toggled: statuses, filter and summary again, goal under 100 ms),
// one search keystroke, and the table decoder on a 50 MB CSV with its peak memory. Each figure
// stands beside a peer measured in the same run: Qt's own table filled with the same texts and
// searched the same way, and a plain split of the same CSV text.
// The same dialog on a 100,000-row CSV point table (10,000 of its points already in the
// project): the preview from the moment the file is chosen, one option change (the scale
// read as a divisor), the longest stall of the event loop meanwhile and the peak memory of a
// process doing only that, beside a plain split of the same file measured in that process.
// Run by hand under the offscreen platform:
//   QT_QPA_PLATFORM=offscreen bench_modbusimport [import100k] [preview] [decode]
#include "bench/benchutil.h"

#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusmapbinding.h"
#include "comm/modbus/pointtableimport.h"
#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "studio/mapdialogs/modbusmapdialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace vtl;

namespace {

// Also sets the highest register: addresses run to 2 * (10000 - 1) = 19998, and a count above
// 32768 would leave the 16-bit address range of Modbus.
constexpr int kPoints = 10000;

// Wall time in milliseconds with its fraction; elapsed() would cut it to whole milliseconds, too
// coarse for a single tick or keystroke.
double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

ModbusMap largeMap()
{
    ModbusMap map;
    map.name = QStringLiteral("Large device");
    // The remainders mix the kinds of point. Point 9 becomes an input register at address 18,
    // uint16, scaled by 0.1 and without a unit; point 20 becomes a float32 holding register at 40
    // with scale 1 and a unit.
    for (int i = 0; i < kPoints; ++i) {
        ModbusMapPoint p;
        p.key = QStringLiteral("k%1").arg(i);
        p.name = QStringLiteral("Tag %1").arg(i);
        p.group = QStringLiteral("Group %1").arg(i % 40);
        p.area = i % 10 == 9 ? QStringLiteral("ir") : QStringLiteral("hr");
        // A step of two leaves room for a float32, which takes two 16-bit registers, so
        // neighbouring points do not overlap.
        p.address = i * 2;
        p.dataType = i % 4 == 0 ? QStringLiteral("float32") : QStringLiteral("uint16");
        p.scale = i % 3 == 0 ? 0.1 : 1.0;
        p.unit = i % 5 == 0 ? QStringLiteral("°C") : QString();
        map.points.append(p);
    }
    return map;
}

// Builds a project whose points match every second point of largeMap by key, area and register.
// The card id and the endpoint must equal the DataRoute given to the import, because the bindings
// carry the same two values.
Project largeProject(const QString &folder)
{
    Project project;
    project.filePath = folder + QStringLiteral("/large.vtlp");
    project.widgets = QJsonArray{QJsonObject{
        {"id", "tcp1"},
        {"type", "TcpConfigCard"},
        {"properties", QJsonObject{{"defaultParser", "modbus_tcp"},
                                   {"tcpTargets", QJsonArray{QJsonObject{{"name", "PLC"}, {"host", "127.0.0.1"}, {"port", 502}}}}}}}};
    QJsonArray points;
    // Even numbers give 5,000 points. largeMap puts only numbers ending in 9 among the input
    // registers, so each point bound here is a holding register, as mbArea says. Point 6 has key
    // k6 and register 12 on both sides.
    for (int i = 0; i < kPoints; i += 2) {
        points.append(QJsonObject{
            {"name", QStringLiteral("Existing %1").arg(i)},
            {"binding", QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "tcp1"}, {"sourceEndpoint", "127.0.0.1:502"},
                                    {"mbMapKey", QStringLiteral("k%1").arg(i)}, {"mbArea", "保持寄存器"},
                                    {"mbRegIndex", i * 2}}}});
    }
    project.logic = QJsonObject{{"points", points}};
    return project;
}

// The import call hands out no pointer to its dialog, so it is looked up by object name among all
// widgets. A hidden dialog of that name does not count, and null means it is not on screen yet.
AppDialog *findDialog(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *d = qobject_cast<AppDialog *>(w);
        if (d && d->isVisible() && d->objectName() == name)
            return d;
    }
    return nullptr;
}

// While the dialog works it shows its progress bar; the old dialog did everything at once.
void waitWhileBusy(QWidget *dialog)
{
    // Gives up after ten minutes, so a dialog that never finishes cannot hang the bench.
    QElapsedTimer guard;
    guard.start();
    // A dialog without this widget gives null, and the loop is skipped. isHidden() asks about the
    // bar itself, whatever the visibility of its parents.
    auto *progress = dialog->findChild<QWidget *>(QStringLiteral("modbusImportProgress"));
    while (progress && !progress->isHidden() && guard.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // One more pass delivers what was queued when the bar disappeared, and callers that read their
    // clock afterwards include it.
    QCoreApplication::processEvents();
}

// Drives the real dialog from a timer while importModbusPoints runs, then measures the plain table
// and the two non-GUI steps in the same process, and prints everything at the end.
void previewFigures()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/large.mbmap.json");
    QString error;
    if (!largeMap().saveJson(path, &error)) {
        std::printf("cannot write the map: %s\n", qPrintable(error));
        return;
    }
    Project project = largeProject(dir.path());
    ProjectEdits edits;
    // Returns a copy of the local project for each request, while edit below changes the project
    // in place. Both lambdas hold a reference, so the project has to outlive the import call.
    edits.current = [&project] { return project; };
    edits.edit = [&project](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
    // Stands in for the file picker: a click on the browse button gets this path at once, with no
    // modal window to answer. The path is captured by value because the hook stays set after this
    // function returns.
    mapFileDialogs().openFile = [path](QWidget *, const QString &, const QString &, const QString &) { return path; };

    QWidget window;
    window.resize(1500, 1000);
    window.show();

    std::vector<double> previewMs, tickMs, searchMs;
    int rows = 0;
    QString summary;
    QTimer poll;
    poll.setInterval(20);
    // No other event loop runs before the peer below, so this handler fires from inside the import
    // call. It captures locals by reference, which live until the function ends.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        AppDialog *d = findDialog(QStringLiteral("modbusPointImportDialog"));
        if (!d)
            return;
        // The rounds below process events themselves; with the timer stopped, no later timeout can
        // start them a second time.
        poll.stop();
        auto *browse = d->findChild<QPushButton *>(QStringLiteral("browseModbusMap"));
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("modbusImportTable"));
        auto *search = d->findChild<QLineEdit *>(QStringLiteral("modbusImportSearch"));
        // The first round warms up and its preview time is dropped, which leaves the five values
        // of the printed median. Ticks and searches are kept from all six rounds, 24 values each.
        for (int round = 0; round < 6; ++round) {
            QElapsedTimer t;
            t.start();
            browse->click();
            waitWhileBusy(d);
            if (round > 0)
                previewMs.push_back(msSince(t));
            for (int tick = 0; tick < 4; ++tick) {
                // Takes rows 1, 3, 5 and 7 in turn; column 0 carries the check box.
                QTableWidgetItem *item = table->item(1 + tick * 2, 0);
                QElapsedTimer u;
                u.start();
                // Flipping the state through the item raises the table's item change signals
                // without a simulated mouse click, so the time holds the dialog's reaction and no
                // input handling.
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                // Processing events before the clock is read brings the posted repaints into the
                // figure.
                QCoreApplication::processEvents();
                tickMs.push_back(msSince(u));
            }
            // Each text is set whole, as one change. T and Ta occur in all the point names, Tag 99
            // in 111 of them: 99, 990 to 999 and 9900 to 9999.
            for (const char *text : {"T", "Ta", "Tag 99", ""}) {
                QElapsedTimer u;
                u.start();
                search->setText(QString::fromLatin1(text));
                QCoreApplication::processEvents();
                searchMs.push_back(msSince(u));
            }
        }
        // The row count and the summary are read before the cancel click, since the dialog's
        // widgets need not outlive it.
        rows = table->rowCount();
        summary = d->findChild<QLabel *>(QStringLiteral("modbusImportSummary"))->text();
        d->cancelButton()->click();
    });
    // The timer has to run before the import call, because the handler that ends the dialog is
    // reached only through it.
    poll.start();
    importModbusPoints(edits, DataRoute{QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:502")}, &window);

    // The peer: Qt's own table with the same 8 texts per row, then the same kind of search.
    const ModbusMap map = largeMap();
    std::vector<double> peerFill, peerSearch;
    // Here too the first fill is a warm-up and is not recorded, while the search time is kept from
    // each round.
    for (int round = 0; round < 6; ++round) {
        // A new table per round means that each fill starts with no items. The table owns the
        // items set into it and deletes them when the round ends.
        QTableWidget plain(0, 8, &window);
        plain.show();
        QElapsedTimer t;
        t.start();
        // Painting is held back while the cells are set, then switched on again and run by
        // processEvents, so the fill time includes one display of the finished table rather than
        // repaints along the way.
        plain.setUpdatesEnabled(false);
        plain.setRowCount(kPoints);
        for (int r = 0; r < kPoints; ++r) {
            const ModbusMapPoint &p = map.points.at(r);
            const QString texts[8] = {p.name, p.addressText(), p.dataType, modbusConversionText(p),
                                      modbusAccessText(p.access), p.name, p.group, QStringLiteral("新增")};
            for (int c = 0; c < 8; ++c)
                plain.setItem(r, c, new QTableWidgetItem(texts[c]));
        }
        plain.setUpdatesEnabled(true);
        QCoreApplication::processEvents();
        if (round > 0)
            peerFill.push_back(msSince(t));
        QElapsedTimer u;
        u.start();
        // Tests the text of column 0 and sets the hidden flag on all 10,000 rows, including those
        // whose flag does not change.
        for (int r = 0; r < kPoints; ++r)
            plain.setRowHidden(r, !plain.item(r, 0)->text().contains(QStringLiteral("Ta"), Qt::CaseInsensitive));
        QCoreApplication::processEvents();
        peerSearch.push_back(msSince(u));
    }

    // Its two non-GUI steps on their own: reading the file and planning against the project.
    const QJsonObject root{{"widgets", project.widgets}, {"logic", project.logic}, {"enumTables", project.enumTables}};
    // The loaded map is discarded; only the time counts. These two figures are cpu time, whereas
    // the preview above them is wall time, so they show a share and need not add up to it.
    const bench::Figure reading = bench::timeMs(3, [&] { loadModbusMapFile(path); });
    const bench::Figure planning = bench::timeMs(3, [&] {
        bindModbusMapPoints(root, map, DataRoute{QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:502")});
    });

    // The 5,000 is fixed text that follows from largeProject taking every second of the 10,000
    // points; it has to be changed along with either of them.
    std::printf("Modbus import preview, %d map points against 5,000 existing (rows %d; %s)\n", kPoints, rows,
                qPrintable(summary));
    std::printf("  preview built from the chosen file   %9.1f ms wall (median of 5)\n", bench::median(previewMs));
    std::printf("    of which reading the map file      %9.1f ms cpu\n", reading.cpuMs);
    std::printf("    of which planning (bind points)    %9.1f ms cpu\n", planning.cpuMs);
    std::printf("    peer: Qt table filled, same texts  %9.1f ms wall\n", bench::median(peerFill));
    // The verdict compares the unrounded median with 100 and is only printed; it does not affect
    // the exit code.
    std::printf("  one tick (check box toggled)         %9.1f ms wall   limit 100 ms  %s\n", bench::median(tickMs),
                bench::median(tickMs) < 100 ? "within" : "OVER");
    std::printf("  one search keystroke                 %9.1f ms wall\n", bench::median(searchMs));
    std::printf("    peer: Qt table rows hidden by text %9.1f ms wall\n", bench::median(peerSearch));
}

// A child process reads the file and runs one side, so that its peak memory is its own.
int decodeChild(const QString &path, bool peer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The bytes are loaded before the first memory reading, so the file itself is not part of the
    // growth reported for either side.
    const QByteArray bytes = file.readAll();
    // VmHWM is the highest resident memory of the process so far and does not fall when memory is
    // freed. Two sides measured in one process would hide each other's peak.
    const long before = bench::statusKb("VmHWM:");
    const double start = bench::threadSeconds();
    qsizetype rows = 0;
    if (!peer) {
        // The temporary table is freed at the end of this statement, and the peer's table at the
        // end of its block, so both times include the release of the cells.
        rows = decodeTableText(bytes).size();
    } else {
        // The plain split: UTF-8 text, lines, commas; no separator choice, no quotes.
        QList<QStringList> table;
        // A comma inside quotes splits the cell here: a generated row gives eight cells instead of
        // seven. The header line counts as a row, and the empty piece after the last line break is
        // skipped.
        for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            table.append(line.split(QLatin1Char(',')));
        rows = table.size();
    }
    const double cpu = bench::threadSeconds() - start;
    const long after = bench::statusKb("VmHWM:");
    // decodeFigures picks these fields by position: rows, cpu milliseconds, then peak growth in
    // MB.
    std::printf("%lld %.1f %ld\n", static_cast<long long>(rows), cpu * 1e3, (after - before) / 1024);
    return 0;
}

void decodeFigures()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/large.csv");
    const bool written = writeFileAtomicallyWith(path, [](QIODevice &file, QString *) {
        qint64 size = 0;
        // The header opens the first chunk only, because the loop clears the chunk after each
        // write.
        QByteArray chunk = "名称,地址,类型,系数,单位,分组,说明\n";
        // Size is tested once per chunk, so the file ends at the first multiple of 1000 rows that
        // reaches 50,000,000 bytes. The row number i runs on across chunks.
        for (qint64 i = 0; size < 50LL * 1000 * 1000; chunk.clear()) {
            // Row 9001 gets address 40002, because addresses wrap after 9000 rows and stay between
            // 40001 and 49000. The quoted last cell holds a comma, which makes the decoder handle
            // quotes on each row.
            for (int k = 0; k < 1000; ++k, ++i)
                chunk += QStringLiteral("温度点 %1,%2,uint16,0.1,°C,Group %3,\"备注, 第 %1 行\"\n")
                             .arg(i)
                             .arg(40001 + i % 9000)
                             .arg(i % 40)
                             .toUtf8();
            // Returning false reports the failed write to the caller.
            if (!writeAllBytes(file, chunk))
                return false;
            size += chunk.size();
        }
        return true;
    });
    if (!written)
        return;
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    // Starts this same program again in its decode mode, waits up to ten minutes and returns the
    // three printed fields as strings.
    const auto run = [&](bool peer) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--decode-child"), path, peer ? QStringLiteral("peer") : QStringLiteral("ours")});
        child.waitForFinished(600000);
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    };
    std::vector<double> ours, peers;
    QStringList oursLine, peerLine;
    // The two sides alternate, so a change in machine load during the run falls on both.
    for (int round = 0; round < 3; ++round) {
        oursLine = run(false);
        peerLine = run(true);
        // value() gives an empty string for a field that is not there, which turns into 0 instead
        // of an out-of-range access.
        ours.push_back(oursLine.value(1).toDouble());
        peers.push_back(peerLine.value(1).toDouble());
    }
    // The cpu figures are medians of three runs, while the row counts and memory peaks come from
    // the last run. The ratio prints as 0.00 when the peer's median is zero.
    std::printf("decodeTableText on a %.1f MB CSV (%s rows)\n", megabytes, qPrintable(oursLine.value(0)));
    std::printf("  decode                               %9.1f ms cpu   peak +%s MB over the file's bytes\n",
                bench::median(ours), qPrintable(oursLine.value(2)));
    std::printf("    peer: plain UTF-8 line/comma split %9.1f ms cpu   peak +%s MB  (ours / peer %.2f)\n",
                bench::median(peers), qPrintable(peerLine.value(2)),
                bench::median(peers) > 0 ? bench::median(ours) / bench::median(peers) : 0.0);
}

// ---- 100,000 rows ----------------------------------------------------------------------

constexpr int kLargeRows = 100000;
// Must not exceed half of kLargeRows: largeTableProject binds these points as holding registers,
// and the table has those only in its first half.
constexpr int kLargeExisting = 10000;

// Half holding registers, half input registers, as six-digit Modicon addresses; every
// third point scaled, every fifth with a unit.
void writeLargeTable(const QString &path)
{
    QByteArray text = "名称,标识,地址,数据类型,系数,单位,分组,读写,说明\n";
    for (int i = 0; i < kLargeRows; ++i) {
        // The offset starts again at zero for the second half: row 0 has address 400001, row 49999
        // has 450000, row 50000 has 300001 and row 99999 has 350000.
        const bool holding = i < kLargeRows / 2;
        const int offset = holding ? i : i - kLargeRows / 2;
        // The offset is padded to five digits behind the area digit, which 50,000 registers per
        // area still fit. Row 60 reads 温度点 60, k60, 400061, int16, 10, °C, Group 20, RW and a
        // quoted note with a comma.
        text += QStringLiteral("温度点 %1,k%1,%2%3,%4,%5,%6,Group %7,%8,\"第 %1 点, 备注\"\n")
                    .arg(i)
                    .arg(holding ? 4 : 3)
                    .arg(offset + 1, 5, 10, QLatin1Char('0'))
                    .arg(i % 4 == 0 ? QStringLiteral("int16") : QStringLiteral("uint16"))
                    .arg(i % 3 == 0 ? QStringLiteral("10") : QStringLiteral("1"))
                    .arg(i % 5 == 0 ? QStringLiteral("°C") : QString())
                    .arg(i % 40)
                    .arg(holding ? QStringLiteral("RW") : QStringLiteral("R"))
                    .toUtf8();
    }
    writeFileAtomically(path, text);
}

// The project holds the first points of the table already, bound by their keys.
Project largeTableProject(const QString &folder)
{
    Project project;
    project.filePath = folder + QStringLiteral("/large.vtlp");
    project.widgets = QJsonArray{QJsonObject{
        {"id", "tcp1"},
        {"type", "TcpConfigCard"},
        {"properties", QJsonObject{{"defaultParser", "modbus_tcp"},
                                   {"tcpTargets", QJsonArray{QJsonObject{{"name", "PLC"}, {"host", "127.0.0.1"}, {"port", 502}}}}}}}};
    QJsonArray points;
    // The register index counts from zero and the table's addresses from one: point 7 is bound to
    // register 7 and stands in the table as 400008.
    for (int i = 0; i < kLargeExisting; ++i) {
        points.append(QJsonObject{
            {"name", QStringLiteral("温度点 %1").arg(i)},
            {"binding", QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "tcp1"}, {"sourceEndpoint", "127.0.0.1:502"},
                                    {"mbMapKey", QStringLiteral("k%1").arg(i)}, {"mbArea", "保持寄存器"},
                                    {"mbRegIndex", i}}}});
    }
    project.logic = QJsonObject{{"points", points}};
    return project;
}

// The longest gap between the ticks of a fast timer: how long the event loop was held.
class StallMeter
{
public:
    // The timer asks for a timeout every millisecond, so even an idle loop shows gaps of about
    // that length. The connection captures this, and the QTimer member keeps the class from being
    // copied.
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        // Everything is reset, so one meter can be started for each step and reports that step
        // alone.
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        // Counts the gap still open at the end. If the last timeout came at 40 ms and stop() is
        // called at 240 ms, the 200 ms between them would otherwise be lost.
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    // Ticks at 1, 2, 52 and 53 ms give gaps of 1, 1, 50 and 1, so the longest is 50.
    void tick()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Time of the previous tick in milliseconds on m_clock; start() sets it to zero together with
    // the clock.
    double m_last = 0;
    double m_longest = 0;
};

// Runs in a child process of its own: prints "key value" lines.
int largeImportChild(const QString &path)
{
    QTemporaryDir dir;
    Project project = largeTableProject(dir.path());
    ProjectEdits edits;
    edits.current = [&project] { return project; };
    edits.edit = [&project](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
    mapFileDialogs().openFile = [path](QWidget *, const QString &, const QString &, const QString &) { return path; };
    QWidget window;
    window.resize(1500, 1000);
    window.show();
    // Read with the project built and the window shown but before the dialog exists. Peak and base
    // are both printed as whole-process values, unlike the growth that decodeChild prints.
    const long baseKb = bench::statusKb("VmHWM:");

    std::vector<double> previewMs, optionMs;
    double stall = 0;
    int rows = 0;
    QString summary;
    StallMeter meter;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        AppDialog *d = findDialog(QStringLiteral("modbusPointImportDialog"));
        if (!d)
            return;
        // As in previewFigures, the steps below process events, and the handler must not begin
        // again.
        poll.stop();
        auto *browse = d->findChild<QPushButton *>(QStringLiteral("browseModbusMap"));
        auto *scale = d->findChild<SableQt::ComboBox *>(QStringLiteral("modbusScaleMode"));
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("modbusImportTable"));
        // No round is dropped here: the medians come from three previews and six option changes.
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            // The meter's timeouts are delivered only while waitWhileBusy processes events, so the
            // time spent inside the click itself counts as a stall.
            meter.start();
            t.start();
            browse->click();
            waitWhileBusy(d);
            previewMs.push_back(msSince(t));
            // Keeps the worst stall over all rounds, previews and option changes alike; it is a
            // maximum, not a median.
            stall = qMax(stall, meter.stop());
            rows = table->rowCount();
            // Goes to index 1 and back to 0, so both steps are real changes and the next round's
            // preview starts with the scale option at 0 again.
            for (int index : {1, 0}) {
                meter.start();
                t.start();
                scale->setCurrentIndex(index);
                waitWhileBusy(d);
                optionMs.push_back(msSince(t));
                stall = qMax(stall, meter.stop());
            }
        }
        summary = d->findChild<QLabel *>(QStringLiteral("modbusImportSummary"))->text();
        d->cancelButton()->click();
    });
    poll.start();
    importModbusPoints(edits, DataRoute{QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:502")}, &window);
    const long peakKb = bench::statusKb("VmHWM:");

    // The reference, after the dialog so that the peak above is the dialog's: the same file read, decoded and split into lines and cells.
    std::vector<double> plain;
    // The clock covers the file read as well, since the preview is also timed from the choice of
    // the file. It is read before the table goes out of scope, so freeing the cells is not
    // counted.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        QList<QStringList> table;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            table.append(line.split(QLatin1Char(',')));
        plain.push_back(msSince(t));
    }

    // The pure steps behind the preview, on their own.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    ModbusTable table;
    // The steps form a chain and must stay in this order: the decoded table feeds the conversion,
    // and the converted map feeds the check and the planning. Each lambda assigns to a variable
    // outside it, so the result remains for the next step.
    const bench::Figure decoding = bench::timeMs(2, [&] { table = decodeTableText(bytes); });
    std::optional<ModbusMap> imported;
    QList<ModbusMapIssue> issues;
    const bench::Figure importing = bench::timeMs(2, [&] { imported = importModbusTable(table, {}, nullptr, &issues); });
    const bench::Figure checking = bench::timeMs(2, [&] { imported->validate(); });
    const QJsonObject root{{"widgets", project.widgets}, {"logic", project.logic}, {"enumTables", project.enumTables}};
    const bench::Figure planning = bench::timeMs(2, [&] {
        QList<ModbusMapIssue> planIssues;
        bindModbusMapPoints(root, *imported, DataRoute{QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:502")},
                            nullptr, &planIssues, ModbusBindPoints::MatchedOnly);
    });

    // The first word of each line is the key that largeImportFigures looks up, so a renamed key
    // has to change there too.
    std::printf("decode %.1f\n", decoding.cpuMs);
    std::printf("import %.1f\n", importing.cpuMs);
    std::printf("check %.1f\n", checking.cpuMs);
    std::printf("plan %.1f\n", planning.cpuMs);
    std::printf("rows %d\n", rows);
    std::printf("summary %s\n", qPrintable(summary));
    std::printf("preview %.1f\n", bench::median(previewMs));
    std::printf("option %.1f\n", bench::median(optionMs));
    std::printf("stall %.1f\n", stall);
    std::printf("plain %.1f\n", bench::median(plain));
    std::printf("peak %.1f\n", double(peakKb) / 1024);
    std::printf("base %.1f\n", double(baseKb) / 1024);
    return 0;
}

// Writes the table, lets a child process run the dialog on it and prints what the child reports.
// The parent opens no dialog, so its own memory does not enter the peak.
void largeImportFigures()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/points-100k.csv");
    writeLargeTable(path);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-child"), path});
    // Waits up to thirty minutes.
    child.waitForFinished(1800000);
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Cuts at the first space only, so the summary keeps its own spaces. Lines without a
        // space, such as the empty piece after the last line break, are skipped.
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space > 0)
            values.insert(line.left(space), line.mid(space + 1));
    }
    std::printf("Modbus import of a %d-row CSV point table (%.1f MB), %d of its points already in the project\n",
                kLargeRows, double(QFileInfo(path).size()) / 1e6, kLargeExisting);
    // A key the child did not print comes back as an empty string and leaves a blank in the
    // output.
    std::printf("  preview rows %s; %s\n", qPrintable(values.value(QStringLiteral("rows"))),
                qPrintable(values.value(QStringLiteral("summary"))));
    std::printf("import 100k preview ms: %s ms\n", qPrintable(values.value(QStringLiteral("preview"))));
    std::printf("import option change ms: %s ms\n", qPrintable(values.value(QStringLiteral("option"))));
    std::printf("import longest stall ms: %s ms\n", qPrintable(values.value(QStringLiteral("stall"))));
    std::printf("import peak MB: %s MB\n", qPrintable(values.value(QStringLiteral("peak"))));
    std::printf("  (the process before the dialog opened: %s MB)\n", qPrintable(values.value(QStringLiteral("base"))));
    std::printf("plain parse 100k ms: %s ms\n", qPrintable(values.value(QStringLiteral("plain"))));
    std::printf("  its steps alone (thread cpu): table decode %s ms, conversion %s ms, map check %s ms, "
                "planning %s ms\n",
                qPrintable(values.value(QStringLiteral("decode"))), qPrintable(values.value(QStringLiteral("import"))),
                qPrintable(values.value(QStringLiteral("check"))), qPrintable(values.value(QStringLiteral("plan"))));
}

} // namespace

int main(int argc, char **argv)
{
    // The child modes are recognised before the list of parts is read, and only with their exact
    // number of arguments.
    if (argc == 3 && qstrcmp(argv[1], "--import-child") == 0) {
        QApplication app(argc, argv);
        return largeImportChild(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--decode-child") == 0) {
        // Decoding needs no widgets, so a QCoreApplication is enough and the GUI adds nothing to
        // this child's memory; the import child shows a dialog and needs a QApplication.
        QCoreApplication app(argc, argv);
        return decodeChild(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "peer") == 0);
    }
    QApplication app(argc, argv);
    // arguments() leaves out the options that QApplication has consumed, such as -platform, so
    // they are not taken for parts.
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {QStringLiteral("import100k"), QStringLiteral("preview"), QStringLiteral("decode")};
    // The parts run in this fixed order whatever the order of the arguments, and words that match
    // none are ignored.
    if (parts.contains(QStringLiteral("import100k")))
        largeImportFigures();
    if (parts.contains(QStringLiteral("preview")))
        previewFigures();
    if (parts.contains(QStringLiteral("decode")))
        decodeFigures();
    return 0;
}
