// Every Chinese text the sources pass to the translator has its English entry,
// with the same placeholders, every entry is still used, and the table itself is sound.
#include "common/files.h"
#include "common/testpaths.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Both scans below walk these folders. A source folder left out here has its translator calls
// unchecked, and entries that it alone uses are reported as unused.
const char *const kSourceFolders[] = {"core", "comm", "runtime", "kit", "gui", "runtime_app", "studio", "services"};

// Turns the inside of a literal into the text it stands for: \n, \t and \r become control
// characters, and before any other character the backslash is just dropped, so \" gives a plain
// quote.
QString unescape(const QString &literal)
{
    QString out;
    out.reserve(literal.size());
    for (int i = 0; i < literal.size(); ++i) {
        const QChar c = literal.at(i);
        if (c != u'\\' || i + 1 == literal.size()) {
            out.append(c);
            continue;
        }
        // Stepping i here consumes the escaped character, so in \\n (two backslashes and an n) the
        // second backslash cannot start an escape of its own.
        const QChar n = literal.at(++i);
        switch (n.unicode()) {
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        default: out.append(n); break;
        }
    }
    return out;
}

// Gives a set, so order and repeats do not count: "%2 of %1" and "%1, %2, %1" are equal. The
// digits are taken greedily, which keeps %12 apart from %1.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("%\\d+"));
    QSet<QString> out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

struct Use
{
    QString file;
    // The table key to look up: the joined, unescaped literals, plus "|meaning" when the call
    // names one.
    QString text;
};

QList<Use> translatedLiterals()
{
    // A call that translates, then one or more adjacent string literals.
    static const QString one = QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"");
    // Forms that take a context first swallow it here with its comma, so the text comes next. The
    // groups must stay non-capturing: captured(1) to captured(3) below count on text, literal
    // meaning and kChoiceMeaning in that order.
    static const QString calls = QStringLiteral(
        "(?:\\btr|\\btranslateText|\\bvtlTr|\\bQT_TR_NOOP"
        "|\\bQT_TRANSLATE_NOOP\\s*\\(\\s*\"[^\"]*\"\\s*,"
        "|\\bQCoreApplication::translate\\s*\\(\\s*\"[^\"]*\"\\s*,)");
    // A disambiguation after the text (a literal, or the choice meaning's constant) names the
    // member "text|meaning".
    static const QRegularExpression call(calls + QStringLiteral("\\s*\\(?\\s*(") + one
                                         + QStringLiteral("(?:\\s*") + one + QStringLiteral(")*)")
                                         + QStringLiteral("(?:\\s*,\\s*(?:\"((?:[^\"\\\\]|\\\\.)*)\"|(kChoiceMeaning)))?"));
    static const QRegularExpression piece(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QList<Use> uses;
    for (const char *folder : kSourceFolders) {
        const QString root = vtltest::sourcePath("") + QLatin1Char('/') + QLatin1String(folder);
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString src = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(src); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                const QString literals = found.captured(1);
                QString text;
                // Adjacent literals are joined as the compiler joins them, "设" "置" giving 设置. Each
                // piece is unescaped before joining, so an escape cannot reach over a seam.
                for (auto p = piece.globalMatch(literals); p.hasNext();)
                    text += unescape(p.next().captured(1));
                // The scan sees the constant's name and not its value, so the value is written out
                // here and has to match the suffix in the table, as in 关闭|choice. Without a second
                // argument no suffix is added.
                const QString meaning = !found.captured(3).isEmpty() ? QStringLiteral("choice")
                                                                     : unescape(found.captured(2));
                if (!meaning.isEmpty())
                    text += QLatin1Char('|') + meaning;
                // Pure ASCII texts are left out, so a call such as tr("OK") needs no entry.
                bool hasNonAscii = false;
                for (QChar c : text)
                    hasNonAscii |= c.unicode() >= 0x80;
                if (hasNonAscii)
                    uses.append({path.mid(int(qstrlen(vtltest::sourceDir())) + 1), text});
            }
        }
    }
    return uses;
}

QByteArray readTable()
{
    return vtltest::readBytes(vtltest::sourcePath("resources/i18n/en.json"));
}

// Walks the value recursively. Object keys are collected beside string values, as an entry may
// match either; numbers, booleans and null add nothing.
void collectJsonStrings(const QJsonValue &value, QSet<QString> *whole)
{
    if (value.isString()) {
        whole->insert(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            collectJsonStrings(element, whole);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            whole->insert(it.key());
            collectJsonStrings(it.value(), whole);
        }
    }
}

// Every text the programs could hand to the translator: the string literals of the sources
// (adjacent ones joined, escapes read), the strings of the JSON data files and the whole of
// every other text file (help, style sheets, scripts), beside the table.
struct TextCorpus
{
    QSet<QString> whole;
    // Material for substring search. Each part ends in a NUL, so a match cannot run from one text
    // into the next.
    QString text;
};

