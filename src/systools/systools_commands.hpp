// The system tools' commands: list_apps, run_uninstaller, list_startup_items,
// set_startup_enabled and prepare_uninstall, all on workers.
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_systools_commands(CommandBridge& bridge);

}  // namespace dw
