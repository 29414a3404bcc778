// The commands of the duplicate merge: merge_methods (which methods each set allows, at once)
// and merge_duplicates (the worker, with "merge-progress" events and a stop).
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_merge_commands(CommandBridge& bridge);

}  // namespace dw
