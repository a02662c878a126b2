#include "studio/app/studioparts.h"

#include "core/i18n/translator.h"
#include "studio/designer/designerpage.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/app/updatecontrol.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace vtl {

StudioParts standInParts()
{
    StudioParts parts;
    parts.createDesignerPage = [](QWidget *parent) -> DesignerPage * { return new DesignerPage(parent); };
    parts.createDataPage = [](DesignerPage *designer, QWidget *parent) -> ProjectDataPage * {
        return new ProjectDataPage(designer, parent);
    };
    parts.createUpdateControl = [](QWidget *host) -> UpdateControl * { return new StandInUpdateControl(host); };
    parts.exportApplication = [](const Project &, const QString &, QString *error, bool,
                                 const std::optional<ExportAppearance> &) {
        if (error)
            *error = QCoreApplication::translate("vtl", "此版本不能导出应用");
        return QString();
    };
    parts.exportPath = [](const Project &, const QString &) { return QString(); };
    parts.commandLineUpdate = [] {
        QTextStream err(stderr);
        err.setEncoding(QStringConverter::Utf8);
        err << QCoreApplication::translate("vtl", "此版本不能在线更新") << '\n';
        return 1;
    };
    return parts;
}

StudioParts completedParts(const StudioParts &parts)
{
    StudioParts done = standInParts();
    if (parts.createDesignerPage)
        done.createDesignerPage = parts.createDesignerPage;
    if (parts.createDataPage)
        done.createDataPage = parts.createDataPage;
    if (parts.createUpdateControl)
        done.createUpdateControl = parts.createUpdateControl;
    if (parts.exportApplication)
        done.exportApplication = parts.exportApplication;
    if (parts.exportPath)
        done.exportPath = parts.exportPath;
    if (parts.commandLineUpdate)
        done.commandLineUpdate = parts.commandLineUpdate;
    return done;
}

} // namespace vtl
