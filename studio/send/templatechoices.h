#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

namespace SableQt {
class ComboBox;
}

namespace vtl {

// "HEX" for the parse mode "hex", else "文本 / JSON", translated.
QString frameFormatSummary(QStringView parseMode);
// The first item (empty data), then the templates in name order whose parse mode equals
// the filter (all without a filter), each carrying its id; the item of selectedId is
// selected, else the first. Emits nothing.
void fillFrameTemplateChoices(SableQt::ComboBox *combo, const QJsonObject &frameTemplates,
                              const QString &selectedId, const QString &firstText, QStringView parseModeFilter);

} // namespace vtl
