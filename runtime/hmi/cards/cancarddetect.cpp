#include "runtime/hmi/cards/cancard.h"

#include "runtime/hmi/cards/canchannelsdialog.h"

namespace vtl {

// Device detection and the channels dialog live here, apart from the card's form and links.

void CanConfigCardWidget::refreshChannels(bool asked)
{
    Q_UNUSED(asked)
}

void CanConfigCardWidget::openChannelsDialog()
{
    if (m_channelsDialog)
        return;
    m_channelsDialog = openCanChannelsDialog(this);
}

} // namespace vtl
