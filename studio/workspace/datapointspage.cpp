/*
 * Shows the project's data points in a filtered table between a navigation tree and a details
 * pane, with an issue list above, and turns user actions into project edits. Each tree node
 * carries a string list as its key; the current key, m_navigationKey, drives the table filter, the
 * route given to imports and the defaults of a new point. Changes run as lambdas passed to
 * m_edits, while m_project, m_references and m_issues are copies that refresh replaces. Rebuilding
 * the tree moves no signal, so callers follow rebuildTree with applyFilter. Points are tracked by
 * name, which is how selections survive a rebuild.
 */
#include "studio/workspace/datapointspage.h"

#include "core/project/datapoints.h"
#include "core/project/referencerename.h"
#include "gui/appdialog.h"
#include "gui/tablelook.h"
#include "kit/common/stylesheet.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/layout/flowlayout.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/view/itemviews.h"
#include "studio/review/impactreview.h"
#include "studio/review/migrationdialog.h"
#include "studio/routes/cardroutes.h"
#include "studio/studioshared.h"
#include "studio/workspace/dbcpointimport.h"
#include "studio/workspace/logicjson.h"
#include "studio/workspace/pointdetails.h"
#include "studio/workspace/pointtablemodel.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMimeData>
#include <QSet>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Drag format of a sub-channel node; the payload is its three-part key of kCard, card id and
// route.
const QString kChannelMime = QStringLiteral("application/x-vantelo-topology-channel");
const QString kAll = QStringLiteral("all");
const QString kGroup = QStringLiteral("group");
const QString kCard = QStringLiteral("card");

// A null item gives an empty list, so callers can read value(0) for empty tree space without a
// check of their own.
QStringList keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toStringList() : QStringList();
}

// Compact JSON array of strings, the form readPayload takes apart again; the tree uses it for a
// whole node key.
QByteArray namesPayload(const QStringList &names)
{
    return QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
}

// Point names win when both formats are present. Data that does not parse as a JSON array yields
// an empty list, which dropEvent treats as nothing to do.
QStringList readPayload(const QMimeData *data)
{
    const QByteArray bytes = data->hasFormat(kPointNamesMime) ? data->data(kPointNamesMime) : data->data(kChannelMime);
    QStringList out;
    for (const QJsonValue &value : QJsonDocument::fromJson(bytes).array())
        out << value.toString();
    return out;
}

bool hasNames(const QMimeData *data)
{
    return data && data->hasFormat(kPointNamesMime);
}

bool hasChannel(const QMimeData *data)
{
    return data && data->hasFormat(kChannelMime);
}

// Groups take points only; cards and their sub-channels, whose keys both start with kCard, take
// points or a sub-channel. An empty key or another node kind refuses the drop.
bool takesDrop(const QStringList &target, const QMimeData *data)
{
    const QString word = target.value(0);
    if (word == kGroup)
        return hasNames(data);
    if (word == kCard)
        return hasNames(data) || hasChannel(data);
    return false;
}

// Row text for the owner of a reference; a kind without a case gives an empty string.
QString ownerKindText(int kind)
{
    switch (kind) {
    case ProjectIssue::DataPoint:
        return DataPointsPage::tr("数据点");
    case ProjectIssue::Alarm:
        return DataPointsPage::tr("报警");
    case ProjectIssue::Rule:
        return DataPointsPage::tr("联动规则");
    case ProjectIssue::Widget:
        return DataPointsPage::tr("画布控件");
    default:
        return QString();
    }
}

// Depth first, each widget before its children; the visitor stops the walk with false.
bool walkWidgetsWhile(const QJsonArray &widgets, const std::function<bool(const QJsonObject &)> &visit)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject widget = value.toObject();
        if (!visit(widget))
            return false;
        // A stop inside the children is passed up as well, so it ends the whole walk and not just
        // this branch.
        if (!walkWidgetsWhile(widget.value(QLatin1String("children")).toArray(), visit))
            return false;
    }
    return true;
}

} // namespace

// The one shared set of import handlers, returned by reference so it can be filled in at startup.
// The page copies it when constructed, so later changes here do not reach an existing page;
// setImports does that. Initially only the DBC slot is set, which leaves the two Modbus buttons
// disabled.
PointImports &defaultPointImports()
{
    static PointImports imports{importDbcPoints, {}, {}};
    return imports;
}

// The navigation tree: points dropped on groups and connections, sub-channels dragged
// between connections.
class GroupTree : public SableQt::TreeWidget
{
public:
    using SableQt::TreeWidget::TreeWidget;
    ~GroupTree() override = default;

