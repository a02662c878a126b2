// The frame sequence of a mixed send: frames added from the project's HEX templates,
// each with field values of its own, reordered and removed, and written back as they are.
#include "kit/components/edit/combobox.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/send/framesequenceeditor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

namespace {

// Collects the row texts in order. They include the "1. " position prefix, so comparing them
// checks the numbering as well as the order.
QStringList listTexts(const FrameSequenceEditor &editor)
{
    QStringList out;
    for (int i = 0; i < editor.frameList()->count(); ++i)
        out.append(editor.frameList()->item(i)->text());
    return out;
}

// One character per button, with "-" for a disabled one: "-DX" is a first row with others below
// it, "---" an empty list.
QString buttons(const FrameSequenceEditor &editor)
{
    return QString::fromLatin1("%1%2%3")
        .arg(editor.upButton()->isEnabled() ? 'U' : '-')
        .arg(editor.downButton()->isEnabled() ? 'D' : '-')
        .arg(editor.deleteButton()->isEnabled() ? 'X' : '-');
}

// Without bindings the key is still written, with an empty array. Both keys count when a test
// compares a whole frame with the editor's output.
QJsonObject frame(const QString &id, const QJsonArray &bindings = {})
{
    return QJsonObject{{"sendFrameTemplateId", id}, {"sendFrameFieldBindings", bindings}};
}

} // namespace

