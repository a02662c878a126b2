// The row rules pass over the send rows: which rows a widget's command shows, the captions,
// placeholders and special texts they carry, the transmit field chooser, and refills that
// leave an open chooser and typed text alone and never reach a commit.
#include "core/catalog/widgetmeta.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/property/propertylookups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <optional>

#include "common/englishtable.h"
#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// HEX template t1: AA | temp (uint16, required) | mode (uint8) | sum | 0D.
const QByteArray kPumpTemplates = R"({"t1":{"name":"Pump","parser":"hex","sample":"","parserConfig":{
    "header":"AA","footer":"0D","checksum":"和校验","checksumStart":0,
    "fields":[["temp",0,2,"uint16"],["mode",2,1,"uint8"]],"sendRequiredFields":["temp"]}}})";

// Returns the editor itself when it is a line edit, otherwise the first one found among its
// descendants, so composite editors can be asked for their placeholder too. A null editor or one
// with no line edit gives null, which the caller has to handle.
QLineEdit *lineEditOf(QWidget *editor)
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit;
    return editor ? editor->findChild<QLineEdit *>() : nullptr;
}

// One expectation "verb:key[=text]" against the panel; empty when it holds.
QString check(const Panel &panel, const QString &expectation)
{
    // An expectation is cut at its first colon and then at the first equals sign.
    // "special:sendIntervalMs=单次发送" gives the verb special, the key sendIntervalMs and the text
    // 单次发送; "show:mbBit" gives the key mbBit and an empty text.
    const QString verb = expectation.section(QLatin1Char(':'), 0, 0);
    const QString rest = expectation.section(QLatin1Char(':'), 1);
    const QString key = rest.section(QLatin1Char('='), 0, 0);
    // The section runs to the end of the string, so a text that holds a further equals sign is
    // compared whole.
    const QString text = rest.section(QLatin1Char('='), 1);
    const bool registered = panel.editor.rows.contains(key);
    QString have;
    if (verb == QLatin1String("show")) {
        if (registered && panel.shows(key))
            return QString();
        // Falls through to the comparison at the end. A show expectation carries no text, so this
        // non-empty word can't match and becomes the reason in the message, telling a row that is
        // present but hidden from one that was never registered.
        have = registered ? QStringLiteral("hidden") : QStringLiteral("no row");
    } else if (verb == QLatin1String("hide")) {
        // A row the form does not have is hidden as well.
        if (!panel.shows(key))
            return QString();
        have = QStringLiteral("shown");
    } else if (verb == QLatin1String("label")) {
        have = panel.labelText(key);
    } else if (verb == QLatin1String("placeholder")) {
        const QLineEdit *edit = lineEditOf(panel.editorOf(key));
        have = edit ? edit->placeholderText() : QStringLiteral("no line edit");
    } else if (verb == QLatin1String("special")) {
        const auto *spin = qobject_cast<QSpinBox *>(panel.editorOf(key));
        // Reads the text a spin box displays in place of its minimum value. It is compared
        // whatever the current value is.
        have = spin ? spin->specialValueText() : QStringLiteral("no spin box");
    } else if (verb == QLatin1String("items")) {
        const auto *combo = qobject_cast<SableQt::ComboBox *>(panel.editorOf(key));
        QStringList texts;
        // The combo is tested in the loop condition, so a null one adds nothing. Disabled entries
        // get the suffix " (off)", which lets one string check the order, the captions and the
        // enabled state together, as in "mode · uint8|gone（字段不可用） (off)".
        for (int i = 0; combo && i < combo->count(); ++i)
            texts << combo->itemText(i) + (combo->items().at(i).isEnabled ? QString() : QStringLiteral(" (off)"));
        have = combo ? texts.join(QLatin1Char('|')) : QStringLiteral("no combo box");
    } else if (verb == QLatin1String("current")) {
        const auto *combo = qobject_cast<SableQt::ComboBox *>(panel.editorOf(key));
        have = combo ? combo->currentText() : QStringLiteral("no combo box");
    }
    // Both values go into a single arg call, so a percent sign inside the expectation is not taken
    // for a placeholder when the second one is filled in.
    return have == text ? QString() : QStringLiteral("%1: have \"%2\"").arg(expectation, have);
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once per table row. Each run builds its own
// Panel, so no row depends on what an earlier one left behind.
class TestRowRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test slot, so the three calls take effect before the
    // first Panel is built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    void sendRows_data()
    {
        // The widget is a single JSON object without an id, which sendRows() adds. The
        // expectations use the verbs of check(), and a case lists just the rows it is about.
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QStringList>("expected");

        // A push button edits its command through its input list: the command rows stay hidden.
        QTest::newRow("text button")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"文本"}})")
            << QStringList{"hide:command", "hide:commandNewline", "hide:commandTemplate", "show:commandInputs",
                           "hide:mbSlave", "hide:canId", "hide:releaseCommand", "show:sendIntervalMs",
                           "special:sendIntervalMs=单次发送", "show:confirmBeforeSend", "show:triggerMode",
                           "show:commandTargetId", "show:sendPreview", "show:waitForReply", "hide:replySuccess"};
        // A button held to jog also sends on release, so it gets a row for the release content.
        // The interval and the confirmation rows go away in this trigger mode, although the plain
        // text button above shows both sendIntervalMs and confirmBeforeSend.
        QTest::newRow("text button held to jog")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"文本","triggerMode":"按住点动"}})")
            << QStringList{"show:releaseCommand", "label:releaseCommand=松开发送内容", "hide:sendIntervalMs",
                           "hide:confirmBeforeSend", "hide:showSendConfirmationDetails"};
        // The same releaseCommand row serves text and Modbus, but its caption follows the mode:
        // 松开发送内容 for text, 松开值 for a register write. With no bit chosen, the release writes a
        // value and the bit action for the release stays hidden.
        QTest::newRow("Modbus 06 button held to jog releases a value")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","triggerMode":"按住点动",
                "mbFunc":"06 写单寄存器"}})")
            << QStringList{"show:releaseCommand", "label:releaseCommand=松开值", "hide:mbValue", "hide:releaseMbBitAction"};
        // With mbBit at 3 the write concerns one bit, so an action on that bit replaces the
        // release value, and the data type and register order, which describe whole registers, are
        // hidden.
        QTest::newRow("Modbus 06 button on bit 3 held to jog")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","triggerMode":"按住点动",
                "mbFunc":"06 写单寄存器","mbBit":3}})")
            << QStringList{"show:mbBit", "show:mbBitAction", "show:releaseMbBitAction", "hide:releaseCommand",
                           "hide:mbValue", "hide:mbDataType", "hide:mbRegOrder"};
        QTest::newRow("S7 button held to jog")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"S7","triggerMode":"按住点动"}})")
            << QStringList{"show:releaseCommand", "label:releaseCommand=松开值", "hide:command", "hide:mbSlave"};
        // The bit row stays visible while no bit is set, since that is where one is chosen. The
        // action rows depend on a chosen bit, and the data type comes back because the whole
        // register is written.
        QTest::newRow("Modbus 06 button on the whole register")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"06 写单寄存器"}})")
            << QStringList{"show:mbBit", "hide:mbBitAction", "hide:releaseMbBitAction", "show:mbDataType", "hide:mbValue"};
        // A float32 takes 32 bits, which is two 16-bit registers, so the order of the registers
        // has to be chosen. The next case is its counterpart: a uint16 fits into one register and
        // there is nothing to order.
        QTest::newRow("Modbus 16 of float32")
            << QByteArray(R"({"type":"Slider","properties":{"sendOnChange":true,"commandMode":"Modbus",
                "mbFunc":"16 写多个寄存器","mbDataType":"float32"}})")
            << QStringList{"show:mbDataType", "show:mbRegOrder", "show:mbSlave",
                           "show:mbAddress", "hide:command"};
        QTest::newRow("Modbus 16 of uint16 needs no register order")
            << QByteArray(R"({"type":"Slider","properties":{"sendOnChange":true,"commandMode":"Modbus",
                "mbFunc":"16 写多个寄存器","mbDataType":"uint16"}})")
            << QStringList{"show:mbDataType", "hide:mbRegOrder"};
        // sendOnChange is the gate for the whole send group here: with it off even commandMode is
        // hidden, although a mode is stored in the properties.
        QTest::newRow("a slider that does not send")
            << QByteArray(R"({"type":"Slider","properties":{"sendOnChange":false,"commandMode":"Modbus"}})")
            << QStringList{"hide:mbSlave", "hide:mbValue", "hide:commandMode", "hide:commandTargetId"};
        // The reply placeholders depend on the mode. This case and the two after it compare them
        // in full: the CAN texts are bare examples, while the HEX and text ones add what leaving
        // the field empty means. The reply id row belongs to CAN, and the HEX case checks that it
        // is hidden there.
        QTest::newRow("CAN line waiting for a reply")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputOnly":false,"commandMode":"CAN","waitForReply":true}})")
            << QStringList{"show:replyCanId", "placeholder:replyCanId=如 7E8", "placeholder:replySuccess=如 62 F1 90",
                           "placeholder:replyFailure=如 7F 22", "show:canId", "show:canFd", "show:canCycle",
                           "show:dataType", "show:canWriteSignal", "hide:commandNewline", "show:transmitFormat"};
        QTest::newRow("HEX line waiting for a reply")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputOnly":false,"commandMode":"HEX","waitForReply":true}})")
            << QStringList{"hide:replyCanId", "show:replySuccess", "show:replyTimeoutMs",
                           "placeholder:replySuccess=如 AA 55 00，留空则收到任意回复即成功",
                           "placeholder:replyFailure=如 AA 55 FF，留空则不判定失败", "show:frameHeader",
                           "show:dataType", "hide:canWriteSignal", "show:transmitFormat"};
        QTest::newRow("text line waiting for a reply")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputOnly":false,"commandMode":"文本","waitForReply":true}})")
            << QStringList{"placeholder:replySuccess=如 OK，留空则收到任意回复即成功",
                           "placeholder:replyFailure=如 ERR，留空则不判定失败", "hide:transmitFormat"};
        // A uint8 is a single byte, so a byte order would have no effect. The int16 in the next
        // case has two bytes and brings the row back.
        QTest::newRow("HEX byte needs no byte order")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputOnly":false,"commandMode":"HEX","dataType":"uint8"}})")
            << QStringList{"show:dataType", "hide:byteOrder", "hide:triggerMode"};
        // The {value} mark in the template is what makes the value expression row useful. The case
        // after this one has no template and an ASCII value, and hides both the expression and the
        // byte order.
        QTest::newRow("HEX value placed by a template")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputOnly":false,"commandMode":"HEX","dataType":"int16",
                "commandTemplate":"AA {value} 55"}})")
            << QStringList{"show:byteOrder", "show:sendValueExpression"};
        QTest::newRow("HEX value not placed")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputOnly":false,"commandMode":"HEX","dataType":"ASCII"}})")
            << QStringList{"hide:sendValueExpression", "hide:byteOrder"};
        // A parameter name takes the line edit out of sending, even with a HEX mode stored and
        // inputOnly not set. The rows for the mode, the target, the preview, the reply and the
        // confirmation all have to follow.
        QTest::newRow("line edit with a parameter sends nothing")
            << QByteArray(R"({"type":"LineEdit","properties":{"parameterName":"Speed","commandMode":"HEX"}})")
            << QStringList{"hide:commandMode", "hide:commandTargetId", "hide:sendPreview", "hide:command",
                           "hide:dataType", "hide:waitForReply", "hide:sendIntervalMs", "hide:confirmBeforeSend"};
        QTest::newRow("line edit only for input")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputOnly":true}})")
            << QStringList{"hide:commandMode", "hide:sendPreview", "show:inputOnly"};
        // A bit inside a holding register needs a bit number next to the address. A coil is a
        // single bit by itself, so the next case hides mbBit and keeps the rest of the switch
        // settings.
        QTest::newRow("toggle in Modbus on a holding register bit")
            << QByteArray(R"({"type":"ToggleSwitch","properties":{"commandMode":"Modbus","mbArea":"保持寄存器位"}})")
            << QStringList{"show:mbBit", "show:modbusSwitchWrite", "hide:effectiveWriteTarget",
                           // Only "device feedback" to choose: no Modbus point to write.
                           "hide:writeDevicePoint"};
        QTest::newRow("toggle in Modbus on a coil")
            << QByteArray(R"({"type":"ToggleSwitch","properties":{"commandMode":"Modbus","mbArea":"线圈"}})")
            << QStringList{"hide:mbBit", "show:modbusSwitchWrite"};
        // In text mode the two states of the toggle are sent as separate commands, so the on and
        // off rows take the place of the Modbus write setting.
        QTest::newRow("toggle in text mode")
            << QByteArray(R"({"type":"ToggleSwitch","properties":{"commandMode":"文本"}})")
            << QStringList{"hide:modbusSwitchWrite", "show:onCommand", "show:offCommand", "hide:writeDevicePoint"};
        QTest::newRow("notification switched on")
            << QByteArray(R"({"type":"ToggleSwitch","properties":{"notify":true}})")
            << QStringList{"show:notifyTitle", "show:notifyContent", "show:notifyDuration"};
        QTest::newRow("notification off")
            << QByteArray(R"({"type":"ToggleSwitch","properties":{"notify":false}})")
            << QStringList{"hide:notifyTitle", "hide:notifyType"};
        // The list starts with the whole frame entry, then has the fields of t1 in template order:
        // temp is in sendRequiredFields and gets the mark 必填, mode does not. The stored name
        // "gone" is not a field of t1, so it is appended as a disabled entry and stays current,
        // which keeps the lost choice in sight instead of showing another field as chosen.
        QTest::newRow("a transmit field the template lost")
            << QByteArray(R"({"type":"DataSendCard","properties":{"commandMode":"HEX","sendFrameTemplateId":"t1",
                "sendFrameField":"gone"}})")
            << QStringList{"show:sendFrameField",
                           "items:sendFrameField=整段 HEX|temp（必填） · uint16|mode · uint8|gone（字段不可用） (off)",
                           "current:sendFrameField=gone（字段不可用）", "hide:sendValueExpression", "hide:commandTemplate",
                           "hide:frameHeader"};
        // The template already gives temp the type uint16, so the card does not offer a data type
        // or a byte order of its own.
        QTest::newRow("a transmit field the template has")
            << QByteArray(R"({"type":"DataSendCard","properties":{"commandMode":"HEX","sendFrameTemplateId":"t1",
                "sendFrameField":"temp"}})")
            << QStringList{"current:sendFrameField=temp（必填） · uint16", "hide:dataType", "hide:byteOrder"};
        // The chooser lists the fields of a template, so without sendFrameTemplateId it has
        // nothing to offer and the row is hidden.
        QTest::newRow("no template, no transmit field")
            << QByteArray(R"({"type":"DataSendCard","properties":{"commandMode":"HEX"}})")
            << QStringList{"hide:sendFrameField", "show:transmitFormat"};
    }
    void sendRows()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QStringList, expected);
        QJsonObject object = paneltest::object(widget);
        // The table rows carry no id, and the panel selects by id, so each widget gets the fixed
        // id "w" before it is wrapped into the one-element array that Panel takes.
        object.insert(QStringLiteral("id"), QStringLiteral("w"));
        Panel panel(QJsonDocument(QJsonArray{object}).toJson());
        // The templates and the logic are put in place before select(), so the rows built for the
        // selection can look up t1 and the point Speed. Setting them after it would leave the
        // chooser cases to a form that was filled without the template.
        panel.project.frameTemplates = paneltest::object(kPumpTemplates);
        panel.project.logic = paneltest::object(R"({"points":[{"name":"Speed","initialValue":1}]})");
        QVERIFY(panel.select(QStringLiteral("w")));
        // Mismatches are gathered and reported together, so one run names every row that is wrong
        // for this widget rather than stopping at the first.
        QStringList wrong;
        for (const QString &expectation : expected) {
            const QString problem = check(panel, expectation);
            if (!problem.isEmpty())
                wrong << problem;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
    }

    void connectionProblems_data()
    {
        // Unlike sendRows, a case here holds the whole widget array, because the result depends on
        // the other cards in the project. The widget under test has the id "w" in each case.
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QStringList>("expected");
        const QByteArray serial = R"({"id":"ser","type":"SerialConfigCard"})";
        const QByteArray serial2 = R"({"id":"ser2","type":"SerialConfigCard"})";
        QTest::newRow("one serial card, nothing to choose")
            << "[" + serial + R"(,{"id":"w","type":"PushButton","properties":{"commandMode":"文本"}}])"
            << QStringList{"hide:commandEndpoint", "hide:commandEndpointProblem", "hide:commandEndpointConfigure"};
        // The stored target is the serial card, which has no sub-channels, so the text CAN1 is
        // rejected: the message appears and the line edit for the sub-channel is marked as an
        // error.
        QTest::newRow("a sub-channel the serial card cannot take")
            << "[" + serial + R"(,{"id":"w","type":"PushButton","properties":{"commandMode":"文本",
                "commandTargetId":"ser","commandEndpoint":"CAN1"}}])"
            << QStringList{"show:commandEndpoint", "show:commandEndpointProblem",
                           "problem:commandEndpointProblem=当前连接或模式不支持子通道。清空此项，或重新选择连接。",
                           "error:commandEndpoint=1"};
        // Two serial cards both match the text command and no target is stored. The message asks
        // for a choice, but the sub-channel edit is not marked, because its own content is not
        // what is wrong.
        QTest::newRow("two cards and no choice")
            << "[" + serial + "," + serial2 + R"(,{"id":"w","type":"PushButton","properties":{"commandMode":"文本"}}])"
            << QStringList{"show:commandEndpointProblem", "problem:commandEndpointProblem=有多个匹配的连接，请明确选择。",
                           "error:commandEndpoint=0"};
        // Naming ser2 settles the choice. The label must be emptied as well as hidden, so no old
        // message is left in it.
        QTest::newRow("two cards, one chosen")
            << "[" + serial + "," + serial2 + R"(,{"id":"w","type":"PushButton","properties":{"commandMode":"文本",
                "commandTargetId":"ser2"}}])"
            << QStringList{"hide:commandEndpointProblem", "problem:commandEndpointProblem="};
        // Two cards and a stored sub-channel would both give cause for a message on a sending
        // widget. This line edit is for input only, so neither is looked at.
        QTest::newRow("a widget that does not send checks nothing")
            << "[" + serial + "," + serial2 + R"(,{"id":"w","type":"LineEdit","properties":{"inputOnly":true,
                "commandEndpoint":"x"}}])"
            << QStringList{"hide:commandEndpoint", "hide:commandEndpointProblem", "error:commandEndpoint=0"};
    }
    void connectionProblems()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QStringList, expected);
        Panel panel(widgets);
        QVERIFY(panel.select(QStringLiteral("w")));
        QStringList wrong;
        for (const QString &expectation : expected) {
            // The key and the text are cut out in the same way as in check(), since the verbs
            // problem and error are handled here and the others are passed on to it.
            const QString key = expectation.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
            const QString text = expectation.section(QLatin1Char('='), 1);
            QString problem;
            if (expectation.startsWith(QLatin1String("problem:"))) {
                // The label text is compared whether or not the row is visible, which lets
                // "problem:commandEndpointProblem=" demand an empty text on a hidden row.
                auto *label = qobject_cast<QLabel *>(panel.editorOf(key));
                const QString have = label ? label->text() : QStringLiteral("no label");
                if (have != text)
                    problem = QStringLiteral("%1: have \"%2\"").arg(expectation, have);
            } else if (expectation.startsWith(QLatin1String("error:"))) {
                auto *edit = qobject_cast<SableQt::LineEdit *>(panel.editorOf(key));
                // The text "1" expects the error mark and any other text expects none. A missing
                // line edit fails in both cases, so "error:commandEndpoint=0" also requires that a
                // hidden row still has its editor, whereas a plain hide accepts a row that is not
                // there.
                if (!edit || edit->isError() != (text == QLatin1String("1")))
                    problem = expectation;
            } else {
                problem = check(panel, expectation);
            }
            if (!problem.isEmpty())
                wrong << problem;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
    }

    void theRulesNeverWrite()
    {
        // Both widgets store a choice that their chooser can't offer: "x" on a Modbus button
        // without a template, and "gone", which t1 does not have. A pass that wrote back what its
        // combo box shows would change exactly these values.
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"06 写单寄存器",
            "mbBit":3,"sendFrameField":"x"}},{"id":"d","type":"DataSendCard","properties":{"commandMode":"HEX",
            "sendFrameTemplateId":"t1","sendFrameField":"gone"}}])");
        panel.project.frameTemplates = paneltest::object(kPumpTemplates);
        for (const QString &id : {QStringLiteral("b"), QStringLiteral("d")}) {
            CanvasItem *item = panel.select(id);
            // The copy and the spy are made after select(), so the comparison covers the two
            // updateRows() calls below and nothing the selection did. The second call runs over
            // rows the first has already adjusted.
            const QJsonObject before = item->properties();
            QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
            panel.editor.updateRows();
            panel.editor.updateRows();
            QCOMPARE(item->properties(), before);
            QCOMPARE(modified.size(), 0);
        }
    }

    void aConditionComparesJsonValues_data()
    {
        // One property, extra, is visible when mode is the text "1". The cases vary the JSON type
        // of the stored value and the inversion, because a comparison through strings would treat
        // 1 and "1" as equal.
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<bool>("visible");
        QTest::newRow("the text \"1\"") << QJsonValue("1") << false << true;
        QTest::newRow("the number 1 is not \"1\"") << QJsonValue(1) << false << false;
        // The number 1 does not match the text "1", so the plain condition is false and the
        // inverted one is true. The next case is the reverse: a match that the inversion hides.
        QTest::newRow("the number 1, inverted") << QJsonValue(1) << true << true;
        QTest::newRow("\"1\", inverted") << QJsonValue("1") << true << false;
        QTest::newRow("unset") << QJsonValue(QJsonValue::Undefined) << false << false;
    }
    void aConditionComparesJsonValues()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, invert);
        QFETCH(bool, visible);
        WidgetMeta meta;
        PropDef mode = makePropDef(QStringLiteral("mode"), QStringLiteral("mode"), QString());
        PropDef shown = makePropDef(QStringLiteral("extra"), QStringLiteral("extra"), QString());
        shown.visibleWhenKey = QStringLiteral("mode");
        shown.visibleWhenValues = {QJsonValue(QStringLiteral("1"))};
        shown.visibleWhenNot = invert;
        meta.props = {mode, shown};
        QJsonObject properties;
        // An undefined value stands for a property that is not stored, so the key is left out of
        // the object. The condition then has nothing that equals "1" and the row is hidden.
        if (!stored.isUndefined())
            properties.insert(QStringLiteral("mode"), stored);
        QCOMPARE(meta.isPropVisible(shown, properties), visible);
    }

    // A new push button switched to Modbus in the panel, as a user does it: the form is built
    // again for the mode and every row the mode shows gets a place of its own, the function code
    // among them, in Chinese and in English (the longer labels wrap).
    void aButtonSwitchedToModbusShowsEveryRowWhole_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void aButtonSwitchedToModbusShowsEveryRowWhole()
    {
        QFETCH(bool, english);
        // The table is built before the panel so that the captions are made while it is loaded,
        // and as an earlier local it is destroyed after the panel. It stays empty in the Chinese
        // case.
        std::optional<vtltest::EnglishTable> table;
        if (english) {
            table.emplace();
            QVERIFY(table->loaded());
        }
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{}}])");
        // The checks at the end are about geometry, so the editor gets a fixed size and is really
        // shown. Without an exposed window the label heights and positions would not be those of a
        // finished layout.
        panel.editor.resize(360, 900);
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.select(QStringLiteral("b"));
        QTest::qWait(20);
        auto *mode = panel.editorAs<SableQt::ComboBox>(QStringLiteral("commandMode"));
        QVERIFY(mode);
        QVERIFY(mode->findText(QStringLiteral("Modbus")) >= 0);
        // Choosing the entry through the combo box takes the same way as a user's choice. The
        // property is compared right after it, with no event loop in between, so the write has to
        // happen at once even though the form follows later.
        mode->setCurrentIndex(mode->findText(QStringLiteral("Modbus")));
        QCOMPARE(panel.scene.itemById(QStringLiteral("b"))->property(QStringLiteral("commandMode")).toString(),
                 QStringLiteral("Modbus"));
        // The form is built again for the mode from the event loop.
        QTest::qWait(100);
        // Rows are looked up by key again after the wait. The mode pointer from above belongs to
        // the form as it was before the switch and must not be used from here on.
        for (const char *key : {"mbFunc", "mbSlave", "mbAddress", "commandInputs", "sendPreview"})
            QVERIFY2(panel.shows(QLatin1String(key)), key);
        QStringList problems;
        // Rows of one section never share a line, and each is as high as its editor.
        QList<QPair<QString, QRect>> placed;
        for (auto it = panel.editor.rows.constBegin(); it != panel.editor.rows.constEnd(); ++it) {
            QWidget *editor = it->editor;
            // isVisibleTo() asks whether the editor would be visible within the panel, so rows
            // that are scrolled out of view are still measured. Hidden rows and rows without a
            // label take no part.
            if (!editor || !editor->isVisibleTo(&panel.editor) || !it->label)
                continue;
            // Label and field are mapped into the coordinates of the form, their common ancestor,
            // because their own positions are relative to their direct parents and could not be
            // compared across rows.
            const QRect label(it->label->mapTo(panel.editor.form, QPoint()), it->label->size());
            const QRect field(editor->mapTo(panel.editor.form, QPoint()), editor->size());
            // A label without text may have no height. One with a caption and no height means the
            // layout gave it no room, and its text would not be seen.
            if (label.height() <= 0 && !panel.labelText(it.key()).isEmpty())
                problems << QStringLiteral("%1: its label has no height").arg(it.key());
            // The row is the smallest rectangle around label and field. A label at 0,0 of 80 by 20
            // and a field at 90,0 of 200 by 30 give 0,0 of 290 by 30, so the taller field counts
            // for the height.
            placed.append({it.key(), label.united(field)});
        }
        for (qsizetype i = 0; i < placed.size(); ++i) {
            for (qsizetype j = i + 1; j < placed.size(); ++j) {
                if (placed.at(i).second.intersects(placed.at(j).second))
                    problems << QStringLiteral("%1 and %2 overlap").arg(placed.at(i).first, placed.at(j).first);
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void refillsKeepAnOpenChooserAndTypedText()
    {
        // An unchanged list leaves the combo alone: no signal, same items, same choice.
        SableQt::ComboBox combo;
        // The last argument is the text to select, and int16 is the second entry, hence index 1.
        // The spy is created after this first fill, so its count starts with the refills.
        setComboItems(&combo, {QStringLiteral("uint16"), QStringLiteral("int16")}, QStringLiteral("int16"));
        QCOMPARE(combo.currentIndex(), 1);
        QSignalSpy changed(&combo, &SableQt::ComboBox::currentIndexChanged);
        combo.setItemText(0, QStringLiteral("marker")); // a clear() would lose it
        setComboItems(&combo, {QStringLiteral("uint16"), QStringLiteral("int16")}, QStringLiteral("int16"));
        QCOMPARE(combo.itemText(0), QStringLiteral("marker"));
        QCOMPARE(changed.size(), 0);
        // Another list refills it, silently, and restores the signal blocking it found.
        setComboItems(&combo, {QStringLiteral("float32")}, QStringLiteral("int16"));
        // The wanted int16 is not in the new list, so the first entry is taken. The index went
        // from 1 to 0 without a signal, which is what keeps a refill from being handled like a
        // choice by the user.
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!combo.signalsBlocked());
        // A caller may already have blocked the signals. The refill must leave them blocked, so it
        // has to put back the state it found rather than simply unblock.
        combo.blockSignals(true);
        setComboItems(&combo, {QStringLiteral("uint8")}, QString());
        QVERIFY(combo.signalsBlocked());
        // Signals are let through again before the last refill, since the spy would record nothing
        // from a blocked combo box and the final count would prove little.
        combo.blockSignals(false);
        setComboItems(&combo, {}, QString());
        // An empty list leaves no current entry, and going from index 0 to -1 is silent as well.
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(changed.size(), 0);

        // The pass refills the data type chooser of a Modbus write only when its types change.
        Panel panel(R"([{"id":"b","type":"PushButton","properties":{"commandMode":"Modbus","mbFunc":"16 写多个寄存器",
            "mbDataType":"float32"}}])");
        panel.select(QStringLiteral("b"));
        auto *types = panel.editorAs<SableQt::ComboBox>(QStringLiteral("mbDataType"));
        QVERIFY(types);
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        QTest::mouseClick(types, Qt::LeftButton);
        // The list opens through the event loop, so the test waits until the menu exists and some
        // popup is active before it goes on.
        QTRY_VERIFY(types->dropMenu() && QApplication::activePopupWidget());
        // The guarded pointer turns null if the refill deletes the menu, so the check after
        // updateRows() catches a destroyed list as well as a closed one without touching freed
        // memory.
        QPointer<QWidget> open = types->dropMenu();
        QSignalSpy typeChanged(types, &SableQt::ComboBox::currentIndexChanged);
        panel.editor.updateRows();
        QVERIFY2(open && open->isVisible(), "the open list was closed by an unchanged refill");
        QCOMPARE(typeChanged.size(), 0);
        // Closes the popup while the panel still exists, so it does not stay active when the
        // locals are destroyed.
        open->close();
    }
};

// Provides the main function with the application object that the widgets need. The moc output is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestRowRules)
#include "tst_rowrules.moc"
