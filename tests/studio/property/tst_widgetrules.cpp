// The row rules of input, display and indicator widgets as one table: each case a widget
// and what the pass shows, hides, disables and says about it. A second case checks that a
// rule that stops holding brings its rows back on the next pass.
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;
using paneltest::labelOf;

namespace {

// "show:key", "hide:key", "problem:key=text", "enabled:key", "disabled:key", "help:key",
// "nohelp:key"; empty when the expectation holds.
QString checkWidgetRow(const Panel &panel, const QString &expectation)
{
    // Splits an expectation at its first colon, then at the first equals sign.
    // "problem:lineInputProblem=输入类型无效" gives the verb problem, the key lineInputProblem and the
    // text after the sign. Both open-ended sections keep later separators, so a message may itself
    // contain a colon or an equals sign.
    const QString verb = expectation.section(QLatin1Char(':'), 0, 0);
    const QString rest = expectation.section(QLatin1Char(':'), 1);
    const QString key = rest.section(QLatin1Char('='), 0, 0);
    const QString text = rest.section(QLatin1Char('='), 1);
    // Lets a failed show tell a row that exists but is hidden from a key that has no row in the
    // editor.
    const bool registered = panel.editor.rows.contains(key);
    if (verb == QLatin1String("show"))
        return registered && panel.shows(key) ? QString() : expectation + (registered ? " (hidden)" : " (no row)");
    // Rests on shows() alone, so a failed hide reports the row as shown and a missing row is not
    // told apart from a hidden one.
    if (verb == QLatin1String("hide"))
        return panel.shows(key) ? expectation + " (shown)" : QString();
    // The message has to match in full, and its row has to be showing as well: the right text left
    // behind in a hidden row still fails. Text is compared first, so a wrong message is reported
    // together with what the label really says.
    if (verb == QLatin1String("problem")) {
        const QLabel *label = labelOf(panel.editorOf(key));
        const QString have = label ? label->text() : QStringLiteral("(no label)");
        if (have != text)
            return expectation + QStringLiteral(" (have \"%1\")").arg(have);
        return panel.shows(key) ? QString() : expectation + " (hidden)";
    }
    // One comparison serves both verbs, since the editor's state must equal whether the verb is
    // enabled. Qt also reports a widget as disabled when one of its parents is, so locking a whole
    // group would satisfy disabled too.
    if (verb == QLatin1String("enabled") || verb == QLatin1String("disabled")) {
        QWidget *editor = panel.editorOf(key);
        if (!editor)
            return expectation + " (no row)";
        return editor->isEnabled() == (verb == QLatin1String("enabled")) ? QString() : expectation + " (no)";
    }
    // isHidden() reads the button's own flag, while isVisible() would also be false whenever a
    // parent is not on screen. The result therefore doesn't depend on the panel's window being
    // shown.
    if (verb == QLatin1String("help") || verb == QLatin1String("nohelp")) {
        QWidget *help = panel.editor.helpButtons.value(key);
        if (!help)
            return expectation + " (no help button)";
        return help->isHidden() == (verb == QLatin1String("nohelp")) ? QString() : expectation + " (no)";
    }
    // A misspelt verb in the table ends here and fails its case instead of passing unnoticed.
    return expectation + " (unknown verb)";
}

} // namespace

