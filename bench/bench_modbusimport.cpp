// The Modbus point-map import at scale: the preview of a 10,000-point map against a project
// that already holds 5,000 of its points (built from the moment the file is chosen), one tick
// of the preview (a check box toggled: statuses, filter and summary again, goal under 100 ms),
// one search keystroke, and the table decoder on a 50 MB CSV with its peak memory. Each figure
// stands beside a peer measured in the same run: Qt's own table filled with the same texts and
// searched the same way, and a plain split of the same CSV text.
// Run by hand under the offscreen platform: QT_QPA_PLATFORM=offscreen bench_modbusimport [preview] [decode]
#include "bench/benchutil.h"

#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusmapbinding.h"
#include "comm/modbus/pointtableimport.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "studio/mapdialogs/modbusmapdialogs.h"

#include <QApplication>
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

constexpr int kPoints = 10000;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

ModbusMap largeMap()
{
    ModbusMap map;
    map.name = QStringLiteral("Large device");
    for (int i = 0; i < kPoints; ++i) {
        ModbusMapPoint p;
        p.key = QStringLiteral("k%1").arg(i);
        p.name = QStringLiteral("Tag %1").arg(i);
        p.group = QStringLiteral("Group %1").arg(i % 40);
        p.area = i % 10 == 9 ? QStringLiteral("ir") : QStringLiteral("hr");
        p.address = i * 2;
        p.dataType = i % 4 == 0 ? QStringLiteral("float32") : QStringLiteral("uint16");
        p.scale = i % 3 == 0 ? 0.1 : 1.0;
        p.unit = i % 5 == 0 ? QStringLiteral("°C") : QString();
        map.points.append(p);
    }
    return map;
}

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

