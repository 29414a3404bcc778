// AppImages kept in "~/Applications", the usual place for them: one file each, removed by
// cleaning, with the menu entries that integration tools made for them as leftovers.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "systools/installed_apps.hpp"

namespace dw {

// The AppImages (files named "*.AppImage", any case) directly in `applications`, each with the
// desktop entries in `menu_entries` whose Exec starts that file. An entry's Name and
// X-AppImage-Version name the application; otherwise its file name does, version "Unknown".
std::vector<InstalledApp> list_appimages(const std::filesystem::path& applications,
                                         const std::optional<std::filesystem::path>& menu_entries);

}  // namespace dw
