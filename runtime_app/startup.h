#pragma once

#include <QStringList>

class QApplication;
class QPixmap;
class QString;

namespace vtl {

// Everything the Runtime does after its application object exists: settings and look,
// finding and loading the project, the window and the event loop. The arguments are the
// program's own (the first is the program). Returns the exit code.
int runRuntime(QApplication &app, const QStringList &args);

// Whether the Runtime answers the command line (the first word is the program) without a
// window: help, version or --check.
bool runtimeNeedsNoWindow(const QStringList &args);

// Saves the picture of --screenshot in the format the file name's suffix names; false with
// the reason when it is not saved.
bool saveScreenshot(const QPixmap &picture, const QString &path, QString *error = nullptr);

} // namespace vtl
