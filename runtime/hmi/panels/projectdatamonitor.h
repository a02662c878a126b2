#pragma once

class QJsonObject;
class QString;
class QWidget;

namespace vtl {

class ProjectData;

// The window listing every data point of a running project with its last valid value,
// quality, source and time, filterable by group and text. One per running ProjectData:
// a second call raises the open one. It closes when the run stops or the host closes.
void openProjectDataMonitor(const QJsonObject &logic, ProjectData *data, QWidget *host);
// Modal editor of one project parameter; a value that does not fit keeps it open.
void editParameterValue(ProjectData *data, const QString &name, QWidget *parent);

} // namespace vtl
