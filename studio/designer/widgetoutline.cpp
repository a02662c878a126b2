/*
 * Shows a scene's items as a tree of rows, with a search box and buttons to reorder an item inside
 * its container or take it out. Items flow one way through rebuild, which makes the rows mirror
 * the scene, while selection flows both ways: applyTreeSelection carries it from tree to scene and
 * syncSelection back. The flag m_syncing is shared by these paths so that neither answers the
 * other's changes. Rows keep only the address of their item as a number, so a row is turned back
 * into an item by looking that number up among the scene's current items.
 */
#include "studio/designer/widgetoutline.h"

#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/widgets/widgeticons.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/canvasitemshared.h"
#include "studio/designer/designscene.h"

#include <QHBoxLayout>
#include <QItemSelection>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The item's title or text as a row names it, trimmed; of a long text only the beginning the
// item keeps is read, and it then ends in an ellipsis.
QString outlineName(const CanvasItem *item, const QString &key)
{
    // Three cases follow: no head, where the property itself is read and a non-string value is
    // turned into text; a whole text, which is trimmed; and a cut one.
    const std::optional<TextHead> head = item->textHeadOf(key);
    if (!head) {
        const QJsonValue value = item->property(key);
        return (value.isString() ? value.toString() : value.toVariant().toString()).trimmed();
    }
    if (!head->cut)
        return head->text.trimmed();
    // Only the front of a cut text is trimmed, since its end is not the real end. A head of "
    // Pump" gives "Pump…", while a head of nothing but spaces gives an empty name, so rowText
    // moves on to its next choice.
    qsizetype start = 0;
    while (start < head->text.size() && head->text.at(start).isSpace())
        ++start;
    return start == head->text.size() ? QString() : head->text.mid(start) + QChar(0x2026);
}

// The children that share the item's place: all of the container's children, or for a tab widget
// just those with the same tab index. The item must have a container, because it is used without a
// check; updateButtons tests that first.
QList<CanvasItem *> outlineSiblingsOnPage(const CanvasItem *item)
{
    QList<CanvasItem *> siblings;
    const CanvasItem *container = item->container();
    const bool tabs = container->typeName() == canvas::kTabWidget;
    for (CanvasItem *child : container->canvasChildren()) {
        if (!tabs || child->tabIndex() == item->tabIndex())
            siblings.append(child);
    }
    return siblings;
}

} // namespace

// Turns every tab widget around the item to the page that leads to it. The walk goes from the item
// outwards and puts each step at the front, so the pages are then set from the outermost tab
// widget inwards. A null item is ignored, and a top-level one has no pages to turn.
void revealCanvasItem(CanvasItem *item)
{
    if (!item)
        return;
    QList<QPair<CanvasItem *, int>> path;
    for (CanvasItem *child = item; child->container(); child = child->container()) {
        if (child->container()->typeName() == canvas::kTabWidget)
            path.prepend({child->container(), child->tabIndex()});
    }
    for (const auto &[container, page] : std::as_const(path))
        container->setEditorPage(page);
}

WidgetOutline::WidgetOutline(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widgetOutline"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 8);
    layout->setSpacing(6);

    m_search = new SableQt::SearchLineEdit(this);
    m_search->setObjectName(QStringLiteral("outlineSearch"));
    m_search->setPlaceholderText(tr("搜索控件 ID / 名称"));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    const auto makeButton = [this, buttons](SableQt::SableIcon icon, const char *name, const QString &tip) {
        auto *button = new SableQt::TransparentToolButton(SableQt::sableIconToIcon(icon, SableQt::Theme::Auto), this);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(28, 28);
        setHintToolTip(button, tip);
        buttons->addWidget(button);
        return button;
    };
    m_moveUpButton = makeButton(SableQt::SableIcon::Up, "outlineMoveUp", tr("在容器内上移"));
    m_moveDownButton = makeButton(SableQt::SableIcon::Down, "outlineMoveDown", tr("在容器内下移"));
    m_pullOutButton = makeButton(SableQt::SableIcon::Return, "outlinePullOut", tr("移出容器"));
    buttons->addStretch(1);

    m_tree = new SableQt::TreeWidget(this);
    m_tree->setObjectName(QStringLiteral("outlineTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setIndentation(14);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    layout->addWidget(m_search);
    layout->addLayout(buttons);
    layout->addWidget(m_tree, 1);

    connect(m_search, &QLineEdit::textChanged, this, &WidgetOutline::filter);
    connect(m_moveUpButton, &QAbstractButton::clicked, this, &WidgetOutline::moveUp);
    connect(m_moveDownButton, &QAbstractButton::clicked, this, &WidgetOutline::moveDown);
    connect(m_pullOutButton, &QAbstractButton::clicked, this, &WidgetOutline::pullOut);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &WidgetOutline::applyTreeSelection);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &WidgetOutline::requestContextMenu);
    // Needs the three buttons to exist already. Without a single selected item inside a container
    // they all start disabled.
    updateButtons();
}

