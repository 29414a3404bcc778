// The commands of the two folder scans: scan_large_files and scan_duplicates.
#pragma once

#include "bridge/command_bridge.hpp"

namespace dw {

void register_folder_scan_commands(CommandBridge& bridge);

}  // namespace dw
