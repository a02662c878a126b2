// The data workspace's heavy operations on generated projects: the point table model's
// rebuild after every change at 10,000 points, the impact table with 10,000 rows, and the
// review of a CAN card's changed signal text with 10,000 signals and 2,000 widgets.
// Run by hand under the offscreen platform: QT_QPA_PLATFORM=offscreen bench_workspace
#include "bench/benchutil.h"

#include "core/project/project.h"
#include "gui/appdialog.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/review/cansignalreview.h"
#include "studio/review/impactreview.h"
#include "studio/review/projectreview.h"
#include "studio/workspace/pointtablemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vtl;

namespace {

struct Figure
{
    double cpuMs = 0;
    double wallMs = 0;
};

// Medians of rounds; prepare runs before each round and is not timed.
Figure timeMs(int rounds, const std::function<void()> &prepare, const std::function<void()> &run)
{
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i <= rounds; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadSeconds();
        run();
        if (i == 0)
            continue; // warm-up
        cpu.push_back((bench::threadSeconds() - start) * 1e3);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Figure{bench::median(cpu), bench::median(wall)};
}

void print(const char *what, const Figure &f)
{
    std::printf("%-62s %9.2f ms cpu %9.2f ms wall\n", what, f.cpuMs, f.wallMs);
}

QJsonArray cards()
{
    QJsonArray channels;
    for (int c = 0; c < 4; ++c)
        channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(c)}});
    return QJsonArray{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", QJsonObject{{"canChannels", channels}}}},
                      QJsonObject{{"id", "ser1"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject()}},
                      QJsonObject{{"id", "plc"}, {"type", "S7ConfigCard"}, {"properties", QJsonObject()}}};
}

QJsonObject point(int i, const QString &unit = QString())
{
    QJsonObject p{{"name", QStringLiteral("P%1").arg(i)}, {"group", QStringLiteral("G%1").arg(i % 20)}};
    if (!unit.isEmpty())
        p.insert("unit", unit);
    switch (i % 5) {
    case 0:
        p.insert("expression", QStringLiteral("T[\"P%1\"] * 2").arg(i + 1));
        break;
    case 1:
        p.insert("initialValue", i);
        break;
    case 2:
        p.insert("binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"},
                                        {"sourceEndpoint", QStringLiteral("CAN%1").arg(i % 4)},
                                        {"key", QStringLiteral("0x1A0.S%1").arg(i)}});
        break;
    case 3:
        p.insert("binding", QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "plc"}, {"s7Address", "DB1.DBD0"}});
        break;
    default:
        p.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", QStringLiteral("k%1").arg(i)}});
        break;
    }
    return p;
}

Project pointProject(int count)
{
    Project p;
    p.widgets = cards();
    // A canvas of 1,000 widgets besides the cards.
    for (int w = 0; w < 1000; ++w)
        p.widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(w)}, {"type", "Label"},
                                     {"properties", QJsonObject{{"text", QStringLiteral("L%1").arg(w)}}}});
    QJsonArray points;
    for (int i = 0; i < count; ++i)
        points.append(point(i));
    p.logic.insert("points", points);
    return p;
}

void modelFigures()
{
    const int count = 10000;
    Project project = pointProject(count);
    const ProjectIssues issues = reviewProjectForSave(project);
    const QList<PointReference> references = collectPointReferences(project, QString());
    std::printf("model of %d points, 1,000 widgets (%lld review issues, %lld references)\n", count, qlonglong(issues.size()),
                qlonglong(references.size()));

    std::unique_ptr<PointTableModel> model;
    print("first fill of an empty model",
          timeMs(5, [&] { model = std::make_unique<PointTableModel>(); },
                 [&] { model->rebuild(project, issues, references); }));
    print("rebuild of an unchanged project", timeMs(5, nullptr, [&] { model->rebuild(project, issues, references); }));

    Project unit = project;
    QJsonArray points = unit.logic.value("points").toArray();
    points.replace(5000, point(5000, QStringLiteral("rpm")));
    unit.logic.insert("points", points);
    bool toggle = false;
    print("one unit edited (one row announced)", timeMs(5, nullptr, [&] {
              toggle = !toggle;
              model->rebuild(toggle ? unit : project, issues, references);
          }));

    Project renamed = project;
    points = renamed.logic.value("points").toArray();
    QJsonObject r = points.at(4000).toObject();
    r.insert("name", QStringLiteral("Renamed"));
    points.replace(4000, r);
    renamed.logic.insert("points", points);
    print("one point renamed (one row changed)", timeMs(5, nullptr, [&] {
              toggle = !toggle;
              model->rebuild(toggle ? renamed : project, issues, references);
          }));

    Project appended = project;
    points = appended.logic.value("points").toArray();
    points.append(point(count));
    appended.logic.insert("points", points);
    print("one point appended and removed again (insert/remove)", timeMs(5, nullptr, [&] {
              toggle = !toggle;
              model->rebuild(toggle ? appended : project, issues, references);
          }));

    Project swapped = project;
    points = swapped.logic.value("points").toArray();
    const QJsonValue a = points.at(10);
    points.replace(10, points.at(9000));
    points.replace(9000, a);
    swapped.logic.insert("points", points);
    print("two points swapped (reset)", timeMs(5, nullptr, [&] {
              toggle = !toggle;
              model->rebuild(toggle ? swapped : project, issues, references);
          }));
}

