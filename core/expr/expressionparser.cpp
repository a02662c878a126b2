/*
 * Evaluates expression text by recursive descent, one method per precedence level, with m_pos as
 * the cursor they share. parse() enters at parseConditional, and control runs down through the
 * looser operators to parsePrimary, which re-enters the top level for parentheses and arguments. A
 * method returns false only for a syntax error; a failed computation returns true and hands an
 * Error value upwards. A check-only pass leaves the branch positions of conditionals in
 * m_conditionals, and a later evaluating parse() on the same object uses them to jump over
 * branches it does not need. Collectors and the program are filled along the way when they are
 * set.
 */
#include "core/expr/expressionparser.h"

#include "core/expr/compiledexpression.h"
#include "core/expr/exproperations.h"
#include "core/i18n/translator.h"
#include "core/parsing/hextext.h"

#include <QVarLengthArray>
#include <charconv>
#include <limits>

namespace vtl {

namespace {

using ExprOps::Binary;
using ExprOps::Compare;

// Decides where a keyword ends. Letters and digits of any script count, not just ASCII ones.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A digit too large for the radix becomes -1, so '8' is refused in octal. A negative value from
// hexDigitValue is below every radix and passes through, which is why callers test for >= 0.
int digitValue(QChar c, int radix)
{
    const int d = hexDigitValue(c.unicode());
    return d < radix ? d : -1;
}

// One recognised binary operator. A higher level binds tighter, and length is the number of
// characters to step over.
struct BinaryMatch
{
    Binary op;
    int level;
    int length;
};

} // namespace

// Counts one nesting level for its lifetime.
class ExpressionParser::DepthGuard
{
public:
    // Counts even when ok() then refuses the level; the destructor takes it back on every return
    // path, so the count stays balanced.
    explicit DepthGuard(ExpressionParser &parser) : m_parser(parser) { ++m_parser.m_depth; }
    ~DepthGuard() { --m_parser.m_depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

    // The level is already counted here. m_depth starts at -1, so the top level sees 0 and 256
    // further levels pass; the next one fails. Each recursive cycle of the grammar passes a guard:
    // parseConditional, parseNot, parseUnary and parsePower hold one, while parseBinary is bounded
    // by its levels. A new recursive rule needs its own.
    bool ok() const
    {
        if (m_parser.m_depth <= kMaxNestingDepth)
            return true;
        // Stays set until the next parse(), so errorMessage() can tell this failure from an
        // ordinary syntax error after the guards are gone.
        m_parser.m_tooDeep = true;
        return false;
    }

private:
    ExpressionParser &m_parser;
};

ExpressionParser::ExpressionParser(const QString &text, const ExprValue &value,
                                   const ExpressionLookup &lookup)
    : m_text(text)
    , m_chars(text.constData())
    , m_size(int(text.size()))
    , m_value(value)
    , m_lookup(lookup)
{
}

// Resets only the cursor and the nesting state. m_conditionals and the collectors survive, which
// lets a check-only run be followed by an evaluating run on the same object; the recorded
// positions stay valid because m_text never changes.
bool ExpressionParser::parse(ExprValue *result)
{
    m_pos = 0;
    m_depth = -1; // the top level is level 0
    m_tooDeep = false;
    ExprValue v;
    if (!parseConditional(v))
        return false;
    skipSpace();
    // Leftover text is a syntax error: "1 2" reads the 1 without trouble and is refused here.
    if (m_pos != m_size)
        return false;
    if (result)
        *result = v;
    return true;
}

QString ExpressionParser::errorMessage() const
{
    if (!m_tooDeep)
        return QString();
    return translateText("表达式嵌套超过 %1 层").arg(kMaxNestingDepth);
}

void ExpressionParser::skipSpace()
{
    while (m_pos < m_size && m_chars[m_pos].isSpace())
        ++m_pos;
}

// Skips leading space even when the character does not match; otherwise the cursor moves only on a
// match. Callers can therefore test one symbol after another.
bool ExpressionParser::symbol(char c)
{
    skipSpace();
    if (m_pos < m_size && m_chars[m_pos] == QLatin1Char(c)) {
        ++m_pos;
        return true;
    }
    return false;
}

// Looks without moving the cursor, and expects spaces to be skipped already. Only the character
// behind the word is checked: "order" is not "or" because a 'd' follows, but "1or 0" is read as 1
// or 0.
bool ExpressionParser::atKeyword(const char *word, int length) const
{
    if (m_size - m_pos < length)
        return false;
    for (int i = 0; i < length; ++i) {
        if (m_chars[m_pos + i] != QLatin1Char(word[i]))
            return false;
    }
    return m_pos + length == m_size || !isIdentifierChar(m_chars[m_pos + length]);
}

// Also wants a boundary in front of the word, so "(1)if" matches and "1if" does not.
bool ExpressionParser::atSeparatedKeyword(const char *word, int length) const
{
    return (m_pos == 0 || !isIdentifierChar(m_chars[m_pos - 1])) && atKeyword(word, length);
}

// Takes the real value even in check-only mode, where the parse itself hands up Error; the program
// would otherwise hold Error for each literal.
void ExpressionParser::emitConstant(const ExprValue &value)
{
    if (!m_program)
        return;
    emitStep(ExprStep::Constant);
    m_program->steps.last().constant = value;
}

// Callers emit after their operands have been parsed, so the steps come out in postfix order: "1 +
// 2" gives Constant, Constant, Binary. Moving a call in front of an operand's parse would change
// that order.
void ExpressionParser::emitStep(quint8 op, int code, int count)
{
    if (!m_program)
        return;
    ExprStep step;
    step.op = ExprStep::Op(op);
    step.code = quint8(code);
    step.count = count;
    m_program->steps.append(step);
}

// A missing condition is itself the result, so Error and Null reach the caller and neither branch
// is taken.
ExprValue ExpressionParser::choose(const ExprValue &condition, const ExprValue &whenTrue,
                                   const ExprValue &whenFalse) const
{
    if (condition.isMissing())
        return condition;
    return condition.isTrue() ? whenTrue : whenFalse;
}

// Level 1: A if C else B. The recording pass stores each complete form under the
// position where this level was entered; the evaluating pass then reads only the
// condition and the chosen branch.
bool ExpressionParser::parseConditional(ExprValue &out)
{
    // Taken for each parenthesis, call argument and else branch, since all of them come through
    // here.
    DepthGuard guard(*this);
    if (!guard.ok())
        return false;
    // Taken before any space is skipped, so that both passes compute the same key for the same
    // form.
    const int entry = m_pos;
    // Without a record the code below reads and evaluates both branches and choose() picks one;
    // with it, the lookup is not called for the branch left out.
    if (!m_checkOnly && !m_conditionals.isEmpty()) {
        const auto it = m_conditionals.constFind(entry);
        if (it != m_conditionals.constEnd()) {
            const ConditionalSpan span = it.value();
            m_pos = span.conditionStart;
            ExprValue condition;
            if (!parseOr(condition))
                return false;
            if (condition.isMissing()) {
                out = condition;
            } else if (condition.isTrue()) {
                m_pos = span.trueStart;
                // Must be parseOr: the true branch starts at entry itself, so parseConditional
                // would find this same record again and recurse until the depth limit.
                if (!parseOr(out))
                    return false;
            } else {
                m_pos = span.falseStart;
                // The else branch may be a conditional of its own, so "A if C else B if D else E"
                // groups to the right. Its start differs from entry, hence it finds its own
                // record.
                if (!parseConditional(out))
                    return false;
            }
            // Jumps behind the whole form whichever part was read last, so the caller goes on as
            // if all of it had been parsed.
            m_pos = span.end;
            return true;
        }
    }

    // The true branch comes first in the text, so it has to be read before it is known whether an
    // "if" follows at all.
    ExprValue whenTrue;
    if (!parseOr(whenTrue))
        return false;
    skipSpace();
    if (!atSeparatedKeyword("if", 2)) {
        out = whenTrue;
        return true;
    }
    m_pos += 2;
    const int conditionStart = m_pos;
    ExprValue condition;
    if (!parseOr(condition))
        return false;
    skipSpace();
    if (!atSeparatedKeyword("else", 4))
        return false;
    m_pos += 4;
    const int falseStart = m_pos;
    ExprValue whenFalse;
    if (!parseConditional(whenFalse))
        return false;
    // For "1 if 0 else 2" the key is 0 and the record holds condition 4, true branch 0, false
    // branch 11 and end 13. It is stored only once the form is complete.
    if (m_checkOnly)
        m_conditionals.insert(entry, {conditionStart, entry, falseStart, m_pos});
    // The operands were emitted in text order: true value, condition, false value. The call form
    // emits the condition first, which is why it has a step of its own.
    emitStep(ExprStep::ChooseIf);
    out = choose(condition, whenTrue, whenFalse);
    return true;
}

// Groups to the left. The right operand is always parsed, even when the left one settles the
// result, because the cursor must get past it.
bool ExpressionParser::parseOr(ExprValue &out)
{
    if (!parseAnd(out))
        return false;
    // Whether a lookup is set selects the logic: with one, the result is a truth value or missing;
    // without one it is one of the operands, so "0 or 3" gives 3.
    const bool threeValued = bool(m_lookup);
    for (;;) {
        skipSpace();
        if (!atKeyword("or", 2))
            return true;
        m_pos += 2;
        ExprValue right;
        if (!parseAnd(right))
            return false;
        emitStep(ExprStep::Or);
        out = ExprOps::logicalOr(out, right, threeValued);
    }
}

// Binds tighter than "or": "1 or 0 and 0" is 1 or (0 and 0). Like parseOr it reads both operands
// in every case.
bool ExpressionParser::parseAnd(ExprValue &out)
{
    if (!parseNot(out))
        return false;
    const bool threeValued = bool(m_lookup);
    for (;;) {
        skipSpace();
        if (!atKeyword("and", 3))
            return true;
        m_pos += 3;
        ExprValue right;
        if (!parseNot(right))
            return false;
        emitStep(ExprStep::And);
        out = ExprOps::logicalAnd(out, right, threeValued);
    }
}

// Sits above the comparisons, so "not 1 < 2" negates the whole comparison. The word is not known
// further down, and "1 + not 2" is therefore a syntax error unless the "not" is in parentheses.
bool ExpressionParser::parseNot(ExprValue &out)
{
    skipSpace();
    if (!atKeyword("not", 3))
        return parseComparison(out);
    m_pos += 3;
    // "not not not ..." recurses here without passing parseConditional, so it has to be counted
    // separately.
    DepthGuard guard(*this);
    if (!guard.ok())
        return false;
    ExprValue operand;
    if (!parseNot(operand))
        return false;
    emitStep(ExprStep::Not);
    out = ExprOps::logicalNot(operand);
    return true;
}

// Chains compare neighbours: "3 > 2 > 1" means 3 > 2 and 2 > 1 and is true, whereas comparing the
// result of the first pair with 1 would give false. Without any comparison the single operand
// passes through unchanged.
bool ExpressionParser::parseComparison(ExprValue &out)
{
    ExprValue left;
    if (!parseBinary(6, left))
        return false;
    bool compared = false;
    bool decided = false;
    QVarLengthArray<quint8, 4> ops; // for the program; operands may hold comparisons of their own
    ExprValue result = ExprValue::fromBool(true);
    for (;;) {
        skipSpace();
        if (m_pos >= m_size)
            break;
        // A '<' or '>' seen here never starts a shift: parseBinary(6) has already consumed each
        // "<<" and ">>".
        const QChar c = m_chars[m_pos];
        const bool eq = m_pos + 1 < m_size && m_chars[m_pos + 1] == u'=';
        Compare op;
        if (c == u'<')
            op = eq ? Compare::LessEqual : Compare::Less;
        else if (c == u'>')
            op = eq ? Compare::GreaterEqual : Compare::Greater;
        else if (c == u'=' && eq)
            op = Compare::Equal;
        else if (c == u'!' && eq)
            op = Compare::NotEqual;
        else
            break;
        m_pos += eq ? 2 : 1;
        ExprValue right;
        if (!parseBinary(6, right))
            return false;
        if (m_program)
            ops.append(quint8(op));
        compared = true;
        // The first pair that is false or has a missing side fixes the result. Later operands are
        // still parsed for their syntax but can no longer change it, so a Null behind a false pair
        // leaves the result false.
        if (!decided) {
            if (left.kind == ExprValue::Error || right.kind == ExprValue::Error) {
                result = ExprValue::error();
                decided = true;
            } else if (left.kind == ExprValue::Null || right.kind == ExprValue::Null) {
                result = ExprValue::null();
                decided = true;
            } else if (!ExprOps::holds(op, ExprOps::order(left, right))) {
                result = ExprValue::fromBool(false);
                decided = true;
            }
        }
        // The right operand is carried over as the left side of the next pair, so it is parsed and
        // evaluated once.
        left = right;
    }
    if (compared && m_program) {
        emitStep(ExprStep::Compare, 0, int(ops.size()));
        // arg is where this chain's operators begin in compareOps, so it must be read before they
        // are appended. "1 < 2 < 3" emits three constants and one Compare step with count 2.
        m_program->steps.last().arg = int(m_program->compareOps.size());
        for (const quint8 o : ops)
            m_program->compareOps.append(o);
    }
    out = compared ? result : left;
    return true;
}

// Levels 6 to 11 by precedence climbing: the operators are tried from the highest
// level down, which matches the order a level-by-level descent would try them in.
bool ExpressionParser::parseBinary(int minLevel, ExprValue &out)
{
    if (!parseUnary(out))
        return false;
    for (;;) {
        skipSpace();
        if (m_pos >= m_size)
            return true;
        const QChar c = m_chars[m_pos];
        const QChar next = m_pos + 1 < m_size ? m_chars[m_pos + 1] : QChar();
        BinaryMatch m;
        switch (c.unicode()) {
        // Always a single '*': parsePower has consumed any "**" before control gets back here.
        case u'*': m = {Binary::Multiply, 11, 1}; break;
        case u'/':
            m = next == u'/' ? BinaryMatch{Binary::FloorDivide, 11, 2} : BinaryMatch{Binary::Divide, 11, 1};
            break;
        case u'%': m = {Binary::Modulo, 11, 1}; break;
        case u'+': m = {Binary::Add, 10, 1}; break;
        case u'-': m = {Binary::Subtract, 10, 1}; break;
        case u'<':
            // A lone '<' belongs to parseComparison, so it is left unread. The same holds for '>'
            // below.
            if (next != u'<')
                return true;
            m = {Binary::ShiftLeft, 9, 2};
            break;
        case u'>':
            if (next != u'>')
                return true;
            m = {Binary::ShiftRight, 9, 2};
            break;
        case u'&': m = {Binary::BitAnd, 8, 1}; break;
        case u'^': m = {Binary::BitXor, 7, 1}; break;
        case u'|': m = {Binary::BitOr, 6, 1}; break;
        default: return true;
        }
        // Returns with the operator unread; a caller with a lower minLevel picks it up.
        if (m.level < minLevel)
            return true;
        m_pos += m.length;
        ExprValue right;
        // Asking for one level more on the right makes equal levels group to the left: "8 - 3 - 2"
        // is 5 - 2 = 3. Above level 11 there are no binary operators in this table, so the operand
        // is read directly.
        if (m.level == 11 ? !parseUnary(right) : !parseBinary(m.level + 1, right))
            return false;
        emitStep(ExprStep::Binary, int(m.op));
        out = ExprOps::binary(m.op, out, right);
    }
}

// A sign in front binds looser than "**": "-2 ** 2" is -(2 ** 2) = -4.
bool ExpressionParser::parseUnary(ExprValue &out)
{
    skipSpace();
    // At the end of the text c is a null character, which matches no sign; parsePrimary then
    // reports the missing operand.
    const QChar c = m_pos < m_size ? m_chars[m_pos] : QChar();
    if (c != u'-' && c != u'+' && c != u'~')
        return parsePower(out);
    ++m_pos;
    DepthGuard guard(*this);
    if (!guard.ok())
        return false;
    ExprValue operand;
    if (!parseUnary(operand))
        return false;
    emitStep(c == u'-' ? ExprStep::Negate : c == u'+' ? ExprStep::Plus : ExprStep::Invert);
    out = c == u'-' ? ExprOps::negate(operand)
        : c == u'+' ? ExprOps::plus(operand)
                    : ExprOps::invert(operand);
    return true;
}

// Groups to the right, because the exponent is read by parseUnary, which comes back here: "2 ** 3
// ** 2" is 2 ** 9 = 512. It also lets the exponent carry a sign, as in "2 ** -1".
bool ExpressionParser::parsePower(ExprValue &out)
{
    if (!parsePrimary(out))
        return false;
    skipSpace();
    if (m_size - m_pos < 2 || m_chars[m_pos] != u'*' || m_chars[m_pos + 1] != u'*')
        return true;
    m_pos += 2;
    DepthGuard guard(*this);
    if (!guard.ok())
        return false;
    ExprValue exponent;
    if (!parseUnary(exponent))
        return false;
    emitStep(ExprStep::Power);
    out = ExprOps::power(out, exponent);
    return true;
}

// Keywords match as whole words and with exact case, so testing "T" before "True" is harmless: the
// 'r' behind it rules the short one out. Any other word is a syntax error.
bool ExpressionParser::parsePrimary(ExprValue &out)
{
    skipSpace();
    if (m_pos >= m_size)
        return false;
    const QChar c = m_chars[m_pos];
    if (c == u'(') {
        ++m_pos;
        // Starts again at the loosest level. Parentheses emit no step, as the postfix order
        // already carries the grouping.
        return parseConditional(out) && symbol(')');
    }
    if (atKeyword("T", 1)) {
        ++m_pos;
        return parseReference(out);
    }
    if (atKeyword("value", 5)) {
        m_pos += 5;
        // Only ever set to true, so the caller has to clear the flag beforehand. It stays set if
        // the parse fails later on.
        if (m_usesValue)
            *m_usesValue = true;
        emitStep(ExprStep::Value);
        out = m_checkOnly ? ExprValue::error() : m_value;
        return true;
    }
    if (atKeyword("True", 4) || atKeyword("False", 5)) {
        const bool on = c == u'T';
        m_pos += on ? 4 : 5;
        emitStep(ExprStep::Constant);
        if (m_program)
            m_program->steps.last().constant = ExprValue::fromBool(on);
        // The step above holds the real constant, while check-only mode hands up Error like the
        // other primaries.
        out = m_checkOnly ? ExprValue::error() : ExprValue::fromBool(on);
        return true;
    }
    if (atKeyword("ifelse", 6)) {
        m_pos += 6;
        return parseIfElseCall(out);
    }
    static const struct { const char *name; int length; ExprStep::Builtin function; } functions[] = {
        {"abs", 3, ExprStep::Abs}, {"min", 3, ExprStep::Min}, {"max", 3, ExprStep::Max},
        {"round", 5, ExprStep::Round}, {"clamp", 5, ExprStep::Clamp},
    };
    for (const auto &f : functions) {
        if (atKeyword(f.name, f.length)) {
            m_pos += f.length;
            return parseFunction(f.function, out);
        }
    }
    if (isDecimalDigit(c) || c == u'.')
        return parseNumber(out);
    return false;
}

// ifelse(C, A, B), stored under the position just behind the word.
bool ExpressionParser::parseIfElseCall(ExprValue &out)
{
    const int key = m_pos;
    if (!m_checkOnly && !m_conditionals.isEmpty()) {
        const auto it = m_conditionals.constFind(key);
        if (it != m_conditionals.constEnd()) {
            const ConditionalSpan span = it.value();
            m_pos = span.conditionStart;
            ExprValue condition;
            if (!parseConditional(condition))
                return false;
            if (condition.isMissing()) {
                out = condition;
            } else {
                // parseConditional is fine for both branches here: they start behind the bracket,
                // so their positions never equal key and cannot lead back to this record.
                m_pos = condition.isTrue() ? span.trueStart : span.falseStart;
                if (!parseConditional(out))
                    return false;
            }
            m_pos = span.end;
            return true;
        }
    }
    ExprValue condition, whenTrue, whenFalse;
    if (!symbol('('))
        return false;
    const int conditionStart = m_pos;
    if (!parseConditional(condition) || !symbol(','))
        return false;
    const int trueStart = m_pos;
    if (!parseConditional(whenTrue) || !symbol(','))
        return false;
    const int falseStart = m_pos;
    if (!parseConditional(whenFalse) || !symbol(')'))
        return false;
    if (m_checkOnly)
        m_conditionals.insert(key, {conditionStart, trueStart, falseStart, m_pos});
    // Here the steps of the condition come first, then those of the true and the false value.
    emitStep(ExprStep::ChooseCall);
    out = choose(condition, whenTrue, whenFalse);
    return true;
}

// Reads all arguments before judging their number. A wrong count is a syntax error, not an Error
// value. An empty list and a trailing comma fail too, since each turn of the loop demands an
// argument.
bool ExpressionParser::parseFunction(int function, ExprValue &out)
{
    if (!symbol('('))
        return false;
    QVarLengthArray<ExprValue, 4> args;
    do {
        ExprValue arg;
        if (!parseConditional(arg))
            return false;
        args.append(arg);
    } while (symbol(','));
    if (!symbol(')'))
        return false;
    const int n = int(args.size());
    // Mirrors the count checks in the switch below, so no step is emitted for a call that is about
    // to be refused. The two have to change together. Round needs no lower bound because the loop
    // has read at least one argument.
    const bool arityOk = function == ExprStep::Abs ? n == 1
                       : function == ExprStep::Min || function == ExprStep::Max ? n >= 2
                       : function == ExprStep::Round ? n <= 2
                                                     : n == 3;
    if (arityOk)
        emitStep(ExprStep::Function, function, n);
    switch (ExprStep::Builtin(function)) {
    case ExprStep::Abs:
        if (n != 1)
            return false;
        out = ExprOps::absolute(args[0]);
        return true;
    case ExprStep::Min:
    case ExprStep::Max:
        if (n < 2)
            return false;
        out = function == ExprStep::Min ? ExprOps::minimum(args.constData(), n)
                                        : ExprOps::maximum(args.constData(), n);
        return true;
    case ExprStep::Round:
        if (n > 2)
            return false;
        out = n == 1 ? ExprOps::round(args[0]) : ExprOps::round(args[0], args[1]);
        return true;
    case ExprStep::Clamp:
        if (n != 3)
            return false;
        out = ExprOps::clamp(args[0], args[1], args[2]);
        return true;
    }
    return false;
}

// T["name"] or T['name']; a backslash escapes only the quote in use or a backslash.
bool ExpressionParser::parseReference(ExprValue &out)
{
    if (!symbol('['))
        return false;
    skipSpace();
    if (m_pos >= m_size)
        return false;
    const QChar quote = m_chars[m_pos];
    if (quote != u'"' && quote != u'\'')
        return false;
    ++m_pos;
    const int start = m_pos;
    QString name;
    for (;;) {
        if (m_pos >= m_size || m_chars[m_pos].isNull())
            return false;
        QChar c = m_chars[m_pos];
        if (c == quote)
            break;
        if (c == u'\\') {
            ++m_pos;
            if (m_pos >= m_size)
                return false;
            c = m_chars[m_pos];
            if (c != quote && c != u'\\')
                return false;
        }
        name.append(c);
        ++m_pos;
    }
    // Measured on the raw text, backslashes included: for "a\"b" the length is 4 while name has 3
    // characters. Whoever replaces the span needs the raw length.
    const int length = m_pos - start;
    ++m_pos; // closing quote
    if (name.isEmpty() || !symbol(']'))
        return false;

    // Takes each occurrence, unlike the name list below, because a rename has to touch all of
    // them.
    if (m_references)
        m_references->append({start, length, name, quote});
    if (m_names && !m_seenNames.contains(name)) {
        m_seenNames.insert(name);
        m_names->append(name);
    }
    if (m_program) {
        // A repeated name reuses its first index, so names holds each one once and arg points into
        // it.
        qsizetype index = m_program->names.indexOf(name);
        if (index < 0) {
            index = m_program->names.size();
            m_program->names.append(name);
        }
        emitStep(ExprStep::Reference);
        m_program->steps.last().arg = qint32(index);
    }

    // Also covers evaluation without a lookup: calling an empty std::function would throw.
    if (m_checkOnly || !m_lookup) {
        out = ExprValue::error();
        return true;
    }
    const QVariant v = m_lookup(name);
    // A point without a value becomes Null, not Error, so "and" and "or" can still reach a result
    // around it.
    out = !v.isValid() || v.isNull() ? ExprValue::null() : ExprValue::fromVariant(v);
    return true;
}

// The set is copied from the list once, here. Names that someone else appends to the list
// afterwards are not known to it.
void ExpressionParser::setNameCollector(QStringList *names)
{
    m_names = names;
    m_seenNames = names ? QSet<QString>(names->cbegin(), names->cend()) : QSet<QString>();
}

// The caller has checked that a digit or '.' stands at m_pos, so s[p] may be read at once. m_pos
// moves only on success. An integer too large for qint64 is valid syntax with the value Error.
bool ExpressionParser::parseNumber(ExprValue &out)
{
    int p = m_pos;
    const QChar *s = m_chars;
    const int n = m_size;

    if (s[p] == u'0' && p + 1 < n) {
        const char16_t r = s[p + 1].unicode();
        const int radix = (r == u'x' || r == u'X') ? 16 : (r == u'o' || r == u'O') ? 8
                        : (r == u'b' || r == u'B') ? 2 : 0;
        if (radix) {
            p += 2;
            // One underscore may follow the prefix directly, as in "0x_FF", provided a digit comes
            // next.
            if (p + 1 < n && s[p] == u'_' && digitValue(s[p + 1], radix) >= 0)
                ++p;
            if (p >= n || digitValue(s[p], radix) < 0)
                return false;
            quint64 acc = 0;
            bool overflow = false;
            for (;;) {
                int d = p < n ? digitValue(s[p], radix) : -1;
                if (d < 0 && p + 1 < n && s[p] == u'_' && digitValue(s[p + 1], radix) >= 0) {
                    ++p;
                    d = digitValue(s[p], radix);
                }
                if (d < 0)
                    break;
                // Tests acc * radix + d against the maximum without computing it. For
                // 0x8000000000000000 acc is 2^59 at the last digit and the bound is 2^59 - 1, so
                // it counts as overflow. The loop goes on regardless, because the remaining digits
                // must still be consumed.
                if (acc > (quint64(std::numeric_limits<qint64>::max()) - quint64(d)) / quint64(radix))
                    overflow = true;
                else
                    acc = acc * quint64(radix) + quint64(d);
                ++p;
            }
            // Refuses "0b12" as a whole instead of ending the number after the 1.
            if (p < n && isIdentifierChar(s[p]))
                return false;
            m_pos = p;
            emitConstant(overflow ? ExprValue::error() : ExprValue::fromInteger(qint64(acc)));
            out = m_checkOnly || overflow ? ExprValue::error() : ExprValue::fromInteger(qint64(acc));
            return true;
        }
    }

    // Decimal: digits with single underscores between them, which are dropped.
    QVarLengthArray<char, 64> text;
    // Appends a run of digits to text and moves q behind it. An underscore is skipped only between
    // two digits, so "1__2" stops after the 1 and the rest fails as leftover text.
    auto readDigits = [&](int &q) {
        int count = 0;
        while (q < n) {
            if (isDecimalDigit(s[q])) {
                text.append(char(s[q].unicode()));
                ++count;
                ++q;
            } else if (count > 0 && s[q] == u'_' && q + 1 < n && isDecimalDigit(s[q + 1])) {
                ++q;
            } else {
                break;
            }
        }
        return count;
    };

    const int intDigits = readDigits(p);
    int fracDigits = 0;
    bool isReal = false;
    if (p < n && s[p] == u'.') {
        int q = p + 1;
        text.append('.');
        fracDigits = readDigits(q);
        // "1." and ".5" are both numbers; a '.' with no digit on either side is not.
        if (intDigits == 0 && fracDigits == 0)
            return false;
        p = q;
        isReal = true;
    } else if (intDigits == 0) {
        return false;
    }
    // Decimal exponent, saturated; only used to tell overflow from underflow.
    long long exponent = 0;
    if (p < n && (s[p] == u'e' || s[p] == u'E')) {
        int q = p + 1;
        bool negative = false;
        if (q < n && (s[q] == u'+' || s[q] == u'-')) {
            negative = s[q] == u'-';
            ++q;
        }
        // Without a digit behind it the 'e' is left unread and the number ends in front of it.
        if (q < n && isDecimalDigit(s[q])) {
            const int mark = int(text.size());
            text.append('e');
            if (negative)
                text.append('-');
            readDigits(q);
            // Starts behind the 'e' and a copied minus sign. The cap keeps the sum far from
            // overflowing however many digits are given.
            for (int i = mark + 1 + (negative ? 1 : 0); i < text.size(); ++i)
                exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
            if (negative)
                exponent = -exponent;
            p = q;
            isReal = true;
        }
    }
    if (p < n && (s[p] == u'j' || s[p] == u'J'))
        return false;

    if (!isReal) {
        bool allZero = true;
        for (char ch : text)
            allZero = allZero && ch == '0';
        // Leading zeros are refused in integers, so "007" is a syntax error while "00" is 0. Reals
        // do not get here, and "007.5" is accepted.
        if (intDigits > 1 && text[0] == '0' && !allZero)
            return false;
        quint64 acc = 0;
        bool overflow = false;
        for (char ch : text) {
            const quint64 d = quint64(ch - '0');
            if (acc > (quint64(std::numeric_limits<qint64>::max()) - d) / 10u) {
                overflow = true;
                // Stopping early is fine here, unlike in the prefixed loop: p is already behind
                // the last digit.
                break;
            }
            acc = acc * 10u + d;
        }
        m_pos = p;
        // The sign is not part of the literal, so 9223372036854775808 is Error even with a minus
        // in front of it.
        emitConstant(overflow ? ExprValue::error() : ExprValue::fromInteger(qint64(acc)));
        out = m_checkOnly || overflow ? ExprValue::error() : ExprValue::fromInteger(qint64(acc));
        return true;
    }

    m_pos = p;
    // A plain check needs only the syntax. With a program the conversion must run, because the
    // constant is stored in it.
    if (m_checkOnly && !m_program) {
        out = ExprValue::error();
        return true;
    }
    double v = 0.0;
    // from_chars ignores the locale, so '.' is the decimal point everywhere. When the value is out
    // of range it leaves v unchanged and does not say in which direction, hence the work below.
    const auto res = std::from_chars(text.constData(), text.constData() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of range: infinity when the magnitude is huge, zero when it is tiny.
        int firstNonZero = -1;
        for (int i = 0, digit = 0; i < text.size() && text[i] != 'e'; ++i) {
            if (text[i] == '.')
                continue;
            if (text[i] != '0') {
                firstNonZero = digit;
                break;
            }
            ++digit;
        }
        // The power of ten of the first non-zero digit. "1e400" gives 1 - 0 - 1 + 400 = 400 and
        // becomes infinity; "0.001e-400" gives 1 - 3 - 1 - 400 = -403 and becomes zero.
        const long long magnitude = firstNonZero < 0 ? -1 : intDigits - firstNonZero - 1 + exponent;
        v = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    emitConstant(ExprValue::fromReal(v));
    out = m_checkOnly ? ExprValue::error() : ExprValue::fromReal(v);
    return true;
}

} // namespace vtl
