/*
 * Pure rules over UTF-16 path text: they recognise, add and remove the "\\?\" and "\\?\UNC\"
 * prefixes, find where a prefixed volume root ends, and trim separators at the end. drive_root_at
 * and share_end match the "X:\" and "server\share\" shapes at any offset, so the same tests serve
 * plain and prefixed paths.
 */
#include "fs/windows/path_rules.hpp"

namespace dw::fs::windows_rules {

namespace {

constexpr std::u16string_view kExtended = u"\\\\?\\";
constexpr std::u16string_view kDevice = u"\\\\.\\";
constexpr std::u16string_view kExtendedUnc = u"\\\\?\\UNC\\";

bool is_drive_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "X:\" at `at`.
bool drive_root_at(std::u16string_view path, std::size_t at) {
    // For "\\?\C:\x" at 4, the size 7 is enough and 'C', ':' and '\' follow, so this is true.
    return path.size() >= at + 3 && is_drive_letter(path[at]) && path[at + 1] == u':' && path[at + 2] == u'\\';
}

// The end of "server\share\" starting at `at`, or 0 when either name is missing.
std::size_t share_end(std::u16string_view path, std::size_t at) {
    const std::size_t server_end = path.find(u'\\', at);
    // A backslash right at `at` means an empty server name.
    if (server_end == std::u16string_view::npos || server_end == at) return 0;
    const std::size_t share_begin = server_end + 1;
    std::size_t end = path.find(u'\\', share_begin);
    if (end == share_begin) return 0;
    if (end == std::u16string_view::npos) return 0;  // "\\server\share" with nothing below
    // For "\\?\UNC\s\h\x" at 8, server_end is 9, share_begin is 10 and end is 11, so this returns
    // 12, where "x" starts.
    return end + 1;
}

}  // namespace

bool has_extended_prefix(std::u16string_view path) {
    return path.substr(0, kExtended.size()) == kExtended || path.substr(0, kDevice.size()) == kDevice;
}

std::u16string extended_length_form(std::u16string_view full_path) {
    if (has_extended_prefix(full_path)) return std::u16string(full_path);
    // Only a drive root with its backslash gets the plain prefix; "C:" alone or a relative path
    // falls through unchanged.
    if (drive_root_at(full_path, 0)) return std::u16string(kExtended) + std::u16string(full_path);
    // Any other pair of leading backslashes marks a share, since both prefixes were handled above;
    // the pair is replaced, so "\\s\h" becomes "\\?\UNC\s\h".
    if (full_path.size() > 2 && full_path[0] == u'\\' && full_path[1] == u'\\') {
        return std::u16string(kExtendedUnc) + std::u16string(full_path.substr(2));
    }
    return std::u16string(full_path);
}

std::u16string without_extended_prefix(std::u16string_view path) {
    // The UNC form is tested first because it also begins with "\\?\".
    if (path.substr(0, kExtendedUnc.size()) == kExtendedUnc) {
        return u"\\\\" + std::u16string(path.substr(kExtendedUnc.size()));
    }
    // Only a prefix followed by a drive root is stripped; any other "\\?\" path keeps its prefix.
    if (path.substr(0, kExtended.size()) == kExtended && drive_root_at(path, kExtended.size())) {
        return std::u16string(path.substr(kExtended.size()));
    }
    return std::u16string(path);
}

std::size_t volume_root_length(std::u16string_view path) {
    if (path.substr(0, kExtendedUnc.size()) == kExtendedUnc) return share_end(path, kExtendedUnc.size());
    if (path.substr(0, kExtended.size()) == kExtended && drive_root_at(path, kExtended.size())) {
        // That is 4 + 3 = 7 units, covering "\\?\C:\".
        return kExtended.size() + 3;
    }
    // Device paths ("\\.\") and prefixed paths with no drive root give 0.
    return 0;
}

std::u16string_view trim_trailing_separators(std::u16string_view path) {
    while (path.size() > 1 && is_separator(path.back())) {
        // A separator after ':' stays, so "C:\" and "\\?\C:\" keep theirs; "C:\a\\" becomes
        // "C:\a", and size > 1 keeps a lone "\".
        if (path[path.size() - 2] == u':') break;  // "C:\" keeps its backslash
        path.remove_suffix(1);
    }
    return path;
}

}  // namespace dw::fs::windows_rules
