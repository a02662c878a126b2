#pragma once

// Pure decisions of the item form's rows and row rules, kept apart so that they can be
// checked without building a form.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace vtl {

// The page order after a page action of a tab container with count pages: entry i is the
// old index of the page now at position i. target -1 deletes page; any other target
// moves page there.
QList<int> tabPageOrder(int page, int count, int target);

// A connection card that names no receive template follows the project's default receive
// format when its "defaultParser" is empty or "项目设置".
bool followsProjectParser(const QJsonObject &properties);
// The receive preview row below a card's "defaultParser": "templateParserPreview" when the
// card names receive templates, "inheritedParserPreview" when it follows a project format
// of "line" or "hex", else empty (no row).
QString receivePreviewKey(const QJsonObject &properties, const QString &projectParseMode);

// How often the row rules have read a card's point-map file in this process; they read it
// once per path, modification time and size.
int cardMapReadCount();

} // namespace vtl
