// The three-way check of a proposal: snapshot (what the model saw), current project (what
// the user made of it since) and patched project (current with the proposal applied).
#include "services/ai/aiconflict.h"

#include "common/jsonfixture.h"
#include "core/project/project.h"

#include <QTest>

using namespace vtl;
using vtltest::quoted;

// Checks patchConflicts, which reports whether a proposal and the user's later edits changed the
// same thing, together with the helpers it is used with: indexByIdentity for lists and
// projectPatchSections for whole projects. Most cases are data rows holding snapshot, current and
// patched JSON plus the expected verdict. The patched value is built on the current one, so an
// edit by the user has to appear in it too; where it is missing, the proposal counts as having
// undone it. Later tests use real Project objects to show that both sides must be in one form
// before they are compared.
class TestPatchConflicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decidesConflicts_data()
    {
        QTest::addColumn<QJsonValue>("snapshot");
        QTest::addColumn<QJsonValue>("current");
        QTest::addColumn<QJsonValue>("patched");
        QTest::addColumn<bool>("conflict");

        // The two widgets differ in y (0 and 50) and in text, so an edit can name a fragment that
        // occurs in just one of them.
        const QByteArray a = "{'id':'A','type':'Label','geometry':{'x':0,'y':0},'properties':{'text':'a','color':'red'}}";
        const QByteArray b = "{'id':'B','type':'Label','geometry':{'x':0,'y':50},'properties':{'text':'b'}}";
        const QByteArray base = "{'canvas':{'width':1200,'height':800,'gridSize':10},'widgets':[" + a + ',' + b
                                + "],'logic':{'points':[{'name':'p1','unit':'V'}],'dataPointGroups':['g1']},"
                                  "'enumTables':{'mode':'0=停|#808080'},'frameTemplates':{}}";
        // The base with each (from, to) replaced; every from must occur once.
        auto edits = [base](std::initializer_list<std::pair<const char *, const char *>> changes) {
            // Works on a copy, so each call starts from the unedited base. Pairs apply in order,
            // and a later pair searches text that earlier ones have already changed.
            QByteArray text(base);
            for (const auto &[from, to] : changes) {
                const qsizetype at = text.indexOf(from);
                // The second search starts one byte after the first hit, so overlapping matches
                // are found too. An absent or ambiguous fragment aborts the run; otherwise a row
                // could silently test the wrong edit.
                if (at < 0 || text.indexOf(from, at + 1) >= 0)
                    qFatal("fixture edit %s is not unique", from);
                text.replace(at, qstrlen(from), to);
            }
            return quoted(text.constData());
        };
        // Takes byte arrays so that joined fragments such as a + ',' + b can be passed. The raw
        // pointers stay valid because the arguments outlive the inner call.
        auto edit = [&edits](const QByteArray &from, const QByteArray &to) {
            return edits({{from.constData(), to.constData()}});
        };
        const QJsonValue S = quoted(base.constData());
        // The user put B before A.
        const QJsonValue reordered = edit(a + ',' + b, b + ',' + a);

        QTest::newRow("all equal") << S << S << S << false;
        QTest::newRow("user changed nothing") << S << S << edit("'width':1200", "'width':1600") << false;
        QTest::newRow("proposal changes nothing") << S << edit("'width':1200", "'width':1600")
                                                  << edit("'width':1200", "'width':1600") << false;
        // Each member is judged alone: width goes 1200, 1600, 1600, so the proposal kept the
        // user's value, and height goes 800, 800, 900, so the user left it alone. A conflict needs
        // current to differ from snapshot and patched to differ from current in the same place.
        QTest::newRow("width by the user, height by the proposal")
            << S << edit("'width':1200", "'width':1600")
            << edit("'width':1200,'height':800", "'width':1600,'height':900") << false;
        // Width goes 1200, 1600, 1000: the user changed it and the proposal would overwrite that
        // with another value.
        QTest::newRow("width by both") << S << edit("'width':1200", "'width':1600") << edit("'width':1200", "'width':1000")
                                       << true;
        // The three values are those of the row where the proposal changes nothing. Agreement on
        // 1600 and an untouched 1600 look the same here, and neither loses an edit.
        QTest::newRow("same new width on both sides") << S << edit("'width':1200", "'width':1600")
                                                      << edit("'width':1200", "'width':1600") << false;
        QTest::newRow("user moved A, proposal changes B")
            << S << edit("'geometry':{'x':0,'y':0}", "'geometry':{'x':90,'y':0}")
            << edits({{"'geometry':{'x':0,'y':0}", "'geometry':{'x':90,'y':0}"}, {"'text':'b'", "'text':'B!'"}})
            << false;
        QTest::newRow("same property of A on both sides")
            << S << edit("'text':'a'", "'text':'user'") << edit("'text':'a'", "'text':'model'") << true;
        QTest::newRow("different properties of A")
            << S << edit("'text':'a'", "'text':'user'") << edit("'text':'a','color':'red'", "'text':'user','color':'blue'")
            << false;
        // Deleting counts as an edit. A is present in the snapshot, absent from current and
        // present in patched, so the proposal would undo the deletion.
        QTest::newRow("user deleted A, proposal brings it back")
            << S
            << edit("{'id':'A','type':'Label','geometry':{'x':0,'y':0},'properties':{'text':'a','color':'red'}},", "")
            << quoted("{'canvas':{'width':1200,'height':800,'gridSize':10},"
                       "'widgets':[{'id':'B','type':'Label','geometry':{'x':0,'y':50},'properties':{'text':'b'}},"
                       "{'id':'A','type':'Label','properties':{'text':'new'}}],"
                       "'logic':{'points':[{'name':'p1','unit':'V'}],'dataPointGroups':['g1']},"
                       "'enumTables':{'mode':'0=停|#808080'},'frameTemplates':{}}")
            << true;
        QTest::newRow("user changed A, proposal removes A")
            << S << edit("'text':'a'", "'text':'user'")
            << edit("{'id':'A','type':'Label','geometry':{'x':0,'y':0},'properties':{'text':'a','color':'red'}},", "")
            << true;
        // A is equal in snapshot and current, so its removal overrides nothing. The user's text
        // for B is carried into patched and therefore does not count against the proposal.
        QTest::newRow("proposal removes A the user left alone")
            << S << edit("'text':'b'", "'text':'user'")
            << edits({{"{'id':'A','type':'Label','geometry':{'x':0,'y':0},'properties':{'text':'a','color':'red'}},", ""},
                      {"'text':'b'", "'text':'user'"}})
            << false;
        // The groups are plain strings without an identity, so the list is one value: both sides
        // appended to it, and patched lacks the user's entry.
        QTest::newRow("unkeyed list changed on both sides")
            << S << edit("'dataPointGroups':['g1']", "'dataPointGroups':['g1','user']")
            << edit("'dataPointGroups':['g1']", "'dataPointGroups':['g1','model']") << true;
        // Points are matched by name. The user's u is the same in current and patched, and m is
        // new in patched alone, so neither entry was changed by both sides.
        QTest::newRow("user and proposal add different points")
            << S << edit("{'name':'p1','unit':'V'}", "{'name':'p1','unit':'V'},{'name':'u','unit':'A'}")
            << edit("{'name':'p1','unit':'V'}", "{'name':'p1','unit':'V'},{'name':'u','unit':'A'},{'name':'m','unit':'W'}")
            << false;
        // Point n is absent from the snapshot, so its unit goes from nothing to A and then to kW:
        // two different additions under one name collide.
        QTest::newRow("both add a point of one name, other members")
            << S << edit("{'name':'p1','unit':'V'}", "{'name':'p1','unit':'V'},{'name':'n','unit':'A'}")
            << edit("{'name':'p1','unit':'V'}", "{'name':'p1','unit':'V'},{'name':'n','unit':'kW'}") << true;
        // Order is checked as well as entries. Current has B, A and patched has B, A, N; the
        // entries they share stand in the same order, so the addition does not count as a
        // reordering.
        QTest::newRow("user reordered, proposal adds a widget")
            << S << reordered << edit(a + ',' + b, b + ',' + a + ",{'id':'N','type':'Label'}") << false;
        QTest::newRow("user reordered, proposal removes a reordered widget")
            << S << reordered << edit(a + ',' + b, b) << false;
        // An insertion by the user counts as a change of order: the list goes from A, B to U, A,
        // B. Patched has U, B, A, which swaps entries that current also holds, so both sides
        // changed the order.
        QTest::newRow("user added, proposal reorders the kept ones")
            << S << edit("'widgets':[", "'widgets':[{'id':'U','type':'Label'},")
            << edit(a + ',' + b, "{'id':'U','type':'Label'}," + b + ',' + a) << true;
        QTest::newRow("enum table changed on both sides")
            << S << edit("'0=停|#808080'", "'0=停止|#808080'") << edit("'0=停|#808080'", "'0=关|#808080'") << true;
        QTest::newRow("enum table set to the user's text") << S << edit("'0=停|#808080'", "'0=停止|#808080'")
                                                           << edit("'0=停|#808080'", "'0=停止|#808080'") << false;
        // Patched equals the snapshot in color, yet this is a conflict, because patched is
        // measured against current. The user dropped the key and applying the proposal would bring
        // red back.
        QTest::newRow("user removed a key the proposal holds again")
            << S << edit(",'color':'red'", "") << edit("'text':'b'", "'text':'model'") << true;
        QTest::newRow("user removed a key the proposal also drops")
            << S << edit(",'color':'red'", "") << edits({{",'color':'red'", ""}, {"'text':'b'", "'text':'model'"}})
            << false;
        // An object and an array have no members to pair up, so the two replacements of 'red' are
        // compared as whole values.
        QTest::newRow("value of another type on both sides")
            << S << edit("'color':'red'", "'color':{'r':1}") << edit("'color':'red'", "'color':[1]") << true;
        // 1200 and 1200.0 count as equal, so the user made no change here and the proposal may set
        // 1000.
        QTest::newRow("integer and double alike")
            << S << edit("'width':1200", "'width':1200.0") << edit("'width':1200", "'width':1000") << false;
        QTest::newRow("double snapshot, integer current")
            << edit("'x':0,'y':50", "'x':0.0,'y':50.0") << edit("'x':0,'y':50", "'x':0,'y':50")
            << edit("'x':0,'y':50", "'x':10,'y':50") << false;
    }
    void decidesConflicts()
    {
        QFETCH(QJsonValue, snapshot);
        QFETCH(QJsonValue, current);
        QFETCH(QJsonValue, patched);
        QFETCH(bool, conflict);
        QCOMPARE(patchConflicts(snapshot, current, patched), conflict);
        // A proposal made on the current project never conflicts with it.
        QVERIFY(!patchConflicts(current, current, patched));
    }

    // The name passed along decides how a list is compared: by the identity of its entries or as
    // one value.
    void comparesKeyedListsByIdentity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("snapshot");
        QTest::addColumn<QJsonValue>("current");
        QTest::addColumn<QJsonValue>("patched");
        QTest::addColumn<bool>("conflict");
        // The user sets v of entry a from 1 to 2 and the proposal sets v of entry b from 1 to 3.
        // Entries carry both id and name, so the same data suits lists keyed by either. Matched by
        // identity the edits are apart; as whole lists, all three values differ.
        const QJsonValue s = quoted("[{'id':'a','v':1,'name':'x'},{'id':'b','v':1,'name':'y'}]");
        const QJsonValue c = quoted("[{'id':'a','v':2,'name':'x'},{'id':'b','v':1,'name':'y'}]");
        const QJsonValue p = quoted("[{'id':'a','v':2,'name':'x'},{'id':'b','v':3,'name':'y'}]");
        for (const char *keyed : {"widgets", "children", "alarms", "points", "rules"})
            QTest::addRow("%s", keyed) << keyed << s << c << p << false;
        QTest::newRow("another list") << "items" << s << c << p << true;
        QTest::newRow("top level") << "" << s << c << p << true;
        // Only the later of two entries with one id counts.
        QTest::newRow("repeated id, earlier entry changed")
            << "widgets" << quoted("[{'id':'a','v':1},{'id':'a','v':9}]") << quoted("[{'id':'a','v':2},{'id':'a','v':9}]")
            << quoted("[{'id':'a','v':3},{'id':'a','v':9}]") << false;
        QTest::newRow("repeated id, later entry changed")
            << "widgets" << quoted("[{'id':'a','v':1},{'id':'a','v':9}]") << quoted("[{'id':'a','v':1},{'id':'a','v':8}]")
            << quoted("[{'id':'a','v':1},{'id':'a','v':7}]") << true;
        // Both entries fall under the empty identity and the later one is kept, even though it is
        // a bare number. It goes 5, 6, 5, so the proposal puts back what the user changed.
        QTest::newRow("entries without identity share the empty one")
            << "alarms" << quoted("[{'v':1},5]") << quoted("[{'v':1},6]") << quoted("[{'v':2},5]") << true;
        // An undefined snapshot acts like an empty list: u is the user's addition, which patched
        // keeps, and m is the proposal's.
        QTest::newRow("snapshot had no list") << "points" << QJsonValue(QJsonValue::Undefined) << quoted("[{'name':'u','v':1}]")
                                              << quoted("[{'name':'u','v':1},{'name':'m'}]") << false;
        QTest::newRow("snapshot had no list, same entry changed")
            << "points" << QJsonValue(QJsonValue::Undefined) << quoted("[{'name':'u','v':1}]") << quoted("[{'name':'u','v':2}]") << true;
    }
    void comparesKeyedListsByIdentity()
    {
        QFETCH(QString, name);
        QFETCH(QJsonValue, snapshot);
        QFETCH(QJsonValue, current);
        QFETCH(QJsonValue, patched);
        QFETCH(bool, conflict);
        QCOMPARE(patchConflicts(snapshot, current, patched, name), conflict);
    }

    // Members are compared one by one down to any depth a project has; far below that, a
    // value changed on both sides counts as one change.
    void comparesNestedMembersToADepth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("200 levels") << 200 << false;
        QTest::newRow("5000 levels") << 5000 << true;
    }
    void comparesNestedMembersToADepth()
    {
        QFETCH(int, depth);
        QFETCH(bool, conflict);
        // Wraps an object with two members in the given number of "a" levels, so the sides can
        // edit either the same leaf or neighbouring leaves.
        auto nested = [depth](int user, int model) {
            QJsonObject level{{"user", user}, {"model", model}};
            for (int i = 0; i < depth; ++i)
                level = QJsonObject{{"a", level}};
            return level;
        };
        // The user changes one leaf and the proposal the other. At 200 levels the two are told
        // apart; at 5000 the comparison stops above them and sees one value that differs in all
        // three inputs.
        QCOMPARE(patchConflicts(nested(0, 0), nested(1, 0), nested(1, 2)), conflict);
        // Here both sides change the same leaf, from 0 to 1 and then 2, so this is a conflict at
        // either depth.
        QVERIFY(patchConflicts(nested(0, 0), nested(1, 0), nested(2, 0)));
    }

    void indexesByIdentity()
    {
        const IdentityIndex index =
            indexByIdentity("id", quoted("[{'id':'b','v':1},{'id':'a'},{'id':'b','v':2},{'v':3},7,{'id':4}]").toArray());
        // The order list has one element per entry, repeats included. A missing id, an entry that
        // is no object and the numeric id 4 all give the empty identity.
        QCOMPARE(index.order, (QStringList{"b", "a", "b", "", "", ""}));
        // The map keeps the last entry for each identity: b holds v 2, and the empty key holds
        // {'id':4}, which came after {'v':3} and 7.
        QCOMPARE(index.entries, quoted("{'a':{'id':'a'},'b':{'id':'b','v':2},'':{'id':4}}").toObject());

        QJsonArray many;
        // 7919 shares no factor with 20000, so the products modulo 20000 run through each value
        // once: 0, 7919, 15838, 3757 and so on. The names are therefore distinct and arrive
        // unsorted, and the product stays well within int.
        for (int i = 0; i < 20000; ++i)
            many.append(QJsonObject{{"name", QString::number((i * 7919) % 20000)}, {"i", i}});
        QElapsedTimer timer;
        timer.start();
        const IdentityIndex big = indexByIdentity("name", many);
        QCOMPARE(big.entries.size(), 20000);
        QCOMPARE(big.order.size(), 20000);
        // The limit is in milliseconds and deliberately loose: it is meant to catch a change in
        // growth rate, not small slowdowns.
        QVERIFY2(timer.elapsed() < 2000, "indexing a long list takes quadratic time");
    }

    // The patched project comes out of the project reader, which moves send settings out of
    // their file form; the user's edit inside them must not read as a change by the proposal.
    void comparesInTheReadersForm()
    {
        const QJsonArray memoryForm = quoted("[{'id':'A','type':'PushButton','geometry':{'x':0,'y':0,'w':120,'h':36},"
                                             "'properties':{'text':'A','commandMode':'Modbus','mbWritePoint':'p1',"
                                             "'commandTargetId':'card1'}},"
                                             "{'id':'B','type':'Label','geometry':{'x':0,'y':60,'w':120,'h':36},"
                                             "'properties':{'text':'b'}}]")
                                          .toArray();
        const QJsonArray fileForm = normalizeWidgetTree(memoryForm, true);
        // If both forms were equal, the checks below would pass without testing the conversion.
        QVERIFY2(fileForm != memoryForm, "the fixture needs a widget whose file form differs");

        Project snapshot;
        snapshot.widgets = fileForm;
        Project current = snapshot;
        QJsonObject a = current.widgets.at(0).toObject();
        QJsonObject props = a.value("properties").toObject();
        QJsonObject moved = props.value("sendConfiguration").toObject();
        // Makes sure the setting really sits in the nested object; otherwise the insert below
        // would add a new key instead of editing the existing one.
        QVERIFY(moved.contains("commandTargetId"));
        moved.insert("commandTargetId", "card2"); // the user's edit
        // QJsonObject and QJsonArray hand out copies, so the edit has to be written back level by
        // level: settings, properties, widget, list.
        props.insert("sendConfiguration", moved);
        a.insert("properties", props);
        current.widgets.replace(0, a);

        // The proposal changes B; the patched project is read back as the apply step reads it.
        QJsonObject root = current.toJson();
        QJsonArray tree = current.widgets;
        QJsonObject b = tree.at(1).toObject();
        b.insert("properties", QJsonObject{{"text", "model"}});
        tree.replace(1, b);
        // Replaces the widget list written by toJson() with the edited tree, so the reader
        // receives the user's card2 together with the changed text of B.
        root.insert("widgets", tree);
        const Project patched = Project::fromJson(root);

        // Once all three are in one form, the target of A goes card1, card2, card2 and the text of
        // B goes b, b, model, so neither was changed by both sides.
        QVERIFY(!patchConflicts(projectPatchSections(snapshot), projectPatchSections(current),
                                projectPatchSections(patched)));
        // The trees as held would collide over the moved settings.
        QVERIFY(patchConflicts(QJsonObject{{"widgets", snapshot.widgets}}, QJsonObject{{"widgets", current.widgets}},
                               QJsonObject{{"widgets", patched.widgets}}));

        // And an edit of the same setting on both sides still collides.
        QJsonArray clash = patched.widgets;
        QJsonObject pa = clash.at(0).toObject();
        QJsonObject pprops = pa.value("properties").toObject();
        // The key goes straight into properties because patched.widgets came from the reader and
        // has the settings outside sendConfiguration. After projectPatchSections the target goes
        // card1, card2, card3.
        pprops.insert("commandTargetId", "card3");
        pa.insert("properties", pprops);
        clash.replace(0, pa);
        Project clashing = patched;
        clashing.widgets = clash;
        QVERIFY(patchConflicts(projectPatchSections(snapshot), projectPatchSections(current),
                               projectPatchSections(clashing)));
    }

    void sectionsHoldWhatAProposalCanChange()
    {
        Project project;
        project.appName = "app";
        project.icon = "icon.png";
        project.canvasWidth = 640;
        project.canvasHeight = 480;
        project.gridSize = 5;
        project.widgets = quoted("[{'id':'a','type':'Label'}]").toArray();
        project.logic = quoted("{'points':[{'name':'p','group':' g '}]}").toObject();
        project.enumTables = quoted("{'t':'0=a'}").toObject();
        project.frameTemplates = quoted("{'f':{'name':'F'}}").toObject();
        project.bitProfiles = quoted("{'b':{}}").toObject();
        // The exact comparison also fixes what is left out: appName, icon and bitProfiles are set
        // above but do not appear, so edits to them cannot cause a conflict. The canvas numbers
        // are gathered under one key, and the group ' g ' comes out trimmed, so padding alone does
        // not read as a change.
        QCOMPARE(projectPatchSections(project),
                 quoted("{'widgets':[{'id':'a','type':'Label'}],'logic':{'points':[{'name':'p','group':'g'}]},"
                   "'enumTables':{'t':'0=a'},'frameTemplates':{'f':{'name':'F'}},"
                   "'canvas':{'width':640,'height':480,'gridSize':5}}")
                     .toObject());
    }
};

QTEST_GUILESS_MAIN(TestPatchConflicts)
#include "tst_patchconflicts.moc"
