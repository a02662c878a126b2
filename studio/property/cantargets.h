#pragma once

// The CAN sources of a command's target card: which messages and signals its channels
// define, and whether a CAN id is a message with signals or a raw payload.
#include "studio/previews/commandpreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace SableQt {
class LineEdit;
} // namespace SableQt

namespace vtl {

class Project;

struct CanTargetSources
{
    // How a command's CAN id is sent. Both true when no source knows the id.
    struct Classification
    {
        // Not a message with signals: the payload's data type and byte order matter.
        bool rawPayload = true;
        // Not a named database message with signals: nothing fixes the frame format.
        bool frameFormatFree = true;
    };

    QStringList signalNames;  // "message.signal", each once
    QStringList messageNames; // each once
    QList<CanPreviewSource> sources;

    Classification classifyCanId(const QString &canId) const;
    // Only the sources of one channel; all of them for an empty endpoint.
    CanTargetSources forEndpoint(const QString &endpoint) const;
};

// One source per channel of the card (of every CAN card for an empty id or "@all"), each
// with its signal set built from the channel's DBC file and the card's signal text, or
// with the reason it has none. The widgets are normally currentWidgetArray's.
CanTargetSources canTargetSources(const Project *project, const QJsonArray &widgets, const QString &cardId);
// The sources of a command in "CAN" mode; empty for any other mode.
QList<CanPreviewSource> commandCanSources(const Project *project, const QJsonArray &widgets,
                                          const QJsonObject &properties);
// Suggestions under a line edit: the existing completer's list is replaced only when it
// differs; an empty list makes no completer.
void setCompleterItems(SableQt::LineEdit *edit, const QStringList &items);

} // namespace vtl
