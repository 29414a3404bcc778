// The map's tests serve its commands, the clean that subtracts from it and the duplicate search
// whose copies it marks.
#include "clean/clean_commands.hpp"
#include "scan/folder_scan_commands.hpp"
#include "space/space_commands.hpp"
#include "testing/test_backend.hpp"

namespace dw::testing {

void register_commands_under_test(CommandBridge& bridge) {
    register_folder_scan_commands(bridge);
    register_space_commands(bridge);
    register_clean_commands(bridge);
}

}  // namespace dw::testing
