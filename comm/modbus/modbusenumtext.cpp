#include "comm/modbus/modbusenumtext.h"

#include "core/i18n/translator.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace vtl {

namespace {

// The one text under which state values are compared: 1, 01, 1.0 and 1e0 are the same.
QString valueKey(const QString &value)
{
    const QString text = value.trimmed();
    bool ok = false;
    const qint64 signedValue = text.toLongLong(&ok, 10);
    if (ok)
        return QString::number(signedValue);
    if (!text.startsWith(u'-')) {
        const quint64 unsignedValue = text.toULongLong(&ok, 10);
        if (ok)
            return QString::number(unsignedValue);
    }
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return QString();
    if (number == std::floor(number)) {
        if (number >= -std::ldexp(1.0, 63) && number < std::ldexp(1.0, 63))
            return QString::number(qint64(number));
        if (number >= 0 && number < std::ldexp(1.0, 64))
            return QString::number(quint64(number));
    }
    return QString::number(number, 'g', 17);
}

} // namespace

int countEnumMappingRows(const QString &text, QString *message)
{
    static const QRegularExpression colour(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QStringList lines = text.split(u'\n');
    QSet<QString> seen;
    int rows = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf(u'=');
        bool valid = equals > 0;
        if (valid) {
            const QString key = valueKey(line.left(equals));
            const QStringList pieces = line.mid(equals + 1).split(u'|');
            const QString shade = pieces.size() >= 2 ? pieces.at(1).trimmed() : QString();
            valid = !key.isEmpty() && !seen.contains(key) && pieces.size() <= 2 && !pieces.at(0).trimmed().isEmpty()
                    && (shade.isEmpty() || colour.match(shade).hasMatch());
            seen.insert(key);
        }
        if (!valid) {
            if (message)
                *message = translateText("枚举映射第 %1 行无效：使用 数值=文字|#RRGGBB，数值不能重复").arg(i + 1);
            return 0;
        }
        ++rows;
    }
    if (message)
        message->clear();
    return rows;
}

} // namespace vtl
