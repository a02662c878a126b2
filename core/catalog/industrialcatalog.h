#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vtl {

inline const QString kIndustrialCatalogPath = QStringLiteral(":/vantelo/industrial/catalog.json");

// How an industrial symbol's value behaves.
struct IndustrialSpec
{
    bool structuredValue = false; // the value is a JSON object or array
    bool usesRange = false;       // the drawing depends on "minimum" and "maximum"
    bool plainNumber = false;     // a plain number, no named states
    QStringList states;           // labels of the values 0, 1, 2, ...
    qint32 maxState = -1;         // highest whole value of "value"; -1 = none
    double sampleValue = 0;
    QString sampleJson;           // example receive text of a structured value
};

// The entries of a catalog document: a root array, or the array under "widgets" of a
// root object; empty for anything else, unparsable text included.
QJsonArray industrialCatalogFromJson(const QByteArray &json);
// Reads the compiled-in catalog; no caching. A missing resource ends the process.
QJsonArray loadIndustrialCatalog();
// The catalog, read once per process.
const QJsonArray &industrialCatalog();
// Entries by type name; a later entry of the same type wins.
const QHash<QString, QJsonObject> &industrialCatalogIndex();
// The entry of a type, or an empty object.
QJsonObject industrialSample(const QString &type);

// feedbackMode is the widget's "feedbackMode" property, empty for the catalog's default.
IndustrialSpec industrialSpecFromEntry(const QJsonObject &entry, QStringView feedbackMode);
IndustrialSpec industrialSpec(const QString &type, QStringView feedbackMode = {});

// A slot [source, a, b] whose source follows the value's place in the range.
bool isRangeDrivenSlot(const QJsonValue &slot);
// Both finite and low < high.
bool isIncreasingRange(double low, double high);

} // namespace vtl
