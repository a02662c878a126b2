/*
 * Builds a two-level tree once from the widget catalog, category rows on top and type rows below
 * them. Each type row keeps its type name under TypeNameRole, and dragging, filtering and double
 * clicking read it back from there. Category rows carry no type name, which is how the drag and
 * the double click tell them apart. Filtering only hides rows, so clearing the search brings back
 * the full tree in its old order.
 */
#include "studio/designer/widgetpalette.h"

#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/i18n/translator.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/widgets/widgeticons.h"
#include "studio/studioshared.h"

#include <QMimeData>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The palette's tree: a type row drags its type name and nothing else.
class PaletteTree final : public SableQt::TreeWidget
{
public:
    using SableQt::TreeWidget::TreeWidget;
    ~PaletteTree() override = default;

protected:
    QStringList mimeTypes() const override { return {kWidgetMime}; }

    // A null result makes the view start no drag at all, which covers an empty list and a row
    // without a type. Selection is single, so the first row is the whole drag. The caller takes
    // ownership of the returned data.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &rows) const override
    {
        if (rows.isEmpty())
            return nullptr;
        const QString type = rows.first()->data(0, WidgetPalette::TypeNameRole).toString();
        if (type.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(kWidgetMime, type.toUtf8());
        return data;
    }
};

} // namespace

WidgetPalette::WidgetPalette(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 8);
    layout->setSpacing(6);

    m_search = new SableQt::SearchLineEdit(this);
    m_search->setObjectName(QStringLiteral("paletteSearch"));
    m_search->setPlaceholderText(tr("搜索控件"));

    m_tree = new PaletteTree(this);
    m_tree->setObjectName(QStringLiteral("paletteTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIndentation(12);
    m_tree->setIconSize(QSize(16, 16));

    const QList<WidgetMeta> &catalog = widgetCatalog();
    for (const int category : usedCategories(catalog)) {
        auto *categoryRow = new QTreeWidgetItem(m_tree, QStringList{paletteCategoryName(category)});
        // Enabled but neither selectable nor draggable: a category can be folded, yet never
        // becomes the dragged row.
        categoryRow->setFlags(Qt::ItemIsEnabled);
        for (const WidgetMeta *meta : widgetsInCategory(catalog, category)) {
            auto *row = new QTreeWidgetItem(categoryRow, QStringList{translateString(meta->displayName)});
            row->setIcon(0, widgetIcon(meta->icon));
            row->setData(0, TypeNameRole, meta->type);
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        }
        categoryRow->setExpanded(true);
    }

    layout->addWidget(m_search);
    layout->addWidget(m_tree, 1);

    connect(m_search, &QLineEdit::textChanged, this, &WidgetPalette::filter);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &WidgetPalette::activateRow);
}

WidgetPalette::~WidgetPalette() = default;

// An empty or blank text shows every type row. Otherwise a row stays when its translated label or
// its type name holds the text, and a category stays only while one of its rows does.
void WidgetPalette::filter(const QString &text)
{
    const QString wanted = text.trimmed();
    // The latching button has no type of its own; it is a toggle switch.
    const QString latching = QStringLiteral("自锁按钮");
    const QString latchingShown = translateString(latching);
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = m_tree->topLevelItem(c);
        bool any = false;
        for (int r = 0; r < category->childCount(); ++r) {
            QTreeWidgetItem *row = category->child(r);
            const QString type = row->data(0, TypeNameRole).toString();
            bool shown = wanted.isEmpty() || row->text(0).contains(wanted, Qt::CaseInsensitive)
                         || type.contains(wanted, Qt::CaseInsensitive);
            if (!shown && type == QLatin1String("ToggleSwitch")) {
                // The alias is matched in the shown language, in the source text and as "latch",
                // so typing "lat" keeps the ToggleSwitch row even when its own label lacks those
                // letters.
                shown = latchingShown.contains(wanted, Qt::CaseInsensitive) || latching.contains(wanted)
                        || QStringLiteral("latch").contains(wanted, Qt::CaseInsensitive);
            }
            row->setHidden(!shown);
            any = any || shown;
        }
        category->setHidden(!any);
    }
}

void WidgetPalette::activateRow(QTreeWidgetItem *row, int)
{
    if (!row)
        return;
    // A double click on a category gives an empty type here and emits nothing; the view just folds
    // or unfolds it.
    const QString type = row->data(0, TypeNameRole).toString();
    if (!type.isEmpty())
        Q_EMIT widgetActivated(type);
}

} // namespace vtl
