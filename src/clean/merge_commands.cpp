/*
 * Registers two worker commands over the duplicates scope. merge_methods answers at once which
 * merge methods each given set allows. merge_duplicates runs run_merge in a blocking task, with
 * paced "merge-progress" events and the context's stop flag. Both commands look up the duplicates
 * scope's roots before any work and refuse when there are none.
 */
#include "clean/merge_commands.hpp"

#include "clean/clean_scope.hpp"
#include "clean/merge_files.hpp"
#include "host/app_state.hpp"
#include "scan/progress_pacer.hpp"

namespace dw {
namespace {

// The same text clean_files gives when its scope yields no roots.
constexpr const char* kNoSearch = "Nothing is allowed to be cleaned in this scope.";

}  // namespace

void register_merge_commands(CommandBridge& bridge) {
    bridge.register_command(
        "merge_methods", RunsOn::Worker, std::tuple{Arg<std::vector<MergeSet>>{"sets"}},
        [](CommandContext& ctx, std::vector<MergeSet> sets) -> CommandReply {
            // Roots are looked up afresh at each call, so a newer search's root applies.
            auto roots = scope_roots("duplicates", ctx.state, ctx.services);
            if (!roots) return fail(roots.error());
            if (roots->empty()) return fail(std::string(kNoSearch));
            return CommandReply::blocking([sets = std::move(sets), roots = std::move(*roots)]() -> CommandOutcome {
                return set_methods_to_json(merge_methods(sets, roots));
            });
        });

    bridge.register_command(
        "merge_duplicates", RunsOn::Worker, std::tuple{Arg<std::vector<MergeSet>>{"sets"}, Arg<std::string>{"method"}},
        [](CommandContext& ctx, std::vector<MergeSet> sets, std::string method_text) -> CommandReply {
            // An unknown method fails before the roots are looked up.
            auto method = parse_merge_method(method_text);
            if (!method) return fail(std::string("invalid merge method"));
            auto roots = scope_roots("duplicates", ctx.state, ctx.services);
            if (!roots) return fail(roots.error());
            if (roots->empty()) return fail(std::string(kNoSearch));
            return CommandReply::blocking(
                [ctx, sets = std::move(sets), method = *method, roots = std::move(*roots)]() -> CommandOutcome {
                    ProgressPacer pacer;
                    auto summary =
                        run_merge(sets, method, roots, ctx.stop_flag(), [&](std::uint64_t done, std::uint64_t total) {
                            if (pacer.ready()) ctx.emit_event("merge-progress", Json{{"done", done}, {"total", total}});
                        });
                    // A stopped merge gets no closing event. Otherwise one with done equal to
                    // total is sent, since the pacer may have dropped the last report.
                    if (!summary.stopped) {
                        std::uint64_t total = 0;
                        // The total here is the number of copies over all sets.
                        for (const auto& s : sets) total += s.copies.size();
                        ctx.emit_event("merge-progress", Json{{"done", total}, {"total", total}});
                    }
                    // The summary goes back whether or not the merge was stopped.
                    return merge_summary_to_json(summary, method);
                });
        });
}

}  // namespace dw
