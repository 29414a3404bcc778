#include "clean/clean_scope.hpp"

#include "lib/app_state.hpp"
#include "platform/services.hpp"
#include "scan/junk_locations.hpp"
#include "systools/system_tools.hpp"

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
    // The platform's own folders: where its applications and their leftovers live.
    if (scope == "apps") return app_clean_roots(*services.folders);
    return fail(std::string("invalid scope"));
}

}  // namespace dw
