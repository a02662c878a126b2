// The acceptance check of the send configuration editor, in the order its problems are
// found, and how a frame part key brings its editor into view.
#include "kit/components/edit/textedit.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/framefieldinputseditor.h"
#include "studio/send/framesequenceeditor.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

// Each test opens the send configuration editor through openEditor() with a small set of JSON
// properties and then drives its members directly. The validate() tests compare the return value,
// the text of problemLabel and whether that label is hidden, and the three have to agree. The
// focusProblem() tests hand over a key such as "length", "field:2" or "mapped:mode" and look at
// which tab, table cell, edit or signal answers. No test shares an editor with another, so their
// order does not matter.
class TestSendConfigChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validateReportsTheFirstProblem_data()
    {
        // QFETCH finds a column by its name and type, and the rows stream their values in this
        // order, so a change here has to be repeated in both places.
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("problem");

        // One frame only, so a single removeCurrentFrame() leaves the sequence empty.
        const QJsonArray oneFrame{QJsonObject{{"sendFrameTemplateId", "tplSpeed"}, {"sendFrameFieldBindings", QJsonArray()}}};
        // No connection chosen among several: the destination alone would refuse it too.
        QTest::newRow("an emptied sequence comes first")
            << QJsonObject{{"commandMode", "HEX"}, {"sendFrameSequence", oneFrame}} << "emptySequence"
            << "请添加至少一个发送帧模板";
        // Bit 3 is set and there is neither a command nor an input. Target and slave are filled in
        // so that their absence cannot decide the result.
        QTest::newRow("a bit write of 06 needs no input")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbBit", 3},
                           {"commandTargetId", "rtu"}, {"mbSlave", 1}}
            << "" << "";
        // The editor opens with speedBox bound to speed, then the step clears the inputs. The
        // template still says {speed}, and the message has to name that variable.
        QTest::newRow("a removed input still in the template")
            << QJsonObject{{"commandMode", "文本"}, {"commandTargetId", "serial"}, {"command", "go"},
                           {"commandInputs", QJsonArray{input("speedBox", "speed")}}, {"commandTemplate", "SET {speed}"}}
            << "removeInputs" << "发送模板仍引用已移除的变量 {speed}";
        QTest::newRow("{value} is never reported as removed")
            << QJsonObject{{"commandMode", "文本"}, {"commandTargetId", "serial"}, {"command", "go"},
                           {"commandInputs", QJsonArray{input("speedBox", "value")}}, {"commandTemplate", "SET {value}"}}
            << "removeInputs" << "";
        // {other} has no input when the editor opens either. The complaint therefore depends on an
        // input removed while the editor is open, not on any unbound variable in the text.
        QTest::newRow("a variable that never was an input passes")
            << QJsonObject{{"commandMode", "文本"}, {"commandTargetId", "serial"}, {"command", "go"},
                           {"commandTemplate", "SET {other}"}}
            << "" << "";
        // Only the empty command differs from the refused row, and that alone turns the expected
        // problem off.
        QTest::newRow("a removed input with a blank command is not checked")
            << QJsonObject{{"commandMode", "文本"}, {"commandTargetId", "serial"}, {"command", ""},
                           {"commandInputs", QJsonArray{input("speedBox", "speed")}}, {"commandTemplate", "SET {speed}"}}
            << "removeInputs" << "";
        // Type and value are filled in, so the address IB0 is what gets refused. The next row is
        // its counterpart with a data block address.
        QTest::newRow("S7 input area is read-only")
            << QJsonObject{{"commandMode", "S7"}, {"commandTargetId", "plc"},
                           {"s7Command", QJsonObject{{"address", "IB0"}, {"dataType", "BYTE"}, {"value", "1"}}}}
            << "" << "S7 输入区 I 只读，请选择 DB、M 或 Q 写入";
        QTest::newRow("S7 data block passes")
            << QJsonObject{{"commandMode", "S7"}, {"commandTargetId", "plc"},
                           {"s7Command", QJsonObject{{"address", "DB1.DBD0"}, {"dataType", "REAL"}, {"value", "1.5"}}}}
            << "" << "";
    }

    void validateReportsTheFirstProblem()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, step);
        QFETCH(QString, problem);
        const Editor e = openEditor(properties);
        // An empty step leaves the editor as it was opened. The named steps act after opening,
        // because these problems come from a change made in the editor.
        if (step == QLatin1String("emptySequence")) {
            e->sequenceEditor->removeCurrentFrame();
            QVERIFY(e->sequenceEditor->toJson().isEmpty());
        } else if (step == QLatin1String("removeInputs")) {
            e->inputsEditor->setInputs({});
        }
        // The result is kept and the text compared first: QCOMPARE leaves the function at the
        // first mismatch, so a failing row prints the message instead of a bare true or false.
        const bool ok = e->validate();
        QCOMPARE(e->problemLabel->text(), problem);
        QCOMPARE(ok, problem.isEmpty());
        // isHidden() reads the label's own flag, which does not depend on its window being on
        // screen as isVisible() would.
        QCOMPARE(e->problemLabel->isHidden(), problem.isEmpty());
    }

    void bitWriteWithWholeRegisterChecksTheInputs()
    {
        // -1 stands for the whole register: isBitWrite() is false with it and turns true once the
        // spin box holds 3.
        const QJsonObject properties{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbBit", -1},
                                     {"commandTargetId", "rtu"}, {"mbSlave", 1}};
        const Editor whole = openEditor(properties);
        QVERIFY(!whole->isBitWrite());
        const bool wholeOk = whole->validate();
        const Editor bit = openEditor(properties);
        auto *spin = bit->findChild<QSpinBox *>("modbusBitEditor");
        QVERIFY(spin);
        // Set through the control, so validate() has to follow the value in the editor and not the
        // stored -1.
        spin->setValue(3);
        QVERIFY(bit->isBitWrite());
        QVERIFY2(bit->validate(), qPrintable(bit->problemLabel->text()));
        // Without a bit the row check runs; it refuses an operation without a value source
        // exactly when the inputs editor does.
        QCOMPARE(wholeOk, whole->inputsEditor->validateCommandInputs().isEmpty());
    }

    void writePointProblemShowsAfterTheInputs()
    {
        // A point that does not exist cannot be resolved: its message is the problem.
        const Editor e = openEditor({{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWritePoint", "Nope"},
                                     {"mbBit", 2}});
        QVERIFY(!e->validate());
        // The text must contain the point's name. A refusal for another reason, such as the target
        // these properties leave out, would not pass.
        QVERIFY2(e->problemLabel->text().contains("Nope"), qPrintable(e->problemLabel->text()));
    }

    void lengthPartNeedsTheOptionsTab()
    {
        // A named send template hides the options tab.
        const Editor hidden = openEditor(
            {{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}, {"command", "01"}, {"commandTargetId", "serial"}});
        QVERIFY(hidden->templateTabs->isHidden());
        hidden.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(hidden.window.get()));
        // The part asked for sits on a tab that is hidden here, so the current tab stays at
        // "fields" and the part gets no focus.
        hidden->focusProblem(QStringLiteral("length"));
        QCOMPARE(hidden->templateTabs->currentItem(), QStringLiteral("fields"));
        QVERIFY(!hidden->framePartWidgets.value("length")->hasFocus());

        const Editor shown = openEditor({{"commandMode", "HEX"}, {"command", "01"}, {"commandTargetId", "serial"}});
        shown.window->show();
        shown->show();
        // A widget has keyboard focus only while its window is active, so being exposed is not
        // enough for the checks below.
        QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
        QVERIFY(!shown->templateTabs->isHidden());
        shown->focusProblem(QStringLiteral("length"));
        QCOMPARE(shown->templateTabs->currentItem(), QStringLiteral("options"));
        // The tab bar and its pages are separate widgets, so both are checked: "options" belongs
        // to page 1.
        QCOMPARE(shown->templateTabPages->currentIndex(), 1);
        // Focus may arrive only after more events have run, so the check is repeated for a while
        // instead of being made once.
        QTRY_VERIFY(shown->framePartWidgets.value("length")->hasFocus());
        shown->focusProblem(QStringLiteral("header"));
        QCOMPARE(shown->templateTabs->currentItem(), QStringLiteral("fields"));
        QTRY_VERIFY(shown->framePartWidgets.value("header")->hasFocus());
    }

    void rowKeySelectsThatRowOfTheTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row");

        // The test starts from row 1, so an expected row of 1 means that the key changed nothing,
        // while 2 and 0 are real moves.
        QTest::newRow("row 2") << "field:2" << 2;
        QTest::newRow("not a number reads as row 0") << "field:x" << 0;
        QTest::newRow("past the rows: nothing") << "field:9" << 1;
        QTest::newRow("another key: nothing") << "mapped:speed" << 1;
    }

    void rowKeySelectsThatRowOfTheTable()
    {
        QFETCH(QString, key);
        QFETCH(int, row);
        const Editor e = openEditor({{"commandMode", "HEX"}, {"commandTemplate", "AA {value} 55 66"}});
        QVERIFY(e->partsTableShown());
        // Four tokens give three rows, since the neighbouring bytes 55 66 share one. Valid rows
        // are 0 to 2, which puts "field:9" past the end.
        QCOMPARE(e->partsTable->rowCount(), 3);
        e->partsTable->setCurrentCell(1, 1);
        e->focusProblem(key);
        QCOMPARE(e->partsTable->currentRow(), row);
        // When the key does nothing the cell stays at column 1, so column 0 is expected only after
        // a move.
        if (row != 1)
            QCOMPARE(e->partsTable->currentColumn(), 0);
    }

    void rowKeyDoesNothingOnTheTextEditor()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"commandTemplate", "AA {value} 55 66"}});
        e->toggleTemplateView();
        QVERIFY(!e->partsTableShown());
        e->focusProblem(QStringLiteral("field:2"));
        // A row key must not bring the table back. The cast gives both sides of QCOMPARE the same
        // pointer type.
        QCOMPARE(e->templateStack->currentWidget(), static_cast<QWidget *>(e->templateTextEdit));
    }

    void signalTableSelectsInItsSourceColumn()
    {
        const Editor e = openEditor({{"commandMode", "CAN"}, {"canId", "Engine"}, {"command", "Speed=1,Gear=2,Mode=3"}},
                                    plant(), {canSource()});
        QVERIFY(e->partsTableShown());
        e->focusProblem(QStringLiteral("field:2"));
        QCOMPARE(e->partsTable->currentRow(), 2);
        // Column 1 here, where the byte parts table above takes the same key to column 0.
        QCOMPARE(e->partsTable->currentColumn(), 1);
    }

    void mappedKeyGoesToTheFieldEditor()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}, {"sendUseTemplateFields", true}});
        QVERIFY(e->usesTemplateFields());
        // The spy records only what is emitted after it is attached, so it has to exist before
        // focusProblem() runs.
        QSignalSpy selected(e->fieldInputsEditor, &FrameFieldInputsEditor::fieldSelected);
        e->focusProblem(QStringLiteral("mapped:mode"));
        QVERIFY(!selected.isEmpty());
        QCOMPARE(selected.last().at(0).toString(), QStringLiteral("mode"));
        // Keys of the own template mean nothing while the fields fill the payload.
        const int before = int(selected.size());
        e->focusProblem(QStringLiteral("header"));
        QCOMPARE(int(selected.size()), before);
    }
};

// The macro creates the QApplication that widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSendConfigChecks)
#include "tst_sendconfigchecks.moc"
