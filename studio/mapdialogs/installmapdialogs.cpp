/*
 * Fills the function slots behind panelDialogs() and defaultPointImports(), both held by
 * reference, so that the property panel and the data points page reach these dialogs without
 * calling them by name.
 */
#include "studio/mapdialogs/installmapdialogs.h"

#include "studio/mapdialogs/canmappingdialogs.h"
#include "studio/mapdialogs/enummappingdialog.h"
#include "studio/mapdialogs/modbusmapdialogs.h"
#include "studio/property/paneldialogs.h"
#include "studio/workspace/datapointspage.h"

namespace vtl {

void installMapDialogs()
{
    PanelDialogs &panel = panelDialogs();
    panel.editCanInitialOrFilter = [](const Project *project, const QJsonObject &card, bool initial,
                                      QWidget *parent) {
        return initial ? editCanInitialMapping(project, card, parent) : editCanReceiveFilter(project, card, parent);
    };
    panel.editEnumMapping = &editEnumMapping;
    panel.importModbusPoints = &importModbusPoints;

    PointImports &page = defaultPointImports();
    page.modbus = &importModbusPoints;
    // The lambda drops the bool of exportModbusPoints, so the page is not told whether a file was
    // written.
    page.exportModbus = [](const Project &project, const DataRoute &route, QWidget *parent) {
        exportModbusPoints(project, route, parent);
    };
}

} // namespace vtl
