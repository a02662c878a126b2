#pragma once

#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "studio/designer/projectedits.h"
#include "studio/review/projectreview.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QTreeWidgetItem;
class QVBoxLayout;

namespace SableQt {
class CaptionLabel;
class CheckBox;
class ComboBox;
class InfoBadge;
class LineEdit;
class PushButton;
class TableView;
class TreeWidget;
} // namespace SableQt

namespace vtl {

class GroupTree;
class PointDetails;
class PointFilter;
class PointTableModel;

// Imports and exports of points from files, reached from the page's action bar; the button
// of an empty entry is disabled. Tests put their own in.
struct PointImports
{
    // The names of the imported points; empty when cancelled or nothing was imported.
    std::function<QStringList(const ProjectEdits &, const DataRoute &, QWidget *)> dbc;
    std::function<QStringList(const ProjectEdits &, const DataRoute &, QWidget *)> modbus;
    std::function<void(const Project &, const DataRoute &, QWidget *)> exportModbus;
};

// What every new page starts with: the DBC import; the program puts the Modbus dialogs in
// at start-up.
PointImports &defaultPointImports();

// The "points" tab of the project data workspace: navigation by group or by connection,
// the point table with its search and actions, the open issues of the project review and
// the details of the selected points. Every change is one edit of the designer's project,
// after which the workspace refreshes the page before the edit call returns.
class DataPointsPage : public QWidget
{
    Q_OBJECT

public:
    DataPointsPage(const ProjectEdits &edits, QWidget *parent);
    ~DataPointsPage() override;

    void refresh(const Project &project, const ProjectIssues &issues, const QList<PointReference> &references);
    // Selects the point (revealing it) and, when given, focuses the editor of that field.
    void selectPoint(const QString &name, const QString &field);
    void selectPoints(const QStringList &names, bool reveal);
    QStringList selectedPointNames() const;

    // A new point preset from the navigation node, or the missing point of an issue (name
    // and the field that refers to it); selected with its name editor focused.
    void addPoint(const QString &name, const QString &field);
    void migrateSelection();
    void importDbc();
    DataRoute currentRoute() const;
    void clonePoints();
    void deletePoints();
    void assignGroup(const QStringList &names, const QString &group);
    void manageGroup(bool rename);
    void deleteGroup();
    void resolveIssue(bool createPoint);
    void applyFilter();

    void setImports(const PointImports &imports);

    // The project as the page last took it, and its parts, for the workspace and tests.
    const Project &snapshot() const { return m_project; }
    const QStringList &navigationKey() const { return m_navigationKey; }
    PointTableModel *model() const { return m_model; }
    PointFilter *filter() const { return m_filter; }
    PointDetails *details() const { return m_details; }
    SableQt::TreeWidget *tree() const;
    SableQt::TableView *table() const { return m_table; }

Q_SIGNALS:
    void navigate(vtl::ProjectOwnerKind kind, const QString &key, const QString &slot);
    void workspaceRequested(const QString &tab, const QString &id);

private:
    QWidget *buildNavigation();
    QWidget *buildActions();
    void enableImports();
    void buildIssuesPanel(QVBoxLayout *layout);
    void switchMode(int index);
    void rebuildTree();
    void refreshIssues(const ProjectIssues &issues);
    void updateIssueActions(QTreeWidgetItem *current);
    void updateSelectionState();
    void routeDrop(const QStringList &names, const QStringList &source, const QStringList &target);
    void showRouteMenu(const QPoint &pos);
    const ProjectIssue *currentIssue() const;

    ProjectEdits m_edits;
    Project m_project;
    QList<PointReference> m_references;
    ProjectIssues m_issues;
    PointTableModel *m_model = nullptr;
    PointFilter *m_filter = nullptr;
    PointDetails *m_details = nullptr;
    QStringList m_navigationKey;
    bool m_topology = false;
    bool m_refreshing = false;
    PointImports m_imports;

    SableQt::ComboBox *m_mode = nullptr;
    GroupTree *m_tree = nullptr;
    QWidget *m_groupButtons = nullptr;
    SableQt::PushButton *m_renameGroup = nullptr;
    SableQt::PushButton *m_deleteGroup = nullptr;

    SableQt::LineEdit *m_search = nullptr;
    SableQt::CheckBox *m_onlyIssues = nullptr;
    SableQt::TableView *m_table = nullptr;
    SableQt::CaptionLabel *m_status = nullptr;
    SableQt::PushButton *m_clone = nullptr;
    SableQt::PushButton *m_delete = nullptr;
    SableQt::PushButton *m_assign = nullptr;
    SableQt::PushButton *m_importDbc = nullptr;
    SableQt::PushButton *m_importModbus = nullptr;
    SableQt::PushButton *m_exportModbus = nullptr;

    QList<SableQt::InfoBadge *> m_badges;
    SableQt::PushButton *m_issuesToggle = nullptr;
    QWidget *m_issuesPanel = nullptr;
    SableQt::TreeWidget *m_issueList = nullptr;
    SableQt::PushButton *m_revealIssue = nullptr;
    SableQt::PushButton *m_createMissing = nullptr;
};

// Asks for a group name: the given groups to choose from, or a new one typed. None when
// cancelled; an empty name only when allowEmpty.
std::optional<QString> requestGroup(QWidget *parent, const QString &title, const QStringList &groups,
                                    const QString &current, bool allowEmpty);

} // namespace vtl
