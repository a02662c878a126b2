#pragma once

#include "core/command/encodedcommand.h"

#include <QString>
#include <optional>
#include <utility>

namespace vtl {

// What an encoder answers: a command, an error, or neither (nothing to send).
struct CommandResult
{
    std::optional<EncodedCommand> command;
    QString error;

    bool ok() const { return command.has_value(); }
    bool nothingToSend() const { return !command && error.isEmpty(); }

    static CommandResult success(EncodedCommand command)
    {
        CommandResult r;
        r.command = std::move(command);
        return r;
    }
    static CommandResult failure(QString error)
    {
        CommandResult r;
        r.error = std::move(error);
        return r;
    }
};

} // namespace vtl
