// The binding form: the parse modes it offers, what a commit writes (only the edited
// field), the decimal rows, the source change, the poll period, the save-as-point action,
// and the row rules of its Modbus, byte and problem rows.
#include "bindingtestkit.h"

#include "comm/modbus/modbusmap.h"
#include "core/project/datapoints.h"
#include "gui/dialoghelpers.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/property/propertywidgets.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/designer/designertestkit.h"

using namespace vtl;
using bindingtest::combo;
using bindingtest::comboData;
using paneltest::Panel;

namespace {

// Drives the binding form through its real editors and checks the JSON that ends up in the item.
// Each case puts a small widget list into a fresh Panel, selects a widget, which builds the form,
// and then sets text, picks a value or clicks; the checks read the item's binding, the emitted
// signals and the visibility of rows. Replaced dialog services stand in for the user. This helper
// makes the list with the display n1 first; further widgets are appended as raw JSON, so they must
// begin with a comma.
QByteArray display(const QByteArray &binding, const QByteArray &more = QByteArray())
{
    return QByteArray(R"([{"id":"n1","type":"NumericDisplay","binding":)") + binding + "}" + more + "]";
}

// Begins with a comma because it is pasted behind the n1 object. Its presence alone makes the form
// offer the CAN modes.
const QByteArray kCanCard = R"(,{"id":"can1","type":"CanConfigCard"})";

// The key is the plain binding field, such as expression, while the row is registered with the
// prefix, as binding.expression. The result is null when the row's editor is of another type.
SableQt::LineEdit *line(const Panel &panel, const QString &key)
{
    return qobject_cast<SableQt::LineEdit *>(panel.editor.editorFor(key));
}

} // namespace

