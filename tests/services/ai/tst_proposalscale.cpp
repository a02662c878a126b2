// Proposals of many data points, alarms, rules and widgets: each entry is matched against the
// project's list or widget tree through an index that finds what a scan from the front finds,
// so a big proposal costs time in proportion to its size, when the reply ends and on apply
// alike.
#include "core/project/project.h"
#include "services/ai/aikeyedentries.h"
#include "services/ai/aiproposal.h"
#include "services/ai/aiproposalapply.h"
#include "services/ai/aitestkit.h"
#include "services/ai/aiwidgettree.h"
#include "tests/services/ai/heartbeat.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <ctime>
#include <functional>

using namespace vtl;

namespace {

// The thread's own CPU time, so that a busy machine does not count.
qint64 scaleCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

QString scaleKey(const QJsonObject &entry)
{
    return entry.value(QStringLiteral("k")).toString();
}

// What the index stands for: the first entry with the key, from the front.
qsizetype scanFind(const QJsonArray &list, const QString &key)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (scaleKey(list.at(i).toObject()) == key)
            return i;
    }
    return -1;
}

QJsonObject keyed(const QString &key, int serial)
{
    return QJsonObject{{QStringLiteral("k"), key}, {QStringLiteral("n"), serial}};
}

QJsonObject label(const QString &id, int serial, const QString &text)
{
    return QJsonObject{{"id", id},
                       {"type", "Label"},
                       {"geometry", QJsonObject{{"x", 10 + (serial % 50) * 20}, {"y", 10 + (serial / 50) * 20}, {"w", 100}, {"h", 30}}},
                       {"properties", QJsonObject{{"text", text}}}};
}

// The project of the fixture with n entries of its own and a proposal of about 2n entries
// on them, of one kind: data points, alarms or rules (every one updated and as many added),
// widgets (every one changed and as many added; half of 2n removed; half of 2n removed and
// added again), or n new children of a group that sits after n widgets.
struct ScaleCase
{
    Project base;
    QJsonObject patch;
    qsizetype lines = 0; // change lines the proposal gives
};

ScaleCase scaleCase(const QString &kind, int n)
{
    ScaleCase c{aitest::fixtureProject(), {}};
    if (kind == QLatin1String("changed widgets")) {
        QJsonArray changes;
        for (int i = 0; i < 2 * n; ++i) {
            const QString id = QStringLiteral("L%1").arg(i);
            if (i < n)
                c.base.widgets.append(label(id, i, QStringLiteral("旧%1").arg(i)));
            changes.append(QJsonObject{{"id", id}, {"type", "Label"}, {"properties", QJsonObject{{"text", QStringLiteral("新%1").arg(i)}}}});
        }
        c.patch.insert("upsertWidgets", changes);
        c.lines = 2 * n;
        return c;
    }
    if (kind == QLatin1String("removed widgets") || kind == QLatin1String("widgets removed and added again")) {
        QJsonArray removals;
        QJsonArray again;
        for (int i = 0; i < 2 * n; ++i) {
            const QString id = QStringLiteral("L%1").arg(i);
            c.base.widgets.append(label(id, i, id));
            if (i % 2 == 0) {
                removals.append(id);
                again.append(QJsonObject{{"id", id}, {"type", "PushButton"}});
            }
        }
        c.patch.insert("removeWidgetIds", removals);
        c.lines = n;
        if (kind != QLatin1String("removed widgets")) {
            c.patch.insert("upsertWidgets", again);
            c.lines += n;
        }
        return c;
    }
    if (kind == QLatin1String("children replaced again and again")) {
        // One group whose two children 2n entries replace in turn, the same ids each time.
        c.base.widgets.append(QJsonObject{{"id", "again"}, {"type", "GroupBox"},
                                          {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 800}, {"h", 600}}}});
        QJsonArray changes;
        for (int i = 0; i < 2 * n; ++i) {
            const QJsonArray children{label(QStringLiteral("A"), 0, QString::number(i)),
                                      label(QStringLiteral("B"), 1, QString::number(i))};
            changes.append(QJsonObject{{"id", "again"}, {"children", children}});
        }
        c.patch.insert("upsertWidgets", changes);
        c.lines = 2 * n;
        return c;
    }
    if (kind == QLatin1String("children of a late group")) {
        for (int i = 0; i < n; ++i)
            c.base.widgets.append(label(QStringLiteral("L%1").arg(i), i, QStringLiteral("x")));
        c.base.widgets.append(QJsonObject{{"id", "late"}, {"type", "GroupBox"},
                                          {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 800}, {"h", 600}}}});
        QJsonArray children;
        for (int i = 0; i < n; ++i)
            children.append(QJsonObject{{"id", QStringLiteral("C%1").arg(i)}, {"type", "Label"}, {"parentId", "late"}});
        c.patch.insert("upsertWidgets", children);
        c.lines = n;
        return c;
    }
    QJsonArray existing = c.base.logic.value(kind).toArray();
    QJsonArray incoming;
    for (int i = 0; i < 2 * n; ++i) {
        QJsonObject entry;
        if (kind == QLatin1String("points")) {
            entry = QJsonObject{{"name", QStringLiteral("P%1").arg(i)}, {"initialValue", i}};
        } else if (kind == QLatin1String("alarms")) {
            entry = QJsonObject{{"id", QStringLiteral("a%1").arg(i)}, {"point", "T1"}, {"threshold", i}, {"text", "高"}};
        } else {
            entry = QJsonObject{{"id", QStringLiteral("r%1").arg(i)},
                                {"name", QStringLiteral("规则%1").arg(i)},
                                {"trigger", "startup"},
                                {"actions", QJsonArray{QJsonObject{{"kind", "setParameter"}, {"target", "SP"},
                                                                   {"expression", QString::number(i)}}}}};
        }
        if (i < n)
            existing.append(entry);
        incoming.append(entry);
    }
    c.base.logic.insert(kind, existing);
    c.patch.insert(kind, incoming);
    c.lines = 2 * n;
    return c;
}

