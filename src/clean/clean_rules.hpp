// The rules of a clean that need no disk: modes and the scope test.
//
//   CleanMode, parse_clean_mode   "permanent" or "trash", exactly
//   strictly_inside               component-wise proper-ancestor test
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

enum class CleanMode { Permanent, Trash };

std::optional<CleanMode> parse_clean_mode(std::string_view text);
std::string_view clean_mode_name(CleanMode mode);

// True when `root` is a proper ancestor of `path`, comparing whole components: a root never
// contains itself, and /tmp does not contain /tmp2/x. Both paths should be canonical.
bool strictly_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// True when any of `roots` contains `path` strictly.
bool inside_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& roots);

}  // namespace dw