    // Receives the dropped point names and the group name; an empty group name stands for the
    // ungrouped node.
    std::function<void(const QStringList &, const QString &)> groupDrop;
    // Receives point names, source key and target key. Either the names or the source key is
    // filled, not both: names for dropped points, the source for a dragged sub-channel.
    std::function<void(const QStringList &, const QStringList &, const QStringList &)> routeDrop;

protected:
    // Judges the format alone, because the node under the cursor changes during the drag;
    // dragMoveEvent decides per node.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (hasNames(event->mimeData()) || hasChannel(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const QStringList key = keyOf(itemAt(event->position().toPoint()));
        if (takesDrop(key, event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // The base handler is not called, so a drop does not move or insert tree items itself. The
    // callbacks change the project, and the tree follows from the next rebuild.
    void dropEvent(QDropEvent *event) override
    {
        const QStringList target = keyOf(itemAt(event->position().toPoint()));
        const QMimeData *data = event->mimeData();
        if (!takesDrop(target, data)) {
            event->ignore();
            return;
        }
        const bool names = hasNames(data);
        const QStringList payload = readPayload(data);
        if (payload.isEmpty())
            return;
        event->acceptProposedAction();
        if (target.first() == kGroup) {
            if (groupDrop)
                groupDrop(payload, target.value(1));
        } else if (names) {
            // The empty source key tells the receiver that the points are named one by one.
            if (routeDrop)
                routeDrop(payload, QStringList(), target);
        } else if (payload.size() == 3 && payload.first() == kCard && payload != target) {
            // The payload must be a full sub-channel key, and dropping it on its own node does
            // nothing. The target may be a whole card, whose key has two parts.
            if (routeDrop)
                routeDrop(QStringList(), payload, target);
        }
    }

    // Replaces the item view's built-in format, so the tree offers and takes only these two.
    QStringList mimeTypes() const override { return {kChannelMime, kPointNamesMime}; }

    // Only sub-channel nodes, with three-part keys, can be dragged; for the others the null result
    // keeps the view from starting a drag. The caller takes ownership of the returned data.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        const QStringList key = keyOf(items.value(0));
        if (key.size() != 3 || key.first() != kCard)
            return nullptr;
        auto *data = new QMimeData;
        data->setData(kChannelMime, namesPayload(key));
        return data;
    }

    // Copy only: after a completed move the view would remove the dragged node from the tree on
    // its own.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};

DataPointsPage::DataPointsPage(const ProjectEdits &edits, QWidget *parent)
    : QWidget(parent)
    , m_edits(edits)
{
    setObjectName(QStringLiteral("dataPointsPage"));
    m_imports = defaultPointImports();
    // Model and filter must exist before buildActions, which hands the filter to the table.
    m_model = new PointTableModel(this);
    m_filter = new PointFilter(m_model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildIssuesPanel(layout);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildNavigation());
    splitter->addWidget(buildActions());
    m_details = new PointDetails(m_edits, splitter);
    splitter->addWidget(m_details);
    // Only the centre pane at index 1 takes extra width when the window grows; the side panes keep
    // their size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 836, 330});
    layout->addWidget(splitter, 1);

    connect(m_details, &PointDetails::navigate, this, &DataPointsPage::navigate);
    connect(m_details, &PointDetails::workspaceRequested, this, &DataPointsPage::workspaceRequested);
    // Works on the table selection at the time of the request; the empty source and target leave
    // those open.
    connect(m_details, &PointDetails::migrateRequested, this,
            [this] { migratePointRoutes(m_edits, selectedPointNames(), {}, {}, window()); });
    // Selection goes by name, so after a rename the point has to be selected again under the new
    // one, and revealed in case the current filter hides it.
    connect(m_details, &PointDetails::renamed, this, [this](const QString &name) { selectPoints({name}, true); });
}

DataPointsPage::~DataPointsPage() = default;

SableQt::TreeWidget *DataPointsPage::tree() const
{
    return m_tree;
}

// --- navigation ---

QWidget *DataPointsPage::buildNavigation()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    m_mode = new SableQt::ComboBox(pane);
    m_mode->setObjectName(QStringLiteral("pointNavigationMode"));
    m_mode->addItems({tr("按业务分类"), tr("按通信拓扑")});
    // Set before switchMode is connected below. That slot ends in applyFilter, which reads the
    // search box and check box, and buildActions has not created them yet.
    m_mode->setCurrentIndex(0);
    column->addWidget(m_mode);

    m_tree = new GroupTree(pane);
    m_tree->setObjectName(QStringLiteral("pointGroups"));
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(false);
    // Together with no stretching and no eliding, this lets long names widen the column and scroll
    // sideways instead of being cut off.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->setDefaultDropAction(Qt::CopyAction);
    m_tree->groupDrop = [this](const QStringList &names, const QString &group) { assignGroup(names, group); };
    m_tree->routeDrop = [this](const QStringList &names, const QStringList &source, const QStringList &target) {
        routeDrop(names, source, target);
    };
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_tree, 1);

    m_groupButtons = new QWidget(pane);
    auto *row = new QHBoxLayout(m_groupButtons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *create = new SableQt::PushButton(tr("新建"), m_groupButtons);
    create->setObjectName(QStringLiteral("newPointGroup"));
    m_renameGroup = new SableQt::PushButton(tr("改名 / 合并"), m_groupButtons);
    m_renameGroup->setObjectName(QStringLiteral("renamePointGroup"));
    m_deleteGroup = new SableQt::PushButton(tr("删除"), m_groupButtons);
    m_deleteGroup->setObjectName(QStringLiteral("deletePointGroup"));
    row->addWidget(create);
    row->addWidget(m_renameGroup);
    row->addWidget(m_deleteGroup);
    column->addWidget(m_groupButtons);

    // A null current item keeps the last key, so the table filter is not lost when the tree has no
    // current node for a moment.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!current)
            return;
        m_navigationKey = keyOf(current);
        applyFilter();
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &DataPointsPage::showRouteMenu);
    connect(m_mode, &SableQt::ComboBox::currentIndexChanged, this, &DataPointsPage::switchMode);
    connect(create, &QAbstractButton::clicked, this, [this] { manageGroup(false); });
    connect(m_renameGroup, &QAbstractButton::clicked, this, [this] { manageGroup(true); });
    connect(m_deleteGroup, &QAbstractButton::clicked, this, &DataPointsPage::deleteGroup);
    return pane;
}

// Index 1 is the topology view, where groups cannot be edited and their buttons are hidden. The
// old key is dropped because the other view may have no such node; with an empty key rebuildTree
// falls back to the node for all points.
void DataPointsPage::switchMode(int index)
{
    m_topology = index == 1;
    m_groupButtons->setVisible(!m_topology);
    m_navigationKey.clear();
    rebuildTree();
    // Needed because rebuildTree changes the current node with signals blocked, so the tree's own
    // handler does not run.
    applyFilter();
}