// What the patched project must hold after the proposal of scaleCase; empty when it does.
QString patchedWrongly(const QString &kind, int n, const Project &base, const Project &patched)
{
    const QJsonArray widgets = patched.widgets;
    const qsizetype before = base.widgets.size();
    const auto textOf = [](const QJsonValue &widget) {
        return widget.toObject().value("properties").toObject().value("text").toString();
    };
    if (kind == QLatin1String("changed widgets")) {
        if (widgets.size() != before + n)
            return QStringLiteral("%1 widgets").arg(widgets.size());
        for (int i = 0; i < 2 * n; ++i) {
            const QJsonValue widget = widgets.at(before - n + i);
            if (widget["id"].toString() != QStringLiteral("L%1").arg(i) || textOf(widget) != QStringLiteral("新%1").arg(i))
                return QStringLiteral("widget %1: %2").arg(i).arg(widget["id"].toString());
        }
        return QString();
    }
    if (kind == QLatin1String("removed widgets") || kind == QLatin1String("widgets removed and added again")) {
        const bool again = kind != QLatin1String("removed widgets");
        if (widgets.size() != before - (again ? 0 : n))
            return QStringLiteral("%1 widgets").arg(widgets.size());
        const qsizetype first = before - 2 * n;
        for (int i = 0; i < n; ++i) {
            const QJsonValue kept = widgets.at(first + i);
            if (kept["id"].toString() != QStringLiteral("L%1").arg(2 * i + 1))
                return QStringLiteral("kept widget %1: %2").arg(i).arg(kept["id"].toString());
            if (!again)
                continue;
            const QJsonValue added = widgets.at(first + n + i);
            if (added["id"].toString() != QStringLiteral("L%1").arg(2 * i) || added["type"].toString() != QLatin1String("PushButton"))
                return QStringLiteral("added widget %1: %2").arg(i).arg(added["id"].toString());
        }
        return QString();
    }
    if (kind == QLatin1String("children replaced again and again")) {
        const QJsonArray children = widgets.last()["children"].toArray();
        const QString last = QString::number(2 * n - 1);
        if (widgets.size() != before || children.size() != 2 || children.at(0)["id"] != "A" || children.at(1)["id"] != "B"
            || textOf(children.at(0)) != last || textOf(children.at(1)) != last)
            return QStringLiteral("%1 widgets, children %2").arg(widgets.size()).arg(QString::fromUtf8(QJsonDocument(children).toJson()));
        return QString();
    }
    if (kind == QLatin1String("children of a late group")) {
        const QJsonArray children = widgets.last()["children"].toArray();
        if (widgets.size() != before || children.size() != n)
            return QStringLiteral("%1 widgets, %2 children").arg(widgets.size()).arg(children.size());
        for (int i = 0; i < n; ++i) {
            if (children.at(i)["id"].toString() != QStringLiteral("C%1").arg(i))
                return QStringLiteral("child %1: %2").arg(i).arg(children.at(i)["id"].toString());
        }
        return QString();
    }
    const qsizetype entries = patched.logic.value(kind).toArray().size();
    return entries == base.logic.value(kind).toArray().size() + n ? QString() : QStringLiteral("%1 entries").arg(entries);
}

