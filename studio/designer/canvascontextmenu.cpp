/*
 * Builds and shows the right-click menu of the design canvas. Which actions appear is decided
 * once, from the selection, the item's container and its children at the time of building. The
 * actions run later, so they hold guarded pointers to scene and items and do nothing if one they
 * need is gone. Copy and paste are handed in by the caller, while the other actions work through
 * the scene and the items.
 */
#include "studio/designer/canvascontextmenu.h"

#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "kit/common/sableicon.h"
#include "kit/components/menu/roundmenu.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"

#include <QPointer>

namespace vtl {

namespace {

QIcon icon(SableQt::SableIcon id)
{
    return SableQt::sableIconToIcon(id, SableQt::Theme::Auto);
}

// The children the item shares its place with, itself included and in the container's order. In a
// TabWidget only those on the same page count; any other container has a single set.
QList<CanvasItem *> containerSiblingsOnPage(const CanvasItem *container, const CanvasItem *item)
{
    QList<CanvasItem *> siblings;
    const bool tabs = container->typeName() == QLatin1String("TabWidget");
    for (CanvasItem *child : container->canvasChildren()) {
        if (!tabs || child->tabIndex() == item->tabIndex())
            siblings.append(child);
    }
    return siblings;
}

} // namespace

SableQt::RoundMenu *createCanvasContextMenu(DesignScene *scene, CanvasItem *item, QWidget *parent,
                                            const CanvasMenuCommands &commands)
{
    auto *menu = new SableQt::RoundMenu(parent);
    // The menu deletes itself on closing, and as the context object of the connections below it
    // ends them with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<CanvasItem *> selected = scene->selectedCanvasItems();
    // The menu always works on the single selection.
    if (selected.size() == 1)
        item = selected.constFirst();
    // A plain pointer captured by the actions would dangle if the scene were destroyed while the
    // menu is open.
    const QPointer<DesignScene> guardedScene(scene);

    // Copying needs a selection, while paste below is offered without one. The functions are
    // captured by value because the caller's commands may be gone when an action fires, and an
    // unset one does nothing.
    if (!selected.isEmpty())
        QObject::connect(menu->addIconAction(icon(SableQt::SableIcon::Copy), translateText("复制")),
                         &QAction::triggered, menu, [copy = commands.copy] {
                             if (copy)
                                 copy();
                         });
    QObject::connect(menu->addIconAction(icon(SableQt::SableIcon::Paste), translateText("粘贴")),
                     &QAction::triggered, menu, [paste = commands.paste] {
                         if (paste)
                             paste();
                     });
    if (!selected.isEmpty())
        QObject::connect(menu->addIconAction(icon(SableQt::SableIcon::Delete), translateText("删除")),
                         &QAction::triggered, menu, [guardedScene] {
                             if (guardedScene)
                                 guardedScene->deleteSelection();
                         });

    // Everything below acts on one item, so an item that was clicked without a single selection
    // gets only the common actions.
    if (!item || selected.size() != 1)
        return menu;

    const QPointer<CanvasItem> target(item);
    if (CanvasItem *parentItem = item->container()) {
        const QPointer<CanvasItem> container(parentItem);
        menu->addSeparator();
        QObject::connect(menu->addIconAction(icon(SableQt::SableIcon::Return), translateText("移出容器")),
                         &QAction::triggered, menu, [guardedScene, container, target] {
                             if (!guardedScene || !container || !target)
                                 return;
                             container->takeChild(target);
                             target->snapToGrid();
                             // Both signals follow the move and the snap, so listeners meet the
                             // item in its final place.
                             Q_EMIT guardedScene->itemPropertiesChanged(target);
                             Q_EMIT guardedScene->modified(QString());
                         });
        const QList<CanvasItem *> siblings = containerSiblingsOnPage(parentItem, item);
        // Counted among the siblings on the page, so the ends are those the user sees: at position
        // 1 of 2, Up is offered (1 > 0) and Down is not (1 + 1 is not below 2).
        const qsizetype position = siblings.indexOf(item);
        // Shared by Up (-1) and Down (1). The change is announced only when moveChild reports one,
        // so a refused move does not mark the design as modified.
        const auto moveBy = [guardedScene, container, target](int direction) {
            if (guardedScene && container && target && container->moveChild(target, direction))
                Q_EMIT guardedScene->modified(QString());
        };
        if (position > 0)
            QObject::connect(menu->addIconAction(icon(SableQt::SableIcon::Up), translateText("在容器内上移")),
                             &QAction::triggered, menu, [moveBy] { moveBy(-1); });
        if (position + 1 < siblings.size())
            QObject::connect(menu->addIconAction(icon(SableQt::SableIcon::Down), translateText("在容器内下移")),
                             &QAction::triggered, menu, [moveBy] { moveBy(1); });
        const QStringList pages = parentItem->tabPageNames();
        // With a single page there is nowhere to move to, so no submenu is made.
        if (parentItem->typeName() == QLatin1String("TabWidget") && pages.size() > 1) {
            auto *pageMenu = new SableQt::RoundMenu(translateText("移动到分页"), menu);
            for (int i = 0; i < pages.size(); ++i) {
                QAction *action = pageMenu->addAction(pages.at(i));
                // The page the item is already on stays listed but disabled, which keeps the list
                // complete and in page order.
                action->setEnabled(i != item->tabIndex());
                QObject::connect(action, &QAction::triggered, menu, [guardedScene, container, target, i] {
                    if (guardedScene && container && target && container->setChildPage(target, i))
                        Q_EMIT guardedScene->modified(QString());
                });
            }
            menu->addMenu(pageMenu);
        }
        QObject::connect(menu->addAction(translateText("选中父容器")), &QAction::triggered, menu, [guardedScene, container] {
            if (!guardedScene || !container)
                return;
            guardedScene->selectItems({container});
        });
    }
    // Asked while building, so the action is missing for an empty container; the children
    // themselves are read again when it is triggered.
    if (item->meta()->container && !item->canvasChildren().isEmpty()) {
        menu->addSeparator();
        QObject::connect(menu->addAction(translateText("选中子控件")), &QAction::triggered, menu, [guardedScene, target] {
            if (!guardedScene || !target)
                return;
            // Children on hidden tab pages stay unselected.
            QList<CanvasItem *> shown;
            for (CanvasItem *child : target->canvasChildren()) {
                if (child->isVisible())
                    shown.append(child);
            }
            guardedScene->selectItems(shown);
        });
    }
    return menu;
}

void showCanvasContextMenu(DesignScene *scene, CanvasItem *item, const QPoint &globalPos, QWidget *parent,
                           const CanvasMenuCommands &commands)
{
    // Not deleted here: the menu goes by itself on closing, so the pointer must not be kept past
    // this call.
    SableQt::RoundMenu *menu = createCanvasContextMenu(scene, item, parent, commands);
    menu->exec(globalPos, true, SableQt::MenuAnimationType::DropDown);
}

} // namespace vtl
