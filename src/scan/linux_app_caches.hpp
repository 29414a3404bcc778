// The folders of the Linux "Application caches" category: caches that their own program
// rebuilds by itself and that hold no history, cookies, credentials, sessions or settings.
//
//   linux_app_cache_folders   every candidate folder, in table order (existence is checked later)
#pragma once

#include <filesystem>
#include <vector>

#include "platform/known_folders.hpp"

namespace dw::scan {

// Profiles and Flatpak applications are found by listing their folders now (links among them
// are not followed), one candidate per profile or application, in name order so the same home
// gives the same table. Candidates may not exist: the table's filter keeps existing folders.
std::vector<std::filesystem::path> linux_app_cache_folders(const KnownFolders& folders);

}  // namespace dw::scan
