// The scans' tests serve the scans' commands, and the clean whose scopes the scans' roots open.
#include "clean/clean_commands.hpp"
#include "scan/folder_scan_commands.hpp"
#include "scan/junk_commands.hpp"
#include "testing/test_backend.hpp"

namespace dw::testing {

void register_commands_under_test(CommandBridge& bridge) {
    register_junk_commands(bridge);
    register_folder_scan_commands(bridge);
    register_clean_commands(bridge);
}

}  // namespace dw::testing
