// Templates carried by copied widgets joining the templates of the project they are pasted
// into: clashing ids, equal templates, names, the widgets and field keys that follow, random
// clipboards, and copy in one project with paste into another through the widget clipboard.
#include "core/parsing/hexframegroupparser.h"
#include "core/project/frametemplates.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/designer/widgetclipboard.h"
#include "studio/templates/clipboardtemplates.h"
#include "tests/studio/designer/designertestkit.h"
#include "tests/studio/templates/templatefixtures.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <functional>

using namespace vtl;
using namespace templatetest;

namespace {

// Checks how the templates on a clipboard join those of a project, from the smallest step to the
// whole path. mergeFrameTemplates() joins two template sets and returns a map from clipboard ids
// to project ids, remapClipboardTemplates() applies such a map to the widgets, and
// mergeClipboardTemplates() does both and also adjusts qualified field keys. The last test goes
// through real scenes and the widget clipboard, with Page standing in for a design page. kA and kB
// have the same name and fields but different headers, so they clash by name without being the
// same template.
const QJsonObject kA = hexTemplate("Pump", "AA01", kTempFields);
const QJsonObject kB = hexTemplate("Pump", "AA02", kTempFields);

// Takes the template by value, so kA and kB stay as they are.
QJsonObject named(QJsonObject t, const QString &name)
{
    t.insert("name", name);
    return t;
}

bool isUuid(const QString &id)
{
    // Accepts only lower-case hex digits without braces, the form a new template id has to have.
    static const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return uuid.match(id).hasMatch();
}

void visit(const QJsonArray &widgets, const std::function<void(const QJsonObject &)> &fn)
{
    // A parent comes before its children and siblings keep their order, so two trees of the same
    // shape are visited in step. randomClipboards() relies on that to pair widgets by index.
    for (const QJsonValue &v : widgets) {
        fn(v.toObject());
        visit(v.toObject().value("children").toArray(), fn);
    }
}

QJsonObject widget(const QJsonArray &widgets, const QString &id)
{
    // An unknown id gives an empty object, so a lost widget shows up as a failed comparison in the
    // caller.
    QJsonObject found;
    visit(widgets, [&](const QJsonObject &w) {
        if (w.value("id").toString() == id)
            found = w;
    });
    return found;
}

// Every place a widget names a template, in a fixed order.
QStringList templateFields(const QJsonObject &properties)
{
    // The two single ids are listed even when they are empty. Property sets of the same shape
    // therefore give lists of equal length, and an index means the same place in both.
    QStringList out{properties.value("receiveFrameTemplateId").toString(), properties.value("sendFrameTemplateId").toString()};
    for (const QJsonValue &v : properties.value("receiveFrameTemplateIds").toArray())
        out << v.toString();
    for (const QJsonValue &v : properties.value("sendFrameSequence").toArray())
        out << v.toObject().value("sendFrameTemplateId").toString();
    return out;
}

// A design page's project and scene, as the clipboard works on them.
struct Page
{
    Project project;
    DesignScene scene;
    // Each page has its own clipboard object, yet a page can paste what another page copied: the
    // content travels outside these objects, as it does between two projects.
    WidgetClipboard clipboard;

    explicit Page(const QByteArray &widgets, const QJsonObject &templates)
    {
        project.frameTemplates = templates;
        scene.loadProject(array(widgets));
        // Read back from the scene, so the project holds the widgets in the form the scene writes
        // them.
        project.widgets = scene.widgetsJson();
    }
    void copyAll()
    {
        QStringList ids;
        // Collects the top-level widgets only; children are not selected on their own.
        for (const QJsonValue &v : scene.widgetsJson())
            ids << v.toObject().value("id").toString();
        scene.selectIds(ids);
        clipboard.copySelection(project, scene);
    }
    bool paste()
    {
        // Drops what copyAll() or an earlier paste left selected, so each paste starts from the
        // same state.
        scene.clearSelection();
        const bool ok = clipboard.pasteWidgets(project, scene, nullptr, nullptr);
        // The paste puts the widgets into the scene, while the templates go into the project
        // directly. The widgets are copied over here so that the tests can read both from the
        // project.
        project.widgets = scene.widgetsJson();
        return ok;
    }
};

} // namespace

class TestClipboardTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test.
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    void mergesTemplates_data()
    {
        QTest::addColumn<QJsonObject>("target");
        QTest::addColumn<QJsonObject>("source");
        QTest::addColumn<QJsonObject>("expected"); // "*" stands for the one new id
        QTest::addColumn<QStringList>("mapped");   // old=new, "*" for the new id

        // The same id with the same content: the project's template serves as it is, and no id
        // needs mapping.
        QTest::newRow("pasted into its own project") << QJsonObject{{"i", kA}} << QJsonObject{{"i", kA}}
                                                     << QJsonObject{{"i", kA}} << QStringList{};
        // kB cannot take the id "i", which holds kA, nor the name "Pump". It comes in under a new
        // id as "Pump (2)", and the map sends "i" there.
        QTest::newRow("a clashing id gets a new id and a free name")
            << QJsonObject{{"i", kA}} << QJsonObject{{"i", kB}}
            << QJsonObject{{"i", kA}, {"*", named(kB, "Pump (2)")}} << QStringList{"i=*"};
        // The id "i" is taken by other content, but "x" already holds what the clipboard carries,
        // so the widgets are sent to "x" and nothing is added.
        QTest::newRow("equal apart from the name under another id maps to it")
            << QJsonObject{{"x", named(kA, "Pump")}, {"i", named(kB, "Other")}} << QJsonObject{{"i", kA}}
            << QJsonObject{{"x", named(kA, "Pump")}, {"i", named(kB, "Other")}} << QStringList{"i=x"};
        // "Pump (2)" is the name an earlier paste would have given to "Pump". Without this rule
        // every further paste would add one more numbered copy.
        QTest::newRow("an earlier paste's numbered name counts as the same template")
            << QJsonObject{{"x", named(kA, "Pump (2)")}, {"i", kB}} << QJsonObject{{"i", kA}}
            << QJsonObject{{"x", named(kA, "Pump (2)")}, {"i", kB}} << QStringList{"i=x"};
        // Equal content alone is not enough: a template called "Tank" may be meant for something
        // else. So the clipboard's template is added, numbered because kB holds the name "Pump".
        QTest::newRow("equal under another name and another id is not the same template")
            << QJsonObject{{"x", named(kA, "Tank")}, {"i", kB}} << QJsonObject{{"i", kA}}
            << QJsonObject{{"x", named(kA, "Tank")}, {"i", kB}, {"*", named(kA, "Pump (2)")}} << QStringList{"i=*"};
        QTest::newRow("the same id, only the name differs: the project's stays")
            << QJsonObject{{"i", kA}} << QJsonObject{{"i", named(kA, "Pompe")}} << QJsonObject{{"i", kA}}
            << QStringList{};
        // Id and name are settled separately. "c" is free and stays, so the map is empty, while
        // the name moves past "Pump" and "Pump (2)" to "Pump (3)".
        QTest::newRow("a free id with a taken name is numbered after the taken numbers")
            << QJsonObject{{"a", kA}, {"b", named(kB, "Pump (2)")}} << QJsonObject{{"c", hexTemplate("Pump", "AA03", {})}}
            << QJsonObject{{"a", kA}, {"b", named(kB, "Pump (2)")}, {"c", hexTemplate("Pump (3)", "AA03", {})}}
            << QStringList{};
        // Empty names are exempt from being unique, so two templates may both have none.
        QTest::newRow("an empty name is not renamed")
            << QJsonObject{{"a", named(kA, "")}} << QJsonObject{{"c", named(kB, "")}}
            << QJsonObject{{"a", named(kA, "")}, {"c", named(kB, "")}} << QStringList{};
        QTest::newRow("entries that are not objects are copied")
            << QJsonObject{{"a", kA}} << QJsonObject{{"z", 5}} << QJsonObject{{"a", kA}, {"z", 5}} << QStringList{};
    }
    void mergesTemplates()
    {
        QFETCH(QJsonObject, target);
        QFETCH(QJsonObject, source);
        QFETCH(QJsonObject, expected);
        QFETCH(QStringList, mapped);
        // The merge changes target in place, which works because QFETCH made a local copy of the
        // row's value. The map lists only the ids that changed.
        const TemplateIdMap map = mergeFrameTemplates(target, source);
        QString newId;
        for (const QString &key : target.keys()) {
            if (!expected.contains(key)) {
                // At most one key may be unexpected. A second one fails here because newId is
                // already set, and a key that is no UUID fails as well.
                QVERIFY2(newId.isEmpty() && isUuid(key), qPrintable(key));
                newId = key;
            }
        }
        if (expected.contains("*")) {
            QVERIFY(!newId.isEmpty());
            // The new id is random, so the expected set gets it in place of "*" before the two are
            // compared as a whole.
            expected.insert(newId, expected.take("*"));
        }
        QCOMPARE(target, expected);
        QStringList seen;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            seen << it.key() + "=" + (it.value() == newId ? QStringLiteral("*") : it.value());
        QCOMPARE(seen, mapped);
    }

    void remapsEveryTemplateReference()
    {
        // "k" is missing from the map and has to stay as it is. The label's text "i" looks like a
        // mapped id but names no template, and "n" lies inside a container, so children have to be
        // reached too.
        QJsonArray widgets = array(R"([
            {"id":"box","type":"CardContainer","children":[
                {"id":"n","type":"NumericDisplay","properties":{"receiveFrameTemplateId":"i","receiveFrameTemplateIds":["i","k","j"]}}]},
            {"id":"b","type":"PushButton","properties":{"sendFrameTemplateId":"j",
                "sendFrameSequence":[{"sendFrameTemplateId":"i"},{"sendFrameTemplateId":"k"}]}},
            {"id":"plain","type":"Label","properties":{"text":"i"}}])");
        // The remapping works in place, so the state before it is kept for comparing the label.
        const QJsonArray before = widgets;
        remapClipboardTemplates(widgets, TemplateIdMap{{"i", "I"}, {"j", "J"}});
        QCOMPARE(widget(widgets, "n").value("properties").toObject(),
                 object(R"({"receiveFrameTemplateId":"I","receiveFrameTemplateIds":["I","k","J"]})"));
        QCOMPARE(widget(widgets, "b").value("properties").toObject(),
                 object(R"({"sendFrameTemplateId":"J","sendFrameSequence":[{"sendFrameTemplateId":"I"},{"sendFrameTemplateId":"k"}]})"));
        QCOMPARE(widget(widgets, "plain"), widget(before, "plain"));
        remapClipboardTemplates(widgets, TemplateIdMap());
        QCOMPARE(widget(widgets, "plain"), widget(before, "plain"));
    }

    void pastedWidgetsAndFieldKeysFollowANewId()
    {
        // The pasted group card reads "Pump" and "Tank"; the project has another template
        // under the pasted Pump's id.
        Project pasted;
        // The id "p.1" contains a dot, the character that separates id and field in a qualified
        // key. In the binding of "n1" it is therefore written as p%2E1, which leaves one dot in
        // p%2E1.Temp.
        pasted.frameTemplates = QJsonObject{{"p.1", kA}, {"t", hexTemplate("Tank", "AA05", kTempFields)}};
        pasted.widgets = array(R"([
            {"id":"tcp","type":"TcpConfigCard","properties":{"receiveFrameTemplateIds":["p.1","t"]}},
            {"id":"single","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"p.1"}},
            {"id":"n1","type":"NumericDisplay","binding":{"key":"p%2E1.Temp","sourceCardId":"tcp"}},
            {"id":"n2","type":"NumericDisplay","binding":{"key":"t.Temp","sourceCardId":"tcp"}},
            {"id":"n3","type":"NumericDisplay","binding":{"key":"Temp","sourceCardId":"single"}},
            {"id":"s","type":"PushButton","properties":{"commandMode":"HEX","sendFrameTemplateId":"p.1",
                "sendFrameSequence":[{"sendFrameTemplateId":"p.1"}]}}])");
        // The project already has kB under "p.1". The call returns the joined templates and
        // rewrites the widgets of "pasted" in place.
        const QJsonObject merged = mergeClipboardTemplates(pasted, QJsonObject{{"p.1", kB}});
        // Three templates: the project's "p.1", the carried "t" under its own id, and the carried
        // "p.1" under a new one.
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged.value("p.1").toObject(), kB);
        QString newId;
        for (const QString &key : merged.keys()) {
            if (key != "p.1" && key != "t")
                newId = key;
        }
        QVERIFY(isUuid(newId));
        QCOMPARE(merged.value(newId).toObject(), named(kA, "Pump (2)"));
        // The pasted project ends up with the joined set too, so its widgets and templates agree.
        QCOMPARE(pasted.frameTemplates, merged);

        // Only the clashing id is replaced, and the order within the group is kept.
        QCOMPARE(widget(pasted.widgets, "tcp").value("properties").toObject().value("receiveFrameTemplateIds").toArray(),
                 (QJsonArray{newId, "t"}));
        QCOMPARE(widget(pasted.widgets, "single").value("properties").toObject().value("receiveFrameTemplateId").toString(),
                 newId);
        // The binding names the template inside its key, so the key has to follow the new id or
        // the display would read the project's other template.
        QCOMPARE(widget(pasted.widgets, "n1").value("binding").toObject().value("key").toString(),
                 qualifiedFieldKey(newId, "Temp"));
        // "t" kept its id, so this key stays.
        QCOMPARE(widget(pasted.widgets, "n2").value("binding").toObject().value("key").toString(), "t.Temp");
        // The card "single" reads one template, and its fields go by their bare names. The change
        // of id is carried by the card alone.
        QCOMPARE(widget(pasted.widgets, "n3").value("binding").toObject().value("key").toString(), "Temp");
        const QJsonObject send = widget(pasted.widgets, "s").value("properties").toObject();
        QCOMPARE(send.value("sendFrameTemplateId").toString(), newId);
        QCOMPARE(send.value("sendFrameSequence").toArray().at(0).toObject().value("sendFrameTemplateId").toString(), newId);
    }

    void randomClipboards_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds give the same random numbers on every run, so a failure can be repeated from
        // the seed in the row's name.
        for (quint32 seed : {1u, 7u, 42u, 2024u, 90210u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomClipboards()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const QStringList ids{"a", "b", "c", "d.x", "e", "f"};
        const QStringList names{"Pump", "Pump (2)", "Tank", "", "Valve"};
        const auto pick = [&](const QStringList &list) { return list.at(int(random.bounded(int(list.size())))); };
        const auto content = [&](const QString &name) {
            // With three possible headers, AA00 to AA02, and few names, equal templates under
            // different ids and different ones under the same id both come up often.
            QJsonObject t = hexTemplate(name, QStringLiteral("AA0%1").arg(random.bounded(3)), kTempFields);
            // About one template in four also carries a sample, so two templates can differ
            // outside their parser configuration.
            if (random.bounded(4) == 0)
                t.insert("sample", "AA");
            return t;
        };
        for (int round = 0; round < 200; ++round) {
            // The project's names are unique already (its check refuses repeats).
            QJsonObject target;
            QSet<QString> used;
            for (int n = int(random.bounded(4)); n > 0; --n) {
                // A repeated name is skipped, but empty names may repeat. A repeated id simply
                // replaces the earlier entry, so the project has at most three templates.
                const QString name = pick(names);
                if (!name.isEmpty() && used.contains(name))
                    continue;
                used.insert(name);
                target.insert(pick(ids), content(name));
            }
            QJsonObject source;
            // Unlike the project, the clipboard may hold the same name twice; the merge has to
            // sort that out.
            for (int n = int(random.bounded(4)); n > 0; --n)
                source.insert(pick(ids), content(pick(names)));
            // About one clipboard in five also holds an entry that is not an object. It may
            // replace a template picked before.
            if (random.bounded(5) == 0)
                source.insert(pick(ids), 3);
            Project pasted;
            pasted.frameTemplates = source;
            QJsonArray widgets;
            for (int w = 0; w < 4; ++w) {
                // The ids come from the full list of six, while the clipboard holds four entries
                // at most, so some references name nothing on the clipboard.
                QJsonObject properties{{"receiveFrameTemplateId", pick(ids)},
                                       {"receiveFrameTemplateIds", QJsonArray{pick(ids), pick(ids)}},
                                       {"sendFrameTemplateId", pick(ids)},
                                       {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", pick(ids)}}}}};
                QJsonObject item{{"id", QStringLiteral("w%1").arg(w)}, {"type", "NumericDisplay"}, {"properties", properties}};
                // The last widget gets a child with the same references, so a remapping that stops
                // at the top level is noticed.
                if (w == 3)
                    item.insert("children", QJsonArray{QJsonObject{{"id", "inner"}, {"type", "Label"}, {"properties", properties}}});
                widgets.append(item);
            }
            pasted.widgets = widgets;
            // mergeClipboardTemplates() changes "pasted", so the clipboard's first state is kept
            // to compare against.
            const Project original = pasted;

            const QJsonObject merged = mergeClipboardTemplates(pasted, target);
            const QString context = QStringLiteral("seed %1 round %2").arg(seed).arg(round);
            // Nothing of the project is overwritten.
            for (auto it = target.constBegin(); it != target.constEnd(); ++it)
                QVERIFY2(merged.value(it.key()) == it.value(), qPrintable(context));
            // Names stay unique.
            QSet<QString> seen;
            for (const QJsonValue &v : merged) {
                const QString name = v.toObject().value("name").toString();
                // Holds for the joined set as a whole, so a clash between two carried templates
                // counts as much as one with the project.
                QVERIFY2(name.isEmpty() || !seen.contains(name), qPrintable(context + " " + name));
                seen.insert(name);
            }
            // Every template a pasted widget names exists, with the content it had on the clipboard.
            QJsonArray before;
            QJsonArray after;
            visit(original.widgets, [&](const QJsonObject &w) { before.append(w); });
            visit(pasted.widgets, [&](const QJsonObject &w) { after.append(w); });
            // Equal counts are needed before widgets are paired by index below.
            QCOMPARE(after.size(), before.size());
            for (int w = 0; w < before.size(); ++w) {
                const QJsonObject was = before.at(w).toObject().value("properties").toObject();
                const QJsonObject now = after.at(w).toObject().value("properties").toObject();
                const QStringList wasIds = templateFields(was);
                const QStringList nowIds = templateFields(now);
                for (int k = 0; k < wasIds.size(); ++k) {
                    // A reference that had no template on the clipboard has no content to follow,
                    // so nothing is asked of it.
                    if (!source.contains(wasIds.at(k)))
                        continue;
                    QVERIFY2(merged.contains(nowIds.at(k)), qPrintable(context + " " + nowIds.at(k)));
                    // An entry such as 3 turns into an empty object on both sides, so for those
                    // the check comes down to the id being present.
                    QJsonObject carried = source.value(wasIds.at(k)).toObject();
                    QJsonObject landed = merged.value(nowIds.at(k)).toObject();
                    // The name is left out because it may rightly differ: it can be numbered on
                    // the way in, or the project's own name can win.
                    carried.remove("name");
                    landed.remove("name");
                    QVERIFY2(carried == landed, qPrintable(context + " " + wasIds.at(k)));
                }
            }
        }
    }

    void copyInOneProjectPasteInAnother()
    {
        const QByteArray widgets = R"([
            {"id":"tcp","type":"TcpConfigCard","geometry":{"x":10,"y":10,"w":300,"h":200},
             "properties":{"receiveFrameTemplateIds":["t1","t2"]}},
            {"id":"show","type":"NumericDisplay","geometry":{"x":400,"y":10,"w":120,"h":60},
             "binding":{"key":"t1.Temp","sourceCardId":"tcp"}},
            {"id":"send","type":"PushButton","geometry":{"x":400,"y":100,"w":120,"h":40},
             "properties":{"commandMode":"HEX","sendFrameTemplateId":"t1"}}])";
        // Both templates are used by the copied card, and "t1" also by a qualified field key and a
        // send button, so one changed id has to arrive in three places.
        const QJsonObject templatesA{{"t1", kA}, {"t2", hexTemplate("Tank", "AA05", kTempFields)}};
        Page a(widgets, templatesA);
        a.copyAll();

        // Back into project A: every template is its own, nothing is added.
        QVERIFY(a.paste());
        // Ids and contents match the project's own, so pasting into the source project leaves its
        // templates untouched.
        QCOMPARE(a.project.frameTemplates, templatesA);

        // Project B holds another template under t1.
        Page b("[]", QJsonObject{{"t1", kB}});
        // "b" never copied anything; it pastes what "a" put on the clipboard.
        QVERIFY(b.paste());
        // Its own "t1", the carried "t2" under its free id, and the carried "t1" under a new id.
        QCOMPARE(b.project.frameTemplates.size(), 3);
        QCOMPARE(b.project.frameTemplates.value("t1").toObject(), kB);
        QCOMPARE(b.project.frameTemplates.value("t2").toObject(), templatesA.value("t2").toObject());
        QString newId;
        for (const QString &key : b.project.frameTemplates.keys()) {
            if (key != "t1" && key != "t2")
                newId = key;
        }
        QVERIFY(isUuid(newId));
        QCOMPARE(b.project.frameTemplates.value(newId).toObject(), named(kA, "Pump (2)"));
        // The widgets can be looked up by their old ids because this page started without widgets,
        // so no widget id clashed.
        QCOMPARE(widget(b.project.widgets, "tcp").value("properties").toObject().value("receiveFrameTemplateIds").toArray(),
                 (QJsonArray{newId, "t2"}));
        // The key was t1.Temp. Left unchanged, it would now point at B's own "t1" instead of the
        // template the card reads.
        QCOMPARE(widget(b.project.widgets, "show").value("binding").toObject().value("key").toString(),
                 qualifiedFieldKey(newId, "Temp"));
        QCOMPARE(widget(b.project.widgets, "send").value("properties").toObject().value("sendFrameTemplateId").toString(),
                 newId);

        // A second paste into B finds the template it added and adds nothing more.
        QVERIFY(b.paste());
        // "t1" still clashes with kB, but its content is now present as "Pump (2)" and is used
        // again. "t2" matches under its own id.
        QCOMPARE(b.project.frameTemplates.size(), 3);
    }
};

QTEST_MAIN(TestClipboardTemplates)
#include "tst_clipboardtemplates.moc"
