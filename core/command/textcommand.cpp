// Text and JSON commands: placeholders, line endings, JSON rendering and checking.
#include "core/command/commandencoder.h"
#include "core/command/jsonchecker.h"

#include "core/catalog/catalogoptions.h"
#include "core/i18n/translator.h"
#include "core/parsing/textcodec.h"

#include <QRegularExpression>

namespace vtl {

namespace {

// Builds text and JSON commands from templates with {name} placeholders. encodeTextLine adds the
// chosen line ending, while encodeJsonTemplate renders its template twice: first with null for
// each variable to check the template itself, then with the real values. When a line template is
// given, both hand the text to lineTemplateCommand and the widget's own line ending is not added.
// renderJsonTemplate runs a single Compactor through all text pieces, so it still knows after a
// placeholder whether it stands inside a string.
const QRegularExpression &placeholderPattern()
{
    // A name starts with a letter or underscore and nothing else may stand between the braces, so
    // {1}, { value } and a JSON object such as {"a":1} remain plain text.
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    return pattern;
}

// The compaction state carried across the pieces of a template.
struct Compactor
{
    // True while the last character read lies inside a string literal; renderJsonTemplate reads it
    // before it inserts a value.
    bool inString = false;
    // True when the next character belongs to an escape, so that the quote in \" does not end the
    // string.
    bool escape = false;

    // Drops the four JSON white space characters outside strings and copies strings unchanged: {"a
    // b": 1} becomes {"a b":1}. It does not check the syntax.
    void append(QStringView text, QString &out)
    {
        for (QChar c : text) {
            if (inString) {
                out.append(c);
                if (escape)
                    escape = false;
                else if (c == u'\\')
                    escape = true;
                else if (c == u'"')
                    inString = false;
                continue;
            }
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
                continue;
            out.append(c);
            inString = c == u'"';
        }
    }
};

// Python's notion of blank: Unicode white space plus the separators U+001C-U+001F.
bool isPythonBlank(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace() && !(c.unicode() >= 0x1C && c.unicode() <= 0x1F))
            return false;
    }
    return true;
}

CommandResult lineTemplateCommand(const QJsonObject &properties, const QString &text,
                                  const QJsonObject &lineTemplate)
{
    QString error;
    const std::optional<QByteArray> bytes = encodeLine(text, lineTemplate, &error);
    if (!bytes)
        return CommandResult::failure(error);
    CommandResult result = CommandEncoder::bytesCommand(properties, *bytes);
    result.command->encoding = lineTemplate.value(QLatin1String("encoding")).toString().toLower();
    return result;
}

} // namespace

namespace CommandEncoder {

// Splits "a{x}b" into the text a, the variable x and the text b. Neighbouring placeholders get no
// empty piece between them, and an empty template gives an empty list.
QList<TemplatePiece> templateVariables(const QString &templateText)
{
    QList<TemplatePiece> pieces;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = placeholderPattern().globalMatch(templateText);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > last)
            pieces.append({templateText.mid(last, m.capturedStart() - last), false});
        pieces.append({m.captured(1), true});
        last = m.capturedEnd();
    }
    if (last < templateText.size())
        pieces.append({templateText.mid(last), false});
    return pieces;
}

QString newlineText(const QString &setting)
{
    // The comparisons below depend on the order of this list. A setting that matches none of them,
    // like the second entry itself, ends as \r\n.
    const QStringList options = catalogoptions::lineEndingOptions(); // 无, \r\n, \n, \r
    if (setting == options.at(0))
        return QString();
    if (setting == options.at(2))
        return QStringLiteral("\n");
    if (setting == options.at(3))
        return QStringLiteral("\r");
    return QStringLiteral("\r\n");
}

CommandResult encodeTextLine(const QJsonObject &properties, const QString &text,
                             const std::optional<QJsonObject> &lineTemplate)
{
    if (lineTemplate)
        return lineTemplateCommand(properties, text, *lineTemplate);
    const QString newline =
        newlineText(propertyText(properties, QStringLiteral("commandNewline"), QStringLiteral("\\r\\n")));
    return bytesCommand(properties, (text + newline).toUtf8());
}

