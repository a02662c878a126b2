#pragma once

#include "gui/appdialog.h"
#include "studio/designer/projectedits.h"
#include "studio/routes/routemigration.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTableWidget;

namespace SableQt {
class BodyLabel;
class CheckBox;
class ComboBox;
class PushButton;
} // namespace SableQt

// Moving data routes from one connection or sub-channel to another in one previewed,
// checked and undoable step. The dialog only turns its controls into a spec, shows the
// plan of it and hands the checked changes to its caller's apply function.
namespace vtl {

class Project;

// Writes a plan; an empty text on success, otherwise the reason shown in the dialog.
using RouteMigrationApply = std::function<QString(const RouteMigrationPlan &plan)>;

class MigrationDialog : public AppDialog
{
public:
    // after is the project as the caller's own change leaves it (before itself when there
    // is none); a spec is given for a card edit only. Route key lists are the workspace's
    // connection nodes: ["card", card id] or ["card", card id, sub-channel], empty for none.
    // Both projects must outlive the dialog.
    MigrationDialog(const Project &before, const Project &after, const std::optional<RouteMigrationSpec> &spec,
                    const QStringList &pointNames, const QStringList &sourceKey, const QStringList &targetKey,
                    RouteMigrationApply apply, QWidget *parent = nullptr);
    ~MigrationDialog() override;

    const RouteMigrationPlan &plan() const { return m_plan; }
    // The plan changes whose check box is ticked, in table order.
    QList<RouteChange> selectedRows() const;

private:
    void fillEndpoints(int side);
    void refreshPreview();
    void updateSummary();
    bool applyChecked();
    void applyCardOnly();

    const Project &m_before;
    const Project &m_after;
    std::optional<RouteMigrationSpec> m_spec;
    QSet<QString> m_selectedPoints;
    QList<DataRoute> m_selectedRoutes;
    QList<DataRoute> m_routeSources;
    RouteMigrationPlan m_plan;
    RouteMigrationApply m_apply;

    SableQt::ComboBox *m_matchMode = nullptr;
    SableQt::ComboBox *m_sourceCard = nullptr;
    SableQt::ComboBox *m_sourceEndpoint = nullptr;
    SableQt::ComboBox *m_targetCard = nullptr;
    SableQt::ComboBox *m_targetEndpoint = nullptr;
    SableQt::CheckBox *m_includeCanvas = nullptr;
    QTableWidget *m_preview = nullptr;
    SableQt::BodyLabel *m_summary = nullptr;
    SableQt::PushButton *m_cardOnly = nullptr;
};

// From the points page: the routes of the named device points, or of the connection or
// sub-channel a key names, to a target chosen in the dialog; one undo step when applied.
void migratePointRoutes(const ProjectEdits &edits, const QStringList &pointNames, const QStringList &sourceKey,
                        const QStringList &targetKey, QWidget *parent);

// From the property panel, before a card's sub-channel list (key, such as "canChannels" or
// "tcpTargets") becomes newValue: the card change and the rewrite of the routes that used
// vanishing sub-channels are one undo step. False when the card no longer holds its old
// value, the dialog is cancelled or applying fails.
bool editCardRoutes(const ProjectEdits &edits, const QJsonObject &card, const QString &key, const QJsonArray &newValue,
                    QWidget *parent);

} // namespace vtl
