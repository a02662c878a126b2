#pragma once

// A seeded generator of small DBC files that knows what each file's text defines: messages
// with their signals, cycle times and value tables, among comments, attribute strings, value
// texts and signal groups written the way people write them, and the same file with every
// text made plain words. GenCheck says what a database read from a file makes of it otherwise
// than its text defines, without a warning naming it. The generated test and the fuzz program
// that compares a file with its plain-word copy both use it; a random source is anything with
// bounded(n) giving a number below n.
#include "core/can/candatabase.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace vtltest::dbcgen {

using namespace vtl;

enum class GenKind {
    // Closed as the lexical rules read them.
    Plain,
    MultiLine,
    Escaped,
    EscapedBackslash,
    QuotedStatements,
    LeadingSemicolon,
    BackslashBeforeBreak,
    Semicolons,   // ';' inside the text
    Touching,     // a quote touching the word before or after it
    KeywordProse, // lines that begin with a keyword but would make nothing
    // Careless.
    NeverClosed,
    InchMark,
    InchBeforeClose,
    WindowsPath,
    OpenAfterBackslash,
    InchThenSemicolon, // an inch mark, then a ';' and lines of a message or signal
};

inline bool genCareless(GenKind kind)
{
    return kind >= GenKind::NeverClosed;
}

enum class GenEnd { Semicolon, SpacedSemicolon, NextLine, Missing };

enum class GenFamily { Comment, Attribute, ValueTable, SignalGroup, CycleTime };

struct GenStatement
{
    GenFamily family = GenFamily::Comment;
    int message = 0; // the message it refers to
    int signal = 0;  // and the signal, where it names one
    int form = 0;    // comment: on a message, a signal, the network, a node
    QList<GenKind> texts; // one, or a value table's entries
    GenEnd end = GenEnd::Semicolon;
    int variant = 0;
};

struct GenSignalModel
{
    QByteArray unit;
    bool plainTable = false; // a value table of plain texts in the attribute section
};

struct GenMessageModel
{
    QList<GenSignalModel> signals;
    int cycle = 0; // 0: no cycle time statement
    QByteArray indent; // blanks before its "BO_"
};

// One slot of the file: a message block, or a statement.
struct GenSlot
{
    int message = -1;
    GenStatement statement;
};

struct GenModel
{
    QList<GenMessageModel> messages;
    QList<GenSlot> body;  // messages and statements among them
    QList<GenSlot> after; // statements after the messages
};

struct GenSignalTruth
{
    QString name;
    int line = 0;
    std::optional<QMap<qint64, QString>> table;
    int tableLine = 0;
};

struct GenMessageTruth
{
    QString name;
    quint32 id = 0;
    int line = 0;
    QList<GenSignalTruth> signals;
    int cycle = 0;
    int cycleLine = 0;
};

// A statement line quoted inside a closed text: must not become a message, signal, cycle
// time or value table unless a warning names it.
struct GenQuoted
{
    QString name;      // the message or signal it would make, or empty
    int line = 0;
    int message = -1;  // the message a quoted attribute or value line would change
    bool underMessage = false; // a signal line right below a quoted message line, named by it
};

struct GenFile
{
    QByteArray text;
    QList<GenMessageTruth> messages;
    QList<GenQuoted> quoted;
    bool careless = false;
};

class GenWriter
{
public:
    void add(const QByteArray &s)
    {
        text += s;
        line += int(s.count('\n'));
    }
    QByteArray text;
    int line = 1;
};

inline quint32 genMessageId(int index)
{
    return quint32(100 + index);
}

inline QString genMessageName(int index)
{
    return QStringLiteral("M%1").arg(index);
}

inline QString genSignalName(int message, int signal)
{
    return QStringLiteral("S%1_%2").arg(message).arg(signal);
}

inline QByteArray genEnd(GenEnd end)
{
    switch (end) {
    case GenEnd::Semicolon: return ";\n";
    case GenEnd::SpacedSemicolon: return " ;\n";
    case GenEnd::NextLine: return "\n;\n";
    case GenEnd::Missing: break;
    }
    return "\n";
}