void impactFigures()
{
    QList<ReferenceRow> rows;
    for (int i = 0; i < 10000; ++i)
        rows.append({QStringLiteral("显示控件"), QStringLiteral("w%1 · 标签 %1").arg(i),
                     QStringLiteral("0x1A0.S%1 → 0x1A0.V%1").arg(i)});
    std::unique_ptr<AppDialog> dialog;
    print("fillImpactTable with 10,000 rows",
          timeMs(5, [&] { dialog = std::make_unique<AppDialog>(QStringLiteral("t")); },
                 [&] { fillImpactTable(dialog.get(), QStringLiteral("m"), rows, QStringLiteral("bench")); }));
    dialog.reset();
}

void reviewFigures()
{
    const int signalCount = 10000;
    const int perMessage = 8;
    QStringList oldLines;
    QStringList newLines;
    for (int i = 0; i < signalCount; ++i) {
        const int message = 0x100 + i / perMessage;
        const QString id = QStringLiteral("0x%1").arg(message, 3, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
        const QString body = QStringLiteral(" : %1|8@1+ (1,0) [0|255] \"\"").arg((i % perMessage) * 8);
        oldLines << id + QStringLiteral(" S%1").arg(i) + body;
        // Every other signal is renamed, every fifth gets another factor.
        const QString name = i % 2 ? QStringLiteral("V%1").arg(i) : QStringLiteral("S%1").arg(i);
        QString line = id + QLatin1Char(' ') + name + body;
        if (i % 5 == 0)
            line.replace(QStringLiteral("(1,0)"), QStringLiteral("(2,0)"));
        newLines << line;
    }
    Project project;
    project.widgets = cards();
    QJsonObject card = project.widgets.at(0).toObject();
    QJsonObject properties = card.value("properties").toObject();
    properties.insert("canSignals", oldLines.join('\n'));
    properties.remove("canChannels");
    card.insert("properties", properties);
    project.widgets.replace(0, card);
    for (int w = 0; w < 2000; ++w) {
        const int s = (w * 37) % signalCount;
        const QString key = QStringLiteral("0x%1.S%2").arg(0x100 + s / perMessage, 3, 16, QLatin1Char('0')).arg(s);
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(w)}};
        switch (w % 4) {
        case 0:
            widget.insert("type", "NumericDisplay");
            widget.insert("binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"}, {"key", key.toUpper().replace("0X", "0x")}});
            break;
        case 1:
            widget.insert("type", "NumericDisplay");
            widget.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "can1"}, {"key", QStringLiteral("S%1").arg(s)}});
            break;
        case 2: {
            QJsonObject curves{{"curveCount", 8}};
            for (int c = 0; c < 8; ++c) {
                curves.insert(QStringLiteral("_curve_%1_parseMode").arg(c), "CAN 信号名称");
                curves.insert(QStringLiteral("_curve_%1_sourceCardId").arg(c), "can1");
                curves.insert(QStringLiteral("_curve_%1_key").arg(c), QStringLiteral("S%1").arg((s + c) % signalCount));
            }
            widget.insert("type", "RealtimeChart");
            widget.insert("properties", curves);
            break;
        }
        default:
            widget.insert("type", "PushButton");
            widget.insert("properties", QJsonObject{{"commandMode", "CAN"}, {"commandTargetId", "can1"},
                                                    {"canId", QStringLiteral("0x%1").arg(0x100 + s / perMessage, 3, 16, QLatin1Char('0')).toUpper().replace("0X", "0x")},
                                                    {"command", QStringLiteral("S%1=1, S%2=2").arg(s).arg(s + 1)}});
            break;
        }
        project.widgets.append(widget);
    }
    const CanSignalEdit edit{newLines.join('\n'), {}};
    Project copy;
    qsizetype rows = 0;
    const Figure f = timeMs(3, [&] { copy = project; }, [&] {
        rows = reviewCanSignalChange(copy, QStringLiteral("can1"), edit).value_or(QList<ReferenceRow>()).size();
    });
    std::printf("review of %d signals (5,000 renamed, 2,000 redefined) and 2,000 widgets: %lld rows\n", signalCount,
                qlonglong(rows));
    print("reviewCanSignalChange", f);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    modelFigures();
    impactFigures();
    reviewFigures();
    return 0;
}
