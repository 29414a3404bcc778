// The site's tests serve the site's commands.
#include "site/site_pages.hpp"
#include "testing/test_backend.hpp"

namespace dw::testing {

void register_commands_under_test(CommandBridge& bridge) { register_site_commands(bridge); }

}  // namespace dw::testing