// Brings the tree in line with m_project and the model rows, reusing nodes with the same key so
// that their expansion state survives. Signals stay blocked throughout, otherwise a change of the
// current node would run the filter on a half-built tree.
void DataPointsPage::rebuildTree()
{
    const bool blocked = m_tree->blockSignals(true);
    QMap<QStringList, QTreeWidgetItem *> existing;
    // Gathers the nodes of all levels by key. The sorted map places a card's key directly before
    // the longer keys of its sub-channels, which the removal at the end relies on.
    std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            existing.insert(keyOf(parent->child(i)), parent->child(i));
            collect(parent->child(i));
        }
    };
    collect(m_tree->invisibleRootItem());

    struct Count
    {
        int points = 0;
        int issues = 0;
    };
    QMap<QStringList, Count> counts;
    // One point counts under several keys. A device point in group Pump, on card c1 with an empty
    // endpoint and 2 issues, adds 1 point and 2 issues each to the keys for all points, for Pump,
    // for c1 and for the empty route of c1.
    const auto count = [&counts](const QStringList &key, int issues) {
        Count &c = counts[key];
        ++c.points;
        c.issues += issues;
    };
    for (const PointRow &row : m_model->rows()) {
        const int issues = int(row.issues.size());
        count({kAll}, issues);
        count({kGroup, row.group}, issues);
        if (row.kind == PointKind::Formula) {
            count({QStringLiteral("formula")}, issues);
        } else if (row.kind == PointKind::Parameter) {
            count({QStringLiteral("parameter")}, issues);
        } else {
            // Uses the effective card, so a point without a stored card id still counts under the
            // card it resolves to. Such a point also counts as automatic, unless it is unassigned,
            // which takes precedence.
            count({kCard, row.effectiveCardId()}, issues);
            count({kCard, row.effectiveCardId(), row.endpoint}, issues);
            if (row.unassigned)
                count({QStringLiteral("unassigned")}, issues);
            else if (row.sourceCardId.isEmpty())
                count({QStringLiteral("automatic")}, issues);
        }
    }

    QSet<QTreeWidgetItem *> reused;
    QHash<QTreeWidgetItem *, int> positions;
    QTreeWidgetItem *current = nullptr;
    QTreeWidgetItem *all = nullptr;
    // Puts the node for a key at the next free position under its parent, reusing an old node
    // where possible. The order of the calls is therefore the order on screen: the first call for
    // a parent gets position 0, the second position 1.
    const auto add = [&](const QStringList &key, const QString &text, QTreeWidgetItem *parent) {
        if (!parent)
            parent = m_tree->invisibleRootItem();
        const int position = positions.value(parent, 0);
        positions.insert(parent, position + 1);
        QTreeWidgetItem *node = existing.value(key);
        // A top-level item reports a null parent, not the invisible root, hence the translation. A
        // node already used in this pass is not taken twice, so a repeated key gets a node of its
        // own.
        if (node && !reused.contains(node) && node->parent() == (parent == m_tree->invisibleRootItem() ? nullptr : parent)) {
            reused.insert(node);
            const int at = parent->indexOfChild(node);
            if (at != position) {
                // Taking an item out of the tree loses its expanded state, so it is saved here and
                // restored after the insert.
                const bool expanded = node->isExpanded();
                parent->takeChild(at);
                parent->insertChild(position, node);
                node->setExpanded(expanded);
            }
        } else {
            node = new QTreeWidgetItem;
            node->setData(0, Qt::UserRole, key);
            parent->insertChild(position, node);
            // Has to follow the insert, since an item outside a tree ignores the call.
            node->setExpanded(true);
        }
        // A key without points reads as zero counts. With 12 points and 2 issues the label ends in
        // (12) · 2 异常; with no issues the second part is left off.
        const Count c = counts.value(key);
        QString label = QStringLiteral("%1 (%2)").arg(text).arg(c.points);
        if (c.issues > 0)
            label += QStringLiteral(" · ") + tr("%1 异常").arg(c.issues);
        node->setText(0, label);
        node->setToolTip(0, label);
        if (key == m_navigationKey)
            current = node;
        return node;
    };

    all = add({kAll}, tr("全部"), nullptr);
    if (!m_topology) {
        for (const QString &group : dataPointGroupNames(m_project.logic))
            add({kGroup, group}, group, nullptr);
        // The empty name is the key of ungrouped points, matching rows whose group is empty.
        add({kGroup, QString()}, tr("未分类"), nullptr);
    } else {
        walkWidgetsWhile(m_project.widgets, [&](const QJsonObject &widget) {
            // Other widgets get no node, but the walk goes on into their children, so a card
            // nested in a container is found too and still appears at top level.
            if (!isTextOrS7CardType(widget.value(QLatin1String("type")).toString()))
                return true;
            const QString id = widget.value(QLatin1String("id")).toString();
            QTreeWidgetItem *card = add({kCard, id}, referenceLabel(widget), nullptr);
            QHash<QString, QString> labels;
            QSet<QString> listed;
            for (const QString &route : cardRoutes(widget, &labels)) {
                add({kCard, id, route}, labels.value(route), card);
                listed.insert(route);
            }
            // Adds routes that points use but the card does not list, so those points remain
            // reachable in the tree. Reading counts inside add uses value, which inserts nothing,
            // so this iteration stays valid.
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                const QStringList &key = it.key();
                if (key.size() != 3 || key.at(0) != kCard || key.at(1) != id || listed.contains(key.at(2)))
                    continue;
                listed.insert(key.at(2));
                add(key, key.at(2).isEmpty() ? tr("未指定子通道") : key.at(2), card);
            }
            return true;
        });
        add({QStringLiteral("automatic")}, tr("自动匹配连接"), nullptr);
        add({QStringLiteral("unassigned")}, tr("待分配/异常连接"), nullptr);
        add({QStringLiteral("formula")}, pointKindText(PointKind::Formula), nullptr);
        add({QStringLiteral("parameter")}, pointKindText(PointKind::Parameter), nullptr);
    }

    // Descending key order: sub-channel nodes go before their card node.
    for (auto it = existing.cend(); it != existing.cbegin();) {
        // Deleting a card node also deletes its children. If the card went first, the map would
        // still hold pointers to freed sub-channels and the loop would delete them again.
        --it;
        if (!reused.contains(it.value()))
            delete it.value();
    }
    // The node shown before may be gone, for instance after its group was deleted. The page then
    // falls back to all points, and the key is updated to match so the next applyFilter uses it.
    if (!current)
        current = all;
    m_tree->setCurrentItem(current);
    m_navigationKey = keyOf(current);
    // Restores the earlier state instead of simply unblocking, in case a caller had already
    // blocked the signals.
    m_tree->blockSignals(blocked);
}

