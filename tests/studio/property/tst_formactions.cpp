// What the item and project forms do when the user acts: renaming through the id field,
// moving a child of a laid-out container by its x field, the application icon menu, and
// the write target chooser of a command.
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/previews/connectionchoices.h"
#include "studio/property/bindingservices.h"
#include "studio/property/propertywidgets.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// Matches by the text shown, not by an object name, so it must be called before a test types into
// the field. The first match wins, and null means no field holds that id.
SableQt::LineEdit *idField(const Panel &panel, const QString &id)
{
    for (SableQt::LineEdit *edit : panel.editor.form->findChildren<SableQt::LineEdit *>()) {
        if (edit->text() == id)
            return edit;
    }
    return nullptr;
}

} // namespace

// Each test builds its own Panel, so nothing carries over between them except the binding
// services, which one test replaces and puts back.
class TestFormActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // Without a scene every rename fails with a message: an unchanged id must not get that far.
    void enterWithAnUnchangedIdLeavesTheSceneAlone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("messages");
        QTest::newRow("unchanged") << "b1" << 0;
        QTest::newRow("changed") << "start" << 1;
    }
    void enterWithAnUnchangedIdLeavesTheSceneAlone()
    {
        QFETCH(QString, typed);
        QFETCH(int, messages);
        Panel panel(R"([{"id":"b1","type":"PushButton"}])");
        CanvasItem *item = panel.select(QStringLiteral("b1"));
        // Taken away after the selection, when the form for b1 already stands. The panel keeps its
        // own scene, so the item stays valid for the checks below.
        panel.editor.scene = nullptr;
        // Looked up before the new text goes in, because the search goes by the old id.
        SableQt::LineEdit *field = idField(panel, QStringLiteral("b1"));
        QVERIFY(field);
        QSignalSpy message(&panel.editor, &PropertyEditor::message);
        field->setText(typed);
        // Setting text from code does not finish an edit, so the signal is sent by hand in place
        // of the Enter key.
        Q_EMIT field->editingFinished();
        QCOMPARE(message.count(), messages);
        QCOMPARE(item->id(), QStringLiteral("b1"));
        // Holds in both rows. After "start" fails, the field must show "b1" again, or the form
        // would display an id the item does not have.
        QCOMPARE(field->text(), QStringLiteral("b1"));
        if (messages) {
            QCOMPARE(message.first().at(0).toString(), QStringLiteral("无法重命名"));
            QCOMPARE(message.first().at(2).toBool(), true);
        }
    }

    // The send template row's manage button opens the library on the widget's own frame: a
    // HEX command seeds it with its frame and, when any is set, its header and footer; the
    // chosen template is handed on only when it is of the command's kind.
    void sendTemplateLibraryStartsFromTheWidget_data()
    {
        // "kind" and "seed" are the parse mode and parser config the library must receive. An
        // empty "selected" means no template id is passed on.
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("seed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("HEX with frame, header and footer")
            << QByteArray(R"({"commandMode":"HEX","txFrame":{"lengthMode":"none"},"frameHeader":"AA55",)"
                          R"("frameTail":"0D","sendFrameTemplateId":"hex1"})")
            << "hex" << QJsonObject{{"lengthMode", "none"}, {"header", "AA55"}, {"footer", "0D"}} << "hex1";
        // One of the two is enough to write both keys: the footer "0D" brings an empty header with
        // it.
        QTest::newRow("HEX with a footer only")
            << QByteArray(R"({"commandMode":"HEX","frameTail":"0D"})") << "hex"
            << QJsonObject{{"header", ""}, {"footer", "0D"}} << "";
        // With neither set, both keys stay out of the seed. "line1" has the parser "line" while
        // the command is of kind "hex", so its id is dropped.
        QTest::newRow("HEX with nothing set, template of another kind")
            << QByteArray(R"({"commandMode":"HEX","sendFrameTemplateId":"line1"})") << "hex" << QJsonObject()
            << "";
        // CAN shares the kind "hex" but takes only the frame: "AA55" must not appear in the seed.
        QTest::newRow("CAN keeps its frame, no header")
            << QByteArray(R"({"commandMode":"CAN","txFrame":{"lengthMode":"none"},"frameHeader":"AA55"})")
            << "hex" << QJsonObject{{"lengthMode", "none"}} << "";
        // A text command seeds nothing, even with a header of "AA". Its kind is "line", which
        // matches the parser of "line1", so the id goes through.
        QTest::newRow("text on a line template")
            << QByteArray(R"({"commandMode":"文本","frameHeader":"AA","sendFrameTemplateId":"line1"})") << "line"
            << QJsonObject() << "line1";
        QTest::newRow("unknown template")
            << QByteArray(R"({"commandMode":"文本","sendFrameTemplateId":"gone"})") << "line" << QJsonObject()
            << "";
    }
    void sendTemplateLibraryStartsFromTheWidget()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, kind);
        QFETCH(QJsonObject, seed);
        QFETCH(QString, selected);
        Panel panel("[{\"id\":\"b1\",\"type\":\"PushButton\",\"properties\":" + properties + "}]");
        panel.project.frameTemplates =
            QJsonObject{{"hex1", QJsonObject{{"name", "Frame"}, {"parser", "hex"}, {"parserConfig", QJsonObject()}}},
                        {"line1", QJsonObject{{"name", "Lines"}, {"parser", "line"}, {"parserConfig", QJsonObject()}}}};
        panel.select(QStringLiteral("b1"));
        auto *manage = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("sendTemplate.manage"));
        QVERIFY(manage);
        const BindingServices saved = bindingServices();
        int calls = 0;
        LinkParser::Format format;
        QString id;
        bindingServices().editFrameTemplateLibrary = [&](Project *, QWidget *, const LinkParser::Format &f,
                                                         const QString &templateId) {
            ++calls;
            format = f;
            id = templateId;
            return false;
        };
        manage->click();
        // Restored before the first comparison, because a failing QCOMPARE returns at once and
        // would skip it.
        bindingServices() = saved;
        // The count comes first for a reason: with no call at all, the empty seed and id that some
        // rows expect would still match the untouched locals.
        QCOMPARE(calls, 1);
        QCOMPARE(format.parseMode, kind);
        QCOMPARE(format.parserConfig, seed);
        QCOMPARE(id, selected);
    }

    // A child of a row layout typed to another x goes back where the layout puts it.
    void movingAChildRelaysItsContainer()
    {
        Panel panel(R"([{"id":"row","type":"HBoxLayout","geometry":{"x":0,"y":0,"w":400,"h":80},"children":[
            {"id":"a","type":"Label","geometry":{"x":0,"y":0,"w":80,"h":30}},
            {"id":"b","type":"Label","geometry":{"x":90,"y":0,"w":80,"h":30}}]}])");
        CanvasItem *child = panel.select(QStringLiteral("b"));
        QVERIFY(child->container());
        // Read back after loading instead of assuming the 90 from the JSON, since the layout
        // decides the real place.
        const QPointF laidOut = child->pos();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // The offset makes sure the value really changes. If the layout put the child at 90, 240
        // is typed and 90 must come back.
        panel.editor.geometryEditors.x->setValue(int(laidOut.x()) + 150);
        // The move and the return to the laid-out place count as one modification, reported under
        // the child's id.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().first().toString(), QStringLiteral("geometry:b:0"));
        QCOMPARE(child->pos(), laidOut);

        // In a free container the typed place stays.
        Panel free(R"([{"id":"card","type":"CardContainer","geometry":{"x":0,"y":0,"w":400,"h":200},"children":[
            {"id":"c","type":"Label","geometry":{"x":10,"y":40,"w":80,"h":30}}]}])");
        CanvasItem *placed = free.select(QStringLiteral("c"));
        free.editor.geometryEditors.x->setValue(120);
        QCOMPARE(placed->pos().x(), 120.0);
    }

    void iconMenu_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("resetEnabled");
        QTest::newRow("default icon") << "" << false;
        QTest::newRow("own icon") << "img/app.png" << true;
    }
    void iconMenu()
    {
        QFETCH(QString, icon);
        QFETCH(bool, resetEnabled);
        Panel panel;
        panel.project.icon = icon;
        // Nothing is selected here, so the rebuilt form is the one with the icon button. The icon
        // is set first so that the rebuild sees it.
        panel.editor.rebuild();
        panel.editor.show();
        QWidget *button = panel.editor.form->findChild<QWidget *>(QStringLiteral("appIconButton"));
        QVERIFY(button);
        // Must return while the menu is still open. A menu that blocked until closed would hold
        // the test here, with nobody to close it.
        panel.editor.showAppIconMenu(button);
        auto *menu = panel.editor.findChild<QMenu *>(QStringLiteral("appIconMenu"));
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        // The checks below go by position: 0 chooses an icon, 1 goes back to the default.
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("选择图标…"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("使用默认图标"));
        QCOMPARE(actions.at(1)->isEnabled(), resetEnabled);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        if (resetEnabled) {
            // A guarded pointer turns null when the old form is deleted. A raw one could compare
            // equal to a new form created at the same address.
            QPointer<QWidget> form = panel.editor.form;
            actions.at(1)->trigger();
            QCOMPARE(panel.project.icon, QString());
            QCOMPARE(settings.count(), 1);
            QCOMPARE(settings.first().first().toString(), QString());
            // Waits on the event loop, so the form may be replaced after the trigger has returned.
            QTRY_VERIFY(panel.editor.form != form.data());
        }
        // Triggering an action from code does not close the menu, so it is hidden here. It must
        // then be destroyed, or every opening would leave another menu under the editor.
        menu->hide();
        QTRY_VERIFY(!panel.editor.findChild<QMenu *>(QStringLiteral("appIconMenu")));
    }

    // The write target is stored under the mode's key; a mode without one writes nothing.
    void writeTargetPerMode_data()
    {
        // An empty key stands for a mode that stores no write target.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("key");
        QTest::newRow("CAN") << "CAN" << "";
        QTest::newRow("HEX") << "HEX" << "";
        QTest::newRow("Modbus") << "Modbus" << "mbWritePoint";
        QTest::newRow("S7") << "S7" << "s7WritePoint";
    }
    void writeTargetPerMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, key);
        QJsonObject widget{{"id", "sw"}, {"type", "ToggleSwitch"}, {"properties", QJsonObject{{"commandMode", mode}}}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        CanvasItem *item = panel.select(QStringLiteral("sw"));
        auto *box = dynamic_cast<PointChoiceBox *>(panel.editorOf(QStringLiteral("writeDevicePoint")));
        QVERIFY(box);
        {
            // The chooser's own offer depends on the project's points; this one is fixed.
            const QSignalBlocker blocker(box);
            // Signals are blocked while the box is filled, so that the explicit commit below is
            // the only one counted.
            box->clear();
            box->addItem(QStringLiteral("Valve"), QIcon(), QStringLiteral("Valve"));
            box->setCurrentIndex(0);
        }
        // Taken after the box is filled, so the comparison sees the effect of the commit alone.
        const QJsonObject before = item->properties();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.commitWriteDevicePoint(box);
        if (key.isEmpty()) {
            // Compares the whole property set, so a value written under any key would show, not
            // just one under an expected name.
            QCOMPARE(item->properties(), before);
            QCOMPARE(modified.count(), 0);
        } else {
            QCOMPARE(item->property(key).toString(), QStringLiteral("Valve"));
            QCOMPARE(modified.count(), 1);
        }
    }
};

// Supplies main with an application object, which the widgets need. The moc include follows
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestFormActions)
#include "tst_formactions.moc"
