/*
 * Joins a tab bar and a page stack into one widget and keeps the pages in step with the project
 * that `m_edits.current` returns. `refresh` either marks work as pending or runs `refreshNow`,
 * which compares the project with `m_snapshot` and passes it on only where something relevant
 * differs. Showing the widget, asking for a page, `showItem` with a tab and `navigateTo` first go
 * through `catchUp`, so a selection meets pages that hold the latest project. Links between pages
 * come back as signals and end in `showItem` or `navigateTo`.
 */
#include "studio/workspace/projectlogicworkspace.h"

#include "gui/fieldhelp.h"
#include "kit/components/buttons/button.h"
#include "kit/components/navigation/pivot.h"
#include "studio/logicpages/alarmspage.h"
#include "studio/logicpages/rulespage.h"
#include "studio/templates/frametemplatelibrary.h"
#include "studio/workspace/datapointspage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The position of a key is also the index of its page in the stack, so the constructor has to add
// the pages in this order: "frames" is at 2 and `m_frames` is the third widget added.
const QStringList kTabKeys{QStringLiteral("points"), QStringLiteral("alarms"), QStringLiteral("frames"),
                           QStringLiteral("rules")};

} // namespace

ProjectLogicWorkspace::ProjectLogicWorkspace(const ProjectEdits &edits, QWidget *parent)
    : QWidget(parent)
    , m_edits(edits)
{
    setObjectName(QStringLiteral("projectLogicWorkspace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout();
    m_tabs = new SableQt::SegmentedWidget(this);
    m_tabs->setObjectName(QStringLiteral("projectLogicTabs"));
    m_tabs->addItem(kTabKeys.at(0), tr("数据点"));
    m_tabs->addItem(kTabKeys.at(1), tr("报警"));
    m_tabs->addItem(kTabKeys.at(2), tr("帧格式模板"));
    m_tabs->addItem(kTabKeys.at(3), tr("联动规则"));
    header->addWidget(m_tabs);
    header->addStretch(1);
    header->addWidget(addFieldHelpButton(HelpTopic::ProjectLogic, this));
    m_toggle = new SableQt::PushButton(this);
    m_toggle->setObjectName(QStringLiteral("toggleProjectLogicWindow"));
    header->addWidget(m_toggle);
    layout->addLayout(header);

    m_stack = new QStackedWidget(this);
    m_points = new DataPointsPage(m_edits, m_stack);
    m_alarms = new AlarmsPage(m_edits, m_stack);
    m_frames = createFrameTemplateLibrary(m_edits, m_stack, LinkParser::Format{LinkParser::kModeHex, QJsonObject()});
    m_rules = new AutomationRulesPage(m_edits, m_stack);
    m_stack->addWidget(m_points);
    m_stack->addWidget(m_alarms);
    m_stack->addWidget(m_frames);
    m_stack->addWidget(m_rules);
    layout->addWidget(m_stack, 1);
    // Gives the toggle button its first label; no text is set when it is created.
    setFloating(false);

    connect(m_toggle, &QAbstractButton::clicked, this, &ProjectLogicWorkspace::floatRequested);
    // The tab bar drives the stack, so code that switches tabs sets only the tab item. A key that
    // is not in `kTabKeys` gives -1 and leaves the current page showing.
    connect(m_tabs, &SableQt::Pivot::currentItemChanged, this, [this](const QString &key) {
        const int index = int(kTabKeys.indexOf(key));
        if (index >= 0)
            m_stack->setCurrentIndex(index);
    });
    connect(m_points, &DataPointsPage::navigate, this, &ProjectLogicWorkspace::navigateTo);
    connect(m_points, &DataPointsPage::workspaceRequested, this, &ProjectLogicWorkspace::showItem);
    connect(m_alarms, &AlarmsPage::pointRequested, this,
            [this](const QString &key) { showItem(QStringLiteral("points"), key); });

    m_tabs->setCurrentItem(kTabKeys.at(0));
    m_stack->setCurrentIndex(0);
    // `m_hasSnapshot` is still false here, so this fills the pages at once although the widget is
    // not visible yet.
    refresh();
}

ProjectLogicWorkspace::~ProjectLogicWorkspace() = default;

DataPointsPage *ProjectLogicWorkspace::pointsPage()
{
    catchUp();
    return m_points;
}

AlarmsPage *ProjectLogicWorkspace::alarmsPage()
{
    catchUp();
    return m_alarms;
}

FrameTemplateLibrary *ProjectLogicWorkspace::framesPage()
{
    catchUp();
    return m_frames;
}

AutomationRulesPage *ProjectLogicWorkspace::rulesPage()
{
    catchUp();
    return m_rules;
}

void ProjectLogicWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    catchUp();
}

void ProjectLogicWorkspace::catchUp()
{
    if (m_refreshPending)
        refreshNow();
}

void ProjectLogicWorkspace::showItem(const QString &tab, const QString &item)
{
    if (tab.isEmpty())
        return;
    // Comes before the selection, so that an item added while the workspace was hidden is already
    // on its page when it is selected.
    catchUp();
    m_tabs->setCurrentItem(tab);
    if (item.isEmpty())
        return;
    // The frames page takes its item through `reload`; the others get an empty slot, since this
    // path names an item but no field in it.
    if (tab == QLatin1String("points"))
        m_points->selectPoint(item, QString());
    else if (tab == QLatin1String("alarms"))
        m_alarms->selectAlarm(item, QString());
    else if (tab == QLatin1String("rules"))
        m_rules->showRule(item, QString());
    else if (tab == QLatin1String("frames"))
        m_frames->reload(item);
}

void ProjectLogicWorkspace::refresh()
{
    // The first refresh fills the pages; later ones wait while nobody sees them.
    if (m_hasSnapshot && !isVisible()) {
        // Changes made while hidden collapse into this one flag. After five edits the next
        // catch-up reads the project once and compares it with the last snapshot, so one review
        // covers them all.
        m_refreshPending = true;
        return;
    }
    refreshNow();
}

void ProjectLogicWorkspace::refreshNow()
{
    // Cleared before the pages are touched, so a page access made during the refresh does not
    // start a second one through `catchUp`.
    m_refreshPending = false;
    const Project project = m_edits.current ? m_edits.current() : Project();
    const bool first = !m_hasSnapshot;
    // On the first pass everything counts as changed; otherwise a project equal to the
    // default-built snapshot would never reach the pages.
    const auto changed = [first](const auto &a, const auto &b) { return first || a != b; };
    const bool widgetsChanged = changed(project.widgets, m_snapshot.widgets);
    const bool logicChanged = changed(project.logic, m_snapshot.logic);
    const bool templatesChanged = changed(project.frameTemplates, m_snapshot.frameTemplates);
    const bool serialChanged = changed(project.serial, m_snapshot.serial);
    // The rules page depends on less than the review does: a change elsewhere in `logic` sets
    // `logicChanged` and triggers the review, but does not reload the rules.
    const bool rulesInputsChanged =
        changed(project.logic.value(QLatin1String("rules")), m_snapshot.logic.value(QLatin1String("rules")))
        || changed(project.logic.value(QLatin1String("points")), m_snapshot.logic.value(QLatin1String("points")))
        || serialChanged;
    const bool reviewNeeded = widgetsChanged || logicChanged || templatesChanged || serialChanged
                           || changed(project.filePath, m_snapshot.filePath)
                           || changed(project.enumTables, m_snapshot.enumTables);
    // Stored after the last comparison, which needs the old values, and before the pages run, so
    // that a nested refresh compares with this project.
    m_snapshot = project;
    m_hasSnapshot = true;

    if (reviewNeeded) {
        // The review and the reference scan run once here, and the points and alarms pages share
        // the issues found.
        const ProjectIssues issues = reviewProjectForSave(project);
        const QList<PointReference> references = collectPointReferences(project, QString());
        m_points->refresh(project, issues, references);
        m_alarms->refresh(project, issues);
    }
    if (templatesChanged)
        m_frames->reload(QString());
    if (rulesInputsChanged || widgetsChanged)
        m_rules->refresh();
}

// Changes only the label. The button emits `floatRequested` in both states, so the receiver
// decides whether to float or to dock.
void ProjectLogicWorkspace::setFloating(bool floating)
{
    m_toggle->setText(floating ? tr("收回主窗口") : tr("独立窗口打开"));
}

// Opens the owner of an issue or reference, down to the slot. A widget has no page here, so its
// key goes out through `canvasRequested` and the current tab stays as it is.
void ProjectLogicWorkspace::navigateTo(ProjectOwnerKind kind, const QString &key, const QString &slot)
{
    catchUp();
    switch (kind) {
    case ProjectIssue::DataPoint:
        m_tabs->setCurrentItem(QStringLiteral("points"));
        m_points->selectPoint(key, slot);
        break;
    case ProjectIssue::Alarm:
        m_tabs->setCurrentItem(QStringLiteral("alarms"));
        m_alarms->selectAlarm(key, slot);
        break;
    case ProjectIssue::Rule:
        m_tabs->setCurrentItem(QStringLiteral("rules"));
        m_rules->showRule(key, slot);
        break;
    case ProjectIssue::Widget:
        Q_EMIT canvasRequested(key);
        break;
    }
}

} // namespace vtl
