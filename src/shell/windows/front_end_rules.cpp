/*
 * Maps a tray entry's id, a closed window and the local application-data folder to the front end's
 * decisions, each a pure function of its arguments.
 */
#include "shell/windows/front_end_rules.hpp"

namespace dw::winshell {

TrayAction tray_action(std::string_view id) {
    if (id == "open") return TrayAction::ShowWindow;
    if (id == "scan") return TrayAction::ShowAndScan;
    if (id == "quit") return TrayAction::Quit;
    // Any other id, an empty one included, does nothing.
    return TrayAction::None;
}

AfterClose after_window_closed(bool minimise_to_tray) {
    return minimise_to_tray ? AfterClose::StayInTray : AfterClose::Quit;
}

std::optional<std::filesystem::path> local_data_dir(const KnownFolders& folders) {
    auto local = folders.find(KnownFolder::LocalAppData);
    if (!local) return std::nullopt;
    return *local / "Dustwick";
}

}  // namespace dw::winshell
