/*
 * Registers the system tools' five commands on the bridge. Each command builds the platform's
 * tools afresh inside a blocking task, since the sources keep no state between calls. The only
 * state shared between commands is the set of uninstall commands in app state: list_apps replaces
 * it with the commands of its latest listing, and run_uninstaller refuses any command outside that
 * set. So list_apps must have run before an uninstaller can be started.
 */
#include "systools/systools_commands.hpp"

#include "host/app_state.hpp"
#include "platform/services.hpp"
#include "settings/settings_store.hpp"
#include "systools/prepare_uninstall.hpp"
#include "systools/system_tools.hpp"

namespace dw {
namespace {

// A set drops duplicates when two apps share one uninstall command; apps without a command add
// nothing.
std::set<std::string> uninstall_commands_of(const AppListing& listing) {
    std::set<std::string> commands;
    for (const auto& app : listing.apps)
        if (app.uninstall_command) commands.insert(*app.uninstall_command);
    return commands;
}

}  // namespace

void register_systools_commands(CommandBridge& bridge) {
    // Listings measure folders and read many files: each runs on a blocking-work thread.
    bridge.register_command("list_apps", RunsOn::Worker, std::tuple<>{}, [](CommandContext& ctx) -> CommandReply {
        return CommandReply::blocking([ctx]() -> CommandOutcome {
            AppListing listing = platform_system_tools(ctx.services).apps->list_apps();
            // Replaces whatever an earlier listing offered, so a later run_uninstaller is checked
            // against exactly this listing.
            ctx.state.listed_uninstall_commands.set(uninstall_commands_of(listing));
            return app_listing_to_json(listing);
        });
    });

    // An uninstaller may be waited for until it ends (Flatpak's is): not on a pool thread.
    bridge.register_command("run_uninstaller", RunsOn::Worker, std::tuple{Arg<std::string>{"command"}},
                            [](CommandContext& ctx, std::string command) -> CommandReply {
                                // Checked before any blocking work is scheduled, so a refused
                                // command never starts a task; the match is on the exact text.
                                if (!ctx.state.listed_uninstall_commands.get().contains(command))
                                    return fail(std::string(kUnlistedUninstallerText));
                                return CommandReply::blocking([ctx, command = std::move(command)]() -> CommandOutcome {
                                    auto started = platform_system_tools(ctx.services).apps->run_uninstaller(command);
                                    if (!started) return fail(started.error());
                                    return Json();
                                });
                            });

    bridge.register_command("list_startup_items", RunsOn::Worker, std::tuple<>{},
                            [](CommandContext& ctx) -> CommandReply {
                                return CommandReply::blocking([ctx]() -> CommandOutcome {
                                    return startup_listing_to_json(
                                        platform_system_tools(ctx.services).startup->collect_startup_items());
                                });
                            });

    bridge.register_command(
        "set_startup_enabled", RunsOn::Worker, std::tuple{Arg<std::string>{"id"}, Arg<bool>{"enabled"}},
        [](CommandContext& ctx, std::string id, bool enabled) -> CommandReply {
            return CommandReply::blocking([ctx, id = std::move(id), enabled]() -> CommandOutcome {
                auto switched = platform_system_tools(ctx.services).startup->set_startup_item_enabled(id, enabled);
                // Only the error's text reaches the page.
                if (!switched) return fail(switched.error().text());
                return Json();
            });
        });

    bridge.register_command("prepare_uninstall", RunsOn::Worker, std::tuple<>{},
                            [](CommandContext& ctx) -> CommandReply {
                                return CommandReply::blocking([ctx]() -> CommandOutcome {
                                    // One tools object supplies both the startup catalog and the
                                    // finish hint. The data folder is resolved from the known
                                    // folders here; autostart may be null, which prepare_uninstall
                                    // accepts.
                                    auto tools = platform_system_tools(ctx.services);
                                    return removal_summary_to_json(prepare_uninstall(
                                        *tools.startup, ctx.services.autostart, app_data_dir(*ctx.services.folders),
                                        tools.finish_hint));
                                });
                            });
}

}  // namespace dw
