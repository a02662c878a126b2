#pragma once

#include "core/can/cansignaldef.h"
#include "studio/review/impactreview.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// What a change of a CAN card's signal definitions does to the references elsewhere in the
// project: bindings of points and widgets, chart curves, table columns, command texts and
// the card's transmit initial state. Unambiguous references are rewritten, the others only
// listed.
namespace vtl {

class Project;
struct CanSignalEdit;

// What became of one old signal (keyed elsewhere by its old reference key, "0x1A0.Speed").
struct SignalChange
{
    QString oldName;
    QString newName; // empty unless the key changed
    QString newKey;  // empty when removed or when the key stayed
    bool definitionChanged = false;

    // The text of a row for a reference to name, with newText shown after the arrow.
    QString describe(const QString &name, const QString &newText) const;
};

using SignalChangeMap = QHash<QString, SignalChange>;

// Old signal name to the old keys of the changes that carried it.
using SignalNameIndex = QHash<QString, QStringList>;
SignalNameIndex indexSignalNames(const SignalChangeMap &changes);

// The change a reference names: by its reference key, else by a bare signal name (bare is
// then set). A bare name that several changed signals bore names none of them: null, with
// ambiguous set.
const SignalChange *findSignalChange(const SignalChangeMap &changes, const SignalNameIndex &names, const QString &name,
                                     bool *bare = nullptr, bool *ambiguous = nullptr);

// Pairs old with new signals: by key or by the editor's renames, else by an identical
// definition when exactly one removed and one added signal share it. Signals that keep
// their key and definition are not listed.
SignalChangeMap computeSignalChanges(const QList<CanSignalLine> &oldEntries, const QList<CanSignalLine> &newEntries,
                                     const QHash<QString, QString> &renamedKeys);

// Writes the edit's text into the card's "canSignals" and rewrites the references of the
// project (a copy the caller adopts) that can be located without doubt; returns one row per
// affected reference. None, with the project unchanged and *error set, when the review
// cannot run: the card is not in the project or the new text builds no signal set.
std::optional<QList<ReferenceRow>> reviewCanSignalChange(Project &project, const QString &cardId,
                                                         const CanSignalEdit &edit, QString *error = nullptr);

// The signal editor's check before it saves: accepts at once when the text is the card's
// current one; otherwise reviews a copy, shows the affected references when there are any
// and, when the user goes on, leaves the reviewed project in project. False (the editor
// stays open) when the user goes back or the review cannot run, which it then reports.
bool confirmCanSignalChange(Project &project, const QString &cardId, const CanSignalEdit &edit, QWidget *parent);

} // namespace vtl
