// The send configuration button of the panel: the editor opens on the selected send
// widget, an accepted edit lands on that widget as one undo step, and an edit that comes
// back after the widget was deselected or deleted writes nothing.
#include "kit/components/buttons/button.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/send/frametemplateeditor_p.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "paneltestkit.h"

using namespace vtl;
using namespace paneltest;

namespace {

// One serial card, one CAN card without a database, and a HEX and a CAN send button.
const QByteArray kCanvas = R"([
  {"id": "serial", "type": "SerialConfigCard", "x": 600, "y": 20},
  {"id": "can", "type": "CanConfigCard", "x": 600, "y": 300},
  {"id": "hexButton", "type": "PushButton", "x": 20, "y": 20,
   "properties": {"commandMode": "HEX", "commandTargetId": "serial", "commandTemplate": "AA 01"}},
  {"id": "canButton", "type": "PushButton", "x": 20, "y": 200,
   "properties": {"commandMode": "CAN", "commandTargetId": "can", "canId": "123"}}
])";

// Returns null when the form has no such button. click() comes back with the editor still open, so
// a test can change the selection before it accepts. The editor is looked up under the top-level
// window, and callers keep it in a QPointer to notice when it is deleted.
FrameTemplateEditor *clickSendConfiguration(Panel &panel)
{
    auto *button = panel.editor.findChild<QAbstractButton *>(QStringLiteral("editFrameTemplate"));
    if (!button)
        return nullptr;
    button->click();
    return panel.editor.window()->findChild<FrameTemplateEditor *>(QStringLiteral("frameTemplateEditor"));
}

} // namespace

class TestSendConfigEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps count the panel's modified signals and notices its message signals. Only an accepted,
    // changed template makes a step. An accepted edit whose widget is no longer selected makes a
    // notice instead, while cancelling makes neither.
    void editorHandsBackToTheWidget_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("expectedTemplate");
        QTest::addColumn<int>("expectedSteps");
        QTest::addColumn<int>("expectedNotices");

        QTest::newRow("edit and accept") << "edit" << "" << "AA 02 03" << 1 << 0;
        QTest::newRow("accept unchanged") << "accept" << "" << "AA 01" << 0 << 0;
        QTest::newRow("edit and cancel") << "cancel" << "" << "AA 01" << 0 << 0;
        QTest::newRow("another widget selected meanwhile") << "edit" << "select other" << "AA 01" << 0 << 1;
        QTest::newRow("nothing selected meanwhile") << "edit" << "deselect" << "AA 01" << 0 << 1;
        // The expected template is empty because no widget is left to read it from.
        QTest::newRow("widget deleted meanwhile") << "edit" << "delete" << "" << 0 << 1;
    }

    // Opens the editor on the HEX button, changes the text and possibly the selection, closes the
    // editor, then compares signals and stored values.
    void editorHandsBackToTheWidget()
    {
        QFETCH(QString, action);
        QFETCH(QString, meanwhile);
        QFETCH(QString, expectedTemplate);
        QFETCH(int, expectedSteps);
        QFETCH(int, expectedNotices);

        Panel panel(kCanvas);
        panel.editor.show();
        QPointer<CanvasItem> button = panel.select(QStringLiteral("hexButton"));
        // Both spies start after the selection, so only what the editor causes is counted.
        QSignalSpy steps(&panel.editor, &PropertyEditor::modified);
        QSignalSpy notices(&panel.editor, &PropertyEditor::message);
        // Taken before anything happens, to prove that an edit meant for the HEX button never
        // lands on the button selected in its place.
        const QJsonObject otherBefore = panel.scene.itemById(QStringLiteral("canButton"))->properties();

        QPointer<FrameTemplateEditor> dialog = clickSendConfiguration(panel);
        QVERIFY(dialog);
        QVERIFY(dialog->canSources.isEmpty());
        // The cancel row types the new text too, so it shows that an edit is discarded and not
        // merely that nothing was entered.
        if (action != QLatin1String("accept"))
            dialog->setTemplateText(QStringLiteral("AA 02 03"));

        if (meanwhile == QLatin1String("select other")) {
            panel.select(QStringLiteral("canButton"));
        } else if (meanwhile == QLatin1String("deselect")) {
            panel.editor.setItem(nullptr);
        } else if (meanwhile == QLatin1String("delete")) {
            // The item leaves the scene before it is deleted. The QPointer then turns null, and
            // the checks below take their other branch.
            panel.scene.removeItem(button);
            delete button.data();
        }

        if (action == QLatin1String("cancel"))
            dialog->cancelButton()->click();
        else
            dialog->yesButton()->click();
        // A visible problem label means the editor did not take the input. Checking it here
        // reports its text instead of a bare timeout in the next line.
        QVERIFY2(!dialog || dialog->problemLabel->isHidden(), qPrintable(dialog->problemLabel->text()));
        // The editor may be deleted only after the event loop runs, so the test waits for the
        // pointer to turn null before it counts signals.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);

        QCOMPARE(steps.size(), expectedSteps);
        // The step carries an empty key, unlike edits of single fields, whose key names the item,
        // property and field.
        for (const QList<QVariant> &step : std::as_const(steps))
            QCOMPARE(step.at(0).toString(), QString());
        QCOMPARE(notices.size(), expectedNotices);
        if (expectedNotices)
            QVERIFY(notices.at(0).at(2).toBool());
        // A deselected widget still exists and must hold its old "AA 01"; only the delete row goes
        // to the other branch.
        if (button)
            QCOMPARE(button->property(QStringLiteral("commandTemplate")).toString(), expectedTemplate);
        else
            QVERIFY(expectedTemplate.isEmpty());
        QCOMPARE(panel.scene.itemById(QStringLiteral("canButton"))->properties(), otherBefore);
        // The form shows the widget's stored value again, with the button still there.
        if (expectedSteps)
            QVERIFY(panel.editor.findChild<QAbstractButton *>(QStringLiteral("editFrameTemplate")));
    }

    // Adds a new input in the editor and accepts. The new canvas item and the button's changed
    // property have to arrive as a single modified signal.
    void newInputAndEditAreOneStep()
    {
        Panel panel(kCanvas);
        panel.editor.show();
        CanvasItem *button = panel.select(QStringLiteral("hexButton"));
        QSignalSpy steps(&panel.editor, &PropertyEditor::modified);
        // Counted before the editor opens, so exactly one additional item must explain the
        // difference at the end.
        const int itemsBefore = int(panel.scene.allItems().size());

        QPointer<FrameTemplateEditor> dialog = clickSendConfiguration(panel);
        QVERIFY(dialog);
        auto *newInput = dialog->inputsEditor->findChild<QAbstractButton *>(QStringLiteral("newCommandInput"));
        QVERIFY(newInput);
        QVERIFY(!newInput->isHidden());
        newInput->click();
        // The new input waits in the dialog as pending; the canvas is compared only after the
        // accept.
        QCOMPARE(dialog->pendingInputs().size(), 1);
        dialog->yesButton()->click();
        QVERIFY2(!dialog || dialog->problemLabel->isHidden(), qPrintable(dialog->problemLabel->text()));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);

        QCOMPARE(steps.size(), 1);
        QCOMPARE(int(panel.scene.allItems().size()), itemsBefore + 1);
        const QJsonArray inputs = button->property(QStringLiteral("commandInputs")).toArray();
        QCOMPARE(inputs.size(), 1);
        // The stored entry refers to its input by item id, so the id has to lead to an item on the
        // canvas, and that item has to be a LineEdit.
        const QString id = inputs.at(0).toObject().value(QStringLiteral("inputId")).toString();
        QVERIFY(panel.scene.itemById(id));
        QCOMPARE(panel.scene.itemById(id)->typeName(), QStringLiteral("LineEdit"));
    }

    void canSourcesOnlyForACanCommand_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("hasSources");

        QTest::newRow("HEX button") << "hexButton" << false;
        QTest::newRow("CAN button") << "canButton" << true;
    }

    // Opens the editor on either button and looks at the CAN sources it was given, then cancels.
    void canSourcesOnlyForACanCommand()
    {
        QFETCH(QString, widget);
        QFETCH(bool, hasSources);
        Panel panel(kCanvas);
        panel.editor.show();
        panel.select(widget);
        QPointer<FrameTemplateEditor> dialog = clickSendConfiguration(panel);
        QVERIFY(dialog);
        QCOMPARE(!dialog->canSources.isEmpty(), hasSources);
        // The list is empty for the HEX button and the loop checks nothing there. For the CAN
        // button each source must come from the card the button targets.
        for (const CanPreviewSource &source : std::as_const(dialog->canSources))
            QCOMPARE(source.cardId, QStringLiteral("can"));
        dialog->cancelButton()->click();
        // Waits until the editor is gone, so it does not outlive the panel that ends with this
        // function.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);
    }
};

// Supplies main() for this test program; the moc include has to follow because the test class is
// declared here and not in a header.
QTEST_MAIN(TestSendConfigEdit)
#include "tst_sendconfigedit.moc"
