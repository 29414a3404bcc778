// dustwick-cli's subcommands over the back end's commands, each returning the exit status. The
// options are what the parser (main.cpp) filled in; a run checks what it alone can check.
//
//   run_version
//   run_junk, run_large, run_dupes,     the scans
//   run_space: a table, or the reply with --json
//   run_clean                           a report's paths, shown, confirmed, then cleaned
//   run_apps, run_startup, run_settings
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dw::cli {

struct Output {
    bool json = false;
};

int run_version();

int run_junk(const Output& out);

struct LargeOptions {
    std::string folder;
    std::optional<std::string> min_size;
    std::optional<std::string> older_than;
};
int run_large(const Output& out, const LargeOptions& options);

int run_dupes(const Output& out, const std::string& folder);

struct SpaceOptions {
    std::string folder;
    std::uint64_t depth = 1;
    std::uint64_t top = 20;
};
int run_space(const Output& out, const SpaceOptions& options);

struct CleanOptions {
    std::optional<std::string> from;  // a report file, "-" for standard input
    bool junk = false;                // the junk scan's selection instead of a report
    std::optional<std::string> keep;
    std::optional<std::string> mode;
    bool yes = false;
    bool dry_run = false;
};
int run_clean(const Output& out, const CleanOptions& options);

int run_apps(const Output& out);

struct StartupOptions {
    std::string action;  // "list", "enable" or "disable"
    std::string name;
};
int run_startup(const Output& out, const StartupOptions& options);

struct SettingsOptions {
    std::string action;  // "get" or "set"
    std::string key;
    std::string value;
};
int run_settings(const Output& out, const SettingsOptions& options);

}  // namespace dw::cli
