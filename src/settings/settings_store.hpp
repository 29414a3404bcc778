// Where the settings live and how they are read and written.
//
//   app_data_dir / settings_path   the per-user data folder and its "settings.json"
//   load_settings                  never fails: anything unreadable gives all defaults
//   store_settings                 writes the whole file in one step (temporary file + rename)
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "platform/known_folders.hpp"
#include "settings/settings.hpp"

namespace dw {

std::optional<std::filesystem::path> app_data_dir(const KnownFolders& folders);
std::optional<std::filesystem::path> settings_path(const KnownFolders& folders);

Settings load_settings(const KnownFolders& folders);

// Creates the data folder when needed and replaces "settings.json".
Expected<void, std::string> store_settings(const KnownFolders& folders, const Settings& s);

}  // namespace dw
