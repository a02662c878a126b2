// Applying a change proposal to a copy of a project: the change lines and touched ids a
// proposal gives on a fixture project, its refusals, what it may never change, and the
// tree helpers it is built on.
#include "services/ai/aiproposalapply.h"

#include "common/jsonfixture.h"
#include "common/testpaths.h"
#include "core/project/documentnesting.h"
#include "core/project/project.h"
#include "services/ai/aiproposedwidget.h"
#include "services/ai/aitestkit.h"
#include "tests/services/ai/heartbeat.h"

#include <QRegularExpression>
#include <functional>
#include <QTest>

using namespace vtl;
using vtltest::quoted;

namespace {

using aitest::fixtureProject;

// Parses JSON written with single quotes and gives the object at its root. Anything but an object
// at the root comes out as an empty object, so a list has to go through quoted(...).toArray()
// instead, as treeHelpers does.
QJsonObject q(const char *json)
{
    return quoted(json).toObject();
}

// Widget ids of one level of a tree, in order.
QStringList idsOf(const QJsonArray &tree)
{
    // Children are not visited. An element without a text id adds an empty string, so the result
    // has one entry per element and a comparison also catches a widget too many.
    QStringList ids;
    for (const QJsonValue &value : tree)
        ids << value.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

// Searches depth first, a widget before its children, and gives the first match. An empty object
// stands for "not found", which is unambiguous because a widget found by a non-empty id has at
// least that member. Chained value() calls on a miss yield defaults rather than failing.
QJsonObject widgetById(const QJsonArray &tree, const QString &id)
{
    for (const QJsonValue &value : tree) {
        const QJsonObject widget = value.toObject();
        if (widget.value(QStringLiteral("id")).toString() == id)
            return widget;
        // A widget without children gives an empty array here, which ends the recursion.
        const QJsonObject inner = widgetById(widget.value(QStringLiteral("children")).toArray(), id);
        if (!inner.isEmpty())
            return inner;
    }
    return QJsonObject();
}

} // namespace

// Each slot builds its own project and shares no state with the others, so the tests can run alone
// or in any order. A slot ending in _data fills the table for the slot of the same name, which
// then runs once per row.
class TestProposalApply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row is one proposal with its expected outcome. An empty error means the proposal must be
    // accepted with exactly these change lines and touched ids; a non-empty one means refusal with
    // that exact message, and the two lists of the row are then not compared.
    void goldenProposals_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("touched");
        QTest::addColumn<QString>("error");

