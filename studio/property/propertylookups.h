#pragma once

// Small look-ups and builders the property panel's forms, editor factory, commit rules and
// row rules share.
#include "core/parsing/parser.h"
#include "studio/property/propertyeditor.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace SableQt {
class ComboBox;
} // namespace SableQt

namespace vtl {

class CanvasItem;
class PointChoiceBox;
class Project;

// A property read as a number: numbers as they are, texts that read as numbers, true as 1;
// anything else gives the fallback.
double propertyNumber(const QJsonValue &value, double fallback = 0);

// --- item form ---
// Exactly "line" or "hex": the receive formats whose framing a card edits itself.
bool isLineOrHexParser(const QString &parseMode);
// Charts that keep their bindings per curve: a real-time chart, a timing chart bound per channel.
bool hasCurveBindings(const QString &type, const QJsonObject &properties);

// --- project form ---
// A file chosen for a saved project: relative to its folder when it lies inside, else as chosen.
QString storedProjectPath(const Project &project, const QString &chosen);

// --- editor factory ---
// A data point chooser: first the entry (firstLabel, empty value), then the points whose
// "initialValue" has the JSON type (QJsonValue::Bool or QJsonValue::Double); current is
// selected, appended as its own entry when no point carries it.
PointChoiceBox *createPointChoiceBox(QWidget *parent, const Project *project, const QString &current,
                                     int initialValueType, const QString &firstLabel);
// The Modbus function filter of a point-map search: any code, then 01 to 04.
SableQt::ComboBox *createFunctionCodeFilterBox(QWidget *parent, int code);
// A decimal number with an optional exponent; as a validator it must match the whole text.
const QRegularExpression &numberRegex();
// "通道 %1 · name" for a timing chart channel, the curve's name for other charts.
QString curveChoiceLabel(const CanvasItem *item, int index);
QStringList projectPointNames(const Project *project);
ReceiveContext projectReceiveContext(const Project &project);
// The CAN transports that carry long messages: J1939, GB/T 27930, ISO-TP.
bool isCanTransportName(const QString &transport);

// --- commit rules ---
// Chart-curve row key -> the binding key each curve stores it under.
const QHash<QString, QString> &curveKeyMap();
// The keys whose edit changes the shape of the form.
const QSet<QString> &rebuildKeys();
// Whether a change of the key on a widget of the type changes the shape of its form (which
// rows there are, their choices, ranges and steps): the form is built again for it, after a
// commit of the key as after an undo or redo that changes it.
bool reshapesForm(const WidgetMeta &meta, const QString &key);
// The sub-channel key that belongs to a connection key; empty for other keys.
QString endpointKeyFor(const QString &key);

// --- look-ups of several parts ---
// A key of a binding or other object as text, as jsonValueText gives it.
QString jsonKeyText(const QJsonObject &object, const char *key);
// A key that holds a number, as an int; anything else gives the fallback.
int jsonKeyInt(const QJsonObject &object, const char *key, int fallback);
// An item's property as text, as jsonValueText gives it.
QString itemPropertyText(const CanvasItem &item, const char *key);
// Whether an item's property is the JSON true.
bool itemPropertyFlag(const CanvasItem &item, const char *key);
// Sample values of command inputs: line edits and combo boxes by id, then every data point
// under its "@point:" reference.
QMap<QString, QVariant> inputSampleValues(const QJsonArray &widgets, const Project *project);
// The receive format of a connection card: through the project's templates when there is a
// project, else the card's own "defaultParser" ("line" when it follows the project).
LinkParser::Format resolveCardParser(const Project *project, const QJsonObject &cardProperties);
// The receive context of a binding's source card (frame kind as parseModeFormat gives it).
ReceiveContext bindingReceiveContext(const Project *project, const QJsonArray &widgets, const QJsonObject &binding,
                                     int frameKind);
ReceiveContext cardReceiveContext(const Project &project, const QString &cardId, const QJsonObject &cardProperties);

// --- row rules ---
// Command mode -> the row keys of that mode's send configuration.
const QHash<QString, QSet<QString>> &sendKeysByMode();
// Every key of every mode, with the release rows.
const QSet<QString> &allSendKeys();
// Refills the combo box (text and data = value) only when its values differ, then selects
// current (else the first, else none); signals stay blocked throughout.
void setComboItems(SableQt::ComboBox *combo, const QStringList &values, const QString &current);
bool needsByteOrder(const QString &dataType);
bool isStreamBindingMode(const QString &parseMode);
// The first widget object with that id, depth first; empty when none.
QJsonObject findWidgetObject(const QJsonArray &widgets, const QString &id);
// 2 for a CAN monitor, 5 for a Modbus slave table, 0 for the other types.
int widgetFrameKind(const QString &type);
// 1 HEX bytes, 2 the CAN signal modes, 3 S7, 4 Modbus, 0 the other binding modes.
int parseModeFormat(const QString &parseMode);

} // namespace vtl