QString jsonEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(u'"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x08: out.append(QLatin1String("\\b")); break;
        case 0x09: out.append(QLatin1String("\\t")); break;
        case 0x0A: out.append(QLatin1String("\\n")); break;
        case 0x0C: out.append(QLatin1String("\\f")); break;
        case 0x0D: out.append(QLatin1String("\\r")); break;
        case 0x22: out.append(QLatin1String("\\\"")); break;
        case 0x5C: out.append(QLatin1String("\\\\")); break;
        default:
            if (c.unicode() < 0x20)
                out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            else
                out.append(c);
        }
    }
    out.append(u'"');
    return out;
}

QString compactJson(QStringView text)
{
    QString out;
    out.reserve(text.size());
    Compactor compactor;
    compactor.append(text, out);
    return out;
}

QString jsonValueText(const QString &valueText)
{
    // Input that is already JSON keeps its type: 12 stays a number and true a boolean, while hello
    // becomes the string "hello".
    if (JsonChecker::isDocument(valueText))
        return compactJson(valueText);
    return jsonEscape(valueText);
}

std::optional<QString> renderJsonTemplate(const QString &templateText, const QHash<QString, QString> &variables)
{
    QString out;
    out.reserve(templateText.size());
    Compactor compactor;
    // Without variables the template is not split, so placeholders stay in the output as written.
    if (variables.isEmpty()) {
        compactor.append(templateText, out);
        return out;
    }
    const QList<TemplatePiece> pieces = templateVariables(templateText);
    for (const TemplatePiece &piece : pieces) {
        if (!piece.isVariable) {
            compactor.append(piece.text, out);
            continue;
        }
        const auto it = variables.constFind(piece.text);
        if (it == variables.constEnd()) {
            // An unknown placeholder is treated as ordinary text. Inside a string it is harmless,
            // but outside one its braces make the document invalid, which the check in
            // encodeJsonTemplate reports.
            compactor.append(placeholder(piece.text), out);
            continue;
        }
        // Splicing JSON into a string literal would produce broken or injected JSON.
        if (compactor.inString)
            return std::nullopt;
        // The value bypasses the compactor, so it must be complete JSON text; the state stays
        // outside a string for the next piece.
        out.append(*it);
    }
    return out;
}

CommandResult encodeJsonTemplate(const QJsonObject &properties, const QHash<QString, QString> &variables,
                                 const std::optional<QJsonObject> &lineTemplate)
{
    const QString valuePlaceholder = placeholder(QStringLiteral("value"));
    const QString stored = propertyText(properties, QStringLiteral("commandTemplate"), valuePlaceholder);
    // A blank template counts as a missing one and sends just the value.
    const QString templateText = isPythonBlank(stored) ? valuePlaceholder : stored;

    QHash<QString, QString> checkVariables;
    // With null in place of the values, {"v":{value}} is checked as {"v":null}, so a failure
    // points to the template and not to the input. A placeholder inside a string literal also
    // fails here.
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        checkVariables.insert(it.key(), QStringLiteral("null"));
    const std::optional<QString> checked = renderJsonTemplate(templateText, checkVariables);
    if (!checked || !JsonChecker::isDocument(*checked))
        return CommandResult::failure(translateText("JSON 模板无效: %1").arg(stored));

    const QString setting =
        propertyText(properties, QStringLiteral("commandJsonNewline"), catalogoptions::lineEndingOptions().at(0));
    // Only these three settings add an ending. An unknown one adds nothing here, whereas
    // newlineText alone would turn it into \r\n.
    const bool addNewline = setting == QLatin1String("\\r\\n") || setting == QLatin1String("\\n")
        || setting == QLatin1String("\\r");

    // Whether rendering fails depends on the variable names and their positions, not on the
    // values. The same names passed above, so the empty fallback is not reached.
    const QString text = renderJsonTemplate(templateText, variables).value_or(QString());
    if (lineTemplate)
        return lineTemplateCommand(properties, text, *lineTemplate);
    return bytesCommand(properties, (addNewline ? text + newlineText(setting) : text).toUtf8());
}

} // namespace CommandEncoder

} // namespace vtl
