// What the duplicate finder reports: groups of byte-identical files and the space their extra
// copies waste, plus the progress it reports on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "duplicates/file_stamp.hpp"
#include "hashing/blake3_hasher.hpp"

namespace dw::engine {

struct DuplicateGroup {
    std::uint64_t bytes_each = 0;
    std::vector<std::filesystem::path> paths;  // at least two, ascending component by component
    // What a later removal of copies checks a kept copy against: the content's digest, and what
    // the walk saw of each file (same order as `paths`).
    Digest digest{};
    std::vector<FileStamp> stamps;

    std::uint64_t waste() const { return paths.empty() ? 0 : (paths.size() - 1) * bytes_each; }
};

struct DuplicateReport {
    std::filesystem::path root;
    std::uint64_t scanned_files = 0;  // files of at least 1,024 bytes the walk found
    std::uint64_t wasted_bytes = 0;   // waste summed over `groups`
    std::vector<DuplicateGroup> groups;  // most wasteful first, at most 1,000
};

enum class DuplicatePhase { Walking, Hashing };

struct DuplicateProgress {
    DuplicatePhase phase = DuplicatePhase::Walking;
    std::uint64_t scanned_files = 0;
    std::uint64_t hashed_files = 0;   // 0 while walking
    std::uint64_t total_to_hash = 0;  // 0 while walking
};

}  // namespace dw::engine
