// The host's tests serve only the host's own commands.
#include "host/host_commands.hpp"
#include "testing/test_backend.hpp"

namespace dw::testing {

void register_commands_under_test(CommandBridge& bridge) { register_host_commands(bridge); }

}  // namespace dw::testing
