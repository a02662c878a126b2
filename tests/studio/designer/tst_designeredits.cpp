// What the design page takes over from outside the canvas: project edits (which parts are
// taken, the logic id, merging, when the form and the scene settings follow), assistant
// proposals, points the preview asks for, renamed connections, showing a widget, and the
// project the assistant reads.
#include "studio/assistant/aiassistantpanel.h"
#include "studio/designer/designview.h"
#include "studio/property/bindingservices.h"
#include "studio/property/propertyeditor.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include "tests/studio/designer/designertestkit.h"
#include "tests/studio/designer/pagetestkit.h"

using namespace vtl;
using namespace pagetest;

namespace {

// A project with no logic gives an empty array here, since a missing key converts to one. The
// result is a copy, so a change to it has to be stored back, as addPoint does.
QJsonArray pointsOf(const Project &project)
{
    return project.logic.value(QStringLiteral("points")).toArray();
}

// Without a card the object holds just the name and has no binding key at all, which is not the
// same as an empty binding. With a card, the name serves as the binding's key too: point("T1",
// "card1") binds to sourceCardId "card1" and key "T1".
QJsonObject point(const QString &name, const QString &card = QString())
{
    QJsonObject out{{QStringLiteral("name"), name}};
    if (!card.isEmpty())
        out.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("sourceCardId"), card},
                                                          {QStringLiteral("key"), name}});
    return out;
}

// Works on an empty logic too, where it creates the points array. It sets no logic id, so a test
// that starts without logic can see the page add one.
void addPoint(Project &project, const QJsonObject &p)
{
    // QJsonArray is a value, so the append below changes a local copy and the insert after it is
    // what reaches the project.
    QJsonArray points = pointsOf(project);
    points.append(p);
    project.logic.insert(QStringLiteral("points"), points);
}

} // namespace

