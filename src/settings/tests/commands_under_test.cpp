// The settings' tests serve the settings commands.
#include "settings/settings_commands.hpp"
#include "testing/test_backend.hpp"

namespace dw::testing {

void register_commands_under_test(CommandBridge& bridge) {
    register_settings_commands(bridge);
}

}  // namespace dw::testing