WidgetOutline::~WidgetOutline() = default;

void WidgetOutline::setScene(DesignScene *scene)
{
    m_scene = scene;
    rebuild();
}

int WidgetOutline::rowCount(const QTreeWidgetItem *parentRow) const
{
    return parentRow ? parentRow->childCount() : m_tree->topLevelItemCount();
}

QTreeWidgetItem *WidgetOutline::rowAt(QTreeWidgetItem *parentRow, int i) const
{
    return parentRow ? parentRow->child(i) : m_tree->topLevelItem(i);
}

// Tells whether the rows below parentRow stand for exactly these items, in the same order and at
// every depth; a null parentRow means the top level. The count is compared first, so the index
// into items stays in range.
bool WidgetOutline::rowsMatch(const QList<CanvasItem *> &items, QTreeWidgetItem *parentRow) const
{
    const int count = rowCount(parentRow);
    if (count != items.size())
        return false;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *row = rowAt(parentRow, i);
        // Compared as numbers only: a row of a deleted item is never followed.
        if (row->data(0, ItemRole).value<quintptr>() != quintptr(items.at(i))
            || !rowsMatch(items.at(i)->canvasChildren(), row))
            return false;
    }
    return true;
}

void WidgetOutline::updateRow(const CanvasItem *item, QTreeWidgetItem *row)
{
    const QString text = rowText(item);
    if (row->text(0) != text)
        row->setText(0, text);
    const QString tip = QStringLiteral("%1 (%2)").arg(item->id(), translateString(item->meta()->displayName));
    if (row->toolTip(0) != tip) {
        // The tip holds the item's id and type name, so a changed tip is also the sign that a new
        // or reused row needs its icon set. An unchanged tip skips the icon lookup.
        row->setToolTip(0, tip);
        // One icon per type: each new one would parse its drawing again.
        auto icon = m_icons.constFind(item->meta()->icon);
        if (icon == m_icons.constEnd())
            icon = m_icons.insert(item->meta()->icon, widgetIcon(item->meta()->icon));
        row->setIcon(0, *icon);
    }
}

// While hidden, many changes cost one rebuild: the flag is only set, and showEvent does the work
// once. Until then syncSelection leaves the rows alone.
void WidgetOutline::rebuildWhenShown()
{
    if (isVisible())
        rebuild();
    else
        m_stale = true;
}

void WidgetOutline::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        rebuild();
}

