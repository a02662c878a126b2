#pragma once

#include "studio/previews/commandpreview.h"
#include "studio/previews/sendtargettext.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

class QFormLayout;
class QWidget;

namespace vtl {

class CanvasItem;

// Opens, without blocking, the dialog that says where a send widget's command goes, how
// it repeats and waits for a reply, and shows live what it would send for a sample value
// typed into a control that fits the widget type. Nothing is sent or written.
void openSendPreview(const CanvasItem &item, const QList<CanPreviewSource> &sources, const SendTargetText &target,
                     const QMap<QString, CommandInputSample> &samples, QWidget *parent, const QJsonObject &properties,
                     const QJsonObject &frameTemplates, const QJsonObject &enumTables);
// Whether some source's ISO-TP pairs know the answer to the CAN id.
bool hasIsoTpResponse(const QList<CanPreviewSource> &sources, const QString &canIdText);
// A labelled row whose label is the field's buddy and accessible name.
void addSampleRow(QFormLayout *form, const QString &rowText, QWidget *field);

} // namespace vtl
