#pragma once

#include <QString>
#include <QStringList>

namespace vtl {

// The data point names an expression references as T["name"] or T['name'], unescaped,
// each once, in order of first appearance. On a syntax error the names read before it
// are still returned and syntaxOk is false. usesValue tells whether the word "value"
// is used. errorMessage receives a translated message when the text is nested too
// deeply; it stays empty for other syntax errors, which callers word themselves.
QStringList expressionReferences(const QString &text, bool *syntaxOk = nullptr,
                                 bool *usesValue = nullptr, QString *errorMessage = nullptr);

// Rewrites every reference to oldName so that it names newName, keeping each
// reference's quote character and everything else in the text. A text that does not
// parse is returned unchanged.
QString renameExpressionReferences(const QString &text, const QString &oldName,
                                   const QString &newName);

// True when the text parses and holds at least one conditional form
// (A if C else B, or ifelse(C, A, B)).
bool usesConditionalExpression(const QString &text);

} // namespace vtl