// Hands the key, the search text and the issue switch to the filter. Rename and delete are enabled
// for named groups only; the ungrouped node also has a two-part group key, but its name is empty.
void DataPointsPage::applyFilter()
{
    const bool namedGroup = m_navigationKey.size() >= 2 && m_navigationKey.first() == kGroup
                         && !m_navigationKey.at(1).isEmpty();
    m_renameGroup->setEnabled(namedGroup);
    m_deleteGroup->setEnabled(namedGroup);
    m_filter->setFilter(m_navigationKey, m_search->text().trimmed(), m_onlyIssues->isChecked());
    // Called directly because the number of visible rows can change without any change in the
    // selection.
    updateSelectionState();
}

// Empty names mean that a whole sub-channel was dragged and source holds its key. With names, at
// least one must be an existing device point, otherwise nothing happens; a mixed set is passed on
// complete.
void DataPointsPage::routeDrop(const QStringList &names, const QStringList &source, const QStringList &target)
{
    if (!names.isEmpty()) {
        const bool anyDevice = std::any_of(names.cbegin(), names.cend(), [this](const QString &name) {
            const QJsonObject point = findDataPoint(m_project.logic, name);
            return !point.isEmpty() && isDevicePoint(point);
        });
        if (!anyDevice)
            return;
    }
    migratePointRoutes(m_edits, names, source, target, window());
}

// Offers the move of a whole card or sub-channel; nodes of other kinds, and empty space, show no
// menu.
void DataPointsPage::showRouteMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = m_tree->itemAt(pos);
    const QStringList key = keyOf(item);
    if (key.value(0) != kCard)
        return;
    // Makes the clicked node current first, so the table shows the points the menu is about to act
    // on.
    m_tree->setCurrentItem(item);
    auto *menu = new SableQt::RoundMenu(QString(), this);
    menu->setObjectName(QStringLiteral("topologyRouteMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *action = menu->addAction(tr("整组迁移连接/子通道…"));
    // The key is captured by value and not the item, which a tree rebuild may delete.
    connect(action, &QAction::triggered, this, [this, key] { migratePointRoutes(m_edits, {}, key, {}, window()); });
    menu->exec(m_tree->viewport()->mapToGlobal(pos), true, SableQt::MenuAnimationType::DropDown);
}

// --- centre pane ---

QWidget *DataPointsPage::buildActions()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout();
    m_search = new SableQt::LineEdit(pane);
    m_search->setObjectName(QStringLiteral("pointSearch"));
    m_search->setPlaceholderText(tr("搜索名称、连接、来源或单位"));
    m_search->setClearButtonEnabled(true);
    m_onlyIssues = new SableQt::CheckBox(tr("仅看异常"), pane);
    m_onlyIssues->setObjectName(QStringLiteral("pointsOnlyIssues"));
    const QString padding = QStringLiteral("QCheckBox { padding-right: 10px; }");
    SableQt::setCustomStyleSheet(m_onlyIssues, padding, padding);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_onlyIssues);
    column->addLayout(searchRow);

    m_table = new SableQt::TableView(pane);
    m_table->setObjectName(QStringLiteral("projectDataPoints"));
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    m_table->setDefaultDropAction(Qt::CopyAction);
    m_table->setBorderVisible(true);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(56);
    // This call sets all sections and must come before the next one, which makes the Source column
    // alone take the spare width. Both need the model in place, as there are no sections without
    // it.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(PointTableModel::Source, QHeaderView::Stretch);
    const QList<QPair<int, int>> widths{{0, 68}, {1, 114}, {2, 74}, {3, 112}, {4, 132}, {6, 58}, {7, 64}};
    for (const auto &[section, width] : widths)
        m_table->setColumnWidth(section, width);
    enableTableWordWrap(m_table, 32);
    column->addWidget(m_table, 1);

    m_status = new SableQt::CaptionLabel(pane);
    column->addWidget(m_status);

    auto *bar = new QWidget(pane);
    auto *flow = new SableQt::FlowLayout(bar, false);
    flow->setObjectName(QStringLiteral("pointActions"));
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setHorizontalSpacing(6);
    flow->setVerticalSpacing(4);
    // Creates a button in the flow bar and connects it, returning it so that callers can keep
    // those whose enabled state changes later.
    const auto button = [&](const char *name, const QString &text, auto handler) {
        auto *b = new SableQt::PushButton(text, bar);
        b->setObjectName(QLatin1String(name));
        flow->addWidget(b);
        connect(b, &QAbstractButton::clicked, this, handler);
        return b;
    };
    // Empty arguments let addPoint choose a free name and take the kind of point from the current
    // tree node.
    button("addPoint", tr("添加"), [this] { addPoint(QString(), QString()); });
    m_clone = button("clonePoints", tr("复制所选"), [this] { clonePoints(); });
    m_delete = button("deletePoints", tr("删除所选"), [this] { deletePoints(); });
    m_assign = button("assignPointGroup", tr("批量改分类…"), [this] {
        // The names are read before the dialog opens, so the group goes to the points that were
        // selected when the button was pressed.
        const QStringList names = selectedPointNames();
        const std::optional<QString> group =
            requestGroup(this, tr("批量改分类…"), dataPointGroupNames(m_project.logic), QString(), true);
        // An empty string is a valid answer here and clears the group; only a cancelled dialog
        // gives no value.
        if (group)
            assignGroup(names, *group);
    });
    // Not kept in a member and so not disabled without a selection, because migrateSelection can
    // then work on the current tree node.
    button("migratePointRoutes", tr("批量迁移通道…"), [this] { migrateSelection(); });
    m_importDbc = button("importDbcPoints", tr("从 DBC 批量导入…"), [this] { importDbc(); });
    m_importModbus = button("importModbusPoints", tr("导入 Modbus 点表…"), [this] {
        const QStringList names = m_imports.modbus ? m_imports.modbus(m_edits, currentRoute(), window()) : QStringList();
        if (!names.isEmpty())
            selectPoints(names, true);
    });
    m_exportModbus = button("exportModbusPoints", tr("导出 Modbus 点表…"), [this] {
        // Export only reads, so it gets the page's copy of the project and not the edit access.
        if (m_imports.exportModbus)
            m_imports.exportModbus(m_project, currentRoute(), window());
    });
    column->addWidget(bar);
    // Comes after the three import and export buttons are created, since it sets their enabled
    // state.
    enableImports();

    connect(m_search, &QLineEdit::textChanged, this, &DataPointsPage::applyFilter);
    connect(m_onlyIssues, &QAbstractButton::toggled, this, &DataPointsPage::applyFilter);
    // The table gets its selection model along with the model, so this connection has to follow
    // setModel.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DataPointsPage::updateSelectionState);
    return pane;
}

