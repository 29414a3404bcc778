// The read-only folder listing behind the page's own folder chooser, which a browser needs
// because it has no folder dialog that tells the page a path. Folder names only: never a file
// name, never a file's content.
//
//   kMaxListedFolders      how many sub-folders one listing names at most
//   checked_folder_request the requested text as an absolute path, or why it is refused (pure)
//   list_folder            the listing as the page reads it:
//                          {"path", "parent" (null at the top), "folders": [{"name", "openable"}],
//                           "truncated"}
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "bridge/json.hpp"
#include "common/result.hpp"

namespace dw {

inline constexpr std::size_t kMaxListedFolders = 5000;

// Refuses what is not a plain absolute path: empty, overlong, not UTF-8, relative, or with a
// ".." step (a chooser walks up with its own "Up", so ".." only ever hides where a path leads).
Expected<std::filesystem::path, std::string> checked_folder_request(std::string_view text);

// Lists the real sub-folders of the folder `text` names, after resolving it to its canonical
// form. Visible names first, then names starting with ".", each group in case-blind order.
// A folder whose name is not UTF-8 is listed as not openable: the page could not name it back.
// At most `max_folders` are named; "truncated" tells that there were more.
Expected<Json, std::string> list_folder(std::string_view text, std::size_t max_folders = kMaxListedFolders);

}  // namespace dw
