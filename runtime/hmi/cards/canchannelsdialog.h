#pragma once

namespace vtl {

class AppDialog;
class CanConfigCardWidget;

// Opens, without blocking, the run-time dialog that lists a multi-channel CAN card's
// channels, connects and disconnects them and changes one idle or failed channel's routing
// and rates for the current run. It deletes itself when closed; every action checks first
// that the card still exists.
AppDialog *openCanChannelsDialog(CanConfigCardWidget *card);

} // namespace vtl
