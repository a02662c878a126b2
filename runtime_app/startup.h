#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class QApplication;
class QPixmap;
class QString;

namespace vtl {

// Everything the Runtime does after its application object exists: settings and look,
// finding and loading the project, the window and the event loop. The arguments are the
// program's own (the first is the program); words, where known, are the same as the system
// handed them over, so that a project is opened by the name the user gave. Returns the exit
// code.
int runRuntime(QApplication &app, const QStringList &args, const QList<QByteArray> &words = {});

// Whether the Runtime answers the command line (the first word is the program) without a
// window: help, version or --check.
bool runtimeNeedsNoWindow(const QStringList &args);

// Saves the picture of --screenshot in the format the file name's suffix names; false with
// the reason when it is not saved.
bool saveScreenshot(const QPixmap &picture, const QString &path, QString *error = nullptr);

// Names the application after its project's application name, as its settings file
// (<config>/Vantelo/<name>.conf) and alarm history (<data>/Vantelo/<name>/alarms) are found:
// applicationFileName of it, so that no project leads them out of those folders. The
// window shows the name as written.
void nameApplicationAfter(const QString &appName);

} // namespace vtl
