// The system tools' tests serve the system tools' commands, the settings they undo, and the clean
// of the apps scope that a listing opens.
#include "clean/clean_commands.hpp"
#include "settings/settings_commands.hpp"
#include "systools/systools_commands.hpp"
#include "testing/test_backend.hpp"

namespace dw::testing {

void register_commands_under_test(CommandBridge& bridge) {
    register_systools_commands(bridge);
    register_settings_commands(bridge);
    register_clean_commands(bridge);
}

}  // namespace dw::testing