// The names in the order the table shows them. The selection model's own order depends on how the
// rows were picked, hence the sort by row.
QStringList DataPointsPage::selectedPointNames() const
{
    QModelIndexList rows = m_table->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList names;
    for (const QModelIndex &index : rows)
        names << index.data(Qt::UserRole).toString();
    return names;
}

// Replaces the table selection with the named points; unknown names are ignored. With reveal, the
// filters are opened when they hide one of the points, and the first match is scrolled into view.
// Without it, hidden points are simply left unselected.
void DataPointsPage::selectPoints(const QStringList &names, bool reveal)
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    if (reveal) {
        const QString search = m_search->text().trimmed();
        for (const PointRow &row : m_model->rows()) {
            if (!wanted.contains(row.name))
                continue;
            // Checks the same three criteria that applyFilter hands to the filter. An empty search
            // text is contained in any string, so it hides nothing.
            const bool hidden = !row.matchesNavigation(m_navigationKey)
                             || (m_onlyIssues->isChecked() && row.issues.isEmpty())
                             || !row.searchText.contains(search, Qt::CaseInsensitive);
            if (hidden) {
                // The first top-level node is the one for all points, as rebuildTree adds it
                // first. This and the two resets below reach applyFilter through their signals, so
                // the table already shows the rows when they are looked up further down. One
                // hidden point is enough, since the reset opens all three filters.
                if (QTreeWidgetItem *first = m_tree->topLevelItem(0))
                    m_tree->setCurrentItem(first);
                m_search->clear();
                m_onlyIssues->setChecked(false);
                break;
            }
        }
    }
    // Collected first and applied in one call, so the selection changes once and not once per row.
    QItemSelection selection;
    QModelIndex first;
    for (int r = 0; r < m_filter->rowCount(); ++r) {
        const QModelIndex index = m_filter->index(r, 0);
        if (!wanted.contains(index.data(Qt::UserRole).toString()))
            continue;
        selection.select(index, m_filter->index(r, PointTableModel::ColumnCount - 1));
        if (!first.isValid())
            first = index;
    }
    QItemSelectionModel *model = m_table->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first.isValid()) {
        // Moves the keyboard position without touching the selection just made; the other flags
        // would alter it.
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        if (reveal)
            m_table->scrollTo(first);
    }
    // The selection signal is silent when the same rows were already selected, yet their data may
    // have changed, so the update is made explicitly.
    updateSelectionState();
}

void DataPointsPage::selectPoint(const QString &name, const QString &field)
{
    selectPoints({name}, true);
    // The field is focused only if the point really got selected, otherwise the details pane would
    // be showing something else.
    if (!field.isEmpty() && selectedPointNames().contains(name))
        m_details->focusField(field);
}

// Updates the count line, the buttons and the details pane from the selection. It does nothing
// while m_refreshing is set, because rows, project and references may not match yet; refresh calls
// it once at the end.
void DataPointsPage::updateSelectionState()
{
    if (m_refreshing)
        return;
    const QStringList names = selectedPointNames();
    m_status->setText(tr("显示 %1 / 共 %2 项（已选 %3 项）")
                          .arg(m_filter->rowCount())
                          .arg(m_model->rowCount())
                          .arg(names.size()));
    m_clone->setEnabled(!names.isEmpty());
    m_delete->setEnabled(!names.isEmpty());
    m_assign->setEnabled(!names.isEmpty());
    m_details->showSelection(m_project, names, m_references);
}

// Works in two ways. Without a name it picks a free one and takes the kind from the current tree
// node. With a name, used to create a point that an issue reports as missing, the field that
// refers to it decides the kind.
void DataPointsPage::addPoint(const QString &name, const QString &field)
{
    QString created;
    // Copied because the edit can refresh the page, and rebuilding the tree may change
    // m_navigationKey.
    const QStringList key = m_navigationKey;
    m_edits.edit(
        [&](Project &project) {
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            const QStringList names = dataPointNames(project.logic, false);
            created = name.isEmpty() ? nextUniqueName(QStringLiteral("Point"), names) : name;
            // A name that is already taken adds nothing, but created stays set, so the existing
            // point is selected below.
            if (names.contains(created))
                return;
            QJsonObject point{{QStringLiteral("name"), created}};
            const QString word = key.value(0);
            if (name.isEmpty()) {
                if (word == QLatin1String("parameter")) {
                    point.insert(QStringLiteral("initialValue"), 0);
                } else if (word == QLatin1String("formula")) {
                    point.insert(QStringLiteral("expression"), QStringLiteral("0"));
                } else {
                    // Any node other than parameter or formula gives a device point. Only a card
                    // or sub-channel node fills in its binding; elsewhere it stays an empty
                    // object.
                    QJsonObject binding;
                    if (word == kCard) {
                        const QString card = key.value(1);
                        binding.insert(QStringLiteral("sourceCardId"), card);
                        if (key.size() == 3)
                            binding.insert(QStringLiteral("sourceEndpoint"), key.at(2));
                        // Finds the card to take the parse mode that fits its type; returning
                        // false ends the search at the first match. Card types other than these
                        // two leave the mode unset.
                        walkWidgetsWhile(project.widgets, [&](const QJsonObject &widget) {
                            if (widget.value(QLatin1String("id")).toString() != card)
                                return true;
                            const QString type = widget.value(QLatin1String("type")).toString();
                            if (type == QLatin1String("CanConfigCard"))
                                binding.insert(QStringLiteral("parseMode"), QStringLiteral("CAN 信号名称"));
                            else if (type == QLatin1String("S7ConfigCard"))
                                binding.insert(QStringLiteral("parseMode"), QStringLiteral("S7"));
                            return false;
                        });
                    }
                    point.insert(QStringLiteral("binding"), binding);
                }
            } else if (field == QLatin1String("s7WritePoint")) {
                point.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("S7")}});
            } else if (field == QLatin1String("mbWritePoint")) {
                point.insert(QStringLiteral("binding"),
                             QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")}});
            } else {
                point.insert(QStringLiteral("initialValue"), 0);
            }
            // Applies to both ways of adding: with a named group selected in the tree, the new
            // point joins that group.
            if (word == kGroup && !key.value(1).isEmpty())
                point.insert(QStringLiteral("group"), key.at(1));
            points.append(point);
            project.logic.insert(QStringLiteral("points"), points);
        },
        QString());
    // Still empty if the edit did not run the lambda, in which case there is nothing to select.
    if (created.isEmpty())
        return;
    selectPoints({created}, true);
    // Puts the cursor on the name, the first thing to change on a point that got a generated one.
    if (selectedPointNames().contains(created))
        m_details->focusField(QStringLiteral("name"));
}

