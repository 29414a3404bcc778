// Replacing a small file in one step, so a crash never leaves half a file behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace dw {

// Writes `content` to a temporary file beside `target`, flushes it to disk and renames it over
// `target`. On failure the previous content of `target` is untouched.
Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view content);

}  // namespace dw
