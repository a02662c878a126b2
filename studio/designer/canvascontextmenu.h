#pragma once

#include <QPoint>
#include <functional>

class QWidget;

namespace SableQt {
class RoundMenu;
}

namespace vtl {

class CanvasItem;
class DesignScene;

// What the canvas menu does that lives outside the scene (the clipboard).
struct CanvasMenuCommands
{
    std::function<void()> copy;
    std::function<void()> paste;
};

// The menu of a canvas item (or of the empty canvas), for the single selection when there
// is one: Copy, Paste, Delete, and for one item its container moves and selections. Each
// change made from it is announced by the scene's modified.
SableQt::RoundMenu *createCanvasContextMenu(vtl::DesignScene *scene, vtl::CanvasItem *item, QWidget *parent,
                                            const CanvasMenuCommands &commands);
// Builds that menu and shows it at the point; it deletes itself when closed.
void showCanvasContextMenu(vtl::DesignScene *scene, vtl::CanvasItem *item, const QPoint &globalPos, QWidget *parent,
                           const CanvasMenuCommands &commands);

} // namespace vtl
