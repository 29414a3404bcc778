#include "app/commands.hpp"

#include "clean/clean_commands.hpp"
#include "host/host_commands.hpp"
#include "platform/services.hpp"
#include "platform/update_installer.hpp"
#include "scan/folder_scan_commands.hpp"
#include "scan/junk_commands.hpp"
#include "settings/settings_commands.hpp"
#include "site/site_pages.hpp"
#include "space/space_commands.hpp"
#include "systools/systools_commands.hpp"

namespace dw {
namespace {

void register_can_self_update(CommandBridge& bridge) {
    // False sends the user to the download page: this copy cannot be replaced from here.
    bridge.register_command("can_self_update", RunsOn::UiThread, std::tuple<>{},
                            [](CommandContext& ctx) -> CommandReply {
                                return Json(ctx.services.installer && ctx.services.installer->can_install_in_place());
                            });
}

// The page words some things per system ("Trash" on Linux, "Recycle Bin" on Windows), and a
// page in a browser cannot tell which system the program runs on.
void register_host_system(CommandBridge& bridge) {
    bridge.register_command("host_system", RunsOn::UiThread, std::tuple<>{}, [](CommandContext&) -> CommandReply {
#ifdef _WIN32
        return Json("windows");
#else
        return Json("linux");
#endif
    });
}

}  // namespace

void register_all_commands(CommandBridge& bridge) {
    register_host_commands(bridge);
    register_junk_commands(bridge);
    register_folder_scan_commands(bridge);
    register_space_commands(bridge);
    register_clean_commands(bridge);
    register_site_commands(bridge);
    register_settings_commands(bridge);
    register_can_self_update(bridge);
    register_host_system(bridge);
    register_systools_commands(bridge);
}

}  // namespace dw
