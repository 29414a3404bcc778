// The fixed table of commands the page may call: every command folder's, and the program's own
// (can_self_update, host_system).
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_all_commands(CommandBridge& bridge);

}  // namespace dw