void WidgetOutline::rebuild()
{
    // Cleared first because syncSelection, called at the end of both branches, returns at once
    // while the flag is set.
    m_stale = false;
    // Most changes keep the tree's shape (a property, a move): the rows then only follow
    // their items' texts, which keeps a keystroke on a large canvas cheap.
    if (m_scene && m_tree->topLevelItemCount() > 0 && rowsMatch(m_scene->topLevelItems(), nullptr)) {
        m_syncing = true;
        // Following the stored item pointers is allowed here because rowsMatch has just found
        // every row's address in the scene's current tree.
        for (auto it = m_itemRows.constBegin(); it != m_itemRows.constEnd(); ++it)
            updateRow(it.key(), it.value());
        const QString text = m_search->text().trimmed();
        // Row texts may have changed, so a search in force is applied again. With an empty search
        // no row needs to be shown again, since clearing the box has already run the filter.
        if (!text.isEmpty())
            filter(text);
        m_syncing = false;
        syncSelection();
        return;
    }
    // Otherwise the rows are reused in order for the items now in their place, so that a
    // widget added or gone costs its own rows, not a new tree; every row is expanded after.
    m_syncing = true;
    // The old keys may be items that are gone. syncRows and addItemRow fill the map again for each
    // row they keep or create.
    m_itemRows.clear();
    if (m_scene)
        syncRows(m_scene->topLevelItems(), nullptr);
    else
        m_tree->clear();
    const QString text = m_search->text().trimmed();
    if (!text.isEmpty())
        filter(text);
    // Must come before syncSelection, which does nothing while this is set.
    m_syncing = false;
    syncSelection();
}

// Fits the rows under parentRow to the items by position, not by identity. With 5 rows and 3
// items, rows 4 and 3 are deleted and the others relabelled; with 3 rows and 5 items, the first
// three are reused and two are added at the end.
void WidgetOutline::syncRows(const QList<CanvasItem *> &items, QTreeWidgetItem *parentRow)
{
    const int count = rowCount(parentRow);
    // Goes from the end so that the remaining indexes stay valid. Deleting a row also deletes the
    // rows below it.
    for (int i = count - 1; i >= int(items.size()); --i)
        delete (parentRow ? parentRow->takeChild(i) : m_tree->takeTopLevelItem(i));
    for (int i = 0; i < int(items.size()); ++i) {
        CanvasItem *item = items.at(i);
        if (i >= count) {
            addItemRow(item, parentRow);
            continue;
        }
        QTreeWidgetItem *row = rowAt(parentRow, i);
        if (row->data(0, ItemRole).value<quintptr>() != quintptr(item))
            row->setData(0, ItemRole, QVariant::fromValue(quintptr(item)));
        updateRow(item, row);
        m_itemRows.insert(item, row);
        syncRows(item->canvasChildren(), row);
        if (row->childCount() > 0 && !row->isExpanded())
            row->setExpanded(true);
    }
}

// Adds a row at the end of its parent, then the whole subtree of the item below it, registering
// each row in m_itemRows.
QTreeWidgetItem *WidgetOutline::addItemRow(CanvasItem *item, QTreeWidgetItem *parentRow)
{
    auto *row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(m_tree);
    row->setData(0, ItemRole, QVariant::fromValue(quintptr(item)));
    updateRow(item, row);
    m_itemRows.insert(item, row);
    for (CanvasItem *child : item->canvasChildren())
        addItemRow(child, row);
    if (row->childCount() > 0)
        row->setExpanded(true);
    return row;
}

QString WidgetOutline::rowText(const CanvasItem *item)
{
    QString prefix;
    if (const CanvasItem *container = item->container(); container && container->typeName() == canvas::kTabWidget) {
        const QStringList pages = container->tabPageNames();
        const int page = item->tabIndex();
        // Page names are used where the index has one; otherwise the number is shown counted from
        // one, so index 2 in a widget with two pages gives "[3] ".
        prefix = QStringLiteral("[%1] ").arg(page >= 0 && page < pages.size() ? pages.at(page)
                                                                              : QString::number(page + 1));
    }
    QString name = outlineName(item, QStringLiteral("title"));
    if (name.isEmpty())
        name = outlineName(item, QStringLiteral("text"));
    // The three values are filled in by one call, so a percent sign inside an id or a name is not
    // taken for another placeholder.
    const QString pattern = QStringLiteral("%1%2 · %3");
    // The title is preferred to the text, and a name equal to the id is dropped as it would say
    // the same twice; the type's name then takes its place. A name of 20 characters is shown as
    // its first 13 and an ellipsis, 14 in all.
    if (!name.isEmpty() && name != item->id()) {
        const QString shown = name.size() <= 14 ? name : name.left(13) + QChar(0x2026);
        return pattern.arg(prefix, item->id(), shown);
    }
    return pattern.arg(prefix, item->id(), translateString(item->meta()->displayName));
}

