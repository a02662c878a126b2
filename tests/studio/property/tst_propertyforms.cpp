// The item form and the project form: which sections a widget type gets and what goes into
// them, the position and size rows, renaming through the ID field, and the project rows
// whose keystrokes become one undo step, the data button's count and the icon paths.
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "studio/designer/designhistory.h"
#include "studio/property/propertylookups.h"

#include <QDir>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// The titles of the form's cards, top to bottom.
QStringList sectionTitles(const PropertyEditor &editor)
{
    // The order is that of the object tree, not of positions on screen. sectionsPerType compares
    // it with the expected order of the cards, so titles must be created in the order in which
    // they are shown.
    QStringList titles;
    for (const SableQt::StrongBodyLabel *title : editor.form->findChildren<SableQt::StrongBodyLabel *>())
        titles << title->text();
    return titles;
}

// The section a registered row sits in: the title of its card.
QString sectionOf(const Panel &panel, const QString &key)
{
    // With a null editor the parent walk is skipped. sectionsPerType first checks that the key is
    // registered, so a wrong key fails there under its own name and not here as an odd section.
    QWidget *editor = panel.editorOf(key);
    for (QWidget *parent = editor ? editor->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        // Only direct children count. A deep search from an ancestor that holds several cards
        // would give the title of the first card, whichever card the row is in.
        if (auto *title = parent->findChild<SableQt::StrongBodyLabel *>(QString(), Qt::FindDirectChildrenOnly))
            return title->text();
    }
    // Rows are parented to the form; find the card whose layout holds the editor.
    for (QFormLayout *layout : panel.editor.form->findChildren<QFormLayout *>()) {
        // indexOf gives -1 for a widget that this layout does not hold, so the loop goes on to the
        // next card's rows.
        if (layout->indexOf(editor) < 0)
            continue;
        // The parent widget of a layout is the widget it lays out, here the card or a part of it
        // that contains the title.
        if (auto *title = layout->parentWidget()->findChild<SableQt::StrongBodyLabel *>())
            return title->text();
    }
    // An empty string equals none of the expected section names, so a row outside every titled
    // card fails the comparison in the test.
    return QString();
}

// The match is exact and the first hit wins, so the text must be unique among the form's line
// edits. The result is null when nothing matches, and callers verify it before use.
SableQt::LineEdit *lineEditWithText(QWidget *form, const QString &text)
{
    for (SableQt::LineEdit *edit : form->findChildren<SableQt::LineEdit *>()) {
        if (edit->text() == text)
            return edit;
    }
    return nullptr;
}

} // namespace

