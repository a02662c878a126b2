#pragma once

#include "core/project/project.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vtl {

// The change proposal found in a finished reply, tried on the snapshot the request was
// built from.
struct AiPatchProposal
{
    bool hasProposal = false; // a block was found and its dry run changes something
    bool valid = false;       // the block is a JSON object and the dry run succeeded
    QString title;
    QStringList changes;   // change lines of the dry run
    QStringList widgetIds; // widgets the dry run changed or added
    QJsonObject patch;     // the parsed proposal; empty when the block is no object
    Project project;       // the snapshot with the proposal applied; default on failure
    QString error;
    QString displayText;   // the reply without the block, trimmed
};

// Finds the proposal block of a reply (a vtl-patch or orvp-patch block first, else the last
// json block that carries proposal members), parses it and dry-runs it on the snapshot.
AiPatchProposal parseAssistantReply(const QString &reply, const Project &baseSnapshot);

} // namespace vtl
