#include "space/space_marks.hpp"

#include "duplicates/duplicate_report.hpp"
#include "fs/path_compare.hpp"
#include "fs/path_query.hpp"
#include "host/app_state.hpp"
#include "platform/services.hpp"
#include "scan/junk_locations.hpp"

namespace dw::space {

MarkRules gather_marks(const AppState& state, const Services& services, const std::filesystem::path& map_root) {
    MarkRules rules;
    if (services.folders && services.environment) {
        for (const auto& location : scan::all_junk_locations(scan::junk_categories(*services.folders, *services.environment))) {
            // The map's paths are canonical: so must the locations be to compare with them.
            auto canonical = fs::canonical_path(location);
            if (canonical) rules.junk_locations.push_back(canonical->native());
        }
    }
    const auto duplicates = state.duplicate_sets.get();
    if (duplicates && (fs::is_same_or_above(duplicates->root, map_root) || fs::is_same_or_above(map_root, duplicates->root))) {
        // The first copy of each set is the one kept; every other is space to win back.
        for (const auto& group : duplicates->groups)
            for (std::size_t i = 1; i < group.paths.size(); ++i) rules.extra_copies.insert(group.paths[i].native());
    }
    return rules;
}

}  // namespace dw::space
