#pragma once
// The port and protocol values the main window keeps between runs.
namespace pelvane {
class FormSettings;
}

namespace pelvane::dnc {

class TransferCommands;

// Adds ApdComPort1.*, ApdProtocol1.* and RDlg.InitialDir to the window's list.
void addTransferSettings(FormSettings &settings, TransferCommands &commands);

} // namespace pelvane::dnc
