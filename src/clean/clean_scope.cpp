#include "clean/clean_scope.hpp"

#include "host/app_state.hpp"
#include "platform/services.hpp"
#include "scan/junk_locations.hpp"
#include "scan/protected_roots.hpp"
#include "systools/system_tools.hpp"

namespace dw {
namespace stdfs = std::filesystem;
namespace {

// Whatever a table or a stored root says, a clean never works inside "/", or inside home or a
// folder above it, except that home may be the root the user chose to scan (it is the default
// root of Large & Old Files).
std::vector<stdfs::path> without_protected(std::vector<stdfs::path> roots, const Services& services,
                                           scan::HomeRoot home_root) {
    const scan::ProtectedRoots protected_roots(services.folders->find(KnownFolder::Profile));
    std::erase_if(roots, [&](const stdfs::path& r) { return protected_roots.refuses(r, home_root); });
    return roots;
}

}  // namespace

Expected<std::vector<stdfs::path>, std::string> scope_roots(std::string_view scope, const AppState& state,
                                                            const Services& services) {
    if (scope == "junk") {
        return without_protected(scan::all_junk_locations(scan::junk_categories(*services.folders, *services.environment)),
                                 services, scan::HomeRoot::Refused);
    }
    if (scope == "duplicates" || scope == "largeFiles" || scope == "spaceMap") {
        std::vector<stdfs::path> roots;
        auto root = scope == "duplicates"   ? state.duplicates_root.get()
                    : scope == "largeFiles" ? state.large_files_root.get()
                                            : state.space_map_root.get();
        if (root) roots.push_back(*root);
        return without_protected(std::move(roots), services, scan::HomeRoot::Allowed);
    }
    // The platform's own folders: where its applications and their leftovers live.
    if (scope == "apps") return without_protected(app_clean_roots(*services.folders), services, scan::HomeRoot::Refused);
    return fail(std::string("invalid scope"));
}

}  // namespace dw
