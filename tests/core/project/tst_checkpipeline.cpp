/*
 * Feeds small project JSON roots to Project::validateJson in Edit, Load and Strict mode and pins
 * which problems each mode reports, down to the message text. Table slots supply rows of root,
 * mode and expected message, and the matching test slot runs once per row. The remaining tests fix
 * what the check may do to its argument: a refused root stays as it was, and a second pass over an
 * accepted root changes nothing. The last test goes through real files, saving a generated project
 * and reading it back with both loaders.
 */
#include "core/project/project.h"
#include "projecttesthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using vtl::testing::obj;

namespace {

// Builds a chain of widgets with one child per step. The result holds levels GroupBoxes with a
// Label at the bottom, so levels = 2 gives w0 > w1 > w2, where w2 is the Label and three widgets
// lie on the path.
QJsonObject nestedRoot(int levels)
{
    QJsonArray tree{QJsonObject{{"type", "Label"}, {"id", QStringLiteral("w%1").arg(levels)}}};
    // The tree grows from the inside out: each pass wraps the current array in one more GroupBox,
    // so the index counts down and w0 ends up outermost.
    for (int i = levels - 1; i >= 0; --i)
        tree = QJsonArray{QJsonObject{{"type", "GroupBox"}, {"id", QStringLiteral("w%1").arg(i)}, {"children", tree}}};
    return QJsonObject{{"version", "1.5"}, {"widgets", tree}};
}

} // namespace

