#pragma once

#include <QSet>
#include <QString>

namespace SableQt {

// A family's sheet without the selectors that only reach widgets of its other style classes:
// those whose subject requires `[sqw="X"]` for an X of `others`. A widget of such a class
// registers the same sheet itself, deeper in the tree, where its own copy of those rules wins
// over any copy above it; so the rules a widget keeps, and their order and specificity, decide
// everything it and its descendants look like. A rule left without selectors is dropped,
// comments too; blanks that Qt skips are left out (Qt parses every widget's text apart and
// keeps its tokens); everything else stays as it is, in its order.
//   pruneSheet("QPushButton[sqw=\"A\"], QPushButton[sqw=\"B\"] { color: red; }", {"B"})
//   → "QPushButton[sqw=\"A\"]{color:red;}"
QString pruneSheet(const QString &sheet, const QSet<QString> &others);

} // namespace SableQt
