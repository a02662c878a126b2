#pragma once

// The file a save dialog's answer finally names.
#include <QString>

class QWidget;

namespace vtl {

// The platform's save dialog asks before replacing only the name it returns. A suffix the
// program adds afterwards can turn that name into another existing file ("demo" into
// "demo.orvp"): then the user is asked about that file, in the application's dialog
// "覆盖现有文件？" over the widget's window, showing its full path. True when the file
// named finally may be written: it is the name the dialog asked about, nothing is there yet,
// or the user agreed.
bool confirmFinalSaveTarget(const QString &chosen, const QString &finalPath, QWidget *parent);

// The path ending in the suffix (".csv"), compared without case; appended when it does not.
QString withFileSuffix(const QString &path, const QString &suffix);

} // namespace vtl
