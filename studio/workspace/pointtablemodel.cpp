#include "studio/workspace/pointtablemodel.h"

#include "core/binding/valueconversion.h"
#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSet>
#include <QStyle>

namespace vtl {

namespace {

const QString kCardKey = QStringLiteral("card");

bool sameContent(const PointRow &a, const PointRow &b)
{
    return a.searchText == b.searchText && a.referenceCount == b.referenceCount && a.issues == b.issues
        && a.kind == b.kind && a.unassigned == b.unassigned;
}

QString pointConnectionText(const PointRow &row)
{
    QString text;
    if (!row.sourceCardId.isEmpty()) {
        text = row.sourceCardId;
    } else {
        text = translateText("自动匹配连接");
        if (!row.resolvedCardId.isEmpty())
            text += QStringLiteral(" · ") + row.resolvedCardId;
    }
    if (!row.endpoint.isEmpty())
        text += QStringLiteral(" / ") + row.endpoint;
    return text;
}

// What every row reads of the project, taken once per rebuild.
struct RowContext
{
    QJsonArray routeCards; // the connection cards alone: routes never walk the whole canvas
    QString parseMode;
    QHash<QString, QStringList> messages;
    QSet<QString> badlyRouted;
    QHash<QString, int> counts;
};

PointRow buildRow(const QJsonObject &point, const RowContext &context)
{
    PointRow row;
    row.name = jsonread::text(point, QLatin1String("name"));
    row.group = dataPointGroup(point);
    row.unit = jsonread::text(point, QLatin1String("unit"));
    row.kind = pointKind(point);
    row.referenceCount = context.counts.value(row.name);
    row.issues = context.messages.value(row.name);
    const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
    switch (row.kind) {
    case PointKind::Formula:
        row.source = jsonread::text(point, QLatin1String("expression"));
        break;
    case PointKind::Parameter:
        row.source = valueToText(point.value(QLatin1String("initialValue")).toVariant());
        break;
    case PointKind::Device: {
        row.sourceCardId = jsonread::text(binding, QLatin1String("sourceCardId"));
        row.endpoint = jsonread::text(binding, QLatin1String("sourceEndpoint"));
        row.source = describePointSource(binding);
        QPair<QString, QString> route;
        const QString problem = checkPointSource(binding, context.routeCards, context.parseMode, true, &route);
        row.resolvedCardId = route.first;
        if (row.endpoint.isEmpty())
            row.endpoint = route.second;
        row.unassigned =
            context.badlyRouted.contains(row.name) || !problem.isEmpty() || row.resolvedCardId.isEmpty();
        break;
    }
    }
    row.searchText = QStringList{row.name,
                                 row.group,
                                 row.sourceCardId,
                                 row.resolvedCardId,
                                 row.endpoint,
                                 row.source,
                                 row.unit,
                                 QString::fromUtf8(QJsonDocument(binding).toJson(QJsonDocument::Compact))}
                         .join(QLatin1Char('\n'));
    return row;
}

} // namespace

PointKind pointKind(const QJsonObject &point)
{
    if (isParameterPoint(point))
        return PointKind::Parameter;
    if (!jsonread::text(point, QLatin1String("expression")).trimmed().isEmpty())
        return PointKind::Formula;
    return PointKind::Device;
}

QString pointKindText(PointKind kind)
{
    switch (kind) {
    case PointKind::Device:
        return translateText("设备数据");
    case PointKind::Formula:
        return translateText("计算表达式");
    case PointKind::Parameter:
        return translateText("工程参数");
    }
    return QString();
}

bool PointRow::matchesNavigation(const QStringList &key) const
{
    const QString word = key.value(0);
    const QString second = key.value(1);
    if (word == QLatin1String("group"))
        return group == second;
    if (word == kCardKey) {
        return kind == PointKind::Device && effectiveCardId() == second && (key.size() < 3 || endpoint == key.at(2));
    }
    if (word == QLatin1String("automatic"))
        return kind == PointKind::Device && sourceCardId.isEmpty() && !unassigned;
    if (word == QLatin1String("unassigned"))
        return kind == PointKind::Device && unassigned;
    if (word == QLatin1String("formula"))
        return kind == PointKind::Formula;
    if (word == QLatin1String("parameter"))
        return kind == PointKind::Parameter;
    return true;
}

PointTableModel::PointTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

PointTableModel::~PointTableModel() = default;

int PointTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PointTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant PointTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const PointRow &row = m_rows.at(index.row());
    if (role == Qt::UserRole)
        return row.name;
    if (role == Qt::ToolTipRole)
        return row.issues.isEmpty() ? QVariant() : QVariant(row.issues.join(QLatin1Char('\n')));
    if (role == Qt::DecorationRole) {
        if (index.column() == Status && !row.issues.isEmpty() && qobject_cast<QApplication *>(QCoreApplication::instance()))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case Status:
        return row.issues.isEmpty() ? translateText("正常") : translateText("异常");
    case Name:
        return row.name;
    case Group:
        return row.group;
    case Kind:
        return pointKindText(row.kind);
    case Connection:
        return row.kind == PointKind::Device ? QVariant(pointConnectionText(row)) : QVariant();
    case Source:
        return row.source;
    case Unit:
        return row.unit;
    case References:
        return row.referenceCount;
    default:
        return QVariant();
    }
}

