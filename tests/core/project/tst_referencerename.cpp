/*
 * Checks that a new name for a data point, a widget or a point group reaches the references to
 * that thing and leaves alone equal text that means something else. The point and widget tests
 * start from a fresh fixture in which the text T1 is sometimes a point reference, sometimes a
 * plain key or a widget id. After the rename they read single JSON values back by array position,
 * so the order of the fixture's points, actions and widgets is part of the expectations. The group
 * tests bring a small logic object per row and compare the whole result.
 */
#include "core/project/project.h"
#include "core/project/referencerename.h"

#include <QJsonArray>
#include <QTest>

using namespace vtl;

namespace {

// A wrong index or a widget without properties gives an empty object, because Qt's JSON classes
// return undefined or empty values for what is absent. The caller then sees a failed comparison,
// not a crash.
QJsonObject props(const QJsonArray &widgets, int i)
{
    return widgets.at(i).toObject().value("properties").toObject();
}

Project sampleProject()
{
    Project p;
    // Points 0 and 2 share the name T1 to show which one a rename takes. T10 guards against
    // matching a prefix, and the last expression ends in an operator to cover text that does not
    // parse. The action target T1 is a point for setParameter and writePoint, but a widget for
    // triggerButton.
    p.logic = QJsonObject{
        {"points", QJsonArray{
                       QJsonObject{{"name", "T1"}, {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", "T1"}}}},
                       QJsonObject{{"name", "Sum"}, {"expression", "T[\"T1\"] + T['T1'] + T[\"T10\"]"}},
                       QJsonObject{{"name", "T1"}, {"initialValue", 0}},
                       QJsonObject{{"name", "Flow"}, {"binding", QJsonObject{{"mbPollEnableParameter", "T1"}, {"mbPollPeriodParameter", "x"}}}},
                       QJsonObject{{"name", "Broken"}, {"expression", "T[\"T1\"] +"}},
                   }},
        {"alarms", QJsonArray{QJsonObject{{"condition", "T[\"T1\"] > 5"}}, QJsonObject{{"name", "noCondition"}}}},
        {"rules", QJsonArray{QJsonObject{
                      {"condition", "T[\"T1\"] > 1"},
                      {"tabWidgetId", "T1"},
                      {"actions", QJsonArray{QJsonObject{{"kind", "setParameter"}, {"target", "T1"}, {"expression", "T[\"T1\"]"}},
                                             QJsonObject{{"kind", "writePoint"}, {"target", "T1"}},
                                             QJsonObject{{"kind", "triggerButton"}, {"target", "T1"}}}}}}},
    };
    // Widgets 0 and 1 differ only in parseMode, which decides whether the key T1 refers to a
    // point. For charts the curve number matters too: curve 31 of the timing chart is followed
    // although curveCount is 1, while curve 8 of the realtime chart is not. The tables at 6 and 7
    // differ in recordSource, and the first sits in a group box so that the rename has to reach
    // children.
    p.widgets = QJsonArray{
        QJsonObject{{"type", "NumericDisplay"}, {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", "T1"}}}},
        QJsonObject{{"type", "NumericDisplay"}, {"binding", QJsonObject{{"parseMode", "JSON路径"}, {"key", "T1"}}}},
        QJsonObject{{"type", "DigitalTimingChart"},
                    {"properties", QJsonObject{{"curveCount", 1}, {"_curve_31_parseMode", "工程数据点"}, {"_curve_31_key", "T1"},
                                               {"_curve_3_mbPollPeriodParameter", "T1"}}}},
        QJsonObject{{"type", "RealtimeChart"},
                    {"properties", QJsonObject{{"_curve_8_parseMode", "工程数据点"}, {"_curve_8_key", "T1"}}}},
        QJsonObject{{"type", "LineEdit"}, {"properties", QJsonObject{{"parameterName", "T1"}}}},
        QJsonObject{{"type", "PushButton"},
                    {"properties", QJsonObject{{"commandInputs", QJsonArray{QJsonObject{{"inputId", "@data:T1"}},
                                                                            QJsonObject{{"inputId", "@point:T1"}},
                                                                            QJsonObject{{"inputId", "T1"}}}},
                                               {"mbWritePoint", "T1"}}}},
        QJsonObject{{"type", "GroupBox"},
                    {"children", QJsonArray{QJsonObject{
                                     {"type", "DataTable"},
                                     {"properties", QJsonObject{{"recordSource", "points"}, {"recordTriggerPoint", "T1"},
                                                                {"recordColumns", QJsonArray{QJsonObject{{"field", "T1"}},
                                                                                             QJsonObject{{"field", "T2"}}}}}}}}}},
        QJsonObject{{"type", "DataTable"},
                    {"properties", QJsonObject{{"recordSource", "log"}, {"recordTriggerPoint", "T1"}}}},
    };
    return p;
}

} // namespace

class TestReferenceRename : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renamesPointAndEveryReference()
    {
        Project p = sampleProject();
        // The quote inside the new name makes escaping visible. A reference keeps its own quote
        // style, so the name is written T["Temp\"1"] between double quotes but T['Temp"1'] between
        // single ones.
        p.renameDataPoint(QStringLiteral("T1"), QStringLiteral("Temp\"1"));
        const QString n = QStringLiteral("Temp\"1");
        const QJsonArray points = p.logic.value("points").toArray();
        QCOMPARE(points.at(0).toObject().value("name").toString(), n);
        QCOMPARE(points.at(2).toObject().value("name").toString(), QStringLiteral("T1")); // only the first
        // The point got its new name but its binding key did not: under this parseMode the key
        // merely happens to equal the name.
        QCOMPARE(points.at(0).toObject().value("binding").toObject().value("key").toString(), QStringLiteral("T1"));
        QCOMPARE(points.at(1).toObject().value("expression").toString(),
                 QStringLiteral("T[\"Temp\\\"1\"] + T['Temp\"1'] + T[\"T10\"]"));
        QCOMPARE(points.at(3).toObject().value("binding").toObject(),
                 (QJsonObject{{"mbPollEnableParameter", n}, {"mbPollPeriodParameter", "x"}}));
        QCOMPARE(points.at(4).toObject().value("expression").toString(), QStringLiteral("T[\"T1\"] +"));

        const QJsonArray alarms = p.logic.value("alarms").toArray();
        QCOMPARE(alarms.at(0).toObject().value("condition").toString(), QStringLiteral("T[\"Temp\\\"1\"] > 5"));
        QCOMPARE(alarms.at(1).toObject().value("condition").toString(), QString());

        const QJsonObject rule = p.logic.value("rules").toArray().at(0).toObject();
        QCOMPARE(rule.value("condition").toString(), QStringLiteral("T[\"Temp\\\"1\"] > 1"));
        QCOMPARE(rule.value("tabWidgetId").toString(), QStringLiteral("T1"));
        const QJsonArray actions = rule.value("actions").toArray();
        QCOMPARE(actions.at(0).toObject().value("target").toString(), n);
        QCOMPARE(actions.at(0).toObject().value("expression").toString(), QStringLiteral("T[\"Temp\\\"1\"]"));
        QCOMPARE(actions.at(1).toObject().value("target").toString(), n);
        QCOMPARE(actions.at(2).toObject().value("target").toString(), QStringLiteral("T1"));

        const QJsonArray w = p.widgets;
        QCOMPARE(w.at(0).toObject().value("binding").toObject().value("key").toString(), n);
        QCOMPARE(w.at(1).toObject().value("binding").toObject().value("key").toString(), QStringLiteral("T1"));
        QCOMPARE(props(w, 2).value("_curve_31_key").toString(), n);
        QCOMPARE(props(w, 2).value("_curve_3_mbPollPeriodParameter").toString(), n);
        QCOMPARE(props(w, 3).value("_curve_8_key").toString(), QStringLiteral("T1"));
        QCOMPARE(props(w, 4).value("parameterName").toString(), n);
        const QJsonArray inputs = props(w, 5).value("commandInputs").toArray();
        // An "@data:" input comes back with the prefix "@point:", so the rename changes more than
        // the name. A bare T1 without a prefix is no point reference and stays, as the third input
        // shows.
        QCOMPARE(inputs.at(0).toObject().value("inputId").toString(), "@point:" + n);
        QCOMPARE(inputs.at(1).toObject().value("inputId").toString(), "@point:" + n);
        QCOMPARE(inputs.at(2).toObject().value("inputId").toString(), QStringLiteral("T1"));
        QCOMPARE(props(w, 5).value("mbWritePoint").toString(), n);
        const QJsonObject table = w.at(6).toObject().value("children").toArray().at(0).toObject().value("properties").toObject();
        QCOMPARE(table.value("recordTriggerPoint").toString(), n);
        // Only the column whose field equals the old name changes. The extra parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(table.value("recordColumns").toArray(), (QJsonArray{QJsonObject{{"field", n}}, QJsonObject{{"field", "T2"}}}));
        QCOMPARE(props(w, 7).value("recordTriggerPoint").toString(), QStringLiteral("T1"));
    }

    // Renaming a point to its own name must do nothing at all. The ordinary path would still turn
    // "@data:T1" into "@point:T1", which the comparison with a fresh fixture would reveal.
    void renameToSameNameChangesNothing()
    {
        Project p = sampleProject();
        p.renameDataPoint(QStringLiteral("T1"), QStringLiteral("T1"));
        const Project before = sampleProject();
        QCOMPARE(p.toJson(), before.toJson());
    }

    // When a LineEdit has the literal id "@data:T1", the input of that name means the widget and
    // must stay, while "@point:T1" still follows the rename. The LineEdit is put inside a group
    // box, so a look at the top-level widgets alone would miss it.
    void keepsDataInputsWhenLineEditOwnsThatId()
    {
        Project p = sampleProject();
        p.widgets.append(QJsonObject{{"type", "GroupBox"},
                                     {"children", QJsonArray{QJsonObject{{"id", "@data:T1"}, {"type", "LineEdit"}}}}});
        // Called directly, this rewrites references only; renameDataPoint changes the point's own
        // name as well.
        renamePointReferences(p, QStringLiteral("T1"), QStringLiteral("T2"));
        const QJsonArray inputs = props(p.widgets, 5).value("commandInputs").toArray();
        QCOMPARE(inputs.at(0).toObject().value("inputId").toString(), QStringLiteral("@data:T1"));
        QCOMPARE(inputs.at(1).toObject().value("inputId").toString(), QStringLiteral("@point:T2"));
        // The points keep their names.
        QCOMPARE(p.logic.value("points").toArray().at(0).toObject().value("name").toString(), QStringLiteral("T1"));
    }

    void widgetRenameTouchesOnlyWidgetReferences()
    {
        QJsonObject logic = sampleProject().logic;
        renameRuleWidgetReferences(logic, QStringLiteral("T1"), QStringLiteral("btn"));
        const QJsonObject rule = logic.value("rules").toArray().at(0).toObject();
        QCOMPARE(rule.value("tabWidgetId").toString(), QStringLiteral("btn"));
        QCOMPARE(rule.value("condition").toString(), QStringLiteral("T[\"T1\"] > 1"));
        const QJsonArray actions = rule.value("actions").toArray();
        QCOMPARE(actions.at(0).toObject().value("target").toString(), QStringLiteral("T1"));
        QCOMPARE(actions.at(1).toObject().value("target").toString(), QStringLiteral("T1"));
        QCOMPARE(actions.at(2).toObject().value("target").toString(), QStringLiteral("btn"));

        // Without a rules list the object must come back as it was, with no empty "rules" key
        // added.
        QJsonObject noRules{{"points", QJsonArray()}};
        renameRuleWidgetReferences(noRules, QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(noRules, (QJsonObject{{"points", QJsonArray()}}));
    }

    void renamesGroups_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QString>("oldGroup");
        QTest::addColumn<QString>("newGroup");
        QTest::addColumn<QJsonObject>("expected");
        // An undefined group leaves the key out, which is the form expected after a group is
        // deleted. Any other value is stored, even one that is no string.
        const auto point = [](const QJsonValue &group) {
            QJsonObject p{{"name", "p"}};
            if (!group.isUndefined())
                p.insert("group", group);
            return p;
        };
        // Blanks around a name are ignored on both sides: " A " finds the listed "A" as well as
        // the point's "A ".
        QTest::newRow("trimmed names match")
            << QJsonObject{{"dataPointGroups", QJsonArray{"A"}}, {"points", QJsonArray{point("A ")}}} << " A " << "B"
            << QJsonObject{{"dataPointGroups", QJsonArray{"B"}}, {"points", QJsonArray{point("B")}}};
        // B is already listed, so the entry for A is dropped instead of becoming a second B: A, C,
        // B turns into C, B.
        QTest::newRow("merge into listed group")
            << QJsonObject{{"dataPointGroups", QJsonArray{"A", "C", "B"}}, {"points", QJsonArray{point("A"), point("B")}}}
            << "A" << "B"
            << QJsonObject{{"dataPointGroups", QJsonArray{"C", "B"}}, {"points", QJsonArray{point("B"), point("B")}}};
        // An empty new name deletes the group. The point loses its key, the emptied list
        // disappears together with its key, and the group 3, being no string, is left alone.
        QTest::newRow("delete only group")
            << QJsonObject{{"dataPointGroups", QJsonArray{"A"}}, {"points", QJsonArray{point("A"), point(3)}}} << "A" << ""
            << QJsonObject{{"points", QJsonArray{point(QJsonValue::Undefined), point(3)}}};
        // Points are regrouped even when the list lacks the old name, and the new name is not
        // added to the list.
        QTest::newRow("unlisted group still regroups")
            << QJsonObject{{"dataPointGroups", QJsonArray{"X"}}, {"points", QJsonArray{point("A")}}} << "A" << "B"
            << QJsonObject{{"dataPointGroups", QJsonArray{"X"}}, {"points", QJsonArray{point("B")}}};
        QTest::newRow("no lists") << QJsonObject() << "A" << "B" << QJsonObject();
    }
    void renamesGroups()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(QString, oldGroup);
        QFETCH(QString, newGroup);
        QFETCH(QJsonObject, expected);
        Project p;
        p.logic = logic;
        p.renameDataPointGroup(oldGroup, newGroup);
        QCOMPARE(p.logic, expected);
    }
};

QTEST_GUILESS_MAIN(TestReferenceRename)
#include "tst_referencerename.moc"
