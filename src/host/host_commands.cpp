#include "host/host_commands.hpp"

#include "host/app_state.hpp"

namespace dw {

void register_host_commands(CommandBridge& bridge) {
    // Stops every scan and clean accepted so far, queued or running; one accepted later is not
    // touched, and no later one can undo the stop.
    bridge.register_command("cancel_scan", RunsOn::UiThread, std::tuple<>{}, [](CommandContext& ctx) -> CommandReply {
        ctx.state.operations.stop_all();
        return Json();
    });
}

}  // namespace dw
