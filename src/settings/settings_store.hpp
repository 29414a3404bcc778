// Where the settings live and how they are read and written.
//
//   app_data_dir / settings_path   the per-user data folder and its "settings.json"
//   SettingsFile / read_settings_file   the loaded record and what state the file was in
//   load_settings                  never fails: what cannot be read is stood in for
//   kBrokenSuffix                  what a file kept aside is named with
//   store_settings                 writes the whole file in one step (temporary file + rename),
//                                  first keeping a damaged file aside
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/known_folders.hpp"
#include "settings/settings.hpp"

namespace dw {

std::optional<std::filesystem::path> app_data_dir(const KnownFolders& folders);
std::optional<std::filesystem::path> settings_path(const KnownFolders& folders);

enum class SettingsFileState {
    None,        // no data folder, or no file in it: the defaults
    Read,        // a JSON object, read key by key (some keys may have taken stand-ins)
    Unreadable,  // there, but its bytes could not be read (or it is too large to be ours)
    Damaged,     // read, but not one JSON object
};

struct SettingsFile {
    Settings settings;
    SettingsFileState state = SettingsFileState::None;
    std::vector<std::string_view> unread;  // the keys that took stand-ins (see read_settings_text)
};

// Never writes. An unreadable or damaged file gives settings_for_unreadable_file().
SettingsFile read_settings_file(const KnownFolders& folders);

// read_settings_file's record alone: what every reader of the settings uses.
Settings load_settings(const KnownFolders& folders);

// A damaged or unreadable "settings.json" is renamed to "settings.json.broken-<seconds since
// 1970>" (with "-2", "-3", ... when that name is taken) before a save replaces it.
inline constexpr std::string_view kBrokenSuffix = ".broken-";

// Creates the data folder when needed and replaces "settings.json". Fails without writing when
// a damaged file is there and cannot be kept aside.
Expected<void, std::string> store_settings(const KnownFolders& folders, const Settings& s);

}  // namespace dw