// What a value text of this kind means to its author.
inline QString genIntendedValue(GenKind kind, int entry)
{
    switch (kind) {
    case GenKind::Escaped: return QStringLiteral("say \"%1\"").arg(entry);
    case GenKind::EscapedBackslash: return QStringLiteral("C:\\v%1\\").arg(entry);
    case GenKind::NeverClosed: return QStringLiteral("Open%1").arg(entry);
    case GenKind::InchMark: return QStringLiteral("%1\" pipe").arg(entry);
    case GenKind::InchBeforeClose: return QStringLiteral("%1/2\"").arg(entry);
    case GenKind::WindowsPath: return QStringLiteral("C:\\v%1\\").arg(entry);
    case GenKind::Semicolons: return QStringLiteral("x;y%1").arg(entry);
    case GenKind::Touching: return QStringLiteral("Touch%1").arg(entry);
    case GenKind::KeywordProse: return QStringLiteral("On%1,\nBO_ mode%1").arg(entry);
    default: break;
    }
    return QStringLiteral("Value%1").arg(entry);
}

inline QByteArray genValueText(GenKind kind, int entry)
{
    const QByteArray n = QByteArray::number(entry);
    switch (kind) {
    case GenKind::Escaped: return "\"say \\\"" + n + "\\\"\"";
    case GenKind::EscapedBackslash: return "\"C:\\\\v" + n + "\\\\\"";
    case GenKind::NeverClosed: return "\"Open" + n;
    case GenKind::InchMark: return "\"" + n + "\" pipe\"";
    case GenKind::InchBeforeClose: return "\"" + n + "/2\"\"";
    case GenKind::WindowsPath: return "\"C:\\v" + n + "\\\"";
    case GenKind::Semicolons: return "\"x;y" + n + "\"";
    case GenKind::Touching: return "\"Touch" + n + "\"";
    case GenKind::KeywordProse: return "\"On" + n + ",\nBO_ mode" + n + "\"";
    default: break;
    }
    return "\"Value" + n + "\"";
}

class GenRenderer
{
public:
    GenRenderer(const GenModel &model, bool plain) : m_model(model), m_plain(plain) {}

    GenFile render()
    {
        m_out.add("VERSION \"\"\n\n\nNS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tSIG_GROUP_\n\n"
                  "BS_:\n\nBU_: N\n\n");
        m_out.add("BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\nBA_DEF_ BO_ \"Note\" STRING ;\n\n");
        for (int i = 0; i < m_model.messages.size(); ++i) {
            GenMessageTruth truth;
            truth.name = genMessageName(i);
            truth.id = genMessageId(i);
            for (int s = 0; s < m_model.messages.at(i).signals.size(); ++s)
                truth.signals.append(GenSignalTruth{genSignalName(i, s), 0, std::nullopt, 0});
            truth.cycle = m_model.messages.at(i).cycle;
            m_file.messages.append(truth);
        }
        for (const GenSlot &slot : m_model.body)
            renderSlot(slot);
        m_out.add("\n");
        for (const GenSlot &slot : m_model.after)
            renderSlot(slot);
        m_file.text = m_out.text;
        return m_file;
    }

private:
    void renderSlot(const GenSlot &slot)
    {
        if (slot.message >= 0)
            renderMessage(slot.message);
        else
            renderStatement(slot.statement);
    }

    void renderMessage(int index)
    {
        const GenMessageModel &model = m_model.messages.at(index);
        GenMessageTruth &truth = m_file.messages[index];
        truth.line = m_out.line;
        m_out.add(model.indent + "BO_ " + QByteArray::number(truth.id) + ' ' + truth.name.toLatin1() + ": 8 N\n");
        for (int s = 0; s < model.signals.size(); ++s) {
            truth.signals[s].line = m_out.line;
            m_out.add(" SG_ " + truth.signals.at(s).name.toLatin1() + " : " + QByteArray::number(s * 8)
                      + "|8@1+ (1,0) [0|255] \"" + model.signals.at(s).unit + "\" N\n");
        }
        m_out.add("\n");
    }

    GenKind kindOf(GenKind kind) const { return m_plain ? GenKind::Plain : kind; }
    GenEnd endOf(GenEnd end) const { return m_plain ? GenEnd::Semicolon : end; }

    void noteCareless(GenKind kind, GenEnd end)
    {
        if (genCareless(kind) || end == GenEnd::Missing)
            m_file.careless = true;
    }

