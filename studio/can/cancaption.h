#pragma once

class QString;
class QWidget;

namespace SableQt {
class CaptionLabel;
} // namespace SableQt

namespace vtl {

// A word-wrapped plain-text caption: the CAN dialogs show DBC, project and typed texts in them.
SableQt::CaptionLabel *newCanCaption(QWidget *parent);
// Shows the text, hidden while it is empty, in the error colour when it reports a problem.
void showCanCaption(SableQt::CaptionLabel *label, const QString &text, bool problem);

} // namespace vtl