// What the widget index stands for: the path of indexes to the first widget whose id (a
// text) is the given one, depth first, a widget before its children, at a level up to maxLevel.
bool scanPath(const QJsonArray &level, const QString &id, int depth, int maxLevel, QList<qsizetype> &path)
{
    for (qsizetype i = 0; i < level.size(); ++i) {
        path.append(i);
        const QJsonObject widget = level.at(i).toObject();
        if (widget.value("id").isString() && widget.value("id").toString() == id)
            return true;
        if (depth < maxLevel && scanPath(widget.value("children").toArray(), id, depth + 1, maxLevel, path))
            return true;
        path.removeLast();
    }
    return false;
}

// The tree with the element at the path edited; an undefined result removes it.
QJsonArray editAt(QJsonArray level, const QList<qsizetype> &path, qsizetype at,
                  const std::function<QJsonValue(const QJsonValue &)> &edit)
{
    const qsizetype i = path.at(at);
    if (at + 1 == path.size()) {
        const QJsonValue edited = edit(level.at(i));
        if (edited.isUndefined())
            level.removeAt(i);
        else
            level.replace(i, edited);
        return level;
    }
    QJsonObject parent = level.at(i).toObject();
    parent.insert("children", editAt(parent.value("children").toArray(), path, at + 1, edit));
    level.replace(i, parent);
    return level;
}

QJsonValue elementAt(const QJsonArray &tree, const QList<qsizetype> &path)
{
    QJsonValue element = tree.at(path.first());
    for (qsizetype at = 1; at < path.size(); ++at)
        element = element["children"].toArray().at(path.at(at));
    return element;
}

// The trimmed ids of every widget in the arrays, at every level.
void countTrimmedIds(const QJsonArray &level, QHash<QString, qsizetype> &counts)
{
    for (const QJsonValue &element : level) {
        const QString id = element.toObject().value("id").toString().trimmed();
        if (!id.isEmpty())
            ++counts[id];
        countTrimmedIds(element.toObject().value("children").toArray(), counts);
    }
}

void collectIds(const QJsonArray &level, int depth, int maxLevel, QSet<QString> &ids)
{
    for (const QJsonValue &element : level) {
        const QJsonValue id = element.toObject().value("id");
        if (id.isString() && !id.toString().isEmpty())
            ids.insert(id.toString());
        if (depth < maxLevel)
            collectIds(element.toObject().value("children").toArray(), depth + 1, maxLevel, ids);
    }
}

// Small trees of few ids (so many repeated, some blank around, some not texts), groups and
// tab pages nested a few levels, children that are no array and elements that are no widget.
class TreeMaker
{
public:
    explicit TreeMaker(quint32 seed)
        : m_random(seed)
    {
    }
    int below(int n) { return int(m_random.bounded(n)); }
    QString id()
    {
        static const QStringList ids{"a", "b", "c", " a", "a ", "d", "é", "g"};
        return ids.at(below(int(ids.size())));
    }
    QJsonValue element(int depth)
    {
        if (below(20) == 0)
            return below(2) ? QJsonValue(7) : QJsonValue("x");
        QJsonObject widget{{"type", below(2) ? "Label" : "GroupBox"}, {"n", m_serial++}};
        const int idKind = below(12);
        if (idKind > 1)
            widget.insert("id", id());
        else if (idKind == 1)
            widget.insert("id", 5);
        if (depth < 4 && below(3) == 0) {
            QJsonArray children;
            for (int i = below(4); i > 0; --i)
                children.append(element(depth + 1));
            widget.insert("children", children);
        } else if (below(15) == 0) {
            widget.insert("children", "none");
        }
        return widget;
    }
    QJsonArray tree(int size)
    {
        QJsonArray out;
        for (int i = 0; i < size; ++i)
            out.append(element(0));
        return out;
    }
    int serial() { return m_serial++; }

private:
    QRandomGenerator m_random;
    int m_serial = 0;
};

} // namespace

class TestProposalScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Random lists with few keys (so many duplicates), replacements that keep or change an
    // entry's key, and appends: every look-up gives the position a scan gives, and the list
    // ends the same.
    void indexFindsWhatAScanFinds()
    {
        QRandomGenerator random(20261229);
        const QStringList keys{"", "a", "b", "c", " a", "d", "é", "a "};
        for (int round = 0; round < 200; ++round) {
            QJsonArray start;
            const int size = int(random.bounded(12));
            for (int i = 0; i < size; ++i)
                start.append(keyed(keys.at(int(random.bounded(keys.size()))), i));
            QJsonArray scan = start;
            KeyedEntries index(start, scaleKey);
            for (int step = 0; step < 40; ++step) {
                const QString key = keys.at(int(random.bounded(keys.size())));
                const qsizetype found = scanFind(scan, key);
                QCOMPARE(index.find(key), found);
                const QString next = random.bounded(3) == 0 ? keys.at(int(random.bounded(keys.size()))) : key;
                if (found >= 0) {
                    QCOMPARE(index.at(found), scan.at(found).toObject());
                    scan.replace(found, keyed(next, 1000 + step));
                    index.replace(found, keyed(next, 1000 + step));
                } else {
                    scan.append(keyed(next, 1000 + step));
                    index.append(keyed(next, 1000 + step));
                }
                QCOMPARE(index.list(), scan);
            }
            for (const QString &key : keys)
                QCOMPARE(index.find(key), scanFind(scan, key));
        }
    }

    // Random widget trees with repeated ids at every level; removals, new children, new
    // widgets at the top, changed widgets and replaced children: each widget found is the one
    // a scan from the front finds (within the levels the scan looks at), the ids and their
    // counts are those of the tree, and the tree ends as the scan's does.
    void widgetIndexFindsWhatAScanFinds()
    {
        TreeMaker maker(20270114);
        const int levels[] = {0, 1, 2, 64};
        for (int round = 0; round < 300; ++round) {
            QJsonArray scan = maker.tree(maker.below(8));
            IndexedWidgetTree index(scan);
            for (int step = 0; step < 30; ++step) {
                const QString id = maker.id();
                const int maxLevel = levels[maker.below(4)];
                QList<qsizetype> path;
                const bool found = scanPath(scan, id, 0, maxLevel, path);
                const qsizetype node = index.find(id, maxLevel);
                QCOMPARE(node >= 0, found);
                if (found) {
                    QCOMPARE(index.level(node), int(path.size()) - 1);
                    QJsonObject bare = elementAt(scan, path).toObject();
                    if (bare.value("children").isArray())
                        bare.remove("children");
                    QCOMPARE(index.widget(node), bare);
                }
                switch (maker.below(6)) {
                case 0:
                    QCOMPARE(index.remove(id, maxLevel), found);
                    if (found)
                        scan = editAt(scan, path, 0, [](const QJsonValue &) { return QJsonValue(QJsonValue::Undefined); });
                    break;
                case 1: {
                    const QJsonValue child = maker.element(1);
                    QCOMPARE(index.appendChild(id, maxLevel, child.toObject()), found);
                    if (found) {
                        scan = editAt(scan, path, 0, [&child](const QJsonValue &element) {
                            QJsonObject parent = element.toObject();
                            QJsonArray children = parent.value("children").toArray();
                            children.append(child.toObject());
                            parent.insert("children", children);
                            return QJsonValue(parent);
                        });
                    }
                    break;
                }
                case 2: {
                    const QJsonValue element = maker.element(0);
                    index.append(element);
                    scan.append(element);
                    break;
                }
                case 3:
                    if (found) {
                        QJsonObject changed = index.widget(node);
                        changed.insert("n", maker.serial());
                        index.setWidget(node, changed);
                        scan = editAt(scan, path, 0, [&changed](const QJsonValue &element) {
                            QJsonObject widget = changed;
                            const QJsonValue children = element.toObject().value("children");
                            if (!children.isUndefined())
                                widget.insert("children", children);
                            return QJsonValue(widget);
                        });
                    }
                    break;
                case 4:
                    if (found) {
                        const QJsonArray children = maker.tree(maker.below(3));
                        QHash<QString, qsizetype> below;
                        countTrimmedIds(elementAt(scan, path)["children"].toArray(), below);
                        QCOMPARE(index.trimmedIdsBelow(node), below);
                        index.setChildren(node, children);
                        scan = editAt(scan, path, 0, [&children](const QJsonValue &element) {
                            QJsonObject widget = element.toObject();
                            widget.insert("children", children);
                            return QJsonValue(widget);
                        });
                    }
                    break;
                default: {
                    QSet<QString> ids;
                    collectIds(scan, 0, maxLevel, ids);
                    QCOMPARE(index.ids(maxLevel), ids);
                    break;
                }
                }
                QCOMPARE(index.toJson(), scan);
                QCOMPARE(index.topLevelCount(), scan.size());
                QHash<QString, qsizetype> counts;
                countTrimmedIds(scan, counts);
                for (const QString &trimmed : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("é")})
                    QCOMPARE(index.trimmedIdCount(trimmed), counts.value(trimmed));
            }
        }
    }

    // A proposal of 2 × 10 000 entries (half of them updates) against a project of 10 000
    // takes no more than 100 times one of 2 × 500 against 500: 20 times the entries, with room
    // for the rest of the apply; matching each entry by a scan made it some 370 times (42 s), and
    // finding each widget by a walk of the tree 340 to 410 times (23 to 46 s). Widgets come
    // changed, removed, removed and added again, or as children of a group at the tree's end.
    // The children of one group replaced by each of 20 000 or 40 000 entries: keeping the
    // replaced ones in the group's list, and going over them again at each replacement, made
    // it 400 and 800 times the twentieth (24 s and 95 s).
    // The dry run when the reply ends and the apply with the conflict check are timed alike.
    void largeProposalsTakeLinearTime_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("entries");
        QTest::newRow("data points") << QStringLiteral("points") << 20000;
        QTest::newRow("alarms") << QStringLiteral("alarms") << 20000;
        QTest::newRow("rules") << QStringLiteral("rules") << 20000;
        for (const char *kind : {"changed widgets", "removed widgets", "widgets removed and added again",
                                 "children of a late group"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << 20000;
        for (const int entries : {20000, 40000})
            QTest::newRow(qPrintable(QStringLiteral("children replaced again and again, %1 entries").arg(entries)))
                << QStringLiteral("children replaced again and again") << entries;
    }

    void largeProposalsTakeLinearTime()
    {
        QFETCH(QString, kind);
        QFETCH(int, entries);
        qint64 spent[2] = {0, 0};
        const int sizes[2] = {entries / 40, entries / 2};
        for (int s = 0; s < 2; ++s) {
            const ScaleCase c = scaleCase(kind, sizes[s]);
            const QString reply = QStringLiteral("好的。\n```json\n%1\n```\n")
                                      .arg(QString::fromUtf8(QJsonDocument(c.patch).toJson(QJsonDocument::Compact)));
            vtltest::Heartbeat heartbeat;
            const qint64 start = scaleCpuMs();
            const AiPatchProposal proposal = parseAssistantReply(reply, c.base);
            QVERIFY2(proposal.valid, qPrintable(proposal.error));
            QCOMPARE(proposal.changes.size(), c.lines);
            const qint64 dryRun = scaleCpuMs() - start;
            Project patched;
            QString error;
            QVERIFY2(applyAiPatch(c.base, proposal.patch, &patched, nullptr, nullptr, &error, &c.base), qPrintable(error));
            spent[s] = scaleCpuMs() - start;
            heartbeat.beat();
            const QString wrong = patchedWrongly(kind, sizes[s], c.base, patched);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            qInfo("%s, %d: %lld ms of the thread's time (dry run %lld ms, apply %lld ms), longest stall %lld ms",
                  qPrintable(kind), sizes[s], spent[s], dryRun, spent[s] - dryRun, heartbeat.longest());
        }
        QVERIFY2(spent[1] <= 100 * qMax<qint64>(spent[0], 5),
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(spent[1]).arg(spent[0])));
    }
};

QTEST_GUILESS_MAIN(TestProposalScale)
#include "tst_proposalscale.moc"