// Hides the rows that neither match nor have a match below them, so the path to each match stays
// visible. Both the row text and the tip are searched, ignoring case, so a type name is found even
// where the row shows a title. An empty text matches everything and thereby shows all rows again.
void WidgetOutline::filter(const QString &text)
{
    const QString wanted = text.trimmed();
    const std::function<bool(QTreeWidgetItem *)> apply = [&](QTreeWidgetItem *row) {
        bool childMatched = false;
        // The recursive call stands before the "or": the other way round, the first matching child
        // would stop its later siblings from being visited, and they would keep their old hidden
        // state.
        for (int i = 0; i < row->childCount(); ++i)
            childMatched = apply(row->child(i)) || childMatched;
        const bool matches = wanted.isEmpty() || row->text(0).contains(wanted, Qt::CaseInsensitive)
                             || row->toolTip(0).contains(wanted, Qt::CaseInsensitive);
        if (matches || childMatched) {
            row->setHidden(false);
            if (childMatched && !wanted.isEmpty())
                row->setExpanded(true);
            return true;
        }
        row->setHidden(true);
        return false;
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        apply(m_tree->topLevelItem(i));
}

// Brings the scene's selection into the tree and scrolls to the first selected item that has a
// row.
void WidgetOutline::syncSelection()
{
    // Rows that wait for a rebuild may stand for items gone; the rebuild selects the rows.
    if (m_syncing || !m_scene || m_stale)
        return;
    m_syncing = true;
    // Stops the tree from announcing this selection as if the user had made it. The earlier
    // blocking state is kept and put back at the end.
    const bool blocked = m_tree->blockSignals(true);
    QSet<const QTreeWidgetItem *> wanted;
    QTreeWidgetItem *first = nullptr;
    for (CanvasItem *item : m_scene->selectedCanvasItems()) {
        QTreeWidgetItem *row = m_itemRows.value(item);
        if (!row)
            continue;
        wanted.insert(row);
        if (!first)
            first = row;
    }
    // One selection of runs of neighbouring rows: row by row, the selection model merges each
    // new row with all it holds, which grows with the square of a large selection.
    QItemSelection selection;
    QAbstractItemModel *model = m_tree->model();
    const std::function<void(QTreeWidgetItem *, const QModelIndex &)> collect = [&](QTreeWidgetItem *parentRow,
                                                                                  const QModelIndex &parent) {
        const int count = rowCount(parentRow);
        int runStart = -1;
        // Runs one step past the last row, where there is no row, to close a run that reaches the
        // end. With rows 1, 2 and 4 of five wanted, this gives the ranges 1 to 2 and 4 to 4, the
        // latter closed at i = 5.
        for (int i = 0; i <= count; ++i) {
            QTreeWidgetItem *row = i < count ? rowAt(parentRow, i) : nullptr;
            const bool selected = row && wanted.contains(row);
            if (selected && runStart < 0)
                runStart = i;
            if (!selected && runStart >= 0) {
                selection.select(model->index(runStart, 0, parent), model->index(i - 1, 0, parent));
                runStart = -1;
            }
            // Children are visited whether or not their parent is selected. Their ranges are
            // separate, as a range lies under a single parent.
            if (row && row->childCount() > 0)
                collect(row, model->index(i, 0, parent));
        }
    };
    if (!wanted.isEmpty())
        collect(nullptr, QModelIndex());
    // An empty selection is passed on as well, which clears the tree when nothing is selected in
    // the scene.
    m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first)
        m_tree->scrollToItem(first, QAbstractItemView::EnsureVisible);
    m_tree->blockSignals(blocked);
    m_syncing = false;
    updateButtons();
}

// The scene's current items keyed by address. Building it visits every item, so applyTreeSelection
// makes it once and uses it for all selected rows.
QHash<quintptr, CanvasItem *> WidgetOutline::liveItems() const
{
    QHash<quintptr, CanvasItem *> live;
    if (m_scene) {
        for (CanvasItem *item : m_scene->allItems())
            live.insert(quintptr(item), item);
    }
    return live;
}

