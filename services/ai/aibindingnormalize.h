#pragma once

#include <QJsonObject>
#include <QString>

namespace vtl {

// The merge rule of proposals: a member replaces the stored member of its key whole,
// a JSON null removes the key, a key left out keeps its value.
QJsonObject mergePatchObject(QJsonObject base, const QJsonObject &patch);

// A proposed binding merged over the binding held now (empty for a new one), with its
// parse mode, S7 short forms, register alias, expression and CAN bit order in the forms
// the binding readers take. Never fails; an empty result stays empty.
QJsonObject normalizeBinding(const QJsonObject &base, QJsonObject proposed);

// One parse-mode form (a stored label, an English word, a short form) to its label.
QString normalizeParseMode(const QString &mode);

// The conversion expression as stored, with the received value written as "value";
// empty when it is only the value itself, so no expression is stored.
QString normalizeExpression(const QString &expression);

} // namespace vtl
