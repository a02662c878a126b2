/*
 * Checks, names and compares command destinations whose link may have been deleted since they were
 * resolved.
 */
#include "runtime/sendtarget.h"

#include "comm/link/link.h"

namespace vtl {

bool SendTarget::isValid() const
{
    // A zero token counts as unresolved, whatever the link returns.
    return link && token != 0 && link->sendToken(subchannel) == token;
}

QString SendTarget::label() const
{
    if (!link)
        return QString();
    return link->cardId() + QStringLiteral(" \u00B7 ")
        + (subchannel.isEmpty() ? link->description() : subchannel);
}

bool SendTarget::operator==(const SendTarget &other) const
{
    return link.data() == other.link.data() && subchannel == other.subchannel && token == other.token;
}

} // namespace vtl