    // A quoted text that may run over lines; `first` is the line the statement starts on.
    QByteArray text(GenKind kind, int variant, int first)
    {
        const QByteArray v = QByteArray::number(variant);
        switch (kind) {
        case GenKind::Plain: return "\"plain words " + v + "\"";
        case GenKind::MultiLine: return "\"first line; still text\nsecond line\nthird " + v + "\"";
        case GenKind::Escaped: return "\"say \\\"hi\\\" to " + v + "\"";
        case GenKind::EscapedBackslash: return "\"kept in C:\\\\logs\\\\\"";
        case GenKind::QuotedStatements: return quotedStatements(variant, first);
        case GenKind::LeadingSemicolon: return "\"; separated list\nof two lines " + v + "\"";
        case GenKind::BackslashBeforeBreak: return "\"Logged to C:\\can\\\nlogs " + v + "\"";
        case GenKind::NeverClosed:
            return variant % 2 ? QByteArray("\"never closed") : QByteArray("\"never closed; see the manual");
        case GenKind::InchMark: return "\"Pipe 2\" diameter " + v + "\"";
        case GenKind::InchBeforeClose: return "\"the 1/2\"\"";
        case GenKind::WindowsPath: return "\"logged to C:\\logs\\\"";
        case GenKind::OpenAfterBackslash: return "\"Logged to C:\\can\\";
        case GenKind::Semicolons: return "\"a;b c;d " + v + "\"";
        case GenKind::Touching: return "\"touching " + v + "\"";
        case GenKind::KeywordProse: return "\"see:\nVERSION 2 notes\nFILTER settings " + v + "\"";
        case GenKind::InchThenSemicolon: return inchThenSemicolon(variant, first);
        }
        return QByteArray();
    }

    // An inch mark closes the quote early; the ';' after it ends the statement, and the lines
    // up to the text's closing quote would make a message or a signal.
    QByteArray inchThenSemicolon(int variant, int first)
    {
        const int n = m_quotedCount++;
        const QByteArray name = QByteArray(variant % 2 ? "Gs" : "Gh") + QByteArray::number(n);
        m_file.quoted.append(GenQuoted{QString::fromLatin1(name), first + 1, -1});
        const QByteArray line = variant % 2 ? QByteArray(" SG_ " + name + " : 0|8@1+ (1,0) [0|255] \"\" N")
                                            : QByteArray("BO_ " + QByteArray::number(1800 + n) + ' ' + name + ": 8 N");
        return "\"Pipe 2\" wide; old layout:\n" + line + "\nend\"";
    }

    // Statement lines inside a closed text, their quotes escaped as the lexical rules ask.
    QByteArray quotedStatements(int variant, int first)
    {
        const int n = m_quotedCount++;
        const QByteArray old = "Old" + QByteArray::number(n);
        const QByteArray phantom = "Ph" + QByteArray::number(n);
        const QByteArray oldId = QByteArray::number(1500 + n);
        switch (variant % 4) {
        case 0:
            m_file.quoted.append(GenQuoted{QString::fromLatin1(old), first + 1, -1});
            m_file.quoted.append(GenQuoted{QString::fromLatin1(phantom), first + 2, -1, true});
            return "\"Replaces the old frame:\nBO_ " + oldId + ' ' + old + ": 8 N\n SG_ " + phantom
                   + " : 0|8@1+ (1,0) [0|255] \\\"\\\" N\n(kept for reference)\"";
        case 1:
            m_file.quoted.append(GenQuoted{QString::fromLatin1(phantom), first + 1, -1});
            return "\"Write \\\"A\\\";\n SG_ " + phantom + " : 8|8@1+ (1,0) [0|255] \\\"\\\" N\"";
        case 2:
            m_file.quoted.append(GenQuoted{QString::fromLatin1(old), first + 1, -1});
            return "\"Example \\\"frame\\\";\nBO_ " + oldId + ' ' + old + ": 8 N\"";
        default: break;
        }
        const int target = variant / 4 % int(m_model.messages.size());
        const QByteArray id = QByteArray::number(genMessageId(target));
        const QByteArray signal = genSignalName(target, 0).toLatin1();
        m_file.quoted.append(GenQuoted{QString(), first + 1, target});
        m_file.quoted.append(GenQuoted{QString(), first + 2, target});
        return "\"Old timing:\nBA_ \\\"GenMsgCycleTime\\\" BO_ " + id + " 9999;\n  VAL_ " + id + ' ' + signal
               + " 7 \\\"Seven\\\" ;\nCM_ lines are not comments here\"";
    }