// Each test creates its own scope and panel, so none depends on what another left behind. A slot
// ending in _data supplies the rows for the test of the same name.
class TestBindingForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the desktop settings are isolated before
    // any panel exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    void parseModes_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<bool>("bindingOnly");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("offered");
        // The modes are compared as a list, so their order is part of the expectation, and the CAN
        // modes follow at the end.
        const QStringList plain{"未绑定", "键值匹配", "工程数据点", "JSON路径", "HEX字节提取", "Modbus", "S7"};
        QTest::newRow("empty binding") << display("{}") << false << "未绑定" << plain;
        // A binding that has a key but no parseMode is shown as key-value matching, whereas an
        // empty one is shown as unbound.
        QTest::newRow("keys without a mode") << display(R"({"key":"t"})") << false << "键值匹配" << plain;
        QTest::newRow("a CAN card brings both CAN modes")
            << display(R"({"parseMode":"S7"})", kCanCard) << false << "S7"
            << plain + QStringList{"CAN 信号名称", "CAN信号"};
        // Without a CAN card only the mode in use is added, not both, so the combo box can still
        // show what is stored.
        QTest::newRow("the mode in use stays without a card")
            << display(R"({"parseMode":"CAN信号"})") << false << "CAN信号" << plain + QStringList{"CAN信号"};
        QTest::newRow("binding only: no project data point")
            << display(R"({"parseMode":"Modbus"})") << true << "Modbus"
            << QStringList{"未绑定", "键值匹配", "JSON路径", "HEX字节提取", "Modbus", "S7"};
    }
    void parseModes()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(bool, bindingOnly);
        QFETCH(QString, current);
        QFETCH(QStringList, offered);
        bindingtest::Scope scope;
        Panel panel(widgets);
        // Has to be set before the selection, because the form reads it while it is being built.
        panel.editor.bindingOnly = bindingOnly;
        panel.select(QStringLiteral("n1"));
        SableQt::ComboBox *mode = combo(panel, QStringLiteral("binding.parseMode"));
        QVERIFY(mode);
        QCOMPARE(comboData(mode), offered);
        QCOMPARE(comboCurrentValue(mode), current);
        // The stored value and the caption differ for this mode: the binding keeps the data value,
        // and the user sees the other text.
        const int can = mode->findData(QStringLiteral("CAN信号"));
        if (can >= 0)
            QCOMPARE(mode->itemText(can), QStringLiteral("CAN 按位取值"));
        // The action that saves the binding as a data point is missing when the form itself edits
        // a data point's binding.
        QCOMPARE(panel.editor.rows.contains(QStringLiteral("binding.savePoint")), !bindingOnly);
    }

    // The rule of the form: a commit writes the edited field and nothing else, so values the
    // editors cannot show (a mode the list hides, a number kept as text) survive other edits.
    void aCommitWritesOnlyTheEditedField()
    {
        bindingtest::Scope scope;
        // The mode is one that bindingOnly takes off the list, and mbRegIndex is a string where
        // the editor handles a number. Rewriting all fields from the editors would change both.
        const QByteArray stored = R"({"parseMode":"工程数据点","mbRegIndex":"12","key":"Flow","s7":{"address":"x"}})";
        Panel panel(display(stored));
        panel.editor.bindingOnly = true;
        CanvasItem *item = panel.select(QStringLiteral("n1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // Setting the text commits at once, without Enter or a change of focus.
        line(panel, QStringLiteral("expression"))->setText(QStringLiteral("value * 2"));
        QJsonObject expected = paneltest::object(stored);
        expected.insert(QStringLiteral("expression"), QStringLiteral("value * 2"));
        // QJsonObject keeps its keys sorted, so the compact texts match regardless of insertion
        // order, and a failure prints both bindings in full.
        QCOMPARE(QJsonDocument(item->binding()).toJson(QJsonDocument::Compact),
                 QJsonDocument(expected).toJson(QJsonDocument::Compact));
        QCOMPARE(modified.count(), 1);
        // The first argument names the kind of edit, the widget id and the field, so edits of
        // different fields can be told apart.
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("binding:n1:expression"));
        // Clearing it removes the key again; the rest stays.
        line(panel, QStringLiteral("expression"))->clear();
        // An emptied field leaves no key behind, not even one with an empty string.
        QCOMPARE(item->binding(), paneltest::object(stored));
    }

    void decimalRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QJsonValue>("stored"); // undefined: the key is absent
        QTest::newRow("scale 0") << "mbScale" << "0" << true << QJsonValue(3.0);
        QTest::newRow("scale empty") << "mbScale" << "" << true << QJsonValue(3.0);
        QTest::newRow("scale not a number") << "mbScale" << "abc" << true << QJsonValue(3.0);
        // The number is too large for a double and so does not give a finite value; it is refused
        // like text that is no number.
        QTest::newRow("scale infinite") << "mbScale" << "1e999" << true << QJsonValue(3.0);
        // A scale of 1 and an offset of 0 change nothing, so they are expressed by the missing
        // key. Reading a missing key gives an undefined value, which is what the row expects.
        QTest::newRow("scale 1 removes it") << "mbScale" << "1" << false << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("scale 2.5") << "mbScale" << "2.5" << false << QJsonValue(2.5);
        QTest::newRow("offset 0 removes it") << "mbOffset" << "0" << false << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("offset -4.25") << "mbOffset" << "-4.25" << false << QJsonValue(-4.25);
    }
    void decimalRows()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(bool, error);
        QFETCH(QJsonValue, stored);
        bindingtest::Scope scope;
        // Both fields start at 3, which none of the rows types and which is neither field's
        // neutral value, so a kept value and a written one cannot be confused.
        Panel panel(display(R"({"parseMode":"Modbus","mbScale":3,"mbOffset":3})"));
        CanvasItem *item = panel.select(QStringLiteral("n1"));
        const QJsonObject before = item->binding();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        SableQt::LineEdit *edit = line(panel, key);
        QVERIFY(edit);
        QCOMPARE(edit->objectName(), QStringLiteral("binding.") + key);
        edit->setText(typed);
        QCOMPARE(edit->isError(), error);
        // A refused value marks the editor but leaves the whole binding as it was and emits
        // nothing. For example, "0" typed as the scale leaves mbScale at 3.
        if (error) {
            QCOMPARE(item->binding(), before);
            QCOMPARE(modified.count(), 0);
            // The next valid edit clears the mark.
            edit->setText(QStringLiteral("5"));
            QVERIFY(!edit->isError());
            QCOMPARE(item->binding().value(key).toDouble(), 5.0);
        } else {
            QCOMPARE(item->binding().value(key), stored);
            QCOMPARE(modified.count(), 1);
        }
    }

    void anotherSourceClearsTheSubChannel()
    {
        bindingtest::Scope scope;
        Panel panel(display(R"({"parseMode":"键值匹配","key":"t","sourceCardId":"tcp1","sourceEndpoint":"10.0.0.2:502"})",
                            R"(,{"id":"tcp1","type":"TcpConfigCard"},{"id":"tcp2","type":"TcpConfigCard"})"));
        CanvasItem *item = panel.select(QStringLiteral("n1"));
        auto *source = dynamic_cast<ConnectionSourceEdit *>(panel.editor.editorFor(QStringLiteral("sourceCardId")));
        QVERIFY(source);
        QVERIFY(selectComboValue(source, QStringLiteral("tcp2")));
        QCOMPARE(item->binding().value(QStringLiteral("sourceCardId")).toString(), QStringLiteral("tcp2"));
        QVERIFY(!item->binding().contains(QStringLiteral("sourceEndpoint")));
        QVERIFY(line(panel, QStringLiteral("sourceEndpoint"))->text().isEmpty());
    }

    void pollPeriodLimit_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<int>("maximum");
        QTest::newRow("plain") << QByteArray(R"({"parseMode":"Modbus"})") << 60000;
        // The limit is the largest int when the binding comes from a point map. A spin box clamps
        // what it is given, so under the plain limit a mapped period of 120000 would be shown as
        // 60000.
        QTest::newRow("from a point map") << QByteArray(R"({"parseMode":"Modbus","mbMapKey":"k"})") << 2147483647;
    }
    void pollPeriodLimit()
    {
        QFETCH(QByteArray, binding);
        QFETCH(int, maximum);
        bindingtest::Scope scope;
        Panel panel(display(binding));
        panel.select(QStringLiteral("n1"));
        auto *period = qobject_cast<QSpinBox *>(panel.editor.editorFor(QStringLiteral("mbPeriod")));
        QVERIFY(period);
        QCOMPARE(period->maximum(), maximum);
    }

    // Each keystroke is a commit of its own, yet both carry the same first argument, so a receiver
    // can join them into one step. The stored key is the last text, "te".
    void twoKeyEditsShareTheirMergeKey()
    {
        bindingtest::Scope scope;
        Panel panel(display(R"({"parseMode":"键值匹配"})"));
        CanvasItem *item = panel.select(QStringLiteral("n1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        auto *key = dynamic_cast<BindingKeyEdit *>(panel.editor.editorFor(QStringLiteral("key")));
        QVERIFY(key);
        key->setText(QStringLiteral("t"));
        key->setText(QStringLiteral("te"));
        QCOMPARE(modified.count(), 2);
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("binding:n1:key"));
        QCOMPARE(modified.at(1).at(0).toString(), QStringLiteral("binding:n1:key"));
        QCOMPARE(item->binding().value(QStringLiteral("key")).toString(), QStringLiteral("te"));
    }

    // Filling the editors changes their texts just as typing does. The building flag is what keeps
    // such changes from being written back and reported as edits.
    void noCommitWhileBuilding()
    {
        bindingtest::Scope scope;
        Panel panel(display(R"({"parseMode":"键值匹配","key":"t"})"));
        CanvasItem *item = panel.select(QStringLiteral("n1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.building = true;
        line(panel, QStringLiteral("expression"))->setText(QStringLiteral("x"));
        panel.editor.building = false;
        QCOMPARE(modified.count(), 0);
        QVERIFY(!item->binding().contains(QStringLiteral("expression")));
    }

    // The proposed name is taken from the key if the binding has one, then from the JSON path,
    // then from the widget id. Presence decides, not content: an empty key still stops the search
    // and gives "Point", though the path "a.b" is there.
    void savePointName_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("name");
        QTest::newRow("key") << QByteArray(R"({"parseMode":"键值匹配","key":"temp"})") << "temp";
        QTest::newRow("an empty key wins over the path")
            << QByteArray(R"({"parseMode":"JSON路径","key":"","jsonPath":"a.b"})") << "Point";
        QTest::newRow("path") << QByteArray(R"({"parseMode":"JSON路径","jsonPath":"a.b"})") << "a.b";
        QTest::newRow("widget id") << QByteArray(R"({"parseMode":"Modbus","mbRegIndex":3})") << "n1";
    }
    void savePointName()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QString, name);
        bindingtest::Scope scope;
        QStringList proposed;
        // Stands in for the point dialog: it records the name the dialog would open with and
        // accepts the point unchanged.
        bindingServices().editDevicePoint = [&proposed](Project *, QJsonObject *point, QWidget *, bool) {
            proposed << point->value(QStringLiteral("name")).toString();
            return true;
        };
        Panel panel(display(binding));
        CanvasItem *item = panel.select(QStringLiteral("n1"));
        auto *save = qobject_cast<QAbstractButton *>(panel.editorOf(QStringLiteral("binding.savePoint")));
        QVERIFY(save);
        save->click();
        QCOMPARE(proposed, QStringList{name});
        // The whole binding is replaced. Only the data point mode and the point's name remain, and
        // fields such as jsonPath or mbRegIndex are gone from the widget.
        QCOMPARE(item->binding(), (QJsonObject{{"parseMode", "工程数据点"}, {"key", name}}));
        bindingtest::settle();
    }

    void thePointDialogDecides_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("rename");
        QTest::newRow("cancelled") << false << "";
        QTest::newRow("renamed in the dialog") << true << "Outlet";
    }
    void thePointDialogDecides()
    {
        QFETCH(bool, accept);
        QFETCH(QString, rename);
        bindingtest::Scope scope;
        // The name is overwritten in both cases, even when the dialog is then cancelled. The
        // cancelled row thus also proves that changes to the point object are discarded when the
        // service returns false.
        bindingServices().editDevicePoint = [&](Project *, QJsonObject *point, QWidget *, bool) {
            point->insert(QStringLiteral("name"), rename);
            return accept;
        };
        Panel panel(display(R"({"parseMode":"键值匹配","key":"t"})"));
        CanvasItem *item = panel.select(QStringLiteral("n1"));
        const QJsonObject before = item->binding();
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        // Called directly instead of through the button, which lets the test hand in the binding
        // and the proposed name itself.
        panel.editor.ensureBindingPoint(before, QStringLiteral("t"), item);
        if (!accept) {
            QCOMPARE(item->binding(), before);
            // A cancelled dialog announces nothing: neither changed project settings nor a
            // message.
            QCOMPARE(settings.count() + messages.count(), 0);
            QVERIFY(panel.project.logic.value(QStringLiteral("points")).toArray().isEmpty());
        } else {
            // The binding must follow the name the dialog returned, Outlet, and not the proposed
            // "t", or it would refer to a point that does not exist.
            QCOMPARE(item->binding().value(QStringLiteral("key")).toString(), rename);
            QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("已准备好数据点 %1").arg(rename));
            QCOMPARE(panel.project.logic.value(QStringLiteral("points")).toArray().at(0).toObject().value("name"),
                     QJsonValue(rename));
        }
        // Checked after both outcomes, because the depth raised around the dialog has to be
        // lowered on the cancel path too.
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    // The point dialog runs its own event loop; the item may go, or lose the selection, meanwhile.
    void theItemGoesWhileThePointDialogIsOpen_data()
    {
        QTest::addColumn<bool>("deleteIt");
        QTest::newRow("deleted") << true;
        QTest::newRow("deselected") << false;
    }
    void theItemGoesWhileThePointDialogIsOpen()
    {
        QFETCH(bool, deleteIt);
        bindingtest::Scope scope;
        Panel panel(display(R"({"parseMode":"键值匹配","key":"t"})", R"(,{"id":"n2","type":"NumericDisplay"})"));
        // Becomes null when the item is deleted, so the test can look at it afterwards without
        // touching freed memory.
        QPointer<CanvasItem> item = panel.select(QStringLiteral("n1"));
        bindingServices().editDevicePoint = [&](Project *, QJsonObject *, QWidget *, bool) {
            // The timer waits for an event loop, and spinLoop below provides one. The item is
            // therefore deleted or deselected while the save action is still inside the service
            // call, and the captured locals are still alive.
            QTimer::singleShot(0, [&] {
                if (deleteIt)
                    delete item.data();
                else
                    panel.select(QStringLiteral("n2"));
            });
            bindingtest::spinLoop();
            return true;
        };
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        auto *save = qobject_cast<QAbstractButton *>(panel.editorOf(QStringLiteral("binding.savePoint")));
        save->click();
        bindingtest::settle();
        // The point is still added and announced.
        QCOMPARE(settings.count(), 1);
        QCOMPARE(panel.project.logic.value(QStringLiteral("points")).toArray().size(), 1);
        // Guards the setup: the item is gone in the first row and still exists in the second,
        // where only the selection moved to n2.
        QCOMPARE(bool(item), !deleteIt);
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    void modbusRows_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("span");
        // Picking one bit out of a register leaves a yes-or-no value, so the data type, register
        // order, scale, offset and span rows have nothing to act on and are hidden.
        QTest::newRow("a bit of a holding register")
            << QByteArray(R"({"parseMode":"Modbus","mbArea":"保持寄存器","mbBit":3})")
            << QStringList{"binding.mbBit", "binding.mbArea"}
            << QStringList{"binding.mbDataType", "binding.mbRegOrder", "binding.mbScale", "binding.mbOffset",
                           "binding.mbSpan"}
            << "";
        // A float32 fills two 16-bit registers, so starting at index 10 it covers 10 and 11. The
        // span and the register order matter only for such values.
        QTest::newRow("float32 at 10")
            << QByteArray(R"({"parseMode":"Modbus","mbDataType":"float32","mbRegIndex":10})")
            << QStringList{"binding.mbBit", "binding.mbDataType", "binding.mbRegOrder", "binding.mbScale",
                           "binding.mbOffset", "binding.mbSpan"}
            << QStringList{} << "占用 2 个寄存器：10–11";
        // No data type is given and the value fits one register, so there is no order to choose
        // and no span to show, while the scale still applies.
        QTest::newRow("one register")
            << QByteArray(R"({"parseMode":"Modbus","mbArea":"输入寄存器"})")
            << QStringList{"binding.mbDataType", "binding.mbScale"}
            << QStringList{"binding.mbRegOrder", "binding.mbSpan"} << "";
        // The area decides before the data type: a coil is a single bit, so a float32 left over
        // from an earlier choice does not bring the number rows back.
        QTest::newRow("a coil")
            << QByteArray(R"({"parseMode":"Modbus","mbArea":"线圈","mbDataType":"float32"})")
            << QStringList{"binding.mbArea", "binding.mbRegIndex"}
            << QStringList{"binding.mbBit", "binding.mbDataType", "binding.mbRegOrder", "binding.mbScale",
                           "binding.mbOffset", "binding.mbSpan"}
            << "";
        QTest::newRow("not Modbus")
            << QByteArray(R"({"parseMode":"JSON路径","jsonPath":"a"})") << QStringList{"binding.jsonPath"}
            << QStringList{"binding.mbArea", "binding.mbBit", "binding.mbScale", "binding.mbSpan", "binding.key"}
            << "";
    }
    void modbusRows()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QString, span);
        bindingtest::Scope scope;
        Panel panel(display(binding));
        panel.select(QStringLiteral("n1"));
        for (const QString &key : shown)
            QVERIFY2(panel.shows(key), qPrintable(key));
        for (const QString &key : hidden)
            QVERIFY2(!panel.shows(key), qPrintable(key));
        // An empty span in the table means that no text is compared; in those rows the hint is in
        // the hidden list instead.
        if (!span.isEmpty()) {
            auto *label = panel.editor.form->findChild<QLabel *>(QStringLiteral("modbusRegisterSpanHint"));
            QVERIFY(label);
            QCOMPARE(label->text(), span);
        }
    }

    // First match wins.
    void problemText_data()
    {
        // A star in the problem column stands for any text that is not empty. It is used where the
        // wording comes from the address or parameter checks.
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("problem");
        QTest::newRow("key-value without key") << display(R"({"parseMode":"键值匹配"})") << "请填写绑定字段";
        QTest::newRow("data point without key") << display(R"({"parseMode":"工程数据点"})") << "请选择工程数据点";
        QTest::newRow("named CAN signal without key")
            << display(R"({"parseMode":"CAN 信号名称"})", kCanCard) << "选择 CAN 信号";
        // An empty key is present too, but in this mode the path is what is missing, so that is
        // the message.
        QTest::newRow("JSON path empty") << display(R"({"parseMode":"JSON路径","key":""})") << "请填写 JSON 路径";
        QTest::newRow("key given") << display(R"({"parseMode":"键值匹配","key":"t"})") << "";
        QTest::newRow("unbound") << display(R"({"parseMode":"未绑定"})") << "";
        QTest::newRow("S7 address that does not read")
            << display(R"({"parseMode":"S7","s7":{"address":"XX9","dataType":"REAL"}})") << "*";
        QTest::newRow("S7 address that reads")
            << display(R"({"parseMode":"S7","s7":{"address":"DB1.DBD4","dataType":"REAL"}})") << "";
        QTest::newRow("Modbus poll switch naming no point")
            << display(R"({"parseMode":"Modbus","mbPollEnableParameter":"Nope"})") << "*";
        QTest::newRow("Modbus plain") << display(R"({"parseMode":"Modbus"})") << "";
    }
    void problemText()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, problem);
        bindingtest::Scope scope;
        Panel panel(widgets);
        panel.select(QStringLiteral("n1"));
        auto *label = qobject_cast<QLabel *>(panel.editor.editorFor(QStringLiteral("problem")));
        QVERIFY(label);
        if (problem == QLatin1String("*")) {
            QVERIFY(!label->text().isEmpty());
            QVERIFY(panel.shows(QStringLiteral("binding.problem")));
        } else {
            QCOMPARE(label->text(), problem);
            // The row is visible exactly when there is something to report, so a valid binding
            // leaves no blank line in the form.
            QCOMPARE(panel.shows(QStringLiteral("binding.problem")), !problem.isEmpty());
        }
    }

    // In the data point form the point's source is checked too, before its poll parameters.
    void aPointSourceProblemComesFirst()
    {
        bindingtest::Scope scope;
        // The binding has two problems at once: its source names a card that is not in the
        // project, and its poll switch names no point. Which one is reported shows the order of
        // the checks.
        Panel panel(display(R"({"parseMode":"Modbus","sourceCardId":"gone","mbPollEnableParameter":"Nope"})"));
        panel.editor.bindingOnly = true;
        panel.select(QStringLiteral("n1"));
        auto *label = qobject_cast<QLabel *>(panel.editor.editorFor(QStringLiteral("problem")));
        // The expected text is computed by the same check the form uses, so the test pins the
        // order of the problems and not their wording.
        const QString expected = checkPointSource(panel.scene.itemById(QStringLiteral("n1"))->binding(),
                                                  panel.project.widgets, panel.project.serialParseMode(), true);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(label->text(), expected);
        // Outside it, the parameter is the problem.
        panel.editor.bindingOnly = false;
        // Changing the flag alone does not alter a form that is already built. The rebuild creates
        // new rows, so the label has to be looked up again.
        panel.editor.rebuild();
        label = qobject_cast<QLabel *>(panel.editor.editorFor(QStringLiteral("problem")));
        QVERIFY(!label->text().isEmpty());
        QVERIFY(label->text() != expected);
    }

    void localWriteNote_data()
    {
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("shown");
        const QByteArray slave1 = R"(,{"id":"s1","type":"SerialConfigCard","properties":{"defaultParser":"modbus","modbusRole":"从站"}})";
        const QByteArray slave2 = R"(,{"id":"s2","type":"UdpConfigCard","properties":{"defaultParser":"modbus","modbusRole":"从站"}})";
        QTest::newRow("no slave table") << QByteArray() << "" << false;
        // With one slave table in the project the source may stay empty, since there is only one
        // it can mean. With two of them the note appears only after one is chosen.
        QTest::newRow("exactly one") << slave1 << "" << true;
        QTest::newRow("two, none chosen") << QByteArray(slave1 + slave2) << "" << false;
        QTest::newRow("two, one chosen") << QByteArray(slave1 + slave2) << "s2" << true;
    }
    void localWriteNote()
    {
        QFETCH(QByteArray, cards);
        QFETCH(QString, source);
        QFETCH(bool, shown);
        bindingtest::Scope scope;
        QJsonObject binding{{"parseMode", "Modbus"}, {"sourceCardId", source}};
        QJsonObject sw{{"id", "sw"}, {"type", "ToggleSwitch"}, {"binding", binding}};
        const QByteArray first = QJsonDocument(QJsonArray{sw}).toJson(QJsonDocument::Compact);
        // The list is written as text ending in a bracket. That bracket is cut off, the cards,
        // which begin with a comma, are pasted in, and the bracket is added again; with no cards
        // the text is unchanged.
        Panel panel(first.left(first.size() - 1) + cards + "]");
        panel.select(QStringLiteral("sw"));
        // The row exists in every case and only its visibility differs, so a missing row cannot
        // pass for a hidden one.
        QVERIFY(panel.editor.rows.contains(QStringLiteral("binding.localWrite")));
        QCOMPARE(panel.shows(QStringLiteral("binding.localWrite")), shown);
    }

    void canSummary_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("summary"); // empty: the label is hidden
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("buttonName");
        // The id is shown in upper case, the byte order defaults to Intel, and the prefix loses
        // its outer spaces: " 01 02 " becomes "01 02" on a second line.
        QTest::newRow("bit field")
            << QByteArray(R"({"parseMode":"CAN信号","canId":"18ff50e5","canStartBit":8,"canBitLength":16,"canPrefix":" 01 02 "})")
            << "18FF50E5 · 起始位 8 · 16 位 · Intel\n匹配前缀(HEX) 01 02"
            << "可视化编辑…" << "editBindingCanBits";
        // An id that is not a hexadecimal number is shown unchanged, so the user can see what was
        // typed. The start bit and length are absent here and read as 0.
        QTest::newRow("an id that does not parse stays as typed")
            << QByteArray(R"({"parseMode":"CAN信号","canId":"zz","canByteOrder":"Motorola"})")
            << "zz · 起始位 0 · 0 位 · Motorola" << "可视化编辑…" << "editBindingCanBits";
        QTest::newRow("no id") << QByteArray(R"({"parseMode":"CAN信号","canId":""})") << ""
                               << "可视化编辑…" << "editBindingCanBits";
        QTest::newRow("named signal without key") << QByteArray(R"({"parseMode":"CAN 信号名称"})") << ""
                                                  << "可视化选信号…" << "pickBindingCanSignal";
        QTest::newRow("named signal") << QByteArray(R"({"parseMode":"CAN 信号名称","key":"Speed"})") << "Speed"
                                      << "可视化选信号…" << "pickBindingCanSignal";
    }
    void canSummary()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QString, summary);
        QFETCH(QString, button);
        QFETCH(QString, buttonName);
        bindingtest::Scope scope;
        Panel panel(display(binding, kCanCard));
        panel.select(QStringLiteral("n1"));
        // The row stays visible even without a summary, because its button is the way to choose a
        // signal in the first place.
        QVERIFY(panel.shows(QStringLiteral("binding.canSignal")));
        QWidget *cell = panel.editorOf(QStringLiteral("binding.canSignal"));
        auto *label = cell->findChild<QLabel *>();
        auto *push = cell->findChild<QAbstractButton *>();
        QVERIFY(label && push);
        QCOMPARE(label->isHidden(), summary.isEmpty());
        if (!summary.isEmpty())
            QCOMPARE(label->text(), summary);
        // One cell serves both CAN modes, and the mode decides what its button is: an editor for
        // the bit field or a picker for named signals. The caption, accessible name and object
        // name have to change together.
        QCOMPARE(push->text(), button);
        QCOMPARE(push->accessibleName(), button);
        QCOMPARE(push->objectName(), buttonName);
    }
};

QTEST_MAIN(TestBindingForm)
#include "tst_bindingform.moc"