// Each test builds its own page, drives it through calls, signals or the scene, and reads the
// result from currentProject(), the scene and the history. A fresh page starts with one history
// entry, so an expected size of 3 means two recorded steps.
class TestDesignerEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test. The editDevicePoint replacement is not taken
    // back, so it holds for the whole run; it accepts without changing the point, and no test has
    // to answer a dialog.
    void initTestCase()
    {
        pagetest::setUpTests(QStringLiteral("Vantelo Studio edit tests"));
        // A new point is taken as proposed, without the point dialog.
        vtl::bindingServices().editDevicePoint = [](vtl::Project *, QJsonObject *, QWidget *, bool) { return true; };
    }

    void editsOfOtherPartsAreDropped()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        SignalLog log(page.get());
        page->updateProject(
            [](Project &p) {
                p.appName = QStringLiteral("Renamed");
                p.canvasWidth = 300;
                p.gridSize = 5;
                p.icon = QStringLiteral("icon.png");
                p.bitProfiles = QJsonObject{{QStringLiteral("p"), QJsonObject()}};
                p.filePath = QStringLiteral("/tmp/elsewhere.orvp");
            },
            QStringLiteral("name"));
        // An edit that touches only parts the page does not take counts as no change: nothing is
        // logged and, as the next check shows, no undo step is made.
        QCOMPARE(log.lines, QStringList());
        QCOMPARE(page->history().size(), 1);
        const Project now = page->currentProject();
        QCOMPARE(now.appName, QStringLiteral("上位机"));
        QCOMPARE(now.canvasWidth, 1200);
        QVERIFY(now.filePath.isEmpty());
        QVERIFY(now.bitProfiles.isEmpty());
    }

    void logicGetsItsIdOnce()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        // A change outside the logic must not fill it. Were an id handed out here, a project
        // without any logic would gain one from a mere serial setting.
        page->updateProject([](Project &p) { p.serial.insert(QStringLiteral("baudRate"), 9600); }, QStringLiteral("baud"));
        QVERIFY(page->currentProject().logic.isEmpty());

        page->updateProject([](Project &p) { addPoint(p, point(QStringLiteral("T1"))); }, QStringLiteral("add"));
        const QString id = page->currentProject().logic.value(QStringLiteral("id")).toString();
        // QUuid::fromString() reads the text with or without braces, so this check alone does not
        // fix the stored form; the next one requires it to be without them.
        QVERIFY(!QUuid::fromString(id).isNull());
        QVERIFY(!id.startsWith(QLatin1Char('{')));
        QCOMPARE(pointsOf(page->currentProject()).size(), 1);

        page->updateProject([](Project &p) { addPoint(p, point(QStringLiteral("T2"))); }, QStringLiteral("add2"));
        QCOMPARE(page->currentProject().logic.value(QStringLiteral("id")).toString(), id);
        QCOMPARE(pointsOf(page->currentProject()).size(), 2);
        // The id went into the undo step with the first point.
        page->undoAction()->trigger();
        // The undo goes back to the state after T1. If the id had been added only to the live
        // project and not to that step, it would be lost or differ here.
        QCOMPARE(page->currentProject().logic.value(QStringLiteral("id")).toString(), id);
    }

    void theFormFollowsOnlyWhatItShows_data()
    {
        // The part name picks the branch in the test below. Names without a branch of their own,
        // such as "alarms" or "points", are used directly as keys of the logic object, so a row
        // for another logic array needs no new code.
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("an alarm") << "alarms" << false;
        QTest::newRow("a rule") << "rules" << false;
        QTest::newRow("a point group") << "groups" << false;
        QTest::newRow("a data point") << "points" << true;
        QTest::newRow("an enum table") << "enumTables" << true;
        QTest::newRow("a frame template") << "frameTemplates" << true;
        QTest::newRow("a widget") << "widgets" << true;
    }
    void theFormFollowsOnlyWhatItShows()
    {
        QFETCH(QString, part);
        QFETCH(bool, rebuilt);
        // The logic has its id from the start, so the edit under test brings no other change with
        // it than the one of its row.
        auto page = pageWith(projectWith(kLabels, R"({"id":"L","points":[{"name":"P"}],"alarms":[],"rules":[]})"));
        QVERIFY(page);
        page->scene()->itemById(QStringLiteral("a"))->setSelected(true);
        // A QPointer turns null when the form is deleted. With a plain pointer, a new form
        // allocated at the old address would look like the old one and a rebuild could go
        // unnoticed.
        const QPointer<QWidget> form = page->propertyEditor()->form;
        page->updateProject(
            [part](Project &p) {
                if (part == QLatin1String("enumTables")) {
                    p.enumTables.insert(QStringLiteral("modes"), QJsonObject{{QStringLiteral("0"), QStringLiteral("Off")}});
                } else if (part == QLatin1String("frameTemplates")) {
                    p.frameTemplates.insert(QStringLiteral("t1"),
                                            QJsonObject{{QStringLiteral("name"), QStringLiteral("T")},
                                                        {QStringLiteral("parser"), QStringLiteral("line")}});
                } else if (part == QLatin1String("widgets")) {
                    QJsonObject widget = p.widgets.at(1).toObject();
                    widget.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("text"), QStringLiteral("B!")}});
                    p.widgets.replace(1, widget);
                } else {
                    // "groups" is not in the starting logic. It reads as an empty array, and the
                    // insert below creates it with one entry.
                    QJsonArray entries = p.logic.value(part).toArray();
                    entries.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("new")}});
                    p.logic.insert(part, entries);
                }
            },
            part);
        // Checked for every row, so a row that expects the old form cannot pass merely because its
        // edit was dropped.
        QCOMPARE(page->history().size(), 2);
        QCOMPARE(page->propertyEditor()->form != form.data(), rebuilt);
    }

    void widgetEditsReachExistingItemsOnly()
    {
        auto page = pageWith(projectWith(R"([
            {"id":"a","type":"Label","geometry":{"x":10,"y":10},"properties":{"text":"A","toolTip":"tip"}},
            {"id":"b","type":"Label","geometry":{"x":10,"y":60},"properties":{"text":"B"}}])"));
        QVERIFY(page);
        page->updateProject(
            [](Project &p) {
                // Widget and properties are both copies, so each level is written back in turn:
                // properties into a, then a into the array.
                QJsonObject a = p.widgets.at(0).toObject();
                QJsonObject properties = a.value(QStringLiteral("properties")).toObject();
                properties.remove(QStringLiteral("toolTip"));
                properties.insert(QStringLiteral("text"), QStringLiteral("A!"));
                a.insert(QStringLiteral("properties"), properties);
                a.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                                                {QStringLiteral("key"), QStringLiteral("temp")}});
                // After these three calls the edited array holds a and new, while the scene still
                // holds a and b. The page is expected to match widgets by id and pass on only the
                // changes to a.
                p.widgets.replace(0, a);
                p.widgets.removeAt(1);
                p.widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("new")},
                                             {QStringLiteral("type"), QStringLiteral("Label")}});
            },
            QStringLiteral("widgets"));
        CanvasItem *a = page->scene()->itemById(QStringLiteral("a"));
        QCOMPARE(a->property(QStringLiteral("text")).toString(), QStringLiteral("A!"));
        // A property missing from the edited widget goes away on the item as well, so the
        // properties are replaced and not merged into the old ones.
        QVERIFY(!a->properties().contains(QStringLiteral("toolTip")));
        QCOMPARE(a->binding().value(QStringLiteral("key")).toString(), QStringLiteral("temp"));
        // No item is made or taken away.
        QVERIFY(page->scene()->itemById(QStringLiteral("b")));
        QVERIFY(!page->scene()->itemById(QStringLiteral("new")));
        QCOMPARE(page->history().size(), 2);
        page->undoAction()->trigger();
        QCOMPARE(page->scene()->itemById(QStringLiteral("a"))->property(QStringLiteral("text")).toString(),
                 QStringLiteral("A"));
    }

    void sceneSettingsFollowTablesAndTheDefaultFormat()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        // Both values are set in one edit, so the scene has to pick up the enum tables and the
        // serial parser from the same change.
        page->updateProject(
            [](Project &p) {
                p.enumTables.insert(QStringLiteral("modes"), QJsonObject{{QStringLiteral("1"), QStringLiteral("On")}});
                p.serial.insert(QStringLiteral("parser"), QStringLiteral("hex"));
            },
            QStringLiteral("serial"));
        QVERIFY(page->scene()->enumTables().contains(QStringLiteral("modes")));
        QCOMPARE(page->scene()->defaultParseMode(), QStringLiteral("hex"));
    }

    void editsWithOneTextMergeUntilASave()
    {
        QTemporaryDir dir;
        auto page = pageWith(projectWith(kLabels, R"({"id":"L","points":[{"name":"P","unit":""}]})"));
        QVERIFY(page);
        // The text passed along decides about merging, not the value: the calls below differ in
        // the unit each time, but share a step only where the text is the same.
        const auto setUnit = [&page](const QString &unit, const QString &text) {
            page->updateProject(
                [unit](Project &p) {
                    QJsonArray points = p.logic.value(QStringLiteral("points")).toArray();
                    QJsonObject first = points.at(0).toObject();
                    first.insert(QStringLiteral("unit"), unit);
                    points.replace(0, first);
                    p.logic.insert(QStringLiteral("points"), points);
                },
                text);
        };
        setUnit(QStringLiteral("°"), QStringLiteral("point/P/unit"));
        setUnit(QStringLiteral("°C"), QStringLiteral("point/P/unit"));
        // The page starts at 1 and the first edit makes it 2. The second has the same text and
        // joins that step, so one undo would take back both units.
        QCOMPARE(page->history().size(), 2);
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        setUnit(QStringLiteral("°F"), QStringLiteral("point/P/unit"));
        // Same text as before, but the save lies between, so a new step starts. Merging across it
        // would leave no step that matches the saved file.
        QCOMPARE(page->history().size(), 3);
        setUnit(QStringLiteral("K"), QStringLiteral("point/P/name"));
        QCOMPARE(page->history().size(), 4);
        // Through the property panel's project access, the same.
        page->propertyEditor()->projectEdits.edit(
            [](Project &p) { p.serial.insert(QStringLiteral("baudRate"), 19200); }, QString());
        page->propertyEditor()->projectEdits.edit(
            [](Project &p) { p.serial.insert(QStringLiteral("baudRate"), 38400); }, QString());
        // Edits without a text do not merge, even when they follow each other and set the same
        // field: 4 steps become 6.
        QCOMPARE(page->history().size(), 6);
        QCOMPARE(page->propertyEditor()->projectEdits.current().serial.value(QStringLiteral("baudRate")).toInt(), 38400);
    }

    void aProposalWithAnUnknownTypeChangesNothing()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        // A recorded change before the proposal brings the history to 2, and the selection gives
        // the property editor an item. Both serve as the state to compare with after the refusal.
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        page->scene()->itemById(QStringLiteral("a"))->setSelected(true);
        Project proposal = page->currentProject();
        proposal.widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("x")},
                                            {QStringLiteral("type"), QStringLiteral("Hologram")}});
        SignalLog log(page.get());
        Q_EMIT page->aiPanel()->applyProjectRequested(proposal, {QStringLiteral("x")});
        // The refusal is the only thing logged; a change signal next to it would fail this
        // comparison. The unknown type is named in the message.
        QCOMPARE(log.lines, QStringList{"notify 无法应用 AI 变更|无法创建控件: Hologram|error"});
        QCOMPARE(page->history().size(), 2);
        QCOMPARE(page->scene()->allItems().size(), 3);
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A1"));
        // The three items and the text A1 remain, but the property editor no longer shows a,
        // although it was selected before the proposal.
        QVERIFY(!page->propertyEditor()->item);
    }

    void anAppliedProposalIsOneUndoStep()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"), QStringLiteral("k"));
        // The proposal starts from the current project and then changes three things: a new
        // widget, the text of the first one and a data point. All of them have to land in one
        // step.
        Project proposal = page->currentProject();
        proposal.widgets.append(pagetest::object(
            R"({"id":"gauge1","type":"GaugeMeter","geometry":{"x":300,"y":300,"w":160,"h":160}})"));
        QJsonObject first = proposal.widgets.at(0).toObject();
        first.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("text"), QStringLiteral("AI")}});
        proposal.widgets.replace(0, first);
        addPoint(proposal, point(QStringLiteral("Level")));
        SignalLog log(page.get());
        Q_EMIT page->aiPanel()->applyProjectRequested(proposal, {QStringLiteral("gauge1")});
        QCOMPARE(log.starting(QStringLiteral("notify")),
                 QStringList{"notify 已应用 AI 变更|可按 Ctrl+Z 撤销此次修改|ok"});
        // One entry from the start, one from setText and one for the whole proposal.
        QCOMPARE(page->history().size(), 3);
        QCOMPARE(page->scene()->selectedCanvasItems().size(), 1);
        // The ids sent with the signal become the selection, and the assistant panel reports the
        // same selection back.
        QCOMPARE(page->scene()->selectedCanvasItems().constFirst()->id(), QStringLiteral("gauge1"));
        QCOMPARE(page->aiPanel()->selectedIds(), QStringList{"gauge1"});
        QCOMPARE(pointsOf(page->currentProject()).size(), 1);

        page->undoAction()->trigger();
        QVERIFY(!page->scene()->itemById(QStringLiteral("gauge1")));
        // A single undo removes the gauge, the point and the new text, and stops at A1: the
        // proposal did not merge with the earlier setText step.
        QCOMPARE(textOf(*page, "a"), QStringLiteral("A1"));
        QVERIFY(pointsOf(page->currentProject()).isEmpty());
    }

    void aRenamedCardTakesItsPointsAlong()
    {
        // Of the five points only p1 refers to card1 exactly. The others hold a longer id, another
        // case, a trailing space and no binding, so a match by prefix, without case or after
        // trimming would change one of them.
        auto page = pageWith(projectWith(R"([
            {"id":"card1","type":"TcpConfigCard","geometry":{"x":10,"y":10}},
            {"id":"card10","type":"TcpConfigCard","geometry":{"x":10,"y":300}}])",
                                         R"({"id":"L","points":[
                {"name":"p1","binding":{"sourceCardId":"card1","key":"t"}},
                {"name":"p2","binding":{"sourceCardId":"card10","key":"t"}},
                {"name":"p3","binding":{"sourceCardId":"Card1","key":"t"}},
                {"name":"p4","binding":{"sourceCardId":"card1 ","key":"t"}},
                {"name":"p5"}],
             "rules":[{"name":"r","trigger":"pageEnter","tabWidgetId":"card1"}]})"));
        QVERIFY(page);
        page->recordObservedEndpoint(QStringLiteral("card1"), QStringLiteral("10.0.0.2:502"));
        // An entry already stands under the id that card1 is about to take. The check below
        // expects card1's list in its place, not the two joined.
        page->recordObservedEndpoint(QStringLiteral("card2"), QStringLiteral("stale"));
        Message sample;
        sample.append(QStringLiteral("t"), 1);
        page->recordTextSample(QStringLiteral("card1"), sample);

        QString error;
        QVERIFY2(page->scene()->renameWidgetId(page->scene()->itemById(QStringLiteral("card1")), QStringLiteral("card2"),
                                               &error),
                 qPrintable(error));
        const Project now = page->currentProject();
        QStringList sources;
        for (const QJsonValue &value : pointsOf(now))
            sources << value.toObject().value("binding").toObject().value("sourceCardId").toString();
        // The last entry is empty because p5 has no binding to read. The next check makes sure
        // that the rename did not give it one.
        QCOMPARE(sources, (QStringList{"card2", "card10", "Card1", "card1 ", ""}));
        QVERIFY(!pointsOf(now).at(4).toObject().contains(QStringLiteral("binding")));
        QCOMPARE(now.logic.value("rules").toArray().at(0).toObject().value("tabWidgetId").toString(),
                 QStringLiteral("card2"));
        QCOMPARE(now.observedEndpoints.value(QStringLiteral("card2")), QStringList{"10.0.0.2:502"});
        QVERIFY(!now.observedEndpoints.contains(QStringLiteral("card1")));
        QVERIFY(now.observedTextSamples.contains(QStringLiteral("card2")));
        // The widget's new id and the references to it form one step, so the undo below brings
        // back the old sourceCardId together with the rename.
        QCOMPARE(page->history().size(), 2);
        page->undoAction()->trigger();
        QCOMPARE(pointsOf(page->currentProject()).at(0).toObject().value("binding").toObject().value("sourceCardId"),
                 QJsonValue(QStringLiteral("card1")));
    }

    void aRenameLeavesAnEmptyLogicEmpty()
    {
        auto page = pageWith(projectWith(R"([{"id":"card1","type":"TcpConfigCard","geometry":{"x":10,"y":10}}])"));
        QVERIFY(page);
        QString error;
        QVERIFY(page->scene()->renameWidgetId(page->scene()->itemById(QStringLiteral("card1")), QStringLiteral("c"),
                                              &error));
        // With no points or rules to adjust, the rename must not write back empty arrays or an id,
        // as either would turn an empty logic into a filled one.
        QVERIFY(page->currentProject().logic.isEmpty());
    }

    void pointsThePreviewAsksForKeepItRunning()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        SignalLog log(page.get());
        const QJsonObject binding{{QStringLiteral("sourceCardId"), QStringLiteral("card1")},
                                  {QStringLiteral("key"), QStringLiteral("temp")}};
        page->createReceivePoint(binding, QStringLiteral("temp"));
        // A point made on request of the preview is announced with "keep", while an ordinary
        // change such as the setText below is announced with "stop".
        QCOMPARE(log.starting(QStringLiteral("changed")), QStringList{"changed keep"});
        QCOMPARE(log.starting(QStringLiteral("notify")), QStringList{"notify 工程数据点|已准备好数据点 temp|ok"});
        QCOMPARE(pointsOf(page->currentProject()).size(), 1);
        QCOMPARE(page->history().size(), 2);
        log.take();

        // The same binding again: the point is there, nothing is recorded, and the flag
        // does not linger for the next change.
        page->createReceivePoint(binding, QStringLiteral("other"));
        // The binding decides whether the point exists, not the name: "other" is proposed this
        // time, yet no second point appears.
        QCOMPARE(log.starting(QStringLiteral("changed")), QStringList());
        QCOMPARE(pointsOf(page->currentProject()).size(), 1);
        setText(*page, QStringLiteral("a"), QStringLiteral("A1"));
        QCOMPARE(log.starting(QStringLiteral("changed")), QStringList{"changed stop"});
    }

    void selectWidgetRevealsAndSelects()
    {
        // The \n stands in a raw string, so it reaches the JSON parser as an escape and separates
        // two tab names. l2 has tabIndex 1 and lies on the second page, and selecting it has to
        // switch pages.
        auto page = pageWith(projectWith(R"([
            {"id":"tabs","type":"TabWidget","geometry":{"x":0,"y":0,"w":400,"h":300},"properties":{"tabNames":"One\nTwo"},
             "children":[{"id":"l1","type":"Label"},{"id":"l2","type":"Label","tabIndex":1}]},
            {"id":"a","type":"Label","geometry":{"x":500,"y":10}}])"));
        QVERIFY(page);
        // The focus check at the end needs a window that is really shown, so the test waits until
        // it is exposed.
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->scene()->selectIds({QStringLiteral("a")});
        page->selectWidget(QStringLiteral("nothing"));
        page->selectWidget(QString());
        // An unknown id and an empty one are both ignored and leave the earlier selection as it
        // was.
        QCOMPARE(page->scene()->selectedCanvasItems().constFirst()->id(), QStringLiteral("a"));

        page->selectWidget(QStringLiteral("l2"));
        QCOMPARE(page->scene()->itemById(QStringLiteral("tabs"))->editorPage(), 1);
        const QList<CanvasItem *> selected = page->scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst()->id(), QStringLiteral("l2"));
        QVERIFY(selected.constFirst()->isVisible());
        QCOMPARE(page->propertyEditor()->item.data(), selected.constFirst());
        QVERIFY(page->view()->hasFocus() || QApplication::focusWidget() == page->view());
        // Switching the tab page and selecting are not project changes, so there is nothing to
        // undo.
        QCOMPARE(page->history().size(), 1);
    }

    void theAssistantReadsTheWholeProject()
    {
        auto page = pageWith(projectWith(R"([
            {"id":"mqtt1","type":"MqttConfigCard","geometry":{"x":10,"y":10},"properties":{"defaultPassword":"pw-1"}}])",
                                         R"({"id":"L","points":[{"name":"P"}]})"));
        QVERIFY(page);
        // Changed on the item after loading, so the panel returns the second value only if it
        // reads the live state of the scene and not the project as it was loaded.
        page->scene()->itemById(QStringLiteral("mqtt1"))->setProperty(QStringLiteral("defaultPassword"),
                                                                     QStringLiteral("pw-2"));
        const Project seen = page->aiPanel()->currentProject();
        QCOMPARE(seen.toJson(), page->currentProject().toJson());
        QVERIFY(QJsonDocument(seen.widgets).toJson().contains("pw-2"));
    }
};

// Makes a main() with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDesignerEdits)
#include "tst_designeredits.moc"
