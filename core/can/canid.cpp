#include "core/can/canid.h"

#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

namespace vtl {

std::optional<CanId> parseCanId(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    QStringView digits(trimmed);
    if (digits.size() >= 2 && digits.at(0) == u'0' && (digits.at(1) == u'x' || digits.at(1) == u'X'))
        digits = digits.mid(2);
    bool ok = digits.size() >= 1 && digits.size() <= 8;
    for (int i = 0; ok && i < digits.size(); ++i)
        ok = isHexDigit(digits.at(i));
    quint32 value = 0;
    if (ok) {
        value = digits.toUInt(&ok, 16);
        ok = ok && value <= 0x1FFFFFFFu;
    }
    if (!ok) {
        if (error)
            *error = translateText("CAN ID 无效: %1（十六进制，如 102 或 18FF50E5）").arg(trimmed);
        return std::nullopt;
    }
    return CanId{value, value > 0x7FFu || digits.size() == 8};
}

QString formatCanId(quint32 id, bool extended)
{
    return QStringLiteral("0x")
           + QStringLiteral("%1").arg(id, extended ? 8 : 3, 16, QLatin1Char('0')).toUpper();
}

} // namespace vtl