// Each test builds its own Panel from widget JSON, or an empty one for the project form, and works
// on the real editors of the form. Project fields set directly on the panel need a rebuild()
// before the form shows them. The last test, on icon paths, needs no panel at all.
class TestPropertyForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // Each row gives a widget, the sections it must have in order, the rows with the section they
    // belong in, and the keys that must not be registered.
    void sectionsPerType_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("rowsIn"); // "key=section"
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("push button: title binding")
            << QByteArray(R"({"type":"PushButton"})")
            << QStringList{"位置与尺寸", "常规", "操作与发送", "标题绑定"}
            << QStringList{"text=常规", "commandMode=操作与发送", "commandTargetId=操作与发送", "waitForReply=操作与发送",
                           "commandInputs=操作与发送", "effectiveWriteTarget=操作与发送", "sendPreview=操作与发送"}
            // With its input list the button edits its framing there, and picks no write point.
            << QStringList{"transmitFormat", "writeDevicePoint"};
        QTest::newRow("label: receiving and binding")
            << QByteArray(R"({"type":"NumericDisplay"})") << QStringList{"位置与尺寸", "常规", "接收与绑定"}
            << QStringList{"decimals=常规"} << QStringList{"commandMode"};
        // With its default properties the chart has a single value row under the general section,
        // so neither the receiving section nor the curve rows are expected.
        QTest::newRow("timing chart, one shared value")
            << QByteArray(R"({"type":"DigitalTimingChart"})") << QStringList{"位置与尺寸", "常规"}
            << QStringList{"value=常规"} << QStringList{"currentCurve", "curveCount", "curveName", "curveKey"};
        // The same widget type with another timingSource: the curve rows appear in a receiving
        // section and the shared value row goes. The form thus depends on property values and not
        // on the type alone.
        QTest::newRow("timing chart, bound per channel")
            << QByteArray(R"({"type":"DigitalTimingChart","properties":{"timingSource":"逐路绑定"}})")
            << QStringList{"位置与尺寸", "常规", "接收与绑定"}
            << QStringList{"currentCurve=接收与绑定", "curveCount=接收与绑定", "curveParseMode=接收与绑定"}
            << QStringList{"value"};
        // The contrast to the push button: the switch has the write point and the framing rows,
        // and no input list.
        QTest::newRow("toggle switch: writes on toggle")
            << QByteArray(R"({"type":"ToggleSwitch"})") << QStringList{"位置与尺寸", "常规", "操作与发送"}
            << QStringList{"modbusSwitchWrite=操作与发送", "writeDevicePoint=操作与发送", "effectiveWriteTarget=操作与发送",
                           "transmitFormat=操作与发送", "notify=操作与发送", "notifyTitle=操作与发送"}
            << QStringList{"commandInputs"};
        QTest::newRow("CAN card: no sending section")
            << QByteArray(R"({"type":"CanConfigCard"})") << QStringList{"位置与尺寸", "常规"}
            << QStringList{"canTransport=常规"} << QStringList{"sendPreview"};
    }
    void sectionsPerType()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, rowsIn);
        QFETCH(QStringList, absent);
        // The data rows leave out the id, so one is added here for select() to find. Panel takes
        // the text of a JSON array of widgets, hence the wrapping.
        QJsonObject object = paneltest::object(widget);
        object.insert(QStringLiteral("id"), QStringLiteral("w"));
        Panel panel(QJsonDocument(QJsonArray{object}).toJson());
        panel.select(QStringLiteral("w"));
        const QStringList titles = sectionTitles(panel.editor);
        // In this order, each once; a section that only some rows need may follow.
        int at = -1;
        // One comparison covers both order and presence. A missing title has index -1, which is
        // never above at, since at starts at -1 and only grows. For the push button the indices
        // have to rise over its four titles.
        for (const QString &section : sections) {
            const int found = titles.indexOf(section);
            QVERIFY2(found > at, qPrintable(section + QLatin1String(" in ") + titles.join(QLatin1Char(','))));
            // indexOf sees only the first hit, so a section built twice would pass the order
            // check; the count catches it.
            QCOMPARE(titles.count(section), 1);
            at = found;
        }
        for (const QString &entry : rowsIn) {
            // The part before the first equals sign is the key and the rest is the section:
            // "text=常规" gives "text" and "常规".
            const QString key = entry.section(QLatin1Char('='), 0, 0);
            const QString section = entry.section(QLatin1Char('='), 1);
            // Only a row that is missing and whose section is not expected either is passed over.
            // A missing row of an expected section goes on to the next check and fails there with
            // its key.
            if (!panel.editor.rows.contains(key) && !sections.contains(section))
                continue; // a section this type lacks
            QVERIFY2(panel.editor.rows.contains(key), qPrintable(key));
            QCOMPARE(sectionOf(panel, key), section);
        }
        for (const QString &key : absent)
            QVERIFY2(!panel.editor.rows.contains(key), qPrintable(key));
    }

    // The same button is tried once free on the canvas and once as the child of a card with a
    // vertical layout. There the card sets the width, so the width box must be disabled and its
    // label must say that it is automatic.
    void geometryRows_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("autoWidth");
        QTest::newRow("free") << QByteArray(R"([{"id":"b","type":"PushButton","geometry":{"x":10,"y":20,"w":120,"h":40}}])")
                              << "b" << false;
        QTest::newRow("in a vertical card")
            << QByteArray(R"([{"id":"g","type":"GroupBox","properties":{"layout":"垂直"},"geometry":{"x":0,"y":0,"w":300,"h":300},
                "children":[{"id":"b","type":"PushButton","geometry":{"x":10,"y":40,"w":120,"h":40}}]}])")
            << "b" << true;
    }
    void geometryRows()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, id);
        QFETCH(bool, autoWidth);
        Panel panel(widgets);
        CanvasItem *item = panel.select(id);
        // A reference to the editor's own struct, read throughout the test. The later check that
        // the form is still the same one also shows that these boxes were not replaced.
        const PropertyEditor::GeometryEditors &boxes = panel.editor.geometryEditors;
        QVERIFY(boxes.x && boxes.y && boxes.width && boxes.height);
        QCOMPARE(boxes.width->isEnabled(), !autoWidth);
        QVERIFY(lineEditWithText(panel.editor.form, id));
        QStringList labels;
        for (const SableQt::BodyLabel *label : panel.editor.form->findChildren<SableQt::BodyLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(autoWidth ? QStringLiteral("宽度（自动）") : QStringLiteral("宽度")));
        // The item's minimum may be fractional while the box holds whole numbers. Rounding up
        // keeps the box from offering a size below the minimum: 40.2 would have to become 41, not
        // 40.
        QCOMPARE(boxes.width->minimum(), int(std::ceil(item->minimumWidth())));
        QCOMPARE(boxes.height->minimum(), int(std::ceil(item->minimumHeight())));
        QCOMPARE(boxes.width->maximum(), 9999);
        QCOMPARE(boxes.x->minimum(), -9999);

        // Steps of one field merge; the form is not rebuilt; building edits are ignored.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QWidget *form = panel.editor.form;
        // Each setValue is a commit of its own, so two signals are expected. Merging them is left
        // to whoever records the key that comes with the signal.
        boxes.height->setValue(55);
        boxes.height->setValue(56);
        QCOMPARE(modified.size(), 2);
        // The key names the item and the field, here b and its height box. It is the same for both
        // steps, and equal keys are what let a history fold them into one.
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("geometry:b:3"));
        QCOMPARE(modified.at(1).at(0).toString(), QStringLiteral("geometry:b:3"));
        QCOMPARE(item->size().height(), 56.0);
        QCOMPARE(panel.editor.form, form);
        // The flag is raised by hand, as while a form is being filled. The value of the box
        // changes but no signal follows, so filling a form does not count as an edit by the user.
        panel.editor.building = true;
        boxes.height->setValue(70);
        panel.editor.building = false;
        QCOMPARE(modified.size(), 2);
        // Below the minimum the box stops at the minimum.
        boxes.width->setValue(1);
        QCOMPARE(boxes.width->value(), boxes.width->minimum());
        // Moves on the canvas reach the boxes without a commit.
        modified.clear();
        item->setPos(33.5, 7.4);
        panel.editor.updateGeometryFields();
        // 7.4 becomes 7. How halves are rounded is checked in geometryFieldsFollowTheItemSilently.
        QCOMPARE(boxes.y->value(), 7);
        QCOMPARE(modified.size(), 0);
    }

    // The columns are the text typed for b1, the id the item must have afterwards, and the number
    // of messages. Typing the item's own id again is not a clash with itself and stays quiet.
    void renaming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("messages");
        QTest::newRow("a free id") << "start" << "start" << 0;
        QTest::newRow("the same id") << "b1" << "b1" << 0;
        QTest::newRow("a taken id") << "b2" << "b1" << 1;
        QTest::newRow("an empty id") << "" << "b1" << 1;
    }
    void renaming()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        QFETCH(int, messages);
        Panel panel(R"([{"id":"b1","type":"PushButton"},{"id":"b2","type":"PushButton"}])");
        CanvasItem *item = panel.select(QStringLiteral("b1"));
        // The field is found by the id it shows, so it has to be looked up before the text
        // changes.
        SableQt::LineEdit *field = lineEditWithText(panel.editor.form, QStringLiteral("b1"));
        QVERIFY(field);
        QSignalSpy message(&panel.editor, &PropertyEditor::message);
        field->setText(typed);
        // setText alone does not emit editingFinished, so the signal is sent by hand, as Enter or
        // leaving the field would do.
        Q_EMIT field->editingFinished();
        QCOMPARE(item->id(), id);
        QCOMPARE(message.size(), messages);
        // A refusal carries a title, an explanation and a true flag. The field must also return to
        // the old id, or it would show a name that the item does not have.
        if (messages) {
            QCOMPARE(message.at(0).at(0).toString(), QStringLiteral("无法重命名"));
            QVERIFY(!message.at(0).at(1).toString().isEmpty());
            QCOMPARE(message.at(0).at(2).toBool(), true);
            QCOMPARE(field->text(), QStringLiteral("b1"));
        }
    }

    void typingInARowIsOneUndoStep()
    {
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{"text":"Go"}},{"id":"l","type":"Label"}])");
        panel.select(QStringLiteral("b"));
        auto *text = panel.editorAs<SableQt::LineEdit>(QStringLiteral("text"));
        QVERIFY(text);
        DesignHistory history;
        // The starting state counts as the first entry, so a size of 2 further down means exactly
        // one undo step.
        history.reset({panel.project.toJson(), {}});
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // The spy was connected first and slots run in the order of connection, so its size
        // already includes the current signal. The number stored as "steps" therefore runs 1, 2,
        // 3, 4 and every recorded document differs from the last. Only the shared key can then
        // turn four records into one step.
        connect(&panel.editor, &PropertyEditor::modified, this, [&](const QString &key) {
            QJsonObject changed = panel.project.toJson();
            changed.insert(QStringLiteral("steps"), int(modified.size()));
            history.record(changed, [] { return QHash<QString, int>(); }, key);
        });
        panel.editor.show();
        text->setFocus();
        // The cursor goes to the end without a selection, so typing adds to "Go" and does not
        // replace it.
        text->end(false);
        QTest::keyClicks(text, QStringLiteral(" now"));
        // " now" is four characters, the space included, and each keystroke is a commit of its
        // own.
        QCOMPARE(modified.size(), 4);
        // The key is made of the item id, the property name and the kind of action. It holds
        // nothing of the value, so it stays equal while the user types on.
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:b:text:edit"));
        QCOMPARE(modified.at(3).at(0), modified.at(0).at(0));
        QCOMPARE(history.size(), 2);
        QCOMPARE(panel.scene.itemById(QStringLiteral("b"))->property(QStringLiteral("text")).toString(),
                 QStringLiteral("Go now"));
        // Another field is another step.
        auto *enabled = panel.editorOf(QStringLiteral("enabled"));
        QVERIFY(enabled);
        // Applied directly, without a click. The property name changes the key, so the history
        // opens a third entry.
        panel.editor.applyProperty(QStringLiteral("enabled"), false, QStringLiteral("edit"));
        QCOMPARE(history.size(), 3);
    }

    void typingTheAppNameIsOneUndoStep()
    {
        Panel panel;
        panel.project.appName = QStringLiteral("Line");
        // The name was set behind the form's back; without a rebuild the field would not show
        // "Line" and could not be found by it.
        panel.editor.rebuild();
        DesignHistory history;
        history.reset({panel.project.toJson(), {}});
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        // An empty key is passed on empty. With the prefix alone, unrelated changes would share
        // the key "project:" and could merge.
        connect(&panel.editor, &PropertyEditor::projectSettingsChanged, this, [&](const QString &key) {
            history.record(panel.project.toJson(), [] { return QHash<QString, int>(); },
                           key.isEmpty() ? QString() : QStringLiteral("project:") + key);
        });
        SableQt::LineEdit *name = lineEditWithText(panel.editor.form, QStringLiteral("Line"));
        QVERIFY(name);
        panel.editor.show();
        name->setFocus();
        name->end(false);
        QTest::keyClicks(name, QStringLiteral(" 12AB"));
        // " 12AB" is five keystrokes. The digits, letters and space all reach the name, and the
        // field survives its own edits, since later keys still go to the same pointer.
        QCOMPARE(settings.size(), 5);
        for (const QList<QVariant> &emitted : settings)
            QCOMPARE(emitted.at(0).toString(), QStringLiteral("appName"));
        QCOMPARE(panel.project.appName, QStringLiteral("Line 12AB"));
        QCOMPARE(history.size(), 2);

        // A spin box of the canvas is a step of its own, limited to 100 .. 9999.
        // The canvas rows come first; the framing rows below have spin boxes of their own.
        QList<SableQt::SpinBox *> spins = panel.editor.form->findChildren<SableQt::SpinBox *>();
        // The first and third boxes are read below, so at least three must exist.
        QVERIFY(spins.size() >= 3);
        QCOMPARE(spins.at(0)->minimum(), 100);
        QCOMPARE(spins.at(0)->maximum(), 9999);
        QCOMPARE(spins.at(2)->minimum(), 1);
        QCOMPARE(spins.at(2)->maximum(), 100);
        // A spin box reports only a real change, so this has to differ from the width the project
        // starts with. The key changes from appName to canvasWidth, which ends the typing step and
        // adds the third entry.
        spins.at(0)->setValue(1280);
        QCOMPARE(settings.constLast().at(0).toString(), QStringLiteral("canvasWidth"));
        QCOMPARE(history.size(), 3);
    }

    // With neither points nor alarms the button shows no counts at all. As soon as one of them
    // exists both are shown, the zero included.
    void theDataButtonCounts_data()
    {
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<QString>("text");
        QTest::newRow("12 points, no alarms")
            << QByteArray(R"({"points":[{},{},{},{},{},{},{},{},{},{},{},{}]})") << "工程数据与报警（12 点 · 0 报警）…";
        QTest::newRow("nothing yet") << QByteArray(R"({})") << "工程数据与报警…";
        QTest::newRow("alarms only") << QByteArray(R"({"alarms":[{}]})") << "工程数据与报警（0 点 · 1 报警）…";
    }
    void theDataButtonCounts()
    {
        QFETCH(QByteArray, logic);
        QFETCH(QString, text);
        Panel panel;
        panel.project.logic = paneltest::object(logic);
        panel.editor.rebuild();
        SableQt::PushButton *button = nullptr;
        // The three expected texts differ only after this common start, so the button is found by
        // the start and then compared in full.
        for (SableQt::PushButton *candidate : panel.editor.form->findChildren<SableQt::PushButton *>()) {
            if (candidate->text().startsWith(QStringLiteral("工程数据")))
                button = candidate;
        }
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        QVERIFY(panel.editor.form->findChild<QWidget *>(QStringLiteral("propertyHelp_logic")));
        QSignalSpy requested(&panel.editor, &PropertyEditor::workspaceRequested);
        button->click();
        // One click asks for the workspace once, with an empty argument. The interaction depth
        // must be back at 0 afterwards, so that the click leaves no interaction counted as open.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), QString());
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    void iconPaths_data()
    {
        QTest::addColumn<QString>("projectFile");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        // None of these folders or files is created by the test, so the results rest on the paths
        // alone.
        const QString root = QDir::tempPath() + QStringLiteral("/plant");
        QTest::newRow("inside the folder") << root + "/line.orvp" << root + "/img/app.png" << "img/app.png";
        QTest::newRow("beside the file") << root + "/line.orvp" << root + "/app.png" << "app.png";
        QTest::newRow("outside the folder") << root + "/line.orvp" << QDir::tempPath() + "/other/app.png"
                                            << QDir::tempPath() + "/other/app.png";
        // "plant2" begins with the same letters as "plant", so a bare comparison of text starts
        // would take it for a path inside the folder. The full path has to stay.
        QTest::newRow("a sibling folder with the same start")
            << root + "/line.orvp" << root + "2/app.png" << root + "2/app.png";
        // Without a project file there is no folder to be relative to, so the chosen path is
        // stored as it is.
        QTest::newRow("an unsaved project") << "" << root + "/img/app.png" << root + "/img/app.png";
    }
    void iconPaths()
    {
        QFETCH(QString, projectFile);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        Project project;
        project.filePath = projectFile;
        QCOMPARE(storedProjectPath(project, chosen), stored);
    }
};

// The class is declared in a source file, so its moc output has to be included below the class for
// Q_OBJECT to link.
QTEST_MAIN(TestPropertyForms)
#include "tst_propertyforms.moc"
