// The Space Map's commands (scan_space, space_children, open_map_folder, close_space_map), and what the clean
// asks of the held map after a clean of scope "spaceMap".
//
//   register_space_commands
//   subtract_cleaned   takes out of the held map what the clean removed: no rescan
#pragma once

#include <filesystem>
#include <vector>

#include "bridge/command_bridge.hpp"

namespace dw {

struct AppState;

void register_space_commands(CommandBridge& bridge);

// For each path the clean was given that is in the held map: gone from the disk, it leaves the
// map (sizes and file counts up the chain); a folder still there (partly removed) has its gone
// entries taken out one by one.
void subtract_cleaned(AppState& state, const std::vector<std::filesystem::path>& paths);

}  // namespace dw
