// The command scan_junk.
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_junk_commands(CommandBridge& bridge);

}  // namespace dw
