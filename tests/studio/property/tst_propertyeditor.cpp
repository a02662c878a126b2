// The property panel object: what construction leaves, the edit guard and the forms it keeps
// alive, destruction with forms still parked, the widget-tree walks, taking over a changed
// project, making sure a data point exists for a binding, and a property commit's merge key.
#include "studio/property/bindingservices.h"
#include "studio/property/propertyeditor.h"

#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "kit/kittest.h"
#include "tests/studio/designer/designertestkit.h"

using namespace vtl;

namespace {

// Text that does not parse gives a null document and so an empty array. A slip in a test's JSON
// therefore shows up as an empty widget tree, not as a parse error.
QJsonArray array(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

// Each oddity serves a row below. The id "a" stands at the top without a tag and again deep down
// with tag 2, so a test can tell which one was found. One "children" is a string, one array entry
// is a bare number, and one id is the number 7 instead of text.
const QByteArray kTree = R"([
    {"id":"a","type":"Label"},
    {"id":"box","type":"VBoxLayout","children":[
        {"id":"tabs","type":"TabWidget","children":[{"id":"deep","type":"Label","tag":1},{"id":"a","type":"Label","tag":2}]}]},
    {"id":"b","type":"PushButton","children":"not an array"},
    5,
    {"id":7,"type":"Label"}
])";

// A panel wired to a scene and a project of its own. Members are destroyed in reverse order, so
// the editor goes first, while the scene, its items and the project it was given still exist. Keep
// the editor declared last.
struct EditorPanel
{
    DesignScene scene;
    Project project;
    PropertyEditor editor;

    explicit EditorPanel(const QByteArray &widgets = QByteArray())
    {
        // Without widgets the scene stays empty and the project keeps its defaults, which is
        // enough for the tests that only look at data points.
        if (!widgets.isEmpty()) {
            project.widgets = array(widgets);
            scene.loadProject(project.widgets);
        }
        editor.scene = &scene;
        editor.setProject(&project);
    }
};

// The names come in stored order, so comparing the list also checks that a new point is appended
// at the end. A point without a name still adds an empty string and is not lost from the count.
QStringList pointNames(const Project &project)
{
    QStringList names;
    for (const QJsonValue &value : project.logic.value(QStringLiteral("points")).toArray())
        names << value.toObject().value(QStringLiteral("name")).toString();
    return names;
}

} // namespace

