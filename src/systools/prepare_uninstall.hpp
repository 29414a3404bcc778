// Undoing the program's own traces before it is removed: startup items it switched off go back,
// the empty disabled folders go, the launch-at-login registration goes, and so does the per-user
// data folder with the settings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/json.hpp"
#include "systools/system_tools.hpp"

namespace dw {

class Autostart;

struct RemovalSummary {
    std::vector<std::string> restored_startup_items;  // names, in listing order
    bool settings_removed = true;  // false only when the data folder existed and could not be removed completely
    std::string finish_hint;
};

inline constexpr std::string_view kWindowsFinishHint = "Quit Dustwick, then remove it from Settings, Apps, Installed apps.";
inline constexpr std::string_view kLinuxFinishHint =
    "Quit Dustwick, then remove it with your software center or package manager.";

// Never fails: every step's failure is absorbed into the summary or ignored. `data_dir` is the
// folder holding "settings.json" (nothing when it cannot be determined); `autostart` may be null.
RemovalSummary prepare_uninstall(StartupCatalog& startup, Autostart* autostart,
                                 const std::optional<std::filesystem::path>& data_dir, std::string finish_hint);

Json removal_summary_to_json(const RemovalSummary& summary);

}  // namespace dw
