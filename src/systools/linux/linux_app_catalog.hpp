// Installed applications on Linux: Flatpak applications (removed by Flatpak) and AppImages in
// "~/Applications" (removed by cleaning). Programs installed by the system's package manager are
// not listed: removing them needs administrator rights and the package manager's own checks of
// what depends on them, which a disk cleaner should not second-guess.
//
//   LinuxAppCatalog            list_apps, run_uninstaller
//   split_posix_command        an uninstall command as an argument vector
//   linux_app_clean_roots      the folders the listing offers to clean
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/known_folders.hpp"
#include "platform/process_launcher.hpp"
#include "systools/system_tools.hpp"

namespace dw {

inline constexpr std::string_view kLinuxAppsNote =
    "Flatpak applications are removed with Flatpak, AppImages by cleaning; system packages are left to the package "
    "manager.";

// Words as a POSIX shell splits them (quotes and backslashes undone), with nothing expanded or
// interpreted: operators, variables and globs stay literal text. Fails with a text for the user.
Expected<std::vector<std::string>, std::string> split_posix_command(const std::string& text);

// "~/Applications" (AppImages), "~/.var/app" (Flatpak data folders) and the user's menu-entry
// folder, those that exist. Nothing above them.
std::vector<std::filesystem::path> linux_app_clean_roots(const KnownFolders& folders);

class LinuxAppCatalog final : public AppCatalog {
public:
    // `launcher` may be null: then nothing can be started.
    LinuxAppCatalog(const KnownFolders& folders, ProcessLauncher* launcher) : folders_(folders), launcher_(launcher) {}

    AppListing list_apps() const override;
    Expected<void, std::string> run_uninstaller(const std::string& command) override;

private:
    const KnownFolders& folders_;
    ProcessLauncher* launcher_;
};

}  // namespace dw
