#pragma once

class QCoreApplication;

namespace vtl {

// The keys that open a context menu, for the whole program: Shift+F10 opens the focused
// widget's, as the Menu key does (Qt's X11 platform knows only the Menu key), and a menu asked
// from the keyboard in a list, table or tree opens at its current item, brought into view,
// rather than wherever the view's text cursor would be. Both programs call it once at start.
void installContextMenuKeys(QCoreApplication *app);

} // namespace vtl
