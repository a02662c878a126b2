/*
 * Reads and checks the S7 parts of a project: connection cards, widget bindings, write commands
 * and chart curves. s7SettingsFromCard and s7BindingFromJson turn JSON into typed values, and
 * checkS7Widgets calls them for each card and reference it meets. It walks the entries twice,
 * first to collect the card ids and then to test what refers to them, while projectUsesS7 stops at
 * the first sign of S7. The catalog supplies the traits that decide whether a widget's binding or
 * command counts at all. The overloads taking a JSON array index the tree and pass the entries on.
 */
#include "core/s7/s7settings.h"

#include "core/binding/bindingobject.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/widgetwalk.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cmath>

namespace vtl {

namespace {

const QString kS7Card = QStringLiteral("S7ConfigCard");
const QString kS7Mode = QStringLiteral("S7");

// A missing member and one that is not text both read as empty, so callers cannot tell them apart.
QString textAt(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

QJsonObject objectOf(const QJsonObject &o, const QString &key)
{
    return o.value(key).toObject();
}

// Charts that keep one binding per curve.
bool hasCurveBindings(const QString &type, const QJsonObject &properties)
{
    if (type == QLatin1String("RealtimeChart"))
        return true;
    return type == QLatin1String("DigitalTimingChart") && isPerChannelTiming(properties);
}

// Curve settings lie flat among the widget's properties: index 2 with "s7" gives "_curve_2_s7".
QString s7CurveKey(int index, const char *key)
{
    return QStringLiteral("_curve_%1_").arg(index) + QLatin1String(key);
}

// Without a catalog no widget has traits, so bindings and commands never count as S7; cards and
// curves are still recognised, as they need no traits.
std::optional<S7WidgetTraits> traitsOf(const WidgetEntry &widget, const S7WidgetLookup &catalog)
{
    if (!catalog)
        return std::nullopt;
    return catalog(widget.type, widget.properties);
}

// The same test as bindingUsesS7, made on the binding the entry has already read; the two must
// stay in step. A parseMode of "S7" left on a widget whose traits allow no binding does not count.
bool entryBindingUsesS7(const WidgetEntry &widget, const std::optional<S7WidgetTraits> &traits)
{
    return traits && traits->hasValueProperty && traits->hasWidgetBinding
           && widget.binding.value(QLatin1String("parseMode")).toString() == kS7Mode;
}

bool usesS7Curves(const QString &type, const QJsonObject &properties)
{
    if (!hasCurveBindings(type, properties))
        return false;
    // Only slots below the current curve count are read, so settings left under higher indexes do
    // not make the chart an S7 user.
    const int count = curveCount(type, properties);
    for (int i = 0; i < count; ++i) {
        if (properties.value(s7CurveKey(i, "parseMode")).toString() == kS7Mode)
            return true;
    }
    return false;
}

} // namespace

// An absent key succeeds with defaultValue, which is not tested against the range. A present null
// is not absent and fails, and so does a number written as text. On failure value keeps what it
// held.
bool jsonIntInRange(const QJsonObject &object, const QString &key, int defaultValue, int minimum,
                    int maximum, int *value)
{
    if (!object.contains(key)) {
        if (value)
            *value = defaultValue;
        return true;
    }
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Fractions are refused, not rounded: 102.0 passes and 1.5 fails.
    if (!std::isfinite(d) || d != std::floor(d) || d < minimum || d > maximum)
        return false;
    if (value)
        *value = int(d);
    return true;
}

// Starts from the S7Settings defaults and overrides them with the members present. One invalid
// member rejects the whole card, with one shared message that does not tell which it was.
std::optional<S7Settings> s7SettingsFromCard(const QJsonObject &properties, QString *error)
{
    // Rejects leading zeros and more than three digits, so toInt below cannot overflow and only
    // 256 to 999 are left for the range test.
    static const QRegularExpression octet(QStringLiteral("^(0|[1-9][0-9]{0,2})$"));
    const auto fail = [error]() -> std::optional<S7Settings> {
        setError(error, translateText("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期"));
        return std::nullopt;
    };
    S7Settings s;
    if (properties.contains(QLatin1String("host"))) {
        const QJsonValue host = properties.value(QLatin1String("host"));
        if (!host.isString())
            return fail();
        s.host = host.toString().trimmed();
    }
    // The split keeps empty parts, so a doubled or trailing dot leaves an empty part that the
    // pattern refuses. A default host passes through the same test.
    const QStringList parts = s.host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return fail();
    for (const QString &part : parts) {
        if (!octet.match(part).hasMatch() || part.toInt() > 255)
            return fail();
    }
    struct Bounded
    {
        const char *key;
        int defaultValue;
        int minimum;
        int maximum;
        int *target;
    };
    // Each row gives the key, default, minimum, maximum and the field to fill. Fields are written
    // as the loop goes; after a failure the half-filled settings are dropped, because fail returns
    // no value.
    const Bounded bounded[] = {
        {"port", 102, 1, 65535, &s.port},
        {"rack", 0, 0, 7, &s.rack},
        {"slot", 1, 0, 31, &s.slot},
        {"connectionType", 1, 1, 3, &s.connectionType},
        {"period", 500, 1, 60000, &s.period},
        {"timeout", 1000, 1, 60000, &s.timeout},
        {"reconnectInterval", 1000, 1, 60000, &s.reconnectInterval},
    };
    for (const Bounded &b : bounded) {
        if (!jsonIntInRange(properties, QLatin1String(b.key), b.defaultValue, b.minimum, b.maximum, b.target))
            return fail();
    }
    for (const auto &[key, target] : {std::pair<const char *, bool *>{"autoConnect", &s.autoConnect},
                                      std::pair<const char *, bool *>{"autoReconnect", &s.autoReconnect}}) {
        if (!properties.contains(QLatin1String(key)))
            continue;
        const QJsonValue v = properties.value(QLatin1String(key));
        // Only real JSON booleans are taken; 0, 1 or "true" fail the card. An absent key keeps the
        // default.
        if (!v.isBool())
            return fail();
        *target = v.toBool();
    }
    return s;
}

// Joins an address and a data type that were parsed separately, and makes sure that they fit
// together.
std::optional<S7::Address> s7BindingFromJson(const QJsonObject &binding, QString *error)
{
    QString message;
    S7Address address;
    S7DataType type;
    const QJsonValue addressValue = binding.value(QLatin1String("address"));
    const QJsonValue typeValue = binding.value(QLatin1String("dataType"));
    bool ok = addressValue.isString() && typeValue.isString();
    // The address is parsed first, so when both texts are wrong the message is about the address.
    // The general message further down is for members that are missing or not text.
    if (ok)
        ok = parseS7Address(addressValue.toString(), &address, &message)
             && s7DataTypeFromName(typeValue.toString(), &type, &message);
    if (!ok) {
        if (message.isEmpty())
            message = translateText("请填写 S7 地址和数据类型");
        setError(error, message);
        return std::nullopt;
    }
    // BOOL needs a bit address; other types need an address without a bit and of equal width.
    // DB1.DBD4 fits REAL (4 bytes) but not INT (2). M0.0 with BYTE has width 1 on both sides, so
    // the bit test is what refuses it.
    const bool matches = type.kind == S7DataKind::Bool ? address.bit >= 0
                                                       : address.bit < 0 && address.width == type.width;
    if (!matches) {
        setError(error, translateText("S7 地址宽度与数据类型不匹配"));
        return std::nullopt;
    }
    int period = 0;
    if (!jsonIntInRange(binding, QStringLiteral("period"), 0, 0, 60000, &period)) {
        setError(error, translateText("S7 采集周期必须为 0–60000 毫秒"));
        return std::nullopt;
    }
    return S7::Address{address, type, period};
}

// Checks the fixed values a widget would write and returns the first error, or empty text when
// there is none. A button with an "s7InputId" has no fixed value to check, while a toggle has two.
QString checkS7Command(const QJsonObject &properties, const S7DataType &type, const QString &widgetType)
{
    QStringList keys;
    if (widgetType == QLatin1String("PushButton") && textAt(properties, "s7InputId").isEmpty())
        keys << QStringLiteral("value");
    else if (widgetType == QLatin1String("ToggleSwitch"))
        keys << QStringLiteral("onValue") << QStringLiteral("offValue");
    const QJsonObject command = objectOf(properties, QStringLiteral("s7Command"));
    for (const QString &key : keys) {
        // An absent value is no error here; only values that are present must fit the type.
        if (!command.contains(key))
            continue;
        QString error;
        if (!parseS7WriteValue(command.value(key).toVariant(), type, nullptr, &error))
            return error;
    }
    return QString();
}

bool bindingUsesS7(const QJsonObject &widget, const std::optional<S7WidgetTraits> &traits)
{
    return traits && traits->hasValueProperty && traits->hasWidgetBinding
           && widget.value(QLatin1String("binding")).toObject().value(QLatin1String("parseMode")).toString() == kS7Mode;
}

// The widget type must both define the command mode and send commands; a "commandMode" of "S7"
// alone is not enough.
bool sendsS7Commands(const QJsonObject &properties, const std::optional<S7WidgetTraits> &traits)
{
    return traits && traits->definesCommandMode && traits->sendsCommands
           && textAt(properties, "commandMode") == kS7Mode;
}

// Indexes the whole tree for this one question; a caller that already holds the entries should use
// the overload below.
bool projectUsesS7(const QJsonArray &widgets, const S7WidgetLookup &catalog)
{
    return projectUsesS7(indexWidgets(widgets), catalog);
}

bool projectUsesS7(const WidgetEntries &widgets, const S7WidgetLookup &catalog)
{
    for (const WidgetEntry &widget : widgets) {
        if (widget.type == kS7Card)
            return true;
        const std::optional<S7WidgetTraits> traits = traitsOf(widget, catalog);
        if (entryBindingUsesS7(widget, traits) || sendsS7Commands(widget.properties, traits)
            || usesS7Curves(widget.type, widget.properties))
            return true;
    }
    return false;
}

bool checkS7Widgets(const QJsonArray &widgets, QString *error, bool allowExternalCards,
                    const S7WidgetLookup &catalog)
{
    return checkS7Widgets(indexWidgets(widgets), error, allowExternalCards, catalog);
}

// The message in problem is also the stop signal: every helper that fails must fill it, since the
// tests after both loops look at nothing else. error is written only on failure.
bool checkS7Widgets(const WidgetEntries &widgets, QString *error, bool allowExternalCards,
                    const S7WidgetLookup &catalog)
{
    QSet<QString> cards;
    QString problem;
    // This pass has to finish before any reference is tested, because a widget may refer to a card
    // that comes later in walk order.
    for (const WidgetEntry &widget : widgets) {
        if (widget.type != kS7Card)
            continue;
        if (widget.id.isEmpty() || cards.contains(widget.id)) {
            problem = translateText("S7 连接卡片需要唯一的控件 ID");
            break;
        }
        cards.insert(widget.id);
        if (!s7SettingsFromCard(widget.properties, &problem))
            break;
    }
    if (!problem.isEmpty())
        return setError(error, problem);

    // An empty card id is refused in every case. allowExternalCards only lifts the demand that the
    // card be in this tree; the address and type are checked either way.
    const auto resolve = [&](const QString &cardId, const QJsonObject &s7) -> std::optional<S7::Address> {
        if (cardId.isEmpty() || (!allowExternalCards && !cards.contains(cardId))) {
            problem = translateText("S7 连接引用不存在或不是 S7 卡片：%1").arg(cardId);
            return std::nullopt;
        }
        return s7BindingFromJson(s7, &problem);
    };
    const auto check = [&](const WidgetEntry &widget) {
        const QString &type = widget.type;
        const QJsonObject &properties = widget.properties;
        const std::optional<S7WidgetTraits> traits = traitsOf(widget, catalog);
        if (entryBindingUsesS7(widget, traits)) {
            if (!resolve(textAt(widget.binding, "sourceCardId"), objectOf(widget.binding, QStringLiteral("s7"))))
                return false;
        }
        // A command that names a write point is skipped, as its address and connection come from
        // the point when resolveWritePointOf completes it.
        if (sendsS7Commands(properties, traits) && textAt(properties, "s7WritePoint").isEmpty()) {
            const std::optional<S7::Address> target =
                resolve(textAt(properties, "commandTargetId"), objectOf(properties, QStringLiteral("s7Command")));
            if (!target)
                return false;
            if (target->address.area == S7Area::I) {
                problem = translateText("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
                return false;
            }
            // Passing values leave problem empty, so this assignment does not trip the test after
            // the loop.
            problem = checkS7Command(properties, target->type, type);
            if (!problem.isEmpty())
                return false;
        }
        if (hasCurveBindings(type, properties)) {
            const int count = curveCount(type, properties);
            for (int i = 0; i < count; ++i) {
                // Each curve has its own mode, so one chart can mix S7 curves with others, and
                // only the S7 ones are checked.
                if (properties.value(s7CurveKey(i, "parseMode")).toString() != kS7Mode)
                    continue;
                if (!resolve(properties.value(s7CurveKey(i, "sourceCardId")).toString(),
                             properties.value(s7CurveKey(i, "s7")).toObject())) {
                    return false;
                }
            }
        }
        return true;
    };
    for (const WidgetEntry &widget : widgets) {
        if (!check(widget))
            break;
    }
    if (!problem.isEmpty())
        return setError(error, problem);
    return true;
}

} // namespace vtl