        // The change line states both dimensions even though the patch carries neither.
        QTest::newRow("grid size only still names the canvas size")
            << q("{'canvas':{'gridSize':20}}") << QStringList{"调整画布尺寸为 1200 × 800"} << QStringList() << QString();
        QTest::newRow("canvas width removed falls back")
            << q("{'canvas':{'width':null,'height':600}}") << QStringList{"调整画布尺寸为 1200 × 600"}
            << QStringList() << QString();
        // Four entries give two lines: temp is found inside group1, "nothing" matches no widget, 5
        // is not text, and " title " is trimmed before the lookup. Entries that match nothing are
        // passed over, not refused.
        QTest::newRow("removals: nested, unknown, not text, padded")
            << q("{'removeWidgetIds':['temp','nothing',5,' title ']}")
            << QStringList{"删除控件：temp", "删除控件：title"} << QStringList() << QString();
        // The made id is the type name with a small first letter and the first free number, here
        // 1.
        QTest::newRow("new push button without id")
            << q("{'upsertWidgets':[{'type':'PushButton'}]}") << QStringList{"新增控件：按钮 (pushButton1)"}
            << QStringList{"pushButton1"} << QString();
        // The line shows the name of the new type, not that of the label the widget was before.
        QTest::newRow("new type on an existing widget")
            << q("{'upsertWidgets':[{'id':'title','type':'NumericDisplay'}]}")
            << QStringList{"修改控件：数值显示 (title)"} << QStringList{"title"} << QString();
        QTest::newRow("new child of a widget on a tab page")
            << q("{'upsertWidgets':[{'id':'note','type':'Label','parentId':' page2Label '}]}")
            << QStringList{"新增子控件：标签 (note → page2Label)"} << QStringList{"note"} << QString();
        // An unknown parent does not refuse the proposal: the widget is added all the same, and
        // the line drops the arrow that a found parent would give.
        QTest::newRow("parent that names nothing")
            << q("{'upsertWidgets':[{'id':'note','type':'Label','parentId':'ghost'}]}")
            << QStringList{"新增控件：标签 (note)"} << QStringList{"note"} << QString();
        // Entries work on the result of those before them, so the second one finds the new note
        // and needs no type. Touched ids are not made unique: note appears once per entry.
        QTest::newRow("same new id twice: add, then change")
            << q("{'upsertWidgets':[{'id':'note','type':'Label'},{'id':'note','properties':{'text':'x'}}]}")
            << QStringList{"新增控件：标签 (note)", "修改控件：标签 (note)"} << QStringList{"note", "note"} << QString();
        // The id group1x is free although it begins with the existing group1, so ids are compared
        // whole. The removal is reported ahead of the additions.
        QTest::newRow("new ids: kept when free, made when missing")
            << q("{'removeWidgetIds':['title'],'upsertWidgets':[{'id':'group1x','type':'Label'},{'type':'Label'}]}")
            << QStringList{"删除控件：title", "新增控件：标签 (group1x)", "新增控件：标签 (label1)"}
            << QStringList{"group1x", "label1"} << QString();
        // The mere presence of upsertWidgets, even as an empty list, switches the full replacement
        // off.
        QTest::newRow("widgets beside upsertWidgets are ignored")
            << q("{'widgets':[{'id':'solo','type':'Label'}],'upsertWidgets':[]}") << QStringList() << QStringList()
            << QString();
        // The count of 2 is taken before the removal. Then b is removed from the new tree, while
        // title went away with the old tree and so gives no line. A full replacement reports no
        // touched ids.
        QTest::newRow("full replacement, then removal from the new tree")
            << q("{'widgets':[{'id':'a','type':'Label'},{'id':'b','type':'Label'}],'removeWidgetIds':['b','title']}")
            << QStringList{"更新全部画布控件 (2 个)", "删除控件：b"} << QStringList() << QString();
        // Unlike the removal of an unknown widget, null for a table that is not there still gives
        // a line.
        QTest::newRow("enum tables: removal of a missing one, set of another")
            << q("{'enumTables':{'A':null,'B':'1=开'}}") << QStringList{"删除枚举表：A", "配置枚举表：B"}
            << QStringList() << QString();
        // A null value removes a template, an object sets it, and any text is skipped without a
        // refusal. The line for a set template gives its name first and its key in brackets.
        QTest::newRow("frame templates: text skipped, removal, set")
            << q("{'frameTemplates':{'a':'text','lines':null,'t2':{'name':'新模板','parser':'line','parserConfig':{'separator':','}}}}")
            << QStringList{"删除帧模板：lines", "配置帧模板：新模板 (t2)"} << QStringList()
            << QString();
        // A list at the top level hides the one inside logic completely; the two are not merged.
        // T1 exists already and is updated, P2 is new, and the point with an empty name is
        // skipped.
        QTest::newRow("top-level points win over those of logic")
            << q("{'points':[{'name':'T1','unit':'°C'},{'name':'P2','initialValue':1},{'name':''}],"
                 "'logic':{'points':[{'name':'ignored','initialValue':0}]}}")
            << QStringList{"更新数据点：T1", "新增数据点：P2"} << QStringList() << QString();
        // For points the type decides: a top-level member that is no list counts as absent. Rules
        // behave differently, see the row with null rules.
        QTest::newRow("points of logic when the top level is no list")
            << q("{'points':'x','logic':{'points':[{'name':'P3','initialValue':0}]}}")
            << QStringList{"新增数据点：P3"} << QStringList() << QString();
        // Points are applied before alarms, which is what lets p2high refer to P2. The last alarm
        // has neither id nor point and gives no line.
        QTest::newRow("alarm on a point the same proposal adds")
            << q("{'points':[{'name':'P2','initialValue':1}],"
                 "'alarms':[{'id':'hot','level':3},{'id':'p2high','point':'P2','threshold':5,'text':'高'},{'text':'x'}]}")
            << QStringList{"新增数据点：P2", "更新报警规则：hot", "新增报警规则：p2high"} << QStringList() << QString();
        // The padded name finds the existing rule. The line reads the same for an updated rule and
        // a new one, so patchedProjectContent tells the two apart by their content.
        QTest::newRow("rules: update by trimmed name, add a new one")
            << q("{'logic':{'rules':[{'name':' 超温 ','enabled':false},{'name':'新规则','trigger':'startup','actions':[{'kind':'setParameter','target':'SP','expression':'2'}]}]}}")
            << QStringList{"联动规则 超温", "联动规则 新规则"} << QStringList() << QString();
        // Success with no change lines is a valid outcome, not an error.
        QTest::newRow("members it never reads change nothing")
            << q("{'appName':'x','icon':'y.png','serial':{'baudRate':1},'bitProfiles':{},'version':'9.9'}")
            << QStringList() << QStringList() << QString();

