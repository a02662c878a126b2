#pragma once

// The program's Qt settings files, checked before the first settings object reads them.
#include <QString>
#include <QStringList>

namespace vtl {

// Opening a FIFO in a settings file's place would hold the program before its first window,
// and saving would replace a device there. The files are those a settings object of the
// program reads (by the organisation and application names as set now), the user's and the
// system's. When one of them is not a regular file, the settings of its scope start empty
// for this run and are kept in a private folder that goes with the process. Returns the
// paths so refused; called before the first settings object.
QStringList avoidIrregularSettingsFiles();

// What the program says about a settings file so refused.
QString settingsFileRefusal(const QString &path);

} // namespace vtl
