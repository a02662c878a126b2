// Proposals are outside input: seeded random JSON of the keys the normalisers read, with
// values of every type, deep nesting and long arrays, goes through the normalisers, the
// widget builder and the conflict check. Nothing may crash or grow without bound, and the
// few promises that hold for any input are checked.
#include "tests/common/sanitized.h"
#include "services/ai/aibindingnormalize.h"
#include "services/ai/aiconflict.h"
#include "services/ai/aipointnormalize.h"
#include "services/ai/aiprompt.h"
#include "services/ai/aiproposedwidget.h"

#include "core/catalog/widgetmeta.h"
#include "core/project/project.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace vtl;

namespace {

// Time and memory are only held to their bounds in a plain build.
using vtltest::kSanitized;

// Returns the process's peak resident memory in kB, or -1 where /proc is not available. A peak
// never falls, so the difference of two calls shows how far it rose between them, even if the
// memory was freed again. Without /proc both calls give -1 and the difference is 0.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmHWM:   5120 kB", cutting six characters and trimming leaves "5120
        // kB", whose first field is the number.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Draws all its values from one seeded generator, so the same seed repeats the same run and a
// failing round can be found again. Any draw that is added or removed shifts everything after it.
class JsonMaker
{
public:
    explicit JsonMaker(quint32 seed)
        : m_rng(seed)
    {
    }

    // Gives 0 to n - 1; n must be above 0. Thus below(3) used as a condition is true two times in
    // three, and below(3) == 0 once in three.
    int below(int n) { return int(m_rng.bounded(quint32(n))); }

    QString key()
    {
        // Real field names dominate, so that the random objects get past the first lookups. "1",
        // "1.0" and " 1 " are three spellings of one number, and the empty key is legal JSON.
        static const char *const keys[] = {
            "id", "type", "children", "properties", "binding", "geometry", "x", "y", "w", "h", "tabIndex",
            "parseMode", "regIndex", "mbRegIndex", "s7", "s7DataType", "address", "dataType", "jsonPath",
            "byteOffset", "expression", "canByteOrder", "key", "sourceCardId", "name", "group", "text", "message",
            "level", "condition", "point", "operator", "threshold", "ledEffects", "_curve_0_parseMode",
            "_curve_0_expression", "_curve_31_expression", "widgets", "logic", "points", "alarms", "rules",
            "canvas", "width", "enumTables", "frameTemplates", "1", "1.0", " 1 ", "defaultPassword", "",
        };
        // One key in eight is arbitrary text, which may still happen to be a listed word.
        if (below(8) == 0)
            return text();
        return QString::fromUtf8(keys[below(int(std::size(keys)))]);
    }

    QString text()
    {
        // Known widget types stand beside unknown ones, and valid modes and expressions beside
        // broken ones such as "T[", so both the accepting and the refusing paths are reached.
        static const char *const texts[] = {
            "",         " ",          "x",         "value",     "PushButton", "LEDIndicator", "GroupBox",
            "RealtimeChart", "Label", "Nope",      "json",      " MODBUS ",   "CAN信号名称",  "little_endian",
            "大端(BE)", "紧急",       "高",        "INFO",      "T['a'] > 1", "温度 > 80",    "a",
            "温度",     "max(x, 0)",  "%1%2",      "DB1.DBD4",  "\\1",        "😀",           "T[",
            "id1",      "id2",        "MqttConfigCard",
        };
        if (below(10) == 0) {
            // Up to 19 UTF-16 units: a third are CJK characters, the rest split evenly between the
            // surrogate range 0xD800 to 0xDFFF and printable ASCII. Surrogates are drawn singly,
            // so unpaired ones, which are invalid UTF-16, do occur.
            QString s;
            const int n = below(20);
            for (int i = 0; i < n; ++i)
                s.append(QChar(char16_t(below(3) == 0 ? 0x4E00 + below(500) : (below(2) ? 0xD800 + below(0x800) : 32 + below(95)))));
            return s;
        }
        return QString::fromUtf8(texts[below(int(std::size(texts)))]);
    }

