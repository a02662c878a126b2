#pragma once

#include <QIcon>
#include <QString>

namespace vtl {

// The themed icon of a widget type's icon key: the system's own drawing when it has one
// (Studio resources), else the kit's icon of that key, else the kit's "application" icon.
QIcon widgetIcon(const QString &key);

} // namespace vtl
