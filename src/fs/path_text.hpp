// Paths as UTF-8 text for the page, and back.
#pragma once

#include <filesystem>
#include <string>

namespace dw::fs {

// UTF-8 form of a path. On Linux, bytes that are not valid UTF-8 become U+FFFD, one per maximal
// ill-formed subpart; on Windows an unpaired surrogate becomes U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// The path a UTF-8 text names, as the page sends paths: every path the back end takes from the
// page goes through here.
std::filesystem::path path_from_text(const std::string& utf8);

}  // namespace dw::fs
