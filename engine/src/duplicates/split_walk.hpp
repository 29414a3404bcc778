// The duplicate finder's walk on several threads (fs/split_walk.hpp cuts the tree and walks its
// folders side by side), yielding what one walk would have, in the same order.
//
//   WalkedFiles   the kept files and their paths
//   split_walk    walks `root`, keeping regular files of at least `min_size` bytes
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "duplicates/path_store.hpp"
#include "duplicates/size_runs.hpp"

namespace dw::engine {

struct WalkedFiles {
    PathStore paths;
    std::vector<SizedFile> files;  // in walk order, path ids growing
};

struct SplitWalkOptions {
    std::size_t threads = 1;
    std::uint64_t min_size = 0;
    // Called with the number of files kept so far, every `progress_every` files, one call at a
    // time and with counts that only grow, from whichever thread got there.
    std::uint64_t progress_every = 256;
    std::function<void(std::uint64_t kept)> progress;
};

// Links are never followed; entries that cannot be read are passed over. `stop` is read before
// each walked item; returns false when it ended the walk. Anything a walker thread throws is
// thrown again here, once every thread has ended.
bool split_walk(const std::filesystem::path& root, const std::atomic<bool>& stop,
                const SplitWalkOptions& options, WalkedFiles& out);

}  // namespace dw::engine
