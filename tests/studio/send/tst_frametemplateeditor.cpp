// The send configuration editor as a whole: the layout each command kind gets, the CAN
// signal names it edits against, the template it starts from, and what an accepted
// dialog hands back for each way of sending.
#include "core/command/commandencoder.h"
#include "gui/frame/framebytesview.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/send/frametemplateeditor.h"
#include "studio/send/framesequenceeditor.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

// Opens an editor for one set of widget properties per case, reads its widgets and state directly,
// and then calls collectChanges for the properties an accepted dialog would pass on. Most cases
// come as a pair of slots: the _data slot declares columns, and its partner fetches them by the
// same names and types. No dialog is accepted here, so these tests show what would be written and
// never touch a canvas. A key missing from the changes is a result of its own, which is why
// several tests check contains as well as the value.
class TestFrameTemplateEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutFollowsTheCommandKind_data()
    {
        // The << operator fills the columns in this order. The bool before the title adds a CAN
        // database; the three at the end of a row are field editor, sequence switch and template
        // text.
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("withCanDatabase");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fieldEditor");
        QTest::addColumn<bool>("sequenceSwitch");
        QTest::addColumn<bool>("templateText");

        QTest::newRow("text") << QJsonObject{{"commandMode", "文本"}} << false << "文本模板" << QSize(1070, 680)
                              << false << false << true;
        // An empty mode takes the text layout, while an unknown one such as "Telex" in the last
        // row gets the small dialog without a template text.
        QTest::newRow("empty mode is text") << QJsonObject{{"commandMode", ""}} << false << "文本模板"
                                            << QSize(1070, 680) << false << false << true;
        QTest::newRow("JSON") << QJsonObject{{"commandMode", "JSON"}} << false << "JSON 模板" << QSize(1070, 680)
                              << false << false << true;
        // The sequence switch is expected because plant() brings frame templates; the test after
        // this one takes them away and expects no switch.
        QTest::newRow("HEX with templates in the project")
            << QJsonObject{{"commandMode", "HEX"}} << false << "HEX 帧格式" << QSize(1070, 765) << true << true << true;
        // With signals to name, the command is a text of name=value pairs, so no field editor is
        // built.
        QTest::newRow("CAN naming a message with signals")
            << QJsonObject{{"commandMode", "CAN"}, {"canId", "Engine"}} << true << "CAN 帧格式" << QSize(1070, 680)
            << false << false << true;
        // The same database is loaded as in the row above; the id alone turns the layout into
        // field editing, in a dialog 30 pixels higher.
        QTest::newRow("CAN with a bare id is edited by fields")
            << QJsonObject{{"commandMode", "CAN"}, {"canId", "0x7FF"}} << true << "CAN 帧格式" << QSize(1070, 710)
            << true << false << true;
        // "Engine" again, now with no source to look it up in. It ends in the field layout just
        // like the bare id, so the choice depends on signals being found and not on how the id is
        // written.
        QTest::newRow("CAN without any database") << QJsonObject{{"commandMode", "CAN"}, {"canId", "Engine"}} << false
                                                  << "CAN 帧格式" << QSize(1070, 710) << true << false << true;
        // Writing several registers gets the wider list dialog; function 06 in the next row gets
        // the 620 x 510 one. Neither has a template text.
        QTest::newRow("Modbus write list")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}} << false << "Modbus 写入列表"
            << QSize(760, 740) << false << false << false;
        QTest::newRow("Modbus single write")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}} << false << "Modbus 操作配置"
            << QSize(620, 510) << false << false << false;
        QTest::newRow("S7") << QJsonObject{{"commandMode", "S7"}} << false << "S7 写入配置" << QSize(620, 510) << false
                            << false << false;
        QTest::newRow("unknown mode") << QJsonObject{{"commandMode", "Telex"}} << false << "发送配置"
                                      << QSize(620, 510) << false << false << false;
    }

    void layoutFollowsTheCommandKind()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, withCanDatabase);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(bool, fieldEditor);
        QFETCH(bool, sequenceSwitch);
        QFETCH(bool, templateText);

        QList<CanPreviewSource> sources;
        // In the other rows the list stays empty, which is how the editor sees a project without a
        // CAN database.
        if (withCanDatabase)
            sources.append(canSource());
        const Editor e = openEditor(properties, plant(), sources);
        // tst_sendconfigapply.cpp finds the open dialog by this object name, so a rename breaks
        // those tests too.
        QCOMPARE(e->objectName(), QStringLiteral("frameTemplateEditor"));
        QCOMPARE(e->windowTitle(), title);
        QCOMPARE(e->contentSize(), size);
        // The dialog deletes itself once closed. Whoever keeps a pointer to it needs a QPointer.
        QVERIFY(e->testAttribute(Qt::WA_DeleteOnClose));
        // Comparing the null check with the expected bool covers both directions: an editor that
        // is missing and one that should not have been built.
        QCOMPARE(e->fieldInputsEditor != nullptr, fieldEditor);
        QCOMPARE(e->findChild<SableQt::SegmentedWidget *>("sendTemplateSequenceMode") != nullptr, sequenceSwitch);
        QCOMPARE(e->templateTextEdit != nullptr, templateText);
        // The data type row belongs to the field mode only.
        QCOMPARE(e->findChild<QWidget *>("frameTemplate_dataType") != nullptr, fieldEditor);
    }

    void hexWithoutProjectTemplatesHasNoSequenceSwitch()
    {
        Project project = plant();
        // Everything else of plant() stays as it is, so the missing switch can come from nothing
        // but the empty template set.
        project.frameTemplates = QJsonObject();
        const Editor e = openEditor({{"commandMode", "HEX"}}, project);
        QVERIFY(!e->sequenceEditor);
        QVERIFY(!e->findChild<SableQt::SegmentedWidget *>("sendTemplateSequenceMode"));
    }

    void canSignalNamesAreThoseEverySourceKnows_data()
    {
        QTest::addColumn<QStringList>("dbcFiles");
        QTest::addColumn<QStringList>("names");

        // These four names in this order are the base for the next row, where Temp and Gear drop
        // out and Speed stays ahead of Mode.
        QTest::newRow("one source") << QStringList{"tests/studio/previews/data/send.dbc"}
                                    << QStringList{"Speed", "Temp", "Gear", "Mode"};
        QTest::newRow("two sources keep the common names in the first source's order")
            << QStringList{"tests/studio/previews/data/send.dbc", "tests/studio/send/data/other.dbc"}
            << QStringList{"Speed", "Mode"};
        // The file without signals stands in the middle on purpose. Once the common list is empty
        // it must stay empty; starting afresh from other.dbc would bring names back.
        QTest::newRow("a message without signals empties the list")
            << QStringList{"tests/studio/previews/data/send.dbc", "tests/studio/send/data/bare.dbc",
                           "tests/studio/send/data/other.dbc"}
            << QStringList();
    }

    void canSignalNamesAreThoseEverySourceKnows()
    {
        QFETCH(QStringList, dbcFiles);
        QFETCH(QStringList, names);
        QList<CanPreviewSource> sources;
        // The temporary from toUtf8 lives until the end of this statement, so the pointer is valid
        // during the call but must not be kept beyond it.
        for (const QString &file : dbcFiles)
            sources.append(canSource(QStringLiteral("can"), file.toUtf8().constData()));
        // A source without a signal set is skipped.
        CanPreviewSource none;
        // The empty source goes to the front, where it does the most harm if it is counted: as the
        // first source it would set the order and leave no names at all.
        none.cardId = QStringLiteral("other");
        sources.prepend(none);
        const QJsonObject properties{{"commandMode", "CAN"}, {"canId", "Engine"}};
        // The free function is checked first and the editor after it, so a failure shows whether
        // the list or its use in the editor is wrong.
        QCOMPARE(commonCanSignalNames(properties, sources), names);
        const Editor e = openEditor(properties, plant(), sources);
        QCOMPARE(e->canSignalNames, names);
        // Field editing is the fallback for an empty list: false for the first two rows, true for
        // the third.
        QCOMPARE(e->fieldMode, names.isEmpty());
    }

    void canSignalCommandComesBackAsCommandWithoutInputs()
    {
        // The signal text is stored as the command, with neither inputs nor a template beside it.
        const QJsonObject properties{{"commandMode", "CAN"}, {"canId", "Engine"}, {"command", "Speed=12.5,Gear=3"}};
        const Editor e = openEditor(properties, plant(), {canSource()});
        QCOMPARE(e->templateText(), QStringLiteral("Speed=12.5,Gear=3"));
        // isVisibleTo asks whether the block would show if the dialog did, so the answer does not
        // depend on the dialog being on screen.
        QVERIFY(!e->valueBlock->isVisibleTo(e.dialog));
        const QJsonObject changes = e->collectChanges();
        QCOMPARE(changes.value("command").toString(), QStringLiteral("Speed=12.5,Gear=3"));
        // Without inputs the text itself goes to the command, and the template is reduced to the
        // bare placeholder.
        QCOMPARE(changes.value("commandTemplate").toString(), QStringLiteral("{value}"));

        // With an input the text (an own one, so kept) is the command template, and the
        // command stays as it was.
        e->inputsEditor->setInputs({commandInput("speedBox", "Speed")});
        const QJsonObject withInput = e->collectChanges();
        // The key has to be absent. An empty string would also be a change and would wipe the
        // stored command.
        QVERIFY(!withInput.contains("command"));
        QCOMPARE(withInput.value("commandTemplate").toString(), QStringLiteral("Speed=12.5,Gear=3"));
    }

    void storedValueTemplateIsKeptOnlyForAnInputNamedValue_data()
    {
        QTest::addColumn<QJsonArray>("inputs");
        QTest::addColumn<QString>("storedTemplate");
        QTest::addColumn<QString>("shown");

        // The second argument of input is the name used in placeholders. Here {value} refers to a
        // real input, so it counts as the user's own template.
        QTest::newRow("input named value keeps {value}")
            << QJsonArray{input("speedBox", "value")} << "{value}" << "{value}";
        // {value} matches no input in this row, so it is replaced by the generated name={name}
        // form.
        QTest::newRow("input named otherwise gets the generated template")
            << QJsonArray{input("speedBox", "speed")} << "{value}" << "speed={speed}";
        QTest::newRow("no inputs: generated, which is {value}") << QJsonArray() << "{value}" << "{value}";
        // Two spaces count as blank. Generated pairs are joined by a comma without a space.
        QTest::newRow("a blank stored template is generated")
            << QJsonArray{input("speedBox", "speed"), input("modeBox", "mode")} << "  " << "speed={speed},mode={mode}";
        QTest::newRow("an own template stays") << QJsonArray{input("speedBox", "speed")} << "SET {speed}"
                                               << "SET {speed}";
    }

    void storedValueTemplateIsKeptOnlyForAnInputNamedValue()
    {
        QFETCH(QJsonArray, inputs);
        QFETCH(QString, storedTemplate);
        QFETCH(QString, shown);
        const Editor e = openEditor(
            {{"commandMode", "文本"}, {"commandInputs", inputs}, {"commandTemplate", storedTemplate}});
        QCOMPARE(e->templateText(), shown);
        // The text shown is also the text handed back, although nothing was edited. A template
        // generated on opening therefore reaches the widget on accept.
        QCOMPARE(e->collectChanges().value("commandTemplate").toString(), shown);
    }

    void leavingSequenceModeHandsBackAnEmptySequence()
    {
        const QJsonArray sequence{QJsonObject{{"sendFrameTemplateId", "tplSpeed"}, {"sendFrameFieldBindings", QJsonArray()}}};
        const Editor e = openEditor({{"commandMode", "HEX"}, {"sendFrameSequence", sequence}});
        // A stored sequence that is not empty is enough to open the editor in sequence mode.
        QVERIFY(e->sequenceMode);
        const QJsonObject inSequence = e->collectChanges();
        QCOMPARE(inSequence.value("sendFrameSequence").toArray().size(), 1);
        // Only the sequence and the direct edits: nothing of the single frame.
        QVERIFY(!inSequence.contains("commandTemplate"));
        QVERIFY(!inSequence.contains("commandInputs"));

        e->sequenceSwitch->setCurrentItem(QStringLiteral("single"));
        QVERIFY(!e->sequenceMode);
        const QJsonObject single = e->collectChanges();
        // Reading a missing key as an array also gives an empty one, so the comparison below
        // proves nothing without this check. The empty array has to be written, or the old
        // sequence would stay on the widget.
        QVERIFY(single.contains("sendFrameSequence"));
        QCOMPARE(single.value("sendFrameSequence").toArray(), QJsonArray());
    }

    void templateFieldModeHandsBackFieldsOnly()
    {
        const Editor e = openEditor({{"commandMode", "HEX"},
                                     {"sendFrameTemplateId", "tplSpeed"},
                                     {"sendUseTemplateFields", true},
                                     {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "speed"}, {"value", "7"}}}}});
        QVERIFY(e->usesTemplateFields());
        QCOMPARE(e->editorStack->currentWidget(), static_cast<QWidget *>(e->fieldInputsEditor));
        // The input goes into an editor that is not the current page of the stack. It must not
        // leak into the changes while template fields are in use.
        e->inputsEditor->setInputs({commandInput("speedBox", "p1")});
        const QJsonObject changes = e->collectChanges();
        QCOMPARE(changes.value("sendUseTemplateFields"), QJsonValue(true));
        QCOMPARE(changes.value("sendFrameFieldBindings").toArray().size(), 1);
        QVERIFY(!changes.contains("commandInputs"));
        QVERIFY(!changes.contains("commandTemplate"));
    }

    void jsonInputListIsWrittenOnlyWhenItIsUsed_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("addInput");
        // A null value in this column stands for a key that must be missing from the changes.
        QTest::addColumn<QJsonValue>("jsonUseInputs");
        QTest::addColumn<bool>("writesInputs");

        QTest::newRow("never used, no inputs: neither key") << QJsonObject() << false << QJsonValue() << false;
        QTest::newRow("stored false, no inputs: false and no list")
            << QJsonObject{{"jsonUseInputs", false}} << false << QJsonValue(false) << false;
        // The old list is left out of the editor, but no empty list may be written over it either,
        // so that it can still be taken over later.
        QTest::newRow("stored false with an old list, no inputs: the list stays untouched")
            << QJsonObject{{"jsonUseInputs", false}, {"commandInputs", QJsonArray{input("speedBox", "p1")}}} << false
            << QJsonValue(false) << false;
        QTest::newRow("an added input switches the list on") << QJsonObject() << true << QJsonValue(true) << true;
        // Here the list was in use, so removing its last input is a real edit: the flag goes to
        // false and the empty list is written.
        QTest::newRow("stored true, every input removed: off, empty list")
            << QJsonObject{{"jsonUseInputs", true}, {"commandInputs", QJsonArray{input("speedBox", "p1")}}} << false
            << QJsonValue(false) << true;
    }

    void jsonInputListIsWrittenOnlyWhenItIsUsed()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(bool, addInput);
        QFETCH(QJsonValue, jsonUseInputs);
        QFETCH(bool, writesInputs);
        QJsonObject properties = stored;
        properties.insert("commandMode", "JSON");
        const Editor e = openEditor(properties);
        // The second branch is reached by the last row alone, whose stored input is loaded first
        // and then removed. The rows without an action show what a mere opening hands back.
        if (addInput)
            e->inputsEditor->setInputs({commandInput("speedBox", "p1")});
        else if (properties.value("jsonUseInputs").toBool())
            e->inputsEditor->setInputs({});
        const QJsonObject changes = e->collectChanges();
        // value returns Undefined for a missing key, and Undefined does not equal Null. The marker
        // from the table is therefore translated before comparing.
        QCOMPARE(changes.value("jsonUseInputs"), jsonUseInputs.isNull() ? QJsonValue(QJsonValue::Undefined)
                                                                         : jsonUseInputs);
        QCOMPARE(changes.contains("commandInputs"), writesInputs);
    }

    void jsonOldListCanBeTakenOver()
    {
        const Editor e = openEditor({{"commandMode", "JSON"},
                                     {"jsonUseInputs", false},
                                     {"commandInputs", QJsonArray{input("speedBox", "speed")}}});
        auto *button = e->findChild<QAbstractButton *>("reuseJsonInputs");
        QVERIFY(button);
        // With jsonUseInputs false the stored input is not loaded; the button offers it instead.
        QCOMPARE(e->inputsEditor->inputCount(), 0);
        button->click();
        // isHidden reads the widget's own hide flag, so it works without showing the dialog.
        QVERIFY(button->isHidden());
        QCOMPARE(e->inputsEditor->inputCount(), 1);
        // Taking the list over also generates the template anew. The key is quoted and the
        // placeholder is not, so a number lands in the JSON as a number.
        QCOMPARE(e->templateText(), QStringLiteral("{\"speed\":{speed}}"));
        QCOMPARE(e->collectChanges().value("jsonUseInputs"), QJsonValue(true));
    }

    void editingDataTypeRebuildsTheTableRows()
    {
        // The template splits into two rows: "AA" is row 0 and {value} is row 1, the one that
        // shows the data type.
        const Editor e = openEditor({{"commandMode", "HEX"}, {"dataType", "uint8"}, {"commandTemplate", "AA {value}"}});
        QVERIFY(e->partsTableShown());
        // The cell is looked up on every call, because rebuilding the rows may replace its widget
        // and a label kept from before would then be gone.
        auto valueLabel = [&e] {
            QWidget *cell = e->partsTable->cellWidget(1, 1);
            return cell ? cell->findChild<QLabel *>("frameTemplateValueLabel")->text() : QString();
        };
        QCOMPARE(valueLabel(), QStringLiteral("uint8"));
        auto *type = e->findChild<SableQt::ComboBox *>("frameTemplate_dataType");
        QVERIFY(type);
        QVERIFY(selectComboValueForTest(type, "uint16"));
        QCOMPARE(e->collectChanges().value("dataType").toString(), QStringLiteral("uint16"));
        // The changes alone would not show a stale table, so the label is read again after the
        // switch.
        QCOMPARE(valueLabel(), QStringLiteral("uint16"));
    }

    void inputSamplesWithoutValueGetNumbers()
    {
        // Two ways of having no value are covered, an invalid QVariant for "a" and a lone space
        // for "b", while "c" brings its own 9.
        QMap<QString, CommandInputSample> samples;
        samples.insert("a", CommandInputSample{QVariant(), QString(), std::nullopt});
        samples.insert("b", CommandInputSample{QVariant(" "), QString(), std::nullopt});
        samples.insert("c", CommandInputSample{QVariant("9"), QString(), std::nullopt});
        const QJsonArray inputs{input("a", "x"), input("b", "y"), input("c", "z")};
        const Editor text = openEditor({{"commandMode", "文本"}, {"commandInputs", inputs}}, plant(), {}, samples);
        // In text mode the gaps are filled with differing numbers, 1 and 2, and the given 9 is
        // left alone.
        QCOMPARE(text->inputSamples.value("a").value.toString(), QStringLiteral("1"));
        QCOMPARE(text->inputSamples.value("b").value.toString(), QStringLiteral("2"));
        QCOMPARE(text->inputSamples.value("c").value.toString(), QStringLiteral("9"));
        // Variables are known by the input's name "y", not by its id "b".
        QVERIFY(text->knownVariables.contains("y"));
        const Editor hex = openEditor({{"commandMode", "HEX"}, {"commandInputs", inputs}}, plant(), {}, samples);
        // In HEX mode the same gap is filled with 0 instead of 2.
        QCOMPARE(hex->inputSamples.value("b").value.toString(), QStringLiteral("0"));
    }

private:
    // Looks for the item's data, not its visible text. A value that is not offered returns false,
    // so the calling QVERIFY fails at the selection and not at some later comparison.
    static bool selectComboValueForTest(SableQt::ComboBox *combo, const QString &value)
    {
        const int index = combo->findData(value);
        if (index < 0)
            return false;
        combo->setCurrentIndex(index);
        return true;
    }
};

// Supplies main for this test program. The moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestFrameTemplateEditor)
#include "tst_frametemplateeditor.moc"
