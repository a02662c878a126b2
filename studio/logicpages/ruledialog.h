#pragma once

#include "core/project/project.h"
#include "gui/appdialog.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class QFormLayout;
class QLabel;
class QPersistentModelIndex;

namespace SableQt {
class CaptionLabel;
class ComboBox;
class LineEdit;
class SpinBox;
class TableWidget;
} // namespace SableQt

namespace vtl {

// One page of a tab widget as a rule's scope, with its label.
struct TabPageScope
{
    QJsonObject scope;
    QString label;
};

// Every page of every "TabWidget" of the widget tree, in pre-order: {"tabWidgetId",
// "tabIndex"} labelled "<id> · <page name> (第 n 页)".
QList<TabPageScope> tabPageScopes(const Project &project);
// The rule's stored scope, values copied as stored; empty without a tab widget id.
QJsonObject ruleScope(const QJsonObject &rule);
// The label of a scope that no page carries any more.
QString ruleScopeText(const QJsonObject &scope);

// The modal editor of one automation rule (ruleIndex -1: a new rule). It never changes the
// project; the caller stores rule() after acceptance. Values the dialog does not offer (a
// scope whose page is gone, a target no longer offered, an unknown action kind) are shown
// as they are and saved unchanged unless the user edits them.
class RuleDialog : public AppDialog
{
    Q_OBJECT

public:
    RuleDialog(const Project &project, int ruleIndex, QWidget *parent);
    ~RuleDialog() override;

    QJsonObject rule() const;
    // Shows the first problem, enables Yes only without one; true when there is none.
    bool validateRule();

private:
    struct Target
    {
        QString value;
        QString label;
    };

    void addActionRow(const QJsonObject &action);
    void fillActionTargets(int row, const QString &target, const QString &expression);
    void updateTriggerFields(const QJsonObject &selectedScope);
    int rowOf(const QPersistentModelIndex &index) const;

    // A copy: the caller's project may be a temporary.
    Project m_project;
    int m_ruleIndex = -1;
    QJsonObject m_rule;
    QList<TabPageScope> m_scopes;
    QHash<QString, QList<Target>> m_actionTargets;
    bool m_scopeEdited = false;

    QFormLayout *m_form = nullptr;
    SableQt::LineEdit *m_name = nullptr;
    SableQt::ComboBox *m_trigger = nullptr;
    SableQt::ComboBox *m_scope = nullptr;
    SableQt::SpinBox *m_interval = nullptr;
    QLabel *m_conditionLabel = nullptr;
    SableQt::LineEdit *m_condition = nullptr;
    SableQt::TableWidget *m_actions = nullptr;
    SableQt::CaptionLabel *m_problem = nullptr;
};

// Focuses the field of the dialog that a review issue about the rule names: "condition",
// "trigger", "tab…", "intervalMs", "actions[n].kind|target|expression"; else the actions.
void focusRuleField(RuleDialog &dialog, const QString &issueField);

} // namespace vtl
