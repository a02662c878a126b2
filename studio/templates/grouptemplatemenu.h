#pragma once

#include <QJsonObject>
#include <QString>

class QWidget;

namespace vtl {

// Asks which member of a HEX template group to open, in a menu under the anchor; the member
// that the field key belongs to is checked. The chosen member's id, or empty when the menu
// closed without a choice. Runs a local event loop.
QString chooseGroupTemplate(const QJsonObject &groupConfig, const QString &fieldKey, QWidget *anchor);

} // namespace vtl
