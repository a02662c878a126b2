// Evaluations per second of typical binding, calculated-point and alarm expressions,
// with and without the conditional forms (which cost a second, recording pass).
#include "core/expr/expression.h"
#include "core/expr/expressionreferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

using namespace vtl;

namespace {

// `withLookup` decides how run() feeds the expression: true supplies point() as the lookup and
// leaves `value` an invalid QVariant, false supplies an empty lookup and sets `value` to 12345.
struct Sample
{
    const char *text;
    bool withLookup;
};

const Sample kPlain[] = {
    {"value * 0.1", false},
    {"round(value * 10) / 10 + 273.15", false},
    {"(value - 4000) * 100 / 16000", false},
    {"clamp((value - 4000) * 100.0 / 16000, 0, 100)", false},
    {"(T[\"hb\"] + 1) % 100", true},
    {"T[\"OutletTemp\"] > 85.5 and T[\"Pump1\"] == 1 or T[\"Level\"] < 10", true},
    {"abs(T[\"FlowA\"] - T[\"FlowB\"]) > max(2, T[\"FlowA\"] * 0.05)", true},
};

// With `value` at 12345 the third sample takes its first branch: 12345 >> 15 is 0, and (12345 &
// 0xFF) * 0.5 is 57 * 0.5 = 28.5.
const Sample kConditional[] = {
    {"100 / value if value != 0 else 0", false},
    {"ifelse(value != 0, 100 / value, 0)", false},
    {"(value & 0xFF) * 0.5 if value >> 15 == 0 else -((~value & 0x7FFF) + 1) * 0.5", false},
    {"1 if T[\"OutletTemp\"] > 90 else 2 if T[\"OutletTemp\"] > 80 else 0", true},
    {"ifelse(T[\"Mode\"] == 2, T[\"SetA\"], T[\"SetB\"]) - T[\"Actual\"]", true},
};

// Gives each name a fixed number without any table: OutletTemp has 10 characters and reads 52.5,
// so both of its comparisons in the conditional sample fail and the result is 0.
QVariant point(const QString &name)
{
    if (name == QLatin1String("Pump1") || name == QLatin1String("Mode"))
        return 1;
    return 42.5 + name.size();
}

double run(const Sample &s, int rounds)
{
    // The text, lookup and value are built before the timer starts, so the rate covers only the
    // evaluation calls.
    const QString text = QString::fromLatin1(s.text);
    const ExpressionLookup lookup = s.withLookup ? ExpressionLookup(point) : ExpressionLookup();
    const QVariant value = s.withLookup ? QVariant() : QVariant(qint64(12345));
    QElapsedTimer timer;
    timer.start();
    qint64 sink = 0;
    for (int i = 0; i < rounds; ++i)
        sink += evaluateExpression(text, value, lookup).isValid();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A sum of zeros and ones is never negative; testing it keeps the results of the loop in use.
    if (sink < 0)
        return 0;
    return rounds / seconds;
}

// An expression summing `count` distinct point references, as a project check reads it.
QString manyReferences(int count)
{
    QString text;
    // A starting estimate, not a bound: `T["P12345"]` with its separator takes 14 characters, and
    // the string grows as needed.
    text.reserve(count * 12);
    for (int i = 0; i < count; ++i) {
        if (i)
            text += QLatin1String(" + ");
        text += QLatin1String("T[\"P") + QString::number(i) + QLatin1String("\"]");
    }
    return text;
}

// Returns -1 instead of a time when the collection fails or the number of names differs from
// `expected`.
double referenceMs(const QString &text, int expected)
{
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    const QStringList names = expressionReferences(text, &ok);
    const double ms = timer.nsecsElapsed() / 1e6;
    return ok && names.size() == expected ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 200000;
    QTextStream out(stdout);
    auto report = [&](const char *title, const Sample *samples, int count) {
        out << title << '\n';
        double total = 0;
        for (int i = 0; i < count; ++i) {
            const double rate = run(samples[i], rounds);
            total += rate;
            out << QString::number(rate / 1e6, 'f', 2) << " M/s  " << samples[i].text << '\n';
        }
        // This is the mean of the rates, not total evaluations over total time: samples at 1 and 3
        // M/s give 2.00, although running both equally often averages 1.50.
        out << "mean " << QString::number(total / count / 1e6, 'f', 2) << " M evaluations/s\n\n";
    };
    report("without conditionals", kPlain, int(std::size(kPlain)));
    report("with conditionals", kConditional, int(std::size(kConditional)));

    // Collecting the names of one long expression must stay linear in its references.
    out << "reference collection (expressionReferences), distinct names\n";
    const int sizes[] = {25000, 50000, 100000};
    double first = 0;
    for (int count : sizes) {
        const QString text = manyReferences(count);
        referenceMs(text, count); // warm-up
        double runs[3];
        // Inside this loop `run` is an element of `runs` and hides the function of that name.
        for (double &run : runs)
            run = referenceMs(text, count);
        std::sort(std::begin(runs), std::end(runs));
        const double best = runs[1]; // the median
        // The smallest size must come first, because every later ratio divides by its time.
        if (count == sizes[0])
            first = best;
        // Compare the two ratios: at 100000 references linear cost shows about 4x, quadratic cost
        // about 16x.
        out << count << " references: " << QString::number(best, 'f', 1) << " ms, "
            << QString::number(best * 1e6 / count, 'f', 0) << " ns each, "
            << QString::number(best / first, 'f', 2) << "x the " << sizes[0] << " case (linear: "
            << QString::number(double(count) / sizes[0], 'f', 2) << "x)\n";
    }
    return 0;
}
