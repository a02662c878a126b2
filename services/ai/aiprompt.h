#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace vtl {

class Project;
struct WidgetMeta;

// The system text of one chat request: who the model is, how it answers and proposes
// changes, the widget catalogue, the selected ids and the whole project as one line of
// JSON (MQTT credentials left out). Built afresh at every send.
QString buildSystemPrompt(const Project &project, const QStringList &selectedIds);

// A copy of the widget tree without the default user name and password of MQTT cards,
// at every depth: the keys go wherever they stand, whatever the widget's type.
QJsonArray stripMqttCredentials(const QJsonArray &widgets);

// The property keys of the MQTT default credentials, which never leave the Studio.
const QStringList &aiCredentialKeys();

// One line of the catalogue: "- type (name, default WxH, bind:property): keys".
QString aiCatalogueLine(const WidgetMeta &meta);

} // namespace vtl
