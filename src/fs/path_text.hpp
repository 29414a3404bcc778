// Paths as UTF-8 text for the page.
#pragma once

#include <filesystem>
#include <string>

namespace dw::fs {

// UTF-8 form of a path. On Linux, bytes that are not valid UTF-8 become U+FFFD, one per maximal
// ill-formed subpart; on Windows an unpaired surrogate becomes U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace dw::fs