// Selected points take precedence. Without a selection, a current card or sub-channel node becomes
// the source of the move; on any other node both lists are passed on empty.
void DataPointsPage::migrateSelection()
{
    const QStringList names = selectedPointNames();
    const QStringList source = names.isEmpty() && m_navigationKey.value(0) == kCard ? m_navigationKey : QStringList();
    migratePointRoutes(m_edits, names, source, {}, window());
}

// Replaces the handlers of this page only and updates the buttons to match the slots that are
// filled.
void DataPointsPage::setImports(const PointImports &imports)
{
    m_imports = imports;
    enableImports();
}

void DataPointsPage::enableImports()
{
    m_importDbc->setEnabled(bool(m_imports.dbc));
    m_importModbus->setEnabled(bool(m_imports.modbus));
    m_exportModbus->setEnabled(bool(m_imports.exportModbus));
}

void DataPointsPage::importDbc()
{
    const QStringList names = m_imports.dbc ? m_imports.dbc(m_edits, currentRoute(), window()) : QStringList();
    if (!names.isEmpty())
        selectPoints(names, true);
}

// The route that imports and exports apply to. A card key such as card, c1 gives c1 with an empty
// endpoint, because value returns an empty string past the end; a node that is not a card gives a
// default route.
DataRoute DataPointsPage::currentRoute() const
{
    if (m_navigationKey.value(0) != kCard)
        return DataRoute();
    return DataRoute{m_navigationKey.value(1), m_navigationKey.value(2)};
}

// Appends a copy of each selected point under a new name, keeping all its other fields, group and
// binding included, then selects the copies.
void DataPointsPage::clonePoints()
{
    const QStringList selected = selectedPointNames();
    QStringList created;
    m_edits.edit(
        [&](Project &project) {
            // Starts from an empty list, so running the lambda again would not leave names from
            // the earlier run.
            created.clear();
            QStringList taken = dataPointNames(project.logic, false);
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            for (const QString &name : selected) {
                QJsonObject point = findDataPoint(project.logic, name);
                // The selection comes from the page, the point from the project being edited; a
                // name that no longer exists there is skipped.
                if (point.isEmpty())
                    continue;
                const QString copy = nextUniqueName(name, taken);
                point.insert(QStringLiteral("name"), copy);
                points.append(point);
                // Each new name counts as taken at once, so the next copy in the same batch cannot
                // receive it too.
                taken << copy;
                created << copy;
            }
            project.logic.insert(QStringLiteral("points"), points);
        },
        QString());
    if (!created.isEmpty())
        selectPoints(created, true);
}

// Collects the references that would lose their point and asks only if there are any. The user can
// then cancel, or name a surviving point that takes the references over.
void DataPointsPage::deletePoints()
{
    const QStringList names = selectedPointNames();
    if (names.isEmpty())
        return;
    const Project project = m_edits.current ? m_edits.current() : Project();
    const QSet<QString> doomed(names.cbegin(), names.cend());
    QStringList candidates;
    for (const QString &name : dataPointNames(project.logic, false)) {
        // Only points that survive are offered as replacement, so references cannot be moved to a
        // point that is itself being deleted.
        if (!doomed.contains(name))
            candidates << name;
    }
    QList<ReferenceRow> rows;
    for (const PointReference &reference : collectPointReferences(project, QString())) {
        if (!doomed.contains(reference.point))
            continue;
        // A reference held by a point that is deleted too goes away with it. If formula B reads A,
        // deleting both asks nothing, while deleting only A lists B.
        if (reference.ownerKind == ProjectIssue::DataPoint && doomed.contains(reference.owner))
            continue;
        rows.append({ownerKindText(reference.ownerKind), reference.point,
                     reference.label + QStringLiteral(" · ") + reference.field});
    }
    QString replacement;
    if (!rows.isEmpty()) {
        const std::optional<QString> answer = confirmPointDeletion(window(), rows, candidates);
        // No answer means cancel and nothing is deleted. An empty answer goes on without a
        // replacement, and the references are left as they are.
        if (!answer)
            return;
        replacement = *answer;
    }
    m_edits.edit(
        [names, doomed, replacement](Project &project) {
            // Looked up again at the time of the edit; if the replacement no longer exists, the
            // whole deletion is dropped and not just the redirect.
            if (!replacement.isEmpty() && findDataPoint(project.logic, replacement).isEmpty())
                return;
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            // Runs backwards so that removing an entry does not shift the ones still to be
            // visited.
            for (int i = int(points.size()) - 1; i >= 0; --i) {
                if (doomed.contains(points.at(i).toObject().value(QLatin1String("name")).toString()))
                    points.removeAt(i);
            }
            project.logic.insert(QStringLiteral("points"), points);
            // Comes after the points are written back. The local array is a copy, and storing it
            // later would overwrite references that the rename has changed in the points.
            if (!replacement.isEmpty()) {
                for (const QString &name : names)
                    renamePointReferences(project, name, replacement);
            }
        },
        QString());
}

