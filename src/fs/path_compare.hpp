// Comparing paths by their components, without touching the disk.
#pragma once

#include <filesystem>

namespace dw::fs {

// True when `folder` is `path` itself or a folder above it. Both are made lexically normal
// first ("." and ".." folded, a trailing separator ignored); links are not resolved.
bool is_same_or_above(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace dw::fs
