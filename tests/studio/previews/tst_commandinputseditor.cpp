// The command inputs editor: its columns per command kind, inputs added from the existing
// ones or created new, variable names and renames, data types guessed from input widgets,
// register ranges, moving and removing rows, the single value source, and its free helpers.
#include "studio/previews/commandinputseditor.h"

#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/menu/roundmenu.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/previews/previewstestkit.h"

using namespace vtl;
using previewtest::kFc16Types;
using previewtest::kHexTypes;

namespace {

// Drives the command inputs editor the way a user does, through its table cells, menu and buttons,
// and then compares what it hands back: the stored array, the pending inputs, the samples and the
// changed signal. The helpers below find widgets by type, object name or accessible name, so
// renaming one of these in the editor breaks the tests. Most cases build an editor from a
// properties object, a sample map, the offered data types, a widget list and a flag that shows or
// hides the buttons for new inputs. The last tests call the free helpers for labels and drop-down
// values directly.
QMap<QString, CommandInputSample> samples()
{
    QMap<QString, CommandInputSample> map;
    map.insert("@point:Speed", CommandInputSample{QVariant(12), QString(), std::nullopt});
    map.insert("box1", CommandInputSample{QVariant("7"), QStringLiteral("速度框"), std::nullopt});
    map.insert("box2", CommandInputSample{QVariant("3.5"), QStringLiteral("box2"), std::nullopt});
    map.insert("hexBox", CommandInputSample{QVariant("-2"), QString(), std::nullopt});
    return map;
}

// The rows carry no variable, so the editor names them by position: p1, p2 and so on. Tests that
// expect those names depend on this.
QJsonArray rows(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QJsonArray out;
    for (const auto &[id, type] : list)
        out.append(QJsonObject{{"inputId", id}, {"dataType", type}});
    return out;
}

QStringList headers(const QTableWidget *table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out.append(table->horizontalHeaderItem(c)->text());
    return out;
}

template <typename T>
T *cell(QTableWidget *table, int row, int column)
{
    // The control sits inside a container widget in the cell, and findChild() looks only at
    // descendants, not at the cell widget itself. The result is null when the cell has no widget
    // or holds no control of this type.
    QWidget *w = table->cellWidget(row, column);
    return w ? w->findChild<T *>() : nullptr;
}

QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList out;
    // A cell without an item reads as an empty text, so the list has one entry for each row and
    // can be compared as a whole.
    for (int r = 0; r < table->rowCount(); ++r)
        out.append(table->item(r, column) ? table->item(r, column)->text() : QString());
    return out;
}

QStringList variables(const CommandInputsEditor &editor)
{
    QStringList out;
    // Reads the stored form and not the text in the cells, so an edit that was typed but not
    // committed does not show up here. A row without a variable gives an empty string.
    for (const QJsonValue &v : editor.inputArray())
        out.append(v.toObject().value("variable").toString());
    return out;
}

// The menu actions carry the input reference as their data, so the choice does not depend on the
// visible label. QVERIFY and QFAIL return only from this helper: after a failure the calling test
// runs on until it checks currentTestFailed() or ends.
void chooseExisting(CommandInputsEditor &editor, const QString &reference)
{
    auto *button = editor.findChild<SableQt::DropDownPushButton *>();
    QVERIFY(button && button->menu());
    for (QAction *action : button->menu()->menuActions()) {
        if (action->data().toString() == reference) {
            action->trigger();
            return;
        }
    }
    QFAIL("no such input in the menu");
}

QAbstractButton *toolButton(const CommandInputsEditor &editor, const QString &name)
{
    for (QAbstractButton *b : editor.findChildren<QAbstractButton *>()) {
        if (b->accessibleName() == name)
            return b;
    }
    return nullptr;
}

} // namespace

class TestCommandInputsEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void columnsByKind_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("text") << QJsonObject{{"commandMode", "文本"}, {"commandInputs", rows({{"box1", "uint16"}})}}
                              << QStringList() << QStringList{"输入来源", "变量"} << 1;
        // The stored row is ignored here because jsonUseInputs is not set; the next case sets it
        // and gets the same row back.
        QTest::newRow("JSON without inputs in use starts empty")
            << QJsonObject{{"commandMode", "JSON"}, {"commandInputs", rows({{"box1", "uint16"}})}} << QStringList()
            << QStringList{"输入来源", "变量"} << 0;
        QTest::newRow("JSON with inputs")
            << QJsonObject{{"commandMode", "JSON"}, {"jsonUseInputs", true}, {"commandInputs", rows({{"box1", "uint16"}})}}
            << QStringList() << QStringList{"输入来源", "变量"} << 1;
        QTest::newRow("HEX") << QJsonObject{{"commandMode", "HEX"}} << kHexTypes
                             << QStringList{"输入来源", "变量", "数据类型", "发送数值换算"} << 0;
        // The two CAN cases differ only in the types passed to the constructor. An empty list
        // removes the data type column, so the caller decides this, not the mode alone.
        QTest::newRow("CAN with field data types") << QJsonObject{{"commandMode", "CAN"}} << kHexTypes
                                                   << QStringList{"输入来源", "变量", "数据类型"} << 0;
        QTest::newRow("CAN with signal names") << QJsonObject{{"commandMode", "CAN"}} << QStringList()
                                               << QStringList{"输入来源", "变量"} << 0;
        // Register rows are written by position, so the variable column gives way to the address
        // range and the sample value.
        QTest::newRow("Modbus register list")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}} << kFc16Types
            << QStringList{"输入来源", "数据类型", "寄存器范围", "示例值"} << 0;
        // An unrecognised mode still gives a usable table, cut down to the source column.
        QTest::newRow("unknown mode") << QJsonObject{{"commandMode", "X"}} << QStringList() << QStringList{"输入来源"}
                                      << 0;
    }
    void columnsByKind()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QStringList, types);
        QFETCH(QStringList, columns);
        QFETCH(int, rowCount);
        CommandInputsEditor editor(properties, samples(), types, {}, false);
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        QVERIFY(table);
        QVERIFY(!editor.findChild<SableQt::ComboBox *>("singleCommandSource"));
        QCOMPARE(headers(table), columns);
        QCOMPARE(table->rowCount(), rowCount);
        QCOMPARE(editor.inputCount(), rowCount);
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        const bool hex = columns.contains("发送数值换算");
        // The help button belongs to the conversion column: it must exist when that column does,
        // and be absent otherwise.
        QCOMPARE(bool(editor.findChild<QAbstractButton *>("commandInputConversionHelp")), hex);
        // The editor is never shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the button would appear if the editor were shown. The button
        // exists even when new inputs are not offered; it is only hidden.
        QVERIFY(!editor.findChild<QAbstractButton *>("newCommandInput")->isVisibleTo(&editor));
    }

    void hexRowCells()
    {
        // One row for each state of the conversion cell and its neighbours: a number with a
        // conversion, HEX text, which is not converted, and a row whose source and data type are
        // both unknown to the editor.
        const QJsonObject properties{
            {"commandMode", "HEX"},
            {"commandInputs",
             QJsonArray{QJsonObject{{"inputId", "box1"}, {"dataType", "int16"}, {"valueExpression", "value * 2"}},
                        QJsonObject{{"inputId", "box2"}, {"dataType", "HEX字符串"}},
                        QJsonObject{{"inputId", "gone"}, {"dataType", "float64"}}}}};
        CommandInputsEditor editor(properties, samples(), kHexTypes, {}, true);
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        QCOMPARE(table->columnWidth(1), 64);
        QCOMPARE(table->columnWidth(2), 105);
        QCOMPARE(table->columnWidth(3), 168);
        auto *conversion = cell<SableQt::LineEdit>(table, 0, 3);
        QCOMPARE(conversion->objectName(), QStringLiteral("commandInputValueExpression"));
        QCOMPARE(conversion->text(), QStringLiteral("value * 2"));
        QCOMPARE(conversion->placeholderText(), QStringLiteral("如 round(value * 100)"));
        QVERIFY(conversion->isEnabled());
        QVERIFY(!cell<SableQt::LineEdit>(table, 1, 3)->isEnabled());
        // A type outside the offered ones is kept as an extra choice.
        auto *type = cell<SableQt::ComboBox>(table, 2, 2);
        QCOMPARE(type->currentData().toString(), QStringLiteral("float64"));
        // The extra choice is added to this row's box only, so the box in row 1 still matches
        // kHexTypes index by index, which the setCurrentIndex() call below relies on.
        QCOMPARE(type->count(), kHexTypes.size() + 1);
        // An input that exists nowhere stays visible as its raw reference.
        auto *source = cell<SableQt::ComboBox>(table, 2, 0);
        QCOMPARE(source->currentText(), QStringLiteral("gone"));
        QCOMPARE(source->accessibleName(), QStringLiteral("输入来源"));
        QCOMPARE(cell<SableQt::LineEdit>(table, 0, 1)->accessibleName(), QStringLiteral("模板变量"));

        // Turning the HEX text row into a number enables its conversion.
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        cell<SableQt::ComboBox>(table, 1, 2)->setCurrentIndex(kHexTypes.indexOf("uint16"));
        QVERIFY(cell<SableQt::LineEdit>(table, 1, 3)->isEnabled());
        // Working in a control inside a cell makes that cell current, so the move and remove
        // buttons act on the row just edited.
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(table->currentColumn(), 2);
        QCOMPARE(changed.count(), 1);
        // The signal carries an old and a new variable name. Two empty strings mean that something
        // other than a name changed.
        QCOMPARE(changed.at(0), QVariantList({QString(), QString()}));
        cell<SableQt::LineEdit>(table, 1, 3)->setText(QStringLiteral("  value + 1 "));
        const QJsonArray array = editor.inputArray();
        // The conversion is stored exactly as typed, outer spaces included. The variable p2 was
        // never entered; it comes from the row's position.
        QCOMPARE(array.at(1).toObject(), QJsonObject({{"inputId", "box2"}, {"dataType", "uint16"}, {"variable", "p2"},
                                                     {"valueExpression", "  value + 1 "}}));
        // Blank text counts as no conversion, and the key is left out instead of being stored
        // empty.
        cell<SableQt::LineEdit>(table, 1, 3)->setText(QStringLiteral("   "));
        QVERIFY(!editor.inputArray().at(1).toObject().contains("valueExpression"));
    }

    void newRowsGetTheFirstFreeVariable_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("added");
        // The number starts at the row count plus one and goes up while the name is taken; gaps
        // further down are not filled. After p2 and p3 the first try is p3, which is taken, so p4
        // follows, although p1 is free. After a and b the first try, p3, is already free.
        QTest::newRow("first row") << QStringList() << "p1";
        QTest::newRow("after p2 and p3") << QStringList{"p2", "p3"} << "p4";
        QTest::newRow("after p1, p3 and p4") << QStringList{"p1", "p3", "p4"} << "p5";
        QTest::newRow("after a and b") << QStringList{"a", "b"} << "p3";
    }
    void newRowsGetTheFirstFreeVariable()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, added);
        QJsonArray inputs;
        for (const QString &v : existing)
            inputs.append(QJsonObject{{"inputId", "box1"}, {"variable", v}});
        CommandInputsEditor editor(QJsonObject{{"commandMode", "文本"}, {"commandInputs", inputs}}, samples(), {}, {},
                                   false);
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        chooseExisting(editor, "@point:Speed");
        QCOMPARE(variables(editor), existing + QStringList{added});
        QCOMPARE(changed.count(), 1);
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        QCOMPARE(table->currentRow(), existing.size());
    }

    void dataTypeGuessedFromHexInputWidgets()
    {
        // The type is taken over only from a LineEdit in HEX mode. hexBox qualifies and is nested
        // in a container, so the search has to go into children. box1 has the wrong mode and box2
        // the wrong widget type, so both fall back to uint16 although they store int16.
        const QJsonArray widgets{
            QJsonObject{{"id", "page"},
                        {"type", "Container"},
                        {"children", QJsonArray{QJsonObject{{"id", "hexBox"},
                                                            {"type", "LineEdit"},
                                                            {"properties", QJsonObject{{"commandMode", "HEX"},
                                                                                       {"dataType", "int16"}}}}}}},
            QJsonObject{{"id", "box1"},
                        {"type", "LineEdit"},
                        {"properties", QJsonObject{{"commandMode", "文本"}, {"dataType", "int16"}}}},
            QJsonObject{{"id", "box2"},
                        {"type", "Slider"},
                        {"properties", QJsonObject{{"commandMode", "HEX"}, {"dataType", "int16"}}}}};
        CommandInputsEditor editor(QJsonObject{{"commandMode", "HEX"}}, samples(), kHexTypes, widgets, false);
        chooseExisting(editor, "hexBox");
        chooseExisting(editor, "box1");
        chooseExisting(editor, "box2");
        QStringList types;
        for (const QJsonValue &v : editor.inputArray())
            types.append(v.toObject().value("dataType").toString());
        QCOMPARE(types, QStringList({"int16", "uint16", "uint16"}));
    }

    void renamingAVariable()
    {
        CommandInputsEditor editor(QJsonObject{{"commandMode", "文本"}, {"commandInputs", rows({{"box1", "uint16"}})}},
                                   samples(), {}, {}, false);
        editor.show();
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        auto *variable = cell<SableQt::LineEdit>(table, 0, 1);
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        variable->setText(QStringLiteral("  speed "));
        QTest::keyClick(variable, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        // The name is trimmed before it is stored and reported. The signal gives p1 and speed, so
        // a listener can carry the rename over to other places that use the name.
        QCOMPARE(changed.at(0), QVariantList({QStringLiteral("p1"), QStringLiteral("speed")}));
        QCOMPARE(variables(editor), QStringList({"speed"}));
        // The same name again says nothing.
        variable->setText(QStringLiteral("speed "));
        QTest::keyClick(variable, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
    }

    void anEditLeftOpenDoesNotWriteIntoNewRows()
    {
        CommandInputsEditor editor(QJsonObject{{"commandMode", "文本"}, {"commandInputs", rows({{"box1", ""}})}},
                                   samples(), {}, {}, false);
        editor.show();
        editor.activateWindow();
        // A widget only gets keyboard focus in an active window. Without this wait the edit might
        // never have the focus, and the test would miss the case it is about.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        auto *variable = cell<SableQt::LineEdit>(table, 0, 1);
        variable->setFocus();
        QTRY_VERIFY(variable->hasFocus());
        // No Return follows, so the text stays uncommitted in the edit.
        QTest::keyClicks(variable, QStringLiteral("zz"));
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        // The rows go while the edit still holds its text and the focus; the focus then
        // moves on before the old edit is gone.
        editor.setInputs({CommandInput{"box2", "uint16", "x", QJsonValue(QJsonValue::Undefined)}});
        table->setFocus();
        // Deferred deletes normally wait for the event loop, which the test does not return to
        // here. Sending them by hand destroys the old edit now, so anything it does on its way out
        // happens before the checks. The variable pointer must not be used from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(variables(editor), QStringList({"x"}));
        // The one signal comes from setInputs(). A late commit by the old edit would add a second
        // one or overwrite x.
        QCOMPARE(changed.count(), 1);
    }

    void registerRanges_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QJsonArray>("inputs");
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<QStringList>("sampleTexts");
        // The uint16 takes 65534. The float32 would then need 65535 and 65536, and the second is
        // past the last register.
        QTest::newRow("from 65534: the float does not fit")
            << 65534 << rows({{"box1", "uint16"}, {"box2", "float32"}}) << QStringList{"65534", "地址超出范围"}
            << QStringList{"7", "3.5"};
        // The uint32 takes two registers, 100–101, so the int16 after it starts at 102.
        QTest::newRow("from 100") << 100 << rows({{"box1", "uint32"}, {"@point:Speed", "int16"}})
                                  << QStringList{"100–101", "102"} << QStringList{"7", "12"};
        // uint8 has no register width here, so it shows a dash and leaves the next row at 0. int64
        // is not among the offered types but still counts as four registers, 0–3, which puts the
        // last row at 4. That row's source has no sample, hence the dash in its value column.
        QTest::newRow("an unknown type takes no addresses")
            << 0 << rows({{"box1", "uint8"}, {"box2", "int64"}, {"gone", "uint16"}})
            << QStringList{"—", "0–3", "4"} << QStringList{"7", "3.5", "—"};
    }
    void registerRanges()
    {
        QFETCH(int, start);
        QFETCH(QJsonArray, inputs);
        QFETCH(QStringList, ranges);
        QFETCH(QStringList, sampleTexts);
        CommandInputsEditor editor(QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"},
                                               {"mbAddress", start}, {"commandInputs", inputs}},
                                   samples(), kFc16Types, {}, true);
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        QCOMPARE(columnTexts(table, 2), ranges);
        QCOMPARE(columnTexts(table, 3), sampleTexts);
        QVERIFY(!(table->item(0, 2)->flags() & Qt::ItemIsEditable));
        // The start address follows the write settings.
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        editor.setStartAddress(10);
        // Only the start of the first range is compared, because its length depends on the type:
        // 10 for a single register, 10–13 for four. The separator in a range is an en dash, while
        // a row without addresses shows an em dash, so section() leaves the latter whole.
        QCOMPARE(columnTexts(table, 2).first().section(u'–', 0, 0), ranges.first() == "—" ? "—" : "10");
        // The start address is not part of the input list, so moving it redraws the ranges without
        // reporting a change.
        QCOMPARE(changed.count(), 0);
    }

    void newInputsWaitToBeCreated()
    {
        QMap<QString, CommandInputSample> given = samples();
        // The id @input1 is taken on purpose, so the counter has to start at @input2.
        given.insert("@input1", CommandInputSample{QVariant("x"), QString(), std::nullopt});
        CommandInputsEditor editor(QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}}, given,
                                   kFc16Types, {}, true);
        auto *newBox = editor.findChild<QAbstractButton *>("newCommandInput");
        auto *newDrop = editor.findChild<QAbstractButton *>("newCommandDropdown");
        QVERIFY(newBox->isVisibleTo(&editor) && newDrop->isVisibleTo(&editor));
        QTest::mouseClick(newDrop, Qt::LeftButton);
        QTest::mouseClick(newBox, Qt::LeftButton);
        const QJsonArray array = editor.inputArray();
        QCOMPARE(array.size(), 2);
        // The counter skips ids the samples already use.
        QCOMPARE(array.at(0).toObject().value("inputId").toString(), QStringLiteral("@input2"));
        QCOMPARE(array.at(1).toObject().value("inputId").toString(), QStringLiteral("@input3"));

        const QMap<QString, PendingCommandInput> pending = editor.pendingInputs();
        QCOMPARE(pending.keys(), QStringList({"@input2", "@input3"}));
        const PendingCommandInput drop = pending.value("@input2");
        QCOMPARE(drop.widgetType, QStringLiteral("ComboBox"));
        // Titles are numbered by row and ids by the counter, so they drift apart: the first row is
        // @input2 with number 1, the second @input3 with number 2.
        QCOMPARE(drop.title, QStringLiteral("下拉框 1"));
        QCOMPARE(drop.properties.value("sendOnSelect"), QJsonValue(false));
        QCOMPARE(drop.properties.value("options").toArray(),
                 QJsonArray({QJsonObject{{"label", "选项1"}, {"value", "0"}}, QJsonObject{{"label", "选项2"}, {"value", "1"}}}));
        const PendingCommandInput box = pending.value("@input3");
        QCOMPARE(box.widgetType, QStringLiteral("LineEdit"));
        QCOMPARE(box.title, QStringLiteral("参数 2"));
        QCOMPARE(box.properties, QJsonObject({{"title", "参数 2"}, {"inputOnly", true}}));

        // Their samples: the first option of the drop-down, nothing for the box.
        const QMap<QString, CommandInputSample> s = editor.inputSamples();
        QCOMPARE(s.value("@input2").value, QVariant(QStringLiteral("0")));
        QCOMPARE(s.value("@input2").label, QStringLiteral("下拉框 1"));
        // The box has no value yet. Its sample is an invalid QVariant, not an empty text, and the
        // table shows that as a dash.
        QVERIFY(!s.value("@input3").value.isValid());
        QCOMPARE(s.value("@input1").value, QVariant("x"));
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        QCOMPARE(columnTexts(table, 3), QStringList({"0", "—"}));
        QCOMPARE(cell<SableQt::ComboBox>(table, 0, 0)->currentText(), QStringLiteral("新建 · 下拉框 1"));

        // A removed row's pending input is no longer handed back.
        table->setCurrentCell(0, 0);
        QTest::mouseClick(toolButton(editor, "移除此输入"), Qt::LeftButton);
        QCOMPARE(editor.pendingInputs().keys(), QStringList({"@input3"}));
        // The sample of the new input disappears together with its row.
        QVERIFY(!editor.inputSamples().contains("@input2"));
    }

    void movingAndRemoving()
    {
        CommandInputsEditor editor(
            QJsonObject{{"commandMode", "文本"}, {"commandInputs", rows({{"box1", ""}, {"box2", ""}, {"hexBox", ""}})}},
            samples(), {}, {}, false);
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        QAbstractButton *up = toolButton(editor, "上移输入");
        QAbstractButton *down = toolButton(editor, "下移输入");
        QAbstractButton *remove = toolButton(editor, "移除此输入");
        QCOMPARE(up->toolTip(), QStringLiteral("上移输入"));
        QCOMPARE(table->currentRow(), 0);
        // Up is off in the first row and down in the last, so the enabled states follow the
        // current row.
        QVERIFY(!up->isEnabled() && down->isEnabled() && remove->isEnabled());
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        QTest::mouseClick(down, Qt::LeftButton);
        // A variable travels with its row: moving the first of p1, p2, p3 down gives p2, p1, p3
        // and does not renumber. The selection follows the moved row, so a second click carries
        // the same row on to the end.
        QCOMPARE(variables(editor), QStringList({"p2", "p1", "p3"}));
        QCOMPARE(table->currentRow(), 1);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(table->currentRow(), 2);
        QVERIFY(!down->isEnabled() && up->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(variables(editor), QStringList({"p2", "p3"}));
        // The removed row was the last one, so the selection steps back to the new last row, index
        // 1.
        QCOMPARE(table->currentRow(), 1);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(editor.inputCount(), 0);
        QCOMPARE(table->currentRow(), -1);
        QVERIFY(!up->isEnabled() && !down->isEnabled() && !remove->isEnabled());
        // Two moves and three removals, one signal for each.
        QCOMPARE(changed.count(), 5);
    }

    void singleSource()
    {
        // This mode reads its source from s7InputId and not from the commandInputs list.
        CommandInputsEditor editor(QJsonObject{{"commandMode", "S7"}, {"s7InputId", "box1"}}, samples(), {}, {}, true);
        QVERIFY(!editor.findChild<QTableWidget *>());
        QVERIFY(!editor.findChild<SableQt::DropDownPushButton *>());
        auto *box = editor.findChild<SableQt::ComboBox *>("singleCommandSource");
        QVERIFY(box);
        auto *label = editor.findChild<QLabel *>();
        QCOMPARE(label->text(), QStringLiteral("值来源"));
        QCOMPARE(label->buddy(), box);
        QCOMPARE(box->itemText(0), QStringLiteral("固定值"));
        QCOMPARE(box->currentData().toString(), QStringLiteral("box1"));
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        box->setCurrentIndex(0);
        // The first choice, the fixed value, means no input, so both the count and the array are
        // empty.
        QCOMPARE(editor.inputCount(), 0);
        QCOMPARE(editor.inputArray(), QJsonArray());
        box->setCurrentIndex(box->findData("@point:Speed"));
        // Even without a table the source is handed back as a one-row array. The data type is
        // present but empty, and there is no variable key.
        QCOMPARE(editor.inputArray(), QJsonArray({QJsonObject{{"inputId", "@point:Speed"}, {"dataType", ""}}}));
        QCOMPARE(changed.count(), 2);
        // A new input replaces the one source; it is numbered after the row it replaces.
        QTest::mouseClick(editor.findChild<QAbstractButton *>("newCommandInput"), Qt::LeftButton);
        QCOMPARE(editor.inputArray(), QJsonArray({QJsonObject{{"inputId", "@input1"}, {"dataType", ""}}}));
        QCOMPARE(box->currentText(), QStringLiteral("新建 · 参数 2"));
    }

    void theExistingMenu()
    {
        QMap<QString, CommandInputSample> given = samples();
        given["hexBox"].label = QStringLiteral("A&B");
        CommandInputsEditor editor(QJsonObject{{"commandMode", "文本"}}, given, {}, {}, false);
        auto *button = editor.findChild<SableQt::DropDownPushButton *>();
        QCOMPARE(button->text(), QStringLiteral("选择已有"));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->menu()->objectName(), QStringLiteral("existingCommandInputs"));
        QStringList texts;
        QListWidget *rows = button->menu()->view();
        for (int row = 0; row < rows->count(); ++row)
            texts.append(rows->item(row)->text());
        // The order is that of the map's keys, "@point:Speed", "box1", "box2", "hexBox", and not
        // that of the visible texts. box2 is labelled with its own id, so the id is not repeated.
        QCOMPARE(texts, QStringList({"Speed · 工程数据", "速度框 · box1", "box2", "A&B · hexBox"}));
        // A title with "&" is shown as written and is no mnemonic of the menu.
        QCOMPARE(QAction(button->menu()->menuActions().at(3)->text()).iconText(), QStringLiteral("A&B · hexBox"));
        CommandInputsEditor empty(QJsonObject{{"commandMode", "文本"}}, {}, {}, {}, false);
        // Without samples the button is still there, only disabled.
        QVERIFY(!empty.findChild<SableQt::DropDownPushButton *>()->isEnabled());
    }

    void setInputsReplacesAll()
    {
        CommandInputsEditor editor(QJsonObject{{"commandMode", "文本"}, {"commandInputs", rows({{"box1", ""}})}},
                                   samples(), {}, {}, false);
        QSignalSpy changed(&editor, &CommandInputsEditor::changed);
        // The second input has no variable and no type, and its conversion is a number. The
        // variable key is then left out, the empty type is kept, and the conversion goes through
        // unchanged; judging it is left to the validation.
        editor.setInputs({CommandInput{"box2", "uint8", "a", QJsonValue(QJsonValue::Undefined)},
                          CommandInput{"hexBox", "", "", QJsonValue(1)}});
        QCOMPARE(editor.inputArray(),
                 QJsonArray({QJsonObject{{"inputId", "box2"}, {"dataType", "uint8"}, {"variable", "a"}},
                             QJsonObject{{"inputId", "hexBox"}, {"dataType", ""}, {"valueExpression", 1}}}));
        // Replacing the whole list counts as one change, however many rows it has.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(editor.findChild<QTableWidget *>()->rowCount(), 2);
    }

    void choiceLabels_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // For project data the name comes from the reference and the label is not used.
        QTest::newRow("data point") << "@point:Flow" << "ignored" << "Flow · 工程数据";
        QTest::newRow("data reference") << "@data:Level" << "" << "Level · 工程数据";
        QTest::newRow("widget without label") << "box" << "" << "box";
        // A label equal to the id adds nothing, so it is not shown twice as "box · box".
        QTest::newRow("widget labelled with its id") << "box" << "box" << "box";
        QTest::newRow("widget with a title") << "box" << "Speed" << "Speed · box";
        // The @widget: prefix marks a widget whose own id looks like a data reference. Only the
        // prefix is removed, and "@point:x" is then shown as an id, without the project data
        // suffix.
        QTest::newRow("escaped widget id") << "@widget:@point:x" << "" << "@point:x";
        QTest::newRow("escaped widget id with a title") << "@widget:@point:x" << "T" << "T · @point:x";
    }
    void choiceLabels()
    {
        QFETCH(QString, reference);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QCOMPARE(inputChoiceLabel(reference, CommandInputSample{QVariant(), label, std::nullopt}), text);
    }

    void selectedValueOfADropDown_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        const QJsonArray options{QJsonObject{{"label", "Low"}, {"value", "10"}},
                                 QJsonObject{{"label", "Mid"}, {"value", ""}},
                                 QJsonObject{{"label", "High"}, {"value", "30"}}};
        const QJsonObject tables{{"Modes", "1=Auto\n2=Manual"}};
        // The index counts from 0, so 2 picks the third option, and its value is returned, not its
        // label.
        QTest::newRow("index 2") << QJsonObject{{"options", options}, {"currentIndex", 2}} << QVariant("30");
        QTest::newRow("empty value: the label") << QJsonObject{{"options", options}, {"currentIndex", 1}}
                                                << QVariant("Mid");
        QTest::newRow("index as text") << QJsonObject{{"options", options}, {"currentIndex", "2"}} << QVariant("30");
        // Text that is no number counts as index 0.
        QTest::newRow("text that is no number") << QJsonObject{{"options", options}, {"currentIndex", "two"}}
                                                << QVariant("10");
        // 1.9 becomes 1; rounding would pick the third option and give 30.
        QTest::newRow("fraction truncated") << QJsonObject{{"options", options}, {"currentIndex", 1.9}}
                                            << QVariant("Mid");
        // An index past the end goes back to the first option and is not clamped to the last,
        // which would give 30.
        QTest::newRow("out of range: the first") << QJsonObject{{"options", options}, {"currentIndex", 7}}
                                                 << QVariant("10");
        QTest::newRow("negative: the first") << QJsonObject{{"options", options}, {"currentIndex", -1}}
                                             << QVariant("10");
        // An empty option list that is stored counts as a choice of nothing. That differs from
        // having no options key, which catalogOptionsWhenNoneAreStored() covers.
        QTest::newRow("no options") << QJsonObject{{"options", QJsonArray()}} << QVariant();
        // The enum table takes precedence over the options stored beside it. Index 1 is its second
        // line, "2=Manual", and the value is the part before the equals sign.
        QTest::newRow("enum table") << QJsonObject{{"options", options}, {"enumTable", "Modes"}, {"currentIndex", 1}}
                                    << QVariant("2");
        // A named table that does not exist gives no value; the stored options are not used in its
        // place.
        QTest::newRow("missing enum table") << QJsonObject{{"options", options}, {"enumTable", "Gone"}} << QVariant();
    }
    void selectedValueOfADropDown()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        const QJsonObject tables{{"Modes", "1=Auto\n2=Manual"}};
        QCOMPARE(comboSelectedValue(properties, tables), value);
    }

    void catalogOptionsWhenNoneAreStored()
    {
        // The catalog always defines options for a drop-down box.
        const QVariant value = comboSelectedValue(QJsonObject(), QJsonObject());
        // Only a valid, non-empty value is asked for, so the test does not depend on which options
        // the catalog defines.
        QVERIFY(value.isValid());
        QVERIFY(!value.toString().isEmpty());
    }
};

QTEST_MAIN(TestCommandInputsEditor)
#include "tst_commandinputseditor.moc"