    QJsonValue scalar()
    {
        // Cases 5 and 6 both fall to the default, so text is twice as likely as each other kind.
        switch (below(7)) {
        case 0:
            return QJsonValue(QJsonValue::Null);
        case 1:
            return below(2) == 0;
        case 2:
            return below(2000) - 1000;
        case 3:
            // Either sign, with magnitudes from tiny fractions up to about 5e28, far beyond any
            // integer type.
            return (m_rng.generateDouble() - 0.5) * std::pow(10.0, below(40) - 10);
        case 4:
            // The conversion to double rounds up to 2^63, one more than qint64 can hold, which
            // tests code that casts doubles to integers.
            return double(std::numeric_limits<qint64>::max());
        default:
            return text();
        }
    }

    // Half of the values are scalars, a third objects and a sixth arrays. The depth drops by one
    // with each container and at zero only scalars are left, which ends the recursion between
    // value, array and object.
    QJsonValue value(int depth)
    {
        if (depth <= 0)
            return scalar();
        switch (below(6)) {
        case 0:
            return array(depth - 1);
        case 1:
        case 2:
            return object(depth - 1);
        default:
            return scalar();
        }
    }

    QJsonArray array(int depth)
    {
        QJsonArray out;
        // Now and then a long one.
        const int n = below(400) == 0 ? 2000 + below(10000) : below(5);
        // Only the rare long list exceeds 100 entries. It gets shallow entries, because thousands
        // of full subtrees would make the size explode.
        for (int i = 0; i < n; ++i)
            out.append(n > 100 ? scalarOrSmallObject() : value(depth));
        return out;
    }

    QJsonObject object(int depth)
    {
        QJsonObject out;
        const int n = below(7);
        // A key drawn twice overwrites its first value, so the object may have fewer than n
        // entries.
        for (int i = 0; i < n; ++i)
            out.insert(key(), value(depth));
        return out;
    }

    // A list far longer than any proposal needs, of entries that look like widgets or points.
    QJsonArray longArray()
    {
        QJsonArray out;
        const int n = 20000 + below(30000);
        for (int i = 0; i < n; ++i)
            out.append(scalarOrSmallObject());
        return out;
    }

    QJsonValue scalarOrSmallObject()
    {
        if (below(2))
            return scalar();
        // If the random key is itself id or name, the later entry of the list replaces it, so both
        // are texts in every such object.
        return QJsonObject{{key(), scalar()}, {QStringLiteral("id"), text()}, {QStringLiteral("name"), text()}};
    }

    // A chain nested far deeper than any project, in the shape of a widget tree.
    QJsonObject deepWidget(int depth)
    {
        QJsonObject widget{{"id", QStringLiteral("deep%1").arg(depth)}, {"type", "GroupBox"}};
        // Wraps from the inside out, giving depth + 1 levels. About half of the types are random
        // text, so a chain may be refused for its type as well as for its depth.
        for (int level = 0; level < depth; ++level)
            widget = QJsonObject{{"id", QStringLiteral("d%1").arg(level)},
                                 {"type", below(2) ? "GroupBox" : text()},
                                 {"children", QJsonArray{widget}}};
        return widget;
    }

    QJsonObject widgetLike(int depth)
    {
        QJsonObject w = object(depth);
        // In two of three cases the type is set to a text, overwriting a random one; otherwise it
        // may be missing or of any JSON kind. The id works the same way.
        if (below(3))
            w.insert("type", text());
        if (below(3))
            w.insert("id", text());
        if (below(4) == 0)
            w.insert("children", array(depth));
        return w;
    }

private:
    QRandomGenerator m_rng;
};

// The maker is passed by reference so that its generator moves on; a copy would make the caller
// draw the same values again.
QSet<QString> namesOf(JsonMaker &maker)
{
    QSet<QString> names;
    const int n = maker.below(5);
    for (int i = 0; i < n; ++i)
        names.insert(maker.text());
    return names;
}

} // namespace

