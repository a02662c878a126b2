/*
 * Turns a channel's bitrate, sample point or custom text into what the ZLG library is given: a BTR
 * register word, or named values such as baud_rate. ZlgTiming::resolve picks the path by the
 * model's timing kind, and custom text that is not blank takes precedence over the bitrate
 * settings. Both paths report failure through a shared helper that clears the result, so a failed
 * call carries no half-filled timing. Around this stand a ranked search for register timings, the
 * pattern check for pasted ZCANPRO results, and the lookup of model names in device names.
 */
#include "comm/can/zlgtiming.h"

#include "comm/can/cansettings.h"
#include "core/can/canadaptercaps.h"
#include "core/i18n/translator.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vtl {

// Rows up to 500k share BTR1 0x1C, which is 16 quanta sampled at 87.5%, so just the prescaler
// differs: BTR0 0x31 is BRP 50, and 8 MHz / (50 * 16) = 10000. 800k and 1M use 10 and 8 quanta and
// sample at 80% and 75%.
const QList<ZlgStandardBtr> &zlgStandardBtrTable()
{
    static const QList<ZlgStandardBtr> table = {
        {10000, 0x311C},  {20000, 0x181C},  {50000, 0x091C},
        {100000, 0x041C}, {125000, 0x031C}, {250000, 0x011C},
        {500000, 0x001C}, {800000, 0x0016}, {1000000, 0x0014},
    };
    return table;
}

CanBitTiming canBitTimingFromBtr(quint16 btr0btr1)
{
    const int btr0 = btr0btr1 >> 8;
    const int btr1 = btr0btr1 & 0xFF;
    // Each register field holds its value less one. 0x031C gives BRP 4, TSEG1 13, TSEG2 2 and SJW
    // 1, which is 8 MHz / (4 * 16) = 125k.
    return CanBitTiming{(btr0 & 0x3F) + 1, (btr1 & 0x0F) + 1, ((btr1 >> 4) & 0x07) + 1,
                        ((btr0 >> 6) & 0x03) + 1};
}

const CanBitTimingLimits &zlgClassicLimits()
{
    static const CanBitTimingLimits limits{1, 64, 1, 16, 1, 8, 4, 8};
    return limits;
}

