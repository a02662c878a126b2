// The three-way merges of project JSON (cases, then seeded properties), the look-up and
// update of one logic object, fresh names and the guarded widget property replacement.
#include "core/project/project.h"
#include "studio/workspace/logicjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include "tests/studio/workspace/workspacetestkit.h"

using namespace vtl;
using workspacetest::obj;

namespace {

// Text that does not parse, or is not an array, gives an empty array without any error, so a slip
// in a literal shows up only as a wrong result.
QJsonArray jsonArray(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Compact text for comparing and printing. QJsonObject keeps its keys sorted, so two equal objects
// give the same bytes whatever order their keys were inserted in.
QByteArray text(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// ---- seeded edits on random trees ----

// One step of a path: an object key, or the position of an element in a "children" array.
struct Step
{
    // Left empty in a step that names an array position.
    QString key;
    // From 0 on it is an array position; -1 marks a step by key, and applyAt tells the two kinds
    // apart by this alone.
    int index = -1;
};
using Path = QList<Step>;

// True when b is a itself or lies below it: k1 is a prefix of k1/k2 and of k1, but not of k2. The
// empty path is a prefix of every path.
bool isPrefix(const Path &a, const Path &b)
{
    // A longer path cannot be a prefix, and the loop below would read past the end of b.
    if (a.size() > b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).key != b.at(i).key || a.at(i).index != b.at(i).index)
            return false;
    }
    return true;
}

// A single change to a tree. The value counts only when remove is false.
struct Edit
{
    Path path; // ends with the key set, added or removed
    bool remove = false;
    QJsonValue value;
};

// Makes random trees and edits for them from one seed. All draws come from the same generator, so
// the order of the calls is part of the case: one more draw anywhere changes everything that
// follows for that seed.
class TreeMaker
{
public:
    explicit TreeMaker(quint32 seed)
        : m_random(seed)
    {
    }

    // One of five kinds of leaf. The short array counts as a leaf because the merge replaces
    // arrays other than children whole, and null is a stored value, not a missing key.
    QJsonValue scalar()
    {
        switch (m_random.bounded(5)) {
        case 0:
            // The cast picks the int constructor of QJsonValue; the unsigned number drawn would
            // fit several of them equally well.
            return int(m_random.bounded(100));
        case 1:
            return QStringLiteral("s%1").arg(m_random.bounded(20));
        case 2:
            return m_random.bounded(2) == 1;
        case 3:
            return QJsonArray{int(m_random.bounded(9)), QStringLiteral("x")};
        default:
            return QJsonValue::Null;
        }
    }

    // Depth limits the nesting: at 0 there are leaves only. The result has at least one key, so
    // even the smallest tree offers something to edit.
    QJsonObject object(int depth)
    {
        QJsonObject o;
        // The upper bound is exclusive, so 1 to 4 keys are drawn. Drawing k2 twice overwrites the
        // first value and leaves one key fewer.
        const int keys = int(m_random.bounded(1, 5));
        for (int i = 0; i < keys; ++i) {
            const QString key = QStringLiteral("k%1").arg(m_random.bounded(6));
            // Above depth 0, one value in three is a nested object.
            o.insert(key, depth > 0 && m_random.bounded(3) == 0 ? QJsonValue(object(depth - 1)) : scalar());
        }
        if (depth > 0 && m_random.bounded(3) == 0) {
            QJsonArray children;
            const int count = int(m_random.bounded(1, 4));
            for (int i = 0; i < count; ++i) {
                QJsonObject child = object(depth - 1);
                // Ids are unique within the tree because the counter only goes up. The merge pairs
                // children by id, so a repeated one would leave the pairing open.
                child.insert(QStringLiteral("id"), QStringLiteral("w%1").arg(m_next++));
                children.append(child);
            }
            o.insert(QStringLiteral("children"), children);
        }
        return o;
    }

