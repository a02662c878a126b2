// The editor of one property row: which editor a definition gets, what JSON type each editor
// commits, the Modbus write value shaped by its function and data type, the choosers that
// keep a stored value that is gone, and the number lines that commit only what parses.
#include "core/binding/bindingobject.h"
#include "core/catalog/widgetmeta.h"
#include "gui/dialoghelpers.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"

#include <QDoubleValidator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// The result of make(). It does not own the editor: destroying it leaves the widget alone. The
// commit callback writes into this object, so it has to live as long as the editor may still
// commit.
struct Made
{
    QWidget *editor = nullptr;
    // Committed values in order of arrival: tests read the last one for the result and the size
    // for how often the editor committed.
    QList<QJsonValue> commits;
};

// The editor the factory makes for a property of the selected item, with its commits.
std::unique_ptr<Made> make(Panel &panel, const QString &key, const QJsonValue &current = QJsonValue::Undefined)
{
    // The object lives on the heap because the callback keeps its address; returning the
    // unique_ptr moves the pointer and not the object.
    auto made = std::make_unique<Made>();
    const PropDef *definition = panel.editor.item->meta()->findProp(key);
    // A key that the type does not have gives a result with a null editor, so a caller has to
    // check `editor` before using it.
    if (!definition)
        return made;
    Made *target = made.get();
    // Only Undefined means "take the item's own value"; an empty string passed by a test is used
    // as it is. The callback merely records, so a commit made through this editor does not reach
    // applyProperty() and stores nothing in the item.
    made->editor = panel.editor.createEditor(*definition, current.isUndefined() ? panel.editor.propertyValue(*definition) : current,
                                             [target](const QJsonValue &value) { target->commits << value; });
    return made;
}

// Turns the JSON type into a word that a data row can name and a failed comparison can print.
QString typeOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        // JSON has one number type, so an integer is recognised by its missing fraction: 30 is
        // "integer" and 2.5 is "double". A decimal editor therefore needs a test value with a
        // fraction to be told apart.
        return value.toDouble() == std::trunc(value.toDouble()) ? QStringLiteral("integer") : QStringLiteral("double");
    case QJsonValue::String:
        return QStringLiteral("string");
    default:
        // Null, arrays, objects and undefined values end here; no row expects them, so such a
        // commit fails the type comparison.
        return QStringLiteral("other");
    }
}

// Lists what the entries would store, in display order and independent of their labels. An entry
// without data appears as an empty string.
QStringList itemData(const SableQt::ComboBox *combo)
{
    QStringList data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i).toString();
    return data;
}

} // namespace