// Each test seeds its own maker, so the tests do not influence each other and can be run alone.
// The round number serves as the failure message to locate a bad input.
class TestRandomProposals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalisersTakeAnyJson()
    {
        // Taken before any input is made, so the growth measured at the end includes the generated
        // JSON itself.
        const qint64 before = residentKb();
        QElapsedTimer timer;
        timer.start();
        JsonMaker maker(1357911);
        for (int round = 0; round < 3000; ++round) {
            const int depth = 1 + maker.below(6);
            const QJsonObject a = maker.object(depth);
            QJsonObject b = maker.object(depth);
            // A huge list under a random key every hundredth round, 30 times in all, puts load on
            // the time and memory limits below.
            if (round % 100 == 0)
                b.insert(maker.key(), maker.longArray());
            const QByteArray context = QByteArray::number(round);

            const QJsonObject binding = normalizeBinding(a, b);
            // Either nothing is left of the binding or it has a parse mode that is a text,
            // whatever kind of value went in.
            QVERIFY2(binding.isEmpty() || binding.value("parseMode").isString(), context.constData());
            QCOMPARE(mergePatchObject(a, QJsonObject()), a);

            const QJsonObject point = normalizePoint(a, b);
            // These fields do not belong at the top level of a point. When the patch brings one,
            // it may appear there only if the old point already had it.
            for (const char *moved : {"parseMode", "regIndex", "s7DataType", "jsonPath"}) {
                if (b.contains(QLatin1String(moved)))
                    QVERIFY2(!point.contains(QLatin1String(moved)) || a.contains(QLatin1String(moved)),
                             context.constData());
            }

            const QJsonObject alarm = normalizeAlarm(b, namesOf(maker));
            // Any given level, be it a word, null, an array or a huge number, must end up as a
            // number from 1 to 3.
            if (b.contains("level")) {
                const QJsonValue level = alarm.value("level");
                QVERIFY2(level.isDouble() && level.toInt() >= 1 && level.toInt() <= 3, context.constData());
            }
            // Checked whether or not the input had them: these three keys must not remain on a
            // normalised alarm.
            QVERIFY(!alarm.contains("name") && !alarm.contains("message") && !alarm.contains("point"));

            (void)normalizeParseMode(maker.text());
            (void)normalizeExpression(maker.text());
            (void)normalizeCurveProperties(maker.below(2) ? "RealtimeChart" : "DigitalTimingChart", a);
            (void)stripMqttCredentials(maker.array(depth));
        }
        qInfo("normalisers: %lld ms, peak memory %lld MB over the start", timer.elapsed(),
              (residentKb() - before) / 1024);
        // Sanitizers slow the code down and enlarge its memory, so the limits would say nothing
        // about the code there. The checks on the results above still apply.
        if (!kSanitized) {
            QVERIFY(timer.elapsed() < 60000);
            QVERIFY((residentKb() - before) / 1024 < 512);
        }
    }

    void widgetsTakeAnyJson()
    {
        JsonMaker maker(24680);
        for (int round = 0; round < 2000; ++round) {
            const int depth = 1 + maker.below(5);
            // Up to three ids are taken beforehand, from the same texts the proposals use, so that
            // collisions really happen.
            QSet<QString> used;
            const int takenCount = maker.below(4);
            for (int i = 0; i < takenCount; ++i)
                used.insert(maker.text());
            const QSet<QString> before = used;
            QString error;
            // One proposal in fifty is a chain of 200 to 2199 wrappings; the others are small and
            // varied.
            const QJsonObject proposal = maker.below(50) == 0 ? maker.deepWidget(200 + maker.below(2000))
                                                               : maker.widgetLike(depth);
            const QJsonObject widget = buildProposedWidget(proposal, used, maker.below(100), &error);
            const QByteArray context = QByteArray::number(round);
            // Exactly one of the two must be filled: a widget without an error, or an error
            // without a widget.
            QVERIFY2(widget.isEmpty() != error.isEmpty(), context.constData());
            if (!widget.isEmpty()) {
                const QString id = widget.value("id").toString();
                // The id must be new compared with the set before the call and recorded in it
                // afterwards, or the next build could hand it out again.
                QVERIFY2(!before.contains(id) && used.contains(id), context.constData());
                const WidgetMeta *meta = findWidgetMeta(widget.value("type").toString());
                QVERIFY2(meta, context.constData());
                // A missing or non-numeric width reads as 0 and so fails against a positive
                // minimum.
                QVERIFY(widget.value("geometry").toObject().value("w").toDouble() >= meta->minWidth);
                QVERIFY(widget.value("geometry").toObject().value("h").toDouble() >= meta->minHeight);
            }

            // The entries need not be widgets: scalars and objects without usable ids take part in
            // the search too.
            QJsonArray tree = round % 100 == 0 ? maker.longArray() : maker.array(depth);
            if (maker.below(10) == 0)
                tree.append(maker.deepWidget(300));
            const QJsonArray treeBefore = tree;
            QString type;
            QString updateError;
            // The id comes from the same word list as the ids in the tree, so some rounds find a
            // widget while others miss.
            const bool changed = updateProposedWidget(tree, maker.text(), maker.widgetLike(depth), &type, &updateError);
            // A refused or unmatched update must leave the tree equal to its copy, even if the
            // fault lies deep in the proposal.
            if (!changed)
                QVERIFY2(tree == treeBefore, context.constData());
            if (changed)
                QVERIFY2(updateError.isEmpty(), context.constData());
            (void)uniqueWidgetId(maker.text(), used);
        }
    }

    void conflictCheckTakesAnyJson()
    {
        JsonMaker maker(97531);
        QElapsedTimer timer;
        timer.start();
        for (int round = 0; round < 3000; ++round) {
            const int depth = 1 + maker.below(6);
            QJsonValue s = maker.value(depth);
            // Independent random values would hardly ever match, so equality is forced in a third
            // of the rounds, here and for the next value, to reach the paths where one side is
            // unchanged.
            QJsonValue c = maker.below(3) == 0 ? s : maker.value(depth);
            QJsonValue p = maker.below(3) == 0 ? c : maker.value(depth);
            if (maker.below(100) == 0) {
                // Deep chains that differ at every level.
                s = maker.deepWidget(1000);
                c = maker.deepWidget(1000);
                p = maker.deepWidget(1000);
            }
            QString name = maker.key();
            // Rounds 0, 250, 500 and so on, twelve in all. The name is set to a list name because
            // random keys would seldom give one.
            if (round % 250 == 0) {
                // Long keyed lists, changed on both sides.
                s = maker.longArray();
                c = maker.longArray();
                p = maker.longArray();
                name = maker.below(2) ? QStringLiteral("widgets") : QStringLiteral("points");
            }
            (void)patchConflicts(s, c, p, name);
            // If the first two values are equal, nothing changed in between and any third value is
            // acceptable. If the last two are equal, as in the next check, both sides arrived at
            // the same result.
            QVERIFY(!patchConflicts(s, s, p, name));
            QVERIFY(!patchConflicts(s, c, c, name));
        }
        if (!kSanitized)
            QVERIFY(timer.elapsed() < 60000);
    }

    // What the apply step compares: the sections of whole projects made of random widgets
    // and logic. A proposal on an unchanged project never conflicts.
    void unchangedProjectsNeverConflict()
    {
        JsonMaker maker(8642);
        for (int round = 0; round < 300; ++round) {
            // Only three sections are randomised; the others keep the defaults of Project and are
            // equal in both copies.
            Project snapshot;
            snapshot.widgets = maker.array(4);
            snapshot.logic = maker.object(4);
            snapshot.enumTables = maker.object(2);
            Project patched = snapshot;
            // Half of the rounds leave the widgets as they were, so changed and unchanged sections
            // occur together in one comparison.
            patched.widgets = maker.below(2) ? maker.array(4) : snapshot.widgets;
            patched.logic = maker.object(4);
            patched.canvasWidth = maker.below(2000);
            const QJsonObject s = projectPatchSections(snapshot);
            // The same sections serve as the old and the current state, so no difference in the
            // patched project may count as a conflict.
            QVERIFY(!patchConflicts(s, s, projectPatchSections(patched)));
            (void)buildSystemPrompt(patched, {maker.text()});
        }
    }
};

QTEST_GUILESS_MAIN(TestRandomProposals)
#include "tst_randomproposals.moc"
