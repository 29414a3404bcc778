// The duplicate finder: files grouped by size, then by a digest of their first 128 KiB, then (for
// larger files) by a digest of their whole content.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>

#include "common/result.hpp"
#include "common/task_error.hpp"
#include "duplicates/content_reader.hpp"
#include "duplicates/duplicate_report.hpp"

namespace dw::engine {

inline constexpr std::uint64_t kSmallestConsideredFile = 1024;
inline constexpr std::uint64_t kFirstPartBytes = 131'072;
inline constexpr std::size_t kFullReadBytes = 1'048'576;
inline constexpr std::size_t kMaxGroups = 1000;
inline constexpr std::uint64_t kWalkProgressEvery = 256;
inline constexpr std::uint64_t kHashProgressEvery = 64;

using DuplicateProgressCallback = std::function<void(const DuplicateProgress&)>;

// Searches the tree under `root` (links are not followed) on the calling thread. `stop` is read
// before each walked item, before each size's first-part stage and before each file of a full
// stage; when set, the search ends with TaskError cancelled. A root that cannot be opened fails
// with TaskError io. A file that is no longer the one the walk saw (written since, or something
// else put at its name: another file, a link, a pipe) drops out of its group unread. Same
// tree, same report: groups of equal waste keep the order in which the walk first met their size.
dw::Expected<DuplicateReport, dw::TaskError> find_duplicates(const std::filesystem::path& root,
                                                             const std::atomic<bool>& stop,
                                                             const DuplicateProgressCallback& progress);

// What one search did, for weighing its time against the cost of reading and hashing.
struct DuplicateSearchCounters {
    std::uint64_t candidate_files = 0;   // files sharing their size with another
    std::uint64_t full_stage_files = 0;  // files read past their first part
    std::uint64_t bytes_read = 0;
};

dw::Expected<DuplicateReport, dw::TaskError> find_duplicates(const std::filesystem::path& root,
                                                             const std::atomic<bool>& stop,
                                                             const DuplicateProgressCallback& progress,
                                                             DuplicateSearchCounters& counters,
                                                             ReadSome read_some = read_some_from_system);

}  // namespace dw::engine
