#pragma once

#include "core/project/projectissue.h"
#include "studio/review/projectreview.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

// The rows of the data points table, computed once per project change, and the filter that
// picks the rows the table shows.
namespace vtl {

class Project;

enum class PointKind : int { Device = 0, Formula = 1, Parameter = 2 };

// Parameter for a point with "initialValue", else Formula for a non-blank "expression",
// else Device (a point with neither counts as a device point whose source is incomplete).
PointKind pointKind(const QJsonObject &point);
// "设备数据", "计算表达式", "工程参数", translated; empty for other values.
QString pointKindText(PointKind kind);

inline const QString kPointNamesMime = QStringLiteral("application/x-vantelo-point-names");

struct PointRow
{
    QString name;
    QString group;
    // Device points: the stored "sourceCardId" (empty when matched automatically), the
    // stored or else resolved sub-channel, and the card the route check resolved.
    QString sourceCardId;
    QString endpoint;
    QString resolvedCardId;
    QString source;
    QString unit;
    // Name, group, card ids, endpoint, source, unit and the compact binding, one a line.
    QString searchText;
    QStringList issues;
    int referenceCount = 0;
    PointKind kind = PointKind::Device;
    // Device points whose connection is missing, ambiguous or otherwise unusable.
    bool unassigned = false;

    QString effectiveCardId() const { return sourceCardId.isEmpty() ? resolvedCardId : sourceCardId; }
    // [group, g], [card, id], [card, id, endpoint], [automatic], [unassigned], [formula],
    // [parameter]; any other key, the empty one included, matches every row.
    bool matchesNavigation(const QStringList &key) const;
};

class PointTableModel : public QAbstractTableModel
{
public:
    enum Column { Status = 0, Name, Group, Kind, Connection, Source, Unit, References, ColumnCount };

    explicit PointTableModel(QObject *parent = nullptr);
    ~PointTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Builds the rows of the project's points and announces only what changed: a block
    // inserted or removed, a renamed row or rows whose content changed. True only when the
    // order of names changed elsewhere and the model was reset.
    bool rebuild(const Project &project, const ProjectIssues &issues, const QList<PointReference> &references);

    const QList<PointRow> &rows() const { return m_rows; }

private:
    QList<PointRow> m_rows;
};

class PointFilter : public QSortFilterProxyModel
{
public:
    // The filter belongs to the model and reads its rows.
    explicit PointFilter(PointTableModel *model);
    ~PointFilter() override;

    // Re-filters only when something differs from the stored values.
    void setFilter(const QStringList &navigationKey, const QString &searchText, bool onlyIssues);

    const QStringList &navigationKey() const { return m_navigationKey; }
    const QString &searchText() const { return m_searchText; }
    bool onlyIssues() const { return m_onlyIssues; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    PointTableModel *m_model = nullptr;
    QStringList m_navigationKey;
    QString m_searchText;
    bool m_onlyIssues = false;
};

} // namespace vtl
