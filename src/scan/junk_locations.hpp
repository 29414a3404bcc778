// The fixed table of junk locations: four categories, each with the folders it looks into.
//
//   JunkCategory             one row: id, label, default selection, extension filter, folders
//   windows_junk_categories  the table built from Windows known folders and the environment
//   linux_junk_categories    the table for Linux: per-user, regenerable places only
//   junk_categories          the table for the platform this program runs on
//   all_junk_locations       every folder of the table, in table order (the clean scope "junk")
//   has_junk_extension       the extension filter of the downloads category
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"

namespace dw::scan {

struct JunkLocation {
    std::filesystem::path path;
    // Folders shared by every user list only what the current user owns.
    bool own_entries_only = false;
    // The program whose cache this is, shown with each entry found in it; empty: none.
    std::string owner = {};
};

struct JunkCategory {
    // Existing folders only, in table order; never the file-system root, home or above it.
    std::vector<JunkLocation> locations;
    std::string_view id;
    std::string_view label;
    std::span<const std::string_view> extensions;  // empty: every child counts
    bool default_selected = false;
};

std::vector<JunkCategory> windows_junk_categories(const KnownFolders& folders, const Environment& env);
std::vector<JunkCategory> linux_junk_categories(const KnownFolders& folders, const Environment& env);

std::vector<JunkCategory> junk_categories(const KnownFolders& folders, const Environment& env);

std::vector<std::filesystem::path> all_junk_locations(const std::vector<JunkCategory>& table);

// True when the lower-cased `name` ends in "." followed by one of `extensions`.
bool has_junk_extension(std::string_view lowercase_name, std::span<const std::string_view> extensions);

// Component-wise equality, ignoring a trailing separator.
bool same_location(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace dw::scan
