/*
 * Reads a hexadecimal node address; blank and malformed text both return nothing, and only the
 * error text tells them apart.
 */
#include "core/can/nodeaddress.h"

#include "core/i18n/translator.h"

#include <QRegularExpression>

namespace vtl {

std::optional<quint8> parseLocalNodeAddress(const QString &text, QString *error)
{
    static const QRegularExpression re(QStringLiteral("^(?:0[xX])?([0-9A-Fa-f]{1,2})$"));
    if (error)
        error->clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = re.match(trimmed);
    if (m.hasMatch()) {
        const uint value = m.captured(1).toUInt(nullptr, 16);
        // FE and FF match the pattern but fail here and fall through to the message.
        if (value <= 0xFD)
            return quint8(value);
    }
    if (error)
        *error = translateText("本地节点地址无效：%1（请输入 00–FD 的十六进制地址，或留空仅监听）").arg(trimmed);
    return std::nullopt;
}

} // namespace vtl
