/*
 * Guards each removal of a duplicates clean. The constructor indexes which paths of this clean
 * appear in which group of the latest report. allows then checks that the resolved target is still
 * the file the search stamped, and that some copy of its group outside this clean still stands and
 * holds the group's bytes. The copy found is cached per group, so the byte check runs again only
 * when that copy no longer stands.
 */
#include "clean/kept_copies.hpp"

#include "duplicates/copy_check.hpp"
#include "fs/path_query.hpp"
#include "host/app_state.hpp"

namespace dw {
namespace stdfs = std::filesystem;

KeptCopies::KeptCopies(std::shared_ptr<const engine::DuplicateReport> sets, const std::vector<stdfs::path>& removing,
                       const std::atomic<bool>& stop)
    : sets_(std::move(sets)), stop_(stop) {
    // Keys are the paths' native text as given, not canonical, so a path matches only when spelled
    // exactly as the search reported it.
    for (const auto& path : removing) removing_.insert(path.native());
    if (!sets_) return;
    for (std::size_t g = 0; g < sets_->groups.size(); ++g) {
        const auto& paths = sets_->groups[g].paths;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (removing_.contains(paths[i].native())) members_.emplace(paths[i].native(), Member{g, i});
        }
    }
}

bool KeptCopies::allows(const stdfs::path& given, const stdfs::path& canonical) {
    const auto member = members_.find(given.native());
    // A path the search never reported is refused.
    if (member == members_.end()) return false;
    const engine::DuplicateGroup& group = sets_->groups[member->second.group];
    // A link put at the path since the search resolves elsewhere, maybe to the copy that stays.
    const auto target = dw::fs::read_attributes(canonical);
    if (!target || !engine::is_same_file(*target, group.stamps[member->second.index])) return false;
    const auto kept = kept_.find(member->second.group);
    // A cached kept copy is rechecked by attributes only, which is cheap.
    if (kept != kept_.end() && still_stands(group, kept->second)) return true;
    return find_kept(member->second.group);
}

bool KeptCopies::still_stands(const engine::DuplicateGroup& group, std::size_t index) const {
    const auto now = dw::fs::read_attributes(group.paths[index]);
    return now && engine::is_same_file(*now, group.stamps[index]);
}

bool KeptCopies::find_kept(std::size_t g) {
    // Cleared first so a failed search leaves no stale kept copy for the group.
    kept_.erase(g);
    const engine::DuplicateGroup& group = sets_->groups[g];
    for (std::size_t i = 0; i < group.paths.size(); ++i) {
        if (removing_.contains(group.paths[i].native()) || !still_stands(group, i)) continue;
        const auto check = engine::check_copy(group.paths[i], group.stamps[i], group.digest, stop_);
        // A stop refuses the path instead of letting it go unchecked.
        if (check == engine::CopyCheck::Stopped) return false;
        if (check == engine::CopyCheck::Holds) {
            kept_.emplace(g, i);
            return true;
        }
    }
    return false;
}

RemovalCheck duplicate_removal_check(std::string_view scope, const AppState& state, const std::vector<stdfs::path>& paths,
                                     const std::atomic<bool>& stop) {
    // An empty function tells run_clean to apply no check.
    if (scope != "duplicates") return {};
    // Shared so every copy of the returned function uses one cache of kept copies.
    auto guard = std::make_shared<KeptCopies>(state.duplicate_sets.get(), paths, stop);
    return [guard](const stdfs::path& given, const stdfs::path& canonical) { return guard->allows(given, canonical); };
}

}  // namespace dw