// Qt Test calls the private slots by name; a slot called X_data fills the table for slot X, so the
// two must be renamed together.
class TestCheckPipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty message means the root must pass, "*" means it must fail with some non-empty text,
    // and other values must match the error exactly.
    void stageMessages_data()
    {
        QTest::addColumn<QJsonObject>("root");
        QTest::addColumn<ProjectCheckMode>("mode");
        QTest::addColumn<QString>("message");
        // Keeps the << order in step with the columns above; Qt Test matches the values to the
        // columns by position and type.
        const auto row = [](const char *name, const char *root, ProjectCheckMode mode, const QString &message) {
            QTest::newRow(name) << obj(root) << mode << message;
        };
        row("edit version number", "{'version':1.5}", ProjectCheckMode::Edit, "ORVP 的字段 version 类型错误");
        // Same root as the row before. Load accepts the numeric version that Edit refuses, so Edit
        // is the stricter mode for field types.
        row("load version number reads 1.0", "{'version':1.5}", ProjectCheckMode::Load, QString());
        row("edit icon number", "{'icon':3}", ProjectCheckMode::Edit, "ORVP 的字段 icon 类型错误");
        row("edit serial baud text", "{'serial':{'baudRate':'9600'}}", ProjectCheckMode::Edit, "serial 的字段 baudRate 类型错误");
        row("load serial baud text", "{'serial':{'baudRate':'9600'}}", ProjectCheckMode::Load, QString());
        row("edit parser config text", "{'serial':{'parserConfig':'x'}}", ProjectCheckMode::Edit,
            "serial 的字段 parserConfig 类型错误");
        // Edit insists on a usable widget ID, while Load takes the same tree in the next row.
        row("edit widget without id", "{'widgets':[{'type':'Label'}]}", ProjectCheckMode::Edit, "控件 ID 无效或重复");
        row("load widget without id", "{'widgets':[{'type':'Label'}]}", ProjectCheckMode::Load, QString());
        row("load widget setting", "{'version':'1.5','widgets':[{'type':'PushButton','id':'b','properties':{'triggerMode':'x'}}]}",
            ProjectCheckMode::Load, "控件 b 的 triggerMode 只能是 单击发送、按住点动、按下即发");
        // The reverse of the type checks: here Edit passes a bad triggerMode that Load refuses, so
        // neither mode's checks contain the other's.
        row("edit skips widget settings", "{'version':'1.5','widgets':[{'type':'PushButton','id':'b','properties':{'triggerMode':'x'}}]}",
            ProjectCheckMode::Edit, QString());
        row("load review rule", "{'version':'1.5','widgets':[{'type':'GaugeMeter','id':'g','properties':{'colorRanges':5}}]}",
            ProjectCheckMode::Load, "g · 颜色区间必须是列表");
        // The widget is bound to point P, but the root has no logic section, so the lookup finds
        // nothing.
        row("load missing bound point", "{'version':'1.5','widgets':[{'type':'NumericDisplay','id':'n','binding':{'parseMode':'工程数据点','key':'P'}}]}",
            ProjectCheckMode::Load, "n 绑定的数据点不存在：P");
        row("edit missing bound point", "{'version':'1.5','widgets':[{'type':'NumericDisplay','id':'n','binding':{'parseMode':'工程数据点','key':'P'}}]}",
            ProjectCheckMode::Edit, QString());
        // The logic stage runs first and already refuses a point whose CAN binding cannot be read.
        row("point can prefix", "{'version':'1.5','logic':{'points':[{'name':'P','binding':{'parseMode':'CAN信号','canId':'123','canStartBit':0,'canBitLength':8,'canPrefix':'zz'}}]}}",
            ProjectCheckMode::Load, "数据点 P 的来源绑定不完整");
        // 16 is one past the top of the accepted range -1 to 15. The message shows that a point's
        // binding is checked like a widget's, under the made-up ID @point:P.
        row("point modbus", "{'version':'1.5','logic':{'points':[{'name':'P','binding':{'parseMode':'Modbus','mbBit':16}}]}}",
            ProjectCheckMode::Load, "控件 @point:P 的 mbBit 必须是 -1–15 的整数");
        // The binding names a parse mode but has no key. Load and Strict refuse it with the same
        // text; Edit lets it through so that a half-finished point can still be opened.
        const char *incompletePoint = "{'version':'1.5','logic':{'points':[{'name':'P','binding':{'parseMode':'键值匹配'}}]}}";
        row("strict incomplete point source", incompletePoint, ProjectCheckMode::Strict, "数据点 P 的来源绑定不完整");
        row("load incomplete point source", incompletePoint, ProjectCheckMode::Load, "数据点 P 的来源绑定不完整");
        // Point a reads b and b reads a. The doubled backslash leaves \' in the text handed to
        // obj, which marks a quote that belongs to the expression and not to the JSON string.
        row("logic rule cycle", "{'version':'1.5','logic':{'points':[{'name':'a','expression':'T[\\'b\\']'},{'name':'b','expression':'T[\\'a\\']'}]}}",
            ProjectCheckMode::Load, "数据点表达式存在循环引用");
        row("edit incomplete point source", incompletePoint, ProjectCheckMode::Edit, QString());
        // The key is present this time, so the binding is complete and the refusal comes from the
        // @all source: a point must have one source.
        row("strict broadcast point source",
            "{'version':'1.5','logic':{'points':[{'name':'P','binding':{'parseMode':'键值匹配','key':'k','sourceCardId':'@all'}}]}}",
            ProjectCheckMode::Strict, "数据点 P · 工程数据点需要唯一来源，可用计算点汇总多路数据");
        // No card serves the point's mode: the routing leaves the card empty and the strict check accepts it.
        row("strict point without serving card",
            "{'version':'1.5','widgets':[{'type':'S7ConfigCard','id':'plc'}],'logic':{'points':[{'name':'P','binding':{'parseMode':'键值匹配','key':'k'}}]}}",
            ProjectCheckMode::Strict, QString());
        row("strict point without any card",
            "{'version':'1.5','logic':{'points':[{'name':'P','binding':{'parseMode':'键值匹配','key':'k'}}]}}",
            ProjectCheckMode::Strict, QString());
        // The rule writes P, whose binding names the card "gone". The rtu card has to be there:
        // with an empty widget tree the routing hands a named card back unchecked, and the rule
        // would raise no error.
        const char *ruleWritesLostPoint =
            "{'version':'1.5','widgets':[{'type':'SerialConfigCard','id':'rtu','properties':{'defaultParser':'modbus'}}],"
            "'logic':{'points':[{'name':'P','binding':{'parseMode':'Modbus','mbArea':'保持寄存器','sourceCardId':'gone'}}],"
            "'rules':[{'name':'R','trigger':'startup','actions':[{'kind':'writePoint','target':'P','expression':'1'}]}]}}";
        // The message nests from the outside in: rule R, then point P, then the routing's own
        // refusal.
        row("rule writes a point of a missing card", ruleWritesLostPoint, ProjectCheckMode::Load,
            "联动规则 R · 数据点 P · 连接 gone 未启用 Modbus 解析");
        row("edit skips rule routes", ruleWritesLostPoint, ProjectCheckMode::Edit, QString());
        // Fixes just the refusal, so the wording for an unknown parser may change without touching
        // this row.
        row("default parser unknown", "{'serial':{'parser':'nope'}}", ProjectCheckMode::Edit, QString("*"));
    }

    void stageMessages()
    {
        QFETCH(QJsonObject, root);
        QFETCH(ProjectCheckMode, mode);
        QFETCH(QString, message);
        // validateJson takes the root by reference and may rewrite it, so it works on a copy and
        // the original remains for the comparison below.
        QJsonObject copy = root;
        QString error;
        const bool ok = Project::validateJson(copy, &error, false, mode);
        if (message == QLatin1String("*")) {
            QVERIFY(!ok);
            QVERIFY(!error.isEmpty());
        } else {
            // The text is compared first, so a mismatch prints the actual error instead of a bare
            // true or false.
            QCOMPARE(error, message);
            QCOMPARE(ok, message.isEmpty());
        }
        // A refused check must leave no half-applied changes behind. Accepted roots are not
        // compared, since a passing check may normalise them.
        if (!ok)
            QCOMPARE(copy, root);
    }

    void depthLimit_data()
    {
        QTest::addColumn<ProjectCheckMode>("mode");
        QTest::newRow("load") << ProjectCheckMode::Load;
        QTest::newRow("strict") << ProjectCheckMode::Strict;
        QTest::newRow("edit") << ProjectCheckMode::Edit;
    }

    // Pins the exact limit: 64 GroupBoxes around a Label pass and 65 fail, in all three modes. The
    // null error pointer also shows that the text is optional.
    void depthLimit()
    {
        QFETCH(ProjectCheckMode, mode);
        QJsonObject ok = nestedRoot(64);
        QVERIFY(Project::validateJson(ok, nullptr, false, mode));
        QJsonObject deep = nestedRoot(65);
        const QJsonObject before = deep;
        QString error;
        QVERIFY(!Project::validateJson(deep, &error, false, mode));
        QCOMPARE(error, QStringLiteral("无效控件树"));
        QCOMPARE(deep, before);
    }

    void passingCheckIsIdempotent_data() { depthLimit_data(); }

    // Starts from an older version number so that the first pass has a chance to rewrite the root.
    // Its result becomes the reference, and the second pass must reproduce it.
    void passingCheckIsIdempotent()
    {
        QFETCH(ProjectCheckMode, mode);
        QJsonObject root = obj("{'version':'1.1','widgets':[{'type':'PushButton','id':'b','properties':{'commandMode':'HEX'}},"
                               "{'type':'LineEdit','id':'e'}]}");
        QVERIFY(Project::validateJson(root, nullptr, false, mode));
        const QJsonObject once = root;
        QVERIFY(Project::validateJson(root, nullptr, false, mode));
        QCOMPARE(root, once);
    }

    // Lists stored as plain strings must still be accepted. The \\n in the source is a JSON
    // escape, so options really holds A and B on two lines.
    void olderListFormsOpenForEditing()
    {
        QJsonObject root = obj("{'version':'1.2','widgets':[{'type':'ComboBox','id':'c','properties':{'options':'A\\nB'}},"
                               "{'type':'DataTable','id':'d','properties':{'recordColumns':'t'}}]}");
        const QJsonObject before = root;
        QString error;
        QVERIFY2(Project::validateJson(root, &error, false, ProjectCheckMode::Load), qPrintable(error));
        // The Load pass may have changed root, so Edit gets the stored form again and not Load's
        // output.
        root = before;
        QVERIFY2(Project::validateJson(root, &error, false, ProjectCheckMode::Edit), qPrintable(error));
        const QJsonObject props = root.value("widgets").toArray().at(0).toObject().value("properties").toObject();
        // Edit must keep the string form. Had it turned options into a list, toString() would
        // return an empty string and the comparison would fail.
        QCOMPARE(props.value("options").toString(), QStringLiteral("A\nB"));
    }

    void savedProjectsLoadAgain()
    {
        // Generated projects: widgets of every catalog type with their defaults.
        Project project;
        QJsonArray widgets;
        int n = 0;
        for (const char *type : {"Label", "PushButton", "ToggleSwitch", "ComboBox", "DataTable", "GaugeMeter",
                                 "NumericDisplay", "LineEdit", "RealtimeChart", "SerialConfigCard", "GroupBox"}) {
            // Braced lists are evaluated left to right, so n++ takes effect before the geometry
            // reads n: widget w0 sits at 1,1 and w1 at 2,2.
            widgets.append(QJsonObject{{"type", type}, {"id", QStringLiteral("w%1").arg(n++)},
                                       {"geometry", QJsonObject{{"x", n}, {"y", n}, {"w", 50}, {"h", 20}}}});
        }
        project.widgets = widgets;
        // The process ID in the name keeps test runs going on at the same time from overwriting
        // each other's file.
        const QString path = QDir::temp().filePath(QStringLiteral("vtl_checkpipeline_%1.orvp").arg(QCoreApplication::applicationPid()));
        QString error;
        QVERIFY2(project.save(path, &error), qPrintable(error));
        Project loaded;
        // Both loaders must accept what save() wrote. They fill the same Project, so the second
        // load also covers reading into an object that already has content.
        QVERIFY2(loadProjectFileForEditing(path, loaded, &error), qPrintable(error));
        QVERIFY2(loadProjectFile(path, loaded, &error), qPrintable(error));
        QFile::remove(path);
    }
};

// Provides main() with a QCoreApplication and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCheckPipeline)
#include "tst_checkpipeline.moc"
