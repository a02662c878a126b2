#pragma once

#include "core/project/project.h"
#include "studio/designer/projectedits.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace SableQt {
class BodyLabel;
class LineEdit;
class PushButton;
class SubtitleLabel;
class TableWidget;
} // namespace SableQt

namespace vtl {

// The automation rules of the project data workspace: a searchable table in stored order,
// details of the selected rule with its first problem, and add, edit (in the rule dialog),
// remove, reorder and enable. Every change is its own undo step.
//
// A rule is addressed by its id when that is present and unique, else by its row in the
// stored list, so nameless rules and equal names stay apart; no selection is a state of its
// own (adding always adds, the row actions then do nothing).
class AutomationRulesPage : public QWidget
{
    Q_OBJECT

public:
    AutomationRulesPage(const ProjectEdits &edits, QWidget *parent);
    ~AutomationRulesPage() override;

    // Rebuilds the table from the current project in place, keeping the selection.
    void refresh();
    // Selects the rule whose name or id is key (clearing the search when it hides it) and,
    // with an issue field, opens it in the rule dialog with that field focused.
    void showRule(const QString &key, const QString &issueField);

    // The project as the last refresh took it.
    const Project &snapshot() const { return m_project; }
    // The handle of the selected rule ("id:<id>" or "row:<n>"); empty without a selection.
    QString selectedRuleHandle() const;

private:
    void edit(const QString &handle, const QString &issueField);
    void move(int delta);
    void remove();
    void setRuleEnabled(const QString &handle, bool enabled);
    void updateDetails();
    int rowOfRule(const QString &key) const;
    int rowOfHandle(const QString &handle) const;
    void selectHandle(const QString &handle);

    ProjectEdits m_edits;
    Project m_project;
    SableQt::LineEdit *m_search = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    QVBoxLayout *m_details = nullptr;
    SableQt::SubtitleLabel *m_title = nullptr;
    SableQt::BodyLabel *m_trigger = nullptr;
    SableQt::BodyLabel *m_condition = nullptr;
    SableQt::BodyLabel *m_actions = nullptr;
    SableQt::BodyLabel *m_issue = nullptr;
    SableQt::PushButton *m_editButton = nullptr;
};

// The handle a rule list gives the rule at index: "id:<id>" for a unique, non-empty id,
// else "row:<index>"; and the index a handle names in a list, -1 when none.
QStringList ruleHandles(const QJsonArray &rules);
QString ruleHandle(const QJsonArray &rules, int index);
int ruleIndexOfHandle(const QJsonArray &rules, const QString &handle);

} // namespace vtl
