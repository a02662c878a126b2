/*
 * Checks that a project survives saving and opening: the bytes written after a reopen must equal
 * the bytes written before it. Projects come from a seeded random generator built on the widget
 * catalog, from each catalog kind with its new-widget properties, and from short JSON texts. A
 * project is saved, loaded for editing and saved again; generated ones that pass the stricter
 * checks are also loaded as the runtime does and exported. Stored fixture files and one hand-made
 * S7 card go through validateJson alone, in different check modes.
 */
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/project/formatversion.h"
#include "core/project/project.h"

#include "projecttesthelpers.h"
#include "common/englishtable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vtl;
using namespace vtl::testing;

namespace {

// Property keys that name other parts of the project; random text there only
// produces projects that fail the reference checks, so they keep their defaults.
bool namesSomething(const QString &key)
{
    // Keys the suffix rules below would not all catch, such as parameterName and enumTable.
    static const QStringList exact{QStringLiteral("parameterName"), QStringLiteral("enumTable"),
                                   QStringLiteral("sendValueExpression"), QStringLiteral("recordTriggerPoint")};
    // The match is case-sensitive: commandTargetId ends in "Id" and keeps its default, while a key
    // ending in lower-case "id" would still get random text.
    return exact.contains(key) || key.endsWith(QLatin1String("Id")) || key.endsWith(QLatin1String("Ids"))
        || key.endsWith(QLatin1String("Point")) || key.endsWith(QLatin1String("Endpoint"))
        || key.endsWith(QLatin1String("Expression")) || key.startsWith(QLatin1String("_curve"));
}

// Seeded generator of projects built from the widget catalog: every choice is
// one a user can make in the property panel, so most of them pass every check.
class ProjectGenerator
{
public:
    // The same seed gives the same project, so the seed number in a failure message is enough to
    // reproduce it.
    explicit ProjectGenerator(quint32 seed) : m_random(seed) {}

    // Call it once per generator: m_points and m_next are not reset, so a second call would start
    // from the names and ids of the first. Each field draws from the same random sequence, so
    // adding or moving a draw changes the projects of all seeds.
    Project generate()
    {
        Project project;
        project.appName = pick({QStringLiteral("上位机"), QStringLiteral("Line \"A\""), QStringLiteral("泵站\n2")});
        // bounded excludes its limit, so the width runs from 800 to 1599, the height from 600 to
        // 1199 and the grid from 5 to 24.
        project.canvasWidth = 800 + bounded(800);
        project.canvasHeight = 600 + bounded(600);
        project.gridSize = 5 + bounded(20);
        // Must come before the widgets: it fills m_points, from which their bindings pick a name.
        project.logic = generateLogic();
        if (chance(3))
            project.enumTables.insert(QStringLiteral("States"), QStringLiteral("0=停止\n1=运行"));
        const int count = 3 + bounded(20);
        QJsonArray widgets;
        // m_next also counts nested widgets, so the total can pass count. With count 5 and four
        // widgets made, a container with two children brings it to seven.
        while (m_next < count)
            widgets.append(generateWidget(0));
        project.widgets = widgets;
        return project;
    }

private:
    // Gives 0 to n - 1 and expects a positive n; a negative one would turn into a huge unsigned
    // limit.
    int bounded(int n) { return int(m_random.bounded(quint32(n))); }
    bool chance(int oneIn) { return bounded(oneIn) == 0; }
    // The list must not be empty, since there would be no index to pick.
    QString pick(const QStringList &values) { return values.at(bounded(int(values.size()))); }