AppDialog *findDialog(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *d = qobject_cast<AppDialog *>(w);
        if (d && d->isVisible() && d->objectName() == name)
            return d;
    }
    return nullptr;
}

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
    edits.current = [&project] { return project; };
    edits.edit = [&project](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
    mapFileDialogs().openFile = [path](QWidget *, const QString &, const QString &, const QString &) { return path; };

    QWidget window;
    window.resize(1500, 1000);
    window.show();

    std::vector<double> previewMs, tickMs, searchMs;
    int rows = 0;
    QString summary;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        AppDialog *d = findDialog(QStringLiteral("modbusPointImportDialog"));
        if (!d)
            return;
        poll.stop();
        auto *browse = d->findChild<QPushButton *>(QStringLiteral("browseModbusMap"));
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("modbusImportTable"));
        auto *search = d->findChild<QLineEdit *>(QStringLiteral("modbusImportSearch"));
        for (int round = 0; round < 6; ++round) {
            QElapsedTimer t;
            t.start();
            browse->click();
            QCoreApplication::processEvents();
            if (round > 0)
                previewMs.push_back(msSince(t));
            for (int tick = 0; tick < 4; ++tick) {
                QTableWidgetItem *item = table->item(1 + tick * 2, 0);
                QElapsedTimer u;
                u.start();
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                QCoreApplication::processEvents();
                tickMs.push_back(msSince(u));
            }
            for (const char *text : {"T", "Ta", "Tag 99", ""}) {
                QElapsedTimer u;
                u.start();
                search->setText(QString::fromLatin1(text));
                QCoreApplication::processEvents();
                searchMs.push_back(msSince(u));
            }
        }
        rows = table->rowCount();
        summary = d->findChild<QLabel *>(QStringLiteral("modbusImportSummary"))->text();
        d->cancelButton()->click();
    });
    poll.start();
    importModbusPoints(edits, DataRoute{QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:502")}, &window);

    // The peer: Qt's own table with the same 8 texts per row, then the same kind of search.
    const ModbusMap map = largeMap();
    std::vector<double> peerFill, peerSearch;
    for (int round = 0; round < 6; ++round) {
        QTableWidget plain(0, 8, &window);
        plain.show();
        QElapsedTimer t;
        t.start();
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
        for (int r = 0; r < kPoints; ++r)
            plain.setRowHidden(r, !plain.item(r, 0)->text().contains(QStringLiteral("Ta"), Qt::CaseInsensitive));
        QCoreApplication::processEvents();
        peerSearch.push_back(msSince(u));
    }

    // Its two non-GUI steps on their own: reading the file and planning against the project.
    const QJsonObject root{{"widgets", project.widgets}, {"logic", project.logic}, {"enumTables", project.enumTables}};
    const bench::Figure reading = bench::timeMs(3, [&] { loadModbusMapFile(path); });
    const bench::Figure planning = bench::timeMs(3, [&] {
        bindModbusMapPoints(root, map, DataRoute{QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:502")});
    });

    std::printf("Modbus import preview, %d map points against 5,000 existing (rows %d; %s)\n", kPoints, rows,
                qPrintable(summary));
    std::printf("  preview built from the chosen file   %9.1f ms wall (median of 5)\n", bench::median(previewMs));
    std::printf("    of which reading the map file      %9.1f ms cpu\n", reading.cpuMs);
    std::printf("    of which planning (bind points)    %9.1f ms cpu\n", planning.cpuMs);
    std::printf("    peer: Qt table filled, same texts  %9.1f ms wall\n", bench::median(peerFill));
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
    const QByteArray bytes = file.readAll();
    const long before = bench::statusKb("VmHWM:");
    const double start = bench::threadSeconds();
    qsizetype rows = 0;
    if (!peer) {
        rows = decodeTableText(bytes).size();
    } else {
        // The plain split: UTF-8 text, lines, commas; no separator choice, no quotes.
        QList<QStringList> table;
        for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            table.append(line.split(QLatin1Char(',')));
        rows = table.size();
    }
    const double cpu = bench::threadSeconds() - start;
    const long after = bench::statusKb("VmHWM:");
    std::printf("%lld %.1f %ld\n", static_cast<long long>(rows), cpu * 1e3, (after - before) / 1024);
    return 0;
}

void decodeFigures()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/large.csv");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("名称,地址,类型,系数,单位,分组,说明\n");
        qint64 i = 0;
        while (file.size() < 50LL * 1000 * 1000) {
            QByteArray chunk;
            for (int k = 0; k < 1000; ++k, ++i)
                chunk += QStringLiteral("温度点 %1,%2,uint16,0.1,°C,Group %3,\"备注, 第 %1 行\"\n")
                             .arg(i)
                             .arg(40001 + i % 9000)
                             .arg(i % 40)
                             .toUtf8();
            file.write(chunk);
        }
    }
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    const auto run = [&](bool peer) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--decode-child"), path, peer ? QStringLiteral("peer") : QStringLiteral("ours")});
        child.waitForFinished(600000);
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    };
    std::vector<double> ours, peers;
    QStringList oursLine, peerLine;
    for (int round = 0; round < 3; ++round) {
        oursLine = run(false);
        peerLine = run(true);
        ours.push_back(oursLine.value(1).toDouble());
        peers.push_back(peerLine.value(1).toDouble());
    }
    std::printf("decodeTableText on a %.1f MB CSV (%s rows)\n", megabytes, qPrintable(oursLine.value(0)));
    std::printf("  decode                               %9.1f ms cpu   peak +%s MB over the file's bytes\n",
                bench::median(ours), qPrintable(oursLine.value(2)));
    std::printf("    peer: plain UTF-8 line/comma split %9.1f ms cpu   peak +%s MB  (ours / peer %.2f)\n",
                bench::median(peers), qPrintable(peerLine.value(2)),
                bench::median(peers) > 0 ? bench::median(ours) / bench::median(peers) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--decode-child") == 0) {
        QCoreApplication app(argc, argv);
        return decodeChild(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "peer") == 0);
    }
    QApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {QStringLiteral("preview"), QStringLiteral("decode")};
    if (parts.contains(QStringLiteral("preview")))
        previewFigures();
    if (parts.contains(QStringLiteral("decode")))
        decodeFigures();
    return 0;
}