    void renderStatement(const GenStatement &st)
    {
        const GenEnd end = endOf(st.end);
        const int first = m_out.line;
        const QByteArray id = QByteArray::number(genMessageId(st.message));
        const QByteArray signal = genSignalName(st.message, st.signal).toLatin1();
        switch (st.family) {
        case GenFamily::Comment:
        case GenFamily::Attribute: {
            const GenKind kind = kindOf(st.texts.value(0));
            noteCareless(kind, end);
            QByteArray head;
            if (st.family == GenFamily::Attribute)
                head = "BA_ \"Note\" BO_ " + id + ' ';
            else if (st.form == 0)
                head = "CM_ BO_ " + id + ' ';
            else if (st.form == 1)
                head = "CM_ SG_ " + id + ' ' + signal + ' ';
            else if (st.form == 2)
                head = "CM_ ";
            else
                head = "CM_ BU_ N ";
            if (kind == GenKind::Touching)
                head.chop(1);
            m_out.add(head + text(kind, st.variant, first) + genEnd(end));
            return;
        }
        case GenFamily::ValueTable: {
            QByteArray line = "VAL_ " + id + ' ' + signal;
            QMap<qint64, QString> table;
            for (int i = 0; i < st.texts.size(); ++i) {
                const GenKind kind = kindOf(st.texts.at(i));
                noteCareless(kind, GenEnd::Semicolon);
                const bool touched = i > 0 && kindOf(st.texts.at(i - 1)) == GenKind::Touching;
                line += (touched ? "" : " ") + QByteArray::number(i) + ' ' + genValueText(kind, i);
                table.insert(i, genIntendedValue(kind, i));
            }
            noteCareless(GenKind::Plain, end);
            GenSignalTruth &truth = m_file.messages[st.message].signals[st.signal];
            truth.table = table;
            truth.tableLine = first;
            m_out.add(line + (end == GenEnd::Semicolon ? QByteArray(" ;\n") : genEnd(end)));
            return;
        }
        case GenFamily::CycleTime: {
            GenMessageTruth &truth = m_file.messages[st.message];
            truth.cycleLine = first;
            m_out.add("BA_ \"GenMsgCycleTime\" BO_ " + id + ' ' + QByteArray::number(truth.cycle) + ";\n");
            return;
        }
        case GenFamily::SignalGroup: {
            const GenKind kind = kindOf(st.texts.value(0));
            noteCareless(kind, end);
            QByteArray group = "G" + QByteArray::number(st.variant);
            if (kind == GenKind::NeverClosed)
                group = '"' + group;
            else if (kind == GenKind::InchMark || kind == GenKind::InchBeforeClose)
                group = "Pipe_2\"";
            m_out.add("SIG_GROUP_ " + id + ' ' + group + " 1 : " + signal + genEnd(end));
            return;
        }
        }
    }

    const GenModel &m_model;
    bool m_plain;
    GenWriter m_out;
    GenFile m_file;
    int m_quotedCount = 0;
};

struct GenConfig
{
    QList<GenFamily> families;
    bool between = true;   // statements before and between the message blocks
    int afterTexts = 0;    // at most this many statements among the attribute section
    QList<GenKind> valueKinds; // the kinds of value texts
};

template <typename Rng>
inline GenKind genPick(Rng &rng, const QList<GenKind> &kinds)
{
    return kinds.at(int(rng.bounded(quint32(kinds.size()))));
}

const QList<GenKind> &genCommentKinds()
{
    static const QList<GenKind> kinds{GenKind::Plain,        GenKind::MultiLine,        GenKind::Escaped,
                                      GenKind::EscapedBackslash, GenKind::QuotedStatements, GenKind::LeadingSemicolon,
                                      GenKind::BackslashBeforeBreak, GenKind::Semicolons,   GenKind::Touching,
                                      GenKind::KeywordProse,     GenKind::NeverClosed,      GenKind::InchMark,
                                      GenKind::InchBeforeClose,  GenKind::WindowsPath,      GenKind::OpenAfterBackslash,
                                      GenKind::InchThenSemicolon};
    return kinds;
}

