// The command clean_files.
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_clean_commands(CommandBridge& bridge);

}  // namespace dw
