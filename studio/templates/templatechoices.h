#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class QWidget;

namespace SableQt {
class ComboBox;
} // namespace SableQt

// Picking project frame templates: the receive template dialog, combo box choices and the
// short format texts. Lists follow template names in the platform's collation order.
namespace vtl {

// The ids of the entries that are templates (objects), ordered by name.
QStringList templateIdsByName(const QJsonObject &frameTemplates);

// "HEX" for exactly "hex", otherwise "文本 / JSON", translated.
QString frameFormatSummary(QStringView parseMode);

// Whether a receive template group can be offered: two templates parse as HEX.
bool hasTwoHexFrameTemplates(const QJsonObject &frameTemplates);

// The first item carries the given text and empty data; then one item per template whose
// parse mode equals the filter (every template without one), its id as data. Emits nothing.
void fillFrameTemplateChoices(SableQt::ComboBox *combo, const QJsonObject &frameTemplates,
                              const QString &selectedId, const QString &firstText, QStringView filter);

// One check box per template. An empty connection name chooses the members of a HEX group
// (at least two); otherwise the receive templates of that connection (none or more). apply
// gets the chosen ids; the dialog closes only when it returns true. Cancelling never calls it.
void editReceiveTemplateSelection(const QJsonObject &frameTemplates, const QStringList &selectedIds,
                                  QWidget *parent, const std::function<bool(const QStringList &)> &apply,
                                  const QString &connectionName);

// The dialog's height for that many listed templates.
int receiveTemplateDialogHeight(int templateCount, bool forConnection);

} // namespace vtl
