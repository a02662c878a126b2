#pragma once

#include <QStringList>

namespace vtl {

class Project;

// What is still incomplete in a project that was just saved: the display message of each
// issue the project review finds, in the order found; empty for a complete project.
QStringList reviewMessagesAfterSave(const Project &project);

} // namespace vtl
