/*
 * Exercises Project::validateJson on small hand-built documents, and the widget tree helpers
 * forEachWidget, editWidgetTree and widgetTreeDepthWithin on hand-built trees. The validation
 * tests pin the exact error text, what the check writes back into the JSON it is given, and how
 * the answer depends on the check mode. Because validateJson can rewrite its argument, tests that
 * need the original keep a const root and pass a copy. The tests share no state, so they can run
 * alone or in any order.
 */
#include "core/catalog/bitprofile.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "projecttesthelpers.h"

#include <QJsonArray>
#include <QTest>

using namespace vtl;

class TestProjectChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a document with the exact error text expected for it; an empty message means
    // the document must be accepted. Texts are compared whole, so a wording changed in the checks
    // has to be changed here too.
    void refusesDocumentLevelProblems_data()
    {
        QTest::addColumn<QJsonObject>("root");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty root") << QJsonObject() << QString();
        QTest::newRow("app name null") << QJsonObject{{"appName", QJsonValue()}} << "应用名称必须是文本";
        QTest::newRow("bit profiles array") << QJsonObject{{"bitProfiles", QJsonArray()}} << "bitProfiles 必须是对象";
        QTest::newRow("bit profiles empty") << QJsonObject{{"bitProfiles", QJsonObject()}} << QString();
        // The expected text is taken from checkBitProfiles itself, so the row checks that its
        // message is passed on unchanged, not how it is worded.
        QTest::newRow("bit profile unsound")
            << QJsonObject{{"bitProfiles", QJsonObject{{"P", 5}}}}
            << checkBitProfiles(QJsonObject{{"P", 5}});
        QTest::newRow("canvas array") << QJsonObject{{"canvas", QJsonArray()}} << "画布配置必须是对象";
        const auto canvas = [](const char *key, const QJsonValue &v) {
            return QJsonObject{{"canvas", QJsonObject{{key, v}}}};
        };
        // The grid rows mark the edges of the range: 1000 is still accepted, while 1001 and 0 are
        // refused.
        QTest::newRow("grid 1000") << canvas("gridSize", 1000) << QString();
        QTest::newRow("grid 1001") << canvas("gridSize", 1001) << "无效画布参数: gridSize";
        QTest::newRow("grid 0") << canvas("gridSize", 0) << "无效画布参数: gridSize";
        // JSON has a single number type, so a whole number written as 800.0 must count as an
        // integer; only a real fraction such as 800.5 is refused.
        QTest::newRow("width 800.0") << canvas("width", 800.0) << QString();
        QTest::newRow("width 800.5") << canvas("width", 800.5) << "无效画布参数: width";
        QTest::newRow("height text") << canvas("height", "600") << "无效画布参数: height";
        QTest::newRow("height 10000") << canvas("height", 10000) << "无效画布参数: height";
        // Both values are bad and only one is reported. QJsonObject sorts its keys, so height
        // comes first in the object; expecting width shows that the order of the checks decides,
        // not the order of the keys.
        QTest::newRow("width before height")
            << QJsonObject{{"canvas", QJsonObject{{"height", 0}, {"width", 0}}}} << "无效画布参数: width";
        QTest::newRow("serial text") << QJsonObject{{"serial", "COM1"}} << "串口配置必须是对象";
        QTest::newRow("templates array") << QJsonObject{{"frameTemplates", QJsonArray()}} << "帧格式模板列表必须是对象";
        QTest::newRow("default template missing")
            << QJsonObject{{"version", "1.3"}, {"serial", QJsonObject{{"receiveFrameTemplateId", "t9"}}}}
            << "工程默认 引用的帧格式模板不存在：t9";
        QTest::newRow("enum tables array") << QJsonObject{{"version", "1.4"}, {"enumTables", QJsonArray()}}
                                           << "工程枚举表必须是对象";
        QTest::newRow("enum name with blank")
            << QJsonObject{{"version", "1.4"}, {"enumTables", QJsonObject{{"Pumps ", "1=开"}}}}
            << "枚举表需要有效的名称和映射文本";
        QTest::newRow("enum text not a string")
            << QJsonObject{{"version", "1.4"}, {"enumTables", QJsonObject{{"Pumps", 1}}}} << "枚举表需要有效的名称和映射文本";
        QTest::newRow("enum mapping bad line")
            << QJsonObject{{"version", "1.4"}, {"enumTables", QJsonObject{{"Pumps", "1=开\n\nx"}}}}
            << "Pumps · 枚举映射第 3 行无效：使用 数值=文字|#RRGGBB，数值不能重复";
        QTest::newRow("logic array") << QJsonObject{{"version", "1.5"}, {"logic", QJsonArray()}}
                                     << "工程数据与报警配置必须是对象";
        const auto groups = [](const QJsonValue &list) {
            return QJsonObject{{"version", "1.3"}, {"logic", QJsonObject{{"dataPointGroups", list}}}};
        };
        QTest::newRow("groups text") << groups("a") << "工程分类名单必须是字符串列表";
        // Names are compared after trimming, so these two entries are the same name.
        QTest::newRow("groups repeat after trim") << groups(QJsonArray{"泵", " 泵 "}) << "分类名称不能为空或重复";
        QTest::newRow("groups blank") << groups(QJsonArray{"  "}) << "分类名称不能为空或重复";
        // An entry that is no string gets the same message as a blank name, not the one for a list
        // of the wrong type.
        QTest::newRow("groups number") << groups(QJsonArray{3}) << "分类名称不能为空或重复";
        QTest::newRow("groups fine") << groups(QJsonArray{"泵", "阀"}) << QString();
    }
    void refusesDocumentLevelProblems()
    {
        QFETCH(QJsonObject, root);
        QFETCH(QString, message);
        // Document-level rules hold in all three modes, so each row must give the same answer and
        // the same text in each of them.
        for (ProjectCheckMode mode : {ProjectCheckMode::Load, ProjectCheckMode::Strict, ProjectCheckMode::Edit}) {
            QJsonObject copy = root;
            QString error;
            QCOMPARE(Project::validateJson(copy, &error, false, mode), message.isEmpty());
            QCOMPARE(error, message);
            // The error pointer is optional: with nullptr the answer must stay the same. The copy
            // has already been through one check here, so a second pass over it must not change
            // the answer either.
            QVERIFY(Project::validateJson(copy, nullptr, false, mode) == message.isEmpty());
        }
    }

    void failedCheckLeavesRootAsGiven()
    {
        // A button in the wrapped form, which a successful check would rewrite. That makes the
        // comparison at the end meaningful: a rewrite leaking out of a failed check would show up
        // in copy.
        const QJsonObject wrapped{
            {"id", "b"}, {"type", "PushButton"},
            {"properties", QJsonObject{{"commandMode", "requiresSendConfiguration"},
                                       {"sendConfiguration", QJsonObject{{"commandMode", "Modbus"}}}}}};
        // Version 1.3 is declared but an enum table needs 1.4, so the check fails for a reason
        // that has nothing to do with the widget.
        const QJsonObject root{{"version", "1.3"}, {"widgets", QJsonArray{wrapped}},
                               {"enumTables", QJsonObject{{"A", "1=a"}}}};
        QJsonObject copy = root;
        QString error;
        QVERIFY(!Project::validateJson(copy, &error, false, ProjectCheckMode::Load));
        QCOMPARE(error, QStringLiteral("此工程需要使用 ORVP 1.4 格式"));
        QCOMPARE(copy, root);
    }

    void storesMemoryFormOnSuccessOnly()
    {
        // The stored form: the outer commandMode is a placeholder and the real mode, Modbus, sits
        // inside sendConfiguration.
        const QJsonObject wrapped{
            {"id", "b"}, {"type", "PushButton"},
            {"properties", QJsonObject{{"commandMode", "requiresSendConfiguration"}, {"mbWritePoint", "SP"},
                                       {"sendConfiguration", QJsonObject{{"commandMode", "Modbus"}}}}}};
        for (ProjectCheckMode mode : {ProjectCheckMode::Load, ProjectCheckMode::Edit}) {
            QJsonObject root{{"version", "1.0"}, {"widgets", QJsonArray{wrapped}}, {"extra", 1}};
            QString error;
            QVERIFY2(Project::validateJson(root, &error, false, mode), qPrintable(error));
            const QJsonObject props = root.value("widgets").toArray().at(0).toObject().value("properties").toObject();
            // The inner mode has replaced the placeholder, sendConfiguration is gone and the
            // unrelated mbWritePoint is kept. The parentheses around the expected object keep the
            // commas in its braces from splitting the macro's arguments.
            QCOMPARE(props, (QJsonObject{{"commandMode", "Modbus"}, {"mbWritePoint", "SP"}}));
            // Only the widget's form changes: the declared version is not raised, and a top-level
            // key the format does not know stays in place.
            QCOMPARE(root.value("version").toString(), QStringLiteral("1.0"));
            QCOMPARE(root.value("extra").toInt(), 1);
        }
    }

    void checksS7ReferencesOutsideEditMode()
    {
        // The address and type are filled in and only the card plc9 is absent, so the reference is
        // the one thing left to complain about.
        const QJsonObject binding{{"parseMode", "S7"}, {"sourceCardId", "plc9"},
                                  {"s7", QJsonObject{{"address", "DB1.DBD0"}, {"dataType", "REAL"}}}};
        const QJsonObject root{{"version", "1.1"},
                               {"widgets", QJsonArray{QJsonObject{{"id", "v"}, {"type", "NumericDisplay"}, {"binding", binding}}}}};
        // The reference check names the missing card before the S7 check does.
        const QString missing = QStringLiteral("连接引用不存在：plc9");
        for (ProjectCheckMode mode : {ProjectCheckMode::Load, ProjectCheckMode::Strict}) {
            QJsonObject copy = root;
            QString error;
            QVERIFY(!Project::validateJson(copy, &error, false, mode));
            QCOMPARE(error, missing);
            // With the third argument true the same document passes in the same mode, so that flag
            // is what lets an unresolved reference through.
            QVERIFY2(Project::validateJson(copy, &error, true, mode), qPrintable(error));
        }
        QJsonObject copy = root;
        // Edit mode accepts the missing card even with the flag false, so a half-finished project
        // can still be opened and repaired.
        QVERIFY(Project::validateJson(copy, nullptr, false, ProjectCheckMode::Edit));

        // A device point's S7 source is checked like a widget's.
        const QJsonObject withPoint{
            {"version", "1.3"},
            {"logic", QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"binding", binding}}}}}}};
        copy = withPoint;
        QString error;
        QVERIFY(!Project::validateJson(copy, &error, false, ProjectCheckMode::Load));
        QCOMPARE(error, missing);
    }

    void walksWidgetsInPreOrder()
    {
        // Besides nested widgets the tree holds two malformed entries: an array element that is no
        // object, and a children value that is no array.
        const QJsonArray tree{
            QJsonObject{{"id", "a"}, {"children", QJsonArray{QJsonObject{{"id", "a1"}},
                                                             QJsonObject{{"id", "a2"}, {"children", QJsonArray{QJsonObject{{"id", "a21"}}}}}}}},
            "not an object",
            QJsonObject{{"id", "b"}, {"children", "not an array"}},
        };
        QStringList seen;
        QVERIFY(forEachWidget(tree, [&](const QJsonObject &w) {
            seen.append(w.value("id").toString());
            return true;
        }));
        // A parent comes before its children and a whole subtree before the next sibling. The text
        // entry is visited as an empty object, hence the empty id, and b's malformed children
        // count as none.
        QCOMPARE(seen, (QStringList{"a", "a1", "a2", "a21", "", "b"}));
        seen.clear();
        // Returning false from the callback ends the whole walk and becomes the result: after a2
        // neither its child a21 nor the later sibling b is visited.
        QVERIFY(!forEachWidget(tree, [&](const QJsonObject &w) {
            seen.append(w.value("id").toString());
            return w.value("id").toString() != "a2";
        }));
        QCOMPARE(seen, (QStringList{"a", "a1", "a2"}));
    }

    void editsTreeWidgetBeforeChildren()
    {
        const QJsonArray tree{
            QJsonObject{{"id", "a"}, {"children", QJsonArray{QJsonObject{{"id", "a1"}}, QJsonObject{{"id", "a2"}}}}},
            QJsonObject{{"id", "b"}},
        };
        QStringList seen;
        // The callback's return value says whether it changed the widget. With false everywhere
        // the result must equal the input.
        const QJsonArray same = editWidgetTree(tree, [&](QJsonObject &w) {
            seen.append(w.value("id").toString());
            return false;
        });
        QCOMPARE(seen, (QStringList{"a", "a1", "a2", "b"}));
        QCOMPARE(same, tree);

        const QJsonArray edited = editWidgetTree(tree, [](QJsonObject &w) {
            if (w.value("id").toString() != "a2")
                return false;
            w.insert("mark", true);
            return true;
        });
        // The edit was made on a nested copy, so it must be carried up through the parent into the
        // returned tree, while the siblings a1 and b stay as they were.
        const QJsonArray children = edited.at(0).toObject().value("children").toArray();
        QCOMPARE(children.at(1).toObject().value("mark"), QJsonValue(true));
        QCOMPARE(children.at(0), tree.at(0).toObject().value("children").toArray().at(0));
        QCOMPARE(edited.at(1), tree.at(1));

        // Levels below the limit are left as they are.
        QJsonArray deep{QJsonObject{{"id", "bottom"}}};
        // Each pass wraps the tree in one more parent, so the outermost widget has id 64, the
        // innermost wrapper id 0, and bottom lies 65 levels down.
        for (int i = 0; i < 65; ++i)
            deep = QJsonArray{QJsonObject{{"id", QString::number(i)}, {"children", deep}}};
        seen.clear();
        editWidgetTree(deep, [&](QJsonObject &w) {
            seen.append(w.value("id").toString());
            return false;
        });
        // Levels 0 to 64 are visited, which is 65 widgets; bottom at level 65 is past the limit.
        QCOMPARE(seen.size(), 65);
        QVERIFY(!seen.contains("bottom"));
    }

    void measuresDepthInChildrenLevels()
    {
        QJsonObject leaf{{"children", QJsonArray()}};
        QJsonArray tree{leaf};
        // The leaf brings one children array and the loop adds 63 around it, 64 in all. The
        // top-level array is not counted.
        for (int i = 0; i < 63; ++i)
            tree = QJsonArray{QJsonObject{{"children", tree}}};
        // The deepest (empty) children array sits at level 64.
        QVERIFY(widgetTreeDepthWithin(tree));
        // One more wrapper makes 65 levels: too deep for the default limit, but accepted when 65
        // is passed explicitly.
        QVERIFY(!widgetTreeDepthWithin(QJsonArray{QJsonObject{{"children", tree}}}));
        QVERIFY(widgetTreeDepthWithin(QJsonArray{QJsonObject{{"children", tree}}}, 65));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it; without that the test would not link.
QTEST_GUILESS_MAIN(TestProjectChecks)
#include "tst_projectchecks.moc"
