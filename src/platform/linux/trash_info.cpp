/*
 * Builds the texts of the freedesktop Trash: escaped Path values, the .trashinfo file body, and
 * candidate names that fit a file-name component with room for the .trashinfo suffix.
 */
#include "platform/linux/trash_info.hpp"

#include <cstdio>

namespace dw {
namespace {

constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";

bool kept_as_is(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~' || c == '/';
}

// The longest prefix of `name` of at most `limit` bytes that does not end inside a UTF-8
// sequence.
std::string_view shorten(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) return name;
    // Steps back over UTF-8 continuation bytes: with limit 5 and "é" in bytes 4 and 5, name[5] is
    // a continuation byte, so the prefix stops at 4.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    // Bytes that are not UTF-8 have no boundaries to keep.
    return name.substr(0, end == 0 ? limit : end);
}

}  // namespace

std::string escape_trash_path(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (kept_as_is(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // Each byte becomes two upper-case hex digits, high half first: a space (0x20) is
            // written as "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string trash_path_field(const std::filesystem::path& original,
                             const std::optional<std::filesystem::path>& top_folder) {
    if (!top_folder) return escape_trash_path(original.native());
    return escape_trash_path(original.lexically_relative(*top_folder).native());
}

std::string trash_info_text(std::string_view path_field, const std::tm& t) {
    char date[80];
    // std::tm counts years from 1900 and months from 0, hence the two offsets.
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::string text = "[Trash Info]\nPath=";
    text += path_field;
    text += "\nDeletionDate=";
    text += date;
    text += "\n";
    return text;
}

std::string trash_name_candidate(std::string_view name, unsigned attempt) {
    if (name.empty()) name = "unnamed";
    // Attempts 0 and 1 add no suffix; attempt 3 adds ".3", leaving 255 - 10 - 2 = 243 bytes for
    // the name.
    const std::string suffix = attempt <= 1 ? std::string() : "." + std::to_string(attempt);
    std::string out(shorten(name, kNameMax - kInfoSuffix.size() - suffix.size()));
    out += suffix;
    return out;
}

}  // namespace dw
