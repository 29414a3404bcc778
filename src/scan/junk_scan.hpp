// Measuring what lies in the junk locations, grouped by category.
//
//   JunkEntry / JunkCategoryReport / JunkReport   the report
//   run_junk_scan                                 the scan over a resolved location table
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/task_error.hpp"
#include "scan/junk_locations.hpp"

namespace dw::scan {

struct JunkEntry {
    std::filesystem::path path;
    std::filesystem::path name;
    std::string owner;  // the location's owner: the page shows "<owner>: <name>"
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    bool is_dir = false;
};

struct JunkCategoryReport {
    std::string_view id;
    std::string_view name;
    std::uint64_t total_bytes = 0;
    std::uint64_t locked_count = 0;
    std::vector<JunkEntry> entries;  // largest first, listing order among equals
    bool default_selected = false;
};

struct JunkReport {
    std::vector<JunkCategoryReport> categories;
    std::uint64_t total_bytes = 0;
};

// Called with a percent (0 to 99, then 100 at the end, never going down) and the path being
// looked at: every child listed, and while folders are summed, an entry beneath them every 1,024
// entries. Always on the thread that called run_junk_scan.
using JunkProgress = std::function<void(std::uint8_t percent, const std::filesystem::path& current)>;

// Looks one level deep into every location of `table`. Files written in the ten minutes before
// the scan started are left out; folders count the old files anywhere beneath them, summed on
// `threads` threads (0: one per core) with the same report whatever their number. Fails only with
// TaskError cancelled, when `cancel` is seen set at a checkpoint.
Expected<JunkReport, TaskError> run_junk_scan(const std::vector<JunkCategory>& table, const JunkProgress& progress,
                                              const std::atomic<bool>& cancel, std::size_t threads = 0);

// The percent for the k-th of `steps` locations: single precision, truncated, at most 99.
std::uint8_t location_percent(std::uint64_t k, std::uint64_t steps);

// Whether a file last written at `modified` is too recent to count, for a scan started at
// `scan_start` (both in 100 ns ticks). Times after the scan's start count as old.
bool is_recent(std::int64_t modified_ticks, std::int64_t scan_start_ticks);

}  // namespace dw::scan