// The tests mostly use make() to create an editor of their own beside those in the panel's form,
// operate it like a user and look at the recorded commits. What the commit then does to the item
// is not part of these checks.
class TestEditorFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Needed here again because this is a test program of its own, with its own QTEST_MAIN.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // `action` is written as verb:argument and carried out by the test below; `type` and `value`
    // describe the last commit. Both are needed, since the text "30" alone would not tell the
    // number 30 from a string.
    void eachEditorCommitsItsJsonType_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("text line") << QByteArray(R"({"type":"Label"})") << "text" << "text:Hi" << "string" << "Hi";
        QTest::newRow("integer") << QByteArray(R"({"type":"NumericDisplay"})") << "fontSize" << "spin:30" << "integer" << "30";
        QTest::newRow("decimal") << QByteArray(R"({"type":"SpinBox","properties":{"numberMode":"小数","decimals":2}})")
                                 << "value" << "decimal:2.5" << "double" << "2.5";
        // The switch starts out on, as `enabled` is not stored in this widget, so one toggle
        // commits false.
        QTest::newRow("switch") << QByteArray(R"({"type":"PushButton"})") << "enabled" << "toggle" << "bool" << "false";
        QTest::newRow("colour") << QByteArray(R"({"type":"NumericDisplay"})") << "unknownColor" << "text:#112233"
                                << "string" << "#112233";
        // A choice stores the text of its option and not its position, so index 1 commits a
        // string.
        QTest::newRow("choice") << QByteArray(R"({"type":"NumericDisplay"})") << "displayFormat" << "index:1" << "string"
                                << "十进制";
        QTest::newRow("multi-line text") << QByteArray(R"({"type":"NumericDisplay"})") << "textList" << "plain:0=关"
                                         << "string" << "0=关";
        // Here the position itself is the property: choosing the second option commits the number
        // 1, not its value "2".
        QTest::newRow("option index")
            << QByteArray(R"({"type":"ComboBox","properties":{"options":[{"label":"a","value":"1"},{"label":"b","value":"2"}]}})")
            << "currentIndex" << "index:1" << "integer" << "1";
        // Three curves have the indexes 0 to 2, so index 2 is the last that can be chosen.
        QTest::newRow("curve index") << QByteArray(R"({"type":"RealtimeChart","properties":{"curveCount":3}})")
                                     << "currentCurve" << "index:2" << "integer" << "2";
        // mbValue gets a spin box, a combo box or a text line depending on the function, but it is
        // a string in each case. This row and the next two hold the three editors to that.
        QTest::newRow("read count") << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"03 读保持寄存器"}})")
                                    << "mbValue" << "spin:12" << "string" << "12";
        // The first entry of the coil chooser is off, so index 0 commits "0".
        QTest::newRow("coil") << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"05 写单线圈"}})")
                              << "mbValue" << "index:0" << "string" << "0";
        QTest::newRow("register write") << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"06 写单寄存器"}})")
                                        << "mbValue" << "text:77" << "string" << "77";
        // ser1 is the serial card that the test puts next to the widget; without it the chooser
        // would have no such entry.
        QTest::newRow("connection") << QByteArray(R"({"type":"PushButton"})") << "commandTargetId" << "data:ser1"
                                    << "string" << "ser1";
        // The text is parsed before it is committed: "1e-3" arrives as the number 0.001, not as
        // typed.
        QTest::newRow("curve factor") << QByteArray(R"({"type":"RealtimeChart"})") << "curveCanFactor" << "text:1e-3"
                                      << "double" << "0.001";
        // This editor commits when editing is finished, not with each change of the text, hence a
        // verb of its own.
        QTest::newRow("pulses per turn") << QByteArray(R"({"type":"RotaryEncoder"})") << "pulsesPerTurn" << "finish:360"
                                         << "integer" << "360";
        QTest::newRow("password, per keystroke") << QByteArray(R"({"type":"MqttConfigCard"})") << "defaultPassword"
                                                 << "text:s3cret" << "string" << "s3cret";
    }
    void eachEditorCommitsItsJsonType()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QString, key);
        QFETCH(QString, action);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QJsonObject object = paneltest::object(widget);
        object.insert(QStringLiteral("id"), QStringLiteral("w1"));
        // The serial card is added for each row, though only the connection row chooses it.
        const QJsonArray widgets{QJsonObject{{"id", "ser1"}, {"type", "SerialConfigCard"}}, object};
        Panel panel(QJsonDocument(widgets).toJson());
        panel.select(QStringLiteral("w1"));
        const std::unique_ptr<Made> made = make(panel, key);
        QVERIFY(made->editor);
        const QString verb = action.section(QLatin1Char(':'), 0, 0);
        // This section runs from the first colon to the end, so an argument that contains a colon
        // itself would stay whole.
        const QString argument = action.section(QLatin1Char(':'), 1);
        if (verb == QLatin1String("text")) {
            // Some editors are a line edit, others a container with one inside, as for a colour.
            // findChild() does not consider the object itself, so the cast covers the first kind.
            auto *edit = made->editor->findChild<QLineEdit *>();
            if (auto *self = qobject_cast<QLineEdit *>(made->editor))
                edit = self;
            QVERIFY(edit);
            edit->setText(argument);
        } else if (verb == QLatin1String("finish")) {
            auto *edit = qobject_cast<QLineEdit *>(made->editor);
            QVERIFY(edit);
            edit->setText(argument);
            // Changing the text alone must not commit yet; that is what sets this verb apart from
            // "text".
            QVERIFY(made->commits.isEmpty());
            // The signal is sent by hand in place of pressing Enter or leaving the field.
            Q_EMIT edit->editingFinished();
        } else if (verb == QLatin1String("spin")) {
            auto *spin = qobject_cast<QSpinBox *>(made->editor);
            QVERIFY(spin);
            // A spin box reports only a change of value, so the argument of a row has to differ
            // from the value shown at first.
            spin->setValue(argument.toInt());
        } else if (verb == QLatin1String("decimal")) {
            auto *spin = qobject_cast<QDoubleSpinBox *>(made->editor);
            // On failure the class name tells which editor the factory made instead.
            QVERIFY2(spin, made->editor->metaObject()->className());
            spin->setValue(argument.toDouble());
        } else if (verb == QLatin1String("toggle")) {
            auto *toggle = qobject_cast<SableQt::SwitchButton *>(made->editor);
            QVERIFY(toggle);
            toggle->setChecked(!toggle->isChecked());
        } else if (verb == QLatin1String("index")) {
            auto *combo = qobject_cast<SableQt::ComboBox *>(made->editor);
            QVERIFY(combo);
            // Checks that the choice exists before it is made, so a list that is too short fails
            // here with a clear cause.
            QVERIFY(combo->count() > argument.toInt());
            combo->setCurrentIndex(argument.toInt());
        } else if (verb == QLatin1String("data")) {
            auto *combo = qobject_cast<SableQt::ComboBox *>(made->editor);
            QVERIFY(combo);
            // Connections are chosen by their data, because the position of ser1 depends on what
            // else the chooser lists.
            QVERIFY(selectComboValue(combo, argument));
        } else if (verb == QLatin1String("plain")) {
            auto *edit = qobject_cast<QPlainTextEdit *>(made->editor);
            QVERIFY(edit);
            edit->setPlainText(argument);
        }
        // This must come before constLast(), which may not be called on an empty list.
        QVERIFY2(!made->commits.isEmpty(), "nothing committed");
        // An editor may commit several times on the way; the value it ends on is the one that
        // counts.
        const QJsonValue last = made->commits.constLast();
        QCOMPARE(typeOf(last), type);
        QCOMPARE(jsonValueText(last), value);
    }

    // The form is searched as well as the field, because a hint that repeats the current value of
    // a row would reveal the password beside a masked field.
    void theMqttPasswordIsAPasswordField()
    {
        Panel panel(R"([{"id":"mq","type":"MqttConfigCard","properties":{"defaultPassword":"hunter2"}}])");
        panel.select(QStringLiteral("mq"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("defaultPassword"));
        auto *field = qobject_cast<SableQt::PasswordLineEdit *>(made->editor);
        QVERIFY(field);
        // The field holds the stored text, so the echo mode is what keeps it from being readable
        // on screen.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(field->toolTip().isEmpty());
        // Nothing of the panel shows it: no tool tip or accessible text carries it.
        for (QWidget *widget : panel.editor.form->findChildren<QWidget *>()) {
            QVERIFY(!widget->toolTip().contains(QStringLiteral("hunter2")));
            QVERIFY(!widget->accessibleName().contains(QStringLiteral("hunter2")));
        }
    }

    // `maximum` is the upper limit the function sets, `shown` the stored text after it has been
    // brought into the range from 1 to that limit.
    void modbusReadCountsFollowTheFunction_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("shown");
        QTest::newRow("03: 1 to 125") << "03 读保持寄存器" << "10" << 125 << 10;
        QTest::newRow("01: 1 to 2000") << "01 读线圈" << "1500" << 2000 << 1500;
        // 0 lies below the minimum of 1, so the box shows 1.
        QTest::newRow("a stored 0 shows 1") << "04 读输入寄存器" << "0" << 125 << 1;
        // 900 is clamped to 125 for display. The rule that runs when the function is changed acts
        // differently and resets such a value to 1.
        QTest::newRow("too many shows the most") << "03 读保持寄存器" << "900" << 125 << 125;
    }
    void modbusReadCountsFollowTheFunction()
    {
        QFETCH(QString, function);
        QFETCH(QString, stored);
        QFETCH(int, maximum);
        QFETCH(int, shown);
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{"commandMode":"Modbus"}}])");
        // Both properties are set before the item is given to the editor, so the form is built
        // with the function and the stored count already in place.
        CanvasItem *item = panel.scene.itemById(QStringLiteral("b"));
        item->setProperty(QStringLiteral("mbFunc"), function);
        item->setProperty(QStringLiteral("mbValue"), stored);
        panel.editor.setItem(item);
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("mbValue"));
        auto *count = qobject_cast<QSpinBox *>(made->editor);
        QVERIFY(count);
        QCOMPARE(count->minimum(), 1);
        QCOMPARE(count->maximum(), maximum);
        QCOMPARE(count->value(), shown);
        // With keyboard tracking off, typing 12 reports one change to 12 at the end, not first 1
        // and then 12, so no half-typed count is committed.
        QVERIFY(!count->keyboardTracking());
    }

    void aCoilShowsOnForAnythingButZero_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text 0") << QJsonValue("0") << "关";
        QTest::newRow("text 1") << QJsonValue("1") << "开";
        // A JSON boolean instead of text has to be understood too, and must not fall through to
        // off.
        QTest::newRow("true") << QJsonValue(true) << "开";
    }
    void aCoilShowsOnForAnythingButZero()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, shown);
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"05 写单线圈"}}])");
        panel.select(QStringLiteral("b"));
        // The stored value goes straight into make(); the item itself has no mbValue of its own
        // here.
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("mbValue"), stored);
        auto *coil = qobject_cast<SableQt::ComboBox *>(made->editor);
        QVERIFY(coil);
        QCOMPARE(coil->currentText(), shown);
    }

    // `properties` is a piece of JSON without braces that the test splices into the widget.
    // `error` says whether the field must show its error state; the text is committed either way.
    void registerValuesAreCheckedNotBlocked_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::newRow("int16 lowest") << R"("mbDataType":"int16")" << "-32768" << false;
        QTest::newRow("int16 highest") << R"("mbDataType":"int16")" << "32767" << false;
        // 40000 is above 32767, so the field turns to the error state, yet the text is still
        // committed and not held back.
        QTest::newRow("int16 too big, still committed") << R"("mbDataType":"int16")" << "40000" << true;
        // Without scaling the number goes into the register as it stands, so an integer type
        // allows no fraction.
        QTest::newRow("int16 no decimals") << R"("mbDataType":"int16")" << "1.5" << true;
        // With a scale set, the limits of the integer type are no longer applied to the typed
        // number: 40000.5 is both fractional and above 32767 and still shows no error.
        QTest::newRow("int16 scaled by 0.1 takes 40000.5") << R"("mbDataType":"int16","mbScale":0.1)" << "40000.5" << false;
        // An offset of -5 without a scale has the same effect, so a negative fraction is accepted
        // for an unsigned type.
        QTest::newRow("offset alone is a scaling too") << R"("mbDataType":"uint16","mbOffset":-5)" << "-3.25" << false;
        QTest::newRow("float32") << R"("mbDataType":"float32")" << "-1.25e3" << false;
        // This row and the next need an exact comparison. 18446744073709551615 and the number
        // after it become the same double, so a check made in floating point could not accept one
        // and refuse the other.
        QTest::newRow("uint64 highest") << R"("mbDataType":"uint64")" << "18446744073709551615" << false;
        QTest::newRow("uint64 one more") << R"("mbDataType":"uint64")" << "18446744073709551616" << true;
        // For a type it does not know, the editor has no basis for a check, so even "x1" shows no
        // error.
        QTest::newRow("unknown type: no validator") << R"("mbDataType":"bcd16")" << "x1" << false;
    }
    void registerValuesAreCheckedNotBlocked()
    {
        QFETCH(QString, properties);
        QFETCH(QString, text);
        QFETCH(bool, error);
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"16 写多个寄存器",)"
                    + properties.toUtf8() + "}}]");
        panel.select(QStringLiteral("b"));
        // The editor starts empty, so each text of the table is a change and leads to a commit.
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("mbValue"), QJsonValue(QString()));
        auto *edit = qobject_cast<SableQt::LineEdit *>(made->editor);
        QVERIFY(edit);
        // Typed as the user types: a validator keeps out what can never become a value.
        edit->setFocus();
        edit->clear();
        // setText() does not drop text that the validator rejects, so a value out of range really
        // lands in the field. Key by key input behaves differently, as the next test shows.
        edit->setText(text);
        QCOMPARE(edit->isError(), error);
        // The commit carries the text exactly as entered, without a conversion to a number, also
        // in the error state.
        QCOMPARE(made->commits.constLast().toString(), text);
    }

    // Qt 6.4's decimal validator calls too many integer digits Invalid (not Intermediate):
    // the edit refuses such keystrokes instead of showing them in the error state.
    void theEditRefusesTooManyDigitsOnQt64_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The first nine digits are accepted one by one. The tenth would make 4294967296, one
        // above the highest uint32, and that key is refused, so 429496729 remains.
        QTest::newRow("uint32: 4294967296 loses its last digit") << "uint32" << "4294967296" << "429496729";
        // 65536 is also one above its limit, but here the validator calls the text Intermediate,
        // so the last digit stays and the field shows the error.
        QTest::newRow("uint16: 65536 is shown, in error") << "uint16" << "65536" << "65536";
        // Only the minus sign is refused; the digit typed after it is judged on its own and stays,
        // which leaves "1".
        QTest::newRow("uint16: no minus sign") << "uint16" << "-1" << "1";
        // -2147483648 is the lowest int32 and is accepted; the 0 after it would lead out of the
        // range and is refused.
        QTest::newRow("int32: too many digits") << "int32" << "-21474836480" << "-2147483648";
    }
    void theEditRefusesTooManyDigitsOnQt64()
    {
        QFETCH(QString, type);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QJsonObject properties{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"mbDataType", type}};
        Panel panel(QJsonDocument(QJsonArray{QJsonObject{{"id", "b"}, {"type", "PushButton"}, {"properties", properties}}})
                        .toJson());
        panel.select(QStringLiteral("b"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("mbValue"), QJsonValue(QString()));
        auto *edit = qobject_cast<SableQt::LineEdit *>(made->editor);
        // The expected texts rest on the behaviour of QDoubleValidator, so the test first makes
        // sure that this is the validator in use.
        QVERIFY(qobject_cast<const QDoubleValidator *>(edit->validator()));
        edit->show();
        edit->setFocus();
        // keyClicks() sends one key after the other, so the validator judges each beginning of the
        // text, where setText() would hand over the whole at once.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    // The write point is found by its name, and its binding leads to the TCP card by sourceCardId,
    // so the names and ids in the two JSON texts have to agree.
    void aWritePointsFunctionAndTypeWin()
    {
        // The widget's own settings say a read and int16; the point it writes is a holding
        // register of float32, so the write function and the type come from the point.
        Panel panel(R"([{"id":"tcp","type":"TcpConfigCard","properties":{"defaultParser":"modbus_tcp"}},
            {"id":"b","type":"PushButton","properties":{"commandMode":"Modbus",
             "mbDataType":"int16","mbWritePoint":"Setpoint"}}])");
        panel.scene.itemById(QStringLiteral("b"))->setProperty(QStringLiteral("mbFunc"), QJsonValue::Undefined);
        // The point has to be in the project before make() runs, since function and type are
        // looked up while the editor is being created.
        panel.project.logic = paneltest::object(R"({"points":[{"name":"Setpoint","binding":{
            "parseMode":"Modbus","sourceCardId":"tcp","mbArea":"保持寄存器","mbRegIndex":10,
            "mbDataType":"float32","mbAccess":"读写"}}]})");
        panel.select(QStringLiteral("b"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("mbValue"), QJsonValue(QStringLiteral("1.5")));
        auto *edit = qobject_cast<SableQt::LineEdit *>(made->editor);
        // A read function would have produced a spin box for the count, so finding a text line
        // already proves that the point decided the function.
        QVERIFY2(edit, "the point's write function, not the widget's read count");
        auto *validator = qobject_cast<const QDoubleValidator *>(edit->validator());
        QVERIFY(validator);
        // 15 decimals and a limit above 1e38 belong to float32; the widget's own int16 would allow
        // no fraction and end at 32767. This shows that the type came from the point as well.
        QCOMPARE(validator->decimals(), 15);
        QVERIFY(validator->top() > 1e38);
    }

    // An empty `shown` means that the label is not compared; for the virtual port only the stored
    // value behind the entry matters.
    void aSerialPortThatIsGoneStaysVisible_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a missing port") << "COM9" << "COM9";
        QTest::newRow("a virtual port") << "virtual:A" << "";
        QTest::newRow("none: chosen at run time") << "" << "运行时选择";
    }
    void aSerialPortThatIsGoneStaysVisible()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Panel panel(R"([{"id":"s","type":"SerialConfigCard"}])");
        panel.select(QStringLiteral("s"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("defaultPortName"), QJsonValue(stored));
        auto *ports = qobject_cast<SableQt::ComboBox *>(made->editor);
        QVERIFY(ports);
        // The first entry has empty data; it is the one labelled as chosen at run time, and an
        // empty stored name selects it.
        QCOMPARE(ports->itemData(0).toString(), QString());
        // The chooser must report the stored name even if this computer has no such port,
        // otherwise opening the panel would lose it.
        QCOMPARE(comboCurrentValue(ports), stored);
        if (!shown.isEmpty())
            QCOMPARE(ports->currentText(), shown);
        // A port that is not found is appended, so it has to be the last entry.
        if (stored == QLatin1String("COM9"))
            QCOMPARE(ports->currentIndex(), ports->count() - 1);
        // Filling the list and selecting the current entry are no edits. A commit here would
        // change the project just because a card was selected.
        QCOMPARE(made->commits.size(), 0);
    }

    // An empty `committed` means that the typed text must not lead to a commit.
    void numberLinesCommitOnlyWhatParses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("committed");
        QTest::newRow("exponent") << "1e-3" << "0.001";
        // A lone minus is a normal step on the way to a negative number; committing it as 0 would
        // store a value the user never entered.
        QTest::newRow("a lone minus") << "-" << "";
        // "1e" is not cut back to 1: the text commits as a whole or not at all.
        QTest::newRow("an exponent on its way") << "1e" << "";
        QTest::newRow("a leading point") << ".5" << "0.5";
        QTest::newRow("a trailing point") << "5." << "5";
    }
    void numberLinesCommitOnlyWhatParses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, committed);
        Panel panel(R"([{"id":"c","type":"RealtimeChart"}])");
        panel.select(QStringLiteral("c"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("curveCanOffset"));
        auto *edit = qobject_cast<QLineEdit *>(made->editor);
        QVERIFY(edit);
        // Without a stored offset the field shows the default as real text, and the same 0 appears
        // as the hint once the field is emptied.
        QCOMPARE(edit->text(), QStringLiteral("0"));
        QCOMPARE(edit->placeholderText(), QStringLiteral("0"));
        edit->setText(typed);
        if (committed.isEmpty()) {
            QVERIFY(made->commits.isEmpty());
        } else {
            // One change of the text gives exactly one commit, not a second one caused by the
            // editor reformatting its content.
            QCOMPARE(made->commits.size(), 1);
            // Both sides are compared as numbers, so the spelling does not matter: "1e-3" and
            // "0.001" are equal.
            QCOMPARE(made->commits.constFirst().toDouble(), committed.toDouble());
        }
    }

    // Names are typed over several lines, and each half-typed one would otherwise be committed.
    // The editor therefore waits until it loses the focus.
    void pageNamesCommitWhenTheFieldIsLeft()
    {
        Panel panel(R"([{"id":"t","type":"TabWidget"}])");
        panel.select(QStringLiteral("t"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("tabNames"));
        auto *edit = qobject_cast<QPlainTextEdit *>(made->editor);
        QVERIFY(edit);
        QCOMPARE(edit->height(), 84);
        // The editor is moved into a window with a second field, because the focus needs somewhere
        // else to go.
        QWidget host;
        auto *other = new QLineEdit(&host);
        edit->setParent(&host);
        other->move(0, 100);
        host.show();
        QApplication::setActiveWindow(&host);
        // Focus events reach the fields only while their window is active, so without this wait
        // the focus change below might never be delivered.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        edit->setFocus();
        edit->setPlainText(QStringLiteral("Main\nAlarms"));
        // The text has changed by now, but the focus is still in the field, so nothing may be
        // committed yet.
        QVERIFY(made->commits.isEmpty());
        // This takes the focus from the text field, which then commits both lines as one string.
        other->setFocus();
        QCOMPARE(made->commits.size(), 1);
        QCOMPARE(made->commits.constFirst().toString(), QStringLiteral("Main\nAlarms"));
        edit->setParent(nullptr);
        delete edit;
    }

    // `data` lists the stored values of the entries in order, starting with the empty one for no
    // choice; `current` is the value that must be selected.
    void choosersShowWhatIsStored_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<QString>("current");
        // Temp is left out because it has a binding and no initial value. "Gone" names no point of
        // the project, so it is appended at the end and stays selected.
        QTest::newRow("parameters only, then the stored one kept")
            << "LineEdit" << "parameterName" << "Gone" << QStringList{"", "Speed", "Run", "Gone"} << "Gone";
        // A switch needs a boolean, so Speed with its initial value 10 is not offered.
        QTest::newRow("boolean parameters of a switch")
            << "ToggleSwitch" << "parameterName" << "" << QStringList{"", "Run"} << "";
        // Here points with a binding count too, so Temp appears beside the two parameters.
        QTest::newRow("every point may trigger a record")
            << "DataTable" << "recordTriggerPoint" << "Temp" << QStringList{"", "Speed", "Run", "Temp"} << "Temp";
        // The period has to be a number, so Run with its initial value false is filtered out.
        QTest::newRow("numeric period parameters")
            << "RealtimeChart" << "curveMbPollPeriodParameter" << "" << QStringList{"", "Speed"} << "";
        QTest::newRow("boolean enable parameters")
            << "RealtimeChart" << "curveMbPollEnableParameter" << "Run" << QStringList{"", "Run"} << "Run";
    }
    void choosersShowWhatIsStored()
    {
        QFETCH(QString, widget);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QStringList, data);
        QFETCH(QString, current);
        Panel panel(R"([{"id":"w","type":")" + widget.toUtf8() + R"("}])");
        // The three points cover the kinds the choosers distinguish: Speed is a numeric and Run a
        // boolean parameter, told apart by the JSON type of the initial value, and Temp gets its
        // value through a binding.
        panel.project.logic = paneltest::object(R"({"points":[
            {"name":"Speed","initialValue":10,"group":"Drive","unit":"rpm"},
            {"name":"Run","initialValue":false},
            {"name":"Temp","binding":{"key":"t"}}]})");
        panel.select(QStringLiteral("w"));
        const std::unique_ptr<Made> made = make(panel, key, QJsonValue(stored));
        auto *box = qobject_cast<SableQt::ComboBox *>(made->editor);
        QVERIFY(box);
        // dynamic_cast works for a class whether or not it declares Q_OBJECT, which qobject_cast
        // would require.
        QVERIFY(dynamic_cast<PointChoiceBox *>(box));
        QCOMPARE(itemData(box), data);
        QCOMPARE(comboCurrentValue(box), current);
        // The label adds group and unit to the name while the data stays the bare name. Only rows
        // that offer Speed can check it, as the other points have neither.
        if (data.contains(QStringLiteral("Speed")))
            QCOMPARE(box->itemText(data.indexOf(QStringLiteral("Speed"))), QStringLiteral("Speed  ·  Drive (rpm)"));
    }

    // `special` is the text a spin box shows in place of its minimum, so the lowest value reads as
    // a meaning and not as a number.
    void integerRangesAndSpecialTexts_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("special");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("send interval") << "PushButton" << "sendIntervalMs" << 0 << "单次发送" << " ms";
        // Bits count from 0, so -1 is free to stand for the whole register.
        QTest::newRow("whole register") << "PushButton" << "mbBit" << -1 << "整个寄存器" << "";
        QTest::newRow("curve poll period") << "RealtimeChart" << "curveMbPeriod" << 0 << "默认周期" << "";
        QTest::newRow("curve bit") << "RealtimeChart" << "curveMbBit" << -1 << "整个寄存器" << "";
        QTest::newRow("DBC interval") << "PushButton" << "canCycle" << 0 << "沿用 DBC 周期" << "";
        // The font size has an ordinary minimum of 12 and must show it as a number, without a text
        // in its place.
        QTest::newRow("no special text") << "NumericDisplay" << "fontSize" << 12 << "" << "";
    }
    void integerRangesAndSpecialTexts()
    {
        QFETCH(QString, widget);
        QFETCH(QString, key);
        QFETCH(int, minimum);
        QFETCH(QString, special);
        QFETCH(QString, suffix);
        Panel panel(R"([{"id":"w","type":")" + widget.toUtf8() + R"("}])");
        panel.select(QStringLiteral("w"));
        const std::unique_ptr<Made> made = make(panel, key);
        auto *spin = qobject_cast<QSpinBox *>(made->editor);
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->specialValueText(), special);
        QCOMPARE(spin->suffix(), suffix);
        QVERIFY(!spin->keyboardTracking());
    }

    // Bounds may be fractional while the editor takes whole numbers, so they have to be rounded
    // inwards.
    void anIntegerRangeIsInsideItsFractionalBounds()
    {
        // No item is set; createEditor() works from the definition and the value alone here.
        PropertyEditor panel;
        PropDef definition = makeIntPropDef(QStringLiteral("n"), QStringLiteral("n"), 0, 0, 1);
        definition.minimum = -0.5;
        definition.maximum = 10.9;
        auto *spin = qobject_cast<QSpinBox *>(panel.createEditor(definition, 4, [](const QJsonValue &) {}));
        // The whole numbers between -0.5 and 10.9 are 0 to 10. Rounding 10.9 to the nearest would
        // give 11 and let in a value above the maximum.
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 10);
        // A number stored as text reads as an integer.
        spin = qobject_cast<QSpinBox *>(panel.createEditor(definition, QStringLiteral(" 7 "), [](const QJsonValue &) {}));
        // The blanks around the digit do not matter either; " 7 " must not fall back to 0.
        QCOMPARE(spin->value(), 7);
    }

    void aDecimalSpinBoxSettingStepsByItsDecimals()
    {
        Panel panel(R"([{"id":"s","type":"SpinBox","properties":{"numberMode":"小数","decimals":3}}])");
        panel.select(QStringLiteral("s"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("singleStep"));
        auto *spin = qobject_cast<QDoubleSpinBox *>(made->editor);
        QVERIFY(spin);
        QCOMPARE(spin->decimals(), 3);
        // Three decimals make the smallest difference the box can show 0.001, and that becomes its
        // step.
        QCOMPARE(spin->singleStep(), 0.001);
        // The minimum is one step as well: a step of 0 would leave the spin box on the canvas
        // without effect.
        QCOMPARE(spin->minimum(), 0.001);
        // In whole-number mode the same settings are integer spin boxes.
        panel.scene.itemById(QStringLiteral("s"))->setProperty(QStringLiteral("numberMode"), QStringLiteral("整数"));
        // numberMode was changed on the item and not through the editor, so the form has to be
        // rebuilt explicitly.
        panel.editor.rebuild();
        // The result of make() is destroyed at the end of this statement, so only the type of the
        // editor is looked at and nothing may be committed through it.
        QVERIFY(qobject_cast<QSpinBox *>(make(panel, QStringLiteral("singleStep"))->editor));
    }

    // `bitField` and `named` say which of the two CAN modes must be offered, the one stored as
    // CAN信号 and the one stored as CAN 信号名称.
    void curveParseModesOfferCanOnlyWithACanCard_data()
    {
        QTest::addColumn<bool>("canCard");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("bitField");
        QTest::addColumn<bool>("named");
        QTest::newRow("no CAN card") << false << "键值匹配" << false << false;
        // A mode in use stays in the list although no card supports it, because the chooser could
        // not show the stored value otherwise. The other CAN mode is not added with it.
        QTest::newRow("no CAN card, but in use") << false << "CAN信号" << true << false;
        // The card sits inside a group box, so looking only at the top-level widgets would miss
        // it.
        QTest::newRow("a CAN card in a group box") << true << "键值匹配" << true << true;
    }
    void curveParseModesOfferCanOnlyWithACanCard()
    {
        QFETCH(bool, canCard);
        QFETCH(QString, current);
        QFETCH(bool, bitField);
        QFETCH(bool, named);
        // The piece ends with a comma because the chart follows it in the same array; without a
        // card it is empty and the array stays valid.
        const QByteArray card = canCard ? QByteArray(R"({"id":"g","type":"GroupBox","children":[{"id":"can","type":"CanConfigCard"}]},)")
                                        : QByteArray();
        Panel panel("[" + card + R"({"id":"c","type":"RealtimeChart"}])");
        panel.select(QStringLiteral("c"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("curveParseMode"), QJsonValue(current));
        auto *modes = qobject_cast<SableQt::ComboBox *>(made->editor);
        QVERIFY(modes);
        const QStringList data = itemData(modes);
        QCOMPARE(data.contains(QStringLiteral("CAN信号")), bitField);
        QCOMPARE(data.contains(QStringLiteral("CAN 信号名称")), named);
        // This entry is shown under a label that differs from the stored text, so the list is
        // searched by data and only then compared by label.
        if (bitField)
            QCOMPARE(modes->itemText(data.indexOf(QStringLiteral("CAN信号"))), QStringLiteral("CAN 按位取值"));
        QCOMPARE(comboCurrentValue(modes), current);
    }

    // All three keys get the same chooser class; what it offers depends on the mode, which the
    // factory picks by key. The enum is stored as int so that QFETCH needs no registered type.
    void theConnectionChooserFollowsTheKey_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("mode");
        QTest::newRow("command target") << "PushButton" << "commandTargetId" << int(ConnectionSourceEdit::CommandTarget);
        QTest::newRow("listen source") << "CanMonitor" << "sourceCardId" << int(ConnectionSourceEdit::SourceFilter);
        QTest::newRow("curve source") << "RealtimeChart" << "curveSourceCardId" << int(ConnectionSourceEdit::BindingSource);
    }
    void theConnectionChooserFollowsTheKey()
    {
        QFETCH(QString, widget);
        QFETCH(QString, key);
        QFETCH(int, mode);
        Panel panel(R"([{"id":"w","type":")" + widget.toUtf8() + R"("}])");
        panel.select(QStringLiteral("w"));
        const std::unique_ptr<Made> made = make(panel, key);
        // A null result covers both a missing editor and one of another class.
        auto *chooser = dynamic_cast<ConnectionSourceEdit *>(made->editor);
        QVERIFY(chooser);
        QCOMPARE(chooser->mode(), mode);
        // Only the presence of a route filter is checked, not what it lets through.
        QVERIFY(chooser->routeFilter().has_value());
    }

    // `validated` says whether the line has a validator at all; the tests further up check what
    // validators accept.
    void textLinesGetTheirHints_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("validated");
        // An empty minimum means no limit, which is what the hint tells the user, and the line
        // takes free text.
        QTest::newRow("input minimum") << "LineEdit" << "inputMin" << "留空时不限" << false;
        QTest::newRow("input hint") << "LineEdit" << "inputHint" << "可填写允许范围或输入说明" << false;
        QTest::newRow("switch on value") << "ToggleSwitch" << "onValue" << "输入数字" << true;
        // The value is optional but has to be a number when given, so this line has both a hint
        // for the empty case and a validator.
        QTest::newRow("switch off feedback") << "ToggleSwitch" << "offFeedbackValue" << "留空时其余值为关" << true;
    }
    void textLinesGetTheirHints()
    {
        QFETCH(QString, widget);
        QFETCH(QString, key);
        QFETCH(QString, placeholder);
        QFETCH(bool, validated);
        Panel panel(R"([{"id":"w","type":")" + widget.toUtf8() + R"("}])");
        panel.select(QStringLiteral("w"));
        const std::unique_ptr<Made> made = make(panel, key);
        auto *edit = qobject_cast<QLineEdit *>(made->editor);
        QVERIFY(edit);
        QCOMPARE(edit->placeholderText(), placeholder);
        QCOMPARE(edit->validator() != nullptr, validated);
    }

    // The check has to run twice: when the editor is made with a stored expression and again with
    // each change of the text.
    void aSendValueExpressionIsCheckedAsTyped()
    {
        Panel panel(R"([{"id":"s","type":"LineEdit","properties":{"commandMode":"HEX"}}])");
        panel.select(QStringLiteral("s"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("sendValueExpression"), QJsonValue(QStringLiteral("x * 2")));
        auto *edit = qobject_cast<SableQt::LineEdit *>(made->editor);
        QVERIFY2(edit, made->editor ? made->editor->metaObject()->className() : "none");
        QCOMPARE(edit->objectName(), QStringLiteral("sendValueExpression"));
        // Nothing has been typed yet, so the error comes from the stored "x * 2" alone.
        QVERIFY(edit->isError());
        // The tool tip explains the error, so it has to come and go together with the error state.
        QVERIFY(!edit->toolTip().isEmpty());
        // `value` is the name under which an expression reaches the number to send, and calls such
        // as round() are allowed, so this text clears the error.
        edit->setText(QStringLiteral("round(value * 100)"));
        QVERIFY(!edit->isError());
        QVERIFY(edit->toolTip().isEmpty());
    }

    // The button shows the colour that the text names, so the two must not drift apart while the
    // text is being edited.
    void aColourSwatchFollowsItsText()
    {
        Panel panel(R"([{"id":"n","type":"NumericDisplay"}])");
        panel.select(QStringLiteral("n"));
        const std::unique_ptr<Made> made = make(panel, QStringLiteral("unknownColor"), QJsonValue(QStringLiteral("#ff0000")));
        auto *edit = made->editor->findChild<QLineEdit *>();
        auto *button = made->editor->findChild<SableQt::ToolButton *>();
        QVERIFY(edit && button);
        QCOMPARE(button->accessibleName(), QStringLiteral("选择颜色"));
        // The icon is fetched anew on each call because it changes with the text. The pixel in the
        // middle of 24 by 24 lies away from any frame.
        const auto centre = [button] { return button->icon().pixmap(24, 24).toImage().pixelColor(12, 12); };
        QCOMPARE(centre(), QColor(Qt::red));
        edit->setText(QStringLiteral("no colour"));
        // A text that names no colour gives a transparent swatch; keeping red would show a colour
        // that is no longer entered.
        QCOMPARE(centre().alpha(), 0);
        edit->setText(QStringLiteral("#0000ff"));
        QCOMPARE(centre(), QColor(Qt::blue));
    }

    // Both rows get a line with a button inside a container, but only the point map has an object
    // name and a clear button.
    void fileRowsCarryAFolderButton_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("key");
        QTest::newRow("image") << "ImageDisplay" << "imagePath";
        QTest::newRow("point map") << "TcpConfigCard" << "modbusMapFile";
    }
    void fileRowsCarryAFolderButton()
    {
        QFETCH(QString, widget);
        QFETCH(QString, key);
        Panel panel(R"([{"id":"w","type":")" + widget.toUtf8() + R"("}])");
        panel.select(QStringLiteral("w"));
        const std::unique_ptr<Made> made = make(panel, key);
        // make() returns a null editor for an unknown key, so this separates a wrong row from a
        // wrong editor.
        QVERIFY2(made->editor, "the type has no such property");
        auto *edit = made->editor->findChild<SableQt::LineEdit *>();
        QVERIFY(edit);
        QVERIFY(made->editor->findChild<QToolButton *>());
        const bool map = key == QLatin1String("modbusMapFile");
        QCOMPARE(edit->objectName() == QLatin1String("modbusMapFile"), map);
        QCOMPARE(edit->isClearButtonEnabled(), map);
        edit->setText(QStringLiteral("maps/a.mbmap.json"));
        // The path is committed as it was typed; the file does not have to exist.
        QCOMPARE(made->commits.constLast().toString(), QStringLiteral("maps/a.mbmap.json"));
    }

    // A text longer than its editor holds is shown in part, read-only, with a note: an edit
    // of the part would store the text cut. One that fits is edited whole. The item keeps its
    // text whatever the panel shows.
    void aTextPastItsEditorIsShownInPartReadOnly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        // One character outside the basic plane, which QString stores as two units, a high and a
        // low surrogate.
        const QString pair = QStringLiteral("\U0001F600");
        // 32767 is the default maximum length of a QLineEdit. A longer text would be cut when it
        // is set, and the next edit would store the cut version.
        QTest::newRow("a line that fits") << "Label" << "text" << QString(32767, QLatin1Char('a')) << true;
        QTest::newRow("a line one longer") << "Label" << "text" << QString(32768, QLatin1Char('a')) << false;
        // 20000 characters are 40000 units, so the text is too long for the line although its
        // number of characters is not. It also tests where the shown part is cut.
        QTest::newRow("a line of pairs") << "Label" << "text" << pair.repeated(20000) << false;
        // 3 << 20 is 3145728 characters, far more than an editor should have to lay out.
        QTest::newRow("megabytes of a button") << "PushButton" << "text" << QString(3 << 20, QChar(0x4E2D)) << false;
        // 40000 characters would be too many for a line, but a text block has a higher limit.
        QTest::newRow("a text block that fits") << "NumericDisplay" << "textList" << QString(40000, QLatin1Char('b'))
                                                << true;
        // 1 << 20 is 1048576, so this text is one character past what a block still edits whole.
        QTest::newRow("a text block past its editor") << "NumericDisplay" << "textList"
                                                      << QString((1 << 20) + 1, QLatin1Char('b')) << false;
    }
    void aTextPastItsEditorIsShownInPartReadOnly()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, fits);
        const QJsonArray widgets{QJsonObject{{"id", "w1"}, {"type", type}, {"properties", QJsonObject{{key, text}}}}};
        Panel panel(QJsonDocument(widgets).toJson(QJsonDocument::Compact));
        CanvasItem *item = panel.select(QStringLiteral("w1"));
        QVERIFY(item);
        const std::unique_ptr<Made> made = make(panel, key);
        QWidget *editor = made->editor;
        QVERIFY(editor);
        const bool block = key == QLatin1String("textList");
        if (fits) {
            // The first character is replaced and the length kept, so the edited text still fits,
            // and a cut at the end would show up in the comparison.
            const QString edited = QStringLiteral("c") + text.mid(1);
            if (block) {
                auto *edit = qobject_cast<QPlainTextEdit *>(editor);
                QVERIFY(edit);
                QCOMPARE(edit->toPlainText(), text);
                edit->setPlainText(edited);
            } else {
                auto *edit = qobject_cast<QLineEdit *>(editor);
                QVERIFY(edit);
                QCOMPARE(edit->text(), text);
                edit->setText(edited);
            }
            QVERIFY(!made->commits.isEmpty());
            QCOMPARE(made->commits.constLast().toString(), edited);
            // The remaining checks apply only to a text shown in part.
            return;
        }
        // Instead of a plain editor the factory returns a container, which holds the read-only
        // view and the note.
        QCOMPARE(editor->objectName(), QStringLiteral("partialText"));
        QString shown;
        if (block) {
            auto *view = editor->findChild<QPlainTextEdit *>(QStringLiteral("partialTextView"));
            QVERIFY(view && view->isReadOnly());
            shown = view->toPlainText();
        } else {
            auto *view = editor->findChild<QLineEdit *>(QStringLiteral("partialTextView"));
            QVERIFY(view && view->isReadOnly());
            shown = view->text();
            // Typing reaches nothing.
            view->setFocus();
            // The key goes to a read-only view; the check that nothing was committed follows at
            // the end.
            QTest::keyClicks(view, QStringLiteral("z"));
        }
        // At most 2000 units of the text are shown, followed by an ellipsis, U+2026, which makes
        // 2001.
        QVERIFY2(shown.size() <= 2001 && shown.endsWith(QChar(0x2026)), qPrintable(QString::number(shown.size())));
        // Without the ellipsis the rest must be an unchanged beginning of the stored text.
        const QString head = shown.chopped(1);
        QVERIFY(!head.isEmpty() && text.startsWith(head));
        // A cut after a high surrogate would split a pair and leave half a character at the end;
        // the row of pairs is there for this check.
        QVERIFY(!head.back().isHighSurrogate());
        const auto *note = editor->findChild<QLabel *>(QStringLiteral("partialTextNote"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("文本过长，无法在此编辑：这里只显示开头，完整文本仍保存在工程中。"));
        QVERIFY(made->commits.isEmpty());
        // The item has to keep the whole text, not the part on view.
        QCOMPARE(item->property(key).toString(), text);
    }

    // An undo or redo that brings a text past its editor builds the form again rather than
    // putting the text into the editor that held the shorter one.
    void aTextGrownPastItsEditorIsNotShownInPlace()
    {
        Panel panel(R"([{"id":"w1","type":"Label","properties":{"text":"short"}}])");
        CanvasItem *item = panel.select(QStringLiteral("w1"));
        // The starting point is an ordinary line edit, which could not hold the longer text that
        // follows.
        QVERIFY(qobject_cast<QLineEdit *>(panel.editorOf(QStringLiteral("text"))));
        // The state before the change is kept because keepForm() needs it to see what differs from
        // the item now.
        const QJsonObject before = item->ownJson();
        // The order imitates an undo: the editor releases the item, the item changes behind its
        // back, and then the old form is offered for reuse.
        panel.editor.releaseItem();
        const QString text(40000, QLatin1Char('a'));
        item->setProperty(QStringLiteral("text"), text);
        // False means that the form cannot be reused, so the caller has to build a new one with
        // setItem(), as the next line does.
        QVERIFY(!panel.editor.keepForm(item, before));
        panel.editor.setItem(item);
        QCOMPARE(panel.editorOf(QStringLiteral("text"))->objectName(), QStringLiteral("partialText"));
        QCOMPARE(item->property(QStringLiteral("text")).toString(), text);
    }

    void smallBuilders()
    {
        SableQt::ComboBox *filter = createFunctionCodeFilterBox(nullptr, 3);
        // Function code 3 belongs to the fixed entries, so the list has its usual five.
        QCOMPARE(filter->count(), 5);
        QCOMPARE(filter->currentData().toInt(), 3);
        // The box was made without a parent, so the test has to delete it.
        delete filter;
        filter = createFunctionCodeFilterBox(nullptr, 7);
        // 7 is not among the fixed entries, so a sixth is added for it; otherwise the filter could
        // not show what it is set to.
        QCOMPARE(filter->count(), 6);
        QCOMPARE(filter->currentText(), QStringLiteral("功能码 7"));
        QCOMPARE(filter->currentData().toInt(), 7);
        delete filter;
        QVERIFY(isCanTransportName(QStringLiteral("ISO-TP")));
        QVERIFY(isCanTransportName(QStringLiteral("GB/T 27930")));
        // The entry for "off" sits among the transport choices but is no transport.
        QVERIFY(!isCanTransportName(QStringLiteral("关闭")));
        // As a validator the pattern must cover the whole text.
        const auto whole = [](const char *text) {
            // match() searches anywhere in the text and would find the 0 in "0x10". Start and
            // length are compared so that only a match of the whole text counts, as for a
            // validator.
            const QRegularExpressionMatch match = numberRegex().match(QString::fromLatin1(text));
            return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == int(qstrlen(text));
        };
        // A sign, a missing digit on either side of the point and an exponent in upper or lower
        // case are all allowed.
        for (const char *number : {"1", "-2.5", "+.5", "3.", "1e-3", "2E+10"})
            QVERIFY2(whole(number), number);
        // Each of these lacks something or has too much: "1e" has no exponent digits, so at best
        // its "1" matches, one character of two.
        for (const char *notNumber : {"e3", ".", "1e", "--1", "0x10"})
            QVERIFY2(!whole(notNumber), notNumber);
    }
};

QTEST_MAIN(TestEditorFactory)
#include "tst_editorfactory.moc"