template <typename Rng>
inline GenEnd genPickEnd(Rng &rng)
{
    const quint32 r = rng.bounded(20u);
    return r < 11 ? GenEnd::Semicolon : r < 14 ? GenEnd::SpacedSemicolon : r < 17 ? GenEnd::NextLine : GenEnd::Missing;
}

template <typename Rng>
inline GenStatement genStatement(Rng &rng, const GenConfig &config, const GenModel &model)
{
    GenStatement st;
    st.family = config.families.at(int(rng.bounded(quint32(config.families.size()))));
    st.message = int(rng.bounded(quint32(model.messages.size())));
    st.signal = int(rng.bounded(quint32(model.messages.at(st.message).signals.size())));
    st.form = int(rng.bounded(4u));
    st.end = genPickEnd(rng);
    st.variant = int(rng.bounded(64u));
    if (st.family == GenFamily::ValueTable) {
        const int entries = 1 + int(rng.bounded(3u));
        for (int i = 0; i < entries; ++i)
            st.texts.append(genPick(rng, config.valueKinds));
    } else {
        st.texts.append(genPick(rng, genCommentKinds()));
    }
    return st;
}

template <typename Rng>
inline GenModel genModel(Rng &rng, const GenConfig &config)
{
    static const QByteArray units[] = {"", "", "mm", "km/h"};
    // Blanks before a message line: none mostly, and any the main loop skips.
    static const QByteArray indents[] = {"", "", "", "", "\t", "\xC2\xA0", "\xE3\x80\x80", "\f"};
    GenModel model;
    const int messages = 2 + int(rng.bounded(5u));
    for (int i = 0; i < messages; ++i) {
        GenMessageModel m;
        const int signalCount = 1 + int(rng.bounded(3u));
        for (int s = 0; s < signalCount; ++s)
            m.signals.append(GenSignalModel{units[rng.bounded(4u)], rng.bounded(3u) == 0});
        m.cycle = rng.bounded(5u) < 3 ? 10 * (1 + int(rng.bounded(100u))) : 0;
        m.indent = indents[rng.bounded(8u)];
        model.messages.append(m);
    }
    // One value table statement a signal at most: a second would add to the first.
    QList<std::pair<int, int>> ownTables;
    const auto statement = [&] {
        GenStatement st = genStatement(rng, config, model);
        if (st.family == GenFamily::ValueTable) {
            if (ownTables.contains({st.message, st.signal}))
                st.family = GenFamily::Comment;
            else
                ownTables.append({st.message, st.signal});
        }
        return GenSlot{-1, st};
    };
    for (int i = 0; i < messages; ++i) {
        if (config.between && rng.bounded(2u))
            model.body.append(statement());
        model.body.append(GenSlot{i, GenStatement()});
    }
    if (config.between && rng.bounded(2u))
        model.body.append(statement());
    const int afterTexts = config.afterTexts ? int(rng.bounded(quint32(config.afterTexts + 1))) : 0;
    for (int t = 0; t < afterTexts; ++t)
        model.after.append(statement());
    for (int i = 0; i < messages; ++i) {
        if (model.messages.at(i).cycle) {
            GenStatement st;
            st.family = GenFamily::CycleTime;
            st.message = i;
            model.after.append(GenSlot{-1, st});
        }
        for (int s = 0; s < model.messages.at(i).signals.size(); ++s) {
            if (model.messages.at(i).signals.at(s).plainTable && !ownTables.contains({i, s})) {
                GenStatement st;
                st.family = GenFamily::ValueTable;
                st.message = i;
                st.signal = s;
                st.texts = {GenKind::Plain, GenKind::Plain};
                model.after.append(GenSlot{-1, st});
            }
        }
    }
    // The attribute section in any order.
    for (int i = int(model.after.size()) - 1; i > 0; --i)
        model.after.swapItemsAt(i, int(rng.bounded(quint32(i + 1))));
    return model;
}

// What differs from the file's text, and whether a warning names it.
class GenCheck
{
public:
    GenCheck(const GenFile &file, const CanDatabase &db) : m_file(file), m_db(db) {}