// Builds the editor directly from the plant's templates and a sequence, with no dialog around it.
// Each test makes its own, so no frames carry over.
class TestFrameSequenceEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptySequenceShowsTheHint()
    {
        // Three entries are expected below: the prompt and the two HEX templates, as "Line frame"
        // has the line parser. Sorted by name, Mode frame is at index 1 and Speed frame at 2,
        // which other tests rely on.
        FrameSequenceEditor editor(plant().frameTemplates, {}, {}, false);
        QCOMPARE(editor.frameList()->count(), 0);
        QCOMPARE(editor.frameStack()->currentWidget(), static_cast<QWidget *>(editor.hintLabel()));
        QCOMPARE(buttons(editor), QStringLiteral("---"));
        // Only the HEX templates, by name, after the prompt.
        QCOMPARE(editor.addBox()->count(), 3);
        QCOMPARE(editor.addBox()->itemText(1), QStringLiteral("Mode frame"));
        QCOMPARE(editor.addBox()->itemData(2).toString(), QStringLiteral("tplSpeed"));
        QVERIFY(editor.addBox()->isEnabled());
        QCOMPARE(editor.toJson(), QJsonArray());
    }

    void sameTemplateTwiceGivesTwoIndependentFrames()
    {
        FrameSequenceEditor editor(plant().frameTemplates, {}, {}, false);
        int changes = 0;
        editor.onChanged = [&changes] { ++changes; };
        // Choosing an entry adds a frame and sets the box back to the prompt at index 0. Without
        // that reset the second call would find index 2 already current and add nothing.
        editor.addBox()->setCurrentIndex(2);
        editor.addBox()->setCurrentIndex(2);
        QCOMPARE(editor.addBox()->currentIndex(), 0);
        QCOMPARE(listTexts(editor), (QStringList{"1. Speed frame", "2. Speed frame"}));
        QCOMPARE(editor.currentRow(), 1);
        // A lower bound, because one added frame may report more than one change.
        QVERIFY(changes >= 2);
        QVERIFY(editor.frames().at(0).editor != editor.frames().at(1).editor);

        // A value typed into the second frame stays with the second frame.
        const QList<QLineEdit *> edits = editor.frames().at(1).editor->findChildren<QLineEdit *>();
        QLineEdit *value = nullptr;
        for (QLineEdit *edit : edits) {
            // Takes the first enabled edit without a placeholder text as the value cell. The
            // checks after it need some value of the second frame to change, not a particular
            // field.
            if (edit->isEnabled() && edit->placeholderText().isEmpty() && !value)
                value = edit;
        }
        QVERIFY(value);
        value->setText(QStringLiteral("77"));
        const QJsonArray json = editor.toJson();
        QCOMPARE(json.size(), 2);
        QVERIFY(json.at(0).toObject() != json.at(1).toObject());
        // The first frame still has empty bindings, so the 77 did not reach it although both
        // frames use the same template.
        QCOMPARE(json.at(0).toObject().value("sendFrameFieldBindings").toArray(), QJsonArray());
    }

    void buttonsFollowTheRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("state");

        QTest::newRow("first") << 0 << "-DX";
        QTest::newRow("middle") << 1 << "UDX";
        QTest::newRow("last") << 2 << "U-X";
    }

    void buttonsFollowTheRow()
    {
        QFETCH(int, row);
        QFETCH(QString, state);
        // The first and last frames share a template. Comparing editor pointers below therefore
        // tells which frame is on show, where a template name could not.
        FrameSequenceEditor editor(plant().frameTemplates,
                                   QJsonArray{frame("tplSpeed"), frame("tplMode"), frame("tplSpeed")}, {}, false);
        QCOMPARE(editor.currentRow(), 0);
        editor.frameList()->setCurrentRow(row);
        QCOMPARE(buttons(editor), state);
        QCOMPARE(editor.frameStack()->currentWidget(), static_cast<QWidget *>(editor.frames().at(row).editor));
    }

    void movingAndDeleting()
    {
        FrameSequenceEditor editor(plant().frameTemplates,
                                   QJsonArray{frame("tplSpeed"), frame("tplMode"), frame("tplSpeed")}, {}, false);
        editor.frameList()->setCurrentRow(1);
        editor.upButton()->click();
        // The prefixes follow the new positions: Mode frame goes from 2 to 1, and the selection
        // moves with it to row 0.
        QCOMPARE(listTexts(editor), (QStringList{"1. Mode frame", "2. Speed frame", "3. Speed frame"}));
        QCOMPARE(editor.currentRow(), 0);
        // Up on the first row cannot move anything.
        editor.moveFrame(-1);
        // moveFrame() was called directly because the up button is disabled on the first row, and
        // click() on a disabled button does nothing.
        QCOMPARE(listTexts(editor).first(), QStringLiteral("1. Mode frame"));

        // Deleting row 2 of three selects the new last row.
        editor.frameList()->setCurrentRow(2);
        editor.deleteButton()->click();
        QCOMPARE(editor.frames().size(), 2);
        QCOMPARE(editor.currentRow(), 1);

        // No row is selected between the two clicks. Each deletion has to leave a valid current
        // row, here 1 and then 0, or the next click would remove nothing.
        editor.deleteButton()->click();
        editor.deleteButton()->click();
        QCOMPARE(editor.frameList()->count(), 0);
        QCOMPARE(editor.frameStack()->currentWidget(), static_cast<QWidget *>(editor.hintLabel()));
        QCOMPARE(buttons(editor), QStringLiteral("---"));
    }

    void missingTemplateKeepsItsFrame()
    {
        // Neither the id "gone-id" nor the field "old" exists in the plant. The list shows the id
        // in place of a name, and the bindings come back untouched, so saving does not drop them.
        const QJsonArray bindings{QJsonObject{{"field", "old"}, {"value", "5"}}};
        const QJsonArray sequence{frame("gone-id", bindings), frame("tplMode")};
        FrameSequenceEditor editor(plant().frameTemplates, sequence, {}, false);
        QCOMPARE(listTexts(editor), (QStringList{"1. gone-id", "2. Mode frame"}));
        QCOMPARE(editor.toJson().at(0).toObject(), frame("gone-id", bindings));
    }

    void withoutHexTemplatesNothingCanBeAdded()
    {
        Project project = plant();
        project.frameTemplates.remove("tplSpeed");
        project.frameTemplates.remove("tplMode");
        // Only the line template is left, so the add box has nothing to offer. Frames already in
        // the sequence can still be reordered, even though "a" and "b" match no template.
        FrameSequenceEditor editor(project.frameTemplates, QJsonArray{frame("a"), frame("b")}, {}, false);
        QVERIFY(!editor.addBox()->isEnabled());
        editor.moveFrame(1);
        QCOMPARE(listTexts(editor), (QStringList{"1. b", "2. a"}));
    }

    void fieldSelectionReportsOnlyTheShownFrame()
    {
        FrameSequenceEditor editor(plant().frameTemplates, QJsonArray{frame("tplSpeed"), frame("tplMode")}, {}, false);
        QStringList selected;
        editor.onFieldSelected = [&selected](const QString &name) { selected.append(name); };
        // Row 0 is current after construction, so frame 1 is hidden and its signal must not be
        // passed on. The same signal from frame 0 is.
        Q_EMIT editor.frames().at(1).editor->fieldSelected(QStringLiteral("mode"));
        QVERIFY(selected.isEmpty());
        Q_EMIT editor.frames().at(0).editor->fieldSelected(QStringLiteral("speed"));
        QCOMPARE(selected, QStringList{"speed"});
    }
};

QTEST_MAIN(TestFrameSequenceEditor)
#include "tst_framesequenceeditor.moc"