    // Every key that an edit may touch ("id" of array elements and "children" stay).
    void collect(const QJsonObject &o, const Path &at, bool inArray, QList<Path> &keys, QList<Path> &objects)
    {
        // Objects are gathered as places for new keys. The root counts too, with an empty path.
        objects.append(at);
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            if (it.key() == QLatin1String("children") && it->isArray()) {
                const QJsonArray children = it->toArray();
                for (int i = 0; i < children.size(); ++i) {
                    // An element takes two steps, the key children and then its position.
                    // Positions stay right because no edit adds, removes or moves an element.
                    Path child = at;
                    child.append(Step{QStringLiteral("children"), -1});
                    child.append(Step{QString(), i});
                    collect(children.at(i).toObject(), child, true, keys, objects);
                }
                continue;
            }
            // A changed id would unpair the element, and the merge does not carry over elements it
            // cannot pair.
            if (inArray && it.key() == QLatin1String("id"))
                continue;
            Path key = at;
            key.append(Step{it.key(), -1});
            keys.append(key);
            // The key of a nested object is listed and so are the keys inside it. Paths drawn from
            // the list can therefore overlap, which disjointFrom sorts out later.
            if (it->isObject())
                collect(it->toObject(), key, false, keys, objects);
        }
    }

    // Draws edits that all refer to the tree as passed in, not to the result of earlier edits.
    // They may clash with each other, so callers filter them before use.
    QList<Edit> edits(const QJsonObject &tree, int count)
    {
        QList<Path> keys;
        QList<Path> objects;
        collect(tree, Path(), false, keys, objects);
        QList<Edit> out;
        for (int i = 0; i < count; ++i) {
            Edit edit;
            // Removing, overwriting and adding are equally likely.
            switch (m_random.bounded(3)) {
            case 0:
                // An index cannot be drawn from an empty list; such an edit is left out and the
                // loop goes on.
                if (keys.isEmpty())
                    continue;
                edit.path = keys.at(int(m_random.bounded(int(keys.size()))));
                edit.remove = true;
                break;
            case 1:
                if (keys.isEmpty())
                    continue;
                edit.path = keys.at(int(m_random.bounded(int(keys.size()))));
                // The new leaf may take the place of a whole object, which tests a change of type,
                // or may equal the old value, which makes an edit without effect.
                edit.value = scalar();
                break;
            default:
                edit.path = objects.at(int(m_random.bounded(int(objects.size()))));
                // The counter is never set back, so two edits from one maker cannot add the same
                // key, not even on different sides of the merge.
                edit.path.append(Step{QStringLiteral("n%1").arg(m_next++), -1});
                edit.value = scalar();
                break;
            }
            out.append(edit);
        }
        return out;
    }

    // Lets a test draw its own numbers from the same seeded sequence, so the seed alone repeats
    // the case.
    quint32 bounded(quint32 n) { return m_random.bounded(n); }

private:
    QRandomGenerator m_random;
    // Shared by the ids of children and the names of added keys.
    int m_next = 0;
};

// Returns a copy of the node with the edit made below it. JSON values are copies, so each level
// has to put the changed child back into its parent: for k1/k2 the inner call returns the object
// under k1 and the outer one inserts it into the root. The depth must be less than the length of
// the path.
QJsonValue applyAt(const QJsonValue &node, const Edit &edit, qsizetype depth)
{
    const Step &step = edit.path.at(depth);
    if (step.index >= 0) {
        QJsonArray array = node.toArray();
        // The position must exist in the array. It does, since paths are gathered from a tree with
        // the same elements.
        array.replace(step.index, applyAt(array.at(step.index), edit, depth + 1));
        return array;
    }
    QJsonObject object = node.toObject();
    // The last step names the key to change; all steps before it only lead there.
    if (depth + 1 == edit.path.size()) {
        if (edit.remove)
            object.remove(step.key);
        else
            object.insert(step.key, edit.value);
        return object;
    }
    // A missing key on the way would read as an empty object and be created anew. Edits kept apart
    // by disjointFrom never meet this, because none removes what another passes through.
    object.insert(step.key, applyAt(object.value(step.key), edit, depth + 1));
    return object;
}

// Applies the edits one after the other. For edits with separate paths the order makes no
// difference to the result.
QJsonObject applyAll(QJsonObject tree, const QList<Edit> &edits)
{
    for (const Edit &edit : edits)
        tree = applyAt(tree, edit, 0).toObject();
    return tree;
}

