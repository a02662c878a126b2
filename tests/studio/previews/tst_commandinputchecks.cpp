// The row checks of the input editors: sources that exist, data types of the mode, unique
// template variables, conversions of the input value alone, and a function 16 write that
// fits one request and the register space; the row at fault is made current.
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/framefieldinputseditor.h"

#include "core/parsing/hexframeformat.h"

#include <QAbstractButton>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/previews/previewstestkit.h"

using namespace vtl;
using previewtest::kFc16Types;
using previewtest::kHexTypes;

namespace {

// Runs the validation of both input editors against small inputs built in code. For the command
// editor, rows_data() lists the properties, offered types, expected message and expected current
// row, and rows() builds a fresh editor for each case. Messages count rows from 1 and the table
// from 0, so a message for row 2 goes with current row 1; an empty message goes with -1. The
// samples made here define the known sources a, b and c, so ids such as "zz" or "gone1" are
// unknown. The last two tests cover inputs created in the editor and the frame field editor.
QMap<QString, CommandInputSample> abcSamples()
{
    QMap<QString, CommandInputSample> map;
    for (const char *id : {"a", "b", "c"})
        map.insert(id, CommandInputSample{QVariant("1"), QString(), std::nullopt});
    return map;
}

// An undefined value leaves its key out altogether, which is not the same as storing an empty
// text. The conversion is a QJsonValue and not a string so that a case can pass a number.
QJsonObject row(const char *id, const char *type, const QJsonValue &variable = QJsonValue::Undefined,
                const QJsonValue &conversion = QJsonValue::Undefined)
{
    QJsonObject o{{"inputId", id}, {"dataType", type}};
    if (!variable.isUndefined())
        o.insert("variable", variable);
    if (!conversion.isUndefined())
        o.insert("valueExpression", conversion);
    return o;
}

QJsonArray repeated(int count, const QJsonObject &r)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(r);
    return out;
}

} // namespace

class TestCommandInputChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void rows_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("currentRow");

        const QJsonObject text{{"commandMode", "文本"}};
        const QJsonObject hex{{"commandMode", "HEX"}};
        const QJsonObject fc16{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}};
        // The base is taken by value, so the shared text, hex and fc16 objects stay unchanged
        // between cases. A start address of 0 is valid, so -1 stands for leaving mbAddress out.
        const auto with = [](QJsonObject base, const QJsonArray &inputs, int address = -1) {
            base.insert("commandInputs", inputs);
            if (address >= 0)
                base.insert("mbAddress", address);
            return base;
        };
        const QString variableProblem =
            QStringLiteral("第 %1 行的模板变量须以英文字母或下划线开头，只能包含字母、数字和下划线，且不能重复");

        QTest::newRow("empty text list") << text << QStringList() << "" << -1;
        QTest::newRow("empty HEX list") << hex << kHexTypes << "" << -1;
        QTest::newRow("empty register list") << fc16 << kFc16Types << "" << -1;
        // S7 has a single source and no table, so for this case rows() compares only the message.
        QTest::newRow("empty single source") << QJsonObject{{"commandMode", "S7"}} << QStringList() << "" << -1;
        QTest::newRow("p1 and P1 differ") << with(text, {row("a", "", "p1"), row("b", "", "P1")}) << QStringList()
                                          << "" << -1;
        // The later of two equal names is reported, not the first. The case above shows that the
        // comparison is case sensitive.
        QTest::newRow("p1 twice: row 2") << with(text, {row("a", "", "p1"), row("b", "", "p1")}) << QStringList()
                                         << variableProblem.arg(2) << 1;
        QTest::newRow("starts with a digit") << with(text, {row("a", "", "1a")}) << QStringList()
                                             << variableProblem.arg(1) << 0;
        QTest::newRow("a hyphen") << with(text, {row("a", "", "a"), row("b", "", "a-b")}) << QStringList()
                                  << variableProblem.arg(2) << 1;
        // Row 2 has two problems, the unknown source "zz" and the name "1a". The source is
        // reported, which fixes the order of the checks.
        QTest::newRow("unknown source before the variable")
            << with(text, {row("a", "", "ok"), row("zz", "", "1a")}) << QStringList()
            << QStringLiteral("请选择第 %1 行的输入来源").arg(2) << 1;
        QTest::newRow("data type outside the offered ones")
            << with(hex, {row("a", "uint16", "p1"), row("b", "float64", "p2")}) << kHexTypes
            << QStringLiteral("第 %1 行的数据类型不适用于当前模式").arg(2) << 1;
        QTest::newRow("conversion of the input value") << with(hex, {row("a", "uint16", "p1", "round(value * 100)")})
                                                       << kHexTypes << "" << -1;
        // Unlike the next case this is not reported as invalid: it has its own message, because it
        // reads something other than value.
        QTest::newRow("conversion reading a project value")
            << with(hex, {row("a", "uint16", "p1"), row("b", "int16", "p2", "value + T[\"Flow\"]")}) << kHexTypes
            << QStringLiteral("第 2 行：数值换算表达式只支持用 value 引用当前输入值") << 1;
        QTest::newRow("conversion that does not parse") << with(hex, {row("a", "uint8", "p1", "value *")})
                                                        << kHexTypes << QStringLiteral("第 1 行：数值换算表达式无效")
                                                        << 0;
        QTest::newRow("conversion that is no text") << with(hex, {row("a", "uint8", "p1", 5)}) << kHexTypes
                                                    << QStringLiteral("第 1 行：数值换算表达式必须是文本") << 0;
        // The same broken "value *" fails for uint8 above. Here it passes, because the conversion
        // of a HEX text row is not looked at.
        QTest::newRow("HEX text rows are not converted") << with(hex, {row("a", "HEX字符串", "p1", "value *")})
                                                         << kHexTypes << "" << -1;
        QTest::newRow("61 float32 rows: 122 registers")
            << with(fc16, repeated(61, row("a", "float32")), 0) << kFc16Types << "" << -1;
        // 62 * 2 = 124 registers, one over the limit of 123. The first 61 rows take 122, so the
        // row that crosses the limit is index 61.
        QTest::newRow("62 float32 rows: over the FC16 limit")
            << with(fc16, repeated(62, row("a", "float32")), 0) << kFc16Types
            << QStringLiteral("FC16 每帧最多写入 123 个寄存器") << 61;
        QTest::newRow("123 uint16 rows fit") << with(fc16, repeated(123, row("a", "uint16")), 0) << kFc16Types << ""
                                             << -1;
        QTest::newRow("from 65535 one uint16 fits") << with(fc16, repeated(1, row("a", "uint16")), 65535)
                                                    << kFc16Types << "" << -1;
        // The first row takes 65535, the last address; the second would need 65536.
        QTest::newRow("from 65535 the second uint16 does not")
            << with(fc16, repeated(2, row("a", "uint16")), 65535) << kFc16Types
            << QStringLiteral("第 %1 行的寄存器地址超出范围").arg(2) << 1;
        // Two rows named p1 fail in text mode above, but a register list has no variable column
        // and accepts them.
        QTest::newRow("register list: variables are not checked")
            << with(fc16, {row("a", "uint16", "p1"), row("b", "uint16", "p1")}) << kFc16Types << "" << -1;
    }
    void rows()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QStringList, types);
        QFETCH(QString, problem);
        QFETCH(int, currentRow);
        CommandInputsEditor editor(properties, abcSamples(), types, {}, false);
        auto *table = editor.findChild<QTableWidget *>("commandInputsTable");
        // A filled editor starts with row 0 current. Clearing that first makes -1 prove that a
        // passing check leaves the selection alone, and 0 prove that a failing one set it.
        if (table)
            table->setCurrentCell(-1, -1);
        QCOMPARE(editor.validateCommandInputs(), problem);
        if (table) {
            QCOMPARE(table->currentRow(), currentRow);
            if (currentRow >= 0)
                QCOMPARE(table->currentColumn(), 0);
        }
    }

    void pendingInputsAreSources()
    {
        CommandInputsEditor editor(QJsonObject{{"commandMode", "文本"}}, abcSamples(), {}, {}, true);
        // The click adds a row whose id is not in the samples. It must still pass, since the
        // editor itself knows the input it is about to create.
        QTest::mouseClick(editor.findChild<QAbstractButton *>("newCommandInput"), Qt::LeftButton);
        QVERIFY(editor.validateCommandInputs().isEmpty());
        // A source chosen away from the list stays unknown.
        editor.setInputs({CommandInput{"@input9", "uint16", "p1", QJsonValue(QJsonValue::Undefined)}});
        QCOMPARE(editor.validateCommandInputs(), QStringLiteral("请选择第 1 行的输入来源"));
        // An empty reference gives the same message as an unknown one.
        editor.setInputs({CommandInput{QString(), "uint16", "p1", QJsonValue(QJsonValue::Undefined)}});
        QCOMPARE(editor.validateCommandInputs(), QStringLiteral("请选择第 1 行的输入来源"));
    }

    void fieldSources()
    {
        QString error;
        const QJsonObject config{{"header", "AA"},
                                 {"footer", "0D"},
                                 {"fields", QJsonArray{QJsonArray{"b", 0, 1, "uint8"}, QJsonArray{"a", 1, 1, "uint8"},
                                                       QJsonArray{"c", 2, 1, "uint8"}}}};
        const std::optional<HexFrameFormat> format = readHexFrameFormat(config, &error);
        QVERIFY2(format, qPrintable(error));

        // Three acceptable rows: a fixed value, no value and no input at all, and an input that
        // has a sample. Only a named input without a sample is a problem here.
        FrameFieldInputsEditor fine({QJsonObject{{"field", "a"}, {"value", "1"}}, QJsonObject{{"field", "b"}},
                                     QJsonObject{{"field", "c"}, {"inputId", "a"}}},
                                    abcSamples(), true, true);
        fine.setTemplate(format, config);
        QVERIFY(fine.checkFieldInputSources().isEmpty());

        // The first missing input in field name order; a field the template lost is not sent.
        FrameFieldInputsEditor missing({QJsonObject{{"field", "c"}, {"inputId", "gone2"}},
                                        QJsonObject{{"field", "b"}, {"inputId", "gone1"}},
                                        QJsonObject{{"field", "old"}, {"inputId", "gone0"}}},
                                       abcSamples(), true, true);
        missing.setTemplate(format, config);
        QCOMPARE(missing.checkFieldInputSources(), QStringLiteral("字段 b 的输入来源 gone1 没有有效值"));

        // A new input box is a source.
        FrameFieldInputsEditor created({}, abcSamples(), true, true);
        created.setTemplate(format, config);
        QTest::mouseClick(created.findChild<QAbstractButton *>("newFrameFieldInput"), Qt::LeftButton);
        QVERIFY(created.checkFieldInputSources().isEmpty());
    }
};

QTEST_MAIN(TestCommandInputChecks)
#include "tst_commandinputchecks.moc"
