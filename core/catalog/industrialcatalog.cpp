/*
 * Loads the catalog of industrial symbols from the compiled-in resource and works out how a
 * symbol's value behaves. A lookup by type goes through the index, which is built on first use
 * from the cached array, itself read and parsed once. industrialSpecFromEntry then turns one entry
 * and the chosen feedback mode into the states, limits and range use of an IndustrialSpec. Both
 * cached objects are handed out by const reference.
 */
#include "core/catalog/industrialcatalog.h"

#include "core/i18n/translator.h"

#include <QFile>
#include <QJsonDocument>
#include <QtGlobal>

#include <cmath>

// The resource tree is compiled into a static library; register it before the
// first read so that the catalog works even when nothing else has touched it.
static void registerVanteloResources()
{
    // Q_INIT_RESOURCE must not be expanded inside a namespace, which is why this function stands
    // above namespace vtl.
    Q_INIT_RESOURCE(vantelo);
}

namespace vtl {

QJsonArray industrialCatalogFromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (doc.isArray())
        return doc.array();
    // Unparsable text yields a null document, whose object() is empty, so the lookup ends in an
    // empty array and no error is raised.
    return doc.object().value(QStringLiteral("widgets")).toArray();
}

QJsonArray loadIndustrialCatalog()
{
    registerVanteloResources();
    QFile file(kIndustrialCatalogPath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Industrial widget catalog is missing");
    return industrialCatalogFromJson(file.readAll());
}

const QJsonArray &industrialCatalog()
{
    static const QJsonArray catalog = loadIndustrialCatalog();
    return catalog;
}

const QHash<QString, QJsonObject> &industrialCatalogIndex()
{
    static const QHash<QString, QJsonObject> index = [] {
        QHash<QString, QJsonObject> out;
        const QJsonArray &catalog = industrialCatalog();
        out.reserve(catalog.size());
        for (const QJsonValue &v : catalog) {
            const QJsonObject entry = v.toObject();
            out.insert(entry.value(QStringLiteral("type")).toString(), entry);
        }
        return out;
    }();
    return index;
}

QJsonObject industrialSample(const QString &type)
{
    return industrialCatalogIndex().value(type);
}

IndustrialSpec industrialSpecFromEntry(const QJsonObject &entry, QStringView feedbackMode)
{
    IndustrialSpec spec;
    const QString type = entry.value(QStringLiteral("type")).toString();
    const QString mode = entry.value(QStringLiteral("mode")).toString();
    spec.sampleValue = entry.value(QStringLiteral("value")).toDouble(0);

    // A Motor on 运行位 gets two states, so maxState becomes 1 and plainNumber stays false even if
    // the entry's mode is number. The sample is reset because the catalog's value need not be one
    // of the new states.
    if (type == QLatin1String("Motor") && feedbackMode == QStringLiteral("运行位")) {
        spec.states = {translateText("停止"), translateText("运行")};
        spec.sampleValue = 0;
    } else if (type == QLatin1String("Cylinder") && feedbackMode == QStringLiteral("端位状态")) {
        spec.states = {translateText("两端未到位"), translateText("缩回"), translateText("伸出")};
        spec.sampleValue = 0;
    } else if (mode == QLatin1String("state") || mode == QLatin1String("bits")) {
        // Catalog labels come in both languages; they are not passed through the translator.
        const QString key = currentLanguage() == kLanguageEnglish ? QStringLiteral("statesEn")
                                                                  : QStringLiteral("states");
        for (const QJsonValue &s : entry.value(key).toArray())
            spec.states.append(s.toString());
    }

    // Labels number the states from 0, so three of them give 2. Without labels, byte and flags
    // take the entry's maximum, and word and timing get the 16-bit limit; other modes keep -1.
    if (!spec.states.isEmpty())
        spec.maxState = qint32(spec.states.size() - 1);
    else if (mode == QLatin1String("byte") || mode == QLatin1String("flags"))
        spec.maxState = entry.value(QStringLiteral("maximum")).toInt(0);
    else if (mode == QLatin1String("word") || mode == QLatin1String("timing"))
        spec.maxState = 65535;

    spec.structuredValue = mode == QLatin1String("cells") || mode == QLatin1String("supply");
    if (mode == QLatin1String("cells"))
        spec.sampleJson = QStringLiteral(R"({"cell_voltages":[3.692,3.701,3.687]})");
    else if (mode == QLatin1String("supply"))
        spec.sampleJson = QStringLiteral(R"({"bench_supply":{"voltage":11.7,"current":1.0,"mode":"CC"}})");

    spec.plainNumber = mode == QLatin1String("number") && spec.states.isEmpty();
    // The range matters for plain numbers only. Signed motion, a min or max placeholder in the
    // svg, or one range-driven slot is enough, and the loop stops at the first such slot.
    if (spec.plainNumber) {
        const QString svg = entry.value(QStringLiteral("svg")).toString();
        bool ranged = entry.value(QStringLiteral("motion")).toString() == QLatin1String("signed")
            || svg.contains(QLatin1String("{{minLabel}}"))
            || svg.contains(QLatin1String("{{maxLabel}}"));
        const QJsonObject slots = entry.value(QStringLiteral("slots")).toObject();
        for (auto it = slots.begin(); !ranged && it != slots.end(); ++it)
            ranged = isRangeDrivenSlot(it.value());
        spec.usesRange = ranged;
    }
    return spec;
}

IndustrialSpec industrialSpec(const QString &type, QStringView feedbackMode)
{
    return industrialSpecFromEntry(industrialCatalogIndex().value(type), feedbackMode);
}

bool isRangeDrivenSlot(const QJsonValue &slot)
{
    if (!slot.isArray())
        return false;
    // at(0) of an empty array gives an undefined value rather than failing, and its empty text
    // matches none of the names.
    const QString source = slot.toArray().at(0).toString();
    return source == QLatin1String("level") || source == QLatin1String("meniscus")
        || source == QLatin1String("partial") || source == QLatin1String("magnitude")
        || source == QLatin1String("lowMark") || source == QLatin1String("highMark")
        || source.startsWith(QLatin1String("seg"));
}

bool isIncreasingRange(double low, double high)
{
    // The finite checks catch infinities, which the comparison alone would let through: minus
    // infinity is less than 5. Equal limits fail as well.
    return std::isfinite(low) && std::isfinite(high) && low < high;
}

} // namespace vtl
