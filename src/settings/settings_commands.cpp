/*
 * Registers two settings commands that run on the UI thread: get_settings replies with the loaded
 * record as JSON, and save_settings applies launch at login and the usage switch before writing
 * the file.
 */
#include "settings/settings_commands.hpp"

#include "platform/autostart.hpp"
#include "platform/services.hpp"
#include "settings/settings_store.hpp"
#include "telemetry/usage_switch.hpp"

namespace dw {

void register_settings_commands(CommandBridge& bridge) {
    bridge.register_command("get_settings", RunsOn::UiThread, std::tuple<>{}, [](CommandContext& ctx) -> CommandReply {
        return settings_to_json(load_settings(*ctx.services.folders));
    });

    bridge.register_command(
        "save_settings", RunsOn::UiThread, std::tuple{Arg<Settings>{"newSettings"}},
        [](CommandContext& ctx, Settings s) -> CommandReply {
            // Launch at login and the usage switch apply even when the file cannot be written.
            if (ctx.services.autostart) {
                // With no autostart service, launch_at_login is only stored in the file and not
                // applied.
                if (s.launch_at_login)
                    (void)ctx.services.autostart->enable();
                else
                    (void)ctx.services.autostart->disable();
            }
            set_usage_events_enabled(s.telemetry_enabled);
            (void)store_settings(*ctx.services.folders, s);
            // The reply is the same whether or not autostart or store_settings succeeded, since
            // their results are discarded.
            return Json();
        });
}

}  // namespace dw
