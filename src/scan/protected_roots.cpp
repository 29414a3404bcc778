/*
 * Decides whether a folder may be used as a scan or clean root. Each candidate is tested against
 * home both as written and with links resolved, so a link to home is treated like home itself.
 */
#include "scan/protected_roots.hpp"

#include "fs/path_compare.hpp"
#include "fs/path_query.hpp"

namespace dw::scan {
namespace stdfs = std::filesystem;

bool is_protected_root_as_written(const stdfs::path& root, const std::optional<stdfs::path>& home,
                                  HomeRoot home_root) {
    const stdfs::path normal = root.lexically_normal();
    // After normalising, a path with only a root part, such as "/" or "C:\", is always refused.
    if (normal.has_root_path() && !normal.has_relative_path()) return true;  // "/" (or "C:\")
    if (!home || home->empty()) return false;
    if (!dw::fs::is_same_or_above(root, *home)) return false;
    // When root is at or above home, it is refused unless it is home itself and home is Allowed.
    // For example, root "/home" with home "/home/a" is refused, because home is not above "/home".
    return home_root == HomeRoot::Refused || !dw::fs::is_same_or_above(*home, root);
}

// The list always holds home as given, possibly nullopt, and adds its canonical form when
// resolution succeeds.
ProtectedRoots::ProtectedRoots(const std::optional<stdfs::path>& home) : homes_{home} {
    if (home)
        if (auto resolved = dw::fs::canonical_path(*home)) homes_.emplace_back(*resolved);
}

bool ProtectedRoots::refuses(const stdfs::path& root, HomeRoot home_root) const {
    std::vector<stdfs::path> roots{root};
    // Every written or resolved root is tested against every home entry. Any single match refuses
    // the root.
    if (auto resolved = dw::fs::canonical_path(root)) roots.push_back(*resolved);
    for (const auto& r : roots)
        for (const auto& h : homes_)
            if (is_protected_root_as_written(r, h, home_root)) return true;
    return false;
}

}  // namespace dw::scan
