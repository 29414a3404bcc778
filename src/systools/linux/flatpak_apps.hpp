// Flatpak applications of the user's installation and of the system installations, read through
// libflatpak ($FLATPAK_USER_DIR and $FLATPAK_SYSTEM_DIR move them, as for the flatpak tool).
//
//   flatpak_uninstall_command   the command text that removes one application
//   list_flatpak_apps           every installed application (not runtimes)
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "systools/installed_apps.hpp"

namespace dw {

// "flatpak uninstall" for the installation (--user, --system, or --installation=ID) with the
// application's full ref, answering every question so that it runs without a terminal. Words
// are quoted for the argument-vector reading that run_uninstaller applies.
std::string flatpak_uninstall_command(bool user, std::string_view installation_id, std::string_view ref);

// Each application with its installed size, its deployment folder as "path", the age of that
// deployment, and its per-user data folder "<home>/.var/app/<id>" (when it exists) as leftover.
// Installations that cannot be read are skipped, and so are those that do not exist yet (no
// repository in their folder): libflatpak would create them, and a listing writes nothing.
std::vector<InstalledApp> list_flatpak_apps(const std::optional<std::filesystem::path>& home);

}  // namespace dw
