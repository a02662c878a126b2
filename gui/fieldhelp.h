#pragma once

#include "gui/helptopics.h"

#include <QString>

class QAbstractButton;
class QUrl;
class QWidget;

namespace vtl {

class AppDialog;

// The online documentation folder resolved with a relative path (a fragment stays).
QUrl documentationUrl(const QString &relativePath);

// A 24 x 24 help button for the topic, a child of parent and in no layout; a click opens
// the topic's help over the button's window.
QAbstractButton *addFieldHelpButton(HelpTopic topic, QWidget *parent);

// Opens the help dialog of a row without blocking; it deletes itself when closed.
AppDialog *showFieldHelp(const HelpTip &tip, QWidget *parent);

} // namespace vtl
