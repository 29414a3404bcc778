// The system tools' commands: list_apps, run_uninstaller, list_startup_items,
// set_startup_enabled and prepare_uninstall, all on workers.
//
//   kUnlistedUninstallerText   the refusal of a command the last app listing did not offer
//   register_systools_commands
#pragma once

#include <string_view>

#include "bridge/command_bridge.hpp"

namespace dw {

// run_uninstaller starts nothing but an uninstall command the last list_apps returned.
inline constexpr std::string_view kUnlistedUninstallerText =
    "Dustwick only starts the uninstaller of an application in its latest list. Open the list of "
    "applications again and choose the application there.";

void register_systools_commands(CommandBridge& bridge);

}  // namespace dw
