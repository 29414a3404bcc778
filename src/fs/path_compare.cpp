/*
 * Decides from components alone whether one path is another or lies below it.
 */
#include "fs/path_compare.hpp"

namespace dw::fs {

bool is_same_or_above(const std::filesystem::path& folder, const std::filesystem::path& path) {
    // An empty folder is above nothing.
    if (folder.empty()) return false;
    const std::filesystem::path f = folder.lexically_normal();
    const std::filesystem::path p = path.lexically_normal();
    auto skip_empty = [](std::filesystem::path::iterator& it, const std::filesystem::path& whole) {
        while (it != whole.end() && it->empty()) ++it;  // a trailing separator is no component
    };
    auto fi = f.begin(), pi = p.begin();
    for (;;) {
        skip_empty(fi, f);
        skip_empty(pi, p);
        // For folder "/a/b", "/a/b/c" runs out of folder components first and gives true, while
        // "/a/bc" fails on "b" against "bc".
        if (fi == f.end()) return true;
        if (pi == p.end() || *fi != *pi) return false;
        ++fi;
        ++pi;
    }
}

}  // namespace dw::fs
