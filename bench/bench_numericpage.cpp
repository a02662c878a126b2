// What one value costs on a running page of numeric displays: 400 displays with three
// colour bands, each bound to a data point of its own, shown in a window. Rounds of values
// go through the project data as a poller delivers them, and the event loop then runs the
// round's refreshes and paints, so the figure holds the whole road from the data point to the
// pixels. Two kinds of round: values that stay in their band (the look is unchanged, only the
// text moves) and values that cross a band every time (the colour changes on every value).
// Style changes counts the restyles (a style sheet set anew) the values caused.
//   QT_QPA_PLATFORM=offscreen bench_numericpage [seconds per kind]
#include "bench/benchutil.h"
#include "core/project/project.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/projectdata.h"

#include <QApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <cstdio>

using namespace vtl;

namespace {

constexpr int kDisplays = 400;
constexpr int kColumns = 20;

QJsonObject pageProject()
{
    const QJsonArray bands{QJsonObject{{"min", ""}, {"color", "#3cc06a"}}, QJsonObject{{"min", 8}, {"color", "#f7b900"}},
                           QJsonObject{{"min", 10}, {"color", "#e8483f"}}};
    QJsonArray points;
    QJsonArray widgets;
    for (int i = 0; i < kDisplays; ++i) {
        const QString name = QStringLiteral("p%1").arg(i);
        points.append(QJsonObject{{"name", name},
                                  {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", name}}}});
        widgets.append(QJsonObject{
            {"id", QStringLiteral("w%1").arg(i)},
            {"type", "NumericDisplay"},
            {"geometry", QJsonObject{{"x", (i % kColumns) * 84}, {"y", (i / kColumns) * 64}, {"w", 80}, {"h", 60}}},
            {"properties", QJsonObject{{"colorRanges", bands}, {"decimals", "1"}, {"title", name}}},
            {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", name}}}});
    }
    return QJsonObject{{"appName", "bench"},
                       {"version", "1.5"},
                       {"canvas", QJsonObject{{"width", kColumns * 84}, {"height", (kDisplays / kColumns) * 64}}},
                       {"widgets", widgets},
                       {"logic", QJsonObject{{"points", points}}}};
}

// Counts the style changes of every widget of the application.
class StyleChanges : public QObject
{
public:
    qint64 count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

struct Kind
{
    const char *name;
    // The value of display i in round r.
    double (*value)(int round, int i);
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 3.0;

    Project project;
    QString error;
    if (!Project::loadFromJson(pageProject(), project, &error, false)) {
        std::fprintf(stderr, "project: %s\n", qPrintable(error));
        return 1;
    }
    QWidget window;
    auto *surface = new RuntimeSurface(&window);
    surface->loadPage(project, true);
    surface->resize(kColumns * 84, (kDisplays / kColumns) * 64);
    window.resize(surface->size());
    window.show();
    QCoreApplication::processEvents();
    ProjectData *data = surface->context()->projectData();
    QStringList names;
    for (int i = 0; i < kDisplays; ++i)
        names.append(QStringLiteral("p%1").arg(i));

    const Kind kinds[] = {
        {"same band", [](int round, int i) { return 1.0 + ((round * 7 + i) % 60) / 10.0; }},
        {"band change", [](int round, int i) { return (round + i) % 2 ? 3.5 : 11.5 + (round % 5) / 10.0; }},
    };
    std::printf("bench_numericpage: %d numeric displays with three colour bands, one point each (%s)\n", kDisplays,
                qPrintable(QGuiApplication::platformName()));
    StyleChanges styles;
    app.installEventFilter(&styles);
    for (const Kind &kind : kinds) {
        int round = 0;
        const bench::Timing t = bench::timeRounds(seconds, [&] {
            ++round;
            const QDateTime time = QDateTime::currentDateTimeUtc();
            DataSource source;
            source.cardId = QStringLiteral("poller");
            source.token = 1;
            for (int i = 0; i < kDisplays; ++i)
                data->setPointValue(names.at(i), kind.value(round, i), source, ProjectData::Valid, time, QString());
            data->recalculate();
            // The coalesced refreshes and the paints of the round.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        });
        const double values = double((t.rounds + 1) * kDisplays);
        std::printf("%-12s %6lld rounds  %8.2f us per value (cpu, paint included)  %.2f style changes per value\n",
                    kind.name, static_cast<long long>(t.rounds), 1e6 * t.seconds / double(t.rounds * kDisplays),
                    double(styles.count) / values);
        styles.count = 0;
    }
    return 0;
}
