/*
 * Parses and names the two clean modes and decides, component by component and without touching
 * the disk, whether a path lies strictly below a root.
 */
#include "clean/clean_rules.hpp"

namespace dw {
namespace stdfs = std::filesystem;

std::optional<CleanMode> parse_clean_mode(std::string_view text) {
    if (text == "permanent") return CleanMode::Permanent;
    if (text == "trash") return CleanMode::Trash;
    return std::nullopt;
}

// Any value but Permanent is named "trash".
std::string_view clean_mode_name(CleanMode mode) { return mode == CleanMode::Permanent ? "permanent" : "trash"; }

bool strictly_inside(const stdfs::path& path, const stdfs::path& root) {
    auto next = [](stdfs::path::iterator& it, const stdfs::path& p) {
        while (it != p.end() && it->empty()) ++it;  // a trailing separator is no component
    };
    auto ip = path.begin(), ir = root.begin();
    for (;;) {
        next(ip, path);
        next(ir, root);
        // For path /a/b and root /a, the root runs out while "b" remains, giving true; for path /a
        // and root /a nothing remains, giving false.
        if (ir == root.end()) return ip != path.end();  // the path goes on below the root
        if (ip == path.end() || *ip != *ir) return false;
        ++ip;
        ++ir;
    }
}

bool inside_any(const stdfs::path& path, const std::vector<stdfs::path>& roots) {
    for (const auto& r : roots)
        if (strictly_inside(path, r)) return true;
    return false;
}

}  // namespace dw