    QJsonObject generateLogic()
    {
        QJsonArray points;
        const int count = bounded(6);
        for (int i = 0; i < count; ++i) {
            QJsonObject point{{QStringLiteral("name"), QStringLiteral("P%1").arg(i)}};
            if (chance(2))
                point.insert(QStringLiteral("group"), pick({QStringLiteral("泵"), QStringLiteral("Tank 1")}));
            // An expression refers only to points made before it, so there are no cycles and no
            // unknown names: P3 can use P0, P1 or P2. The first point has none before it and gets
            // an initial value instead.
            if (i > 0 && chance(2))
                point.insert(QStringLiteral("expression"), QStringLiteral("T[\"P%1\"] * 2 + 1").arg(bounded(i)));
            else
                point.insert(QStringLiteral("initialValue"), chance(2) ? QJsonValue(bounded(100)) : QJsonValue(true));
            points.append(point);
            m_points.append(point.value(QStringLiteral("name")).toString());
        }
        // Without points the logic is an empty object, with no empty "points" array in it.
        return points.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("points"), points}};
    }

    // Gives a value that fits the property's kind and range, or the default where a random one
    // would not make sense.
    QJsonValue randomValue(const PropDef &def)
    {
        switch (def.kind) {
        case PropKind::Switch:
            return chance(2);
        // Without limits the range is 0 to 100. For 1 to 65535 the span is 65534, and the added 1
        // makes the maximum reachable. The cap of 100000 keeps the conversion to int within range,
        // so a wider property is tried only near its low end.
        case PropKind::Integer: {
            const double low = def.minimum.value_or(0);
            const double span = qMin(def.maximum.value_or(low + 100) - low, 100000.0);
            return low + bounded(int(span) + 1);
        }
        // Splits the range into 1000 steps with both ends included: for 0 to 5 a draw of 500 gives
        // 2.5.
        case PropKind::Decimal: {
            const double low = def.minimum.value_or(0);
            const double high = def.maximum.value_or(low + 100);
            return low + (high - low) * bounded(1001) / 1000.0;
        }
        case PropKind::Choice:
            return def.options.isEmpty() ? def.defaultValue : QJsonValue(pick(def.options));
        // Padded to six hex digits, so 255 becomes #0000ff and not #ff.
        case PropKind::Color:
            return QStringLiteral("#%1").arg(bounded(0x1000000), 6, 16, QLatin1Char('0'));
        case PropKind::Text:
        case PropKind::MultilineText:
            // A text property whose default is no string keeps it, so that the generator does not
            // change the type of the stored value.
            if (namesSomething(def.key) || !def.defaultValue.isString())
                return def.defaultValue;
            // Quotes, a backslash, a line break, non-ASCII characters and the empty text are the
            // cases where writing and reading JSON could differ.
            return pick({QStringLiteral("温度"), QStringLiteral("a \"quoted\" \\ text"), QStringLiteral("line1\nline2"),
                         QString()});
        case PropKind::SendContent:
        case PropKind::Structured:
            return def.defaultValue;
        }
        // Reached only for a kind without a case above; it gives every path a return value.
        return def.defaultValue;
    }

    // Makes one widget and, for a container, its children by recursion. The id is taken before the
    // children are made, so ids are unique and a parent has a lower number than its children.
    QJsonObject generateWidget(int depth)
    {
        const QList<WidgetMeta> &catalog = widgetCatalog();
        const WidgetMeta &meta = catalog.at(bounded(int(catalog.size())));
        const QString id = QStringLiteral("w%1").arg(m_next++);
        QJsonObject properties;
        for (const PropDef &def : meta.props) {
            // About half of the properties are left out, so both stored values and missing ones go
            // through the round trip.
            if (chance(2))
                continue;
            const QJsonValue value = randomValue(def);
            // A default can be without a value; such a property is left out rather than stored as
            // null.
            if (!value.isUndefined() && !value.isNull())
                properties.insert(def.key, value);
        }
        // The size starts at the kind's minimum and adds 0 to 199, so it is never below what the
        // catalog allows.
        QJsonObject widget{{QStringLiteral("type"), meta.type},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("geometry"),
                            QJsonObject{{QStringLiteral("x"), bounded(1000)},
                                        {QStringLiteral("y"), bounded(700)},
                                        {QStringLiteral("w"), meta.minWidth + bounded(200)},
                                        {QStringLiteral("h"), meta.minHeight + bounded(200)}}}};
        if (!properties.isEmpty())
            widget.insert(QStringLiteral("properties"), properties);
        // Only a kind with a value property can show a data point, and m_points must hold a name
        // before pick is called.
        if (!meta.valueProperty().isEmpty() && !m_points.isEmpty() && chance(2)) {
            widget.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("工程数据点")},
                                                                 {QStringLiteral("key"), pick(m_points)}});
        }
        // Containers at depths 0 to 2 get a children array, possibly an empty one, so nesting ends
        // at depth 3 and the recursion always stops.
        if (meta.container && depth < 3) {
            QJsonArray children;
            const int count = bounded(3);
            for (int i = 0; i < count; ++i)
                children.append(generateWidget(depth + 1));
            widget.insert(QStringLiteral("children"), children);
        }
        return widget;
    }

    QRandomGenerator m_random;
    // Names of the points made by generateLogic, kept as targets for widget bindings.
    QStringList m_points;
    // The number for the next id, and at the same time the count of widgets made so far, nested
    // ones included.
    int m_next = 0;
};

