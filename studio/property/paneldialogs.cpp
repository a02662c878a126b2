#include "studio/property/paneldialogs.h"

#include "studio/can/canbitbinding.h"

#include <QFileDialog>

namespace vtl {

namespace {

// Saving signals unreviewed would leave every reference to a renamed or removed signal
// pointing nowhere, so without the Studio's review the editor keeps the edit open.
bool refuseUnreviewedSignals(Project &, const QString &, const CanSignalEdit &, QWidget *)
{
    return false;
}

} // namespace

PanelDialogs standInPanelDialogs()
{
    PanelDialogs dialogs;
    dialogs.chooseCanSignal = &chooseCanSignal;
    dialogs.chooseCanSignals = &chooseCanSignals;
    dialogs.editCanBitBinding = &editCanBitBinding;
    dialogs.editCanSignalDefinitions = &editCanSignalDefinitions;
    dialogs.reviewCanSignalChange = &refuseUnreviewedSignals;
    dialogs.editCanInitialOrFilter = [](const Project *, const QJsonObject &, bool, QWidget *) {
        return std::optional<QString>();
    };
    dialogs.editEnumMapping = [](const QString &, const QJsonObject &, const QJsonObject &, bool, QWidget *) {
        return std::optional<EnumMappingResult>();
    };
    dialogs.importModbusPoints = [](const ProjectEdits &, const DataRoute &, QWidget *) { return QStringList(); };
    dialogs.openFileName = [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, start, filter);
    };
    return dialogs;
}

PanelDialogs &panelDialogs()
{
    static PanelDialogs dialogs = standInPanelDialogs();
    return dialogs;
}

} // namespace vtl
