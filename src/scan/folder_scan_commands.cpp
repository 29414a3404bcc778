/*
 * Registers the two folder-scan commands on the worker. Each one first validates the root and
 * records it in the application state. It then replies with a blocking task that runs the scan
 * under the context's stop flag. Progress events are throttled by a ProgressPacer, and the
 * finished report is turned into JSON for the page.
 */
#include "scan/folder_scan_commands.hpp"

#include <memory>

#include "duplicates/find_duplicates.hpp"
#include "fs/path_text.hpp"
#include "host/app_state.hpp"
#include "scan/large_files.hpp"
#include "scan/progress_pacer.hpp"
#include "scan/scan_json.hpp"
#include "scan/scan_root.hpp"

namespace dw {

void register_folder_scan_commands(CommandBridge& bridge) {
    bridge.register_command(
        "scan_large_files", RunsOn::Worker, std::tuple{Arg<std::string>{"root"}, OptionalArg<std::uint64_t>{"minBytes"}},
        [](CommandContext& ctx, std::string root_text, std::optional<std::uint64_t> min_bytes) -> CommandReply {
            auto root = scan::validate_scan_root(root_text);
            if (!root) return fail(root.error());
            // The root is stored before the scan starts, so it stays recorded even when the scan
            // later fails or is cancelled.
            ctx.state.large_files_root.set(*root);
            // The context is captured by value because the task outlives this handler. A missing
            // minBytes falls back to scan::kDefaultLargeFileMinBytes.
            return CommandReply::blocking([ctx, root = *root,
                                           min = min_bytes.value_or(scan::kDefaultLargeFileMinBytes)]() -> CommandOutcome {
                ProgressPacer pacer;
                auto report = scan::run_large_files_scan(
                    root, min, ctx.stop_flag(),
                    [&](std::uint64_t scanned, const std::filesystem::path& current) {
                        // Every callback counts toward the pacer, but only those it lets through
                        // reach the page as events.
                        if (pacer.ready())
                            ctx.emit_event("large-progress",
                                           Json{{"scannedFiles", scanned}, {"currentPath", dw::fs::path_to_text(current)}});
                    });
                if (!report) return fail(report.error().text());
                return large_files_report_to_json(*report);
            });
        });

    bridge.register_command(
        "scan_duplicates", RunsOn::Worker, std::tuple{Arg<std::string>{"root"}},
        [](CommandContext& ctx, std::string root_text) -> CommandReply {
            auto root = scan::validate_scan_root(root_text);
            if (!root) return fail(root.error());
            ctx.state.duplicates_root.set(*root);
            return CommandReply::blocking([ctx, root = *root]() -> CommandOutcome {
                ProgressPacer pacer;
                auto report = engine::find_duplicates(root, ctx.stop_flag(), [&](const engine::DuplicateProgress& p) {
                    if (pacer.ready()) ctx.emit_event("dup-progress", duplicate_progress_to_json(p));
                });
                if (!report) return fail(report.error().text());
                // The report is moved into a shared const object so the state and the JSON reply
                // use one copy, and later readers of duplicate_sets cannot change it.
                auto sets = std::make_shared<const engine::DuplicateReport>(std::move(*report));
                ctx.state.duplicate_sets.set(sets);
                return duplicate_report_to_json(*sets);
            });
        });
}

}  // namespace dw
