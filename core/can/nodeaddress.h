#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace vtl {

// Two hex digits "00".."FD" (optionally 0x). Blank means no local node (listen only) and
// is no error; anything else gives none with a message.
std::optional<quint8> parseLocalNodeAddress(const QString &text, QString *error = nullptr);

} // namespace vtl