// Each test builds its own editor, so forms and guard depth never carry over from one to the next.
// The one thing they share is the process-wide setup of initTestCase.
class TestPropertyEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the replaced point hook holds for the whole
    // run. It returns true and leaves the proposed point unchanged, which lets the exact name
    // checks further down work without a user.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
        // The new point is taken as proposed, without the point dialog.
        vtl::bindingServices().editDevicePoint = [](vtl::Project *, QJsonObject *, QWidget *, bool) { return true; };
    }

    // Neither an item nor a project is set here, so whatever is found comes from the constructor
    // alone.
    void aNewPanelHasBuiltItsFirstForm()
    {
        PropertyEditor editor;
        QVERIFY(editor.form);
        QCOMPARE(editor.form->parentWidget(), editor.widget());
        // The panel is never shown, so isVisible() would be false whatever the form's state.
        // isVisibleTo() asks whether the form would appear once the panel does.
        QVERIFY(editor.form->isVisibleTo(&editor));
        QVERIFY(editor.formLayout);
        QCOMPARE(editor.formLayout->parentWidget(), editor.form);
        QCOMPARE(editor.bitProfileId, QStringLiteral("default"));
        QCOMPARE(editor.interactionDepth, 0);
        QVERIFY(!editor.building);
        QVERIFY(!editor.bindingOnly);
        QVERIFY(!editor.cleanupPending);
        QVERIFY(editor.retiredWidgets.isEmpty());
        QVERIFY(!editor.item && !editor.scene && !editor.project);
        QVERIFY(!editor.projectEdits.current && !editor.projectEdits.edit);
        QVERIFY(editor.widgetResizable());
        QCOMPARE(editor.frameShape(), QFrame::NoFrame);
        QCOMPARE(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void aQuietRebuildDeletesTheOldFormLater()
    {
        PropertyEditor editor;
        // A QPointer turns null when its widget is destroyed, which makes the moment of deletion
        // observable.
        const QPointer<QWidget> old = editor.form;
        editor.rebuild();
        QVERIFY(editor.form != old.data());
        // No guard is open, so the old form is not parked in retiredWidgets but left to a deferred
        // delete. It must still exist at this point, because a rebuild may be started by one of
        // its own widgets.
        QVERIFY(editor.retiredWidgets.isEmpty());
        QVERIFY(old);
        // Deferred deletes have to be asked for by type here: the test function has not returned
        // to an event loop that would deliver them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
    }

    // Guards count up interactionDepth. While it is above zero, rebuild() parks the replaced form
    // in retiredWidgets, so a widget whose handler is still running is not deleted under it.
    void nestedGuardsKeepFormsUntilTheOuterOneEnds()
    {
        PropertyEditor editor;
        const QPointer<QWidget> first = editor.form;
        QPointer<QWidget> second;
        {
            PropertyEditor::EditGuard outer(&editor);
            {
                PropertyEditor::EditGuard inner(&editor);
                QCOMPARE(editor.interactionDepth, 2);
                editor.rebuild();
                second = editor.form;
                editor.rebuild();
                // Two rebuilds park two forms, the first and the second. The third is the current
                // form and is not in the list.
                QCOMPARE(editor.retiredWidgets.size(), 2);
                // A parked form has no parent, so Qt's parent ownership no longer deletes it. The
                // retired list is what must free it.
                QVERIFY(first->isHidden() && !first->parent());
            }
            QCOMPARE(editor.interactionDepth, 1);
            QVERIFY(!editor.cleanupPending);
            // qWait runs the event loop and delivers deferred deletes, so a cleanup scheduled too
            // early by the inner guard would destroy the forms here.
            QTest::qWait(40);
            QVERIFY(first && second);
        }
        QCOMPARE(editor.interactionDepth, 0);
        // The end of the outer guard only schedules the cleanup. The forms go in a later event
        // loop turn, and the flag drops once that has run.
        QVERIFY(editor.cleanupPending);
        QTRY_VERIFY(!first && !second);
        QVERIFY(editor.retiredWidgets.isEmpty());
        QVERIFY(!editor.cleanupPending);
    }

    // The case is a panel deleted from within an edit it started itself. It lives on the heap so
    // that it can be destroyed while the guard is still in scope.
    void aPanelThatGoesTakesItsParkedFormsAtOnce()
    {
        auto *editor = new PropertyEditor;
        QPointer<QWidget> parked;
        {
            PropertyEditor::EditGuard guard(editor);
            parked = editor->form;
            editor->rebuild();
            QCOMPARE(editor->retiredWidgets.size(), 1);
            // The guard's destructor runs at the closing brace, after this delete, so it has to
            // notice that its editor is gone before it lowers the depth.
            delete editor;
            // Without an event loop turn.
            QVERIFY(!parked);
        }
        // The guard outlived the panel and did not touch it.
        QCoreApplication::processEvents();
    }

    void walks_data()
    {
        QTest::addColumn<QString>("walk");
        QTest::addColumn<QByteArray>("tree");
        QTest::addColumn<QString>("argument");
        // The walks return true when they ran to the end and false when they stopped early, so a
        // hit is false and a miss is true.
        QTest::addColumn<bool>("result");
        // What this holds depends on the walk: for "search" the tag of the widget found or
        // "untouched", for "contains" yes or no. The CAN rows leave it empty and it is not read.
        QTest::addColumn<QString>("found");
        QTest::newRow("search nested in a tab widget") << "search" << kTree << "deep" << false << "1";
        // The top-level "a" has no tag, so its tag reads as 0, as does the empty expected text.
        // Finding the nested "a" instead would give 2.
        QTest::newRow("search: the first of a repeated id") << "search" << kTree << "a" << false << "";
        QTest::newRow("search: missing leaves out alone") << "search" << kTree << "none" << true << "untouched";
        QTest::newRow("search: an id that is no string") << "search" << kTree << "7" << true << "untouched";
        QTest::newRow("contains: text id") << "contains" << kTree << "deep" << false << "yes";
        QTest::newRow("contains: number id as number") << "contains" << kTree << "#7" << false << "yes";
        QTest::newRow("contains: number id as text") << "contains" << kTree << "7" << true << "no";
        QTest::newRow("contains: missing") << "contains" << kTree << "zz" << true << "no";
        QTest::newRow("CAN card at the top") << "can" << QByteArray(R"([{"type":"CanConfigCard"}])") << "" << false << "";
        QTest::newRow("CAN card inside a container")
            << "can" << QByteArray(R"([{"type":"Label"},{"type":"GroupBox","children":[{"type":"CanConfigCard"}]}])")
            << "" << false << "";
        QTest::newRow("no CAN card") << "can" << kTree << "" << true << "";
        QTest::newRow("empty tree") << "can" << QByteArray("[]") << "" << true << "";
    }
    void walks()
    {
        QFETCH(QString, walk);
        QFETCH(QByteArray, tree);
        QFETCH(QString, argument);
        QFETCH(bool, result);
        QFETCH(QString, found);
        const QJsonArray widgets = array(tree);
        if (walk == QLatin1String("search")) {
            // The marker shows whether a miss wrote to the output: the object must come back with
            // exactly this one key.
            QJsonObject out{{QStringLiteral("untouched"), true}};
            QCOMPARE(searchWidgetTree(widgets, argument, out), result);
            if (found == QLatin1String("untouched"))
                QCOMPARE(out, QJsonObject({{QStringLiteral("untouched"), true}}));
            else
                QCOMPARE(out.value(QStringLiteral("tag")).toInt(), found.toInt());
        } else if (walk == QLatin1String("contains")) {
            // A leading # asks for a numeric id: "#7" becomes the number 7, which matches, while
            // "7" stays text and does not, since JSON values of different types are unequal.
            const QJsonValue id = argument.startsWith(QLatin1Char('#')) ? QJsonValue(argument.mid(1).toInt())
                                                                        : QJsonValue(argument);
            bool seen = !result;
            QCOMPARE(containsWidgetId(widgets, id, seen), result);
            QCOMPARE(seen, found == QLatin1String("yes"));
        } else {
            QCOMPARE(containsCanCard(widgets), result);
        }
    }

    void visitGoesDepthFirstAndStopsAtOnce()
    {
        QStringList order;
        QVERIFY(visitWidgetTree(array(kTree), [&order](const QJsonObject &widget) {
            // Going through QVariant lets the numeric id 7 print as "7"; QJsonValue::toString()
            // would give an empty string for it.
            order << (widget.contains(QStringLiteral("id")) ? widget.value(QStringLiteral("id")).toVariant().toString()
                                                            : QStringLiteral("{}"));
            return true;
        }));
        // A number in the array is visited as an empty object; "children" that is no array
        // has nothing to visit.
        QCOMPARE(order, (QStringList{"a", "box", "tabs", "deep", "a", "b", "{}", "7"}));
        order.clear();
        // Returning false from the first call ends the whole walk, siblings included, and the
        // false is passed on to the caller.
        QVERIFY(!visitWidgetTree(array(kTree), [&order](const QJsonObject &widget) {
            order << widget.value(QStringLiteral("id")).toString();
            return false;
        }));
        QCOMPARE(order, QStringList{"a"});
    }

    void settingTheShownItemAgainKeepsTheForm()
    {
        EditorPanel panel(R"([{"id":"a","type":"Label"}])");
        CanvasItem *a = panel.scene.itemById(QStringLiteral("a"));
        panel.editor.setItem(a);
        // Comparing plain addresses works because a replaced form outlives the rebuild until the
        // event loop runs, so a new form cannot be given the same address.
        QWidget *form = panel.editor.form;
        panel.editor.setItem(a);
        QCOMPARE(panel.editor.form, form);
        panel.editor.setProject(&panel.project);
        QCOMPARE(panel.editor.form, form);
        panel.editor.setItem(nullptr);
        form = panel.editor.form;
        // The shortcut holds for a shown item only. With no item, setting null again builds the
        // project form anew.
        panel.editor.setItem(nullptr);
        QVERIFY(panel.editor.form != form);
    }

    void aDeletedItemLeadsToTheProjectForm()
    {
        EditorPanel panel(R"([{"id":"a","type":"Label"}])");
        CanvasItem *a = panel.scene.itemById(QStringLiteral("a"));
        panel.editor.setItem(a);
        QWidget *form = panel.editor.form;
        delete a;
        // The editor's item is already null when the delete returns, so nothing can reach the dead
        // item in the time before the rebuild.
        QVERIFY(!panel.editor.item);
        // The rebuild comes from the event loop, never inside the item's own signal.
        QCOMPARE(panel.editor.form, form);
        QTRY_VERIFY(panel.editor.form != form);
    }

    // adoptProject takes over the logic, serial settings, frame templates and widgets, and updates
    // scene items matched by id. The application name and enum tables are changed in the copy to
    // show that they are left behind.
    void adoptingAProjectBringsItemsInLine()
    {
        EditorPanel panel(R"([
            {"id":"a","type":"Label","properties":{"text":"A","toolTip":"tip"}},
            {"id":"b","type":"Label","properties":{"text":"B"}}])");
        panel.project.appName = QStringLiteral("Kept");
        // The scene must not report the adoption as an edit of its own, and its signals must work
        // again afterwards.
        QSignalSpy modified(&panel.scene, &DesignScene::modified);
        Project changed = panel.project;
        changed.appName = QStringLiteral("Dropped");
        changed.enumTables = QJsonObject{{QStringLiteral("t"), QJsonObject()}};
        changed.logic = QJsonObject{{QStringLiteral("points"), QJsonArray{QJsonObject{{"name", "P"}}}}};
        changed.serial.insert(QStringLiteral("baudRate"), 4800);
        changed.frameTemplates = QJsonObject{{QStringLiteral("t1"), QJsonObject{{"name", "T"}}}};
        // The list differs from the scene both ways: "b" is in the scene only and "ghost" in the
        // list only.
        changed.widgets = array(R"([
            {"id":"a","type":"Label","properties":{"text":"A2"},"binding":{"key":"k"}},
            {"id":"ghost","type":"Label","properties":{"text":"G"}}])");
        panel.editor.adoptProject(changed);

        CanvasItem *a = panel.scene.itemById(QStringLiteral("a"));
        QCOMPARE(a->properties().value(QStringLiteral("text")).toString(), QStringLiteral("A2"));
        // An item's properties are replaced as a whole, not merged, so a key absent from the
        // adopted widget disappears.
        QVERIFY(!a->properties().contains(QStringLiteral("toolTip")));
        QCOMPARE(a->binding(), QJsonObject({{QStringLiteral("key"), QStringLiteral("k")}}));
        QCOMPARE(panel.scene.itemById(QStringLiteral("b"))->properties().value(QStringLiteral("text")).toString(),
                 QStringLiteral("B"));
        // Adoption updates existing items but creates and removes none. The project's own list is
        // still taken word for word, with "ghost" in it and "b" gone.
        QVERIFY(!panel.scene.itemById(QStringLiteral("ghost")));
        QCOMPARE(modified.count(), 0);
        QVERIFY(!panel.scene.signalsBlocked());
        QCOMPARE(panel.project.logic, changed.logic);
        QCOMPARE(panel.project.serial, changed.serial);
        QCOMPARE(panel.project.frameTemplates, changed.frameTemplates);
        QCOMPARE(panel.project.widgets, changed.widgets);
        QCOMPARE(panel.project.appName, QStringLiteral("Kept"));
        QVERIFY(panel.project.enumTables.isEmpty());
    }

    // The suggestion is trimmed, and a blank one becomes "Point". A taken name gets a number from
    // 2 up until it is free: with Temp and Temp2 present, Temp gives Temp3. The number is simply
    // appended, so Temp1 becomes Temp12.
    void pointNamesForABinding_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("made");
        QTest::newRow("blanks") << QStringList{} << "   " << "Point";
        QTest::newRow("blanks, Point taken") << QStringList{"Point"} << "" << "Point2";
        QTest::newRow("Temp and Temp2 taken") << QStringList{"Temp", "Temp2"} << "Temp" << "Temp3";
        QTest::newRow("case counts") << QStringList{"temp"} << "Temp" << "Temp";
        QTest::newRow("a name ending in a digit") << QStringList{"Temp1"} << "Temp1" << "Temp12";
        QTest::newRow("trimmed") << QStringList{} << "  Flow " << "Flow";
    }
    void pointNamesForABinding()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, suggested);
        QFETCH(QString, made);
        EditorPanel panel;
        QJsonArray points;
        // Each existing point is bound to its own name, which differs from the key "new" asked for
        // below. None can be reused, so a point must be made.
        for (const QString &name : existing)
            points.append(QJsonObject{{"name", name}, {"binding", QJsonObject{{"key", name}}}});
        panel.project.logic.insert(QStringLiteral("points"), points);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        panel.editor.ensureBindingPoint(QJsonObject{{"key", "new"}, {"sourceCardId", "c1"}}, suggested, nullptr);
        QCOMPARE(pointNames(panel.project), existing + QStringList{made});
        QCOMPARE(settings.count(), 1);
        // The empty argument is the merge key.
        QCOMPARE(settings.at(0).at(0).toString(), QString());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("已准备好数据点 %1").arg(made));
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    void anEqualBindingReusesTheFirstPoint()
    {
        EditorPanel panel(R"([{"id":"a","type":"Label"}])");
        // "other" shares the key but not the card. "first" lists its keys in another order, which
        // makes no difference to the comparison of JSON objects, and "second" equals it, so
        // position decides.
        panel.project.logic = QJsonDocument::fromJson(R"({"points":[
            {"name":"other","binding":{"key":"t","sourceCardId":"c2"}},
            {"name":"first","binding":{"sourceCardId":"c1","key":"t"}},
            {"name":"second","binding":{"key":"t","sourceCardId":"c1"}}]})")
                                  .object();
        const QJsonObject logic = panel.project.logic;
        CanvasItem *a = panel.scene.itemById(QStringLiteral("a"));
        panel.editor.ensureBindingPoint(QJsonObject{{"key", "t"}, {"sourceCardId", "c1"}}, QStringLiteral("x"), a);
        QCOMPARE(panel.project.logic, logic);
        // The item no longer holds the raw binding. It refers to the point by name, and these two
        // keys are all that is left.
        QCOMPARE(a->binding(), (QJsonObject{{"parseMode", "工程数据点"}, {"key", "first"}}));
        // One key more is another binding.
        panel.editor.ensureBindingPoint(QJsonObject{{"key", "t"}, {"sourceCardId", "c1"}, {"jsonPath", "$.t"}},
                                        QStringLiteral("x"), a);
        QCOMPARE(pointNames(panel.project), (QStringList{"other", "first", "second", "x"}));
        QCOMPARE(a->binding().value(QStringLiteral("key")).toString(), QStringLiteral("x"));
    }

    // With no project there is nowhere to store a point, so the call returns without announcing a
    // change.
    void withoutAProjectNoPointIsMade()
    {
        PropertyEditor editor;
        QSignalSpy settings(&editor, &PropertyEditor::projectSettingsChanged);
        editor.ensureBindingPoint(QJsonObject{{"key", "t"}}, QStringLiteral("t"), nullptr);
        QCOMPARE(settings.count(), 0);
    }

    void aPropertyCommitNamesItsField()
    {
        EditorPanel panel(R"([{"id":"lbl1","type":"Label"}])");
        panel.editor.setItem(panel.scene.itemById(QStringLiteral("lbl1")));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // The merge key joins "property", the item id, the property and this last argument with
        // colons. An empty last argument gives an empty key, as the next call shows.
        panel.editor.applyProperty(QStringLiteral("text"), QStringLiteral("Hi"), QStringLiteral("edit"));
        panel.editor.applyProperty(QStringLiteral("text"), QStringLiteral("Ho"), QString());
        // While building is set, a commit is dropped entirely: no signal and no new value. This
        // keeps editors that are being filled from writing back into the item.
        panel.editor.building = true;
        panel.editor.applyProperty(QStringLiteral("text"), QStringLiteral("never"), QStringLiteral("edit"));
        panel.editor.building = false;
        QCOMPARE(modified.count(), 2);
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:lbl1:text:edit"));
        QCOMPARE(modified.at(1).at(0).toString(), QString());
        QCOMPARE(panel.scene.itemById(QStringLiteral("lbl1"))->property(QStringLiteral("text")).toString(),
                 QStringLiteral("Ho"));
    }
};

QTEST_MAIN(TestPropertyEditor)
#include "tst_propertyeditor.moc"
