#pragma once

// The program's settings files, checked before the first settings object reads them.
#include <QString>
#include <QStringList>

class QDateTime;
class QFileDialog;
class QWidget;

namespace SableQt {
class SableConfig;
}

namespace vtl {

// Whose settings files a check looks at: those of Qt's own dialogs alone (its file dialogs
// read and write their history and places in the file of the organisation "QtProject"), or
// the program's as well.
enum class SettingsFiles { QtDialogs, ProgramAndQtDialogs };

// Opening a FIFO in a settings file's place would hold the program before its first window,
// or in its first file dialog, and saving would replace a device there. The files are those
// a settings object reads, the user's and the system's (every folder of XDG_CONFIG_DIRS, as
// Qt reads them): the program's by the organisation and application names as set now, and
// Qt's own dialogs'. The user's are written under a lock at "<file>.lock", which a FIFO, a
// folder or a link there would hold for ever (entryInTheWayOfLock). When one of them is not
// a regular file, or something other than a lock stands at such a lock's name, or a folder
// of the scope is named with bytes its text does not give back, the settings of its scope
// start empty for this run and are kept in a private folder that goes with the
// process. Returns the paths so refused; called before the first settings object, and
// before the first file dialog, of the scope.
QStringList avoidIrregularSettingsFiles(SettingsFiles files = SettingsFiles::ProgramAndQtDialogs);

// Whether something is at the path that is no regular file once its links are followed (a
// FIFO, a device, a folder, a link to one): the program neither reads nor writes it.
bool isIrregularSettingsFile(const QString &path);

// Removes the private folders of earlier runs that ended without removing their own (killed
// by a signal): only folders of this user that carry the private folder's name and its
// owner's lock, whose owner is provably gone from this machine. Called once at each start.
void removeLeftPrivateSettingsFolders();

// What the program says about a settings file, lock or folder so refused, in the interface's
// language.
QString settingsFileRefusal(const QString &path);

// The kit settings file in the program's configuration folder; where that folder's name is not
// what its text says (not valid UTF-8: avoidIrregularSettingsFiles refuses the folder above it
// and names it), one in the private folder, which goes with the run.
QString kitSettingsFile(const QString &configFolder);

// Keeps a kit settings file that the last load could not take
// (SableQt::SableConfig::foundUnreadableFile) beside itself under a name that nothing holds,
// "<name>.broken-<UTC time>" (then "-2", "-3" ...), so that no save of this run replaces the
// choices the user made in it. Where it cannot be moved, this run's kit settings go to the
// private folder instead and are not kept. Returns what to say about it, in the interface's
// language; empty when the last load found no such file.
QString keepUnreadKitSettings(SableQt::SableConfig *config, const QDateTime &now);

// Says once in the window what became of the settings files, one line each: one warning
// that stays until it is closed. Nothing for no line.
void showSettingsFileNotices(QWidget *window, const QStringList &lines);

// The same for refused files alone: that this run's settings are not kept, naming each.
void showSettingsFileRefusals(QWidget *window, const QStringList &paths);

// The same in a file dialog that comes before any window (the Runtime's project picker), in a
// row of the dialog's own, before it is shown.
void showSettingsFileRefusalsInDialog(QFileDialog *dialog, const QStringList &paths);

} // namespace vtl
