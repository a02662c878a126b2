#pragma once

namespace vtl {

class AppDialog;
class TcpConfigCardWidget;

// Opens, without blocking, the run-time dialog that lists the card's target devices and
// connects, disconnects and re-addresses them for the current run. It deletes itself when
// closed; every action checks first that the card still exists.
AppDialog *openTcpConnectionsDialog(TcpConfigCardWidget *card);

} // namespace vtl