namespace {

bool fail(ZlgTimingResult &result, QString *error, const QString &message)
{
    // Clearing the whole result here lets callers fail at any step without undoing fields they
    // have set; error may be null.
    result = ZlgTimingResult{};
    if (error)
        *error = message;
    return false;
}

QString twoHex(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The BTR models' timing: from the standard table, a search, or the custom text.
bool resolveBtr(const CanSettings &settings, const QString &text, ZlgTimingResult &result,
                QString *error)
{
    const QString model = settings.model;
    CanBitTiming timing;
    quint16 btr = 0;
    if (text.isEmpty() && settings.deviceStandardTiming) {
        const auto &table = zlgStandardBtrTable();
        // The rate must match a row exactly: 33333 is refused, not rounded to a neighbour.
        const auto it = std::find_if(table.cbegin(), table.cend(), [&](const ZlgStandardBtr &row) {
            return row.bitrate == settings.bitrate;
        });
        if (it == table.cend())
            return fail(result, error,
                        translateText("%1 不支持波特率 %2").arg(model, bitrateText(settings.bitrate)));
        btr = it->btr0btr1;
        timing = canBitTimingFromBtr(btr);
    } else if (text.isEmpty()) {
        const double sp = settings.samplePoint;
        // The isfinite test is needed because NaN compares false with both bounds and would pass
        // them.
        if (!std::isfinite(sp) || sp <= 0 || sp >= 1 || settings.bitrate < 1
            || settings.bitrate > 1000000)
            return fail(result, error, translateText("ZLG 波特率或采样点无效"));
        timing = searchCanBitTiming(kZlgBtrClockHz, settings.bitrate, sp, zlgClassicLimits(), 16);
        if (timing.brp <= 0)
            return fail(result, error,
                        translateText("此适配器无法实现波特率 %1").arg(bitrateText(settings.bitrate)));
        // Set before the packing below, as SJW sits in the top two bits of BTR0 and a later change
        // would leave btr and timing apart.
        timing.sjw = 1;
        btr = timing.btr0btr1();
    } else {
        QString rest = text;
        // "500kbps(87.5%),(00,1C)" is cut to "(00,1C)" here, the last parenthesis being the one
        // before the registers, and to "00,1C" by the next step.
        if (matchesZcanproResult(rest, false, 2))
            rest = rest.mid(rest.lastIndexOf(QLatin1Char('(')));
        if (rest.startsWith(QLatin1Char('(')) && rest.endsWith(QLatin1Char(')')))
            rest = rest.mid(1, rest.size() - 2);
        static const QRegularExpression pair(QStringLiteral(
            "^\\s*((?:0[xX])?[0-9a-fA-F]{1,2})\\s*,\\s*((?:0[xX])?[0-9a-fA-F]{1,2})\\s*$"));
        const QRegularExpressionMatch m = pair.match(rest);
        if (m.hasMatch()) {
            // Both halves are hexadecimal even without 0x, so "10,14" means BTR0 16 and BTR1 20.
            const int btr0 = m.captured(1).toInt(nullptr, 16);
            const int btr1 = m.captured(2).toInt(nullptr, 16);
            btr = quint16(btr0 * 256 + btr1);
            timing = canBitTimingFromBtr(btr);
        } else {
            bool ok = false;
            const CustomBitTiming custom = parseCustomBitTiming(text, &ok);
            if (!ok)
                return fail(result, error,
                            translateText("ZLG 位时序格式无效：请填 BTR0,BTR1、BRP,TSEG1,TSEG2,SJW 或 ZCANPRO 结果"));
            if (custom.hasData)
                return fail(result, error, translateText("此 ZLG 型号只有经典 CAN 位时序，不能填写数据域"));
            timing = custom.nominal;
        }
        QString message;
        if (!zlgClassicLimits().check(timing, &message))
            return fail(result, error, message);
        // 8 MHz divided by 8 clocks per bit is exactly 1M; 7 clocks would give about 1.14M.
        if (timing.brp * (1 + timing.tseg1 + timing.tseg2) < 8)
            return fail(result, error, translateText("ZLG 经典 CAN 自定义波特率不能超过 1M"));
        // A typed register pair keeps its own bits, since timing has no place for the
        // triple-sampling bit: 00,9C decodes like 00,1C but must stay 0x009C.
        if (!m.hasMatch())
            btr = timing.btr0btr1();
    }
    // The text shows the rate the registers really produce: 0x001C has BRP 1 and 16 quanta, so
    // 500k sampled at 14/16 = 87.5%.
    const int quanta = 1 + timing.tseg1 + timing.tseg2;
    result.hasBtr = true;
    result.btr = btr;
    result.description = QStringLiteral("%1 · %2 · BTR %3,%4")
                             .arg(bitrateText(kZlgBtrClockHz / quint32(timing.brp * quanta)),
                                  samplePointText(double(1 + timing.tseg1) / quanta),
                                  twoHex(btr >> 8), twoHex(btr & 0xFF));
    return true;
}

// The Rate and Fd models' timing: library values from the rate lists or the custom text.
bool resolveValues(const ZlgModel &model, const CanSettings &settings, const QString &text,
                   ZlgTimingResult &result, QString *error)
{
    const QString name = settings.model;
    const bool fdKind = ZlgTimingKind(model.timingKind) == ZlgTimingKind::Fd;
    if (text.isEmpty()) {
        const QList<quint32> &nominal = fdKind ? zlgFdBitrates() : zlgRateBitrates();
        if (!nominal.contains(settings.bitrate))
            return fail(result, error,
                        translateText("%1 不支持波特率 %2").arg(name, bitrateText(settings.bitrate)));
        if (fdKind) {
            // The data rate is held against the list just for CAN FD channels; a classic channel
            // on an FD model is judged by its nominal rate.
            if (settings.canFd && !zlgFdDataBitrates().contains(settings.dataBitrate))
                return fail(result, error,
                            translateText("%1 不支持数据域波特率 %2").arg(name, bitrateText(settings.dataBitrate)));
            result.values = {{"canfd_abit_baud_rate", QByteArray::number(settings.bitrate)},
                             {"canfd_dbit_baud_rate", QByteArray::number(settings.dataBitrate)}};
        } else {
            result.values = {{"baud_rate", QByteArray::number(settings.bitrate)}};
        }
        result.description = bitrateText(settings.bitrate);
        if (settings.canFd)
            result.description += QLatin1Char('/') + bitrateText(settings.dataBitrate);
        return true;
    }
    // Printable ASCII is required because the text goes to the library as it stands, and
    // toLatin1() below then loses nothing.
    const bool printable = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
    });
    if (text.size() > 512 || !printable)
        return fail(result, error,
                    translateText("ZLG 自定义位时序格式无效，请粘贴此型号的 ZCANPRO 完整计算结果"));
    if (model.deviceType == 31) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        bool ok = false;
        // ok turns false when a long run of digits overflows 64 bits; the digits pattern keeps out
        // signs and other characters, as the text itself is passed on.
        const qulonglong rate = text.toULongLong(&ok, 10);
        if (!digits.match(text).hasMatch() || !ok || rate < 1 || rate > 1000000)
            return fail(result, error,
                        translateText("USBCAN-4E-U 自定义位时序须为 1–1000000 的十进制波特率（bps）"));
        result.description = bitrateText(quint32(rate));
    } else {
        // Number of values expected in the last parentheses. Type 59 is tested first, so its 8
        // wins over the 3 of the FD kind.
        const int count = model.deviceType == 59 ? 8 : fdKind ? 3 : model.deviceType == 34 ? 2 : 1;
        if (!matchesZcanproResult(text, fdKind, count))
            return fail(result, error,
                        translateText("ZLG 自定义位时序格式与 %1 不符，请粘贴此型号的 ZCANPRO 完整计算结果").arg(name));
        // Keeps the readable part: "500kbps(87.5%),(1234)" becomes "500kbps(87.5%)" once the
        // trailing comma is dropped.
        QString description = text.left(text.lastIndexOf(QLatin1Char('('))).trimmed();
        if (description.endsWith(QLatin1Char(',')))
            description.chop(1);
        result.description = description;
    }
    result.values = {{"baud_rate_custom", text.toLatin1()}};
    return true;
}

} // namespace

