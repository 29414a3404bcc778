// What the Windows front end does with the tray's entries and with its window closing, and where
// the page's browser keeps its data, as pure rules (tested on every system).
//
//   TrayAction, tray_action        a tray entry's id → what the program does
//   AfterClose, after_window_closed the window went away → stay in the tray or end
//   local_data_dir                 %LOCALAPPDATA%\Dustwick, the page's browser data
//   kWebViewDataFolder             the WebView2 window's data folder inside it
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/known_folders.hpp"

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

// The machine-local folder of the program: the page's browser (the WebView2 window, or Edge's
// profile) writes there while the page runs. It is not the roaming data folder that holds the
// settings, which preparing removal deletes while the page is still running; the uninstaller
// removes this one. Nothing when the system cannot name the local application-data folder.
std::optional<std::filesystem::path> local_data_dir(const KnownFolders& folders);

inline constexpr std::string_view kWebViewDataFolder = "WebView2";

}  // namespace dw::winshell
