// Values through source arbitration, calculated points and alarms: 10,000 device points,
// 1,000 calculated points over them and 200 alarms over the calculated points. Each round
// feeds a batch of samples and recalculates once, as a link's delivery does. The floor beside
// it stores the same samples into a plain hash by name.
#include "bench/benchutil.h"
#include "runtime/projectdata.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cstdio>

using namespace vtl;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int devicePoints = 10000;
    const int calculatedPoints = 1000;
    const int alarms = 200;
    const int batch = 100;

    QJsonArray points;
    QStringList names;
    for (int i = 0; i < devicePoints; ++i) {
        names.append(QStringLiteral("d%1").arg(i));
        points.append(QJsonObject{{QStringLiteral("name"), names.last()}, {QStringLiteral("staleAfterMs"), 60000}});
    }
    for (int i = 0; i < calculatedPoints; ++i) {
        const QString expression = QStringLiteral("T[\"d%1\"] * 2 + T[\"d%2\"]").arg(i * 10).arg(i * 10 + 1);
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("c%1").arg(i)},
                                  {QStringLiteral("expression"), expression}});
    }
    QJsonArray alarmList;
    for (int i = 0; i < alarms; ++i) {
        alarmList.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("a%1").arg(i)},
                                     {QStringLiteral("condition"), QStringLiteral("T[\"c%1\"] > 150").arg(i * 5)}});
    }
    ProjectData data;
    data.load(QJsonObject{{QStringLiteral("points"), points}, {QStringLiteral("alarms"), alarmList}}, QString());
    data.recalculate();

    DataSource source;
    source.cardId = QStringLiteral("card");
    source.token = 7;
    QRandomGenerator random(10);
    QList<int> picks(batch);
    const auto pick = [&] {
        for (int &p : picks)
            p = int(random.bounded(devicePoints));
    };

    const auto round = [&] {
        pick();
        for (int p : picks)
            data.setPointValue(names[p], int(random.bounded(100)), source, ProjectData::Valid, QDateTime(), QString());
        data.recalculate();
    };
    // BENCH_ROUNDS=n runs exactly n rounds and nothing else, for instruction counts under callgrind.
    bool fixed = false;
    const int fixedRounds = qEnvironmentVariableIntValue("BENCH_ROUNDS", &fixed);
    if (fixed) {
        for (int i = 0; i < fixedRounds; ++i)
            round();
        std::printf("%d rounds of %d values\n", fixedRounds, batch);
        return 0;
    }
    const bench::Timing ours = bench::timeRounds(2.0, round);
    QHash<QString, QVariant> floor;
    const bench::Timing plain = bench::timeRounds(qEnvironmentVariableIsSet("BENCH_ONLY_OURS") ? 0.0 : 2.0, [&] {
        pick();
        for (int p : picks)
            floor.insert(names[p], int(random.bounded(100)));
    });
    const double oursRate = ours.rounds * batch / ours.seconds;
    const double plainRate = plain.rounds * batch / plain.seconds;
    std::printf("values/s through arbitration, calculated points and alarms: %.0f (goal 1000000)\n", oursRate);
    std::printf("values/s into a plain hash by name:                        %.0f (%.1fx of ours)\n", plainRate,
                plainRate / oursRate);
    return 0;
}
