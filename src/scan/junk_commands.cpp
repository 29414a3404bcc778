/*
 * Registers scan_junk, which builds the junk table from the known folders and the environment and
 * runs the scan as a blocking worker task under the stop flag. Paced progress events are sent
 * while it runs, and a usage event and the JSON report follow on success.
 */
#include "scan/junk_commands.hpp"

#include "fs/path_text.hpp"
#include "host/app_state.hpp"
#include "platform/services.hpp"
#include "scan/junk_scan.hpp"
#include "scan/progress_pacer.hpp"
#include "scan/scan_json.hpp"
#include "telemetry/buckets.hpp"

namespace dw {

void register_junk_commands(CommandBridge& bridge) {
    bridge.register_command("scan_junk", RunsOn::Worker, std::tuple<>{}, [](CommandContext& ctx) -> CommandReply {
        return CommandReply::blocking([ctx]() -> CommandOutcome {
            auto table = scan::junk_categories(*ctx.services.folders, *ctx.services.environment);
            ProgressPacer pacer;
            auto report = scan::run_junk_scan(
                table,
                [&](std::uint8_t percent, const std::filesystem::path& current) {
                    if (pacer.ready())
                        ctx.emit_event("scan-progress",
                                       Json{{"percent", percent}, {"currentPath", dw::fs::path_to_text(current)}});
                },
                ctx.stop_flag());
            if (!report) return fail(report.error().text());
            // This final event is sent directly rather than through the pacer, so the page always
            // sees 100 once the scan succeeds. A cancelled or failed scan never sends it.
            ctx.emit_event("scan-progress", Json{{"percent", 100}, {"currentPath", ""}});
            // Only a size bucket of the total is sent, not the byte count itself.
            send_usage_event(ctx.state, "scan_completed",
                             Json{{"tool", "disk_cleaner"}, {"found_bucket", std::string(size_bucket(report->total_bytes))}});
            return junk_report_to_json(*report);
        });
    });
}

}  // namespace dw