// Edits of b that touch nothing a touches, above or below.
QList<Edit> disjointFrom(const QList<Edit> &a, const QList<Edit> &b)
{
    QList<Edit> out;
    for (const Edit &edit : b) {
        bool clash = false;
        // Both directions count. If one side removes k1 and the other sets k1/k2, the outcome
        // depends on who wins, so the later edit is dropped.
        for (const Edit &other : a)
            clash = clash || isPrefix(edit.path, other.path) || isPrefix(other.path, edit.path);
        // Edits kept so far are checked too, so the result is free of clashes within itself and
        // the first of two clashing edits stays.
        for (const Edit &kept : out)
            clash = clash || isPrefix(edit.path, kept.path) || isPrefix(kept.path, edit.path);
        if (!clash)
            out.append(edit);
    }
    return out;
}

// With nothing on the other side only the check among the kept edits is left.
QList<Edit> selfDisjoint(const QList<Edit> &edits)
{
    return disjointFrom({}, edits);
}

} // namespace

// Checks the functions that bring a copy's edits back into a project that may have changed
// meanwhile. Each merge takes three states: current is what the project holds now, base is what
// the copy started from and changed is the copy after its edits. Fixed cases set the rule for each
// kind of conflict; the seeded test then builds trees and separate edits, and compares the merge
// with the same edits applied directly. The remaining tests cover the helpers for names, logic
// items and widget properties, which need only JSON.
class TestLogicJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergesObjects_data()
    {
        QTest::addColumn<QJsonObject>("current");
        QTest::addColumn<QJsonObject>("base");
        QTest::addColumn<QJsonObject>("changed");
        QTest::addColumn<QJsonObject>("merged");

        // Base and changed are equal, so there is no edit to carry over and current is returned as
        // it is.
        QTest::newRow("nothing changed on the copy: current stays, even when it differs from both")
            << obj(R"({"a":1,"b":2})") << obj(R"({"a":0})") << obj(R"({"a":0})") << obj(R"({"a":1,"b":2})");
        // Current still equals base, so the copy is taken whole, including its removal of x.
        QTest::newRow("nobody else changed anything: the copy wins whole")
            << obj(R"({"a":0,"x":1})") << obj(R"({"a":0,"x":1})") << obj(R"({"a":5})") << obj(R"({"a":5})");
        // The deletion of a beats current's change from 1 to 7, while b, which the copy left at 1,
        // keeps current's 2.
        QTest::newRow("a key the copy deleted goes even when current changed it")
            << obj(R"({"a":7,"b":2})") << obj(R"({"a":1,"b":1})") << obj(R"({"b":1})") << obj(R"({"b":2})");
        // c is missing from base as well as from the copy, so its absence there is no deletion.
        QTest::newRow("a key only current added survives")
            << obj(R"({"a":1,"c":3})") << obj(R"({"a":1})") << obj(R"({"a":2})") << obj(R"({"a":2,"c":3})");
        QTest::newRow("a key the copy added arrives")
            << obj(R"({"a":1,"c":3})") << obj(R"({"a":1})") << obj(R"({"a":1,"d":4})")
            << obj(R"({"a":1,"c":3,"d":4})");
        // x comes from the copy and y from current, though both lie in the same object.
        QTest::newRow("objects merge member by member")
            << obj(R"({"o":{"x":1,"y":9}})") << obj(R"({"o":{"x":1,"y":1}})") << obj(R"({"o":{"x":2,"y":1}})")
            << obj(R"({"o":{"x":2,"y":9}})");
        // Only y was changed by the copy, so only y arrives; x, which current dropped along with
        // the object, does not come back.
        QTest::newRow("an object current no longer has merges into an empty one")
            << obj(R"({"z":0})") << obj(R"({"o":{"x":1}})") << obj(R"({"o":{"x":1,"y":2}})")
            << obj(R"({"o":{"y":2},"z":0})");
        // Both sides changed l, and the copy's [4] replaces [1,2,3] without mixing elements. k was
        // changed by current alone and stays 0.
        QTest::newRow("other arrays and type changes take the copy's value")
            << obj(R"({"l":[1,2,3],"t":"s","k":0})") << obj(R"({"l":[1],"t":"s","k":1})")
            << obj(R"({"l":[4],"t":{"n":1},"k":1})") << obj(R"({"l":[4],"t":{"n":1},"k":0})");
        // Widget a takes v from the copy and keeps w from current, b is left out, c stays, and z
        // keeps the value current gave it.
        QTest::newRow("children merge by id: an added widget does not arrive, an edited one merges")
            << obj(R"({"children":[{"id":"a","p":{"v":1,"w":9}},{"id":"c"}],"z":1})")
            << obj(R"({"children":[{"id":"a","p":{"v":1,"w":1}}],"z":0})")
            << obj(R"({"children":[{"id":"a","p":{"v":2,"w":1}},{"id":"b"}],"z":0})")
            << obj(R"({"children":[{"id":"a","p":{"v":2,"w":9}},{"id":"c"}],"z":1})");
    }
    void mergesObjects()
    {
        QFETCH(QJsonObject, current);
        QFETCH(QJsonObject, base);
        QFETCH(QJsonObject, changed);
        QFETCH(QJsonObject, merged);
        // Compared as text, so a failure prints both objects.
        QCOMPARE(text(mergeObjectChanges(current, base, changed)), text(merged));
    }

    // Elements are paired by name. Current decides which elements there are and in what order; the
    // copy can only change what is inside them.
    void mergesArraysByKey_data()
    {
        QTest::addColumn<QJsonArray>("current");
        QTest::addColumn<QJsonArray>("base");
        QTest::addColumn<QJsonArray>("changed");
        QTest::addColumn<QJsonArray>("merged");
        // The copy added C, dropped B and put A last. Of all this only the new u of A gets
        // through.
        QTest::newRow("added, removed and reordered elements of the copy are not carried over")
            << jsonArray(R"([{"name":"A","u":1},{"name":"B"}])") << jsonArray(R"([{"name":"A","u":1},{"name":"B"}])")
            << jsonArray(R"([{"name":"C"},{"name":"A","u":2}])") << jsonArray(R"([{"name":"A","u":2},{"name":"B"}])");
        // The copy's edit of A has no element left to go to and is lost.
        QTest::newRow("an element current dropped stays dropped")
            << jsonArray(R"([{"name":"B"}])") << jsonArray(R"([{"name":"A","u":1},{"name":"B"}])")
            << jsonArray(R"([{"name":"A","u":5},{"name":"B"}])") << jsonArray(R"([{"name":"B"}])");
        // Against the later base element, u is 2 on both sides, so the copy changed nothing and
        // current's element keeps its g.
        QTest::newRow("of two base elements with one key the later is the one compared")
            << jsonArray(R"([{"name":"A","u":2,"g":"x"}])") << jsonArray(R"([{"name":"A","u":1},{"name":"A","u":2}])")
            << jsonArray(R"([{"name":"A","u":2}])") << jsonArray(R"([{"name":"A","u":2,"g":"x"}])");
        // u goes from 2 to 3, and g, known to current alone, stays.
        QTest::newRow("the earlier duplicate of base is not what changed is compared with")
            << jsonArray(R"([{"name":"A","u":2,"g":"x"}])") << jsonArray(R"([{"name":"A","u":1},{"name":"A","u":2}])")
            << jsonArray(R"([{"name":"A","u":3}])") << jsonArray(R"([{"name":"A","u":3,"g":"x"}])");
        // Elements without a name pair with each other under the empty text, so u arrives and g
        // stays.
        QTest::newRow("a missing key field reads as the empty text")
            << jsonArray(R"([{"u":1,"g":1}])") << jsonArray(R"([{"u":1}])") << jsonArray(R"([{"u":2}])")
            << jsonArray(R"([{"u":2,"g":1}])");
    }
    void mergesArraysByKey()
    {
        QFETCH(QJsonArray, current);
        QFETCH(QJsonArray, base);
        QFETCH(QJsonArray, changed);
        QFETCH(QJsonArray, merged);
        QCOMPARE(QJsonDocument(mergeArrayChanges(current, base, changed, QStringLiteral("name"))).toJson(),
                 QJsonDocument(merged).toJson());
    }

    // Changes nearly every part of a project on the copy to show which parts a merge carries over
    // and by which rule.
    void mergesProjects()
    {
        Project base;
        base.appName = QStringLiteral("base");
        base.widgets = jsonArray(R"([{"id":"w1","properties":{"text":"a","x":1}},{"id":"box","children":[{"id":"w2","properties":{"v":1}}]}])");
        base.logic = obj(R"({"points":[{"name":"P","unit":"A"}],"alarms":[{"id":"a1"}],"rules":[]})");
        base.frameTemplates = obj(R"({"t1":{"name":"T"}})");

        // The owner's edits after the copy was taken: another x, a second alarm and a serial key
        // of its own.
        Project current = base;
        current.widgets = jsonArray(R"([{"id":"w1","properties":{"text":"a","x":5}},{"id":"box","children":[{"id":"w2","properties":{"v":1}}]}])");
        current.logic.insert(QStringLiteral("alarms"), jsonArray(R"([{"id":"a1"},{"id":"a2"}])"));
        current.serial.insert(QStringLiteral("extra"), 1);

        // The copy's edits: some meet the owner's, others add or remove whole elements.
        Project changed = base;
        changed.appName = QStringLiteral("copy");
        changed.widgets = jsonArray(R"([{"id":"w1","properties":{"text":"b","x":1}},{"id":"box","children":[{"id":"w2","properties":{"v":2}}]},{"id":"new"}])");
        changed.logic = obj(R"({"points":[{"name":"P","unit":"V"},{"name":"Q"}],"alarms":[],"rules":[{"name":"r"}]})");
        changed.frameTemplates = obj(R"({"t1":{"name":"T2"},"t2":{}})");
        changed.serial.insert(QStringLiteral("parseMode"), QStringLiteral("hex"));
        changed.enumTables = obj(R"({"e":{}})");

        // The merge writes into current itself; base and changed are only compared.
        current.mergeChanges(base, changed);
        // w1 has the copy's text and the owner's x, and w2 is reached inside its container. The
        // widget called new does not arrive.
        QCOMPARE(QJsonDocument(current.widgets).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"id":"w1","properties":{"text":"b","x":5}},{"children":[{"id":"w2","properties":{"v":2}}],"id":"box"}])"));
        // Only points take part here: P gets its unit, Q is left out, and alarms and rules stay as
        // the owner has them although the copy changed both.
        QCOMPARE(text(current.logic),
                 QByteArray(R"({"alarms":[{"id":"a1"},{"id":"a2"}],"points":[{"name":"P","unit":"V"}],"rules":[]})"));
        // Templates are keys of an object, not elements of an array, so the added t2 does arrive.
        QCOMPARE(text(current.frameTemplates), QByteArray(R"({"t1":{"name":"T2"},"t2":{}})"));
        // Serial settings merge key by key, which keeps both sides' additions.
        QCOMPARE(current.serial.value(QStringLiteral("parseMode")).toString(), QStringLiteral("hex"));
        QCOMPARE(current.serial.value(QStringLiteral("extra")).toInt(), 1);
        // The name and the enum tables of the copy are not carried over.
        QCOMPARE(current.appName, QStringLiteral("base"));
        QVERIFY(current.enumTables.isEmpty());

        // Unchanged widgets and points are not touched, whatever current holds.
        Project other = base;
        // This state has nothing in common with base. A merge that compared it with base, rather
        // than base with the copy, would disturb it.
        other.widgets = jsonArray(R"([{"id":"only"}])");
        other.logic = QJsonObject();
        Project same = base;
        same.serial.insert(QStringLiteral("parseMode"), QStringLiteral("line"));
        other.mergeChanges(base, same);
        QCOMPARE(QJsonDocument(other.widgets).toJson(QJsonDocument::Compact), QByteArray(R"([{"id":"only"}])"));
        QVERIFY(other.logic.isEmpty());
    }

    // A merge of a copy's edits onto a current state edited elsewhere gives both edits,
    // whenever the two sets of edits touch different keys.
    void disjointEditsMergeToBoth()
    {
        // The seed is the only input, so the number in the warning is enough to repeat a failing
        // case.
        for (quint32 seed = 1; seed <= 400; ++seed) {
            TreeMaker maker(seed);
            const QJsonObject base = maker.object(4);
            // 0 to 4 edits are drawn, so either side may also be left unchanged.
            const QList<Edit> mine = selfDisjoint(maker.edits(base, int(maker.bounded(5))));
            // Drawn from base like the first set, then stripped of whatever touches a path in
            // mine.
            const QList<Edit> theirs = disjointFrom(mine, maker.edits(base, int(maker.bounded(5))));
            const QJsonObject current = applyAll(base, mine);
            const QJsonObject changed = applyAll(base, theirs);
            // The expected state is reached without the merge, by making the second set of edits
            // on top of the first. This works because the first set leaves every path of the
            // second in place.
            const QJsonObject expected = applyAll(current, theirs);
            const QJsonObject merged = mergeObjectChanges(current, base, changed);
            // Printed before the comparison below, because a failing QCOMPARE leaves the function
            // at once.
            if (merged != expected) {
                qWarning("seed %u\nbase %s\ncurrent %s\nchanged %s\nmerged %s\nexpected %s", seed,
                         text(base).constData(), text(current).constData(), text(changed).constData(),
                         text(merged).constData(), text(expected).constData());
            }
            QCOMPARE(merged, expected);
            // Either side unchanged leaves the other side's state.
            QCOMPARE(mergeObjectChanges(current, base, base), current);
            QCOMPARE(mergeObjectChanges(base, base, changed), changed);
        }
    }

    void freshNames_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        // Counting starts at 1; 1 and 2 are taken, so 3 is next.
        QTest::newRow("no digits count as 0") << "Alarm" << QStringList{"Alarm1", "Alarm2"} << "Alarm3";
        QTest::newRow("never the base itself, even when free") << "Alarm" << QStringList{} << "Alarm1";
        QTest::newRow("digits count up") << "Point3" << QStringList{} << "Point4";
        QTest::newRow("nines carry into a new digit") << "Temp99" << QStringList{} << "Temp100";
        QTest::newRow("leading zeros stay") << "07" << QStringList{} << "08";
        // The carry uses up the leading zero, so the width stays at two digits.
        QTest::newRow("zero-padded carry") << "09" << QStringList{} << "10";
        QTest::newRow("skips taken names") << "T1" << QStringList{"T2", "T3"} << "T4";
        QTest::newRow("case-sensitive") << "Alarm" << QStringList{"alarm1", "ALARM1"} << "Alarm1";
        // The number ending in 49 leads to 50, which is taken, so 51 follows. It has more digits
        // than a 64-bit integer can hold, so counting cannot go through one.
        QTest::newRow("25 digits beyond any integer type")
            << "X1234567890123456789012349" << QStringList{"X1234567890123456789012350"}
            << "X1234567890123456789012351";
        QTest::newRow("25 nines") << "9999999999999999999999999" << QStringList{} << "10000000000000000000000000";
        // The full-width 3 is treated as a letter, so the name counts as having no digits and gets
        // a 1.
        QTest::newRow("only ASCII digits count") << "温度３" << QStringList{} << "温度３1";
        // With no text at all the names are bare numbers; 1 is taken, which gives 2.
        QTest::newRow("empty base") << "" << QStringList{"1"} << "2";
    }
    void freshNames()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(nextUniqueName(base, taken), name);
    }

    void findsAndUpdatesLogicItems()
    {
        // An empty array gives -1 even for the empty text, which would match an element without
        // the key.
        QCOMPARE(indexOfItem(QJsonArray(), QStringLiteral("id"), QString()), -1);
        const QJsonArray alarms = jsonArray(R"([3,{"id":"a"},{"id":"b"},{"id":"b","n":2}])");
        // The first match wins, and the number in front counts as a position, so the answer is 2
        // and not 1 or 3.
        QCOMPARE(indexOfItem(alarms, QStringLiteral("id"), QStringLiteral("b")), 2);
        QCOMPARE(indexOfItem(alarms, QStringLiteral("id"), QStringLiteral("c")), -1);
        // A non-object element reads as an object without the key.
        QCOMPARE(indexOfItem(alarms, QStringLiteral("id"), QString()), 0);

        Project project;
        project.logic = obj(R"({"alarms":[{"id":"a"},{"id":"b","n":1},{"id":"b","n":1}]})");
        // Only the first b is handed to the function; the second keeps its n of 1.
        updateLogicItem(project, QStringLiteral("alarms"), QStringLiteral("id"), QStringLiteral("b"),
                        [](QJsonObject &o) { o.insert(QStringLiteral("n"), 5); });
        QCOMPARE(text(project.logic), QByteArray(R"({"alarms":[{"id":"a"},{"id":"b","n":5},{"id":"b","n":1}]})"));

        // No such object: nothing is written, not even an empty array.
        const QJsonObject before = project.logic;
        // Counts the calls: the function must not run when the array is missing, nor when the
        // array is there without a matching element.
        int calls = 0;
        updateLogicItem(project, QStringLiteral("points"), QStringLiteral("name"), QStringLiteral("P"),
                        [&](QJsonObject &) { ++calls; });
        updateLogicItem(project, QStringLiteral("alarms"), QStringLiteral("id"), QStringLiteral("zz"),
                        [&](QJsonObject &) { ++calls; });
        QCOMPARE(calls, 0);
        QCOMPARE(project.logic, before);
        QVERIFY(!project.logic.contains(QStringLiteral("points")));
    }

    // A replacement needs the right id, type and present value, all three; otherwise the tree must
    // come back unchanged. Two widgets share the id can, one deep inside outer and one at the top
    // level.
    void replacesWidgetPropertiesUnderGuard_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("expected");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QByteArray>("tree");
        const QByteArray untouched =
            R"([{"id":"top","type":"Label","properties":{"k":1}},{"id":"outer","children":[{"id":"inner","children":[{"id":"can","type":"CanConfigCard","properties":{"k":[1]}}]}]},{"id":"can","type":"CanConfigCard","properties":{"k":[1]}}])";
        // The nested widget comes first in reading order and is the one changed. The second with
        // the same id and type keeps its [1].
        QTest::newRow("two levels deep") << "can" << "CanConfigCard" << QJsonValue(QJsonArray{1}) << true
                                         << QByteArray(R"([{"id":"top","type":"Label","properties":{"k":1}},{"id":"outer","children":[{"id":"inner","children":[{"id":"can","type":"CanConfigCard","properties":{"k":[2]}}]}]},{"id":"can","type":"CanConfigCard","properties":{"k":[1]}}])");
        // The caller expects [0] but the widget holds [1], so its value is left alone.
        QTest::newRow("value changed meanwhile") << "can" << "CanConfigCard" << QJsonValue(QJsonArray{0}) << false
                                                 << untouched;
        QTest::newRow("another type") << "can" << "TcpConfigCard" << QJsonValue(QJsonArray{1}) << false << untouched;
        QTest::newRow("no such widget") << "none" << "CanConfigCard" << QJsonValue(QJsonArray{1}) << false
                                        << untouched;
        // The old value is a number and the new one an array, so the two need not be of the same
        // type.
        QTest::newRow("top level")
            << "top" << "Label" << QJsonValue(1) << true
            << QByteArray(R"([{"id":"top","type":"Label","properties":{"k":[2]}},{"id":"outer","children":[{"id":"inner","children":[{"id":"can","type":"CanConfigCard","properties":{"k":[1]}}]}]},{"id":"can","type":"CanConfigCard","properties":{"k":[1]}}])");
    }
    void replacesWidgetPropertiesUnderGuard()
    {
        QFETCH(QString, id);
        QFETCH(QString, type);
        QFETCH(QJsonValue, expected);
        QFETCH(bool, replaced);
        QFETCH(QByteArray, tree);
        QJsonArray widgets = jsonArray(
            R"([{"id":"top","type":"Label","properties":{"k":1}},{"id":"outer","children":[{"id":"inner","children":[{"id":"can","type":"CanConfigCard","properties":{"k":[1]}}]}]},{"id":"can","type":"CanConfigCard","properties":{"k":[1]}}])");
        // The array is changed in place, and the return value says whether that happened.
        QCOMPARE(replaceWidgetProperty(widgets, id, type, QStringLiteral("k"), expected, QJsonArray{2}), replaced);
        // Parsing the expected text and writing it again puts its keys in the same sorted order as
        // the result.
        QCOMPARE(QJsonDocument(widgets).toJson(QJsonDocument::Compact),
                 QJsonDocument::fromJson(tree).toJson(QJsonDocument::Compact));
    }
};

// These tests use no widgets, so a main without a GUI application is enough and they run without a
// display.
QTEST_GUILESS_MAIN(TestLogicJson)
#include "tst_logicjson.moc"
