#include "core/can/canreceivefilter.h"

#include "core/i18n/translator.h"

#include <QRegularExpression>

namespace vtl {

bool CanReceiveFilter::accepts(quint32 id, bool extended) const
{
    if (ranges.isEmpty())
        return true;
    for (const CanIdRange &r : ranges) {
        if (r.extended == extended && r.low <= id && id <= r.high)
            return true;
    }
    return false;
}

std::optional<CanReceiveFilter> parseCanReceiveFilter(const QString &text, QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QString normalized = text;
    normalized.replace(QStringLiteral("，"), QStringLiteral(","));
    CanReceiveFilter filter;
    const QStringList parts = normalized.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        const QString lowText = dash < 0 ? part : part.left(dash);
        const QString highText = dash < 0 ? part : part.mid(dash + 1);
        const std::optional<CanId> low = parseCanId(lowText, error);
        if (!low)
            return std::nullopt;
        const std::optional<CanId> high = parseCanId(highText, error);
        if (!high)
            return std::nullopt;
        if (high->id < low->id) {
            if (error)
                *error = translateText("CAN 过滤范围无效: %1").arg(part);
            return std::nullopt;
        }
        filter.ranges.append(CanIdRange{low->id, high->id, low->extended || high->extended});
    }
    return filter;
}

} // namespace vtl
