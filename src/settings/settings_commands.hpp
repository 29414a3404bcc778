// The commands of the settings store: get_settings and save_settings.
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_settings_commands(CommandBridge& bridge);

}  // namespace dw
