/*
 * Registers the clean_files command, which checks the mode, the scope's roots and every path text
 * before anything is removed, then returns a blocking task that runs run_clean with paced
 * "clean-progress" events and, for the duplicates scope only, a per-clean removal check. After the
 * clean, a spaceMap scope subtracts the given paths from the stored map. Only a clean that was not
 * stopped sends a final full progress event and a usage event. Both stopped and completed cleans
 * reply with the summary as JSON.
 */
#include "clean/clean_commands.hpp"

#include "clean/clean_files.hpp"
#include "clean/clean_scope.hpp"
#include "clean/kept_copies.hpp"
#include "fs/path_text.hpp"
#include "host/app_state.hpp"
#include "platform/services.hpp"
#include "scan/progress_pacer.hpp"
#include "space/space_commands.hpp"
#include "telemetry/buckets.hpp"

namespace dw {

void register_clean_commands(CommandBridge& bridge) {
    bridge.register_command(
        "clean_files", RunsOn::Worker,
        std::tuple{Arg<std::vector<std::string>>{"paths"}, Arg<std::string>{"mode"}, Arg<std::string>{"scope"}},
        [](CommandContext& ctx, std::vector<std::string> path_texts, std::string mode_text,
           std::string scope) -> CommandReply {
            auto mode = parse_clean_mode(mode_text);
            if (!mode) return fail(std::string("invalid clean mode"));
            // Roots are looked up at each call; an unknown scope fails here with "invalid scope".
            auto roots = scope_roots(scope, ctx.state, ctx.services);
            if (!roots) return fail(roots.error());
            // An empty list (no stored root, or every root refused as protected) means no path
            // could lie inside, so the clean is refused up front.
            if (roots->empty()) return fail(std::string("Nothing is allowed to be cleaned in this scope."));

            std::vector<std::filesystem::path> paths;
            paths.reserve(path_texts.size());
            for (const auto& t : path_texts) {
                // Refused before anything is removed: the path up to the NUL is another one.
                if (auto refusal = dw::fs::path_text_refusal(t)) return fail(std::move(*refusal));
                paths.push_back(dw::fs::path_from_text(t));
            }

            // The task runs after this handler returns, so it takes its own copies of the context,
            // the converted paths, the mode, the roots and the scope.
            return CommandReply::blocking([ctx, paths = std::move(paths), mode = *mode, roots = std::move(*roots),
                                           scope = std::move(scope)]() -> CommandOutcome {
                ProgressPacer pacer;
                auto summary = run_clean(paths, mode, roots, ctx.services.recycle_bin, ctx.stop_flag(),
                                         [&](std::uint64_t done, std::uint64_t total) {
                                             // The pacer drops reports that come too soon, and
                                             // dropped reports are never sent later, hence the
                                             // explicit final event below.
                                             if (pacer.ready())
                                                 ctx.emit_event("clean-progress", Json{{"done", done}, {"total", total}});
                                         },
                                         duplicate_removal_check(scope, ctx.state, paths, ctx.stop_flag()));
                if (!summary) return fail(summary.error().text());
                // The map the page shows loses what is gone, stopped clean or not: no rescan.
                if (scope == "spaceMap") subtract_cleaned(ctx.state, paths);
                // A stopped clean is no completed one: no final report and no usage event, but
                // the page still learns what was removed before the stop.
                if (summary->stopped) return clean_summary_to_json(*summary);
                // Counts every path given, failed ones included, since progress counts paths
                // looked at rather than paths removed.
                const std::uint64_t total = paths.size();
                ctx.emit_event("clean-progress", Json{{"done", total}, {"total", total}});
                send_usage_event(ctx.state, "clean_completed",
                                 Json{{"scope", scope},
                                      {"mode", std::string(clean_mode_name(mode))},
                                      {"freed_bucket", std::string(size_bucket(summary->freed_bytes))},
                                      {"items_bucket", std::string(count_bucket(summary->deleted_count))},
                                      {"had_failures", summary->failed_count > 0}});
                return clean_summary_to_json(*summary);
            });
        });
}

}  // namespace dw