    // The kinds of silent differences, one entry each, with a word on what.
    QList<std::pair<QString, QString>> silentDifferences() const
    {
        QList<std::pair<QString, QString>> out;
        const auto fail = [&](const char *kind, const QString &what) { out.append({QLatin1String(kind), what}); };
        QSet<QString> known;
        for (int index = 0; index < m_file.messages.size(); ++index) {
            const GenMessageTruth &m = m_file.messages.at(index);
            known.insert(m.name);
            const CanMessageDef *ours = m_db.messageByName(m.name);
            if (!ours || ours->id != m.id) {
                if (!names(m.name) && !namesLine(m.line))
                    fail("message lost", m.name);
                continue;
            }
            QSet<QString> signalNames;
            for (const GenSignalTruth &s : m.signals) {
                signalNames.insert(s.name);
                const CanSignalDef *sig = signalOf(*ours, s.name);
                if (!sig) {
                    if (!names(m.name) && !names(s.name) && !namesLine(s.line))
                        fail("signal lost", s.name);
                    continue;
                }
                // Each entry lost, changed or added is named: by its value, or by the line of
                // its statement read as one held by quotes.
                const QMap<qint64, QString> ours = sig->valueTable ? *sig->valueTable : QMap<qint64, QString>();
                const QMap<qint64, QString> meant = s.table.value_or(QMap<qint64, QString>());
                QList<qint64> keys = ours.keys() + meant.keys();
                for (const qint64 key : std::as_const(keys)) {
                    if (ours.contains(key) == meant.contains(key) && ours.value(key) == meant.value(key))
                        continue;
                    if (!namesValue(s.name, key) && !namesStatement("VAL_", s.tableLine) && !namesQuotedLineOf(index)) {
                        fail("value entry", QStringLiteral("%1 = %2: %3").arg(s.name).arg(key).arg(ours.value(key)));
                        break;
                    }
                }
            }
            for (const CanSignalDef &sig : ours->signals) {
                if (!signalNames.contains(sig.name) && !names(sig.name) && !names(m.name)
                    && !namesLine(quotedLine(sig.name)))
                    fail(quotedLine(sig.name) ? "phantom signal" : "extra signal", sig.name);
            }
            if (ours->cycleMs != m.cycle && !names(m.name) && !namesLine(m.cycleLine)
                && !namesQuotedLineOf(index))
                fail("cycle time", m.name);
        }
        for (const CanMessageDef &ours : m_db.messages) {
            if (!known.contains(ours.name) && !names(ours.name) && !namesLine(quotedLine(ours.name)))
                fail(quotedLine(ours.name) ? "phantom message" : "extra message", ours.name);
        }
        // Keyword lines inside quotes are the reader's choice, whichever reading it takes.
        for (const GenQuoted &q : m_file.quoted) {
            if (!namesLine(q.underMessage ? q.line - 1 : q.line))
                fail("quoted line not named", QStringLiteral("line %1").arg(q.line));
        }
        if (!m_file.careless && m_file.quoted.isEmpty() && !m_db.warnings.isEmpty())
            fail("warning on a file without a careless text", m_db.warnings.join(u'\n'));
        return out;
    }

private:
    static const CanSignalDef *signalOf(const CanMessageDef &m, const QString &name)
    {
        for (const CanSignalDef &s : m.signals) {
            if (s.name == name)
                return &s;
        }
        return nullptr;
    }

    bool names(const QString &word) const
    {
        const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])")
                                        .arg(QRegularExpression::escape(word)));
        for (const QString &w : m_db.warnings) {
            if (re.match(w).hasMatch())
                return true;
        }
        return false;
    }

    bool namesLine(int line) const
    {
        if (line <= 0)
            return false;
        const QString text = QStringLiteral("第 %1 行").arg(line);
        for (const QString &w : m_db.warnings) {
            if (w.contains(text))
                return true;
        }
        return false;
    }

    // A value description read by its form that names `value` among its doubtful entries.
    bool namesValue(const QString &signal, qint64 value) const
    {
        static const QRegularExpression re(
            QStringLiteral("信号 (\\S+) 的值描述按 \\d+ 条读取，这些值的描述可能缺失或有误: (.+)$"));
        for (const QString &w : m_db.warnings) {
            const QRegularExpressionMatch m = re.match(w);
            if (m.hasMatch() && m.captured(1) == signal
                && m.captured(2).split(QStringLiteral("、")).contains(QString::number(value)))
                return true;
        }
        return false;
    }

    // A statement named by its keyword and line, as one its quotes held or kept.
    bool namesStatement(const char *keyword, int line) const
    {
        const QString text = QStringLiteral("%1 语句（第 %2 行）").arg(QLatin1String(keyword)).arg(line);
        for (const QString &w : m_db.warnings) {
            if (w.contains(text))
                return true;
        }
        return false;
    }

    int quotedLine(const QString &name) const
    {
        for (const GenQuoted &q : m_file.quoted) {
            if (q.name == name)
                return q.line;
        }
        return 0;
    }

    bool namesQuotedLineOf(int message) const
    {
        for (const GenQuoted &q : m_file.quoted) {
            if (q.message == message && namesLine(q.line))
                return true;
        }
        return false;
    }

    const GenFile &m_file;
    const CanDatabase &m_db;
};