// Sets or clears the group of the named points; an empty group means ungrouped.
void DataPointsPage::assignGroup(const QStringList &names, const QString &group)
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    m_edits.edit(
        [wanted, group](Project &project) {
            addDataPointGroup(project, group);
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            for (int i = 0; i < points.size(); ++i) {
                QJsonObject point = points.at(i).toObject();
                if (!wanted.contains(point.value(QLatin1String("name")).toString()))
                    continue;
                // Ungrouped points have no group entry at all, in place of an empty string.
                if (group.isEmpty())
                    point.remove(QStringLiteral("group"));
                else
                    point.insert(QStringLiteral("group"), group);
                // The array hands out copies of its objects, so the changed point has to be put
                // back.
                points.replace(i, point);
            }
            project.logic.insert(QStringLiteral("points"), points);
        },
        QString());
}

// Creates a group, or renames the current one. The dialog lists the existing groups, so a rename
// can also pick one of those, which merges the two.
void DataPointsPage::manageGroup(bool rename)
{
    const QString current = rename ? m_navigationKey.value(1) : QString();
    const std::optional<QString> answer =
        requestGroup(this, rename ? tr("重命名或合并分类") : tr("新建分类"), dataPointGroupNames(m_project.logic),
                     current, false);
    if (!answer)
        return;
    const QString name = *answer;
    // Set before the edit, so that a refresh during the edit already selects the node with the new
    // name; with the old key the tree would fall back to all points.
    m_navigationKey = {kGroup, name};
    m_edits.edit(
        [rename, current, name](Project &project) {
            if (rename)
                project.renameDataPointGroup(current, name);
            addDataPointGroup(project, name);
        },
        QString());
    // Repeated here so that the new key takes effect even when the edit brings no refresh.
    rebuildTree();
    applyFilter();
}

// Renames the group to the empty name, so its points are ungrouped and not deleted. The ungrouped
// node itself and keys of other kinds are refused.
void DataPointsPage::deleteGroup()
{
    if (m_navigationKey.size() < 2 || m_navigationKey.first() != kGroup || m_navigationKey.at(1).isEmpty())
        return;
    const QString name = m_navigationKey.at(1);
    m_edits.edit([name](Project &project) { project.renameDataPointGroup(name, QString()); }, QString());
}

// Asks for a group name, typed or picked from groups. Returns no value on cancel, otherwise the
// trimmed text, which can be empty only if allowEmpty is set.
std::optional<QString> requestGroup(QWidget *parent, const QString &title, const QStringList &groups,
                                    const QString &current, bool allowEmpty)
{
    AppDialog dialog(title, parent ? parent->window() : nullptr);
    dialog.setObjectName(QStringLiteral("groupDialog"));
    dialog.setContentSize(QSize(440, 240));
    auto *box = new SableQt::EditableComboBox(&dialog);
    box->setObjectName(QStringLiteral("groupDialogValue"));
    box->addItem(QString());
    box->addItems(groups);
    box->setCurrentText(current);
    box->setPlaceholderText(allowEmpty ? DataPointsPage::tr("未分类") : DataPointsPage::tr("分类名称"));
    dialog.viewLayout()->addWidget(box);
    // Trims just as the return value does, so a name made of spaces is refused where an empty one
    // is not allowed.
    dialog.setAcceptCheck([box, allowEmpty] { return allowEmpty || !box->currentText().trimmed().isEmpty(); });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return box->currentText().trimmed();
}

// --- issues ---

void DataPointsPage::buildIssuesPanel(QVBoxLayout *layout)
{
    auto *summary = new QHBoxLayout();
    // The badges are filled by position, so this order must match the values array in refresh:
    // total, device, formula, parameter.
    const QStringList captions{tr("总点数"), pointKindText(PointKind::Device), pointKindText(PointKind::Formula),
                               pointKindText(PointKind::Parameter)};
    for (const QString &caption : captions) {
        summary->addWidget(new SableQt::BodyLabel(caption, this));
        auto *badge = SableQt::InfoBadge::info(0, this);
        badge->setAccessibleName(caption);
        summary->addWidget(badge);
        summary->addSpacing(6);
        m_badges << badge;
    }
    summary->addStretch(1);
    m_issuesToggle = new SableQt::PushButton(this);
    m_issuesToggle->setObjectName(QStringLiteral("projectIssuesToggle"));
    m_issuesToggle->setCheckable(true);
    summary->addWidget(m_issuesToggle);
    layout->addLayout(summary);

    m_issuesPanel = new QWidget(this);
    m_issuesPanel->setObjectName(QStringLiteral("projectIssuesPanel"));
    auto *column = new QVBoxLayout(m_issuesPanel);
    column->setContentsMargins(0, 0, 0, 0);
    m_issueList = new SableQt::TreeWidget(m_issuesPanel);
    m_issueList->setObjectName(QStringLiteral("projectIssues"));
    m_issueList->setColumnCount(2);
    m_issueList->setHeaderLabels({tr("对象"), tr("待处理异常")});
    m_issueList->setColumnWidth(0, 180);
    m_issueList->header()->setStretchLastSection(true);
    m_issueList->setRootIsDecorated(false);
    m_issueList->setMaximumHeight(148);
    column->addWidget(m_issueList);
    auto *row = new QHBoxLayout();
    m_revealIssue = new SableQt::PushButton(tr("定位到画布控件"), m_issuesPanel);
    m_revealIssue->setObjectName(QStringLiteral("revealIssueWidget"));
    m_createMissing = new SableQt::PushButton(tr("以此名称补建数据点"), m_issuesPanel);
    m_createMissing->setObjectName(QStringLiteral("createMissingPoint"));
    row->addWidget(m_revealIssue);
    row->addWidget(m_createMissing);
    row->addStretch(1);
    column->addLayout(row);
    // The panel starts hidden, matching the unchecked toggle button that shows and hides it from
    // then on.
    m_issuesPanel->hide();
    m_revealIssue->hide();
    m_createMissing->hide();
    layout->addWidget(m_issuesPanel);

    connect(m_issuesToggle, &QAbstractButton::toggled, m_issuesPanel, &QWidget::setVisible);
    connect(m_issueList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { updateIssueActions(current); });
    connect(m_revealIssue, &QAbstractButton::clicked, this, [this] { resolveIssue(false); });
    connect(m_createMissing, &QAbstractButton::clicked, this, [this] { resolveIssue(true); });
    // A row in the list is also the index in m_issues; no item gives -1 and is ignored. Clicking
    // an issue of a canvas widget does not navigate, since that has its own button below the list.
    const auto follow = [this](QTreeWidgetItem *item) {
        const int row = item ? m_issueList->indexOfTopLevelItem(item) : -1;
        if (row < 0 || row >= m_issues.size())
            return;
        const ProjectIssue &issue = m_issues.at(row);
        if (issue.subjectKind != ProjectIssue::Widget)
            Q_EMIT navigate(ProjectOwnerKind(issue.subjectKind), issue.subject, issue.field);
    };
    connect(m_issueList, &QTreeWidget::itemClicked, this, follow);
    connect(m_issueList, &QTreeWidget::itemActivated, this, follow);
}

