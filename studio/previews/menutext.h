#pragma once

#include <QString>
#include <QVariant>

class QAction;

namespace SableQt {
class RoundMenu;
} // namespace SableQt

namespace vtl {

// A menu row for text that comes from a project or a peer: shown exactly as it stands,
// and never a mnemonic (the menu is a QMenu, which takes "&x" for one). checked: -1 for a
// row without a check mark, else its initial state. Everything about the action is set
// here: a later change of it would give the row the escaped text.
QAction *addPlainTextRow(SableQt::RoundMenu *menu, const QString &text, int checked = -1,
                         const QVariant &data = QVariant());

} // namespace vtl