namespace ZlgTiming {

ZlgTimingResult resolve(const ZlgModel &model, const CanSettings &settings, QString *error)
{
    ZlgTimingResult result;
    const auto kind = ZlgTimingKind(model.timingKind);
    if (settings.canFd && kind != ZlgTimingKind::Fd) {
        fail(result, error, translateText("%1 不支持 CAN FD").arg(settings.model));
        return result;
    }
    // Text of blanks alone counts as no custom timing and falls back to the bitrate settings.
    const QString text = settings.customTiming.trimmed();
    const bool ok = kind == ZlgTimingKind::Btr ? resolveBtr(settings, text, result, error)
                                               : resolveValues(model, settings, text, result, error);
    result.ok = ok;
    return result;
}

QString customHint(const ZlgModel &model)
{
    // Both samples spell the same timing: 00,1C decodes to BRP 1, TSEG1 13, TSEG2 2, SJW 1.
    if (ZlgTimingKind(model.timingKind) == ZlgTimingKind::Btr)
        return QStringLiteral("00,1C / 1,13,2,1");
    if (model.deviceType == 31)
        return QStringLiteral("200000");
    return translateText("粘贴此型号的 ZCANPRO 计算结果");
}

} // namespace ZlgTiming

QList<CanTimingCandidate> canTimingCandidates(double bitrate, double samplePoint, int sjw,
                                              int maxErrorPpm)
{
    QList<CanTimingCandidate> out;
    // Input out of range yields an empty list. The unsigned cast makes a negative maxErrorPpm
    // huge, so one comparison covers 0 to 10000.
    if (!std::isfinite(bitrate) || bitrate < 1 || bitrate > 1000000 || !std::isfinite(samplePoint)
        || samplePoint <= 0 || samplePoint >= 1 || sjw < 1 || sjw > 4
        || unsigned(maxErrorPpm) > 10000u)
        return out;
    for (int brp = 1; brp <= 64; ++brp) {
        for (int tseg1 = 1; tseg1 <= 16; ++tseg1) {
            // Starting at sjw keeps SJW from exceeding TSEG2.
            for (int tseg2 = sjw; tseg2 <= 8; ++tseg2) {
                const int quanta = 1 + tseg1 + tseg2;
                if (quanta < 8)
                    continue;
                const double rate = double(kZlgBtrClockHz) / (brp * quanta);
                if (rate > 1000000)
                    continue;
                const double ppm = std::abs(rate - bitrate) / bitrate * 1000000;
                // The tiny slack keeps rounding noise from rejecting a timing that lies right on
                // the limit.
                if (maxErrorPpm + 0.000000001 < ppm)
                    continue;
                const CanBitTiming timing{brp, tseg1, tseg2, sjw};
                out.append({brp, tseg1, tseg2, sjw, timing.btr0btr1(), rate, ppm});
            }
        }
    }
    const auto point = [](const CanTimingCandidate &c) {
        return double(1 + c.tseg1) / (1 + c.tseg1 + c.tseg2);
    };
    std::sort(out.begin(), out.end(), [&](const CanTimingCandidate &a, const CanTimingCandidate &b) {
        // Rounded to whole steps so that noise in the doubles counts as a tie. Comparing with a
        // tolerance instead would not be transitive, which std::sort requires.
        const long long ea = std::llround(a.errorPpm * 1000000), eb = std::llround(b.errorPpm * 1000000);
        if (ea != eb)
            return ea < eb;
        const long long da = std::llround(std::abs(point(a) - samplePoint) * 1000000000);
        const long long db = std::llround(std::abs(point(b) - samplePoint) * 1000000000);
        if (da != db)
            return da < db;
        // Prefers a bit near 16 quanta: for 500k at 87.5%, BRP 1 with 16 quanta beats BRP 2 with
        // 8, though both hit rate and sample point exactly.
        const int qa = std::abs(1 + a.tseg1 + a.tseg2 - 16), qb = std::abs(1 + b.tseg1 + b.tseg2 - 16);
        if (qa != qb)
            return qa < qb;
        if (a.brp != b.brp)
            return a.brp < b.brp;
        return point(a) > point(b);
    });
    return out;
}

