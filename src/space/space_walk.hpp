// Walking a root into a SpaceTree on every core: sizes as allocated bytes (blocks, so sparse
// files count what they hold), hard links once, links never followed, other file systems not
// entered (their mount points are left out, as `du -x` leaves them).
//
//   SpaceScan          the tree and what the walk could not read
//   SpaceScanOptions   threads, and the progress callback
//   scan_space_tree    the walk
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "common/result.hpp"
#include "common/task_error.hpp"
#include "fs/entry.hpp"
#include "space/space_tree.hpp"

namespace dw::space {

inline constexpr std::uint64_t kSpaceProgressEvery = 512;

struct SpaceScan {
    SpaceTree tree;
    std::uint64_t unreadable_folders = 0;
    std::uint64_t folder_count = 0;  // below the root
};

struct SpaceScanOptions {
    std::size_t threads = 1;
    // Called every kSpaceProgressEvery files with the count so far and the path of the file
    // just counted, from whichever walking thread got there, one call at a time.
    std::function<void(std::uint64_t files, fs::NativeView current)> progress;
};

// The root must be an existing folder (validated by the caller); an unreadable one gives a
// tree of the root alone. `stop` is read at every item; cancelled once it is seen set.
Expected<SpaceScan, TaskError> scan_space_tree(const std::filesystem::path& root, const std::atomic<bool>& stop,
                                               const SpaceScanOptions& options);

}  // namespace dw::space
