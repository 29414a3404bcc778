// The scans from the terminal: junk, large DIR, dupes DIR, space DIR.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "fs/path_text.hpp"
#include "shell/cli/cli_commands.hpp"
#include "shell/cli/cli_output.hpp"
#include "shell/cli/cli_session.hpp"
#include "shell/cli/exit_status.hpp"
#include "shell/cli/scan_views.hpp"
#include "shell/cli/text_format.hpp"

#ifndef DUSTWICK_VERSION
// Used when the build defines no version.
#define DUSTWICK_VERSION "0.0.0"
#endif

namespace dw::cli {

int run_version() {
    std::printf("dustwick-cli %s\n", DUSTWICK_VERSION);
    return kDone;
}

// Every scan follows one pattern. A setup error gives status 1. A call error goes through
// report_failure. A reply that arrives is printed even after a Ctrl+C, and the status is then 130.
int run_junk(const Output& out) {
    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    auto reply = session.call("scan_junk");
    if (!reply) return report_failure(reply.error());
    print_reply(out, *reply, junk_view);
    return interrupted ? kInterrupted : kDone;
}

// The options are parsed before the session is built. A bad --min-size or --older-than therefore
// gives status 2 without starting the back end.
int run_large(const Output& out, const LargeOptions& options) {
    Json args{{"root", absolute_text(options.folder)}};
    if (options.min_size) {
        auto size = parse_size(*options.min_size);
        if (!size) return report_usage("--min-size: " + size.error());
        args["minBytes"] = *size;
    }
    // The back end is not told about --older-than. keep_older_than filters the reply after it
    // arrives.
    std::optional<std::uint64_t> days;
    if (options.older_than) {
        auto parsed = parse_days(*options.older_than);
        if (!parsed) return report_usage("--older-than: " + parsed.error());
        days = *parsed;
    }
    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    auto reply = session.call("scan_large_files", std::move(args));
    if (!reply) return report_failure(reply.error());
    // The filter wraps the reply itself, so --json output is filtered the same way as the table.
    print_reply(out, days ? keep_older_than(*reply, *days) : *reply, large_files_view);
    return interrupted ? kInterrupted : kDone;
}

int run_dupes(const Output& out, const std::string& folder) {
    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    auto reply = session.call("scan_duplicates", Json{{"root", absolute_text(folder)}});
    if (!reply) return report_failure(reply.error());
    print_reply(out, *reply, duplicates_view);
    return interrupted ? kInterrupted : kDone;
}

int run_space(const Output& out, const SpaceOptions& options) {
    CliSession session;
    if (!session.setup_error().empty()) return report_error(session.setup_error());
    auto reply = session.call("scan_space", Json{{"root", absolute_text(options.folder)}});
    if (!reply) return report_failure(reply.error());
    // The terminal has no use for the map once it is printed.
    (void)session.call("close_space_map");
    print_reply(out, *reply, [&](const Json& r) { return space_view(r, options.depth, options.top); });
    return interrupted ? kInterrupted : kDone;
}

}  // namespace dw::cli
