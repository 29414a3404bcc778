// The commands about the calls themselves, which every back end answers whatever else it serves.
//
//   register_host_commands   cancel_scan
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_host_commands(CommandBridge& bridge);

}  // namespace dw
