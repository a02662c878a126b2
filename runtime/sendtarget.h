#pragma once

#include <QPointer>
#include <QString>

namespace vtl {

class Link;

// One resolved destination of a command. The token is the link's send token for the
// sub-channel when the target was resolved: a reconnect or a lost sub-channel changes
// it, so a target resolved before never reaches the connection that replaced it.
struct SendTarget
{
    QPointer<Link> link;
    QString subchannel; // empty: the link itself
    quint64 token = 0;

    bool isValid() const;
    // Card id, " · ", then the sub-channel or the link's description. Only for live links.
    QString label() const;

    bool operator==(const SendTarget &other) const;
    bool operator!=(const SendTarget &other) const { return !(*this == other); }
};

} // namespace vtl
