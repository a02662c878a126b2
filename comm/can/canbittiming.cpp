/*
 * Turns what a user types for CAN bit timing into numbers, and finds timings from a controller
 * clock and a bit rate. The text parsers take any well-formed entry without asking what an adapter
 * accepts; that is the job of the limits check, which needs the adapter's own ranges. The search
 * applies those limits while it runs, except for the check's lower bound on SJW. Nothing here
 * keeps state between calls.
 */
#include "comm/can/canbittiming.h"

#include "core/common/errortext.h"
#include "core/i18n/translator.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace vtl {

// Each field is stored as its value less one: BRP 1, TSEG1 13, TSEG2 2, SJW 1 gives 0x001C. Six
// bits hold BRP and four hold TSEG1, so values above 64 or 16 would run into the neighbouring
// field.
quint16 CanBitTiming::btr0btr1() const
{
    const int btr0 = ((sjw - 1) * 64) | (brp - 1);
    const int btr1 = ((tseg2 - 1) * 16) | (tseg1 - 1);
    return quint16(((btr0 & 0xFF) << 8) | (btr1 & 0xFF));
}

bool CanBitTimingLimits::check(const CanBitTiming &timing, QString *error) const
{
    struct Field
    {
        const char *name;
        int value;
        int low;
        int high;
    };
    // Only the first field out of range is reported. SJW comes last because its upper bound
    // depends on TSEG2.
    const Field fields[] = {
        {"BRP", timing.brp, brpMin, brpMax},
        {"TSEG1", timing.tseg1, tseg1Min, tseg1Max},
        {"TSEG2", timing.tseg2, tseg2Min, tseg2Max},
        {"SJW", timing.sjw, 1, qMin(timing.tseg2, sjwMax)},
    };
    for (const Field &f : fields) {
        if (f.value < f.low || f.value > f.high) {
            return setError(error, translateText("自定义位时序 %1=%2 超出此适配器的范围 %3–%4")
                                       .arg(QString::fromLatin1(f.name), QString::number(f.value),
                                            QString::number(f.low), QString::number(f.high)));
        }
    }
    return true;
}

// Returns 0 for anything unusable. Either case of the suffix counts, so "500k" is 500000 and "1m"
// is 1000000.
int parseBitrateText(const QString &text)
{
    QString rest = text.trimmed();
    double multiplier = 1;
    if (rest.endsWith(QLatin1Char('k')) || rest.endsWith(QLatin1Char('K'))) {
        multiplier = 1000;
        rest.chop(1);
    } else if (rest.endsWith(QLatin1Char('m')) || rest.endsWith(QLatin1Char('M'))) {
        multiplier = 1000000;
        rest.chop(1);
    }
    bool ok = false;
    const double value = rest.toDouble(&ok);
    // Written as a negation so that NaN is refused too.
    if (!ok || !(value > 0))
        return 0;
    const double product = std::round(value * multiplier);
    // A rate that does not fit the result is no rate at all.
    if (!std::isfinite(product) || product > double(std::numeric_limits<int>::max()))
        return 0;
    return int(product);
}

// The number is a percentage with or without the sign: "87.5" gives 0.875, while "0.875" gives
// 0.00875. 0 means invalid.
double parseSamplePointText(const QString &text)
{
    QString rest = text.trimmed();
    if (rest.endsWith(QLatin1Char('%')))
        rest.chop(1);
    bool ok = false;
    const double value = rest.toDouble(&ok);
    if (!ok || !(value > 0 && value < 100))
        return 0;
    return value / 100;
}

CustomBitTiming parseCustomBitTiming(const QString &text, bool *ok, QString *error)
{
    CustomBitTiming result;
    const QStringList groups = text.split(QLatin1Char(';'));
    bool good = groups.size() == 1 || groups.size() == 2;
    // A trailing semicolon makes an empty second group, which fails the four-field test.
    for (int g = 0; good && g < groups.size(); ++g) {
        const QStringList fields = groups.at(g).split(QLatin1Char(','));
        good = fields.size() == 4;
        int values[4] = {};
        for (int i = 0; good && i < 4; ++i)
            values[i] = fields.at(i).trimmed().toInt(&good, 10);
        if (!good)
            break;
        CanBitTiming &timing = g == 0 ? result.nominal : result.data;
        timing = CanBitTiming{values[0], values[1], values[2], values[3]};
    }
    if (!good) {
        if (error)
            *error = translateText("自定义位时序格式错误: %1（应为 BRP,TSEG1,TSEG2,SJW）").arg(text.trimmed());
        if (ok)
            *ok = false;
        // A fresh value, so a valid first group does not leak out when the second is bad.
        return CustomBitTiming();
    }
    result.hasData = groups.size() == 2;
    if (ok)
        *ok = true;
    return result;
}

// Accepts only prescalers that divide the clock exactly. Returns a default CanBitTiming when none
// fits.
CanBitTiming searchCanBitTiming(quint32 clockHz, quint32 bitrate, double samplePoint,
                                const CanBitTimingLimits &limits, int preferredQuanta)
{
    CanBitTiming best;
    if (clockHz == 0 || bitrate == 0)
        return best;
    // The extra one is the sync segment, a quantum outside TSEG1 and TSEG2.
    const qint64 minTotal = qMax(limits.minQuanta, limits.tseg1Min + limits.tseg2Min + 1);
    const qint64 maxTotal = qint64(limits.tseg1Max) + limits.tseg2Max + 1;
    bool found = false;
    qint64 bestError = 0;
    qint64 bestDistance = 0;
    double bestActual = 0;
    for (qint64 brp = qMax(limits.brpMin, 1); brp <= limits.brpMax; ++brp) {
        const quint64 step = quint64(brp) * bitrate;
        if (quint64(clockHz) % step != 0)
            continue;
        const qint64 total = qint64(quint64(clockHz) / step);
        if (total < minTotal || total > maxTotal)
            continue;
        // Quanta up to the sample point, rounded both ways: 16 at 0.8 gives 12 and 13. The 1e-9
        // keeps floating-point noise from moving a whole product to its neighbour.
        const qint64 candidates[2] = {qint64(std::floor(double(total) * samplePoint + 1e-9)),
                                      qint64(std::ceil(double(total) * samplePoint - 1e-9))};
        for (const qint64 v : candidates) {
            const qint64 tseg1 = v - 1;
            const qint64 tseg2 = total - v;
            if (tseg1 < limits.tseg1Min || tseg1 > limits.tseg1Max || tseg2 < limits.tseg2Min
                || tseg2 > limits.tseg2Max) {
                continue;
            }
            const double actual = double(v) / double(total);
            // Whole billionths, so equal sample points from different totals compare as equal.
            const qint64 error = std::llround(std::fabs(actual - samplePoint) * 1e9);
            const qint64 distance = std::llabs(total - preferredQuanta);
            bool better = !found || error < bestError;
            // Ties go to the total nearest the preferred one, then the smaller prescaler, then the
            // later sample point: 10 quanta at 0.75 picks 8 over 7.
            if (found && error == bestError) {
                if (distance != bestDistance)
                    better = distance < bestDistance;
                else if (brp != best.brp)
                    better = brp < best.brp;
                else
                    better = actual > bestActual;
            }
            if (!better)
                continue;
            found = true;
            bestError = error;
            bestDistance = distance;
            bestActual = actual;
            best = CanBitTiming{int(brp), int(tseg1), int(tseg2), int(qMin<qint64>(limits.sjwMax, tseg2))};
        }
    }
    return best;
}

} // namespace vtl
