// The texts of the freedesktop Trash, as pure functions: what other trash tools read back to list
// and restore an item.
//
//   escape_trash_path     a path's bytes escaped as in URLs, "/" kept
//   trash_path_field      the "Path" value: absolute in the home trash, relative to the volume's
//                         top folder in a volume's trash
//   trash_info_text       the whole ".trashinfo" file
//   trash_name_candidate  the name an item takes in the trash on the nth try
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dw {

// Bytes other than ASCII letters, digits, "-_.~" and "/" become "%XX" (upper-case hex).
std::string escape_trash_path(std::string_view bytes);

// `original` must be absolute. With no `top_folder` (the home trash) the absolute path;
// otherwise the path relative to `top_folder`, which must contain it.
std::string trash_path_field(const std::filesystem::path& original,
                             const std::optional<std::filesystem::path>& top_folder);

// "[Trash Info]", "Path=" with the escaped field, "DeletionDate=" as local YYYY-MM-DDThh:mm:ss.
std::string trash_info_text(std::string_view path_field, const std::tm& local_time);

// Try 1 is the entry's own name, try n > 1 is "NAME.n". The result and the name of its
// ".trashinfo" file always fit in one file-name component (255 bytes), shortening NAME at a
// character boundary when needed. An empty name gives "unnamed".
std::string trash_name_candidate(std::string_view name, unsigned attempt);

}  // namespace dw
