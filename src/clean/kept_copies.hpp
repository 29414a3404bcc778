// The last guard of a duplicate clean: a copy goes only while another copy of its set, one this
// clean leaves in place, still stands as the file the search saw, holding the set's bytes. So
// whatever was swapped since the search (a kept copy rewritten, removed, or replaced by a link
// to the copy being removed), the last copy of a file is never the one removed.
//
//   KeptCopies                  per clean: the sets of the latest search, the paths to remove
//   KeptCopies::allows          whether one path may go now
//   duplicate_removal_check     the clean's check for a scope: the guard for "duplicates" only
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "clean/clean_files.hpp"
#include "duplicates/duplicate_report.hpp"
#include "fs/entry.hpp"

namespace dw {

struct AppState;

class KeptCopies {
public:
    // `sets`: the latest completed duplicate search (null: none, and nothing may go).
    // `removing`: every path of this clean, as given. `stop` ends a kept copy's reading early.
    KeptCopies(std::shared_ptr<const engine::DuplicateReport> sets, const std::vector<std::filesystem::path>& removing,
               const std::atomic<bool>& stop);

    // True when `given` is a copy the search reported, `canonical` (what the clean would remove)
    // is still the file the search saw there, and a copy of the same set outside this clean still
    // stands. Its bytes are read once per set; later copies of the set only see it still in place.
    bool allows(const std::filesystem::path& given, const std::filesystem::path& canonical);

private:
    struct Member {
        std::size_t group = 0;
        std::size_t index = 0;
    };
    using Key = dw::fs::NativeString;

    bool still_stands(const engine::DuplicateGroup& group, std::size_t index) const;
    bool find_kept(std::size_t group);

    std::shared_ptr<const engine::DuplicateReport> sets_;
    const std::atomic<bool>& stop_;
    std::unordered_set<Key> removing_;
    std::unordered_map<Key, Member> members_;   // the paths of this clean the search reported
    std::unordered_map<std::size_t, std::size_t> kept_;  // group -> the copy found standing
};

// The check run_clean applies before each removal: for "duplicates" a KeptCopies over the latest
// search's sets, for any other scope none.
RemovalCheck duplicate_removal_check(std::string_view scope, const AppState& state,
                                     const std::vector<std::filesystem::path>& paths, const std::atomic<bool>& stop);

}  // namespace dw
