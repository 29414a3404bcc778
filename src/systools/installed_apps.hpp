// The App Uninstaller's records and their JSON, the same whichever source filled them.
//
//   AppLeftover, InstalledApp, AppListing   one application, and the listing of all of them
//   sort_apps_by_size                       largest first, reading order among equals
//   app_listing_to_json                     the listing as the page receives it
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/json.hpp"

namespace dw {

// Something an application leaves behind that a clean may remove (a data folder, a menu entry).
struct AppLeftover {
    std::filesystem::path path;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    bool is_dir = false;
};

struct InstalledApp {
    std::string id;
    std::string name;
    std::string version = "Unknown";
    std::string path;  // as the source stores it (on Windows not trimmed, quotes kept)
    std::uint64_t app_bytes = 0;
    std::vector<AppLeftover> leftovers;
    std::uint64_t leftover_bytes = 0;
    std::optional<std::uint64_t> modified_days_ago;
    std::optional<std::string> uninstall_command;
    bool removable = false;
};

struct AppListing {
    std::vector<InstalledApp> apps;
    bool supported = true;
    std::string note;
};

void sort_apps_by_size(std::vector<InstalledApp>& apps);

Json app_listing_to_json(const AppListing& listing);

}  // namespace dw