        QTest::newRow("canvas the project check refuses")
            << q("{'canvas':{'width':99.5}}") << QStringList() << QStringList() << QStringLiteral("无效画布参数: width");
        // The first entry is fine by itself. One bad entry refuses the whole proposal, so nothing
        // of the push button may reach the outputs.
        QTest::newRow("unknown widget type")
            << q("{'upsertWidgets':[{'type':'PushButton'},{'type':'Nope'}]}") << QStringList() << QStringList()
            << QStringLiteral("未知控件类型: Nope");
        // The type check goes down into children and past a valid sibling.
        QTest::newRow("unknown type deep in new children")
            << q("{'upsertWidgets':[{'type':'GroupBox','children':[{'type':'Label'},{'type':'Zap'}]}]}")
            << QStringList() << QStringList() << QStringLiteral("未知控件类型: Zap");
        // The entry itself names no type because group1 exists, yet its new children are still
        // checked.
        QTest::newRow("refused children of an existing widget")
            << q("{'upsertWidgets':[{'id':'group1','children':[{'id':'k','type':'Zap'}]}]}") << QStringList()
            << QStringList() << QStringLiteral("未知控件类型: Zap");
        QTest::newRow("unknown type in a full replacement")
            << q("{'widgets':[{'id':'x','type':'Hologram'}]}") << QStringList() << QStringList()
            << QStringLiteral("未知控件类型: Hologram");
        // A list where an object belongs is refused here, while points of the wrong type just fall
        // back to logic.
        QTest::newRow("enum tables not an object")
            << q("{'enumTables':['x']}") << QStringList() << QStringList() << QStringLiteral("工程枚举表必须是对象");
        // For rules presence decides, not type: the top-level null is refused although logic holds
        // a valid empty list.
        QTest::newRow("null rules") << q("{'rules':null,'logic':{'rules':[]}}") << QStringList() << QStringList()
                                    << QStringLiteral("联动规则必须是列表");
        QTest::newRow("rules of logic not a list")
            << q("{'logic':{'rules':{'name':'x'}}}") << QStringList() << QStringList() << QStringLiteral("联动规则必须是列表");
    }

    // Every output starts with a sentinel, so the test sees both a value that was written when it
    // should not be and one that was left when it should be replaced.
    void goldenProposals()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, touched);
        QFETCH(QString, error);

        const Project base = fixtureProject();
        // The base is compared as JSON after the call, on acceptance and on refusal alike, so a
        // change made in place anywhere in the serialised project would show.
        const QJsonObject before = base.toJson();
        Project out;
        out.appName = QStringLiteral("untouched");
        // On success the expected lists do not contain the sentinel, so the function has to
        // replace what the caller's lists hold. Appending to them would fail, also in rows that
        // expect an empty list.
        QStringList gotChanges{QStringLiteral("sentinel")};
        QStringList gotIds{QStringLiteral("sentinel")};
        QString gotError = QStringLiteral("sentinel");

        const bool ok = applyAiPatch(base, patch, &out, &gotChanges, &gotIds, &gotError);
        QCOMPARE(base.toJson(), before);
        if (error.isEmpty()) {
            QVERIFY2(ok, qPrintable(gotError));
            QCOMPARE(gotChanges, changes);
            QCOMPARE(gotIds, touched);
            // An accepted proposal leaves the error text alone, so callers must go by the return
            // value and not by whether the text is empty.
            QCOMPARE(gotError, QStringLiteral("sentinel"));
        } else {
            QVERIFY(!ok);
            QCOMPARE(gotError, error);
            // A refusal leaves every output but the error as it was.
            QCOMPARE(out.appName, QStringLiteral("untouched"));
            QCOMPARE(gotChanges, QStringList{QStringLiteral("sentinel")});
            QCOMPARE(gotIds, QStringList{QStringLiteral("sentinel")});
        }
    }

    // What the golden lines promise shows in the patched project.
    void patchedProjectContent()
    {
        // Each call below starts again from base and overwrites out, so the steps do not build on
        // each other.
        const Project base = fixtureProject();
        Project out;

        QVERIFY(applyAiPatch(base, q("{'widgets':[{'id':'solo','type':'Label'}],'upsertWidgets':[]}"), &out));
        // The label solo must not show up, and no widget of the base may be lost.
        QCOMPARE(idsOf(out.widgets), idsOf(base.widgets));

        QVERIFY(applyAiPatch(base, q("{'upsertWidgets':[{'id':'note','type':'Label','parentId':'page2Label'}]}"), &out));
        QCOMPARE(idsOf(widgetById(out.widgets, "page2Label").value("children").toArray()), QStringList{"note"});

        // parentId is read for new widgets only: an existing one stays where it is.
        QStringList changes;
        QVERIFY(applyAiPatch(base, q("{'upsertWidgets':[{'id':'title','parentId':'group1','properties':{'text':'新'}}]}"),
                             &out, &changes));
        QCOMPARE(changes, QStringList{"修改控件：标签 (title)"});
        QCOMPARE(idsOf(out.widgets), idsOf(base.widgets));
        QCOMPARE(idsOf(widgetById(out.widgets, "group1").value("children").toArray()), QStringList{"temp"});
        QCOMPARE(widgetById(out.widgets, "title").value("properties").toObject().value("text").toString(),
                 QStringLiteral("新"));

        // Removing the last enum table removes the member.
        QVERIFY(applyAiPatch(base, q("{'enumTables':{'mode':null}}"), &out));
        QVERIFY(out.enumTables.isEmpty());
        // The empty table must also be absent from the saved form, not written as an empty object.
        QVERIFY(!out.toJson().contains("enumTables"));

        // A new rule without id gets rule_ and a UUID; an updated one keeps its id.
        QVERIFY(applyAiPatch(base, q("{'rules':[{'name':'超温','enabled':false},{'name':'新','trigger':'startup','actions':[{'kind':'setParameter','target':'SP','expression':'2'}]}]}"),
                             &out));
        const QJsonArray rules = out.logic.value("rules").toArray();
        // The fixture has one rule. A second entry of the same name would make three here, so the
        // size shows that the update was matched by name.
        QCOMPARE(rules.size(), 2);
        QCOMPARE(rules.at(0).toObject().value("id").toString(), QStringLiteral("rule_1"));
        // The default of true makes a missing member fail the comparison, so enabled must really
        // have been written as false.
        QCOMPARE(rules.at(0).toObject().value("enabled").toBool(true), false);
        // The proposal did not mention actions, so they survive only if the update merges members
        // into the rule instead of replacing it.
        QVERIFY(rules.at(0).toObject().contains("actions"));
        // Lower-case hex in groups of 8, 4, 4, 4 and 12, without the braces that QUuid::toString()
        // adds by default.
        const QRegularExpression uuidId(
            QStringLiteral("^rule_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QVERIFY2(uuidId.match(rules.at(1).toObject().value("id").toString()).hasMatch(),
                 qPrintable(rules.at(1).toObject().value("id").toString()));

        // The alarm's condition refers to the point added by the same proposal.
        QVERIFY(applyAiPatch(base, q("{'points':[{'name':'P2','initialValue':1}],"
                                     "'alarms':[{'id':'p2high','point':'P2','threshold':5,'text':'高'}]}"),
                             &out));
        const QJsonArray alarms = out.logic.value("alarms").toArray();
        QCOMPARE(alarms.size(), 2);
        // The condition is built from the separate members: point P2 and threshold 5 become
        // T["P2"] > 5.
        QCOMPARE(alarms.at(1).toObject().value("condition").toString(), QStringLiteral("T[\"P2\"] > 5"));
    }

    // The proposal has no say over where the project lives, what it is called, its icon, its
    // serial settings and bit profiles, nor over what a running preview observed.
    void identityNeverChanges_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        // The added label makes this a proposal that really changes something, so the project is
        // patched and not just passed through.
        QTest::newRow("members named outright")
            << q("{'appName':'x','icon':'y.png','serial':{'baudRate':1},'bitProfiles':{'b':{}},'filePath':'/tmp/x',"
                 "'upsertWidgets':[{'type':'Label'}]}");
        QTest::newRow("inside a full replacement")
            << q("{'widgets':[{'id':'mqtt1','type':'MqttConfigCard'}],'appName':'x','serial':{'parity':'Odd'}}");
        QTest::newRow("logic and tables") << q("{'logic':{'points':[{'name':'Z','initialValue':0}]},'enumTables':{'x':'1=a'}}");
    }

    void identityNeverChanges()
    {
        QFETCH(QJsonObject, patch);
        Project base = fixtureProject();
        // Gives the base an observation to keep; it must be made before the call, since the
        // patched project is compared with this base.
        base.addObservedEndpoint(QStringLiteral("mqtt1"), QStringLiteral("plant/t1"));
        Project out;
        QString error;
        QVERIFY2(applyAiPatch(base, patch, &out, nullptr, nullptr, &error), qPrintable(error));
        QCOMPARE(out.filePath, base.filePath);
        // Rules out that the comparison above held merely because both paths were empty.
        QVERIFY(!out.filePath.isEmpty());
        QCOMPARE(out.appName, base.appName);
        QCOMPARE(out.icon, base.icon);
        QCOMPARE(out.serial, base.serial);
        QCOMPARE(out.bitProfiles, base.bitProfiles);
        QCOMPARE(out.observedEndpoints, base.observedEndpoints);
    }

    // The model never sees MQTT credentials; a full widget list it sends back must not wipe
    // them from the cards it keeps.
    void fullReplacementKeepsStrippedCredentials()
    {
        const Project base = fixtureProject();
        Project out;
        QString error;
        // The card mqtt1 moves into a new group, so its credentials have to be found by id and not
        // by position in the tree. The id title belonged to a label before, which had none to hand
        // on.
        const QJsonObject patch =
            q("{'widgets':[{'id':'g','type':'GroupBox','children':["
              "{'id':'mqtt1','type':'MqttConfigCard','properties':{'host':'10.0.0.1'}}]},"
              "{'id':'mqtt2','type':'MqttConfigCard','properties':{'host':'h'}},"
              "{'id':'title','type':'MqttConfigCard','properties':{}}],"
              // Three cards now: the point names its source.
              "'points':[{'name':'T1','binding':{'parseMode':'键值匹配','key':'T1','sourceCardId':'mqtt1'}}]}");
        QVERIFY2(applyAiPatch(base, patch, &out, nullptr, nullptr, &error), qPrintable(error));
        const QJsonObject kept = widgetById(out.widgets, "mqtt1").value("properties").toObject();
        QCOMPARE(kept.value("defaultUsername").toString(), QStringLiteral("operator"));
        QCOMPARE(kept.value("defaultPassword").toString(), QStringLiteral("s3cret"));
        // The value from the proposal wins over the stored one; just the members it leaves out are
        // filled in.
        QCOMPARE(kept.value("host").toString(), QStringLiteral("10.0.0.1"));
        // A new card, and a card on the id of a widget that was no card, get none.
        QCOMPARE(widgetById(out.widgets, "mqtt2").value("properties").toObject().value("defaultPassword").toString(),
                 QString());
        QCOMPARE(widgetById(out.widgets, "title").value("properties").toObject().value("defaultPassword").toString(),
                 QString());

        // Credentials the proposal names itself are its own.
        QVERIFY(applyAiPatch(base, q("{'widgets':[{'id':'mqtt1','type':'MqttConfigCard','properties':"
                                     "{'defaultUsername':'','defaultPassword':'new'}}]}"),
                             &out));
        const QJsonObject own = widgetById(out.widgets, "mqtt1").value("properties").toObject();
        // An empty text counts as named. The stored user name must not be put back in its place.
        QCOMPARE(own.value("defaultUsername").toString(), QString());
        QCOMPARE(own.value("defaultPassword").toString(), QStringLiteral("new"));
    }

    // Credentials stay only on a widget whose type has them: a card turned into another type
    // leaves them behind, and a new widget of another type takes none.
    void credentialsStayWithTheirType_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("card turned into a label")
            << q("{'upsertWidgets':[{'id':'mqtt1','type':'Label'}]}") << "mqtt1" << false
            << QStringList{"修改控件：标签 (mqtt1)"};
        // The same change of type, this time with a properties member in the entry, so that both
        // ways of getting the new properties are covered.
        QTest::newRow("card turned into a label with a text")
            << q("{'upsertWidgets':[{'id':'mqtt1','type':'Label','properties':{'text':'x'}}]}") << "mqtt1" << false
            << QStringList{"修改控件：标签 (mqtt1)"};
        // The entry names neither type nor credentials: the card keeps its type, and the stored
        // pair survives the merge with the new host.
        QTest::newRow("card changed as a card") << q("{'upsertWidgets':[{'id':'mqtt1','properties':{'host':'h2'}}]}")
                                                << "mqtt1" << true << QStringList{"修改控件：MQTT 配置卡片 (mqtt1)"};
        // Naming the members outright does not help either: the label is added, but without them.
        QTest::newRow("new label naming credentials")
            << q("{'upsertWidgets':[{'id':'n','type':'Label','properties':{'defaultPassword':'p','defaultUsername':'u'}}]}")
            << "n" << false << QStringList{"新增控件：标签 (n)"};
    }

    void credentialsStayWithTheirType()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(QString, id);
        QFETCH(bool, kept);
        QFETCH(QStringList, changes);
        Project out;
        QStringList lines;
        QString error;
        QVERIFY2(applyAiPatch(fixtureProject(), patch, &out, &lines, nullptr, &error), qPrintable(error));
        QCOMPARE(lines, changes);
        const QJsonObject properties = widgetById(out.widgets, id).value("properties").toObject();
        // Tests for the member itself rather than its value, so credentials that were emptied but
        // left in a label would still fail.
        QCOMPARE(properties.contains("defaultUsername"), kept);
        QCOMPARE(properties.contains("defaultPassword"), kept);
        if (kept)
            QCOMPARE(properties.value("defaultPassword").toString(), QStringLiteral("s3cret"));
    }

    void conflictWithEditsSinceTheSnapshot_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<bool>("conflict");
        // The rows are judged against an edit made by the test below, which changes the text of
        // title after the snapshot. An entry that touches that text or removes the widget
        // conflicts; one that changes temp does not.
        QTest::newRow("same property the user changed")
            << q("{'upsertWidgets':[{'id':'title','properties':{'text':'模型'}}]}") << true;
        QTest::newRow("another widget") << q("{'upsertWidgets':[{'id':'temp','properties':{'unit':'K'}}]}") << false;
        QTest::newRow("removal of the widget the user changed") << q("{'removeWidgetIds':['title']}") << true;
    }

    void conflictWithEditsSinceTheSnapshot()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(bool, conflict);
        // The snapshot stands for the project as the proposal saw it, and current for the project
        // after the user went on editing.
        const Project snapshot = fixtureProject();
        Project current = snapshot;
        // Relies on title being the first widget of the fixture. Qt's JSON containers hand out
        // copies, so the edit has to be written back level by level: properties into the widget,
        // then the widget into the list.
        QJsonObject title = current.widgets.at(0).toObject();
        QJsonObject properties = title.value("properties").toObject();
        properties.insert("text", QStringLiteral("用户"));
        title.insert("properties", properties);
        current.widgets.replace(0, title);

        Project out;
        QString error;
        const bool ok = applyAiPatch(current, patch, &out, nullptr, nullptr, &error, &snapshot);
        QCOMPARE(ok, !conflict);
        if (conflict) {
            QCOMPARE(error, QStringLiteral("此方案与刚才的工程修改冲突，请根据当前工程重新生成。"));
        } else {
            // The user's own edit stays in the patched project.
            QCOMPARE(widgetById(out.widgets, "title").value("properties").toObject().value("text").toString(),
                     QStringLiteral("用户"));
        }
        // Without a snapshot there is no check.
        QVERIFY(applyAiPatch(current, patch));
    }

    // The project check has the last word; its message passes unchanged.
    // New widgets without a free id of their own get the first free number of their type's
    // stem: the ids one scan from 1 per widget (uniqueWidgetId) gives, here taken as the
    // reference, with gaps, nested ids, taken ids and children among them.
    void newIdsTakeTheFirstFreeNumber()
    {
        // Besides the fixture's own ids, label1, label3, label4 and pushButton2 are now taken, the
        // last two inside a box. The first free label number is therefore 2 and the next one 5.
        Project base = fixtureProject();
        base.widgets.append(q("{'id':'label1','type':'Label'}"));
        base.widgets.append(q("{'id':'label3','type':'Label'}"));
        base.widgets.append(q("{'id':'box','type':'GroupBox','children':[{'id':'label4','type':'Label'},"
                              "{'id':'pushButton2','type':'PushButton'}]}"));
        // Mixes the cases that compete for numbers: missing ids, a blank id that counts as
        // missing, a free id that is kept, an update of an existing widget, and a child asking for
        // the taken label1.
        const QJsonObject patch = q(
            "{'upsertWidgets':[{'type':'Label'},{'id':'label6','type':'Label'},{'type':'Label'},{'type':'PushButton'},"
            "{'id':'  ','type':'Label'},{'id':'label3','properties':{'text':'changed'}},{'type':'Label'},"
            "{'type':'GroupBox','children':[{'type':'Label'},{'id':'label1','type':'Label'}]},{'type':'Label'},"
            "{'type':'PushButton'},{'type':'PushButton'}]}");

        // The reference: the tree's ids, then each new widget's first free number in order.
        QSet<QString> used;
        collectWidgetIds(base.widgets, used);
        // A std::function, because the lambda has to call itself for the children. The parent
        // takes its id before its children do, and they take theirs before the next entry; another
        // order would hand out other numbers.
        const std::function<QString(const QJsonObject &)> reference = [&](const QJsonObject &entry) {
            QString id = entry.value("id").toString().trimmed();
            const QString type = entry.value("type").toString();
            if (id.isEmpty() || used.contains(id))
                id = uniqueWidgetId(type, used);
            used.insert(id);
            for (const QJsonValue &child : entry.value("children").toArray())
                reference(child.toObject());
            return id;
        };
        QStringList expected;
        QStringList expectedChildren;
        for (const QJsonValue &value : patch.value("upsertWidgets").toArray()) {
            const QJsonObject entry = value.toObject();
            // This widget exists in the base, so the entry is an update and keeps its id. Passed
            // to the reference it would look like a taken id and get a new number.
            if (entry.value("id").toString() == QLatin1String("label3")) {
                expected << QStringLiteral("label3");
                continue;
            }
            expected << reference(entry);
        }

        Project out;
        QStringList touched;
        QString error;
        QVERIFY2(applyAiPatch(base, patch, &out, nullptr, &touched, &error, &base), qPrintable(error));
        QCOMPARE(touched, expected);
        // Spelled out as well, because the reference itself depends on uniqueWidgetId. The seventh
        // entry gets label8, the box's children then take label9 and label10, so the next label is
        // label11. The push buttons skip the nested pushButton2 and go from 1 to 3.
        QCOMPARE(touched, (QStringList{"label2", "label6", "label5", "pushButton1", "label7", "label3", "label8",
                                      "groupBox1", "label11", "pushButton3", "pushButton4"}));
        // The children of the new box: the first free numbers after the box's own.
        QCOMPARE(idsOf(widgetById(out.widgets, "groupBox1").value("children").toArray()),
                 (QStringList{"label9", "label10"}));
    }

    // Twenty thousand new widgets without ids are checked and applied in linear time: four
    // times the widgets take about four times as long (sixteen times when each new id searches
    // the ids before it), on a slow build as on a fast one. Counted in the thread's own time,
    // so that other work on a busy machine does not stretch one of the two runs.
    void manyNewWidgetsAtOnce()
    {
        const Project base = fixtureProject();
        struct Run
        {
            qint64 checkMs = 0;
            qint64 applyMs = 0;
            QStringList touched;
            Project applied;
        };
        // Measures two calls with the same patch: first one without a snapshot, which also
        // collects the touched ids, then one with the base as snapshot, which includes the
        // conflict check. A failing QVERIFY2 returns from this lambda and not from the test, so
        // the caller has to look at currentTestFailed().
        const auto run = [&base](int count, Run *r) {
            QJsonArray entries;
            for (int i = 0; i < count; ++i)
                entries.append(QJsonObject{{"type", "Label"}, {"properties", QJsonObject{{"text", QString::number(i)}}}});
            const QJsonObject patch{{"upsertWidgets", entries}};
            const qint64 started = vtltest::Heartbeat::threadCpuMs();
            Project dry;
            QString error;
            QVERIFY2(applyAiPatch(base, patch, &dry, nullptr, &r->touched, &error), qPrintable(error));
            const qint64 checked = vtltest::Heartbeat::threadCpuMs();
            r->checkMs = checked - started;
            QVERIFY2(applyAiPatch(base, patch, &r->applied, nullptr, nullptr, &error, &base), qPrintable(error));
            r->applyMs = vtltest::Heartbeat::threadCpuMs() - checked;
            qInfo("%d new widgets: dry run %lld ms, apply %lld ms", count, r->checkMs, r->applyMs);
        };
        constexpr int count = 20000;
        Run small;
        // The quarter runs first: 5000 widgets, then 20000.
        run(count / 4, &small);
        Run large;
        run(count, &large);
        if (QTest::currentTestFailed())
            return;
        // A floor keeps timer noise on tiny figures from deciding.
        const auto linear = [](qint64 quarter, qint64 whole) { return whole < 8 * std::max<qint64>(quarter, 25); };
        // The limit of 8 lies between the factor 4 of linear growth and 16 of quadratic growth.
        // With 100 ms for the quarter, the whole must stay under 800 ms, where linear work takes
        // about 400 and quadratic about 1600. A quarter below 25 ms counts as 25, which puts the
        // limit at 200 ms.
        QVERIFY2(linear(small.checkMs, large.checkMs), qPrintable(QStringLiteral("%1 ms, then %2 ms").arg(small.checkMs).arg(large.checkMs)));
        QVERIFY2(linear(small.applyMs, large.applyMs), qPrintable(QStringLiteral("%1 ms, then %2 ms").arg(small.applyMs).arg(large.applyMs)));

        QCOMPARE(large.touched.size(), count);
        QCOMPARE(large.touched.constFirst(), QStringLiteral("label1"));
        QCOMPARE(large.touched.constLast(), QStringLiteral("label%1").arg(count));
        // The first and last id alone would not show a duplicate in between; the set collapses
        // duplicates, so its size does.
        QCOMPARE(QSet<QString>(large.touched.cbegin(), large.touched.cend()).size(), count);
        QCOMPARE(large.applied.widgets.size(), base.widgets.size() + count);
    }

    void failedProjectCheckRefuses()
    {
        const Project base = fixtureProject();
        QString checkError;
        // Builds by hand the project that the proposal would lead to and lets the project check
        // refuse it. Its message is then the reference, so the test does not depend on the
        // wording.
        QJsonObject root = base.toJson();
        QJsonObject logic = root.value("logic").toObject();
        QJsonArray rules = logic.value("rules").toArray();
        rules.append(q("{'id':'r2','name':'坏','trigger':'nonsense'}"));
        logic.insert("rules", rules);
        root.insert("logic", logic);
        QVERIFY(!Project::applyJsonPatch(root, &checkError, false, nullptr));
        // With an empty reference the last comparison would say nothing about the message being
        // passed on.
        QVERIFY(!checkError.isEmpty());

        QString error;
        QVERIFY(!applyAiPatch(base, q("{'rules':[{'id':'r2','name':'坏','trigger':'nonsense'}]}"), nullptr, nullptr,
                              nullptr, &error));
        QCOMPARE(error, checkError);
    }

    // A proposal the designer would take but no save could write again is refused: here a
    // label whose property nests 1000 arrays, added to the innermost of a chain of boxes.
    void aProposalNestedPastWhatOpensAgainIsRefused_data()
    {
        // The base and the patch are each within the limit, the patch with about 1004 levels. Only
        // the two together go past it, so the depth has to be judged on the patched project.
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("accepted");
        // Root, "widgets", two levels per box, the label and its properties: 1024 with 10.
        QTest::newRow("in 10 boxes") << 10 << true;
        // Two levels more than the row before: 2 + 2 × 11 + 2 + 1000 = 1026, just past the 1024
        // that is still accepted.
        QTest::newRow("in 11 boxes") << 11 << false;
        QTest::newRow("in 60 boxes") << 60 << false;
    }
    void aProposalNestedPastWhatOpensAgainIsRefused()
    {
        QFETCH(int, boxes);
        QFETCH(bool, accepted);
        QJsonObject box;
        // Builds the chain from the inside out, so box1 ends up outermost and the box with the
        // highest number innermost.
        for (int i = boxes; i >= 1; --i) {
            QJsonObject outer{{"id", QStringLiteral("box%1").arg(i)}, {"type", "GroupBox"}};
            // The innermost box gets no children, because box is still an empty object in the
            // first round.
            if (i < boxes)
                outer.insert("children", QJsonArray{box});
            box = outer;
        }
        // A bare project instead of the fixture, so that the chain of boxes is the only tree whose
        // depth counts.
        Project base;
        base.widgets = QJsonArray{box};
        QJsonValue deep = 1;
        // Each round wraps the value in one more array, which gives 1000 levels around the number
        // 1.
        for (int i = 0; i < 1000; ++i)
            deep = QJsonArray{deep};
        const QJsonObject patch{
            {"upsertWidgets", QJsonArray{QJsonObject{{"id", "deep"}, {"type", "Label"},
                                                     {"parentId", QStringLiteral("box%1").arg(boxes)},
                                                     {"properties", QJsonObject{{"note", deep}}}}}}};
        Project out;
        QString error;
        QCOMPARE(applyAiPatch(base, patch, &out, nullptr, nullptr, &error), accepted);
        if (accepted)
            QVERIFY(documentNestingWithin(out.toJson()));
        else
            QCOMPARE(error, QStringLiteral("工程文件的嵌套不能超过 %1 层，否则无法再打开").arg(kMaxJsonNesting));
    }

    void treeHelpers()
    {
        // Depth first: the copy inside the group comes before the later top-level one.
        QJsonArray tree = quoted("[{'id':'g','children':[{'id':'x','n':1},{'id':'k','children':[{'id':'y'}]}]},"
                                 "{'id':'x','n':2}]")
                              .toArray();
        // One call removes one widget: the second x, at the top level, has to stay.
        QVERIFY(removeWidgetById(tree, "x"));
        QCOMPARE(tree, quoted("[{'id':'g','children':[{'id':'k','children':[{'id':'y'}]}]},{'id':'x','n':2}]").toArray());
        QVERIFY(removeWidgetById(tree, "y"));
        QCOMPARE(tree.at(0).toObject().value("children").toArray().at(0).toObject().value("children").toArray().size(), 0);
        const QJsonArray before = tree;
        // When nothing matches, the helpers report false and leave the tree as it was; the
        // comparison below checks this for an unknown and for an empty id.
        QVERIFY(!removeWidgetById(tree, "zzz"));
        QVERIFY(!removeWidgetById(tree, QString()));
        QCOMPARE(tree, before);

        QVERIFY(appendChildWidget(tree, "k", q("{'id':'c1'}")));
        // The widget x has no children member yet, so it has to be created; k already had one,
        // emptied by the removal of y.
        QVERIFY(appendChildWidget(tree, "x", q("{'id':'c2'}")));
        QCOMPARE(tree, quoted("[{'id':'g','children':[{'id':'k','children':[{'id':'c1'}]}]},"
                              "{'id':'x','n':2,'children':[{'id':'c2'}]}]")
                           .toArray());
        const QJsonArray withChildren = tree;
        QVERIFY(!appendChildWidget(tree, "nobody", q("{'id':'c3'}")));
        QCOMPARE(tree, withChildren);

        // An empty id names no widget, not one without an id nor an element that is none.
        QJsonArray unnamed = quoted("[{'type':'Label'},{'id':'','type':'Label'},5,{'id':7}]").toArray();
        const QJsonArray unnamedBefore = unnamed;
        QVERIFY(!removeWidgetById(unnamed, QString()));
        QVERIFY(!appendChildWidget(unnamed, QString(), q("{'id':'c4'}")));
        // All four elements would give an empty text if their id were simply read with toString(),
        // the 5 and the numeric id 7 included. A plain comparison with the empty id would hit the
        // first of them.
        QVERIFY(!updateProposedWidget(unnamed, QString(), q("{'type':'PushButton'}")));
        QCOMPARE(unnamed, unnamedBefore);

        // The set is added to, not cleared, which lets a caller gather ids from several trees.
        // Empty and missing ids leave no entry, so an empty string can not pass for a taken id.
        QSet<QString> ids{QStringLiteral("kept")};
        collectWidgetIds(quoted("[{'id':'a','children':[{'id':''},{'id':'b','children':[{'id':'c'}]}]},{'x':1}]").toArray(),
                         ids);
        QCOMPARE(ids, (QSet<QString>{"kept", "a", "b", "c"}));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProposalApply)
#include "tst_proposalapply.moc"
