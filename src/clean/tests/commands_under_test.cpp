// The clean's tests serve the clean, the searches whose copies it removes, and the stop request.
#include "clean/clean_commands.hpp"
#include "clean/merge_commands.hpp"
#include "host/host_commands.hpp"
#include "scan/folder_scan_commands.hpp"
#include "testing/test_backend.hpp"

namespace dw::testing {

void register_commands_under_test(CommandBridge& bridge) {
    register_host_commands(bridge);
    register_folder_scan_commands(bridge);
    register_clean_commands(bridge);
    register_merge_commands(bridge);
}

}  // namespace dw::testing