// The table-driven case builds a fresh Panel for each data row, so no selection or edit carries
// over from one widget to the next. The other case keeps its panel and edits it, which covers the
// change from one pass to another.
class TestWidgetRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first case, so the settings and the message filters are in
    // place before a Panel exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // Each widget lists just the properties its rule depends on; rules() adds the id and geometry.
    // Expectations cover the named keys alone, so a row that is not listed may be shown or hidden
    // without failing the case.
    void rules_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QStringList>("expected");

        // The lower limit 10 lies above the upper limit 5, which gives the message that the upper
        // limit must not be smaller. With no parameter bound, the text and inputOnly rows stay on
        // show.
        QTest::newRow("line edit, decimal limits crossed")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputType":"decimal","inputMin":"10","inputMax":"5"}})")
            << QStringList{"problem:lineInputProblem=输入上限必须大于或等于下限", "show:text", "show:inputOnly"};
        QTest::newRow("line edit, unknown input type")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputType":"float"}})")
            << QStringList{"problem:lineInputProblem=输入类型无效"};
        // 1.5 would do as a decimal limit but not for the integer type, so the message is about
        // the lower limit's type and not about the order of the limits.
        QTest::newRow("line edit, integer limit not a number")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputType":"integer","inputMin":"1.5"}})")
            << QStringList{"problem:lineInputProblem=输入下限与数值类型不匹配"};
        // Equal limits, 5 and 5, are accepted here and mark the boundary of the crossed case
        // above.
        QTest::newRow("line edit, sound limits")
            << QByteArray(R"({"type":"LineEdit","properties":{"inputType":"decimal","inputMin":"5","inputMax":"5"}})")
            << QStringList{"hide:lineInputProblem"};
        QTest::newRow("line edit bound to a parameter")
            << QByteArray(R"({"type":"LineEdit","properties":{"parameterName":"Speed"}})")
            << QStringList{"hide:text", "hide:inputOnly"};

        // Symbols are stricter than line edits: 50 and 50 is already a problem, because the low
        // limit must be strictly below the high one.
        QTest::newRow("symbol, equal limits")
            << QByteArray(R"({"type":"Tank","properties":{"showLimits":true,"lowLimit":50,"highLimit":50}})")
            << QStringList{"problem:limitsProblem=低限必须小于高限", "show:lowLimit", "show:highLimit"};
        // Limits stored as JSON strings go through the same check, so 80 over 20 gives the same
        // message as numbers would.
        QTest::newRow("symbol, limits crossed as text")
            << QByteArray(R"({"type":"Tank","properties":{"showLimits":true,"lowLimit":"80","highLimit":"20"}})")
            << QStringList{"problem:limitsProblem=低限必须小于高限"};
        // The same 50 and 50 as in the first symbol case, but with showLimits off the message
        // disappears along with both limit rows.
        QTest::newRow("symbol, equal limits switched off")
            << QByteArray(R"({"type":"Tank","properties":{"showLimits":false,"lowLimit":50,"highLimit":50}})")
            << QStringList{"hide:limitsProblem", "hide:lowLimit", "hide:highLimit"};
        QTest::newRow("symbol, sound limits")
            << QByteArray(R"({"type":"Tank","properties":{"showLimits":true,"lowLimit":10,"highLimit":90}})")
            << QStringList{"hide:limitsProblem", "show:minimum", "show:unit"};
        QTest::newRow("symbol with states: no range, no unit")
            << QByteArray(R"({"type":"Pump"})") << QStringList{"hide:minimum", "hide:maximum", "hide:unit", "hide:decimals"};

        // A locked position disables the offset rows and the layout choice but leaves them
        // visible, so the values can still be read.
        QTest::newRow("offsets locked")
            << QByteArray(R"({"type":"Tank","properties":{"textLayout":"中心偏移","textPositionLocked":true}})")
            << QStringList{"show:titleOffsetX", "show:valueOffsetY", "disabled:titleOffsetX", "disabled:valueOffsetY",
                           "disabled:textLayout"};
        // Switching the title off hides its own offsets and leaves those of the value usable. The
        // layout row stays as long as one of the two texts is displayed; the next case switches
        // off both and loses it.
        QTest::newRow("offsets free, title off")
            << QByteArray(R"({"type":"Tank","properties":{"textLayout":"中心偏移","showTitle":false}})")
            << QStringList{"hide:title", "hide:titleOffsetX", "show:valueOffsetX", "enabled:valueOffsetX",
                           "show:textLayout"};
        QTest::newRow("no title, no value")
            << QByteArray(R"({"type":"Tank","properties":{"showTitle":false,"showValue":false}})")
            << QStringList{"hide:textLayout", "hide:title"};

        // An enum display swaps the numeric rows for the text list and the unknown-value rows. The
        // automatic case below checks the same swap in the other direction.
        QTest::newRow("numeric display as enum")
            << QByteArray(R"({"type":"NumericDisplay","properties":{"displayFormat":"枚举"}})")
            << QStringList{"hide:unit", "hide:decimals", "show:textList", "show:unknownText", "show:unknownColor"};
        QTest::newRow("numeric display automatic")
            << QByteArray(R"({"type":"NumericDisplay","properties":{"displayFormat":"自动"}})")
            << QStringList{"show:unit", "show:decimals", "hide:textList", "hide:unknownText", "show:fontSize"};
        QTest::newRow("numeric display as badge")
            << QByteArray(R"({"type":"NumericDisplay","properties":{"displayStyle":"状态徽标"}})")
            << QStringList{"hide:fontSize"};

        QTest::newRow("combo box with an enum table")
            << QByteArray(R"({"type":"ComboBox","properties":{"enumTable":"Modes"}})") << QStringList{"hide:options"};
        QTest::newRow("combo box with local options")
            << QByteArray(R"({"type":"ComboBox","properties":{"enumTable":""}})") << QStringList{"show:options"};

        // These two LED cases mirror each other: the five rows shown for two states are the ones
        // hidden for several, and textList and stateValue do the reverse.
        QTest::newRow("LED, two states")
            << QByteArray(R"({"type":"LEDIndicator"})")
            << QStringList{"show:color", "show:on", "show:onValue", "show:offValue", "show:blink", "hide:textList",
                           "hide:stateValue"};
        QTest::newRow("LED, several states")
            << QByteArray(R"({"type":"LEDIndicator","properties":{"stateMode":"多状态"}})")
            << QStringList{"hide:color", "hide:on", "hide:onValue", "hide:offValue", "hide:blink", "show:textList",
                           "show:stateValue"};

        // Format rows need a binding. A missing binding object and one whose parseMode is 未绑定, two
        // cases below, must give the same result.
        QTest::newRow("label without binding")
            << QByteArray(R"({"type":"Label","properties":{"displayFormat":"自动"}})")
            << QStringList{"hide:displayFormat", "hide:decimals"};
        QTest::newRow("label bound, automatic")
            << QByteArray(R"({"type":"Label","binding":{"parseMode":"工程数据点","key":"T"}})")
            << QStringList{"show:displayFormat", "show:decimals"};
        QTest::newRow("label explicitly unbound")
            << QByteArray(R"({"type":"Label","binding":{"parseMode":"未绑定"}})")
            << QStringList{"hide:displayFormat", "hide:decimals"};

        // Without a numberMode the spin box counts as a whole-number one, so the decimals row is
        // hidden.
        QTest::newRow("spin box, whole numbers") << QByteArray(R"({"type":"SpinBox"})") << QStringList{"hide:decimals"};
        QTest::newRow("spin box, decimals")
            << QByteArray(R"({"type":"SpinBox","properties":{"numberMode":"小数"}})") << QStringList{"show:decimals"};

        QTest::newRow("battery with charge colours")
            << QByteArray(R"({"type":"TractionBattery","properties":{"chargeColors":true}})")
            << QStringList{"show:chargeLow", "show:chargeWarning", "show:chargeLowColor", "show:chargeWarningColor",
                           "show:chargeNormalColor"};
        QTest::newRow("battery without")
            << QByteArray(R"({"type":"TractionBattery","properties":{"chargeColors":false}})")
            << QStringList{"hide:chargeLow", "hide:chargeNormalColor"};

        // The parameter wins over the condition: 等于指定值 shows onValue and offFeedbackValue in the
        // next case, yet here they are hidden together with the condition itself.
        QTest::newRow("toggle switch bound to a parameter")
            << QByteArray(R"({"type":"ToggleSwitch","properties":{"parameterName":"Pump","onCondition":"等于指定值"}})")
            << QStringList{"hide:checked", "hide:onCondition", "hide:onValue", "hide:offFeedbackValue"};
        QTest::newRow("toggle switch on a given value")
            << QByteArray(R"({"type":"ToggleSwitch","properties":{"onCondition":"等于指定值"}})")
            << QStringList{"show:checked", "show:onCondition", "show:onValue", "show:offFeedbackValue"};

        // Both template cases look at the help button alone, not at whether the commandTemplate
        // row is shown.
        QTest::newRow("command template help in CAN mode")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"CAN"}})")
            << QStringList{"help:commandTemplate"};
        QTest::newRow("command template help in text mode")
            << QByteArray(R"({"type":"PushButton","properties":{"commandMode":"Text"}})")
            << QStringList{"nohelp:commandTemplate"};
    }
    void rules()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QStringList, expected);
        QJsonObject object = paneltest::object(widget);
        // Every case gets the same id, so the selection below can find the widget whatever its
        // type.
        object.insert(QStringLiteral("id"), QStringLiteral("w"));
        object.insert(QStringLiteral("geometry"), QJsonObject{{"x", 0}, {"y", 0}, {"w", 200}, {"h", 120}});
        Panel panel(QJsonDocument(QJsonArray{object}).toJson());
        panel.select(QStringLiteral("w"));
        // Failures are collected and not checked one at a time, so a single run names each broken
        // expectation of the widget.
        QStringList failures;
        for (const QString &expectation : expected) {
            const QString failure = checkWidgetRow(panel, expectation);
            if (!failure.isEmpty())
                failures << failure;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    // The pass after an edit undoes what the previous pass hid.
    void rowsComeBack()
    {
        Panel panel(R"([{"id":"c","type":"ComboBox","properties":{"enumTable":"Modes"}}])");
        panel.select(QStringLiteral("c"));
        // Proves the row was hidden to begin with; otherwise its presence after the edit would say
        // nothing.
        QVERIFY(!panel.shows(QStringLiteral("options")));
        panel.editor.applyProperty(QStringLiteral("enumTable"), QString(), QString());
        // The table changes the form's shape: the rows come back with the rebuild.
        QTRY_VERIFY(panel.shows(QStringLiteral("options")));

        // The opposite direction: a message that was showing has to go once its cause is edited
        // away.
        Panel tank(R"([{"id":"t","type":"Tank","properties":{"showLimits":true,"lowLimit":50,"highLimit":50}}])");
        tank.select(QStringLiteral("t"));
        QVERIFY(tank.shows(QStringLiteral("limitsProblem")));
        // With the low limit still at 50, raising the high limit to 60 makes the pair valid.
        // QTRY_VERIFY keeps the event loop running until the row is hidden or the wait times out,
        // so the update may come later than the edit.
        tank.editor.applyProperty(QStringLiteral("highLimit"), 60, QString());
        QTRY_VERIFY(!tank.shows(QStringLiteral("limitsProblem")));
    }
};

// The class is declared in this source file, so the generated moc file has to be included after it
// for its slots to be found.
QTEST_MAIN(TestWidgetRules)
#include "tst_widgetrules.moc"