QVariant PointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case Status:
        return translateText("状态");
    case Name:
        return translateText("名称");
    case Group:
        return translateText("分类");
    case Kind:
        return translateText("取值方式");
    case Connection:
        return translateText("连接 / 子通道");
    case Source:
        return translateText("来源 / 表达式");
    case Unit:
        return translateText("单位");
    case References:
        return translateText("引用数");
    default:
        return QString();
    }
}

QStringList PointTableModel::mimeTypes() const
{
    return {kPointNamesMime};
}

QMimeData *PointTableModel::mimeData(const QModelIndexList &indexes) const
{
    QJsonArray names;
    QSet<int> seen;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid() || index.row() >= m_rows.size() || seen.contains(index.row()))
            continue;
        seen.insert(index.row());
        names.append(m_rows.at(index.row()).name);
    }
    auto *mime = new QMimeData;
    mime->setData(kPointNamesMime, QJsonDocument(names).toJson(QJsonDocument::Compact));
    return mime;
}

Qt::ItemFlags PointTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

bool PointTableModel::rebuild(const Project &project, const ProjectIssues &issues,
                              const QList<PointReference> &references)
{
    RowContext context;
    context.routeCards = connectionCardsOnly(project.widgets);
    context.parseMode = project.serialParseMode();
    for (const ProjectIssue &issue : issues) {
        if (issue.subjectKind != ProjectIssue::DataPoint)
            continue;
        context.messages[issue.subject].append(issue.message);
        if (issue.code == QLatin1String("point.source"))
            context.badlyRouted.insert(issue.subject);
    }
    for (const PointReference &reference : references)
        ++context.counts[reference.point];

    const QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
    QList<PointRow> next;
    next.reserve(points.size());
    for (const QJsonValue &value : points)
        next.append(buildRow(value.toObject(), context));

    const int n = int(m_rows.size());
    const int m = int(next.size());
    int p = 0;
    while (p < n && p < m && m_rows.at(p).name == next.at(p).name)
        ++p;
    int e = n;
    int f = m;
    if (p < n && p < m) {
        while (p < e && p < f && m_rows.at(e - 1).name == next.at(f - 1).name) {
            --e;
            --f;
        }
    }

    if (p == e && p < f) {
        beginInsertRows(QModelIndex(), p, f - 1);
        for (int i = p; i < f; ++i)
            m_rows.insert(i, next.at(i));
        endInsertRows();
    } else if (p == f && p < e) {
        beginRemoveRows(QModelIndex(), p, e - 1);
        m_rows.remove(p, e - p);
        endRemoveRows();
    } else if (!(p == e && p == f) && !(e == f && e - p == 1)) {
        beginResetModel();
        m_rows = next;
        endResetModel();
        return true;
    }

    for (int k = 0; k < m; ++k) {
        if (sameContent(m_rows.at(k), next.at(k)))
            continue;
        m_rows[k] = next.at(k);
        Q_EMIT dataChanged(index(k, 0), index(k, ColumnCount - 1));
    }
    return false;
}

PointFilter::PointFilter(PointTableModel *model)
    : QSortFilterProxyModel(model)
    , m_model(model)
{
    setSourceModel(model);
}

PointFilter::~PointFilter() = default;

void PointFilter::setFilter(const QStringList &navigationKey, const QString &searchText, bool onlyIssues)
{
    if (navigationKey == m_navigationKey && searchText == m_searchText && onlyIssues == m_onlyIssues)
        return;
    m_navigationKey = navigationKey;
    m_searchText = searchText;
    m_onlyIssues = onlyIssues;
    invalidateRowsFilter();
}

bool PointFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_model || sourceRow < 0 || sourceRow >= m_model->rows().size())
        return false;
    const PointRow &row = m_model->rows().at(sourceRow);
    return row.matchesNavigation(m_navigationKey) && (!m_onlyIssues || !row.issues.isEmpty())
        && row.searchText.contains(m_searchText, Qt::CaseInsensitive);
}

} // namespace vtl
