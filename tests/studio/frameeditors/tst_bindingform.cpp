// The binding form of the receive editor and the receive field editor: value modes and the
// rows they show, changes reported as JSON differences, the HEX check that waits for a
// change, field choices that keep the typed key; the field dialog's type rule, name checks
// and the send default and required flag that follow a rename.
#include "core/binding/bindingobject.h"
#include "core/catalog/industrialcatalog.h"
#include "gui/appdialog.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/frameeditors/bindingform.h"
#include "studio/frameeditors/receivefieldeditor.h"
#include "studio/workspace/modaltestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/frameeditors/frameeditorstestkit.h"

using namespace vtl;
using frametest::arr;
using frametest::child;
using frametest::obj;
using frametest::selectData;

namespace {

// Tests two editors that turn JSON into controls and back. The binding form is driven directly and
// never shown; its changes() holds only the keys that differ from the stored binding. The field
// editor is a modal dialog, so its steps run while editField() blocks, and it returns the whole
// edited config, or nothing when cancelled. Controls are found by object name, and combo entries
// are chosen by their data, not by their visible text.
QString industrialType()
{
    return industrialCatalog().first().toObject().value("type").toString();
}

// isVisibleTo() tells whether the control would be visible if the form were, so the form itself
// need not be shown. An unknown name aborts in child() and cannot pass for a hidden row.
bool shown(QWidget *form, const char *name)
{
    return child<QWidget>(form, name)->isVisibleTo(form);
}

// Runs the field editor on config and hands the dialog to steps.
std::optional<QJsonObject> runFieldEditor(const QJsonObject &config, const QJsonArray &entry, int row,
                                          bool forTemplate, const std::function<void(QDialog *)> &steps)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    // The marker object tells "never ran" from "cancelled": if the dialog does not appear, the
    // result still has a value, and a test that expects nothing fails instead of passing by
    // accident.
    std::optional<QJsonObject> result{QJsonObject{{"untouched", true}}};
    // The last lambda blocks inside the modal dialog, so steps must close it with accept, reject
    // or a button before the result is assigned.
    const bool seen = modaltest::withDialog(QStringLiteral("receiveFieldEditor"), steps, [&] {
        result = editField(config, entry, row, forTemplate, &window);
    });
    if (!seen)
        qWarning("field editor never showed");
    return result;
}

} // namespace

class TestBindingForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the first test, so both calls take effect before any form is
    // built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void opensAndReportsOnlyChanges()
    {
        // A point binding opens in the first mode; untouched, nothing is reported.
        BindingForm form({obj(R"j({"parseMode":"工程数据点","key":"T1","byteOffset":12000})j"), "NumericDisplay", false},
                         false, nullptr);
        QCOMPARE(form.modeBox()->currentText(), QStringLiteral("按字段取值"));
        QCOMPARE(form.changes(), QJsonObject());
        // The stored 12000 is above the range of the offset box, which shows 9999. toJson() gives
        // what is shown, while changes() stays empty because nobody edited it.
        QCOMPARE(form.toJson().value("byteOffset"), QJsonValue(9999));
        // toJson() writes the full set of nine keys even though the binding stored only three;
        // changes() is the sparse counterpart.
        QCOMPARE(form.toJson().keys().size(), 9);
        // The path is trimmed before it is compared and reported.
        form.pathEdit()->setText("  data.v ");
        QCOMPARE(form.changes(), obj(R"j({"jsonPath":"data.v"})j"));
        // An empty path equals the missing key in the stored binding, so going back to it removes
        // the difference again.
        form.pathEdit()->setText("");
        QCOMPARE(form.changes(), QJsonObject());
    }

    // afterOffsetOne is what changes() must hold after the offset box is set to 1. An empty object
    // means that this step changed nothing.
    void changesCompareAsJson_data()
    {
        QTest::addColumn<QString>("binding");
        QTest::addColumn<QString>("afterOffsetOne");
        // JSON numbers compare by value: the box already shows 1 for the stored 1.0, so setting 1
        // is no edit.
        QTest::newRow("1.0 is the number 1") << R"j({"byteOffset":1.0})j" << "{}";
        // Text is not read as a number, so the box shows 0. Setting 1 then reports the number 1 in
        // place of the text.
        QTest::newRow("text offset shows 0") << R"j({"byteOffset":"0"})j" << R"j({"byteOffset":1})j";
        // The padding around K is not reported as a change, and the offset is already 1, so the
        // result stays empty.
        QTest::newRow("blank-padded key") << R"j({"key":" K ","byteOffset":1})j" << "{}";
        // The form does not know float64, yet only the offset is reported. Editing one control
        // must not overwrite a stored type that the form could not show.
        QTest::newRow("unknown data type") << R"j({"dataType":"float64"})j" << R"j({"byteOffset":1})j";
    }
    void changesCompareAsJson()
    {
        QFETCH(QString, binding);
        QFETCH(QString, afterOffsetOne);
        BindingForm form({obj(binding.toUtf8()), "NumericDisplay", false}, false, nullptr);
        // What the form could not show as stored is no change until its editor is used.
        QCOMPARE(form.changes(), QJsonObject());
        child<QSpinBox>(&form, "receiveValueOffset")->setValue(1);
        QCOMPARE(form.changes(), obj(afterOffsetOne.toUtf8()));
    }

    void modesAndRows()
    {
        // The true flag selects the template wording of the first mode; the forms built with false
        // call it 按字段取值.
        BindingForm form({QJsonObject(), "NumericDisplay", false}, true, nullptr);
        QCOMPARE(form.modeBox()->count(), 3);
        QCOMPARE(form.modeBox()->itemText(0), QStringLiteral("按模板字段取值"));
        QVERIFY(shown(&form, "receiveValueField"));
        QVERIFY(!shown(&form, "receiveValuePath"));
        QVERIFY(!shown(&form, "receiveValueOffset"));
        selectData(form.modeBox(), "HEX字节提取");
        for (const char *name : {"receiveValueOffset", "receiveValueType", "receiveValueHeader", "receiveValueTail"})
            QVERIFY2(shown(&form, name), name);
        QVERIFY(!shown(&form, "receiveValueField"));
        // uint16 by default: two bytes, so the byte order shows.
        QVERIFY(shown(&form, "receiveValueOrder"));
        auto *type = child<SableQt::ComboBox>(&form, "receiveValueType");
        // Single bytes and text have no byte order to choose, so the row disappears for them and
        // returns for float32.
        for (const char *narrow : {"uint8", "int8", "ASCII"}) {
            selectData(type, narrow);
            QVERIFY2(!shown(&form, "receiveValueOrder"), narrow);
        }
        selectData(type, "float32");
        QVERIFY(shown(&form, "receiveValueOrder"));
        auto *hint = child<QLabel>(&form, "receiveValueHint");
        QVERIFY(!hint->isVisibleTo(&form));
        child<QLineEdit>(&form, "receiveValueHeader")->setText("AA 55");
        // The hint depends on the header text: it is hidden while the header is empty and appears
        // as soon as one is typed.
        QVERIFY(hint->isVisibleTo(&form));
        QVERIFY(shown(&form, "receiveValueExpression"));
    }

    // An industrial symbol gets two modes instead of three, and no expression row in either of
    // them.
    void industrialWidgetsReadPlainValues()
    {
        const QString type = industrialType();
        QVERIFY(isIndustrialSymbol(type));
        BindingForm form({obj(R"j({"parseMode":"HEX字节提取"})j"), type, false}, false, nullptr);
        QCOMPARE(form.modeBox()->count(), 2);
        // The stored HEX mode is not offered for this type, so the form falls back to the first
        // mode.
        QCOMPARE(form.modeBox()->currentIndex(), 0);
        QVERIFY(!shown(&form, "receiveValueExpression"));
        selectData(form.modeBox(), "JSON路径");
        QVERIFY(!shown(&form, "receiveValueExpression"));
    }

    void hexCheckWaitsForAChange_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<bool>("refused");
        // G is no hex digit, but a binding that was already stored this way must not block the
        // user until something is edited.
        QTest::newRow("untouched bad header") << "AG" << "" << false << false;
        QTest::newRow("bad header after a change") << "AG" << "" << true << true;
        // The header is valid here, so the refusal has to come from the tail: x is not a hex
        // digit.
        QTest::newRow("bad tail after a change") << "AA" << "0x" << true << true;
        // Only the characters are checked, not whether the digits form whole bytes, so three
        // digits pass.
        QTest::newRow("odd digit count") << "AA 5" << "" << true << false;
        QTest::newRow("empty") << "" << "" << true << false;
    }
    void hexCheckWaitsForAChange()
    {
        QFETCH(QString, header);
        QFETCH(QString, tail);
        QFETCH(bool, touch);
        QFETCH(bool, refused);
        QJsonObject binding{{"parseMode", "HEX字节提取"}, {"frameHeader", header}, {"frameTail", tail}};
        BindingForm form({binding, "NumericDisplay", false}, false, nullptr);
        // The edit is made to the offset, not to the header or tail: any change to the form is
        // enough to turn the check on.
        if (touch)
            child<QSpinBox>(&form, "receiveValueOffset")->setValue(3);
        QCOMPARE(form.check(), refused ? QStringLiteral("手动取值的帧头或帧尾不是有效的 HEX") : QString());
        // Another mode never refuses.
        selectData(form.modeBox(), "键值匹配");
        QCOMPARE(form.check(), QString());
    }

    void fieldChoicesKeepTheTypedKey()
    {
        BindingForm form({obj(R"j({"key":"mine"})j"), "NumericDisplay", false}, false, nullptr);
        int calls = 0;
        form.onChanged([&calls] { ++calls; });
        // The typed key is not among the choices. Filling a combo box can select its first entry,
        // so the text has to survive the refill.
        form.setFieldChoices({"a", "b"});
        QCOMPARE(form.keyEdit()->count(), 2);
        QCOMPARE(form.keyEdit()->currentText(), QStringLiteral("mine"));
        form.setFieldChoices({"a", "b"});
        // Now the list does contain the typed key; that must neither alter the text nor count as a
        // change.
        form.setFieldChoices({"mine", "c"});
        QCOMPARE(form.keyEdit()->currentText(), QStringLiteral("mine"));
        QCOMPARE(calls, 0);
        QCOMPARE(form.changes(), QJsonObject());
        // Filling with the flag set reports nothing; the user's typing does.
        form.updating = true;
        form.pathEdit()->setText("x");
        form.updating = false;
        // The edit made under the flag is dropped for good and not reported later, when the flag
        // is cleared.
        QCOMPARE(calls, 0);
        form.keyEdit()->setCurrentText("c");
        QCOMPARE(calls, 1);
    }

    // Builds a spec from the form's current state; the optional is empty when none can be made, so
    // it is checked before use.
    void bindingSpecReadsTheForm()
    {
        BindingForm form({obj(R"j({"parseMode":"HEX字节提取","byteOffset":2,"dataType":"uint8"})j"), "NumericDisplay", false},
                         false, nullptr);
        const std::optional<BindingSpec> spec = bindingSpecOf(form);
        QVERIFY(spec);
        QCOMPARE(spec->byteOffset, 2);
    }

    void fieldTypeRule()
    {
        const QJsonObject config = obj(R"j({"header":"AA 55","fields":[["temp",0,2,"int16","大端(BE)"]]})j");
        // Row -1 appends the entry as a new field; a row of 0 or more replaces the field at that
        // index.
        const std::optional<QJsonObject> result = runFieldEditor(config, arr(R"j(["speed",2,1,"uint8"])j"), -1, false,
                                                                 [](QDialog *dialog) {
            auto *type = child<SableQt::ComboBox>(dialog, "receiveFieldType");
            auto *length = child<QSpinBox>(dialog, "receiveFieldLength");
            QVERIFY(!child<QWidget>(dialog, "receiveFieldOrder")->isVisible());
            // Uses findChild() directly because child() aborts on a missing control, and here the
            // control has to be missing: the send settings belong to templates only.
            QVERIFY(!dialog->findChild<QWidget *>("sendFieldRequired"));
            selectData(type, "uint16");
            // A numeric type dictates its length: uint16 turns the 1 of uint8 into 2 and locks the
            // box.
            QCOMPARE(length->value(), 2);
            QVERIFY(length->isReadOnly());
            QVERIFY(child<QWidget>(dialog, "receiveFieldOrder")->isVisible());
            selectData(type, "ASCII");
            QVERIFY(!length->isReadOnly());
            // ASCII unlocks the length but keeps the last value, so the 2 from uint16 is still
            // there until 6 is typed.
            QCOMPARE(length->value(), 2);
            QVERIFY(!child<QWidget>(dialog, "receiveFieldOrder")->isVisible());
            length->setValue(6);
            child<QLineEdit>(dialog, "receiveFieldName")->setText("  label ");
            dialog->accept();
        });
        QVERIFY(result);
        // The new entry follows the existing one, its name is trimmed, and it has four elements
        // because ASCII stores no byte order.
        QCOMPARE(result->value("fields").toArray(), arr(R"j([["temp",0,2,"int16","大端(BE)"],["label",2,6,"ASCII"]])j"));
        QCOMPARE(result->value("header").toString(), QStringLiteral("AA 55"));
    }

    // The row column is the index being edited, or -1 for a new field. An empty error means that
    // the dialog accepts the name.
    void fieldNameChecks_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        const QString two = R"j([["a",0,1,"uint8"],["b",1,1,"uint8"]])j";
        QTest::newRow("another row's name") << two << 0 << "b" << "字段名称已存在";
        // The edited row is left out of the duplicate search, otherwise no field could be saved
        // under its own name.
        QTest::newRow("own name kept") << two << 0 << "a" << "";
        QTest::newRow("blank") << two << 0 << "  " << "请填写字段名称";
        QTest::newRow("new row onto a name") << two << -1 << "a" << "字段名称已存在";
        // The duplicate check comes before the blank check: with another blank name in the list,
        // the message is "already exists" and not "please fill in".
        QTest::newRow("blank equal to another blank name")
            << R"j([["a",0,1,"uint8"],["",1,1,"uint8"]])j" << 0 << "" << "字段名称已存在";
    }
    void fieldNameChecks()
    {
        QFETCH(QString, fields);
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        const QJsonObject config{{"fields", arr(fields.toUtf8())}};
        QString shownError;
        bool stayedOpen = false;
        // A new row has no entry of its own, so qMax() turns -1 into 0 and the dialog starts from
        // a copy of the first field.
        const std::optional<QJsonObject> result =
            runFieldEditor(config, config.value("fields").toArray().at(qMax(row, 0)).toArray(), row, false,
                           [&](QDialog *dialog) {
                               child<QLineEdit>(dialog, "receiveFieldName")->setText(typed);
                               qobject_cast<AppDialog *>(dialog)->yesButton()->click();
                               shownError = child<QLabel>(dialog, "receiveFieldError")->text();
                               // A refused name keeps the dialog open.
                               stayedOpen = !shownError.isEmpty() && dialog->isVisible();
                               // The modal call returns only when the dialog closes, so a refused
                               // name has to be followed by a cancel. That is why a refusal ends
                               // with no result.
                               if (stayedOpen)
                                   dialog->reject();
                           });
        QCOMPARE(shownError, error);
        QCOMPARE(stayedOpen, !error.isEmpty());
        QCOMPARE(result.has_value(), error.isEmpty());
    }

    void sendSettingsFollowARename()
    {
        // The field val has both a default and a required mark, while cmd has only a default, so
        // the test can see that a rename moves one field's settings and leaves the other's alone.
        const QJsonObject config = obj(R"j({"fields":[["cmd",0,1,"uint8"],["val",1,2,"uint16","大端(BE)"]],
            "sendDefaults":{"val":"5","cmd":"1"},"sendRequiredFields":["val"]})j");
        const std::optional<QJsonObject> renamed = runFieldEditor(
            config, config.value("fields").toArray().at(1).toArray(), 1, true, [](QDialog *dialog) {
                QVERIFY(child<QCheckBox>(dialog, "sendFieldRequired")->isChecked());
                QCOMPARE(child<QLineEdit>(dialog, "sendFieldDefaultValue")->text(), QStringLiteral("5"));
                child<QLineEdit>(dialog, "receiveFieldName")->setText("value");
                dialog->accept();
            });
        QVERIFY(renamed);
        // The default moves from val to value with its content. The order of keys does not matter
        // in this comparison.
        QCOMPARE(renamed->value("sendDefaults").toObject(), obj(R"j({"value":"5","cmd":"1"})j"));
        QCOMPARE(renamed->value("sendRequiredFields").toArray(), arr(R"j(["value"])j"));
        QCOMPARE(renamed->value("fields").toArray().at(1).toArray(), arr(R"j(["value",1,2,"uint16","大端(BE)"])j"));

        // Unchecking the only required field drops the list; a blank default is kept as typed.
        const std::optional<QJsonObject> unrequired = runFieldEditor(
            config, config.value("fields").toArray().at(1).toArray(), 1, true, [](QDialog *dialog) {
                child<QCheckBox>(dialog, "sendFieldRequired")->setChecked(false);
                child<QLineEdit>(dialog, "sendFieldDefaultValue")->setText("  ");
                dialog->accept();
            });
        QVERIFY(unrequired);
        QVERIFY(!unrequired->contains("sendRequiredFields"));
        // Two blanks are a real default and not an empty one, so they are neither trimmed nor
        // removed.
        QCOMPARE(unrequired->value("sendDefaults").toObject().value("val").toString(), QStringLiteral("  "));

        // Clearing the last default drops the object.
        const QJsonObject single = obj(R"j({"fields":[["cmd",0,1,"uint8"]],"sendDefaults":{"cmd":"1"}})j");
        const std::optional<QJsonObject> cleared = runFieldEditor(
            single, single.value("fields").toArray().at(0).toArray(), 0, true, [](QDialog *dialog) {
                child<QLineEdit>(dialog, "sendFieldDefaultValue")->clear();
                dialog->accept();
            });
        QVERIFY(cleared);
        // The key is removed entirely, not left behind as an empty object.
        QVERIFY(!cleared->contains("sendDefaults"));
    }

    // With forTemplate false the dialog does not touch the send keys: the field becomes command,
    // but both entries still say cmd.
    void outsideTemplatesSendKeysStay()
    {
        const QJsonObject config = obj(R"j({"fields":[["cmd",0,1,"uint8"]],"sendDefaults":{"cmd":"1"},"sendRequiredFields":["cmd"]})j");
        const std::optional<QJsonObject> result = runFieldEditor(
            config, config.value("fields").toArray().at(0).toArray(), 0, false, [](QDialog *dialog) {
                child<QLineEdit>(dialog, "receiveFieldName")->setText("command");
                dialog->accept();
            });
        QVERIFY(result);
        QCOMPARE(result->value("sendDefaults"), config.value("sendDefaults"));
        QCOMPARE(result->value("sendRequiredFields"), config.value("sendRequiredFields"));
    }

    void cancelReturnsNothing()
    {
        const std::optional<QJsonObject> result =
            runFieldEditor(QJsonObject(), arr(R"j(["x",0,1,"uint8"])j"), -1, true, [](QDialog *dialog) { dialog->reject(); });
        // Cancelling gives no value at all, which a caller can tell apart from an unchanged
        // config.
        QVERIFY(!result);
    }
};

QTEST_MAIN(TestBindingForm)
#include "tst_bindingform.moc"
