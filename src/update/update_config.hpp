// How this build finds and checks its updates.
//
//   UpdateConfig             endpoint, release key, running version, platform key, limits
//   built_in_update_config   the values this program was built with
//   kUpdatesSwitchedOff      what the user is told when the build carries no release key
#pragma once

#include <string>
#include <string_view>

#include "update/update_fetch.hpp"

namespace dw {

struct UpdateConfig {
    std::string endpoint;         // the update description's address
    std::string public_key;       // Base64 text of the release's minisign public-key file
    std::string current_version;  // the running version
    std::string platform_key;     // which entry of "platforms" this program installs
    FetchLimits description_limits{1u << 20, std::chrono::seconds(15), std::chrono::seconds(30),
                                   std::chrono::seconds(60)};
    FetchLimits download_limits{256u << 20, std::chrono::seconds(15), std::chrono::seconds(30),
                                std::chrono::milliseconds(0)};
};

inline constexpr const char* kUpdatesSwitchedOff =
    "Updates are switched off in this build of Dustwick. New versions are on the Dustwick web "
    "site.";

// "windows-x86_64" on Windows, "linux-x86_64" on Linux.
std::string_view platform_update_key();

// The release key, the endpoint (the site's "/download/updater.json" unless the build names
// another) and the version are build settings. `platform_key` defaults to this platform's.
UpdateConfig built_in_update_config(std::string_view platform_key = platform_update_key());

}  // namespace dw