TextCorpus programTexts()
{
    // Group 1 is a raw string's delimiter, repeated by \1 at its end, group 2 the raw body, group
    // 3 an ordinary body. The dot has to match line breaks for raw strings that span lines.
    static const QRegularExpression literal(
        QStringLiteral("R\"([^(\\s]*)\\((.*?)\\)\\1\"|\"((?:[^\"\\\\\\n]|\\\\.)*)\""),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression gap(QStringLiteral("^\\s*$"));
    TextCorpus corpus;
    QStringList folders;
    for (const char *folder : kSourceFolders)
        folders << QLatin1String(folder);
    folders << QStringLiteral("resources");
    const QString table = QFileInfo(vtltest::sourcePath("resources/i18n/en.json")).canonicalFilePath();
    for (const QString &folder : folders) {
        QDirIterator it(vtltest::sourcePath("") + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The table has to be skipped, or each entry would find itself and none could count as
            // unused. Canonical paths compare equal however the two are spelled.
            if (QFileInfo(path).canonicalFilePath() == table)
                continue;
            const QByteArray bytes = vtltest::readBytes(path);
            if (bytes.contains('\0'))
                continue;
            const QString src = QString::fromUtf8(bytes);
            if (path.endsWith(QLatin1String(".cpp")) || path.endsWith(QLatin1String(".h"))) {
                QString joined;
                qsizetype end = -1;
                for (auto m = literal.globalMatch(src); m.hasNext();) {
                    const QRegularExpressionMatch found = m.next();
                    // capturedStart is -1 when the raw alternative took no part; testing for empty
                    // text would confuse an empty raw string with an ordinary literal. In raw
                    // bodies a backslash is a plain character, hence no unescape.
                    const QString piece = found.capturedStart(2) >= 0 ? found.captured(2) : unescape(found.captured(3));
                    // Blanks and line breaks alone between two literals make them one text; a
                    // comma or any other character ends the run, and the finished run is stored.
                    if (end >= 0 && gap.match(src.mid(end, found.capturedStart() - end)).hasMatch()) {
                        joined += piece;
                    } else {
                        corpus.whole.insert(joined);
                        corpus.text += joined + QChar(0);
                        joined = piece;
                    }
                    corpus.whole.insert(piece);
                    end = found.capturedEnd();
                }
                // No further literal comes to close the last run of the file, so it is stored
                // here.
                corpus.whole.insert(joined);
                corpus.text += joined + QChar(0);
            } else if (path.endsWith(QLatin1String(".json"))) {
                const QJsonDocument doc = QJsonDocument::fromJson(bytes);
                collectJsonStrings(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()),
                                   &corpus.whole);
                corpus.text += src + QChar(0);
            } else {
                corpus.text += src + QChar(0);
            }
        }
    }
    return corpus;
}

} // namespace

class TestTranslationTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableIsAnObjectOfNonEmptyStrings()
    {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(readTable(), &err);
        QVERIFY2(err.error == QJsonParseError::NoError, qPrintable(err.errorString()));
        QVERIFY(doc.isObject());
        const QJsonObject table = doc.object();
        for (auto it = table.begin(); it != table.end(); ++it) {
            QVERIFY2(it.value().isString() && !it.value().toString().trimmed().isEmpty(),
                     qPrintable(it.key()));
            // Sets are compared, so the translation may move %2 before %1, but a dropped or added
            // number fails: arg() would then fill the wrong places or leave a marker on screen.
            QVERIFY2(placeholders(it.key()) == placeholders(it.value().toString()),
                     qPrintable(QStringLiteral("placeholders differ: ") + it.key()));
            // On a button or a label with a buddy a lone "&" turns the next letter into a
            // mnemonic and vanishes; file-dialog filters (";;") show it as it stands.
            const QString english = it.value().toString();
            if (!it.key().contains(u'&') && !english.contains(QLatin1String(";;")))
                QVERIFY2(!english.contains(u'&'), qPrintable(QStringLiteral("\"&\" in: ") + english));
        }
    }

    void tableHasNoRepeatedMember()
    {
        // QJsonDocument keeps the last of repeated keys, so count the raw member lines.
        static const QRegularExpression member(QStringLiteral("^\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*:"),
                                               QRegularExpression::MultilineOption);
        // Keys are compared as written in the file, before unescaping. The pattern is anchored at
        // line starts, so it relies on one member per line.
        QSet<QString> seen;
        const QString text = QString::fromUtf8(readTable());
        for (auto it = member.globalMatch(text); it.hasNext();) {
            const QString key = it.next().captured(1);
            QVERIFY2(!seen.contains(key), qPrintable(QStringLiteral("repeated: ") + key));
            seen.insert(key);
        }
    }

    void everyTranslatedLiteralHasAnEntry()
    {
        const QJsonObject table = QJsonDocument::fromJson(readTable()).object();
        QStringList missing;
        for (const Use &use : translatedLiterals()) {
            if (!table.contains(use.text))
                missing.append(use.file + QStringLiteral(": ") + use.text);
        }
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no English entry for:\n") + missing.join(u'\n')));
    }

    // An entry whose text no source or data file carries any more is a left-over of a
    // changed or removed text.
    void everyEntryIsUsed()
    {
        // Cuts the suffix from a key such as 关闭|choice, because the sources carry just 关闭 there.
        static const QRegularExpression meaning(QStringLiteral("\\|[a-z]+$"));
        const QJsonObject table = QJsonDocument::fromJson(readTable()).object();
        const TextCorpus corpus = programTexts();
        QStringList unused;
        for (auto it = table.begin(); it != table.end(); ++it) {
            QString text = it.key();
            text.remove(meaning);
            // The exact lookup is quick and finds JSON strings in decoded form; the substring
            // search finds entries that sit inside longer text, such as a help page.
            if (!corpus.whole.contains(text) && !corpus.text.contains(text))
                unused.append(it.key());
        }
        QVERIFY2(unused.isEmpty(), qPrintable(QStringLiteral("no source uses:\n") + unused.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestTranslationTable)
#include "tst_translationtable.moc"
