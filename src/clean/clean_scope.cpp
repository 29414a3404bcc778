#include "clean/clean_scope.hpp"

#include "fs/path_query.hpp"
#include "lib/app_state.hpp"
#include "platform/services.hpp"
#include "scan/junk_locations.hpp"

namespace dw {
namespace stdfs = std::filesystem;

Expected<std::vector<stdfs::path>, std::string> scope_roots(std::string_view scope, const AppState& state,
                                                            const Services& services) {
    std::vector<stdfs::path> roots;
    if (scope == "junk") return scan::all_junk_locations(scan::junk_categories(*services.folders, *services.environment));
    if (scope == "duplicates" || scope == "largeFiles") {
        auto root = scope == "duplicates" ? state.duplicates_root.get() : state.large_files_root.get();
        if (root) roots.push_back(*root);
        return roots;
    }
    if (scope == "apps") {
        // Without a profile folder the two profile candidates are dropped rather than read
        // relative to whatever the current directory happens to be.
        std::vector<stdfs::path> candidates{"/Applications"};
        if (auto profile = services.folders->find(KnownFolder::Profile)) {
            candidates.push_back(*profile / "Applications");
            candidates.push_back(*profile / "Library");
        }
        for (auto& c : candidates)
            if (dw::fs::is_existing_directory(c)) roots.push_back(c);
        return roots;
    }
    return fail(std::string("invalid scope"));
}

}  // namespace dw