// Everything the reader made of a file, on one line, for the CRLF comparison.
inline QString genDump(const std::optional<CanDatabase> &db, const QString &error)
{
    if (!db)
        return QStringLiteral("error: ") + error;
    QStringList out;
    for (const CanMessageDef &m : db->messages) {
        QString text = QStringLiteral("%1 %2 %3:").arg(m.name).arg(m.id).arg(m.cycleMs);
        for (const CanSignalDef &s : m.signals) {
            text += QLatin1Char(' ') + s.name;
            if (s.valueTable) {
                for (auto it = s.valueTable->cbegin(); it != s.valueTable->cend(); ++it)
                    text += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
            }
        }
        out.append(text);
    }
    return out.join(QStringLiteral("; ")) + QStringLiteral(" | ") + db->warnings.join(QStringLiteral(" | "));
}

inline GenConfig genConfig(const QString &families, bool between, int afterTexts, bool carelessValues)
{
    GenConfig config;
    for (const QChar c : families) {
        if (c == u'C')
            config.families.append(GenFamily::Comment);
        else if (c == u'A')
            config.families.append(GenFamily::Attribute);
        else if (c == u'V')
            config.families.append(GenFamily::ValueTable);
        else if (c == u'G')
            config.families.append(GenFamily::SignalGroup);
    }
    config.between = between;
    config.afterTexts = afterTexts;
    config.valueKinds = {GenKind::Plain, GenKind::Escaped, GenKind::EscapedBackslash, GenKind::Semicolons,
                         GenKind::Touching, GenKind::KeywordProse};
    if (carelessValues)
        config.valueKinds += {GenKind::NeverClosed, GenKind::InchMark, GenKind::InchBeforeClose, GenKind::WindowsPath};
    return config;
}

// Everything that a file of `model` reads otherwise than its text defines, without a warning
// naming it, with its plain-word copy and its CRLF copy: one entry per difference, a kind and
// a word on what. `file`, when given, gets the file.
inline QList<std::pair<QString, QString>> genFindings(const GenModel &model, GenFile *fileOut = nullptr)
{
    const GenFile file = GenRenderer(model, false).render();
    const GenFile plain = GenRenderer(model, true).render();
    if (fileOut)
        *fileOut = file;
    QList<std::pair<QString, QString>> found;

    // The same file with every text made plain reads as the model says, silently.
    QString error;
    const std::optional<CanDatabase> plainDb = parseDbc(plain.text, &error);
    if (!plainDb)
        found.append({QStringLiteral("plain copy not read"), error});
    else
        found += GenCheck(plain, *plainDb).silentDifferences();
    if (plainDb && !plainDb->warnings.isEmpty())
        found.append({QStringLiteral("plain copy warned"), plainDb->warnings.join(u'\n')});

    const std::optional<CanDatabase> db = parseDbc(file.text, &error);
    if (!db)
        found.append({QStringLiteral("no database"), error});
    else
        found += GenCheck(file, *db).silentDifferences();
    QByteArray crlf = file.text;
    crlf.replace("\n", "\r\n");
    QString crlfError;
    const QString lf = genDump(db, error);
    const QString cr = genDump(parseDbc(crlf, &crlfError), crlfError);
    if (lf != cr)
        found.append({QStringLiteral("CRLF reads otherwise"), cr});
    return found;
}

} // namespace vtltest::dbcgen
