// clean: a report's paths (or the junk scan's selection), shown, confirmed, then removed by the
// clean command under the same scope rules as the page's clean.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "fs/path_text.hpp"
#include "host/app_state.hpp"
#include "platform/known_folders.hpp"
#include "scan/protected_roots.hpp"
#include "scan/scan_root.hpp"
#include "shell/cli/clean_plan.hpp"
#include "shell/cli/cli_commands.hpp"
#include "shell/cli/cli_output.hpp"
#include "shell/cli/cli_session.hpp"
#include "shell/cli/exit_status.hpp"
#include "shell/cli/text_format.hpp"

namespace dw::cli {
namespace {

// Reads the whole text, from standard input when `from` is "-" and otherwise from the file opened
// in binary mode. Parsing with exceptions off marks bad JSON as discarded instead of throwing.
// Only JSON-ness is checked here; plan_from_report judges the shape.
Expected<Json, std::string> read_report(const std::string& from) {
    std::string text;
    if (from == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(dw::fs::path_from_text(from), std::ios::binary);
        if (!file) return fail("cannot read the report " + from);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    Json report = Json::parse(text, nullptr, false);
    if (report.is_discarded()) return fail(std::string("not a scan report: the text is not JSON"));
    return report;
}

// The page's scans set the folder a clean of their report may work in; a report read from a
// file gets the same: its folder checked afresh and set. A duplicate report also needs the
// search's own record of each copy (what the clean checks a kept copy against), so the folder is
// searched again: a copy that is no longer a duplicate is then left in place.
Expected<void, std::string> allow_report_folder(CliSession& session, const CleanPlan& plan) {
    // A junk plan names no folder, so there is nothing to allow.
    if (plan.root.empty()) return {};
    auto root = scan::validate_scan_root(plan.root);
    if (!root) return fail(root.error());
    const scan::ProtectedRoots protected_roots(session.app().services().folders->find(KnownFolder::Profile));
    // The protected folders are derived from the profile folder, and a refused root stops the
    // clean before anything is shown.
    if (protected_roots.refuses(*root, scan::HomeRoot::Allowed))
        return fail(plan.root + " is a protected folder: nothing in it is cleaned from a report");
    if (plan.scope == "largeFiles") {
        session.app().state()->large_files_root.set(*root);
        return {};
    }
    // Only the search's success matters: its reply is dropped, and a failure ends the clean.
    auto search = session.call("scan_duplicates", Json{{"root", dw::fs::path_to_text(*root)}});
    if (!search) return fail(search.error());
    return {};
}

// Sizes are right-aligned beside left-aligned paths, followed by the item count, the total and
// what the mode does with them.
std::string plan_view(const CleanPlan& plan, const std::string& mode) {
    Table table({"SIZE", "PATH"}, {Table::Align::Right, Table::Align::Left});
    for (const auto& item : plan.items) table.add({format_bytes(item.bytes), item.path});
    return table.render() + count_of(plan.items.size(), "item", "items") + ", " + format_bytes(plan.total_bytes) +
           (mode == "permanent" ? " to remove permanently" : " to move to the trash") + "\n";
}

// Carries the resolved mode, so a JSON dry run shows what an unset --mode fell back to.
Json plan_json(const CleanPlan& plan, const std::string& mode) {
    Json paths = Json::array();
    for (const auto& item : plan.items) paths.push_back(item.path);
    return Json{{"scope", plan.scope}, {"mode", mode}, {"paths", std::move(paths)}, {"totalBytes", plan.total_bytes}};
}

std::string summary_view(const Json& s) {
    // An absent count reads as 0, so a reply without failedCount prints no failure line.
    auto n = [&](const char* key) { return s.value(key, std::uint64_t{0}); };
    std::string out = "Removed " + count_of(n("deletedCount"), "item", "items") + ", freed " +
                      format_bytes(n("freedBytes")) +
                      (s.value("stopped", false) ? " before the clean was stopped" : "") + ".\n";
    if (n("failedCount") > 0) {
        out += count_of(n("failedCount"), "item", "items") + " not removed (" + format_count(n("missingCount")) +
               " gone, " + format_count(n("outsideCount")) + " outside the scanned folder, " +
               format_count(n("refusedCount")) + " no longer duplicates)";
        const std::string first = s.value("firstError", std::string());
        // When a first error is given, it takes the place of the closing period, after a colon.
        out += first.empty() ? ".\n" : ": " + first + "\n";
    }
    return out;
}

}  // namespace

// Options are checked and a --from report is read before the session is set up, while --junk scans
// inside the session. The plan, the folder allowance, the mode and the confirmation then come in
// that order before one clean_files call.
int run_clean(const Output& out, const CleanOptions& options) {
    // Equal values mean both --from and --junk were given, or neither.
    if (options.from.has_value() == options.junk)
        return report_usage("clean needs either --from FILE (or -) or --junk");
    std::optional<KeepRule> keep;
    if (options.keep) {
        keep = parse_keep_rule(*options.keep);
        if (!keep) return report_usage("--keep: first or last, not " + *options.keep);
    }
    // An unset mode is resolved later from the saved settings.
    if (options.mode && *options.mode != "trash" && *options.mode != "permanent")
        return report_usage("--mode: trash or permanent, not " + *options.mode);

    Json report;
    if (options.from) {
        auto read = read_report(*options.from);
        if (!read) return report_error(read.error());
        report = std::move(*read);
    }

    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    if (options.junk) {
        auto scanned = session.call("scan_junk");
        if (!scanned) return report_failure(scanned.error());
        report = std::move(*scanned);
    }
    auto plan = plan_from_report(report, keep);
    // is_usage picks the exit status: a duplicate report without --keep is a usage error, and a
    // malformed report is a failure.
    if (!plan) return plan.error().is_usage ? report_usage(plan.error().text) : report_error(plan.error().text);
    if (auto allowed = allow_report_folder(session, *plan); !allowed) return report_failure(allowed.error());
    if (interrupted) return kInterrupted;

    std::string mode = options.mode.value_or("");
    if (mode.empty()) {
        auto settings = session.call("get_settings");
        // If get_settings fails or its reply has no defaultCleanMode, the mode falls back to
        // "trash".
        mode = settings ? settings->value("defaultCleanMode", std::string("trash")) : "trash";
    }

    // An empty plan never asks. Text output says so, JSON output prints the plan only on a dry run
    // and otherwise nothing, and the exit status is kDone.
    if (plan->items.empty()) {
        if (out.json && options.dry_run)
            print_reply(out, plan_json(*plan, mode), {});
        else if (!out.json)
            std::printf("Nothing to clean.\n");
        return kDone;
    }
    if (options.dry_run) {
        print_reply(out, plan_json(*plan, mode), [&](const Json&) { return plan_view(*plan, mode); });
        return kDone;
    }
    if (!options.yes) {
        // What is about to go is shown before the question, on stdout, or on stderr when stdout
        // carries the JSON reply.
        const std::string shown = plan_view(*plan, mode);
        std::fwrite(shown.data(), 1, shown.size(), out.json ? stderr : stdout);
        // Flushed before asking, so the table is out before the prompt appears.
        std::fflush(out.json ? stderr : stdout);
        auto answer = ask_on_terminal("Remove these " + count_of(plan->items.size(), "item", "items") + "? [y/N] ");
        if (interrupted) return kInterrupted;
        // nullopt means there was no terminal to ask on.
        if (!answer) return report_usage("no terminal to ask on: add --yes to clean without asking");
        // Only "y", "Y" or "yes" goes on; any other answer, an empty one included, removes nothing
        // and exits as a failure.
        if (*answer != "y" && *answer != "Y" && *answer != "yes") return report_error("nothing removed");
    }

    Json paths = Json::array();
    for (const auto& item : plan->items) paths.push_back(item.path);
    // All paths go in one call, and the scope makes clean_files apply the folder rules of that
    // report kind.
    auto summary =
        session.call("clean_files", Json{{"paths", std::move(paths)}, {"mode", mode}, {"scope", plan->scope}});
    if (!summary) return report_failure(summary.error());
    print_reply(out, *summary, summary_view);
    // A stopped clean or an interrupt outranks partial failure. Otherwise any failed item gives
    // kPartlyDone, for example 3 removed and 1 missing.
    if (summary->value("stopped", false) || interrupted) return kInterrupted;
    return summary->value("failedCount", std::uint64_t{0}) > 0 ? kPartlyDone : kDone;
}

}  // namespace dw::cli
