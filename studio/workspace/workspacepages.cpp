/*
 * Shows a centred note on each page and records what the workspace hands over: the project goes
 * into `m_snapshot`, the requested item and field into `m_lastRequest`.
 */
#include "studio/workspace/workspacepages.h"

#include "kit/components/basic/label.h"

#include <QVBoxLayout>

namespace vtl {

WorkspacePage::WorkspacePage(const ProjectEdits &edits, QWidget *parent)
    : QWidget(parent)
    , m_edits(edits)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 24);
    auto *note = new SableQt::BodyLabel(tr("此页面尚在建设中"), this);
    note->setAlignment(Qt::AlignCenter);
    // The stretches of 1 above and 2 below place the note about a third of the way down the free
    // space.
    layout->addStretch(1);
    layout->addWidget(note);
    layout->addStretch(2);
}

AlarmsPage::AlarmsPage(const ProjectEdits &edits, QWidget *parent)
    : WorkspacePage(edits, parent)
{
    setObjectName(QStringLiteral("alarmsPage"));
}

void AlarmsPage::refresh(const Project &project, const ProjectIssues &)
{
    m_snapshot = project;
}

void AlarmsPage::selectAlarm(const QString &id, const QString &slot)
{
    // Replaces the whole list, so it holds just the latest id and slot, in that order.
    m_lastRequest = {id, slot};
}

AutomationRulesPage::AutomationRulesPage(const ProjectEdits &edits, QWidget *parent)
    : WorkspacePage(edits, parent)
{
    setObjectName(QStringLiteral("automationRulesPage"));
}

void AutomationRulesPage::refresh()
{
    // Without a project accessor the previous snapshot stays.
    if (m_edits.current)
        m_snapshot = m_edits.current();
}

void AutomationRulesPage::showRule(const QString &key, const QString &issueField)
{
    m_lastRequest = {key, issueField};
}

} // namespace vtl
