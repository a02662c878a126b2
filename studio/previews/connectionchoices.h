#pragma once

#include "kit/components/edit/combobox.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

// What the connection, sub-channel and write-target choosers offer: the widget tree as it
// stands, the sub-channels of a card, the data points a command can write to and the
// route such a write takes.
namespace vtl {

class ConnectionSourceEdit;
class DesignScene;
class Project;

// A sub-channel offered by a chooser: (value, label).
using EndpointCandidate = QPair<QString, QString>;

// The live canvas when there is a scene, else the project's widgets, else nothing.
QJsonArray currentWidgetArray(const Project *project, DesignScene *scene);
// The sub-channels of the chosen card (of every listed card for the automatic and the
// broadcast value), in order of discovery, each (value, label) once.
QList<EndpointCandidate> cardEndpointCandidates(const ConnectionSourceEdit &chooser, const QString &value);
// The name, then "  ·  group" and " (unit)" when the point has them.
QString pointChoiceLabel(const QJsonObject &point);
// "手动填写地址", then the device points the command can write to in its mode.
void fillWriteTargetChoices(SableQt::ComboBox *combo, const Project &project, const QJsonArray &widgets,
                            const QJsonObject &properties, QStringView widgetType);
// Where a command's write to the named data point goes, as the point's source text.
QString routeSummaryText(const Project &project, const QJsonArray &widgets, const QJsonObject &properties,
                         const QString &pointName);

// The chooser of project data points; its drop-down starts with a search row.
class PointChoiceBox : public SableQt::ComboBox
{
public:
    explicit PointChoiceBox(QWidget *parent = nullptr);
    ~PointChoiceBox() override;

    SableQt::ComboBoxMenu *createComboMenu() override;
};

} // namespace vtl
