// Replacing a small file in one step, so a crash never leaves half a file behind, and clearing
// away the temporary files that saves killed part-way leave beside their targets.
//
//   write_file_atomically     temporary file beside the target, flushed, renamed over it
//   atomic_temp_path          the one name every temporary file gets: "<target>.tmp-<12 hex>"
//   is_atomic_temp_name       whether a file name has that shape
//   remove_stale_temporaries  deletes the stale ones in a folder
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace dw {

// Writes `content` to a temporary file beside `target`, flushes it to disk and renames it over
// `target`. On failure the previous content of `target` is untouched.
Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view content);

// `target` with ".tmp-" and twelve random lower-case hexadecimal digits appended. The digits
// come from the system's random source, or from the clock when that source fails, so the name
// keeps its shape either way.
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

// True for "<something>.tmp-" followed by exactly twelve lower-case hexadecimal digits.
bool is_atomic_temp_name(const std::filesystem::path& file_name);

// Deletes the files directly in `folder` named like a temporary file whose last write lies at
// least `min_age` before or after now (either side: a save under way in another copy of the
// program is younger; a clock set back must not keep old ones for ever). Folders and links are
// left alone, and so is anything that cannot be read or deleted. Returns how many were deleted.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds min_age);

}  // namespace dw
