// The folders of the Linux "Application caches" category: caches that their own program
// rebuilds by itself and that hold no history, cookies, credentials, sessions or settings.
//
//   AppCacheFolder            one candidate folder and the program that owns it
//   linux_app_cache_folders   every candidate folder, in table order (existence is checked later)
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace dw::scan {

struct AppCacheFolder {
    std::filesystem::path path;
    // Who the user knows the cache by: "Google Chrome", "Firefox (Flatpak, work)", "Cargo".
    // What the folder holds is named by that program's own layout ("Cache_Data", "entries",
    // "js"), which tells the user nothing on its own.
    std::string owner;

    bool operator==(const AppCacheFolder&) const = default;
};

// Profiles and Flatpak applications are found by listing their folders now (links among them
// are not followed), one candidate per profile or application, in name order so the same home
// gives the same table. Candidates may not exist: the table's filter keeps existing folders.
// Cargo's and Gradle's caches follow CARGO_HOME and GRADLE_USER_HOME where these hold an
// absolute path, as those tools do.
std::vector<AppCacheFolder> linux_app_cache_folders(const KnownFolders& folders, const Environment& env);

}  // namespace dw::scan
