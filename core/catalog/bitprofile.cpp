/*
 * Checks stored bit profiles and fills in what they leave out. checkBitProfiles stops at the first
 * fault and returns its text, whereas objectWidth and bitProfile report nothing and put a default
 * in place of whatever does not fit, so they also give a usable result for input that was not
 * checked. The functions read only the JSON passed in and share no state.
 */
#include "core/catalog/bitprofile.h"

#include "core/catalog/colorrange.h"
#include "core/i18n/translator.h"

#include <QJsonArray>
#include <QJsonValue>

namespace vtl {

namespace {

// The number is compared as a double: 8 and 16.0 pass, while 8.5 and the text "8" do not.
bool isWidth(const QJsonValue &width)
{
    return width.isDouble() && (width.toDouble() == 8 || width.toDouble() == 16);
}

// Both keys may be absent, so an empty object is valid. An explicit null is not undefined and
// fails.
bool isValidBit(const QJsonValue &entry)
{
    if (!entry.isObject())
        return false;
    const QJsonObject bit = entry.toObject();
    const QJsonValue name = bit.value(QLatin1String("name"));
    const QJsonValue color = bit.value(QLatin1String("color"));
    if (!name.isUndefined() && !name.isString())
        return false;
    return color.isUndefined() || (color.isString() && isHexColor(color.toString()));
}

} // namespace

QString checkBitProfiles(const QJsonObject &profiles)
{
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        const QString name = it.key();
        const QJsonObject profile = it.value().toObject();
        const QJsonValue width = profile.value(QLatin1String("width"));
        // toObject gives an empty object for any other type, whose absent width would pass, so the
        // type is tested on its own.
        if (name.trimmed().isEmpty() || !it.value().isObject()
            || (!width.isUndefined() && !isWidth(width))) {
            return translateText("位配置 %1 必须是8或16位对象").arg(name);
        }
        const QJsonValue bits = profile.value(QLatin1String("bits"));
        // A profile without bits takes all its names and colours from the defaults in bitProfile.
        // The length of the array is not checked either, since bitProfile cuts or pads it.
        if (bits.isUndefined())
            continue;
        if (!bits.isArray())
            return translateText("位配置 %1 的 bits 必须是数组").arg(name);
        for (const QJsonValue &bit : bits.toArray()) {
            if (!isValidBit(bit))
                return translateText("位配置 %1 的位名应为文本、颜色应为 #RRGGBB").arg(name);
        }
    }
    return QString();
}

int objectWidth(const QJsonObject &profiles, const QString &name)
{
    const QJsonValue width = profiles.value(name).toObject().value(QLatin1String("width"));
    return width.isDouble() && width.toDouble() == 16 ? 16 : 8;
}

QJsonObject bitProfile(const QJsonObject &profiles, const QString &name)
{
    const int width = objectWidth(profiles, name);
    const QJsonArray stored = profiles.value(name).toObject().value(QLatin1String("bits")).toArray();
    QJsonArray bits;
    for (int i = 0; i < width; ++i) {
        // Past the end of the array at() gives an undefined value and so an empty entry. With
        // width 8 and three stored bits, bits 3 to 7 become "B3" to "B7" in the default colour;
        // entries beyond the width are dropped.
        const QJsonObject entry = stored.at(i).toObject();
        const QJsonValue bitName = entry.value(QLatin1String("name"));
        const QString color = entry.value(QLatin1String("color")).toString();
        // An empty name is still text and is kept; only an absent or non-text name is replaced.
        bits.append(QJsonObject{
            {QStringLiteral("name"),
             bitName.isString() ? bitName.toString() : QStringLiteral("B%1").arg(i)},
            {QStringLiteral("color"), isHexColor(color) ? color : QStringLiteral("#228866")},
        });
    }
    return QJsonObject{{QStringLiteral("width"), width}, {QStringLiteral("bits"), bits}};
}

} // namespace vtl
