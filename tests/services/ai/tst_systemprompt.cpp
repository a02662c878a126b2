// The system text of a chat request: rules, widget catalogue, selection and the project.
#include "services/ai/aiprompt.h"

#include "common/jsonfixture.h"
#include "core/catalog/widgetmeta.h"
#include "core/command/modbusvalue.h"
#include "core/project/project.h"

#include <QTest>

using namespace vtl;
using vtltest::quoted;

namespace {

// Each heading ends with its line feed, so what section() returns starts at the first character of
// the content. The texts must match the prompt's own headings exactly.
const QString kSelectionHeading = QStringLiteral("## 当前选中控件 ID\n");
const QString kProjectHeading = QStringLiteral("## 当前工程 JSON\n");
const QString kCatalogueHeading = QStringLiteral("## 可用控件目录 (type, 名称, 默认尺寸, 绑定属性: 属性列表)\n");

// The text of one section: from its heading to the blank line before the next one.
QString section(const QString &prompt, const QString &heading)
{
    const qsizetype start = prompt.indexOf(heading);
    // A marker instead of an empty text, so a missing heading cannot pass for an empty section in
    // a comparison.
    if (start < 0)
        return QStringLiteral("<no section>");
    const qsizetype from = start + heading.size();
    // Only a blank line followed by "## " ends a section; other blank lines belong to it. The last
    // section has no such end, and a length of -1 takes everything to the end of the prompt.
    const qsizetype end = prompt.indexOf(QLatin1String("\n\n## "), from);
    return prompt.mid(from, end < 0 ? -1 : end - from);
}

// Text that is no JSON object comes back as an empty object, so a broken project section shows up
// as a failed comparison.
QJsonObject promptProject(const QString &prompt)
{
    return QJsonDocument::fromJson(section(prompt, kProjectHeading).toUtf8()).object();
}

// "key" or "key:A,B,C" for a row with options.
QList<PropDef> rowsOf(const QStringList &specs)
{
    QList<PropDef> rows;
    for (const QString &spec : specs) {
        PropDef def;
        // "mode:A,B,C" gives the key "mode" and the options A, B and C.
        def.key = spec.section(u':', 0, 0);
        // Without this test a bare key would get one empty option, because splitting an empty text
        // yields a list with one empty entry.
        if (spec.contains(u':'))
            def.options = spec.section(u':', 1).split(u',');
        rows.append(def);
    }
    return rows;
}

// Puts the credential keys in every place the stripping is tested on: cards inside a group box and
// inside a tab, a widget of another type, and an object in a table's rows. The note's text holds
// the word "defaultPassword" as a value, which has to survive, since only keys count.
Project mqttProject()
{
    Project project;
    project.appName = QStringLiteral("车间");
    project.widgets = quoted("[{'id':'box','type':'GroupBox','properties':{'title':'g'},'children':["
                             "  {'id':'mqtt1','type':'MqttConfigCard','properties':{'host':'127.0.0.1','port':1883,"
                             "   'defaultUsername':'operator','defaultPassword':'s3cret','clientId':'hmi'}},"
                             "  {'id':'tabs','type':'TabWidget','children':[{'id':'mqtt2','type':'MqttConfigCard',"
                             "   'properties':{'defaultPassword':'deeper'}}]}]},"
                             " {'id':'mqtt3','type':'MqttConfigCard'},"
                             " {'id':'note','type':'Label','properties':{'text':'defaultPassword stays a word',"
                             "  'defaultPassword':'once a card','defaultUsername':'former-user'}},"
                             " {'id':'table','type':'DataTable','properties':{'rows':[{'defaultPassword':'in a row',"
                             "  'cell':1}]}}]")
                          .toArray();
    return project;
}

} // namespace

class TestSystemPrompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesTheSelection_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing selected") << QStringList() << "none";
        QTest::newRow("one") << QStringList{"gauge1"} << "gauge1";
        QTest::newRow("two in selection order") << QStringList{"b", "a"} << "b, a";
        // Guards the way the prompt is put together: with chained arg() calls, a "%3" that came in
        // with an ID would be replaced by a later argument.
        QTest::newRow("placeholders verbatim") << QStringList{"%1", "%3"} << "%1, %3";
    }
    void namesTheSelection()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, text);
        // The project is empty, so the IDs are listed as given even when no widget has them.
        QCOMPARE(section(buildSystemPrompt(Project(), ids), kSelectionHeading), text);
    }

    void writesCatalogueLines_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("line");
        QTest::newRow("bare keys and options")
            << "Mystery" << QStringList{"title", "mode:A,B,C", "unit"}
            << "- Mystery (神秘, default 140x60, bind:none): title, mode=[A|B|C], unit";
        QTest::newRow("value property") << "Label" << QStringList{"text"}
                                        << "- Label (神秘, default 140x60, bind:text): text";
        // _curve_1_name and _curve_12_key drop out, as curve 0 shows the pattern for them.
        // my_curve_1 stays because the curve prefix is not at its start, and a curve 0 row keeps
        // its options.
        QTest::newRow("curve 0 stands for all curves")
            << "Chart"
            << QStringList{"_curve_0_name", "_curve_1_name", "_curve_12_key", "my_curve_1", "_curve_0_parseMode:json,Modbus"}
            << "- Chart (神秘, default 140x60, bind:none): _curve_0_name, my_curve_1, _curve_0_parseMode=[json|Modbus]";
        // The line still ends in a colon and a space when there is nothing to list.
        QTest::newRow("no properties") << "Empty" << QStringList() << "- Empty (神秘, default 140x60, bind:none): ";
        QTest::newRow("placeholders in names stay") << "T%2" << QStringList{"%1"}
                                                    << "- T%2 (神秘, default 140x60, bind:none): %1";
    }
    void writesCatalogueLines()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, rows);
        QFETCH(QString, line);
        // Display name and size are the same for all rows, so the expected lines differ only in
        // type, bound property and property list.
        const WidgetMeta meta = makeWidgetMeta(type, QStringLiteral("神秘"), 0, QString(), 140, 60, rowsOf(rows), 30, 20, false);
        QCOMPARE(aiCatalogueLine(meta), line);
    }

    void listsTheWholeCatalog()
    {
        const QString prompt = buildSystemPrompt(Project(), {});
        QStringList lines;
        // The expected text comes from aiCatalogueLine() itself, so this checks that the prompt
        // holds every entry in catalogue order; the form of a line is checked by
        // writesCatalogueLines().
        for (const WidgetMeta &meta : widgetCatalog())
            lines.append(aiCatalogueLine(meta));
        // Keeps the comparison below from passing on an empty or nearly empty catalogue.
        QVERIFY(lines.size() > 20);
        QCOMPARE(section(prompt, kCatalogueHeading), lines.join(u'\n'));
        const WidgetMeta *gauge = findWidgetMeta("GaugeMeter");
        QVERIFY(gauge);
        QVERIFY(aiCatalogueLine(*gauge).startsWith(
            QStringLiteral("- GaugeMeter (%1, default %2x%3, bind:value): ")
                .arg(gauge->displayName, QString::number(gauge->defaultWidth), QString::number(gauge->defaultHeight))));
    }

    void namesModbusTypesAndRegisterOrders()
    {
        const QString prompt = buildSystemPrompt(Project(), {});
        QVERIFY(prompt.contains(QStringLiteral("uint16/int16/uint32/int32/float32/uint64/int64/float64")));
        QVERIFY(prompt.contains(QStringLiteral("大端(AB CD) / 小端(CD AB) / 大端字节交换(BA DC) / 小端字节交换(DC BA)")));
        // The type names above are a fixed text of eight. A type added to the encoder fails here
        // until that text and the prompt are looked at again.
        QCOMPARE(CommandEncoder::modbusDataTypeNames().size(), 8);
        QVERIFY(prompt.contains(QStringLiteral("```vtl-patch")));
        // An empty project and selection bring in no such text, so one found here would be a
        // placeholder left unfilled.
        QVERIFY(!prompt.contains(QStringLiteral("%4")));
        QVERIFY(!prompt.contains(QStringLiteral("%5")));
        const qsizetype rules = prompt.indexOf(QStringLiteral("## 回复准则\n"));
        const qsizetype catalogue = prompt.indexOf(kCatalogueHeading);
        const qsizetype selection = prompt.indexOf(kSelectionHeading);
        const qsizetype project = prompt.indexOf(kProjectHeading);
        // A missing heading has position -1 and breaks this chain, so it checks presence as well
        // as order. The rules must also have some text before them.
        QVERIFY(rules > 0 && rules < catalogue && catalogue < selection && selection < project);
        // The line feed in the pattern ties the number to the start of a line, so rule 1 is not
        // found inside "11. ".
        for (int rule = 1; rule <= 13; ++rule)
            QVERIFY2(prompt.indexOf(QStringLiteral("\n%1. ").arg(rule), rules) > rules, qPrintable(QString::number(rule)));
    }

    void leavesMqttCredentialsOut()
    {
        const Project project = mqttProject();
        const QJsonArray before = project.widgets;
        const QString prompt = buildSystemPrompt(project, {"mqtt1"});
        // Building the prompt must leave the caller's project alone: the credentials are taken out
        // of what is sent, not out of the open project.
        QCOMPARE(project.widgets, before);
        // These checks search the whole prompt, not only the project section. The fixed prompt
        // text must therefore not use these words either, or they fail with nothing leaked.
        QVERIFY(!prompt.contains(QStringLiteral("s3cret")));
        QVERIFY(!prompt.contains(QStringLiteral("deeper")));
        QVERIFY(!prompt.contains(QStringLiteral("operator")));
        // A widget whose type is no longer the card's (a proposal changed it) keeps no
        // credentials either, nor does any object inside a widget's properties.
        QVERIFY(!prompt.contains(QStringLiteral("once a card")));
        QVERIFY(!prompt.contains(QStringLiteral("former-user")));
        QVERIFY(!prompt.contains(QStringLiteral("in a row")));

        const QJsonArray sent = promptProject(prompt).value("widgets").toArray();
        // Host, port and client ID stay, so only the credential keys may go. The card mqtt3, which
        // had no properties, gets an empty object, while the table's row keeps its other cell.
        const QJsonArray expected =
            quoted("[{'id':'box','type':'GroupBox','properties':{'title':'g'},'children':["
                   "  {'id':'mqtt1','type':'MqttConfigCard','properties':{'host':'127.0.0.1','port':1883,'clientId':'hmi'}},"
                   "  {'id':'tabs','type':'TabWidget','children':[{'id':'mqtt2','type':'MqttConfigCard','properties':{}}]}]},"
                   " {'id':'mqtt3','type':'MqttConfigCard','properties':{}},"
                   " {'id':'note','type':'Label','properties':{'text':'defaultPassword stays a word'}},"
                   " {'id':'table','type':'DataTable','properties':{'rows':[{'cell':1}]}}]")
                .toArray();
        QCOMPARE(sent, expected);
        QCOMPARE(stripMqttCredentials(before), expected);
    }

    void strippingKeepsOddTreesWhole()
    {
        // Elements of the wrong kind become objects; children of the wrong kind become arrays.
        // Credentials go by their key whatever the type, and a widget without properties
        // gets none; a property of another kind stays as it is.
        const QJsonArray odd = quoted("[5,{'type':'MqttConfigCard','properties':7,'children':{'a':1}},"
                                      "{'type':'mqttconfigcard','properties':{'defaultPassword':'gone'}},"
                                      "{'type':'Label','defaultUsername':'top','properties':'text'},{'type':'Label'}]")
                                   .toArray();
        // Five elements go in and five come out in the same order: the 5 turns into an empty
        // object and is not dropped. The defaultUsername that stands beside the type, outside the
        // properties, goes too.
        QCOMPARE(stripMqttCredentials(odd),
                 quoted("[{},{'type':'MqttConfigCard','properties':{},'children':[]},"
                        "{'type':'mqttconfigcard','properties':{}},{'type':'Label','properties':'text'},"
                        "{'type':'Label'}]")
                     .toArray());
    }

    void stripsCardsAtAnyDepth()
    {
        // A chain of group boxes with a card at depth 100 and one far deeper.
        auto card = [](const char *id) {
            return QJsonObject{{"id", id},
                               {"type", "MqttConfigCard"},
                               {"properties", QJsonObject{{"host", "h"}, {"defaultPassword", "s3cret"}}}};
        };
        QJsonArray level{card("deepest")};
        // Builds from the inside out, so g1000 is made first and g1 ends up outermost. The shallow
        // card becomes a child of g100, next to g101.
        for (int depth = 1000; depth > 0; --depth) {
            if (depth == 100)
                level.append(card("shallow"));
            level = QJsonArray{QJsonObject{{"id", QStringLiteral("g%1").arg(depth)}, {"type", "GroupBox"},
                                           {"children", level}}};
        }
        const QJsonArray stripped = stripMqttCredentials(level);
        // The result is searched as text because each box adds two levels, an array and an object.
        // That makes about 2000, more than Qt's JSON parser reads back.
        const QByteArray text = QJsonDocument(stripped).toJson(QJsonDocument::Compact);
        QVERIFY(!text.contains("s3cret"));
        // Only the shallow card is required to survive. What becomes of the deepest one is left
        // open, as long as its password does not appear.
        QVERIFY(text.contains("\"shallow\""));
        QVERIFY(text.contains("\"host\":\"h\""));
    }

    void sendsTheProjectAsOneSortedLine()
    {
        Project project = mqttProject();
        // The name carries placeholders and a line feed: the first must not be filled in, the
        // second must reach the JSON as an escape for the text to stay on one line.
        project.appName = QStringLiteral("线 %2 %1 %3\n第二行");
        project.enumTables = QJsonObject{{"zeta", "0=%2"}, {"alpha", "1=%1"}};
        // A send setting in the form the designer holds it, which the file writer would move.
        project.widgets.append(quoted("{'id':'btn','type':'PushButton','properties':{'text':'%3','commandMode':'Modbus',"
                                      "'mbWritePoint':'p1','commandTargetId':'card1'}}")
                                   .toObject());
        const QString prompt = buildSystemPrompt(project, {"%2"});

        // Nothing may follow the project, since section() would take any trailing text as part of
        // the JSON.
        QVERIFY(prompt.endsWith(section(prompt, kProjectHeading)));
        const QString json = section(prompt, kProjectHeading);
        QVERIFY(!json.contains(u'\n'));
        QVERIFY(json.startsWith(u'{') && json.endsWith(u'}'));
        const QJsonObject sent = promptProject(prompt);
        // Parsing and writing again gives the same text, which proves the compact form with sorted
        // keys and no stray characters.
        QCOMPARE(QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Compact)), json);
        QVERIFY(json.indexOf(QLatin1String("\"alpha\"")) < json.indexOf(QLatin1String("\"zeta\"")));
        QVERIFY(json.indexOf(QLatin1String("\"appName\"")) < json.indexOf(QLatin1String("\"canvas\"")));

        QCOMPARE(sent.value("appName").toString(), project.appName);
        QCOMPARE(sent.value("enumTables").toObject(), project.enumTables);
        QCOMPARE(sent.value("widgets").toArray(), stripMqttCredentials(project.widgets));
        // toJson() gives the file's form of the widgets, so they are replaced by the stripped ones
        // in the designer's form; all other members must equal what a saved project has.
        QJsonObject root = project.toJson();
        root.insert("widgets", stripMqttCredentials(project.widgets));
        QCOMPARE(sent, root);
        QCOMPARE(section(prompt, kSelectionHeading), QStringLiteral("%2"));
    }
};

// Runs without a GUI application, so the tests need no display and must not create widgets or
// pixmaps.
QTEST_GUILESS_MAIN(TestSystemPrompt)
#include "tst_systemprompt.moc"
