#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace vtl {

// Placeholder vocabulary of the industrial SVG templates, besides the slots.
const QStringList &industrialColorRoles();
const QStringList &industrialTextPlaceholders();
// Template variables that a slot may name as its source.
const QStringList &industrialSlotSources();

// Escapes a text for SVG attribute values and character data: markup characters
// and braces become entities, characters XML does not allow are dropped.
QString escapeSvgText(const QString &text);

// The text of one slot [source, a, b]: a + (b - a) x q, q the source's variable
// (0 when there is none), with up to 12 significant digits.
QString industrialSlotText(const QJsonValue &slot, const QHash<QString, double> &variables);
// Every slot of an entry, keyed by placeholder name.
QHash<QString, QString> industrialSlotTexts(const QJsonObject &entry,
                                            const QHash<QString, double> &variables);

// Names of the placeholders "{{name}}" in order of first occurrence.
QStringList svgPlaceholders(const QString &svg);

// Fills the placeholders of a template in one pass: a name in `texts` gets its
// text escaped (anything that comes from a project), a name in `markup` its value
// as it stands (numbers, colours, generated items). Inserted text is never scanned
// again; a placeholder with no value stays unchanged.
QString fillSvgTemplate(const QString &svg, const QHash<QString, QString> &texts,
                        const QHash<QString, QString> &markup = {});

} // namespace vtl
