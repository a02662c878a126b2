// The widget clipboard: what an envelope carries, plain JSON text, repeated pastes,
// templates, enum tables and file paths following the widgets into another project, a
// card's password that never leaves the process, and both clipboard flavours read by
// another process on a private X server.
#include "studio/designer/widgetclipboard.h"

#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "studio/designer/assetpaths.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "tests/studio/designer/designertestkit.h"
#include "common/testpaths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace vtl;
using designertest::array;

namespace {

// Stands in for a frame template wherever a test needs one. Stored under both t1 and t2 the two
// entries are equal, so tests using it tell templates apart by id, not by content.
const QJsonObject kTemplate{{"name", "Frame A"}, {"parser", "line"}, {"parserConfig", QJsonObject()}};

// A design page's project and scene, its widgets on the canvas.
struct Page
{
    // The project holds tables, templates and the file path, while the scene holds the widgets. A
    // copy reads from both, and project.widgets stays empty unless a test fills it from the scene.
    Project project;
    DesignScene scene;
    // Each page has its own clipboard object, hence its own repeat count, but all pages share the
    // one system clipboard. Two pages in a test therefore act as two open projects between which
    // widgets are carried.
    WidgetClipboard clipboard;

    explicit Page(const QByteArray &widgets = "[]", const QString &file = QString())
    {
        // The path has to be in place before baseDirectory() is asked for on the next line. With
        // "/data/line1/p.orvp" a copy from this page names "/data/line1" as its asset folder.
        project.filePath = file;
        scene.setBaseDirectory(project.baseDirectory());
        scene.loadProject(array(widgets));
    }
    // Replaces the selection with `ids` and leaves it so after the copy. A test that next pastes
    // into the same page clears the selection first if the paste should start with nothing
    // selected.
    void copy(const QStringList &ids)
    {
        scene.selectIds(ids);
        clipboard.copySelection(project, scene);
    }
    // Turns the outcome into one string that a test can compare: empty when pasteWidgets() returns
    // true, otherwise "title | content". The separator is there even when both texts are empty, so
    // a refusal can't be mistaken for a success.
    QString paste()
    {
        QString title;
        QString content;
        if (!clipboard.pasteWidgets(project, scene, &title, &content))
            return title + QStringLiteral(" | ") + content;
        return QString();
    }
    // `id` must name an item in the scene, since the result is dereferenced at once. Tests check a
    // paste's return value before they ask for the pasted widget's properties.
    QJsonObject props(const QString &id) const { return scene.itemById(id)->properties(); }
};

// Reads the widget flavour alone, not the text. It is empty after setClipboardText(), which
// replaces everything the clipboard held.
QByteArray clipboardBytes()
{
    return QGuiApplication::clipboard()->mimeData()->data(kWidgetsMimeType);
}

// Gives an empty object when the widget flavour is absent or does not hold a JSON object.
QJsonObject envelope()
{
    return QJsonDocument::fromJson(clipboardBytes()).object();
}

// A chain of group boxes, each the only child of the one before: `levels` boxes deep.
QJsonArray groupChain(int levels, const QString &prefix)
{
    // Built from the inside out, as each box is stored by value in its parent. For 3 levels and
    // prefix "t" it starts with t3, wraps it in t2 and then in t1, so the number is the depth and
    // the highest one is the innermost. `levels` must be at least 1: 0 would still give one box.
    QJsonObject inner{{"id", QStringLiteral("%1%2").arg(prefix).arg(levels)}, {"type", "GroupBox"}};
    for (int level = levels - 1; level >= 1; --level)
        inner = QJsonObject{{"id", QStringLiteral("%1%2").arg(prefix).arg(level)},
                            {"type", "GroupBox"},
                            {"children", QJsonArray{inner}}};
    return QJsonArray{inner};
}

// Puts a text flavour alone on the clipboard, as another program would. The widget flavour of an
// earlier copy goes away with it, so the paste that follows has to read the text.
void setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

// Tests build their own pages, but the system clipboard outlives them and is not cleared in
// between. A new test must put its own content there before it pastes.
class TestWidgetClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { designertest::quietSizeHintWarnings(); }

