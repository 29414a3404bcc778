// What the Windows front end does with the tray's entries and with its window closing, as pure
// rules (tested on every system).
//
//   TrayAction, tray_action        a tray entry's id → what the program does
//   AfterClose, after_window_closed the window went away → stay in the tray or end
#pragma once

#include <string_view>

namespace dw::winshell {

enum class TrayAction {
    None,        // an id no entry has
    ShowWindow,  // "open": the window back, started again when it has gone
    ShowAndScan, // "scan": the same, then the page is asked for a junk scan
    Quit,        // "quit": the window and the program end
};

TrayAction tray_action(std::string_view id);

enum class AfterClose { StayInTray, Quit };

// With minimise-to-tray on (read afresh at every close) the program stays in the tray, where
// "Open Dustwick" brings the window back; otherwise closing the window ends the program.
AfterClose after_window_closed(bool minimise_to_tray);

}  // namespace dw::winshell
