// The Startup Items records and their JSON, the same whichever source filled them.
//
//   StartupItem, StartupFolder      one item that starts at login; a folder of startup files
//   kDisabledFolderName             the hidden folder beside the files that holds those switched off
//   sort_startup_items              by lower-cased name, byte order, collection order among equals
//   startup_listing_to_json         the listing as the page receives it
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/json.hpp"

namespace dw {

struct StartupItem {
    std::string id;
    std::string name;
    std::string path;
    std::string source;
    std::string command;
    bool enabled = true;
    bool is_protected = false;
    // Switched off by Dustwick (moved into a disabled folder or its own registry key): what it
    // puts back before it is removed. Not sent to the page.
    bool kept_aside = false;
};

struct StartupFolder {
    std::filesystem::path path;
    std::string label;  // the "source" of its items
    bool is_protected = false;
};

inline constexpr std::string_view kDisabledFolderName = ".dustwick-disabled";

// Sorts by the names lower-cased with full Unicode lower-casing, compared byte by byte; stable.
void sort_startup_items(std::vector<StartupItem>& items);

Json startup_listing_to_json(const std::vector<StartupItem>& items);

}  // namespace dw