    // `plain` says whether the bytes came as ordinary text. A bare array or a single widget is
    // accepted just for text; under the widget flavour the same array is no result, as the second
    // and third rows show.
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("widgets"); // -1: no result
        QTest::newRow("envelope") << QByteArray(R"({"version":"1.4","widgets":[{"type":"Label"}]})") << false << 1;
        QTest::newRow("array, plain") << QByteArray(R"([{"type":"Label"},{"type":"Label"}])") << true << 2;
        QTest::newRow("array, not plain") << QByteArray(R"([{"type":"Label"}])") << false << -1;
        QTest::newRow("one widget, plain") << QByteArray(R"({"type":"PushButton"})") << true << 1;
        // An object with neither a type nor a widget list is not taken for a widget, even as text.
        QTest::newRow("empty object") << QByteArray("{}") << true << -1;
        QTest::newRow("not JSON") << QByteArray("hello") << true << -1;
        QTest::newRow("widgets not an array") << QByteArray(R"({"widgets":{}})") << true << -1;
    }
    void parsing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, plain);
        QFETCH(int, widgets);
        const std::optional<QJsonObject> root = parseClipboardWidgets(bytes, plain);
        // The count doubles as the verdict: -1 expects no result, and 0 or more expects one with
        // that many widgets.
        QCOMPARE(root.has_value(), widgets >= 0);
        if (root) {
            QCOMPARE(root->value(QStringLiteral("widgets")).toArray().size(), widgets);
            // A bare array or widget has no version of its own, so the parser has to wrap it and
            // fill one in.
            QVERIFY(root->value(QStringLiteral("version")).isString());
        }
    }

    void parsingKeepsWhatTheEnvelopeCarries()
    {
        // Known keys are carried over and unknown ones such as "x" are dropped, so what later
        // steps see is limited to what the parser knows.
        const std::optional<QJsonObject> root = parseClipboardWidgets(
            R"({"widgets":[{"type":"Label"}],"enumTables":{"m":"1=a"},"frameTemplates":{},"assetBaseDir":"/a","x":1})", false);
        QVERIFY(root);
        // Without a version, the one the content needs.
        QCOMPARE(root->value(QStringLiteral("version")).toString(), QStringLiteral("1.4"));
        QCOMPARE(root->value(QStringLiteral("assetBaseDir")).toString(), QStringLiteral("/a"));
        // An empty template table that was sent stays an empty object and is not treated as
        // absent.
        QVERIFY(root->value(QStringLiteral("frameTemplates")).isObject());
        QVERIFY(!root->contains(QStringLiteral("x")));
    }

    void copiedEnvelope()
    {
        // The selection is the card and the button. "mode" is named by the display nested in the
        // card, and t1 by the button, so the collecting has to go below the top level. "unused"
        // and t2 are named by no copied widget and must stay behind.
        Page page(R"([
            {"id":"card","type":"CardContainer","geometry":{"x":100,"y":100,"w":300,"h":300},
             "children":[{"id":"show","type":"NumericDisplay","geometry":{"x":20,"y":30},"properties":{"enumTable":"mode"}}]},
            {"id":"tx","type":"PushButton","properties":{"commandMode":"HEX","sendFrameTemplateId":"t1"}},
            {"id":"plain","type":"Label"}])",
                  QStringLiteral("/data/line1/p.orvp"));
        page.project.enumTables = QJsonObject{{"mode", "1=运行"}, {"unused", "1=x"}};
        page.project.frameTemplates = QJsonObject{{"t1", kTemplate}, {"t2", kTemplate}};
        page.copy({QStringLiteral("card"), QStringLiteral("tx")});
        const QByteArray bytes = clipboardBytes();
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), bytes);
        const QJsonObject root = envelope();
        // Parsing the bytes and writing them again gives the same bytes, so the envelope is
        // compact JSON with nothing before or after it.
        QCOMPARE(QJsonDocument(root).toJson(QJsonDocument::Compact), bytes);
        // Versions are compared as strings here and below. That orders them rightly while each
        // part is a single digit: "1.10" would sort before "1.4".
        QVERIFY(root.value(QStringLiteral("version")).toString() >= QStringLiteral("1.4"));
        QCOMPARE(root.value(QStringLiteral("assetBaseDir")).toString(), QStringLiteral("/data/line1"));
        QCOMPARE(root.value(QStringLiteral("enumTables")).toObject(), (QJsonObject{{"mode", "1=运行"}}));
        QCOMPARE(root.value(QStringLiteral("frameTemplates")).toObject().keys(), QStringList{"t1"});
        // Two and not three: the nested display travels inside its card's children.
        QCOMPARE(root.value(QStringLiteral("widgets")).toArray().size(), 2);

        // Without enum tables and templates the envelope leaves both out.
        page.copy({QStringLiteral("plain")});
        QVERIFY(!envelope().contains(QStringLiteral("enumTables")));
        QVERIFY(!envelope().contains(QStringLiteral("frameTemplates")));
        // A lone label needs nothing that 1.4 brought, so its envelope asks for a lower version
        // than the first copy did.
        QVERIFY(envelope().value(QStringLiteral("version")).toString() < QStringLiteral("1.4"));

        // Nothing selected: the clipboard keeps what it has.
        const QByteArray before = clipboardBytes();
        page.copy({});
        QCOMPARE(clipboardBytes(), before);
    }

    void pasteIntoAnEmptyProjectBringsTemplatesAndTables()
    {
        Page source(R"([{"id":"show","type":"NumericDisplay","properties":{"enumTable":"mode","receiveFrameTemplateId":"t1"}}])");
        source.project.enumTables = QJsonObject{{"mode", "1=运行"}};
        source.project.frameTemplates = QJsonObject{{"t1", kTemplate}};
        source.copy({QStringLiteral("show")});
        Page target;
        // Set up after the page has loaded its widgets, so signals from loading are not counted.
        // The paste must then report one change for tables, templates and widgets together.
        QSignalSpy modified(&target.scene, &DesignScene::modified);
        QCOMPARE(target.paste(), QString());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(target.project.enumTables, (QJsonObject{{"mode", "1=运行"}}));
        QCOMPARE(target.project.frameTemplates, (QJsonObject{{"t1", kTemplate}}));
        // The scene keeps enum tables of its own, which have to follow the project's when a paste
        // adds one.
        QCOMPARE(target.scene.enumTables(), target.project.enumTables);
        // The id is free in the target, so the widget keeps it.
        QVERIFY(target.scene.itemById(QStringLiteral("show")));
    }

    void enumClashAddsANumberedTableAndReusesIt()
    {
        // Source and target both have a table called "mode" with different content. The target's
        // must stay as it is, since its own widgets may use it, so the incoming one gets a new
        // name and both pasted widgets are pointed at that name.
        Page source(R"([{"id":"a","type":"NumericDisplay","properties":{"enumTable":"mode"}},
                        {"id":"b","type":"NumericDisplay","properties":{"enumTable":"mode"}}])");
        source.project.enumTables = QJsonObject{{"mode", "1=运行"}};
        source.copy({QStringLiteral("a"), QStringLiteral("b")});
        Page target;
        target.project.enumTables = QJsonObject{{"mode", "1=停止"}};
        QCOMPARE(target.paste(), QString());
        QCOMPARE(target.project.enumTables, (QJsonObject{{"mode", "1=停止"}, {"mode (2)", "1=运行"}}));
        QCOMPARE(target.props(QStringLiteral("a")).value(QStringLiteral("enumTable")).toString(), "mode (2)");
        QCOMPARE(target.props(QStringLiteral("b")).value(QStringLiteral("enumTable")).toString(), "mode (2)");
        QCOMPARE(target.paste(), QString());
        // "mode (2)" already holds the same content, so the second paste uses it again. A "mode
        // (3)" would make the size 3.
        QCOMPARE(target.project.enumTables.size(), 2);
        // The ids a and b are taken by the first paste, so the second one names its widgets after
        // their type with a number.
        QCOMPARE(target.props(QStringLiteral("numericDisplay1")).value(QStringLiteral("enumTable")).toString(),
                 "mode (2)");
    }

    void repeatedPastesAndTargets()
    {
        Page page(R"([{"id":"box","type":"CardContainer","geometry":{"x":500,"y":100,"w":300,"h":300}},
                      {"id":"l","type":"Label","geometry":{"x":100,"y":100}}])");
        page.copy({QStringLiteral("l")});
        page.scene.clearSelection();
        QList<QPointF> places;
        for (int i = 0; i < 3; ++i) {
            // A paste leaves the new widget selected. Clearing that makes all three pastes start
            // from the same state, with the canvas as their target.
            page.scene.clearSelection();
            QCOMPARE(page.paste(), QString());
            QCOMPARE(page.clipboard.repeatCount(), i + 1);
            places << page.scene.selectedCanvasItems().constFirst()->pos();
        }
        // The shift is 10 for each repeat, counted from the copied place and not from the last
        // paste: 100 + 10, 100 + 20, 100 + 30.
        QCOMPARE(places, (QList<QPointF>{{110, 110}, {120, 120}, {130, 130}}));
        // A selected container is a new target: the count starts again.
        page.scene.selectIds({QStringLiteral("box")});
        QCOMPARE(page.paste(), QString());
        QCOMPARE(page.clipboard.repeatCount(), 1);
        CanvasItem *inBox = page.scene.selectedCanvasItems().constFirst();
        QCOMPARE(inBox->container(), page.scene.itemById(QStringLiteral("box")));
        // Inside a container the copied place (100, 100) does not count. The widget goes to the
        // container's corner plus one step of 10.
        QCOMPARE(inBox->pos(), QPointF(10, 10));
        // Two selected items: onto the canvas, not into either.
        page.scene.selectIds({QStringLiteral("box"), QStringLiteral("l")});
        QCOMPARE(page.paste(), QString());
        QCOMPARE(page.scene.selectedCanvasItems().constFirst()->container(), nullptr);
        // The canvas had reached 3 before the paste into the box. Coming back to it starts at 1
        // again, so the count belongs to the last target and is not remembered per target.
        QCOMPARE(page.clipboard.repeatCount(), 1);
        page.clipboard.reset();
        QCOMPARE(page.clipboard.repeatCount(), 0);
    }

    void plainTextPastes_data()
    {
        // `warning` is the whole string that Page::paste() returns. In the refused rows it ends
        // right after the separator, because there is a title but no further detail.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pasted");
        QTest::addColumn<QString>("warning");
        QTest::newRow("array of one button") << R"([{"type":"PushButton","properties":{"text":"Go"}}])" << 1 << "";
        QTest::newRow("one button") << R"({"type":"PushButton"})" << 1 << "";
        QTest::newRow("empty object warns") << "{}" << 0 << "剪贴板里没有可粘贴的控件 | ";
        QTest::newRow("prose warns") << "not widgets" << 0 << "剪贴板里没有可粘贴的控件 | ";
        QTest::newRow("empty widget list warns") << R"({"widgets":[]})" << 0 << "剪贴板里没有可粘贴的控件 | ";
    }
    void plainTextPastes()
    {
        QFETCH(QString, text);
        QFETCH(int, pasted);
        Page page;
        QSignalSpy modified(&page.scene, &DesignScene::modified);
        setClipboardText(text);
        // Compares with the current row's "warning" column, which is why that value is not fetched
        // above.
        QTEST(page.paste(), "warning");
        QCOMPARE(page.scene.topLevelItems().size(), pasted);
        // A paste that is taken reports one change, and a refused one reports none.
        QCOMPARE(modified.count(), pasted > 0 ? 1 : 0);
    }

    void aFailedCheckWarnsWithItsMessage()
    {
        Page page;
        setClipboardText(R"({"version":"9.9","widgets":[{"type":"Label"}]})");
        const QString warning = page.paste();
        // Title and separator are 12 + 3 = 15 characters, so a size above 16 means that at least
        // two characters of the check's own message follow.
        QVERIFY2(warning.startsWith(QStringLiteral("剪贴板里没有可粘贴的控件 | ")) && warning.size() > 16,
                 qPrintable(warning));
        QVERIFY(page.scene.topLevelItems().isEmpty());
    }

    // A paste below a container makes the tree deeper by the container's own depth: beyond
    // what a project may hold, it is refused saying how deep widgets may nest, and nothing of it
    // happens (no widget, no step, no repeat count); within, it pastes and saves.
    void aPasteTooDeepForAProjectIsRefused_data()
    {
        // `targetDepth` is the number of boxes down to the selected one, and `pastedDepth` the
        // number of boxes pasted into it, where 0 stands for a plain label.
        QTest::addColumn<int>("targetDepth");
        QTest::addColumn<int>("pastedDepth");
        QTest::addColumn<bool>("accepted");
        // A chain of n boxes reaches "children" level n - 1; a project may reach 64.
        QTest::newRow("two chains of 60") << 60 << 60 << false;
        // The 33rd box is at level 32, so the pasted chain starts at level 33 and its last box
        // lands at 33 + 32 = 65.
        QTest::newRow("one level too many") << 33 << 33 << false;
        // One box fewer ends at 33 + 31 = 64, which is exactly the limit.
        QTest::newRow("the deepest a project may be") << 33 << 32 << true;
        // The 64th box is at level 63, so the label lands at 64. In the next row the target is
        // itself at 64, still a valid project, and the label would be at 65.
        QTest::newRow("a plain widget at the bottom") << 64 << 0 << true;
        QTest::newRow("a plain widget one below") << 65 << 0 << false;
    }
    void aPasteTooDeepForAProjectIsRefused()
    {
        QFETCH(int, targetDepth);
        QFETCH(int, pastedDepth);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        Page page;
        // The target chain has to load by itself, or a refusal later on would say nothing about
        // the paste.
        QVERIFY(page.scene.loadProject(groupChain(targetDepth, QStringLiteral("t"))));
        CanvasItem *target = page.scene.itemById(QStringLiteral("t%1").arg(targetDepth));
        QVERIFY(target);
        setClipboardText(QString::fromUtf8(QJsonDocument(pastedDepth > 0 ? groupChain(pastedDepth, QStringLiteral("p"))
                                                                           : array(R"([{"id":"p","type":"Label"}])"))
                                               .toJson(QJsonDocument::Compact)));
        // With this one container selected the paste goes into it, which is what adds the two
        // depths together.
        page.scene.selectItems({target});
        const int before = int(page.scene.allItems().size());
        QSignalSpy modified(&page.scene, &DesignScene::modified);
        const QString warning = page.paste();
        if (!accepted) {
            QCOMPARE(warning, QStringLiteral("无法粘贴控件 | 控件最多只能嵌套 %1 层").arg(kMaxWidgetTreeDepth));
            QCOMPARE(int(page.scene.allItems().size()), before);
            QCOMPARE(modified.count(), 0);
            // A refused paste is not counted, so the next one that succeeds is the first for its
            // target.
            QCOMPARE(page.clipboard.repeatCount(), 0);
            return;
        }
        QCOMPARE(warning, QString());
        // A chain adds as many items as it has boxes, and the label case (0) adds one, hence the
        // max().
        QCOMPARE(int(page.scene.allItems().size()), before + std::max(1, pastedDepth));
        // A paste changes the scene and not project.widgets, so the new tree has to be copied over
        // before saving. Otherwise the save would be tried on an empty project.
        page.project.widgets = page.scene.widgetsJson();
        QString error;
        QVERIFY2(page.project.save(dir.filePath(QStringLiteral("deep.orvp")), &error), qPrintable(error));
    }

    void aRefusedPasteLeavesTheProjectAsItWas()
    {
        Page page;
        page.project.enumTables = QJsonObject{{"mode", "1=停止"}};
        // The tables were set after the page was built, so the scene has to be given them too. The
        // comparison of both at the end relies on their starting out equal.
        page.scene.setEnumTables(page.project.enumTables);
        // The envelope is well formed and brings a clashing table and a new template, but its
        // widget type is unknown. Were tables or templates merged before the widgets are checked,
        // "mode (2)" or t9 would be left in the project.
        setClipboardText(QString::fromUtf8(QJsonDocument(QJsonObject{
            {"version", "1.4"},
            {"widgets", array(R"([{"type":"Gizmo","properties":{"enumTable":"mode","receiveFrameTemplateId":"t9"}}])")},
            {"enumTables", QJsonObject{{"mode", "1=运行"}}},
            {"frameTemplates", QJsonObject{{"t9", kTemplate}}}}).toJson(QJsonDocument::Compact)));
        QSignalSpy modified(&page.scene, &DesignScene::modified);
        const QString warning = page.paste();
        QVERIFY2(warning.startsWith(QStringLiteral("剪贴板里没有可粘贴的控件 | ")) && warning.contains(QStringLiteral("Gizmo")),
                 qPrintable(warning));
        QCOMPARE(page.project.enumTables, (QJsonObject{{"mode", "1=停止"}}));
        QVERIFY(page.project.frameTemplates.isEmpty());
        QCOMPARE(page.scene.enumTables(), page.project.enumTables);
        QCOMPARE(page.clipboard.repeatCount(), 0);
        QCOMPARE(modified.count(), 0);
    }

    void cardsNameTheProjectTemplateTheyReceiveWith()
    {
        // Three cases: a TCP card that names no template, a UDP card that names its own, and a CAN
        // card.
        Page source(R"([{"id":"tcp","type":"TcpConfigCard","properties":{"defaultParser":"项目设置"}},
                        {"id":"own","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"t2"}},
                        {"id":"can","type":"CanConfigCard"}])");
        source.project.frameTemplates = QJsonObject{{"t1", kTemplate},
                                                    {"t2", QJsonObject{{"name", "Frame B"}, {"parser", "line"},
                                                                       {"parserConfig", QJsonObject()}}}};
        // The project's default template for receiving. The TCP card gets this id written into its
        // properties, the UDP card keeps t2, and the CAN card gets no such key.
        source.project.serial.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("t1"));
        const QJsonArray named = withCardTemplateIds(source.project, source.scene.widgetsJson());
        QCOMPARE(named.at(0).toObject().value(QStringLiteral("properties")).toObject()
                     .value(QStringLiteral("receiveFrameTemplateId")).toString(), QStringLiteral("t1"));
        QCOMPARE(named.at(1).toObject().value(QStringLiteral("properties")).toObject()
                     .value(QStringLiteral("receiveFrameTemplateId")).toString(), QStringLiteral("t2"));
        QVERIFY(!named.at(2).toObject().value(QStringLiteral("properties")).toObject()
                     .contains(QStringLiteral("receiveFrameTemplateId")));

        // Into a project whose default has no template, the card still receives with it.
        source.copy({QStringLiteral("tcp")});
        Page target;
        QCOMPARE(target.paste(), QString());
        QCOMPARE(target.props(QStringLiteral("tcp")).value(QStringLiteral("receiveFrameTemplateId")).toString(), "t1");
        // The id written into the card at copy time also makes the template itself travel. t2 is
        // not used by the copied card and stays behind.
        QCOMPARE(target.project.frameTemplates.keys(), QStringList{"t1"});
    }

    void collectingFollowsTheTree()
    {
        // Covers the places where an id can sit: a single property, a list of ids, and the entries
        // of a send sequence, all of them below a group box.
        const QJsonArray widgets = array(R"([{"type":"GroupBox","children":[
            {"type":"NumericDisplay","properties":{"enumTable":"a","receiveFrameTemplateIds":["r1","gone"]}},
            {"type":"PushButton","properties":{"sendFrameTemplateId":"s1","sendFrameSequence":[{"sendFrameTemplateId":"s2"}]}}]}])");
        // The numbers merely mark which entry was taken. "gone" is named by a widget but has no
        // entry here, so it is skipped without leaving a null, and "other" has an entry that no
        // widget names.
        const QJsonObject templates{{"r1", 1}, {"s1", 2}, {"s2", 3}, {"other", 4}};
        QCOMPARE(collectFrameTemplates(templates, widgets), (QJsonObject{{"r1", 1}, {"s1", 2}, {"s2", 3}}));
        QCOMPARE(collectEnumTables(QJsonObject{{"a", "1=x"}, {"b", "2=y"}}, widgets), (QJsonObject{{"a", "1=x"}}));
    }

    void filePathsFollowTheFolder()
    {
        QTemporaryDir root;
        const QString a = root.filePath(QStringLiteral("A"));
        const QString b = root.filePath(QStringLiteral("B/sub"));
        QDir().mkpath(a);
        QDir().mkpath(b);
        // Relative paths at both depths: directly in a card's properties and inside the entries of
        // its channel or target list. One channel path is absolute, to show that such a path is
        // left alone.
        Page source(R"([
            {"id":"can","type":"CanConfigCard","properties":{"dbcFile":"dbc/car.dbc","canChannels":[{"dbcFile":"x.dbc"},{"dbcFile":"/abs/y.dbc"}]}},
            {"id":"tcp","type":"TcpConfigCard","properties":{"modbusMapFile":"maps/plc.mbmap.json","tcpTargets":[{"name":"plc","host":"127.0.0.1","port":502,"modbusMapFile":"t.mbmap.json"}]}},
            {"id":"img","type":"ImageDisplay","properties":{"imagePath":"pics/logo.png"}}])",
                    a + QStringLiteral("/p.orvp"));
        source.copy({QStringLiteral("can"), QStringLiteral("tcp"), QStringLiteral("img")});
        // The target's folder is B/sub, so reaching A takes two steps up: "dbc/car.dbc" becomes
        // "../../A/dbc/car.dbc" and still means the same file.
        Page target("[]", b + QStringLiteral("/q.orvp"));
        QCOMPARE(target.paste(), QString());
        QCOMPARE(target.props(QStringLiteral("can")).value(QStringLiteral("dbcFile")).toString(),
                 QStringLiteral("../../A/dbc/car.dbc"));
        const QJsonArray channels = target.props(QStringLiteral("can")).value(QStringLiteral("canChannels")).toArray();
        QCOMPARE(channels.at(0).toObject().value(QStringLiteral("dbcFile")).toString(), QStringLiteral("../../A/x.dbc"));
        QCOMPARE(channels.at(1).toObject().value(QStringLiteral("dbcFile")).toString(), QStringLiteral("/abs/y.dbc"));
        QCOMPARE(target.props(QStringLiteral("tcp")).value(QStringLiteral("modbusMapFile")).toString(),
                 QStringLiteral("../../A/maps/plc.mbmap.json"));
        QCOMPARE(target.props(QStringLiteral("tcp")).value(QStringLiteral("tcpTargets")).toArray().at(0).toObject()
                     .value(QStringLiteral("modbusMapFile")).toString(), QStringLiteral("../../A/t.mbmap.json"));
        // Images travel absolute from the copy on.
        QCOMPARE(target.props(QStringLiteral("img")).value(QStringLiteral("imagePath")).toString(),
                 QDir::cleanPath(a + QStringLiteral("/pics/logo.png")));
    }

    void rebasingPaths_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("expected");
        // Called directly, the rebasing gives images a relative path as well: /p/from/a.png seen
        // from /p/to is "../from/a.png". The absolute image path in the test above comes from the
        // copy, not from this step.
        QTest::newRow("image") << "ImageDisplay" << QJsonObject{{"imagePath", "a.png"}}
                               << QJsonObject{{"imagePath", "../from/a.png"}};
        QTest::newRow("serial map") << "SerialConfigCard" << QJsonObject{{"modbusMapFile", "m.json"}}
                                    << QJsonObject{{"modbusMapFile", "../from/m.json"}};
        // An empty path means no file and must stay empty, not turn into the path of the old
        // folder. The image path stays too, because the widget's type decides which properties
        // count as paths.
        QTest::newRow("empty and absolute stay") << "MqttConfigCard"
                                                 << QJsonObject{{"modbusMapFile", ""}, {"imagePath", "x.png"}}
                                                 << QJsonObject{{"modbusMapFile", ""}, {"imagePath", "x.png"}};
        QTest::newRow("other types untouched") << "Label" << QJsonObject{{"imagePath", "a.png"}}
                                               << QJsonObject{{"imagePath", "a.png"}};
        // For a CAN card the DBC properties are the paths, so a map file name on it is not
        // touched.
        QTest::newRow("a CAN card's own map is no DBC") << "CanConfigCard" << QJsonObject{{"modbusMapFile", "m"}}
                                                        << QJsonObject{{"modbusMapFile", "m"}};
    }
    void rebasingPaths()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QTEST(rebaseWidgetAssets(type, properties, QDir(QStringLiteral("/p/from")), QDir(QStringLiteral("/p/to"))),
              "expected");
    }

    void aCardPasswordStaysInTheProcess()
    {
        Page source(R"([{"id":"mq","type":"MqttConfigCard","properties":{"defaultPassword":"s3cret","defaultUser":"op"}},
                        {"id":"g","type":"GroupBox","children":[{"id":"inner","type":"MqttConfigCard","properties":{"defaultPassword":"inside"}}]}])");
        // One card is copied directly and one inside a group box, so both the removal and the
        // later restoring have to go down the tree.
        source.copy({QStringLiteral("mq"), QStringLiteral("g")});
        const QByteArray bytes = clipboardBytes();
        QVERIFY(!bytes.contains("s3cret"));
        QVERIFY(!bytes.contains("inside"));
        // The key is left out altogether, not sent with an empty value.
        QVERIFY(!bytes.contains("defaultPassword"));
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral("s3cret")));
        // The user name is still there: the password is taken out, not the card's other
        // properties.
        QVERIFY(bytes.contains("\"op\""));

        // Pasted here, from this copy: the password comes back (under the new ids too).
        Page same;
        // This page has a different clipboard object from the one that copied, so what restores
        // the password is shared within the process and not tied to one page.
        QCOMPARE(same.paste(), QString());
        QCOMPARE(same.props(QStringLiteral("mq")).value(QStringLiteral("defaultPassword")).toString(), "s3cret");
        QCOMPARE(same.props(QStringLiteral("inner")).value(QStringLiteral("defaultPassword")).toString(), "inside");
        source.scene.clearSelection();
        QCOMPARE(source.paste(), QString());
        // The id mq is taken in the source, so the pasted card gets a new one. The password must
        // reach it all the same.
        QCOMPARE(source.props(QStringLiteral("mqttConfigCard1")).value(QStringLiteral("defaultPassword")).toString(),
                 "s3cret");

        // The same widgets as text from elsewhere carry no password, and get none.
        QJsonObject edited = QJsonDocument::fromJson(bytes).object();
        // Changing the folder makes the text differ from what was copied here. That matters,
        // because unchanged text still counts as this process's own copy and would get the
        // password back, as the text row of the worker test shows.
        edited.insert(QStringLiteral("assetBaseDir"), QStringLiteral("/elsewhere"));
        setClipboardText(QString::fromUtf8(QJsonDocument(edited).toJson(QJsonDocument::Compact)));
        Page other;
        QCOMPARE(other.paste(), QString());
        QVERIFY(other.props(QStringLiteral("mq")).value(QStringLiteral("defaultPassword")).toString().isEmpty());
    }

    // Read and checked on another thread, a paste gives what one read here gives (the card's
    // password included, and the repeat count); one whose wait for the read is cancelled changes
    // nothing and warns of nothing, and the next paste counts as the first.
    void aPasteReadOnAWorker_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("the envelope") << false << false;
        QTest::newRow("the text") << true << false;
        QTest::newRow("cancelled") << false << true;
    }
    void aPasteReadOnAWorker()
    {
        QFETCH(bool, plain);
        QFETCH(bool, cancelled);
        Page page(R"([{"id":"mq","type":"MqttConfigCard","geometry":{"x":100,"y":100},
                       "properties":{"defaultPassword":"s3cret"}}])");
        page.copy({QStringLiteral("mq")});
        // Puts back the same text without the widget flavour. The password is still expected,
        // since the content is that of the last copy.
        if (plain)
            setClipboardText(QGuiApplication::clipboard()->text());
        page.scene.clearSelection();
        const QJsonArray before = page.scene.widgetsJson();
        QSignalSpy modified(&page.scene, &DesignScene::modified);
        Qt::HANDLE ranOn = nullptr;
        // The contract of a worker: run `job` somewhere, wait for it, and return true when its
        // result may be used. False means that the wait was cancelled.
        const WidgetClipboard::Worker worker = [&](std::function<void()> job) {
            // `ranOn` is captured by reference and written on the other thread. Reading it
            // afterwards is in order because the wait below ends before the worker returns.
            QThread *thread = QThread::create([&ranOn, job = std::move(job)] {
                ranOn = QThread::currentThreadId();
                job();
            });
            thread->start();
            const bool done = thread->wait(30000);
            delete thread;
            // In the cancelled row the job does run to its end and just the answer is false. The
            // paste must therefore drop a result that is already complete.
            return done && !cancelled;
        };
        QString title;
        QString content;
        // True in the cancelled row as well: a cancelled paste is not a refusal, so there is no
        // title to show.
        QVERIFY(page.clipboard.pasteWidgets(page.project, page.scene, &title, &content, {}, worker));
        QVERIFY(ranOn && ranOn != QThread::currentThreadId());
        QCOMPARE(title, QString());
        if (cancelled) {
            QCOMPARE(page.scene.widgetsJson(), before);
            QCOMPARE(modified.count(), 0);
            QCOMPARE(page.clipboard.repeatCount(), 0);
            // Without a worker the read happens on this thread. The count of 1 shows that the
            // cancelled attempt left nothing behind.
            QVERIFY(page.clipboard.pasteWidgets(page.project, page.scene, &title, &content, {}, {}));
            QCOMPARE(page.clipboard.repeatCount(), 1);
            return;
        }
        QCOMPARE(modified.count(), 1);
        QCOMPARE(page.clipboard.repeatCount(), 1);
        const CanvasItem *pasted = page.scene.selectedCanvasItems().value(0);
        QVERIFY(pasted && pasted->id() != QLatin1String("mq"));
        QCOMPARE(pasted->properties().value(QStringLiteral("defaultPassword")).toString(), QStringLiteral("s3cret"));
        // One step of 10 from the copied place (100, 100), the same as for a paste read on this
        // thread.
        QCOMPARE(pasted->pos(), QPointF(110, 110));
        QVERIFY(page.clipboard.pasteWidgets(page.project, page.scene, &title, &content, {}, worker));
        QCOMPARE(page.clipboard.repeatCount(), 2);
    }

    // Another process reads both flavours with xclip; a second Studio process pastes the
    // card without its password while the copying process still restores it.
    void clipboardBetweenProcesses()
    {
        designertest::PrivateXServer x;
        // Needs the X server, the child program and xclip. If one is missing the test is skipped
        // with the reason and does not fail.
        if (const QString missing = designertest::missingForX(x, "studio_designer_x11_child", "xclip"); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QTemporaryDir dir;
        const QString fixture = dir.filePath(QStringLiteral("fixture.json"));
        QFile file(fixture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // In the raw string \n stays two characters, which JSON then decodes to a line break. The
        // table's text is compared with a real line break further down.
        file.write(R"({"widgets":[
            {"id":"mq","type":"MqttConfigCard","properties":{"defaultPassword":"s3cret","title":"云端 MQTT"}},
            {"id":"show","type":"NumericDisplay","geometry":{"x":400,"y":0},"properties":{"enumTable":"mode"}}],
            "enumTables":{"mode":"1=运行\n0=停止"}})");
        file.close();

        QProcess copier;
        copier.setProcessEnvironment(x.environment());
        copier.start(vtltest::programPath("studio_designer_x11_child"), {QStringLiteral("copy"), fixture});
        // Waiting for this line makes sure the child has copied before xclip asks. The child must
        // also go on running, because under X the process that owns the clipboard hands out its
        // content on request.
        QCOMPARE(designertest::readLineFrom(copier), QByteArray("copied"));

        const QByteArray typed = x.run(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t",
                                                                 QString(kWidgetsMimeType)});
        const QByteArray text = x.run(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
        // Checked first, since two empty answers would also compare equal.
        QVERIFY(!typed.isEmpty());
        QCOMPARE(text, typed);
        const QJsonObject root = QJsonDocument::fromJson(typed).object();
        QCOMPARE(QJsonDocument(root).toJson(QJsonDocument::Compact), typed);
        QVERIFY(root.value(QStringLiteral("version")).toString() >= QStringLiteral("1.4"));
        QCOMPARE(root.value(QStringLiteral("enumTables")).toObject().value(QStringLiteral("mode")).toString(),
                 QStringLiteral("1=运行\n0=停止"));
        QVERIFY(!typed.contains("s3cret"));
        QVERIFY(!typed.contains("defaultPassword"));
        QVERIFY(typed.contains("云端 MQTT"));

        // Gives distinct answers for a card without a password and for no card at all, so a paste
        // that lost the card can't pass as one that lost the password. It looks at the top level,
        // where the fixture has its card.
        const auto cardPassword = [](const QByteArray &widgetsJson) {
            for (const QJsonValue &w : QJsonDocument::fromJson(widgetsJson).array()) {
                if (w.toObject().value(QStringLiteral("type")).toString() == QLatin1String("MqttConfigCard"))
                    return w.toObject().value(QStringLiteral("properties")).toObject().value(QStringLiteral("defaultPassword"))
                        .toString(QStringLiteral("<none>"));
            }
            return QStringLiteral("<no card>");
        };
        // Starts as a failure, so a run that never sets it does not pass for a success.
        int code = -1;
        const QByteArray second = x.run(vtltest::programPath("studio_designer_x11_child"), {QStringLiteral("paste")}, &code).trimmed();
        QCOMPARE(code, 0);
        QVERIFY2(second.startsWith('['), second.constData());
        // The second process sees the same clipboard but did not make the copy, so it has no
        // password to put back.
        QCOMPARE(cardPassword(second), QStringLiteral("<none>"));

        // The copying process takes its commands on standard input. It pastes after the other
        // process has read the clipboard, which shows that being read elsewhere does not make it
        // forget the password.
        copier.write("paste\n");
        const QByteArray own = designertest::readLineFrom(copier);
        QCOMPARE(cardPassword(own), QStringLiteral("s3cret"));
        copier.write("quit\n");
        // Lets the child end by itself before its QProcess is destroyed, which would otherwise
        // kill it.
        QVERIFY(copier.waitForFinished(5000));
    }
};

// The test class is declared in this source file, so the moc output for it is included right
// below. Without that include the code Q_OBJECT declares would have no definition.
QTEST_MAIN(TestWidgetClipboard)
#include "tst_widgetclipboard.moc"