// Takes root by value because validateJson may rewrite it; the caller goes on comparing its own
// root with reopened projects.
bool passes(QJsonObject root, ProjectCheckMode mode, QString *error = nullptr)
{
    return Project::validateJson(root, error, false, mode);
}

} // namespace

class TestProjectRoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Whatever the designer saves opens again unchanged and saves to the same
    // bytes; whatever the runtime can open still opens after a save.
    void generatedProjectsRoundTrip()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        int loadable = 0;
        const int seeds = 60;
        for (int seed = 1; seed <= seeds; ++seed) {
            const Project project = ProjectGenerator(quint32(seed)).generate();
            const QJsonObject root = project.toJson();
            QString error;
            // Captures by reference, so the message carries the seed and the error text as they
            // stand when it is called, not when the lambda is made.
            const auto why = [&] { return QStringLiteral("seed %1: %2").arg(seed).arg(error).toUtf8(); };
            // Each generated project must pass in Edit mode. The load check further down may
            // refuse some of them.
            QVERIFY2(passes(root, ProjectCheckMode::Edit, &error), why().constData());

            const QString first = dir.filePath(QStringLiteral("first%1.orvp").arg(seed));
            QVERIFY2(project.save(first, &error), why().constData());
            const QJsonObject stored = readJsonObject(first);
            // The version in the file must be the one requiredFormatVersion derives from the
            // stored content, so the expected value is computed from the file and not from the
            // project in memory.
            QCOMPARE(stored.value("version").toString(),
                     requiredFormatVersion(stored.value("widgets").toArray(), stored.value("logic").toObject(),
                                           stored.value("frameTemplates").toObject(),
                                           stored.value("enumTables").toObject()));

            Project reopened;
            QVERIFY2(loadProjectFileForEditing(first, reopened, &error), why().constData());
            // Compared as content too: two files with the same bytes would not show a value lost
            // on the first save.
            QCOMPARE(reopened.toJson(), root);
            const QString second = dir.filePath(QStringLiteral("second%1.orvp").arg(seed));
            QVERIFY2(reopened.save(second, &error), why().constData());
            QCOMPARE(readBytes(second), readBytes(first));

            // Random choices can make a project the runtime refuses. The designer's round trip has
            // been checked by now, so only the runtime part is skipped.
            if (!passes(root, ProjectCheckMode::Load))
                continue;
            ++loadable;
            Project running;
            QVERIFY2(loadProjectFile(first, running, &error), why().constData());
            QCOMPARE(running.toJson(), root);
            // Export is tried only on projects that pass the Strict check, and it must then write
            // the same bytes as an ordinary save.
            if (passes(root, ProjectCheckMode::Strict)) {
                const QString exported = dir.filePath(QStringLiteral("export%1.orvp").arg(seed));
                QVERIFY2(running.saveForExport(exported, &error), why().constData());
                QCOMPARE(readBytes(exported), readBytes(first));
            }
        }
        // A generator whose projects never pass the load check tests nothing of it.
        QVERIFY2(loadable * 4 >= seeds, qPrintable(QStringLiteral("%1 of %2 generated projects load").arg(loadable).arg(seeds)));
    }

    // One widget of each kind as the palette makes it, saved, opened for editing and saved
    // again: the same bytes, in either interface language. Kinds that leave a connection empty
    // (a button's send connection, a binding's or a chart curve's source) keep the empty text.
    void everyKindAsThePaletteMakesItSavesTheSameBytes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("english");
        // Two rows for each catalog kind. The language is part of the row name, which keeps the
        // names distinct.
        for (const bool english : {false, true}) {
            for (const WidgetMeta &meta : widgetCatalog())
                QTest::addRow("%s in %s", qPrintable(meta.type), english ? "English" : "Chinese") << meta.type << english;
        }
    }
    void everyKindAsThePaletteMakesItSavesTheSameBytes()
    {
        QFETCH(QString, type);
        QFETCH(bool, english);
        // Declared outside the if so that the table lives until the test function ends and still
        // exists during the saves and the reopen; for Chinese it stays null.
        std::unique_ptr<vtltest::EnglishTable> table;
        if (english) {
            table = std::make_unique<vtltest::EnglishTable>();
            QVERIFY(table->loaded());
        }
        const WidgetMeta *meta = findWidgetMeta(type);
        QVERIFY(meta);
        Project project;
        project.widgets = QJsonArray{QJsonObject{
            {"id", "w1"}, {"type", type},
            {"geometry", QJsonObject{{"x", 40}, {"y", 40}, {"w", meta->defaultWidth}, {"h", meta->defaultHeight}}},
            {"properties", newWidgetProperties(*meta)}}};
        savesTheSameBytesAfterOpening(project);
    }

    // What the opening brings up to date in a project as the designer holds it (a send
    // connection or a binding's source that names no card with a link, in a format that
    // drops those; an input in the older "@data:" form) is written so by the first save: the
    // save after opening it gives the same bytes.
    void whatTheOpeningUpdatesIsSavedUpdated_data()
    {
        // Both columns hold JSON text: an array of widgets and an object with the logic, where
        // empty text means no logic. No updated form is spelled out; a row passes when the second
        // save repeats the first.
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("logic");
        QTest::newRow("a send connection to a card that is gone")
            << QByteArray(R"([{"id":"b","type":"PushButton","properties":{"text":"Go","command":"GO",
                              "commandMode":"文本","commandTargetId":"gone"}}])")
            << QByteArray();
        QTest::newRow("a send connection to an S7 card, sent as text")
            << QByteArray(R"([{"id":"plc","type":"S7ConfigCard"},
                              {"id":"b","type":"PushButton","properties":{"text":"Go","command":"GO",
                              "commandMode":"文本","commandTargetId":"plc"}}])")
            << QByteArray();
        QTest::newRow("a binding's source that is gone")
            << QByteArray(R"([{"id":"n","type":"NumericDisplay","binding":{"key":"t","sourceCardId":"gone"}}])")
            << QByteArray();
        QTest::newRow("a chart curve's source that is gone")
            << QByteArray(R"([{"id":"c","type":"RealtimeChart","properties":{"_curve_0_sourceCardId":"gone"}}])")
            << QByteArray();
        // The logic supplies the point Temp, so the older "@data:Temp" input refers to something
        // that exists.
        QTest::newRow("an input in the older form")
            << QByteArray(R"([{"id":"b","type":"PushButton","properties":{"text":"Go","commandMode":"文本",
                              "command":"SET {v1}","commandInputs":[{"inputId":"@data:Temp"}]}}])")
            << QByteArray(R"({"points":[{"name":"Temp","initialValue":1}]})");
        QTest::newRow("a send connection to a card with a link stays")
            << QByteArray(R"([{"id":"tcp1","type":"TcpConfigCard"},
                              {"id":"b","type":"PushButton","properties":{"text":"Go","command":"GO",
                              "commandMode":"文本","commandTargetId":"tcp1"}}])")
            << QByteArray();
    }
    void whatTheOpeningUpdatesIsSavedUpdated()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, logic);
        Project project;
        project.widgets = QJsonDocument::fromJson(widgets).array();
        // Text that does not parse gives an empty array, and the row would then pass on an empty
        // project without testing anything.
        QVERIFY(!project.widgets.isEmpty());
        if (!logic.isEmpty())
            project.logic = QJsonDocument::fromJson(logic).object();
        savesTheSameBytesAfterOpening(project);
    }

    // Six files in three modes give 18 rows. The message is empty in each, so every fixture must
    // be accepted in every mode.
    void fixturesInEveryMode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ProjectCheckMode>("mode");
        QTest::addColumn<QString>("message");
        const char *files[] = {"format_1_0.orvp", "format_1_1.orvp", "format_1_2.orvp",
                               "format_1_3.orvp", "format_1_4.orvp", "format_1_5.orvp"};
        const std::pair<const char *, ProjectCheckMode> modes[] = {
            {"load", ProjectCheckMode::Load}, {"strict", ProjectCheckMode::Strict}, {"edit", ProjectCheckMode::Edit}};
        for (const char *file : files) {
            for (const auto &[name, mode] : modes) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(file), QLatin1String(name))))
                    << QString::fromLatin1(file) << mode << QString();
            }
        }
    }

    void fixturesInEveryMode()
    {
        QFETCH(QString, file);
        QFETCH(ProjectCheckMode, mode);
        QFETCH(QString, message);
        const QJsonObject root = readJsonObject(projectDataPath(file));
        // An empty root passes the checks, so a fixture that yields no content has to be caught
        // here.
        QVERIFY(!root.isEmpty());
        QJsonObject checked = root;
        QString error;
        const bool ok = Project::validateJson(checked, &error, false, mode);
        QCOMPARE(error, message);
        QCOMPARE(ok, message.isEmpty());
        // A refused document must come back exactly as it was given.
        if (!ok) {
            QCOMPARE(checked, root);
            return;
        }
        // The first check may have rewritten the document into its in-memory form. Checking that
        // form again must succeed and change nothing.
        QJsonObject again = checked;
        QVERIFY(Project::validateJson(again, nullptr, false, mode));
        QCOMPARE(again, checked);
    }

    // The designer's type check takes 0 and 1 for a switch row, the runtime's S7
    // settings take only true and false: such a hand-edited card opens in the
    // designer and the runtime names the fault instead of guessing.
    void s7SwitchStoredAsNumber_data()
    {
        QTest::addColumn<ProjectCheckMode>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit") << ProjectCheckMode::Edit << QString();
        QTest::newRow("load") << ProjectCheckMode::Load
                              << QStringLiteral("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期");
    }

    void s7SwitchStoredAsNumber()
    {
        QFETCH(ProjectCheckMode, mode);
        QFETCH(QString, message);
        // The number 1 for autoConnect is the only property given, so it is what the two modes
        // judge differently.
        const QJsonObject root{
            {"version", "1.1"},
            {"widgets", QJsonArray{QJsonObject{{"type", "S7ConfigCard"}, {"id", "plc"},
                                               {"properties", QJsonObject{{"autoConnect", 1}}}}}}};
        QString error;
        QCOMPARE(passes(root, mode, &error), message.isEmpty());
        QCOMPARE(error, message);
    }

private:
    // The project saved, opened for editing and saved again: the same bytes both times, and
    // the Runtime's opening reads the same project as the designer's.
    static void savesTheSameBytesAfterOpening(const Project &project)
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.orvp"));
        const QString second = dir.filePath(QStringLiteral("second.orvp"));
        QString error;
        QVERIFY2(project.save(first, &error), qPrintable(error));
        Project reopened;
        QVERIFY2(loadProjectFileForEditing(first, reopened, &error), qPrintable(error));
        QVERIFY2(reopened.save(second, &error), qPrintable(error));
        // The first file is written from the project as built, the second from what was read back.
        // Anything the opening changes must therefore already be in the first file.
        QCOMPARE(readBytes(second), readBytes(first));
    }
};

// Runs without a GUI application object, so nothing here may create windows or widgets of the
// toolkit; the widgets in these tests are plain JSON.
QTEST_GUILESS_MAIN(TestProjectRoundTrip)
#include "tst_projectroundtrip.moc"
