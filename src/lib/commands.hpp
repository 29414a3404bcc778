// The fixed table of commands the page may call.
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_all_commands(CommandBridge& bridge);

}  // namespace dw
