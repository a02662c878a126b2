#pragma once

#include <QString>
#include <QStringList>

namespace vtl {

// Page names of a tab container, one per line, trimmed, blank lines dropped;
// a container always has at least the page "标签1".
QStringList tabNames(const QString &text);

} // namespace vtl
