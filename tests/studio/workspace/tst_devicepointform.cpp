// The device point form: the binding it starts from, what each change reports, the
// validity time, when loading rebuilds the panel, changes the panel made to the project
// carried into the binding, field focus, the relay, and what becomes of a point the panel
// adds while the owner merges the change.
#include "core/project/project.h"
#include "kit/components/edit/spinbox.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/bindingservices.h"
#include "studio/property/propertyeditor.h"
#include "studio/workspace/devicepointform.h"
#include "studio/workspace/logicjson.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "kit/kittest.h"
#include "tests/studio/workspace/workspacetestkit.h"

using namespace vtl;
using workspacetest::pointItemNamed;
using workspacetest::projectWith;

namespace {

// Point P as most of the tests load it. It carries three binding keys and a validity time, so a
// test can drop, change or keep each of them by itself.
const QJsonObject kDevice{{"name", "P"},
                          {"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"}, {"key", "0x1A0.S"}}},
                          {"staleAfterMs", 2000}};

// One report of the edited signal. Both projects are held by value, so the states stay comparable
// after the form has gone on to the next edit.
struct Edited
{
    Project before;
    Project after;
    QString field;
};

} // namespace

// Drives a DevicePointForm through its editor and its validity box, then compares the pairs of
// projects that its edited signal hands out. Each test makes its own form and loads a point with
// setPoint before it changes anything that is to be reported. Changes the panel would make are
// played by writing to the form's item or working project first and emitting the editor's signal
// second, since the form looks at both when the signal arrives. The tests share kDevice and the
// binding service replaced in initTestCase.
class TestDevicePointForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the replaced service stays in place for
    // the whole run.
    void initTestCase()
    {
        // The point a binding needs is taken as proposed, without the point dialog.
        vtl::bindingServices().editDevicePoint = [](vtl::Project *, QJsonObject *, QWidget *, bool) { return true; };
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // A missing binding and an empty one have to end in the same default, so one test body serves
    // both rows.
    void startsFromAKeyBindingWhenThereIsNone_data()
    {
        QTest::addColumn<QJsonObject>("point");
        QTest::newRow("no binding") << QJsonObject{{"name", "N"}};
        QTest::newRow("an empty binding") << QJsonObject{{"name", "N"}, {"binding", QJsonObject()}};
    }
    void startsFromAKeyBindingWhenThereIsNone()
    {
        QFETCH(QJsonObject, point);
        DevicePointForm form;
        QVERIFY(form.editor()->bindingOnly);
        // The editor has to work on the form's own item and project, not on copies. Later tests
        // write through these pointers and expect the form to see it.
        QCOMPARE(form.editor()->item.data(), form.item());
        QCOMPARE(form.editor()->project, &form.workingProject());
        QCOMPARE(form.item()->typeName(), QStringLiteral("NumericDisplay"));
        // This id comes back inside the field names the editor reports, as in
        // "binding:data-point:key" below.
        QCOMPARE(form.item()->id(), QStringLiteral("data-point"));
        form.setPoint(projectWith({point}), point);
        QCOMPARE(form.binding(), (QJsonObject{{"parseMode", "键值匹配"}}));

        QList<Edited> edits;
        connect(&form, &DevicePointForm::edited, this,
                [&](const Project &b, const Project &a, const QString &f) { edits << Edited{b, a, f}; });
        // The item gets its new binding before modified is emitted; in the other order the form
        // would report the binding without the key.
        QJsonObject binding = form.item()->binding();
        binding.insert("key", "temp");
        form.item()->setBinding(binding);
        Q_EMIT form.editor()->modified(QStringLiteral("binding:data-point:key"));
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).field, QStringLiteral("binding:data-point:key"));
        // The before side must not show the default parse mode, which so far lives in the form
        // alone. The first row has no binding key here, the second an empty object.
        QVERIFY(!pointItemNamed(edits.at(0).before, "N").contains("binding")
                || pointItemNamed(edits.at(0).before, "N").value("binding").toObject().isEmpty());
        // The first edit writes the default parse mode along with the key that was changed.
        QCOMPARE(pointItemNamed(edits.at(0).after, "N").value("binding").toObject(),
                 (QJsonObject{{"parseMode", "键值匹配"}, {"key", "temp"}}));
        // The working project moves on to the after state, from which the next edit takes its
        // before side.
        QCOMPARE(form.workingProject().logic, edits.at(0).after.logic);
    }

    // Two edits in a row, 2000 to 500 and 500 to 0, then a load that takes the box back to 2000.
    void theValidityTime()
    {
        DevicePointForm form;
        form.setPoint(projectWith({kDevice}), kDevice);
        SableQt::SpinBox *box = form.validityBox();
        QCOMPARE(box->objectName(), QStringLiteral("pointStaleAfterMs"));
        QCOMPARE(box->value(), 2000);
        // The upper limit is one day in milliseconds: 24 * 60 * 60 * 1000.
        QCOMPARE(box->maximum(), 86400000);
        QList<Edited> edits;
        connect(&form, &DevicePointForm::edited, this,
                [&](const Project &b, const Project &a, const QString &f) { edits << Edited{b, a, f}; });
        // The report comes within setValue, so it can be counted on the next line without an event
        // loop.
        box->setValue(500);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).field, QStringLiteral("staleAfterMs"));
        QCOMPARE(pointItemNamed(edits.at(0).before, "P").value("staleAfterMs").toInt(), 2000);
        QCOMPARE(pointItemNamed(edits.at(0).after, "P").value("staleAfterMs").toInt(), 500);
        // Zero means no limit: the box shows a word for it and the key leaves the point instead of
        // being stored as 0.
        box->setValue(0);
        QCOMPARE(box->text(), QStringLiteral("不限"));
        QCOMPARE(edits.size(), 2);
        // Tested with contains, because toInt gives 0 for a missing key as well as for a stored 0.
        QVERIFY(!pointItemNamed(edits.at(1).after, "P").contains("staleAfterMs"));
        // The second report starts where the first one ended, not at the loaded 2000.
        QCOMPARE(pointItemNamed(edits.at(1).before, "P").value("staleAfterMs").toInt(), 500);

        // Loading sets the box without reporting anything.
        form.setPoint(projectWith({kDevice}), kDevice);
        // The load moves the box from 0 to 2000, a real change of value, yet the count stays at 2.
        QCOMPARE(box->value(), 2000);
        QCOMPARE(edits.size(), 2);
    }

    // The number picks the case in the test body. Each row changes one thing between two loads and
    // says whether the panel must be a new widget.
    void reloadsOnlyWhatDiffers_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("the same point again") << 0 << false;
        QTest::newRow("enum tables are not compared") << 1 << false;
        QTest::newRow("another widget tree") << 2 << true;
        QTest::newRow("other serial settings") << 3 << true;
        QTest::newRow("other frame templates") << 4 << true;
        QTest::newRow("another file path") << 5 << true;
        QTest::newRow("other points") << 6 << true;
        QTest::newRow("another point name") << 7 << true;
        QTest::newRow("another binding") << 8 << true;
    }
    void reloadsOnlyWhatDiffers()
    {
        QFETCH(int, change);
        QFETCH(bool, rebuilt);
        DevicePointForm form;
        const QJsonObject other{{"name", "Q"}, {"initialValue", 1}};
        Project project = projectWith({kDevice, other});
        form.setPoint(project, kDevice);
        // A QPointer turns null when the panel is deleted. A plain pointer could compare equal if
        // the new panel were given the same address.
        QPointer<QWidget> panel = form.editor()->form;
        QJsonObject point = kDevice;
        switch (change) {
        case 1: project.enumTables.insert("e", QJsonObject()); break;
        case 2: project.widgets.append(QJsonObject{{"id", "x"}, {"type", "Label"}}); break;
        case 3: project.serial.insert("parseMode", "hex"); break;
        case 4: project.frameTemplates.insert("t", QJsonObject()); break;
        case 5: project.filePath = QStringLiteral("/tmp/other.orvp"); break;
        // The edited point P is unchanged here and only Q is gone, so the list of points as a
        // whole counts, not just the loaded one.
        case 6: project.logic.insert("points", QJsonArray{kDevice}); break;
        // The project holds a point Q too, so the new name still belongs to a point of the
        // project.
        case 7: point.insert("name", "Q"); break;
        case 8: point.insert("binding", QJsonObject{{"parseMode", "S7"}}); break;
        default: break;
        }
        form.setPoint(project, point);
        QCOMPARE(form.editor()->form != panel.data(), rebuilt);
    }

    // What the panel changed in the working project's point arrives in the binding, unless
    // the binding changed that key itself.
    void carriesThePanelsProjectChangesIntoTheBinding()
    {
        DevicePointForm form;
        form.setPoint(projectWith({kDevice}), kDevice);
        // The pointer leads to the form's own project; changes made through it are seen by the
        // form without another load.
        Project *working = form.editor()->project;
        // The panel's side of the change: one key added, one changed and one removed.
        updateLogicItem(*working, "points", "name", "P", [](QJsonObject &p) {
            QJsonObject b = p.value("binding").toObject();
            b.insert("sourceEndpoint", "CAN1");
            b.insert("key", "0x1A0.Panel");
            b.remove("sourceCardId");
            p.insert("binding", b);
        });
        // The binding's side changes only the key field, which the panel has changed as well, so
        // the two collide there.
        QJsonObject mine = form.item()->binding();
        mine.insert("key", "0x1A0.Mine");
        form.item()->setBinding(mine);
        // Spying starts after both sides are set up, so only the report caused by the next signal
        // is counted.
        QSignalSpy spy(&form, &DevicePointForm::edited);
        Q_EMIT form.editor()->projectSettingsChanged(QString());
        QCOMPARE(spy.count(), 1);
        // Key by key: sourceEndpoint arrives, sourceCardId goes, parseMode was touched by neither,
        // and for key the binding's own 0x1A0.Mine beats 0x1A0.Panel.
        const QJsonObject expected{{"parseMode", "CAN 信号名称"}, {"sourceEndpoint", "CAN1"}, {"key", "0x1A0.Mine"}};
        QCOMPARE(form.binding(), expected);
        // The combined binding must be in the reported after-project too, not only in the form.
        QCOMPARE(pointItemNamed(spy.at(0).at(1).value<Project>(), "P").value("binding").toObject(), expected);
        QCOMPARE(spy.at(0).at(2).toString(), QString());
    }

    void focusesFields()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Owned by the window, which deletes it at the end of the test.
        auto *form = new DevicePointForm(&window);
        layout->addWidget(form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Keyboard focus lands only in an active window; without this the focus checks would time
        // out.
        QApplication::setActiveWindow(&window);
        // Loading comes before the editors are added, because they are children of the panel and a
        // rebuild would replace it.
        form->setPoint(projectWith({kDevice}), kDevice);
        // Editors the binding form would register for its keys.
        QHash<QString, QLineEdit *> editors;
        for (const char *name : {"parseMode", "sourceCardId", "sourceEndpoint"}) {
            const QString key = QString::fromLatin1(name);
            auto *edit = new QLineEdit(form->editor()->form);
            form->editor()->form->layout()->addWidget(edit);
            edit->show();
            // Registration under the key is what lets focusField find the editor.
            form->editor()->bindingEditors.insert(key, edit);
            editors.insert(key, edit);
        }
        form->focusField(QStringLiteral("binding.sourceEndpoint"));
        QTRY_COMPARE(QApplication::focusWidget(), editors.value("sourceEndpoint"));
        // The plain name "binding" leads to the source card here, though editors for the other two
        // keys exist.
        form->focusField(QStringLiteral("binding"));
        QTRY_COMPARE(QApplication::focusWidget(), editors.value("sourceCardId"));
        // A key without an editor falls back to the parse mode.
        form->focusField(QStringLiteral("binding.nothing"));
        QTRY_COMPARE(QApplication::focusWidget(), editors.value("parseMode"));
        form->focusField(QStringLiteral("staleAfterMs"));
        QTRY_VERIFY(form->validityBox()->hasFocus());
        // The whole number is selected, so typing replaces it.
        QCOMPARE(form->validityBox()->findChild<QLineEdit *>()->selectedText(), QStringLiteral("2000"));
    }

    // Nothing is passed on until the relay is asked for, and asking twice must not connect twice:
    // the second emission is counted once, not two times.
    void relaysWorkspaceRequestsOnce()
    {
        DevicePointForm form;
        QSignalSpy spy(&form, &DevicePointForm::workspaceRequested);
        Q_EMIT form.editor()->workspaceRequested(QStringLiteral("points"), QStringLiteral("A"));
        QCOMPARE(spy.count(), 0);
        form.relayWorkspaceRequests();
        form.relayWorkspaceRequests();
        Q_EMIT form.editor()->workspaceRequested(QStringLiteral("points"), QStringLiteral("A"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("A"));
    }

    // A point that the binding form adds to the working project (a binding that needs a
    // point of its own) reaches the owner in the after-project. An owner that applies the
    // change with the three-way merge takes over the changed binding of the edited point
    // but not the added point, which the merge leaves out: the binding then names a point
    // the project does not have.
    void aPointAddedInsideTheFormAndTheMerge()
    {
        DevicePointForm form;
        const Project project = projectWith({kDevice});
        form.setPoint(project, kDevice);
        QList<Edited> edits;
        connect(&form, &DevicePointForm::edited, this,
                [&](const Project &b, const Project &a, const QString &f) { edits << Edited{b, a, f}; });
        // The service set in initTestCase accepts the proposed point, so this call returns without
        // waiting for a dialog.
        form.editor()->ensureBindingPoint(QJsonObject{{"parseMode", "键值匹配"}, {"key", "flow"}}, QStringLiteral("Flow"),
                                          form.item());
        // Adding the point and turning P's binding towards it make one report, not two.
        QCOMPARE(edits.size(), 1);
        // A reference into the list, valid as long as no further edit is appended.
        const Project &after = edits.at(0).after;
        QCOMPARE(pointItemNamed(after, "Flow").value("binding").toObject().value("key").toString(),
                 QStringLiteral("flow"));
        // P's former binding is replaced whole: the card and signal are gone and the key now holds
        // the name of the new point.
        QCOMPARE(pointItemNamed(after, "P").value("binding").toObject(),
                 (QJsonObject{{"parseMode", "工程数据点"}, {"key", "Flow"}}));

        // The owner's project starts as it was before the form's edit, so whatever differs below
        // came through the merge.
        Project merged = project;
        merged.mergeChanges(edits.at(0).before, after);
        QCOMPARE(pointItemNamed(merged, "P").value("binding").toObject(),
                 (QJsonObject{{"parseMode", "工程数据点"}, {"key", "Flow"}}));
        QVERIFY(pointItemNamed(merged, "Flow").isEmpty());
        QCOMPARE(merged.logic.value("points").toArray().size(), 1);
    }
};

QTEST_MAIN(TestDevicePointForm)
#include "tst_devicepointform.moc"