CanvasItem *WidgetOutline::itemOfRow(const QTreeWidgetItem *row) const
{
    return row && m_scene ? itemOfRow(row, liveItems()) : nullptr;
}

CanvasItem *WidgetOutline::itemOfRow(const QTreeWidgetItem *row, const QHash<quintptr, CanvasItem *> &live)
{
    // A row may outlive its item (a reload before the next rebuild): the address is
    // looked up among the living items, never followed.
    const QVariant data = row->data(0, ItemRole);
    return data.isValid() ? live.value(data.value<quintptr>()) : nullptr;
}

// Hands the tree's selection to the scene, first turning tab pages so that the items can be seen.
// Rows whose item is gone are left out. The flag makes a syncSelection call that arrives meanwhile
// return without touching the tree.
void WidgetOutline::applyTreeSelection()
{
    if (m_syncing || !m_scene)
        return;
    m_syncing = true;
    const QHash<quintptr, CanvasItem *> live = liveItems();
    QList<CanvasItem *> items;
    const QList<QTreeWidgetItem *> rows = m_tree->selectedItems();
    for (const QTreeWidgetItem *row : rows) {
        if (CanvasItem *item = itemOfRow(row, live)) {
            revealCanvasItem(item);
            items.append(item);
        }
    }
    m_scene->selectItems(items);
    m_syncing = false;
    updateButtons();
}

// The item that the buttons act on: null unless exactly one is selected, so a multiple selection
// can't be moved or pulled out.
CanvasItem *WidgetOutline::selectedItem() const
{
    if (!m_scene)
        return nullptr;
    const QList<CanvasItem *> selected = m_scene->selectedCanvasItems();
    return selected.size() == 1 ? selected.constFirst() : nullptr;
}

void WidgetOutline::updateButtons()
{
    CanvasItem *item = selectedItem();
    if (!item || !item->container()) {
        m_moveUpButton->setEnabled(false);
        m_moveDownButton->setEnabled(false);
        m_pullOutButton->setEnabled(false);
        return;
    }
    const QList<CanvasItem *> siblings = outlineSiblingsOnPage(item);
    // Positions count within the page. For the first of three siblings only moving down is
    // possible. An item not found gives -1, which the lower bound in the test for moving down has
    // to exclude, as -1 + 1 would pass the size check.
    const qsizetype index = siblings.indexOf(item);
    m_moveUpButton->setEnabled(index > 0);
    m_moveDownButton->setEnabled(index >= 0 && index + 1 < siblings.size());
    m_pullOutButton->setEnabled(true);
}

void WidgetOutline::moveUp()
{
    moveBy(-1);
}

void WidgetOutline::moveDown()
{
    moveBy(1);
}

void WidgetOutline::moveBy(int direction)
{
    CanvasItem *item = selectedItem();
    if (!item || !item->container())
        return;
    // A refused move ends here, so the scene is not reported as modified when nothing changed.
    if (!item->container()->moveChild(item, direction))
        return;
    Q_EMIT m_scene->modified(QString());
    rebuild();
}

void WidgetOutline::pullOut()
{
    CanvasItem *item = selectedItem();
    if (!item || !item->container())
        return;
    // The container is reached through the item, so it has to be asked before the item leaves it.
    // The item itself is still used afterwards.
    item->container()->takeChild(item);
    item->snapToGrid();
    Q_EMIT m_scene->itemPropertiesChanged(item);
    Q_EMIT m_scene->modified(QString());
    rebuild();
}

void WidgetOutline::requestContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *row = m_tree->itemAt(pos);
    CanvasItem *item = itemOfRow(row);
    if (!item)
        return;
    // A click on a row that is already selected keeps a multiple selection for the menu. Otherwise
    // the row becomes the only one selected, and applyTreeSelection passes that to the scene
    // before the menu is requested.
    if (!item->isSelected()) {
        m_tree->clearSelection();
        row->setSelected(true);
    }
    // The position counts from the tree's viewport, not from its frame, so the viewport does the
    // mapping.
    Q_EMIT itemContextMenuRequested(item, m_tree->viewport()->mapToGlobal(pos));
}

} // namespace vtl