// Takes over a new state of the project. The copies and the model come first, because rebuildTree
// reads m_project and counts the model's rows; the filter follows with the key that the rebuild
// settled on.
void DataPointsPage::refresh(const Project &project, const ProjectIssues &issues,
                             const QList<PointReference> &references)
{
    // The previous value is kept so that a nested refresh does not clear the flag for the outer
    // one.
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    // Read before the model is rebuilt, as a reset of the model drops the table selection.
    const QStringList selected = selectedPointNames();
    m_project = project;
    m_references = references;
    refreshIssues(issues);
    const bool reset = m_model->rebuild(project, issues, references);
    rebuildTree();
    applyFilter();
    // Only a model reset needs the selection restored. It is done without reveal, so a background
    // refresh does not clear the user's search or move the tree.
    if (reset)
        selectPoints(selected, false);
    // Indexed by the numeric value of the point kind, so the enum has to keep its three kinds at 0
    // to 2 in the order device, formula, parameter.
    int kinds[3] = {0, 0, 0};
    for (const PointRow &row : m_model->rows())
        ++kinds[int(row.kind)];
    const int values[4] = {m_model->rowCount(), kinds[0], kinds[1], kinds[2]};
    for (int i = 0; i < 4; ++i) {
        m_badges.at(i)->setText(QString::number(values[i]));
        m_badges.at(i)->adjustSize();
    }
    // Lifted before the last call, which would otherwise return at once and leave the details pane
    // with old data.
    m_refreshing = wasRefreshing;
    updateSelectionState();
}

// Fills the issue list by position, reusing items and trimming or adding only at the end, so that
// row numbers and m_issues indexes stay equal.
void DataPointsPage::refreshIssues(const ProjectIssues &issues)
{
    m_issuesToggle->setText(tr("待处理异常 (%1)").arg(issues.size()));
    const bool blocked = m_issueList->blockSignals(true);
    // Read before the loop writes new keys into the reused items, after which the old current item
    // could stand for another issue.
    const QStringList currentKey = keyOf(m_issueList->currentItem());
    m_issues = issues;
    while (m_issueList->topLevelItemCount() > issues.size())
        delete m_issueList->takeTopLevelItem(m_issueList->topLevelItemCount() - 1);
    QTreeWidgetItem *current = nullptr;
    for (int i = 0; i < issues.size(); ++i) {
        QTreeWidgetItem *item = m_issueList->topLevelItem(i);
        if (!item) {
            item = new QTreeWidgetItem;
            m_issueList->addTopLevelItem(item);
        }
        const ProjectIssue &issue = issues.at(i);
        // Built from the content and not the row, so the current issue is found again when the
        // list shifts: if the issue in row 1 is solved, the one from row 3 is picked up in row 2.
        // Of several equal keys the first one is taken.
        const QStringList key{QString::number(issue.subjectKind), issue.subject, issue.code, issue.field, issue.value};
        item->setText(0, issue.subject);
        item->setText(1, issue.message);
        item->setToolTip(1, issue.message);
        item->setData(0, Qt::UserRole, key);
        if (!current && !currentKey.isEmpty() && key == currentKey)
            current = item;
    }
    // Falls back to the first issue. With an empty list this is null, which clears the current
    // item and hides both buttons.
    if (!current)
        current = m_issueList->topLevelItem(0);
    m_issueList->setCurrentItem(current);
    m_issueList->blockSignals(blocked);
    // Called directly, since the signal that normally leads here is blocked during the update.
    updateIssueActions(current);
}

// Points into m_issues, so it is valid only until the next refreshIssues; copy the issue before
// starting an edit.
const ProjectIssue *DataPointsPage::currentIssue() const
{
    const int row = m_issueList->indexOfTopLevelItem(m_issueList->currentItem());
    return row >= 0 && row < m_issues.size() ? &m_issues.at(row) : nullptr;
}

// Both buttons apply only to issues of canvas widgets, and creating a point also requires the code
// point.missing. Without a current item both are hidden.
void DataPointsPage::updateIssueActions(QTreeWidgetItem *current)
{
    const int row = current ? m_issueList->indexOfTopLevelItem(current) : -1;
    const ProjectIssue *issue = row >= 0 && row < m_issues.size() ? &m_issues.at(row) : nullptr;
    const bool widget = issue && issue->subjectKind == ProjectIssue::Widget;
    m_revealIssue->setVisible(widget);
    m_createMissing->setVisible(widget && issue->code == QLatin1String("point.missing"));
}

void DataPointsPage::resolveIssue(bool createPoint)
{
    const ProjectIssue *found = currentIssue();
    if (!found)
        return;
    const ProjectIssue issue = *found; // the refresh inside the edit replaces the list
    if (createPoint && issue.code == QLatin1String("point.missing")) {
        // The value of such an issue is the missing name, and the field tells addPoint which kind
        // of point to create.
        addPoint(issue.value, issue.field);
        return;
    }
    Q_EMIT navigate(ProjectOwnerKind(issue.subjectKind), issue.subject, issue.field);
}

} // namespace vtl
