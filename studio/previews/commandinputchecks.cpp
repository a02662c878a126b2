// The row checks of the two input editors, run before the send configuration is accepted.
#include "core/command/commandencoder.h"
#include "core/command/modbusvalue.h"
#include "core/parsing/hexframeformat.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/framefieldinputseditor.h"

#include <QSet>

namespace vtl {

namespace {

// The FC16 problem text in validateCommandInputs spells this number out, so both have to change
// together.
constexpr qint64 kMaxFc16Registers = 123;
// Exclusive end of the address range: start plus count may equal 65536, which puts the last
// register at 65535.
constexpr qint64 kRegisterSpace = 65536;

} // namespace

// Returns the text of the first problem found, after selecting its row, or an empty string when
// each row passes. Within a row the first matching branch wins, so a missing source hides a bad
// type. An empty m_dataTypes means the type is not restricted.
QString CommandInputsEditor::validateCommandInputs()
{
    qint64 registers = 0;
    QSet<QString> variables;
    for (int i = 0; i < m_inputs.size(); ++i) {
        const CommandInput &input = m_inputs.at(i);
        const QString row = QString::number(i + 1);
        QString problem;
        if (input.inputId.isEmpty() || (!m_samples.contains(input.inputId) && !m_pending.contains(input.inputId))) {
            problem = tr("请选择第 %1 行的输入来源").arg(row);
        } else if (!m_dataTypes.isEmpty() && !m_dataTypes.contains(input.dataType)) {
            problem = tr("第 %1 行的数据类型不适用于当前模式").arg(row);
        } else if (m_streamKind && (!isTemplateVariableName(input.variable) || variables.contains(input.variable))) {
            problem = tr("第 %1 行的模板变量须以英文字母或下划线开头，只能包含字母、数字和下划线，且不能重复").arg(row);
        } else if (m_hexKind && fieldDataTypeSize(input.dataType) > 0) {
            // A non-empty return is the problem text itself, not a converted expression.
            const QString conversion = CommandEncoder::conversionExpression(input.valueExpression);
            if (!conversion.isEmpty())
                problem = tr("第 %1 行：%2").arg(row, conversion);
        }
        if (problem.isEmpty() && m_registerList) {
            // The total runs across rows, so the row that crosses a limit is the one reported.
            // From address 65534, two one-register rows pass and a third fails.
            registers += CommandEncoder::modbusRegisterCount(input.dataType);
            if (registers > kMaxFc16Registers)
                problem = tr("FC16 每帧最多写入 123 个寄存器");
            else if (m_startAddress + registers > kRegisterSpace)
                problem = tr("第 %1 行的寄存器地址超出范围").arg(row);
        }
        if (!problem.isEmpty()) {
            selectRow(i, 0);
            return problem;
        }
        // Added after the row's own check, so of two equal names the later row is reported.
        variables.insert(input.variable);
    }
    return QString();
}

QString FrameFieldInputsEditor::checkFieldInputSources() const
{
    for (auto it = m_fieldInputs.constBegin(); it != m_fieldInputs.constEnd(); ++it) {
        // A binding of a field the template no longer has is not sent; it stays as it is.
        if (!m_templateFields.contains(it.key()))
            continue;
        // A missing, non-string or empty inputId counts as no binding and passes.
        const QJsonValue id = it->value(QLatin1String("inputId"));
        const QString reference = id.isString() ? id.toString() : QString();
        if (!reference.isEmpty() && !m_samples.contains(reference) && !m_pending.contains(reference))
            return tr("字段 %1 的输入来源 %2 没有有效值").arg(it.key(), reference);
    }
    return QString();
}

} // namespace vtl