bool matchesZcanproResult(const QString &text, bool fd, int valueCount)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]+(?:\\.[0-9]+)?\\s*[kKmM]?[bB][pP][sS]\\s*\\(\\s*[0-9]+(?:\\.[0-9]+)?%\\s*\\)\\s*,\\s*)"
        "(?:([0-9]+(?:\\.[0-9]+)?\\s*[kKmM]?[bB][pP][sS]\\s*\\(\\s*[0-9]+(?:\\.[0-9]+)?%\\s*\\)\\s*,\\s*))?"
        "\\(\\s*((?:0[xX])?[0-9a-fA-F]{1,8}(?:\\s*,\\s*(?:0[xX])?[0-9a-fA-F]{1,8})*)\\s*\\)$"));
    const QRegularExpressionMatch m = pattern.match(text);
    // Group 2 is the data-phase part, so its presence has to agree with fd in both directions.
    if (!m.hasMatch() || m.hasCaptured(2) != fd)
        return false;
    return m.captured(3).split(QLatin1Char(',')).size() == valueCount;
}

QString samplePointText(double samplePoint)
{
    QString text = QString::number(samplePoint * 100, 'f', 2);
    // The two fixed decimals guarantee a point, which stops the loop: "80.00" shrinks to "80." and
    // never to "8".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QLatin1Char('%');
}

QStringList matchZlgModels(const QStringList &deviceNames)
{
    QStringList found;
    for (const QString &device : deviceNames) {
        QString best;
        for (const ZlgModel &model : zlgModels()) {
            const QString name = QString::fromLatin1(model.name);
            // A name no longer than the best so far cannot replace it, so its pattern is not
            // built.
            if (name.size() <= best.size())
                continue;
            // The lookarounds demand a whole name: USBCAN-4E is not found inside USBCAN-4E-U,
            // because a hyphen may not follow.
            const QRegularExpression pattern(
                QStringLiteral("(?<![A-Za-z0-9])%1(?![A-Za-z0-9+_-])")
                    .arg(QRegularExpression::escape(name)),
                QRegularExpression::CaseInsensitiveOption);
            if (pattern.match(device).hasMatch())
                best = name;
        }
        if (!best.isEmpty() && !found.contains(best))
            found.append(best);
    }
    return found;
}

} // namespace vtl
