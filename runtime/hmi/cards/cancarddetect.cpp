#include "runtime/hmi/cards/cancard.h"

namespace vtl {

// Device detection and the channels dialog live here, apart from the card's form and links.

void CanConfigCardWidget::refreshChannels(bool asked)
{
    Q_UNUSED(asked)
}

void CanConfigCardWidget::openChannelsDialog()
{
}

} // namespace vtl
