// Paths as UTF-8 text for the page, and back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dw::fs {

// UTF-8 form of a path. On Linux, bytes that are not valid UTF-8 become U+FFFD, one per maximal
// ill-formed subpart; on Windows an unpaired surrogate becomes U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// The path a UTF-8 text names, as the page sends paths: every path the back end takes from the
// page goes through here.
std::filesystem::path path_from_text(const std::string& utf8);

// Why a text from the page cannot name a path, or nothing when it may. The system reads a path
// only up to a NUL character, so "/tmp\0/etc" would act on /tmp: such a text is refused whole.
inline std::optional<std::string> path_text_refusal(const std::string& utf8) {
    if (utf8.find('\0') == std::string::npos) return std::nullopt;
    std::string shown;
    for (char c : utf8) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return "\"" + shown + "\" is not a valid path: it holds a NUL character.";
}

}  // namespace dw::fs
