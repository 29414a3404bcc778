// AppImages kept in "~/Applications", the usual place for them: one file each, removed by
// cleaning, with the menu entries that integration tools made for them as leftovers.
//
//   AppImageFileName, appimage_file_name   name and version read from "Name-VERSION-ARCH.AppImage"
//   list_appimages                         the AppImages of a folder with their menu entries
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "systools/installed_apps.hpp"

namespace dw {

struct AppImageFileName {
    std::string name;
    std::optional<std::string> version;
};

// Reads a file name without its ".AppImage" ending as packagers write it, "Name-VERSION-ARCH":
// a last word naming a processor architecture is dropped, the version runs from the first word
// after the name that starts with a digit (a leading "v" dropped), and underscores in the name
// stand for spaces. A name that follows no part of that pattern is kept whole, with no version.
AppImageFileName appimage_file_name(std::string_view stem);

// The AppImages (files named "*.AppImage", any case) directly in `applications`, each with the
// desktop entries in `menu_entries` whose Exec starts that file. An entry's Name and
// X-AppImage-Version name the application; otherwise its file name does (appimage_file_name),
// version "Unknown" when that has none.
std::vector<InstalledApp> list_appimages(const std::filesystem::path& applications,
                                         const std::optional<std::filesystem::path>& menu_entries);

}  // namespace dw
