/*
 * Filters the view's reported paths, keeping only absolute ones in their order and converting each
 * to UTF-8.
 */
#include "shell/windows/dropped_files.hpp"

#include "fs/utf16.hpp"

namespace dw::winshell {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

bool is_absolute(const std::u16string& path) {
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
                       path[1] == u':' && is_separator(path[2]);
    // A share name needs two separators and then a non-separator, as in \\server\share; three
    // leading separators fail, and an empty path fails both tests.
    const bool share = path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
    return drive || share;
}

}  // namespace

std::vector<std::string> dropped_paths(const std::vector<std::u16string>& reported) {
    std::vector<std::string> paths;
    for (const auto& path : reported)
        if (is_absolute(path)) paths.push_back(fs::utf16::to_utf8(path));
    return paths;
}

}  // namespace dw::winshell
