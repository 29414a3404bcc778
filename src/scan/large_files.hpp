// The large-and-old-files scan: the biggest files under a folder with their age and kind.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/task_error.hpp"
#include "fs/entry.hpp"

namespace dw::scan {

inline constexpr std::uint64_t kDefaultLargeFileMinBytes = 52'428'800;
inline constexpr std::size_t kMaxLargeFiles = 500;
inline constexpr std::uint64_t kLargeProgressEvery = 512;

struct LargeFile {
    std::filesystem::path path;
    std::filesystem::path name;
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> modified_days_ago;  // nullopt: last written after the scan started
    std::string_view kind;                           // one of the texts of kind_of
};

struct LargeFilesReport {
    std::filesystem::path root;
    std::uint64_t scanned_files = 0;
    std::uint64_t total_bytes = 0;  // of the files kept in `files`
    std::vector<LargeFile> files;   // largest first, walk order among equal sizes, at most 500
};

// A file the walk kept, before the largest are chosen. Only those become LargeFile records.
struct LargeFileCandidate {
    std::uint64_t bytes = 0;
    dw::fs::FileTime last_write = 0;
    std::size_t path = 0;  // where its path starts in the walk's path store
};

// Orders `candidates` largest first, equal sizes in the order the walk met them, and keeps the
// first kMaxLargeFiles.
void keep_largest(std::vector<LargeFileCandidate>& candidates);

// Called with the number of files seen and the path of the file just counted, at every multiple
// of 512 files; the caller decides which reports to pass on.
using LargeFilesProgress = std::function<void(std::uint64_t scanned_files, const std::filesystem::path& current)>;

// Walks `canonical_root` without following links, skipping folders named exactly ".git" or
// "node_modules" (the root too), and keeps the files of at least `min_bytes`. `stop` is read before
// each walked item; when set, the scan ends with TaskError cancelled.
dw::Expected<LargeFilesReport, dw::TaskError> run_large_files_scan(const std::filesystem::path& canonical_root,
                                                                   std::uint64_t min_bytes,
                                                                   const std::atomic<bool>& stop,
                                                                   const LargeFilesProgress& progress);

}  // namespace dw::scan
