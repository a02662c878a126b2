#pragma once

#include "core/expr/exprvalue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QSet>
#include <QStringList>
#include <functional>

namespace vtl {

struct ExprProgram;

// Returns the current value of a project data point; an invalid QVariant when it has none.
using ExpressionLookup = std::function<QVariant(const QString &name)>;

// Text positions of one conditional form, found by the recording pass.
struct ConditionalSpan
{
    int conditionStart = 0;
    int trueStart = 0;
    int falseStart = 0;
    int end = 0;
};

// One point reference: the text between its quotes (escapes included) and its name.
struct ReferenceSpan
{
    int start = 0;
    int length = 0;
    QString name;
    QChar quote;
};

// One parse of an expression. It evaluates while it parses: no tokens, no tree.
// In check-only mode every primary is Error, the lookup is never called and both
// branches of each conditional are read, so only syntax, collectors and the
// conditional records come out.
class ExpressionParser
{
public:
    // Deeper nesting is a syntax error, so hostile or runaway texts cannot exhaust the stack.
    static constexpr int kMaxNestingDepth = 256;

    // The lookup is held by reference and must outlive the parser.
    ExpressionParser(const QString &text, const ExprValue &value, const ExpressionLookup &lookup);

    void setCheckOnly(bool on) { m_checkOnly = on; }
    // Each name once, in order of first use; names already in the list count as seen.
    void setNameCollector(QStringList *names);
    void setUsesValueFlag(bool *usesValue) { m_usesValue = usesValue; }
    void setReferenceCollector(QList<ReferenceSpan> *references) { m_references = references; }
    // Compiles while parsing; only in check-only mode, where every part of the text is read.
    void setProgram(ExprProgram *program) { m_program = program; }

    // Parses the whole text from its first character. False on a syntax error;
    // the result is set only on success.
    bool parse(ExprValue *result = nullptr);

    const QHash<int, ConditionalSpan> &conditionals() const { return m_conditionals; }
    // A translated message for a parse that failed at the nesting limit; empty otherwise.
    QString errorMessage() const;

private:
    class DepthGuard;

    bool parseConditional(ExprValue &out);
    bool parseOr(ExprValue &out);
    bool parseAnd(ExprValue &out);
    bool parseNot(ExprValue &out);
    bool parseComparison(ExprValue &out);
    bool parseBinary(int minLevel, ExprValue &out);
    bool parseUnary(ExprValue &out);
    bool parsePower(ExprValue &out);
    bool parsePrimary(ExprValue &out);
    bool parseIfElseCall(ExprValue &out);
    bool parseFunction(int function, ExprValue &out);
    bool parseReference(ExprValue &out);
    bool parseNumber(ExprValue &out);

    void skipSpace();
    bool symbol(char c);
    bool atKeyword(const char *word, int length) const;
    bool atSeparatedKeyword(const char *word, int length) const;
    void emitStep(quint8 op, int code = 0, int count = 0);
    void emitConstant(const ExprValue &value);
    ExprValue choose(const ExprValue &condition, const ExprValue &whenTrue,
                     const ExprValue &whenFalse) const;

    const QString m_text; // a shared copy keeps m_chars valid for the parser's life
    const QChar *m_chars;
    int m_size;
    int m_pos = 0;
    int m_depth = 0;
    bool m_tooDeep = false;
    bool m_checkOnly = false;
    ExprValue m_value;
    const ExpressionLookup &m_lookup;
    QStringList *m_names = nullptr;
    QSet<QString> m_seenNames; // membership for m_names: a list look-up per reference is quadratic
    bool *m_usesValue = nullptr;
    QList<ReferenceSpan> *m_references = nullptr;
    QHash<int, ConditionalSpan> m_conditionals;
    ExprProgram *m_program = nullptr;
};

} // namespace vtl
