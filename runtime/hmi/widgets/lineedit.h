#pragma once

#include "core/catalog/inputrule.h"
#include "runtime/hmi/hmiwidget.h"

namespace SableQt {
class BodyLabel;
class LineEdit;
} // namespace SableQt

namespace vtl {

struct PointState;

// "LineEdit": sends the typed text on Enter, serves as an input of other commands, or
// edits a project parameter; numeric input follows the widget's input rule.
class LineEditWidget : public HmiWidget
{
    Q_OBJECT

public:
    // 0 committed or nothing typed, 1 typed and not committed, 2 last parameter commit failed.
    enum CommitState { Committed = 0, Typed = 1, Failed = 2 };

    explicit LineEditWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;
    std::optional<QVariant> inputValue() const override;

    SableQt::LineEdit *edit() const { return m_edit; }
    SableQt::BodyLabel *titleLabel() const { return m_titleLabel; }
    int commitState() const { return m_commitState; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;

private:
    bool isNumeric() const { return m_inputRule.type() != InputRule::Type::Text; }
    void onTextChanged();
    void refreshHint();
    void showInputProblem(const QString &message, bool isError, bool notify);
    std::optional<QString> validateText(const QString &text, bool notify) const;
    void sendText(const QString &text);
    void commitParameter(const QString &name);
    void refreshFromParameter(const QString &name);
    void applyParameterState(const PointState &state);
    void setTextQuietly(const QString &text) const;

    SableQt::BodyLabel *m_titleLabel = nullptr;
    SableQt::LineEdit *m_edit = nullptr;
    InputRule m_inputRule;
    int m_commitState = Committed;
};

} // namespace vtl
